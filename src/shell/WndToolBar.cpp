/*
 * Runs short-lived tool bars that live as long as their native window. Show takes the mouse
 * capture and remembers the previous holder; MouseDown relies on that capture to see presses
 * outside the bar, and Close and HandleCommand hand it back. Since destroying the window frees the
 * object, code that goes on afterwards works from local copies. The drop-down bar builds and
 * places itself while its handle is being created, so its style, anchor and opener must be set
 * before that.
 */
#include "shell/WndToolBar.h"

#include "common/Background.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"

#include <algorithm>

// ---- TWndToolBar ------------------------------------------------------------------------------------------

TWndToolBar::TWndToolBar() {
  SetCaptureMouse(false);
  SetDragAllowed(false);
}

QString TWndToolBar::GetClassName() const { return QStringLiteral("TWndToolBar"); }

// Hiding reverses the direction of showing, so the bar leaves the way it came: sdDownRight gives
// the positive flag on show and the negative one on hide. An axis set to sdNone adds no flag, and
// two set axes combine into a diagonal slide.
DWORD TWndToolBar::SlideFlags(bool hide) const {
  DWORD flags = AW_SLIDE | (hide ? AW_HIDE : AW_ACTIVATE);
  if (FSlideVertical == sdDownRight) flags |= hide ? AW_VER_NEGATIVE : AW_VER_POSITIVE;
  else if (FSlideVertical == sdUpLeft) flags |= hide ? AW_VER_POSITIVE : AW_VER_NEGATIVE;
  if (FSlideHorizontal == sdDownRight) flags |= hide ? AW_HOR_NEGATIVE : AW_HOR_POSITIVE;
  else if (FSlideHorizontal == sdUpLeft) flags |= hide ? AW_HOR_POSITIVE : AW_HOR_NEGATIVE;
  return flags;
}

bool TWndToolBar::Show(bool visible) {
  bool result = true;
  if (Animated()) {
    if (visible) {
      HWND h = GetHandle();  // made hidden: the bar is not visible yet
      SetVisibleFlag(true);
      Update();
      result = AnimateWindow(h, static_cast<DWORD>(FSlideTime), SlideFlags(false)) != FALSE;
    } else {
      // A bar that has no window yet is not given one just to be hidden; only the flag changes.
      if (HandleAllocated()) result = AnimateWindow(GetHandle(), static_cast<DWORD>(FSlideTime), SlideFlags(true)) != FALSE;
      SetVisibleFlag(false);
    }
  } else {
    result = TWndDialog::Show(visible);
  }
  if (Visible() && HandleAllocated()) FCaptureHolder = SetCapture(GetHandle());
  return result;
}

void TWndToolBar::Close() {
  const HWND holder = FCaptureHolder;
  DestroyHandle();  // frees this object: nothing of it is touched afterwards
  // The earlier holder may have been destroyed while the bar was up, hence the check before it
  // gets the capture again.
  if (IsWindow(holder)) SetCapture(holder);
  else ReleaseCapture();
}

void TWndToolBar::Activate(bool active) {
  if (!active && FCloseOnDeactivate) DestroyHandle();
}

void TWndToolBar::ShowHint() {
  // The hint's pop-up takes the activation: it must not close the bar.
  const bool saved = FCloseOnDeactivate;
  FCloseOnDeactivate = false;
  TWndDialog::ShowHint();
  FCloseOnDeactivate = saved;
}

bool TWndToolBar::MouseDown(int x, int y) {
  // The right and bottom edges are exclusive: in a bar 200 wide, x = 199 is inside and x = 200
  // outside. With the capture held, x and y can also be negative.
  const bool inside = x >= 0 && y >= 0 && x < Width() && y < Height();
  if (inside) {
    const bool inCloseArea = !FCloseArea.IsEmpty() && FCloseArea.Contains(TPoint{x, y});
    if (!inCloseArea) return TWndDialog::MouseDown(x, y);
  } else if (FOpener != nullptr && FOpener->HandleAllocated()) {
    // The bar held the capture: the press was meant for the window under the pointer.
    TPoint p;
    GetCursorPos(&p);
    const HWND opener = FOpener->GetHandle();
    ScreenToClient(opener, &p);
    // Posted, not sent, so that the opener handles the press from the queue, after the Close below
    // has given up the capture.
    PostMessageW(opener, WM_LBUTTONDOWN, 0, MAKELPARAM(p.X, p.Y));
  }
  Close();
  return false;
}

void TWndToolBar::HandleCommand(TActionBase* action) {
  TWndBase* parent = Parent();
  const HWND handle = HandleAllocated() ? GetHandle() : nullptr;
  // Closed first: hidden, the capture given back, the owner told; the object itself goes only once the
  // command and the click of the button that sent it are over (the window is destroyed from the queue).
  if (handle != nullptr) {
    ShowWindow(handle, SW_HIDE);
    if (GetCapture() == handle) {
      if (IsWindow(FCaptureHolder)) SetCapture(FCaptureHolder);
      else ReleaseCapture();
    }
  }
  SetVisibleFlag(false);
  if (TWndDestroyProc proc = OnDestroyProc()) {
    void* data = OnDestroyData();
    // Cleared before the call, so the later destruction of the window does not tell the owner a
    // second time.
    SetOnDestroy(nullptr, nullptr);
    proc(this, data);
  }
  if (parent != nullptr) parent->HandleCommand(action);
  // The parent's command may already have destroyed the window and this object with it, so only
  // the local handle is tested and used.
  if (handle != nullptr && IsWindow(handle)) PostMessageW(handle, WM_CLOSE, 0, 0);
}

TCtrlButton* TWndToolBar::AddButton(int x, int y, const QString& hintKey, const QString& imageName, int32_t command) {
  auto* button = new TCtrlButton;  // the bar's control list takes it
  button->SetImageName(imageName);
  button->SetLeft(x);
  button->SetTop(y);
  button->SetHint(GetLanguageText(hintKey));
  button->SetDrawBack(FButtonDrawBack);
  button->SetBackground(FButtonBackground);
  button->SetAction(command);
  button->SetOwnerWindow(this);
  return button;
}

TCtrlButton* TWndToolBar::AddButtonAt(int& x, int y, const QString& hintKey, const QString& imageName,
                                      int32_t command) {
  TCtrlButton* button = AddButton(x, y, hintKey, imageName, command);
  // A run started at 10 with buttons 24 and 30 wide leaves x at 64.
  x += button->Width();
  return button;
}

void TWndToolBar::SetButtonState(int32_t command, bool enabled) {
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* button = dynamic_cast<TCtrlButton*>(GetControl(i)); button != nullptr && button->Action() == command)
      button->SetEnabled(enabled);
}

// ---- TWndToolButton ---------------------------------------------------------------------------------------

TWndToolButton::TWndToolButton() { SetOpaqueClient(false); }

QString TWndToolButton::GetClassName() const { return QStringLiteral("TWndToolButton"); }

void TWndToolButton::AddButtons(int&, int) {}

void TWndToolButton::BuildButtons() {
  if (FStyle == nullptr) return;
  const TRect& m = FStyle->BackgRect;
  // The time and the direction set here make Animated() true, so Show slides the bar.
  FSlideTime = 100;
  const bool rtl = GetBiDiMode() != 0;
  FSlideHorizontal = rtl ? sdDownRight : sdUpLeft;
  int x = rtl ? m.Right : m.Left;
  const int far = rtl ? m.Left : m.Right;
  AddButtons(x, m.Top);
  int h = 0;
  for (int i = 0; i < ControlCount(); ++i) h = std::max(h, GetControl(i)->Height());
  for (int i = 0; i < ControlCount(); ++i) {
    TCtrlObject* c = GetControl(i);
    c->SetTop((h - c->Height()) / 2 + m.Top);
  }
  // BackgRect holds margins, not coordinates. With Left 6, Right 10, Top 4, Bottom 5 and two
  // buttons of 24 by 24, x runs from 6 to 54 and the bar is 64 by 33. From right to left it runs
  // from 10 to 58 and the width is again 64.
  SetSize(x + far, h + m.Top + m.Bottom);
  TBackInfo frame;
  frame.Init();
  frame.SizeLT = TSize{m.Left, m.Top};
  frame.SizeLB = TSize{m.Left, m.Bottom};
  frame.SizeRT = TSize{m.Right, m.Top};
  frame.SizeRB = TSize{m.Right, m.Bottom};
  frame.StRect = frame.ClRect = frame.BkRect = m;
  TBackground* background = Background();
  background->SetBackInfo(frame);
  background->LoadImage(SkinPackage, FStyle->BackgImage);
  background->SetBackMode(3);
  background->SetSize(Width(), Height());
  if (rtl) background->MirrorHorizontal();
}

void TWndToolButton::AfterCreateHandle() {
  BuildButtons();
  if (FAnchor != nullptr && Opener() != nullptr) {
    const bool ltr = GetBiDiMode() == 0;
    TPoint p{FAnchor->Left() + (ltr ? FAnchor->Width() : 0), FAnchor->Top()};
    if (HWND opener = Opener()->GetHandle()) ClientToScreen(opener, &p);
    // Needs the width BuildButtons has just set: an anchor edge at screen x 330 and a bar 150 wide
    // give a left edge of 180.
    if (ltr) p.X -= Width();
    SetPosition(p.X, p.Y - 2);
  }
  TWndToolBar::AfterCreateHandle();
}

bool TWndToolButton::MouseDown(int x, int y) {
  if (FAnchor != nullptr) {
    // For a bar 150 wide and an anchor 30 wide, this is x from 121 up, or x below 30 from right to
    // left. Such a press ends here and is not forwarded to the opener, unlike one outside the bar.
    const bool overAnchor = GetBiDiMode() == 0 ? x > Width() - FAnchor->Width() : x < FAnchor->Width();
    if (overAnchor && x >= 0 && x < Width() && y >= 0 && y < Height()) {
      Close();
      return false;
    }
  }
  return TWndToolBar::MouseDown(x, y);
}
