// A window-sized drawing target for the page benchmarks: a 32-bit top-down bitmap selected into a memory
// device context, as the screen's back buffer is.
#pragma once

#include "platform/win32/Gdi.h"

namespace benchbook {

struct TWindowTarget {
  TWindowTarget(int width, int height) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    Bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    DC = CreateCompatibleDC(nullptr);
    Old = SelectObject(DC, Bitmap);
  }
  ~TWindowTarget() {
    SelectObject(DC, Old);
    DeleteDC(DC);
    DeleteObject(Bitmap);
  }
  TWindowTarget(const TWindowTarget&) = delete;
  TWindowTarget& operator=(const TWindowTarget&) = delete;

  HBITMAP Bitmap;
  HDC DC;
  HGDIOBJ Old;
};

}  // namespace benchbook
