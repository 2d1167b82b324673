// The audio player: plays counted by MaxCount with and without LoopPlay, the buttons' table, the position
// bar's press and release, the time text, AdjustSize, and its bar painted into a picture (the three slices
// of the skin picture, the plays left, the time).
#include "MediaSupport.h"
#include "MessageBoxSupport.h"
#include "TestSupport.h"

#include "common/FileListItem.h"
#include "common/Utils.h"
#include "media/AudioPlayer.h"
#include "media/WndBasic.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTrackBar.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::TClip;

namespace {

// Answers each key in square brackets, so an expected text such as "[CantPlayAgain]" proves which
// key was looked up, and no translation table has to be loaded first.
class TKeyLanguage : public TLanguageTable {
 public:
  QString GetText(const QString& key) const override { return "[" + key + "]"; }
  void LoadFromQuery(TIBSQL&, const QString&) override {}
};

// The player's background, 100 × 40: red under the left edge (14 px), green in the middle, blue under the
// right edge (42 px).
QImage BandedBackground() {
  QImage picture(100, 40, QImage::Format_ARGB32);
  for (int x = 0; x < 100; ++x) {
    // The widths add up to the picture's: 14 red, 44 green (x from 14 to 57) and 42 blue, as 100 −
    // 42 = 58. The paint test checks the columns on both sides of each boundary, so these numbers
    // and its own must change together.
    const QRgb colour = x < 14 ? qRgb(255, 0, 0) : (x < 58 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
    for (int y = 0; y < 40; ++y) picture.setPixel(x, y, colour);
  }
  return picture;
}

class AudioPlayerTest : public ::testing::Test {
 protected:
  // Several process-wide settings are pointed at members of this fixture: the clock, the skin
  // package and the language table. They are in place before the player is built, and the previous
  // package and table are kept for TearDown to put back.
  void SetUp() override {
    InitControlResources();
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
    testsupport::WriteImagePackage(FFolder.File("skin.dat"), {{QStringLiteral("AudioBackgImage.png"), BandedBackground()}});
    FPackage = std::make_unique<TFileList>(FFolder.File("skin.dat"));
    FOldPackage = SkinPackage;
    SkinPackage = FPackage.get();
    StyleList->ResetDefaults();
    FOldLanguage = LanguageTable;
    LanguageTable = &FLanguage;
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    FPlayer = std::make_unique<TAudioPlayer>();
    FPlayer->Attach(nullptr, nullptr);
    // The path and name are read when the player asks, not when the handler is set, so a test must
    // call UseClip before Play. Each request opens a new stream over the file and raises
    // FStreamsAsked, which shows whether a repeat needed a second stream.
    FPlayer->OnGetStream = [this](TAudioPlayer*, QString& name) -> std::unique_ptr<TStream> {
      ++FStreamsAsked;
      name = FName;
      return std::make_unique<TFileStream>(FPath, fmOpenRead);
    };
    FPlayer->OnChange = [this](TAudioPlayer*) { ++FChanges; };
  }
  // The player goes first, while the clock, the skin and the language table it was given are still
  // there. The globals are then restored before the members they point to are destroyed with the
  // fixture.
  void TearDown() override {
    FPlayer.reset();
    SetMessageBoxProc(nullptr);
    LanguageTable = FOldLanguage;
    SkinPackage = FOldPackage;
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    FlushDestroyedWindows();
    FreeControlResources();
  }

  void UseClip(TClip clip) {
    FPath = testsupport::MediaClip(clip);
    FName = "sound" + testsupport::ClipExtension(clip);
  }

  // Runs the clock and the event loop until the predicate holds (or 20 s of media passed).
  template <typename F>
  bool RunUntil(F done) {
    // 400 steps of 50 ms make the 20 s of media time. Within a step the loop pumps messages up to
    // 20 times with a real 1 ms sleep between, which gives other threads time to react to the
    // moved clock. A predicate that never holds therefore costs at least 8 s of real time.
    for (int step = 0; step < 400 && !done(); ++step) {
      FClock.AdvanceMs(50);
      for (int i = 0; i < 20 && !done(); ++i) {
        PumpMessages(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return done();
  }

  bool Enabled(TCtrlObject* control) { return control->Enabled(); }

  testsupport::TempDir FFolder;
  std::unique_ptr<TFileList> FPackage;
  TFileList* FOldPackage = nullptr;
  TKeyLanguage FLanguage;
  TLanguageTable* FOldLanguage = nullptr;
  TTestMediaClock FClock;
  std::unique_ptr<TAudioPlayer> FPlayer;
  QString FPath;
  QString FName;
  int FStreamsAsked = 0;
  int FChanges = 0;
};

TEST_F(AudioPlayerTest, LoopedPlaysStopAtMaxCountAndTheNextIsRefused) {
  UseClip(TClip::Wav);
  FPlayer->MaxCount = 2;
  FPlayer->LoopPlay = true;
  int ended = 0;
  // With LoopPlay set, the end is told once, after the last permitted play, and not between the
  // two. RunUntil stops at the first notification, by which time the count must already be 2.
  FPlayer->OnNotify = [&](TAudioPlayer*, UINT message) {
    EXPECT_EQ(message, WM_PLAYER_ENDED);
    ++ended;
  };
  ASSERT_TRUE(FPlayer->Play());
  EXPECT_EQ(FPlayer->State(), psPlaying);
  ASSERT_TRUE(RunUntil([&] { return ended > 0; }));
  EXPECT_EQ(FPlayer->PlayCount(), 2);
  EXPECT_EQ(FPlayer->State(), psStopped);
  EXPECT_EQ(FStreamsAsked, 1);  // both plays in a row from one stream
  EXPECT_TRUE(Enabled(FPlayer->PlayButton()));
  EXPECT_FALSE(FPlayer->Play());
  ASSERT_EQ(testsupport::gBoxes.size(), 1u);
  EXPECT_EQ(testsupport::gBoxes[0].text, QStringLiteral("[CantPlayAgain]"));
  EXPECT_EQ(testsupport::gBoxes[0].caption, QStringLiteral("[DialogError]"));
  EXPECT_EQ(testsupport::gBoxes[0].flags & MB_ICONMASK, MB_ICONERROR);
}

TEST_F(AudioPlayerTest, SeparatePlaysAreCountedToo) {
  UseClip(TClip::Wav);
  FPlayer->MaxCount = 2;
  int ended = 0;
  FPlayer->OnNotify = [&](TAudioPlayer*, UINT) { ++ended; };
  // Without LoopPlay each play ends by itself and sends its own notification, so ended follows the
  // loop variable and the count goes 1, 2. The third Play is the one refused.
  for (int play = 1; play <= 2; ++play) {
    ASSERT_TRUE(FPlayer->Play()) << play;
    ASSERT_TRUE(RunUntil([&] { return ended == play; }));
    EXPECT_EQ(FPlayer->PlayCount(), play);
  }
  FPlayer->Close();  // the count outlives the graph
  EXPECT_FALSE(FPlayer->Play());
  EXPECT_EQ(testsupport::gBoxes.size(), 1u);
}

TEST_F(AudioPlayerTest, ButtonTable) {
  UseClip(TClip::Wav);
  // A count limit or NotPause takes away Stop and locks the position bar, while only NotPause
  // takes away Pause as well. A locked bar is still enabled: the lock concerns the mouse, so the
  // two are checked apart.
  struct Case {
    int32_t maxCount;
    bool notPause;
    int state;  // psStopped, psPlaying, psPaused
    bool play, stop, pause, positionEnabled, positionLocked;
  } cases[] = {
      {0, false, psStopped, true, false, false, true, false},
      {0, false, psPlaying, false, true, true, true, false},
      {0, false, psPaused, true, true, true, true, false},
      {0, true, psPlaying, false, false, false, true, true},
      {3, false, psPlaying, false, false, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxCount << " " << c.notPause << " " << c.state);
    // Closing first lets each row start without the graph of the row before, and the new settings
    // are in place before Play. Paused and stopped are both reached from playing, and the state is
    // asserted before the buttons are compared.
    FPlayer->Close();
    FPlayer->MaxCount = c.maxCount;
    FPlayer->NotPause = c.notPause;
    FPlayer->Play();
    if (c.state == psPaused) FPlayer->Pause();
    if (c.state == psStopped) FPlayer->Stop();
    ASSERT_EQ(FPlayer->State(), c.state);
    EXPECT_EQ(Enabled(FPlayer->PlayButton()), c.play);
    EXPECT_EQ(Enabled(FPlayer->StopButton()), c.stop);
    EXPECT_EQ(Enabled(FPlayer->PauseButton()), c.pause);
    EXPECT_EQ(Enabled(FPlayer->PositionBar()), c.positionEnabled);
    EXPECT_EQ(FPlayer->PositionBar()->GetMouseLocked(), c.positionLocked);
    EXPECT_TRUE(Enabled(FPlayer->VolumeBar()));
  }
  // The last row leaves the player playing with Play already disabled, so it is the volume bar,
  // enabled in every row, that shows the whole player being switched off.
  FPlayer->SetEnabled(false);
  EXPECT_FALSE(Enabled(FPlayer->PlayButton()));
  EXPECT_FALSE(Enabled(FPlayer->VolumeBar()));
}

TEST_F(AudioPlayerTest, PositionBarPressPausesAndReleaseResumesOnlyWhatPlayed) {
  UseClip(TClip::Wav);
  ASSERT_TRUE(FPlayer->Play());
  TCtrlTrackBar* bar = FPlayer->PositionBar();
  bar->NotifyChange(tkPress);
  EXPECT_EQ(FPlayer->State(), psPaused);
  // The bar counts in the player's own time units of 100 ns: 12000000 is 1.2 s. The drag must move
  // the player there although the press has just paused it.
  bar->SetPosition(12000000);
  bar->NotifyChange(tkDrag);
  EXPECT_EQ(FPlayer->Position(), 12000000);
  bar->NotifyChange(tkRelease);
  EXPECT_EQ(FPlayer->State(), psPlaying);
  // The player is now paused before the press, so the release has nothing to resume. Starting it
  // on every release would pass the first half of this test and fail here.
  FPlayer->Pause();
  bar->NotifyChange(tkPress);
  bar->NotifyChange(tkRelease);
  EXPECT_EQ(FPlayer->State(), psPaused);
  // The volume bar sets the volume as it moves.
  FPlayer->VolumeBar()->SetPosition(2000);
  FPlayer->VolumeBar()->NotifyChange(tkDrag);
  EXPECT_EQ(FPlayer->GetVolume(), 2000);
}

TEST_F(AudioPlayerTest, TimeTextHasHoursOnlyForAnHourOrMore) {
  // Both texts are eight characters long: for the short clip three blanks stand where "00:" stands
  // for the long one. The choice goes by the length of the clip, since both are read at the same
  // 1.2 s, shown as one second.
  struct Case {
    TClip clip;
    const char* text;
  } cases[] = {{TClip::Wav, "   00:01"}, {TClip::HourWav, "00:00:01"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    UseClip(c.clip);
    FPlayer->Close();
    ASSERT_TRUE(FPlayer->Play());
    FClock.AdvanceMs(1200);
    FPlayer->RefreshPosition();
    EXPECT_EQ(FPlayer->TimeText(), QString::fromLatin1(c.text));
  }
}

TEST_F(AudioPlayerTest, BarPaintsItsSlicesThePlaysLeftAndTheTime) {
  UseClip(TClip::Wav);
  // The asked width of 100 is raised to 144 and the height of 0 becomes 40. A width of 300 is
  // kept, and the position bar then stretches from its left side to 42 pixels before the right
  // edge.
  int width = 100;
  int height = 0;
  FPlayer->AdjustSize(width, height);
  EXPECT_EQ(width, 144);
  EXPECT_EQ(height, 40);
  width = 300;
  FPlayer->AdjustSize(width, height);
  EXPECT_EQ(FPlayer->PositionBar()->Width(), 300 - FPlayer->PositionBar()->Left() - 42);
  FPlayer->MaxCount = 5;
  ASSERT_TRUE(FPlayer->Play());
  FClock.AdvanceMs(1000);
  FPlayer->RefreshPosition();
  ASSERT_EQ(FPlayer->TimeText(), QStringLiteral("   00:01"));

  Gdiplus::Bitmap picture(320, 60, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics graphics(&picture);
    graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    FPlayer->Paint(&graphics, 10, 10);
  }
  const auto pixel = [&](int x, int y) {
    Gdiplus::Color c;
    picture.GetPixel(x, y, &c);
    return c;
  };
  // A pixel counts only when all three channels are below 90. The pure red, green and blue bands
  // each have one channel at 255, so what is counted is the text drawn over them.
  const auto dark = [&](int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y) {
        const Gdiplus::Color c = pixel(x, y);
        count += c.GetR() < 90 && c.GetG() < 90 && c.GetB() < 90 ? 1 : 0;
      }
    return count;
  };
  // The left 14 columns as they are, the right 42 as they are, the middle stretched.
  EXPECT_EQ(pixel(10 + 13, 30).GetR(), 255);
  // The bar is painted at x = 10, so its red ends at column 23 and green starts at 24. On the
  // right, green ends at 267 and blue starts at 268, which is 10 + 300 − 42.
  EXPECT_EQ(pixel(10 + 14, 30).GetG(), 255);
  EXPECT_EQ(pixel(10 + 300 - 43, 30).GetG(), 255);
  EXPECT_EQ(pixel(10 + 300 - 42, 30).GetB(), 255);
  EXPECT_EQ(pixel(9, 30).GetR(), 255);  // nothing left of the bar
  EXPECT_EQ(pixel(9, 30).GetG(), 255);
  // The plays left ("5") at (x, y + 8); the time, three blanks then "00:01", at (x, y + 40 − 16).
  EXPECT_GT(dark(10, 18, 22, 30), 0);
  const int timeTop = 10 + 40 - 16;
  EXPECT_EQ(dark(10, timeTop, 14, timeTop + 14), 0);
  EXPECT_GT(dark(16, timeTop, 60, timeTop + 14), 0);
}

TEST_F(AudioPlayerTest, FreeOnEndFreesThePlayerFromTheEventLoop) {
  UseClip(TClip::Wav);
  // The player will delete itself, so the fixture must give up ownership or TearDown would delete
  // it a second time. The destruction of its notify window is the sign that it has gone; after
  // that the pointer must not be used.
  auto* player = FPlayer.release();
  player->FreeOnEnd = true;
  player->OnChange = nullptr;
  bool freed = false;
  player->NotifyWindow()->OnDestroy = [&] { freed = true; };
  ASSERT_TRUE(player->Play());
  ASSERT_TRUE(RunUntil([&] { return freed; }));
}

}  // namespace
