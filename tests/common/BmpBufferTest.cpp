#include "common/BmpBuffer.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

ARGB PixelOf(const TBmpBuffer& b, int x, int y) {
  Color c;
  b.GetBitmap()->GetPixel(x, y, &c);
  return c.GetValue();
}

void PaintRed(const TBmpBuffer& b) {
  auto g = b.CreateGraphics();
  SolidBrush red(Color(255, 0, 0));
  g->FillRectangle(&red, 0, 0, b.GetWidth(), b.GetHeight());
}

TEST(BmpBufferTest, NewBitmapIsBlackInTheScreenFormat) {
  TBmpBuffer buf;
  EXPECT_EQ(buf.GetBitmap(), nullptr);
  buf.SetSize(30, 20, 24);
  ASSERT_NE(buf.GetBitmap(), nullptr);
  EXPECT_EQ(buf.GetBitmap()->GetWidth(), 30u);
  EXPECT_EQ(buf.GetBitmap()->GetHeight(), 20u);
  EXPECT_EQ(buf.GetBitmap()->GetPixelFormat(), PixelFormat32bppRGB);
  EXPECT_EQ(PixelOf(buf, 29, 19), 0xFF000000u);
}

// The recorded depth stays 0: a repeated SetSize with the callers' depth of 24 gives a new black bitmap
// every time, and only a depth of 0 with the same size keeps the bitmap and its pixels.
TEST(BmpBufferTest, OnlyTheSameSizeWithDepthZeroKeepsTheBitmapAndItsPixels) {
  struct Step { int w, h, depth; bool keeps; } steps[] = {
      {30, 20, 24, false}, {30, 20, 0, true}, {30, 20, 0, true}, {31, 20, 0, false}, {31, 21, 0, false}};
  TBmpBuffer buf;
  buf.SetSize(30, 20, 24);
  for (const auto& s : steps) {
    PaintRed(buf);
    Bitmap* before = buf.GetBitmap();
    buf.SetSize(s.w, s.h, s.depth);
    EXPECT_EQ(buf.GetBitmap() == before, s.keeps) << s.w << "x" << s.h << "/" << s.depth;
    EXPECT_EQ(PixelOf(buf, 0, 0), s.keeps ? 0xFFFF0000u : 0xFF000000u);
    EXPECT_EQ(buf.GetWidth(), s.w);
  }
  buf.FreeBitmap();
  EXPECT_EQ(buf.GetBitmap(), nullptr);
}

}  // namespace
