#include "page/CtrlListBox.h"

#include <gtest/gtest.h>

namespace {

TEST(ListBoxRows, RowAtPoint) {
  // A list at (10, 20), 100 wide, border 1, rows 18 high, scrolled to row 2, five rows.
  const TListRows rows{10, 20, 100, 1, 18, 2, 5};
  struct Case {
    int x, y, row;
  };
  const Case cases[] = {
      {11, 21, 2},   // first visible row
      {50, 38, 2},   // last pixel of it
      {50, 39, 3},
      {50, 74, 4},   // last row
      {50, 75, -1},  // below the last row: not taken
      {10, 30, -1},  // on the left border
      {108, 30, 2},  // last pixel inside the right border
      {109, 30, -1},
      {50, 2, -1},   // more than a row above the list
  };
  for (const Case& c : cases) EXPECT_EQ(ListRowAt(rows, c.x, c.y), c.row) << c.x << "," << c.y;

  // Before the first paint the row height is 0: no row, and no division by it.
  TListRows unpainted = rows;
  unpainted.ItemHeight = 0;
  EXPECT_EQ(ListRowAt(unpainted, 50, 30), -1);
}

TEST(ListBoxRows, SelectionScrollsIntoView) {
  struct Case {
    int index, top, page, newTop;
  };
  const Case cases[] = {
      {5, 0, 3, 3},  // below the page: scrolled down until it is the last visible row
      {1, 3, 3, 1},  // above: scrolled up to it
      {4, 3, 3, 3},  // visible: unchanged
      {-1, 2, 3, 0},  // nothing selected
      {6, 0, 0, 6},  // page size not known yet: shown as the only row, not scrolled past
  };
  for (const Case& c : cases) EXPECT_EQ(ListTopIndexFor(c.index, c.top, c.page), c.newTop) << c.index;
  EXPECT_EQ(ClampListIndex(7, 5), 4);
  EXPECT_EQ(ClampListIndex(-3, 5), -1);
  EXPECT_EQ(ClampListIndex(0, 0), -1);
}

}  // namespace
