/*
 * Checks the panel in two layers: TPanelBody, which lays out and paints into a rectangle passed by
 * the caller, and TCtrlPanel, the control that owns a body and supplies position, border and
 * background. The body tests read single pixels after painting on a bitmap, and also cover picture
 * sizing, captions and stored keys. The control tests then cover creation by class name, the
 * scroll origin, layout requests and a write and read round trip.
 */
#include "page/CtrlPanel.h"
#include "common/CtrlFactory.h"
#include "common/DrawingSupport.h"
#include "page/PageClasses.h"

#include <gtest/gtest.h>

using namespace Gdiplus;
using drawing::Near;
using GRect = Gdiplus::Rect;

namespace {

// The colour of an untouched pixel, so a match means the panel drew nothing there.
constexpr uint32_t kCanvas = 0x336699;

// Hides the base canvas inside this namespace. The caption tests name drawing::Canvas explicitly,
// because the red part of this background, 0x33 = 51, would count as ink in InkRows.
struct Canvas : drawing::Canvas {
  Canvas(int w, int h) : drawing::Canvas(w, h) { g.Clear(Gdiplus::Color(0xFF336699)); }
};

TEST(CtrlPanelTest, DefaultPanelBorderAndFill) {
  TPanelBody panel;
  Canvas c(150, 110);
  panel.Paint(&c.g, 10, 10, TPanelBody::kDefaultWidth, TPanelBody::kDefaultHeight, 2, TPanelBody::kDefaultBrdSize,
              TPanelBody::kDefaultBackground);
  // The 2-pixel pen is centred on the edges; the fill is (2, 2, 116, 76) inside the panel.
  EXPECT_TRUE(Near(c.bmp, 9, 50, 0x000000));
  EXPECT_TRUE(Near(c.bmp, 10, 50, 0x000000));
  EXPECT_TRUE(Near(c.bmp, 12, 50, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 127, 50, 0xFFFFFF));
  // The fill ends at 10 + 2 + 116 = 128, exclusive, while the pen centred on the right edge at 130
  // starts at column 129. One column of background stays visible between them.
  EXPECT_TRUE(Near(c.bmp, 128, 50, kCanvas));
  EXPECT_TRUE(Near(c.bmp, 129, 50, 0x000000));
  EXPECT_TRUE(Near(c.bmp, 70, 12, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 70, 87, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 70, 10, 0x000000));
  EXPECT_TRUE(Near(c.bmp, 7, 50, kCanvas));
  // The panel belongs to layer 2. Passes for other layers must leave the fill area and the border
  // untouched.
  for (int layer : {1, 4}) {
    Canvas other(150, 110);
    panel.Paint(&other.g, 10, 10, 120, 80, layer, 2, clWindow);
    EXPECT_TRUE(Near(other.bmp, 70, 50, kCanvas)) << layer;
    EXPECT_TRUE(Near(other.bmp, 10, 50, kCanvas)) << layer;
  }
}

TEST(CtrlPanelTest, GradientAndNoFill) {
  TPanelBody panel;
  panel.SetFillMode(1);
  panel.SetGradColor1(clBlack);
  panel.SetGradColor2(clWhite);
  panel.SetGradDirect(0);  // vertical
  Canvas c(100, 100);
  panel.Paint(&c.g, 0, 0, 100, 100, 2, 0, clWindow);
  // The first and last rows lie slightly inside the gradient, so the end colours are matched with
  // a tolerance.
  EXPECT_TRUE(Near(c.bmp, 50, 0, 0x000000, 8));
  EXPECT_TRUE(Near(c.bmp, 50, 99, 0xFFFFFF, 8));
  // Fill mode 2 ignores the background colour passed to Paint and leaves the inside as it was.
  panel.SetFillMode(2);
  Canvas n(100, 100);
  panel.Paint(&n.g, 0, 0, 100, 100, 2, 1, clWindow);
  EXPECT_TRUE(Near(n.bmp, 50, 50, kCanvas));
}

TEST(CtrlPanelTest, PicturePanelsTakeTheirPicturesSize) {
  TPanelBody panel;
  panel.SetFillMode(3);
  panel.SetPicture(drawing::Picture(64, 32, {{GRect(0, 0, 64, 32), 0xFFFF0000}}));
  int w = 120, h = 80;
  // Layout rewrites the width and height in place. The result is the picture size plus the border
  // on both sides: 64 by 32 without a border, and 64 + 2 × 3 = 70 by 32 + 2 × 3 = 38 with a border
  // of 3.
  panel.Layout(0, w, h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_TRUE(panel.KeepsPictureSize());
  w = 120, h = 80;
  panel.Layout(3, w, h);
  EXPECT_EQ(w, 70);
  EXPECT_EQ(h, 38);
  Canvas c(80, 50);
  panel.Paint(&c.g, 0, 0, w, h, 2, 3, clWindow);
  EXPECT_TRUE(Near(c.bmp, 0, 0, 0xFF0000, 24));  // drawn over the border too
  EXPECT_TRUE(Near(c.bmp, 69, 37, 0xFF0000, 24));
  // Stretching reverses the dependency: the picture adapts to the panel, so Layout keeps the given
  // width.
  panel.SetStretch(true);
  EXPECT_FALSE(panel.KeepsPictureSize());
  w = 100, h = 90;
  panel.Layout(3, w, h);
  EXPECT_EQ(w, 100);

  TPanelBody empty;  // no side below twice the border
  w = 3, h = 1;
  // With a border of 4 both sides are raised to 2 × 4 = 8.
  empty.Layout(4, w, h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
}

// Finds the first and last rows with a dark pixel in columns x0 to x1 - 1, dark meaning a red
// value below 100. Both results are -1 when there is no ink, and the first row is also the return
// value.
int InkRows(drawing::Canvas& c, int x0, int x1, int* first, int* last) {
  *first = -1;
  *last = -1;
  for (int y = 0; y < int(c.bmp.GetHeight()); ++y)
    for (int x = x0; x < x1; ++x)
      if (drawing::At(c.bmp, x, y).GetR() < 100) {
        if (*first < 0) *first = y;
        *last = y;
        // One dark pixel settles the row.
        break;
      }
  return *first;
}

TEST(CtrlPanelTest, CaptionAlignmentAndCut) {
  TPanelBody panel;
  // The caption ends in a line break, yet its ink must still be centred near row 50 of the 100.
  panel.SetCaption(QStringLiteral("Hola\r\n"));
  panel.Font().Color = clBlack;
  panel.SetVertAlign(1);
  drawing::Canvas c(200, 100);
  panel.Paint(&c.g, 0, 0, 200, 100, 2, 0, clWhite);
  int first, last;
  ASSERT_GE(InkRows(c, 4, 196, &first, &last), 0);
  EXPECT_NEAR((first + last) / 2.0, 50, 6);
  // Searches column by column, so the first dark pixel found is the leftmost one. The result is -1
  // when there is no ink.
  auto inkLeft = [&](drawing::Canvas& cv) {
    for (int x = 0; x < 200; ++x)
      for (int y = 0; y < int(cv.bmp.GetHeight()); ++y)
        if (drawing::At(cv.bmp, x, y).GetR() < 100) return x;
    return -1;
  };
  EXPECT_LE(inkLeft(c), 8);  // left aligned, 4 pixels in

  panel.SetHorzAlign(2);
  panel.SetVertAlign(2);
  drawing::Canvas r(200, 100);
  panel.Paint(&r.g, 0, 0, 200, 100, 2, 0, clWhite);
  InkRows(r, 4, 196, &first, &last);
  EXPECT_GT(first, 70);
  EXPECT_GT(inkLeft(r), 150);

  // A caption taller than the panel is cut to it.
  TPanelBody tall;
  tall.SetCaption(QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez"));
  tall.Font().Color = clBlack;
  // The canvas is twice as high as the panel, so text running past row 29 would show up in the
  // lower half.
  drawing::Canvas t(80, 60);
  tall.Paint(&t.g, 0, 0, 80, 30, 2, 0, clWhite);
  InkRows(t, 0, 80, &first, &last);
  EXPECT_GE(first, 0);
  EXPECT_LT(last, 30);
}

TEST(CtrlPanelTest, StoredKeysAndFont) {
  TPanelBody panel;
  // ReadProperty returns whether it knows the key and reports through this flag that a layout is
  // needed. A fill mode alone leaves it false.
  bool layout = false;
  EXPECT_TRUE(panel.ReadProperty(QStringLiteral("FillMode"), QStringLiteral("3"), &layout));
  EXPECT_FALSE(layout);
  EXPECT_TRUE(panel.ReadProperty(QStringLiteral("ImageName"), QStringLiteral("panel.png"), &layout));
  EXPECT_EQ(panel.GetPicture(), nullptr);  // named only; the owner loads it
  EXPECT_TRUE(panel.ReadProperty(QStringLiteral("Caption"), QStringLiteral("Hola"), &layout));
  EXPECT_TRUE(layout);
  // Key names are case sensitive. The refused value is not applied either: the text written below
  // still says FillMode=3.
  EXPECT_FALSE(panel.ReadProperty(QStringLiteral("fillmode"), QStringLiteral("1"), &layout));
  panel.Font().Name = QStringLiteral("Verdana");
  panel.Font().Size = 9;
  TProjectStream w;
  panel.WriteProperties(&w);
  const QString text = QString::fromUtf16(static_cast<const char16_t*>(w.Memory()), qsizetype(w.GetSize() / 2));
  // Only the start is compared, up to the header of the font block, which fixes the order of the
  // panel's own keys.
  EXPECT_TRUE(text.startsWith(QStringLiteral(
      "FillMode=3\r\nShadowSize=4\r\nBorderColor=$00000000\r\nShadowColor=$00808080\r\nGradColor1=$00FFFFFF\r\n"
      "GradColor2=$FF00000F\r\nGradDirect=0\r\nVertAlign=0\r\nHorzAlign=0\r\nStretch=0\r\nCaption=Hola\r\n"
      "ImageName=panel.png\r\n[TFontObject:Font]\r\n")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("FontName=Verdana")));
}

TEST(CtrlPanelControl, FactoryMakesAPanelThatPaintsAtItsPosition) {
  // The factory finds classes by their registered names, so registration has to come before the
  // first creation.
  RegisterPageClasses();
  auto made = CreateObjectByClassName(QStringLiteral("TCtrlPanel"), QStringLiteral("Panel1"));
  // The pointer is only borrowed; the object stays owned by the factory's result.
  auto* panel = dynamic_cast<TCtrlPanel*>(made.get());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Name(), QStringLiteral("Panel1"));
  EXPECT_EQ(panel->GetClassName(), QStringLiteral("TCtrlPanel"));
  EXPECT_EQ(panel->Width(), 120);
  EXPECT_EQ(panel->Height(), 80);
  EXPECT_EQ(panel->BrdSize(), 2);
  EXPECT_EQ(panel->Background(), clWindow);
  EXPECT_EQ(CreateObjectByClassName(QStringLiteral("tctrlpanel"), QString()), nullptr);

  panel->SetLeft(20);
  panel->SetTop(10);
  Canvas c(160, 110);
  panel->Paint(&c.g, 5, 0, 2);  // the container's scroll origin is subtracted
  // The left edge lands at 20 - 5 = 15. The 2-pixel pen covers columns 14 and 15, the fill starts
  // at 15 + 2 = 17, and column 13 is still background.
  EXPECT_TRUE(Near(c.bmp, 15, 50, 0x000000));
  EXPECT_TRUE(Near(c.bmp, 17, 50, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 20, 50, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 13, 50, kCanvas));
  Canvas other(160, 110);
  panel->Paint(&other.g, 0, 0, 1);
  EXPECT_TRUE(Near(other.bmp, 60, 50, kCanvas));
}

TEST(CtrlPanelControl, PicturePanelKeepsItsPictureSizeAndSettersAskForLayout) {
  TCtrlPanel panel;
  panel.SetBrdSize(0);
  panel.SetFillMode(3);
  panel.Body().SetPicture(drawing::Picture(64, 32, {{GRect(0, 0, 64, 32), 0xFF00FF00}}));
  // Raised by hand so that the check after UpdateLayoutNow shows the layout clearing it.
  panel.SetChanged(true);
  panel.UpdateLayoutNow();
  EXPECT_EQ(panel.Width(), 64);
  EXPECT_EQ(panel.Height(), 32);
  EXPECT_FALSE(panel.Changed());
  panel.Resize(200, 200);  // ignored by a picture panel
  EXPECT_EQ(panel.Width(), 64);
  // From here the size is free again, so the next Resize takes effect where the previous one was
  // ignored.
  panel.SetStretch(true);
  EXPECT_TRUE(panel.Changed());
  panel.Resize(200, 150);
  EXPECT_EQ(panel.Width(), 200);
  EXPECT_EQ(panel.Height(), 150);
  // Reset so that the last check can only be satisfied by SetCaption.
  panel.SetChanged(false);
  panel.SetCaption(QStringLiteral("Título"));
  EXPECT_TRUE(panel.Changed());
}

TEST(CtrlPanelControl, StoredBlockRoundTrip) {
  TCtrlPanel panel;
  panel.SetFillMode(1);
  panel.SetGradColor2(clRed);
  panel.SetCaption(QStringLiteral("Hola"));
  panel.Body().Font().Name = QStringLiteral("Verdana");
  panel.SetBrdSize(5);
  const QString text = drawing::BlockText(panel);
  // An unnamed control writes its class name alone in the header, with no colon.
  EXPECT_TRUE(text.startsWith(QStringLiteral("[TCtrlPanel]\r\n"))) << text.toStdString();
  // The control's own keys come before the panel's, the font block last.
  EXPECT_LT(text.indexOf(QStringLiteral("BrdSize=5")), text.indexOf(QStringLiteral("FillMode=1")));
  EXPECT_LT(text.indexOf(QStringLiteral("ImageName=")), text.indexOf(QStringLiteral("[TFontObject:Font]")));

  TCtrlPanel copy;
  // Values are set on both the control and its body, so the copy shows that one block restores the
  // two, including the nested font.
  drawing::LoadBlock(copy, text);
  EXPECT_EQ(copy.BrdSize(), 5);
  EXPECT_EQ(copy.Body().FillMode(), 1);
  EXPECT_EQ(copy.Body().GradColor2(), clRed);
  EXPECT_EQ(copy.Body().Caption(), QStringLiteral("Hola"));
  EXPECT_EQ(copy.Body().Font().Name, QStringLiteral("Verdana"));
  EXPECT_TRUE(copy.Changed());  // the caption asks for a layout
}

}  // namespace
