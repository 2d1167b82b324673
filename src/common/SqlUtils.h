// The statement routines: the one way the system's own code talks to SQL statements, and the table of
// content types that the embedded viewers and the content server can handle.
//
// Every routine works on the caller's statement and owns none. Statements run in the statement's
// transaction, which the routines start when it is not active. Database errors are raised (EIBError) and
// caught where a user action starts; only SqlCommit catches, to roll back before raising again.
#pragma once

#include "platform/ibx/IBBlob.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Classes.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TBaseObject;
#include <memory>

// ----- statements -----

// Closes the statement and clears its text.
void SqlClose(TIBSQL& sql);
// Closes the cursor but keeps the text and the prepared form, and starts the transaction when it is not
// active, so that the statement can run again with new parameters.
void SqlCloseCursor(TIBSQL& sql);
// SqlClose, then the new text, then starts the transaction when it is not active.
void SqlSetStatement(TIBSQL& sql, const QString& text);
// SqlSetStatement, then runs the statement.
void SqlOpenStatement(TIBSQL& sql, const QString& text);
// Starts the transaction when it is not active, then runs the statement (SELECT).
void SqlOpen(TIBSQL& sql);
// The same steps, for INSERT, UPDATE and DELETE (followed by SqlCommit).
void SqlExecute(TIBSQL& sql);
// The usual keyed statements: text, one integer parameter, run.
void SqlOpenByInt(TIBSQL& sql, const QString& text, const QString& param, int value);
void SqlExecuteByInt(TIBSQL& sql, const QString& text, const QString& param, int value);
// Commits the statement's transaction with CommitRetaining when it is active (the transaction stays open);
// a failure rolls it back and is raised again.
void SqlCommit(TIBSQL& sql);
void SqlRollback(TIBSQL& sql);
// Runs "SELECT column FROM table WHERE keyColumn= key" and returns the first row's column as text, empty
// when there is no row; the statement is left closed with no text. Table and column names are the
// program's own constants, never outside input; the statement is cut at 127 characters.
QString SqlLookupString(TIBSQL& sql, const QString& table, const QString& column, const QString& keyColumn,
                        int key);

// ----- parameters and columns, by name -----

void SqlSetParamInt(TIBSQL& sql, const QString& name, int value);
void SqlSetParamString(TIBSQL& sql, const QString& name, const QString& value);
void SqlSetParamText(TIBSQL& sql, const QString& name, const char16_t* value);  // null binds an empty text
void SqlSetParamDateTime(TIBSQL& sql, const QString& name, const QDateTime& value);
TIBXSQLVAR* SqlFieldByName(TIBSQL& sql, const QString& name);
int SqlGetInt(TIBSQL& sql, const QString& name);
// The integer as an object pointer, for name lists that carry codes as the objects of a TStrings.
void* SqlGetIntAsObject(TIBSQL& sql, const QString& name);
QString SqlGetString(TIBSQL& sql, const QString& name);
// The column as text passed with the row's "opciones" column through FormatOptionText.
QString SqlGetOptionText(TIBSQL& sql, const QString& name);
QString SqlVarAsOptionText(TIBXSQLVAR* text, TIBXSQLVAR* options);
// The text unchanged: stored texts carry no option-dependent form.
QString FormatOptionText(const QString& text, int options);

// ----- blobs -----

// A new stream over the statement's database and transaction in the given mode; with a column, over that
// column's blob in the current row. Owned by the caller.
std::unique_ptr<TIBBlobStream> SqlCreateBlobStream(TIBSQL& sql, TIBXSQLVAR* column, TBlobStreamMode mode);
// Copies the whole blob into the stream at its position. Returns true.
bool SqlCopyBlobToStream(TIBSQL& sql, TStream* target, const QString& column);
// Creates the file (replacing one that exists) and copies the blob into it.
void SqlSaveBlobToFile(TIBSQL& sql, const QString& path, const QString& column);
// The blob's bytes as UTF-16LE text, size / 2 characters (an odd last byte is ignored).
QString SqlGetBlobText(TIBSQL& sql, const QString& column);
// The object reads itself from a stream over the blob (its LoadFromStream operation). Returns true.
bool SqlLoadObject(TIBSQL& sql, TBaseObject* object, const QString& column);

// ----- content types -----

struct TContentType {
  const char16_t* Extension;  // with its dot; empty in a separator row
  const char16_t* MimeType;
  bool Available;
};

constexpr int ContentTypeCount = 33;
// The process-wide table: first the types shown by embedded viewers, then the document types opened by
// an installed application, then the types always served; the groups are separated by one empty row.
TContentType* ContentTypes();
// The row of an extension (with its dot), searched from the last row to the first without regard to
// letter case; null when the extension is not in the table.
const TContentType* FindContentType(const QString& extension);

// What the machine offers, asked by DetectContentHandlers.
struct TContentHandlerProbe {
  // An embedded viewer can show the MIME type (web pages, PDF, ...) inside the program.
  std::function<bool(const QString& mimeType, const QString& extension)> HasEmbeddedViewer;
  // An installed desktop application opens files of the MIME type.
  std::function<bool(const QString& mimeType, const QString& extension)> HasApplication;
};
// The probe of this machine: no embedded viewer until the viewer layer installs one
// (SetEmbeddedViewerQuery), and the desktop's MIME associations (mimeapps.list and the applications'
// MIME cache under the XDG data folders) for applications.
TContentHandlerProbe SystemContentHandlerProbe();
void SetEmbeddedViewerQuery(std::function<bool(const QString& mimeType, const QString& extension)> query);
// Sets the "available" flags of the first two groups from the probe; the third group stays available.
void DetectContentHandlers(const TContentHandlerProbe& probe = SystemContentHandlerProbe());
