/*
 * Connects a data module to real book and user database files and checks what is accepted, what is
 * reported and what is left open afterwards. ConnectBookDatabases opens the databases, compares
 * their schema versions and shows a message box on failure, which the fixture records in gBoxes
 * instead of displaying. A read-only user file, or the DBReadOnly setting, leads to a book-only
 * connection. The later tests cover generator codes, the commit on disconnect, the process-wide
 * module, the settings keys, and a project that borrows the module's databases.
 */
#include "page/BaseDatos.h"
#include "page/BookProject.h"

#include "BookFixture.h"
#include "DatabaseSupport.h"
#include "MessageBoxSupport.h"

#include "common/ConfigFile.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"

#include <gtest/gtest.h>

#include <QFile>

#include <vector>

namespace {

using testsupport::TBookFiles;

using testsupport::gBoxes;
using testsupport::RecordBox;

// Supplies database files and settings that point at them. gBoxes is global, so it is emptied
// before each test; otherwise boxes from an earlier test would be counted.
class DataModule : public testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    SetMessageBoxProc(&RecordBox);
    settings.Database.FileName = files.Book;
    settings.Usuarios.FileName = files.User;
  }
  void TearDown() override { SetMessageBoxProc(nullptr); }

  // Writes the schema versions that GET_GENERATOR reports.
  void SetVersions(int book, int user) {
    // Each file gets its number through a connection of its own that lasts one turn of the loop,
    // so the module under test later opens the files by itself.
    for (const auto& [path, version] : {std::pair{files.Book, book}, std::pair{files.User, user}}) {
      TIBDatabase database;
      database.SetDatabaseName(path);
      database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));  // the schema's owner
      database.Open();
      database.ExecuteImmediate(QStringLiteral("SET GENERATOR gen_version TO %1").arg(version));
    }
  }

  TBookFiles files;
  TDatabaseSettings settings;
};

TEST_F(DataModule, VersionMatrix) {
  struct Case {
    int book, user;
    bool connected;
    const char* message;  // the one box shown, or null
  };
  // The book passes from 65541 to 65543 and fails one step outside on either side. The user
  // database passes with 65541 and is refused with 65542. The book's message ends in the version
  // as eight hex digits: 65540 is 0x00010004.
  const Case cases[] = {
      {65540, 65541, false, "The version of the book database is incorrect.: 00010004"},
      {65541, 65541, true, nullptr},
      {65542, 65541, true, nullptr},
      {65543, 65541, true, nullptr},
      {65544, 65541, false, "The version of the book database is incorrect.: 00010008"},
      {65543, 65542, false, "The version of the user database is incorrect."},
      {65540, 65540, false, "The version of the book database is incorrect.: 00010004"},  // the book's alone
      {-1, 65541, false, "The version of the book database is incorrect.: FFFFFFFF"},    // compared unsigned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book);
    // The versions are written anew for each case, because a successful connection may leave the
    // book with a different number than it started with.
    SetVersions(c.book, c.user);
    gBoxes.clear();
    TModuloDatos module;
    EXPECT_EQ(ConnectBookDatabases(module, settings), c.connected);
    EXPECT_EQ(module.IsConnected(), c.connected);
    if (c.message) {
      // Stops the test here if there is no box, since the next lines read the first entry.
      ASSERT_EQ(gBoxes.size(), 1u);
      EXPECT_EQ(gBoxes[0].text, QString::fromUtf8(c.message));
      EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Error"));
      EXPECT_EQ(gBoxes[0].flags, MB_ICONERROR);
      // Both are closed after a refusal, even when the book was in order and only the user
      // database was wrong.
      EXPECT_FALSE(module.IBDatabase1.Connected());
      EXPECT_FALSE(module.IBDatabase2.Connected());
    } else {
      EXPECT_TRUE(gBoxes.empty());
      // This holds for the books that started at 65541 and 65542 too, so after connecting,
      // BookVersion is not simply the number written above.
      EXPECT_EQ(module.BookVersion, 65543u);
      EXPECT_EQ(module.UserVersion, 65541u);
    }
  }
}

TEST_F(DataModule, ReadOnlyUserFileIsNeverOpened) {
  SetVersions(65543, 1);  // a wrong user version would be reported if the file were opened
  // Taking away write permission is what makes the module leave this file alone; DBReadOnly is not
  // set here.
  ASSERT_TRUE(QFile::setPermissions(files.User, QFile::ReadOwner | QFile::ReadGroup));
  const QByteArray before = testsupport::ReadFileBytes(files.User);
  {
    TModuloDatos module;
    EXPECT_TRUE(ConnectBookDatabases(module, settings));
    EXPECT_TRUE(module.BookOnly);
    EXPECT_FALSE(module.IBDatabase2.Connected());
    // Zero means that no user version was read. The 1 written above would show up here if it had
    // been.
    EXPECT_EQ(module.UserVersion, 0u);
    EXPECT_TRUE(gBoxes.empty());
    module.Disconnect();
  }
  // The module is gone by now, so a write made while disconnecting or closing would show up in the
  // comparison as well.
  EXPECT_EQ(testsupport::ReadFileBytes(files.User), before);
}

TEST_F(DataModule, ForcedReadOnlyNeedsNoUserDatabase) {
  settings.DBReadOnly = true;
  // The path leads to no file. With DBReadOnly set this is no error, and the last check makes sure
  // that no file was created there.
  settings.Usuarios.FileName = files.Dir.File(QStringLiteral("no-existe.fdb"));
  TModuloDatos module;
  EXPECT_TRUE(ConnectBookDatabases(module, settings));
  EXPECT_TRUE(module.BookOnly);
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_FALSE(QFile::exists(settings.Usuarios.FileName));
}

TEST_F(DataModule, MissingDamagedOrForeignDatabaseGivesOneMessage) {
  const QString damaged = files.Dir.File(QStringLiteral("roto.fdb"));
  // A file that exists and has some size but is not a database, so it fails at opening and not
  // because it is missing.
  testsupport::WriteFileBytes(damaged, QByteArray(32768, '\x5a'));
  const QString foreign = files.Dir.File(QStringLiteral("ajeno.fdb"));
  // A valid database that opens but lacks the generator holding the version, so the failure comes
  // one step later than with the damaged file.
  testsupport::CreateDatabaseFromScripts(foreign, {QStringLiteral("CREATE TABLE t (x INTEGER);")});
  struct Case {
    QString book, user;
  };
  const Case cases[] = {
      {files.Dir.File(QStringLiteral("no-existe.fdb")), files.User},
      {damaged, files.User},
      {files.Book, files.Dir.File(QStringLiteral("no-existe.fdb"))},
      {foreign, files.User},  // no schema version to read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book.toStdString() + " " + c.user.toStdString());
    gBoxes.clear();
    settings.Database.FileName = c.book;
    settings.Usuarios.FileName = c.user;
    TModuloDatos module;
    EXPECT_FALSE(ConnectBookDatabases(module, settings));
    // Exactly one box: a failed book must not be followed by a second message about the user
    // database. The wording is left open, but it must not be empty.
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_FALSE(gBoxes[0].text.isEmpty());
    EXPECT_FALSE(module.IBDatabase1.Connected());
    EXPECT_FALSE(module.IBDatabase2.Connected());
  }
}

TEST_F(DataModule, GeneratorCallsGiveDifferentCodesAndDisconnectCommits) {
  TModuloDatos module;
  ASSERT_TRUE(ConnectBookDatabases(module, settings));
  const int first = module.NextUserGeneratorValue(GenPostit);
  const int second = module.NextUserGeneratorValue(GenPostit);
  // Only the difference is checked, not the values or their order. That also suits the next check,
  // where C++ doesn't fix which of the two calls runs first.
  EXPECT_NE(first, second);
  EXPECT_NE(module.NextUserGeneratorValue(GenPuntoLectura), module.NextUserGeneratorValue(GenPuntoLectura));
  SqlSetStatement(module.SqlQuery2, QStringLiteral("INSERT INTO bloque_dos (codigo, nombre) VALUES ( :codigo,:nombre)"));
  SqlSetParamInt(module.SqlQuery2, QStringLiteral("codigo"), 555);
  SqlSetParamString(module.SqlQuery2, QStringLiteral("nombre"), QStringLiteral("sin commit"));
  SqlExecute(module.SqlQuery2);
  // Nothing has committed the inserted row so far. If Disconnect rolled back instead, the lookup
  // after reconnecting would not find "sin commit".
  module.Disconnect();
  EXPECT_FALSE(module.IsConnected());
  ASSERT_TRUE(ConnectBookDatabases(module, settings));
  EXPECT_EQ(SqlLookupString(module.SqlQuery2, QStringLiteral("bloque_dos"), QStringLiteral("nombre"),
                            QStringLiteral("codigo"), 555),
            QStringLiteral("sin commit"));
}

TEST_F(DataModule, FirstModuleIsTheProcessWideOne) {
  EXPECT_EQ(ModuloDatos(), nullptr);
  {
    TModuloDatos module;
    EXPECT_EQ(ModuloDatos(), &module);
    // A second module doesn't take the place of the first one while that is alive.
    TModuloDatos second;
    EXPECT_EQ(ModuloDatos(), &module);
    // Without a module argument the call goes to the process-wide module, so the first is
    // connected and the second is not.
    EXPECT_TRUE(ConnectBookDatabases(settings));
    EXPECT_TRUE(module.IsConnected());
    EXPECT_FALSE(second.IsConnected());
  }
  EXPECT_EQ(ModuloDatos(), nullptr);
  // With no module left the call returns false instead of using a null pointer.
  EXPECT_FALSE(ConnectBookDatabases(settings));
}

// Writes some keys and leaves others out, so that both read values and kept defaults are seen. The
// two databases have their own prefixes, "Database." and "Usuarios.", while DBReadOnly has none.
TEST_F(DataModule, SettingsComeFromTheDatabaseKeys) {
  TConfigFile config;
  config.WriteString(QStringLiteral("Database.FileName"), QStringLiteral("libro.fdb"));
  config.WriteString(QStringLiteral("Database.Password"), QStringLiteral("secreto"));
  config.WriteString(QStringLiteral("Database.SrvrName"), QStringLiteral("aula"));
  config.WriteInteger(QStringLiteral("Database.ConnType"), 2);
  config.WriteString(QStringLiteral("Usuarios.FileName"), QStringLiteral("usuarios.fdb"));
  config.WriteString(QStringLiteral("Usuarios.UserName"), QStringLiteral("lector"));
  config.WriteBool(QStringLiteral("DBReadOnly"), true);
  TDatabaseSettings read;
  ReadDatabaseSettings(config, read);
  EXPECT_EQ(read.Database.FileName, QStringLiteral("libro.fdb"));
  EXPECT_EQ(read.Database.UserName, QStringLiteral("SYSDBA"));  // missing key: the default stays
  EXPECT_EQ(read.Database.Password, QStringLiteral("secreto"));
  EXPECT_EQ(read.Database.SrvrName, QStringLiteral("aula"));
  EXPECT_EQ(read.Database.ConnType, 2);
  // This key is not written either, so the value is again the default.
  EXPECT_EQ(read.Database.CharSet, QStringLiteral("UTF8"));
  EXPECT_EQ(read.Usuarios.UserName, QStringLiteral("lector"));
  EXPECT_TRUE(read.Usuarios.Password.isEmpty());  // no password is built into the program
  EXPECT_TRUE(read.DBReadOnly);
}

TEST_F(DataModule, BookProjectReachesTheModulesDatabases) {
  TModuloDatos module;
  ASSERT_TRUE(ConnectBookDatabases(module, settings));
  std::unique_ptr<TBookProject> project = CreateBookProject(module);
  EXPECT_EQ(project->GetClassName(), QStringLiteral("TBookProject"));
  ASSERT_NE(project->BookConnection(), nullptr);
  // The addresses are compared: the project works on the module's own databases and transaction,
  // not on copies, and so the module has to outlive it.
  EXPECT_EQ(project->BookConnection()->GetDatabase(), &module.IBDatabase1);
  EXPECT_EQ(project->UserConnection()->GetDatabase(), &module.IBDatabase2);
  EXPECT_EQ(project->BookConnection()->GetTransaction(), &module.TransDefault1);
  TIBSQL* sql = project->BookConnection()->GetQuery();
  EXPECT_EQ(SqlLookupString(*sql, QStringLiteral("bloque"), QStringLiteral("nombre"), QStringLiteral("codigo"), 1001),
            QStringLiteral("Capítulo"));

  // Setting the same connection again keeps it; a new one replaces (and frees) the old.
  TConnectionEx* same = project->BookConnection();
  // Since a replaced connection is freed, passing the current one must not free it, or the project
  // would keep a dangling pointer. The IsConnected call below uses the object to show that it is
  // still alive.
  project->SetBookConnection(same);
  EXPECT_EQ(project->BookConnection(), same);
  EXPECT_TRUE(same->IsConnected());
  // The project takes ownership of the new connection, so the test doesn't delete it.
  project->SetBookConnection(new TConnectionEx(&module.IBDatabase1));
  EXPECT_NE(project->BookConnection(), nullptr);
  // Frees the project and its connections while the module is still alive, which shows that a
  // connection does not close the database it was given.
  project.reset();
  EXPECT_TRUE(module.IBDatabase1.Connected());  // the databases stay with the module
  EXPECT_TRUE(module.IBDatabase2.Connected());
}

}  // namespace
