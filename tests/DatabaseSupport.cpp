#include "DatabaseSupport.h"

#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBScript.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

QString SqlScriptPath(const QString& name) { return QStringLiteral(VOZIV_SQL_DIR) + u'/' + name; }

QString ReadTextFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return QString::fromUtf8(file.readAll());
}

void CreateDatabaseFromScripts(const QString& path, const QStringList& scripts) {
  TIBDatabase database;
  database.SetDatabaseName(path);
  database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
  database.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
  database.CreateDatabase();
  for (const QString& script : scripts) RunIBScript(database, script);
  database.Close();
}

namespace {

constexpr int kStartTimeoutMs = 15000;

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port of the loopback address that nobody listens on now.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

bool Listening(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const sockaddr_in address = Loopback(port);
  const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Runs the interactive SQL tool with the server's configuration, so that it works in-process on the
// server's own security database.
bool RunIsql(const QString& configFolder, const QStringList& args, const QString& input, QString& error) {
  QProcess isql;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD"), configFolder);
  // The server's lock folder: the tool needs one it may write, whoever runs the tests.
  QDir(configFolder).mkpath(QStringLiteral("lock"));
  env.insert(QStringLiteral("FIREBIRD_LOCK"), configFolder + QStringLiteral("/lock"));
  isql.setProcessEnvironment(env);
  isql.setProcessChannelMode(QProcess::MergedChannels);
  isql.start(QStringLiteral("isql-fb"), args);
  if (!isql.waitForStarted(5000)) {
    error = QStringLiteral("isql-fb cannot be started");
    return false;
  }
  isql.write(input.toUtf8());
  isql.closeWriteChannel();
  if (!isql.waitForFinished(30000)) {
    isql.kill();
    isql.waitForFinished(2000);
    error = QStringLiteral("isql-fb did not finish");
    return false;
  }
  const QString output = QString::fromUtf8(isql.readAll());
  if (isql.exitCode() != 0 || output.contains(QStringLiteral("Statement failed"))) {
    error = QStringLiteral("isql-fb: ") + output;
    return false;
  }
  return true;
}

}  // namespace

struct TTestServer::TImpl {
  QProcess Process;
};

TTestServer::TTestServer() : FImpl(std::make_unique<TImpl>()) {}
TTestServer::~TTestServer() { Stop(); }

QString TTestServer::Host() const { return QStringLiteral("127.0.0.1/%1").arg(FPort); }

bool TTestServer::Start(const QString& folder, const QString& user, const QString& password) {
  const QString security = folder + QStringLiteral("/security.fdb");
  auto writeConfig = [&](int port) {
    QFile conf(folder + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    conf.write(QStringLiteral("RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %1\nSecurityDatabase = %2\n")
                   .arg(port)
                   .arg(security)
                   .toUtf8());
    return true;
  };
  if (!writeConfig(0)) {
    FError = QStringLiteral("cannot write firebird.conf");
    return false;
  }
  // A new empty security database, in which the engine creates its user tables on the first CREATE USER;
  // the login is made in it through the embedded engine, which reads the configuration written above. The
  // system's own security database is never copied: it holds the machine's logins, and a copy taken while
  // a server writes it may be torn.
  QFile::remove(security);
  if (!RunIsql(folder, {QStringLiteral("-q")}, QStringLiteral("CREATE DATABASE '%1';\n").arg(security), FError))
    return false;
  QFile::setPermissions(security, QFile::ReadOwner | QFile::WriteOwner);
  if (!RunIsql(folder, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), security},
               QStringLiteral("CREATE USER %1 PASSWORD '%2';\nCOMMIT;\n").arg(user, password), FError))
    return false;

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FIREBIRD"), folder);
  // A lock folder of its own keeps it apart from any other server or embedded user on the machine.
  QDir(folder).mkpath(QStringLiteral("lock"));
  env.insert(QStringLiteral("FIREBIRD_LOCK"), folder + QStringLiteral("/lock"));
  FImpl->Process.setProcessEnvironment(env);
  FImpl->Process.setProcessChannelMode(QProcess::MergedChannels);
  // The server ends with the test program even when that is killed or crashes before Stop: no server is
  // left listening after a failed run.
  const pid_t parent = getpid();
  FImpl->Process.setChildProcessModifier([parent] {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
  });
  // A port found free may be taken before the server binds it: then the server ends, and another is tried.
  for (int attempt = 0; attempt < 3; ++attempt) {
    FPort = FreeLoopbackPort();
    if (FPort == 0 || !writeConfig(FPort)) {
      FError = QStringLiteral("no free loopback port");
      return false;
    }
    FImpl->Process.start(QStringLiteral("/usr/sbin/firebird"), {});
    if (!FImpl->Process.waitForStarted(5000)) {
      FError = QStringLiteral("the server cannot be started");
      return false;
    }
    // Ready when its port accepts connections; bounded, and given up when the process ends.
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired() && FImpl->Process.state() == QProcess::Running) {
      if (Listening(FPort)) return true;
      QThread::msleep(50);
    }
    if (FImpl->Process.state() == QProcess::Running) {
      FError = QStringLiteral("the server did not listen within %1 ms").arg(kStartTimeoutMs);
      Stop();
      return false;
    }
    FImpl->Process.waitForFinished(1000);
    FError = QStringLiteral("the server ended: ") + QString::fromUtf8(FImpl->Process.readAll());
  }
  return false;
}

void TTestServer::Stop() {
  QProcess& p = FImpl->Process;
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(2000);
  }
}

}  // namespace testsupport
