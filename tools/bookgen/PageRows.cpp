/*
 * Flattens the nested page description into rows keyed by table name, the form that the database
 * filling code takes. ExpandPageRows goes through the six kinds of entry; Row checks and completes
 * each entry, BlobColumn converts stored objects, and Append adds the result to the caller's table
 * object. Nested lists become link rows carrying the code of the entry around them, which is why
 * that entry goes through Row first. The rows are only collected here; nothing touches a database.
 */
#include "PageRows.h"

#include "platform/rtl/SysUtils.h"

#include <QJsonArray>
#include <QStringList>

#include <initializer_list>

namespace {

// The caller passes a path below "pages", giving messages such as pages.blocks[2].elementos[0]:
// needs a "codigo".
[[noreturn]] void Fail(const QString& where, const QString& what) {
  throw Exception(QStringLiteral("pages.") + where + QStringLiteral(": ") + what);
}

// A stored object becomes the generator's project-text form; other values pass as they are.
QJsonValue BlobColumn(const QJsonValue& value, const QString& where) {
  // An object without "class", such as {"utf16": "text"}, is already in a form the generator's
  // blob conversion knows.
  if (!value.isObject() || !value.toObject().contains(u"class")) return value;
  const QJsonObject object = value.toObject();
  const QString className = object.value(u"class").toString();
  if (className.isEmpty()) Fail(where, QStringLiteral("\"class\" must name the stored class"));
  const QString name = object.value(u"name").toString();
  QJsonArray lines;
  // The name is optional: class TBuf with name b gives [TBuf:b], without a name [TBuf].
  lines.append(name.isEmpty() ? u'[' + className + u']' : u'[' + className + u':' + name + u']');
  // Values are escaped as the project text stores them: a line break inside a value would end its line.
  const auto add = [&lines](const QString& key, QString text) {
    // The text is taken by value because it is changed here. A value of a, CR, LF, b becomes a,
    // 0x01, 0x02, b and stays on one line.
    text.replace(u'\r', QChar(0x0001));
    text.replace(u'\n', QChar(0x0002));
    lines.append(QStringLiteral("   ") + key + u'=' + text);
  };
  // ReadDescription turns a "properties" object of texts into an array of pairs; a description
  // built in another way may still hold a plain object, so both are read.
  const QJsonValue properties = object.value(u"properties");
  if (properties.isArray()) {
    // [key, value] pairs, in the order the block needs (a buffer's "Size" before its "Data").
    const QJsonArray pairs = properties.toArray();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
      const QJsonArray pair = pairs[i].toArray();
      if (pair.size() != 2 || !pair[0].isString() || !pair[1].isString())
        Fail(where + QStringLiteral(".properties[%1]").arg(i), QStringLiteral("a property is a [key, value] pair of texts"));
      add(pair[0].toString(), pair[1].toString());
    }
  } else {
    // A plain object yields its keys in sorted order, "Data" before "Size", so blocks that depend
    // on order need the array form. Missing properties read as an empty object, leaving just the
    // header and [End].
    const QJsonObject keys = properties.toObject();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
      if (!it.value().isString()) Fail(where + u'.' + it.key(), QStringLiteral("a property value is a text"));
      add(it.key(), it.value().toString());
    }
  }
  lines.append(QStringLiteral("[End]"));
  // The single member "project" is what BlobValue expects for stored objects.
  return QJsonObject{{QStringLiteral("project"), lines}};
}

// Copies one row with every listed integer column present (0 when left out) and the blobs converted.
QJsonObject Row(const QJsonObject& source, std::initializer_list<const char*> integers,
                std::initializer_list<const char*> texts, std::initializer_list<const char*> blobs,
                std::initializer_list<const char*> extra, const QString& where) {
  // Collects the names a row may have while copying, so the final pass can refuse the others.
  QStringList known;
  QJsonObject row;
  for (const char* c : integers) {
    const QString name = QString::fromLatin1(c);
    known << name;
    // A missing member is undefined and gets the default 0; an explicit null is not undefined and
    // fails the number test.
    const QJsonValue v = source.value(name);
    if (!v.isUndefined() && !v.isDouble()) Fail(where + u'.' + name, QStringLiteral("must be a number"));
    row.insert(name, v.isUndefined() ? QJsonValue(0) : v);
  }
  for (const char* c : texts) {
    const QString name = QString::fromLatin1(c);
    known << name;
    const QJsonValue v = source.value(name);
    if (!v.isUndefined() && !v.isString()) Fail(where + u'.' + name, QStringLiteral("must be a text"));
    row.insert(name, v.isUndefined() ? QJsonValue(QString()) : v);
  }
  for (const char* c : blobs) {
    const QString name = QString::fromLatin1(c);
    known << name;
    // Unlike integers and texts, a blob left out gets no default, and its column does not appear
    // in the INSERT.
    if (source.contains(name)) row.insert(name, BlobColumn(source.value(name), where + u'.' + name));
  }
  // Nested members such as "elementos" are accepted but not copied, since they are no columns; the
  // caller turns them into rows of their own.
  for (const char* c : extra) known << QString::fromLatin1(c);
  for (auto it = source.begin(); it != source.end(); ++it) {
    if (!known.contains(it.key())) Fail(where, QStringLiteral("unknown column \"") + it.key() + u'"');
  }
  // Looks at the source, not the row: the row already holds the default 0 for a missing code, so
  // the omission would go unseen there.
  if (!source.value(u"codigo").isDouble()) Fail(where, QStringLiteral("needs a \"codigo\""));
  return row;
}

// An absent member counts as an empty list, so the callers' loops need no special case; null or a
// single object is an error.
QJsonArray Entries(const QJsonObject& object, const char* member) {
  const QJsonValue v = object.value(QString::fromLatin1(member));
  if (v.isUndefined()) return {};
  if (!v.isArray()) Fail(QString::fromLatin1(member), QStringLiteral("must be an array"));
  return v.toArray();
}

// The array read from the object is a copy, so it has to be inserted again after the append. Rows
// that "book" already gave for this table stay in front.
void Append(QJsonObject& tables, const char* table, const QJsonObject& row) {
  const QString name = QString::fromLatin1(table);
  QJsonArray rows = tables.value(name).toArray();
  rows.append(row);
  tables.insert(name, rows);
}

// The placements of a block ("elementos") as rows of bloque_elemento of that block.
void AppendPlacements(QJsonObject& bookTables, const QJsonObject& block, const QString& where) {
  const QJsonArray placements = Entries(block, "elementos");
  for (qsizetype j = 0; j < placements.size(); ++j) {
    QJsonObject placement =
        Row(placements[j].toObject(),
            {"codigo", "elemento", "orden", "coorx", "coory", "ancho", "altura", "flags", "llamapag", "llamaele",
             "marco"},
            {}, {}, {}, where + QStringLiteral(".elementos[%1]").arg(j));
    // The nesting supplies the block's code. A placement that names "bloque" itself is refused by
    // Row, as that column is not in its list.
    placement.insert(QStringLiteral("bloque"), block.value(u"codigo"));
    Append(bookTables, "bloque_elemento", placement);
  }
}

}  // namespace

void ExpandPageRows(const QJsonObject& pages, QJsonObject& bookTables) {
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    if (it.key() != u"elements" && it.key() != u"frames" && it.key() != u"blocks" && it.key() != u"pages" &&
        it.key() != u"questions" && it.key() != u"exams")
      Fail(it.key(), QStringLiteral("unknown member (expected elements, frames, blocks, pages, questions, exams)"));
  }
  const QJsonArray elements = Entries(pages, "elements");
  for (qsizetype i = 0; i < elements.size(); ++i) {
    const QString where = QStringLiteral("elements[%1]").arg(i);
    Append(bookTables, "elemento",
           Row(elements[i].toObject(), {"codigo", "tipo_elem", "opciones", "categoria"},
               {"nombre", "descripcion", "ruta"}, {"contenido"}, {}, where));
  }
  const QJsonArray frames = Entries(pages, "frames");
  for (qsizetype i = 0; i < frames.size(); ++i) {
    Append(bookTables, "marco",
           Row(frames[i].toObject(), {"codigo"}, {}, {"contenido"}, {}, QStringLiteral("frames[%1]").arg(i)));
  }
  const QJsonArray blocks = Entries(pages, "blocks");
  for (qsizetype i = 0; i < blocks.size(); ++i) {
    const QString where = QStringLiteral("blocks[%1]").arg(i);
    const QJsonObject block = blocks[i].toObject();
    Append(bookTables, "bloque",
           Row(block, {"codigo", "tipo", "opciones"}, {"nombre", "descripcion"}, {}, {"elementos"}, where));
    // Follows the Row call above, which has made sure that the block has a numeric code for the
    // placements to carry.
    AppendPlacements(bookTables, block, where);
  }
  // A question's content is the block of the question's own code.
  const QJsonArray questions = Entries(pages, "questions");
  for (qsizetype i = 0; i < questions.size(); ++i) {
    const QString where = QStringLiteral("questions[%1]").arg(i);
    const QJsonObject question = questions[i].toObject();
    const QJsonObject row = Row(question, {"codigo"}, {"nombre"}, {}, {"elementos"}, where);
    Append(bookTables, "pregunta", row);
    // Without "elementos" no block is made, so the content can be described under "blocks" with
    // the same code. An empty array still makes a block, one with no placements.
    if (!question.contains(u"elementos")) continue;
    // Question 7 takes block code 7; an entry of "blocks" with code 7 as well would put two rows
    // of that code into bloque.
    Append(bookTables, "bloque",
           QJsonObject{{QStringLiteral("codigo"), row.value(u"codigo")}, {QStringLiteral("nombre"), row.value(u"nombre")},
                       {QStringLiteral("descripcion"), QString()}, {QStringLiteral("tipo"), 0},
                       {QStringLiteral("opciones"), 0}});
    AppendPlacements(bookTables, question, where);
  }
  const QJsonArray exams = Entries(pages, "exams");
  for (qsizetype i = 0; i < exams.size(); ++i) {
    const QString where = QStringLiteral("exams[%1]").arg(i);
    const QJsonObject exam = exams[i].toObject();
    const QJsonObject row = Row(exam, {"codigo"}, {"nombre"}, {}, {"preguntas"}, where);
    Append(bookTables, "examen", row);
    const QJsonArray order = Entries(exam, "preguntas");
    for (qsizetype j = 0; j < order.size(); ++j) {
      if (!order[j].isDouble()) Fail(where + QStringLiteral(".preguntas[%1]").arg(j), QStringLiteral("must be a question code"));
      // The position in the list gives the order, counted from 1: [5, 3] makes question 5 first
      // with orden 1 and question 3 second with orden 2.
      Append(bookTables, "pregunta_examen",
             QJsonObject{{QStringLiteral("examen"), row.value(u"codigo")}, {QStringLiteral("pregunta"), order[j]},
                         {QStringLiteral("orden"), static_cast<int>(j + 1)}});
    }
  }
  const QJsonArray list = Entries(pages, "pages");
  for (qsizetype i = 0; i < list.size(); ++i) {
    // Here "orden" is not derived from the position: a page that leaves it out gets 0 like the
    // other integers.
    Append(bookTables, "pagina",
           Row(list[i].toObject(),
               {"codigo", "seccion", "bloque", "orden", "opciones", "cab_pagina", "cab_coorx", "cab_coory",
                "cab_flags", "pie_pagina", "pie_coorx", "pie_coory", "pie_flags"},
               {"alias"}, {"propiedades"}, {}, QStringLiteral("pages[%1]").arg(i)));
  }
}
