// Shapes read from the book's property blocks, laid out and painted by their block.
#include "common/ListObject.h"
#include "elements/CtrlDBShape.h"
#include "page/BookBlock.h"
#include "page/CtrlCommon.h"
#include "page/DrawArrow.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"

#include "PictureBookTest.h"
#include "platform/gdiplus/PixelCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using pixelcheck::Near;

class ShapeElements : public picturebook::TBookTest {
 protected:
  void SetUp() override {
    TBookTest::SetUp();
    block.LoadFromDatabase(61);
    ASSERT_EQ(block.Count(), 12);
  }
  TCtrlDBShape* Shape(int index) { return dynamic_cast<TCtrlDBShape*>(block.GetItem(index)); }
  // The block painted on white, every pass.
  std::unique_ptr<Gdiplus::Bitmap> Painted() {
    auto bmp = std::make_unique<Gdiplus::Bitmap>(400, 320, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(bmp.get());
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    block.Paint(&g, 0, 0);
    return bmp;
  }

  TBloque block;
};

struct Probe {
  int x, y;
  uint32_t rgb;
  int tolerance = 0;
};

struct ShapeCase {
  const char* name;
  int index;
  int width, height;  // laid out
  std::vector<Probe> probes;
};

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

const ShapeCase kShapes[] = {
    // Placed 40 x 40 with a 2-pixel pen: 40 x 2, the line drawn through y1 + 1.
    {"horizontal line", 0, 40, 2, {{30, 10, kBlack}, {30, 11, kBlack}, {30, 12, kWhite}, {30, 9, kWhite}}},
    // Placed 30 x 1 with a 3-pixel pen: 3 x 30.
    {"vertical line", 1, 3, 30, {{60, 25, kBlack}, {62, 25, kBlack}, {64, 25, kWhite}, {61, 45, kWhite}}},
    // Flipped horizontally: from the top-right corner to the bottom-left one.
    {"flipped diagonal", 2, 40, 40, {{120, 30, kBlack}, {103, 13, kWhite}, {137, 47, kWhite}}},
    {"hexagon", 3, 100, 100, {{200, 60, kGreen}, {200, 15, kGreen}, {152, 15, kWhite}}},
    // No fill: the inset border alone.
    {"fill mode 2", 4, 60, 40, {{40, 140, kWhite}, {11, 140, kBlack}, {68, 140, kBlack}}},
    // Horizontal gradient from red to blue.
    {"gradient ends", 5, 100, 40, {{100, 140, kRed, 24}, {199, 140, kBlue, 24}}},
    // An older block's LineInvert flips it although the placement does not.
    {"line invert", 7, 40, 40, {{280, 30, kBlack}, {263, 13, kWhite}}},
    // Fewer than three corners: no polygon at all.
    {"two vertices", 8, 60, 60, {{40, 280, kWhite}, {40, 251, kWhite}}},
    // 20000 corners are refused: the triangle of the default 3 stays.
    {"too many vertices", 9, 60, 60, {{130, 285, kGreen}, {102, 252, kWhite}}},
    // A direction outside 0..3 is the vertical gradient.
    {"gradient direction 9", 10, 60, 40, {{230, 250, kRed, 24}, {230, 289, kBlue, 24}}},
    // Flipped both ways, a rectangle still fills its own box.
    {"flipped rectangle", 11, 40, 40, {{320, 170, kBlue}, {301, 151, kBlue}, {298, 170, kWhite}, {342, 170, kWhite}}},
};

TEST_F(ShapeElements, EachTypeLaysOutAndPaintsItsShape) {
  std::unique_ptr<Gdiplus::Bitmap> bmp = Painted();
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.name);
    TCtrlDBShape* shape = Shape(c.index);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->Width(), c.width);
    EXPECT_EQ(shape->Height(), c.height);
    for (const Probe& p : c.probes) EXPECT_TRUE(Near(*bmp, p.x, p.y, p.rgb, p.tolerance)) << p.x << "," << p.y;
  }
}

TEST_F(ShapeElements, HexagonCornersStartAtTheTopAndGoClockwise) {
  TCtrlDBShape* hexagon = Shape(3);
  ASSERT_NE(hexagon, nullptr);
  hexagon->UpdateLayoutNow();
  ASSERT_EQ(hexagon->Vertices().size(), 6u);
  EXPECT_NEAR(hexagon->Vertices()[0].X, 200, 0.01);
  EXPECT_NEAR(hexagon->Vertices()[0].Y, 10, 0.01);
  EXPECT_NEAR(hexagon->Vertices()[1].X, 200 + 50 * std::sin(std::numbers::pi / 3), 0.01);
  EXPECT_NEAR(hexagon->Vertices()[3].X, 200, 0.01);
  EXPECT_NEAR(hexagon->Vertices()[3].Y, 110, 0.01);
  EXPECT_EQ(Shape(8)->GetVertices(), 2);
  EXPECT_TRUE(Shape(8)->Vertices().empty());
  EXPECT_EQ(Shape(9)->GetVertices(), 3);
  EXPECT_EQ(Shape(10)->GradientMode(), Gdiplus::LinearGradientModeVertical);
  EXPECT_TRUE(Shape(7)->GetLineInvert());
  EXPECT_TRUE(Shape(7)->HorzFlip());
}

int Count(Gdiplus::Bitmap& bmp, uint32_t rgb, int tolerance) {
  int n = 0;
  for (int y = 180; y < 230; ++y)
    for (int x = 0; x < 140; ++x) n += Near(bmp, x, y, rgb, tolerance) ? 1 : 0;
  return n;
}

TEST_F(ShapeElements, ArrowPaintsItsShadowInTheFirstPassAndItsBodyInTheLast) {
  TCtrlDBShape* arrow = Shape(6);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(arrow->LayerMask(), clLayerBottom | clLayerMiddle | clLayerTop);
  // The head reaches beyond the box: the page extent counts BrdSize round it.
  EXPECT_EQ(arrow->GetBoundsRect(), (TRect{16, 196, 124, 204}));

  const auto pass = [&](uint16_t layer) {
    auto bmp = std::make_unique<Gdiplus::Bitmap>(400, 320, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics g(bmp.get());
    g.Clear(Gdiplus::Color(0xFFFFFFFF));
    arrow->PaintControl(&g, 0, 0, layer);
    return bmp;
  };
  std::unique_ptr<Gdiplus::Bitmap> shadow = pass(clLayerBottom), middle = pass(clLayerMiddle), body = pass(clLayerTop);
  EXPECT_GT(Count(*shadow, kBlack, 10), 50);
  EXPECT_EQ(Count(*shadow, kRed, 10), 0);
  EXPECT_EQ(Count(*middle, kBlack, 10) + Count(*middle, kRed, 10), 0);
  EXPECT_GT(Count(*body, kRed, 10), 50);
  // The shadow lies 6 pixels down and right of the body.
  EXPECT_TRUE(Near(*shadow, 70, 206, kBlack, 10));
  EXPECT_TRUE(Near(*body, 70, 200, kRed, 10));
  EXPECT_TRUE(Near(*body, 70, 206, kWhite, 10));
  ASSERT_NE(arrow->Arrow(), nullptr);
  EXPECT_EQ(arrow->Arrow()->GetArrowSize(), 4);
}

TEST_F(ShapeElements, BlockWritesItsKeysInOrderAndReadsThemBack) {
  TCtrlDBShape* shape = Shape(5);
  TProjectStream writer;
  shape->WriteBlock(&writer);
  const QString text(static_cast<const QChar*>(writer.Memory()), qsizetype(writer.GetSize() / 2));
  const QStringList order = {"ShapeType=", "FillMode=", "BorderColor=", "ShadowColor=", "ShadowSize=", "ShadowAlpha=",
                             "GradColor1=", "GradColor2=", "GradDirect=", "Angle=", "Vertices=", "BorderAlpha=",
                             "GradAlpha1=", "GradAlpha2=", "LineCapIni=", "LineCapEnd=", "AntiAlias=", "GammaCorrect=",
                             "ArrowType="};
  qsizetype at = 0;
  for (const QString& key : order) {
    const qsizetype found = text.indexOf(QStringLiteral("\r\n   ") + key, at);
    ASSERT_GE(found, 0) << key.toStdString();
    at = found;
  }
  EXPECT_LT(text.indexOf(u"BrdSize="), text.indexOf(u"ShapeType="));  // the base keys first
  EXPECT_EQ(text.indexOf(u"LineInvert"), -1);
  EXPECT_TRUE(text.contains(u"GradColor2=$00FF0000"));
}

}  // namespace
