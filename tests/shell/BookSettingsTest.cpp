/*
 * Takes the program's settings from text lines to live values and back: defaults, reading,
 * writing, the hand-over to the page model, the choice of file and the sealing of passwords. The
 * fixture gives each test a temporary home without a session bus, and resets the process-wide
 * settings, the recorded boxes and the remembered key around it. Some tests work on a local
 * TBookSettings with ReadSettings and WriteSettings; others go through the global BookSettings()
 * with AfterLoad, BeforeSave, LoadBookSettings and SaveBookSettings. Message boxes land in gBoxes,
 * where a test can count them and search their text.
 */
#include "shell/BookSettings.h"

#include "DatabaseSupport.h"
#include "MessageBoxSupport.h"
#include "TestSupport.h"
#include "common/Utils.h"
#include "page/PageSettings.h"
#include "platform/dpapi/DataProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

using testsupport::EnvVar;
using testsupport::TempDir;
using testsupport::gBoxes;

// Gives the permission bits of a file, or -1 when it cannot be examined, which equals no expected
// mode. The mask drops the file type: a regular file whose st_mode is 0100600 gives 0600.
int FileMode(const QString& path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

// A user with folders of its own and no desktop session: the settings key is the user's key file.
class BookSettingsTest : public testing::Test {
 protected:
  // The members are built before SetUp runs, so HOME and the other variables already point into
  // the temporary folder when the key is forgotten and the defaults are set.
  void SetUp() override {
    ForgetProtectionKey();
    gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    SetDefaultSettings(BookSettings());
  }
  // Runs while the members still exist, so the changed environment is in force until the end. The
  // defaults go to the page model as well, because its values live behind PageSettings() and would
  // otherwise reach the next test of the same process.
  void TearDown() override {
    SetMessageBoxProc(nullptr);
    ForgetProtectionKey();
    SetDefaultSettings(BookSettings());
    ApplyPageSettings(BookSettings());
  }

  // The lines of a configuration list.
  static std::unique_ptr<TConfigFile> ConfigOf(const QStringList& lines) {
    // Builds the list in memory, so a reading test needs no file. The order of the lines is kept,
    // which matters to the case that has a good line after two bad ones.
    auto config = std::make_unique<TConfigFile>();
    for (const QString& line : lines) config->Add(line);
    return config;
  }

  // Must stay the first member: the variables below take their values from it, and members are
  // built in the order of declaration. Destruction runs the other way, so the folder outlives the
  // variables that name it.
  TempDir home;
  EnvVar homeVar{"HOME", home.Path()};
  EnvVar dataVar{"XDG_DATA_HOME", static_cast<const char*>(nullptr)};
  EnvVar configVar{"XDG_CONFIG_HOME", home.File(QStringLiteral("config"))};
  EnvVar busVar{"DBUS_SESSION_BUS_ADDRESS", static_cast<const char*>(nullptr)};
  EnvVar runtimeVar{"XDG_RUNTIME_DIR", static_cast<const char*>(nullptr)};
};

// Every field set away from its default, so that a key read into the wrong field shows.
TBookSettings Unusual() {
  // Starting from the defaults gives a defined value also to fields that are not set below, such
  // as PageViewWidth.
  TBookSettings s;
  SetDefaultSettings(s);
  s.Database = {QStringLiteral("srv1"), QStringLiteral("libro.fdb"), QStringLiteral("LECTOR"),
                QStringLiteral("clave uno"), QStringLiteral("UTF8"), 2};
  s.Usuarios = {QStringLiteral("srv2"), QStringLiteral("usuarios.fdb"), QStringLiteral("ALUMNO"),
                QStringLiteral("clave dos"), QStringLiteral("UTF8"), 1};
  s.ColorLink = 0x123456;
  s.ColorToolTip = 0x0000FF;
  s.ColorToolImg = static_cast<TColor>(0x80000005);  // a system colour keeps its high byte
  s.ColorDiction = 0x00FF00;
  s.DefFontFace = QStringLiteral("Georgia");
  s.DefFontsize = 13;
  s.DefBiDiMode = 1;
  s.SpellLang = QStringLiteral("en");
  s.PageStretch = 3;
  // A negative number, so that the sign is covered in writing and in reading.
  s.ClockX = -40;
  s.ClockY = 77;
  s.ClockM = true;
  s.HttpSrvrType = 2;
  s.HttpSrvrPort = 9100;
  s.DBReadOnly = true;
  s.DefLanguage = 1;
  s.VideoStretch = true;
  s.DecodeFiles = 2;
  s.EvaluateType = 4;
  s.PlayClick = true;
  s.PlayTimeOut = false;
  s.FullScreen = true;
  s.HideContent = true;
  s.ShowContent = false;
  s.ShowClock = false;
  s.ShowElements = false;
  s.ShowAutoEval = true;
  s.ShowDictionary = false;
  s.ShowHistory = false;
  s.ShowBrowser = false;
  s.SelectContent = true;
  s.PrintPages = true;
  s.PlayerOpen = false;
  s.PlayerTile = false;
  s.ExamResult = true;
  s.ExamSavePDF = false;
  s.ExamSaveFolder = QStringLiteral("/home/alumno/exámenes");
  s.FileSrvrName = QStringLiteral("aula.local");
  s.FileSrvrMain = QStringLiteral("libros");
  s.FileSrvrHttp = 8080;
  s.FileSrvrPort = 9999;
  s.FileSrvrStrm = true;
  s.MailTo = QStringLiteral("profe@example.org");
  s.Monitor = QStringLiteral("HDMI-1");
  s.LogoToUrl = QStringLiteral("https://example.org/");
  s.AppTitle = QStringLiteral("Libro de pruebas");
  s.ImprDescrip1 = QStringLiteral("Pie uno");
  s.ImprDescrip2 = QStringLiteral("Pie dos");
  s.LogoCrdX = 12;
  s.LogoCrdY = 34;
  s.Logotipo = QStringLiteral("logo.png");
  s.DataFolder = QStringLiteral("datos");
  s.IndexFolder = QStringLiteral("/tmp/indices");
  return s;
}

// The list's text without the two password lines, whose sealed form changes with every save.
QString TextWithoutPasswords(const TConfigFile& config) {
  QStringList lines;
  for (int i = 0; i < config.Count(); ++i)
    if (!config.Names(i).endsWith(QStringLiteral(".Password"))) lines.append(config.Get(i));
  return lines.join(u'\n');
}

TEST_F(BookSettingsTest, EveryKeySurvivesARoundTripInTableOrder) {
  TBookSettings written = Unusual();
  TConfigFile config;
  WriteSettings(config, written);

  // Names are compared place by place with the table of keys. A key written twice while another
  // was left out would still give 63 lines, and the comparison of names would show it. The two
  // counts are asserted first because the loop indexes both lists.
  const QStringList keys = BookSettingsKeys();
  ASSERT_EQ(keys.size(), 63);
  ASSERT_EQ(config.Count(), 63);
  for (int i = 0; i < config.Count(); ++i) EXPECT_EQ(config.Names(i), keys[i]) << i;
  // Colours are written as a dollar sign and eight hexadecimal digits, so 0x123456 becomes
  // $00123456. Booleans are written as 1 and 0.
  EXPECT_EQ(config.Values(QStringLiteral("ColorLink")), QStringLiteral("$00123456"));
  EXPECT_EQ(config.Values(QStringLiteral("ColorToolImg")), QStringLiteral("$80000005"));
  EXPECT_EQ(config.Values(QStringLiteral("ClockX")), QStringLiteral("-40"));
  EXPECT_EQ(config.Values(QStringLiteral("ClockM")), QStringLiteral("1"));
  EXPECT_EQ(config.Values(QStringLiteral("PlayTimeOut")), QStringLiteral("0"));
  EXPECT_EQ(config.Values(QStringLiteral("Database.UserName")), QStringLiteral("LECTOR"));
  for (const char* key : {"Database.Password", "Usuarios.Password"}) {
    EXPECT_TRUE(IsProtectedText(config.Values(QString::fromLatin1(key)))) << key;
  }
  // Both sample passwords begin with this word and no other value contains it, so one search
  // covers the two of them.
  EXPECT_FALSE(config.Text().contains(QStringLiteral("clave")));

  TBookSettings read;
  // Reading starts from the defaults, so a key that was skipped leaves its default behind and
  // shows as a difference when the settings are written again below.
  SetDefaultSettings(read);
  ReadSettings(config, read);
  EXPECT_TRUE(gBoxes.empty());
  EXPECT_EQ(read.Database.Password, QStringLiteral("clave uno"));
  EXPECT_EQ(read.Usuarios.Password, QStringLiteral("clave dos"));
  EXPECT_EQ(read.Database.ConnType, 2);
  EXPECT_EQ(read.Usuarios.SrvrName, QStringLiteral("srv2"));
  EXPECT_EQ(read.ColorToolImg, static_cast<TColor>(0x80000005));
  EXPECT_EQ(read.ExamSaveFolder, QStringLiteral("/home/alumno/exámenes"));
  TConfigFile again;
  // The second writing covers the fields that have no expectation of their own. Passwords are left
  // out of the comparison and were checked by value above.
  WriteSettings(again, read);
  EXPECT_EQ(TextWithoutPasswords(again), TextWithoutPasswords(config));
}

TEST_F(BookSettingsTest, DefaultsFollowTheTable) {
  TBookSettings s;
  SetDefaultSettings(s);
  EXPECT_EQ(s.Database.UserName, QStringLiteral("SYSDBA"));
  EXPECT_TRUE(s.Database.Password.isEmpty());  // the shipped configuration carries it
  EXPECT_EQ(s.ColorDiction, 0xFAAA60);
  EXPECT_EQ(s.DefFontFace, QStringLiteral("Verdana"));
  EXPECT_EQ(s.HttpSrvrPort, 8998);
  EXPECT_EQ(s.DecodeFiles, 1);
  EXPECT_TRUE(s.PlayTimeOut);
  EXPECT_FALSE(s.ShowAutoEval);
  EXPECT_TRUE(s.ExamSavePDF);
  // The default keeps the folder macro as text; it is not expanded when the defaults are set.
  EXPECT_EQ(s.ExamSaveFolder, QStringLiteral("$(documentos)\\QRM2002\\Exámenes"));
  EXPECT_EQ(s.FileSrvrPort, 9088);
  EXPECT_EQ(s.AppTitle, QStringLiteral("Voziv electrónico"));
  EXPECT_EQ(s.LogoCrdX, 450);
  EXPECT_EQ(s.PageViewWidth, 648);
  EXPECT_EQ(s.PageViewHeight, 1000);
}

TEST_F(BookSettingsTest, ReadingEdgeCases) {
  // Each row gives the lines to read over fresh defaults, a check of the result and the number of
  // message boxes expected. The check is a function because the rows look at fields of different
  // types.
  const struct {
    const char* what;
    QStringList lines;
    std::function<void(const TBookSettings&)> check;
    int boxes;
  } cases[] = {
      {"a missing key keeps the default", {QStringLiteral("ClockX=5")},
       [](const TBookSettings& s) {
         EXPECT_EQ(s.ClockX, 5);
         EXPECT_EQ(s.DefFontsize, 10);
         EXPECT_EQ(s.SpellLang, QStringLiteral("es"));
       },
       0},
      {"an empty integer keeps the default", {QStringLiteral("DefFontsize=")},
       [](const TBookSettings& s) { EXPECT_EQ(s.DefFontsize, 10); }, 0},
      {"an empty string is read as empty", {QStringLiteral("SpellLang=")},
       [](const TBookSettings& s) { EXPECT_TRUE(s.SpellLang.isEmpty()); }, 0},
      {"six hexadecimal digits are a colour", {QStringLiteral("ColorLink=$0000FF")},
       [](const TBookSettings& s) { EXPECT_EQ(s.ColorLink, 0x0000FF); }, 0},
      {"any non-zero number is true", {QStringLiteral("ShowAutoEval=7"), QStringLiteral("ShowClock=0")},
       [](const TBookSettings& s) {
         EXPECT_TRUE(s.ShowAutoEval);
         EXPECT_FALSE(s.ShowClock);
       },
       0},
      {"hexadecimal integers", {QStringLiteral("HttpSrvrPort=$2000")},
       [](const TBookSettings& s) { EXPECT_EQ(s.HttpSrvrPort, 0x2000); }, 0},
      {"names ignore letter case", {QStringLiteral("deffontsize=14")},
       [](const TBookSettings& s) { EXPECT_EQ(s.DefFontsize, 14); }, 0},
      {"a value that is no number keeps the default, the next keys are read",
       {QStringLiteral("DefFontsize=grande"), QStringLiteral("ClockM=sí"), QStringLiteral("LogoCrdY=9")},
       [](const TBookSettings& s) {
         // Neither word is a number, so the two fields stay at 10 and false, and LogoCrdY behind
         // them is still read. The two bad values together give one message, hence the 1 that
         // closes this row.
         EXPECT_EQ(s.DefFontsize, 10);
         EXPECT_FALSE(s.ClockM);
         EXPECT_EQ(s.LogoCrdY, 9);
       },
       1},
      {"a plain password is taken as it stands", {QStringLiteral("Database.Password=quillfern")},
       [](const TBookSettings& s) { EXPECT_EQ(s.Database.Password, QStringLiteral("quillfern")); }, 0},
  };
  for (const auto& c : cases) {
    // Every round needs an empty record and new defaults. Without them the ClockX of the first
    // row, or a message from an earlier one, would count for the rows after it.
    gBoxes.clear();
    TBookSettings s;
    SetDefaultSettings(s);
    ReadSettings(*ConfigOf(c.lines), s);
    c.check(s);
    // This has to be an assertion that ends the test, because gBoxes[0] is read next and an empty
    // vector has no such element.
    ASSERT_EQ(static_cast<int>(gBoxes.size()), c.boxes) << c.what;
    // The one message names the keys whose values are no numbers.
    if (c.boxes == 1) {
      EXPECT_TRUE(gBoxes[0].text.contains(QStringLiteral("DefFontsize"))) << c.what;
      EXPECT_TRUE(gBoxes[0].text.contains(QStringLiteral("ClockM"))) << c.what;
      EXPECT_FALSE(gBoxes[0].text.contains(QStringLiteral("LogoCrdY"))) << c.what;
    }
  }

  // The colour of six digits is saved with eight.
  TBookSettings s;
  SetDefaultSettings(s);
  ReadSettings(*ConfigOf({QStringLiteral("ColorLink=$0000FF")}), s);
  TConfigFile out;
  WriteSettings(out, s);
  EXPECT_EQ(out.Values(QStringLiteral("ColorLink")), QStringLiteral("$000000FF"));
}

TEST_F(BookSettingsTest, ReadOnlyFollowsTheUserDatabaseFileAfterALoad) {
  const QString user = home.File(QStringLiteral("usuarios.fdb"));
  // One byte is enough and is no database, so the result has to come from the file itself and not
  // from a connection to it.
  testsupport::WriteFileBytes(user, "x");
  // The third row keeps the file writable, so the key alone must make the settings read-only. In
  // the last row the existing file is read-only but the settings name another one that is absent,
  // so a true result would mean that the wrong file was examined.
  const struct {
    const char* what;
    QStringList lines;
    int mode;
    bool readOnly;
  } cases[] = {
      {"a read-only user database", {QStringLiteral("Usuarios.FileName=") + user}, 0444, true},
      {"a writable user database", {QStringLiteral("Usuarios.FileName=") + user}, 0644, false},
      {"DBReadOnly", {QStringLiteral("Usuarios.FileName=") + user, QStringLiteral("DBReadOnly=1")}, 0644, true},
      {"a user database that does not exist", {QStringLiteral("Usuarios.FileName=") + home.File("none.fdb")},
       0444, false},
  };
  for (const auto& c : cases) {
    ::chmod(QFile::encodeName(user).constData(), static_cast<mode_t>(c.mode));
    // The settings are global and outlast the round; DBReadOnly=1 from the third row would
    // otherwise still hold in the fourth.
    SetDefaultSettings(BookSettings());
    TBookConfigFile config;
    for (const QString& line : c.lines) config.Add(line);
    config.AfterLoad();
    // The flag is looked at in both places, since AfterLoad works it out for the settings and must
    // also hand it to the page model.
    EXPECT_EQ(BookSettings().ReadOnly, c.readOnly) << c.what;
    EXPECT_EQ(PageSettings().ReadOnly, c.readOnly) << c.what;
  }
}

TEST_F(BookSettingsTest, ThePageModelSeesTheSettingsAndItsChangesAreSaved) {
  TBookConfigFile config;
  for (const char* line : {"DefFontFace=Georgia", "ColorDiction=$00112233", "DecodeFiles=2", "AppTitle=Mi libro",
                           "DataFolder=datos"})
    config.Add(QString::fromUtf8(line));
  // Carries the added lines into the global settings and from there to the page model, without a
  // file being read.
  config.AfterLoad();
  EXPECT_EQ(PageSettings().DefFontFace, QStringLiteral("Georgia"));
  EXPECT_EQ(PageSettings().ColorDiction, 0x112233);
  EXPECT_EQ(PageSettings().DecodeFiles, 2);
  EXPECT_EQ(PageSettings().DataFolder, QStringLiteral("datos"));
  EXPECT_TRUE(PageSettings().ProgramFolder.endsWith(u'/'));
  EXPECT_EQ(DefaultFontFace(), QStringLiteral("Georgia"));

  // The films' stretch and the book buttons' evaluation mode change in the page model and are saved.
  PageSettings().VideoStretch = true;
  PageSettings().EvaluateType = 3;
  // This list starts empty, so its lines can come from nowhere but BeforeSave. It has to collect
  // the two values changed in the page model, and AppTitle shows that the settings loaded earlier
  // are written beside them.
  TBookConfigFile saved;
  saved.BeforeSave();
  EXPECT_EQ(saved.Values(QStringLiteral("VideoStretch")), QStringLiteral("1"));
  EXPECT_EQ(saved.Values(QStringLiteral("EvaluateType")), QStringLiteral("3"));
  EXPECT_EQ(saved.Values(QStringLiteral("AppTitle")), QStringLiteral("Mi libro"));
}

TEST_F(BookSettingsTest, TheUsersFileIsReadWhenItExistsAndIsTheOnlyOneSaved) {
  const QString userFile = home.File(QStringLiteral("config/voziv/voziv.cfg"));
  EXPECT_EQ(UserConfigFilePath(), userFile);
  // Nothing has been saved in this temporary home, so the choice falls on the publisher's file.
  // After the save below the same call gives the user's file.
  EXPECT_EQ(ConfigFileToRead(), PublisherConfigFilePath());
  EXPECT_EQ(QFileInfo(PublisherConfigFilePath()).fileName(), QStringLiteral("voziv.cfg"));

  BookSettings().ClockX = 321;
  SaveBookSettings();
  // The file and its folder are open to their owner and to nobody else. The fixture does not make
  // these folders, so their modes come from the save.
  EXPECT_EQ(FileMode(userFile), 0600);
  EXPECT_EQ(FileMode(QFileInfo(userFile).absolutePath()), 0700);
  EXPECT_EQ(ConfigFileToRead(), userFile);

  EXPECT_TRUE(LoadBookSettings());
  EXPECT_EQ(BookSettings().ClockX, 321);
}

TEST_F(BookSettingsTest, DataFilesMonitorsAndHelp) {
  // The folders of the stored path are dropped, whether backslashes or slashes divide them, and
  // the bare name is joined to the data folder. So Videos and sub both vanish from the results
  // below.
  BookSettings().DataFolder = QStringLiteral("/libros/datos");
  EXPECT_EQ(GetDataFilePath(QStringLiteral("C:\\Libro\\Videos\\agua.mpg")), QStringLiteral("/libros/datos/agua.mpg"));
  EXPECT_EQ(GetDataFilePath(QStringLiteral("sub/ficha.pdf")), QStringLiteral("/libros/datos/ficha.pdf"));
  EXPECT_EQ(GetDataFilePath(QStringLiteral("ficha.pdf")), QStringLiteral("/libros/datos/ficha.pdf"));

  // The test program runs with two named screens (tests/fixtures/screens.json).
  EXPECT_FALSE(FindMonitorByName(QString()).has_value());
  EXPECT_FALSE(FindMonitorByName(QStringLiteral("not-attached")).has_value());
  EXPECT_FALSE(FindMonitorByName(QStringLiteral("offscreen-b")).has_value());  // names are compared exactly
  const std::optional<TMonitorInfo> found = FindMonitorByName(QStringLiteral("Offscreen-B"));
  ASSERT_TRUE(found.has_value());
  // Bounds holds edges and not sizes: from 800 to 1824 the screen is 1024 wide.
  EXPECT_EQ(found->Bounds, (TRect{800, 0, 1824, 768}));
  EXPECT_FALSE(found->Primary);

  EXPECT_TRUE(GetHelpFilePath().endsWith(QStringLiteral(".chm")));
  ShowHelp(nullptr, 100);  // no help file beside the test program: nothing happens
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(BookSettingsTest, APasswordSealedUnderAnotherKeyGivesOneMessageAndKeepsItsLine) {
  // Sealed text made with the key of another home, which the key of this test's home cannot open.
  QString foreign;
  {
    TempDir otherHome;
    EnvVar otherVar("HOME", otherHome.Path());
    // The key is forgotten on both sides of the sealing. Here it makes ProtectText take the key of
    // the other home; the second time it keeps that key from being used when the settings are read
    // under the first home. With either call left out, one key could serve both and the text would
    // open.
    ForgetProtectionKey();
    ASSERT_TRUE(ProtectText(QStringLiteral("quillfern"), QStringLiteral("Database.Password"), foreign));
    ForgetProtectionKey();
  }
  TBookSettings s;
  SetDefaultSettings(s);
  ReadSettings(*ConfigOf({QStringLiteral("Database.Password=") + foreign,
                          QStringLiteral("Usuarios.Password=") + foreign}),
               s);
  // A password that cannot be opened becomes empty; the sealed text is not passed on as if it were
  // the password.
  EXPECT_TRUE(s.Database.Password.isEmpty());
  EXPECT_TRUE(s.Usuarios.Password.isEmpty());
  // Two lines fail but one message is shown. The size is asserted because the lines below read the
  // first entry.
  ASSERT_EQ(gBoxes.size(), 1u);
  // The mask singles out the icon bits, so the buttons of the box do not matter to the comparison.
  EXPECT_EQ(gBoxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  EXPECT_FALSE(gBoxes[0].text.contains(QStringLiteral("quillfern")));

  // Saved back unchanged until a new password is set.
  TConfigFile out;
  WriteSettings(out, s);
  // The password in the settings is empty at this point, yet the line comes out as it was read.
  // Without that, a save under the wrong key would lose the stored password for good.
  EXPECT_EQ(out.Values(QStringLiteral("Database.Password")), foreign);
  s.Database.Password = QStringLiteral("nueva");
  TConfigFile next;
  WriteSettings(next, s);
  // A new password replaces its own line and leaves the other database's unreadable line as it
  // was, so the two entries are kept apart.
  EXPECT_NE(next.Values(QStringLiteral("Database.Password")), foreign);
  EXPECT_EQ(next.Values(QStringLiteral("Usuarios.Password")), foreign);
  QString opened;
  EXPECT_TRUE(UnprotectText(next.Values(QStringLiteral("Database.Password")), QStringLiteral("Database.Password"),
                            opened));
  EXPECT_EQ(opened, QStringLiteral("nueva"));
  EXPECT_EQ(FileMode(ProtectionKeyFilePath()), 0600);
}

TEST_F(BookSettingsTest, WithoutAUsableKeyNoNewPasswordIsWrittenInTheClear) {
  // A key file others can read is refused.
  const QString keyFile = ProtectionKeyFilePath();
  // The new home has no such folder yet. mkpath makes the parents too, and succeeds as well when
  // the folder is already there.
  ASSERT_TRUE(QDir().mkpath(QFileInfo(keyFile).absolutePath()));
  testsupport::WriteFileBytes(keyFile, QByteArray(32, 'k'));
  ::chmod(QFile::encodeName(keyFile).constData(), 0644);

  TBookSettings s;
  SetDefaultSettings(s);
  // The two passwords arrive in different ways. This one comes from a line that was read, so there
  // is a line to keep; the next is set in memory and has none.
  ReadSettings(*ConfigOf({QStringLiteral("Database.Password=antigua")}), s);
  s.Usuarios.Password = QStringLiteral("zafiro");
  TConfigFile out;
  WriteSettings(out, s);
  // The line as it was read stays; the new password is not stored, and that is said once.
  EXPECT_EQ(out.Values(QStringLiteral("Database.Password")), QStringLiteral("antigua"));
  // The key is left out altogether and not written with an empty value. Since an absent key keeps
  // its default, a later reading is not told that the password is empty.
  EXPECT_EQ(out.IndexOfName(QStringLiteral("Usuarios.Password")), -1);
  EXPECT_FALSE(out.Text().contains(QStringLiteral("zafiro")));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_FALSE(gBoxes[0].text.contains(QStringLiteral("zafiro")));
}

// A classroom server whose login password is the shipped default, given in plain form by the publisher.
TEST_F(BookSettingsTest, APlainPasswordOpensBothDatabasesAndIsSealedByTheFirstSave) {
  TempDir data;
  const QString book = data.File(QStringLiteral("libro.fdb"));
  const QString user = data.File(QStringLiteral("usuarios.fdb"));
  using testsupport::ReadTextFile;
  using testsupport::SqlScriptPath;
  testsupport::CreateDatabaseFromScripts(book, {ReadTextFile(SqlScriptPath(QStringLiteral("book.sql")))});
  testsupport::CreateDatabaseFromScripts(user, {ReadTextFile(SqlScriptPath(QStringLiteral("user.sql")))});
  TempDir serverDir;
  testsupport::TTestServer server;
  // The server is started with the one login that both databases use in the file below. The rest
  // of the test depends on it, so a failed start ends the test and prints the server's reason.
  ASSERT_TRUE(server.Start(serverDir.Path(), QStringLiteral("lector"), QStringLiteral("quillfern")))
      << server.Error().toStdString();

  const QString publisher = data.File(QStringLiteral("voziv.cfg"));
  {
    TConfigFile shipped;
    for (const QString& line :
         {QStringLiteral("Database.FileName=") + book, QStringLiteral("Database.UserName=lector"),
          QStringLiteral("Database.Password=quillfern"), QStringLiteral("Database.SrvrName=") + server.Host(),
          QStringLiteral("Usuarios.FileName=") + user, QStringLiteral("Usuarios.UserName=lector"),
          QStringLiteral("Usuarios.Password=quillfern"), QStringLiteral("Usuarios.SrvrName=") + server.Host()})
      shipped.Add(line);
    // Written through the plain list class and not through TBookConfigFile, so the passwords go
    // into the file just as they were added.
    shipped.SaveConfig(publisher);
  }
  // Each call uses a module of its own and the global settings of that moment, so the second call
  // depends on what was loaded again. The result is kept before the module is disconnected, which
  // happens after a failure too.
  const auto connects = [] {
    TModuloDatos module;
    const bool ok = ConnectBookDatabases(module, BookSettings().DatabaseSettings());
    module.Disconnect();
    return ok;
  };

  SetDefaultSettings(BookSettings());
  // The temporary object is enough, because loading leaves its result in the global settings.
  ASSERT_TRUE(TBookConfigFile().LoadConfig(publisher));
  EXPECT_TRUE(connects()) << (gBoxes.empty() ? "" : gBoxes[0].text.toStdString());

  SaveBookSettings();
  const QString saved = UserConfigFilePath();
  TConfigFile text;
  // Read with the plain list class, which shows the lines as they are stored and leaves the global
  // settings alone.
  ASSERT_TRUE(text.LoadConfig(saved));
  EXPECT_FALSE(text.Text().contains(QStringLiteral("quillfern")));
  EXPECT_TRUE(IsProtectedText(text.Values(QStringLiteral("Usuarios.Password"))));

  ForgetProtectionKey();  // as the next run of the program
  EXPECT_TRUE(LoadBookSettings());
  EXPECT_EQ(BookSettings().Database.Password, QStringLiteral("quillfern"));
  EXPECT_TRUE(connects());
  // Nothing has emptied the record since SetUp, so this covers the whole path: reading the plain
  // passwords, sealing them and opening them again all pass without a message.
  EXPECT_TRUE(gBoxes.empty());
}

}  // namespace
