/*
 * Checks the frame that is painted around or inside a rectangle, in its plain, gradient and
 * picture forms. Each paint test sets the frame's properties, paints on an off-screen bitmap and
 * compares chosen pixels within a tolerance. The remaining tests cover what a change of type does
 * to the picture, the minimum size, and storing, loading and copying the frame together with its
 * picture bytes. Pictures are handed over as a stream of PNG bytes, of which the frame keeps its
 * own copy.
 */
#include "page/CtrlMarco.h"
#include "common/DrawingSupport.h"

#include <gtest/gtest.h>

using namespace Gdiplus;
using drawing::Near;
using GRect = Gdiplus::Rect;

namespace {

constexpr uint32_t kCanvas = 0x336699;  // shows what the frame leaves unpainted

// Hides the shared white canvas inside this namespace. Tests that blend over white or need a white
// ground name drawing::Canvas explicitly.
struct Canvas : drawing::Canvas {
  Canvas(int w, int h) : drawing::Canvas(w, h) { g.Clear(Gdiplus::Color(0xFF336699)); }
};

TEST(CtrlMarcoTest, DefaultFrameAroundAnElement) {
  TCtrlMarco frame;
  Canvas c(200, 160);
  // The default margin is 10 a side, a border of 2 and a band of 8. From an element at 100 that is
  // 50 wide this gives a left edge of 100 - 10 = 90 and a width of 50 + 20 = 70.
  frame.PaintAround(&c.g, 100, 100, 50, 20);  // covers (90, 90, 70, 40)
  // Left to right through the middle row: border, band, the owner's own area, band, border.
  struct { int x, y; uint32_t rgb; } probes[] = {
      {89, 110, kCanvas}, {90, 110, 0x000000}, {91, 110, 0x000000}, {92, 110, 0xFFFFFF}, {99, 110, 0xFFFFFF},
      {100, 110, kCanvas}, {149, 110, kCanvas}, {150, 110, 0xFFFFFF}, {157, 110, 0xFFFFFF}, {158, 110, 0x000000},
      {159, 110, 0x000000}, {160, 110, kCanvas}, {120, 89, kCanvas}, {120, 90, 0x000000}, {120, 92, 0xFFFFFF},
      {120, 99, 0xFFFFFF}, {120, 100, kCanvas}, {120, 129, 0x000000}, {120, 130, kCanvas}};
  for (const auto& p : probes) EXPECT_TRUE(Near(c.bmp, p.x, p.y, p.rgb)) << p.x << "," << p.y;
  TRect r{100, 100, 150, 120};
  frame.InflateRect(r);
  EXPECT_EQ(r, (TRect{90, 90, 160, 130}));
  TPoint tl{0, 0}, br{1, 1};
  // The margins are added to what the points already hold, so (1, 1) becomes (11, 11) and is not
  // replaced by (10, 10).
  frame.AddMargins(tl, br);
  EXPECT_EQ(tl, (TPoint{10, 10}));
  EXPECT_EQ(br, (TPoint{11, 11}));
}

TEST(CtrlMarcoTest, ShadowStripsAndThinBorder) {
  TCtrlMarco frame;
  frame.SetShadowSize(4);
  frame.SetBorderSize(1);
  frame.SetPaintClient(true);
  drawing::Canvas c(120, 70);  // white
  frame.Paint(&c.g, 0, 0, 100, 50);
  // Half-transparent grey 128 over white 255 comes to about 128 * 0.5 + 255 * 0.5 = 191, which is
  // 0xBF. The strip below the frame covers rows 50 to 53 and the one to its right columns 100 to
  // 103.
  EXPECT_TRUE(Near(c.bmp, 50, 52, 0xBFBFBF, 2));  // grey at alpha 128 over white
  EXPECT_TRUE(Near(c.bmp, 102, 20, 0xBFBFBF, 2));
  EXPECT_TRUE(Near(c.bmp, 2, 52, 0xFFFFFF));       // the strip starts 4 pixels in
  EXPECT_TRUE(Near(c.bmp, 102, 2, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 102, 55, 0xFFFFFF));
  // A one-pixel border is drawn one pixel narrower and lower, so it stays inside.
  EXPECT_TRUE(Near(c.bmp, 99, 20, 0x000000));
  EXPECT_TRUE(Near(c.bmp, 50, 49, 0x000000));
  // With a border of 1, column 99 is the border and 98 already belongs to the client area, which
  // is filled because PaintClient is on.
  EXPECT_TRUE(Near(c.bmp, 98, 20, 0xFFFFFF));  // client colour
}

TEST(CtrlMarcoTest, OnlyTheMiddlePassPaints) {
  TCtrlMarco frame;
  frame.SetShadowSize(3);
  // The bottom and top passes. The other tests that call Paint leave the layer out and do get a
  // painted frame, so its default has to be the middle pass.
  for (int layer : {1, 4}) {
    Canvas c(100, 60);
    frame.Paint(&c.g, 0, 0, 80, 40, layer);
    // The last two points lie outside the 80 x 40 frame but within its 3 pixel shadow, so the
    // shadow must keep to the middle pass as well.
    for (auto [x, y] : {std::pair{0, 0}, {5, 5}, {81, 20}, {40, 41}})
      EXPECT_TRUE(Near(c.bmp, x, y, kCanvas)) << layer;
  }
}

TEST(CtrlMarcoTest, GradientRunsAlongItsDirection) {
  TCtrlMarco frame;
  frame.SetType(1);
  frame.SetGradDirect(1);
  frame.SetGradColor1(clBlack);
  frame.SetGradColor2(clWhite);
  // Without a border the gradient reaches the outermost columns, where its two end colours are
  // probed.
  frame.SetBorderSize(0);
  drawing::Canvas c(100, 40);
  frame.Paint(&c.g, 0, 0, 100, 40);
  EXPECT_TRUE(Near(c.bmp, 0, 20, 0x000000, 8));
  EXPECT_TRUE(Near(c.bmp, 99, 20, 0xFFFFFF, 8));
  // Halfway across, black to white gives 50 / 100 * 255, about 0x80. The row is near the top to
  // show that the colour does not change from top to bottom.
  EXPECT_TRUE(Near(c.bmp, 50, 2, 0x808080, 8));
}

std::unique_ptr<TMemoryStream> PictureBytes() {
  // 30 x 30: red corners, green edges, blue centre.
  auto pic = drawing::Picture(30, 30, {{GRect(0, 0, 30, 30), 0xFF00FF00},
                                       {GRect(10, 10, 10, 10), 0xFF0000FF},
                                       {GRect(0, 0, 10, 10), 0xFFFF0000},
                                       {GRect(20, 0, 10, 10), 0xFFFF0000},
                                       {GRect(0, 20, 10, 10), 0xFFFF0000},
                                       {GRect(20, 20, 10, 10), 0xFFFF0000}});
  QByteArray png = drawing::PngOf(*pic);
  auto s = std::make_unique<TMemoryStream>();
  s->WriteBuffer(png.constData(), png.size());
  return s;
}

TEST(CtrlMarcoTest, PictureFrameInNineSlices) {
  TCtrlMarco frame;
  frame.SetType(3);
  // Cuts the 30 x 30 picture into nine pieces of 10 x 10, so each piece has a single colour. On a
  // 100 x 60 frame the corners keep their 10 pixels and the top edge is stretched from 10 to 80.
  frame.SetClientRect(10, 10, 10, 10);
  // A border size is set although none may appear: the probe at (0, 0) has to show the picture's
  // red corner.
  frame.SetBorderSize(5);
  auto bytes = PictureBytes();
  frame.SetPictureStream(bytes.get());
  ASSERT_NE(frame.GetPicture(), nullptr);
  for (bool offscreen : {false, true}) {
    Canvas c(100, 60);
    if (offscreen)
      frame.PaintOffscreen(&c.g, 0, 0, 100, 60);
    else
      frame.Paint(&c.g, 0, 0, 100, 60);
    struct { int x, y; uint32_t rgb; } probes[] = {
        {0, 0, 0xFF0000},   {5, 5, 0xFF0000},  {95, 5, 0xFF0000},  {5, 55, 0xFF0000}, {95, 55, 0xFF0000},
        {50, 5, 0x00FF00},  {5, 30, 0x00FF00}, {95, 30, 0x00FF00}, {50, 55, 0x00FF00},
        {50, 30, kCanvas},  // no centre without PaintClient
    };
    // The wide tolerance allows for colours that mix where a scaled piece meets its neighbour.
    for (const auto& p : probes) EXPECT_TRUE(Near(c.bmp, p.x, p.y, p.rgb, 24)) << p.x << "," << p.y << " " << offscreen;
    EXPECT_EQ(frame.GetType(), 3);  // restored after the off-screen paint
  }
  frame.SetPaintClient(true);
  Canvas c(100, 60);
  frame.Paint(&c.g, 0, 0, 100, 60);
  EXPECT_TRUE(Near(c.bmp, 50, 30, 0x0000FF, 24));
  // The whole picture is now scaled to the frame. (50, 30) maps to (15, 15), inside the blue
  // centre, and (50, 5) maps to (15, 2.5), in the green top edge.
  frame.SetStretch(true);
  frame.Paint(&c.g, 0, 0, 100, 60);
  EXPECT_TRUE(Near(c.bmp, 50, 30, 0x0000FF, 24));
  EXPECT_TRUE(Near(c.bmp, 50, 5, 0x00FF00, 24));  // the stretched picture's top edge
}

TEST(CtrlMarcoTest, TypeChangesAndMinimumSize) {
  TCtrlMarco frame;
  frame.SetType(3);
  frame.SetClientRect(12, 5, 16, 7);
  // The minimum is the sum of opposite margins: 12 + 16 = 28 across and 5 + 7 = 12 down.
  EXPECT_EQ(frame.GetMinWidth(), 28);
  EXPECT_EQ(frame.GetMinHeight(), 12);
  auto bytes = PictureBytes();
  frame.SetPictureStream(bytes.get());
  ASSERT_NE(frame.GetPicture(), nullptr);
  // Changing from a picture to a gradient drops both the picture and its bytes, and going back to
  // type 3 does not bring them back.
  frame.SetType(1);
  EXPECT_EQ(frame.GetPicture(), nullptr);
  EXPECT_EQ(frame.GetPictureStream(), nullptr);
  frame.SetType(3);
  EXPECT_EQ(frame.GetPicture(), nullptr);
  // The client margins outlive the type changes, unlike the picture, so the minimum width is 28
  // again.
  EXPECT_EQ(frame.GetMinWidth(), 28);
  frame.SetType(0);
  EXPECT_EQ(frame.GetMinWidth(), 0);
  EXPECT_EQ(frame.GetMinHeight(), 0);
  frame.SetType(3);
  // The same stream can be used a second time because the frame dropped its own copy above and not
  // the caller's.
  frame.SetPictureStream(bytes.get());
  frame.SetType(0);  // a plain frame keeps the picture
  EXPECT_NE(frame.GetPicture(), nullptr);
}

TEST(CtrlMarcoTest, StoredFormWithTheEmbeddedPicture) {
  TCtrlMarco frame;
  frame.SetType(3);
  frame.SetShadowSize(2);
  frame.SetImageName(QStringLiteral("marco.png"));
  auto bytes = PictureBytes();
  frame.SetPictureStream(bytes.get());
  const QString text = drawing::BlockText(frame);
  // The text is compared literally, which fixes the names, their order and the indentation as well
  // as the defaults of properties not set here. The picture's bytes follow in a nested block after
  // this part.
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "[TCtrlMarco]\r\n   Type=3\r\n   BorderSize=2\r\n   ShadowSize=2\r\n   GradAlpha1=255\r\n   GradAlpha2=255\r\n"
      "   BorderAlpha=255\r\n   ShadowAlpha=128\r\n   ClientRect=8,8,8,8\r\n   ClientColor=$FF000005\r\n"
      "   BorderColor=$00000000\r\n   ShadowColor=$00808080\r\n   GradColor1=$00FFFFFF\r\n   GradColor2=$FF00000F\r\n"
      "   GradDirect=0\r\n   PaintClient=0\r\n   Stretch=0\r\n   AntiAlias=0\r\n   GammaCorrect=0\r\n"
      "   ImageName=marco.png\r\n   [TBufferObject:ImageFile]\r\n")))
      << text.left(900).toStdString();
  TCtrlMarco back;
  drawing::LoadBlock(back, text);
  EXPECT_EQ(back.GetType(), 3);
  EXPECT_EQ(back.GetShadowSize(), 2);
  EXPECT_EQ(back.GetImageName(), QStringLiteral("marco.png"));
  ASSERT_NE(back.GetPicture(), nullptr);
  EXPECT_EQ(back.GetPicture()->GetWidth(), 30u);
  // Loading marks the frame as changed, while the copy made with Assign below starts out
  // unchanged.
  EXPECT_TRUE(back.GetChanged());
  // Property names are matched with their case: "type" is not accepted in place of "Type".
  EXPECT_FALSE(back.ReadFrameProperty(QStringLiteral("type"), QStringLiteral("1")));

  TCtrlMarco copy;
  copy.Assign(&back);
  EXPECT_EQ(copy.GetType(), 3);
  ASSERT_NE(copy.GetPicture(), nullptr);
  // The copy gets a stream of its own, so the two frames do not share the picture's bytes.
  EXPECT_NE(copy.GetPictureStream(), back.GetPictureStream());
  EXPECT_FALSE(copy.GetChanged());
}

// Regression: bytes that do not decode used to leave the frame pointing at a stream the decoder had
// already released. The frame keeps its own bytes, stores them again unchanged, and paints nothing.
TEST(CtrlMarcoTest, UndecodablePictureLeavesNoDanglingStream) {
  TMemoryStream junk;
  // 13 is the length of the text without its closing zero, and the sizes checked below depend on
  // it.
  junk.WriteBuffer("not a picture", 13);
  TCtrlMarco frame;
  frame.SetType(3);
  frame.SetPictureStream(&junk);
  EXPECT_EQ(frame.GetPicture(), nullptr);
  ASSERT_NE(frame.GetPictureStream(), nullptr);
  // Failing to decode costs the frame its picture but not its bytes, so callers have to check
  // GetPicture and GetPictureStream separately.
  EXPECT_EQ(frame.GetPictureStream()->GetSize(), 13);
  Canvas c(40, 40);
  frame.Paint(&c.g, 0, 0, 40, 40);
  // Both ways of painting have to cope with a picture frame that has bytes but no picture, and
  // leave the canvas as it was.
  frame.PaintOffscreen(&c.g, 0, 0, 40, 40);
  EXPECT_TRUE(Near(c.bmp, 20, 20, kCanvas));
  EXPECT_TRUE(Near(c.bmp, 0, 0, kCanvas));  // a picture frame has no border
  TCtrlMarco back;
  drawing::LoadBlock(back, drawing::BlockText(frame));
  ASSERT_NE(back.GetPictureStream(), nullptr);
  // The length is given explicitly because the stream's memory holds no closing zero.
  EXPECT_EQ(QByteArray(static_cast<const char*>(back.GetPictureStream()->Memory()), 13), QByteArray("not a picture"));
}

}  // namespace
