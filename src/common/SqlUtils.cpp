/*
 * Runs SQL through a statement object lent by the caller, moves blobs into streams, files and
 * text, and keeps track of which content types the machine can handle. A statement goes through a
 * fixed order: set the text, bind the parameters, run, read the columns, then close or commit.
 * Blob streams are opened on the statement's own database and transaction. The content types stand
 * apart from the SQL: a probe answers for viewers and applications, DetectContentHandlers writes
 * the answers into one process-wide table, and lookups return pointers into that table.
 */
#include "common/SqlUtils.h"

#include "common/ListObject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <cstdint>
#include <mutex>

namespace {

// Starts the statement's transaction when it is not active.
void StartTransaction(TIBSQL& sql) {
  TIBTransaction* transaction = sql.Transaction();
  // The next line uses the pointer, so this relies on IBClientError raising and not returning.
  if (!transaction) IBClientError(QStringLiteral("Transaction not assigned"));
  if (!transaction->InTransaction()) transaction->StartTransaction();
}

}  // namespace

// ----- statements -----

void SqlClose(TIBSQL& sql) {
  sql.Close();
  sql.SetSQL(QString());
}

void SqlCloseCursor(TIBSQL& sql) {
  sql.Close();
  StartTransaction(sql);
}

void SqlSetStatement(TIBSQL& sql, const QString& text) {
  // The old cursor is closed before the text is replaced. Parameters belong to the new text, so
  // they can be bound only after this routine.
  SqlClose(sql);
  sql.SetSQL(text);
  StartTransaction(sql);
}

void SqlOpenStatement(TIBSQL& sql, const QString& text) {
  SqlSetStatement(sql, text);
  // Runs at once, with no chance to bind anything, so it suits texts without parameters. The
  // transaction is already active from SqlSetStatement.
  sql.ExecQuery();
}

void SqlOpen(TIBSQL& sql) {
  StartTransaction(sql);
  sql.ExecQuery();
}

void SqlExecute(TIBSQL& sql) { SqlOpen(sql); }

void SqlOpenByInt(TIBSQL& sql, const QString& text, const QString& param, int value) {
  SqlSetStatement(sql, text);
  SqlSetParamInt(sql, param, value);
  // SqlOpen checks the transaction a second time; it is already active here, so that step does
  // nothing.
  SqlOpen(sql);
}

void SqlExecuteByInt(TIBSQL& sql, const QString& text, const QString& param, int value) {
  SqlSetStatement(sql, text);
  SqlSetParamInt(sql, param, value);
  SqlExecute(sql);
}

void SqlCommit(TIBSQL& sql) {
  TIBTransaction* transaction = sql.Transaction();
  if (!transaction || !transaction->InTransaction()) return;
  try {
    transaction->CommitRetaining();
  } catch (const Exception&) {
    // A failed commit may or may not leave the transaction active, so this is asked before rolling
    // back. The bare throw then passes on the original error.
    if (transaction->InTransaction()) transaction->Rollback();
    throw;
  }
}

void SqlRollback(TIBSQL& sql) {
  TIBTransaction* transaction = sql.Transaction();
  // A missing transaction is an error here, whereas SqlCommit returns quietly in that case.
  if (!transaction) IBClientError(QStringLiteral("Transaction not assigned"));
  transaction->Rollback();
}

QString SqlLookupString(TIBSQL& sql, const QString& table, const QString& column, const QString& keyColumn,
                        int key) {
  // The statement was built in a buffer of 256 bytes: at most 127 characters.
  QString text = QStringLiteral("SELECT %1 FROM %2 WHERE %3= %4").arg(column, table, keyColumn).arg(key);
  text.truncate(127);
  SqlOpenStatement(sql, text);
  QString result;
  // Eof is tested first because without a row there is no column to read. The text is held in
  // result before SqlClose ends the cursor.
  if (!sql.Eof()) result = sql.Fields(0)->AsString();
  SqlClose(sql);
  return result;
}

// ----- parameters and columns -----

void SqlSetParamInt(TIBSQL& sql, const QString& name, int value) { sql.ParamByName(name)->SetAsInteger(value); }

void SqlSetParamString(TIBSQL& sql, const QString& name, const QString& value) {
  sql.ParamByName(name)->SetAsString(value);
}

void SqlSetParamText(TIBSQL& sql, const QString& name, const char16_t* value) {
  // No length is passed, so a value that is not null must end in a zero character.
  sql.ParamByName(name)->SetAsString(value ? QString::fromUtf16(value) : QString());
}

void SqlSetParamDateTime(TIBSQL& sql, const QString& name, const QDateTime& value) {
  sql.ParamByName(name)->SetAsDateTime(value);
}

TIBXSQLVAR* SqlFieldByName(TIBSQL& sql, const QString& name) { return sql.FieldByName(name); }

int SqlGetInt(TIBSQL& sql, const QString& name) { return sql.FieldByName(name)->AsInteger(); }

void* SqlGetIntAsObject(TIBSQL& sql, const QString& name) {
  // Widening through intptr_t keeps the sign, so -1 comes back as -1 when the pointer is cast
  // back. The pointer is only a number in disguise and must not be dereferenced or deleted.
  return reinterpret_cast<void*>(static_cast<intptr_t>(SqlGetInt(sql, name)));
}

QString SqlGetString(TIBSQL& sql, const QString& name) { return sql.FieldByName(name)->AsString(); }

QString SqlGetOptionText(TIBSQL& sql, const QString& name) {
  // The query has to select "opciones" as well as the named column, although FormatOptionText does
  // not use its value.
  return SqlVarAsOptionText(sql.FieldByName(name), sql.FieldByName(QStringLiteral("opciones")));
}

QString SqlVarAsOptionText(TIBXSQLVAR* text, TIBXSQLVAR* options) {
  return FormatOptionText(text->AsString(), options->AsInteger());
}

QString FormatOptionText(const QString& text, int) { return text; }

// ----- blobs -----

std::unique_ptr<TIBBlobStream> SqlCreateBlobStream(TIBSQL& sql, TIBXSQLVAR* column, TBlobStreamMode mode) {
  auto stream = std::make_unique<TIBBlobStream>();
  stream->SetMode(mode);
  stream->SetDatabase(sql.Database());
  stream->SetTransaction(sql.Transaction());
  // With a null column no blob id is set, so the stream refers to no stored blob yet.
  if (column) stream->SetBlobID(column->AsQuad());
  return stream;
}

bool SqlCopyBlobToStream(TIBSQL& sql, TStream* target, const QString& column) {
  std::unique_ptr<TIBBlobStream> blob = SqlCreateBlobStream(sql, SqlFieldByName(sql, column), bmRead);
  char buffer[65536];
  for (;;) {
    // Read may return fewer bytes than asked, so only n bytes are written on. With full reads a
    // blob of 150000 bytes goes over as 65536, 65536 and 18928, and the next read of 0 ends the
    // loop.
    const int64_t n = blob->Read(buffer, sizeof buffer);
    if (n <= 0) break;
    target->WriteBuffer(buffer, n);
  }
  return true;
}

void SqlSaveBlobToFile(TIBSQL& sql, const QString& path, const QString& column) {
  // The file is created before the blob is opened, so an empty blob still leaves an empty file.
  TFileStream file(path, fmCreate);
  SqlCopyBlobToStream(sql, &file, column);
}

QString SqlGetBlobText(TIBSQL& sql, const QString& column) {
  std::unique_ptr<TIBBlobStream> blob = SqlCreateBlobStream(sql, SqlFieldByName(sql, column), bmRead);
  const int64_t chars = blob->GetSize() / 2;
  // The characters start uninitialized, so ReadBuffer must fill all of them. A blob of 7 bytes
  // gives 3 characters and a read of 6 bytes; one of 0 or 1 byte gives an empty text and no read.
  QString text(static_cast<qsizetype>(chars), Qt::Uninitialized);
  if (chars > 0) blob->ReadBuffer(text.data(), chars * 2);
  // The stored bytes are little-endian, as the machine's are.
  return text;
}

bool SqlLoadObject(TIBSQL& sql, TBaseObject* object, const QString& column) {
  std::unique_ptr<TIBBlobStream> stream = SqlCreateBlobStream(sql, SqlFieldByName(sql, column), bmRead);
  // The stream is destroyed on return, so the object must take all it needs during this call and
  // keep no pointer to it.
  object->LoadFromStream(stream.get());
  return true;
}

// ----- content types -----

namespace {

// Row order carries meaning: the empty rows at index 5 and 14 end the groups that
// DetectContentHandlers walks. A new row must go inside its group, and ContentTypeCount must grow
// with it, since a spare row would hold a null Extension that the loops here read through.
TContentType gContentTypes[ContentTypeCount] = {
    {u".htm", u"text/html", false},
    {u".swf", u"application/x-shockwave-flash", false},
    {u".co", u"application/x-cult3d-object", false},
    {u".wrl", u"model/vrml", false},
    {u".pdf", u"application/pdf", false},
    {u"", u"", false},
    {u".doc", u"application/msword", false},
    {u".xls", u"application/x-msexcel", false},
    {u".ppt", u"application/x-mspowerpoint", false},
    {u".pps", u"application/x-mspowerpoint", false},
    {u".docx", u"application/vnd.openxmlformats-officedocument.wordprocessingml.document", false},
    {u".xlsx", u"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false},
    {u".pptx", u"application/vnd.openxmlformats-officedocument.presentationml.presentation", false},
    {u".ppsx", u"application/vnd.openxmlformats-officedocument.presentationml.presentation", false},
    {u"", u"", false},
    {u".html", u"text/html", true},
    {u".xml", u"text/xml", true},
    {u".wrz", u"application/octet-stream", true},
    {u".txt", u"text/plain", true},
    {u".cfg", u"text/plain", true},
    {u".flv", u"video/flv", true},
    {u".php", u"text/html", true},
    {u".jpg", u"image/jpeg", true},
    {u".jpeg", u"image/jpeg", true},
    {u".tiff", u"image/tiff", true},
    {u".tif", u"image/tiff", true},
    {u".gif", u"image/gif", true},
    {u".bmp", u"image/bmp", true},
    {u".png", u"image/png", true},
    {u".mp3", u"audio/mp3", true},
    {u".wav", u"audio/wav", true},
    {u".css", u"text/css", true},
    {u".js", u"application/x-javascript", true},
};

// Held only while gEmbeddedViewerQuery is assigned or copied, not while the query runs.
std::mutex gViewerQueryMutex;
std::function<bool(const QString&, const QString&)> gEmbeddedViewerQuery;

// The applications folders of the XDG data folders, most important first.
QStringList ApplicationFolders() {
  return QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
}

bool DesktopFileExists(const QString& id, const QStringList& folders) {
  if (id.isEmpty()) return false;
  for (const QString& folder : folders) {
    // A desktop file id "a-b.desktop" may also live as a/b.desktop.
    if (QFileInfo::exists(folder + u'/' + id)) return true;
    // The replacement works in place, hence the copy. It turns every hyphen at once:
    // "a-b-c.desktop" becomes "a/b/c.desktop".
    QString nested = id;
    if (QFileInfo::exists(folder + u'/' + nested.replace(u'-', u'/'))) return true;
  }
  return false;
}

// True when a line "mime=app.desktop;..." of the file names an application that exists.
bool ListedIn(const QString& path, const QString& mimeType, const QStringList& folders) {
  QFile file(path);
  // A list that is absent counts as naming nothing, so callers may pass paths without checking
  // them.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  // The '=' belongs to the prefix so that a type does not match a longer one that merely begins
  // with it.
  const QString prefix = mimeType + u'=';
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (!line.startsWith(prefix, Qt::CaseInsensitive)) continue;
    for (const QString& id : line.mid(prefix.size()).split(u';', Qt::SkipEmptyParts))
      if (DesktopFileExists(id.trimmed(), folders)) return true;
  }
  return false;
}

bool SystemHasApplication(const QString& mimeType, const QString&) {
  const QStringList folders = ApplicationFolders();
  QStringList lists;
  for (const QString& config : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
    lists << config + QStringLiteral("/mimeapps.list");
  for (const QString& folder : folders) {
    lists << folder + QStringLiteral("/mimeapps.list");
    lists << folder + QStringLiteral("/mimeinfo.cache");
  }
  // One hit in any list is enough, so their order affects only how soon the answer comes. Each
  // list is checked against all the folders, since a user's list may name an application installed
  // for the whole system.
  for (const QString& list : lists)
    if (ListedIn(list, mimeType, folders)) return true;
  return false;
}

}  // namespace

TContentType* ContentTypes() { return gContentTypes; }

const TContentType* FindContentType(const QString& extension) {
  for (int i = ContentTypeCount - 1; i >= 0; --i) {
    const TContentType& row = gContentTypes[i];
    // Separator rows are skipped, so an empty extension gives null and not a separator. The row is
    // returned whatever its Available flag says; the caller has to look at it.
    if (row.Extension[0] && extension.compare(QString::fromUtf16(row.Extension), Qt::CaseInsensitive) == 0)
      return &row;
  }
  return nullptr;
}

void SetEmbeddedViewerQuery(std::function<bool(const QString&, const QString&)> query) {
  // Probes made earlier see the new query too, since they read it when called. Flags already in
  // the table change only when DetectContentHandlers runs again.
  std::lock_guard<std::mutex> lock(gViewerQueryMutex);
  gEmbeddedViewerQuery = std::move(query);
}

TContentHandlerProbe SystemContentHandlerProbe() {
  TContentHandlerProbe probe;
  probe.HasEmbeddedViewer = [](const QString& mimeType, const QString& extension) {
    std::function<bool(const QString&, const QString&)> query;
    {
      std::lock_guard<std::mutex> lock(gViewerQueryMutex);
      // The query is copied under the lock and called after its release. std::mutex is not
      // recursive, so a query that called SetEmbeddedViewerQuery would otherwise block itself.
      query = gEmbeddedViewerQuery;
    }
    return query && query(mimeType, extension);
  };
  probe.HasApplication = &SystemHasApplication;
  return probe;
}

void DetectContentHandlers(const TContentHandlerProbe& probe) {
  try {
    int row = 0;
    // First group: embedded viewers; second group: installed applications. Each ends at an empty row.
    for (int group = 0; group < 2; ++group) {
      const auto& has = group == 0 ? probe.HasEmbeddedViewer : probe.HasApplication;
      for (; row < ContentTypeCount && gContentTypes[row].Extension[0]; ++row) {
        TContentType& type = gContentTypes[row];
        // An empty probe function counts as a no. The flag is overwritten each time, so a later
        // run can also clear it.
        type.Available = has && has(QString::fromUtf16(type.MimeType), QString::fromUtf16(type.Extension));
      }
      // The row index carries over between groups: the first covers rows 0 to 4 and stops at 5,
      // this step moves to 6, and the second covers 6 to 13. Without it the second group would
      // stop at once on the same empty row.
      ++row;  // the separator
    }
  } catch (const Exception&) {
    // A failing probe ends the walk; the flags set so far stay.
  }
}
