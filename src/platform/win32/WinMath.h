// Integer helpers of the window layer that drawing code relies on for its sizes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <limits>

// (number × numerator) / denominator with a 64-bit intermediate, rounded half away from zero, as the window
// layer has always done it. A zero denominator, or a result that does not fit 32 bits, gives -1: callers
// that size things with it must be ready for that value.
inline int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator) {
  if (denominator == 0) return -1;
  const int64_t product = int64_t(number) * int64_t(numerator);
  const int64_t d = denominator;
  const bool negative = (product < 0) != (d < 0);
  const int64_t absProduct = product < 0 ? -product : product;
  const int64_t absD = d < 0 ? -d : d;
  const int64_t magnitude = (absProduct + absD / 2) / absD;
  const int64_t result = negative ? -magnitude : magnitude;
  if (result > std::numeric_limits<int32_t>::max() || result < std::numeric_limits<int32_t>::min()) return -1;
  return int32_t(result);
}
