/*
 * Serves element files as read-only streams, either by undoing a scrambling over an inner stream
 * or by reading a database blob. The de-scrambling stream keeps no position of its own: it uses
 * the inner stream's, and Read puts that right after Prepare or a copy from the buffer. The
 * database stream holds a process-wide lock for its whole life, and Open must succeed before it
 * has any content. Without an inner or blob stream, reads, seeks and sizes all give 0.
 */
#include "common/DBaseStream.h"

#include "common/ConnectionIBX.h"
#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "platform/ibx/IBBlob.h"
#include "platform/rtl/Collate.h"

#include <algorithm>
#include <cstring>

TDecBaseStream::TDecBaseStream(TStream* inner) : Inner(inner) {}

TDecBaseStream::~TDecBaseStream() = default;

namespace {

// XORs bytes that lie at stream positions position, position + 1, ... with byte (position mod 4) of the
// value; whole words at once where they fit.
void XorWithValue(uint8_t* data, int64_t count, int64_t position, uint32_t value) {
  uint8_t key[4];
  // Turns the key so that key[0] belongs to the first byte of data, wherever the read starts. With
  // value 0x44332211 and position 1026, 1026 mod 4 is 2, so the key is 33 44 11 22 (hex).
  for (int k = 0; k < 4; ++k) key[k] = static_cast<uint8_t>(value >> (8 * ((position + k) & 3)));
  uint32_t keyWord;
  std::memcpy(&keyWord, key, 4);
  int64_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint32_t word;
    std::memcpy(&word, data + i, 4);
    word ^= keyWord;
    std::memcpy(data + i, &word, 4);
  }
  for (; i < count; ++i) data[i] ^= key[i & 3];
}

}  // namespace

int64_t TDecBaseStream::Read(void* buffer, int64_t count) {
  if (Inner == nullptr || count <= 0) return 0;
  // Taken before Prepare, which may move the inner stream.
  int64_t p = GetPosition();
  if (p < 0 || p >= GetSize()) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int64_t delivered = 0;
  try {
    if (!Prepared) Prepare();
    // Bytes inside the prepared block come from the buffer, the rest from the inner stream. With
    // 1024 bytes buffered, reading 100 at position 1000 copies 24, then reads 76 from position
    // 1024 on.
    if (p < BufferedCount) {
      const int64_t n = std::min<int64_t>(count, BufferedCount - p);
      std::memcpy(out, Buffer + p, static_cast<size_t>(n));
      p += n;
      out += n;
      count -= n;
      delivered += n;
    }
    // Needed even when the buffer met the whole request: copying does not advance the inner
    // stream, and the next Read starts from its position.
    SetPosition(p);
    if (count > 0) {
      const int64_t n = Inner->Read(out, count);
      if (n > 0) {
        // Uses n, not count, because the inner stream may deliver fewer bytes than asked.
        XorWithValue(out, n, p, Value);
        delivered += n;
      }
    }
  } catch (const Exception& e) {
    ShowMessageBoxResCaption(e.Message(), SResError, MB_ICONERROR);
  }
  return delivered;
}

int64_t TDecBaseStream::Write(const void*, int64_t) { return 0; }

int64_t TDecBaseStream::Seek(int64_t offset, TSeekOrigin origin) {
  return Inner == nullptr ? 0 : Inner->Seek(offset, origin);
}

int64_t TDecBaseStream::GetSize() { return Inner == nullptr ? 0 : Inner->GetSize(); }

int TDecBaseStream::Prepare() {
  Prepared = true;
  return 0;
}

// --- TDBaseStream ---

std::recursive_mutex& ContentStreamLock() {
  static std::recursive_mutex lock;
  return lock;
}

// The mutex belongs to the locking thread, so the stream must be destroyed on the thread that
// created it.
TDBaseStream::TDBaseStream() { ContentStreamLock().lock(); }

TDBaseStream::~TDBaseStream() {
  BlobStream.reset();
  ContentStreamLock().unlock();
}

namespace {

// The file-name part of a stored path: the text after its last backslash or colon.
QString StoredFileName(const QString& path) {
  // Without a separator both searches give -1, so mid(0) returns the whole text;
  // "C:\libro\foto.jpg" gives "foto.jpg".
  const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
  return path.mid(cut + 1);
}

}  // namespace

bool TDBaseStream::Open(int elementCode, const QString& fileName, TConnection* connection) {
  BlobStream.reset();
  if (connection == nullptr) return false;
  connection->Connect(true);
  TIBSQL* query = nullptr;
  try {
    query = connection->GetQuery();
    SqlSetStatement(*query,
                    QStringLiteral("SELECT E.contenido, A.nombre, E.ruta, A.archivo FROM elemento E LEFT JOIN archivo "
                                   "A ON E.codigo= A.archivo WHERE E.codigo= :codigo or A.elemento= :elemento"));
    SqlSetParamInt(*query, QStringLiteral("codigo"), elementCode);
    SqlSetParamInt(*query, QStringLiteral("elemento"), elementCode);
    SqlOpen(*query);
    while (!query->Eof()) {
      // The left join leaves archivo null for an element that is not an attached file; its name
      // then comes from its path.
      const QString name = SqlFieldByName(*query, QStringLiteral("archivo"))->IsNull()
                               ? StoredFileName(SqlGetString(*query, QStringLiteral("ruta")))
                               : SqlGetString(*query, QStringLiteral("nombre"));
      if (SameText(name, fileName)) {
        BlobStream = SqlCreateBlobStream(*query, SqlFieldByName(*query, QStringLiteral("contenido")), bmRead);
        break;
      }
      query->Next();
    }
    SqlClose(*query);
  } catch (const Exception&) {
    BlobStream.reset();
    // Leave the shared statement closed for its next user.
    if (query != nullptr) {
      try {
        SqlClose(*query);
      } catch (const Exception&) {
      }
    }
  }
  return BlobStream != nullptr;
}

int64_t TDBaseStream::Read(void* buffer, int64_t count) {
  return BlobStream == nullptr ? 0 : BlobStream->Read(buffer, count);
}

int64_t TDBaseStream::Write(const void*, int64_t) { return 0; }

int64_t TDBaseStream::Seek(int64_t offset, TSeekOrigin origin) {
  return BlobStream == nullptr ? 0 : BlobStream->Seek(offset, origin);
}

int64_t TDBaseStream::GetSize() { return BlobStream == nullptr ? 0 : BlobStream->GetSize(); }
