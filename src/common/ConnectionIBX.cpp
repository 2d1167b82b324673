/*
 * Turns connection settings into a full database name and login parameters, and manages one
 * database handle with its transaction and statements. A connection collects settings through
 * Configure, which puts the login parameters on the database object at once but keeps file, server
 * and protocol in fields until Connect builds the name from them. The database, transaction and
 * shared statements appear on first request, and the getters call each other to link them.
 * ApplyConnectionSettings does the same preparation directly on a database that is passed in.
 */
#include "common/ConnectionIBX.h"

#include "common/ResStrings.h"
#include "common/Utils.h"


namespace {

QString ExpandPath(const QString& fileName) {
  // The length test must come first, since it guards the read of the second character.
  // "C:\data\a.fdb" and "/data/a.fdb" pass unchanged, while "data/a.fdb" is expanded.
  if (fileName.size() < 2 || fileName[0] == u'\\' || fileName[0] == u'/' || fileName[1] == u':') return fileName;
  return ExpandExeRelativePath(fileName);
}

}  // namespace

QString JoinDatabaseName(const QString& fileName, const QString& serverName, int connType) {
  const QString path = ExpandPath(fileName);
  if (serverName.isEmpty()) return path;
  switch (connType) {
    case 0: return serverName + u':' + path;
    case 1: return QStringLiteral("\\\\") + serverName + u'\\' + path;
    case 2: return serverName + u'@' + path;
    default: return path;
  }
}

QString MakeDatabaseName(const TConnectionSettings& settings) {
  // The platform has no short path names: the long absolute path is what the client library opens.
  return JoinDatabaseName(settings.FileName, settings.SrvrName, settings.ConnType);
}

void ApplyConnectionSettings(TIBDatabase& database, const TConnectionSettings& settings) {
  if (settings.FileName.size() > 2) database.SetDatabaseName(MakeDatabaseName(settings));
  TStringList& params = database.Params();
  // Clearing drops every earlier parameter, so an old lc_ctype cannot survive when CharSet is now
  // empty.
  params.Clear();
  params.Add(QStringLiteral("user_name=") + settings.UserName);
  params.Add(QStringLiteral("password=") + settings.Password);
  if (!settings.CharSet.isEmpty()) params.Add(QStringLiteral("lc_ctype=") + settings.CharSet);
  database.LoginPrompt = false;
}

// ----- TConnection -----

TConnection::TConnection() = default;

TConnection::TConnection(TIBDatabase* database) : FDatabase(database), FOwnsDatabase(false) {}

std::unique_ptr<TConnection> TConnection::CreateOn(TIBDatabase* database) {
  return std::unique_ptr<TConnection>(new TConnection(database));
}

TConnection::~TConnection() {
  // Statements go first, then the transaction, then the database, so nothing is freed while a
  // dependent object still refers to it.
  FQuery.reset();
  FQuery2.reset();
  // A wrapped database must not keep a pointer to the transaction freed here.
  if (FDatabase && FTransaction && FDatabase->DefaultTransaction() == FTransaction.get())
    FDatabase->SetDefaultTransaction(nullptr);
  FTransaction.reset();
  if (FOwnsDatabase) delete FDatabase;
}

TIBDatabase* TConnection::GetDatabase() {
  if (!FDatabase) {
    FDatabase = new TIBDatabase();
    FOwnsDatabase = true;
    // FDatabase and FOwnsDatabase are already set here, because GetTransaction may call back into
    // this method and must find the database instead of creating another.
    FDatabase->SetDefaultTransaction(GetTransaction());
    FDatabase->LoginPrompt = false;
  }
  return FDatabase;
}

TIBTransaction* TConnection::GetTransaction() {
  // A wrapped database shares its owner's default transaction, so both see the same work.
  if (!FOwnsDatabase && FDatabase && FDatabase->DefaultTransaction() && !FTransaction)
    return FDatabase->DefaultTransaction();
  if (!FTransaction) {
    // Stored before GetDatabase is called: creating the database asks for this transaction again,
    // and an empty FTransaction would make the two methods recurse without end.
    FTransaction = std::make_unique<TIBTransaction>();
    FTransaction->SetDefaultDatabase(GetDatabase());
  }
  return FTransaction.get();
}

std::unique_ptr<TIBSQL> TConnection::NewQuery() {
  auto sql = std::make_unique<TIBSQL>();
  // The statement refers to the connection's database and perhaps its transaction, so the caller
  // must not use it after the connection is gone.
  sql->SetDatabase(GetDatabase());
  // A wrapped database brings its own default transaction; otherwise the connection's serves.
  if (!GetDatabase()->DefaultTransaction()) sql->SetTransaction(GetTransaction());
  return sql;
}

TIBSQL* TConnection::GetQuery() {
  if (!FQuery) FQuery = NewQuery();
  return FQuery.get();
}

TIBSQL* TConnection::GetQuery2() {
  if (!FQuery2) FQuery2 = NewQuery();
  return FQuery2.get();
}

bool TConnection::IsConnected() const { return FDatabase && FDatabase->Connected(); }

bool TConnection::Configure(const TConnectionSettings& settings) {
  if (IsConnected()) Disconnect();
  FServerName = settings.SrvrName;
  SetUserName(settings.UserName);
  SetPassword(settings.Password);
  FProtocol = settings.ConnType;
  SetCharSet(settings.CharSet);
  FDatabaseFile = settings.FileName;
  return true;
}

// Creates the database object if there is none yet; on a wrapped database this changes its owner's
// parameters.
void TConnection::SetParam(const QString& name, const QString& value) { GetDatabase()->Params().SetValue(name, value); }
void TConnection::SetUserName(const QString& value) { SetParam(QStringLiteral("user_name"), value); }
void TConnection::SetPassword(const QString& value) { SetParam(QStringLiteral("password"), value); }
void TConnection::SetCharSet(const QString& value) { SetParam(QStringLiteral("lc_ctype"), value); }

QString TConnection::GetDatabaseName() const { return JoinDatabaseName(FDatabaseFile, FServerName, FProtocol); }

bool TConnection::Connect(bool showError) {
  if (IsConnected()) return true;
  try {
    TIBDatabase* database = GetDatabase();
    // Built afresh at each connect, so a file or server given to Configure takes effect here.
    if (FOwnsDatabase) database->SetDatabaseName(GetDatabaseName());
    database->Open();
  } catch (const Exception& e) {
    if (!showError) throw;
    ShowMessageBoxResCaption(e.Message(), SResError, MB_ICONERROR);
  }
  return IsConnected();
}

void TConnection::Disconnect() { GetDatabase()->SetConnected(false); }
