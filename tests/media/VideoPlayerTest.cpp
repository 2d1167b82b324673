// The video player control: error texts, opening a film and a sound, states, stepping without frames,
// stop then resume, and a re-made window keeping the video and its notices.
#include "MediaSupport.h"
#include "TestSupport.h"

#include "media/VideoPlayer.h"
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/MediaDevices.h"

#include <QDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using testsupport::TClip;

namespace {

constexpr UINT kNotify = 1124;

// A parent control that counts the notify messages it gets.
class TRecordingParent : public TWinControl {
 public:
  // The parent's 320 by 240 area has room for the whole player, which the fixture puts at 10, 10
  // with a size of 160 by 120.
  TRecordingParent() : TWinControl(nullptr) { SetBounds(0, 0, 320, 240); }
  void WndProc(TMessage& message) override {
    // The notice is counted and still passed on, so the base class sees the same messages as it
    // would without the counter.
    if (message.Msg == kNotify) ++Notices;
    TWinControl::WndProc(message);
  }
  int Notices = 0;

 protected:
  // The base fills the params first and the style is then replaced whole. A popup can be made
  // without a parent window, which matters because this control is built with none.
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.Style = WS_POPUP;
  }
};

// Gives each test a player inside a recording parent, with a clock that moves only when the test
// advances it and a null audio output. Both are set before the player is made, so that nothing in
// it starts out on real time or a real device.
class VideoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
    FParent = std::make_unique<TRecordingParent>();
    FPlayer = std::make_unique<TVideoPlayer>(nullptr);
    FPlayer->SetParent(FParent.get());
    FPlayer->SetBounds(10, 10, 160, 120);
    FPlayer->SetNotifyMessage(kNotify);
    // Keeps the states in the order they are reported, so a test can check the whole sequence and
    // not just the last state.
    FPlayer->OnStateChange = [this](TVideoPlayer*, int state) { FStates.push_back(state); };
    FParent->Handle();
  }
  // The player goes first, while its parent, the clock and the audio factory are still there. The
  // clock source is a pointer to a member of this fixture and has to be cleared before the fixture
  // itself ends.
  void TearDown() override {
    FPlayer.reset();
    FParent.reset();
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    FlushDestroyedWindows();
  }

  // Runs the clock until the parent got a notice, then drains the player's events.
  bool PlayToTheEnd(TRecordingParent& parent) {
    // Gives up after 400 steps of 50 ms, which is 20 s of media time. The two-second film needs
    // about 40 of them, so a notice that doesn't come ends in a failed test and not in a hang.
    for (int step = 0; step < 400 && parent.Notices == 0; ++step) {
      FClock.AdvanceMs(50);
      // Moving the clock does not deliver the notice by itself: it is a window message and needs
      // pumping, and other threads need some real time. Each step therefore waits in up to 20
      // rounds of 1 ms.
      for (int i = 0; i < 20 && parent.Notices == 0; ++i) {
        PumpMessages(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    // The parent only counts the notice and does not tell the player about it, so the player has
    // to be asked to handle its events here. The tests look for vsEnded after this call.
    FPlayer->PollEvents();
    return parent.Notices > 0;
  }

  TTestMediaClock FClock;
  std::unique_ptr<TRecordingParent> FParent;
  std::unique_ptr<TVideoPlayer> FPlayer;
  std::vector<int> FStates;
};

// Takes Open through three different failures: no file, an extension it doesn't know, and a known
// extension with useless content. The player has to stay closed after them.
TEST_F(VideoPlayerTest, OpenFailuresLeaveTheirTexts) {
  testsupport::TempDir folder;
  const QString missing = folder.File("gone.avi");
  EXPECT_FALSE(FPlayer->Open(missing, 0));
  EXPECT_EQ(FPlayer->ErrorText(), QStringLiteral("The following file does not exist: '%1'").arg(missing));
  const QString odd = folder.File("clip.xyz");
  testsupport::WriteFileBytes(odd, "not a film");
  EXPECT_FALSE(FPlayer->Open(odd, 0));
  EXPECT_EQ(FPlayer->ErrorText(), QStringLiteral("File type unknown."));
  // The name passes the check that stopped "clip.xyz", so the failure comes later, when the
  // content is read. Just the start of the text is compared.
  const QString junk = folder.File("junk.avi");
  testsupport::WriteFileBytes(junk, QByteArray(4096, 'x'));
  EXPECT_FALSE(FPlayer->Open(junk, 1));
  EXPECT_TRUE(FPlayer->ErrorText().startsWith(QStringLiteral("It is not possible to create the reading filter.")));
  EXPECT_EQ(FPlayer->State(), vsClosed);
}

TEST_F(VideoPlayerTest, FilmOpensWithItsSizeAndPlaysToTheEnd) {
  ASSERT_TRUE(FPlayer->Open(testsupport::MediaClip(TClip::Avi), 1)) << FPlayer->ErrorText().toStdString();
  EXPECT_EQ(FPlayer->State(), vsOpened);
  EXPECT_TRUE(FPlayer->HasVideo());
  EXPECT_EQ(FPlayer->VideoWidth(), 64);
  EXPECT_EQ(FPlayer->VideoHeight(), 48);
  EXPECT_TRUE(FPlayer->CanSeek());
  // Times are in units of 100 ns: 2e7 is 2 s, and the tolerance of 4e5 is 40 ms.
  EXPECT_NEAR(static_cast<double>(FPlayer->Duration()), 2e7, 4e5);
  FPlayer->Run();
  EXPECT_EQ(FPlayer->State(), vsPlaying);
  ASSERT_TRUE(PlayToTheEnd(*FParent));
  EXPECT_EQ(FPlayer->State(), vsEnded);
  // Compared before Close, so the list holds just these three changes, with no repeats and nothing
  // in between.
  EXPECT_EQ(FStates, (std::vector<int>{vsOpened, vsPlaying, vsEnded}));
  FPlayer->Close();
  EXPECT_EQ(FPlayer->State(), vsClosed);
  EXPECT_EQ(FPlayer->Graph(), nullptr);
}

TEST_F(VideoPlayerTest, SoundOnlyFileOpensWithoutVideo) {
  ASSERT_TRUE(FPlayer->Open(testsupport::MediaClip(TClip::Wav), 0));
  EXPECT_EQ(FPlayer->State(), vsOpened);
  EXPECT_FALSE(FPlayer->HasVideo());
  // No frames to step by: tenths of a second, and never before 0.
  FPlayer->Step(-1);
  // One step back from 0 would be -1000000 and is held at 0. The next call then counts from there:
  // 3 steps of 1000000 units give 3000000.
  EXPECT_EQ(FPlayer->GetPosition(), 0);
  FPlayer->Step(3);
  EXPECT_EQ(FPlayer->GetPosition(), 3000000);
  FPlayer->SetVolume(2000);
  EXPECT_EQ(FPlayer->GetVolume(), 2000);
}

TEST_F(VideoPlayerTest, StopThenPauseToggleGoesOnFromThere) {
  ASSERT_TRUE(FPlayer->Open(testsupport::MediaClip(TClip::Mpeg), 0));
  FPlayer->Run();
  FClock.AdvanceMs(600);
  FPlayer->Stop();
  EXPECT_EQ(FPlayer->State(), vsStopped);
  const int64_t stopped = FPlayer->GetPosition();
  // 600 ms at 10000 units per ms. The match can be exact because the clock stands still between
  // the calls.
  EXPECT_EQ(stopped, 6000000);
  // From the stopped state the toggle starts playing, and the position goes on from 6000000: 200
  // ms more make 8000000. The same call while playing pauses instead.
  FPlayer->PauseToggle();
  EXPECT_EQ(FPlayer->State(), vsPlaying);
  FClock.AdvanceMs(200);
  EXPECT_EQ(FPlayer->GetPosition(), 8000000);
  FPlayer->PauseToggle();
  EXPECT_EQ(FPlayer->State(), vsPaused);
  // Replay rewinds and runs without a state change.
  FPlayer->Replay();
  EXPECT_EQ(FPlayer->State(), vsPaused);
  EXPECT_EQ(FPlayer->GetPosition(), 0);
}

TEST_F(VideoPlayerTest, RemadeWindowKeepsTheVideoAndTheNotices) {
  ASSERT_TRUE(FPlayer->Open(testsupport::MediaClip(TClip::Avi), 0));
  TRecordingParent other;
  other.Handle();
  // The window is destroyed while the film is open. The next Handle call makes a new one under the
  // other parent, and the video has to be attached to it again.
  FPlayer->DestroyHandle();
  FPlayer->SetParent(&other);
  const HWND handle = FPlayer->Handle();
  ASSERT_NE(handle, nullptr);
  CComPtr<IVideoWindow> window = CComPtr<IFilterGraph>(FPlayer->Graph()).As<IVideoWindow>(IID_IVideoWindow);
  OAHWND owner = 0;
  OAHWND drain = 0;
  LONG visible = OAFALSE;
  window->get_Owner(&owner);
  // The drain is the window that gets the video window's mouse and keyboard messages. It has to be
  // the new parent, while the owner is the player's own new window.
  window->get_MessageDrain(&drain);
  window->get_Visible(&visible);
  EXPECT_EQ(reinterpret_cast<HWND>(owner), handle);
  EXPECT_EQ(reinterpret_cast<HWND>(drain), other.Handle());
  EXPECT_EQ(visible, OATRUE);
  FPlayer->Run();
  ASSERT_TRUE(PlayToTheEnd(other));
  // The notices moved to the new parent; they did not go to both.
  EXPECT_EQ(FParent->Notices, 0);
  FPlayer->Close();
  // The other parent is a local and ends with this test, but the player lives until TearDown, so
  // it must be handed back first.
  FPlayer->SetParent(FParent.get());
}

}  // namespace
