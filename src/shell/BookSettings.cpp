/*
 * Moves the viewer's settings between a configuration file, one process-wide record and the page
 * model. A table ties each key to its kind and its field, and the same table drives reading and
 * writing. Loading sets the defaults, reads the file over them, derives the read-only flag and
 * then copies a part of the record to the page model. Saving first takes back what the page model
 * changed, then writes the keys, sealing the passwords. The record also keeps the raw password
 * lines, so that a line that cannot be opened survives a save.
 */
#include "shell/BookSettings.h"

#include "common/ShellFolders.h"
#include "common/Utils.h"
#include "page/PageSettings.h"
#include "platform/dpapi/DataProtection.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/Shell.h"
#include "platform/vcl/Forms.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <sys/stat.h>

namespace {

// Selects both the conversion and the type to which the field's untyped pointer is cast: QString
// for String and Password, int for Integer, bool for Boolean, TColor for Colour.
enum class TKind { String, Integer, Boolean, Colour, Password };

// One configuration key: its name, its kind and the field it fills.
struct TKey {
  const char16_t* Name;
  TKind Kind;
  // Returns the field's address without its type. Nothing checks it against Kind, so an entry
  // pairing Integer with a QString field would compile and corrupt memory when read.
  void* (*Field)(TBookSettings&);
};

// A lambda without captures converts to the plain function pointer that TKey holds. The argument
// may be a nested member, such as Database.FileName.
#define VOZIV_FIELD(member) [](TBookSettings& s) -> void* { return &s.member; }

// The array size must follow the number of entries. One entry too many does not compile, but a
// size that is too large leaves entries with null pointers, which the loops over the table would
// then use.
const std::array<TKey, 63> kKeys = {{
    {u"Database.FileName", TKind::String, VOZIV_FIELD(Database.FileName)},
    {u"Database.UserName", TKind::String, VOZIV_FIELD(Database.UserName)},
    {u"Database.Password", TKind::Password, VOZIV_FIELD(Database.Password)},
    {u"Database.SrvrName", TKind::String, VOZIV_FIELD(Database.SrvrName)},
    {u"Database.ConnType", TKind::Integer, VOZIV_FIELD(Database.ConnType)},
    {u"Usuarios.FileName", TKind::String, VOZIV_FIELD(Usuarios.FileName)},
    {u"Usuarios.UserName", TKind::String, VOZIV_FIELD(Usuarios.UserName)},
    {u"Usuarios.Password", TKind::Password, VOZIV_FIELD(Usuarios.Password)},
    {u"Usuarios.SrvrName", TKind::String, VOZIV_FIELD(Usuarios.SrvrName)},
    {u"Usuarios.ConnType", TKind::Integer, VOZIV_FIELD(Usuarios.ConnType)},
    {u"ColorLink", TKind::Colour, VOZIV_FIELD(ColorLink)},
    {u"ColorToolTip", TKind::Colour, VOZIV_FIELD(ColorToolTip)},
    {u"ColorToolImg", TKind::Colour, VOZIV_FIELD(ColorToolImg)},
    {u"ColorDiction", TKind::Colour, VOZIV_FIELD(ColorDiction)},
    {u"DefFontFace", TKind::String, VOZIV_FIELD(DefFontFace)},
    {u"DefFontsize", TKind::Integer, VOZIV_FIELD(DefFontsize)},
    {u"DefBiDiMode", TKind::Integer, VOZIV_FIELD(DefBiDiMode)},
    {u"SpellLang", TKind::String, VOZIV_FIELD(SpellLang)},
    {u"PageStretch", TKind::Integer, VOZIV_FIELD(PageStretch)},
    {u"ClockX", TKind::Integer, VOZIV_FIELD(ClockX)},
    {u"ClockY", TKind::Integer, VOZIV_FIELD(ClockY)},
    {u"ClockM", TKind::Boolean, VOZIV_FIELD(ClockM)},
    {u"HttpSrvrType", TKind::Integer, VOZIV_FIELD(HttpSrvrType)},
    {u"HttpSrvrPort", TKind::Integer, VOZIV_FIELD(HttpSrvrPort)},
    {u"DBReadOnly", TKind::Boolean, VOZIV_FIELD(DBReadOnly)},
    {u"DefLanguage", TKind::Integer, VOZIV_FIELD(DefLanguage)},
    {u"VideoStretch", TKind::Boolean, VOZIV_FIELD(VideoStretch)},
    {u"DecodeFiles", TKind::Integer, VOZIV_FIELD(DecodeFiles)},
    {u"EvaluateType", TKind::Integer, VOZIV_FIELD(EvaluateType)},
    {u"PlayClick", TKind::Boolean, VOZIV_FIELD(PlayClick)},
    {u"PlayTimeOut", TKind::Boolean, VOZIV_FIELD(PlayTimeOut)},
    {u"FullScreen", TKind::Boolean, VOZIV_FIELD(FullScreen)},
    {u"HideContent", TKind::Boolean, VOZIV_FIELD(HideContent)},
    {u"ShowContent", TKind::Boolean, VOZIV_FIELD(ShowContent)},
    {u"ShowClock", TKind::Boolean, VOZIV_FIELD(ShowClock)},
    {u"ShowElements", TKind::Boolean, VOZIV_FIELD(ShowElements)},
    {u"ShowAutoEval", TKind::Boolean, VOZIV_FIELD(ShowAutoEval)},
    {u"ShowDictionary", TKind::Boolean, VOZIV_FIELD(ShowDictionary)},
    {u"ShowHistory", TKind::Boolean, VOZIV_FIELD(ShowHistory)},
    {u"ShowBrowser", TKind::Boolean, VOZIV_FIELD(ShowBrowser)},
    {u"SelectContent", TKind::Boolean, VOZIV_FIELD(SelectContent)},
    {u"PrintPages", TKind::Boolean, VOZIV_FIELD(PrintPages)},
    {u"PlayerOpen", TKind::Boolean, VOZIV_FIELD(PlayerOpen)},
    {u"PlayerTile", TKind::Boolean, VOZIV_FIELD(PlayerTile)},
    {u"ExamResult", TKind::Boolean, VOZIV_FIELD(ExamResult)},
    {u"ExamSavePDF", TKind::Boolean, VOZIV_FIELD(ExamSavePDF)},
    {u"ExamSaveFolder", TKind::String, VOZIV_FIELD(ExamSaveFolder)},
    {u"FileSrvrName", TKind::String, VOZIV_FIELD(FileSrvrName)},
    {u"FileSrvrMain", TKind::String, VOZIV_FIELD(FileSrvrMain)},
    {u"FileSrvrHttp", TKind::Integer, VOZIV_FIELD(FileSrvrHttp)},
    {u"FileSrvrPort", TKind::Integer, VOZIV_FIELD(FileSrvrPort)},
    {u"FileSrvrStrm", TKind::Boolean, VOZIV_FIELD(FileSrvrStrm)},
    {u"MailTo", TKind::String, VOZIV_FIELD(MailTo)},
    {u"Monitor", TKind::String, VOZIV_FIELD(Monitor)},
    {u"LogoToUrl", TKind::String, VOZIV_FIELD(LogoToUrl)},
    {u"AppTitle", TKind::String, VOZIV_FIELD(AppTitle)},
    {u"ImprDescrip1", TKind::String, VOZIV_FIELD(ImprDescrip1)},
    {u"ImprDescrip2", TKind::String, VOZIV_FIELD(ImprDescrip2)},
    {u"LogoCrdX", TKind::Integer, VOZIV_FIELD(LogoCrdX)},
    {u"LogoCrdY", TKind::Integer, VOZIV_FIELD(LogoCrdY)},
    {u"Logotipo", TKind::String, VOZIV_FIELD(Logotipo)},
    {u"DataFolder", TKind::String, VOZIV_FIELD(DataFolder)},
    {u"IndexFolder", TKind::String, VOZIV_FIELD(IndexFolder)},
}};

#undef VOZIV_FIELD

constexpr TColor kDefaultLinkColour = 0xFAAA60;

const QString kErrorCaption = QStringLiteral("Error");

// The path with its extension replaced ("/opt/voziv/voziv" and ".ico" give "/opt/voziv/voziv.ico").
QString WithExtension(const QString& path, const QString& extension) {
  const QFileInfo info(path);
  // Only the last extension is cut: "/opt/voziv/voziv.1.bin" with ".ico" gives
  // "/opt/voziv/voziv.1.ico".
  return JoinPath(info.path(), info.completeBaseName() + extension);
}

// The password line of a key as last read or written.
QString* LineOf(TBookSettings& settings, const QString& key) {
  if (key.startsWith(u"Database.")) return &settings.DatabasePasswordLine;
  // Every key without the "Database." prefix lands here, so a third password key would need a line
  // and a case of its own.
  return &settings.UsuariosPasswordLine;
}

// A password line as read: a sealed value opens for this user, any other value is the plain password.
// False when a sealed value does not open; the password is then empty.
bool ReadPassword(const QString& key, const QString& stored, QString& password) {
  if (!IsProtectedText(stored)) {
    password = stored;
    return true;
  }
  QString opened;
  if (UnprotectText(stored, key, opened)) {
    password = opened;
    return true;
  }
  password.clear();
  return false;
}

void ReadKey(const TConfigFile& config, const TKey& key, TBookSettings& settings, QStringList& badKeys,
             bool& passwordFailed) {
  const QString name = QString::fromUtf16(key.Name);
  void* field = key.Field(settings);
  // The exception is caught for one key at a time, so a bad number does not stop the keys after it
  // from being read.
  try {
    switch (key.Kind) {
      case TKind::String:
        config.ReadString(name, *static_cast<QString*>(field));
        break;
      case TKind::Integer:
        config.ReadInteger(name, *static_cast<int*>(field));
        break;
      case TKind::Boolean:
        config.ReadBool(name, *static_cast<bool*>(field));
        break;
      case TKind::Colour:
        config.ReadColor(name, *static_cast<TColor*>(field));
        break;
      case TKind::Password: {
        QString* line = LineOf(settings, name);
        // The raw line goes into the record before it is opened, because WritePassword needs it
        // later even when opening fails. If ReadString reports no value, the password is left
        // alone and no failure is noted.
        if (config.ReadString(name, *line) && !ReadPassword(name, *line, *static_cast<QString*>(field)))
          passwordFailed = true;
        break;
      }
    }
  } catch (const EConvertError&) {
    badKeys.append(name);
  }
}

// Writes a password sealed, and remembers the line written. An empty password keeps a line that did not
// open for this user; without the user's key a line is kept only when it still holds the password as it
// was read, so a new password never reaches the file in the clear.
void WritePassword(TConfigFile& config, const QString& key, const QString& password, QString& line,
                   bool& sealFailed) {
  if (password.isEmpty()) {
    // An empty password can mean that the user removed it or that it never opened. Trying the line
    // again tells the two apart: a plain line, or a sealed one that opens, means the password was
    // removed, and the key is written empty.
    QString opened;
    const bool unopened = IsProtectedText(line) && !UnprotectText(line, key, opened);
    if (!unopened) line.clear();
    config.WriteString(key, line);
    return;
  }
  QString sealed;
  if (ProtectText(password, key, sealed)) {
    // The record must hold the line just written, since the next save in this run compares against
    // it.
    line = sealed;
    config.WriteString(key, line);
    return;
  }
  QString opened;
  // The first test covers a plain line, the second a sealed one. With "abc" stored plain and "abc"
  // in the record, the line is kept; after a change to "xyz" the key is written empty and the
  // failure is reported.
  const bool unchanged = line == password || (UnprotectText(line, key, opened) && opened == password);
  if (!unchanged) {
    line.clear();
    sealFailed = true;
  }
  config.WriteString(key, line);
}

}  // namespace

// ----- the record -----

TDatabaseSettings TBookSettings::DatabaseSettings() const {
  TDatabaseSettings settings;
  settings.Database = Database;
  settings.Usuarios = Usuarios;
  settings.DBReadOnly = DBReadOnly;
  return settings;
}

TBookSettings& BookSettings() {
  // Built at the first call with the field initializers alone. The program's defaults come only
  // with SetDefaultSettings.
  static TBookSettings settings;
  return settings;
}

QStringList BookSettingsKeys() {
  QStringList keys;
  for (const TKey& key : kKeys) keys.append(QString::fromUtf16(key.Name));
  return keys;
}

void SetDefaultSettings(TBookSettings& s) {
  // A full reset comes first, so that nothing from an earlier load remains, including the password
  // lines and the read-only flag, which the assignments below do not touch.
  s = TBookSettings();
  for (TConnectionSettings* c : {&s.Database, &s.Usuarios}) {
    c->UserName = QStringLiteral("SYSDBA");
    // The shipped configuration carries the password; none is compiled in.
    c->Password.clear();
    c->CharSet = QStringLiteral("UTF8");
  }
  s.ColorLink = s.ColorToolTip = s.ColorToolImg = s.ColorDiction = kDefaultLinkColour;
  s.DefFontFace = QStringLiteral("Verdana");
  s.DefFontsize = 10;
  s.SpellLang = QStringLiteral("es");
  s.HttpSrvrPort = 8998;
  s.DecodeFiles = 1;
  s.PlayTimeOut = true;
  s.ShowContent = true;
  s.ShowClock = true;
  s.ShowElements = true;
  s.ShowDictionary = true;
  s.ShowHistory = true;
  s.ShowBrowser = true;
  s.PlayerOpen = true;
  s.PlayerTile = true;
  s.ExamSavePDF = true;
  // The placeholder is stored unexpanded, and it is saved to the file in that form too.
  s.ExamSaveFolder = QStringLiteral("$(documentos)\\QRM2002\\Exámenes");
  s.FileSrvrName = QStringLiteral("localhost");
  s.FileSrvrMain = QStringLiteral("folder");
  s.FileSrvrHttp = 8890;
  s.FileSrvrPort = 9088;
  s.AppTitle = QStringLiteral("Voziv electrónico");
  s.LogoCrdX = 450;
}

void ReadSettings(const TConfigFile& config, TBookSettings& settings) {
  QStringList badKeys;
  bool passwordFailed = false;
  // Failures are only gathered during the loop, so the user sees at most one message for bad
  // numbers and one for passwords, however many keys are affected.
  for (const TKey& key : kKeys) ReadKey(config, key, settings, badKeys, passwordFailed);
  if (!badKeys.isEmpty()) {
    ShowMessageBox(QStringLiteral("Estos valores de la configuración no son números y no se han tenido en "
                                  "cuenta: %1.")
                       .arg(badKeys.join(QStringLiteral(", "))),
                   kErrorCaption, MB_ICONERROR);
  }
  if (passwordFailed) {
    QString text = QStringLiteral("Las contraseñas guardadas de las bases de datos no se pueden abrir con la clave "
                                  "de este usuario. Escríbalas de nuevo en la configuración del programa.");
    // The reason, when there is one, goes on a line of its own below the general text.
    const QString problem = ProtectionKeyProblem();
    if (!problem.isEmpty()) text += u'\n' + problem;
    ShowMessageBox(text, kErrorCaption, MB_ICONERROR);
  }
}

// The record is not const because writing a password also updates its remembered line.
void WriteSettings(TConfigFile& config, TBookSettings& settings) {
  bool sealFailed = false;
  for (const TKey& key : kKeys) {
    const QString name = QString::fromUtf16(key.Name);
    void* field = key.Field(settings);
    switch (key.Kind) {
      case TKind::String:
        config.WriteString(name, *static_cast<QString*>(field));
        break;
      case TKind::Integer:
        config.WriteInteger(name, *static_cast<int*>(field));
        break;
      case TKind::Boolean:
        config.WriteBool(name, *static_cast<bool*>(field));
        break;
      case TKind::Colour:
        // The width pads with zeros: 0xFAAA60 is written as "$00FAAA60".
        config.WriteHex(name, *static_cast<TColor*>(field), 8);
        break;
      case TKind::Password:
        WritePassword(config, name, *static_cast<QString*>(field), *LineOf(settings, name), sealFailed);
        break;
    }
  }
  // The message comes after the loop, when the other keys have already been written to the list; a
  // password that cannot be sealed does not hold them back.
  if (sealFailed) {
    QString text = QStringLiteral("Las contraseñas nuevas de las bases de datos no se han guardado: no se pueden "
                                  "proteger con la clave de este usuario.");
    const QString problem = ProtectionKeyProblem();
    if (!problem.isEmpty()) text += u'\n' + problem;
    ShowMessageBox(text, kErrorCaption, MB_ICONERROR);
  }
}

// ----- the hooks -----

void ApplyPageSettings(const TBookSettings& s) {
  // This is the shared page record, changed in place. A later change to the settings record does
  // not reach it until this function runs again.
  TPageSettings& page = PageSettings();
  page.DecodeFiles = s.DecodeFiles;
  page.PlayerOpen = s.PlayerOpen;
  page.PlayerTile = s.PlayerTile;
  page.VideoStretch = s.VideoStretch;
  page.EvaluateType = s.EvaluateType;
  page.DataFolder = s.DataFolder;
  const QString folder = ExeFolder();
  // The page model gets the folder with a separator at its end, "/opt/voziv/" for "/opt/voziv";
  // the test avoids doubling one that is already there.
  page.ProgramFolder = folder.endsWith(u'/') ? folder : folder + PathSeparator();
  page.ReadOnly = s.ReadOnly;
  page.DefFontFace = s.DefFontFace;
  page.DefFontsize = s.DefFontsize;
  page.DefBiDiMode = s.DefBiDiMode;
  page.ColorLink = s.ColorLink;
  page.ColorToolTip = s.ColorToolTip;
  page.ColorToolImg = s.ColorToolImg;
  page.ColorDiction = s.ColorDiction;
  // The font face is also set as the general default, apart from the page record.
  SetDefaultFontFace(s.DefFontFace);
}

void TakePageSettings(TBookSettings& s) {
  const TPageSettings& page = PageSettings();
  // Only these two fields flow back. Changes to other fields of the page record are not saved, and
  // the next ApplyPageSettings overwrites those it copies.
  s.VideoStretch = page.VideoStretch;
  s.EvaluateType = page.EvaluateType;
}

void TBookConfigFile::AfterLoad() {
  TBookSettings& s = BookSettings();
  // The keys must be read first, since the flag, the title and the page settings below are all
  // taken from the record.
  ReadSettings(*this, s);
  // Computed from the connections and DBReadOnly as just read. It has to be set before
  // ApplyPageSettings, which copies it.
  s.ReadOnly = ViewerReadOnly(s.DatabaseSettings());
  const QString program = ProgramFilePath();
  if (!program.isEmpty()) {
    const QString icon = WithExtension(program, QStringLiteral(".ico"));
    // Without an icon file beside the program the application keeps the icon it has.
    if (FileExists(icon)) Application()->LoadIconFile(icon);
  }
  Application()->SetTitle(s.AppTitle);
  ApplyPageSettings(s);
}

void TBookConfigFile::BeforeSave() {
  TBookSettings& s = BookSettings();
  // Must come before the writing, or the file would get the stale values of the two fields that
  // the page model changes.
  TakePageSettings(s);
  WriteSettings(*this, s);
}

namespace {
std::unique_ptr<TConfigFile> MakeBookConfigFile() { return std::make_unique<TBookConfigFile>(); }
}  // namespace

// LoadBookSettings and SaveBookSettings create their TBookConfigFile directly and do not depend on
// this call.
void InstallBookConfigFile() { SetConfigFileFactory(&MakeBookConfigFile); }

// ----- files -----

QString UserConfigFilePath() {
  QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
  // A relative path counts as unset: with XDG_CONFIG_HOME "conf" and HOME "/home/u" the result is
  // "/home/u/.config/voziv/voziv.cfg".
  if (config.isEmpty() || !config.startsWith(u'/')) {
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    config = JoinPath(home, QStringLiteral(".config"));
  }
  return JoinPath(JoinPath(config, QStringLiteral("voziv")), QStringLiteral("voziv.cfg"));
}

QString PublisherConfigFilePath() { return JoinPath(ExeFolder(), QStringLiteral("voziv.cfg")); }

QString ConfigFileToRead() {
  const QString user = UserConfigFilePath();
  // The two files are never merged. Once the user's file exists, a key missing from it takes the
  // built-in default, not the publisher's value.
  return FileExists(user) ? user : PublisherConfigFilePath();
}

bool LoadBookSettings() {
  // Must precede the load, because a key missing from the file leaves its field as it is.
  SetDefaultSettings(BookSettings());
  const std::unique_ptr<TConfigFile> list = std::make_unique<TBookConfigFile>();
  // On success AfterLoad has already filled the record and the page model.
  if (list->LoadConfig(ConfigFileToRead())) return true;
  // Without a file the defaults still reach the page model.
  ApplyPageSettings(BookSettings());
  return false;
}

void SaveBookSettings() {
  const QString path = UserConfigFilePath();
  const QString folder = QFileInfo(path).absolutePath();
  // The mode is set only on a folder created here; an existing folder keeps its permissions.
  if (!QFileInfo(folder).isDir()) {
    CreateFolderPath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
  }
  TBookConfigFile list;
  // The new list needs no filling here: BeforeSave puts the record's values into it before the
  // file is written.
  list.SaveConfig(path);
}

// ----- helpers -----

QString GetDataFilePath(const QString& path) {
  // Both separators count, whatever the platform. For "C:\data\a.jpg" the cut is at 7 and the name
  // is "a.jpg"; without a separator it is -1, and mid(0) takes the whole text.
  const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
  const QString name = path.mid(cut + 1);
  return JoinPath(ExpandExeRelativePath(BookSettings().DataFolder), name);
}

std::optional<TMonitorInfo> FindMonitorByName(const QString& name) {
  // An empty name is the setting's default, so it must not match a monitor that reports no name.
  if (name.isEmpty()) return std::nullopt;
  const std::vector<TMonitorInfo> monitors = GetMonitors();
  // Searching backwards makes the last monitor win when two bear the same name.
  for (auto it = monitors.rbegin(); it != monitors.rend(); ++it) {
    if (it->DeviceName == name) return *it;
  }
  return std::nullopt;
}

QString GetHelpFilePath() {
  const QString program = ProgramFilePath();
  // An empty program path gives an empty result instead of a bare ".chm", and ShowHelp then does
  // nothing.
  return program.isEmpty() ? QString() : WithExtension(program, QStringLiteral(".chm"));
}

void ShowHelp(HWND, int) {
  const QString path = GetHelpFilePath();
  if (path.isEmpty() || !FileExists(path)) return;
  ShellOpenTarget(path, QString());
}
