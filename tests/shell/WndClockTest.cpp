// The clock and its settings dialog on the program's own skin, with the time of day set by the test and the
// timers on the window layer's manual clock; the alarm's sound calls are recorded.
#include "shell/WndClock.h"

#include "ReaderToolsSupport.h"
#include "ShellTestSupport.h"

#include "common/Background.h"
#include "common/Utils.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlEdit.h"
#include "page/CtrlStyles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win32/WindowQt.h"
#include "platform/winmm/PlaySound.h"
#include "shell/BookSettings.h"
#include "shell/ModalDialog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <vector>

namespace {

using readertest::CentreOf;

struct Played {
  QString file;
  DWORD flags;
};
// Filled by the recorder that SetUp installs. The alarm test empties it again before each of its
// cases, because it counts the entries.
std::vector<Played> gPlayed;

// The clock works on program-wide state: settings, time format, countdown, time source and timer
// clock. SetUp saves or resets these and TearDown puts them back, so that one test does not leak
// into the next. The skin is built once for the whole suite.
class ClockTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { skin = new readertest::TReaderSkin; }
  static void TearDownTestSuite() {
    delete skin;
    skin = nullptr;
  }
  void SetUp() override {
    SetManualTimerClock(true);
    // The 40 seconds matter: they show that a countdown starts at the whole minute, while the
    // remaining time is counted from the exact moment.
    SetTimeOfDay(10, 15, 40);
    ClockCountdown() = TClockCountdown{};
    savedSettings = BookSettings();
    savedFormat = TimeFormatSettings();
    // Fixed so that expected texts such as "11:45" do not depend on the regional settings of the
    // machine.
    TimeFormatSettings().ShortTimeFormat = QStringLiteral("h:nn");
    gPlayed.clear();
    SetPlaySoundRecorder([](const QString& file, DWORD flags) {
      gPlayed.push_back({file, flags});
      return TRUE;
    });
  }
  void TearDown() override {
    // The clock goes first, because closing it writes its place and view into BookSettings; the
    // saved settings are restored only afterwards.
    if (TWndClock* clock = OpenClock()) clock->DestroyHandle();
    FlushDestroyedWindows();
    QFile::remove(ExpandExeRelativePath(QStringLiteral("Alarm.wav")));
    SetPlaySoundRecorder(nullptr);
    TimeFormatSettings() = savedFormat;
    BookSettings() = savedSettings;
    ClockCountdown() = TClockCountdown{};
    SetNowFunction(nullptr);
    SetManualTimerClock(false);
  }
  // A TDateTime counts days, with the time of day as the fraction: 10:15:40 is 36940 of 86400
  // seconds, about 0.4276 past day 45000. The value is captured, so the time stands still until
  // the next call, even when AdvanceTimerClock fires timers.
  static void SetTimeOfDay(int h, int m, int s) {
    const TDateTime now = 45000.0 + EncodeTime(h, m, s, 0);
    SetNowFunction([now] { return now; });
  }
  // ToggleClock closes a clock that is already open, so this may be called only while there is
  // none.
  static TWndClock* Open() {
    ToggleClock(nullptr);
    return OpenClock();
  }
  // The settings dialog of the open clock, run from its change button; the step runs while it shows.
  static void Change(TWndClock* clock, std::function<void(TWndEditClock*)> step) {
    // Queued before the command is dispatched, since DispatchCommand below returns only when the
    // dialog has ended.
    readertest::WhenLoopRuns([step] {
      TWndEditClock* dialog = readertest::OpenWindow<TWndEditClock>();
      ASSERT_NE(dialog, nullptr);
      // Taken before the step runs: the step may end the dialog, and afterwards only the handle
      // may be asked about, not the object.
      const HWND h = dialog->GetHandle();
      step(dialog);
      readertest::WhenLoopRuns([h] {  // whatever the step did not end, Escape ends
        if (IsWindow(h) && IsWindowVisible(h)) readertest::PostKey(h, Qt::Key_Escape);
      });
    });
    clock->DispatchCommand(new TActionBase(clock, 100));
  }
  // The field is emptied first so that the digits do not mix with the proposed time. The edit
  // supplies the colon itself: "1145" becomes "11:45".
  static void TypeTime(TWndEditClock* dialog, const QString& digits) {
    dialog->TimeEdit()->SetText(QString());
    readertest::Type(dialog->GetHandle(), digits);
  }

  static inline readertest::TReaderSkin* skin = nullptr;
  TBookSettings savedSettings;
  TTimeFormatSettings savedFormat;
};

TEST_F(ClockTest, CountdownSetAtTenFifteenShowsElapsedAndRemainingAtOnce) {
  TWndClock* clock = Open();
  ASSERT_NE(clock, nullptr);
  Change(clock, [](TWndEditClock* dialog) {
    EXPECT_FALSE(dialog->StopButton()->Visible());  // no countdown runs
    TypeTime(dialog, QStringLiteral("1145"));
    EXPECT_EQ(dialog->TimeEdit()->GetText(), QStringLiteral("11:45"));
    EXPECT_TRUE(dialog->AcceptButton()->Enabled());
    readertest::PostClick(dialog->GetHandle(), CentreOf(dialog->AcceptButton()));
  });
  const TClockCountdown& countdown = ClockCountdown();
  ASSERT_TRUE(countdown.Running);
  // The tolerance is in days; 1e-9 of a day is less than a tenth of a millisecond.
  EXPECT_NEAR(countdown.Start, EncodeTime(10, 15, 0, 0), 1e-9);  // from the whole minute
  EXPECT_NEAR(countdown.Finish, EncodeTime(11, 45, 0, 0), 1e-9);
  clock->Invalidate(true);
  EXPECT_EQ(clock->ElapsedText(), QStringLiteral("00:00"));
  // From 10:15:40 to 11:45:00 is 1:29:20, and the seconds are cut off, not rounded. The 40 seconds
  // elapsed likewise show as 00:00.
  EXPECT_EQ(clock->RemainingText(), QStringLiteral("01:29"));
  // A minute later, by the clock's own second timer.
  SetTimeOfDay(10, 16, 41);
  // Moves the timers only; the time of day was set separately above. At 10:16:41, 1:41 has elapsed
  // and 1:28:19 remains.
  AdvanceTimerClock(1000);
  EXPECT_EQ(clock->ElapsedText(), QStringLiteral("00:01"));
  EXPECT_EQ(clock->RemainingText(), QStringLiteral("01:28"));
}

TEST_F(ClockTest, SettingsAcceptOnlyALaterTimeAndStopEndsARunningCountdown) {
  struct Case {
    const char* typed;
    bool accepted;
  };
  // It is 10:15:40. 09:30 is refused rather than taken as tomorrow's, 10:15 is already past, 24:60
  // is no time and "1" is incomplete.
  const Case cases[] = {{"1030", true},  {"0930", false}, {"1015", false},
                        {"2359", true}, {"2460", false}, {"1", false}};
  {
    // Shown without a modal loop, so the test can type and check in straight-line code. The style
    // is applied by hand because no clock opens the dialog here.
    TModalDialog<TWndEditClock> dialog(new TWndEditClock);
    dialog->ApplyStyle(StyleList->InputDialog.get());
    dialog->Show(true);
    for (const Case& c : cases) {
      TypeTime(dialog.Get(), QString::fromUtf8(c.typed));
      EXPECT_EQ(dialog->AcceptButton()->Enabled(), c.accepted) << c.typed;
    }
    // A text that is no time raises the language's text.
    TypeTime(dialog.Get(), QStringLiteral("1"));
    try {
      dialog->GetFinishTime();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), GetLanguageText(QStringLiteral("ClockTimeError")));
    }
  }

  TWndClock* clock = Open();
  // Written directly, without the dialog, so the start can lie before the present time.
  ClockCountdown() = TClockCountdown{true, EncodeTime(10, 0, 0, 0), EncodeTime(11, 0, 0, 0)};
  Change(clock, [](TWndEditClock* editor) {
    EXPECT_TRUE(editor->StopButton()->Visible());
    EXPECT_EQ(editor->TimeEdit()->GetText(), QStringLiteral("11:00"));  // the running finish time
    readertest::PostClick(editor->GetHandle(), CentreOf(editor->StopButton()));
  });
  EXPECT_FALSE(ClockCountdown().Running);
  EXPECT_TRUE(clock->ElapsedText().isEmpty());
  EXPECT_TRUE(clock->RemainingText().isEmpty());
}

TEST_F(ClockTest, HourHandPointsAtTheHourInTheArrowColour) {
  const auto skinArrow = StyleList->ClockWindow->ArrowColor;
  StyleList->ClockWindow->ArrowColor = 0x0000FF;  // red
  // Offsets are in pixels with y growing downwards, so at 6 the hand's tip is at (0, 18). Twelve
  // is not tried, because the other two hands point there as well.
  struct Case {
    int hour;
    int dx, dy;      // from the dial's centre, near the hour hand's tip
    int freeX, freeY;  // where no hand points at that full hour (the minute and second hands point up)
  };
  for (const Case& c : {Case{3, 18, 0, -18, 0}, Case{6, 0, 18, 18, 0}, Case{9, -18, 0, 0, 18}}) {
    SetTimeOfDay(c.hour, 0, 0);
    TWndClock* clock = Open();
    clock->Invalidate(true);
    const QImage* picture = LayeredPictureOfWindow(clock->GetHandle());
    ASSERT_NE(picture, nullptr);
    const auto cx = static_cast<int>(clock->DialCentre().X);
    const auto cy = static_cast<int>(clock->DialCentre().Y);
    const QRgb tip = picture->pixel(cx + c.dx, cy + c.dy);
    // Limits instead of an exact red leave room for smoothed edges blending with the dial.
    EXPECT_GT(qRed(tip), 200) << c.hour;
    EXPECT_LT(qGreen(tip), 60) << c.hour;
    const QRgb empty = picture->pixel(cx + c.freeX, cy + c.freeY);
    EXPECT_FALSE(qRed(empty) > 200 && qGreen(empty) < 60) << c.hour;
    ToggleClock(nullptr);  // closes it
    // The closing must be complete before the next round, or Open would find the old clock still
    // there.
    PumpMessages(false);
  }
  StyleList->ClockWindow->ArrowColor = skinArrow;
}

TEST_F(ClockTest, CompactViewKeepsTheRightEdgeAndTheDesktopHoldsTheClock) {
  TWndClock* clock = Open();
  const int right = clock->Left() + clock->Width();
  // Command 102 switches between the full and the compact view.
  clock->DispatchCommand(new TActionBase(clock, 102));
  EXPECT_TRUE(clock->Compact());
  EXPECT_EQ(clock->Width(), StyleList->ClockMinim->Size.cx);
  EXPECT_EQ(clock->Left() + clock->Width(), right);
  EXPECT_FALSE(clock->ChangeButton()->Visible());
  clock->DispatchCommand(new TActionBase(clock, 102));
  EXPECT_EQ(clock->Left() + clock->Width(), right);
  EXPECT_TRUE(clock->ChangeButton()->Visible());
  ToggleClock(nullptr);
  PumpMessages(false);

  // Placed by the settings near the right edge in the compact view, it is pulled back when it widens.
  const int sw = GetSystemMetrics(SM_CXSCREEN);
  // Set while no clock is open, since the clock takes its place and view from the settings when it
  // opens.
  BookSettings().ClockM = true;
  BookSettings().ClockX = sw - 50;
  BookSettings().ClockY = 100;
  clock = Open();
  EXPECT_TRUE(clock->Compact());
  EXPECT_EQ(clock->Left(), sw - 50);
  clock->DispatchCommand(new TActionBase(clock, 102));
  // Keeping the right edge would leave part of the wider window off the screen, so the left edge
  // is moved to the screen width less the full width.
  EXPECT_EQ(clock->Left(), sw - StyleList->ClockWindow->Size.cx);
  EXPECT_EQ(clock->Top(), 100);
}

TEST_F(ClockTest, AlarmPlaysOnceWhenAskedForAndPresent) {
  struct Case {
    bool playTimeOut, file;
    size_t played;
  };
  // The alarm needs both the setting and the file; the last two cases take away one each.
  for (const Case& c : {Case{true, true, 1}, Case{false, true, 0}, Case{true, false, 0}}) {
    gPlayed.clear();
    const QString alarm = ExpandExeRelativePath(QStringLiteral("Alarm.wav"));
    if (c.file) {
      QFile file(alarm);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      // The content does not matter here, only that the file exists.
      file.write("RIFF");
    } else {
      QFile::remove(alarm);
    }
    BookSettings().PlayTimeOut = c.playTimeOut;
    SetTimeOfDay(10, 29, 0);
    ClockCountdown() = TClockCountdown{true, EncodeTime(10, 0, 0, 0), EncodeTime(10, 30, 0, 0)};
    TWndClock* clock = Open();
    EXPECT_EQ(clock->RemainingText(), QStringLiteral("00:01"));
    SetTimeOfDay(10, 30, 0);
    // The tick falls exactly on the finish time, which already counts as reached.
    AdvanceTimerClock(1000);
    EXPECT_FALSE(ClockCountdown().Running) << c.playTimeOut << c.file;
    // Three more seconds of ticks would show up a second alarm, since the recorded calls are
    // counted only afterwards.
    AdvanceTimerClock(3000);
    ASSERT_EQ(gPlayed.size(), c.played) << c.playTimeOut << c.file;
    if (c.played > 0) {
      EXPECT_EQ(gPlayed[0].file, alarm);
      EXPECT_EQ(gPlayed[0].flags, SND_ASYNC | SND_FILENAME);
    }
    ToggleClock(nullptr);
    PumpMessages(false);
  }
}

TEST_F(ClockTest, CountdownOutlivesTheClockAndCountsFromMidnight) {
  SetTimeOfDay(0, 0, 30);
  TWndClock* clock = Open();
  Change(clock, [](TWndEditClock* dialog) {
    TypeTime(dialog, QStringLiteral("0010"));
    readertest::PostKey(dialog->GetHandle(), Qt::Key_Return, QStringLiteral("\r"));
  });
  ASSERT_TRUE(ClockCountdown().Running);
  // A start of 0.0 is a real time, midnight, so only Running may tell whether a countdown exists.
  EXPECT_EQ(ClockCountdown().Start, 0.0);  // set in the first minute of the day
  clock->Invalidate(true);
  EXPECT_EQ(clock->ElapsedText(), QStringLiteral("00:00"));
  // From 0:00:30 to 0:10:00 is 9:30, shown without its seconds.
  EXPECT_EQ(clock->RemainingText(), QStringLiteral("00:09"));

  // Command 101 closes the clock window; the countdown is kept outside it and runs on.
  clock->DispatchCommand(new TActionBase(clock, 101));
  PumpMessages(false);
  EXPECT_EQ(OpenClock(), nullptr);
  EXPECT_TRUE(ClockCountdown().Running);
  SetTimeOfDay(0, 5, 0);
  clock = Open();
  EXPECT_EQ(clock->ElapsedText(), QStringLiteral("00:05"));
  EXPECT_EQ(clock->RemainingText(), QStringLiteral("00:05"));
}

TEST_F(ClockTest, ClosingWritesThePlaceAndTheView) {
  TWndClock* clock = Open();
  clock->DispatchCommand(new TActionBase(clock, 102));
  // Placed after the view is switched, because switching keeps the right edge and so moves the
  // left one.
  clock->SetBounds(123, 77, clock->Width(), clock->Height());
  ToggleClock(nullptr);  // a second 106 closes it
  PumpMessages(false);
  EXPECT_EQ(OpenClock(), nullptr);
  EXPECT_EQ(BookSettings().ClockX, 123);
  EXPECT_EQ(BookSettings().ClockY, 77);
  EXPECT_TRUE(BookSettings().ClockM);
  // Reopened there, in that view.
  clock = Open();
  EXPECT_EQ(clock->Left(), 123);
  EXPECT_EQ(clock->Top(), 77);
  EXPECT_TRUE(clock->Compact());
}

}  // namespace
