#include "common/DBaseStream.h"

#include "common/ResStrings.h"
#include "common/Utils.h"

#include <algorithm>
#include <cstring>

TDecBaseStream::TDecBaseStream(TStream* inner) : Inner(inner) {}

TDecBaseStream::~TDecBaseStream() = default;

namespace {

// XORs bytes that lie at stream positions position, position + 1, ... with byte (position mod 4) of the
// value; whole words at once where they fit.
void XorWithValue(uint8_t* data, int64_t count, int64_t position, uint32_t value) {
  uint8_t key[4];
  for (int k = 0; k < 4; ++k) key[k] = static_cast<uint8_t>(value >> (8 * ((position + k) & 3)));
  uint32_t keyWord;
  std::memcpy(&keyWord, key, 4);
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint32_t word;
    std::memcpy(&word, data + i, 4);
    word ^= keyWord;
    std::memcpy(data + i, &word, 4);
  }
  for (; i < count; ++i) data[i] ^= key[i & 3];
}

}  // namespace

int64_t TDecBaseStream::Read(void* buffer, int64_t count) {
  if (Inner == nullptr || count <= 0) return 0;
  int64_t p = GetPosition();
  if (p < 0 || p >= GetSize()) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t delivered = 0;
  try {
    if (!Prepared) Prepare();
    if (p < BufferedCount) {
      const int64_t n = std::min<int64_t>(count, BufferedCount - p);
      std::memcpy(out, Buffer + p, static_cast<size_t>(n));
      p += n;
      out += n;
      count -= n;
      delivered += n;
    }
    SetPosition(p);
    if (count > 0) {
      const int64_t n = Inner->Read(out, count);
      if (n > 0) {
        XorWithValue(out, n, p, Value);
        delivered += n;
      }
    }
  } catch (const Exception& e) {
    ShowMessageBoxResCaption(e.Message(), SResError, MB_ICONERROR);
  }
  return delivered;
}

int64_t TDecBaseStream::Write(const void*, int64_t) { return 0; }

int64_t TDecBaseStream::Seek(int64_t offset, TSeekOrigin origin) {
  return Inner == nullptr ? 0 : Inner->Seek(offset, origin);
}

int64_t TDecBaseStream::GetSize() { return Inner == nullptr ? 0 : Inner->GetSize(); }

int TDecBaseStream::Prepare() {
  Prepared = true;
  return 0;
}
