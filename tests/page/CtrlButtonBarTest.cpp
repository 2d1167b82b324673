/*
 * Drives a column of buttons with mouse coordinates and checks where the buttons land, which
 * commands they send and whose hint is shown. The column arithmetic is first tested alone, then
 * through a bar whose buttons take their pictures from a small skin built in the fixture. Buttons
 * must be added and spaced before the layout runs, because the tests click at the positions it
 * computes.
 */
#include "page/CtrlButtonBar.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonBarLayout, StacksButtonsWithGaps) {
  // Each pair is a height and the extra space after it. The second top is 10 + 28 + 1 = 39, the
  // third 39 + 28 + 4 + 1 = 72. The column ends at 72 + 20 + 1 = 93, and less the start at 10 that
  // makes 83.
  const TBarLayout layout = LayoutButtonColumn(10, {{28, 0}, {28, 4}, {20, 0}});
  EXPECT_EQ(layout.Tops, (std::vector<int32_t>{10, 39, 72}));
  EXPECT_EQ(layout.Height, 83);  // one pixel after every button, the spacing included
  const TBarLayout empty = LayoutButtonColumn(10, {});
  EXPECT_TRUE(empty.Tops.empty());
  EXPECT_EQ(empty.Height, 0);
}

}  // namespace

namespace {

// A column at (5, 7) of two push buttons (12 x 10 frames) and two toggle buttons of group 1 (16 x 6).
struct BarFixture : ::testing::Test {
  BarFixture() {
    InitControlResources();
    auto a = ctrltest::Bands(10, {{48, 0xFFFF0000}}, true);
    auto b = ctrltest::Bands(6, {{64, 0xFF0000FF}}, true);
    package.Add(QStringLiteral("A.png"), a.get());
    package.Add(QStringLiteral("B.png"), b.get());
    skin = package.Open();
    scope = std::make_unique<ctrltest::SkinScope>(skin.get());
    bar.SetLeft(5);
    bar.SetTop(7);
    bar.AddButton(100, bkPush, QStringLiteral("A.png"), 0);
    bar.AddButton(101, bkPush, QStringLiteral("A.png"), 0);
    // Applies to the button added just before, so its place between the AddButton calls matters:
    // the third button starts at 18 + 10 + 4 + 1 = 33.
    bar.SetLastButtonSpacing(4);
    bar.AddButton(105, bkToggle, QStringLiteral("B.png"), 1);
    bar.AddButton(106, bkToggle, QStringLiteral("B.png"), 1);
    bar.SetOnButtonClick([this](TCtrlButton*, int32_t action, TCtrlButton*, int32_t value) {
      clicks.push_back({action, value});
    });
    bar.UpdateLayoutNow();
  }
  ~BarFixture() override {
    scope.reset();  // the test's package, given back before the shut-down frees the installed one
    FreeControlResources();
  }
  void Click(int x, int y) {
    bar.MouseMove(x, y);
    bar.MouseDown(x, y);
    bar.MouseUp(x, y);
  }
  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> skin;
  std::unique_ptr<ctrltest::SkinScope> scope;
  TCtrlButtonBar bar;
  std::vector<std::pair<int32_t, int32_t>> clicks;
};

TEST_F(BarFixture, LayoutStacksTheButtons) {
  EXPECT_EQ(bar.Width(), 16);
  // 10 + 1, 10 + 4 + 1, 6 + 1, 6 + 1
  EXPECT_EQ(bar.Height(), 40);
  const int tops[] = {7, 18, 33, 40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bar.Button(i)->Left(), 5);
    EXPECT_EQ(bar.Button(i)->Top(), tops[i]) << i;
  }
  bar.Resize(100, 100);  // ignored
  EXPECT_EQ(bar.Width(), 16);
  EXPECT_EQ(bar.FindButton(105), bar.Button(2));
  EXPECT_EQ(bar.FindButton(999), nullptr);
}

TEST_F(BarFixture, GroupedTogglesExcludeEachOther) {
  Click(8, 35);  // toggle 105
  EXPECT_TRUE(bar.Button(2)->Down());
  Click(8, 42);  // toggle 106 releases 105
  EXPECT_TRUE(bar.Button(3)->Down());
  EXPECT_FALSE(bar.Button(2)->Down());
  Click(8, 42);  // clicked again: stays down, and sends again
  EXPECT_TRUE(bar.Button(3)->Down());
  Click(8, 9);  // a push button leaves the group alone
  EXPECT_TRUE(bar.Button(3)->Down());
  // The repeated 106 shows that a grouped toggle which stays down still sends its command.
  EXPECT_EQ(clicks, (std::vector<std::pair<int32_t, int32_t>>{{105, 0}, {106, 0}, {106, 0}, {100, 0}}));
  EXPECT_FALSE(bar.IsButtonPressed());
  bar.MouseMove(8, 9);
  bar.MouseDown(8, 9);
  EXPECT_TRUE(bar.IsButtonPressed());
  bar.MouseUp(8, 9);
}

TEST_F(BarFixture, HintOfTheHoveredButton) {
  bar.Button(1)->SetHint(QStringLiteral("Imprimir"));
  EXPECT_FALSE(bar.GetShowHint());
  bar.MouseMove(8, 20);
  EXPECT_EQ(bar.GetHint(), QStringLiteral("Imprimir"));
  EXPECT_TRUE(bar.GetShowHint());
  // The bar's own text wins over the hint of the button under the mouse.
  bar.SetHint(QStringLiteral("Herramientas"));
  EXPECT_EQ(bar.GetHint(), QStringLiteral("Herramientas"));
}

TEST(ButtonBarEmpty, EndsAtOnePixel) {
  TCtrlButtonBar bar;
  // With no button to space, the call must leave the layout as it is.
  bar.SetLastButtonSpacing(4);
  EXPECT_EQ(bar.FindButton(0), nullptr);
  bar.UpdateLayoutNow();
  EXPECT_EQ(bar.Width(), 1);
  EXPECT_EQ(bar.Height(), 1);
}

}  // namespace
