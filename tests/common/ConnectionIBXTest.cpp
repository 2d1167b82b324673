/*
 * Checks how connection settings turn into a database name and parameters, and how TConnection
 * opens, fails and lets go of a database. The first tests work on names and settings alone; later
 * ones create real database files in a temporary folder and query them. A connection either gets a
 * database of its own through Configure, which comes before Connect, or is laid over the caller's
 * with CreateOn and then leaves it as it was. Message boxes are recorded in gBoxes so that
 * failures can be read back.
 */
#include "common/ConnectionIBX.h"

#include "common/Utils.h"

#include "DatabaseSupport.h"
#include "MessageBoxSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>


#include <vector>

namespace {

using testsupport::TempDir;

struct NameCase {
  const char* file;
  const char* server;
  int type;
  const char* expected;  // "@exe/" stands for the program's folder
};

TEST(JoinDatabaseName, FollowsTheNameRules) {
  // Without a server, names starting with a slash, backslashes or a drive stay as they are, and so
  // does the bare "b"; a relative path such as data/b.gdb is placed under the program's folder.
  // With a server the type picks the form: 0 gives server:path, 1 \\server\path, 2 server@path,
  // and 3 ignores the server.
  const NameCase cases[] = {
      {"", "", 0, ""},
      {"b", "", 0, "b"},
      {"\\\\server\\share\\b.gdb", "", 0, "\\\\server\\share\\b.gdb"},
      {"/x/b.gdb", "", 0, "/x/b.gdb"},
      {"D:b.gdb", "", 0, "D:b.gdb"},
      {"data/b.gdb", "", 0, "@exe/data/b.gdb"},
      {"C:\\Data\\b.gdb", "srv", 0, "srv:C:\\Data\\b.gdb"},
      {"/var/db/b.gdb", "srv", 1, "\\\\srv\\/var/db/b.gdb"},
      {"/var/db/b.gdb", "srv", 2, "srv@/var/db/b.gdb"},
      {"/var/db/b.gdb", "srv", 3, "/var/db/b.gdb"},
  };
  for (const NameCase& c : cases) {
    QString expected = QString::fromUtf8(c.expected);
    expected.replace(QStringLiteral("@exe"), ExeFolder());
    EXPECT_EQ(JoinDatabaseName(QString::fromUtf8(c.file), QString::fromUtf8(c.server), c.type), expected) << c.file;
    TConnectionSettings settings;
    settings.FileName = QString::fromUtf8(c.file);
    settings.SrvrName = QString::fromUtf8(c.server);
    settings.ConnType = c.type;
    // MakeDatabaseName must give the same result from a settings object as JoinDatabaseName does
    // from the separate values.
    EXPECT_EQ(MakeDatabaseName(settings), expected);
  }
}

TEST(ApplyConnectionSettings, ReplacesTheParametersAndKeepsAShortName) {
  TIBDatabase database;
  database.SetDatabaseName(QStringLiteral("/old/name.fdb"));
  // A parameter the settings know nothing of. It must be gone afterwards, because the parameters
  // are replaced and not merged.
  database.Params().SetValue(QStringLiteral("sql_role_name"), QStringLiteral("R"));
  TConnectionSettings settings;
  // Two characters count as too short for a database name, so the old name stays while the
  // parameters still change.
  settings.FileName = QStringLiteral("ab");
  settings.UserName = QStringLiteral("lector");
  settings.Password = QStringLiteral("clave");
  // An empty character set writes no lc_ctype line at all, as the exact text below shows.
  settings.CharSet = QString();
  ApplyConnectionSettings(database, settings);
  EXPECT_EQ(database.DatabaseName(), QStringLiteral("/old/name.fdb"));
  EXPECT_EQ(database.Params().Text(), QStringLiteral("user_name=lector\r\npassword=clave\r\n"));
  settings.FileName = QStringLiteral("/new/b.fdb");
  settings.CharSet = QStringLiteral("UTF8");
  ApplyConnectionSettings(database, settings);
  EXPECT_EQ(database.DatabaseName(), QStringLiteral("/new/b.fdb"));
  EXPECT_EQ(database.Params().Values(QStringLiteral("lc_ctype")), QStringLiteral("UTF8"));
}

using testsupport::gBoxes;
using testsupport::RecordBox;

class ConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    SetMessageBoxProc(&RecordBox);
  }
  // The box procedure is global, so it is reset for the tests that follow.
  void TearDown() override { SetMessageBoxProc(nullptr); }
  TempDir dir;
};

TEST_F(ConnectionTest, FreshConnectionIsNotConnectedAndCreatesNothing) {
  TConnection connection;
  EXPECT_FALSE(connection.IsConnected());
  // Ownership starts with Configure, as the next test shows.
  EXPECT_FALSE(connection.OwnsDatabase());
}

TEST_F(ConnectionTest, ConfiguredConnectionOpensItsOwnDatabase) {
  const QString path = dir.File(QStringLiteral("c.fdb"));
  testsupport::CreateDatabaseFromScripts(path, {QStringLiteral("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (42);")});
  TConnection connection;
  TConnectionSettings settings;
  settings.FileName = path;
  settings.UserName = QStringLiteral("SYSDBA");
  EXPECT_TRUE(connection.Configure(settings));
  EXPECT_TRUE(connection.OwnsDatabase());
  // CharSet was not set above, so UTF8 is the default of the settings.
  EXPECT_EQ(connection.GetDatabase()->Params().Values(QStringLiteral("lc_ctype")), QStringLiteral("UTF8"));
  ASSERT_TRUE(connection.Connect(true));
  EXPECT_TRUE(gBoxes.empty());
  TIBSQL* sql = connection.GetQuery();
  // Repeated calls return the same query object, so setting a new SQL text through one pointer
  // affects holders of the other. GetQuery2 gives a separate object.
  EXPECT_EQ(sql, connection.GetQuery());
  EXPECT_NE(sql, connection.GetQuery2());
  connection.GetTransaction()->StartTransaction();
  sql->SetSQL(QStringLiteral("SELECT x FROM t"));
  sql->ExecQuery();
  EXPECT_EQ(sql->FieldByName(QStringLiteral("x"))->AsInteger(), 42);
  // Configuring again disconnects first.
  connection.Configure(settings);
  // Holds even though the transaction was started and the query was run and not closed by the
  // test.
  EXPECT_FALSE(connection.IsConnected());
}

TEST_F(ConnectionTest, FailedConnectShowsOrRaisesTheEngineMessage) {
  TConnection connection;
  TConnectionSettings settings;
  settings.FileName = dir.File(QStringLiteral("missing.fdb"));
  connection.Configure(settings);
  // The argument chooses how a failure is told: true shows the engine's message in a box and
  // returns false, false raises EIBError.
  EXPECT_FALSE(connection.Connect(true));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Error"));
  EXPECT_EQ(gBoxes[0].flags, MB_ICONERROR);
  EXPECT_TRUE(gBoxes[0].text.contains(QStringLiteral("missing.fdb"))) << gBoxes[0].text.toStdString();
  EXPECT_THROW(connection.Connect(false), EIBError);
  EXPECT_FALSE(connection.IsConnected());
}

// Connection types the platform cannot reach are passed on as they are and fail with the engine's error.
TEST_F(ConnectionTest, UnreachableNameFormsFailWithTheEngineError) {
  for (int type : {1, 2}) {
    TConnection connection;
    TConnectionSettings settings;
    settings.SrvrName = QStringLiteral("127.0.0.1");
    settings.FileName = dir.File(QStringLiteral("x.fdb"));
    settings.ConnType = type;
    connection.Configure(settings);
    // Caught by hand instead of with EXPECT_THROW, so that the error's code and message can be
    // examined too.
    try {
      connection.Connect(false);
      ADD_FAILURE() << "connected with type " << type;
    } catch (const EIBError& e) {
      EXPECT_NE(e.SQLCode(), 0) << type;
      EXPECT_FALSE(e.Message().isEmpty());
    }
  }
}

TEST_F(ConnectionTest, WrappedDatabaseOutlivesTheConnectionUnchanged) {
  const QString path = dir.File(QStringLiteral("w.fdb"));
  testsupport::CreateDatabaseFromScripts(path, {});
  TIBDatabase database;
  TIBTransaction transaction;
  database.SetDatabaseName(path);
  // The connection is to find this transaction through the database and use it instead of creating
  // one.
  database.SetDefaultTransaction(&transaction);
  database.Open();
  {
    std::unique_ptr<TConnection> connection = TConnection::CreateOn(&database);
    EXPECT_FALSE(connection->OwnsDatabase());
    EXPECT_TRUE(connection->IsConnected());
    EXPECT_EQ(connection->GetTransaction(), &transaction);  // the owner's transaction is shared
    connection->GetTransaction()->StartTransaction();
    // The system table rdb$database has exactly one row, so the query returns a single 1 without
    // any table of the test's own.
    connection->GetQuery()->SetSQL(QStringLiteral("SELECT 1 AS one FROM rdb$database"));
    connection->GetQuery()->ExecQuery();
    EXPECT_EQ(connection->GetQuery()->FieldByName(QStringLiteral("one"))->AsInteger(), 1);
  }
  EXPECT_TRUE(database.Connected());
  EXPECT_EQ(database.DatabaseName(), path);
  EXPECT_EQ(database.DefaultTransaction(), &transaction);
  // The connection is gone by now, yet the transaction it started still runs: its destructor
  // neither commits nor rolls back what belongs to the caller.
  EXPECT_TRUE(transaction.InTransaction());
}

}  // namespace
