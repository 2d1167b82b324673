/*
 * Reads elements of a book from the database or the data folder and copies stored content out to
 * files. The database readers share SqlQuery1, so none may be called while a caller is still
 * walking rows on it; a close guard ends the statement on each way out, exceptions included.
 * ExtractElementToRunFolder chains the steps for another program's copy: file name, run folder,
 * removal of the old target, content stream, new file. Failures while copying are shown in a
 * message box, whereas a missing module or row quietly gives a fallback result.
 */
#include "page/ElementFiles.h"

#include "common/DecCrcStream.h"
#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/BookElement.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSelectContent = QStringLiteral("SELECT contenido FROM elemento WHERE codigo= :codigo");

// The run's folder, removed with everything in it when the program ends.
struct TRunFolder {
  // Empty until a folder has been made, and the destructor then deletes nothing.
  QString Path;
  bool Tried = false;
  ~TRunFolder() {
    if (!Path.isEmpty()) DeleteFolderTree(Path, true, true);
  }
};

// The local static is built at the first call and destroyed at normal program exit, which is what
// triggers the removal of the folder.
TRunFolder& RunFolderState() {
  static TRunFolder folder;
  return folder;
}

// $XDG_RUNTIME_DIR when it is a folder of the user's own that nobody else may enter.
QString PrivateRuntimeFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return QString();
  struct stat st{};
  // lstat looks at the path itself, so a link fails the folder test even when it leads to a
  // folder. Mode 0700 passes the mask; 0750 leaves 050 and is rejected.
  if (::lstat(runtime.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    return QString();
  return QFile::decodeName(runtime);
}

QString LanguageText(const QString& key) { return LanguageTable != nullptr ? LanguageTable->GetText(key) : QString(); }

// "CantCreateFile", the file's name in quotes, a full stop and a blank, then "CantCreateInUse" (or the
// system's reason when there is one).
void ShowCantCreate(const QString& target, const QString& reason) {
  QString text = LanguageText(QStringLiteral("CantCreateFile")) + u'"' + QFileInfo(target).fileName() +
                 QStringLiteral("\". ");
  text += reason.isEmpty() ? LanguageText(QStringLiteral("CantCreateInUse")) : reason;
  ShowMessageBoxResCaption(text, SResError, MB_OK | MB_ICONERROR);
}

// The first character of a word (a whole code point) in lower and in upper case.
void FirstLetterForms(const QString& word, QString& lower, QString& upper) {
  // A character outside the basic plane takes two QChars; cutting between them would leave half a
  // character for the case change and the search pattern.
  const qsizetype length = word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate() ? 2 : 1;
  const QString first = word.left(length);
  lower = first.toLower();
  upper = first.toUpper();
}

}  // namespace

QString ElementFileName(const QString& path) {
  // Stays -1 without a separator, so mid(0) takes the whole path. In "C:\media\a.mp3" the last
  // separator is at 8 and mid(9) gives "a.mp3".
  qsizetype cut = -1;
  for (QChar separator : {u'\\', u'/', u':'}) cut = std::max(cut, path.lastIndexOf(separator));
  const QString name = path.mid(cut + 1);
  if (name.isEmpty() || name == u"." || name == u"..") return QString();
  return name;
}

QString ResolveDataFile(const QString& path, int number) {
  const QString name = ElementFileName(path);
  if (name.isEmpty()) return QString();
  // canonicalFilePath resolves links and gives an empty string for a path that does not exist, so
  // a missing folder or file ends at the check below.
  const QString folder = QFileInfo(ExpandExeRelativePath(PageSettings().DataFolder)).canonicalFilePath();
  const QString file = QFileInfo(GetNumberedDataFilePath(name, number)).canonicalFilePath();
  if (folder.isEmpty() || file.isEmpty()) return QString();
  // The added slash makes the prefix end at a folder boundary: with the folder /data/book, the
  // file /data/bookmarks/a.mp3 does not pass.
  if (!file.startsWith(folder + u'/') || !QFileInfo(file).isFile()) return QString();
  return file;
}

std::unique_ptr<TStream> OpenElementStream(int elementCode, const QString& path, int contentKind, bool external) {
  // An external element is read from the data folder alone; the database is not asked, and
  // elementCode is not used.
  if (external) {
    const QString file = ResolveDataFile(path, 0);
    return file.isEmpty() ? nullptr : OpenContentFile(file, contentKind);
  }
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return nullptr;
  TIBSQL& q = dm->SqlQuery1;
  TSqlCloseGuard close(q);
  SqlOpenByInt(q, kSelectContent, QStringLiteral("codigo"), elementCode);
  if (q.Eof()) return nullptr;
  return WrapContentStream(SqlCreateBlobStream(q, SqlFieldByName(q, QStringLiteral("contenido")), bmRead), contentKind);
}

bool CopyStreamToNewFile(TStream& source, const QString& target) {
  const QByteArray name = QFile::encodeName(target);
  // O_EXCL makes the open fail when the name exists in whatever form, a link included, so the test
  // and the creation are one step.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    ShowCantCreate(target, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  bool complete = false;
  try {
    THandleStream file(fd);  // closes the file
    // Counted from the current position, since the caller may already have read part of the
    // stream. With 100000 bytes left, the loop must add up to exactly 100000; with none left, an
    // empty file counts as complete.
    const int64_t size = source.GetSize() - source.GetPosition();
    int64_t copied = 0;
    char buffer[65536];
    for (;;) {
      const int64_t n = source.Read(buffer, sizeof buffer);
      if (n <= 0) break;
      file.WriteBuffer(buffer, n);
      copied += n;
    }
    // A stream that ends early has reported its error; what arrived is not the file.
    complete = copied == size;
    // Flushed inside the try block: if this raises, the handler sets complete back to false and
    // the file is removed below.
    if (complete) file.Flush();
  } catch (const Exception& e) {
    ShowMessageBoxResCaption(e.Message(), SResError, MB_OK | MB_ICONERROR);
    complete = false;
  }
  // By now the stream object has gone out of scope and closed the descriptor, so only the name is
  // left to remove.
  if (!complete) ::unlink(name.constData());
  return complete;
}

bool ExtractElementToFile(int elementCode, const QString& target) {
  const QByteArray name = QFile::encodeName(target);
  // lstat failing means that nothing is there to remove. The removal comes before the query, so an
  // element without a row also leaves no file at target.
  struct stat st{};
  // A file (or a link) already there goes first; a link is removed, never followed.
  if (::lstat(name.constData(), &st) == 0 && ::unlink(name.constData()) != 0) {
    ShowCantCreate(target, QString());
    return false;
  }
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return false;
  TIBSQL& q = dm->SqlQuery1;
  TSqlCloseGuard close(q);
  // Declared after the close guard and therefore destroyed before it: the statement stays open for
  // the whole copy.
  std::unique_ptr<TStream> content;
  try {
    SqlOpenByInt(q, kSelectContent, QStringLiteral("codigo"), elementCode);
    if (q.Eof()) return false;
    content = WrapContentStream(SqlCreateBlobStream(q, SqlFieldByName(q, QStringLiteral("contenido")), bmRead),
                                PageSettings().DecodeFiles);
  } catch (const Exception& e) {
    ShowMessageBoxResCaption(e.Message(), SResError, MB_OK | MB_ICONERROR);
    return false;
  }
  return CopyStreamToNewFile(*content, target);
}

QString RunFileFolder() {
  // The folder is checked again on each call, because something else may have deleted it during
  // the run; a new one is then made. After a failed attempt Path stays empty and the next call
  // tries again.
  TRunFolder& state = RunFolderState();
  if (!state.Path.isEmpty() && QFileInfo(state.Path).isDir()) return state.Path;
  state.Path.clear();
  QString base = PrivateRuntimeFolder();
  if (base.isEmpty()) base = QDir::tempPath();
  QByteArray pattern = QFile::encodeName(JoinPath(base, QStringLiteral("voziv-files-XXXXXX")));
  // mkdtemp writes the final name over the X characters in pattern, which is why the path is taken
  // from pattern afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) return QString();  // made readable by the user only
  state.Path = QFile::decodeName(pattern);
  return state.Path;
}

QString ExtractElementToRunFolder(int elementCode, const QString& path) {
  const QString name = ElementFileName(path);
  if (name.isEmpty()) return QString();
  const QString folder = RunFileFolder();
  if (folder.isEmpty()) return QString();
  // Elements that share a file name share this target, so a later copy replaces the earlier one.
  const QString target = JoinPath(folder, name);
  return ExtractElementToFile(elementCode, target) ? target : QString();
}

int GetElementInfo(int elementCode, QString& path, int& options) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return 0;
  TIBSQL& q = dm->SqlQuery1;
  TSqlCloseGuard close(q);
  SqlOpenByInt(q, QStringLiteral("SELECT tipo_elem, ruta, opciones FROM elemento WHERE codigo= :codigo"),
               QStringLiteral("codigo"), elementCode);
  if (q.Eof()) return 0;
  path = SqlGetString(q, QStringLiteral("ruta"));
  options = SqlGetInt(q, QStringLiteral("opciones"));
  return SqlGetInt(q, QStringLiteral("tipo_elem"));
}

std::unique_ptr<Gdiplus::Image> LoadImageElement(int elementCode, bool& marked) {
  marked = false;
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return nullptr;
  TIBSQL& q = dm->SqlQuery1;
  TSqlCloseGuard close(q);
  SqlSetStatement(q, QStringLiteral("SELECT contenido, opciones FROM elemento WHERE codigo= :codigo and "
                                    "tipo_elem= :tipo_elem"));
  SqlSetParamInt(q, QStringLiteral("codigo"), elementCode);
  SqlSetParamInt(q, QStringLiteral("tipo_elem"), kElementTypeImage);
  SqlOpen(q);
  if (q.Eof()) return nullptr;
  // Set before the picture is loaded, so marked can be true even when the result is null. Options
  // of 257, for example, contain 256 and mark the image.
  marked = (SqlGetInt(q, QStringLiteral("opciones")) & 256) != 0;
  return LoadBlobImageStream(q, QStringLiteral("contenido"), nullptr);
}

QString GetElementText(int elementCode) {
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return QString();
  TIBSQL& q = dm->SqlQuery1;
  TSqlCloseGuard close(q);
  SqlOpenByInt(q, QStringLiteral("SELECT contenido, opciones, tipo_elem FROM elemento WHERE codigo= :codigo"),
               QStringLiteral("codigo"), elementCode);
  // Eof is tested first, so no field is read without a row.
  if (q.Eof() || SqlGetInt(q, QStringLiteral("tipo_elem")) != kElementTypeText) return QString();
  if (SqlFieldByName(q, QStringLiteral("contenido"))->IsNull()) return QString();
  return SqlGetBlobText(q, QStringLiteral("contenido"));
}

QString LookupDictionaryWord(const QString& word) {
  const QString w = word.trimmed().toLower();
  // An empty word would turn into the pattern "%" and walk the whole dictionary.
  if (w.isEmpty()) return w;
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return w;
  QString lower;
  QString upper;
  FirstLetterForms(w, lower, upper);
  TIBSQL& q = dm->SqlQuery1;
  TSqlCloseGuard close(q);
  // The letters are bound, not written into the statement: a quote or a wildcard in a book's word
  // changes nothing but the rows walked.
  SqlSetStatement(q, QStringLiteral("SELECT codigo, palabra FROM diccionario WHERE palabra LIKE :minuscula "
                                    "or palabra LIKE :mayuscula"));
  SqlSetParamString(q, QStringLiteral("minuscula"), lower + u'%');
  SqlSetParamString(q, QStringLiteral("mayuscula"), upper + u'%');
  SqlOpen(q);
  // The patterns narrow the rows by first letter only, and the full comparison is made here. For
  // "casa" the row "Cabo" is fetched and passed over, while "Casa" matches; the first match ends
  // the search.
  while (!q.Eof()) {
    const QString stored = SqlGetString(q, QStringLiteral("palabra"));
    if (stored.toLower() == w) {
      const int code = SqlGetInt(q, QStringLiteral("codigo"));
      // The definition is looked up on the second query because SqlQuery1 is still open on the
      // current row.
      const QString definition = SqlLookupString(dm->SqlQueryA, QStringLiteral("diccionario"),
                                                 QStringLiteral("definicion"), QStringLiteral("codigo"), code);
      return QStringLiteral("<B><U>") + stored + QStringLiteral("<u>:<b><p 6><a t>") + definition;
    }
    q.Next();
  }
  return w;
}
