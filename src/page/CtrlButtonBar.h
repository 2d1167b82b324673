// The drawn column of picture buttons: lays them out one under the other, routes the mouse to them, keeps
// the toggle buttons of one group exclusive and reports every click through one callback.
#pragma once

#include <cstdint>
#include <vector>

// One button's height and the extra gap below it.
struct TBarSlot {
  int32_t Height = 0;
  int32_t Spacing = 0;
};

// The column's layout from `top`: each button's top, and the column's height, which includes the one-pixel
// gap and the spacing after the last button.
struct TBarLayout {
  std::vector<int32_t> Tops;
  int32_t Height = 0;
};
TBarLayout LayoutButtonColumn(int32_t top, const std::vector<TBarSlot>& slots);
