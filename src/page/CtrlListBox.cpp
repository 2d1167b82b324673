#include "page/CtrlListBox.h"

int32_t ListRowAt(const TListRows& rows, int32_t x, int32_t y) {
  if (rows.ItemHeight <= 0) return -1;
  // Integer division toward zero: a point on the border just above the first row counts as that row.
  const int32_t row = (y - rows.BrdSize - rows.Top) / rows.ItemHeight;
  const int32_t inner = x - (rows.Left + rows.BrdSize);
  if (inner < 0 || inner >= rows.Width - 2 * rows.BrdSize || row < 0) return -1;
  const int64_t index = int64_t(row) + rows.TopIndex;
  return index < rows.Count ? int32_t(index) : -1;
}

int32_t ClampListIndex(int32_t index, int32_t count) {
  if (index > count - 1) index = count - 1;
  if (index < -1) index = -1;
  return index;
}

int32_t ListTopIndexFor(int32_t index, int32_t topIndex, int32_t pageSize) {
  if (index < topIndex) topIndex = index;
  if (topIndex < 0) topIndex = 0;
  if (pageSize < 1) pageSize = 1;
  if (topIndex < index - pageSize + 1) topIndex = index - pageSize + 1;
  return topIndex;
}
