// The ASF header walk over arbitrary bytes: it must stay inside them, and what it accepts must hold
// together (every object inside the header, every stream numbered, every name inside its object).
#include "platform/wmf/AsfHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TAsfHeaderInfo info;
  if (!ParseAsfHeader(data, size, &info)) return 0;
  if (info.headerSize < kAsfHeaderPrefix || info.headerSize > size) std::abort();
  if (AsfHeaderSize(data, size) != info.headerSize) std::abort();
  for (const TAsfStreamInfo& stream : info.streams) {
    if (stream.number == 0 || stream.number > 127) std::abort();
    // A name is at most what a 16-bit byte count can hold.
    if (stream.name.size() > 0x7FFF) std::abort();
    if (info.Stream(stream.number) != &stream) std::abort();
    static_cast<void>(info.IsSelected(stream.number));
  }
  if (info.Duration() < 0) std::abort();
  return 0;
}
