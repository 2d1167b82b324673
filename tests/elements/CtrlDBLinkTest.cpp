// The clickable display elements: hover and press states, the link cursor, the click, the label's
// per-state border and sizing, its stored keys, and the link area's hover frame in the top layer.
#include "common/ListObject.h"
#include "common/TextFont.h"
#include "elements/CtrlDBLink.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"

#include "../page/ControlTestSupport.h"
#include "../page/PageTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

#include <cmath>

namespace {

using ctrltest::Canvas;
using testpage::TRecordingWindow;

class CtrlDBLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    PageSettings() = TPageSettings();
  }
  void TearDown() override { FreeControlResources(); }
};

template <class T>
void Place(T& element, int left, int top, int width, int height) {
  element.SetLeft(left);
  element.SetTop(top);
  element.SetWidth(width);
  element.SetHeight(height);
}

TEST_F(CtrlDBLinkTest, HoverPressAndClickFollowTheTarget) {
  TRecordingWindow window;
  TCtrlDBLabel label;
  Place(label, 10, 10, 100, 20);
  label.SetOwnerWindow(&window);

  // Without a target nothing changes and the arrow stays.
  SetCursor(nullptr);
  EXPECT_FALSE(label.MouseMove(20, 20));
  EXPECT_FALSE(label.GetOver());
  EXPECT_EQ(GetCursor(), ArrowCursor);
  EXPECT_FALSE(label.MouseDown(20, 20));
  EXPECT_FALSE(label.MouseUp(20, 20));
  EXPECT_TRUE(window.Commands.empty());

  label.SetLlamaBlq(7);
  EXPECT_TRUE(label.MouseMove(20, 20));
  EXPECT_EQ(label.CurrentState(), 1);
  EXPECT_EQ(GetCursor(), LinkCursor());
  EXPECT_FALSE(label.MouseMove(21, 20));  // no change, no repaint
  EXPECT_TRUE(label.MouseDown(20, 20));
  EXPECT_EQ(label.CurrentState(), 2);
  EXPECT_FALSE(label.MouseUp(200, 200));  // released outside: no click
  EXPECT_FALSE(label.GetPressed());
  EXPECT_TRUE(window.Commands.empty());

  label.MouseDown(20, 20);
  EXPECT_TRUE(label.MouseUp(20, 20));
  ASSERT_EQ(window.Commands.size(), 1u);
  EXPECT_EQ(window.Commands[0].Code, 111);
  EXPECT_EQ(window.Commands[0].Parameter, 7);
  EXPECT_TRUE(window.Commands[0].Posted);
  EXPECT_FALSE(label.GetPressed());
  label.SetOwnerWindow(nullptr);
}

TEST_F(CtrlDBLinkTest, LabelBorderShowsOnHoverAndTheTextAreaStaysInset) {
  TCtrlDBLabel label;
  Place(label, 20, 20, 60, 30);
  label.SetLlamaEle(3);
  label.SetTransparent(0, false);
  label.SetTransparent(1, false);
  label.SetBackColor(0, clBlue);
  label.SetBackColor(1, clBlue);
  {
    Canvas idle(100, 80);
    label.PaintControl(&idle.Graphics, 0, 0, clLayerMiddle);
    EXPECT_EQ(idle.At(20, 20), 0xFFFFFFFFu);  // no border while idle, and the fill is inset by 1
    EXPECT_EQ(idle.At(21, 21), 0xFF0000FFu);
    EXPECT_EQ(idle.At(79, 49), 0xFF0000FFu);  // (21, 21) to w + 1 less twice the inset
    EXPECT_EQ(idle.At(80, 50), 0xFFFFFFFFu);
  }
  label.MouseMove(30, 30);
  ASSERT_EQ(label.CurrentState(), 1);
  Canvas over(100, 80);
  label.PaintControl(&over.Graphics, 0, 0, clLayerMiddle);
  EXPECT_EQ(over.At(20, 20), 0xFF808080u);  // a grey 1-pixel border
  EXPECT_EQ(over.At(50, 20), 0xFF808080u);
  EXPECT_EQ(over.At(21, 21), 0xFF0000FFu);  // the fill in the same place as before

  // A clipped label gives the graphics its clip back.
  label.SetClipRect(true);
  label.SetText(QStringLiteral("Texto"));
  label.PaintControl(&over.Graphics, 0, 0, clLayerMiddle);
  Gdiplus::SolidBrush green(Gdiplus::Color(0xFF00FF00));
  over.Graphics.FillRectangle(&green, 0, 0, 100, 80);
  EXPECT_EQ(over.At(5, 5), 0xFF00FF00u);
}

TEST_F(CtrlDBLinkTest, AutoSizeAddsBordersAndTheWidestStateBorder) {
  Canvas canvas(10, 10);
  const auto sized = [&](const TRect& borders, int widest) {
    TCtrlDBLabel label;
    label.SetWidth(300);
    label.SetText(QStringLiteral("Texto de prueba\r\n\r\n"));
    label.SetAutoSize(true);
    label.SetBorders(borders);
    for (int s = 0; s < 3; ++s) label.SetBorderWidth(s, s == 1 ? widest : 0);
    label.UpdateLayout(&canvas.Graphics);
    return TSize{label.Width(), label.Height()};
  };
  TCtrlDBLabel plain;
  plain.SetText(QStringLiteral("Texto de prueba\r\n\r\n"));
  EXPECT_EQ(plain.GetTrimmedLength(), 15);
  EXPECT_EQ(plain.GetText().size(), 19);  // the stored text keeps its line ends

  const TSize base = sized(TRect{0, 0, 0, 0}, 0);
  Gdiplus::RectF box;
  plain.UpdateLayout(&canvas.Graphics);
  canvas.Graphics.MeasureString(plain.GetText(), 15, plain.GetFont()->GetFont(), Gdiplus::RectF(0, 0, 300, 0),
                                plain.GetStringFormat(), &box);
  EXPECT_EQ(base.cx, int(std::trunc(box.Width)) + 1);
  EXPECT_EQ(base.cy, int(std::trunc(box.Height)) + 1);  // the trailing breaks add no line
  const TSize withBorders = sized(TRect{2, 3, 4, 5}, 0);
  EXPECT_EQ(withBorders.cx, base.cx + 6);
  EXPECT_EQ(withBorders.cy, base.cy + 8);
  const TSize withFrame = sized(TRect{0, 0, 0, 0}, 3);
  EXPECT_EQ(withFrame.cx, base.cx + 6);
  EXPECT_EQ(withFrame.cy, base.cy + 6);
  // Damaged stored borders do not overflow the sum: the size stops at the largest pixel value.
  const TSize huge = sized(TRect{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, INT_MAX);
  EXPECT_EQ(huge, (TSize{INT_MAX, INT_MAX}));
  TCtrlDBLabel painted;  // and the text area inside them is worked out without overflow either
  painted.SetText(QStringLiteral("x"));
  painted.SetBorders(TRect{INT_MAX, INT_MAX, INT_MAX, INT_MAX});
  painted.SetTransparent(0, false);
  painted.SetBackColor(0, 0x0000FF);
  painted.SetLeft(2);
  painted.SetTop(2);
  painted.SetWidth(5);
  painted.SetHeight(5);
  painted.UpdateLayout(&canvas.Graphics);
  painted.Paint(&canvas.Graphics, 0, 0, clLayerMiddle);
  EXPECT_EQ(canvas.At(4, 4) & 0x00FFFFFF, 0xFF0000u);  // the back fill still covers the label
}

TEST_F(CtrlDBLinkTest, LabelKeysRoundTripAndForeignStateIndexesGoToTheBase) {
  TCtrlDBLabel label;
  label.SetText(QStringLiteral("a\r\nb"));
  label.SetBorderColor(2, 0x123456);
  label.SetVertOffset(1, 3);
  label.SetHorzAlign(2);
  label.SetBorders(TRect{1, 2, 3, 4});
  label.SetTransparent(2, false);
  label.SetTextAlpha(0, 128);
  label.GetFont()->SetSize(16);
  const QString block = ctrltest::BlockText(&label);
  for (const char* key : {"   BorderColor0=$00808080\r\n   BorderWidth0=0\r\n   BorderAlpha0=255\r\n"
                          "   HorzOffset0=0\r\n   VertOffset0=0\r\n   BorderColor1=",
                          "   VertOffset1=3\r\n   BorderColor2=$00123456\r\n",
                          "   Text=a\x01\x02" "b\r\n   VertAlign=0\r\n   HorzAlign=2\r\n   AutoSize=0\r\n"
                          "   SingleLine=0\r\n   AntiAlias=1\r\n   ClipRect=0\r\n   Borders=1,2,3,4\r\n"
                          "   TextAlpha0=128\r\n   BackAlpha0=255\r\n   BackTrans0=1\r\n   TextColor0=$00000000\r\n"
                          "   BackColor0=$FF00000F\r\n",
                          "   BackTrans2=0\r\n", "   [TTextFont]\r\n"})
    EXPECT_TRUE(block.contains(QString::fromUtf8(key))) << key << "\n" << block.toStdString();

  TCtrlDBLabel copy;
  ctrltest::ReadBlockText(&copy, block);
  EXPECT_EQ(copy.GetText(), QStringLiteral("a\r\nb"));
  EXPECT_EQ(copy.GetBorderColor(2), TColor(0x123456));
  EXPECT_EQ(copy.GetVertOffset(1), 3);
  EXPECT_EQ(copy.GetHorzAlign(), 2);
  EXPECT_EQ(copy.GetBorders(), (TRect{1, 2, 3, 4}));
  EXPECT_FALSE(copy.GetTransparent(2));
  EXPECT_EQ(copy.GetTextAlpha(0), 128);
  EXPECT_EQ(copy.GetFont()->GetSize(), 16.0f);

  copy.ReadProperty(QStringLiteral("BorderWidth3"), QStringLiteral("9"));
  copy.ReadProperty(QStringLiteral("TextColor9"), QStringLiteral("$FF"));
  copy.SetBorderWidth(5, 9);
  for (int s = 0; s < 3; ++s) EXPECT_NE(copy.GetBorderWidth(s), 9);
  EXPECT_EQ(copy.GetBorderColor(3), TColor(0x808080));
  EXPECT_EQ(copy.GetBackColor(-1), clBtnFace);
  EXPECT_TRUE(copy.GetTransparent(3));
  EXPECT_EQ(copy.GetBackAlpha(3), 255);
}

TEST_F(CtrlDBLinkTest, LinkAreaDrawsItsHoverFrameAboveEverythingAndClicksWithoutAFrame) {
  TRecordingWindow window;
  TCtrlDBLink link;
  EXPECT_EQ(link.LayerMask(), clLayerMiddle | clLayerTop);
  Place(link, 10, 10, 40, 20);
  link.SetLlamaBlq(5);
  link.SetOwnerWindow(&window);
  link.SetBorderColor(1, clRed);
  const auto paint = [&](uint16_t layer) {
    Canvas c(80, 50);
    link.PaintControl(&c.Graphics, 0, 0, layer);
    return c.At(10, 10);
  };
  EXPECT_EQ(paint(clLayerMiddle), 0xFFFFFFFFu);  // idle: width 0 draws nothing
  link.MouseMove(20, 20);
  EXPECT_EQ(paint(clLayerMiddle), 0xFFFFFFFFu);  // hovered: not in the middle pass...
  EXPECT_EQ(paint(clLayerTop), 0xFFFF0000u);     // ...but in the top one

  link.SetHorzOffset(1, INT_MAX);  // a damaged offset moves the frame off the canvas, without overflow
  EXPECT_EQ(paint(clLayerTop), 0xFFFFFFFFu);
  link.SetHorzOffset(1, 0);

  for (int s = 0; s < 3; ++s) link.SetBorderWidth(s, 0);
  EXPECT_EQ(paint(clLayerTop), 0xFFFFFFFFu);
  SetCursor(nullptr);
  link.MouseMove(21, 20);
  EXPECT_EQ(GetCursor(), LinkCursor());
  link.MouseDown(21, 20);
  link.MouseUp(21, 20);
  ASSERT_EQ(window.Commands.size(), 1u);
  EXPECT_EQ(window.Commands[0].Code, 111);
  link.SetOwnerWindow(nullptr);
}

}  // namespace
