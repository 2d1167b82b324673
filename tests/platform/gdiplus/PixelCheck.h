// Pixel checks on small rendered bitmaps.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace pixelcheck {

inline Gdiplus::Color At(Gdiplus::Bitmap& bmp, int x, int y) {
  Gdiplus::Color c;
  bmp.GetPixel(x, y, &c);
  return c;
}

// True when each channel of the pixel is within tolerance of the expected RGB value.
inline ::testing::AssertionResult Near(Gdiplus::Bitmap& bmp, int x, int y, uint32_t rgb, int tolerance = 0) {
  Gdiplus::Color c = At(bmp, x, y);
  int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  if (std::abs(c.GetR() - r) <= tolerance && std::abs(c.GetG() - g) <= tolerance && std::abs(c.GetB() - b) <= tolerance)
    return ::testing::AssertionSuccess();
  char buf[128];
  std::snprintf(buf, sizeof buf, "pixel (%d, %d) is %02X%02X%02X, expected %06X +-%d", x, y, c.GetR(), c.GetG(),
                c.GetB(), rgb, tolerance);
  return ::testing::AssertionFailure() << buf;
}

}  // namespace pixelcheck
