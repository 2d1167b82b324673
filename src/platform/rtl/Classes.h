// The class library's stream family.
//
// `TStream` is the abstract seekable byte stream; positions and sizes are 64-bit byte offsets from the
// stream's start. `ReadBuffer`/`WriteBuffer` raise EReadError/EWriteError when fewer bytes move than asked
// (ReadBuffer reads on while the stream delivers); `Read`/`Write` return the number that moved, which may
// be less than asked. `TMemoryStream` owns a growable buffer. `TFileStream` is a
// file opened by path with the library's mode flags; its share modes become advisory locks (flock):
// fmShareDenyWrite takes a shared lock, fmShareExclusive and fmShareDenyRead an exclusive one, so two
// programs of the system that open one file honour each other's modes.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
 public:
  TStream() = default;
  virtual ~TStream();
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t GetPosition() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t GetSize();
  virtual void SetSize(int64_t size);

  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);
  // Copies count bytes from the source's position; a count of 0 copies the whole source from its start.
  // Returns the number of bytes copied.
  int64_t CopyFrom(TStream* source, int64_t count);
};

// A stream over a buffer it owns. Memory() stays valid until the size or capacity changes.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t GetSize() override { return FSize; }
  void SetSize(int64_t size) override;

  void* Memory() { return FData.get(); }
  const void* Memory() const { return FData.get(); }
  // Makes Memory() hold at least capacity bytes without changing the size; those past the size are
  // undefined until written. SetWrittenSize then takes the first size bytes (at most the capacity), as
  // written through Memory(), for the stream's content; SetSize zero-fills what it adds.
  void Reserve(int64_t capacity);
  void SetWrittenSize(int64_t size);
  void Clear();
  void LoadFromStream(TStream* source);
  void LoadFromFile(const QString& path);
  void SaveToStream(TStream* target);
  void SaveToFile(const QString& path);

 private:
  void SetCapacity(int64_t capacity);

  std::unique_ptr<uint8_t[]> FData;  // FCapacity bytes, the first FSize of them the content
  int64_t FCapacity = 0;
  int64_t FSize = 0;
  int64_t FPosition = 0;
};

// Open modes and share modes, combined with "|".
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over an open file descriptor, which it closes when freed.
class THandleStream : public TStream {
 public:
  explicit THandleStream(int handle) : FHandle(handle) {}
  ~THandleStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  int Handle() const { return FHandle; }
  // Writes the file's buffered data to the device (fsync).
  void Flush();

 protected:
  int FHandle = -1;
};

class TFileStream : public THandleStream {
 public:
  // Raises EFCreateError ("Cannot create file ...") or EFOpenError ("Cannot open file ...") with the
  // system's reason; a file locked against the requested mode fails to open like a missing one.
  TFileStream(const QString& fileName, uint16_t mode);
  const QString& FileName() const { return FFileName; }

 private:
  QString FFileName;
};

// True when a file (not a folder) exists at the path.
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
bool DeleteFile(const QString& path);
bool RenameFile(const QString& oldName, const QString& newName);
