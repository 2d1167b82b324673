/*
 * Turns a range, a page size and mouse points into a scroll position, a thumb and a list of skin
 * pieces to draw. The model holds its own copy of the bar's rectangle, so the control refreshes it
 * before mouse, paint and position calls. Range setters only mark the control as changed, and
 * UpdateLayout then recomputes the thumb. SetPosition derives the thumb from the position, while a
 * drag derives the position from the thumb. Press, move and release share the pressed and hot
 * parts, which also choose the pictures.
 */
#include "page/CtrlScrollBar.h"

#include "common/PictureUtils.h"
#include "platform/gdiplus/Gdiplus.h"

#include <algorithm>

namespace {

// Length of each cap of the track and of the thumb in the picture, and of the middle piece between them.
constexpr int32_t kCap = 4;
constexpr int32_t kMiddle = 8;
// This is also the distance between strips in the picture: the normal thumb starts 16 rows after
// the track, the hot thumb 32.
constexpr int32_t kStrip = kCap + kMiddle + kCap;

}  // namespace

// The thumb is not recomputed here; after a change of size UpdateThumb has to follow.
void TScrollBarModel::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
}

bool TScrollBarModel::SetHorizontal(int32_t value) {
  if (value == FHorizontal) return false;
  FHorizontal = value;
  return true;
}

// Writes the position without calling OnChange or moving the thumb, which waits for the next
// layout. With Max 100 and position 90, a page size of 30 pulls the position back to 70.
void TScrollBarModel::PullBack() {
  // Max - PageSize is below Min when the page is larger than the range: the position stays at Min then.
  if (FPosition > Limit()) FPosition = std::max(Limit(), FMin);
}

bool TScrollBarModel::SetMax(int32_t value) {
  // Clamping comes before the comparison, so asking again for a maximum below Min reports no
  // change.
  if (value < FMin) value = FMin;
  if (value == FMax) return false;
  FMax = value;
  PullBack();
  return true;
}

bool TScrollBarModel::SetPageSize(int32_t value) {
  if (value < 0) value = 0;
  if (value == FPageSize) return false;
  FPageSize = value;
  PullBack();
  return true;
}

void TScrollBarModel::SetPosition(int32_t value) {
  if (value > Limit()) value = Limit();
  // The lower bound is applied last and wins when the page exceeds the range: range 0 to 100 with
  // page 150 has a limit of -50, and the position becomes 0.
  if (value < FMin) value = FMin;
  if (value == FPosition) return;
  FPosition = value;
  UpdateThumb();
  // Position and thumb are already updated when the callback runs. A callback that sets the same
  // position again returns at the comparison above.
  if (OnChange) OnChange(value);
}

// Example: length 216, thickness 16, range 0 to 100, page 20, position 40. The track is 184, the
// thumb 184 * 20 / 100 = 36, the free range 80, and the offset 16 + 40 * 148 / 80 = 90. The
// products are taken in 64 bits because they can exceed 32.
void TScrollBarModel::UpdateThumb() {
  const int32_t t = Thickness();
  const int64_t track = int64_t(Length()) - 2 * int64_t(t);
  const int64_t range = int64_t(FMax) - FMin;
  int64_t length;
  // Without a page size the thumb is a square; with an empty range it fills the track.
  if (FPageSize <= 0) length = t;
  else if (range <= 0) length = track;
  else length = track * FPageSize / range;
  length = std::min(length, track);
  // A bar shorter than its arrows has no room for a thumb at all.
  length = std::max<int64_t>(length, 0);
  const int64_t free = range - FPageSize;
  // A page that covers the range leaves nothing to scroll, so the thumb rests at the track's start
  // and the division by zero is avoided.
  const int64_t d = free > 0 ? (int64_t(FPosition) - FMin) * (track - length) / free : 0;
  FThumbLength = int32_t(length);
  // The shift is negative only when the arrows leave no track.
  FThumbOffset = d < 0 ? t : int32_t(t + d);
}

// Ranges include their start but not their end: a thumb at 90 with length 36 covers 90 to 125. On
// a bar too short for both arrows, the first arrow wins where they overlap.
int32_t TScrollBarModel::PartAt(int32_t x, int32_t y) const {
  const int32_t along = Along(x, y);
  const int32_t across = Across(x, y);
  const int32_t t = Thickness();
  const int32_t l = Length();
  if (across < 0 || across >= t || along < 0 || along >= l) return sbNone;
  if (along < t) return sbFirstArrow;
  if (along >= l - t) return sbSecondArrow;
  if (along >= FThumbOffset && along < FThumbOffset + FThumbLength) return sbThumb;
  if (along < FThumbOffset) return sbTrackBefore;
  return sbTrackAfter;
}

// The press point and the thumb's offset are kept because DragThumb measures from them.
bool TScrollBarModel::MouseDown(int32_t x, int32_t y) {
  FPressedPart = PartAt(x, y);
  if (FPressedPart != sbNone) {
    FPressX = x;
    FPressY = y;
    FPressThumbOffset = FThumbOffset;
    FPressed = true;
  }
  return FPressed;
}

void TScrollBarModel::DragThumb(int32_t x, int32_t y) {
  const int32_t t = Thickness();
  const int32_t l = Length();
  // Measured from the press, not from the last move, so a pointer that overshoots the track finds
  // the thumb at the same grip when it returns.
  int32_t offset = (FHorizontal ? x - FPressX : y - FPressY) + FPressThumbOffset;
  offset = std::max(t, std::min(offset, l - t - FThumbLength));
  // The thumb stays at the pointer's pixel and is not recomputed from the rounded position. In the
  // UpdateThumb example, offset 110 gives position 94 * 80 / 148 = 50, which would put the thumb
  // back at 108.
  FThumbOffset = offset;
  const int64_t divisor = int64_t(l) - 2 * int64_t(t) - FThumbLength;
  int64_t position =
      divisor > 0 ? (int64_t(offset) - t) * (int64_t(FMax) - FMin - FPageSize) / divisor : 0;
  position = std::min<int64_t>(position, Limit());
  position = std::max<int64_t>(position, FMin);
  if (position != FPosition) {
    FPosition = int32_t(position);
    if (OnChange) OnChange(FPosition);
  }
}

bool TScrollBarModel::MouseMove(int32_t x, int32_t y) {
  const int32_t part = PartAt(x, y);
  bool dragged = false;
  if (!FPressed) {
    // This is left alone while a button is held, so a dragged thumb keeps its hot picture when the
    // pointer slips off it.
    FHotThumb = part == sbThumb;
  } else if (FPressedPart == sbThumb) {
    DragThumb(x, y);
    dragged = true;
  }
  const bool changed = part != FHotPart;
  FHotPart = part;
  return changed || dragged;
}

void TScrollBarModel::Click(int32_t x, int32_t y) {
  // Repeated steps on the track end here once the thumb has moved under the point.
  if (PartAt(x, y) != FPressedPart) return;
  // A page of 20 moves by 19, keeping one unit in view. A page of 1 would give a step of 0, so the
  // large change is used.
  const int32_t step = FPageSize >= 2 ? FPageSize - 1 : FLargeChange;
  switch (FPressedPart) {
    case sbFirstArrow: SetPosition(FPosition - FSmallChange); break;
    case sbSecondArrow: SetPosition(FPosition + FSmallChange); break;
    case sbTrackBefore: SetPosition(FPosition - step); break;
    case sbTrackAfter: SetPosition(FPosition + step); break;
    default: break;  // releasing the thumb only ends the drag
  }
}

bool TScrollBarModel::MouseUp(int32_t x, int32_t y) {
  bool result = false;
  if (FPressedPart != sbNone) {
    Click(x, y);
    result = true;
  }
  FPressed = false;
  // Tested after the click, which may have moved the thumb to or from the point.
  FHotThumb = PartAt(x, y) == sbThumb;
  return result;
}

// With thickness 16 the source rows start at 0 for the first arrow, 48 for the second, 96 for the
// track, 112 for the normal thumb and 128 for the hot one. The thumb must come last, since it lies
// over the track.
std::vector<TScrollPiece> TScrollBarModel::Pieces() const {
  const int32_t t = Thickness();
  const int32_t l = Length();
  std::vector<TScrollPiece> pieces;
  if (t <= 0 || l <= 0) return pieces;

  // Built for a vertical bar (x across, y along); a horizontal bar swaps the axes of every rectangle.
  auto add = [&](TPieceRect src, TPieceRect dst) {
    if (src.W <= 0 || src.H <= 0 || dst.W <= 0 || dst.H <= 0) return;
    if (FHorizontal) {
      src = {src.Y, src.X, src.H, src.W};
      dst = {dst.Y, dst.X, dst.H, dst.W};
    }
    pieces.push_back({src, dst});
  };
  auto arrowRow = [&](int32_t part) {
    // While the thumb is hot the arrows stay normal, so dragging across one does not light it.
    if (FHotPart != part || FHotThumb) return 0;
    return FPressed ? 2 * t : t;
  };
  // A strip of caps and middle (source rows from srcTop) laid over `length` pixels from `at`. When the caps
  // do not fit, each keeps the part of its cap nearest to the end it closes.
  auto strip = [&](int32_t srcTop, int32_t at, int32_t length) {
    if (length <= 0) return;
    if (length >= 2 * kCap) {
      add({0, srcTop, t, kCap}, {0, at, t, kCap});
      add({0, srcTop + kCap, t, kMiddle}, {0, at + kCap, t, length - 2 * kCap});
      add({0, srcTop + kCap + kMiddle, t, kCap}, {0, at + length - kCap, t, kCap});
    } else {
      // A length of 5 takes the first 2 rows of the start cap and the last 3 of the end cap.
      const int32_t first = length / 2;
      const int32_t second = length - first;
      add({0, srcTop, t, first}, {0, at, t, first});
      add({0, srcTop + kStrip - second, t, second}, {0, at + first, t, second});
    }
  };

  const int32_t s1 = arrowRow(sbFirstArrow);
  const int32_t s2 = arrowRow(sbSecondArrow);
  if (l < 2 * t) {
    // The arrows would overlap: each shows the half of its picture at its own end of the bar.
    const int32_t first = l / 2;
    const int32_t second = l - first;
    add({0, s1, t, first}, {0, 0, t, first});
    // Takes the last rows of the arrow's picture: with thickness 16 and length 20, the normal
    // arrow is read from row 54 for 10 rows.
    add({0, 3 * t + s2 + t - second, t, second}, {0, first, t, second});
    return pieces;
  }
  add({0, s1, t, t}, {0, 0, t, t});
  add({0, 3 * t + s2, t, t}, {0, l - t, t, t});
  strip(6 * t, t, l - 2 * t);
  const int32_t thumbTop = FHotThumb ? 6 * t + 2 * kStrip : 6 * t + kStrip;
  strip(thumbTop, FThumbOffset, FThumbLength);
  return pieces;
}

// ---- TCtrlScrollBar ----

TCtrlScrollBar::TCtrlScrollBar() {
  // The control's own callback is looked up at each change, so it may be set or replaced later.
  FModel.OnChange = [this](int32_t position) {
    if (OnChange) OnChange(this, position);
  };
}

TCtrlScrollBar::~TCtrlScrollBar() = default;

QString TCtrlScrollBar::GetClassName() const { return QStringLiteral("TCtrlScrollBar"); }

void TCtrlScrollBar::SyncBounds() { FModel.SetBounds(Left(), Top(), Width(), Height()); }

void TCtrlScrollBar::LoadSkin(TFileList* package, const QString& name) {
  FPicture = LoadImageFromPackage(package, name);
  UpdateLayout(nullptr);
}

// Here and in the next two setters the thumb stays as it was until UpdateLayout runs.
void TCtrlScrollBar::SetHorizontal(int32_t value) {
  if (FModel.SetHorizontal(value)) SetChanged(true);
}

void TCtrlScrollBar::SetMax(int32_t value) {
  if (FModel.SetMax(value)) SetChanged(true);
}

void TCtrlScrollBar::SetPageSize(int32_t value) {
  if (FModel.SetPageSize(value)) SetChanged(true);
}

void TCtrlScrollBar::SetPosition(int32_t value) {
  // The model recomputes the thumb at once, so it needs the current length first.
  SyncBounds();
  FModel.SetPosition(value);
}

// The order matters: the thickness is taken from the picture, then copied to the model, and only
// then can the thumb be computed from it.
void TCtrlScrollBar::UpdateLayout(Gdiplus::Graphics* graphics) {
  if (FPicture) {
    // Written directly: the thickness follows the picture, the stored anchor points stay.
    if (FModel.Horizontal()) FHeight = int32_t(FPicture->GetHeight());
    else FWidth = int32_t(FPicture->GetWidth());
  }
  TCtrlObject::UpdateLayout(graphics);
  SyncBounds();
  FModel.UpdateThumb();
}

bool TCtrlScrollBar::MouseMove(int x, int y) {
  SyncBounds();
  return FModel.MouseMove(x, y);
}

bool TCtrlScrollBar::MouseDown(int x, int y) {
  SyncBounds();
  return FModel.MouseDown(x, y);
}

bool TCtrlScrollBar::MouseUp(int x, int y) {
  SyncBounds();
  return FModel.MouseUp(x, y);
}

void TCtrlScrollBar::Paint(Gdiplus::Graphics* graphics, int originX, int originY, uint16_t) {
  if (!FPicture || graphics == nullptr) return;
  SyncBounds();
  // Pieces are relative to the bar's corner: a bar at 300 painted with origin 100 starts at 200.
  const int64_t x = int64_t(Left()) - originX;
  const int64_t y = int64_t(Top()) - originY;
  for (const TScrollPiece& p : FModel.Pieces()) {
    // Source and target sizes differ only for the middle pieces, so caps and arrows are not
    // stretched along the bar.
    graphics->DrawImage(FPicture.get(), Gdiplus::Rect(ClampToInt(x + p.Dst.X), ClampToInt(y + p.Dst.Y), p.Dst.W, p.Dst.H),
                        p.Src.X,
                        p.Src.Y, p.Src.W, p.Src.H, Gdiplus::UnitPixel);
  }
}
