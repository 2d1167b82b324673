/*
 * Connects to a book and a user database through a server started for the test, first with the
 * right login and then with a wrong password. Each test gets its own files, server and settings
 * from the fixture: SetUp starts the server, then points both connection settings at its host and
 * at the fixture's files. Message boxes go to RecordBox, so a test can tell from gTexts whether
 * the connection code reported anything to the user.
 */
#include "page/BaseDatos.h"

#include "BookFixture.h"
#include "DatabaseSupport.h"

#include "common/ConnectionIBX.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Global because RecordBox is a plain function with no fixture to write to. SetUp clears it, so
// the texts of one test do not count in the next.
std::vector<QString> gTexts;
int RecordBox(HWND, const QString& text, const QString&, UINT) {
  gTexts.push_back(text);
  return IDOK;
}

// A classroom shares one book and one user database through a server: here the test's own server on the
// loopback address, with a login that owns none of the tables.
class ServerTest : public testing::Test {
 protected:
  void SetUp() override {
    gTexts.clear();
    SetMessageBoxProc(&RecordBox);
    // A fatal failure here ends SetUp and keeps googletest from running the test body, so no test
    // goes on with settings that lack a host.
    ASSERT_TRUE(server.Start(serverDir.Path(), QStringLiteral("lector"), QStringLiteral("clave-aula")))
        << server.Error().toStdString();
    for (TConnectionSettings* s : {&settings.Database, &settings.Usuarios}) {
      s->SrvrName = server.Host();
      s->UserName = QStringLiteral("lector");
      s->Password = QStringLiteral("clave-aula");
    }
    settings.Database.FileName = files.Book;
    settings.Usuarios.FileName = files.User;
  }
  void TearDown() override { SetMessageBoxProc(nullptr); }

  testsupport::TBookFiles files;
  testsupport::TempDir serverDir;
  testsupport::TTestServer server;
  TDatabaseSettings settings;
};

TEST_F(ServerTest, ReaderReadsTheBookAndWritesTheUserDatabase) {
  TModuloDatos module;
  ASSERT_TRUE(ConnectBookDatabases(module, settings)) << (gTexts.empty() ? "" : gTexts[0].toStdString());
  // Host and path joined by a colon make the client go through the server instead of opening the
  // file directly.
  EXPECT_EQ(module.IBDatabase1.DatabaseName(), server.Host() + u':' + files.Book);
  EXPECT_EQ(SqlLookupString(module.SqlQuery1, QStringLiteral("bloque"), QStringLiteral("nombre"),
                            QStringLiteral("codigo"), 1000),
            QStringLiteral("Introducción"));
  // The code is kept because the lookup below finds the note by it.
  const int code = module.NextUserGeneratorValue(GenPostit);
  SqlSetStatement(module.SqlQuery2, QStringLiteral("INSERT INTO postit (codigo, usuario, bloque, titulo, texto, fecha, "
                                                   "coorx, coory) VALUES ( :codigo,:usuario,:bloque,:titulo,:texto,"
                                                   ":fecha,:coorx,:coory)"));
  SqlSetParamInt(module.SqlQuery2, QStringLiteral("codigo"), code);
  SqlSetParamInt(module.SqlQuery2, QStringLiteral("usuario"), 3);
  SqlSetParamInt(module.SqlQuery2, QStringLiteral("bloque"), 100);
  SqlSetParamString(module.SqlQuery2, QStringLiteral("titulo"), QStringLiteral("En el aula"));
  SqlSetParamString(module.SqlQuery2, QStringLiteral("texto"), QStringLiteral("Compartida"));
  SqlSetParamDateTime(module.SqlQuery2, QStringLiteral("fecha"), QDateTime::currentDateTime());
  SqlSetParamInt(module.SqlQuery2, QStringLiteral("coorx"), 1);
  SqlSetParamInt(module.SqlQuery2, QStringLiteral("coory"), 2);
  SqlExecute(module.SqlQuery2);
  SqlCommit(module.SqlQuery2);
  EXPECT_EQ(SqlLookupString(module.SqlQuery2, QStringLiteral("postit"), QStringLiteral("titulo"),
                            QStringLiteral("codigo"), code),
            QStringLiteral("En el aula"));
  EXPECT_TRUE(gTexts.empty());
}

TEST_F(ServerTest, WrongPasswordIsRefused) {
  TConnection connection;
  // A copy, so that settings.Database keeps the right password for the second half of the test.
  TConnectionSettings wrong = settings.Database;
  wrong.Password = QStringLiteral("otra");
  connection.Configure(wrong);
  try {
    // Only an EIBError passes: FAIL ends the test if Connect returns, and an exception of another
    // type escapes the handler.
    connection.Connect(false);
    FAIL() << "connected with a wrong password";
  } catch (const EIBError& e) {
    EXPECT_NE(e.SQLCode(), 0);
    EXPECT_FALSE(e.Message().isEmpty());
  }
  EXPECT_FALSE(connection.IsConnected());
  // The data module shows the refusal once and stays disconnected.
  settings.Usuarios.Password = QStringLiteral("otra");
  TModuloDatos module;
  EXPECT_FALSE(ConnectBookDatabases(module, settings));
  // One text in total: the direct attempt above showed no box, the book still has its right
  // password, and only the user database is refused.
  EXPECT_EQ(gTexts.size(), 1u);
}

}  // namespace
