#include "page/CtrlBitmap.h"

#include "platform/win32/WinMath.h"

TSize BitmapFrameSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t columns, uint32_t rows) {
  const uint32_t w = columns ? pictureWidth / columns : 0;
  const uint32_t h = rows ? pictureHeight / rows : 0;
  return TSize{int32_t(w), int32_t(h)};
}

bool ProportionalResize(const TSize& frame, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight,
                        TSize* result) {
  if (frame.cx <= 0 || frame.cy <= 0) {
    // No aspect ratio to keep (MulDiv would answer -1 for the zero side and the control would take a
    // negative size): the request is taken as it is.
    *result = TSize{newWidth, newHeight};
    return true;
  }
  const bool widthChanges = newWidth != width;
  const bool heightChanges = newHeight != height;
  if (widthChanges == heightChanges) return false;
  if (widthChanges) *result = TSize{newWidth, MulDiv(frame.cy, newWidth, frame.cx)};
  else *result = TSize{MulDiv(frame.cx, newHeight, frame.cy), newHeight};
  return true;
}
