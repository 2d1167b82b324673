// Special folders from the XDG base and user folders.
#include "platform/shell/Shell.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdlib>

namespace {

QString EnvPath(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return QString();
  return QFile::decodeName(value);
}

QString Home() {
  QString home = EnvPath("HOME");
  while (home.size() > 1 && home.endsWith(u'/')) home.chop(1);
  return home;
}

// An XDG base folder: the variable when it holds an absolute path, otherwise home + fallback.
QString BaseFolder(const char* variable, const QString& homeRelative) {
  const QString value = EnvPath(variable);
  if (value.startsWith(u'/')) return value;
  const QString home = Home();
  if (home.isEmpty()) return QString();
  return home + u'/' + homeRelative;
}

// Reads one entry of user-dirs.dirs: lines of the form XDG_DOCUMENTS_DIR="$HOME/Documents" (or an
// absolute path in the quotes). A backslash in the quotes escapes the next character. Empty when the file
// or the entry is missing or malformed.
QString UserDirEntry(const QString& key) {
  const QString config = BaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
  if (config.isEmpty()) return QString();
  QFile file(config + QStringLiteral("/user-dirs.dirs"));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  const QByteArray wanted = key.toUtf8() + '=';
  QString result;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (!line.startsWith(wanted)) continue;
    const QByteArray quoted = line.mid(wanted.size());
    if (quoted.size() < 2 || !quoted.startsWith('"') || !quoted.endsWith('"')) continue;
    QByteArray value;
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
      if (quoted[i] == '\\' && i + 2 < quoted.size()) ++i;
      value += quoted[i];
    }
    QString path = QFile::decodeName(value);
    if (path == QStringLiteral("$HOME") || path.startsWith(QStringLiteral("$HOME/"))) {
      const QString home = Home();
      if (home.isEmpty()) continue;
      path = home + path.mid(5);
    } else if (!path.startsWith(u'/')) {
      continue;
    }
    while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
    result = path;  // the last valid line wins, as when the shell sources the file
  }
  return result;
}

QString UserFolder(const char* key, const char* fallback) {
  const QString entry = UserDirEntry(QString::fromLatin1(key));
  if (!entry.isEmpty()) return entry;
  const QString home = Home();
  if (home.isEmpty()) return QString();
  return home + u'/' + QString::fromLatin1(fallback);
}

// The first folder of $XDG_DATA_DIRS that is an absolute path, or /usr/local/share.
QString SystemDataFolder() {
  const QString dirs = EnvPath("XDG_DATA_DIRS");
  for (QString dir : dirs.split(u':', Qt::SkipEmptyParts)) {
    if (!dir.startsWith(u'/')) continue;
    while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    return dir;
  }
  return QStringLiteral("/usr/local/share");
}

}  // namespace

QString SpecialFolderPath(int csidl) {
  switch (csidl) {
    case CSIDL_DESKTOP:
    case CSIDL_DESKTOPDIRECTORY: return UserFolder("XDG_DESKTOP_DIR", "Desktop");
    case CSIDL_PERSONAL: return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYMUSIC: return UserFolder("XDG_MUSIC_DIR", "Music");
    case CSIDL_MYVIDEO: return UserFolder("XDG_VIDEOS_DIR", "Videos");
    case CSIDL_MYPICTURES: return UserFolder("XDG_PICTURES_DIR", "Pictures");
    case CSIDL_APPDATA: return BaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
    case CSIDL_LOCAL_APPDATA: return BaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    case CSIDL_PROFILE: return Home();
    case CSIDL_COMMON_APPDATA: return SystemDataFolder() + QStringLiteral("/voziv");
    case CSIDL_COMMON_DOCUMENTS: return SystemDataFolder() + QStringLiteral("/voziv/Documents");
    case CSIDL_COMMON_DESKTOPDIRECTORY: return SystemDataFolder() + QStringLiteral("/voziv/Desktop");
    default: return QString();
  }
}
