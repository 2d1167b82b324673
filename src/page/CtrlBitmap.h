// The picture control: shows a picture from the skin package, a file or another picture, scaled to the
// control or at the size of one of its frames (a picture may hold several frames side by side and one
// above the other).
//
// The sizing arithmetic below is in pixels.
#pragma once

#include "platform/rtl/Types.h"

#include <cstdint>

// One frame of a picture cut into columns × rows (unsigned integer division; a picture narrower than its
// frame count has frames 0 pixels wide).
TSize BitmapFrameSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t columns, uint32_t rows);

// The size a proportional picture control takes for a resize request from (width, height) to
// (newWidth, newHeight): only one side may change, and the other follows the frame's aspect ratio (MulDiv,
// rounded). False when the request is to be ignored (both or neither side change). A frame with no width
// or height has no aspect ratio to keep: the request is then taken as it is.
bool ProportionalResize(const TSize& frame, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight,
                        TSize* result);
