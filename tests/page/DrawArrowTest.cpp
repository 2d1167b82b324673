/*
 * Checks an arrow in two ways: by the outline points it computes from its end points, size and
 * type, and by the pixels it leaves on a small white canvas. Each test builds its own arrow, calls
 * setters in the order it needs and then reads the result. Draw subtracts the given origin from
 * the arrow's coordinates and takes a pass number: pass 1 paints the shadow, pass 4 the arrow
 * itself, and pass 2 leaves the canvas as it was.
 */
#include "page/DrawArrow.h"
#include "page/CtrlMarco.h"
#include "common/DrawingSupport.h"

#include <gtest/gtest.h>

using namespace Gdiplus;
using drawing::Near;

namespace {

TEST(DrawArrowTest, OutlineOfAHeadAtTheEnd) {
  TDrawArrow a;
  a.SetEndPoint(100, 0);
  ASSERT_EQ(a.GetPointCount(), 8);
  // The numbers follow a unit of 3: the shaft runs 3 either side and starts 3 behind the start
  // point, the head is 5 × 3 = 15 long and 2.5 × 3 = 7.5 either side, and its notch lies 4 × 3 =
  // 12 behind the tip. The first point is repeated at the end.
  const PointF expected[] = {{-3, -3}, {88, -3}, {85, -7.5f}, {100, 0}, {85, 7.5f}, {88, 3}, {-3, 3}, {-3, -3}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(a.GetPoints()[i].X, expected[i].X, 1e-4) << i;
    EXPECT_NEAR(a.GetPoints()[i].Y, expected[i].Y, 1e-4) << i;
  }
  // Moving the end point recomputes the outline; point 3 is the tip and must follow a quarter
  // turn.
  a.SetEndPoint(0, 100);
  EXPECT_NEAR(a.GetPoints()[3].X, 0, 1e-4);
  EXPECT_NEAR(a.GetPoints()[3].Y, 100, 1e-4);
}

TEST(DrawArrowTest, PointCountsOfTheFourKinds) {
  struct { int type; int count; } kinds[] = {{0, 8}, {1, 8}, {2, 11}, {3, 4}};
  for (const auto& k : kinds) {
    TDrawArrow a;
    a.SetEndPoint(60, 0);
    a.SetArrowType(k.type);
    EXPECT_EQ(a.GetPointCount(), k.count) << k.type;
  }
  TDrawArrow a;
  // The types run from 0 to 3. A value outside them is ignored, so the 2 stays, while a size below
  // 1 is raised to 1.
  a.SetArrowType(2);
  a.SetArrowType(4);
  a.SetArrowType(-1);
  EXPECT_EQ(a.GetArrowType(), 2);
  a.SetArrowSize(0);
  EXPECT_EQ(a.GetArrowSize(), 1);
}

// Pixel checks of the outlines of the four kinds, from (20, 30) to (100, 30) with size 4.
TEST(DrawArrowTest, FilledOutlinesOfTheFourKinds) {
  struct Probe { int x, y; bool filled; };
  // Probes lie well inside or outside the shapes (the shaft is |v| <= 4, heads 10 across at their base).
  struct Kind { int type; std::vector<Probe> probes; } kinds[] = {
      {0, {{60, 30, true}, {18, 30, true}, {14, 30, false}, {92, 30, true}, {102, 30, false}, {88, 33, true}, {60, 37, false}}},
      {1, {{60, 30, true}, {28, 30, true}, {18, 30, false}, {101, 30, true}, {106, 30, false}, {32, 36, true}, {60, 37, false}}},
      {2, {{60, 30, true}, {32, 30, true}, {92, 30, true}, {36, 36, true}, {84, 36, true}, {60, 37, false}, {18, 30, false}}},
      {3, {{60, 30, true}, {18, 30, true}, {101, 30, true}, {14, 30, false}, {106, 30, false}, {60, 36, false}}},
  };
  // Type 0 reaches from 20 − 4 = 16 to its tip at 100, so 18 is filled while 14 and 102 are blank.
  // Type 1 is its mirror, with the tip at 20 and the flat end at 104.
  for (const auto& k : kinds) {
    TDrawArrow a;
    a.SetArrowType(k.type);
    a.SetArrowSize(4);
    a.SetStartPoint(20, 30);
    a.SetEndPoint(100, 30);
    a.SetArrowColor(clBlue);
    drawing::Canvas c(120, 60);
    a.Draw(&c.g, 0, 0, 4);
    for (const auto& p : k.probes) {
      if (p.filled)
        EXPECT_TRUE(Near(c.bmp, p.x, p.y, 0x0000FF, 40)) << "type " << k.type << " at " << p.x << "," << p.y;
      else
        EXPECT_TRUE(Near(c.bmp, p.x, p.y, 0xFFFFFF, 8)) << "type " << k.type << " at " << p.x << "," << p.y;
    }
  }
}

TEST(DrawArrowTest, BarCoversItsRectangleWithAnOutline) {
  TDrawArrow a;
  a.SetArrowType(3);
  a.SetArrowSize(2);
  a.SetStartPoint(10, 10);
  a.SetEndPoint(20, 10);
  a.SetArrowColor(clRed);
  drawing::Canvas c(30, 20);
  a.Draw(&c.g, 0, 0, 4);
  // With size 2 the bar extends 2 past both end points and 2 either side: x from 8 to 22, y from 8
  // to 12.
  EXPECT_TRUE(Near(c.bmp, 15, 10, 0xFF0000));
  EXPECT_TRUE(Near(c.bmp, 9, 9, 0xFF0000, 40));
  EXPECT_TRUE(Near(c.bmp, 20, 10, 0xFF0000, 40));
  EXPECT_LT(drawing::At(c.bmp, 15, 8).GetR(), 140);  // the black outline along the top edge
  EXPECT_TRUE(Near(c.bmp, 5, 10, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 24, 10, 0xFFFFFF));
  EXPECT_TRUE(Near(c.bmp, 15, 15, 0xFFFFFF));
}

TEST(DrawArrowTest, ShadowPassOriginAndEmptyArrows) {
  TCtrlMarco frame;
  frame.SetShadowSize(5);
  frame.SetShadowColor(clGreen);
  frame.SetShadowAlpha(255);
  TDrawArrow a;
  a.AssignFrameStyle(&frame);
  EXPECT_EQ(a.GetShadowSize(), 5);
  a.SetArrowType(3);
  a.SetStartPoint(110, 110);
  a.SetEndPoint(140, 110);
  drawing::Canvas c(60, 40);
  a.Draw(&c.g, 100, 100, 2);  // not a pass of the arrow
  EXPECT_TRUE(Near(c.bmp, 25, 15, 0xFFFFFF));
  // The origin brings the bar to y = 10, and the shadow size of 5 moves its copy to y = 15, so a
  // pixel at 10 must stay white.
  a.Draw(&c.g, 100, 100, 1);  // shadow, moved by the shadow size
  EXPECT_TRUE(Near(c.bmp, 25, 15, 0x008000, 8));
  EXPECT_TRUE(Near(c.bmp, 25, 10, 0xFFFFFF));
  EXPECT_EQ(c.g.GetSmoothingMode(), SmoothingModeNone);  // restored

  TDrawArrow empty;
  empty.SetStartPoint(5, 5);
  empty.SetEndPoint(5, 5);
  drawing::Canvas e(20, 20);
  // Equal end points give no direction to draw in, so not even the overhang behind the start may
  // appear.
  for (int layer : {1, 2, 4}) empty.Draw(&e.g, 0, 0, layer);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_TRUE(Near(e.bmp, x, y, 0xFFFFFF));
}

TEST(DrawArrowTest, StoredKeys) {
  TDrawArrow a;
  EXPECT_TRUE(a.SetProperty(QStringLiteral("ArrowColor"), QStringLiteral("$000000FF")));
  EXPECT_TRUE(a.SetProperty(QStringLiteral("ArrowAlpha"), QStringLiteral("100")));
  // An out-of-range value still counts as accepted: the call returns true and the size becomes 1,
  // which is also what is written back.
  EXPECT_TRUE(a.SetProperty(QStringLiteral("ArrowSize"), QStringLiteral("-5")));
  EXPECT_TRUE(a.SetProperty(QStringLiteral("ArrowType"), QStringLiteral("2")));
  // Keys are matched by case; a refused key leaves the type at 2.
  EXPECT_FALSE(a.SetProperty(QStringLiteral("arrowtype"), QStringLiteral("1")));
  EXPECT_EQ(a.GetArrowColor(), clRed);
  EXPECT_EQ(a.GetArrowAlpha(), 100);
  EXPECT_EQ(a.GetArrowSize(), 1);
  EXPECT_EQ(a.GetArrowType(), 2);
  TProjectStream w;
  a.WriteProperties(&w);
  EXPECT_EQ(QString::fromUtf16(static_cast<const char16_t*>(w.Memory()), qsizetype(w.GetSize() / 2)),
            QStringLiteral("ArrowColor=$000000FF\r\nArrowAlpha=100\r\nArrowSize=1\r\nArrowType=2\r\n"));
}

}  // namespace
