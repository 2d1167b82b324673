// The book generator: new book and user databases from the schemas of sql/ and a readable description.
//
// The description is a JSON object with up to two members, "book" and "user", one per database. Each maps
// table names of its schema to arrays of rows; a row maps column names to values. An optional member
// "schema_version" (a number) replaces the schema version that GET_GENERATOR reports. Values:
//   number, string, true/false, null   bound as they are (strings fill text, date and text-blob columns;
//                                       dates as "yyyy-MM-ddThh:mm:ss")
//   {"utf16": "text"}                  the text as UTF-16LE bytes (text elements, scripts)
//   {"utf8": "text"}                   the text as UTF-8 bytes
//   {"base64": "..."}                  bytes
//   {"file": "path"}                   the bytes of a file; a relative path is taken under the base folder
//   {"project": ["[TClass:name]", "   Key=Value", "[End]"]}
//                                      the lines as project text in a compressed container (stored objects)
// A third member, "pages", describes pages, blocks, placed elements, frames, questions and exams in a nested
// form (PageRows.h); its rows are added to those of "book". A question's content is the block whose code is
// the question's own code (`bloque`.codigo = `pregunta`.codigo), its elements placed through
// `bloque_elemento`: that is how the viewer finds what an exam's question shows.
// Table and column names must be plain identifiers of the schema's tables. Bad input raises an Exception
// whose message names the table and row at fault; a database that was being created is then removed.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The schema scripts compiled into the generator.
QString BookSchemaScript();
QString UserSchemaScript();

// Parses a description. A JSON object keeps no order, but a stored object's block does (a buffer's "Size"
// before its "Data", a table's "NumCols" before its "ColWidth"): every "properties" object whose values are
// all texts is read as an array of [key, value] pairs in the order written. Other JSON is read as it is.
QJsonDocument ReadDescription(const QByteArray& json, QJsonParseError* error = nullptr);

// Creates the book database at bookPath and, when userPath is not empty, the user database at userPath.
// Neither file may exist yet.
void GenerateBook(const QJsonObject& description, const QString& baseFolder, const QString& bookPath,
                  const QString& userPath);
// The same from a JSON file; relative file references are taken under filesFolder, or when it is empty
// under the file's folder.
void GenerateBookFromFile(const QString& jsonPath, const QString& bookPath, const QString& userPath,
                          const QString& filesFolder = QString());
