/*
 * Exercises the helpers for message boxes, paths, folder trees, file versions, number parsing and
 * default texts. For the message boxes a recording function takes the place of the real box: it
 * stores each call in gCalls and returns a chosen answer, so no window opens and the tests can
 * inspect what would have been shown. A fake host adds two monitors and logs the window steps in
 * order, which lets the sequence around a box be compared as text. The folder tests work in
 * temporary directories. Hooks, the current folder, the decimal separator and the default font
 * face are global to the process and are put back after use.
 */
#include "common/Utils.h"

#include "common/ResStrings.h"

#include "TestSupport.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <vector>

namespace {

struct Call {
  QString text;
  QString caption;
  UINT flags;
};
// Filled by both recording functions and emptied in SetUp of both fixtures, so indexes count from
// the first box of the current test.
std::vector<Call> gCalls;
// SetUp does not reset this, so a test that checks the answer sets it first.
int gAnswer = IDOK;

int RecordingBox(HWND, const QString& text, const QString& caption, UINT flags) {
  gCalls.push_back({text, caption, flags});
  return gAnswer;
}

class MessageBoxHook : public testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    SetMessageBoxProc(&RecordingBox);
  }
  // The hook is global, so it is taken out again before other tests run.
  void TearDown() override { SetMessageBoxProc(nullptr); }
};

TEST_F(MessageBoxHook, VariantsResolveTheirResourceStrings) {
  // IDNO differs from the initial IDOK, so the results below prove that the box's answer is passed
  // through.
  gAnswer = IDNO;
  EXPECT_EQ(ShowMessageBox(QStringLiteral("t"), QStringLiteral("c"), MB_ICONERROR), IDNO);
  EXPECT_EQ(ShowMessageBoxResCaption(QStringLiteral("texto"), SResError, MB_ICONERROR), IDNO);
  // Here the text is given as a number too and has to be resolved, just like the caption.
  ShowMessageBoxRes(31776, SResError, MB_ICONERROR);
  // The file name takes the place of the placeholder inside the resolved text.
  ShowMessageBoxFmt(32868, SResError, QStringLiteral("a.prj"), MB_ICONERROR);
  ASSERT_EQ(gCalls.size(), 4u);
  EXPECT_EQ(gCalls[1].caption, QStringLiteral("Error"));
  EXPECT_EQ(gCalls[1].text, QStringLiteral("texto"));
  EXPECT_EQ(gCalls[2].text, QStringLiteral("Incorrect version of the configuration file."));
  EXPECT_EQ(gCalls[3].text, QStringLiteral("The following file cannot be opened: 'a.prj'"));
  EXPECT_EQ(gCalls[3].flags, MB_ICONERROR);
}

TEST_F(MessageBoxHook, AskYesNoIsTrueOnlyForYes) {
  gAnswer = IDYES;
  EXPECT_TRUE(AskYesNo(QStringLiteral("¿Seguro?"), QStringLiteral("Pregunta")));
  // 0x24 is MB_YESNO (4) plus MB_ICONQUESTION (0x20).
  EXPECT_EQ(gCalls.back().flags, 0x24u);
  gAnswer = IDNO;
  EXPECT_FALSE(AskYesNo(QStringLiteral("¿Seguro?"), QStringLiteral("Pregunta")));
}

TEST_F(MessageBoxHook, BoxOfAnotherThreadIsShownOnTheUserInterfaceThread) {
  // The other thread must not wait for the box: it may hold a lock the user-interface thread waits for.
  int result = -1;
  std::thread other(
      [&] { result = ShowMessageBox(QStringLiteral("read failed"), QStringLiteral("Error"), MB_ICONERROR); });
  // This thread processes no events while it joins, so a call that waited for the box would hang
  // here. The join also makes it valid to read result afterwards.
  other.join();
  // The caller on the other thread gets 0 at once, which is no button's code; the user's answer
  // never reaches it.
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(gCalls.empty());
  // The request was queued for this thread, and running its events shows the box.
  QCoreApplication::processEvents();
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].text, QStringLiteral("read failed"));
  EXPECT_EQ(gCalls[0].caption, QStringLiteral("Error"));
  EXPECT_EQ(gCalls[0].flags, static_cast<UINT>(MB_ICONERROR));
}

TEST(FormatResText, ReplacesEachPlaceholder) {
  EXPECT_EQ(FormatResText(QStringLiteral("The '%s' code is already on the list"), QStringLiteral("a")),
            QStringLiteral("The 'a' code is already on the list"));
  // Both %s are replaced by the same text, while %d and the bare percent sign stay. This is plain
  // replacement, not printf formatting.
  EXPECT_EQ(FormatResText(QStringLiteral("%s/%s %d 100%"), QStringLiteral("x")), QStringLiteral("x/x %d 100%"));
}

}  // namespace

// --- The message box and the application's windows -------------------------------------------------------

namespace {

// A host with two monitors side by side; the active form is on the right one, the application window (zero
// sized) on the left one. It records what the message box does with the windows.
class TwoMonitorHost : public TApplicationHost {
 public:
  // Made-up handles: they are compared and passed around, never handed to the system.
  HWND Form = reinterpret_cast<HWND>(0x10);
  HWND App = reinterpret_cast<HWND>(0x20);
  TRect Left = Rect(0, 0, 1920, 1080);
  TRect Right = Rect(1920, 0, 1920 + 1281, 1025);  // odd sizes: the halves round toward zero
  TPoint AppPos = Point(100, 50);
  TPoint FormPos = Point(2000, 100);
  std::vector<std::string> Log;

  HWND ActiveFormWindow() override { return Form; }
  HWND ApplicationWindow() override { return App; }
  bool NearestMonitorRect(HWND window, TRect& rect) override {
    // Any handle other than App counts as the form. The position is read at each call, so a moved
    // application window is found on its new monitor.
    const TPoint p = window == App ? AppPos : FormPos;
    rect = Left.Contains(p) ? Left : Right;
    return true;
  }
  bool WindowRect(HWND window, TRect& rect) override {
    const TPoint p = window == App ? AppPos : FormPos;
    // Both windows are reported with zero size, so the window's position is also its centre.
    rect = Rect(p.X, p.Y, p.X, p.Y);
    return true;
  }
  void MoveWindowTo(HWND window, int x, int y) override {
    // Only the application window really moves; a move of any other window would still show up in
    // the log.
    if (window == App) AppPos = Point(x, y);
    Log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void* DisableTaskWindows(HWND) override {
    Log.push_back("disable");
    // The address serves as a token. EnableTaskWindows logs "enable?" if it gets anything else
    // back, which breaks the comparison with the expected log.
    return &Log;
  }
  void EnableTaskWindows(void* windows) override { Log.push_back(windows == &Log ? "enable" : "enable?"); }
  void* SaveFocusState() override {
    Log.push_back("save focus");
    // A token as well, different from the one for the task windows, so a mix-up of the two is
    // noticed.
    return this;
  }
  void RestoreFocusState(void* state) override { Log.push_back(state == this ? "restore focus" : "restore?"); }
  void ActivateWindow(HWND window) override { Log.push_back(window == Form ? "activate form" : "activate?"); }
  bool RightToLeftReading() override { return Rtl; }
  QString ApplicationTitle() override { return QStringLiteral("Voziv"); }
  bool Rtl = false;
};

// The box hook is a plain function without a context argument, so it reaches the current host
// through this pointer.
TwoMonitorHost* gHost = nullptr;
TPoint gAppPosDuringBox;
HWND gOwnerDuringBox = nullptr;

int BoxOnHost(HWND owner, const QString& text, const QString& caption, UINT flags) {
  gOwnerDuringBox = owner;
  // Captured while the box is up, because the window is moved back before the caller regains
  // control.
  gAppPosDuringBox = gHost->AppPos;
  gHost->Log.push_back("box");
  gCalls.push_back({text, caption, flags});
  // Raised after the call has been logged, so the log shows how far things got before the failure.
  if (text == QStringLiteral("throw")) throw Exception(QStringLiteral("box failed"));
  return IDOK;
}

class MessageBoxOnHost : public testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gHost = &FHost;
    // The host stays registered by address, so TearDown must unregister it before the fixture and
    // FHost are destroyed.
    SetApplicationHost(&FHost);
    SetMessageBoxProc(&BoxOnHost);
  }
  void TearDown() override {
    SetMessageBoxProc(nullptr);
    SetApplicationHost(nullptr);
    gHost = nullptr;
  }
  // Each test gets a new fixture object and with it the start positions and an empty log.
  TwoMonitorHost FHost;
};

TEST_F(MessageBoxOnHost, ShowsOnTheActiveFormsMonitorAndPutsTheApplicationWindowBack) {
  EXPECT_EQ(ShowMessageBox(QStringLiteral("t"), QStringLiteral("c"), MB_OK), IDOK);
  EXPECT_EQ(gOwnerDuringBox, FHost.Form);
  // The centre of the right monitor: 1281 / 2 = 640 and 1025 / 2 = 512 in whole numbers, shifted
  // by its left edge at 1920.
  EXPECT_EQ(gAppPosDuringBox, Point(1920 + 640, 512));
  EXPECT_EQ(FHost.AppPos, Point(100, 50));
  // The window moves before the box appears and returns right after it. Task windows are enabled
  // again before the form is activated, since a disabled window cannot take the input, and the
  // focus comes last.
  const std::vector<std::string> expected = {"move 2560,512", "disable",       "save focus",   "box",
                                             "move 100,50",   "enable",        "activate form", "restore focus"};
  EXPECT_EQ(FHost.Log, expected);
}

TEST_F(MessageBoxOnHost, SameMonitorMovesNothing) {
  // Now the form lies on the left monitor, like the application window at (100, 50), so neither
  // move appears in the log.
  FHost.FormPos = Point(300, 300);
  ShowMessageBox(QStringLiteral("t"), QStringLiteral("c"), MB_OK);
  const std::vector<std::string> expected = {"disable", "save focus", "box", "enable", "activate form",
                                             "restore focus"};
  EXPECT_EQ(FHost.Log, expected);
}

TEST_F(MessageBoxOnHost, WindowsAreRestoredWhenTheBoxRaises) {
  // The exception must reach the caller, and the cleanup must have run on the way out.
  EXPECT_THROW(ShowMessageBox(QStringLiteral("throw"), QStringLiteral("c"), MB_OK), Exception);
  EXPECT_EQ(FHost.AppPos, Point(100, 50));
  // Guards the index below: with fewer than three entries the unsigned subtraction would wrap
  // around.
  ASSERT_GE(FHost.Log.size(), 3u);
  EXPECT_EQ(FHost.Log.back(), "restore focus");
  EXPECT_EQ(FHost.Log[FHost.Log.size() - 3], "enable");
}

TEST_F(MessageBoxOnHost, RightToLeftAddsTheReadingFlagAndNullTextsBecomeEmpty) {
  FHost.Rtl = true;
  // A default QString is null. The box must receive empty strings instead, which Qt tells apart
  // from null ones.
  ShowMessageBox(QString(), QString(), MB_ICONERROR);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].flags, MB_ICONERROR | MB_RTLREADING);
  EXPECT_FALSE(gCalls[0].text.isNull());
  EXPECT_FALSE(gCalls[0].caption.isNull());
}

TEST_F(MessageBoxOnHost, SystemErrorShowsTheSystemTextUnderTheApplicationTitle) {
  ShowSystemError(ENOENT);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].text, QString::fromLocal8Bit(strerror(ENOENT)));
  EXPECT_EQ(gCalls[0].caption, QStringLiteral("Voziv"));
  EXPECT_EQ(gCalls[0].flags, MB_ICONERROR);
  // Code 0 stands for the current errno. It is set right before the call, because other library
  // calls may change it.
  errno = EACCES;
  EXPECT_EQ(GetSystemErrorText(0), QString::fromLocal8Bit(strerror(EACCES)));
}

// --- Paths ------------------------------------------------------------------------------------------------

TEST(JoinPath, JoinsWithExactlyOneSeparator) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // One separator is inserted or dropped at the joint, and doubled ones already in the folder
  // stay: "/a//" with "/b" gives "/a//b". If either part is empty the other is returned unchanged,
  // without a separator.
  const Case cases[] = {
      {"/a/", "/b", "/a/b"}, {"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"/a", "/b", "/a/b"},
      {"", "b", "b"},        {"/a", "", "/a"},    {"", "", ""},         {"/a//", "/b", "/a//b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name)), QString::fromUtf8(c.joined))
        << c.folder << " + " << c.name;
}

TEST(ExpandRelativePath, ComputesWithoutChangingTheCurrentFolder) {
  testsupport::TempDir dir;
  // Kept to prove at the end that no expansion has changed the current folder, and used as the
  // expected base when the given one is missing.
  const QString cwd = QDir::currentPath();
  const QString base = dir.Path();
  EXPECT_EQ(ExpandRelativePath(base, QStringLiteral("libros/a.fdb")), base + QStringLiteral("/libros/a.fdb"));
  // The folder x does not exist: "." and ".." are worked out on the text, not on the disk.
  EXPECT_EQ(ExpandRelativePath(base, QStringLiteral("./x/../b.fdb")), base + QStringLiteral("/b.fdb"));
  EXPECT_EQ(ExpandRelativePath(base, QStringLiteral("../b")), QFileInfo(base).path() + QStringLiteral("/b"));
  // An absolute path ignores the base but is still simplified.
  EXPECT_EQ(ExpandRelativePath(base, QStringLiteral("/etc/./x/../hosts")), QStringLiteral("/etc/hosts"));
  // A trailing separator survives, so callers can go on appending names.
  EXPECT_EQ(ExpandRelativePath(base, QStringLiteral("sub/")), base + QStringLiteral("/sub/"));
  // A base that does not exist: the current folder takes its place.
  EXPECT_EQ(ExpandRelativePath(dir.File(QStringLiteral("missing")), QStringLiteral("a")), cwd + QStringLiteral("/a"));
  // An empty path stays empty and does not turn into the base folder.
  EXPECT_EQ(ExpandRelativePath(base, QString()), QString());
  EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST(ExpandRelativePath, ExeRelativeUsesTheProgramsFolder) {
  const QString exe = QCoreApplication::applicationDirPath();
  EXPECT_EQ(ExeFolder(), exe);
  EXPECT_EQ(ExpandExeRelativePath(QStringLiteral("plugins/x.so")), exe + QStringLiteral("/plugins/x.so"));
}

TEST(MakeValidFileName, TrimsReplacesAndFolds) {
  const QString text = QStringLiteral(" ..Exámen: 1/2?. ");
  // Blanks and dots are trimmed from both ends, then the colon, slash and question mark become
  // underscores. True also folds accents, turning á into a.
  EXPECT_EQ(MakeValidFileName(text, true), QStringLiteral("Examen_ 1_2_"));
  EXPECT_EQ(MakeValidFileName(text, false), QStringLiteral("Exámen_ 1_2_"));
  // The double quote and the acute accent become an apostrophe; the other forbidden characters
  // become underscores.
  EXPECT_EQ(MakeValidFileName(QStringLiteral("a\"b\u00B4c*d<e>f\\g|h"), false), QStringLiteral("a'b'c_d_e_f_g_h"));
  // Nothing is left after trimming, so callers have to expect an empty name.
  EXPECT_EQ(MakeValidFileName(QStringLiteral(" . . "), true), QString());
  // The ordinal signs fold to o and a, while ç is kept.
  EXPECT_EQ(FoldAccents(QStringLiteral("áéíóúñüÁÉÍÓÚÑÜºªç")), QStringLiteral("aeiounuAEIOUNUoaç"));
}

TEST(CreateFolderPath, CreatesEveryMissingFolderAndStopsAtTheFirstFailure) {
  testsupport::TempDir dir;
  EXPECT_TRUE(CreateFolderPath(dir.File(QStringLiteral("x/y/z"))));
  EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("x/y/z"))).isDir());
  EXPECT_TRUE(CreateFolderPath(dir.File(QStringLiteral("x/y/z/"))));  // all there already
  // The doubled separator does not count as a folder with an empty name.
  EXPECT_TRUE(CreateFolderPath(dir.File(QStringLiteral("x//w"))));
  EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("x/w"))).isDir());

  // A file where a folder should be: the folders before it remain, nothing after it is made.
  ASSERT_TRUE(CreateFolderPath(dir.File(QStringLiteral("m"))));
  testsupport::WriteFileBytes(dir.File(QStringLiteral("m/file")), "file");
  // The path is walked step by step and not simplified first: m/n is created, ".." leads back to
  // m, and there the plain file stops the walk.
  EXPECT_FALSE(CreateFolderPath(dir.File(QStringLiteral("m/n/../file/b/c"))));
  EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("m/n"))).isDir());
  EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("m/file/b"))));
}

TEST(CreateFolderPath, RelativePathsStartAtTheirFirstFolder) {
  testsupport::TempDir dir;
  const QString cwd = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.Path()));
  const bool made = CreateFolderPath(QStringLiteral("r/s"));
  // The current folder belongs to the whole process, so it is restored before the results are
  // checked and before dir is cleaned up.
  QDir::setCurrent(cwd);
  EXPECT_TRUE(made);
  EXPECT_TRUE(QFileInfo(dir.File(QStringLiteral("r/s"))).isDir());
}

TEST(DeleteFolderTree, DeletesFilesAndSubfoldersButNeverFollowsLinks) {
  testsupport::TempDir dir;
  testsupport::TempDir outside;
  const QString root = dir.File(QStringLiteral("cache"));
  ASSERT_TRUE(CreateFolderPath(root + QStringLiteral("/sub/deeper")));
  testsupport::WriteFileBytes(root + QStringLiteral("/a.bin"), "a");
  testsupport::WriteFileBytes(root + QStringLiteral("/.hidden"), "h");
  testsupport::WriteFileBytes(root + QStringLiteral("/sub/deeper/b.bin"), "b");
  testsupport::WriteFileBytes(outside.File(QStringLiteral("keep.txt")), "k");
  // The link points to a folder outside the tree. Following it would delete keep.txt.
  ASSERT_TRUE(QFile::link(outside.Path(), root + QStringLiteral("/sub/link")));
  // Read-only files and folders go as well.
  ::chmod(QFile::encodeName(root + QStringLiteral("/a.bin")).constData(), 0444);
  ::chmod(QFile::encodeName(root + QStringLiteral("/sub/deeper")).constData(), 0555);

  // The second argument allows folders to go, the third files. On POSIX the entries of a folder
  // without write permission cannot be removed, so that permission has to be given back first.
  DeleteFolderTree(root, true, true);
  // The root can go only when it is empty, so this also proves that the hidden file and the link
  // itself were removed.
  EXPECT_FALSE(QFileInfo::exists(root));
  EXPECT_TRUE(QFileInfo::exists(outside.File(QStringLiteral("keep.txt"))));

  // A link in the folder's own place is not entered either.
  const QString planted = dir.File(QStringLiteral("planted"));
  ASSERT_TRUE(QFile::link(outside.Path(), planted));
  // Here the link is the starting folder, so the check for links must cover the argument and not
  // just the entries found below it.
  DeleteFolderTree(planted, true, true);
  EXPECT_TRUE(QFileInfo::exists(outside.File(QStringLiteral("keep.txt"))));
}

TEST(DeleteFolderTree, FlagsDecideWhatGoes) {
  testsupport::TempDir dir;
  const QString root = dir.File(QStringLiteral("t"));
  ASSERT_TRUE(CreateFolderPath(root + QStringLiteral("/sub")));
  testsupport::WriteFileBytes(root + QStringLiteral("/a"), "a");
  testsupport::WriteFileBytes(root + QStringLiteral("/sub/b"), "b");

  DeleteFolderTree(root, false, true);  // files only: the subfolder keeps the folder alive
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a")));
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/sub/b")));

  DeleteFolderTree(root, true, false);  // folders only: the file in sub keeps both
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/sub/b")));
  // With both flags set, the file in sub goes first, which empties sub and then the root.
  DeleteFolderTree(root, true, true);
  EXPECT_FALSE(QFileInfo::exists(root));
}

TEST(DeleteFolderTree, EntriesThatAreNoPlainFilesStayAndKeepTheFolder) {
  testsupport::TempDir dir;
  const QString root = dir.File(QStringLiteral("t"));
  ASSERT_TRUE(CreateFolderPath(root));
  testsupport::WriteFileBytes(root + QStringLiteral("/a"), "a");
  // A named pipe is neither a plain file nor a folder, so neither flag covers it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(root + QStringLiteral("/pipe")).constData(), 0600), 0);
  // The file goes, but the pipe keeps the folder from being empty. The call raises nothing about
  // what it leaves behind.
  DeleteFolderTree(root, true, true);
  EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a")));
  EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/pipe")));
}

TEST(ClearReadOnly, GivesBackTheOwnersWritePermissionOnly) {
  testsupport::TempDir dir;
  const QString file = dir.File(QStringLiteral("f"));
  testsupport::WriteFileBytes(file, "x");
  ::chmod(QFile::encodeName(file).constData(), 0444);
  ClearReadOnly(file);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
  // 0444 plus the owner's write bit 0200 gives 0644; group and others stay read-only.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ClearReadOnly(dir.File(QStringLiteral("missing")));  // nothing to do, nothing raised
}

TEST(FileVersion, OnlyTheRunningProgramCarriesTheCompiledVersion) {
  // Filler values, so that untouched elements would not match the version.
  DWORD version[2] = {0xDEAD, 0xBEEF};
  const QString self = QCoreApplication::applicationFilePath();
  ASSERT_EQ(GetFileVersion(self, version), S_OK);
  // The patch number is in the high half of the first element, major and minor share the second.
  // Version 2.5.7 would give 0x00070000 and 0x00020005.
  EXPECT_EQ(version[0], (DWORD{VOZIV_VERSION_PATCH} << 16) | 0u);
  EXPECT_EQ(version[1], (DWORD{VOZIV_VERSION_MAJOR} << 16) | DWORD{VOZIV_VERSION_MINOR});
  // The pointer refers to the string's own buffer, so self has to stay alive during the call.
  EXPECT_EQ(GetFileVersionFromPath(reinterpret_cast<const char16_t*>(self.utf16()), version), S_OK);

  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir.File(QStringLiteral("plain")), "x");
  // An existing file that is not the running program fails with the same code as a missing one.
  EXPECT_EQ(GetFileVersion(dir.File(QStringLiteral("plain")), version), E_FAIL);
  EXPECT_EQ(GetFileVersion(dir.File(QStringLiteral("missing")), version), E_FAIL);
  EXPECT_EQ(GetFileVersionFromPath(nullptr, version), E_INVALIDARG);
  // Null arguments get a code of their own, so a caller's mistake can be told from a file without
  // a version.
  EXPECT_EQ(GetFileVersion(self, nullptr), E_INVALIDARG);
}

// --- Numbers ----------------------------------------------------------------------------------------------

class DecimalComma : public testing::Test {
 protected:
  void SetUp() override {
    // Saved for TearDown, which restores it even when a test changes the separator again or fails
    // halfway.
    FSaved = FormatSettings().DecimalSeparator;
    FormatSettings().DecimalSeparator = u',';
  }
  void TearDown() override { FormatSettings().DecimalSeparator = FSaved; }
  QChar FSaved;
};

TEST_F(DecimalComma, StrToFloatLooseTakesAnySeparator) {
  EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("3,5")), 3.5);
  EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("3'5")), 3.5);
  EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral(" 3.5 ")), 3.5);
  EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("-0.25")), -0.25);
  // Blank text and a lone sign count as 0, where other unreadable text raises an error.
  for (const char* zero : {"", "  ", "-", "+", " - "}) EXPECT_EQ(StrToFloatLoose(QString::fromUtf8(zero)), 0.0) << zero;
  EXPECT_THROW(StrToFloatLoose(QStringLiteral("abc")), EConvertError);
  // With two separators the text is no number: thousands separators are not supported.
  EXPECT_THROW(StrToFloatLoose(QStringLiteral("1.234,5")), EConvertError);
  // The comma has to work as well when it is not the configured separator.
  FormatSettings().DecimalSeparator = u'.';
  EXPECT_DOUBLE_EQ(StrToFloatLoose(QStringLiteral("3,5")), 3.5);
}

TEST(HexNumbers, DigitsHexToIntAndHexOrDec) {
  const char* digits = "0123456789ABCDEFabcdef";
  const int values[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  // The string and the table run in step over 22 digits, and the loop ends at the string's
  // terminating zero.
  for (int i = 0; digits[i] != 0; ++i) EXPECT_EQ(HexDigitValue(QChar(digits[i])), values[i]) << digits[i];
  // Other characters also give 0, so the result alone does not tell "0" from an invalid character.
  for (char16_t other : {u'g', u'G', u' ', u'$', u'é'}) EXPECT_EQ(HexDigitValue(QChar(other)), 0);

  // The second argument is the starting position, counted from 1. Here 2 skips the dollar sign: 1
  // * 16 + 15 = 31.
  EXPECT_EQ(HexToInt(QStringLiteral("$1f"), 2), 31);
  EXPECT_EQ(HexToInt(QStringLiteral("1g"), 1), 16);  // a non-digit counts as 0
  // Eight F digits set all 32 bits, which read as a signed number is -1.
  EXPECT_EQ(HexToInt(QStringLiteral("FFFFFFFF"), 1), -1);
  EXPECT_EQ(HexToInt(QStringLiteral("123456789"), 1), 0x23456789);  // wraps at 32 bits
  // Position 3 lies past the end of a two-character text, so no digit is read.
  EXPECT_EQ(HexToInt(QStringLiteral("ab"), 3), 0);

  // A leading dollar sign selects hexadecimal; without it the text is read as decimal.
  EXPECT_EQ(StrToIntHexOrDec(QStringLiteral("$1f")), 31);
  EXPECT_EQ(StrToIntHexOrDec(QStringLiteral("  ")), 0);
  EXPECT_EQ(StrToIntHexOrDec(QStringLiteral(" -42 ")), -42);
  EXPECT_EQ(StrToIntHexOrDec(QStringLiteral("$")), 0);
  // Decimal text is strict, unlike HexToInt, which lets a bad digit pass as 0.
  EXPECT_THROW(StrToIntHexOrDec(QStringLiteral("12a")), EConvertError);
}

TEST(DefaultTexts, StartValuesAndReplacement) {
  EXPECT_EQ(DefaultFontFace(), QStringLiteral("Verdana"));
  EXPECT_TRUE(DefaultLabelText().isEmpty());
  SetDefaultFontFace(QStringLiteral("Arial"));
  EXPECT_EQ(DefaultFontFace(), QStringLiteral("Arial"));
  // Puts the start value back, since the face is shared with the tests that run later in this
  // process.
  SetDefaultFontFace(QStringLiteral("Verdana"));
  EXPECT_EQ(PathSeparator(), QStringLiteral("/"));
}

}  // namespace
