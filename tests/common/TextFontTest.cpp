/*
 * Checks how TTextFont turns its face, size, style and colour into a Gdiplus font and brush, when
 * it keeps or drops the cached font, and how it is stored and exchanged with TFont. GetFont builds
 * the font on demand and hands out the same object until a setter or SetModified(true) drops it.
 * Screen resolution, private fonts and the decimal separator are shared by the whole process, so
 * the tests that change them put them back. Two tests draw text and count pixels to prove the
 * effect of the size correction.
 */
#include "common/TextFont.h"
#include "common/PictureUtils.h"
#include "DrawingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Gdiplus;
using Gdiplus::Rect;
using Gdiplus::Color;

namespace {

// Sets the screen's logical resolution for one test.
struct ScreenDpi {
  explicit ScreenDpi(int dpi) { SetScreenLogicalDpi(dpi); }
  // Sets 0 and not the value found before, so a ScreenDpi inside the scope of another would not
  // give the outer one its value back.
  ~ScreenDpi() { SetScreenLogicalDpi(0); }
};

TEST(TextFontTest, DefaultFontKeepsItsPixelSizeAtAnyScreenResolution) {
  // The size is scaled by 96 / dpi: 10 * 96 / 120 = 8 and 12 * 96 / 144 = 8. A nonzero IdxMode,
  // negative ones included, multiplies it by 0.7: 10 becomes 7.
  struct { int dpi; int idxMode; float size; float expected; } cases[] = {
      {96, 0, 10, 10}, {120, 0, 10, 8}, {96, 1, 10, 7}, {96, -3, 10, 7}, {144, 0, 12, 8}};
  for (const auto& c : cases) {
    // Must be in place before GetFont, which computes the corrected size.
    ScreenDpi dpi(c.dpi);
    TTextFont f;
    f.SetSize(c.size);
    f.SetIdxMode(c.idxMode);
    Font* font = f.GetFont();
    ASSERT_NE(font, nullptr);
    EXPECT_FLOAT_EQ(font->GetSize(), c.expected) << c.dpi << " " << c.idxMode;
    EXPECT_EQ(font->GetUnit(), UnitPoint);
    EXPECT_EQ(font->Family().GetFamilyName(), QStringLiteral("Arial"));
    EXPECT_EQ(f.GetFont(), font);  // cached
  }
}

// The ink box of "H" drawn with the font of a default TTextFont on a canvas of the given resolution,
// while the screen reports screenDpi.
Gdiplus::Rect InkOfH(int screenDpi, float canvasDpi, bool rawPoints) {
  ScreenDpi dpi(screenDpi);
  Bitmap bmp(120, 60, PixelFormat24bppRGB);
  bmp.SetResolution(canvasDpi, canvasDpi);  // before the graphics, which takes its resolution
  Graphics g(&bmp);
  g.Clear(Color(255, 255, 255));
  TTextFont f;
  Font raw(QStringLiteral("Arial"), 10, FontStyleRegular, UnitPoint);
  // With rawPoints the plain 10-point font is drawn instead, as a yardstick without the
  // correction.
  g.DrawString(QStringLiteral("H"), -1, rawPoints ? &raw : f.GetFont(), PointF(10, 5), f.GetBrush());
  // The bounds start outside the canvas, so the first dark pixel sets all four. If nothing is
  // drawn the height comes out negative and the size assertion of the caller fails.
  int x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
  // A pixel counts as ink when its red is below 128, which keeps faint smoothed edges out of the
  // box.
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x)
      if (drawing::At(bmp, x, y).GetR() < 128) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  // Both ends are inclusive: ink from column 12 to 18 is 7 wide.
  return Gdiplus::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// At 96 dpi 10 points are 10 * 96 / 72 = 13.3 pixels. At 120 dpi the font shrinks to 8 points, and
// 8 * 120 / 72 is 13.3 again. One pixel of difference is allowed for rounding.
TEST(TextFontTest, TenPointsOnA120DpiScreenDrawAsManyPixelsAsAt96) {
  const Gdiplus::Rect at96 = InkOfH(96, 96, false);
  const Gdiplus::Rect at120 = InkOfH(120, 120, false);
  ASSERT_GT(at96.Height, 5);
  EXPECT_NEAR(at120.Height, at96.Height, 1);
  EXPECT_NEAR(at120.Width, at96.Width, 1);
  // A plain 10-point font on the same 120 dpi surface is a quarter larger.
  const Gdiplus::Rect plain = InkOfH(120, 120, true);
  // Uncorrected, 10 points at 120 dpi are 16.7 pixels. The margin of 2 lies above the tolerance of
  // 1 used before, so the two outcomes cannot be confused.
  EXPECT_GE(plain.Height, at96.Height + 2);
}

TEST(TextFontTest, BlockWithIndexModeAndSizeGivesTheSmallFont) {
  // At 96 dpi the screen factor is 1, which leaves the index factor alone: 12 * 0.7 = 8.4.
  ScreenDpi dpi(96);
  TTextFont f;
  // The key Unknown must be skipped without making the load fail.
  drawing::LoadBlock(f, QStringLiteral("[TTextFont]\r\n   Face=Verdana\r\n   Size=12\r\n   IdxMode=2\r\n"
                                       "   Color=$000000FF\r\n   Alpha=128\r\n   Unknown=1\r\n[End]\r\n"));
  EXPECT_EQ(f.GetFace(), QStringLiteral("Verdana"));
  EXPECT_FLOAT_EQ(f.GetFont()->GetSize(), 8.4f);
  EXPECT_EQ(f.GetColor(), clRed);
  Color c;
  f.GetBrush()->GetColor(&c);
  // The stored colour has red in its lowest byte, while the brush value is alpha, red, green,
  // blue: alpha 128 is 0x80 and red moves up to 0xFF0000.
  EXPECT_EQ(c.GetValue(), 0x80FF0000u);
}

// The steps depend on each other: GetFont fills the cache, and SetModified(false) clears the flags
// before the next setter is tried.
TEST(TextFontTest, ChangeFlagsAndTheCachedFont) {
  TTextFont f;
  EXPECT_FALSE(f.GetModified());
  f.GetFont();
  f.SetColor(clBlue);
  EXPECT_TRUE(f.BrushChanged());
  EXPECT_TRUE(f.HasFont());  // colour changes keep the font
  // False clears the flags and keeps the font; true, further down, drops the font as well.
  f.SetModified(false);
  EXPECT_TRUE(f.HasFont());
  EXPECT_FALSE(f.GetModified());
  f.SetModified(true);
  EXPECT_FALSE(f.HasFont());
  f.SetModified(false);
  f.GetFont();
  f.SetColor(clBlue);  // the same colour again
  EXPECT_FALSE(f.BrushChanged());
  // SetFace does not compare with the old value, unlike SetColor above and SetSize below.
  f.SetFace(QStringLiteral("Arial"));  // the same face still drops the font
  EXPECT_FALSE(f.HasFont());
  EXPECT_TRUE(f.FontChanged());
  f.SetModified(false);
  f.GetFont();
  f.SetSize(10);  // unchanged
  EXPECT_TRUE(f.HasFont());
  f.SetBold(true);
  EXPECT_FALSE(f.HasFont());
  EXPECT_EQ(f.GetStyle(), FontStyleBold);
  EXPECT_TRUE(f.GetBold());
  EXPECT_EQ(f.GetFont()->GetStyle(), FontStyleBold);
}

TEST(TextFontTest, FacesAreCutAndUnknownFacesFallBackToArial) {
  TTextFont f;
  // Faces are limited to 32 characters; the other 8 are cut without an error.
  f.SetFace(QString(40, u'x'));
  EXPECT_EQ(f.GetFace(), QString(32, u'x'));
  EXPECT_EQ(f.GetFont()->Family().GetFamilyName(), QStringLiteral("Arial"));
  // The fallback yields a working font, so callers get a usable object even for a face that does
  // not exist.
  EXPECT_EQ(f.GetFont()->GetLastStatus(), Ok);
  f.SetFaceName(nullptr);
  EXPECT_EQ(f.GetFace(), QString());

  TTextFont other(QStringLiteral("Times New Roman"), 14);
  other.SetItalic(true);
  TTextFont copy;
  // Builds a font before the copy, so the test fails if CopyFrom leaves the old cached one in
  // place.
  copy.GetFont();
  copy.CopyFrom(&other);
  EXPECT_EQ(copy.GetFont()->Family().GetFamilyName(), QStringLiteral("Times New Roman"));
  EXPECT_EQ(copy.GetFont()->GetStyle(), FontStyleItalic);
  TTextFont made(&other);
  EXPECT_FLOAT_EQ(made.GetSize(), 14);
}

TEST(TextFontTest, PrivateFontsComeFirst) {
  auto fonts = std::make_unique<PrivateFontCollection>();
  // Needs this font file on the machine that runs the test.
  ASSERT_EQ(fonts->AddFontFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")), Ok);
  // Ownership passes on here, so fonts is null afterwards.
  SetPrivateFonts(std::move(fonts));
  TTextFont f;
  f.SetFace(QStringLiteral("DejaVu Sans Mono"));
  // The font is built before FromPrivateFonts is asked, as the source is known once the face has
  // been looked up.
  f.GetFont();
  EXPECT_TRUE(f.FromPrivateFonts());
  EXPECT_TRUE(f.GetFont()->Family().IsPrivate());
  f.SetFace(QStringLiteral("Arial"));
  f.GetFont();
  EXPECT_FALSE(f.FromPrivateFonts());
  // By now f holds Arial, so its cached font does not come from the collection that is being
  // dropped.
  SetPrivateFonts(nullptr);
  f.SetFace(QStringLiteral("DejaVu Sans Mono"));
  f.GetFont();
  EXPECT_FALSE(f.FromPrivateFonts());
}

TEST(TextFontTest, StoredFormAndClassLibraryFonts) {
  const QChar savedSeparator = FormatSettings().DecimalSeparator;
  // Fixes the separator, so that the size is written as 12.5000 whatever the locale of the
  // machine.
  FormatSettings().DecimalSeparator = u'.';
  TTextFont f;
  f.SetFace(QStringLiteral("Verdana"));
  f.SetSize(12.5f);
  // Bold is 1 and underline is 4, hence Style=5 in the stored text.
  f.SetStyle(FontStyleBold | FontStyleUnderline);
  f.SetColor(clRed);
  f.SetAlpha(200);
  EXPECT_EQ(drawing::BlockText(f),
            QStringLiteral("[TTextFont]\r\n   Face=Verdana\r\n   Size=12.5000\r\n   Style=5\r\n   Unit=3\r\n"
                           "   Color=$000000FF\r\n   Alpha=200\r\n   IdxMode=0\r\n[End]\r\n"));
  TTextFont back;
  drawing::LoadBlock(back, drawing::BlockText(f));
  EXPECT_EQ(back.GetFace(), f.GetFace());
  EXPECT_EQ(back.GetStyle(), f.GetStyle());
  EXPECT_EQ(back.GetAlpha(), 200);

  TFont vcl;
  f.AssignToFont(&vcl);
  EXPECT_EQ(vcl.Name, QStringLiteral("Verdana"));
  // TFont has whole sizes. 12.5 becomes 13, where rounding to even would give 12.
  EXPECT_EQ(vcl.Size, 13);
  EXPECT_EQ(vcl.Style, fsBold | fsUnderline);
  EXPECT_EQ(vcl.Color, clRed);
  vcl.Style = fsItalic | fsStrikeOut;
  vcl.Size = 9;
  TTextFont from;
  from.AssignFromFont(&vcl);
  EXPECT_EQ(from.GetStyle(), FontStyleItalic | FontStyleStrikeout);
  EXPECT_FLOAT_EQ(from.GetSize(), 9);
  EXPECT_EQ(from.GetUnit(), UnitPoint);
  // A null source changes nothing, so the face taken from vcl is still there.
  from.AssignFromFont(nullptr);
  EXPECT_EQ(from.GetFace(), QStringLiteral("Verdana"));
  FormatSettings().DecimalSeparator = savedSeparator;
}

TEST(TextFontTest, DrawsWithItsFontAndBrush) {
  drawing::Canvas c(80, 30);
  TTextFont f(QStringLiteral("Arial"), 16);
  f.SetBold(true);
  f.SetColor(clRed);
  c.g.DrawString(QStringLiteral("HH"), -1, f.GetFont(), PointF(2, 2), f.GetBrush());
  int red = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      Color px = drawing::At(c.bmp, x, y);
      // The condition adds 0 or 1. The limit on green keeps white and light grey pixels, whose red
      // is high too, out of the count.
      red += px.GetR() > 200 && px.GetG() < 60;
    }
  EXPECT_GT(red, 40);
}

}  // namespace
