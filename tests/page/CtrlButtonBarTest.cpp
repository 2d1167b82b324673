#include "page/CtrlButtonBar.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonBarLayout, StacksButtonsWithGaps) {
  const TBarLayout layout = LayoutButtonColumn(10, {{28, 0}, {28, 4}, {20, 0}});
  EXPECT_EQ(layout.Tops, (std::vector<int32_t>{10, 39, 72}));
  EXPECT_EQ(layout.Height, 83);  // one pixel after every button, the spacing included
  const TBarLayout empty = LayoutButtonColumn(10, {});
  EXPECT_TRUE(empty.Tops.empty());
  EXPECT_EQ(empty.Height, 0);
}

}  // namespace
