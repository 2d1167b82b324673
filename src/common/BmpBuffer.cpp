#include "common/BmpBuffer.h"

using namespace Gdiplus;

TBmpBuffer::~TBmpBuffer() { FBitmap.reset(); }

void TBmpBuffer::CreateBitmap(int width, int height, int /*depth*/) {
  // A new bitmap in the screen's format starts black.
  FBitmap = std::make_unique<Bitmap>(std::max(width, 1), std::max(height, 1), PixelFormat32bppRGB);
  FWidth = width;
  FHeight = height;
  // The depth asked for is not recorded: the bitmap has the screen's format whatever it is, and SetSize
  // compares against the recorded 0, so any other depth makes a new bitmap.
}

void TBmpBuffer::FreeBitmap() {
  FBitmap.reset();
  FWidth = 0;
  FHeight = 0;
  FDepth = 0;
}

void TBmpBuffer::SetSize(int width, int height, int depth) {
  if (FBitmap && width == FWidth && height == FHeight && depth == FDepth) return;
  FreeBitmap();
  CreateBitmap(width, height, depth);
}

std::unique_ptr<Graphics> TBmpBuffer::CreateGraphics() const { return std::make_unique<Graphics>(FBitmap.get()); }
