// The scrambled stream over arbitrary bytes, read at arbitrary positions.
//
// The first 16 bytes are four reads (and the kind of source) (position and length, 16 bits each, the length capped at 8 KB); the
// rest is the scrambled file. Every read must stay inside the buffer it is given and the stream, and give
// the same bytes as one read of the whole file from its start.
#include "FuzzSupport.h"

#include "common/DecCrcStream.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A source that delivers at most a few bytes per read, as blob streams may.
class TPieceStream : public TMemoryStream {
 public:
  explicit TPieceStream(int64_t piece) : FPiece(piece) {}
  int64_t Read(void* buffer, int64_t count) override { return TMemoryStream::Read(buffer, std::min(count, FPiece)); }

 private:
  int64_t FPiece;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SilenceMessageBoxes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kReads = 4;
  if (size < kReads * 4) return 0;
  const uint8_t* plan = data;
  // The top bits of the first read's length choose a source that delivers in pieces of 1 to 7 bytes.
  const int64_t piece = plan[3] >> 5;
  std::unique_ptr<TMemoryStream> inner;
  if (piece == 0)
    inner = std::make_unique<TMemoryStream>();
  else
    inner = std::make_unique<TPieceStream>(piece);
  if (size > kReads * 4) inner->Write(data + kReads * 4, static_cast<int64_t>(size - kReads * 4));
  inner->SetPosition(0);
  const int64_t fileSize = inner->GetSize();
  try {
    TCrcStream stream(std::move(inner));
    if (stream.GetSize() != fileSize) std::abort();
    // The whole file read once from the start is what every later read at any position must agree with.
    std::vector<uint8_t> whole(static_cast<size_t>(fileSize) + 1);
    // Past the first block a read may end early where the source does (as any stream's Read may), so
    // the whole file is read in a loop; every read must still make progress until the end.
    for (int64_t done = 0; done < fileSize;) {
      const int64_t n = stream.Read(whole.data() + done, fileSize - done);
      if (n <= 0) std::abort();
      done += n;
    }
    for (size_t i = 0; i < kReads; ++i) {
      const int64_t position = plan[4 * i] | (plan[4 * i + 1] << 8);
      const int64_t length = (plan[4 * i + 2] | (plan[4 * i + 3] << 8)) & 0x1FFF;
      std::vector<uint8_t> buffer(static_cast<size_t>(length) + 1, 0xA5);
      stream.SetPosition(position);
      const int64_t got = stream.Read(buffer.data(), length);
      // A read gives at most what was asked and what the stream still holds, and writes nothing beyond.
      const int64_t left = position < fileSize ? fileSize - position : 0;
      if (got < 0 || got > length || got > left || buffer[static_cast<size_t>(length)] != 0xA5) std::abort();
      for (int64_t k = 0; k < got; ++k)
        if (buffer[static_cast<size_t>(k)] != whole[static_cast<size_t>(position + k)]) std::abort();
    }
  } catch (const Exception&) {
  }
  return 0;
}
