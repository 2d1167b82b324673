#include "shell/ProgramEntry.h"

#include "common/Utils.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Window.h"
#include "shell/BookSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

QString& ConfigPathOfRun() {
  static QString path;
  return path;
}

// The value of "ConfigFile" in a file of Name=Value lines (names compared without letter case); empty
// when the file or the key is missing.
QString ReadIniConfigFile(const QString& iniPath) {
  QFile file(iniPath);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  QTextStream in(&file);
  in.setEncoding(QStringConverter::Utf8);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    const qsizetype equals = line.indexOf(u'=');
    if (equals <= 0) continue;
    if (line.left(equals).trimmed().compare(QLatin1String("ConfigFile"), Qt::CaseInsensitive) == 0)
      return line.mid(equals + 1).trimmed();
  }
  return QString();
}

}  // namespace

TConfigLocation LocateConfigFile(const QString& programPath) {
  TConfigLocation location;
  const QFileInfo program(programPath);
  location.ProgramFolder = program.absolutePath() + u'/';
  const QString ini = program.absolutePath() + u'/' + program.completeBaseName() + QStringLiteral(".ini");
  const QString named = ReadIniConfigFile(ini);
  if (!named.isEmpty()) location.ConfigPath = ExpandRelativePath(program.absolutePath(), named);
  return location;
}

QString GetConfigFilePath() { return ConfigPathOfRun(); }

bool IsConfigurationSwitch(const QStringList& arguments) {
  if (arguments.isEmpty()) return false;
  const QString first = arguments.front().toLower();
  return first == u"/config" || first == u"/c" || first == u"-config" || first == u"-c";
}

void DeliverInstanceRequest(const TInstanceRequest& request) {
  for (HWND window : GetTopLevelWindows()) {
    if (GetWindowTextString(window) != request.Title) continue;
    COPYDATASTRUCT data;
    data.dwData = request.Data;
    data.cbData = static_cast<DWORD>(request.Payload.size());
    data.lpData = request.Payload.isEmpty() ? nullptr : const_cast<char*>(request.Payload.constData());
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return;
  }
}

void InstallCloseOnSignals() {
  SetTerminationHandler([](int) {
    TCustomForm* form = Application()->MainForm();
    if (form != nullptr && form->HandleAllocated()) PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
    else Application()->Terminate();
  });
}
