/*
 * Tests the Sql helper functions against a real database file made anew for each fixture test, and
 * the table of content types without a database. Rows go in through Insert, which commits, and are
 * read back by helpers that all work on the one statement object, so opening a new query replaces
 * the previous one. The blob tests compare raw bytes, decoded text and a whole stored object. The
 * content type tests share one global table, and flags set by a detection stay there for later
 * calls.
 */
#include "common/SqlUtils.h"

#include "common/ListObject.h"

#include "DatabaseSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::TempDir;

// A database with one keyed table of texts and blobs.
class SqlUtilsTest : public testing::Test {
 protected:
  // The order matters: the file must exist before it is named, and login and character set must be
  // in the parameters before Open connects with them.
  void SetUp() override {
    const QString path = dir.File(QStringLiteral("u.fdb"));
    testsupport::CreateDatabaseFromScripts(
        path, {QStringLiteral("CREATE TABLE item (codigo INTEGER NOT NULL PRIMARY KEY, nombre VARCHAR(40), "
                              "opciones INTEGER, contenido BLOB SUB_TYPE BINARY);")});
    database.SetDatabaseName(path);
    // The table's owner: without a login the embedded engine takes the OS user's name, which has no rights
    // on it unless the tests run as root.
    database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    database.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    // The statement is given a database and no transaction, so it works in this default one. That
    // is why the tests can ask "transaction" about the effect of SqlCommit(sql).
    database.SetDefaultTransaction(&transaction);
    database.Open();
    sql.SetDatabase(&database);
  }

  // The options column is 3 in every row, the value the test of keyed statements reads back.
  void Insert(int code, const QString& name, const QByteArray& content) {
    SqlSetStatement(sql, QStringLiteral("INSERT INTO item (codigo, nombre, opciones, contenido) VALUES "
                                        "(:codigo, :nombre, 3, :contenido)"));
    SqlSetParamInt(sql, QStringLiteral("codigo"), code);
    SqlSetParamString(sql, QStringLiteral("nombre"), name);
    // Passed as bytes and not as text, because the contents may hold zero bytes and need not be
    // valid characters.
    sql.ParamByName(QStringLiteral("contenido"))->SetAsBytes(content);
    SqlExecute(sql);
    // Committed here so that a later rollback in a test cannot take the row away.
    SqlCommit(sql);
  }

  // Members are destroyed in reverse order: the statement first, the folder with the database file
  // last.
  TempDir dir;
  TIBDatabase database;
  TIBTransaction transaction;
  TIBSQL sql;
};

TEST_F(SqlUtilsTest, KeyedStatementsRunAgainAfterTheCursorIsClosed) {
  Insert(1, QStringLiteral("uno"), {});
  Insert(2, QStringLiteral("dos"), {});
  SqlOpenByInt(sql, QStringLiteral("SELECT nombre, opciones FROM item WHERE codigo= :codigo"),
               QStringLiteral("codigo"), 2);
  EXPECT_EQ(SqlGetString(sql, QStringLiteral("nombre")), QStringLiteral("dos"));
  EXPECT_EQ(SqlGetOptionText(sql, QStringLiteral("nombre")), QStringLiteral("dos"));
  // The helper returns the integer itself in the shape of a pointer. It points at nothing and must
  // not be dereferenced.
  EXPECT_EQ(SqlGetIntAsObject(sql, QStringLiteral("opciones")), reinterpret_cast<void*>(intptr_t{3}));
  // Closing the cursor keeps the text of the statement, so a new parameter value and SqlOpen are
  // enough to run it again. SqlClose below also clears the text.
  SqlCloseCursor(sql);
  EXPECT_EQ(sql.SQL(), QStringLiteral("SELECT nombre, opciones FROM item WHERE codigo= :codigo"));
  SqlSetParamInt(sql, QStringLiteral("codigo"), 1);
  SqlOpen(sql);
  EXPECT_EQ(SqlGetString(sql, QStringLiteral("nombre")), QStringLiteral("uno"));
  SqlClose(sql);
  EXPECT_TRUE(sql.SQL().isEmpty());
  EXPECT_FALSE(sql.Open());
}

TEST_F(SqlUtilsTest, LookupStringReturnsTheColumnOrEmptyAndLeavesTheStatementClosed) {
  Insert(7, QStringLiteral("siete"), {});
  EXPECT_EQ(SqlLookupString(sql, QStringLiteral("item"), QStringLiteral("nombre"), QStringLiteral("codigo"), 7),
            QStringLiteral("siete"));
  // No row has code 8: the result is an empty string and not an error. The closed state checked
  // next is the one left by this lookup without a result.
  EXPECT_EQ(SqlLookupString(sql, QStringLiteral("item"), QStringLiteral("nombre"), QStringLiteral("codigo"), 8),
            QString());
  EXPECT_TRUE(sql.SQL().isEmpty());
  EXPECT_FALSE(sql.Open());
}

TEST_F(SqlUtilsTest, CommitKeepsTheTransactionOpenAndDoesNothingWhenInactive) {
  // Must neither raise nor start a transaction.
  SqlCommit(sql);  // not started yet
  EXPECT_FALSE(transaction.InTransaction());
  Insert(1, QStringLiteral("uno"), {});
  // Insert ended with a commit, yet the transaction is still active.
  EXPECT_TRUE(transaction.InTransaction());
  // The committed row survives a rollback of what follows.
  SqlExecuteByInt(sql, QStringLiteral("DELETE FROM item WHERE codigo= :codigo"), QStringLiteral("codigo"), 1);
  // Undoes the deletion but not the insertion. Had the commit not held, the row would be gone as
  // well and the count below would be 0 and not 1.
  SqlRollback(sql);
  SqlOpenByInt(sql, QStringLiteral("SELECT COUNT(*) AS n FROM item WHERE codigo= :codigo"), QStringLiteral("codigo"), 1);
  EXPECT_EQ(SqlGetInt(sql, QStringLiteral("n")), 1);
}

TEST_F(SqlUtilsTest, BlobsReadByteForByte) {
  QByteArray bytes;
  // 70000 bytes are more than a 16-bit length can express, so the blob cannot pass in one piece of
  // that size. The pattern runs through all 256 byte values, zero among them: i = 9 gives 279 &
  // 0xFF = 23.
  for (int i = 0; i < 70000; ++i) bytes.append(static_cast<char>((i * 31) & 0xFF));
  Insert(1, QStringLiteral("datos"), bytes);
  // The length is given because the text would otherwise end at its first zero byte.
  Insert(2, QStringLiteral("texto"), QByteArray("a\0b\0c", 5));  // 5 bytes: 2 characters
  Insert(3, QStringLiteral("vacío"), {});

  SqlOpenByInt(sql, QStringLiteral("SELECT contenido FROM item WHERE codigo= :codigo"), QStringLiteral("codigo"), 1);
  TMemoryStream memory;
  // Leaves the stream at position 2. The copy must go on from there and keep "xy" in front.
  memory.WriteBuffer("xy", 2);
  EXPECT_TRUE(SqlCopyBlobToStream(sql, &memory, QStringLiteral("contenido")));
  EXPECT_EQ(QByteArray(static_cast<const char*>(memory.Memory()), static_cast<qsizetype>(memory.GetSize())),
            "xy" + bytes);
  const QString file = dir.File(QStringLiteral("out.bin"));
  // The old file is longer than the blob, so writing over it without cutting it would leave 30000
  // bytes of 'z' at the end.
  testsupport::WriteFileBytes(file, QByteArray(100000, 'z'));  // replaced, not overwritten in place
  SqlSaveBlobToFile(sql, file, QStringLiteral("contenido"));
  EXPECT_EQ(testsupport::ReadFileBytes(file), bytes);
  // The row is still current after two reads of the same blob, and the size is known before
  // anything is read from the stream.
  std::unique_ptr<TIBBlobStream> stream = SqlCreateBlobStream(sql, SqlFieldByName(sql, QStringLiteral("contenido")), bmRead);
  EXPECT_EQ(stream->GetSize(), bytes.size());

  SqlOpenByInt(sql, QStringLiteral("SELECT contenido FROM item WHERE codigo= :codigo"), QStringLiteral("codigo"), 2);
  // The bytes are taken in pairs as UTF-16LE: 61 00 is "a", 62 00 is "b", and the odd last byte is
  // dropped.
  EXPECT_EQ(SqlGetBlobText(sql, QStringLiteral("contenido")), QStringLiteral("ab"));
  SqlOpenByInt(sql, QStringLiteral("SELECT contenido FROM item WHERE codigo= :codigo"), QStringLiteral("codigo"), 3);
  EXPECT_EQ(SqlGetBlobText(sql, QStringLiteral("contenido")), QString());
}

// A stored object with one key of its own.
class TProbe : public TBaseObject {
 public:
  int Value = 0;
  QString GetClassName() const override { return QStringLiteral("TProbe"); }
  void WriteProperties(TProjectStream* writer) override {
    TBaseObject::WriteProperties(writer);
    writer->WriteInteger(u"Valor", Value);
  }
  // The key must be spelled as in WriteProperties. Other keys go to the base class, which wrote
  // its own properties first.
  void ReadProperty(const QString& key, const QString& value) override {
    if (key == u"Valor") Value = value.toInt();
    else TBaseObject::ReadProperty(key, value);
  }
};

TEST_F(SqlUtilsTest, LoadObjectReadsAStoredObjectFromTheBlob) {
  TProbe stored;
  stored.Value = 4711;
  TMemoryStream memory;
  stored.SaveToStream(&memory);
  // Takes the whole buffer through Memory and GetSize, so the stream need not be moved back to its
  // start after saving.
  Insert(1, QStringLiteral("obj"),
         QByteArray(static_cast<const char*>(memory.Memory()), static_cast<qsizetype>(memory.GetSize())));
  SqlOpenByInt(sql, QStringLiteral("SELECT contenido FROM item WHERE codigo= :codigo"), QStringLiteral("codigo"), 1);
  // Starts with Value 0, so 4711 can only have come from the blob.
  TProbe object;
  EXPECT_TRUE(SqlLoadObject(sql, &object, QStringLiteral("contenido")));
  EXPECT_EQ(object.Value, 4711);
}

TEST(ContentTypes, TableHasThreeGroupsAndIsSearchedFromTheEnd) {
  ASSERT_EQ(ContentTypeCount, 33);
  // Rows 5 and 14 have an empty extension and separate the groups, which are rows 0 to 4, 6 to 13
  // and 15 to 32. Adding or removing a type shifts these numbers.
  EXPECT_EQ(QString::fromUtf16(ContentTypes()[5].Extension), QString());
  EXPECT_EQ(QString::fromUtf16(ContentTypes()[14].Extension), QString());
  EXPECT_EQ(QString::fromUtf16(ContentTypes()[32].MimeType), QStringLiteral("application/x-javascript"));
  // Stops the test here on null, as the next line dereferences the result. Both ".JPG" and,
  // further down, ".jpg" are found.
  ASSERT_NE(FindContentType(QStringLiteral(".JPG")), nullptr);
  EXPECT_EQ(QString::fromUtf16(FindContentType(QStringLiteral(".JPG"))->MimeType), QStringLiteral("image/jpeg"));
  EXPECT_EQ(FindContentType(QStringLiteral(".exe")), nullptr);
  EXPECT_EQ(FindContentType(QString()), nullptr);  // separator rows match nothing
}

TEST(ContentTypes, DetectionSetsTheFirstTwoGroupsFromTheProbe) {
  TContentHandlerProbe probe;
  // The first group is decided by the viewer, asked by MIME type, and the second by the
  // application, asked by extension. The third group is not decided by the probe.
  probe.HasEmbeddedViewer = [](const QString& mime, const QString&) { return mime == u"text/html"; };
  probe.HasApplication = [](const QString&, const QString& ext) { return ext == u".doc"; };
  DetectContentHandlers(probe);
  EXPECT_TRUE(FindContentType(QStringLiteral(".htm"))->Available);
  EXPECT_FALSE(FindContentType(QStringLiteral(".pdf"))->Available);  // no PDF viewer: refused
  EXPECT_TRUE(FindContentType(QStringLiteral(".doc"))->Available);
  EXPECT_FALSE(FindContentType(QStringLiteral(".xls"))->Available);
  EXPECT_TRUE(FindContentType(QStringLiteral(".jpg"))->Available);  // still served

  // A failing probe stops the walk; what was set before stays.
  probe.HasApplication = [](const QString&, const QString&) -> bool { throw Exception(QStringLiteral("x")); };
  probe.HasEmbeddedViewer = [](const QString&, const QString&) { return true; };
  DetectContentHandlers(probe);
  EXPECT_TRUE(FindContentType(QStringLiteral(".pdf"))->Available);
  EXPECT_TRUE(FindContentType(QStringLiteral(".doc"))->Available);
}

}  // namespace
