/*
 * Creates a book database, and a user database when a path for one is given, from a JSON
 * description. Text goes through ReadDescription, which rewrites "properties" objects before
 * parsing so that their order survives; GenerateBook then checks the top-level members, merges the
 * expanded page rows into the book's tables and calls CreateOne for each database. CreateOne
 * creates the file, runs the schema script and has FillDatabase insert the rows in one
 * transaction, so the tables exist before the first row. Bad input ends in Fail, whose exception
 * carries the place at fault, and the catch blocks it passes on its way out remove the files just
 * created.
 */
#include "BookGen.h"

#include "PageRows.h"
#include "SwfWriter.h"

#include "common/ListObject.h"
#include "platform/ibx/IBDatabase.h"
#include "platform/ibx/IBSQL.h"
#include "platform/ibx/IBScript.h"
#include "platform/rtl/Classes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringList>

namespace {

// FillDatabase puts table names into the SQL text as they are, because a name cannot be a bound
// parameter; these lists decide which ones it accepts. The comparison is case-sensitive, and a
// table added to the schema cannot be filled until it is listed.
const QStringList kBookTables = {
    QStringLiteral("libro"),       QStringLiteral("seccion"),          QStringLiteral("pagina"),
    QStringLiteral("bloque"),      QStringLiteral("bloque_elemento"),  QStringLiteral("elemento"),
    QStringLiteral("archivo"),     QStringLiteral("categoria"),        QStringLiteral("marco"),
    QStringLiteral("diccionario"), QStringLiteral("idioma"),           QStringLiteral("estilo"),
    QStringLiteral("fuente"),      QStringLiteral("script"),           QStringLiteral("examen"),
    QStringLiteral("pregunta"),    QStringLiteral("pregunta_examen"),  QStringLiteral("pregunta_elemento"),
};
// Kept apart from the book's tables so that rows under the wrong member are refused: "postit"
// inside "book" is an unknown table.
const QStringList kUserTables = {
    QStringLiteral("punto_lectura"),
    QStringLiteral("postit"),
    QStringLiteral("bloque_visitado"),
    QStringLiteral("bloque_dos"),
};

// Being noreturn, it can end a function that returns a value, as BlobValue does, without a dummy
// return.
[[noreturn]] void Fail(const QString& message) { throw Exception(message); }

// Column names are also written into the INSERT text unquoted. The pattern takes one letter or
// underscore and up to 62 further characters, so 63 at most; a name holding a space, quote or
// comma fails.
bool IsIdentifier(const QString& name) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
  return identifier.match(name).hasMatch();
}

QByteArray ContainerOfProjectText(const QStringList& lines) {
  TMemoryStream memory;
  {
    // The inner scope makes the writer, which works on the memory stream, go away before the bytes
    // are read and before the stream itself is destroyed.
    std::unique_ptr<TProjectSave> writer = TProjectSave::CreateForStream(&memory, false);
    for (const QString& line : lines) {
      writer->WriteText(line);
      writer->WriteNewLine();
    }
    writer->Finish();
  }
  // QByteArray copies the bytes here, so the result outlives the local stream.
  return QByteArray(static_cast<const char*>(memory.Memory()), static_cast<qsizetype>(memory.GetSize()));
}

// A value that is not a text reads as an empty string, so a missing colour fails here too. The
// length test refuses short forms such as "FFF", which would parse as a number; "FF8000" gives
// 0xFF8000.
uint32_t ColourOf(const QJsonValue& value, const QString& where) {
  bool ok = false;
  const uint32_t rgb = value.toString().toUInt(&ok, 16);
  if (!ok || value.toString().size() != 6) Fail(where + QStringLiteral(": a colour is six hexadecimal digits, RRGGBB"));
  return rgb;
}

// A one-frame Flash movie: {"width", "height", "background", "rectangles": [[left, top, width, height,
// colour], ...], "button": {"rect": [left, top, width, height], "up": colour, "over": colour,
// "call": [function, arguments...]}}, the button's call made by the movie's external interface on release.
QByteArray SwfOfDescription(const QJsonObject& d, const QString& where) {
  TSwfWriter swf(8, d.value(QStringLiteral("width")).toInt(320), d.value(QStringLiteral("height")).toInt(240));
  // Width and height fall back to 320 and 240, but the background has no default: leaving it out
  // raises the colour error.
  swf.SetBackgroundColor(ColourOf(d.value(QStringLiteral("background")), where));
  // Shapes and the button draw their ids from this one counter. With two rectangles and a button,
  // the rectangles get 1 and 2, the button's two states 3 and 4, and the button 5, while the
  // depths used are 1, 2 and 3.
  int id = 1;
  auto rectangle = [&](const QJsonArray& r, const QJsonValue& colour) {
    if (r.size() < 4) Fail(where + QStringLiteral(": a rectangle is left, top, width, height"));
    swf.DefineRectangle(id, r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt(), ColourOf(colour, where));
    return id++;
  };
  int depth = 1;
  for (const QJsonValue& r : d.value(QStringLiteral("rectangles")).toArray()) {
    const QJsonArray a = r.toArray();
    // A rectangle of only four entries passes a null colour on, which ColourOf refuses, so the
    // fifth entry is required.
    swf.PlaceObject(rectangle(a, a.size() > 4 ? a[4] : QJsonValue()), depth++);
  }
  if (d.contains(QStringLiteral("button"))) {
    const QJsonObject b = d.value(QStringLiteral("button")).toObject();
    const QJsonArray area = b.value(QStringLiteral("rect")).toArray();
    // The state shapes are defined but not placed: the button refers to them by id, so they take
    // no depth and must be defined before it.
    const int up = rectangle(area, b.value(QStringLiteral("up")));
    const int over = rectangle(area, b.value(QStringLiteral("over")));
    QStringList call;
    for (const QJsonValue& part : b.value(QStringLiteral("call")).toArray()) call << part.toString();
    // Must come before takeFirst, which needs a non-empty list. What remains after it are the
    // arguments; parts that are not texts have become empty strings.
    if (call.isEmpty()) Fail(where + QStringLiteral(": a button names the function it calls"));
    const QString function = call.takeFirst();
    swf.DefineButton(id, up, over, swfaction::ExternalCall(function, call));
    swf.PlaceObject(id++, depth++);
  }
  // In a Flash movie an action belongs to the frame closed by the next ShowFrame, so it is written
  // first.
  swf.DoAction(swfaction::Stop());
  swf.ShowFrame();
  return swf.Finish();
}

QByteArray BlobValue(const QJsonObject& value, const QString& baseFolder, const QString& where) {
  // With exactly one member, begin() is the whole value; on an empty object there would be nothing
  // to read there.
  if (value.size() != 1) Fail(where + QStringLiteral(": a blob value has exactly one member"));
  const QString kind = value.begin().key();
  const QJsonValue v = value.begin().value();
  if (kind == u"utf16") {
    const QString text = v.toString();
    // Two bytes per UTF-16 unit, all written by the loop, low byte first whatever the host's byte
    // order: U+20AC becomes AC 20. No byte order mark or terminator is added.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
      const char16_t c = text[i].unicode();
      bytes[2 * i] = static_cast<char>(c & 0xFF);
      bytes[2 * i + 1] = static_cast<char>(c >> 8);
    }
    return bytes;
  }
  if (kind == u"utf8") return v.toString().toUtf8();
  if (kind == u"base64") {
    // The abort option makes illegal characters an error; by default Qt skips them and would
    // return altered data.
    auto decoded = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) Fail(where + QStringLiteral(": invalid base64"));
    return *decoded;
  }
  if (kind == u"file") {
    const QString path = QDir(baseFolder).filePath(v.toString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) Fail(where + QStringLiteral(": cannot read the file ") + path);
    return file.readAll();
  }
  if (kind == u"swf") return SwfOfDescription(v.toObject(), where);
  if (kind == u"project") {
    QStringList lines;
    // Lines come as an array or as one text cut at line feeds; a text that ends in a line feed
    // yields one more, empty line.
    if (v.isArray()) {
      for (const QJsonValue& line : v.toArray()) lines << line.toString();
    } else {
      lines = v.toString().split(u'\n');
    }
    return ContainerOfProjectText(lines);
  }
  Fail(where + QStringLiteral(": unknown blob value \"") + kind + u'"');
}

// The JSON type picks the setter, not the column's type. Arrays reach the default branch and are
// refused.
void BindValue(TIBXSQLVAR* param, const QJsonValue& value, const QString& baseFolder, const QString& where) {
  switch (value.type()) {
    case QJsonValue::Null:
      param->Clear();
      break;
    case QJsonValue::Bool:
      param->SetAsInteger(value.toBool() ? 1 : 0);
      break;
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // JSON has one number type, read as a double, so whole values are bound as integers: 3.0
      // becomes 3, while 2.5 stays a double.
      if (d == static_cast<double>(static_cast<int64_t>(d))) param->SetAsInt64(static_cast<int64_t>(d));
      else param->SetAsDouble(d);
      break;
    }
    case QJsonValue::String:
      param->SetAsString(value.toString());
      break;
    case QJsonValue::Object:
      param->SetAsBytes(BlobValue(value.toObject(), baseFolder, where));
      break;
    default:
      Fail(where + QStringLiteral(": a value must be a number, a text, a boolean, null or a blob object"));
  }
}

void FillDatabase(TIBDatabase& database, TIBTransaction& transaction, const QJsonObject& rows,
                  const QStringList& tables, const QString& baseFolder, const QString& label) {
  if (rows.contains(QStringLiteral("schema_version"))) {
    const QJsonValue version = rows.value(QStringLiteral("schema_version"));
    if (!version.isDouble()) Fail(label + QStringLiteral(": schema_version must be a number"));
    // Runs before the row transaction starts, and only after the schema script, since the
    // generator of a new database has to exist first. The cast drops a fraction: 3.7 sets 3.
    database.ExecuteImmediate(
        QStringLiteral("SET GENERATOR gen_version TO %1").arg(static_cast<qint64>(version.toDouble())));
  }
  transaction.StartTransaction();
  TIBSQL sql;
  sql.SetDatabase(&database);
  sql.SetTransaction(&transaction);
  // Tables come in the JSON object's own key order, not in the order they were written in the
  // description.
  for (auto table = rows.begin(); table != rows.end(); ++table) {
    const QString name = table.key();
    if (name == u"schema_version") continue;
    if (!tables.contains(name)) Fail(label + QStringLiteral(": unknown table \"") + name + u'"');
    if (!table.value().isArray()) Fail(label + u'.' + name + QStringLiteral(": rows must be an array"));
    const QJsonArray list = table.value().toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
      // Gives messages a path such as book.bloque[2], with the row index counted from 0.
      const QString where = QStringLiteral("%1.%2[%3]").arg(label, name).arg(i);
      if (!list[i].isObject()) Fail(where + QStringLiteral(": a row must be an object"));
      const QJsonObject row = list[i].toObject();
      // Without columns the statement would be INSERT INTO t () VALUES (), which is not valid SQL.
      if (row.isEmpty()) Fail(where + QStringLiteral(": empty row"));
      QStringList columns;
      QStringList markers;
      for (auto column = row.begin(); column != row.end(); ++column) {
        if (!IsIdentifier(column.key())) Fail(where + QStringLiteral(": bad column name \"") + column.key() + u'"');
        columns << column.key();
        // The size is read before the marker is added, so numbering starts at 0. A row of codigo
        // and nombre becomes (codigo, nombre) VALUES (:p0, :p1).
        markers << QStringLiteral(":p%1").arg(markers.size());
      }
      // The statement is set anew for each row because rows of one table may name different
      // columns.
      sql.SetSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(name, columns.join(QStringLiteral(", ")), markers.join(QStringLiteral(", "))));
      // The second walk over the unchanged row meets the columns in the same order as the first,
      // which is what ties index N to the marker :pN.
      int index = 0;
      for (auto column = row.begin(); column != row.end(); ++column, ++index)
        BindValue(sql.ParamByName(QStringLiteral("p%1").arg(index)), column.value(), baseFolder,
                  where + u'.' + column.key());
      try {
        sql.ExecQuery();
      } catch (const Exception& e) {
        Fail(where + QStringLiteral(": ") + e.Message());
      }
    }
  }
  // Reached only when every row went in; a failing row leaves by exception before the commit.
  transaction.Commit();
}

void CreateOne(const QString& path, const QString& script, const QJsonObject& rows, const QStringList& tables,
               const QString& baseFolder, const QString& label) {
  // Has to stay outside the try block: inside it, the catch would delete the file that was there
  // before.
  if (QFileInfo::exists(path)) Fail(QStringLiteral("%1 exists already: %2").arg(label, path));
  try {
    // Declared inside the try block so that both objects are destroyed before the catch removes
    // the file they use.
    TIBDatabase database;
    TIBTransaction transaction;
    database.SetDatabaseName(path);
    database.Params().SetValue(QStringLiteral("user_name"), QStringLiteral("SYSDBA"));
    database.Params().SetValue(QStringLiteral("lc_ctype"), QStringLiteral("UTF8"));
    database.SetDefaultTransaction(&transaction);
    database.CreateDatabase();
    RunIBScript(database, script);
    FillDatabase(database, transaction, rows, tables, baseFolder, label);
    database.Close();
  } catch (...) {
    QFile::remove(path);
    throw;
  }
}

}  // namespace

void GenerateBook(const QJsonObject& description, const QString& baseFolder, const QString& bookPath,
                  const QString& userPath) {
  // A misspelt member stops the run here instead of leaving its tables silently empty.
  for (auto it = description.begin(); it != description.end(); ++it)
    if (it.key() != u"book" && it.key() != u"user" && it.key() != u"pages")
      Fail(QStringLiteral("unknown member \"") + it.key() +
           QStringLiteral("\" (expected \"book\", \"pages\" and \"user\")"));
  if (bookPath.isEmpty()) Fail(QStringLiteral("the book database needs a path"));
  // A local copy that ExpandPageRows extends, so rows from "book" and "pages" are inserted
  // together. When "book" is absent it starts empty, and the database still gets its schema.
  QJsonObject bookTables = description.value(QStringLiteral("book")).toObject();
  // Pages, blocks and their elements as an author writes them become rows of the book's tables.
  if (description.contains(QStringLiteral("pages")))
    ExpandPageRows(description.value(QStringLiteral("pages")).toObject(), bookTables);
  CreateOne(bookPath, BookSchemaScript(), bookTables, kBookTables, baseFolder, QStringLiteral("book"));
  if (!userPath.isEmpty()) {
    try {
      CreateOne(userPath, UserSchemaScript(), description.value(QStringLiteral("user")).toObject(), kUserTables,
                baseFolder, QStringLiteral("user"));
    } catch (...) {
      // CreateOne cleans up only its own file, so the finished book is removed here: when both
      // databases are asked for, the caller gets both or neither. A user file that existed
      // beforehand is left in place.
      QFile::remove(bookPath);
      throw;
    }
  }
}

namespace {

// The end of the JSON string that starts at the quote at i (the index after its closing quote), or -1.
qsizetype StringEnd(const QByteArray& text, qsizetype i) {
  // A backslash skips the character after it, so an escaped quote does not end the string: for
  // "a\"b" starting at 0 the result is 6. Working on bytes is fine, as UTF-8 never uses the quote
  // or backslash byte inside a longer character.
  for (qsizetype j = i + 1; j < text.size(); ++j) {
    if (text[j] == '\\') ++j;
    else if (text[j] == '"') return j + 1;
  }
  return -1;
}

// May return the size of the text, so callers test the bound before reading the character.
qsizetype SkipBlanks(const QByteArray& text, qsizetype i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
  return i;
}

// The object of texts that starts at the brace at i as an array of [key, value] pairs (the JSON tokens
// copied as they are), with the index after its closing brace; an empty result when it is no such object.
QByteArray PairsOfObject(const QByteArray& text, qsizetype i, qsizetype& end) {
  // {"b": "1", "a": "2"} becomes [["b","1"],["a","2"]]; a key written twice stays twice.
  QByteArray pairs = "[";
  qsizetype p = SkipBlanks(text, i + 1);
  // An empty object gives "[]", which is not empty as a byte array and so differs from the failure
  // result.
  if (p < text.size() && text[p] == '}') {
    end = p + 1;
    return "[]";
  }
  for (;;) {
    if (p >= text.size() || text[p] != '"') return {};
    const qsizetype keyEnd = StringEnd(text, p);
    if (keyEnd < 0) return {};
    const QByteArray key = text.mid(p, keyEnd - p);
    p = SkipBlanks(text, keyEnd);
    if (p >= text.size() || text[p] != ':') return {};
    p = SkipBlanks(text, p + 1);
    if (p >= text.size() || text[p] != '"') return {};
    const qsizetype valueEnd = StringEnd(text, p);
    if (valueEnd < 0) return {};
    // The text starts as "[", so a size above 1 means that a pair is already there and a comma is
    // due.
    if (pairs.size() > 1) pairs += ',';
    pairs += '[' + key + ',' + text.mid(p, valueEnd - p) + ']';
    p = SkipBlanks(text, valueEnd);
    if (p < text.size() && text[p] == ',') {
      // The loop then demands a quote, so a comma right before the closing brace makes the whole
      // object fail.
      p = SkipBlanks(text, p + 1);
      continue;
    }
    if (p < text.size() && text[p] == '}') {
      end = p + 1;
      return pairs + ']';
    }
    return {};
  }
}

}  // namespace

// Strings are copied as whole tokens, so braces or colons inside them are not taken for structure.
// Only the token "properties" followed by a colon and a brace is rewritten; the same word used as
// a value is copied unchanged.
QJsonDocument ReadDescription(const QByteArray& json, QJsonParseError* error) {
  QByteArray text;
  text.reserve(json.size());
  qsizetype i = 0;
  while (i < json.size()) {
    if (json[i] != '"') {
      text += json[i++];
      continue;
    }
    const qsizetype end = StringEnd(json, i);
    if (end < 0) {  // unterminated: the parser reports it
      text += json.mid(i);
      break;
    }
    const QByteArray token = json.mid(i, end - i);
    text += token;
    i = end;
    if (token != "\"properties\"") continue;
    const qsizetype colon = SkipBlanks(json, i);
    if (colon >= json.size() || json[colon] != ':') continue;
    const qsizetype brace = SkipBlanks(json, colon + 1);
    if (brace >= json.size() || json[brace] != '{') continue;
    qsizetype objectEnd = 0;
    const QByteArray pairs = PairsOfObject(json, brace, objectEnd);
    // The index still stands just after the key, so the main loop copies the object normally and
    // can still find a "properties" nested deeper in it.
    if (pairs.isEmpty()) continue;  // not an object of texts: read as it stands
    // The colon and blanks between key and brace are kept; only the object itself is replaced.
    text += json.mid(i, brace - i) + pairs;
    i = objectEnd;
  }
  return QJsonDocument::fromJson(text, error);
}

void GenerateBookFromFile(const QString& jsonPath, const QString& bookPath, const QString& userPath,
                          const QString& filesFolder) {
  QFile file(jsonPath);
  if (!file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("cannot read ") + jsonPath);
  QJsonParseError error{};
  const QJsonDocument document = ReadDescription(file.readAll(), &error);
  // Tested before isObject, because a failed parse also gives a document that is no object and the
  // parser's message would be lost.
  if (error.error != QJsonParseError::NoError)
    Fail(QStringLiteral("%1: %2 at offset %3").arg(jsonPath, error.errorString()).arg(error.offset));
  if (!document.isObject()) Fail(jsonPath + QStringLiteral(": the description must be a JSON object"));
  GenerateBook(document.object(), filesFolder.isEmpty() ? QFileInfo(jsonPath).absolutePath() : filesFolder, bookPath,
               userPath);
}
