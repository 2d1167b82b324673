#include "platform/rtl/ZLib.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

constexpr int64_t kChunk = 64 * 1024;
constexpr int64_t kFirstRoom = 64 * 1024 * 1024;

QString ZMessage(const z_stream& z, int code) {
  if (z.msg != nullptr) return QString::fromLatin1(z.msg);
  return QStringLiteral("zlib error %1").arg(code);
}

// A buffer the compressed data is read into (not zero-filled: only what a read delivered is used).
class TChunk {
 public:
  explicit TChunk(int64_t size) : FData(size > 0 ? new uint8_t[static_cast<size_t>(size)] : nullptr), FSize(size) {}
  uint8_t* data() { return FData.get(); }
  int64_t size() const { return FSize; }

 private:
  std::unique_ptr<uint8_t[]> FData;
  int64_t FSize;
};

// Once the wanted bytes are out, reads on to the end of the compressed stream when it ends right there, so
// that a damaged checksum is still noticed. Data beyond the wanted bytes is not damage: it is left unread.
void FinishStream(z_stream& z, TStream* source, TChunk& in, bool sourceDone) {
  uint8_t scratch[16];
  for (;;) {
    if (z.avail_in == 0) {
      if (sourceDone) return;
      const int64_t n = source->Read(in.data(), in.size());
      if (n <= 0) return;
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = scratch;
    z.avail_out = sizeof scratch;
    const int rc = inflate(&z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      if (z.avail_out != sizeof scratch) return;  // more text than wanted
      source->Seek(-static_cast<int64_t>(z.avail_in), soCurrent);
      return;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZDecompressionError(ZMessage(z, rc));
    if (z.avail_out != sizeof scratch) return;  // more text than wanted
  }
}

}  // namespace

int64_t ZCompressToStream(const void* data, int64_t size, TStream* target, int level) {
  z_stream z{};
  int rc = deflateInit(&z, std::clamp(level, 0, 9));
  if (rc != Z_OK) throw EZCompressionError(ZMessage(z, rc));
  std::vector<uint8_t> out(static_cast<size_t>(kChunk));
  const auto* in = static_cast<const uint8_t*>(data);
  int64_t left = size;
  int64_t written = 0;
  try {
    int flush = Z_NO_FLUSH;
    do {
      // zlib counts in 32 bits: feed the input in pieces.
      if (z.avail_in == 0 && left > 0) {
        const auto n = static_cast<uInt>(std::min<int64_t>(left, 1 << 30));
        z.next_in = const_cast<Bytef*>(in);
        z.avail_in = n;
        in += n;
        left -= n;
      }
      flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) throw EZCompressionError(ZMessage(z, rc));
      const int64_t produced = static_cast<int64_t>(out.size()) - z.avail_out;
      target->WriteBuffer(out.data(), produced);
      written += produced;
    } while (rc != Z_STREAM_END);
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  deflateEnd(&z);
  return written;
}

int64_t ZDecompressFromStream(TStream* source, TMemoryStream* target, int64_t limit) {
  if (limit <= 0) return 0;
  z_stream z{};
  int rc = inflateInit(&z);
  if (rc != Z_OK) throw EZDecompressionError(ZMessage(z, rc));
  // A plain memory source is inflated where it lies; any other (one that reads its own way too) is read
  // in chunks.
  TMemoryStream* memory =
      typeid(*source) == typeid(TMemoryStream) && source != target ? static_cast<TMemoryStream*>(source) : nullptr;
  if (target->GetPosition() > target->GetSize()) target->SetSize(target->GetPosition());
  const int64_t start = target->GetPosition();
  // The output is sized once: the limit, or less when the rest of the source cannot inflate to it (deflate
  // gives at most 1032 bytes for one), and never more than kFirstRoom; past that, and for a source of
  // unknown length, it grows by doubling. Reserved room is not touched before inflation writes it.
  int64_t first = std::min<int64_t>(limit, 256 * 1024);
  const int64_t sourceSize = source->GetSize();
  const int64_t sourceLeft = sourceSize - source->GetPosition();
  if (sourceSize >= 0 && sourceLeft >= 0)
    first = std::min({limit, kFirstRoom, sourceLeft >= kFirstRoom / 1032 ? kFirstRoom : sourceLeft * 1032 + 1024});
  // The chunk a source is read in: no larger than what the source has left.
  const int64_t chunk = sourceSize >= 0 && sourceLeft >= 0 ? std::clamp<int64_t>(sourceLeft, 1, kChunk) : kChunk;
  TChunk in(memory ? 0 : chunk);
  int64_t produced = 0;
  int64_t room = 0;  // bytes of the target reserved past start
  bool sourceDone = false;
  rc = Z_OK;
  try {
    while (produced < limit) {
      if (z.avail_in == 0 && !sourceDone) {
        if (memory) {
          const int64_t at = memory->GetPosition();
          const int64_t n = std::min<int64_t>(memory->GetSize() - at, 1 << 30);
          if (n <= 0) {
            sourceDone = true;
          } else {
            z.next_in = static_cast<uint8_t*>(memory->Memory()) + at;
            z.avail_in = static_cast<uInt>(n);
            memory->Seek(n, soCurrent);
          }
        } else {
          const int64_t n = source->Read(in.data(), in.size());
          if (n <= 0) {
            sourceDone = true;
          } else {
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
          }
        }
      }
      if (produced == room) {
        // Past the first size, grow by doubling what has been produced, bounded by the limit.
        const int64_t step = room == 0 ? first : std::min(limit - produced, std::max<int64_t>(256 * 1024, produced));
        room += step;
        target->Reserve(start + room);
      }
      auto* base = static_cast<uint8_t*>(target->Memory()) + start;
      const int64_t space = std::min<int64_t>(room - produced, 1 << 30);
      z.next_out = base + produced;
      z.avail_out = static_cast<uInt>(space);
      rc = inflate(&z, Z_NO_FLUSH);
      produced += space - z.avail_out;
      if (rc == Z_STREAM_END) {
        source->Seek(-static_cast<int64_t>(z.avail_in), soCurrent);
        z.avail_in = 0;
        break;
      }
      if (rc == Z_BUF_ERROR) {
        // No progress without more input: when none will come, the body ended early; keep what came.
        if (sourceDone && z.avail_in == 0) break;
        continue;
      }
      if (rc != Z_OK) throw EZDecompressionError(ZMessage(z, rc));
    }
    if (produced == limit && rc != Z_STREAM_END) {
      if (memory) {
        // What inflate was given and did not take goes back to the source, to be read on from there.
        memory->Seek(-static_cast<int64_t>(z.avail_in), soCurrent);
        z.avail_in = 0;
        in = TChunk(kChunk);
      }
      FinishStream(z, source, in, sourceDone);
    }
  } catch (...) {
    inflateEnd(&z);
    if (memory && z.avail_in > 0) memory->Seek(-static_cast<int64_t>(z.avail_in), soCurrent);
    target->SetWrittenSize(start + produced);
    throw;
  }
  inflateEnd(&z);
  target->SetWrittenSize(start + produced);
  target->SetPosition(start + produced);
  return produced;
}
