// The viewer's settings: one process-wide record, its configuration keys, and the hooks through which the
// configuration file and the record meet.
//
// The program entry fills the record with its defaults, loads the configuration file over it and saves it
// at exit (LoadBookSettings, SaveBookSettings). The file the viewer reads is the user's own,
// $XDG_CONFIG_HOME/voziv/voziv.cfg; until that exists the publisher's voziv.cfg beside the program is read
// instead. Saves go only to the user's file. The configuration list that the hooks install
// (InstallBookConfigFile) reads the keys into the record after every load and writes them back before every
// save; it also copies what the page model reads into PageSettings() and takes back what the page model
// changes there (the book button's evaluation mode, the films' stretch), so that it is saved.
//
// The two database passwords are stored sealed for the user (platform/dpapi): a plain value in a file is
// taken as it stands and sealed at the next save; a sealed value that does not open for this user gives an
// empty password and one message, and its line is saved back unchanged until a new password is set. A
// password is never shown or logged.
//
// User-interface thread only.
#pragma once

#include "common/ConfigFile.h"
#include "common/ConnectionIBX.h"
#include "page/BaseDatos.h"
#include "platform/rtl/Types.h"
#include "platform/win32/Window.h"

#include <QString>
#include <QStringList>

#include <optional>

struct TBookSettings {
  // The book database ("Database." keys) and the user database ("Usuarios." keys); the character set is
  // "UTF8" for both and has no key.
  TConnectionSettings Database;
  TConnectionSettings Usuarios;

  TColor ColorLink = 0;
  TColor ColorToolTip = 0;
  TColor ColorToolImg = 0;
  TColor ColorDiction = 0;
  QString DefFontFace;
  int DefFontsize = 0;
  int DefBiDiMode = 0;  // 1 right to left
  QString SpellLang;
  int PageStretch = 0;  // 0 none, 1 whole page, 2 page width, 3 page height
  int ClockX = 0;
  int ClockY = 0;
  bool ClockM = false;
  int HttpSrvrType = 0;  // 0 URL namespace handler, 1 local HTTP server, 2 file server
  int HttpSrvrPort = 0;
  bool DBReadOnly = false;
  int DefLanguage = 0;  // 0 Spanish, 1 English
  bool VideoStretch = false;
  int DecodeFiles = 0;
  int EvaluateType = 0;
  bool PlayClick = false;
  bool PlayTimeOut = false;
  bool FullScreen = false;
  bool HideContent = false;
  bool ShowContent = false;
  bool ShowClock = false;
  bool ShowElements = false;
  bool ShowAutoEval = false;
  bool ShowDictionary = false;
  bool ShowHistory = false;
  bool ShowBrowser = false;
  bool SelectContent = false;
  bool PrintPages = false;
  bool PlayerOpen = false;
  bool PlayerTile = false;
  bool ExamResult = false;
  bool ExamSavePDF = false;
  QString ExamSaveFolder;
  QString FileSrvrName;
  QString FileSrvrMain;
  int FileSrvrHttp = 0;
  int FileSrvrPort = 0;
  bool FileSrvrStrm = false;
  QString MailTo;
  QString Monitor;
  QString LogoToUrl;
  QString AppTitle;
  QString ImprDescrip1;
  QString ImprDescrip2;
  int LogoCrdX = 0;
  int LogoCrdY = 0;
  QString Logotipo;
  QString DataFolder;
  QString IndexFolder;

  // Values without a key. The read-only flag is computed after every load.
  bool ReadOnly = false;
  int PageViewWidth = 648;
  int PageViewHeight = 1000;

  // The password lines as last read from or written to a file. A sealed line that did not open for this
  // user is saved back as it is while the password stays empty.
  QString DatabasePasswordLine;
  QString UsuariosPasswordLine;

  // The database settings in the form the data module connects with.
  TDatabaseSettings DatabaseSettings() const;
};

// The process-wide record.
TBookSettings& BookSettings();

// The configuration keys in the order in which they are read and written.
QStringList BookSettingsKeys();

// Writes every default into the record (a field without a default is empty or 0).
void SetDefaultSettings(TBookSettings& settings);
// Reads every key in table order. A missing key, or an integer key with an empty value, keeps the field; a
// value that is no number keeps it too and is named in one message after the reading. A sealed password
// that does not open for this user gives an empty password and one message.
void ReadSettings(const TConfigFile& config, TBookSettings& settings);
// Writes every key in table order: strings as they are, integers in decimal, booleans "1" or "0", colours
// "$" and 8 hexadecimal digits, the passwords sealed.
void WriteSettings(TConfigFile& config, TBookSettings& settings);

// The viewer's configuration list: after a load it reads the keys into BookSettings(), sets the read-only
// flag, the application's icon and title and fills PageSettings(); before a save it takes back what the
// page model changed and writes the keys.
class TBookConfigFile : public TConfigFile {
 public:
  void AfterLoad() override;
  void BeforeSave() override;
};

// Makes LoadConfigFile and SaveConfigFile use TBookConfigFile.
void InstallBookConfigFile();

// Copies what the page model reads into PageSettings(); the program's folder comes from the running program.
void ApplyPageSettings(const TBookSettings& settings);
// Takes back what the page model writes into PageSettings() (VideoStretch, EvaluateType).
void TakePageSettings(TBookSettings& settings);

// The user's configuration file ($XDG_CONFIG_HOME/voziv/voziv.cfg, $HOME/.config when unset) and the
// publisher's (voziv.cfg beside the program).
QString UserConfigFilePath();
QString PublisherConfigFilePath();
// The file the viewer reads: the user's when it exists, else the publisher's.
QString ConfigFileToRead();
// Defaults, then the file to read (when it exists), through TBookConfigFile. True when a file was loaded.
bool LoadBookSettings();
// Saves the record to the user's file, creating its folder (readable by the user only) when needed.
// Raises EFCreateError as TConfigBase::SaveConfig does.
void SaveBookSettings();

// The "DataFolder" setting made absolute against the program's folder, joined with the part of the path
// after its last "\" or "/".
QString GetDataFilePath(const QString& path);
// The attached monitor whose screen name is the name, searched from the last to the first; none for an
// empty name or a name no monitor bears.
std::optional<TMonitorInfo> FindMonitorByName(const QString& name);
// The program's help file: the program's path with the extension ".chm".
QString GetHelpFilePath();
// Opens the help file with the desktop's opener when it exists; a failing opener is silent. Context
// numbers and the reuse of an open help window have no counterpart here and are ignored.
void ShowHelp(HWND owner, int context);
