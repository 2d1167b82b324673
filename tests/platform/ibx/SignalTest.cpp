// SIGTERM, SIGINT and SIGHUP reach the program, not the client library: a child process holding an open
// database ends at once (a tool, by the default) or closes it in the ordinary way (a program with the shell
// layer's termination handler, as the viewer), and the database opens cleanly afterwards.
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

namespace {

using testsupport::TempDir;

void Connect(TIBDatabase& database, const QString& path) {
  database.SetDatabaseName(path);
  database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
}

int CountRows(const QString& path) {
  TIBDatabase database;
  Connect(database, path);
  TIBTransaction transaction;
  database.SetDefaultTransaction(&transaction);
  database.Open();
  transaction.StartTransaction();
  TIBSQL query;
  query.SetDatabase(&database);
  query.SetTransaction(&transaction);
  query.SetSQL(QStringLiteral("SELECT COUNT(*) FROM t"));
  query.ExecQuery();
  const int count = query.Fields(0)->AsInteger();
  query.Close();
  transaction.Commit();
  database.Close();
  return count;
}

TEST(TerminationSignal, ChildHoldingADatabaseEndsAtOnceAndLeavesItClean) {
  const struct {
    const char* Mode;
    int Signal;
    int ExitCode;
    const char* Output;
  } cases[] = {
      {"hold", SIGTERM, 128 + SIGTERM, "ready\n"},
      {"hold", SIGINT, 128 + SIGINT, "ready\n"},
      {"hold", SIGHUP, 128 + SIGHUP, "ready\n"},
      {"loop", SIGTERM, 0, "ready\nclosed 15\n"},
      {"loop", SIGINT, 0, "ready\nclosed 2\n"},
  };
  TempDir dir;
  const QString path = dir.File(QStringLiteral("t.fdb"));
  {
    TIBDatabase database;
    Connect(database, path);
    database.CreateDatabase();
    database.ExecuteImmediate(QStringLiteral("CREATE TABLE t (codigo INTEGER)"));
    database.ExecuteImmediate(QStringLiteral("INSERT INTO t VALUES (7)"));
    database.Close();
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + " " + std::to_string(c.Signal));
    QProcess child;
    child.start(QStringLiteral(VOZIV_HOLD_DATABASE), {path, QLatin1String(c.Mode)});
    QByteArray output;
    while (!output.contains("ready\n") && child.waitForReadyRead(20000)) output += child.readAllStandardOutput();
    ASSERT_TRUE(output.startsWith("ready\n")) << output.toStdString() << child.readAllStandardError().toStdString();
    QElapsedTimer timer;
    timer.start();
    // A child that has already ended has no id: kill(0, ...) would signal this program's whole group.
    const pid_t pid = pid_t(child.processId());
    ASSERT_GT(pid, 0) << "the child ended before its signal";
    ASSERT_EQ(kill(pid, c.Signal), 0);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_LT(timer.elapsed(), 1000);
    output += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);  // ended by the program, not killed by the signal
    EXPECT_EQ(child.exitCode(), c.ExitCode);
    EXPECT_EQ(output.toStdString(), c.Output) << child.readAllStandardError().toStdString();
    EXPECT_EQ(CountRows(path), 1);  // opens cleanly, rows intact
  }
}

}  // namespace
