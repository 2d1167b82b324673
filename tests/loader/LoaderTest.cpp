// The loader: its settings, splash form, launch and wait, pause, machine checks and installers.
#include "LoaderSupport.h"
#include "TestSupport.h"

#include "common/ConfigFile.h"
#include "common/ResStrings.h"
#include "common/Utils.h"
#include "loader/FormMain.h"
#include "loader/Launch.h"
#include "loader/LoaderSettings.h"
#include "loader/MachineChecks.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <utility>

using namespace loadertest;

namespace {

// Milliseconds on the manual timer clock, which the tests advance themselves, so a wait of this
// length takes hardly any real time.
constexpr int kWait = 5000;

class LoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gShown.clear();
    gAnswer = IDNO;
    SetMessageBoxProc(&AnswerBox);
    SetManualTimerClock(true);
    QDir().mkpath(FLoader);
    // No program is created at this path; it only fixes the folder and the base name from which
    // names such as kestrun.bmp are made.
    SetLoaderPath(FLoader + QStringLiteral("/kestrun"));
    LoaderSettings() = TLoaderSettings();
    Application()->ClearTerminated();
  }

  void TearDown() override {
    // The form was a local of the test body and is already gone here, so the application must not
    // keep its address.
    Application()->SetMainForm(nullptr);
    Application()->ClearTerminated();
    SetManualTimerClock(false);
    SetMessageBoxProc(nullptr);
  }

  QString ConfigPath() const { return FLoader + QStringLiteral("/kestrun.cfg"); }

  void WriteConfig(const std::vector<std::pair<QString, QString>>& keys) {
    TConfigFile config;
    // Each pair becomes one key=value entry. TConfigFile adds the header and the packing, which
    // two tests then overwrite at fixed byte offsets.
    for (const auto& [key, value] : keys) config.Add(key + u'=' + value);
    config.SaveConfig(ConfigPath());
  }

  // Runs the splash form as the program does: shown as the main form, the message loop until the launch
  // is over. The script's steps are posted after the launch, so they run while the loader waits.
  void RunForm(TFormMain& form, TStepScript* script = nullptr) {
    Application()->SetMainForm(&form);
    form.Show();
    if (script != nullptr) script->Start();
    // A wait that never ends on its own is ended by this, and the test fails on what it sees.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { Application()->Terminate(); });
    // Twenty seconds of real time: a QTimer does not follow the manual clock, so this fires even
    // if nobody advances it. As a local it is dropped when Run returns earlier.
    guard.start(20000);
    Application()->Run();
  }

  // Ends a stand-in that sleeps and reaps it; true when it was still running.
  static bool EndStandIn(int pid) {
    // A report that was not read has Pid 0, and kill with 0 or a negative number would signal a
    // whole process group, the test's own included.
    if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return false;
    int status = 0;
    // A child that has exited but is not yet reaped still accepts a signal, so kill succeeding
    // proves little. Only a status saying that a signal ended it shows that it was running.
    return ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status);
  }

  // Declared first because the paths and variables below are built from it, and members are
  // initialised in this order; it is also destroyed last.
  testsupport::TempDir FDir;
  const QString FLoader = FDir.File(QStringLiteral("carpeta del cargador"));
  const QString FReport = FDir.File(QStringLiteral("report"));
  testsupport::EnvVar FReportVar{"STANDIN_REPORT", FReport};
  testsupport::EnvVar FMarker{"STANDIN_MARKER", "marca 42"};
  testsupport::EnvVar FMode{"STANDIN_MODE", "exit"};
};

// ---- Settings ------------------------------------------------------------------------------------------

TEST_F(LoaderTest, SettingsComeFromTheFileOverTheDefaults) {
  struct Case {
    const char* name;
    std::vector<std::pair<QString, QString>> keys;
    std::function<void(TLoaderSettings&)> expect;  // applied to the defaults
  };
  // The rows cover number forms ("$B0002" is hexadecimal, 720898), a flag given as 7 that must
  // read as true, a key the loader does not know, and an empty number that must count as absent
  // without a box.
  const std::vector<Case> cases = {
      {"no keys", {}, [](TLoaderSettings&) {}},
      {"decimal and $ integers",
       {{"SleepTime", "2500"}, {"MinFlashVersion", "$B0002"}},
       [](TLoaderSettings& s) {
         s.SleepTime = 2500;
         s.MinFlashVersion = 0xB0002;
       }},
      {"booleans 1, 0 and 7",
       {{"TestVrml", "1"}, {"ExecApplication", "0"}, {"TestWinVersion", "7"}, {"TestMediaPlayer", "0"}},
       [](TLoaderSettings& s) {
         s.TestVrml = true;
         s.ExecApplication = false;
         s.TestWinVersion = true;
         s.TestMediaPlayer = false;
       }},
      {"texts, other keys ignored",
       {{"Title", "Mi libro"}, {"FileApplication", "bin\\visor"}, {"FileMediaPlayer", "/opt/instalar"},
        {"Otra", "x"}},
       [](TLoaderSettings& s) {
         s.Title = QStringLiteral("Mi libro");
         s.FileApplication = QStringLiteral("bin\\visor");
         s.FileMediaPlayer = QStringLiteral("/opt/instalar");
       }},
      {"an empty number keeps its default", {{"SleepTime", ""}, {"TestFlashPlayer", "0"}},
       [](TLoaderSettings& s) { s.TestFlashPlayer = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig(c.keys);
    const QByteArray bytes = testsupport::ReadFileBytes(ConfigPath());
    // With no keys in the file, SleepTime has to come back as 15000 and not as this 1, so loading
    // must start from the defaults and not from the current values.
    LoaderSettings().SleepTime = 1;  // a value from before the load goes
    LoadLoaderSettings();
    // The expectation starts from the defaults and takes only the case's own edits, so a key that
    // lands in the wrong field shows up as a second difference.
    TLoaderSettings expected;
    c.expect(expected);
    const TLoaderSettings& s = LoaderSettings();
    EXPECT_EQ(s.Title, expected.Title);
    EXPECT_EQ(s.SleepTime, expected.SleepTime);
    EXPECT_EQ(s.ExecApplication, expected.ExecApplication);
    EXPECT_EQ(s.TestWinVersion, expected.TestWinVersion);
    EXPECT_EQ(s.TestFlashPlayer, expected.TestFlashPlayer);
    EXPECT_EQ(s.TestMediaPlayer, expected.TestMediaPlayer);
    EXPECT_EQ(s.TestVrml, expected.TestVrml);
    EXPECT_EQ(s.FileApplication, expected.FileApplication);
    EXPECT_EQ(s.FileFlashPlayer, expected.FileFlashPlayer);
    EXPECT_EQ(s.FileMediaPlayer, expected.FileMediaPlayer);
    EXPECT_EQ(s.FileMediaPlayerXP, expected.FileMediaPlayerXP);
    EXPECT_EQ(s.FileVrml, expected.FileVrml);
    EXPECT_EQ(s.MinFlashVersion, expected.MinFlashVersion);
    EXPECT_TRUE(gShown.empty());
    EXPECT_EQ(testsupport::ReadFileBytes(ConfigPath()), bytes) << "the loader never writes its settings";
  }
}

TEST_F(LoaderTest, DefaultsStayWithoutAFileAndForAFileOfAnUnknownVersion) {
  LoadLoaderSettings();
  EXPECT_EQ(LoaderSettings().SleepTime, 15000);
  EXPECT_EQ(LoaderSettings().FileApplication, QStringLiteral("voziv"));
  EXPECT_TRUE(gShown.empty());

  WriteConfig({{"SleepTime", "300"}, {"Title", "Otro"}});
  QByteArray bytes = testsupport::ReadFileBytes(ConfigPath());
  // Four bytes replace four, so only the version text changes and the rest of the file stays
  // readable.
  bytes.replace(4, 4, "2011");
  testsupport::WriteFileBytes(ConfigPath(), bytes);
  LoadLoaderSettings();
  // The file holds a valid 300 and "Otro"; finding the defaults instead shows that nothing is
  // taken from a file whose version is refused.
  EXPECT_EQ(LoaderSettings().SleepTime, 15000);
  EXPECT_EQ(LoaderSettings().Title, QStringLiteral("Kestrun"));
  ASSERT_EQ(gShown.size(), 1u);
  // Checked by resource number and by wording, so neither a changed table entry nor a different
  // number goes unnoticed.
  EXPECT_EQ(gShown[0].Text, LoadResString(31776));
  EXPECT_EQ(gShown[0].Text, QStringLiteral("Incorrect version of the configuration file."));
  EXPECT_EQ(gShown[0].Caption, QStringLiteral("Error"));
  EXPECT_EQ(testsupport::ReadFileBytes(ConfigPath()), bytes);
}

TEST_F(LoaderTest, ValuesThatAreNoNumbersKeepTheirDefaultsAndAreNamed) {
  WriteConfig({{"SleepTime", "pronto"}, {"TestVrml", "sí"}, {"Title", "Libro"}, {"ExecApplication", "0"}});
  LoadLoaderSettings();
  // A bad value costs only its own key: Title and ExecApplication from the same file still apply.
  // Both bad keys are named in one box rather than in a box each.
  EXPECT_EQ(LoaderSettings().SleepTime, 15000);
  EXPECT_FALSE(LoaderSettings().TestVrml);
  EXPECT_EQ(LoaderSettings().Title, QStringLiteral("Libro"));
  EXPECT_FALSE(LoaderSettings().ExecApplication);
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_TRUE(gShown[0].Text.contains(QStringLiteral("SleepTime, TestVrml"))) << gShown[0].Text.toStdString();
  EXPECT_EQ(gShown[0].Flags, MB_ICONERROR);
}

TEST_F(LoaderTest, ADamagedFileIsReportedAndLeavesTheDefaults) {
  WriteConfig({{"SleepTime", "300"}});
  QByteArray bytes = testsupport::ReadFileBytes(ConfigPath());
  // The first 16 bytes stay, so the version still matches and the failure comes from unpacking. A
  // zlib stream cannot start with 0xFF: its low four bits name the method, and 15 is not the 8
  // that zlib uses. The size does not change.
  bytes.replace(16, bytes.size() - 16, QByteArray(bytes.size() - 16, '\xFF'));  // no zlib stream
  testsupport::WriteFileBytes(ConfigPath(), bytes);
  LoadLoaderSettings();
  EXPECT_EQ(LoaderSettings().SleepTime, 15000);
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].Caption, QStringLiteral("Error"));
}

TEST_F(LoaderTest, PathSettingsAreTakenFromTheLoadersFolder) {
  EXPECT_EQ(LoaderFolder(), FLoader + u'/');
  // Backslashes become slashes and ".." is folded away, so "..\otro" ends up beside the loader's
  // folder as a plain path; a path that is already absolute passes unchanged.
  EXPECT_EQ(ExpandLoaderPath(QStringLiteral("Instalacion\\MPSetup.exe")), FLoader + QStringLiteral("/Instalacion/MPSetup.exe"));
  EXPECT_EQ(ExpandLoaderPath(QStringLiteral("..\\otro")), FDir.File(QStringLiteral("otro")));
  EXPECT_EQ(ExpandLoaderPath(QStringLiteral("/opt/visor")), QStringLiteral("/opt/visor"));
  EXPECT_EQ(LoaderSiblingPath(QStringLiteral(".bmp")), FLoader + QStringLiteral("/kestrun.bmp"));
}

// ---- Splash form ---------------------------------------------------------------------------------------

TEST_F(LoaderTest, TheSplashTakesThePicturesSizeInTheMiddleOfTheScreen) {
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(QColor(20, 120, 200));
  {
    // The inner scope ends the painter before the picture is saved.
    QPainter p(&picture);
    // A red quarter and a single green pixel in the last corner make the picture uneven, so that a
    // shift, a stretch or a cut of even one pixel changes a colour compared below.
    p.fillRect(QRect(0, 0, 150, 100), QColor(230, 40, 30));
    p.fillRect(QRect(299, 199, 1, 1), QColor(10, 250, 10));
  }
  // The file has to exist before the form is built, since the size is already expected right after
  // the constructor.
  ASSERT_TRUE(picture.save(LoaderSiblingPath(QStringLiteral(".bmp")), "BMP"));
  const QRect screen = QGuiApplication::primaryScreen()->geometry();

  TFormMain form(nullptr);
  EXPECT_EQ(form.Width(), 300);
  EXPECT_EQ(form.Height(), 200);
  // On a screen 1920 wide this is (1920 - 300) / 2 = 810.
  EXPECT_EQ(form.Left(), (screen.width() - 300) / 2);
  EXPECT_EQ(form.Top(), (screen.height() - 200) / 2);
  EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::bsNone);
  form.Show();
  const QImage shot = WidgetOfWindow(form.Handle())->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(300, 200));
  // (149,99) is the last red pixel and (150,100) the first blue one past it, so the pair pins the
  // edge; (299,199) is the green corner.
  for (const QPoint at : {QPoint(0, 0), QPoint(149, 99), QPoint(150, 100), QPoint(10, 190), QPoint(299, 199)})
    EXPECT_EQ(shot.pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
}

TEST_F(LoaderTest, WithoutAPictureTheSplashKeepsItsDesignSize) {
  // Set before the form is built, which is expected to take its caption from the application's
  // title.
  Application()->SetTitle(QStringLiteral("Cargador"));
  TFormMain form(nullptr);
  form.Show();
  EXPECT_EQ(form.Width(), 471);
  EXPECT_EQ(form.Height(), 255);
  EXPECT_EQ(form.Caption(), QStringLiteral("Cargador"));
  EXPECT_FALSE(form.Image1->HasPicture());

  // A file that holds no picture is no picture either.
  testsupport::WriteFileBytes(LoaderSiblingPath(QStringLiteral(".bmp")), "BM not a picture");
  // The file is there but cannot be decoded, so finding it is not enough: the form must fall back
  // to the same size as without one.
  TFormMain damaged(nullptr);
  EXPECT_EQ(damaged.Width(), 471);
  EXPECT_EQ(damaged.Height(), 255);
}

TEST_F(LoaderTest, TheFormAnswersEraseAndRestoresOnlyOnTheBareRequest) {
  TFormMain form(nullptr);
  Application()->SetMainForm(&form);
  form.Show();
  const HWND h = form.Handle();
  // An answer of 1 tells the system that the background is dealt with, so it is not erased before
  // the picture is painted.
  EXPECT_EQ(SendMessageW(h, WM_ERASEBKGND, 0, 0), 1);

  form.SetWindowState(TWindowState::wsMinimized);
  // A restore can only be told from an ignored message if the form really is minimized first.
  ASSERT_EQ(form.WindowState(), TWindowState::wsMinimized);
  char byte = 1;
  // Each entry misses the request by one detail: data with a length, a pointer with length 0, and
  // another number with nothing attached. Only the right number with length 0 and a null pointer
  // may restore the form.
  const COPYDATASTRUCT others[] = {{kLoaderRestoreData, 1, &byte}, {kLoaderRestoreData, 0, &byte}, {0xF121, 0, nullptr}};
  for (const COPYDATASTRUCT& data : others) {
    SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    EXPECT_EQ(form.WindowState(), TWindowState::wsMinimized) << data.dwData << " " << data.cbData;
  }
  const COPYDATASTRUCT restore{kLoaderRestoreData, 0, nullptr};
  SendMessageW(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&restore));
  EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
}

// ---- Launch and wait -----------------------------------------------------------------------------------

TEST_F(LoaderTest, TheProgramStartsAloneInItsFolderAndAnEndEndsTheWaitAtOnce) {
  // Blanks in both folder and name show that the path is passed on whole: split at blanks, it
  // would reach the program as several arguments.
  const QString program = FDir.File(QStringLiteral("carpeta con blancos/el visor"));
  CopyStandIn(program);
  // A descriptor this process leaves open to programs it starts.
  const int inherited = ::open("/dev/null", O_RDONLY);
  // Opened without O_CLOEXEC, the descriptor would survive into a started program unless the
  // launcher closes it. Being 3 or more sets it apart from the standard streams, which the program
  // may keep.
  ASSERT_GE(inherited, 3);
  // Should the program's end go unseen, the wait would end only by its time.
  QTimer guard;
  guard.setSingleShot(true);
  // Moves the manual clock past the wait instead of ending the application, so RunAndWait returns
  // by its time and the check of the end reason fails instead of the test hanging.
  QObject::connect(&guard, &QTimer::timeout, [] { AdvanceTimerClock(kWait); });
  guard.start(20000);

  const DWORD start = GetTickCount();
  TWaitEnd end = TWaitEnd::NotWaited;
  EXPECT_TRUE(RunAndWait(program, kWait, &end));
  ::close(inherited);
  EXPECT_EQ(end, TWaitEnd::ProcessEnded);
  // No tick has passed on the manual clock, so the wait was ended by the program's exit and not by
  // its time.
  EXPECT_EQ(GetTickCount(), start);
  EXPECT_TRUE(gShown.empty());

  const TStandInReport report = ReadStandInReport(FReport);
  ASSERT_TRUE(report.Read);
  EXPECT_EQ(report.Args, QStringList{program});
  EXPECT_EQ(report.Cwd, FDir.File(QStringLiteral("carpeta con blancos")));
  for (int fd : report.Fds) EXPECT_LT(fd, 3) << "descriptor " << fd << " reached the program";
  EXPECT_EQ(report.Marker, QStringLiteral("marca 42"));
  // Reaped by the loader: no child is left to wait for.
  EXPECT_EQ(::waitpid(report.Pid, nullptr, WNOHANG), -1);
}

TEST_F(LoaderTest, ProgramsThatCannotStartGiveFalseAndABox) {
  const QString folder = FDir.File(QStringLiteral("carpeta con blancos"));
  // Without a single execute bit even root cannot run a file, so this case holds whichever user
  // runs the tests.
  CopyStandIn(folder + QStringLiteral("/sin permiso"), 0644);
  // A folder exists under that name, yet the expected text is the one for a missing file: only a
  // file counts as found.
  QDir().mkpath(folder + QStringLiteral("/una carpeta"));
  struct Case {
    QString path;
    QString text;  // the whole text, or its start followed by the system's reason
    bool exact;
  };
  const Case cases[] = {
      {folder + QStringLiteral("/no está"),
       QStringLiteral("El archivo \"no está\" no aparece en la carpeta \"") + folder + QStringLiteral("/\""), true},
      {folder + QStringLiteral("/una carpeta"),
       QStringLiteral("El archivo \"una carpeta\" no aparece en la carpeta \"") + folder + QStringLiteral("/\""), true},
      {folder + QStringLiteral("/sin permiso"),
       QStringLiteral("No se puede ejecutar el archivo \"") + folder + QStringLiteral("/sin permiso\": "), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    gShown.clear();
    EXPECT_FALSE(RunAndWait(c.path, kWait));
    ASSERT_EQ(gShown.size(), 1u);
    if (c.exact) EXPECT_EQ(gShown[0].Text, c.text);
    else EXPECT_TRUE(gShown[0].Text.startsWith(c.text) && gShown[0].Text.size() > c.text.size()) << gShown[0].Text.toStdString();
    EXPECT_EQ(gShown[0].Caption, QStringLiteral("Error"));
    EXPECT_EQ(gShown[0].Flags, MB_ICONERROR);
  }
  // The copy without permission would have left a report had it run after all.
  EXPECT_FALSE(ReadStandInReport(FReport).Read);
}

TEST_F(LoaderTest, TheViewerPathIsAbsoluteOrFromTheLoadersFolderNotTheCurrentOne) {
  // The current folder gets a "sub dir" too, but no viewer in it, so a relative path resolved from
  // there would end in a box and no report.
  const QString elsewhere = FDir.File(QStringLiteral("en otra parte"));
  QDir().mkpath(elsewhere + QStringLiteral("/sub dir"));
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(elsewhere));
  struct Case {
    QString setting;
    QString program;
  };
  const Case cases[] = {
      {QStringLiteral("sub dir\\el visor"), FLoader + QStringLiteral("/sub dir/el visor")},
      {FDir.File(QStringLiteral("absoluto/el visor")), FDir.File(QStringLiteral("absoluto/el visor"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.toStdString());
    CopyStandIn(c.program);
    // Both cases report to the same file; a leftover from the first would let the second pass
    // without a launch.
    QFile::remove(FReport);
    LoaderSettings().FileApplication = c.setting;
    TFormMain form(nullptr);
    RunForm(form);
    const TStandInReport report = ReadStandInReport(FReport);
    ASSERT_TRUE(report.Read);
    EXPECT_EQ(report.Args, QStringList{c.program});
    EXPECT_TRUE(gShown.empty());
    // The finished run leaves the application terminated, which would end the next form's loop at
    // once.
    Application()->ClearTerminated();
  }
  // The current folder belongs to the whole process, and the one set above disappears with the
  // test's temporary folder.
  QDir::setCurrent(saved);
}

TEST_F(LoaderTest, InputKeepsTheLoaderWaitingAndItEndsWaitAfterTheLastOne) {
  // A viewer that does not exit leaves the clock as the only thing that can end the wait.
  testsupport::EnvVar sleeping("STANDIN_MODE", "sleep");
  const QString program = FLoader + QStringLiteral("/voziv");
  CopyStandIn(program);
  LoaderSettings().SleepTime = kWait;
  TFormMain form(nullptr);
  const DWORD start = GetTickCount();
  std::vector<bool> waiting;
  // Noted at the start of each step, so an entry tells whether the wait survived what the step
  // before it did.
  const auto still = [&waiting] { waiting.push_back(!Application()->Terminated()); };
  TStepScript script;
  script
      .Do([&] {
        still();
        // The move comes after 4000 ms and another 4999 follow, 8999 in all. That is well past the
        // first limit of 5000, so the loader still waits only if the move started the time anew.
        AdvanceTimerClock(kWait - 1000);
        MoveMouseOver(form.Handle(), 10, 10);
        AdvanceTimerClock(kWait - 1);
      })
      .Do([&] {
        still();
        // The picture is a window of its own, so a move over it has to count just like one over
        // the form.
        MoveMouseOver(form.Image1->Handle(), 40, 30);
        AdvanceTimerClock(kWait - 1);
      })
      .Do([&] {
        still();
        // This completes exactly 5000 ms since the last move, and the next entry must be false.
        AdvanceTimerClock(1);
      })
      .Do([&] { still(); });
  RunForm(form, &script);
  PumpMessages(false);  // the last step, after the wait
  EXPECT_EQ(waiting, (std::vector<bool>{true, true, true, false}));
  // 4000 up to the first move, 4999 up to the second and 5000 after it: 13999 ms.
  EXPECT_EQ(GetTickCount() - start, static_cast<DWORD>(kWait - 1000 + kWait - 1 + kWait));

  // The viewer runs on after the loader's wait.
  ASSERT_TRUE(WaitForFile(FReport, 20000));
  // The loader's wait ran on the manual clock and may be over before the viewer has written
  // anything, hence the real wait for the file first.
  const TStandInReport report = ReadStandInReport(FReport);
  ASSERT_TRUE(report.Read);
  EXPECT_EQ(::waitpid(report.Pid, nullptr, WNOHANG), 0) << "still running";
  // Nobody else ends the sleeping viewer, so without this it would outlive the test.
  EXPECT_TRUE(EndStandIn(report.Pid));
}

TEST_F(LoaderTest, WithoutLaunchTheSplashPaintsForSleepTimeAndTheLoaderEnds) {
  LoaderSettings().ExecApplication = false;
  LoaderSettings().SleepTime = kWait;
  // The viewer lies ready at its default path, so a missing report means that it was not started,
  // not that it could not be.
  CopyStandIn(FLoader + QStringLiteral("/voziv"));
  TFormMain form(nullptr);
  int paints = 0;
  // Counts paint events and returns false, so the picture is still painted. Declared after the
  // form, it is destroyed first, and Qt then removes it from the widget it watches.
  struct PaintCounter : QObject {
    int& count;
    explicit PaintCounter(int& c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count;
      return false;
    }
  } counter(paints);
  const DWORD start = GetTickCount();
  std::vector<bool> waiting;
  TStepScript script;
  script
      .Do([&] {
        waiting.push_back(!Application()->Terminated());
        // The picture covers the whole form: it is what paints.
        WidgetOfWindow(form.Image1->Handle())->installEventFilter(&counter);
        // Paints from showing the form must not count, only the one asked for on the next line.
        paints = 0;
        form.Image1->Invalidate();
        AdvanceTimerClock(1000);
        MoveMouseOver(form.Handle(), 5, 5);  // input does not extend a pause
        // Together 4999 ms, one short of the pause. Had the move started it anew, the end would
        // come only at 6000 and the last entry would be true.
        AdvanceTimerClock(kWait - 1001);
      })
      .Until([&] { return paints > 0; })
      .Do([&] {
        waiting.push_back(!Application()->Terminated());
        AdvanceTimerClock(1);
      })
      .Do([&] { waiting.push_back(!Application()->Terminated()); });
  RunForm(form, &script);
  PumpMessages(false);  // the last step, after the pause
  EXPECT_GT(paints, 0);
  EXPECT_EQ(waiting, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(GetTickCount() - start, static_cast<DWORD>(kWait));
  EXPECT_FALSE(ReadStandInReport(FReport).Read) << "the viewer was started";
}

// ---- Machine checks ------------------------------------------------------------------------------------

class FakeMachine : public TStartupMachine {
 public:
  // The defaults describe a machine that passes the checks; each case then sets these three
  // answers itself.
  bool Admin = true;
  bool Supported = true;
  bool Usable = true;
  QStringList Installers;

  bool IsAdministrator() override { return Admin; }
  bool IsSupportedSystem() override { return Supported; }
  bool MediaPlayerUsable() override { return Usable; }
  // Notes the path instead of starting anything, so a case can compare which installers were asked
  // for.
  void RunInstaller(const QString& path) override { Installers.append(path); }
};

TEST_F(LoaderTest, StartupChecksAskInstallOrStop) {
  const QString question = QStringLiteral("Es necesario instalar Windows Media Player");
  const QString noRights = QStringLiteral(
      "Es necesario que el usuario tenga derechos de administrador para poder instalar Windows Media Player.");
  const QString system = QStringLiteral("Esta aplicación sólo puede ejecutarse en Windows 2000, Windows XP");
  const QString installer = FLoader + QStringLiteral("/Instalacion/MPSetup.exe");
  // The answer matters only where a question is shown. The last field is what RunStartupChecks
  // must return: true when the loader may not go on.
  struct Case {
    const char* name;
    bool supported, admin, usable;
    int answer;
    std::function<void(TLoaderSettings&)> settings;
    QStringList boxes;
    QStringList installers;
    bool stop;
  };
  const auto none = [](TLoaderSettings&) {};
  // The refused system also lacks the media player, yet only its own box is expected, so that
  // check comes first and ends the rest. Answering No goes on without installing; answering Yes
  // without administrator rights stops the loader.
  const std::vector<Case> cases = {
      {"all there", true, false, true, IDYES, none, {}, {}, false},
      {"media missing, No", true, true, false, IDNO, none, {question}, {}, false},
      {"media missing, Yes, administrator", true, true, false, IDYES, none, {question}, {installer}, false},
      {"media missing, Yes, no rights", true, false, false, IDYES, none, {question, noRights}, {}, true},
      {"media check off", true, false, false, IDYES, [](TLoaderSettings& s) { s.TestMediaPlayer = false; }, {}, {}, false},
      {"system refused", false, true, false, IDYES, none, {system}, {}, true},
      {"system check off", false, true, true, IDYES, [](TLoaderSettings& s) { s.TestWinVersion = false; }, {}, {}, false},
      {"Flash and VRML on", true, true, true, IDYES,
       [](TLoaderSettings& s) {
         // Both checks are on and the minimum version is as high as a signed 32-bit number goes,
         // yet no box, installer or stop is expected: these settings do not affect the outcome.
         s.TestFlashPlayer = true;
         s.TestVrml = true;
         s.MinFlashVersion = 0x7FFFFFFF;
       },
       {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are global, so a check switched off by one case would stay off in the next.
    LoaderSettings() = TLoaderSettings();
    c.settings(LoaderSettings());
    gShown.clear();
    gAnswer = c.answer;
    FakeMachine machine;
    machine.Supported = c.supported;
    machine.Admin = c.admin;
    machine.Usable = c.usable;
    EXPECT_EQ(RunStartupChecks(machine), c.stop);
    QStringList texts;
    for (const TShownBox& box : gShown) texts.append(box.Text);
    // Compares the order as well: the question has to come before the box about missing rights.
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(machine.Installers, c.installers);
    for (const TShownBox& box : gShown) {
      if (box.Text == question) {
        EXPECT_EQ(box.Caption, QStringLiteral("Actualización"));
        // The MB_YESNO bit is also what makes AnswerBox return the case's answer instead of IDOK.
        EXPECT_EQ(box.Flags, MB_ICONQUESTION | MB_YESNO);
      } else {
        EXPECT_EQ(box.Caption, QStringLiteral("Error"));
        EXPECT_EQ(box.Flags, MB_ICONERROR);
      }
    }
  }
}

TEST_F(LoaderTest, InstallersRunOnlyFromTheLoadersFolderAndWhenSafe) {
  // A proper executable with mode 0755, so its place is the only reason left to refuse it.
  const QString outside = FDir.File(QStringLiteral("fuera/instalar"));
  CopyStandIn(outside);
  const QString inside = FLoader + QStringLiteral("/Instalacion");
  // The mode is set by chmod, which the umask does not trim, so the write bit for others really is
  // there.
  CopyStandIn(inside + QStringLiteral("/escribible"), 0777);
  CopyStandIn(inside + QStringLiteral("/sin permiso"), 0644);
  CopyStandIn(inside + QStringLiteral("/bueno"), 0755);
  // The link itself lies in the right folder while its target does not, so the case is refused
  // only if links are followed before the folder is compared.
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(inside + QStringLiteral("/enlace")).constData()),
            0);
  struct Case {
    QString setting;
    QString reason;  // empty: it runs
  };
  std::vector<Case> cases = {
      {QStringLiteral("..\\fuera\\instalar"), QStringLiteral("no está en la carpeta del programa")},
      {outside, QStringLiteral("no está en la carpeta del programa")},
      {QStringLiteral("Instalacion\\enlace"), QStringLiteral("no está en la carpeta del programa")},
      {QStringLiteral("Instalacion\\escribible"), QStringLiteral("otros usuarios pueden modificarlo")},
      {QStringLiteral("Instalacion\\sin permiso"), QStringLiteral("no tiene permiso de ejecución")},
      {QStringLiteral("Instalacion\\bueno"), QString()},
  };
  // Giving a file to another user normally takes root, so this case is added only when the tests
  // run as root.
  if (::geteuid() == 0) {
    CopyStandIn(inside + QStringLiteral("/de otro"), 0755);
    ASSERT_EQ(::chown(QFile::encodeName(inside + QStringLiteral("/de otro")).constData(), 65534, 65534), 0);
    cases.push_back({QStringLiteral("Instalacion\\de otro"), QStringLiteral("pertenece a otro usuario")});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting.toStdString());
    gShown.clear();
    // A report left by an installer that ran would make a later refusal look like a run.
    QFile::remove(FReport);
    const QString path = ExpandLoaderPath(c.setting);
    RunInstaller(path);
    if (c.reason.isEmpty()) {
      EXPECT_TRUE(gShown.empty());
      EXPECT_TRUE(ReadStandInReport(FReport).Read) << "the installer ran and was waited for";
      continue;
    }
    ASSERT_EQ(gShown.size(), 1u);
    // The box names the full path after expansion, not the setting as written, followed by the one
    // reason that applies.
    EXPECT_EQ(gShown[0].Text, QStringLiteral("No se ejecuta el instalador \"") + path + QStringLiteral("\": ") + c.reason + u'.');
    EXPECT_EQ(gShown[0].Flags, MB_ICONERROR);
    EXPECT_FALSE(ReadStandInReport(FReport).Read) << "a refused installer ran";
  }

  gShown.clear();
  // No file of this name was made, so the answer is the same text as for a missing viewer and not
  // one of the refusals above.
  RunInstaller(ExpandLoaderPath(QStringLiteral("Instalacion\\MPSetup.exe")));
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].Text,
            QStringLiteral("El archivo \"MPSetup.exe\" no aparece en la carpeta \"") + inside + QStringLiteral("/\""));
}

TEST_F(LoaderTest, TheMediaProbeLoadsTheLibrariesOfTheViewersFolder) {
  const QString folder = FDir.File(QStringLiteral("visor"));
  QDir().mkpath(folder);
  EXPECT_FALSE(MediaStackUsable(folder));
  // This library is present under the right name but lacks the function looked for, so finding the
  // file must not be enough.
  ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_DECODER_WITHOUT_EXPORT), folder + QStringLiteral("/libquarnel.so")));
  EXPECT_FALSE(MediaStackUsable(folder));
  // QFile::copy would not replace the first library, and the ASSERT on the next line would fail.
  QFile::remove(folder + QStringLiteral("/libquarnel.so"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_DECODER), folder + QStringLiteral("/libquarnel.so")));
  EXPECT_TRUE(MediaStackUsable(folder));

  // The machine's probe looks in the folder of the viewer's file, links resolved.
  LoaderSettings().FileApplication = QStringLiteral("voziv");
  TStartupMachine machine;
  // The loader's folder has no viewer yet and no library either, so there is nothing to find.
  EXPECT_FALSE(machine.MediaPlayerUsable());
  CopyStandIn(folder + QStringLiteral("/voziv"));
  // The library lies only beside the link's target; looking in the folder of the link itself would
  // still find nothing.
  ASSERT_EQ(::symlink(QFile::encodeName(folder + QStringLiteral("/voziv")).constData(),
                      QFile::encodeName(FLoader + QStringLiteral("/voziv")).constData()),
            0);
  // The same object answered false a moment ago, so the probe has to look again on each call and
  // not keep its first result.
  EXPECT_TRUE(machine.MediaPlayerUsable());
}

}  // namespace
