/*
 * Scrambles content and reads it back, using a word rotation for the first block and a
 * hash-derived XOR for the rest. Both directions hash the plain block: the writer before rotating
 * it, the reader after rotating it back. The reader's Prepare fills the buffer and value that the
 * base class's Read then works from.
 */
#include "common/DecCrcStream.h"

#include <algorithm>
#include <array>

namespace {

const std::array<uint32_t, 256>& HashTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      // One step per bit, lowest first. Entry 128 shifts down to 1 in seven steps, and the eighth
      // gives the polynomial itself, 0x82F63B78.
      for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ kScramblePolynomial : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

// Assembles the bytes explicitly, so the stored format does not depend on the machine's byte order
// or on alignment.
uint32_t LoadWord(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreWord(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
  p[2] = static_cast<uint8_t>(w >> 16);
  p[3] = static_cast<uint8_t>(w >> 24);
}

// n must stay between 1 and 31, since shifting a 32-bit word by 32 is undefined.
constexpr uint32_t RotateLeft(uint32_t w, unsigned n) { return (w << n) | (w >> (32 - n)); }
constexpr uint32_t RotateRight(uint32_t w, unsigned n) { return (w >> n) | (w << (32 - n)); }

}  // namespace

uint32_t ScrambleHash(const uint8_t* data, size_t size) {
  const auto& table = HashTable();
  uint32_t crc = kScrambleHashStart;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ kScrambleHashEnd;
}

void ScrambleContent(uint8_t* data, size_t size) {
  const size_t block = std::min<size_t>(size, kScrambleBlockSize);
  const uint32_t value = ScrambleHash(data, block);
  // One to three bytes left at the end of a short block stay as they are: a 10-byte file has two
  // words rotated and its last two bytes unchanged.
  for (size_t i = 0; i + 4 <= block; i += 4) StoreWord(data + i, RotateLeft(LoadWord(data + i), kScrambleRotation));
  for (size_t p = block; p < size; ++p) data[p] ^= static_cast<uint8_t>(value >> (8 * (p & 3)));
}

QByteArray ScrambleContent(QByteArray plain) {
  ScrambleContent(reinterpret_cast<uint8_t*>(plain.data()), static_cast<size_t>(plain.size()));
  return plain;
}

// The base is initialised before the member, so it takes the raw pointer before ownership moves.
TCrcStream::TCrcStream(std::unique_ptr<TStream> inner) : TDecBaseStream(inner.get()), FOwnedInner(std::move(inner)) {}

TCrcStream::~TCrcStream() = default;

int TCrcStream::Prepare() {
  Inner->SetPosition(0);
  // Keep reading until the block is full or the stream ends: a stream that delivers in pieces must still
  // buffer the whole block, or the bytes after the pieces would be XORed where they were rotated.
  int count = 0;
  while (count < kBufferSize) {
    const int64_t n = Inner->Read(Buffer + count, kBufferSize - count);
    if (n <= 0) break;
    count += static_cast<int>(n);
  }
  BufferedCount = count;
  for (int i = 0; i + 4 <= count; i += 4) StoreWord(Buffer + i, RotateRight(LoadWord(Buffer + i), kScrambleRotation));
  Value = ScrambleHash(Buffer, static_cast<size_t>(count));
  Prepared = true;
  return BufferedCount;
}

std::unique_ptr<TStream> WrapContentStream(std::unique_ptr<TStream> stream, int contentKind) {
  if (stream == nullptr) return nullptr;
  if (contentKind == kContentKindScrambled) return std::make_unique<TCrcStream>(std::move(stream));
  return stream;
}

std::unique_ptr<TStream> OpenContentFile(const QString& path, int contentKind) {
  if (!FileExists(path)) return nullptr;
  return WrapContentStream(std::make_unique<TFileStream>(path, fmOpenRead | fmShareDenyWrite), contentKind);
}
