// Damaged and hostile stored data of the page model, each named after the fault it once caused: every case
// must end without a crash, a hang or an overflow, and what can be read is read.
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlMarco.h"
#include "page/CtrlPanel.h"
#include "page/CtrlTable.h"
#include "page/PageClasses.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class DamagedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    RegisterPageClasses();
  }
  void TearDown() override { FreeControlResources(); }
};

// A table's rows list holding a table holding a rows list, twenty thousand times over (a container of a
// few kilobytes): reading it ran the readers' recursion out of stack.
TEST_F(DamagedPageTest, TablesNestedWithoutEndAreReadOnlyToTheDepthLimit) {
  QString text = QStringLiteral("[TCtrlTable]\r\nNumCols=2\r\nColWidth=30,40\r\n");
  for (int i = 0; i < 20000; ++i) text += QStringLiteral("[TListObject]\r\n[TCtrlTable]\r\nNumCols=1\r\n");
  TCtrlTable table;
  ctrltest::ReadBlockText(&table, text);
  EXPECT_EQ(table.GetTableSize().cx, 70);
  // The rows list took the nested table (a table is no row, so the grid has no row to show).
  ASSERT_EQ(table.TableRows()->Count(), 1);
  EXPECT_EQ(table.Row(0), nullptr);
}

// Stored numbers near the integer limits in frames, panels and labels: their sums overflowed where the
// frame grows its owner's rectangle, where it paints its shadow and border, and where a panel or a label
// makes room for its border. Each must give a result within the pixel range and paint without overflow.
TEST_F(DamagedPageTest, FrameNumbersNearTheLimitsStayInTheRange) {
  struct {
    const char16_t* Block;
    TRect Inflated;  // {10, 10, 20, 20} grown by the frame
  } cases[] = {
      {u"BorderSize=2000000000\r\nClientRect=2000000000,8,8,8\r\n", {INT_MIN, -1999999998, 2000000028, 2000000028}},
      {u"BorderSize=-2000000000\r\nClientRect=8,8,-2000000000,8\r\n", {2000000002, 2000000002, INT_MIN, -1999999972}},
      {u"ShadowSize=2147483647\r\nPaintClient=1\r\n", {0, 0, 30, 30}},
      {u"ShadowSize=2147483647\r\nType=1\r\nClientRect=2147483647,2147483647,2147483647,2147483647\r\n",
       {-2147483639, -2147483639, INT_MAX, INT_MAX}},
  };
  for (const auto& c : cases) {
    TCtrlMarco frame;
    ctrltest::ReadBlockText(&frame, QStringLiteral("[TCtrlMarco]\r\n") + QString::fromUtf16(c.Block) +
                                        QStringLiteral("[End]\r\n"));
    TRect r{10, 10, 20, 20};
    frame.InflateRect(r);
    EXPECT_EQ(r, c.Inflated) << QString::fromUtf16(c.Block).toStdString();
    TPoint topLeft{INT_MAX, INT_MIN}, bottomRight{INT_MIN, INT_MAX};
    frame.AddMargins(topLeft, bottomRight);
    ctrltest::Canvas canvas(40, 40);
    frame.Paint(&canvas.Graphics, 5, 5, 30, 30);
    frame.PaintAround(&canvas.Graphics, 10, 10, 10, 10);
    frame.PaintAround(&canvas.Graphics, INT_MAX, INT_MIN, INT_MAX, INT_MAX);
    frame.Paint(&canvas.Graphics, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  }
  // A frame whose shadow reaches the end of the range still paints its client area where it always does.
  TCtrlMarco shadowed;
  ctrltest::ReadBlockText(&shadowed, QStringLiteral("[TCtrlMarco]\r\nShadowSize=2147483647\r\nPaintClient=1\r\n"
                                                    "ClientColor=$000000FF\r\n[End]\r\n"));
  ctrltest::Canvas canvas(40, 40);
  shadowed.Paint(&canvas.Graphics, 0, 0, 30, 30);
  EXPECT_EQ(canvas.At(15, 15), 0xFFFF0000u);
}

TEST_F(DamagedPageTest, PanelAndLabelBordersNearTheLimitStayInTheRange) {
  for (const char* border : {"2000000000", "-2000000000", "2147483647"}) {
    const QString line = QStringLiteral("BrdSize=") + QLatin1String(border) + QStringLiteral("\r\n");
    TCtrlPanel panel;
    ctrltest::ReadBlockText(&panel, QStringLiteral("[TCtrlPanel]\r\n") + line +
                                        QStringLiteral("Caption=Hola\r\n[End]\r\n"));
    ctrltest::Canvas canvas(40, 40);
    panel.PaintControl(&canvas.Graphics, 0, 0, clLayerMiddle);
    if (panel.BrdSize() > 0) {  // the panel grows to hold twice its border, up to the end of the range
      EXPECT_EQ(panel.Width(), INT_MAX) << border;
      EXPECT_EQ(panel.Height(), INT_MAX) << border;
    }
    TCtrlLabel label;
    ctrltest::ReadBlockText(&label, QStringLiteral("[TCtrlLabel]\r\n") + line +
                                        QStringLiteral("Text=Hola\r\nAutoSize=1\r\n[End]\r\n"));
    label.PaintControl(&canvas.Graphics, 0, 0, clLayerMiddle);
    if (label.BrdSize() > 0) {
      EXPECT_GE(label.Width(), label.BrdSize()) << border;
    }
  }
}

// A panel's caption in a font of any stored size: the height the caption measured overflowed where it is
// placed in its box (a float-to-int overflow, which the clang build's sanitizer reports). The text stays
// clipped to the box; a font merely too large for it still shows what fits.
TEST_F(DamagedPageTest, PanelCaptionsInFontsOfAnySizeStayInTheirBox) {
  for (const char* size : {"2147483647", "-2147483648", "40"}) {
    TCtrlPanel panel;
    ctrltest::ReadBlockText(&panel, QStringLiteral("[TCtrlPanel]\r\nBrdSize=0\r\nCaption=Hola\r\nVertAlign=1\r\n"
                                                   "[TFontObject]\r\nFontName=Arial\r\nSize=") +
                                        QLatin1String(size) + QStringLiteral("\r\n[End]\r\n[End]\r\n"));
    panel.SetLeft(10);
    panel.SetTop(10);
    panel.SetWidth(20);
    panel.SetHeight(20);
    ctrltest::Canvas canvas(40, 40);
    panel.PaintControl(&canvas.Graphics, 0, 0, clLayerMiddle);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (canvas.At(x, y) != 0xFFFFFFFFu) {
          ++(x >= 10 && x < 30 && y >= 10 && y < 30 ? inside : outside);
        }
    EXPECT_EQ(outside, 0) << size;
    if (QLatin1String(size) == QLatin1String("40")) {
      EXPECT_GT(inside, 0);
    }
  }
}

// Placements near the integer limits, as a damaged block row or reader item gives them: the control's anchor
// points, its rectangles and its raised border stay within the range, and painting a huge border draws only
// the rings that can be seen.
TEST_F(DamagedPageTest, PlacementsNearTheLimitsStayInTheRange) {
  struct {
    int Left, Top, Width, Height;
    TPoint PosRB;
    TRect Bounds;
  } cases[] = {
      {INT_MAX, 5, 80, 20, {INT_MAX, 25}, {INT_MAX, 5, INT_MAX, 25}},
      {5, INT_MAX - 1, INT_MAX, INT_MAX, {INT_MAX, INT_MAX}, {5, INT_MAX - 1, INT_MAX, INT_MAX}},
      {INT_MIN, INT_MIN, -5, -5, {INT_MIN, INT_MIN}, {INT_MIN, INT_MIN, INT_MIN, INT_MIN}},
  };
  for (const auto& c : cases) {
    TCtrlObject control;
    control.SetBrdSize(INT_MAX);
    control.SetLeft(c.Left);
    control.SetTop(c.Top);
    control.SetWidth(c.Width);
    control.SetHeight(c.Height);
    EXPECT_EQ(control.PosRB(), c.PosRB) << c.Left << "," << c.Top;
    EXPECT_EQ(control.GetBoundsRect(), c.Bounds) << c.Left << "," << c.Top;
    (void)control.HitTest(10, 10);
    control.StoreAnchors(INT_MIN, INT_MAX);
    control.OffsetAnchors(INT_MAX, INT_MIN);
    control.SetAnchors(akLeft | akTop | akRight | akBottom);
    control.ApplyAnchors(INT_MAX, INT_MIN);
    ctrltest::Canvas canvas(40, 40);
    control.Paint(&canvas.Graphics, INT_MIN, INT_MAX, clLayerMiddle);
  }
  // A control the size of the range with a border as large: the rings that show in the picture are drawn,
  // the two thousand million others are not even visited. Ring 1020 has its light left edge at x = 20, but
  // the rings past the middle cross back over the picture later (ring Width - 1021 has its dark right edge at
  // x = 20), so the picture ends dark, as when every ring is drawn.
  TCtrlObject huge;
  huge.SetLeft(-1000);
  huge.SetTop(-1000);
  huge.SetWidth(INT_MAX);
  huge.SetHeight(INT_MAX);
  huge.SetBrdSize(INT_MAX);
  ctrltest::Canvas canvas(40, 40);
  huge.Paint(&canvas.Graphics, 0, 0, clLayerMiddle);
  EXPECT_EQ(canvas.At(20, 25), 0xFF808080u);
  EXPECT_EQ(canvas.At(35, 30), 0xFF808080u);
  // With fewer rings than half its size, only the first ones show: light left and top edges.
  huge.SetBrdSize(1030);
  ctrltest::Canvas few(40, 40);
  huge.Paint(&few.Graphics, 0, 0, clLayerMiddle);
  EXPECT_EQ(few.At(20, 25), 0xFFC0C0C0u);
  EXPECT_EQ(few.At(35, 29), 0xFFC0C0C0u);  // the top edge of the last ring, 1029
  EXPECT_EQ(few.At(35, 35), 0xFFFFFFFFu);
}

}  // namespace
