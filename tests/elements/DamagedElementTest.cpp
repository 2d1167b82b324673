// Elements whose stored placement, sizes and borders lie near the integer limits, as a damaged book gives
// them: their sums overflowed where the elements laid themselves out, painted, hit-tested and followed the
// mouse. Every case must end without an overflow or a hang, and what is worked out stays within the range.
#include "common/CtrlFactory.h"
#include "elements/CtrlDBBlock.h"
#include "elements/CtrlDBGeoPlane.h"
#include "elements/CtrlDBShape.h"
#include "elements/ElementClasses.h"
#include "page/CtrlObject.h"

#include "../page/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

class DamagedElementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitControlResources();
    RegisterElementClasses();
  }

  static std::unique_ptr<TCtrlObject> Make(const QString& className, const QString& body) {
    std::unique_ptr<TBaseObject> object = CreateControlByClassName(className);
    auto* control = dynamic_cast<TCtrlObject*>(object.get());
    if (control == nullptr) return nullptr;
    object.release();
    std::unique_ptr<TCtrlObject> result(control);
    ctrltest::ReadBlockText(control, u'[' + className + QStringLiteral("]\r\n") + body + QStringLiteral("[End]\r\n"));
    return result;
  }

  static void Place(TCtrlObject* control, int left, int top, int width, int height) {
    control->SetLeft(left);
    control->SetTop(top);
    control->SetWidth(width);
    control->SetHeight(height);
  }

  // What a page does with an element: lays it out, paints every layer from two origins, hit-tests it and
  // moves, presses and releases the mouse over its corners and far from it.
  static void Exercise(TCtrlObject* control) {
    ctrltest::Canvas canvas(48, 48);
    control->UpdateLayout(&canvas.Graphics);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{INT_MIN, INT_MAX}, std::pair{INT_MAX, INT_MIN}}) {
      for (uint16_t layer : {clLayerBottom, clLayerMiddle, clLayerTop}) {
        control->PaintControl(&canvas.Graphics, x, y, layer);
        control->PaintControlOffscreen(&canvas.Graphics, x, y, layer);
      }
      control->PaintSelection(&canvas.Graphics, x, y);
    }
    (void)control->GetBoundsRect();
    (void)control->GetUpdateRect();
    const std::pair<int, int> points[] = {
        {control->Left(), control->Top()}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {10, 10}};
    for (const auto& [x, y] : points) {
      (void)control->HitTest(x, y);
      control->MouseMove(x, y);
      for (const auto& [toX, toY] : points) {
        control->MouseDown(x, y);
        control->MouseMove(toX, toY);
        control->MouseUp(toX, toY);
      }
    }
  }
};

TEST_F(DamagedElementTest, ElementsNearTheLimitsLayOutPaintAndFollowTheMouseWithinTheRange) {
  const QString huge = QStringLiteral("BrdSize=2147483647\r\n");
  const QString negative = QStringLiteral("BrdSize=-2147483648\r\n");
  struct Case {
    QString ClassName;
    QString Body;
  };
  std::vector<Case> cases = {
      {"TCtrlDBBlockA", huge + "Text=Uno\r\nOrgPoint=3\r\nBorderSize=-2147483648\r\nShadowSize=2147483647\r\n"},
      {"TCtrlDBBlockA", negative + "OrgPoint=4\r\nBorderSize=2147483647\r\nHotPointX=2147483647\r\n"},
      {"TCtrlDBBlockB", huge + "DstPoint=1\r\nOrgPoint=2\r\nBlockName=x\r\nBorderSize=2147483647\r\n"},
      {"TCtrlDBBlockB", huge + "DstPoint=3\r\nShadowSize=2147483647\r\nBorderSize=-2147483648\r\n"},
      {"TCtrlDBButton", huge},
      {"TCtrlDBCheckBox", huge + "Caption=Sí\r\n"},
      {"TCtrlDBGeoPlane", "Rows=2147483647\r\nCols=2147483647\r\nCellSize=2147483647\r\nPointSize=2147483647\r\n"},
      {"TCtrlDBGeoPlane", "Rows=1000000\r\nCols=1000000\r\nPointSize=-2147483648\r\n"},
      {"TCtrlDBImage", huge},
      {"TCtrlDBPanel", huge + "BorderSize=2147483647\r\n"},
      {"TCtrlDBMetafile", huge},
      {"TCtrlDBQuestion", huge},
  };
  // Every kind of shape, plain and with a gradient, with either border.
  for (int type = 0; type <= 6; ++type)
    for (const QString& border : {huge, negative})
      for (const char* fill : {"0", "1"})
        cases.push_back({"TCtrlDBShape", border + QStringLiteral("ShapeType=%1\r\nVertices=5\r\nFillMode=").arg(type) +
                                             QLatin1String(fill) + "\r\n"});
  for (const auto& c : cases) {
    for (const auto& p : {std::array{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, std::array{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
                          std::array{INT_MAX - 5, 5, 100, 100}, std::array{-10, -10, INT_MAX, 60}}) {
      SCOPED_TRACE(c.ClassName.toStdString() + " at " + std::to_string(p[0]) + "," + std::to_string(p[1]) + " " +
                   c.Body.toStdString());
      std::unique_ptr<TCtrlObject> control = Make(c.ClassName, c.Body);
      ASSERT_NE(control, nullptr);
      Place(control.get(), p[0], p[1], p[2], p[3]);
      Exercise(control.get());
    }
  }
}

// What overflowed gives the result the sums mean, held at the end of the range.
TEST_F(DamagedElementTest, SumsNearTheLimitsEndAtTheLimits) {
  std::unique_ptr<TCtrlObject> block = Make(QStringLiteral("TCtrlDBBlockA"), QStringLiteral("BrdSize=2000000000\r\n"));
  ASSERT_NE(block, nullptr);
  Place(block.get(), 0, 0, 10, 10);
  ctrltest::Canvas canvas(8, 8);
  block->UpdateLayout(&canvas.Graphics);  // room for twice the border
  EXPECT_EQ(block->Width(), INT_MAX);
  EXPECT_EQ(block->Height(), INT_MAX);

  // A caption in a font of the largest stored size measures more than the range holds.
  std::unique_ptr<TCtrlObject> box =
      Make(QStringLiteral("TCtrlDBCheckBox"),
           QStringLiteral("Caption=Hola\r\n[TTextFont]\r\nFace=Arial\r\nSize=2147483647\r\n[End]\r\n"));
  ASSERT_NE(box, nullptr);
  box->UpdateLayout(&canvas.Graphics);
  EXPECT_GT(box->Width(), 0);
  EXPECT_EQ(box->Height(), INT_MAX);

  auto* shape = dynamic_cast<TCtrlDBShape*>(
      Make(QStringLiteral("TCtrlDBShape"), QStringLiteral("ShapeType=6\r\nBrdSize=2147483647\r\n")).release());
  ASSERT_NE(shape, nullptr);
  std::unique_ptr<TCtrlObject> owned(shape);
  Place(shape, INT_MAX - 10, INT_MIN + 10, 100, 100);
  EXPECT_EQ(shape->GetBoundsRect(), (TRect{-10, INT_MIN, INT_MAX, 109}));
}

// A geoboard's grid of any stored size draws what shows of it, as a small grid covering the same area does.
TEST_F(DamagedElementTest, AGeoboardOfAnyStoredSizeDrawsWhatShowsOfItsGrid) {
  const auto painted = [](const QString& size) {
    std::unique_ptr<TCtrlObject> plane =
        Make(QStringLiteral("TCtrlDBGeoPlane"), size + QStringLiteral("DrawGrid=1\r\nDrawPoints=1\r\n"));
    auto canvas = std::make_unique<ctrltest::Canvas>(40, 40);
    plane->UpdateLayout(&canvas->Graphics);
    plane->PaintControl(&canvas->Graphics, 0, 0, clLayerMiddle);
    return std::pair{std::move(canvas), plane->Width()};
  };
  // Four rows and columns of 16 pixels already reach past the picture.
  auto [small, smallWidth] = painted(QStringLiteral("Rows=4\r\nCols=4\r\n"));
  auto [huge, hugeWidth] = painted(QStringLiteral("Rows=2147483647\r\nCols=2147483647\r\n"));
  EXPECT_EQ(hugeWidth, INT_MAX);
  EXPECT_LT(smallWidth, 100);
  int drawn = 0, differ = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      drawn += small->At(x, y) != 0xFFFFFFFFu;
      differ += small->At(x, y) != huge->At(x, y);
    }
  EXPECT_GT(drawn, 100);
  EXPECT_EQ(differ, 0);
}

}  // namespace
