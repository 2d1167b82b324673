/*
 * Keeps a list of buttons and acts as one control in front of it. UpdateLayout places the buttons
 * in the bar's own coordinates, so painting and mouse events pass to the list unchanged. A click
 * comes back from the button through ButtonClicked, which settles the toggle group before the
 * bar's own callback hears of it.
 */
#include "page/CtrlButtonBar.h"

#include <algorithm>

TBarLayout LayoutButtonColumn(int32_t top, const std::vector<TBarSlot>& column) {
  TBarLayout layout;
  int32_t y = top;
  for (const TBarSlot& slot : column) {
    layout.Tops.push_back(y);
    // Top 10 with heights 28 and 28 and spacings 0 and 5 gives tops 10 and 39 and a column height
    // of 63. An empty column has height 0.
    y += slot.Height + slot.Spacing + 1;
  }
  layout.Height = y - top;
  return layout;
}

// ---- TCtrlButtonBar ----

TCtrlButtonBar::TCtrlButtonBar() = default;

TCtrlButtonBar::~TCtrlButtonBar() { FButtons.Clear(true); }

QString TCtrlButtonBar::GetClassName() const { return QStringLiteral("TCtrlButtonBar"); }

// The cast is unchecked, so the list may hold nothing but TCtrlButton objects, also when something
// is added through Buttons().
TCtrlButton* TCtrlButtonBar::Button(int index) const { return static_cast<TCtrlButton*>(FButtons.GetControl(index)); }

TCtrlButton* TCtrlButtonBar::AddButton(int32_t action, int32_t kind, const QString& imageName, int32_t group) {
  auto* button = new TCtrlButton;  // owned by FButtons from the Add on
  FButtons.Add(button);
  button->SetAction(action);
  button->SetGroup(group);
  button->SetKind(kind);
  // The captured bar must outlive the button, and does for buttons in its list, which its
  // destructor clears. Giving a button another callback would cut it off from the group handling.
  button->SetOnClick([this](TCtrlButton* sender, int32_t a, TCtrlButton* param, int32_t value) {
    ButtonClicked(sender, a, param, value);
  });
  button->SetImageName(imageName);
  SetChanged(true);
  return button;
}

void TCtrlButtonBar::SetLastButtonSpacing(int32_t gap) {
  if (FButtons.Count() == 0) return;
  Button(FButtons.Count() - 1)->SetSpacing(gap);
  SetChanged(true);
}

TCtrlButton* TCtrlButtonBar::FindButton(int32_t action) const {
  for (int i = FButtons.Count() - 1; i >= 0; --i)
    if (Button(i)->Action() == action) return Button(i);
  return nullptr;
}

bool TCtrlButtonBar::IsButtonPressed() const {
  for (int i = 0; i < FButtons.Count(); ++i)
    if (Button(i)->Pressed()) return true;
  return false;
}

void TCtrlButtonBar::ButtonClicked(TCtrlButton* sender, int32_t action, TCtrlButton* param, int32_t value) {
  if (sender->Kind() == bkToggle && sender->Group() != 0) {
    // The sender has latched itself in Release before a click arrives here, so just the others are
    // let go. SetDown changes the model without sending a command, so this loop causes no further
    // clicks.
    for (int i = FButtons.Count() - 1; i >= 0; --i) {
      TCtrlButton* other = Button(i);
      if (other != sender && other->Kind() == bkToggle && other->Group() == sender->Group()) other->SetDown(false);
    }
  }
  if (FOnButtonClick) FOnButtonClick(sender, action, param, value);
}

QString TCtrlButtonBar::GetHint() const {
  if (!Hint().isEmpty()) return Hint();
  TCtrlObject* hot = FButtons.HotControl();
  return hot != nullptr ? hot->GetHint() : QString();
}

bool TCtrlButtonBar::GetShowHint() const {
  if (ShowHint()) return true;
  TCtrlObject* hot = FButtons.HotControl();
  return hot != nullptr && hot->GetShowHint();
}

void TCtrlButtonBar::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  FButtons.PaintLayer(g, originX, originY, layer);
}

bool TCtrlButtonBar::Attach(TComponent* owner, TWinControl* host) {
  FButtons.Attach(owner, host);
  return TCtrlObject::Attach(owner, host);
}

// Undoes Attach in reverse order: the bar first, then its buttons.
void TCtrlButtonBar::Detach() {
  TCtrlObject::Detach();
  FButtons.Detach();
}

void TCtrlButtonBar::UpdateLayout(Gdiplus::Graphics* g) {
  int32_t width = 0;
  std::vector<TBarSlot> column;
  for (int i = 0; i < FButtons.Count(); ++i) {
    TCtrlButton* b = Button(i);
    width = std::max(width, b->Width());
    column.push_back({b->Height(), b->Spacing()});
  }
  const TBarLayout layout = LayoutButtonColumn(FTop, column);
  // A second loop, because the tops are known only after the heights of all buttons are collected.
  for (int i = 0; i < FButtons.Count(); ++i) Button(i)->MoveTo(FLeft, layout.Tops[size_t(i)]);
  SetWidth(width);
  SetHeight(layout.Height);
  TCtrlObject::UpdateLayout(g);
}

void TCtrlButtonBar::Resize(int, int) {}

void TCtrlButtonBar::SetViewport(int originX, int originY, float zoom) {
  TCtrlObject::SetViewport(originX, originY, zoom);
  FButtons.SetViewport(originX, originY, zoom);
}

bool TCtrlButtonBar::MouseMove(int x, int y) { return FButtons.MouseMove(x, y); }
bool TCtrlButtonBar::MouseDown(int x, int y) { return FButtons.MouseDown(x, y); }
bool TCtrlButtonBar::MouseUp(int x, int y) { return FButtons.MouseUp(x, y); }
