/*
 * Runs the viewer from start to exit: it finds the configuration file, loads the settings, hands
 * over to a running copy if there is one, and otherwise opens the configuration dialog or the main
 * form. RunViewer drives the sequence, and its order matters, since the settings supply the title
 * sent to the other copy and the location found at the start decides where they are saved at the
 * end. RegisterViewerUnits is a separate step that RunViewer does not take itself.
 */
#include "shell/ProgramEntry.h"
#include "shell/WebDelivery.h"

#include "common/ConfigFile.h"
#include "common/Utils.h"
#include "elements/ElementClasses.h"
#include "media/GraphBuilder.h"
#include "page/BaseDatos.h"
#include "page/PageClasses.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Window.h"
#include "platform/rtl/SysUtils.h"
#include "shell/BookSettings.h"
#include "shell/ConfigLibro.h"
#include "shell/FormExamen.h"
#include "shell/ElementOpeners.h"
#include "shell/Language.h"
#include "shell/LibroPrincipal.h"
#include "shell/MovieDialogs.h"
#include "shell/ReaderTools.h"
#include "shell/ShellServices.h"
#include "shell/ScriptManager.h"
#include "shell/WndLibro.h"
#include "shell/WndSelectPage.h"
#include "shell/WndToolAudio.h"
#include "shell/WndToolPopups.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <memory>

namespace {

// Function-local storage, so the path exists from the first call on and stays empty until
// LoadSettingsOfRun fills it.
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
    // Skips lines without an equals sign or with nothing before it, such as a section header.
    if (equals <= 0) continue;
    // The first match wins, and only the first equals sign splits the line: "ConfigFile =
    // data/a=b.cfg" gives "data/a=b.cfg".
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
  // Only the last suffix is dropped: "viewer.2.exe" looks for "viewer.2.ini".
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
    // Sent rather than posted, because the data block is a local variable and has to stay valid
    // until the receiver has read it.
    SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    return;
  }
}

void InstallCloseOnSignals() {
  SetTerminationHandler([](int) {
    TCustomForm* form = Application()->MainForm();
    // Posting leaves the closing to the form's own message loop instead of doing it inside the
    // handler.
    if (form != nullptr && form->HandleAllocated()) PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
    else Application()->Terminate();
  });
}

void RegisterViewerUnits() {
  // The page views' magnifier, hosted views, dialogs and tips are the shell's.
  InstallShellPageViewServices();
  InstallLanguageAndStylesMakers();
  RegisterPageClasses();
  RegisterElementClasses();
  RegisterBookWindowCommands();
  RegisterFileElementOpeners();
  RegisterMovieUnits();
  RegisterScriptCommands();
  RegisterReaderTools();
  RegisterToolBarCommands();
  RegisterSelectPageCommand();
  RegisterAudioElementOpener();
  RegisterExamCommands();
  RegisterWebDelivery();
}

namespace {

// Defaults, then the configuration file of the run (the ".ini"'s, else the user's or the publisher's). A
// damaged file is reported, kept beside as "<name>.damaged", and the defaults stand.
void LoadSettingsOfRun(const TConfigLocation& location) {
  InstallBookConfigFile();
  // Reading and saving can differ: without a named file the settings may be read from one path
  // while the path of the run is the user's.
  const QString path = location.ConfigPath.isEmpty() ? ConfigFileToRead() : location.ConfigPath;
  ConfigPathOfRun() = location.ConfigPath.isEmpty() ? UserConfigFilePath() : location.ConfigPath;
  SetDefaultSettings(BookSettings());
  try {
    TBookConfigFile list;
    // A false result raises no message: the defaults set above stay and are applied to the pages
    // below.
    if (list.LoadConfig(path)) return;
  } catch (const Exception& e) {
    Application()->ShowException(e);
    // QFile::copy does not overwrite, so an earlier damaged copy is kept.
    QFile::copy(path, path + QStringLiteral(".damaged"));
    // Set again, as the failed load may have changed some settings before it threw.
    SetDefaultSettings(BookSettings());
  }
  ApplyPageSettings(BookSettings());
}

void SaveSettingsOfRun(const TConfigLocation& location) {
  try {
    if (location.ConfigPath.isEmpty()) {
      SaveBookSettings();
    } else {
      TBookConfigFile list;
      list.SaveConfig(location.ConfigPath);
    }
  } catch (const Exception& e) {
    Application()->ShowException(e);
  }
}

}  // namespace

int RunViewer(const QStringList& arguments) {
  // The application's error boxes are the program's boxes (the skinned one once it is installed).
  Application()->SetMessageBoxRoutine(
      [](HWND, const QString& text, const QString& caption, UINT flags) { return ShowMessageBox(text, caption, flags); });
  const TConfigLocation location = LocateConfigFile(ProgramFilePath());
  LoadSettingsOfRun(location);

  TSingleInstance instance(InstanceFolder());
  if (instance.Acquire() == TSingleInstance::TResult::Other) {
    TInstanceRequest request;
    request.Title = BookSettings().AppTitle;
    instance.Send(request);
    return 0;
  }
  instance.OnRequest = &DeliverInstanceRequest;
  InstallCloseOnSignals();
  TApplication* app = Application();
  app->ClearTerminated();
  try {
    if (IsConfigurationSwitch(arguments)) {
      RunConfigurationOnly();
    } else {
      // Declared before the form, so that it outlives the form also when an exception unwinds the
      // block.
      TModuloDatos module;  // the process-wide data module for the run
      auto form = std::make_unique<TFormLibroPrincipal>(nullptr);
      app->SetMainForm(form.get());
      if (module.IsConnected()) form->SetCaption(BookSettings().AppTitle);
      else app->Terminate();
      app->RunMainForm();
      // Cleared first, so that a termination signal no longer finds the form that is being freed.
      app->SetMainForm(nullptr);
      form.reset();
      module.Disconnect();
      FreeDecoderLibraries();
    }
  } catch (const std::exception& e) {
    app->ShowException(e);
    SetTerminationHandler(nullptr);
    // Leaves without saving, so a failed run does not overwrite the configuration file.
    return 0;
  } catch (...) {
    app->ShowException(Exception(QString()));
    SetTerminationHandler(nullptr);
    return 0;
  }
  SetTerminationHandler(nullptr);
  SaveSettingsOfRun(location);
  return 0;
}
