/*
 * Draws small shapes through the Gdiplus classes and checks single pixels just inside and just
 * outside the expected edges. Many tests draw on a fresh white Canvas and compare with Near, which
 * takes a colour as 0xRRGGBB and, where blending is expected, a tolerance. Others check what
 * drawing rests on: status codes, saved state, regions, paths and matrices. The bridge tests run
 * the same classes over a QImage, a borrowed QPainter and memory owned by the caller.
 */
#include "platform/gdiplus/Gdiplus.h"
#include "PixelCheck.h"
#include "platform/gdiplus/GdiplusQt.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Gdiplus;
using pixelcheck::Near;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

// A bitmap and a graphics on it, cleared to white so that untouched pixels have a known colour.
// The bitmap is declared first because the graphics draws on it: it must be constructed earlier
// and destroyed later.
struct Canvas {
  explicit Canvas(int w = 40, int h = 40) : bmp(w, h, PixelFormat24bppRGB), g(&bmp) { g.Clear(Color(255, 255, 255)); }
  Bitmap bmp;
  Graphics g;
};

TEST(GraphicsTest, FillsIntegerRectangleExactly) {
  Canvas c;
  SolidBrush red(Color(255, 0, 0));
  // Covers x 5 to 14 and y 6 to 9. The right and bottom edges, 5 + 10 = 15 and 6 + 4 = 10, are
  // outside.
  EXPECT_EQ(c.g.FillRectangle(&red, 5, 6, 10, 4), Ok);
  EXPECT_TRUE(Near(c.bmp, 5, 6, kRed));
  EXPECT_TRUE(Near(c.bmp, 14, 9, kRed));
  EXPECT_TRUE(Near(c.bmp, 15, 9, kWhite));
  EXPECT_TRUE(Near(c.bmp, 14, 10, kWhite));
  EXPECT_TRUE(Near(c.bmp, 4, 6, kWhite));
}

TEST(GraphicsTest, TransformOrderPrependAndAppend) {
  SolidBrush red(Color(255, 0, 0));
  {
    // Prepend: the scale applies first, then the existing translation.
    Canvas c;
    c.g.TranslateTransform(10, 0);
    c.g.ScaleTransform(2, 2);  // prepend
    // The corner (5, 5) is scaled to (10, 10) and then moved to (20, 10), so the fill covers x 10
    // to 19 and y 0 to 9.
    c.g.FillRectangle(&red, 0, 0, 5, 5);
    EXPECT_TRUE(Near(c.bmp, 10, 0, kRed));
    EXPECT_TRUE(Near(c.bmp, 19, 9, kRed));
    EXPECT_TRUE(Near(c.bmp, 20, 9, kWhite));
  }
  {
    // Append: the translation is scaled too.
    Canvas c;
    c.g.TranslateTransform(10, 0);
    c.g.ScaleTransform(2, 2, MatrixOrderAppend);
    // Here the edges 0 and 5 move to 10 and 15 and are then doubled to 20 and 30, so the fill
    // covers x 20 to 29.
    c.g.FillRectangle(&red, 0, 0, 5, 5);
    EXPECT_TRUE(Near(c.bmp, 19, 5, kWhite));
    EXPECT_TRUE(Near(c.bmp, 20, 0, kRed));
    EXPECT_TRUE(Near(c.bmp, 29, 9, kRed));
  }
  {
    Canvas c(60, 60);
    c.g.TranslateTransform(30, 30);
    c.g.RotateTransform(90);  // clockwise on screen: +x goes to +y
    // A point (x, y) lands on (30 - y, 30 + x), so the wide bar becomes a tall one over x 26 to 30
    // and y 30 to 50. The white pixel at (40, 32) lies where the bar would be without the
    // rotation.
    c.g.FillRectangle(&red, 0, 0, 20, 4);
    EXPECT_TRUE(Near(c.bmp, 28, 45, kRed));
    EXPECT_TRUE(Near(c.bmp, 40, 32, kWhite));
  }
}

TEST(GraphicsTest, ClipStaysInDeviceSpaceAndRestores) {
  Canvas c;
  SolidBrush blue(Color(0, 0, 255));
  c.g.SetClip(RectF(0, 0, 10, 10));
  GraphicsState st = c.g.Save();
  c.g.TranslateTransform(5, 5);
  c.g.SetClip(RectF(0, 0, 10, 10), CombineModeIntersect);  // device (5,5)-(15,15) meets (0,0)-(10,10)
  // Far larger than the canvas, so the clip alone decides what is painted: the square from 5 to 10
  // in both directions. (3, 3) fails the second clip and (12, 7) the first.
  c.g.FillRectangle(&blue, -20, -20, 80, 80);
  EXPECT_TRUE(Near(c.bmp, 7, 7, kBlue));
  EXPECT_TRUE(Near(c.bmp, 3, 3, kWhite));
  EXPECT_TRUE(Near(c.bmp, 12, 7, kWhite));
  // Brings back the translation and the clip together, so the exclusion below works on
  // (0,0)-(10,10) in untranslated coordinates and leaves x 5 to 10.
  c.g.Restore(st);
  c.g.ExcludeClip(RectF(0, 0, 5, 10));
  c.g.FillRectangle(&blue, 0, 0, 40, 40);
  EXPECT_TRUE(Near(c.bmp, 2, 2, kWhite));
  EXPECT_TRUE(Near(c.bmp, 6, 2, kBlue));
  // White because the restored clip still ends at 10; the exclusion only took a part away.
  EXPECT_TRUE(Near(c.bmp, 20, 20, kWhite));
  c.g.ResetClip();
  RectF bounds;
  c.g.GetClipBounds(&bounds);
  // Without a clip the bounds are a huge rectangle. The test asks only for more than any canvas
  // here and not for a certain size.
  EXPECT_GT(bounds.Width, 1000);
}

TEST(GraphicsTest, PenWidthsAndAlignments) {
  {
    // A one-pixel pen covers x .. x + width inclusive.
    Canvas c;
    Pen pen(Color(0, 0, 0), 1);
    // The right edge is drawn at 5 + 10 = 15, one pixel further than a fill of the same rectangle
    // would reach. Pixel 6 shows that the inside stays empty.
    c.g.DrawRectangle(&pen, 5, 5, 10, 10);
    EXPECT_TRUE(Near(c.bmp, 5, 10, kBlack));
    EXPECT_TRUE(Near(c.bmp, 15, 10, kBlack));
    EXPECT_TRUE(Near(c.bmp, 16, 10, kWhite));
    EXPECT_TRUE(Near(c.bmp, 6, 10, kWhite));
  }
  {
    // An inset pen keeps a wide border inside the rectangle.
    Canvas c;
    Pen pen(Color(0, 0, 0), 4);
    pen.SetAlignment(PenAlignmentInset);
    // The rectangle runs from 10 to 30, so the 4-pixel borders cover 10 to 13 and 26 to 29. The
    // white pixels are the direct neighbours on both sides.
    c.g.DrawRectangle(&pen, 10, 10, 20, 20);
    for (int x : {10, 13, 26, 29}) EXPECT_TRUE(Near(c.bmp, x, 20, kBlack)) << x;
    for (int x : {9, 14, 25, 30}) EXPECT_TRUE(Near(c.bmp, x, 20, kWhite)) << x;
  }
  {
    // A centred pen straddles the edge.
    Canvas c;
    Pen pen(Color(0, 0, 0), 4);
    // Two pixels fall on each side of the edge at 10: the border covers 8 to 11.
    c.g.DrawRectangle(&pen, 10, 10, 20, 20);
    EXPECT_TRUE(Near(c.bmp, 8, 20, kBlack));
    EXPECT_TRUE(Near(c.bmp, 11, 20, kBlack));
    EXPECT_TRUE(Near(c.bmp, 12, 20, kWhite));
    EXPECT_TRUE(Near(c.bmp, 7, 20, kWhite));
  }
}

TEST(GraphicsTest, InsetPenOnAPolygonStaysInside) {
  Canvas c;
  Pen pen(Color(0, 0, 0), 4);
  pen.SetAlignment(PenAlignmentInset);
  const PointF square[] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
  // Same square as the inset rectangle above. The inner neighbours 14 and 25 are left unchecked,
  // so a soft inner edge of one pixel does not fail the test.
  c.g.DrawPolygon(&pen, square, 4);
  for (int x : {10, 13, 26, 29}) EXPECT_TRUE(Near(c.bmp, x, 20, kBlack)) << x;
  for (int x : {8, 9, 15, 24, 30, 31}) EXPECT_TRUE(Near(c.bmp, x, 20, kWhite)) << x;
  // The clip that keeps the inner half does not outlive the call.
  SolidBrush red(Color(255, 0, 0));
  // Lies wholly outside the square, so a clip left behind by DrawPolygon would swallow it.
  c.g.FillRectangle(&red, 0, 0, 5, 5);
  EXPECT_TRUE(Near(c.bmp, 2, 2, kRed));
}

TEST(GraphicsTest, DashedPenLeavesGaps) {
  Canvas c(60, 10);
  Pen pen(Color(0, 0, 0), 2);
  pen.SetDashStyle(DashStyleDash);  // dashes of 3 widths, gaps of 1 width
  // Dash lengths scale with the pen width of 2: black from 0 to 6, a gap from 6 to 8, black again
  // from 8 to 14.
  c.g.DrawLine(&pen, 0, 5, 60, 5);
  EXPECT_TRUE(Near(c.bmp, 2, 5, kBlack));
  EXPECT_TRUE(Near(c.bmp, 7, 5, kWhite));
  EXPECT_TRUE(Near(c.bmp, 10, 5, kBlack));
}

TEST(GraphicsTest, RoundAnchorCapReachesBeyondTheLineEnd) {
  Canvas c(60, 30);
  Pen pen(Color(0, 0, 0), 3);
  pen.SetEndCap(LineCapRoundAnchor);
  c.g.DrawLine(&pen, 5, 15, 40, 15);
  EXPECT_TRUE(Near(c.bmp, 40, 12, kBlack));  // the anchor is wider than the pen
  // The shaft does not reach row 12, so the black pixel in that row at x = 40 can come only from
  // the cap. The white pixel at 48 limits how far the cap may stick out.
  EXPECT_TRUE(Near(c.bmp, 20, 12, kWhite));
  EXPECT_TRUE(Near(c.bmp, 48, 15, kWhite));
}

// One mode with the pixels where its ramp begins and ends. The backward diagonal begins at the top
// right, so its x0 is greater than its x1.
struct GradientCase {
  LinearGradientMode mode;
  int x0, y0;  // pixel that shows colour 1
  int x1, y1;  // pixel that shows colour 2
};

TEST(GraphicsTest, LinearGradientModesRunFromColour1ToColour2) {
  const GradientCase cases[] = {
      {LinearGradientModeHorizontal, 0, 20, 99, 20},
      {LinearGradientModeVertical, 50, 0, 50, 49},
      {LinearGradientModeForwardDiagonal, 0, 0, 99, 49},
      {LinearGradientModeBackwardDiagonal, 99, 0, 0, 49},
  };
  for (const auto& gc : cases) {
    Canvas c(100, 50);
    LinearGradientBrush brush(RectF(0, 0, 100, 50), Color(255, 255, 255), Color(0, 0, 0), gc.mode);
    c.g.FillRectangle(&brush, 0, 0, 100, 50);
    // Pixel centres lie slightly inside the ramp, so the end pixels are not pure. In the vertical
    // case the first centre is at 0.5 of 50, about 1 % along, which gives some 252 instead of 255;
    // the tolerance of 12 covers that.
    EXPECT_TRUE(Near(c.bmp, gc.x0, gc.y0, kWhite, 12)) << gc.mode;
    EXPECT_TRUE(Near(c.bmp, gc.x1, gc.y1, kBlack, 12)) << gc.mode;
    EXPECT_TRUE(Near(c.bmp, 50, 25, 0x808080, 12)) << gc.mode;
  }
}

TEST(GraphicsTest, GradientTilesAndGammaCorrectionBrightensTheMiddle) {
  Canvas c(100, 20);
  LinearGradientBrush brush(RectF(0, 0, 50, 20), Color(255, 255, 255), Color(0, 0, 0), LinearGradientModeHorizontal);
  // The brush is 50 wide and the area 100, so a second ramp starts at x = 50. At 51 it is about 3
  // % along, near 247, which needs the wider tolerance of 16.
  c.g.FillRectangle(&brush, 0, 0, 100, 10);
  EXPECT_TRUE(Near(c.bmp, 51, 5, kWhite, 16));  // the second tile starts over
  brush.SetGammaCorrection(true);
  // Goes into the lower half of the canvas, so the plain and the corrected ramp can be compared in
  // the same column.
  c.g.FillRectangle(&brush, 0, 10, 100, 10);
  Color plain = pixelcheck::At(c.bmp, 25, 5), gamma = pixelcheck::At(c.bmp, 25, 15);
  // The plain middle is near 125. The margin of 40 is far beyond rounding, so only a real
  // correction curve passes.
  EXPECT_GT(gamma.GetR(), plain.GetR() + 40);
}

TEST(GraphicsTest, TextureBrushTilesFromTheOrigin) {
  Bitmap tile(4, 4, PixelFormat32bppARGB);
  {
    // The block ends this graphics before the tile is used as a brush.
    Graphics tg(&tile);
    SolidBrush red(Color(255, 0, 0)), blue(Color(0, 0, 255));
    tg.FillRectangle(&red, 0, 0, 2, 4);
    tg.FillRectangle(&blue, 2, 0, 2, 4);
  }
  Canvas c(20, 4);
  TextureBrush tex(&tile);
  c.g.FillRectangle(&tex, 5, 0, 15, 4);
  // Columns 0-1 of each tile are red, 2-3 blue, counted from x = 0 and not from the filled area.
  EXPECT_TRUE(Near(c.bmp, 5, 1, kRed));
  // The telling pixel: 6 mod 4 = 2 is blue, whereas counting from the filled area's left edge at 5
  // would make it column 1 and red.
  EXPECT_TRUE(Near(c.bmp, 6, 1, kBlue));
  EXPECT_TRUE(Near(c.bmp, 8, 1, kRed));
  EXPECT_TRUE(Near(c.bmp, 10, 1, kBlue));
  EXPECT_TRUE(Near(c.bmp, 4, 1, kWhite));
}

TEST(GraphicsTest, PolygonFillRules) {
  // A pentagram: its centre lies inside twice.
  const PointF star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
  SolidBrush black(Color(0, 0, 0));
  Canvas alt, wind;
  // The outline winds twice around the centre: an even number, so the alternate rule leaves a
  // hole, but not zero, so the winding rule fills it. The point at (20, 6) is enclosed once and is
  // filled in any case.
  alt.g.FillPolygon(&black, star, 5, FillModeAlternate);
  wind.g.FillPolygon(&black, star, 5, FillModeWinding);
  EXPECT_TRUE(Near(alt.bmp, 20, 20, kWhite));
  EXPECT_TRUE(Near(wind.bmp, 20, 20, kBlack));
  EXPECT_TRUE(Near(alt.bmp, 20, 6, kBlack));
}

TEST(GraphicsTest, PathsJoinLinesAndArcsIntoOneFigure) {
  GraphicsPath path;
  path.AddLine(5, 5, 35, 5);
  // The join adds the right side from (35, 5) to (35, 35), and CloseFigure adds the left side, so
  // two lines make a closed square.
  path.AddLine(35, 35, 5, 35);  // joined to the previous line
  path.CloseFigure();
  Canvas c;
  SolidBrush black(Color(0, 0, 0));
  c.g.FillPath(&black, &path);
  EXPECT_TRUE(Near(c.bmp, 20, 20, kBlack));
  RectF b;
  path.GetBounds(&b);
  EXPECT_EQ(b, RectF(5, 5, 30, 30));

  GraphicsPath arc;
  // The circle has its centre at (20, 20) and radius 20, so a quarter turn from (40, 20) ends at
  // (20, 40).
  arc.AddArc(RectF(0, 0, 40, 40), 0, 90);  // clockwise from 3 o'clock to 6 o'clock
  PointF last;
  arc.GetLastPoint(&last);
  EXPECT_NEAR(last.X, 20, 0.01);
  EXPECT_NEAR(last.Y, 40, 0.01);
}

TEST(GraphicsTest, RegionsCombine) {
  Region r(RectF(0, 0, 10, 10));
  // The union keeps the gap between the two rectangles, x 10 to 20, and does not grow to their
  // common bounds.
  r.Union(RectF(20, 0, 10, 10));
  EXPECT_TRUE(r.IsVisible(25, 5));
  EXPECT_FALSE(r.IsVisible(15, 5));
  r.Exclude(RectF(0, 0, 5, 10));
  EXPECT_FALSE(r.IsVisible(2, 5));
  // A region made without arguments covers everything, so intersecting it yields just the other
  // shape.
  Region inf;
  EXPECT_TRUE(inf.IsInfinite());
  inf.Intersect(RectF(0, 0, 1, 1));
  EXPECT_FALSE(inf.IsInfinite());
  EXPECT_FALSE(inf.IsVisible(5, 5));
}

TEST(GraphicsTest, StatusInsteadOfExceptions) {
  Graphics none(static_cast<Image*>(nullptr));
  SolidBrush b(Color(0, 0, 0));
  EXPECT_EQ(none.FillRectangle(&b, 0, 0, 1, 1), InvalidParameter);
  // The failed call's status is kept until it is read, and reading resets it to Ok. Code that
  // needs the value twice has to store it.
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(none.GetLastStatus(), Ok);  // reading clears it
  Canvas c;
  EXPECT_EQ(c.g.FillRectangle(nullptr, 0, 0, 1, 1), InvalidParameter);
  // An enum value outside the known range is refused and not stored.
  EXPECT_EQ(c.g.SetSmoothingMode(SmoothingMode(42)), InvalidParameter);
  // A rectangle without width spans no area for a gradient. The constructor cannot return a
  // status, so the failure shows in GetLastStatus, and later setters on this brush fail too.
  LinearGradientBrush flat(RectF(0, 0, 0, 10), Color(0, 0, 0), Color(255, 255, 255), LinearGradientModeVertical);
  EXPECT_NE(flat.GetLastStatus(), Ok);
  EXPECT_EQ(flat.SetWrapMode(WrapModeClamp), InvalidParameter);
}

TEST(GraphicsTest, SavedSettingsComeBack) {
  Canvas c;
  c.g.SetSmoothingMode(SmoothingModeHighQuality);
  GraphicsState s = c.g.Save();
  c.g.SetSmoothingMode(SmoothingModeNone);
  c.g.SetInterpolationMode(InterpolationModeNearestNeighbor);
  c.g.ScaleTransform(3, 3);
  c.g.Restore(s);
  EXPECT_EQ(c.g.GetSmoothingMode(), SmoothingModeHighQuality);
  // Never set before Save, so this is the default. Restore brings back the whole state and not
  // just settings that had been changed by then.
  EXPECT_EQ(c.g.GetInterpolationMode(), InterpolationModeBilinear);
  Matrix m;
  c.g.GetTransform(&m);
  EXPECT_TRUE(m.IsIdentity());
}

TEST(GraphicsTest, PageUnitScalesDrawing) {
  Canvas c(200, 200);
  c.g.SetPageUnit(UnitInch);  // 96 pixels per inch on a bitmap
  SolidBrush red(Color(255, 0, 0));
  // One inch is 96 pixels and half an inch 48, so the fill covers 96 to 143. Pixel 144, right on
  // the edge, is not checked.
  c.g.FillRectangle(&red, RectF(1, 1, 0.5f, 0.5f));
  EXPECT_TRUE(Near(c.bmp, 96, 96, kRed));
  EXPECT_TRUE(Near(c.bmp, 143, 143, kRed));
  EXPECT_TRUE(Near(c.bmp, 145, 145, kWhite));
}

TEST(GraphicsTest, DrawImagePiecesFromSourceRectangles) {
  Bitmap src(20, 20, PixelFormat32bppARGB);
  {
    Graphics sg(&src);
    SolidBrush red(Color(255, 0, 0)), blue(Color(0, 0, 255));
    sg.FillRectangle(&red, 0, 0, 10, 20);
    sg.FillRectangle(&blue, 10, 0, 10, 20);
  }
  Canvas c;
  // Set before the stretch so that no red from column 9 can be blended into the left edge of the
  // blue piece.
  c.g.SetInterpolationMode(InterpolationModeNearestNeighbor);
  c.g.DrawImage(&src, RectF(0, 0, 30, 10), 10, 0, 10, 10, UnitPixel);  // only the blue half, stretched
  EXPECT_TRUE(Near(c.bmp, 1, 5, kBlue));
  EXPECT_TRUE(Near(c.bmp, 28, 5, kBlue));
  // 20 x 20 pixels placed at (0, 20): red for x 0 to 9, blue for 10 to 19, and nothing at 25.
  c.g.DrawImage(&src, 0, 20);  // natural size
  EXPECT_TRUE(Near(c.bmp, 5, 30, kRed));
  EXPECT_TRUE(Near(c.bmp, 15, 30, kBlue));
  EXPECT_TRUE(Near(c.bmp, 25, 30, kWhite));
}

TEST(MatrixTest, InvertAndTransformPoints) {
  Matrix m;
  m.Translate(10, 20);
  // Prepended by default, so the rotation applies first: (1, 0) turns to (0, 1) and then moves to
  // (10, 21).
  m.Rotate(90);
  PointF p(1, 0);
  m.TransformPoints(&p);
  EXPECT_NEAR(p.X, 10, 1e-4);
  EXPECT_NEAR(p.Y, 21, 1e-4);
  ASSERT_EQ(m.Invert(), Ok);
  m.TransformPoints(&p);
  EXPECT_NEAR(p.X, 1, 1e-4);
  EXPECT_NEAR(p.Y, 0, 1e-4);
  // All zero, so the determinant is 0 and there is no inverse. This is reported as a status.
  Matrix singular(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(singular.Invert(), InvalidParameter);
}

}  // namespace

namespace {

TEST(GraphicsBridgeTest, GraphicsOverADeviceAndOverABorrowedPainter) {
  QImage back(40, 40, QImage::Format_RGB32);
  back.fill(Qt::white);
  {
    // The block ends this graphics before the image is read and before a QPainter opens on it,
    // since a paint device takes only one active painter at a time.
    auto g = Gdiplus::CreateGraphics(&back);
    SolidBrush red(Color(255, 0, 0));
    EXPECT_EQ(g->FillRectangle(&red, 2, 2, 4, 4), Ok);
    EXPECT_FLOAT_EQ(g->GetDpiX(), REAL(back.logicalDpiX()));
  }
  EXPECT_EQ(back.pixel(3, 3), qRgb(255, 0, 0));
  {
    // The painter's transform when the graphics takes it is the device origin; world transforms and
    // clips of the graphics come on top, and the painter is given back as it was.
    QPainter painter(&back);
    painter.translate(20, 20);
    {
      auto g = Gdiplus::CreateGraphics(&painter);
      SolidBrush blue(Color(0, 0, 255));
      g->SetClip(RectF(0, 0, 5, 5));
      // The fill would reach 30 on the image, but the clip of 5 counted from the painter's origin
      // at 20 stops it at 25. So (22, 22) is blue and (27, 22) stays white.
      g->FillRectangle(&blue, 0, 0, 10, 10);
    }
    EXPECT_EQ(painter.transform(), QTransform::fromTranslate(20, 20));
    EXPECT_FALSE(painter.hasClipping());
  }
  EXPECT_EQ(back.pixel(22, 22), qRgb(0, 0, 255));
  EXPECT_EQ(back.pixel(27, 22), qRgb(255, 255, 255));
  EXPECT_EQ(back.pixel(12, 12), qRgb(255, 255, 255));
  auto bmp = Gdiplus::BitmapFromQImage(back);
  ASSERT_TRUE(bmp);
  // The fourth byte of Format_RGB32 carries no alpha, so the bitmap comes out in a format without
  // alpha.
  EXPECT_EQ(bmp->GetPixelFormat(), PixelFormat24bppRGB);
  EXPECT_TRUE(Near(*bmp, 22, 22, kBlue));
}

TEST(GraphicsBridgeTest, BitmapOverCallerMemory) {
  // Eight by four pixels of four bytes each. The bitmap draws straight into this memory, so the
  // vector must outlive it and must not be resized meanwhile.
  std::vector<uint8_t> bits(8 * 4 * 4, 0);
  Bitmap bmp(8, 4, 8 * 4, PixelFormat32bppRGB, bits.data());
  ASSERT_EQ(bmp.GetLastStatus(), Ok);
  {
    Graphics g(&bmp);
    SolidBrush red(Color(255, 0, 0));
    g.FillRectangle(&red, 1, 1, 2, 2);
  }
  // Pixel (1, 1) is the tenth in memory: (8 + 1) * 4 = byte 36.
  const uint8_t* px = &bits[(1 * 8 + 1) * 4];  // blue, green, red, unused
  EXPECT_EQ(px[0], 0);
  EXPECT_EQ(px[2], 255);
  // A row of 8 pixels needs 32 bytes, so a stride of 8 would make the rows overlap.
  Bitmap bad(8, 4, 8, PixelFormat32bppRGB, bits.data());  // stride too small
  EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
}

TEST(GraphicsTest, SingleBitTextHasNoGreyPixels) {
  Canvas c(80, 30);
  Font f(QStringLiteral("Arial"), 16, FontStyleRegular, UnitPixel);
  SolidBrush black(Color(0, 0, 0));
  // Counts pixels that are neither nearly black nor nearly white. The red channel is enough
  // because the text is black on white.
  auto greys = [&] {
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 80; ++x) {
        int r = pixelcheck::At(c.bmp, x, y).GetR();
        n += r > 40 && r < 215;
      }
    return n;
  };
  c.g.SetTextRenderingHint(TextRenderingHintAntiAlias);
  c.g.DrawString(QStringLiteral("Sag"), -1, &f, PointF(2, 2), &black);
  // Shows that the counter does find grey edges with this font and size, without which the zero
  // below would prove little.
  EXPECT_GT(greys(), 0);
  // Removes the smoothed text, whose grey pixels would otherwise be counted again.
  c.g.Clear(Color(255, 255, 255));
  c.g.SetTextRenderingHint(TextRenderingHintSingleBitPerPixel);
  c.g.DrawString(QStringLiteral("Sag"), -1, &f, PointF(2, 2), &black);
  EXPECT_EQ(greys(), 0);
}

}  // namespace
