/*
 * Maps a 64-bit position to a thumb offset in pixels and back, and draws and drags the thumb along
 * a track picture. UpdateLayout derives the thumb's travel, FTrackLength, from the bar and thumb
 * sizes, and painting, hit testing and dragging all rely on it, so it has to run after a size or
 * picture change. Mouse input goes through SetPosition, which clamps, and then NotifyChange, which
 * tells the window and the callback. FNeedsRepaint collects visible changes until TakeChanged,
 * UpdateLayout or Paint clears it.
 */
#include "page/CtrlTrackBar.h"

#include "common/PictureUtils.h"
#include "platform/gdiplus/Gdiplus.h"
#include "page/CtrlOwner.h"

#include <algorithm>
#include <limits>

namespace {
__extension__ using TInt128 = __int128;
}

// The product is formed in 128 bits, so it cannot overflow before the division, and a quotient
// outside 64 bits saturates. Division truncates toward zero: 7 * 10 / 4 gives 17, and -7 * 10 / 4
// gives -17. c must not be 0.
int64_t TrackMulDiv(int64_t a, int64_t b, int64_t c) {
  const TInt128 q = TInt128(a) * TInt128(b) / TInt128(c);
  if (q > TInt128(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
  if (q < TInt128(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
  return int64_t(q);
}

int64_t ClampTrackPosition(int64_t position, int64_t minimum, int64_t maximum) {
  if (position > maximum) position = maximum;
  // Tested last, so the minimum wins if the range is inverted: 5 with minimum 10 and maximum 0
  // becomes 10.
  if (position < minimum) position = minimum;
  return position;
}

int32_t TrackThumbOffset(int64_t position, int64_t minimum, int64_t maximum, int32_t trackLength) {
  // An empty range has no scale; returning here also avoids a division by zero.
  if (maximum <= minimum) return 0;
  const int64_t p = ClampTrackPosition(position, minimum, maximum);
  // Position 25 in 0..100 on a track length of 200 gives 50. The clamped position keeps the result
  // within the track length, so it fits 32 bits.
  return int32_t(TrackMulDiv(p - minimum, trackLength, maximum - minimum));
}

// Scales pixels to position units: 50 pixels of 200 over a range of 0..100 give 25. The result is
// not clamped, because SetPosition does that.
int64_t TrackPositionAt(int64_t distance, int64_t minimum, int64_t maximum, int32_t trackLength) {
  if (trackLength <= 0) return 0;
  return TrackMulDiv(distance, maximum - minimum, trackLength);
}

// Zero counts as one glyph, which keeps the divisions by the glyph count valid.
uint32_t TrackGlyphCount(uint32_t numGlyphs) {
  return numGlyphs == 0 ? 1 : numGlyphs;
}

// ---- TCtrlTrackBar ----

TCtrlTrackBar::TCtrlTrackBar() = default;
TCtrlTrackBar::~TCtrlTrackBar() = default;

QString TCtrlTrackBar::GetClassName() const { return QStringLiteral("TCtrlTrackBar"); }

// The glyphs lie side by side in the thumb picture. Integer division drops a remainder: 50 pixels
// with 3 glyphs give 16 each.
int32_t TCtrlTrackBar::GlyphWidth() const {
  return FThumb ? int32_t(FThumb->GetWidth() / TrackGlyphCount(FNumGlyphs)) : 0;
}

int32_t TCtrlTrackBar::ThumbHeight() const { return FThumb ? int32_t(FThumb->GetHeight()) : 0; }

void TCtrlTrackBar::SetMax(int64_t value) {
  FMax = value;
  // A lowered maximum can pull the position down; no notification is sent for that.
  FPosition = ClampTrackPosition(FPosition, FMin, FMax);
  FNeedsRepaint = true;
}

void TCtrlTrackBar::SetNumGlyphs(uint32_t value) {
  FNumGlyphs = value;
  FNeedsRepaint = true;
}

// Length of the track picture's left or top end, which Paint draws unstretched.
void TCtrlTrackBar::SetMinSize(int32_t value) {
  FMinSize = value;
  FNeedsRepaint = true;
}

// The same for the right or bottom end.
void TCtrlTrackBar::SetMaxSize(int32_t value) {
  FMaxSize = value;
  FNeedsRepaint = true;
}

void TCtrlTrackBar::SetHorizontal(bool value) {
  FHorzBar = value;
  FNeedsRepaint = true;
}

void TCtrlTrackBar::LoadImages(TFileList* package, const QString& trackName, const QString& thumbName) {
  // Both pictures are dropped first, so an empty name leaves the bar without that picture.
  FTrack.reset();
  FThumb.reset();
  if (!thumbName.isEmpty()) FThumb = LoadImageFromPackage(package, thumbName);
  if (!trackName.isEmpty()) FTrack = LoadImageFromPackage(package, trackName);
  if (FTrack) {
    SetWidth(int(FTrack->GetWidth()));
    SetHeight(int(FTrack->GetHeight()));
  } else if (FThumb) {
    SetWidth(int(FThumb->GetWidth()));
    SetHeight(int(FThumb->GetHeight()));
  }
  // Runs after the sizes are taken from the pictures, because the thumb's travel is computed from
  // them.
  UpdateLayout(nullptr);
}

void TCtrlTrackBar::SetPosition(int64_t value) {
  value = ClampTrackPosition(value, FMin, FMax);
  if (value == FPosition) return;
  const int32_t before = GetThumbOffset();
  FPosition = value;
  // Repaints only when the thumb moves by a pixel: with 0..1000 on 100 pixels, going from 500 to
  // 505 keeps offset 50.
  if (GetThumbOffset() != before) FNeedsRepaint = true;
}

int32_t TCtrlTrackBar::GetThumbOffset() const { return TrackThumbOffset(FPosition, FMin, FMax, FTrackLength); }

bool TCtrlTrackBar::TakeChanged() {
  const bool changed = FNeedsRepaint;
  FNeedsRepaint = false;
  return changed;
}

void TCtrlTrackBar::NotifyChange(int32_t kind) {
  // The record's parameter is pointer-sized: on the 64-bit targets it carries the whole position.
  static_assert(sizeof(intptr_t) >= sizeof(int64_t), "the command parameter must hold a 64-bit position");
  if (TCtrlOwnerWindow* window = OwnerWindow(); window != nullptr && FCommand != 0) {
    // The sender is the window object itself, whichever of its bases the register is.
    window->DispatchControlCommand(dynamic_cast<void*>(window), FCommand, intptr_t(FPosition), kind);
  }
  // The callback runs even when there is no window or the command is 0.
  if (FOnChange) FOnChange(this, FCommand, FPosition, kind);
}

void TCtrlTrackBar::UpdateLayout(Gdiplus::Graphics* graphics) {
  if (!FThumb) {
    TCtrlObject::UpdateLayout(graphics);
    return;
  }
  const int32_t gw = GlyphWidth();
  const int32_t th = ThumbHeight();
  if (FHorzBar) SetHeight(FTrack ? std::max(th, int32_t(FTrack->GetHeight())) : th);
  else SetWidth(FTrack ? std::max(gw, int32_t(FTrack->GetWidth())) : gw);
  // Cleared after the size setters, so a change mark they may leave does not outlast this layout.
  FNeedsRepaint = false;
  SetChanged(false);
  // A bar 200 wide with a 20-pixel glyph leaves 180 pixels of travel, so at the maximum the thumb
  // ends flush with the bar. A bar shorter than its thumb gives a negative length, which the mouse
  // methods exclude before scaling.
  FTrackLength = ClampToInt(FHorzBar ? int64_t(Width()) - gw : int64_t(Height()) - th);
}

void TCtrlTrackBar::Paint(Gdiplus::Graphics* graphics, int originX, int originY, uint16_t) {
  FNeedsRepaint = false;
  if (!FThumb || graphics == nullptr) return;
  using Gdiplus::RectF;
  using Gdiplus::REAL;
  const REAL x0 = REAL(int64_t(Left()) - originX);
  const REAL y0 = REAL(int64_t(Top()) - originY);
  const REAL w = REAL(Width());
  const REAL h = REAL(Height());
  const int32_t gw = GlyphWidth();
  const int32_t th = ThumbHeight();
  const int32_t tw = FTrack ? int32_t(FTrack->GetWidth()) : gw;
  const int32_t tH = FTrack ? int32_t(FTrack->GetHeight()) : th;
  const REAL minSize = REAL(FMinSize);
  const REAL maxSize = REAL(FMaxSize);
  const uint32_t glyphs = TrackGlyphCount(FNumGlyphs);
  // A disabled bar shows the last glyph, number 3 of 0..3 when there are four; an enabled one
  // shows the glyph of its state.
  const int64_t glyph = Enabled() ? int64_t(FThumbState) : int64_t(glyphs) - 1;
  const bool showThumb = FMax > FMin && glyph >= 0;
  const REAL offset = REAL(GetThumbOffset());
  Gdiplus::Image* track = FTrack.get();
  if (FHorzBar) {
    const bool taller = tH > th;
    // A track no taller than the thumb is centred: 8 pixels in a bar of 20 start 6 down.
    const REAL ty = taller ? y0 : y0 + (h - REAL(tH)) / 2;
    if (track != nullptr) {
      if (Width() == tw) {
        graphics->DrawImage(track, RectF(x0, ty, REAL(tw), REAL(tH)), 0, 0, REAL(tw), REAL(tH), Gdiplus::UnitPixel);
      } else {
        // The ends keep their size and only the middle stretches. With a picture 100 wide, ends of
        // 10 and a bar of 300, 80 source pixels fill 280.
        graphics->DrawImage(track, RectF(x0, ty, minSize, REAL(tH)), 0, 0, minSize, REAL(tH), Gdiplus::UnitPixel);
        graphics->DrawImage(track, RectF(x0 + minSize, ty, w - minSize - maxSize, REAL(tH)), minSize, 0,
                            REAL(tw) - minSize - maxSize, REAL(tH), Gdiplus::UnitPixel);
        graphics->DrawImage(track, RectF(x0 + w - maxSize, ty, maxSize, REAL(tH)), REAL(tw) - maxSize, 0, maxSize,
                            REAL(tH), Gdiplus::UnitPixel);
      }
    }
    if (showThumb) {
      graphics->DrawImage(FThumb.get(), RectF(x0 + offset, taller ? y0 : y0 + (h - REAL(th)) / 2, REAL(gw), REAL(th)),
                          REAL(glyph * gw), 0, REAL(gw), REAL(th), Gdiplus::UnitPixel);
    }
  } else {
    const bool wider = tw > gw;
    const REAL tx = wider ? x0 : x0 + (w - REAL(tw)) / 2;
    if (track != nullptr) {
      if (Height() == tH) {
        graphics->DrawImage(track, RectF(tx, y0, REAL(tw), REAL(tH)), 0, 0, REAL(tw), REAL(tH), Gdiplus::UnitPixel);
      } else {
        graphics->DrawImage(track, RectF(tx, y0, REAL(tw), minSize), 0, 0, REAL(tw), minSize, Gdiplus::UnitPixel);
        graphics->DrawImage(track, RectF(tx, y0 + minSize, REAL(tw), h - minSize - maxSize), 0, minSize, REAL(tw),
                            REAL(tH) - minSize - maxSize, Gdiplus::UnitPixel);
        graphics->DrawImage(track, RectF(tx, y0 + h - maxSize, REAL(tw), maxSize), 0, REAL(tH) - maxSize, REAL(tw),
                            maxSize, Gdiplus::UnitPixel);
      }
    }
    if (showThumb) {
      // A vertical offset counts up from the bottom: with height 200 and a thumb of 20, offset 0
      // puts its top at 180 and offset 180 at 0.
      graphics->DrawImage(FThumb.get(), RectF(wider ? x0 + (w - REAL(gw)) / 2 : x0, y0 + h - REAL(th) - offset,
                                              REAL(gw), REAL(th)),
                          REAL(glyph * gw), 0, REAL(gw), REAL(th), Gdiplus::UnitPixel);
    }
  }
}

// Tests only along the bar's axis; UpdateThumbState checks the whole control with HitTest first.
bool TCtrlTrackBar::ThumbHitTest(int x, int y) const {
  const int32_t offset = GetThumbOffset();
  if (FHorzBar) {
    const int64_t r = int64_t(x) - Left();
    return offset <= r && r < int64_t(offset) + GlyphWidth();
  }
  const int64_t r = int64_t(Top()) + Height() - y;
  return offset <= r && r < int64_t(offset) + ThumbHeight();
}

bool TCtrlTrackBar::UpdateThumbState(int x, int y) {
  // Hover and press glyphs need at least three glyphs in the picture.
  if (FNumGlyphs <= 2) return false;
  int32_t s = 0;
  // Outside the bar the state is 0 even during a drag. The return value tells whether the glyph
  // changed.
  if (HitTest(x, y)) s = FPressed ? 2 : (ThumbHitTest(x, y) ? 1 : 0);
  if (s == FThumbState) return false;
  FThumbState = s;
  return true;
}

bool TCtrlTrackBar::MouseDown(int x, int y) {
  if (!FThumb || FMouseLocked) return TCtrlObject::MouseDown(x, y);
  // Sent before any jump, so listeners get the position from before the press.
  NotifyChange(tkPress);
  if (!ThumbHitTest(x, y) && FTrackLength > 0) {
    // The thumb's centre comes under the pointer (horizontal); a vertical bar's minimum is at the bottom.
    const int64_t distance = FHorzBar
        ? int64_t(x) - Left() - int64_t(FThumb->GetWidth()) / (2 * int64_t(TrackGlyphCount(FNumGlyphs)))
        : int64_t(Top()) + Height() - y;
    // A picture 60 wide with 3 glyphs has a half thumb of 10, so a press 110 pixels in gives
    // distance 100, and 500 for 0..1000 on 200 pixels.
    SetPosition(TrackPositionAt(distance, FMin, FMax, FTrackLength));
    NotifyChange(tkDrag);
  }
  FPressX = x;
  FPressY = y;
  // Taken after the jump, so a following drag continues from the new position.
  FPressPosition = FPosition;
  if (FNumGlyphs >= 3) FThumbState = 2;
  FPressed = true;
  return true;
}

bool TCtrlTrackBar::MouseMove(int x, int y) {
  if (FMouseLocked) return false;
  if (FPressed && FTrackLength > 0) {
    // Measured from the press point and not from the last move, so rounding does not add up.
    // Upward counts as positive on a vertical bar.
    const int64_t delta = FHorzBar ? int64_t(x) - FPressX : int64_t(FPressY) - y;
    // The dragged distance may already be saturated: the sum saturates too instead of overflowing.
    int64_t position = 0;
    if (__builtin_add_overflow(FPressPosition, TrackPositionAt(delta, FMin, FMax, FTrackLength), &position))
      position = delta > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    SetPosition(position);
    NotifyChange(tkDrag);
    UpdateThumbState(x, y);
    return true;
  }
  const bool base = TCtrlObject::MouseMove(x, y);
  // UpdateThumbState stands first so that the short-circuit cannot skip it.
  return UpdateThumbState(x, y) || base;
}

bool TCtrlTrackBar::MouseUp(int, int) {
  if (FPressed) {
    // Sent while FPressed is still set, with the final position.
    NotifyChange(tkRelease);
    FThumbState = 0;
    FPressed = false;
  }
  return true;
}
