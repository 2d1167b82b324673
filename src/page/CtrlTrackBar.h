// The skinned slider: a track picture (whole, or two caps and a stretched middle) and a thumb taken from a
// strip of state pictures (normal, hot, pressed; the last one is the disabled look).
//
// Its position is a 64-bit integer so that media positions in fine time units fit; the arithmetic below
// works in 64 bits with a 128-bit product, so no position, range or pixel count overflows it.
// Pixels are the bar's own container coordinates.
#pragma once

#include <cstdint>

// a × b / c truncated toward zero, through a 128-bit product; the result saturates to the 64-bit range.
// c must not be 0.
int64_t TrackMulDiv(int64_t a, int64_t b, int64_t c);
// The position within [minimum, maximum]; the minimum wins when the range is empty or inverted.
int64_t ClampTrackPosition(int64_t position, int64_t minimum, int64_t maximum);
// Pixels from the track start to the thumb: 0 for an empty range; a position outside the range counts as
// its nearer end, so the thumb never leaves the track.
int32_t TrackThumbOffset(int64_t position, int64_t minimum, int64_t maximum, int32_t trackLength);
// The position for a distance in pixels along the track (before clamping); 0 without a track.
int64_t TrackPositionAt(int64_t distance, int64_t minimum, int64_t maximum, int32_t trackLength);
// The number of state pictures the thumb strip is cut into: NumGlyphs, at least 1.
uint32_t TrackGlyphCount(uint32_t numGlyphs);
