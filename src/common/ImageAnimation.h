// The frame timing of an animated picture.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

#include <cstdint>
#include <vector>

// The frame timing of an animated picture (a GIF): reads the frame count and delays once, and for any
// time since the animation started selects the frame that should show. The picture is not owned and
// must outlive the record; call Free before replacing it.
struct TImageAnimation {
  Gdiplus::Image* Image = nullptr;
  int FrameCount = 0;     // 0 when the picture does not animate
  int CurrentFrame = 0;
  uint32_t TotalTime = 0;  // one loop, milliseconds
  std::vector<uint32_t> EndTimes;  // cumulative end time of each frame, milliseconds

  void Init(Gdiplus::Image* image);
  // Selects the frame for time t (milliseconds since the start; the animation loops for ever). True
  // when another frame was selected.
  bool Update(uint32_t t);
  // Makes the frame the picture's active one; ignored for the current frame and out-of-range indexes.
  void SelectFrame(int index);
  // Forgets the delay table. Flag bit 1 also deletes the record itself, for records made with new.
  void Free(int flags);
};
