// Internal to the client layer: the Firebird interfaces behind the layer's opaque handles.
#pragma once

#include "platform/ibx/IBDatabase.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace ibx_detail {

Firebird::IMaster* Master();
Firebird::IUtil* Util();

// The status of one call sequence (the thread's status object, cleared); failures throw
// Firebird::FbException, which `Raise` turns into EIBError.
class TStatus {
 public:
  TStatus();
  ~TStatus();
  TStatus(const TStatus&) = delete;
  TStatus& operator=(const TStatus&) = delete;
  Firebird::ThrowStatusWrapper* operator&() { return &FWrapper; }

 private:
  static Firebird::IStatus* ThreadStatus();

  Firebird::IStatus* FRaw;
  Firebird::ThrowStatusWrapper FWrapper;
};

[[noreturn]] void Raise(const Firebird::FbException& error);

// Runs f, turning engine failures into EIBError.
template <class F>
auto Guard(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Firebird::FbException& e) {
    Raise(e);
  }
}

QString DecodeText(const char* data, int length, unsigned charSet);

}  // namespace ibx_detail

struct TIBAttachmentHandle {
  Firebird::IAttachment* Attachment = nullptr;
};

struct TIBTransactionHandle {
  Firebird::ITransaction* Transaction = nullptr;
};

struct TIBColumnInfo {
  QString Alias;
  unsigned Type = 0;  // without the nullable bit
  int SubType = 0;
  unsigned Length = 0;
  int Scale = 0;
  unsigned CharSet = 0;
  unsigned Offset = 0;
  unsigned NullOffset = 0;
};

struct TIBStatementHandle {
  Firebird::IStatement* Statement = nullptr;
  Firebird::IMessageMetadata* InMeta = nullptr;
  Firebird::IMessageMetadata* OutMeta = nullptr;
  Firebird::IResultSet* Cursor = nullptr;
  unsigned Type = 0;  // isc_info_sql_stmt_*
  std::vector<TIBColumnInfo> InCols;
  std::vector<TIBColumnInfo> OutCols;
  QByteArray InBuffer;
  QByteArray OutBuffer;
};

struct TIBBlobHandle {
  Firebird::IBlob* Blob = nullptr;
};
