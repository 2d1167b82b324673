#include "page/CtrlButtonBar.h"

TBarLayout LayoutButtonColumn(int32_t top, const std::vector<TBarSlot>& slots) {
  TBarLayout layout;
  int32_t y = top;
  for (const TBarSlot& slot : slots) {
    layout.Tops.push_back(y);
    y += slot.Height + slot.Spacing + 1;
  }
  layout.Height = y - top;
  return layout;
}
