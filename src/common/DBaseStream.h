// Read-only streams over element files.
//
// `TDecBaseStream` is the base of the de-scrambling streams: it reads an inner stream, serving the first
// block from a buffer that `Prepare` restores and XORing every later byte with one byte of a 32-bit value
// chosen by the byte's position modulo 4. Positions and size are those of the inner stream, so a position in
// the de-scrambled stream is the same position in the stored file. The base itself prepares nothing and
// passes the inner bytes through unchanged.
#pragma once

#include "platform/rtl/Classes.h"

#include <cstdint>

class TDecBaseStream : public TStream {
 public:
  static constexpr int kBufferSize = 1024;

  // The inner stream is not owned; it must outlive this stream.
  explicit TDecBaseStream(TStream* inner);
  ~TDecBaseStream() override;

  // Reads count bytes from the current position, de-scrambled; returns the number delivered. A failing
  // inner stream shows its error in the program's error box and the call returns what was delivered before.
  int64_t Read(void* buffer, int64_t count) override;
  // Refused: writes nothing and returns 0.
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;

 protected:
  // Fills Buffer, BufferedCount and Value; returns the number of buffered bytes. Runs once, on the first read.
  virtual int Prepare();

  TStream* Inner;
  bool Prepared = false;
  int BufferedCount = 0;
  uint32_t Value = 0;
  uint8_t Buffer[kBufferSize] = {};
};
