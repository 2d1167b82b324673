/*
 * The pop-up's closing is driven by one timer and by pointer moves: Show and SetTimeout arm the
 * timer, its tick calls Close, and MouseMove either follows the pointer or measures how far it has
 * gone.
 */
#include "shell/WndPopup.h"

#include <cstdlib>

TWndPopup::TWndPopup() = default;

QString TWndPopup::GetClassName() const { return QStringLiteral("TWndPopup"); }

void TWndPopup::UpdateLayout() { SetCloseArea(TRect{0, 0, Width(), Height()}); }

void TWndPopup::MoveTo(int x, int y) { SetPosition(x, y); }

void TWndPopup::AfterCreateHandle() {
  UpdateLayout();
  TWndToolBar::AfterCreateHandle();
}

void TWndPopup::SetTimeout(int32_t ms) {
  FTimeout = ms;
  if (!Visible() || !HandleAllocated()) return;
  // The old timer goes first, so 0 leaves none running.
  KillTimer(GetHandle(), kPopupTimeoutTimerId);
  if (ms != 0) SetTimer(GetHandle(), kPopupTimeoutTimerId, static_cast<UINT>(ms), nullptr);
}

bool TWndPopup::Show(bool visible) {
  const bool result = TWndToolBar::Show(visible);
  if (Visible() && FTimeout != 0 && HandleAllocated())
    SetTimer(GetHandle(), kPopupTimeoutTimerId, static_cast<UINT>(FTimeout), nullptr);
  return result;
}

void TWndPopup::Timer(UINT_PTR id) {
  if (id == kPopupTimeoutTimerId) Close();
}

bool TWndPopup::MouseMove(int x, int y) {
  if (FFirstPoint.X == kPopupNoPoint) {
    FFirstPoint = TPoint{x, y};
    return false;
  }
  if (!FFollowArea.IsEmpty()) {
    const TPoint screen = ClientToScreenPoint(x, y);
    if (FFollowArea.Contains(screen)) MoveTo(screen.X, screen.Y);
    else Close();
    return false;
  }
  // Both axes are measured from the first move: with the first x at 50, 56 keeps the pop-up open
  // and 57 closes it.
  if (std::abs(x - FFirstPoint.X) > kPopupSlack || std::abs(y - FFirstPoint.Y) > kPopupSlack) Close();
  return false;
}
