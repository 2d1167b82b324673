/*
 * Feeds FFmpeg from an IAsyncReader through two static callbacks, ReadPacket and Seek, which get
 * the object back as their opaque pointer. Both share FPosition, the byte offset of the next read:
 * Seek moves it without reading, and ReadPacket reads there and advances it. A read that finds no
 * bytes yet polls until they arrive, FAbort is set or its time limit passes.
 */
#include "platform/dshow/AvIo.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace {
constexpr int kBufferSize = 64 * 1024;
// How long a read waits for bytes that the source does not have yet.
constexpr auto kPendingLimit = std::chrono::seconds(10);
}  // namespace

TAvReaderIo::TAvReaderIo(IAsyncReader* reader) : FReader(reader) {
  FReader->AddRef();
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (buffer == nullptr) return;
  FContext = avio_alloc_context(buffer, kBufferSize, 0, this, &ReadPacket, nullptr, &Seek);
  if (FContext == nullptr) {
    av_free(buffer);
    return;
  }
  FContext->seekable = AVIO_SEEKABLE_NORMAL;
}

TAvReaderIo::~TAvReaderIo() {
  if (FContext != nullptr) {
    // FFmpeg may have replaced the buffer since construction, so the context's current pointer is
    // freed, and before the context, which does not free it.
    av_freep(&FContext->buffer);
    avio_context_free(&FContext);
  }
  FReader->Release();
}

AVIOInterruptCB TAvReaderIo::InterruptCallback() {
  AVIOInterruptCB callback;
  callback.callback = [](void* opaque) -> int { return static_cast<TAvReaderIo*>(opaque)->FAbort ? 1 : 0; };
  callback.opaque = this;
  return callback;
}

int TAvReaderIo::ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<TAvReaderIo*>(opaque);
  const auto deadline = std::chrono::steady_clock::now() + kPendingLimit;
  for (;;) {
    if (self->FAbort) return AVERROR_EXIT;
    LONGLONG total = 0;
    LONGLONG available = 0;
    if (FAILED(self->FReader->Length(&total, &available))) return AVERROR(EIO);
    if (self->FPosition >= total) return AVERROR_EOF;
    LONGLONG wanted = std::min<LONGLONG>(size, total - self->FPosition);
    // Takes what is there instead of waiting for a full buffer: at position 1000 of 5000, with
    // size 4096 and 3000 available, wanted goes from 4000 to 2000.
    if (available > self->FPosition) wanted = std::min<LONGLONG>(wanted, available - self->FPosition);
    HRESULT hr = E_PENDING;
    if (available > self->FPosition)
      hr = self->FReader->SyncRead(self->FPosition, static_cast<LONG>(wanted), buffer);
    if (hr == S_OK) {
      self->FPosition += wanted;
      return static_cast<int>(wanted);
    }
    if (hr != E_PENDING) return hr == S_FALSE ? AVERROR_EOF : AVERROR(EIO);
    // Not there yet: the source is still receiving it.
    if (std::chrono::steady_clock::now() >= deadline) return AVERROR(EIO);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int64_t TAvReaderIo::Seek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<TAvReaderIo*>(opaque);
  LONGLONG total = 0;
  LONGLONG available = 0;
  if (FAILED(self->FReader->Length(&total, &available))) return AVERROR(EIO);
  int64_t target = 0;
  // AVSEEK_FORCE is a flag that may be added to whence, so it is masked off before the match.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE: return total;
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = self->FPosition + offset; break;
    case SEEK_END: target = total + offset; break;
    default: return AVERROR(EINVAL);
  }
  if (target < 0) return AVERROR(EINVAL);
  // A target past the end is accepted; the next read there reports the end of the file.
  self->FPosition = target;
  return target;
}
