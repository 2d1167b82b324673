// The system's handle on one open database, and the routines that prepare the data module's databases
// from the connection settings.
//
// A `TConnection` either owns a database object of its own, created on first use (the content server opens
// its own connection this way), or wraps one that someone else owns (`CreateOn`), which it never frees and
// whose name it never rewrites. It holds a default transaction and two shared statements, all created on
// first use and owned. The shared statements must not be used by two threads at once.
//
// Database names: a file name of fewer than 2 characters, or one that starts with "/" or "\", or whose
// second character is ":", is used as it is; any other is made absolute under the program's folder. With a
// server name the connection type joins server and path: 0 "server:path", 1 "\\server\path",
// 2 "server@path", any other the path alone. Forms the client library cannot reach fail when connecting,
// with the engine's own error.
#pragma once

#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

#include <QString>

#include <memory>

// The settings of one database.
struct TConnectionSettings {
  QString SrvrName;  // empty for a local database file
  QString FileName;  // absolute or relative to the program's folder
  QString UserName;
  QString Password;
  QString CharSet = QStringLiteral("UTF8");  // not stored in the configuration file
  int ConnType = 0;
};

class TConnection {
 public:
  // A connection without a database; one is created, and owned, when first needed.
  TConnection();
  // Wraps an existing database, which stays owned by its owner and alive after this connection goes.
  static std::unique_ptr<TConnection> CreateOn(TIBDatabase* database);
  virtual ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  TIBDatabase* GetDatabase();
  // The connection's default transaction, created on first use; over a wrapped database that has a default
  // transaction of its own, that one, so both reach the same work.
  TIBTransaction* GetTransaction();
  // A new statement on the database; the caller owns it.
  std::unique_ptr<TIBSQL> NewQuery();
  TIBSQL* GetQuery();
  TIBSQL* GetQuery2();

  // True when a database exists and is connected; never creates one.
  bool IsConnected() const;
  // Disconnects when connected, then takes the settings. Always true.
  bool Configure(const TConnectionSettings& settings);
  // Set the "user_name", "password" and "lc_ctype" parameters; an empty value removes the line.
  void SetUserName(const QString& value);
  void SetPassword(const QString& value);
  void SetCharSet(const QString& value);

  QString GetDatabaseName() const;
  // Connects unless connected. A failure is shown in an error box when showError is set (and false is
  // returned), else raised again.
  bool Connect(bool showError);
  void Disconnect();

  bool OwnsDatabase() const { return FOwnsDatabase; }
  const QString& DatabaseFile() const { return FDatabaseFile; }
  const QString& ServerName() const { return FServerName; }
  int Protocol() const { return FProtocol; }

 protected:
  explicit TConnection(TIBDatabase* database);

 private:
  void SetParam(const QString& name, const QString& value);

  TIBDatabase* FDatabase = nullptr;  // owned when FOwnsDatabase
  bool FOwnsDatabase = false;
  std::unique_ptr<TIBTransaction> FTransaction;
  std::unique_ptr<TIBSQL> FQuery;
  std::unique_ptr<TIBSQL> FQuery2;
  QString FDatabaseFile;
  QString FServerName;
  int FProtocol = 0;
};

// The full name of a database from its file name, server name and connection type.
QString JoinDatabaseName(const QString& fileName, const QString& serverName, int connType);
// The full database name of the settings, for the data module.
QString MakeDatabaseName(const TConnectionSettings& settings);
// Gives a database its name (only when FileName is longer than 2 characters) and its parameters: the list
// is cleared, then user_name, password, and lc_ctype when CharSet is not empty. Login prompt off.
void ApplyConnectionSettings(TIBDatabase& database, const TConnectionSettings& settings);
