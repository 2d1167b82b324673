/*
 * Provides byte streams over memory and over file descriptors, plus small helpers for files and
 * directories. The base class builds size queries, whole-buffer transfers and copying on the Read,
 * Write and Seek that the concrete streams supply. Those report a short transfer through their
 * count, which ReadBuffer and WriteBuffer turn into exceptions. Reading, writing and seeking share
 * one position per stream. TFileStream opens and locks the file, while its base class does the
 * transfers and closes the handle.
 */
#include "platform/rtl/Classes.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

TStream::~TStream() = default;

// Measures by seeking to the end and back, so it needs a stream that can seek.
int64_t TStream::GetSize() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::SetSize(int64_t) {
  throw EStreamError(QStringLiteral("Stream size cannot be changed"));
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A stream may deliver less than asked in one call (a database blob, a stream over such a source); only
  // a read that delivers nothing means the data ended.
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const int64_t n = Read(p + done, count - done);
    if (n <= 0) break;
    done += n;
  }
  // Bytes that did arrive stay in the buffer, and the source is not moved back.
  if (done != count) throw EReadError(QStringLiteral("Stream read error"));
}

// Unlike ReadBuffer this makes a single call, so a Write has to take everything at once or count
// as failed.
void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(QStringLiteral("Stream write error"));
}

// A count of 0 means the whole source from its start; another count is taken from the source's
// current position. Copying 150000 bytes moves blocks of 61440, 61440 and 27120. If the source
// ends early, ReadBuffer raises and the blocks already written remain.
int64_t TStream::CopyFrom(TStream* source, int64_t count) {
  if (count == 0) {
    source->SetPosition(0);
    count = source->GetSize();
  }
  const int64_t total = count;
  constexpr int64_t kBufferSize = 61440;
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kBufferSize)));
  while (count > 0) {
    const int64_t n = std::min(count, kBufferSize);
    source->ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    count -= n;
  }
  return total;
}

// --- TMemoryStream ---

TMemoryStream::~TMemoryStream() = default;

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // A position before the start (a seek may put it there) reads nothing, as one past the end does.
  if (count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  const int64_t n = std::min(count, FSize - FPosition);
  std::memcpy(buffer, FData.get() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || FPosition < 0) return 0;
  // With size 10 and position 15, writing 5 bytes zeroes bytes 10 to 14 and makes the size 20. The
  // capacity must grow first, since the gap is filled in the new buffer.
  const int64_t end = FPosition + count;
  if (end > FCapacity) SetCapacity(end);
  // Writing past the end after a seek leaves the gap zero-filled.
  if (FPosition > FSize) std::memset(FData.get() + FSize, 0, static_cast<size_t>(FPosition - FSize));
  std::memcpy(FData.get() + FPosition, buffer, static_cast<size_t>(count));
  FPosition = end;
  if (end > FSize) FSize = end;
  return count;
}

// The position is not clamped to the data; Read and Write deal with one outside it.
int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    case soEnd: FPosition = FSize + offset; break;
  }
  return FPosition;
}

void TMemoryStream::SetCapacity(int64_t capacity) {
  // Grow in steps so that a run of small writes costs amortised constant time.
  int64_t grown = FCapacity;
  if (capacity <= grown) return;
  grown = std::max(capacity, grown + grown / 4);
  // Rounds up to a multiple of 8192. From a capacity of 8192, a request for 8193 first becomes
  // 10240 and then 16384.
  grown = (grown + 0x1FFF) & ~int64_t{0x1FFF};
  // The old buffer is kept until the new one exists, so a failed allocation leaves the contents as
  // they were.
  std::unique_ptr<uint8_t[]> data;
  try {
    data.reset(new uint8_t[static_cast<size_t>(grown)]);  // not zero-filled: SetSize and Write fill gaps
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory(QStringLiteral("Out of memory while expanding memory stream"));
  }
  if (FSize > 0) std::memcpy(data.get(), FData.get(), static_cast<size_t>(FSize));
  FData = std::move(data);
  FCapacity = grown;
}

// Shrinking keeps the capacity and pulls the position back to the new end; growing leaves the
// position alone.
void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) size = 0;
  if (size > FCapacity) SetCapacity(size);
  if (size > FSize) std::memset(FData.get() + FSize, 0, static_cast<size_t>(size - FSize));
  FSize = size;
  if (FPosition > size) FPosition = size;
}

void TMemoryStream::Reserve(int64_t capacity) { SetCapacity(capacity); }

// Sets the size without zero-filling or allocating, so the caller must already have filled the
// bytes up to it. A size beyond the capacity is cut to the capacity.
void TMemoryStream::SetWrittenSize(int64_t size) {
  FSize = std::clamp<int64_t>(size, 0, FCapacity);
  if (FPosition > FSize) FPosition = FSize;
}

// Unlike SetSize(0), this also releases the buffer.
void TMemoryStream::Clear() {
  FData.reset();
  FCapacity = 0;
  FSize = 0;
  FPosition = 0;
}

// Replaces the contents with the whole source, wherever its position was, and rewinds this stream
// for reading.
void TMemoryStream::LoadFromStream(TStream* source) {
  source->SetPosition(0);
  const int64_t size = source->GetSize();
  SetSize(size);
  if (size != 0) source->ReadBuffer(FData.get(), size);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const QString& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&file);
}

// Writes from the first byte whatever the position is, and leaves the position unchanged.
void TMemoryStream::SaveToStream(TStream* target) {
  if (FSize != 0) target->WriteBuffer(FData.get(), FSize);
}

void TMemoryStream::SaveToFile(const QString& path) {
  TFileStream file(path, fmCreate);
  SaveToStream(&file);
}

// --- THandleStream and TFileStream ---

THandleStream::~THandleStream() {
  if (FHandle >= 0) ::close(FHandle);
}

// Repeats until the count is met, so a short result means the end of the data or an error.
int64_t THandleStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(count - done));
    // A signal interrupted the call before any byte moved, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t THandleStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  int64_t done = 0;
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : (origin == soCurrent ? SEEK_CUR : SEEK_END);
  const off_t r = ::lseek(FHandle, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

void THandleStream::SetSize(int64_t size) {
  const int64_t position = GetPosition();
  if (::ftruncate(FHandle, static_cast<off_t>(size)) != 0) RaiseLastOSError();
  // Truncating does not move the descriptor's offset, so a position past the new end is brought
  // back here.
  if (position > size) Seek(size, soBeginning);
}

void THandleStream::Flush() {
  if (::fsync(FHandle) != 0) RaiseLastOSError();
}

namespace {

// The advisory lock that stands for a share mode: 0 for none.
int LockFor(uint16_t share) {
  switch (share) {
    case fmShareDenyWrite: return LOCK_SH;
    case fmShareExclusive:
    case fmShareDenyRead: return LOCK_EX;
    default: return 0;
  }
}

}  // namespace

TFileStream::TFileStream(const QString& fileName, uint16_t mode)
    : THandleStream(-1), FFileName(fileName) {
  const QByteArray path = QFile::encodeName(fileName);
  const bool create = (mode & 0xFF00) == fmCreate;
  const uint16_t share = mode & 0x00F0;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 0x0003) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  // A create with a share mode must not truncate a file that another holder has locked: open first,
  // lock, then truncate.
  const int lock = LockFor(share);
  int openFlags = flags;
  if (create && lock != 0) openFlags &= ~O_TRUNC;
  FHandle = ::open(path.constData(), openFlags, 0666);
  // Throws in every case. The base class is already constructed by then, so its destructor runs;
  // hence FHandle is set to -1 after each close below, or the descriptor would be closed twice.
  const auto fail = [&](int code) {
    const QString reason = SysErrorMessage(code);
    if (create) throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, reason));
  };
  if (FHandle < 0) fail(errno);
  struct stat st {};
  // A directory can be opened for reading without an error, so it has to be turned away
  // explicitly.
  if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(FHandle);
    FHandle = -1;
    fail(EISDIR);
  }
  // LOCK_NB makes a conflicting lock fail at once instead of waiting for its holder.
  if (lock != 0 && ::flock(FHandle, lock | LOCK_NB) != 0) {
    // Saved first because close may overwrite errno.
    const int code = errno;
    ::close(FHandle);
    FHandle = -1;
    fail(code);
  }
  if (create && lock != 0 && ::ftruncate(FHandle, 0) != 0) {
    const int code = errno;
    ::close(FHandle);
    FHandle = -1;
    fail(code);
  }
}

// Links are followed, so a dangling link counts as absent; anything but a directory counts as a
// file.
bool FileExists(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const QString& path) { return ::unlink(QFile::encodeName(path).constData()) == 0; }

// An existing file under the new name is replaced; a move to another file system fails.
bool RenameFile(const QString& oldName, const QString& newName) {
  return ::rename(QFile::encodeName(oldName).constData(), QFile::encodeName(newName).constData()) == 0;
}
