// The movie window on counting-picture films played on the test clock: the layout of the video and of the
// second video, the mouse with and without panels, the shape from the skin's mask, painting into an image,
// the buttons' visibility and enabled tables through the player's states, the position bar, the loop, a
// second film that fails, the commands that open windows, and the stretch choice passed from form to form.
#include "MediaSupport.h"
#include "MessageBoxSupport.h"
#include "MovieSkin.h"
#include "TestSupport.h"

#include "common/Utils.h"
#include "media/FormVisorVideo.h"
#include "media/MoviePlayer.h"
#include "media/VideoPlayer.h"
#include "page/CtrlButton.h"
#include "page/CtrlList.h"
#include "page/CtrlStyles.h"
#include "page/CtrlTrackBar.h"
#include "page/PageSettings.h"
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/MediaDevices.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/Gdi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace moviesupport;

// The page or form stand-in the window sits in.
class THost : public TWinControl {
 public:
  THost() : TWinControl(nullptr) { SetBounds(0, 0, 700, 600); }

 protected:
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.Style = WS_POPUP;
  }
};

TRect BoundsOf(const TWinControl* c) { return TRect{c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height()}; }

class MovieWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSkin = std::make_unique<TMovieSkin>();
    SetMediaClockSource(&FClock);
    SetAudioOutputFactory([] { return CreateNullAudioOutput(); });
    SetManualTimerClock(true);
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
    FHost = std::make_unique<THost>();
    FHost->Handle();
  }
  void TearDown() override {
    FWindow.reset();
    FHost.reset();
    SetMovieDialogs(nullptr, nullptr);
    Application()->ProcessMessages();
    FlushDestroyedWindows();
    SetMessageBoxProc(nullptr);
    SetManualTimerClock(false);
    SetAudioOutputFactory({});
    SetMediaClockSource(nullptr);
    PageSettings().VideoStretch = false;
    FSkin.reset();
  }

  // A window of that client size in the host, skinned, with the film of that size as its main file.
  TMovieWindow* Make(int width, int height, int filmWidth = 320, int filmHeight = 240) {
    FWindow = std::make_unique<TMovieWindow>(nullptr);
    FWindow->SetParent(FHost.get());
    FWindow->SetBounds(0, 0, width, height);
    FWindow->SetStyle(FSkin->Style());
    if (filmWidth > 0) FWindow->SetFileName(testsupport::FilmClip(filmWidth, filmHeight));
    return FWindow.get();
  }

  // Runs the media clock and the event loop until the predicate holds (or 20 s of media passed).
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

  LRESULT Send(UINT message, int x, int y, WPARAM keys = 0) {
    return SendMessageW(FWindow->Handle(), message, keys, MAKELPARAM(x, y));
  }
  // A click at the centre of a control of the bottom bar (its coordinates are the bar's).
  void ClickBottom(TCtrlObject* control) {
    const int x = control->Left() + control->Width() / 2;
    const int y = FWindow->ClientHeight() - kBottom + control->Top() + control->Height() / 2;
    Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Send(WM_LBUTTONUP, x, y);
  }

  static FILTER_STATE GraphState(TVideoPlayer* player) {
    CComPtr<IMediaControl> control = CComPtr<IFilterGraph>(player->Graph()).As<IMediaControl>(IID_IMediaControl);
    OAFilterState state = State_Stopped;
    control->GetState(0, &state);
    return static_cast<FILTER_STATE>(state);
  }

  std::unique_ptr<TMovieSkin> FSkin;
  TTestMediaClock FClock;
  std::unique_ptr<THost> FHost;
  std::unique_ptr<TMovieWindow> FWindow;
};

// The video keeps its size when it fits and is scaled to the area otherwise; the axis is chosen from the
// exact products, so 320 × 240 stretched into 600 × 400 fits the height, not the width. While the bars
// are hidden the video always fills the whole window.
TEST_F(MovieWindowTest, VideoLayoutFollowsTheAreaAndTheFlags) {
  const struct {
    int filmWidth, filmHeight, width, height;
    bool stretch;
    TRect video;
  } cases[] = {
      {320, 240, 650, 530, false, {164, 140, 484, 380}},  // 640 × 480 area: centred at natural size
      {320, 240, 650, 530, true, {4, 20, 644, 500}},      // stretched to the area
      {640, 360, 410, 450, false, {4, 107, 404, 332}},    // 400 × 400: 400 × 225 at y offset 87
      {320, 240, 610, 450, true, {37, 20, 570, 420}},     // 600 × 400: 533 × 400 at x offset 33
      {480, 640, 410, 450, false, {54, 20, 354, 420}},    // 400 × 400: 300 × 400
  };
  for (const auto& c : cases) {
    TMovieWindow* w = Make(c.width, c.height, c.filmWidth, c.filmHeight);
    w->SetStretch(c.stretch);
    ASSERT_TRUE(w->OpenMedia(false)) << w->ErrorText().toStdString();
    EXPECT_EQ(w->VideoArea(), (TRect{kLeft, kTop, c.width - kRight, c.height - kBottom}));
    EXPECT_EQ(w->VideoRect(), c.video) << c.filmWidth << "x" << c.filmHeight << " in " << c.width << "x" << c.height;
    EXPECT_EQ(BoundsOf(w->MainPlayer()), c.video);
  }
  // Hidden bars: only while maximised (with AutoHide), and then the whole window scales the video.
  TMovieWindow* w = Make(650, 530);
  ASSERT_TRUE(w->OpenMedia(false));
  w->HideBars(true);
  EXPECT_FALSE(w->BarsHidden());
  w->SetMaximised(true);
  w->HideBars(true);
  ASSERT_TRUE(w->BarsHidden());
  EXPECT_EQ(w->VideoRect(), (TRect{0, 21, 650, 508}));  // 650 × 487, centred
  w->HideBars(false);
  EXPECT_EQ(w->VideoRect(), (TRect{164, 140, 484, 380}));
}

// The second video sits in a corner, a quarter of the window wide at most; a click strictly inside it
// moves it on clockwise, and a click on its edge is an ordinary press.
TEST_F(MovieWindowTest, SecondVideoCyclesThroughTheCornersWhenClicked) {
  TMovieWindow* w = Make(650, 530);
  w->SetSecondFile(testsupport::FilmClip(160, 120));
  ASSERT_TRUE(w->OpenMedia(false));
  ASSERT_NE(w->SecondPlayer(), nullptr);
  const TRect corners[] = {
      {8, 24, 168, 144},      // 0 top left
      {480, 24, 640, 144},    // 1 top right
      {480, 376, 640, 496},   // 2 bottom right (the first)
      {8, 376, 168, 496},     // 3 bottom left
  };
  EXPECT_EQ(w->SecondCorner(), 2);
  EXPECT_EQ(w->SecondRect(), corners[2]);
  EXPECT_EQ(BoundsOf(w->SecondPlayer()), corners[2]);
  for (int corner : {3, 0, 1, 2}) {
    const TRect r = w->SecondRect();
    Send(WM_LBUTTONDOWN, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, MK_LBUTTON);
    Send(WM_LBUTTONUP, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(w->SecondCorner(), corner);
    EXPECT_EQ(w->SecondRect(), corners[corner]);
  }
  Send(WM_LBUTTONDOWN, w->SecondRect().Left, w->SecondRect().Top + 10, MK_LBUTTON);
  Send(WM_LBUTTONUP, w->SecondRect().Left, w->SecondRect().Top + 10);
  EXPECT_EQ(w->SecondCorner(), 2);
}

// In a form the video area drags the form; with HidePanels no press reaches a control or starts a drag.
TEST_F(MovieWindowTest, HiddenPanelsTakeNoPressAndStartNoDrag) {
  TFormVisorVideo form(nullptr, 0);
  form.SetBounds(50, 50, 500, 400);
  form.Show();
  TMovieWindow* w = Make(10, 10);
  form.SetMovieWindow(w);
  ASSERT_EQ(w->Parent(), &form);
  EXPECT_EQ(BoundsOf(w), (TRect{0, 0, form.ClientWidth(), form.ClientHeight()}));
  SetCursorPos(300, 250);
  Send(WM_LBUTTONDOWN, 200, 150, MK_LBUTTON);
  EXPECT_TRUE(w->Dragging());
  // The form follows the pointer from where the drag began.
  SetCursorPos(330, 230);
  Send(WM_MOUSEMOVE, 230, 130, MK_LBUTTON);
  EXPECT_EQ(form.Left(), 80);
  EXPECT_EQ(form.Top(), 30);
  Send(WM_LBUTTONUP, 230, 130);
  EXPECT_FALSE(w->Dragging());
  SetCursorPos(360, 260);
  Send(WM_MOUSEMOVE, 260, 160);
  EXPECT_EQ(form.Left(), 80);  // released: no more following

  w->SetHidePanels(true);
  EXPECT_EQ(w->VideoArea(), (TRect{0, 0, w->ClientWidth(), w->ClientHeight()}));
  Send(WM_LBUTTONDOWN, 200, 150, MK_LBUTTON);
  EXPECT_FALSE(w->Dragging());
  ClickBottom(w->BtnPlay());
  EXPECT_EQ(w->MainPlayer()->State(), vsClosed);
  w->SetHidePanels(false);
  ClickBottom(w->BtnPlay());
  EXPECT_EQ(w->MainPlayer()->State(), vsPlaying);
  w->Stop();
  form.SetMovieWindow(nullptr);
  w->SetParent(FHost.get());
}

// An embedded window takes its shape from the 8-bit mask, stretched like a nine-slice: corner pixels map
// one to one, the middle rows and columns stretch; indices above 128 are inside. Any other mask, one
// without middle rows, panels hidden or window mode give the plain rectangle.
TEST_F(MovieWindowTest, EmbeddedWindowTakesItsShapeFromTheIndexedMask) {
  TMoviePlayer player(nullptr);
  player.SetParent(FHost.get());
  player.SetBounds(0, 0, 200, 300);
  player.SetStyle(FSkin->Style());
  ASSERT_TRUE(player.HandleAllocated());
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(player.Handle(), shape), COMPLEXREGION);
  const struct {
    int x, y;
    bool inside;
  } points[] = {
      {1, 1, false},     {2, 0, true},      {0, 2, true},      {3, 3, true},      // top-left corner, kept
      {112, 0, false},   {120, 0, true},                                          // index 128 out, 129 in
      {100, 100, false}, {92, 70, false},   {116, 219, false},                    // the hole, stretched
      {91, 100, true},   {117, 100, true},  {104, 69, true},   {104, 220, true},
      {199, 299, false}, {198, 298, false}, {197, 299, true},  {199, 297, true},  // bottom-right, anchored
  };
  for (const auto& p : points) EXPECT_EQ(PtInRegion(shape, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
  for (const char* mask : {"Mask32.png", "MaskSmall.png", "Missing.png"}) {
    FSkin->SetMask(QString::fromLatin1(mask));
    player.UpdateWindowShape();
    EXPECT_EQ(GetWindowRgn(player.Handle(), shape), RGN_ERROR) << mask;
  }
  FSkin->SetMask(QStringLiteral("Mask8.png"));
  player.UpdateWindowShape();
  ASSERT_EQ(GetWindowRgn(player.Handle(), shape), COMPLEXREGION);
  player.SetHidePanels(true);
  EXPECT_EQ(GetWindowRgn(player.Handle(), shape), RGN_ERROR);
  player.SetHidePanels(false);
  player.SetWindowMode(true);
  player.UpdateWindowShape();
  EXPECT_EQ(GetWindowRgn(player.Handle(), shape), RGN_ERROR);
  DeleteObject(shape);
}

// The whole window painted into an image: the skin's slices on both bars and the sides, the area's fill,
// the title cut at its rectangle, and both clocks of a two-second film at their points.
TEST_F(MovieWindowTest, PaintToDrawsBarsSidesTitleAndClocks) {
  TMovieWindow* w = Make(400, 300);
  w->SetPlayerTile(false);  // no arrange button: the title's end stands free
  w->SetTitle(QString(60, u'W'));
  ASSERT_TRUE(w->OpenMedia(false));
  Gdiplus::Bitmap image(400, 300, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&image);
    w->PaintTo(&g);
  }
  const auto pixel = [&](int x, int y) {
    Gdiplus::Color c;
    image.GetPixel(x, y, &c);
    return c.GetValue();
  };
  EXPECT_EQ(pixel(5, 19), kTopLeftColour);
  EXPECT_EQ(pixel(200, 19), kTopMiddleColour);
  EXPECT_EQ(pixel(395, 19), kTopRightColour);
  EXPECT_EQ(pixel(5, 298), kBottomLeftColour);
  EXPECT_EQ(pixel(200, 298), kBottomMiddleColour);
  EXPECT_EQ(pixel(392, 298), kBottomRightColour);
  EXPECT_EQ(pixel(1, 150), kLeftSideColour);
  EXPECT_EQ(pixel(397, 150), kRightSideColour);
  EXPECT_EQ(pixel(10, 150), 0xFF102040u);  // BackgColor over the area of an opened film
  // The title reaches its rectangle's end (the arrange button's left, 60 from the right) and stops there.
  ASSERT_EQ(w->TitleLeft(), 4.0f);
  ASSERT_EQ(w->TitleLeft() + w->TitleWidth(), 340.0f);
  const auto white = [&](int from, int to) {
    int n = 0;
    for (int y = 3; y < kTop; ++y)
      for (int x = from; x < to; ++x) n += (pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    return n;
  };
  EXPECT_GT(white(300, 340), 20);
  EXPECT_EQ(white(340, 360), 0);
  // The clocks, as the same font draws them on the bar's middle slice: position and length.
  Gdiplus::Bitmap expected(400, kBottom, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&expected);
    const Gdiplus::SolidBrush slice{Gdiplus::Color(kBottomMiddleColour)};
    g.FillRectangle(&slice, 0, 0, 400, kBottom);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const Gdiplus::Font font(DefaultFontFace(), 11.0f, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    const Gdiplus::SolidBrush red{Gdiplus::Color(0xFFFF0000)};
    g.DrawString(QStringLiteral("   00:00"), -1, &font, Gdiplus::PointF(112, 14), &red);
    g.DrawString(QStringLiteral("   00:02"), -1, &font, Gdiplus::PointF(180, 14), &red);
  }
  int differing = 0;
  int red = 0;
  for (int y = 14; y < kBottom; ++y) {
    for (int x = 112; x < 250; ++x) {
      Gdiplus::Color c;
      expected.GetPixel(x, y, &c);
      differing += c.GetValue() != pixel(x, 300 - kBottom + y);
      red += c.GetValue() != kBottomMiddleColour;
    }
  }
  EXPECT_GT(red, 40);
  EXPECT_EQ(differing, 0);
}

TEST_F(MovieWindowTest, WindowButtonsFollowTheModeTable) {
  TMovieWindow* w = Make(400, 300, 0, 0);
  const struct {
    bool windowMode, maximised, tile, open;
    bool close, arrange, stretch, restore, maximize, openButton;
  } rows[] = {
      {false, false, true, true, false, false, false, false, false, false},
      {false, true, true, true, false, false, false, false, false, false},
      {true, false, true, true, true, true, false, false, true, true},
      {true, true, true, true, true, true, true, true, false, true},
      {true, false, true, false, true, true, false, false, true, false},
      {true, false, false, true, true, false, false, false, true, false},  // no tiling: no open either
  };
  for (const auto& r : rows) {
    w->SetPlayerOpen(r.open);
    w->SetPlayerTile(r.tile);
    w->SetMaximised(r.maximised);
    w->SetWindowMode(r.windowMode);
    EXPECT_EQ(w->BtnClose()->Visible(), r.close);
    EXPECT_EQ(w->BtnArrange()->Visible(), r.arrange);
    EXPECT_EQ(w->BtnStretch()->Visible(), r.stretch);
    EXPECT_EQ(w->BtnRestore()->Visible(), r.restore);
    EXPECT_EQ(w->BtnMaximize()->Visible(), r.maximize);
    EXPECT_EQ(w->BtnOpen()->Visible(), r.openButton);
  }
}

// The transport buttons through the player's states 0 to 5; the fast buttons stay disabled (nothing
// raises the rate capability) and give their place to the step buttons while paused. A window shown
// inactive disables everything and shows the inactive picture.
TEST_F(MovieWindowTest, ButtonsFollowThePlayersStates) {
  TMovieWindow* w = Make(400, 300);
  std::vector<int> commands;
  w->OnCommand = [&](TCtrlObject*, int command, int64_t, int) { commands.push_back(command); };
  struct Row {
    int state;
    bool play, stop, pause, steps, seek;
  };
  const auto check = [&](const Row& r) {
    ASSERT_EQ(w->MainPlayer()->State(), r.state);
    EXPECT_EQ(w->BtnPlay()->Enabled(), r.play) << r.state;
    EXPECT_EQ(w->BtnStop()->Enabled(), r.stop) << r.state;
    EXPECT_EQ(w->BtnPause()->Enabled(), r.pause) << r.state;
    EXPECT_EQ(w->BtnPrev()->Enabled() && w->BtnNext()->Enabled(), r.steps) << r.state;
    EXPECT_EQ(w->BtnPrev()->Visible() && w->BtnNext()->Visible(), r.steps) << r.state;
    EXPECT_EQ(w->BtnBack()->Visible() && w->BtnForw()->Visible(), !r.steps) << r.state;
    EXPECT_FALSE(w->BtnBack()->Enabled() || w->BtnForw()->Enabled()) << r.state;
    EXPECT_EQ(w->BarPosition()->Enabled(), r.seek) << r.state;
    EXPECT_TRUE(w->BtnOpen()->Enabled() && w->BarSound()->Enabled() && w->BtnClose()->Enabled());
  };
  check({vsClosed, true, false, false, false, false});
  ASSERT_TRUE(w->OpenMedia(false));
  check({vsOpened, true, false, false, false, true});
  ClickBottom(w->BtnPlay());
  check({vsPlaying, false, true, true, false, true});
  ClickBottom(w->BtnPause());
  check({vsPaused, true, true, true, true, true});
  ClickBottom(w->BtnPause());
  check({vsPlaying, false, true, true, false, true});
  FClock.AdvanceMs(500);
  ClickBottom(w->BtnStop());
  check({vsStopped, true, false, false, false, true});
  EXPECT_EQ(w->GetPosition(), 0);  // a stopped film is rewound
  w->Play();
  // The end stops the film (state 2, via 5) and tells the owner.
  ASSERT_TRUE(RunUntil([&] { return w->MainPlayer()->State() == vsStopped; }));
  check({vsStopped, true, false, false, false, true});
  EXPECT_EQ(commands, (std::vector<int>{cmdMoviePlay, cmdMoviePause, cmdMoviePause, cmdMovieStop, cmdMovieEnded}));

  w->SetEnabled(false);
  for (TCtrlList* list : {w->TopControls(), w->BottomControls()})
    for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->GetControl(i)->Enabled()) << i;
  Gdiplus::Bitmap image(400, 300, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&image);
    w->PaintTo(&g);
  }
  Gdiplus::Color c;
  image.GetPixel(200, 19, &c);
  EXPECT_EQ(c.GetValue(), kInactiveColour);
}

// Pressing the position bar of a playing film pauses both graphs without a state change, every drag
// seeks both films, and the release runs them again.
TEST_F(MovieWindowTest, PositionBarDragPausesSeeksAndResumes) {
  TMovieWindow* w = Make(400, 300);
  w->SetSecondFile(testsupport::FilmClip(160, 120));
  w->Play();
  ASSERT_EQ(w->MainPlayer()->State(), vsPlaying);
  TCtrlTrackBar* bar = w->BarPosition();
  const int y = 300 - kBottom + bar->Top() + bar->Height() / 2;
  const int x0 = bar->Left() + bar->Width() / 4;
  Send(WM_LBUTTONDOWN, x0, y, MK_LBUTTON);
  EXPECT_EQ(w->PressState(), vsPlaying);
  EXPECT_EQ(w->MainPlayer()->State(), vsPlaying);
  EXPECT_EQ(GraphState(w->MainPlayer()), State_Paused);
  EXPECT_EQ(GraphState(w->SecondPlayer()), State_Paused);
  const int64_t first = w->GetPosition();
  EXPECT_GT(first, 0);
  EXPECT_EQ(first, bar->GetPosition());
  Send(WM_MOUSEMOVE, x0 + 60, y, MK_LBUTTON);
  const int64_t second = w->GetPosition();
  EXPECT_GT(second, first);
  EXPECT_EQ(second, bar->GetPosition());
  EXPECT_EQ(w->SecondPlayer()->GetPosition(), second);
  Send(WM_LBUTTONUP, x0 + 60, y);
  EXPECT_EQ(w->PressState(), 0);
  EXPECT_EQ(GraphState(w->MainPlayer()), State_Running);
  EXPECT_EQ(GraphState(w->SecondPlayer()), State_Running);
  FClock.AdvanceMs(200);
  EXPECT_GT(w->GetPosition(), second);
  w->Stop();
}

// With LoopPlay the end rewinds both films and they run on; the buttons then show no playback until Play.
TEST_F(MovieWindowTest, LoopPlayRewindsBothFilmsAndLeavesPlayEnabled) {
  TMovieWindow* w = Make(400, 300);
  w->SetSecondFile(testsupport::FilmClip(160, 120));
  w->SetLoopPlay(true);
  w->Play();
  ASSERT_TRUE(RunUntil([&] { return w->MainPlayer()->State() == vsEnded; }));
  EXPECT_LT(w->GetPosition(), 10000000);
  EXPECT_LT(w->SecondPlayer()->GetPosition(), 10000000);
  EXPECT_EQ(GraphState(w->MainPlayer()), State_Running);
  EXPECT_EQ(GraphState(w->SecondPlayer()), State_Running);
  EXPECT_TRUE(w->BtnPlay()->Enabled());
  EXPECT_FALSE(w->BtnStop()->Enabled());
  ClickBottom(w->BtnPlay());
  EXPECT_EQ(w->MainPlayer()->State(), vsPlaying);
  EXPECT_FALSE(w->BtnPlay()->Enabled());
  EXPECT_TRUE(w->BtnPause()->Enabled());
  w->Stop();
}

// A second film that cannot be opened is reported once; the main film stays open and AutoPlay waits. A
// main film that cannot be opened fails the open.
TEST_F(MovieWindowTest, FailingSecondFilmIsReportedAndStopsAutoPlay) {
  TMovieWindow* w = Make(400, 300);
  testsupport::TempDir folder;
  w->SetSecondFile(folder.File("gone.avi"));
  w->SetAutoPlay(true);
  EXPECT_TRUE(w->OpenMedia(true));
  ASSERT_EQ(testsupport::gBoxes.size(), 1u);
  EXPECT_TRUE(testsupport::gBoxes[0].text.contains(QStringLiteral("gone.avi")));
  EXPECT_EQ(testsupport::gBoxes[0].flags, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(w->MainPlayer()->State(), vsOpened);
  EXPECT_EQ(w->SecondPlayer(), nullptr);
  w->SetSecondFile(QString());
  w->SetFileName(folder.File("none.avi"));
  EXPECT_FALSE(w->OpenMedia(false));
  EXPECT_EQ(testsupport::gBoxes.size(), 1u);  // not shown when not asked
}

// The open-another-video command asks the chooser (the player paused meanwhile) unless six floating forms
// are open; the time-mark list opens once and goes with the window.
TEST_F(MovieWindowTest, OpenAndTimeCommandsRespectTheirLimits) {
  TMovieWindow* w = Make(400, 300);
  int chosen = 0;
  std::vector<std::unique_ptr<TForm>> lists;
  SetMovieDialogs(
      [&](TMovieWindow& window, TMovieChoice&) {
        ++chosen;
        EXPECT_FALSE(window.AutoHide || window.CloseAtEnd);
        EXPECT_EQ(window.MainPlayer()->State(), vsPaused);
        return false;
      },
      [&](TMovieWindow&, const QString& text) {
        EXPECT_EQ(text, QStringLiteral("Inicio|00:00:01"));
        lists.push_back(std::make_unique<TForm>(nullptr));
        return lists.back()->Handle();
      });
  std::vector<std::unique_ptr<TFormVisorVideo>> forms;
  for (int i = 0; i < kMaxFloatingVideoForms; ++i) forms.push_back(std::make_unique<TFormVisorVideo>(nullptr, 1));
  w->Play();
  w->ExecuteCommand(cmdMovieOpen, 0);
  EXPECT_EQ(chosen, 0);
  EXPECT_EQ(w->MainPlayer()->State(), vsPlaying);
  forms.pop_back();
  w->ExecuteCommand(cmdMovieOpen, 0);
  EXPECT_EQ(chosen, 1);
  EXPECT_TRUE(w->AutoHide && w->CloseAtEnd);
  EXPECT_EQ(w->MainPlayer()->State(), vsPlaying);  // playing again
  forms.clear();

  const int barWidth = w->BarPosition()->Width();
  EXPECT_FALSE(w->BtnTimes()->Visible());
  w->SetTimeList(QStringLiteral("Inicio|00:00:01"));
  EXPECT_TRUE(w->BtnTimes()->Visible());
  EXPECT_EQ(w->BarPosition()->Width(), barWidth - w->BtnTimes()->Width());
  w->ExecuteCommand(cmdMovieTimes, 0);
  w->ExecuteCommand(cmdMovieTimes, 0);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_TRUE(w->TimeListOpen());
  const HWND list = lists[0]->WindowHandle();
  w->Stop();
  FWindow.reset();
  EXPECT_FALSE(IsWindow(list));
}

// Closing a form stores its window's stretch choice; the next form's window starts with it. The window
// goes with the form that hosts it.
TEST_F(MovieWindowTest, StretchChoicePassesFromFormToForm) {
  auto* first = new TFormVisorVideo(nullptr, 1);  // frees itself when closed
  auto* window = new TMovieWindow(nullptr);        // goes with its form
  window->SetStyle(FSkin->Style());
  first->SetMovieWindow(window);
  first->Show();
  EXPECT_FALSE(window->Stretch());
  window->SetStretch(true);
  first->Close();
  EXPECT_TRUE(PageSettings().VideoStretch);
  Application()->ProcessMessages();
  EXPECT_EQ(FloatingVideoFormCount(), 0);
  TFormVisorVideo second(nullptr, 1);
  TMovieWindow* w = Make(100, 100, 0, 0);
  second.SetMovieWindow(w);
  EXPECT_TRUE(w->Stretch());
  second.SetMovieWindow(nullptr);
  EXPECT_EQ(w->Parent(), FHost.get());
}

}  // namespace
