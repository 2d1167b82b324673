#include "page/CtrlTrackBar.h"

#include <limits>

namespace {
__extension__ using TInt128 = __int128;
}

int64_t TrackMulDiv(int64_t a, int64_t b, int64_t c) {
  const TInt128 q = TInt128(a) * TInt128(b) / TInt128(c);
  if (q > TInt128(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
  if (q < TInt128(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
  return int64_t(q);
}

int64_t ClampTrackPosition(int64_t position, int64_t minimum, int64_t maximum) {
  if (position > maximum) position = maximum;
  if (position < minimum) position = minimum;
  return position;
}

int32_t TrackThumbOffset(int64_t position, int64_t minimum, int64_t maximum, int32_t trackLength) {
  if (maximum <= minimum) return 0;
  const int64_t p = ClampTrackPosition(position, minimum, maximum);
  return int32_t(TrackMulDiv(p - minimum, trackLength, maximum - minimum));
}

int64_t TrackPositionAt(int64_t distance, int64_t minimum, int64_t maximum, int32_t trackLength) {
  if (trackLength <= 0) return 0;
  return TrackMulDiv(distance, maximum - minimum, trackLength);
}

uint32_t TrackGlyphCount(uint32_t numGlyphs) {
  return numGlyphs == 0 ? 1 : numGlyphs;
}
