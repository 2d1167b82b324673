// FFmpeg's byte input over a source's IAsyncReader (implementation files only): demuxers read the
// upstream pin's bytes through it, waiting while the source answers that they are not there yet.
#pragma once

#include "platform/dshow/AvFormats.h"

#include <atomic>

class TAvReaderIo {
 public:
  // Takes a reference to the reader. Context() is null when FFmpeg could not make its context.
  explicit TAvReaderIo(IAsyncReader* reader);
  ~TAvReaderIo();
  TAvReaderIo(const TAvReaderIo&) = delete;
  TAvReaderIo& operator=(const TAvReaderIo&) = delete;

  AVIOContext* Context() const { return FContext; }
  // Ends the waits of a read in progress (and every later one) with an error; false lets reads wait again.
  void SetAbort(bool abort) { FAbort = abort; }
  bool Aborted() const { return FAbort; }
  // The interrupt callback for a format context that reads through this object.
  AVIOInterruptCB InterruptCallback();

 private:
  static int ReadPacket(void* opaque, uint8_t* buffer, int size);
  static int64_t Seek(void* opaque, int64_t offset, int whence);

  IAsyncReader* FReader;
  int64_t FPosition = 0;
  AVIOContext* FContext = nullptr;
  std::atomic<bool> FAbort{false};
};
