/*
 * Checks TBackground by painting it on small canvases and probing single pixels, and TBackInfo by
 * the rectangles it calculates. A test builds its picture in memory, gives it to the background
 * with a frame and a size, draws, and compares colours within a tolerance. The frame picture has a
 * flat colour of its own for each of its nine pieces, so one probe tells which piece landed at a
 * point. Later tests cover loading from a package, the stored text form, mirroring and copying.
 */
#include "common/Background.h"
#include "common/FileListItem.h"
#include "DrawingSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Gdiplus;
using GRect = Gdiplus::Rect;
using Gdiplus::Color;
using drawing::Near;

namespace {

// The nine colours differ from one another, so a piece drawn in the wrong place fails its probe.
// They carry an opaque alpha byte, which the probes mask off with 0xFFFFFF.
constexpr ARGB kLT = 0xFFFF0000, kRT = 0xFF00FF00, kLB = 0xFF0000FF, kRB = 0xFFFFFF00;
constexpr ARGB kTop = 0xFF00FFFF, kBottom = 0xFFFF00FF, kLeft = 0xFF800000, kRight = 0xFF008000;
constexpr ARGB kCentre = 0xFF000080;

// A 120 x 120 frame picture: 48-pixel corners, 24-pixel-long edges, a 24 x 24 centre, each piece in its
// own colour.
std::unique_ptr<Bitmap> FramePicture(ARGB left = kLeft) {
  // The first rectangle covers the whole picture and the later ones take parts of it, so only the
  // square from 48 to 72 in both directions keeps the centre colour. The sums must stay 48 + 24 +
  // 48 = 120 to match the frame layout.
  return drawing::Picture(120, 120, {{GRect(0, 0, 120, 120), kCentre},
                                     {GRect(48, 0, 24, 48), kTop},
                                     {GRect(48, 72, 24, 48), kBottom},
                                     {GRect(0, 48, 48, 24), left},
                                     {GRect(72, 48, 48, 24), kRight},
                                     {GRect(0, 0, 48, 48), kLT},
                                     {GRect(72, 0, 48, 48), kRT},
                                     {GRect(0, 72, 48, 48), kLB},
                                     {GRect(72, 72, 48, 48), kRB}});
}

// Init gives the 48-pixel corners that FramePicture is drawn for; NineSlicePieces checks the
// rectangles that follow from them.
TBackInfo Frame48() {
  TBackInfo bi;
  bi.Init();
  return bi;
}

TEST(BackgroundTest, NewBackgroundIsAHorizontalWhiteToGreyGradient) {
  TBackground b;
  b.SetSize(100, 50);
  drawing::Canvas c(100, 50);
  b.Draw(&c.g);
  // One pixel in 100 is a step of about (255 - 128) / 100 = 1.3 levels, so a tolerance of 4
  // accepts end pixels that miss the exact end colours.
  EXPECT_TRUE(Near(c.bmp, 0, 25, 0xFFFFFF, 4));
  EXPECT_TRUE(Near(c.bmp, 99, 25, 0x808080, 4));
  // Comparing the top and bottom of one column shows that the colour does not change downwards,
  // without having to know its value.
  EXPECT_TRUE(Near(c.bmp, 50, 0, drawing::At(c.bmp, 50, 49).GetValue() & 0xFFFFFF, 1));
  EXPECT_TRUE(b.HasBrush());  // kept for the next paint
}

TEST(BackgroundTest, GradientDirectionsAndSolidColour) {
  // Each case gives the pixel at the black end and the one at the white end: 0 runs top to bottom,
  // 1 left to right, 2 from left-top to right-bottom, 3 from right-top to left-bottom. Over 50
  // rows a step is about 5 levels, hence the tolerance of 16.
  struct { int direct; int x0, y0, x1, y1; } cases[] = {
      {0, 50, 0, 50, 49}, {1, 0, 25, 99, 25}, {2, 0, 0, 99, 49}, {3, 99, 0, 0, 49}};
  for (const auto& cs : cases) {
    TBackground b;
    b.SetGradColor1(clBlack);
    b.SetGradColor2(clWhite);
    b.SetGradDirect(cs.direct);
    b.SetSize(100, 50);
    drawing::Canvas c(100, 50);
    b.Draw(&c.g);
    EXPECT_TRUE(Near(c.bmp, cs.x0, cs.y0, 0x000000, 16)) << cs.direct;
    EXPECT_TRUE(Near(c.bmp, cs.x1, cs.y1, 0xFFFFFF, 16)) << cs.direct;
  }
  // In mode 0 the area is one flat colour. Origin 10 and size 20 cover pixels 10 to 29, so 9 and
  // 30 must still show the white canvas.
  TBackground solid;
  solid.SetBackMode(0);
  solid.SetBackColor(clBlue);
  solid.SetOrigin(10, 10);
  solid.SetSize(20, 20);
  drawing::Canvas c(50, 50);
  solid.Draw(&c.g);
  EXPECT_TRUE(Near(c.bmp, 10, 10, 0x0000FF));
  EXPECT_TRUE(Near(c.bmp, 29, 29, 0x0000FF));
  EXPECT_TRUE(Near(c.bmp, 30, 30, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 9, 10, 0xFFFFFF));
}

TEST(BackgroundTest, NineSlicePieces) {
  TBackInfo bi = Frame48();
  // The corners keep their 48 pixels and the middle takes the rest: 200 - 96 = 104 wide and 100 -
  // 96 = 4 high, with the right-bottom corner at 200 - 48 = 152 and 100 - 48 = 52. The same call
  // with the picture's 120 x 120 gives the source pieces, whose middle is 24 x 24.
  bi.CalcRects(0, 0, 200, 100, bi.DstEdges, bi.DstCorners, &bi.DstCenter);
  EXPECT_EQ(bi.DstCorners[TBackInfo::RightBottom], RectF(152, 52, 48, 48));
  EXPECT_EQ(bi.DstEdges[TBackInfo::Top], RectF(48, 0, 104, 48));
  EXPECT_EQ(bi.DstEdges[TBackInfo::Left], RectF(0, 48, 48, 4));
  EXPECT_EQ(bi.DstCenter, RectF(48, 48, 104, 4));
  bi.CalcRects(0, 0, 120, 120, bi.SrcEdges, bi.SrcCorners, &bi.SrcCenter);
  EXPECT_EQ(bi.SrcEdges[TBackInfo::Top], RectF(48, 0, 24, 48));
  EXPECT_EQ(bi.SrcCenter, RectF(48, 48, 24, 24));

  TBackground b;
  b.SetImage(FramePicture(), QStringLiteral("frame.png"));
  b.SetBackInfo(bi);
  b.SetSize(200, 100);
  drawing::Canvas c(200, 100);
  b.Draw(&c.g);
  // The middle band is only rows 48 to 51, so the side edges and the centre are probed at y 50.
  // Points such as (42, 42) and (50, 40) lie just on either side of the corner's limit at 48.
  struct { int x, y; ARGB colour; } probes[] = {
      {5, 5, kLT},       {42, 42, kLT},     {195, 5, kRT},   {5, 95, kLB},     {195, 95, kRB},  {100, 10, kTop},
      {50, 40, kTop},    {150, 90, kBottom}, {10, 50, kLeft}, {190, 50, kRight}, {100, 50, kCentre}};
  for (const auto& p : probes) EXPECT_TRUE(Near(c.bmp, p.x, p.y, p.colour & 0xFFFFFF, 40)) << p.x << "," << p.y;
}

TEST(BackgroundTest, CentreBrushFromAPixelAndMarginStrips) {
  TBackInfo bi = Frame48();
  // Margins of 6 pixels at the left and top, 8 at the right and bottom. The probe at x 3 falls
  // inside the left margin; x 20 is past it but still left of the centre piece, which starts at
  // 48.
  bi.BkRect = TRect{6, 6, 8, 8};
  bi.Color = TPoint{5, 0};  // a pixel of the left-top corner
  // A frame whose left edge is transparent shows what lies under it.
  TBackground b;
  // Alpha 0 in the left edge lets the probes at x 3 and x 20 see the margin strip and the centre
  // brush, which an opaque edge would cover.
  b.SetImage(FramePicture(0x00000000), QString());
  b.SetBackInfo(bi);
  b.SetBackColor(clBlue);
  b.SetSize(200, 100);
  drawing::Canvas c(200, 100);
  b.Draw(&c.g);
  EXPECT_TRUE(Near(c.bmp, 100, 50, kLT & 0xFFFFFF, 8));  // centre filled with the sampled colour
  EXPECT_TRUE(Near(c.bmp, 3, 50, 0x0000FF, 8));          // the left margin strip in BackColor
  EXPECT_TRUE(Near(c.bmp, 20, 50, kLT & 0xFFFFFF, 8));   // inside the margins: the centre brush

  b.SetBackColor(clNone);  // margins off
  drawing::Canvas c2(200, 100);
  b.Draw(&c2.g);
  // With clNone no strip is painted, so the white canvas shows through the transparent edge.
  EXPECT_TRUE(Near(c2.bmp, 3, 50, 0xFFFFFF, 8));

  bi.Color = TPoint{0, 0};  // no sampled colour: the picture's own centre
  b.SetBackInfo(bi);
  b.SetSize(200, 100);
  drawing::Canvas c3(200, 100);
  b.Draw(&c3.g);
  EXPECT_TRUE(Near(c3.bmp, 100, 50, kCentre & 0xFFFFFF, 40));
}

TEST(BackgroundTest, TextureTilesTheCentre) {
  TBackground b;
  b.SetImage(FramePicture(), QString());
  b.SetBackInfo(Frame48());
  // The tile has a single colour, so the result does not depend on where tiling starts. It must
  // replace the navy centre of the frame picture at the probed point.
  b.SetTexture(drawing::Picture(4, 4, {{GRect(0, 0, 4, 4), 0xFF123456}}), 30);
  b.SetSize(200, 100);
  drawing::Canvas c(200, 100);
  b.Draw(&c.g);
  EXPECT_TRUE(Near(c.bmp, 100, 50, 0x123456, 4));
}

// Regression: an area smaller than the frame gave pieces of negative size, drawn mirrored.
TEST(BackgroundTest, AreaSmallerThanTheFrameHasNoNegativePieces) {
  TBackground b;
  b.SetImage(FramePicture(), QString());
  b.SetBackInfo(Frame48());
  // Two 48-pixel corners need 96 pixels, so plain subtraction would give a middle of 60 - 96 = -36
  // by 40 - 96 = -56. The layout has to stop at 0.
  b.SetSize(60, 40);
  drawing::Canvas c(60, 40);
  b.Draw(&c.g);
  const TBackInfo& bi = b.GetBackInfo();
  for (const RectF& r : bi.DstEdges) {
    EXPECT_GE(r.Width, 0);
    EXPECT_GE(r.Height, 0);
  }
  EXPECT_GE(bi.DstCenter.Width, 0);
  EXPECT_GE(bi.DstCenter.Height, 0);
  // The corners overlap, drawn in their order: left-bottom over left-top, right-bottom last.
  EXPECT_TRUE(Near(c.bmp, 2, 2, kLB & 0xFFFFFF, 8));
  EXPECT_TRUE(Near(c.bmp, 57, 37, kRB & 0xFFFFFF, 8));
}

TEST(BackgroundTest, LoadImageFromAPackage) {
  testsupport::TempDir dir;
  auto pic = drawing::Picture(64, 48, {{GRect(0, 0, 64, 48), 0xFF00FF00}});
  const QString path = dir.File(QStringLiteral("skin.dat"));
  testsupport::WriteFileBytes(path, drawing::Package({{QStringLiteral("Fondo.png"), drawing::PngOf(*pic)},
                                                      {QStringLiteral("Broken.png"), QByteArray("xx")}}));
  TFileList package(path);
  TBackground b;
  // Set beforehand so that the empty mask name checked below shows that loading an image clears
  // it.
  b.SetMaskName(QStringLiteral("mask"));
  b.LoadImage(&package, QStringLiteral("fondo.png"));  // names without letter case
  // Loading into a new background, which starts as a gradient, selects mode 4 and takes over the
  // picture's own size of 64 x 48.
  EXPECT_EQ(b.GetBackMode(), 4);
  EXPECT_EQ(b.GetWidth(), 64);
  EXPECT_EQ(b.GetHeight(), 48);
  EXPECT_EQ(b.GetImageName(), QStringLiteral("fondo.png"));
  EXPECT_TRUE(b.GetMaskName().isEmpty());
  // The picture covers x 5 to 5 + 64 - 1 = 68 and y 6 to 6 + 48 - 1 = 53, so (69, 54) is the first
  // point outside at the far corner.
  b.SetOrigin(5, 6);
  drawing::Canvas c(80, 60);
  b.Draw(&c.g);
  EXPECT_TRUE(Near(c.bmp, 5, 6, 0x00FF00));
  EXPECT_TRUE(Near(c.bmp, 68, 53, 0x00FF00));
  EXPECT_TRUE(Near(c.bmp, 69, 54, 0xFFFFFF));

  b.SetBackMode(3);
  b.LoadImage(&package, QStringLiteral("Fondo.png"));
  EXPECT_EQ(b.GetBackMode(), 3);  // the nine-slice mode stays

  // A size unlike the picture's 64 x 48 makes it visible that a failed load leaves the size alone,
  // while the mode falls to 0 and the image is dropped.
  b.SetSize(30, 20);
  b.LoadImage(&package, QStringLiteral("missing.png"));
  EXPECT_EQ(b.GetBackMode(), 0);
  EXPECT_EQ(b.GetWidth(), 30);
  EXPECT_EQ(b.GetImage(), nullptr);
  // Mode 4 is set again because the failed load before left 0, which would hide whether bytes that
  // are no picture also lead to 0.
  b.SetBackMode(4);
  b.LoadImage(&package, QStringLiteral("Broken.png"));
  EXPECT_EQ(b.GetBackMode(), 0);
  b.LoadImage(nullptr, QStringLiteral("Fondo.png"));
  EXPECT_EQ(b.GetBackMode(), 0);
  EXPECT_TRUE(b.GetRecalc());
}

TEST(BackgroundTest, StoredFormAndFrameKeys) {
  const QChar saved = FormatSettings().DecimalSeparator;
  TBackground b;
  b.SetImageName(QStringLiteral("a.png"));
  b.SetBackMode(3);
  b.BackInfo().BkRect = TRect{1, 2, 3, 4};
  b.BackInfo().Color = TPoint{7, 8};
  // The whole text is compared, so the order of the keys, the three-space indent and the CR LF
  // line ends are all part of the format.
  EXPECT_EQ(drawing::BlockText(b),
            QStringLiteral("[TBackground]\r\n   ImageName=a.png\r\n   MaskName=\r\n   BackMode=3\r\n"
                           "   BackColor=$00FFFFFF\r\n   GradColor1=$00FFFFFF\r\n   GradColor2=$00808080\r\n"
                           "   GradDirect=1\r\n   SizeLT=48,48\r\n   SizeLB=48,48\r\n   SizeRT=48,48\r\n"
                           "   SizeRB=48,48\r\n   StRect=48,48,48,48\r\n   ClRect=48,48,48,48\r\n"
                           "   BkRect=1,2,3,4\r\n   BkType=0\r\n   Color=7,8\r\n   GammaCorrect=0\r\n[End]\r\n"));

  TBackground r;
  r.SetSize(10, 10);
  drawing::Canvas c(10, 10);
  // Drawing first creates the brushes and settles the layout; otherwise the checks after LoadBlock
  // would have nothing to lose.
  r.Draw(&c.g);
  ASSERT_TRUE(r.HasBrush());
  drawing::LoadBlock(r, QStringLiteral("[TBackground]\r\n   Color=5,3\r\n   SizeLT=10,20\r\n   gammacorrect=1\r\n[End]\r\n"));
  EXPECT_TRUE(r.HasBrush());  // frame keys neither free the brushes nor ask for a layout
  EXPECT_FALSE(r.GetRecalc());
  EXPECT_FALSE(r.GetGammaCorrect());  // keys are compared with their letter case
  // Unlike the frame keys, GammaCorrect frees the brushes. The block holds no other key, so the
  // Color and SizeLT read before must survive it.
  drawing::LoadBlock(r, QStringLiteral("[TBackground]\r\n   GammaCorrect=1\r\n[End]\r\n"));
  EXPECT_TRUE(r.GetGammaCorrect());
  EXPECT_FALSE(r.HasBrush());
  EXPECT_EQ(r.GetBackInfo().Color, (TPoint{5, 3}));
  EXPECT_EQ(r.GetBackInfo().SizeLT, (TSize{10, 20}));

  TBackInfo bi;
  bi.Init();
  // Only names with the "BackInfo." prefix are accepted here. The bare StRect returns false and
  // must leave the 1,2,3,4 just read.
  EXPECT_TRUE(bi.ReadProperty(QStringLiteral("BackInfo.StRect"), QStringLiteral("1,2,3,4")));
  EXPECT_TRUE(bi.ReadProperty(QStringLiteral("BackInfo.Color"), QStringLiteral("16,32")));
  EXPECT_FALSE(bi.ReadProperty(QStringLiteral("StRect"), QStringLiteral("9,9,9,9")));
  EXPECT_EQ(bi.StRect, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(bi.Color, (TPoint{16, 32}));
  // The top corners now need 30 + 40 = 70, less than the bottom pair, and the larger sum decides.
  bi.SizeLT = TSize{30, 1};
  bi.SizeRT = TSize{40, 1};
  EXPECT_EQ(bi.GetMinWidth(), 96);  // the bottom corners, 48 + 48
  FormatSettings().DecimalSeparator = saved;
}

TEST(BackgroundTest, MirrorAndAssign) {
  TBackground b;
  TBackInfo bi = Frame48();
  bi.SizeLT = TSize{10, 20};
  bi.SizeRT = TSize{30, 40};
  bi.StRect = TRect{1, 2, 3, 4};
  b.SetImage(drawing::Picture(10, 10, {{GRect(0, 0, 5, 10), 0xFFFF0000}, {GRect(5, 0, 5, 10), 0xFF0000FF}}), QString());
  b.SetBackInfo(bi);
  // Cleared by hand so that the false checked after mirroring shows that mirroring does not ask
  // for a new layout.
  b.SetRecalc(false);
  b.MirrorHorizontal();
  // Mirroring exchanges the corner widths but leaves each height in place: 10 x 20 and 30 x 40
  // become 30 x 20 and 10 x 40. In StRect the left and right values 1 and 3 change places.
  EXPECT_EQ(b.GetBackInfo().SizeLT, (TSize{30, 20}));
  EXPECT_EQ(b.GetBackInfo().SizeRT, (TSize{10, 40}));
  EXPECT_EQ(b.GetBackInfo().StRect, (TRect{3, 2, 1, 4}));
  EXPECT_FALSE(b.GetRecalc());
  auto* pic = dynamic_cast<Bitmap*>(b.GetImage());
  EXPECT_TRUE(Near(*pic, 0, 0, 0x0000FF));

  TBackground copy;
  copy.Assign(&b);
  // No call in this test names a mode, so the 3 shows that giving a picture and a frame moved b
  // from the gradient to nine-slice drawing, and that Assign copies the mode.
  EXPECT_EQ(copy.GetBackMode(), 3);
  EXPECT_EQ(copy.GetBackInfo().SizeLT, (TSize{30, 20}));
  ASSERT_NE(copy.GetImage(), nullptr);
  EXPECT_NE(copy.GetImage(), b.GetImage());  // its own copy
  EXPECT_EQ(copy.GetWidth(), b.GetWidth());
  b.Reset();
  EXPECT_EQ(b.GetBackMode(), 1);
  EXPECT_EQ(b.GetImage(), nullptr);
  EXPECT_EQ(b.GetBackInfo().SizeLT, (TSize{30, 20}));  // the frame stays
}

}  // namespace
