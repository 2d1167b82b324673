// The database client classes: a database, its transactions and engine errors, over the Firebird client
// library.
//
// `TIBDatabase` is one attachment. A database name without a host ("/x/b.fdb") opens the file in-process
// through the embedded engine; "host:path" (or "host/port:path") reaches a server. Connection parameters
// are Name=Value lines in `Params()`: "user_name", "password", "lc_ctype" and "sql_role_name"; another name
// raises EIBError at connect time. `TIBTransaction` is one transaction on one database (read committed,
// record versions, waiting at most a bounded time for locks). Statements and blob streams are in IBSQL.h
// and IBBlob.h; the stored procedure in IBStoredProc.h.
//
// Every failure of the engine is raised as `EIBError`, carrying the engine's SQL code (negative, as the
// engine gives it), its first error code and its full message. Misuse of the classes (running a statement
// without a database, a transaction that is not active) raises `EIBError` with SQL code 0.
//
// Before the first call into the client library the layer sets FIREBIRD_LOCK, when it is unset, to a folder
// of the user's own, so that a user who is not root can open database files in-process; and, when the
// process's LC_CTYPE locale is not UTF-8, it switches LC_CTYPE to C.UTF-8, so that file names (UTF-8, as
// the class library writes them) reach the file system unchanged. It also keeps the client library from
// shutting the engine down on SIGINT or SIGTERM: the signal is the program's (platform/rtl/Signals.h), and
// by default the process ends with status 128 + the signal after its attachments were shut down.
//
// Ownership: the classes own only their engine handles. A database does not own its transactions or
// statements; when it disconnects it closes the cursors and blob streams still open on it and commits its
// active transactions, so nothing dangles. Objects must be used by one thread at a time.
#pragma once

#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TIBTransaction;
class TIBSQL;
class TIBBlobStream;
struct TIBAttachmentHandle;
struct TIBTransactionHandle;

class EIBError : public Exception {
 public:
  EIBError(const QString& message, int sqlCode, int ibErrorCode);
  // The engine's SQL code (for example -902 for a database that cannot be opened), 0 for a client error.
  int SQLCode() const { return FSQLCode; }
  // The engine's first error code (isc_*), 0 for a client error.
  int IBErrorCode() const { return FIBErrorCode; }

 private:
  int FSQLCode;
  int FIBErrorCode;
};

// Raises EIBError for a misuse of the client classes.
[[noreturn]] void IBClientError(const QString& message);

class TIBDatabase {
 public:
  TIBDatabase();
  ~TIBDatabase();
  TIBDatabase(const TIBDatabase&) = delete;
  TIBDatabase& operator=(const TIBDatabase&) = delete;

  const QString& DatabaseName() const { return FDatabaseName; }
  // Raises EIBError while connected.
  void SetDatabaseName(const QString& name);
  TStringList& Params() { return FParams; }
  const TStringList& Params() const { return FParams; }
  // Kept for the design's sake: the layer never prompts.
  bool LoginPrompt = false;

  TIBTransaction* DefaultTransaction() const { return FDefaultTransaction; }
  void SetDefaultTransaction(TIBTransaction* transaction);

  bool Connected() const { return FHandle != nullptr; }
  void SetConnected(bool value) { value ? Open() : Close(); }
  // Attaches with the name and parameters; nothing happens when connected.
  void Open();
  // Closes the statements and blob streams still open on the database, commits its active transactions
  // (rolling back one whose commit fails) and detaches. Nothing happens when not connected.
  void Close();
  // Creates a new database file under the name with the parameters and connects to it. The default
  // character set of the new database is "default_character_set" from Params, or UTF8.
  void CreateDatabase(int pageSize = 8192);
  // Runs one statement without parameters in its own transaction, committed at once (DDL of scripts).
  void ExecuteImmediate(const QString& sql);

  // Internal: the engine's attachment, for the classes of this layer.
  TIBAttachmentHandle* Handle() const { return FHandle; }
  void CheckConnected() const;
  void AddTransaction(TIBTransaction* transaction);
  void RemoveTransaction(TIBTransaction* transaction);
  void AddStatement(TIBSQL* sql);
  void RemoveStatement(TIBSQL* sql);
  // Frees the prepared forms every statement keeps for texts it may run again (before DDL).
  void FreeKeptStatementForms();

 private:
  QString FDatabaseName;
  TStringList FParams;
  TIBTransaction* FDefaultTransaction = nullptr;
  TIBAttachmentHandle* FHandle = nullptr;
  std::vector<TIBTransaction*> FTransactions;  // not owned; they remove themselves when freed
  std::vector<TIBSQL*> FStatements;            // statements on this database; not owned
};

class TIBTransaction {
 public:
  TIBTransaction();
  // Rolls back when still active.
  ~TIBTransaction();
  TIBTransaction(const TIBTransaction&) = delete;
  TIBTransaction& operator=(const TIBTransaction&) = delete;

  TIBDatabase* DefaultDatabase() const { return FDatabase; }
  void SetDefaultDatabase(TIBDatabase* database);

  bool InTransaction() const { return FHandle != nullptr; }
  bool Active() const { return InTransaction(); }
  // Raises EIBError when active already or when the database is not connected.
  void StartTransaction();
  // Commit and Rollback close the cursors and blob streams of the transaction first and end it.
  void Commit();
  void Rollback();
  // The transaction stays active; open cursors stay usable.
  void CommitRetaining();
  void RollbackRetaining();

  // Internal, for the classes of this layer.
  TIBTransactionHandle* Handle() const { return FHandle; }
  void CheckInTransaction() const;
  void AddUser(TIBSQL* sql);
  void RemoveUser(TIBSQL* sql);
  void AddBlob(TIBBlobStream* blob);
  void RemoveBlob(TIBBlobStream* blob);
  // Statements that name this transaction as theirs; told when it is freed.
  void AddRef(TIBSQL* sql);
  void RemoveRef(TIBSQL* sql);
  // Ends the transaction because its database is closing.
  void EndForClose();
  // Forgets the database, which is being freed; a transaction still active is dropped with it.
  void DatabaseFreed();

 private:
  void CloseUsers();

  TIBDatabase* FDatabase = nullptr;
  TIBTransactionHandle* FHandle = nullptr;
  std::vector<TIBSQL*> FUsers;        // statements with an open cursor; not owned
  std::vector<TIBBlobStream*> FBlobs;  // open blob streams; not owned
  std::vector<TIBSQL*> FRefs;          // statements whose transaction this is; not owned
};

// Sets FIREBIRD_LOCK to a folder of the user's own when it is unset (called by the layer before its first
// call into the client library; harmless to call again). Returns the folder in use.
QString EnsureFirebirdLockFolder();
