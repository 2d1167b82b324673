/*
 * Moves blob data between callers and a Firebird database through the in-memory buffer FData.
 * SetBlobID opens a stored blob and asks for its length; Read then fetches segments only as far as
 * the requested position needs, and the handle is closed once everything is buffered. Writes
 * change the buffer alone until Finalize creates a new blob from it and stores the new id in
 * FBlobID. A stream opened for reading registers with its transaction, and ForceClose serves the
 * case where that transaction closes it first.
 */
#include "platform/ibx/IBBlob.h"

#include "platform/ibx/FbClient.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace {

constexpr unsigned kSegmentSize = 32768;  // the engine's segments are at most 64 KB

ISC_QUAD ToQuad(TISCQuad id) {
  ISC_QUAD q;
  q.gds_quad_high = static_cast<ISC_LONG>(id.High);
  q.gds_quad_low = id.Low;
  return q;
}

// The reply is an item byte, a two-byte little-endian length and the value: length bytes 4, 0 and
// value bytes 0x10, 0x27, 0, 0 mean 10000. Any other first byte yields 0, and SetBlobID then
// treats the blob as empty.
int64_t ReadTotalLength(IBlob* blob, ibx_detail::TStatus& status) {
  const unsigned char items[] = {isc_info_blob_total_length};
  unsigned char buffer[32] = {};
  blob->getInfo(&status, sizeof items, items, sizeof buffer, buffer);
  if (buffer[0] != isc_info_blob_total_length) return 0;
  const int length = static_cast<int>(isc_vax_integer(reinterpret_cast<const ISC_SCHAR*>(buffer + 1), 2));
  return isc_portable_integer(buffer + 3, static_cast<short>(length));
}

// A blob is read or written on a connected database inside a running transaction; raises otherwise.
void CheckAttached(TIBDatabase* database, TIBTransaction* transaction) {
  if (!database) IBClientError(QStringLiteral("Database not assigned"));
  database->CheckConnected();
  if (!transaction) IBClientError(QStringLiteral("Transaction not assigned"));
  transaction->CheckInTransaction();
}

}  // namespace

TIBBlobStream::TIBBlobStream() = default;

TIBBlobStream::~TIBBlobStream() {
  try {
    CloseHandle();
  } catch (const Exception&) {
    // Nothing is lost: a read blob has no changes and an unfinished write is dropped.
  }
}

void TIBBlobStream::CloseHandle() {
  if (FRegistered) {
    FRegistered->RemoveBlob(this);
    FRegistered = nullptr;
  }
  if (!FHandle) return;
  TIBBlobHandle* handle = FHandle;
  // Cleared before the close, so a repeated call finds nothing left to close.
  FHandle = nullptr;
  try {
    ibx_detail::TStatus status;
    handle->Blob->close(&status);  // releases the interface on success
  } catch (const FbException&) {
    handle->Blob->release();
  }
  delete handle;
}

void TIBBlobStream::ForceClose() {
  FRegistered = nullptr;  // the transaction is clearing its list
  // Set only if the blob was still open. A fully buffered one has already dropped its handle and
  // stays readable after the transaction ends.
  if (FHandle) FClosedByTransaction = true;
  try {
    CloseHandle();
  } catch (const Exception&) {
  }
}

void TIBBlobStream::SetBlobID(TISCQuad id) {
  CloseHandle();
  FBlobID = id;
  FData.clear();
  FSize = 0;
  FPosition = 0;
  FClosedByTransaction = false;
  // In write mode or with a zero id the stream stays empty, and no connection or transaction is
  // needed yet.
  if (FMode == bmWrite || id.IsZero()) return;
  CheckAttached(FDatabase, FTransaction);
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    ISC_QUAD quad = ToQuad(id);
    IBlob* blob = FDatabase->Handle()->Attachment->openBlob(&status, FTransaction->Handle()->Transaction, &quad, 0,
                                                            nullptr);
    FHandle = new TIBBlobHandle{blob};
    FSize = ReadTotalLength(blob, status);
  });
  FRegistered = FTransaction;
  FTransaction->AddBlob(this);
}

// Fetches by segment, so more than was asked for may be buffered: with full segments, a request up
// to 40000 leaves 65536 bytes in FData.
void TIBBlobStream::EnsureRead(int64_t upTo) {
  upTo = std::min(upTo, FSize);
  if (FData.size() >= upTo) return;
  if (!FHandle) {
    if (FClosedByTransaction) IBClientError(QStringLiteral("The blob was closed with its transaction"));
    return;
  }
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    while (FData.size() < upTo) {
      const qsizetype before = FData.size();
      FData.resize(before + kSegmentSize);
      unsigned got = 0;
      const int result = FHandle->Blob->getSegment(&status, kSegmentSize, FData.data() + before, &got);
      FData.resize(before + got);
      if (result == IStatus::RESULT_NO_DATA) {
        FSize = FData.size();  // the engine ended before the length it announced
        break;
      }
    }
  });
  if (FData.size() >= FSize) CloseHandle();
}

int64_t TIBBlobStream::Read(void* buffer, int64_t count) {
  if (FMode == bmWrite) IBClientError(QStringLiteral("The blob stream is open for writing"));
  if (count <= 0 || FPosition >= FSize) return 0;
  EnsureRead(FPosition + count);
  const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(FData.size()) - FPosition);
  // EnsureRead may have lowered FSize, which can leave the position at or past the end.
  if (n <= 0) return 0;
  std::memcpy(buffer, FData.constData() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TIBBlobStream::Write(const void* buffer, int64_t count) {
  if (FMode == bmRead) IBClientError(QStringLiteral("The blob stream is open for reading"));
  if (count <= 0) return 0;
  if (FPosition + count > FData.size()) FData.resize(static_cast<qsizetype>(FPosition + count));
  std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
  FPosition += count;
  FSize = FData.size();
  return count;
}

int64_t TIBBlobStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == soCurrent) target = FPosition + offset;
  else if (origin == soEnd) target = FSize + offset;
  // Only the lower bound is clamped. From a position past the end, Read returns 0 and Write
  // extends the buffer.
  FPosition = std::max<int64_t>(0, target);
  return FPosition;
}

int64_t TIBBlobStream::GetSize() { return FSize; }

void TIBBlobStream::SetSize(int64_t size) {
  if (FMode == bmRead) IBClientError(QStringLiteral("The blob stream is open for reading"));
  FData.resize(static_cast<qsizetype>(std::max<int64_t>(0, size)));
  FSize = FData.size();
  FPosition = std::min(FPosition, FSize);
}

void TIBBlobStream::Finalize() {
  if (FMode == bmRead) return;
  CheckAttached(FDatabase, FTransaction);
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    ISC_QUAD quad{};
    IBlob* blob = FDatabase->Handle()->Attachment->createBlob(&status, FTransaction->Handle()->Transaction, &quad,
                                                              0, nullptr);
    try {
      for (qsizetype done = 0; done < FData.size();) {
        // 70000 bytes go out as 32768, 32768 and 4464. With no data the loop is skipped and an
        // empty blob is still created.
        const unsigned n = static_cast<unsigned>(std::min<qsizetype>(kSegmentSize, FData.size() - done));
        blob->putSegment(&status, n, FData.constData() + done);
        done += n;
      }
      blob->close(&status);
    } catch (...) {
      ibx_detail::TStatus quiet;
      try {
        // Discards the partly written blob. A successful cancel also gives up the interface, so
        // release is called only when cancel fails; the first error is then rethrown to Guard.
        blob->cancel(&quiet);
      } catch (const FbException&) {
        blob->release();
      }
      throw;
    }
    // Reached only after the close succeeded, so a failed write leaves the previous id in place.
    FBlobID = TISCQuad{static_cast<uint32_t>(quad.gds_quad_high), quad.gds_quad_low};
  });
}
