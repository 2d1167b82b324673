/*
 * Feeds descriptions to the generator and checks either the refusal or the stored rows. The
 * refusal tests look at the exception and at the files on disk. The others open the new file
 * through TIBDatabase, with its transaction set before Open(), and read the columns back by SQL.
 * TProbe and TKeys stand at the reading end: stored objects are loaded into them, so a test can
 * see which keys and values arrived. Each test works in temporary folders of its own and shares no
 * state with the others.
 */
#include "BookFixture.h"

#include "BookGen.h"

#include "common/ListObject.h"
#include "common/SqlUtils.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>

namespace {

using testsupport::ParseJson;
using testsupport::TempDir;

// Bad descriptions are refused with a message that names the place at fault, and leave no database behind.
TEST(BookGen, BadDescriptionsAreRefusedAndLeaveNoFiles) {
  struct Case {
    const char* json;
    const char* message;  // a part of the expected message
  };
  // Table and column names cannot be bound as parameters in SQL, so names that carry SQL text have
  // to be refused by the generator. The column no_existe is well formed but not in the table;
  // there only the place in front of the message is compared. The table libro is known under
  // "book" but not under "user".
  const Case cases[] = {
      {R"({"book": {"libro; DROP TABLE elemento": [{"codigo": 1}]}})", "unknown table"},
      {R"({"book": {"libro": [{"codigo) VALUES (1); --": 1}]}})", "book.libro[0]: bad column name"},
      {R"({"book": {"libro": [{"codigo": 1, "no_existe": 2}]}})", "book.libro[0]: "},
      {R"({"book": {"elemento": [{"codigo": 1, "contenido": {"file": "falta.bin"}}]}})",
       "book.elemento[0].contenido: cannot read the file"},
      {R"({"book": {"elemento": [{"codigo": 1, "contenido": {"zip": "x"}}]}})", "unknown blob value"},
      {R"({"user": {"libro": [{"codigo": 1}]}})", "user: unknown table"},
      {R"({"libros": {}})", "unknown member"},
      {R"({"pages": {"exams": [{"codigo": 1, "preguntas": ["uno"]}]}})", "pages.exams[0].preguntas[0]: must be a question code"},
      {R"({"pages": {"questions": [{"nombre": "sin código"}]}})", "pages.questions[0]: needs a \"codigo\""},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so a file left by one case cannot upset the existence checks of
    // the next.
    TempDir dir;
    const QString book = dir.File(QStringLiteral("b.fdb"));
    const QString user = dir.File(QStringLiteral("u.fdb"));
    try {
      GenerateBook(ParseJson(c.json), dir.Path(), book, user);
      // Records the failure without leaving the loop, so the file checks and the remaining cases
      // still run.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
    }
    // Stands after the try block, so it is reached whether the description was refused or
    // accepted. Both files are checked even though each case has its fault in one place.
    EXPECT_FALSE(QFile::exists(book)) << c.json;
    EXPECT_FALSE(QFile::exists(user)) << c.json;
  }
}

TEST(BookGen, ExistingFilesAreNotOverwritten) {
  TempDir dir;
  const QString book = dir.File(QStringLiteral("b.fdb"));
  // The content is no database, so finding the same bytes afterwards shows that the refusal came
  // before anything was written to the file.
  testsupport::WriteFileBytes(book, "keep");
  EXPECT_THROW(GenerateBook(ParseJson("{}"), dir.Path(), book, QString()), Exception);
  EXPECT_EQ(testsupport::ReadFileBytes(book), QByteArray("keep"));
}

// A stored object with one key of its own.
class TProbe : public TBaseObject {
 public:
  QString Caption;
  QString GetClassName() const override { return QStringLiteral("TProbe"); }
  // Keys other than its own go on to the base class, so inherited properties are still read.
  void ReadProperty(const QString& key, const QString& value) override {
    if (key == u"Caption") Caption = value;
    else TBaseObject::ReadProperty(key, value);
  }
};

TEST(BookGen, BlobValuesAreStoredByteForByte) {
  TempDir dir;
  // The length is given because the first byte is zero: without it the array would end there and
  // be empty.
  testsupport::WriteFileBytes(dir.File(QStringLiteral("pic.bin")), QByteArray("\x00\x01\xff", 3));
  const QString book = dir.File(QStringLiteral("b.fdb"));
  // The lambda writes the description and returns its path as the first argument. It puts d.json
  // beside pic.bin, which is where the relative reference is looked up.
  GenerateBookFromFile(
      [&] {
        const QString json = dir.File(QStringLiteral("d.json"));
        testsupport::WriteFileBytes(json, R"({"book": {"elemento": [
          {"codigo": 1, "contenido": {"file": "pic.bin"}},
          {"codigo": 2, "contenido": {"utf16": "Añ"}},
          {"codigo": 3, "contenido": {"project": ["[TProbe]", "Caption=Título", "[End]"]}}]},
          "user": {"schema_version": 65540}})");
        return json;
      }(),
      book, dir.File(QStringLiteral("u.fdb")));
  TIBDatabase database;
  TIBTransaction transaction;
  database.SetDatabaseName(book);
  database.SetDefaultTransaction(&transaction);
  database.Open();
  TIBSQL sql;
  sql.SetDatabase(&database);
  const QString select = QStringLiteral("SELECT contenido FROM elemento WHERE codigo= :codigo");
  SqlOpenByInt(sql, select, QStringLiteral("codigo"), 1);
  EXPECT_EQ(SqlFieldByName(sql, QStringLiteral("contenido"))->AsBytes(), QByteArray("\x00\x01\xff", 3));
  SqlOpenByInt(sql, select, QStringLiteral("codigo"), 2);
  // UTF-16 with the low byte first, and neither a byte order mark nor a closing zero: A is 41 00
  // and ñ is F1 00, four bytes in all.
  EXPECT_EQ(SqlFieldByName(sql, QStringLiteral("contenido"))->AsBytes(), QByteArray("A\0\xf1\0", 4));
  SqlOpenByInt(sql, select, QStringLiteral("codigo"), 3);
  TProbe probe;
  // Reads the block back through the object loader and not as bytes, so the accented caption has
  // to survive both writing and reading.
  SqlLoadObject(sql, &probe, QStringLiteral("contenido"));
  EXPECT_EQ(probe.Caption, QStringLiteral("Título"));
}

// Files made at build time live apart from the description: with a files folder, relative references are
// read there and not beside the description.
TEST(BookGen, AFilesFolderTakesTheRelativeReferences) {
  TempDir dir;
  TempDir made;
  testsupport::WriteFileBytes(made.File(QStringLiteral("sound.wav")), QByteArray("RIFF"));
  const QString json = dir.File(QStringLiteral("d.json"));
  testsupport::WriteFileBytes(json, R"({"book": {"elemento": [{"codigo": 1, "contenido": {"file": "sound.wav"}}]}})");
  // Without a files folder the sound is looked for beside d.json, where it does not exist. This
  // run is given another target than the good one below, so the two cannot get in each other's
  // way.
  EXPECT_THROW(GenerateBookFromFile(json, dir.File(QStringLiteral("a.fdb")), QString()), Exception);
  const QString book = dir.File(QStringLiteral("b.fdb"));
  GenerateBookFromFile(json, book, QString(), made.Path());
  TIBDatabase database;
  TIBTransaction transaction;
  database.SetDatabaseName(book);
  database.SetDefaultTransaction(&transaction);
  database.Open();
  TIBSQL sql;
  sql.SetDatabase(&database);
  SqlOpenByInt(sql, QStringLiteral("SELECT contenido FROM elemento WHERE codigo= :codigo"), QStringLiteral("codigo"), 1);
  EXPECT_EQ(SqlFieldByName(sql, QStringLiteral("contenido"))->AsBytes(), QByteArray("RIFF"));
}

// Records the keys of its block in order.
class TKeys : public TBaseObject {
 public:
  // A vector of pairs keeps the order of arrival and any repeated key; a map would lose both.
  std::vector<std::pair<QString, QString>> Keys;
  QString GetClassName() const override { return QStringLiteral("TKeys"); }
  // Takes every key and passes none to the base class, so the record is complete. The value is
  // decoded first, which brings line breaks and quotes back to their plain form for the
  // comparison.
  void ReadProperty(const QString& key, const QString& value) override { Keys.emplace_back(key, DecodeTextValue(value)); }
};

// A stored object's properties keep the order of the description (a JSON object keeps none: "Size" once
// landed after "Data", which then went into a stream of no size), in both forms, and a line break in a
// value stays in the value instead of starting a stray line.
TEST(BookGen, StoredObjectsKeepTheOrderOfTheirPropertiesAndTheirLineBreaks) {
  TempDir dir;
  const QString json = dir.File(QStringLiteral("d.json"));
  // In the raw string \r\n is a JSON escape, which the parser turns into a real line break; in the
  // expected values below the C++ compiler does the same. Element 1 gives its properties as an
  // object and element 2 as a list of pairs.
  testsupport::WriteFileBytes(json, R"({"pages": {"elements": [
      {"codigo": 1, "tipo_elem": 8, "contenido": {"class": "TKeys", "properties":
        {"Size": "2", "Data": "0102", "Text": "Dos\r\nlíneas", "Comillas": "\"a\" {b}", "After": "x"}}},
      {"codigo": 2, "tipo_elem": 8, "contenido": {"class": "TKeys", "properties":
        [["NumCols", "3"], ["ColWidth", "1,2,3"]]}}]}})");
  const QString book = dir.File(QStringLiteral("b.fdb"));
  GenerateBookFromFile(json, book, QString());
  TIBDatabase database;
  TIBTransaction transaction;
  database.SetDatabaseName(book);
  database.SetDefaultTransaction(&transaction);
  database.Open();
  TIBSQL sql;
  sql.SetDatabase(&database);
  const QString select = QStringLiteral("SELECT contenido FROM elemento WHERE codigo= :codigo");
  using TPairs = std::vector<std::pair<QString, QString>>;
  const TPairs expected[] = {
      {{"Size", "2"}, {"Data", "0102"}, {"Text", "Dos\r\nlíneas"}, {"Comillas", "\"a\" {b}"}, {"After", "x"}},
      {{"NumCols", "3"}, {"ColWidth", "1,2,3"}},
  };
  for (int code : {1, 2}) {
    SqlOpenByInt(sql, select, QStringLiteral("codigo"), code);
    TKeys keys;
    SqlLoadObject(sql, &keys, QStringLiteral("contenido"));
    // Codes start at 1 and the array at 0, hence the minus one.
    EXPECT_EQ(keys.Keys, expected[code - 1]) << code;
  }
}

// Questions become rows of pregunta and, with content, a block of their own code; an exam lists its
// questions in the order written.
TEST(BookGen, QuestionsAndExamsBecomeTheirRowsAndBlocks) {
  TempDir dir;
  const QString book = dir.File(QStringLiteral("b.fdb"));
  // Question 30 is written before question 20 here and in the exam, so order by code and order of
  // writing can be told apart in the results.
  GenerateBook(ParseJson(R"({"pages": {
      "elements": [{"codigo": 5, "tipo_elem": 4}],
      "questions": [{"codigo": 30, "nombre": "Con bloque", "elementos": [{"codigo": 300, "elemento": 5, "coorx": 7}]},
                    {"codigo": 20, "nombre": "Sin bloque"}],
      "exams": [{"codigo": 2, "nombre": "Final", "preguntas": [30, 20]}]}})"),
               dir.Path(), book, QString());
  TIBDatabase database;
  TIBTransaction transaction;
  database.SetDatabaseName(book);
  database.SetDefaultTransaction(&transaction);
  database.Open();
  TIBSQL sql;
  sql.SetDatabase(&database);
  // Gives one string per row with its fields joined by a bar, so a whole result is compared at
  // once and a missing or extra row shows up too. An empty result gives an empty list.
  auto rows = [&sql](const char* select) {
    QStringList out;
    SqlOpenStatement(sql, QString::fromLatin1(select));
    while (!sql.Eof()) {
      QStringList fields;
      for (int i = 0; i < sql.FieldCount(); ++i) fields << sql.Fields(i)->AsString();
      out << fields.join(u'|');
      sql.Next();
    }
    // The statement is shared by all calls of the lambda, so it is closed before the next query.
    sql.Close();
    return out;
  };
  // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(rows("SELECT codigo, nombre FROM pregunta ORDER BY codigo"), (QStringList{"20|Sin bloque", "30|Con bloque"}));
  EXPECT_EQ(rows("SELECT codigo, nombre FROM examen"), QStringList{"2|Final"});
  // The third field is the position in the exam's list, counted from 1: question 30 gets 1 and
  // question 20 gets 2.
  EXPECT_EQ(rows("SELECT examen, pregunta, orden FROM pregunta_examen ORDER BY orden"), (QStringList{"2|30|1", "2|20|2"}));
  // Question 20 has no content and leaves no block; the block of question 30 takes over its code
  // and its name.
  EXPECT_EQ(rows("SELECT codigo, nombre FROM bloque"), QStringList{"30|Con bloque"});
  EXPECT_EQ(rows("SELECT bloque, elemento, coorx FROM bloque_elemento"), QStringList{"30|5|7"});
}

}  // namespace
