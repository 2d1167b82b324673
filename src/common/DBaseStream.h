// Read-only streams over element files.
//
// `TDBaseStream` reads one file stored in the book database, under the process-wide content lock.
//
// `TDecBaseStream` is the base of the de-scrambling streams: it reads an inner stream, serving the first
// block from a buffer that `Prepare` restores and XORing every later byte with one byte of a 32-bit value
// chosen by the byte's position modulo 4. Positions and size are those of the inner stream, so a position in
// the de-scrambled stream is the same position in the stored file. The base itself prepares nothing and
// passes the inner bytes through unchanged.
#pragma once

#include "platform/rtl/Classes.h"

#include <cstdint>
#include <memory>
#include <mutex>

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

class TConnection;
class TIBBlobStream;

// The process-wide lock that serialises element content streams: every TDBaseStream holds it from its
// construction to its destruction, so the connection's shared statement and the reading of a blob are never
// used by two threads at once. It is re-entrant: one thread may hold several streams; another thread waits
// until all of them are freed. A thread must not wait for another thread while it holds a stream.
std::recursive_mutex& ContentStreamLock();

// A read-only stream over one file stored in the book database: the content of an `elemento` row, found by
// the element's code and the file's name. Until `Open` finds the file (and after it finds nothing) the
// stream is valid and empty.
class TDBaseStream : public TStream {
 public:
  // Takes ContentStreamLock; blocks while another thread holds a stream.
  TDBaseStream();
  // Frees the blob stream, then gives the lock back.
  ~TDBaseStream() override;

  // Finds the file named fileName among the element's own row (named by the file-name part of its path) and
  // the files attached to it (named by their `archivo` row), comparing names without regard to the case of
  // the letters a to z; the first row the server returns with that name wins. True when found: the stream
  // then reads the file from position 0. A database error gives false; a failure to connect is shown in an
  // error box and gives false.
  bool Open(int elementCode, const QString& fileName, TConnection* connection);

  int64_t Read(void* buffer, int64_t count) override;
  // Refused: writes nothing and returns 0.
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override;

 private:
  std::unique_ptr<TIBBlobStream> BlobStream;
};
