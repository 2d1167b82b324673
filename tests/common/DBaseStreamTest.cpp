#include "common/DBaseStream.h"

#include "common/ConnectionIBX.h"
#include "common/DecCrcStream.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"

#include "DatabaseSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Waits up to a bound for the flag; never hangs.
bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(ContentStreamLock, SecondThreadWaitsUntilTheFirstStreamIsFreed) {
  auto first = std::make_unique<TDBaseStream>();
  std::atomic<bool> started{false};
  std::atomic<bool> created{false};
  std::thread other([&] {
    started = true;
    TDBaseStream second;
    created = true;
  });
  EXPECT_TRUE(WaitFor(started, 5000ms));
  // The other thread stays blocked in the constructor while the first stream lives.
  EXPECT_FALSE(WaitFor(created, 300ms));
  first.reset();
  EXPECT_TRUE(WaitFor(created, 5000ms));
  other.join();  // the lock is free now, so the other thread always ends
}

TEST(ContentStreamLock, OneThreadMayHoldSeveralStreams) {
  // Run on a helper thread so that a lock that is not re-entrant fails the test instead of hanging it.
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread holder([done] {
    TDBaseStream a;
    TDBaseStream b;
    *done = true;
  });
  if (!WaitFor(*done, 5000ms)) {
    holder.detach();
    FAIL() << "a second stream on the same thread blocked";
  }
  holder.join();
  // Both were freed: another thread gets the lock at once.
  std::atomic<bool> created{false};
  std::thread other([&] {
    TDBaseStream c;
    created = true;
  });
  EXPECT_TRUE(WaitFor(created, 5000ms));
  other.join();
}

}  // namespace

namespace {

using testsupport::TempDir;

struct BoxCall {
  QString text;
  UINT flags;
};
std::vector<BoxCall> gBoxes;
int RecordBox(HWND, const QString& text, const QString&, UINT flags) {
  gBoxes.push_back({text, flags});
  return IDOK;
}

// A book database made from the schema, with element files:
// - 10: its own file "media\clip.flv", nothing attached;
// - 20: its own file "web\index.htm" and attached files 21 "page.htm" and 22 "img/logo.png" (21's own path
//   names another file, which does not count: a file attached to an element goes by its attachment's name);
// - 30: two attached files 31 and 32 under the one name "dup.txt";
// - 50: its own file "fotos\niño.JPG";
// - 60: its own file "big.bin", 200 000 bytes, stored scrambled.
class ElementStreamTest : public testing::Test {
 protected:
  void SetUp() override {
    gBoxes.clear();
    SetMessageBoxProc(&RecordBox);
    path = dir.File(QStringLiteral("book.fdb"));
    testsupport::CreateDatabaseFromScripts(path, {BookSchema()});
    TIBDatabase database;
    TIBTransaction transaction;
    TIBSQL sql;
    database.SetDatabaseName(path);
    database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    database.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    database.SetDefaultTransaction(&transaction);
    database.Open();
    sql.SetDatabase(&database);
    AddElement(sql, 10, QStringLiteral("media\\clip.flv"), "clip bytes");
    AddElement(sql, 20, QStringLiteral("web\\index.htm"), "index");
    AddElement(sql, 21, QStringLiteral("c:\\authored\\other.htm"), "page");
    AddElement(sql, 22, QStringLiteral("logo.png"), "logo");
    Attach(sql, 20, 21, QStringLiteral("page.htm"));
    Attach(sql, 20, 22, QStringLiteral("img/logo.png"));
    AddElement(sql, 30, QStringLiteral("dup\\owner.htm"), "owner");
    AddElement(sql, 31, QString(), "first dup");
    AddElement(sql, 32, QString(), "second dup");
    Attach(sql, 30, 31, QStringLiteral("dup.txt"));
    Attach(sql, 30, 32, QStringLiteral("dup.txt"));
    AddElement(sql, 50, QStringLiteral("fotos\\niño.JPG"), "foto");
    big = QByteArray(200000, '\0');
    for (int i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 31 + i / 1000) & 0xFF);
    AddElement(sql, 60, QStringLiteral("big.bin"), ScrambleContent(big));
    SqlClose(sql);
    database.Close();

    TConnectionSettings settings;
    settings.FileName = path;
    settings.UserName = QStringLiteral("SYSDBA");
    connection.Configure(settings);
  }
  void TearDown() override { SetMessageBoxProc(nullptr); }

  static QString BookSchema() { return testsupport::ReadTextFile(testsupport::SqlScriptPath(QStringLiteral("book.sql"))); }

  static void AddElement(TIBSQL& sql, int code, const QString& ruta, const QByteArray& content) {
    SqlSetStatement(sql, QStringLiteral("INSERT INTO elemento (codigo, tipo_elem, ruta, contenido) VALUES "
                                        "(:codigo, 1, :ruta, :contenido)"));
    SqlSetParamInt(sql, QStringLiteral("codigo"), code);
    SqlSetParamString(sql, QStringLiteral("ruta"), ruta);
    sql.ParamByName(QStringLiteral("contenido"))->SetAsBytes(content);
    SqlExecute(sql);
    SqlCommit(sql);
  }
  static void Attach(TIBSQL& sql, int owner, int file, const QString& name) {
    SqlSetStatement(sql, QStringLiteral("INSERT INTO archivo (elemento, archivo, nombre) VALUES (:e, :a, :n)"));
    SqlSetParamInt(sql, QStringLiteral("e"), owner);
    SqlSetParamInt(sql, QStringLiteral("a"), file);
    SqlSetParamString(sql, QStringLiteral("n"), name);
    SqlExecute(sql);
    SqlCommit(sql);
  }
  static QByteArray ReadAll(TStream& stream) {
    QByteArray bytes(static_cast<qsizetype>(stream.GetSize()), '\0');
    stream.SetPosition(0);
    bytes.resize(static_cast<qsizetype>(stream.Read(bytes.data(), bytes.size())));
    return bytes;
  }
  // The content of the file, or "-" when the stream does not find it.
  QByteArray Find(int code, const QString& name) {
    TDBaseStream stream;
    if (!stream.Open(code, name, &connection)) {
      EXPECT_EQ(stream.GetSize(), 0);
      char byte;
      EXPECT_EQ(stream.Read(&byte, 1), 0);
      return "-";
    }
    EXPECT_EQ(stream.GetPosition(), 0);
    return ReadAll(stream);
  }

  TempDir dir;
  QString path;
  QByteArray big;
  TConnection connection;
};

TEST_F(ElementStreamTest, FindsFilesByElementAndName) {
  struct Case {
    int code;
    const char16_t* name;
    QByteArray expected;
  };
  const Case cases[] = {
      {10, u"clip.flv", "clip bytes"},
      {10, u"CLIP.FLV", "clip bytes"},
      {10, u"clip", "-"},
      {10, u"media\\clip.flv", "-"},
      {20, u"index.htm", "index"},  // the element's own row competes with its attached files
      {20, u"PAGE.HTM", "page"},
      {20, u"other.htm", "-"},      // an attached file's own path does not name it
      {20, u"img/logo.png", "logo"},
      {20, u"logo.png", "-"},
      {21, u"other.htm", "-"},      // a file attached somewhere goes by that name even as an element
      {21, u"page.htm", "page"},
      {50, u"NIñO.jpg", "foto"},    // only a to z compare without letter case
      {50, u"NIÑO.jpg", "-"},
      {0, u"clip.flv", "-"},
      {99, u"clip.flv", "-"},
      {10, u"", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.name).toStdString() + " in " + std::to_string(c.code));
    EXPECT_EQ(Find(c.code, QString::fromUtf16(c.name)), c.expected);
  }
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(ElementStreamTest, FirstRowTheServerReturnsWinsAmongEqualNames) {
  // Which of the two the server returns first is its own choice: the stream must take the first of them,
  // in the order a second statement on the same query sees.
  ASSERT_TRUE(connection.Connect(false));
  std::unique_ptr<TIBSQL> sql = connection.NewQuery();
  SqlSetStatement(*sql, QStringLiteral("SELECT E.contenido, A.nombre, E.ruta, A.archivo FROM elemento E LEFT JOIN "
                                       "archivo A ON E.codigo= A.archivo WHERE E.codigo= :codigo or A.elemento= :elemento"));
  SqlSetParamInt(*sql, QStringLiteral("codigo"), 30);
  SqlSetParamInt(*sql, QStringLiteral("elemento"), 30);
  SqlOpen(*sql);
  QByteArray first;
  for (; !sql->Eof() && first.isEmpty(); sql->Next())
    if (SqlGetString(*sql, QStringLiteral("nombre")) == QStringLiteral("dup.txt"))
      first = SqlFieldByName(*sql, QStringLiteral("contenido"))->AsBytes();
  SqlClose(*sql);
  ASSERT_FALSE(first.isEmpty());
  EXPECT_EQ(Find(30, QStringLiteral("DUP.txt")), first);
  EXPECT_EQ(Find(30, QStringLiteral("owner.htm")), QByteArray("owner"));
}

TEST_F(ElementStreamTest, ReadsSeeksAndRefusesWrites) {
  TDBaseStream stream;
  ASSERT_TRUE(stream.Open(60, QStringLiteral("big.bin"), &connection));
  EXPECT_EQ(stream.GetSize(), big.size());
  QByteArray part(100, '\0');
  stream.SetPosition(150000);
  ASSERT_EQ(stream.Read(part.data(), 100), 100);
  EXPECT_EQ(part, ScrambleContent(big).mid(150000, 100));
  EXPECT_EQ(stream.Seek(10, soBeginning), 10);
  EXPECT_EQ(stream.Write("x", 1), 0);
  EXPECT_EQ(stream.GetSize(), big.size());
  // The shared statement is free for its next user once the stream is open.
  EXPECT_TRUE(connection.GetQuery()->SQL().isEmpty());
  EXPECT_FALSE(connection.GetQuery()->Open());
}

TEST_F(ElementStreamTest, ScrambledFilesReadThroughTheContentStreamFactory) {
  auto element = std::make_unique<TDBaseStream>();
  ASSERT_TRUE(element->Open(60, QStringLiteral("big.bin"), &connection));
  std::unique_ptr<TStream> stream = WrapContentStream(std::move(element), kContentKindScrambled);
  EXPECT_EQ(ReadAll(*stream), big);
  QByteArray part(10, '\0');
  stream->SetPosition(1020);
  ASSERT_EQ(stream->Read(part.data(), 10), 10);
  EXPECT_EQ(part, big.mid(1020, 10));
}

TEST_F(ElementStreamTest, ConnectFailureIsShownAndFindsNothing) {
  TConnection missing;
  TConnectionSettings settings;
  settings.FileName = dir.File(QStringLiteral("missing.fdb"));
  settings.UserName = QStringLiteral("SYSDBA");
  missing.Configure(settings);
  TDBaseStream stream;
  EXPECT_FALSE(stream.Open(10, QStringLiteral("clip.flv"), &missing));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].flags, MB_ICONERROR);
  EXPECT_TRUE(gBoxes[0].text.contains(QStringLiteral("missing.fdb"))) << gBoxes[0].text.toStdString();
  EXPECT_EQ(stream.GetSize(), 0);
}

TEST_F(ElementStreamTest, DatabaseErrorFindsNothingSilentlyAndFreesTheStatement) {
  // A database without the book's tables: the statement fails inside the search.
  const QString other = dir.File(QStringLiteral("empty.fdb"));
  testsupport::CreateDatabaseFromScripts(other, {});
  TConnection empty;
  TConnectionSettings settings;
  settings.FileName = other;
  settings.UserName = QStringLiteral("SYSDBA");
  empty.Configure(settings);
  {
    TDBaseStream stream;
    EXPECT_FALSE(stream.Open(10, QStringLiteral("clip.flv"), &empty));
    EXPECT_EQ(stream.GetSize(), 0);
  }
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_TRUE(empty.GetQuery()->SQL().isEmpty());
  // The connection still serves the next user.
  EXPECT_EQ(Find(10, QStringLiteral("clip.flv")), QByteArray("clip bytes"));
}

}  // namespace
