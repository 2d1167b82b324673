/*
 * Tests two services on a Linux desktop: turning the user's and the common folders into macros
 * such as $(documentos) and back, and opening a file with the desktop's opener. The macro tests
 * run against a temporary home, described to the code through environment variables and a
 * user-dirs.dirs file. The opening tests put a script named xdg-open in front of PATH and compare
 * the log it writes. Error boxes are caught by a recorder and read from the shared gBoxes list.
 */
#include "common/ShellFolders.h"

#include "common/Utils.h"

#include "MessageBoxSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

using testsupport::EnvVar;
using testsupport::TempDir;

// A user whose documents and desktop folders carry Spanish names, and a system data folder of its own.
class UserFolders : public testing::Test {
 protected:
  // The three variables are set before the body writes the file, because members are built before
  // the constructor body runs. $HOME in that file then stands for the reader folder, so the
  // documents folder comes out as <temp>/reader/Documentos.
  UserFolders()
      : FHome("HOME", FDir.Path() + QStringLiteral("/reader")),
        FConfig("XDG_CONFIG_HOME", FDir.Path() + QStringLiteral("/reader/.config")),
        FData("XDG_DATA_DIRS", FDir.Path() + QStringLiteral("/share:/usr/share")) {
    CreateFolderPath(FDir.Path() + QStringLiteral("/reader/.config"));
    testsupport::WriteFileBytes(FDir.Path() + QStringLiteral("/reader/.config/user-dirs.dirs"),
                                "# written by the desktop\n"
                                "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
                                "XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
  }
  QString Home() const { return FDir.Path() + QStringLiteral("/reader"); }
  QString Documents() const { return Home() + QStringLiteral("/Documentos"); }
  QString Desktop() const { return Home() + QStringLiteral("/Escritorio"); }
  // The common folders lie under the first entry of XDG_DATA_DIRS, here <temp>/share, and not
  // under /usr/share.
  QString CommonDocuments() const { return FDir.Path() + QStringLiteral("/share/voziv/Documents"); }
  QString CommonDesktop() const { return FDir.Path() + QStringLiteral("/share/voziv/Desktop"); }

  // Must stay the first member: the initializers of the other three call FDir.Path(), and members
  // are built in the order of declaration.
  TempDir FDir;
  EnvVar FHome;
  EnvVar FConfig;
  EnvVar FData;
};

TEST_F(UserFolders, EncodeAndExpandRoundTrip) {
  const struct {
    QString path;
    QString encoded;
  } cases[] = {
      {Documents() + QStringLiteral("/Exams"), QStringLiteral("$(documentos)/Exams")},
      {Documents(), QStringLiteral("$(documentos)")},
      {Desktop() + QStringLiteral("/a/b.pdf"), QStringLiteral("$(escritorio)/a/b.pdf")},
      {CommonDocuments() + QStringLiteral("/x"), QStringLiteral("$(doccomunes)/x")},
      {CommonDesktop() + QStringLiteral("/x"), QStringLiteral("$(escritcomun)/x")},
  };
  // Both directions are checked from the same row, so a path must survive being encoded and
  // expanded. The second row has nothing after the folder, and no slash may be added to it.
  for (const auto& c : cases) {
    EXPECT_EQ(EncodePathMacro(c.path), c.encoded);
    EXPECT_EQ(ExpandPathMacro(c.encoded), c.path);
  }
}

TEST_F(UserFolders, EncodeLeavesOtherPathsAlone) {
  // The macro may replace a whole folder name and not just matching characters:
  // "Documentos2/Exams" must not turn into "$(documentos)2/Exams".
  const QString unchanged[] = {
      Documents().toLower() + QStringLiteral("/Exams"),  // letter case matters
      Documents() + QStringLiteral("2/Exams"),           // a sibling folder whose name starts the same
      QStringLiteral("/srv/exams"),
      QString(),
  };
  for (const QString& path : unchanged) EXPECT_EQ(EncodePathMacro(path), path);
}

TEST_F(UserFolders, ExpandNamesInLowerCaseAndFallsBackToDocuments) {
  EXPECT_EQ(ExpandPathMacro(QStringLiteral("$(Escritorio)/notes.txt")), Desktop() + QStringLiteral("/notes.txt"));
  EXPECT_EQ(ExpandPathMacro(QStringLiteral("$(documentos)")), Documents());
  // An unknown name takes the documents folder and keeps the rest of the text.
  EXPECT_EQ(ExpandPathMacro(QStringLiteral("$(otro)/x")), Documents() + QStringLiteral("/x"));
  // A macro without its closing bracket gives an empty path, while the bare two characters "$(" in
  // the next check come back unchanged.
  EXPECT_EQ(ExpandPathMacro(QStringLiteral("$(documentos/x")), QString());
  EXPECT_EQ(ExpandPathMacro(QStringLiteral("$(")), QStringLiteral("$("));
  // A macro counts at the start of the text and is plain text further in.
  EXPECT_EQ(ExpandPathMacro(QStringLiteral("/plain/$(documentos)")), QStringLiteral("/plain/$(documentos)"));
}

TEST_F(UserFolders, FoldersAreAskedForAtEveryCall) {
  // Replaces the file written by the constructor. The new value has to show up at once, so a
  // folder looked up earlier must not be kept.
  testsupport::WriteFileBytes(Home() + QStringLiteral("/.config/user-dirs.dirs"),
                              "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
  EXPECT_EQ(ExpandPathMacro(QStringLiteral("$(documentos)/x")), QStringLiteral("/srv/docs/x"));
  // Without a home, the user's folders are unknown: the rest of the text stands alone.
  unsetenv("HOME");
  // Has to go as well, since it still points at the folder that holds user-dirs.dirs.
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(ExpandPathMacro(QStringLiteral("$(escritorio)/x")), QStringLiteral("/x"));
  // An unknown folder is an empty string, which every path starts with. It must be passed over
  // when encoding, or "/x" would come back with a macro in front.
  EXPECT_EQ(EncodePathMacro(QStringLiteral("/x")), QStringLiteral("/x"));
}

// --- Opening files ------------------------------------------------------------------------------------

using testsupport::gBoxes;
using testsupport::RecordBox;

// A stand-in for the desktop's opener, first on PATH: it writes its working folder and arguments, one a
// line, into a log, and ends with the given exit code.
class FakeOpener : public testing::Test {
 protected:
  // gBoxes is shared by the tests, so it is emptied first and the counts below start from zero.
  void SetUp() override {
    gBoxes.clear();
    SetMessageBoxProc(&RecordBox);
  }
  void TearDown() override { SetMessageBoxProc(nullptr); }
  // The caller keeps the returned object in a local variable for as long as the changed PATH is
  // needed.
  std::unique_ptr<EnvVar> Install(int exitCode) {
    const QString script = FBin.File(QStringLiteral("xdg-open"));
    // The first command writes the log with ">" and so drops what an earlier run left; the loop
    // appends with ">>". The log therefore describes the last run: the folder on line one, then
    // the arguments.
    testsupport::WriteFileBytes(script, QByteArray("#!/bin/sh\npwd > \"") + QFile::encodeName(Log()) +
                                            "\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" +
                                            QFile::encodeName(Log()) + "\"; done\nexit " +
                                            QByteArray::number(exitCode) + "\n");
    ::chmod(QFile::encodeName(script).constData(), 0755);
    // getenv gives null when PATH is unset, and the empty text stands in for it.
    const char* path = std::getenv("PATH");
    return std::make_unique<EnvVar>("PATH", FBin.Path() + u':' + QString::fromLocal8Bit(path ? path : ""));
  }
  QString Log() const { return FBin.File(QStringLiteral("log")); }
  TempDir FBin;
  TempDir FDocs;
};

TEST_F(FakeOpener, OpensWithTheFileAsOneArgumentInItsFolder) {
  const auto path = Install(0);
  // Characters a shell would act on stay part of the one argument.
  const QString file = FDocs.File(QStringLiteral("a b; $(touch x) `y` 'q'.pdf"));
  testsupport::WriteFileBytes(file, "%PDF");
  EXPECT_TRUE(ShellOpenFile(file));
  // Exactly two lines are expected. A name split at its spaces would add lines, and an expanded
  // $(touch x) would change the second one.
  EXPECT_EQ(QString::fromLocal8Bit(testsupport::ReadFileBytes(Log())), FDocs.Path() + u'\n' + file + u'\n');
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(FakeOpener, RelativePathOpensThatFileInItsFolder) {
  const auto path = Install(0);
  CreateFolderPath(FDocs.File(QStringLiteral("sub")));
  const QString file = FDocs.File(QStringLiteral("sub/a.pdf"));
  testsupport::WriteFileBytes(file, "%PDF");
  // The current folder belongs to the whole process. It is put back before the checks, and the
  // result is kept in a variable until then.
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(FDocs.Path()));
  const bool opened = ShellOpenFile(QStringLiteral("sub/a.pdf"));
  QDir::setCurrent(saved);
  EXPECT_TRUE(opened);
  // The opener runs in "sub" and must get the full path: the relative "sub/a.pdf" would there mean
  // sub/sub/a.pdf.
  EXPECT_EQ(QString::fromLocal8Bit(testsupport::ReadFileBytes(Log())),
            FDocs.File(QStringLiteral("sub")) + u'\n' + file + u'\n');
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(FakeOpener, FailureShowsTheSystemTextOnce) {
  const auto path = Install(4);
  const QString file = FDocs.File(QStringLiteral("a.xyz"));
  testsupport::WriteFileBytes(file, "?");
  EXPECT_FALSE(ShellOpenFile(file));
  ASSERT_EQ(gBoxes.size(), 1u);
  // The opener's exit code 4 is reported with the system text for EIO.
  EXPECT_EQ(gBoxes[0].text, QString::fromLocal8Bit(strerror(EIO)));
  EXPECT_EQ(gBoxes[0].caption, ApplicationHost().ApplicationTitle());
  EXPECT_EQ(gBoxes[0].flags, MB_ICONERROR);

  // Emptied so that the next count covers the second call alone. The script would still end with
  // 4, so the ENOENT text shows that a missing file is told apart from a failed opener.
  gBoxes.clear();
  EXPECT_FALSE(ShellOpenFile(FDocs.File(QStringLiteral("missing.pdf"))));
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, QString::fromLocal8Bit(strerror(ENOENT)));
}

}  // namespace
