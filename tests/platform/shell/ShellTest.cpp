/*
 * Checks the desktop shell layer against real files, processes and dialogs rather than mocks. The
 * fixtures build temporary folders and point environment variables such as HOME and PATH at them,
 * so the folder lookup and the opener see a prepared system. A shell script plays the opener and
 * writes down what it was given, which the tests read back. Dialogs block their caller, so their
 * tests queue the user's action before opening the picker.
 */
#include "platform/shell/Shell.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/stat.h>

namespace {

using testsupport::EnvVar;
using testsupport::TempDir;

// A link to the executable counts as the program, while a byte-for-byte copy does not: what
// matters is which file the name leads to, not its contents. An empty name matches nothing.
TEST(Program, FileAndFolderOfTheRunningExecutable) {
  EXPECT_EQ(ProgramFilePath(), QCoreApplication::applicationFilePath());
  EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath());
  TempDir dir;
  const QString link = dir.File(QStringLiteral("alias"));
  ASSERT_TRUE(QFile::link(ProgramFilePath(), link));
  EXPECT_TRUE(IsProgramFile(link));
  testsupport::WriteFileBytes(dir.File(QStringLiteral("copy")), testsupport::ReadFileBytes(ProgramFilePath()));
  EXPECT_FALSE(IsProgramFile(dir.File(QStringLiteral("copy"))));
  EXPECT_FALSE(IsProgramFile(QString()));
}

TEST(SystemErrorText, TextOfTheCodeOrOfTheCurrentError) {
  EXPECT_EQ(SystemErrorText(ENOENT), QString::fromLocal8Bit(strerror(ENOENT)));
  // Code 0 means "take errno", so errno is set directly before the call; another library call in
  // between could overwrite it.
  errno = EACCES;
  EXPECT_EQ(SystemErrorText(0), QString::fromLocal8Bit(strerror(EACCES)));
}

// --- Special folders -------------------------------------------------------------------------------

class SpecialFolders : public testing::Test {
 protected:
  // FHome's initializer already calls FDir.File, so FDir has to be constructed first. The nullptr
  // values keep the session's own XDG settings from deciding the results, which leaves the
  // defaults under HOME and /usr/local/share to be tested.
  SpecialFolders()
      : FHome("HOME", FDir.File(QStringLiteral("home"))),
        FConfig("XDG_CONFIG_HOME", nullptr),
        FDataHome("XDG_DATA_HOME", nullptr),
        FData("XDG_DATA_DIRS", nullptr) {
    // Creates the home folder along with .config; WriteUserDirs writes into it and makes no
    // folders itself.
    QDir().mkpath(Home() + QStringLiteral("/.config"));
  }
  QString Home() const { return FDir.File(QStringLiteral("home")); }
  void WriteUserDirs(const QByteArray& text) {
    testsupport::WriteFileBytes(Home() + QStringLiteral("/.config/user-dirs.dirs"), text);
  }
  // Keep this first: members are constructed in declaration order whatever the initializer list
  // says, and destroyed in reverse, so the folder also outlives the variables that name paths in
  // it.
  TempDir FDir;
  EnvVar FHome;
  EnvVar FConfig;
  EnvVar FDataHome;
  EnvVar FData;
};

TEST_F(SpecialFolders, UserFoldersComeFromUserDirsWithFallbacks) {
  WriteUserDirs(
      "# comment\n"
      "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
      "XDG_DOCUMENTS_DIR=\"/srv/\\\"docs\\\"/\"\n"   // absolute, with escaped quotes and a trailing slash
      "XDG_MUSIC_DIR=relative/unquoted\n"            // malformed: ignored
      "XDG_VIDEOS_DIR=\"Videos\"\n"                  // neither $HOME nor absolute: ignored
      "XDG_PICTURES_DIR=\"$HOME\"\n");
  // Expected results for the file above. The documents entry loses its escapes and its last slash,
  // giving /srv/"docs". Music and videos have unusable entries and fall back to Music and Videos
  // under the home folder. An id without a counterpart gives an empty string.
  const struct {
    int id;
    QString path;
  } cases[] = {
      {CSIDL_DESKTOP, Home() + QStringLiteral("/Escritorio")},
      {CSIDL_DESKTOPDIRECTORY, Home() + QStringLiteral("/Escritorio")},
      {CSIDL_PERSONAL, QStringLiteral("/srv/\"docs\"")},
      {CSIDL_MYMUSIC, Home() + QStringLiteral("/Music")},
      {CSIDL_MYVIDEO, Home() + QStringLiteral("/Videos")},
      {CSIDL_MYPICTURES, Home()},
      {CSIDL_PROFILE, Home()},
      {CSIDL_APPDATA, Home() + QStringLiteral("/.config")},
      {CSIDL_LOCAL_APPDATA, Home() + QStringLiteral("/.local/share")},
      {CSIDL_COMMON_APPDATA, QStringLiteral("/usr/local/share/voziv")},
      {CSIDL_COMMON_DOCUMENTS, QStringLiteral("/usr/local/share/voziv/Documents")},
      {CSIDL_COMMON_DESKTOPDIRECTORY, QStringLiteral("/usr/local/share/voziv/Desktop")},
      {0x0002, QString()},  // the start menu's programs: nothing of the kind here
  };
  for (const auto& c : cases) EXPECT_EQ(SpecialFolderPath(c.id), c.path) << "folder id " << c.id;
}

TEST_F(SpecialFolders, BaseFoldersFollowTheirVariables) {
  const QString config = FDir.File(QStringLiteral("cfg"));
  QDir().mkpath(config);
  testsupport::WriteFileBytes(config + QStringLiteral("/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  // These locals override the values set by the fixture. The user-dirs file is now looked up in
  // cfg, yet $HOME inside it still expands to the home folder, hence Home()/Docs.
  EnvVar configHome("XDG_CONFIG_HOME", config);
  EnvVar dataHome("XDG_DATA_HOME", QStringLiteral("not/absolute"));
  // The first absolute entry wins: "relative" is skipped, "/opt/share/" loses its slash and yields
  // /opt/share/voziv/Documents, and /usr/share is not reached.
  EnvVar dataDirs("XDG_DATA_DIRS", QStringLiteral("relative:/opt/share/:/usr/share"));
  EXPECT_EQ(SpecialFolderPath(CSIDL_APPDATA), config);
  EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), Home() + QStringLiteral("/Docs"));
  EXPECT_EQ(SpecialFolderPath(CSIDL_LOCAL_APPDATA), Home() + QStringLiteral("/.local/share"));
  EXPECT_EQ(SpecialFolderPath(CSIDL_COMMON_DOCUMENTS), QStringLiteral("/opt/share/voziv/Documents"));
}

TEST_F(SpecialFolders, WithoutAHomeTheUserFoldersAreUnknown) {
  EnvVar noHome("HOME", nullptr);
  EXPECT_EQ(SpecialFolderPath(CSIDL_PERSONAL), QString());
  EXPECT_EQ(SpecialFolderPath(CSIDL_DESKTOP), QString());
  // Shared folders do not depend on HOME, so they still resolve.
  EXPECT_EQ(SpecialFolderPath(CSIDL_COMMON_DOCUMENTS), QStringLiteral("/usr/local/share/voziv/Documents"));
}

// --- The opener ------------------------------------------------------------------------------------

// A stand-in for the desktop's opener, alone on PATH: it logs its working folder and arguments, one a
// line, then runs the given shell commands.
class Opener : public testing::Test {
 protected:
  // The caller must hold the returned pointer for as long as it needs the changed PATH; dropping
  // it destroys the EnvVar at once. FBin comes first, so this script is found before an installed
  // xdg-open, and the system folders after it let the script run tools such as sleep. The pwd line
  // truncates the log and the arguments are appended, so the log describes the latest run alone.
  std::unique_ptr<EnvVar> Install(const QByteArray& tail) {
    const QString script = FBin.File(QStringLiteral("xdg-open"));
    const QByteArray log = QFile::encodeName(Log());
    testsupport::WriteFileBytes(script, "#!/bin/sh\npwd > \"" + log + "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                                            log + "\"; done\n" + tail + "\n");
    ::chmod(QFile::encodeName(script).constData(), 0755);
    return std::make_unique<EnvVar>("PATH", FBin.Path() + QStringLiteral(":/usr/bin:/bin"));
  }
  QString Log() const { return FBin.File(QStringLiteral("log")); }
  QString Logged() const { return QString::fromLocal8Bit(testsupport::ReadFileBytes(Log())); }
  TempDir FBin;
  TempDir FDocs;
};

TEST_F(Opener, AddressesGoAsTheyAreAndLocalNamesBecomeAbsolute) {
  const auto path = Install("exit 0");
  EXPECT_EQ(ShellOpenTarget(QStringLiteral("https://example.org/a?b=1&c=$(x)"), QString()), 0);
  EXPECT_EQ(Logged().section(u'\n', 1, 1), QStringLiteral("https://example.org/a?b=1&c=$(x)"));

  // A name that looks like an option reaches the opener as a path.
  testsupport::WriteFileBytes(FDocs.File(QStringLiteral("-h")), "x");
  EXPECT_EQ(ShellOpenTarget(QStringLiteral("-h"), FDocs.Path()), 0);
  // Comparing the whole log also proves that the given folder became the working folder and that
  // there was just one argument.
  EXPECT_EQ(Logged(), FDocs.Path() + u'\n' + FDocs.File(QStringLiteral("-h")) + u'\n');
}

TEST_F(Opener, FailuresComeBackAsErrorCodes) {
  EXPECT_EQ(ShellOpenTarget(FDocs.File(QStringLiteral("missing.pdf")), QString()), ENOENT);
  EXPECT_EQ(ShellOpenTarget(QString(), QString()), ENOENT);
  const QString file = FDocs.File(QStringLiteral("a.pdf"));
  testsupport::WriteFileBytes(file, "x");
  {
    // Must run before the first Install in this test, while FBin still holds no script.
    EnvVar noOpener("PATH", FBin.Path());  // an empty folder: no opener at all
    EXPECT_EQ(ShellOpenTarget(file, QString()), ENOENT);
  }
  // Exit codes of the opener and the errno values they turn into. 9 is outside the range xdg-open
  // defines and ends up as EIO, like 4.
  const struct {
    int exitCode;
    int error;
  } cases[] = {{1, EINVAL}, {2, ENOENT}, {3, ENOENT}, {4, EIO}, {9, EIO}};
  for (const auto& c : cases) {
    const auto path = Install("exit " + QByteArray::number(c.exitCode));
    EXPECT_EQ(ShellOpenTarget(file, QString()), c.error) << "exit code " << c.exitCode;
  }
  const auto path = Install("exit 0");
  // The file exists and the opener would exit with 0, so ENOENT can come only from the missing
  // working folder.
  EXPECT_EQ(ShellOpenTarget(file, FDocs.File(QStringLiteral("no-such-folder"))), ENOENT);
}

TEST_F(Opener, AnOpenerThatKeepsRunningCountsAsStarted) {
  // With exec, sleep takes over the script's process instead of running as its child. The
  // redirection keeps it from holding the test's own output open.
  const auto path = Install("exec sleep 5 >/dev/null 2>&1");
  const QString file = FDocs.File(QStringLiteral("a.pdf"));
  testsupport::WriteFileBytes(file, "x");
  EXPECT_EQ(ShellOpenTarget(file, QString()), 0);
}

// --- Libraries -------------------------------------------------------------------------------------

TEST(Library, LoadsByAbsolutePathOnly) {
  const QString library = QStringLiteral(TEST_LIBRARY);
  QString error;
  TLibraryHandle handle = LoadLibraryFromPath(library, &error);
  ASSERT_NE(handle, nullptr) << error.toStdString();
  EXPECT_NE(GetLibraryProc(handle, "CreateResultProc"), nullptr);
  EXPECT_EQ(GetLibraryProc(handle, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetLibraryProc(handle, nullptr), nullptr);
  FreeLibraryHandle(handle);

  const QString cwd = QDir::currentPath();
  // From the library's own folder "./name" does point to an existing file, so the load below fails
  // because the path is relative, not because nothing is there. The old folder is restored before
  // the checks.
  ASSERT_TRUE(QDir::setCurrent(QFileInfo(library).path()));
  error.clear();
  handle = LoadLibraryFromPath(QStringLiteral("./") + QFileInfo(library).fileName(), &error);
  QDir::setCurrent(cwd);
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(error.isEmpty());

  error.clear();
  EXPECT_EQ(LoadLibraryFromPath(QStringLiteral("/no/such/library.so"), &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  // A null handle is accepted: the lookup gives nullptr and freeing it does nothing harmful.
  EXPECT_EQ(GetLibraryProc(nullptr, "CreateResultProc"), nullptr);
  FreeLibraryHandle(nullptr);
}

TEST(Library, SystemLibrariesLoadByNameOnly) {
  TLibraryHandle zlib = LoadSystemLibrary(QStringLiteral("libz.so.1"));
  ASSERT_NE(zlib, nullptr);
  EXPECT_NE(GetLibraryProc(zlib, "inflate"), nullptr);
  FreeLibraryHandle(zlib);
  // TEST_LIBRARY loads by path in the test above, so its refusal here is due to the form of the
  // name. Names with a slash and the empty name must fail and leave an error text.
  for (const QString& name : {QStringLiteral(TEST_LIBRARY), QStringLiteral("./libz.so.1"), QString()}) {
    QString error;
    EXPECT_EQ(LoadSystemLibrary(name, &error), nullptr) << name.toStdString();
    EXPECT_FALSE(error.isEmpty());
  }
  QString error;
  EXPECT_EQ(LoadSystemLibrary(QStringLiteral("libno-such-library.so.9"), &error), nullptr);
  EXPECT_FALSE(error.isEmpty());
}

// --- Pickers ---------------------------------------------------------------------------------------

// Runs the action on the modal dialog once it is up.
void OnDialog(std::function<void(QWidget*)> action) {
  // Call this before the picker: the zero timer fires only when an event loop runs, which is the
  // one the dialog starts. The action is copied because OnDialog has returned by then. Callers may
  // capture locals by reference, since the picker returns before they go out of scope.
  QTimer::singleShot(0, [action] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog != nullptr) action(dialog);
  });
}

TEST(Pickers, FolderPickerStartsAtThePathAndReturnsTheChoice) {
  TempDir dir;
  const QString start = dir.File(QStringLiteral("libros"));
  QDir().mkpath(start);
  QString path = start;
  QString title;
  OnDialog([&](QWidget* dialog) {
    title = dialog->windowTitle();
    // Accepting without selecting anything returns the starting folder, which shows that the
    // dialog opened there.
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_TRUE(ShellBrowseForFolder(nullptr, QStringLiteral("Carpeta de exámenes"), path));
  EXPECT_EQ(path, start);
  EXPECT_EQ(title, QStringLiteral("Carpeta de exámenes"));

  OnDialog([&](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
  // Cancelling returns false and leaves the path as it was.
  EXPECT_FALSE(ShellBrowseForFolder(nullptr, QStringLiteral("x"), path));
  EXPECT_EQ(path, start);
}

TEST(Pickers, ComputerPickerReturnsTheTrimmedName) {
  QString name = QStringLiteral("servidor");
  QString initial;
  OnDialog([&](QWidget* dialog) {
    auto* input = static_cast<QInputDialog*>(dialog);
    // Read before the text is replaced, to show that the current name was offered as the default.
    initial = input->textValue();
    input->setTextValue(QStringLiteral("  aula-3 "));
    input->accept();
  });
  EXPECT_TRUE(ShellBrowseForComputer(nullptr, QStringLiteral("Servidor"), name));
  EXPECT_EQ(initial, QStringLiteral("servidor"));
  EXPECT_EQ(name, QStringLiteral("aula-3"));

  OnDialog([&](QWidget* dialog) {
    auto* input = static_cast<QInputDialog*>(dialog);
    // Blanks trim to an empty name, so even an accepted dialog counts as no choice and the earlier
    // "aula-3" stays.
    input->setTextValue(QStringLiteral("   "));
    input->accept();
  });
  EXPECT_FALSE(ShellBrowseForComputer(nullptr, QStringLiteral("Servidor"), name));
  EXPECT_EQ(name, QStringLiteral("aula-3"));
}

}  // namespace
