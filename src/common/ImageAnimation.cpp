#include "common/ImageAnimation.h"

using namespace Gdiplus;

void TImageAnimation::Init(Gdiplus::Image* image) {
  Image = image;
  FrameCount = 0;
  CurrentFrame = 0;
  TotalTime = 0;
  EndTimes.clear();
  if (image == nullptr) return;
  unsigned dims = image->GetFrameDimensionsCount();
  if (dims == 0) return;
  std::vector<GUID> ids(dims);
  if (image->GetFrameDimensionsList(ids.data(), dims) != Ok) return;
  unsigned count = image->GetFrameCount(&ids[0]);
  if (count <= 1) return;  // a still picture
  unsigned size = image->GetPropertyItemSize(PropertyTagFrameDelay);
  if (size < sizeof(PropertyItem)) return;
  std::vector<uint64_t> buffer((size + 7) / 8);
  auto* item = reinterpret_cast<PropertyItem*>(buffer.data());
  if (image->GetPropertyItem(PropertyTagFrameDelay, size, item) != Ok) return;
  // The delay table must hold one value per frame; a shorter one means a still picture.
  if (item->length < count * 4) return;
  const auto* delays = static_cast<const uint8_t*>(item->value);
  EndTimes.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    uint32_t d = uint32_t(delays[i * 4]) | uint32_t(delays[i * 4 + 1]) << 8 | uint32_t(delays[i * 4 + 2]) << 16 |
                 uint32_t(delays[i * 4 + 3]) << 24;
    if (d < 10) d = 10;  // hundredths of a second; very short delays play as 100 ms
    TotalTime += d * 10;
    EndTimes[i] = TotalTime;
  }
  FrameCount = int(count);
}

bool TImageAnimation::Update(uint32_t t) {
  if (TotalTime == 0) return false;
  uint32_t u = t % TotalTime;
  int i = 0;
  while (i < FrameCount && EndTimes[size_t(i)] < u) ++i;
  if (i >= FrameCount) i = 0;
  if (i == CurrentFrame) return false;
  SelectFrame(i);
  return true;
}

void TImageAnimation::SelectFrame(int index) {
  if (index == CurrentFrame || index < 0 || index >= FrameCount) return;
  if (Image != nullptr) Image->SelectActiveFrame(&FrameDimensionTime, unsigned(index));
  CurrentFrame = index;
}

void TImageAnimation::Free(int flags) {
  // A freed record no longer animates, so a stray Update cannot read the released table.
  FrameCount = 0;
  TotalTime = 0;
  EndTimes.clear();
  EndTimes.shrink_to_fit();
  if (flags & 1) delete this;
}
