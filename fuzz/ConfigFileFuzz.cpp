// The configuration file reader on arbitrary bytes.
//
// The first byte picks the path: even reads the rest as it stands; odd wraps the rest in a well-formed
// header and zlib body (version from the byte's bits 1-2, count from the next bytes), so that the text of
// the body, and counts that disagree with it, are reached as often as damaged headers.
#include "FuzzSupport.h"

#include "common/ConfigFile.h"
#include "platform/rtl/SysUtils.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> Wrap(uint8_t selector, const uint8_t* data, size_t size) {
  static const char* const kVersions[] = {"2010", "2009", "2004", "2011"};
  uint32_t count = 0;
  if (size >= 4) {
    std::memcpy(&count, data, 4);
    data += 4;
    size -= 4;
  }
  if ((selector & 8) != 0) count = static_cast<uint32_t>((selector & 0x10) != 0 ? size : size / 2);
  uLongf bodySize = compressBound(static_cast<uLong>(size));
  std::vector<uint8_t> body(bodySize);
  if (compress2(body.data(), &bodySize, data, static_cast<uLong>(size), 9) != Z_OK) return {};
  body.resize(bodySize);
  std::vector<uint8_t> out{'Q', 'R', 'M', ' '};
  out.insert(out.end(), kVersions[(selector >> 1) & 3], kVersions[(selector >> 1) & 3] + 4);
  PutLE32(out, count);
  PutLE32(out, static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceMessageBoxes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> bytes;
  if ((data[0] & 1) != 0)
    bytes = Wrap(data[0], data + 1, size - 1);
  else
    bytes.assign(data + 1, data + size);
  auto input = fuzz::StreamOf(bytes.data(), bytes.size());
  TConfigFile config;
  try {
    if (config.ReadConfig(input.get())) {
      // Reading keys back goes through the Name=Value split of every line.
      QString text;
      for (int i = 0; i < config.Count() && i < 16; ++i) config.ReadString(config.Names(i), text);
      TMemoryStream stored;
      config.WriteConfig(&stored);
    }
  } catch (const Exception&) {
  }
  return 0;
}
