// The in-page movie player: its buttons in the page and maximised, the move into a floating form and back
// (by its close button and by the form's own close) with playback going on, the end of the film in both
// places, and a second Maximize.
#include "MediaSupport.h"
#include "MessageBoxSupport.h"
#include "MovieSkin.h"
#include "TestSupport.h"

#include "common/Utils.h"
#include "media/FormVisorVideo.h"
#include "media/MoviePlayer.h"
#include "media/VideoPlayer.h"
#include "page/CtrlButton.h"
#include "page/CtrlObject.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace moviesupport;

class TPage : public TWinControl {
 public:
  TPage() : TWinControl(nullptr) { SetBounds(0, 0, 700, 600); }

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.Style = WS_POPUP;
  }
};

// The page element that owns the player: it puts the player back at its rectangle of the page.
class TElement : public TCtrlObject {
 public:
  void UpdateControlBounds() override {
    ++Updates;
    if (Player != nullptr) Player->SetBounds(Place.Left, Place.Top, Place.Width(), Place.Height());
  }
  TMoviePlayer* Player = nullptr;
  TRect Place{20, 30, 420, 330};
  int Updates = 0;
};

TRect BoundsOf(const TWinControl* c) { return TRect{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()}; }

class MoviePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSkin = std::make_unique<TMovieSkin>();
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
    SetManualTimerClock(true);
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    FPage = std::make_unique<TPage>();
    FPage->Handle();
    FPlayer = std::make_unique<TMoviePlayer>(nullptr);
    FPlayer->SetParent(FPage.get());
    FPlayer->SetStyle(FSkin->Style());
    FPlayer->SetFileName(testsupport::FilmClip(320, 240));
    FPlayer->SetHidePanels(true);
    FElement.Player = FPlayer.get();
    FPlayer->SetOwnerElement(&FElement);
    FElement.UpdateControlBounds();
    FPlayer->OnCommand = [this](TCtrlObject*, int command, int64_t, int) { FCommands.push_back(command); };
  }
  void TearDown() override {
    FPlayer.reset();
    FPage.reset();
    Application()->ProcessMessages();
    FlushDestroyedWindows();
    EXPECT_EQ(FloatingVideoFormCount(), 0);
    SetMessageBoxProc(nullptr);
    SetManualTimerClock(false);
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    FSkin.reset();
  }

  template <typename F>
  bool RunUntil(F done) {
    for (int step = 0; step < 400 && !done(); ++step) {
      FClock.AdvanceMs(50);
      for (int i = 0; i < 20 && !done(); ++i) {
        PumpMessages(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return done();
  }
  // The position after the clock ran on: it grows while the film plays.
  int64_t Later(int ms) {
    FClock.AdvanceMs(ms);
    return FPlayer->GetPosition();
  }
  // A click on a button of the top bar.
  void ClickTop(TCtrlButton* button) {
    const int x = button->Left() + button->Width() / 2;
    const int y = button->Top() + button->Height() / 2;
    SendMessageW(FPlayer->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(FPlayer->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  void ExpectInThePage() {
    EXPECT_EQ(FPlayer->Form(), nullptr);
    EXPECT_EQ(FPlayer->Parent(), FPage.get());
    EXPECT_FALSE(FPlayer->WindowMode());
    EXPECT_TRUE(FPlayer->HidePanels());  // as it was before
    EXPECT_EQ(BoundsOf(FPlayer.get()), FElement.Place);
  }

  std::unique_ptr<TMovieSkin> FSkin;
  TTestMediaClock FClock;
  std::unique_ptr<TPage> FPage;
  TElement FElement;
  std::unique_ptr<TMoviePlayer> FPlayer;
  std::vector<int> FCommands;
};

TEST_F(MoviePlayerTest, EnlargeButtonOnlyInThePageWindowButtonsOnlyMaximised) {
  EXPECT_TRUE(FPlayer->BtnPopup()->Visible());
  for (TCtrlButton* b : {FPlayer->BtnClose(), FPlayer->BtnMaximize(), FPlayer->BtnOpen(), FPlayer->BtnArrange()})
    EXPECT_FALSE(b->Visible());
  FPlayer->Maximize();
  ASSERT_NE(FPlayer->Form(), nullptr);
  Application()->ProcessMessages();
  EXPECT_TRUE(FPlayer->Maximised());
  EXPECT_FALSE(FPlayer->BtnPopup()->Visible());
  for (TCtrlButton* b : {FPlayer->BtnClose(), FPlayer->BtnRestore(), FPlayer->BtnStretch(), FPlayer->BtnOpen(),
                         FPlayer->BtnArrange()})
    EXPECT_TRUE(b->Visible());
  FPlayer->Restore();
  EXPECT_TRUE(FPlayer->BtnPopup()->Visible());
  EXPECT_FALSE(FPlayer->BtnClose()->Visible());
}

// Maximised, the player fills a floating form without its hidden panels; its close button, and the form's
// own close, bring it back to its place with its panels hidden again, and the film plays on throughout.
TEST_F(MoviePlayerTest, MaximiseAndBackWithThePlaybackGoingOn) {
  FPlayer->Play();
  const int64_t before = Later(300);
  FPlayer->Maximize();
  TFormVisorVideo* form = FPlayer->Form();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->MovieWindow(), FPlayer.get());
  EXPECT_EQ(FPlayer->Parent(), form);
  EXPECT_TRUE(FPlayer->WindowMode());
  EXPECT_FALSE(FPlayer->HidePanels());
  EXPECT_EQ(FloatingVideoFormCount(), 1);
  const int64_t maximised = Later(300);
  EXPECT_GT(maximised, before);
  FPlayer->Maximize();  // already there: nothing
  EXPECT_EQ(FPlayer->Form(), form);
  EXPECT_EQ(FloatingVideoFormCount(), 1);

  const int updates = FElement.Updates;
  ClickTop(FPlayer->BtnClose());
  ExpectInThePage();
  EXPECT_EQ(FElement.Updates, updates + 1);
  EXPECT_EQ(FPlayer->MainPlayer()->State(), vsPlaying);
  EXPECT_EQ(std::count(FCommands.begin(), FCommands.end(), cmdMovieClose), 1);  // the element hears it once
  Application()->ProcessMessages();
  EXPECT_EQ(FloatingVideoFormCount(), 0);  // the form is gone
  const int64_t back = Later(300);
  EXPECT_GT(back, maximised);

  FPlayer->Maximize();
  ASSERT_NE(FPlayer->Form(), nullptr);
  FPlayer->Form()->Close();
  ExpectInThePage();
  EXPECT_EQ(FPlayer->MainPlayer()->State(), vsPlaying);
  Application()->ProcessMessages();
  EXPECT_EQ(FloatingVideoFormCount(), 0);
  EXPECT_GT(Later(300), back);
  FPlayer->Stop();
}

// At the end of the film a maximised player returns to the page (CloseAtEnd); an embedded one only stops.
TEST_F(MoviePlayerTest, EndOfTheFilmRestoresAMaximisedPlayerAndStopsAnEmbeddedOne) {
  FPlayer->Play();
  ASSERT_TRUE(RunUntil([&] { return FPlayer->MainPlayer()->State() == vsStopped; }));
  EXPECT_EQ(FPlayer->Parent(), FPage.get());
  EXPECT_EQ(FCommands, (std::vector<int>{cmdMovieEnded}));
  FCommands.clear();
  FPlayer->Maximize();
  FPlayer->Play();
  ASSERT_TRUE(RunUntil([&] { return FPlayer->MainPlayer()->State() == vsStopped; }));
  ExpectInThePage();
  EXPECT_EQ(FCommands, (std::vector<int>{cmdMovieEnded}));
  // A player freed while maximised takes its form with it.
  FPlayer->Maximize();
  FPlayer.reset();
  Application()->ProcessMessages();
  EXPECT_EQ(FloatingVideoFormCount(), 0);
}

// On the whole screen and playing, the bars hide after more than four idle seconds with the pointer over the video
// (the video then fills the window) and the pointer with them; moves of two pixels, or sooner than a second
// after the last activity, keep them hidden; a wider move later brings them back.
TEST_F(MoviePlayerTest, AMaximisedFilmHidesItsBarsWhenIdleAndAMoveBringsThemBack) {
  FPlayer->Play();
  FPlayer->Maximize();
  ASSERT_NE(FPlayer->Form(), nullptr);
  Application()->ProcessMessages();
  ASSERT_TRUE(FPlayer->Maximised());  // the only floating form takes the whole screen
  const int y = FPlayer->ClientHeight() / 2;
  const auto move = [&](int x, int atY) { SendMessageW(FPlayer->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, atY)); };
  move(100, 10);  // over the top bar: no hiding there
  AdvanceTimerClock(4500);
  EXPECT_FALSE(FPlayer->BarsHidden());
  move(100, y);
  const int framed = FPlayer->MainPlayer()->Width() * FPlayer->MainPlayer()->Height();
  AdvanceTimerClock(3900);
  EXPECT_FALSE(FPlayer->BarsHidden());
  AdvanceTimerClock(300);
  ASSERT_TRUE(FPlayer->BarsHidden());
  EXPECT_GT(FPlayer->MainPlayer()->Width() * FPlayer->MainPlayer()->Height(), framed);  // over the whole window
  AdvanceTimerClock(1500);
  move(102, y + 2);  // two pixels: not a move that counts, but it is activity
  EXPECT_TRUE(FPlayer->BarsHidden());
  EXPECT_EQ(GetCursor(), nullptr);  // no pointer over the hidden bars' film
  AdvanceTimerClock(600);
  move(120, y);  // within a second of the last activity
  EXPECT_TRUE(FPlayer->BarsHidden());
  AdvanceTimerClock(1100);
  move(140, y);
  EXPECT_FALSE(FPlayer->BarsHidden());
  EXPECT_NE(GetCursor(), nullptr);
  FPlayer->Stop();
}

}  // namespace
