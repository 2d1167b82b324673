#include "platform/ibx/IBDatabase.h"

#include "platform/ibx/FbClient.h"
#include "platform/ibx/IBBlob.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Signals.h"

#include <ibase.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <mutex>

#include <csignal>
#include <langinfo.h>
#include <pthread.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Firebird;

namespace {

// Longest time a statement waits for a row lock held by another transaction, in seconds; a waiting reader
// must not freeze the viewer.
constexpr int kLockTimeoutSeconds = 10;

bool IsOwnPrivateFolder(const QByteArray& path) {
  struct stat st {};
  if (lstat(path.constData(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 0077) == 0;
}

QString MakeLockFolder() {
  QByteArray base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    base = QByteArray(runtime) + "/voziv-firebird";
  } else {
    base = QDir::tempPath().toLocal8Bit() + "/voziv-firebird-" + QByteArray::number(geteuid());
  }
  mkdir(base.constData(), 0700);
  if (IsOwnPrivateFolder(base)) return QString::fromLocal8Bit(base);
  // Someone else holds that name: take a fresh private folder instead.
  QTemporaryDir fresh(QDir::tempPath() + QStringLiteral("/voziv-firebird-XXXXXX"));
  fresh.setAutoRemove(false);
  return fresh.isValid() ? fresh.path() : QString();
}

// The client library turns database file names from UTF-8 into the character set of the C library's
// LC_CTYPE locale before it opens them. File names are UTF-8 here whatever the locale says (the class
// library encodes them so), and under a locale without UTF-8 ("C", "POSIX", a session started without a
// language) a name with accents could not be opened at all: the character type is switched to UTF-8 then.
void UseUtf8FileNames() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0)) return;
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "C.utf8");
}

// The client library answers SIGINT and SIGTERM by shutting the engine down by itself, under the running
// program, which then fails or spins on its next call and may hold locks that other processes wait for.
// The layer refuses that shutdown and leaves the signal to the program (platform/rtl/Signals.h): its
// default, for programs that set no handler of their own, shuts the engine down and ends the process.
int RefuseSignalShutdown(const int reason, const int /*mask*/, void* /*arg*/) {
  return reason == fb_shutrsn_signal ? 1 : 0;
}

// Run before a process ends on a termination signal: every attachment is detached (its transactions rolled
// back), also those other threads are using, so that the database files and the lock folder are left clean.
void ShutDownEngineForExit() { fb_shutdown(3000, fb_shutrsn_app_stopped); }

void LeaveSignalsToTheProgram() {
  WatchTerminationSignals();
  AddTerminationExitHook(&ShutDownEngineForExit);
  ISC_STATUS_ARRAY status{};
  fb_shutdown_callback(status, &RefuseSignalShutdown, fb_shut_confirmation, nullptr);
}

// The DPB tags of the parameter names the layer knows.
struct TDpbName {
  const char* name;
  unsigned char tag;
};
constexpr TDpbName kDpbNames[] = {
    {"user_name", isc_dpb_user_name},
    {"password", isc_dpb_password},
    {"lc_ctype", isc_dpb_lc_ctype},
    {"sql_role_name", isc_dpb_sql_role_name},
};

IXpbBuilder* BuildDpb(ibx_detail::TStatus& status, const TStringList& params, bool creating) {
  IXpbBuilder* dpb = ibx_detail::Util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
  dpb->insertTag(&status, isc_dpb_utf8_filename);
  QByteArray charset = "UTF8";
  for (int i = 0; i < params.Count(); ++i) {
    const QString name = params.Names(i).trimmed().toLower();
    if (name.isEmpty()) continue;
    const QByteArray value = params.ValueFromIndex(i).toUtf8();
    if (name == u"default_character_set") {
      charset = value;
      continue;
    }
    const auto it = std::find_if(std::begin(kDpbNames), std::end(kDpbNames),
                                 [&](const TDpbName& d) { return name == QLatin1String(d.name); });
    if (it == std::end(kDpbNames)) {
      dpb->dispose();
      IBClientError(QStringLiteral("Unknown database parameter: ") + name);
    }
    dpb->insertString(&status, it->tag, value.constData());
  }
  if (creating) dpb->insertString(&status, isc_dpb_set_db_charset, charset.constData());
  return dpb;
}

enum class TAttachMode { Existing, Create };

// The engine starts its own threads while it attaches; they take the signal mask of the thread that
// attaches, and blocking the termination signals here keeps them out of those threads.
struct TTerminationSignalsBlocked {
  sigset_t saved;
  TTerminationSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &saved);
  }
  ~TTerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
};

// Attaches to the named database, or creates it, with the parameter block. The block and the provider are
// released in both cases, also when the call fails.
IAttachment* AttachDatabase(ibx_detail::TStatus& status, const QString& fileName, IXpbBuilder* dpb,
                            TAttachMode mode) {
  const QByteArray name = fileName.toUtf8();
  IProvider* provider = ibx_detail::Master()->getDispatcher();
  IAttachment* attachment = nullptr;
  const TTerminationSignalsBlocked blocked;
  try {
    const unsigned length = dpb->getBufferLength(&status);
    const unsigned char* buffer = dpb->getBuffer(&status);
    attachment = mode == TAttachMode::Create
                     ? provider->createDatabase(&status, name.constData(), length, buffer)
                     : provider->attachDatabase(&status, name.constData(), length, buffer);
  } catch (...) {
    dpb->dispose();
    provider->release();
    throw;
  }
  dpb->dispose();
  provider->release();
  return attachment;
}

}  // namespace

// ----- internal helpers -----

namespace ibx_detail {

IMaster* Master() {
  static IMaster* master = [] {
    EnsureFirebirdLockFolder();
    UseUtf8FileNames();
    IMaster* m = fb_get_master_interface();
    LeaveSignalsToTheProgram();
    return m;
  }();
  return master;
}

IUtil* Util() {
  static IUtil* util = Master()->getUtilInterface();
  return util;
}

namespace {

// Each thread keeps one status object of the client for all its calls: a call sequence starts it clean,
// and an error the engine reports leaves with the exception (FbException holds a copy of it).
class TThreadStatus {
 public:
  ~TThreadStatus() {
    if (FRaw) FRaw->dispose();
  }
  IStatus* Get() {
    if (!FRaw) FRaw = Master()->getStatus();
    FRaw->init();
    return FRaw;
  }

 private:
  IStatus* FRaw = nullptr;
};

}  // namespace

TStatus::TStatus() : FRaw(ThreadStatus()), FWrapper(FRaw) {
  // Some retry loops of the engine test errno after calls that succeeded, and spin for ever when it still
  // says EINTR from an earlier wait of the program that a signal interrupted (the event loop's poll, say).
  errno = 0;
}
TStatus::~TStatus() = default;

IStatus* TStatus::ThreadStatus() {
  thread_local TThreadStatus status;
  return status.Get();
}

void Raise(const FbException& error) {
  IStatus* status = error.getStatus();
  char buffer[2048];
  const unsigned length = Util()->formatStatus(buffer, sizeof buffer - 1, status);
  buffer[std::min<unsigned>(length, sizeof buffer - 1)] = 0;
  const intptr_t* vector = status->getErrors();
  const int sqlCode = static_cast<int>(isc_sqlcode(vector));
  const int gdsCode = (vector && vector[0] == isc_arg_gds) ? static_cast<int>(vector[1]) : 0;
  throw EIBError(QString::fromUtf8(buffer).trimmed(), sqlCode, gdsCode);
}

QString DecodeText(const char* data, int length, unsigned charSet) {
  // 1 is OCTETS: bytes, not text; everything else the layer reads is UTF-8 on a UTF8 connection.
  if ((charSet & 0xFF) == 1) return QString::fromLatin1(data, length);
  return QString::fromUtf8(data, length);
}

}  // namespace ibx_detail

// ----- EIBError -----

EIBError::EIBError(const QString& message, int sqlCode, int ibErrorCode)
    : Exception(message), FSQLCode(sqlCode), FIBErrorCode(ibErrorCode) {}

void IBClientError(const QString& message) { throw EIBError(message, 0, 0); }

QString EnsureFirebirdLockFolder() {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (const char* current = std::getenv("FIREBIRD_LOCK"); current && *current) return QString::fromLocal8Bit(current);
  const QString folder = MakeLockFolder();
  if (!folder.isEmpty()) setenv("FIREBIRD_LOCK", folder.toLocal8Bit().constData(), 1);
  return folder;
}

// ----- TIBDatabase -----

TIBDatabase::TIBDatabase() = default;

TIBDatabase::~TIBDatabase() {
  try {
    Close();
  } catch (const Exception&) {
    // A failed detach at destruction loses nothing more than the handle.
  }
  for (TIBTransaction* t : std::vector<TIBTransaction*>(FTransactions)) t->DatabaseFreed();
  for (TIBSQL* sql : std::vector<TIBSQL*>(FStatements)) sql->DatabaseFreed();
}

void TIBDatabase::SetDatabaseName(const QString& name) {
  if (Connected()) IBClientError(QStringLiteral("Cannot change the database name while connected"));
  FDatabaseName = name;
}

void TIBDatabase::SetDefaultTransaction(TIBTransaction* transaction) {
  FDefaultTransaction = transaction;
  if (transaction && !transaction->DefaultDatabase()) transaction->SetDefaultDatabase(this);
}

void TIBDatabase::Open() {
  if (Connected()) return;
  if (FDatabaseName.isEmpty()) IBClientError(QStringLiteral("Database name is missing"));
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    IXpbBuilder* dpb = BuildDpb(status, FParams, false);
    FHandle = new TIBAttachmentHandle{AttachDatabase(status, FDatabaseName, dpb, TAttachMode::Existing)};
  });
  WatchTerminationSignals();  // the client library puts its own handlers in at its first attachment
}

void TIBDatabase::CreateDatabase(int pageSize) {
  if (Connected()) IBClientError(QStringLiteral("The database is connected already"));
  if (FDatabaseName.isEmpty()) IBClientError(QStringLiteral("Database name is missing"));
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    IXpbBuilder* dpb = BuildDpb(status, FParams, true);
    dpb->insertInt(&status, isc_dpb_page_size, pageSize);
    dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
    FHandle = new TIBAttachmentHandle{AttachDatabase(status, FDatabaseName, dpb, TAttachMode::Create)};
  });
  WatchTerminationSignals();
}

void TIBDatabase::Close() {
  if (!Connected()) return;
  for (TIBTransaction* t : std::vector<TIBTransaction*>(FTransactions)) t->EndForClose();
  for (TIBSQL* sql : std::vector<TIBSQL*>(FStatements)) {
    sql->Unprepare();
    sql->FreeKeptForms();
  }
  TIBAttachmentHandle* handle = FHandle;
  FHandle = nullptr;
  try {
    ibx_detail::Guard([&] {
      ibx_detail::TStatus status;
      handle->Attachment->detach(&status);  // releases the interface on success
    });
  } catch (const EIBError&) {
    handle->Attachment->release();
    delete handle;
    throw;
  }
  delete handle;
}

void TIBDatabase::ExecuteImmediate(const QString& sql) {
  CheckConnected();
  FreeKeptStatementForms();
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    IAttachment* attachment = FHandle->Attachment;
    ITransaction* transaction = attachment->startTransaction(&status, 0, nullptr);
    const QByteArray text = sql.toUtf8();
    try {
      attachment->execute(&status, transaction, 0, text.constData(), SQL_DIALECT_V6, nullptr, nullptr,
                          nullptr, nullptr);
      transaction->commit(&status);
    } catch (...) {
      ibx_detail::TStatus quiet;
      try {
        transaction->rollback(&quiet);
      } catch (const FbException&) {
        transaction->release();
      }
      throw;
    }
  });
}

void TIBDatabase::CheckConnected() const {
  if (!Connected()) IBClientError(QStringLiteral("Database not connected"));
}

void TIBDatabase::AddTransaction(TIBTransaction* transaction) {
  if (std::find(FTransactions.begin(), FTransactions.end(), transaction) == FTransactions.end())
    FTransactions.push_back(transaction);
}

void TIBDatabase::RemoveTransaction(TIBTransaction* transaction) {
  FTransactions.erase(std::remove(FTransactions.begin(), FTransactions.end(), transaction), FTransactions.end());
}

void TIBDatabase::FreeKeptStatementForms() {
  for (TIBSQL* sql : FStatements) sql->FreeKeptForms();
}

void TIBDatabase::AddStatement(TIBSQL* sql) {
  if (std::find(FStatements.begin(), FStatements.end(), sql) == FStatements.end()) FStatements.push_back(sql);
}

void TIBDatabase::RemoveStatement(TIBSQL* sql) {
  FStatements.erase(std::remove(FStatements.begin(), FStatements.end(), sql), FStatements.end());
}

// ----- TIBTransaction -----

TIBTransaction::TIBTransaction() = default;

TIBTransaction::~TIBTransaction() {
  if (InTransaction()) {
    try {
      Rollback();
    } catch (const Exception&) {
      // The attachment is gone or broken; the engine drops the transaction with it.
    }
  }
  if (FDatabase) FDatabase->RemoveTransaction(this);
  if (FDatabase && FDatabase->DefaultTransaction() == this) FDatabase->SetDefaultTransaction(nullptr);
  for (TIBSQL* sql : std::vector<TIBSQL*>(FRefs)) sql->TransactionFreed(this);
}

void TIBTransaction::SetDefaultDatabase(TIBDatabase* database) {
  if (database == FDatabase) return;
  if (InTransaction()) IBClientError(QStringLiteral("Cannot change the database of an active transaction"));
  if (FDatabase) FDatabase->RemoveTransaction(this);
  FDatabase = database;
  if (FDatabase) FDatabase->AddTransaction(this);
}

void TIBTransaction::StartTransaction() {
  if (InTransaction()) IBClientError(QStringLiteral("Transaction is active"));
  if (!FDatabase) IBClientError(QStringLiteral("Transaction has no database"));
  FDatabase->CheckConnected();
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    IXpbBuilder* tpb = ibx_detail::Util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&status, isc_tpb_write);
    tpb->insertTag(&status, isc_tpb_read_committed);
    tpb->insertTag(&status, isc_tpb_rec_version);
    tpb->insertTag(&status, isc_tpb_wait);
    tpb->insertInt(&status, isc_tpb_lock_timeout, kLockTimeoutSeconds);
    ITransaction* transaction = nullptr;
    try {
      transaction = FDatabase->Handle()->Attachment->startTransaction(&status, tpb->getBufferLength(&status),
                                                                      tpb->getBuffer(&status));
    } catch (...) {
      tpb->dispose();
      throw;
    }
    tpb->dispose();
    FHandle = new TIBTransactionHandle{transaction};
  });
}

void TIBTransaction::CheckInTransaction() const {
  if (!InTransaction()) IBClientError(QStringLiteral("Transaction is not active"));
}

void TIBTransaction::CloseUsers() {
  for (TIBSQL* sql : std::vector<TIBSQL*>(FUsers)) sql->ForceClose();
  for (TIBBlobStream* blob : std::vector<TIBBlobStream*>(FBlobs)) blob->ForceClose();
  FUsers.clear();
  FBlobs.clear();
}

void TIBTransaction::Commit() {
  CheckInTransaction();
  CloseUsers();
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    FHandle->Transaction->commit(&status);  // releases the interface on success
  });
  delete FHandle;
  FHandle = nullptr;
}

void TIBTransaction::Rollback() {
  CheckInTransaction();
  CloseUsers();
  TIBTransactionHandle* handle = FHandle;
  FHandle = nullptr;
  try {
    ibx_detail::Guard([&] {
      ibx_detail::TStatus status;
      handle->Transaction->rollback(&status);
    });
  } catch (const EIBError&) {
    handle->Transaction->release();
    delete handle;
    throw;
  }
  delete handle;
}

void TIBTransaction::CommitRetaining() {
  CheckInTransaction();
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    FHandle->Transaction->commitRetaining(&status);
  });
}

void TIBTransaction::RollbackRetaining() {
  CheckInTransaction();
  ibx_detail::Guard([&] {
    ibx_detail::TStatus status;
    FHandle->Transaction->rollbackRetaining(&status);
  });
}

void TIBTransaction::EndForClose() {
  if (!InTransaction()) return;
  try {
    Commit();
  } catch (const EIBError&) {
    if (InTransaction()) {
      try {
        Rollback();
      } catch (const EIBError&) {
        // The attachment is being closed anyway.
      }
    }
  }
}

void TIBTransaction::DatabaseFreed() {
  CloseUsers();
  if (FHandle) {
    FHandle->Transaction->release();
    delete FHandle;
    FHandle = nullptr;
  }
  FDatabase = nullptr;
}

void TIBTransaction::AddUser(TIBSQL* sql) {
  if (std::find(FUsers.begin(), FUsers.end(), sql) == FUsers.end()) FUsers.push_back(sql);
}
void TIBTransaction::RemoveUser(TIBSQL* sql) {
  FUsers.erase(std::remove(FUsers.begin(), FUsers.end(), sql), FUsers.end());
}
void TIBTransaction::AddBlob(TIBBlobStream* blob) {
  if (std::find(FBlobs.begin(), FBlobs.end(), blob) == FBlobs.end()) FBlobs.push_back(blob);
}
void TIBTransaction::RemoveBlob(TIBBlobStream* blob) {
  FBlobs.erase(std::remove(FBlobs.begin(), FBlobs.end(), blob), FBlobs.end());
}
void TIBTransaction::AddRef(TIBSQL* sql) {
  if (std::find(FRefs.begin(), FRefs.end(), sql) == FRefs.end()) FRefs.push_back(sql);
}
void TIBTransaction::RemoveRef(TIBSQL* sql) { FRefs.erase(std::remove(FRefs.begin(), FRefs.end(), sql), FRefs.end()); }
