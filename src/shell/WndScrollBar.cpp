/*
 * Joins a scroll bar model, which holds the range, the position and the layout of the parts, to a
 * native window. Mouse and timer input goes into the model, the model's change callback sends the
 * new position to the parent, and DrawControls copies the model's pieces out of the skin picture.
 * The model works in client pixels, so each resize must be followed by SyncBounds.
 */
#include "shell/WndScrollBar.h"

#include "common/Background.h"
#include "common/FileListItem.h"
#include "platform/gdiplus/Gdiplus.h"

TWndScrollBar::TWndScrollBar() {
  Background()->SetBackMode(2);  // the erase colour only; the strip is drawn by DrawControls
  FModel.OnChange = [this](int32_t position) { Report(position); };
  SetSize(kScrollBarDefaultThickness, kScrollBarSkinLength);
  SyncBounds();
}

TWndScrollBar::~TWndScrollBar() {
  // The callback captures this, so it is detached before the members are destroyed.
  FModel.OnChange = nullptr;
  StopRepeat();
}

QString TWndScrollBar::GetClassName() const { return QStringLiteral("TWndScrollBar"); }

void TWndScrollBar::SyncBounds() {
  FModel.SetBounds(0, 0, Width(), Height());
  FModel.UpdateThumb();
}

void TWndScrollBar::Report(int32_t position) {
  TWndBase* parent = Parent();
  if (parent == nullptr) return;
  parent->DispatchCommand(new TActionBase(this, FModel.Horizontal() != 0 ? cmdHorzScroll : cmdVertScroll, position, 0));
}

void TWndScrollBar::SetSkin(TFileList* package, const QString& name) {
  FSkin.reset();
  // With a null package FSkin stays empty: the thickness falls back to the default and
  // DrawControls draws nothing.
  if (package != nullptr) FSkin = package->GetImage(name);
  const int horizontal = FModel.Horizontal() != 0;
  int thickness = kScrollBarDefaultThickness;
  if (FSkin) thickness = static_cast<int>(horizontal ? FSkin->GetHeight() : FSkin->GetWidth());
  if (horizontal) SetSize(kScrollBarSkinLength, thickness);
  else SetSize(thickness, kScrollBarSkinLength);
  SyncBounds();
  Invalidate(false);
}

void TWndScrollBar::SetMax(int32_t value) {
  const int32_t before = FModel.Position();
  const auto onChange = std::move(FModel.OnChange);  // the pull-back is reported below, once
  FModel.OnChange = nullptr;
  const bool changed = FModel.SetMax(value);
  FModel.OnChange = onChange;
  if (!changed) return;
  FModel.UpdateThumb();
  // The callback is restored and the thumb updated before this report, because the parent's
  // handler may read or move the bar. With max 100, page size 10 and position 90, a new max of 50
  // pulls the position back to 40, and 40 is reported once.
  if (FModel.Position() != before) Report(FModel.Position());
  Invalidate(false);
}

void TWndScrollBar::SetPageSize(int32_t value) {
  const int32_t before = FModel.Position();
  const auto onChange = std::move(FModel.OnChange);
  FModel.OnChange = nullptr;
  const bool changed = FModel.SetPageSize(value);
  FModel.OnChange = onChange;
  if (!changed) return;
  FModel.UpdateThumb();
  if (FModel.Position() != before) Report(FModel.Position());
  Invalidate(false);
}

void TWndScrollBar::SetHorizontal(int32_t value) {
  if (!FModel.SetHorizontal(value)) return;
  FModel.UpdateThumb();
  Invalidate(false);
}

void TWndScrollBar::SetPosition(int32_t value) {
  const int32_t before = FModel.Position();
  FModel.SetPosition(value);  // reports a change
  if (FModel.Position() != before) Invalidate(false);
}

void TWndScrollBar::StopRepeat() {
  if (!FRepeatTimer) return;
  if (HandleAllocated()) KillTimer(GetHandle(), kScrollRepeatTimerId);
  FRepeatTimer = false;
}

bool TWndScrollBar::MouseDown(int x, int y) {
  const bool pressed = FModel.MouseDown(x, y);
  const int32_t part = FModel.PressedPart();
  if (pressed && (part == sbFirstArrow || part == sbSecondArrow)) {
    // Only the arrows start the timer. A failed SetTimer leaves the flag false, so StopRepeat has
    // nothing to kill.
    if (HWND h = GetHandle()) FRepeatTimer = SetTimer(h, kScrollRepeatTimerId, kScrollRepeatMs, nullptr) != 0;
  }
  if (pressed) Invalidate(false);
  return pressed;
}

bool TWndScrollBar::MouseUp(int x, int y) {
  StopRepeat();
  // Read before the model handles the release, which may clear the pressed state.
  const bool wasPressed = FModel.Pressed() && FModel.PressedPart() != sbNone;
  FModel.MouseUp(x, y);  // one last step over the pressed part
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  FCaptureHolder = nullptr;
  if (wasPressed) Invalidate(false);
  return wasPressed;
}

void TWndScrollBar::Timer(UINT_PTR) {
  // The tick brings no mouse position, so the cursor is read afresh and converted to the client
  // pixels that the model expects.
  TPoint p;
  GetCursorPos(&p);
  if (HWND h = GetHandle()) ScreenToClient(h, &p);
  FModel.StepAt(p.X, p.Y);
}

bool TWndScrollBar::MouseMove(int x, int y) {
  const int32_t before = FModel.Position();
  const bool changed = FModel.MouseMove(x, y);
  const bool dragged = FModel.Pressed() && FModel.PressedPart() == sbThumb;
  if (HWND h = GetHandle()) {
    if (FCaptureHolder == nullptr) {
      FCaptureHolder = SetCapture(h);
    } else if (!FModel.Pressed() && (x < 0 || y < 0 || x >= Width() || y >= Height())) {
      // The pointer is outside and nothing is pressed, so the capture goes back, but only if this
      // bar still holds it. During a press it is kept, so that a thumb drag continues past the
      // bar's edge.
      if (GetCapture() == h) ReleaseCapture();
      FCaptureHolder = nullptr;
    }
  }
  if (changed) Invalidate(dragged && FModel.Position() != before);
  return changed;
}

void TWndScrollBar::MouseWheel(WORD keys, int delta, int screenX, int screenY) {
  if (TWndBase* parent = Parent()) parent->MouseWheel(keys, delta, screenX, screenY);
}

void TWndScrollBar::Resize(int width, int height) {
  TWndContainer::Resize(width, height);
  SyncBounds();
}

void TWndScrollBar::SetBounds(int left, int top, int width, int height) {
  TWndContainer::SetBounds(left, top, width, height);
  SyncBounds();
}

void TWndScrollBar::DrawControls(Gdiplus::Graphics* graphics) {
  if (graphics == nullptr || !FSkin) return;
  // DrawImage scales each piece from its source to its destination size; UnitPixel keeps the
  // source rectangle in picture pixels, whatever the picture's resolution.
  for (const TScrollPiece& piece : FModel.Pieces()) {
    graphics->DrawImage(FSkin.get(), Gdiplus::Rect(piece.Dst.X, piece.Dst.Y, piece.Dst.W, piece.Dst.H), piece.Src.X,
                        piece.Src.Y, piece.Src.W, piece.Src.H, Gdiplus::UnitPixel);
  }
}
