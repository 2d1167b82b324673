#include "page/CtrlTrackBar.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

TEST(TrackBarArithmetic, ThumbOffset) {
  struct Case {
    int64_t position, maximum;
    int32_t track;
    int32_t offset;
  };
  const Case cases[] = {
      {50, 100, 200, 100},
      {0, 100, 200, 0},
      {100, 100, 200, 200},
      {150, 100, 200, 200},  // beyond the range: the thumb stays at the track's end
      {-5, 100, 200, 0},
      {7, 0, 200, 0},  // empty range
      {int64_t(1) << 62, int64_t(1) << 62, 1000, 1000},  // the product needs more than 64 bits
      {kMax64 / 2, kMax64, 1920, 959},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrackThumbOffset(c.position, 0, c.maximum, c.track), c.offset)
        << c.position << " of " << c.maximum << " on " << c.track;
}

TEST(TrackBarArithmetic, PositionsFromPixels) {
  // A press at x 145 on a bar at Left 40 whose thumb glyph is 10 wide: the thumb's centre goes under it.
  EXPECT_EQ(ClampTrackPosition(TrackPositionAt(145 - 40 - 5, 0, 100, 200), 0, 100), 50);
  // Left of the track start: negative, clamped to the minimum.
  EXPECT_EQ(TrackPositionAt(30 - 40 - 5, 0, 100, 200), -7);
  EXPECT_EQ(ClampTrackPosition(-7, 0, 100), 0);
  // A drag of 20 pixels from a press at 30 on a 200-pixel track over 0..1000.
  EXPECT_EQ(30 + TrackPositionAt(20, 0, 1000, 200), 130);
  // Truncated toward zero both ways.
  EXPECT_EQ(TrackPositionAt(3, 0, 100, 200), 1);
  EXPECT_EQ(TrackPositionAt(-3, 0, 100, 200), -1);
  // Without a track nothing moves; an empty range always gives 0.
  EXPECT_EQ(TrackPositionAt(50, 0, 100, 0), 0);
  EXPECT_EQ(TrackPositionAt(50, 0, 100, -4), 0);
  EXPECT_EQ(TrackPositionAt(50, 0, 0, 200), 0);
  // Media positions in fine time units: a full track covers the whole 64-bit range without overflow.
  EXPECT_EQ(TrackPositionAt(200, 0, kMax64, 200), kMax64);
  EXPECT_EQ(TrackPositionAt(100, 0, int64_t(36000) * 10000000, 200), int64_t(18000) * 10000000);
}

TEST(TrackBarArithmetic, ClampAndGlyphs) {
  EXPECT_EQ(ClampTrackPosition(150, 0, 100), 100);
  EXPECT_EQ(ClampTrackPosition(-5, 0, 100), 0);
  EXPECT_EQ(ClampTrackPosition(5, 0, -10), 0);  // an inverted range keeps the minimum
  EXPECT_EQ(TrackMulDiv(kMax64, 4, 2), kMax64);  // saturates
  EXPECT_EQ(TrackMulDiv(-kMax64, 4, 2), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(TrackGlyphCount(0), 1u);
  EXPECT_EQ(TrackGlyphCount(3), 3u);
}

}  // namespace
