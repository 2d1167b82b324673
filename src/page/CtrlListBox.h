// The drawn single-selection list of text rows, with a hot row, keys, double click, a replaceable row
// painter and its own vertical scroll bar to its right.
//
// The row arithmetic below is in the list's container coordinates.
#pragma once

#include <cstdint>

// The geometry the row arithmetic needs: the list's rectangle, its border, the row height from the last
// paint (0 before it), the first visible row and the row count.
struct TListRows {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t BrdSize = 0;
  int32_t ItemHeight = 0;
  int32_t TopIndex = 0;
  int32_t Count = 0;
};

// The row under a point, or -1: left of the rows, right of them, a row or more above the first, or below the
// last (the row is found by integer division toward zero, so the strip just above the first row counts as
// that row). Before the first paint the row height is unknown and no point lies on a row.
int32_t ListRowAt(const TListRows& rows, int32_t x, int32_t y);
// A selection clamped to -1 ... count - 1.
int32_t ClampListIndex(int32_t index, int32_t count);
// The first visible row after selecting `index`: scrolled up to it, or down just far enough to show it
// among `pageSize` rows (one row when the page size is not known yet), never below 0.
int32_t ListTopIndexFor(int32_t index, int32_t topIndex, int32_t pageSize);
