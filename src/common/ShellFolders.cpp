#include "common/ShellFolders.h"

#include "common/Utils.h"
#include "platform/shell/Shell.h"

#include <QDir>

namespace {

struct TPathMacro {
  const char* name;
  int folderId;
};

// In the order in which a path is matched against the folders.
constexpr TPathMacro kPathMacros[] = {
    {"documentos", CSIDL_PERSONAL},
    {"doccomunes", CSIDL_COMMON_DOCUMENTS},
    {"escritorio", CSIDL_DESKTOP},
    {"escritcomun", CSIDL_COMMON_DESKTOPDIRECTORY},
};

}  // namespace

bool ShellOpenFile(const QString& path) {
  // A relative path names a file under the current folder. It is made absolute first: the opener takes a
  // relative name as one inside the working folder, and the working folder is the path's own folder.
  const QString file = path.isEmpty() || path.startsWith(u'/') ? path : QDir::current().absoluteFilePath(path);
  const qsizetype slash = file.lastIndexOf(u'/');
  const QString folder = slash < 0 ? QString() : file.left(slash + 1);
  // The desktop associates one application with each type of file, so there is only the one way to open
  // it; the error is that of the opener.
  const int error = ShellOpenTarget(file, folder);
  if (error == 0) return true;
  ShowSystemError(error);
  return false;
}

QString EncodePathMacro(const QString& path) {
  for (const TPathMacro& macro : kPathMacros) {
    const QString folder = GetSpecialFolderPath(macro.folderId);
    if (folder.isEmpty() || !path.startsWith(folder, Qt::CaseSensitive)) continue;
    // The folder must end at a separator of the path: "Documents2" is not inside "Documents".
    const QString rest = path.mid(folder.size());
    if (!rest.isEmpty() && !rest.startsWith(u'/') && !folder.endsWith(u'/')) continue;
    return JoinPath(QStringLiteral("$(") + QString::fromLatin1(macro.name) + u')', rest);
  }
  return path;
}

QString ExpandPathMacro(const QString& text) {
  if (text.size() <= 2 || !text.startsWith(QStringLiteral("$("))) return text;
  const qsizetype close = text.indexOf(u')', 2);
  if (close < 0) return QString();
  const QString name = text.mid(2, close - 2).toLower();
  int folderId = CSIDL_PERSONAL;
  for (const TPathMacro& macro : kPathMacros) {
    if (name == QLatin1String(macro.name)) {
      folderId = macro.folderId;
      break;
    }
  }
  return JoinPath(GetSpecialFolderPath(folderId), text.mid(close + 1));
}
