/*
 * Decides whether start-up may go on, and runs the media installer when the user agrees to it.
 * RunStartupChecks puts its questions to a TStartupMachine, whose own methods ask the process or
 * forward to the free functions MediaStackUsable and RunInstaller. The media test really loads the
 * libraries instead of looking for files, and an existing installer has to pass InstallerRefusal
 * before it is started. The settings must be loaded beforehand, since switches and paths come from
 * them.
 */
#include "loader/MachineChecks.h"

#include "common/Utils.h"
#include "loader/Launch.h"
#include "loader/LoaderSettings.h"
#include "platform/rtl/Classes.h"
#include "platform/shell/Shell.h"
#include "platform/win32/WinTypes.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kErrorCaption = QStringLiteral("Error");
const QString kUpdateCaption = QStringLiteral("Actualización");

// The FFmpeg libraries of the build, by their sonames (set by the build from the libraries it links).
const char* const kMediaSonames[] = {VOZIV_SONAME_AVFORMAT, VOZIV_SONAME_AVCODEC, VOZIV_SONAME_AVUTIL,
                                     VOZIV_SONAME_SWSCALE, VOZIV_SONAME_SWRESAMPLE};

QString Resolved(const QString& path) {
  char buffer[PATH_MAX];
  // realpath follows links and needs the file to exist, so a missing file gives an empty string.
  if (::realpath(QFile::encodeName(path).constData(), buffer) == nullptr) return QString();
  return QFile::decodeName(buffer);
}

// Why the installer may not run; empty when it may.
QString InstallerRefusal(const QString& path, QString& resolved) {
  resolved = Resolved(path);
  const QString folder = Resolved(LoaderFolder());
  if (resolved.isEmpty() || folder.isEmpty()) return SystemErrorText(errno);
  // The closing slash stops a neighbour folder from matching by prefix: "/opt/k2/setup" starts
  // with "/opt/k" but not with "/opt/k/". Both sides are resolved, so a link in the folder that
  // leads elsewhere is refused too.
  const QString inside = folder.endsWith(u'/') ? folder : folder + u'/';
  if (!resolved.startsWith(inside)) return QStringLiteral("no está en la carpeta del programa");
  struct stat st {};
  if (::stat(QFile::encodeName(resolved).constData(), &st) != 0) return SystemErrorText(errno);
  if (!S_ISREG(st.st_mode)) return QStringLiteral("no es un archivo");
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return QStringLiteral("pertenece a otro usuario");
  // Mode 0775 is refused for its group write bit, while 0755 passes.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return QStringLiteral("otros usuarios pueden modificarlo");
  // An execute bit for somebody is not enough: a root-owned file of mode 0700 passes the first
  // test, but access refuses it for an ordinary user.
  if ((st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0 || ::access(QFile::encodeName(resolved).constData(), X_OK) != 0)
    return QStringLiteral("no tiene permiso de ejecución");
  return QString();
}

}  // namespace

TStartupMachine::~TStartupMachine() = default;

bool TStartupMachine::IsAdministrator() { return ::geteuid() == 0; }

bool TStartupMachine::IsSupportedSystem() { return true; }

bool TStartupMachine::MediaPlayerUsable() {
  // The viewer loads the decoder library from the folder of its own file, links resolved.
  const QString viewer = ExpandLoaderPath(LoaderSettings().FileApplication);
  const QString file = Resolved(viewer);
  // A viewer path that cannot be resolved is used as written, so the decoder is still looked for
  // in the configured folder.
  return MediaStackUsable(QFileInfo(file.isEmpty() ? viewer : file).absolutePath());
}

// The leading "::" picks the free function; without it the method would call itself without end.
void TStartupMachine::RunInstaller(const QString& path) { ::RunInstaller(path); }

bool RunStartupChecks(TStartupMachine& machine) {
  const TLoaderSettings& s = LoaderSettings();
  const bool admin = machine.IsAdministrator();
  if (s.TestWinVersion && !machine.IsSupportedSystem()) {
    ShowMessageBox(QStringLiteral("Esta aplicación sólo puede ejecutarse en Windows 2000, Windows XP"), kErrorCaption,
                   MB_ICONERROR);
    return true;
  }
  // The Flash player and VRML plug-in checks have nothing to look for or install here.
  if (s.TestMediaPlayer && !machine.MediaPlayerUsable()) {
    if (ShowMessageBox(QStringLiteral("Es necesario instalar Windows Media Player"), kUpdateCaption,
                       MB_ICONQUESTION | MB_YESNO) == IDYES) {
      if (!admin) {
        ShowMessageBox(QStringLiteral("Es necesario que el usuario tenga derechos de administrador para poder "
                                      "instalar Windows Media Player."),
                       kErrorCaption, MB_ICONERROR);
        return true;
      }
      machine.RunInstaller(ExpandLoaderPath(s.FileMediaPlayer));
    }
  }
  // Also reached after the installer has run: start-up goes on and the media stack is not tested
  // again.
  return false;
}

bool RunStartupChecks() {
  TStartupMachine machine;
  return RunStartupChecks(machine);
}

bool MediaStackUsable(const QString& viewerFolder) {
  for (const char* soname : kMediaSonames) {
    TLibraryHandle library = LoadSystemLibrary(QString::fromLatin1(soname));
    if (library == nullptr) return false;
    FreeLibraryHandle(library);
  }
  TLibraryHandle decoder = LoadLibraryFromPath(JoinPath(viewerFolder, QStringLiteral("libquarnel.so")));
  if (decoder == nullptr) return false;
  // Looked up while the library is open; only the yes or no outlives the close below.
  const bool exported = GetLibraryProc(decoder, "QarvCreateDecoder") != nullptr;
  FreeLibraryHandle(decoder);
  return exported;
}

void RunInstaller(const QString& path) {
  if (!FileExists(path)) {
    RunAndWait(path, kWaitForever);  // its box names the missing file
    return;
  }
  QString resolved;
  const QString refusal = InstallerRefusal(path, resolved);
  if (!refusal.isEmpty()) {
    ShowMessageBox(QStringLiteral("No se ejecuta el instalador \"") + path + QStringLiteral("\": ") + refusal + u'.',
                   kErrorCaption, MB_ICONERROR);
    return;
  }
  // Runs the resolved path, the one whose owner and mode were examined, instead of following the
  // links of the given path again.
  RunAndWait(resolved, kWaitForever);
}
