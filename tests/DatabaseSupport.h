// Databases for the tests: new database files made at run time from SQL scripts through the embedded
// engine, and a Firebird server of the test's own on the loopback address.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// The path of a script of the repository's sql/ folder ("book.sql", "user.sql").
QString SqlScriptPath(const QString& name);
QString ReadTextFile(const QString& path);

// Creates a new UTF8 database file and runs the scripts on it, in order; the file is closed afterwards.
void CreateDatabaseFromScripts(const QString& path, const QStringList& scripts);

// A Firebird server run as a child process with a configuration of its own: bound to 127.0.0.1 on a free
// port, with its own security database in which one login is created. Stopped when freed. `Start` waits
// a bounded time and returns false, with the reason in `Error`, when the server cannot be started.
class TTestServer {
 public:
  TTestServer();
  ~TTestServer();
  TTestServer(const TTestServer&) = delete;
  TTestServer& operator=(const TTestServer&) = delete;

  bool Start(const QString& folder, const QString& user, const QString& password);
  void Stop();
  int Port() const { return FPort; }
  // "127.0.0.1/port": the host part of a database name that reaches this server.
  QString Host() const;
  const QString& Error() const { return FError; }

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  int FPort = 0;
  QString FError;
};

}  // namespace testsupport
