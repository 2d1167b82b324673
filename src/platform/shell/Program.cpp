// The running program: its file, folder and version, and the system's error texts.
#include "platform/shell/Shell.h"

#include "platform/rtl/SysUtils.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

QString ProgramFilePath() {
  // /proc/self/exe is a link to the executable that the kernel started, whatever argv[0] says.
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return QString();
  return QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(n)));
}

QString ProgramFolder() {
  const QString file = ProgramFilePath();
  const qsizetype slash = file.lastIndexOf(u'/');
  if (slash < 0) return QString();
  if (slash == 0) return QStringLiteral("/");
  return file.left(slash);
}

TProgramVersion ProgramVersion() {
  TProgramVersion version;
  version.Major = VOZIV_VERSION_MAJOR;
  version.Minor = VOZIV_VERSION_MINOR;
  version.Release = VOZIV_VERSION_PATCH;
#ifdef VOZIV_VERSION_BUILD
  version.Build = VOZIV_VERSION_BUILD;
#endif
  return version;
}

bool IsProgramFile(const QString& path) {
  if (path.isEmpty()) return false;
  struct stat self {};
  struct stat other {};
  if (::stat("/proc/self/exe", &self) != 0) return false;
  if (::stat(QFile::encodeName(path).constData(), &other) != 0) return false;
  return self.st_dev == other.st_dev && self.st_ino == other.st_ino;
}

QString SystemErrorText(int code) {
  if (code == 0) code = errno;
  return SysErrorMessage(code);
}
