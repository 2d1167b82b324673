#include "common/Utils.h"

#include "common/ResStrings.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/Shell.h"
#include "platform/win32/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<TMessageBoxProc> gMessageBoxProc{nullptr};

TApplicationHost gDefaultHost;
std::atomic<TApplicationHost*> gHost{nullptr};

QString gDefaultFontFace = QStringLiteral("Verdana");
QString gDefaultLabelText;

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

}  // namespace

// --- Message boxes -----------------------------------------------------------------------------------

TApplicationHost::~TApplicationHost() = default;
HWND TApplicationHost::ActiveFormWindow() { return nullptr; }
HWND TApplicationHost::ApplicationWindow() { return nullptr; }
bool TApplicationHost::NearestMonitorRect(HWND, TRect&) { return false; }
bool TApplicationHost::WindowRect(HWND, TRect&) { return false; }
void TApplicationHost::MoveWindowTo(HWND, int, int) {}
void* TApplicationHost::DisableTaskWindows(HWND) { return nullptr; }
void TApplicationHost::EnableTaskWindows(void*) {}
void* TApplicationHost::SaveFocusState() { return nullptr; }
void TApplicationHost::RestoreFocusState(void*) {}
void TApplicationHost::ActivateWindow(HWND) {}
bool TApplicationHost::RightToLeftReading() { return false; }
QString TApplicationHost::ApplicationTitle() { return QCoreApplication::applicationName(); }

void SetApplicationHost(TApplicationHost* host) { gHost.store(host); }

TApplicationHost& ApplicationHost() {
  TApplicationHost* host = gHost.load();
  return host != nullptr ? *host : gDefaultHost;
}

void SetMessageBoxProc(TMessageBoxProc proc) { gMessageBoxProc.store(proc); }

TMessageBoxProc GetMessageBoxProc() { return gMessageBoxProc.load(); }

namespace {

// Puts the application's windows back after a box, also when the box raised an exception.
class TBoxWindowState {
 public:
  TBoxWindowState(TApplicationHost& host, HWND active, HWND application)
      : FHost(host), FActive(active), FApplication(application) {
    // The system centres a box on the monitor of its owner's application window; when the active form
    // lies on another monitor, the application window is moved there for the time of the box.
    TRect formMonitor;
    TRect appMonitor;
    if (active != nullptr && application != nullptr && host.NearestMonitorRect(active, formMonitor) &&
        host.NearestMonitorRect(application, appMonitor) && formMonitor != appMonitor &&
        host.WindowRect(application, FSavedRect)) {
      host.MoveWindowTo(application, formMonitor.Left + formMonitor.Width() / 2,
                        formMonitor.Top + formMonitor.Height() / 2);
      FMoved = true;
    }
    FWindows = host.DisableTaskWindows(active);
    FFocus = host.SaveFocusState();
  }
  ~TBoxWindowState() {
    // Back to the remembered corner (for the zero-sized application window that is also the centre of
    // the remembered rectangle; for a window with a size it is the only place that does not shift it).
    if (FMoved) FHost.MoveWindowTo(FApplication, FSavedRect.Left, FSavedRect.Top);
    FHost.EnableTaskWindows(FWindows);
    if (FActive != nullptr) FHost.ActivateWindow(FActive);
    FHost.RestoreFocusState(FFocus);
  }
  TBoxWindowState(const TBoxWindowState&) = delete;
  TBoxWindowState& operator=(const TBoxWindowState&) = delete;

 private:
  TApplicationHost& FHost;
  HWND FActive;
  HWND FApplication;
  TRect FSavedRect;
  bool FMoved = false;
  void* FWindows = nullptr;
  void* FFocus = nullptr;
};

}  // namespace

int ShowMessageBox(const QString& text, const QString& caption, UINT flags) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() != app->thread()) {
    // A box is a window, and windows live on the user-interface thread only. A box asked for on another
    // thread (a read error of a content stream on a request thread) is shown there, later; the asking
    // thread does not wait for it, since it may hold the content lock that the user-interface thread is
    // waiting for. No button has been pressed yet, so the result is 0.
    QMetaObject::invokeMethod(
        app, [text, caption, flags] { ShowMessageBox(text, caption, flags); }, Qt::QueuedConnection);
    return 0;
  }
  TApplicationHost& host = ApplicationHost();
  const HWND active = host.ActiveFormWindow();
  const HWND application = host.ApplicationWindow();
  const HWND owner = active != nullptr ? active : application;
  TBoxWindowState state(host, active, application);
  if (host.RightToLeftReading()) flags |= MB_RTLREADING;
  TMessageBoxProc proc = gMessageBoxProc.load();
  if (proc == nullptr) proc = &MessageBoxW;
  return proc(owner, text.isNull() ? QStringLiteral("") : text, caption.isNull() ? QStringLiteral("") : caption,
              flags);
}

bool AskYesNo(const QString& text, const QString& caption) {
  return ShowMessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int ShowMessageBoxResCaption(const QString& text, int captionId, UINT flags) {
  return ShowMessageBox(text, LoadResString(captionId), flags);
}

int ShowMessageBoxResText(int textId, const QString& caption, UINT flags) {
  return ShowMessageBox(LoadResString(textId), caption, flags);
}

int ShowMessageBoxRes(int textId, int captionId, UINT flags) {
  return ShowMessageBox(LoadResString(textId), LoadResString(captionId), flags);
}

int ShowMessageBoxFmt(int formatId, int captionId, const QString& argument, UINT flags) {
  return ShowMessageBox(FormatResText(LoadResString(formatId), argument), LoadResString(captionId), flags);
}

int ShowMessage(const QString& text) { return ShowMessageBox(text, ApplicationHost().ApplicationTitle(), MB_OK); }

void ShowMessageLater(const QString& text) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    ShowMessage(text);
    return;
  }
  QMetaObject::invokeMethod(app, [text] { ShowMessage(text); }, Qt::QueuedConnection);
}

QString FormatResText(const QString& format, const QString& argument) {
  QString result;
  result.reserve(format.size() + argument.size());
  for (qsizetype i = 0; i < format.size(); ++i) {
    if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
      result += argument;
      ++i;
    } else {
      result += format[i];
    }
  }
  return result;
}

QString GetSystemErrorText(int code) { return SystemErrorText(code); }

void ShowSystemError(int code) {
  const QString text = GetSystemErrorText(code);  // before anything else can change errno
  ShowMessageBox(text, ApplicationHost().ApplicationTitle(), MB_ICONERROR);
}

// --- Paths and files ---------------------------------------------------------------------------------

const QString& PathSeparator() {
  static const QString separator = QStringLiteral("/");
  return separator;
}

QString ExpandRelativePath(const QString& baseFolder, const QString& path) {
  if (path.isEmpty()) return path;
  QString full;
  if (path.startsWith(u'/')) {
    full = path;
  } else {
    // Computed, not by changing the current folder: other threads open files by relative paths too.
    QString base = baseFolder;
    if (base.isEmpty() || !DirectoryExists(base)) base = QDir::currentPath();
    else if (!base.startsWith(u'/')) base = QDir::currentPath() + u'/' + base;
    full = base + u'/' + path;
  }
  QString result = QDir::cleanPath(full);
  if (result.isEmpty()) return path;
  if (path.endsWith(u'/') && !result.endsWith(u'/')) result += u'/';
  return result;
}

QString ExeFolder() { return ProgramFolder(); }

QString ExpandExeRelativePath(const QString& path) { return ExpandRelativePath(ExeFolder(), path); }

QString JoinPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  if (name.isEmpty()) return folder;
  const bool folderEnds = folder.endsWith(u'/');
  const bool nameStarts = name.startsWith(u'/');
  if (folderEnds && nameStarts) return folder + name.mid(1);
  if (folderEnds || nameStarts) return folder + name;
  return folder + u'/' + name;
}

bool CreateFolderPath(const QString& path) {
  // The root needs no making: skip the leading separators of an absolute path. A relative path starts
  // with its first folder.
  qsizetype i = 0;
  while (i < path.size() && path[i] == u'/') ++i;
  while (i < path.size()) {
    qsizetype next = path.indexOf(u'/', i);
    const QString prefix = next < 0 ? path : path.left(next + 1);
    if (next != i && !DirectoryExists(prefix)) {
      if (::mkdir(Native(prefix).constData(), 0777) != 0 && !DirectoryExists(prefix)) return false;
    }
    if (next < 0) break;
    i = next + 1;
  }
  return true;
}

namespace {

struct AccentPair {
  char16_t accented;
  char16_t plain;
};
constexpr AccentPair kAccentFolding[] = {
    {u'á', u'a'}, {u'é', u'e'}, {u'í', u'i'}, {u'ó', u'o'}, {u'ú', u'u'}, {u'ñ', u'n'}, {u'ü', u'u'}, {u'Á', u'A'},
    {u'É', u'E'}, {u'Í', u'I'}, {u'Ó', u'O'}, {u'Ú', u'U'}, {u'Ñ', u'N'}, {u'Ü', u'U'}, {u'º', u'o'}, {u'ª', u'a'},
};

bool IsTrimmedFromFileName(QChar c) { return c.unicode() <= 0x20 || c == u'.'; }

}  // namespace

QString FoldAccents(const QString& text) {
  QString result = text;
  for (QChar& c : result) {
    for (const AccentPair& pair : kAccentFolding) {
      if (c.unicode() == pair.accented) {
        c = QChar(pair.plain);
        break;
      }
    }
  }
  return result;
}

QString MakeValidFileName(const QString& text, bool foldAccents) {
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && IsTrimmedFromFileName(text[first])) ++first;
  while (last > first && IsTrimmedFromFileName(text[last - 1])) --last;
  QString result = text.mid(first, last - first);
  for (QChar& c : result) {
    switch (c.unicode()) {
      case u'"':
      case u'\u00B4': c = u'\''; break;
      case u'*':
      case u'/':
      case u':':
      case u'<':
      case u'>':
      case u'?':
      case u'\\':
      case u'|': c = u'_'; break;
      default: break;
    }
  }
  return foldAccents ? FoldAccents(result) : result;
}

void ClearReadOnly(const QString& path) {
  const QByteArray native = Native(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0) return;
  if ((st.st_mode & S_IWUSR) == 0) ::chmod(native.constData(), (st.st_mode & 07777) | S_IWUSR);
}

void DeleteFolderTree(const QString& folder, bool intoSubfolders, bool deleteFiles) {
  // Only a real folder is entered: a link planted in its place (in a shared temporary folder, say) must not
  // lead the deletion into someone else's files.
  struct stat self {};
  if (::lstat(Native(folder).constData(), &self) != 0 || !S_ISDIR(self.st_mode)) return;
  // Removing entries needs write permission on the folder here, so its read-only state goes first.
  ClearReadOnly(folder);
  std::vector<QString> names;
  if (DIR* dir = ::opendir(Native(folder).constData())) {
    while (const dirent* entry = ::readdir(dir)) {
      const QString name = QFile::decodeName(entry->d_name);
      if (name == QStringLiteral(".") || name == QStringLiteral("..")) continue;
      names.push_back(name);
    }
    ::closedir(dir);
  }
  for (const QString& name : names) {
    const QString child = JoinPath(folder, name);
    const QByteArray native = Native(child);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (intoSubfolders) DeleteFolderTree(child, true, deleteFiles);
    } else if (deleteFiles && S_ISREG(st.st_mode)) {
      ClearReadOnly(child);
      ::unlink(native.constData());
    } else if (deleteFiles && S_ISLNK(st.st_mode)) {
      ::unlink(native.constData());  // the link only, never what it points to
    }
  }
  ClearReadOnly(folder);
  ::rmdir(Native(folder).constData());
}

QString GetSpecialFolderPath(int folderId) { return SpecialFolderPath(folderId); }

HRESULT GetFileVersionFromPath(const char16_t* path, DWORD* version) {
  if (path == nullptr || version == nullptr) return E_INVALIDARG;
  return GetFileVersion(QString::fromUtf16(path), version);
}

HRESULT GetFileVersion(const QString& path, DWORD* version) {
  if (version == nullptr) return E_INVALIDARG;
  if (!IsProgramFile(path)) return E_FAIL;
  const TProgramVersion v = ProgramVersion();
  version[0] = (static_cast<DWORD>(v.Release) << 16) | v.Build;
  version[1] = (static_cast<DWORD>(v.Major) << 16) | v.Minor;
  return S_OK;
}

// --- Shell dialogs -----------------------------------------------------------------------------------

bool BrowseForFolder(HWND owner, const QString& title, QString& path) {
  return ShellBrowseForFolder(owner, title, path);
}

bool BrowseForComputer(HWND owner, const QString& title, QString& name) {
  return ShellBrowseForComputer(owner, title, name);
}

// --- Numbers -----------------------------------------------------------------------------------------

double StrToFloatLoose(const QString& text) {
  QString value = Trim(text);
  if (value.isEmpty() || value == QStringLiteral("-") || value == QStringLiteral("+")) return 0.0;
  const QChar separator = FormatSettings().DecimalSeparator;
  for (QChar& c : value) {
    if (c == u'\'' || c == u',' || c == u'.') c = separator;
  }
  return StrToFloat(value);
}

int HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return 0;
}

int HexToInt(const QString& text, int start) {
  // Unsigned arithmetic: more than eight digits wrap as 32-bit values instead of overflowing.
  uint32_t value = 0;
  for (qsizetype i = start < 1 ? 0 : start - 1; i < text.size(); ++i)
    value = value * 16u + static_cast<uint32_t>(HexDigitValue(text[i]));
  return static_cast<int>(value);
}

int StrToIntHexOrDec(const QString& text) {
  const QString value = Trim(text);
  if (value.isEmpty()) return 0;
  if (value.startsWith(u'$')) return HexToInt(value, 2);
  return StrToInt(value);
}

// --- Process-wide default texts ----------------------------------------------------------------------

const QString& DefaultFontFace() { return gDefaultFontFace; }
void SetDefaultFontFace(const QString& face) { gDefaultFontFace = face; }
const QString& DefaultLabelText() { return gDefaultLabelText; }
void SetDefaultLabelText(const QString& text) { gDefaultLabelText = text; }
