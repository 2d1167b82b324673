#include "page/CtrlObject.h"

#include "shell/WndContainer.h"

TCtrlObject::TCtrlObject() = default;

TCtrlObject::~TCtrlObject() {
  if (FOwnerWindow != nullptr) {
    TWndBase* window = FOwnerWindow;
    FOwnerWindow = nullptr;
    window->RemoveControl(this, false);
  }
}

QString TCtrlObject::GetClassName() const { return QStringLiteral("TCtrlObject"); }

void TCtrlObject::SetLeft(int value) {
  if (value == FLeft) return;
  FLeft = value;
  FChanged = true;
}

void TCtrlObject::SetTop(int value) {
  if (value == FTop) return;
  FTop = value;
  FChanged = true;
}

void TCtrlObject::SetWidth(int value) {
  if (value == FWidth) return;
  FWidth = value;
  FChanged = true;
}

void TCtrlObject::SetHeight(int value) {
  if (value == FHeight) return;
  FHeight = value;
  FChanged = true;
}

void TCtrlObject::SetHint(const QString& hint) {
  FHint = hint;
  if (!hint.isEmpty()) FShowHint = true;
}

// FIXME: true when the owning list is an edit list in edit mode; the edit list comes with the control list.
bool TCtrlObject::IsEditMode() const { return false; }

void TCtrlObject::SetEnabled(bool value) {
  FEnabled = value;
  FChanged = true;
}

void TCtrlObject::SetVisible(bool value) { FVisible = value; }

void TCtrlObject::SetOwnerWindow(TWndBase* window) {
  if (window == FOwnerWindow) return;
  // The window's list takes the list link only when the control has none, and clears only a link that
  // names it, so a control owned by a page stays owned by the page.
  if (FOwnerWindow != nullptr) FOwnerWindow->RemoveControl(this, false);
  FOwnerWindow = window;
  if (window != nullptr) window->InsertControl(this);
}

QString TCtrlObject::GetHint() const { return FHint; }

bool TCtrlObject::GetShowHint() const { return FShowHint && !GetHint().isEmpty(); }

// FIXME: the base control draws a raised border BrdSize lines wide; that comes with the shared pens.
void TCtrlObject::Paint(Gdiplus::Graphics*, int, int, uint16_t) {}

void TCtrlObject::PaintControl(Gdiplus::Graphics* graphics, int originX, int originY, uint16_t layer) {
  if (FChanged) {
    UpdateLayout(graphics);
    FChanged = false;
  }
  Paint(graphics, originX, originY, layer);
}

void TCtrlObject::UpdateLayout(Gdiplus::Graphics*) {
  if (FWidth < 1) SetWidth(1);
  if (FHeight < 1) SetHeight(1);
  FChanged = false;
}

void TCtrlObject::MoveTo(int x, int y) {
  if (FLocked) return;
  FLeft = x;
  FTop = y;
}

TRect TCtrlObject::GetUpdateRect() const { return TRect{FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }

TRect TCtrlObject::GetBoundsRect() const { return GetUpdateRect(); }

TRect TCtrlObject::GetHitRect() const { return GetBoundsRect(); }

bool TCtrlObject::HitTest(int x, int y) const { return FVisible && FEnabled && ContainsPoint(x, y); }

bool TCtrlObject::ContainsPoint(int x, int y) const { return GetHitRect().Contains(TPoint{x, y}); }

bool TCtrlObject::MouseMove(int, int) { return false; }
bool TCtrlObject::MouseDown(int, int) { return false; }
bool TCtrlObject::MouseUp(int, int) { return false; }
void TCtrlObject::MouseDblClick(int, int) {}
void TCtrlObject::KeyDown(WORD&) {}
void TCtrlObject::KeyPress(QChar&) {}
void TCtrlObject::DoEnter() {}
void TCtrlObject::DoExit() {}
