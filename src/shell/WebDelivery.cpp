/*
 * Starts and stops one of three ways of answering content addresses, and holds the helpers that
 * split a request path, resolve it to a file within a folder and copy a stream out.
 * StartWebDelivery first stops whatever ran, then fills the shared ContentDelivery record;
 * StopWebDelivery takes down every mode without asking which one was active. Large copies go to a
 * folder named after the user and process ids, made on first use and remembered in one static path
 * until it is removed.
 */
#include "shell/WebDelivery.h"

#include "common/FileCache.h"
#include "page/ContentAddress.h"
#include "shell/BookSettings.h"
#include "shell/HttpProtocol.h"
#include "shell/LibroPrincipal.h"
#include "shell/ModuleHttpServer.h"
#include "shell/FormVisorFiles.h"
#include "shell/ViewerDelivery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kCopyFolderPrefix = QStringLiteral("voziv-content-");

QString& CopyFolderPath() {
  static QString path;
  return path;
}

QString CopyFolderBase() {
  // The runtime folder belongs to one user by convention, while the temporary folder used instead
  // is shared; hence the owner checks on the folders found or made there.
  QString base = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  if (base.isEmpty() || !QFileInfo(base).isDir() || !QFileInfo(base).isWritable()) base = QDir::tempPath();
  return base;
}

// Folders of runs that ended without removing theirs: their process no longer exists.
void RemoveStaleCopyFolders(const QString& base) {
  const QString own = QString::number(::getuid());
  QDir dir(base);
  const QStringList names = dir.entryList({kCopyFolderPrefix + own + QStringLiteral("-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    bool ok = false;
    // The process id follows the last hyphen: "voziv-content-1000-4321" gives 4321. Names without
    // a positive number there are left alone.
    const qint64 pid = name.mid(name.lastIndexOf(u'-') + 1).toLongLong(&ok);
    if (!ok || pid <= 0 || pid == ::getpid()) continue;
    // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH proves that
    // it is gone; a refusal for lack of rights means that it still runs, so its folder stays.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    const QString path = dir.filePath(name);
    if (QFileInfo(path).isSymLink() || QFileInfo(path).ownerId() != ::getuid()) continue;
    QDir(path).removeRecursively();
  }
}

}  // namespace

QString ContentCopyFolder() {
  QString& path = CopyFolderPath();
  // The disk is asked each time, so a folder deleted during the run is made again instead of being
  // handed out as a dead path.
  if (!path.isEmpty() && QFileInfo(path).isDir()) return path;
  const QString base = CopyFolderBase();
  RemoveStaleCopyFolders(base);
  const QString folder =
      QDir(base).filePath(kCopyFolderPrefix + QString::number(::getuid()) + u'-' + QString::number(::getpid()));
  const QByteArray name = QFile::encodeName(folder);
  // An existing name passes for the moment, since an ended run may have had the same process id;
  // the checks below decide whether it can be used.
  if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return QString();
  struct stat info {};
  // A folder that someone else made, or a link put in its place, is not ours to use.
  if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return QString();
  ::chmod(name.constData(), 0700);
  // Remembered only after the checks, so a refused folder is tried anew at the next call.
  path = folder;
  return path;
}

void RemoveContentCopyFolder() {
  QString& path = CopyFolderPath();
  if (!path.isEmpty()) QDir(path).removeRecursively();
  path.clear();
}

QString NewContentCopyFile() {
  const QString folder = ContentCopyFolder();
  if (folder.isEmpty()) return QString();
  // mkstemp replaces the six X in place, so the pattern must be a writable byte array; afterwards
  // it holds the real file name.
  QByteArray pattern = QFile::encodeName(QDir(folder).filePath(QStringLiteral("qvxXXXXXX")));
  const int fd = ::mkstemp(pattern.data());  // mode 0600, a new file
  if (fd < 0) return QString();
  ::close(fd);
  return QFile::decodeName(pattern);
}

// Walks the path once with a single index. "//AB12/3x/img/a|b.png" gives Code "AB12", Kind 3 and
// File "img\a:b.png". An early return leaves the parts found so far filled in, so callers must
// test Valid before using them.
TContentRequestPath SplitContentPath(const QString& document) {
  TContentRequestPath path;
  const qsizetype n = document.size();
  qsizetype i = 0;
  while (i < n && document[i] == u'/') ++i;
  const qsizetype codeStart = i;
  while (i < n && document[i] != u'/') ++i;
  path.Code = document.mid(codeStart, i - codeStart);
  if (path.Code.isEmpty() || path.Code.size() > kMaxContentCodeSegment) return path;
  while (i < n && document[i] == u'/') ++i;
  if (i >= n) return path;
  // Only the first character counts and it is not checked to be a digit: "a" gives 49. Valid says
  // nothing about the range of Kind.
  path.Kind = document[i].unicode() - u'0';
  while (i < n && document[i] != u'/') ++i;
  // Just one slash is skipped. A second one stays in File, becomes a leading "\" and is then
  // refused by ResolveContentPlainFile.
  if (i < n) ++i;
  path.File = document.mid(i);
  if (path.File.isEmpty() || path.File.size() > kMaxContentFilePath) return path;
  path.File.replace(u'/', u'\\');
  path.File.replace(u'|', u':');
  path.Valid = true;
  return path;
}

QString ResolveContentPlainFile(const QString& folder, const QString& file) {
  if (folder.isEmpty()) return QString();
  // SplitContentPath has already turned "|" into ":", so a drive written as "c|" is caught here
  // too.
  if (file.startsWith(u'\\') || file.contains(u':')) return QString();
  const QStringList parts = file.split(u'\\');
  if (parts.contains(QStringLiteral(".."))) return QString();
  const QString resolved = QFileInfo(folder + u'/' + parts.join(u'/')).canonicalFilePath();
  // The prefix is compared with its closing slash; otherwise "/data/book2/x" would pass for the
  // folder "/data/book". The folder must be canonical itself, because the resolved path is.
  if (resolved.isEmpty() || !resolved.startsWith(folder + u'/') || !QFileInfo(resolved).isFile()) return QString();
  return resolved;
}

std::unique_ptr<TStream> CopyOutContent(TStream& source) {
  const int64_t size = std::max<int64_t>(0, source.GetSize() - source.GetPosition());
  if (size <= kContentMemoryCopyLimit) {
    auto memory = std::make_unique<TMemoryStream>();
    memory->SetSize(size);
    const int64_t got = size > 0 ? source.Read(memory->Memory(), size) : 0;
    // A short read shrinks the copy to the bytes that arrived, so no unfilled tail is delivered.
    memory->SetSize(got);
    memory->SetPosition(0);
    return memory;
  }
  const QString name = NewContentCopyFile();
  if (name.isEmpty()) return nullptr;
  try {
    {
      // The inner block closes the writer before the file is opened for reading; the exclusive
      // share mode is not meant to overlap with another handle.
      TFileStream out(name, fmOpenWrite | fmShareExclusive);
      out.CopyFrom(&source, size);
    }
    auto copy = std::make_unique<TFileStream>(name, fmOpenRead | fmShareDenyWrite);
    QFile::remove(name);
    return copy;
  } catch (const Exception&) {
    // Only the class library's Exception becomes a null result; the half-written file goes with
    // it.
    QFile::remove(name);
    return nullptr;
  }
}

void StartWebDelivery() {
  StopWebDelivery();
  const TBookSettings& s = BookSettings();
  TContentDelivery& delivery = ContentDelivery();
  switch (s.HttpSrvrType) {
    case 1: {
      delivery.Mode = TDeliveryMode::LocalServer;
      // Made in this mode alone; its presence tells StopWebDelivery that there are addresses to
      // forget.
      delivery.Remembered = std::make_unique<QStringList>();
      TModuleHttpServer* module = GetHttpServerModule();
      module->Start(s.HttpSrvrPort, s.Database);
      delivery.BaseUrl = module->GetBaseUrl();
      if (delivery.SetCookie) {
        delivery.SetCookie(module->GetBaseUrl(), QByteArray(kContentCookieName), module->Secret());
      }
      break;
    }
    case 2:
      delivery.Mode = TDeliveryMode::FileServer;
      delivery.BaseUrl =
          QStringLiteral("http://%1:%2/%3/").arg(s.FileSrvrName).arg(s.FileSrvrHttp).arg(s.FileSrvrMain);
      StartFileCache(TFileCacheList::kInitialCode);
      break;
    default:
      delivery.Mode = TDeliveryMode::Scheme;
      delivery.BaseUrl = QString::fromUtf16(kContentSchemePrefix);
      RegisterContentProtocol(s.Database);
      break;
  }
}

void StopWebDelivery() {
  // These three calls also run before the very first start, so each must accept that nothing is
  // running.
  FreeHttpServerModule();
  UnregisterContentProtocol();
  FreeFileCache();
  TContentDelivery& delivery = ContentDelivery();
  if (delivery.Remembered) {
    QStringList urls;
    for (qsizetype i = delivery.Remembered->size() - 1; i >= 0; --i) urls.append(delivery.Remembered->at(i));
    if (delivery.ForgetCachedUrls) delivery.ForgetCachedUrls(urls);
    delivery.Remembered.reset();
  }
  // Comes last, when the server and the scheme that ask for copies have been taken down.
  RemoveContentCopyFolder();
}

void RegisterWebDelivery() {
  // Only the function pointers are stored; delivery itself starts when the main form calls them.
  MainFormServices().StartWebDelivery = &StartWebDelivery;
  MainFormServices().StopWebDelivery = &StopWebDelivery;
  ConnectViewerDelivery();
  RegisterViewerForms();
}
