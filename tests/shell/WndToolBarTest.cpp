/*
 * Drives the tool bars and the pop-up that open over another window, checking how they slide, what
 * closes them and what their opener then receives. Make hangs a window on the fixture's opener and
 * installs a destroy callback that raises the shared flag gone, so a test that opens a second
 * window lowers the flag first. Slides, hint delays and timeouts advance through
 * AdvanceTimerClock, input arrives through SendMouse, and PumpMessages handles what is still
 * queued. A window may be freed as soon as it closes, so later checks use a handle saved
 * beforehand.
 */
#include "shell/WndPopup.h"
#include "shell/WndToolBar.h"

#include "ControlTestSupport.h"
#include "ShellTestSupport.h"

#include "common/Background.h"
#include "page/CtrlButton.h"
#include "page/CtrlStyles.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

namespace {

using shelltest::SendMouse;

// The window that opens the tool windows: it records the presses that reach it.
struct Opener : shelltest::RecordingParent {
  bool MouseDown(int x, int y) override {
    Presses.push_back(TPoint{x, y});
    return false;
  }
  std::vector<TPoint> Presses;
};

// A tool button whose buttons are two 20 × 20 pictures.
struct TwoButtons : TWndToolButton {
  // Both calls share x and y by reference, which lets the first button move the place of the
  // second: the anchor test counts 20 + 20 pixels of width for the pair.
  void AddButtons(int& x, int y) override {
    AddButtonAt(x, y, QStringLiteral("HintA"), QStringLiteral("Btn.png"), 301);
    AddButtonAt(x, y, QStringLiteral("HintB"), QStringLiteral("Btn.png"), 302);
  }
};

class WndToolBarTest : public testing::Test {
 protected:
  // The order matters: the clock is switched before any window can start a timer, the picture is
  // added before the package is opened, and the skin is in force before the first window is made.
  void SetUp() override {
    SetManualTimerClock(true);
    auto strip = ctrltest::Bands(20, {{20, 0xFF808080}, {20, 0xFFA0A0A0}, {20, 0xFF606060}, {20, 0xFFC0C0C0}}, true);
    package.Add(QStringLiteral("Btn.png"), strip.get());
    files = package.Open();
    skin = std::make_unique<ctrltest::SkinScope>(files.get());
    opener = new Opener;  // freed with its native window
    opener->SetBounds(100, 100, 400, 300);
    opener->Show(true);
    PumpMessages(false);
  }
  // Capture and the tool tip procedure outlive a test unless they are reset here. The windows go
  // before the skin they were made under, and the manual clock is given up last.
  void TearDown() override {
    ReleaseCapture();
    SetShowToolTipProc(nullptr);
    opener->DestroyHandle();
    FlushDestroyedWindows();
    skin.reset();
    SetManualTimerClock(false);
  }
  // A tool window of the opener that tells when it goes.
  template <typename T>
  T* Make() {
    // The caller gets a plain pointer and does not free it: closing the window does. The callback
    // writes to a member of the fixture, so it stays valid for windows that go as late as
    // TearDown.
    auto* bar = new T;
    bar->SetOpener(opener);
    bar->SetParent(opener);
    bar->SetOwnerHandle(opener->GetHandle());
    bar->SetOnDestroy([](TWndBase*, void* flag) { *static_cast<bool*>(flag) = true; }, &gone);
    return bar;
  }
  // A 40 × 30 picture: red rows 0-14, blue rows 15-29.
  static void TwoBands(TWndBase* bar) {
    auto picture = std::make_unique<Gdiplus::Bitmap>(40, 30, Gdiplus::PixelFormat32bppARGB);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) picture->SetPixel(x, y, Gdiplus::Color(y < 15 ? 0xFFFF0000 : 0xFF0000FF));
    bar->Background()->SetImage(std::move(picture), QStringLiteral("bands"));
    bar->SetSize(40, 30);
  }
  static QImage Shot(HWND h) { return WidgetOfWindow(h)->grab().toImage(); }

  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> files;
  std::unique_ptr<ctrltest::SkinScope> skin;
  Opener* opener = nullptr;
  bool gone = false;
};

TEST_F(WndToolBarTest, SlideFlagsFollowTheDirections) {
  struct Case {
    int32_t vertical, horizontal;
    DWORD show, hide;
  };
  // Hiding reverses the direction of each axis: sdDownRight shows with the POSITIVE flag and hides
  // with the NEGATIVE one. The last row shows that the two axes combine without affecting each
  // other.
  const Case cases[] = {
      {sdNone, sdNone, 0x60000, 0x50000},
      {sdDownRight, sdNone, 0x60000 | AW_VER_POSITIVE, 0x50000 | AW_VER_NEGATIVE},
      {sdUpLeft, sdNone, 0x60000 | AW_VER_NEGATIVE, 0x50000 | AW_VER_POSITIVE},
      {sdNone, sdDownRight, 0x60000 | AW_HOR_POSITIVE, 0x50000 | AW_HOR_NEGATIVE},
      {sdNone, sdUpLeft, 0x60000 | AW_HOR_NEGATIVE, 0x50000 | AW_HOR_POSITIVE},
      {sdDownRight, sdUpLeft, 0x60000 | AW_VER_POSITIVE | AW_HOR_NEGATIVE, 0x50000 | AW_VER_NEGATIVE | AW_HOR_POSITIVE},
  };
  TWndToolBar bar;
  for (const Case& c : cases) {
    bar.SetSlide(c.vertical, c.horizontal, 100);
    EXPECT_EQ(bar.SlideFlags(false), c.show) << c.vertical << c.horizontal;
    EXPECT_EQ(bar.SlideFlags(true), c.hide) << c.vertical << c.horizontal;
  }
}

TEST_F(WndToolBarTest, BarUnfoldsDownwardsAndSlidesBackUp) {
  TWndToolBar* bar = Make<TWndToolBar>();
  TwoBands(bar);
  bar->SetSlide(sdDownRight, sdNone, 100);
  bar->SetPosition(150, 150);
  bar->Show(true);
  const HWND h = bar->GetHandle();
  EXPECT_TRUE(bar->Visible());
  EXPECT_EQ(GetCapture(), h);
  // Half of the 100 ms slide shows 15 of the 30 rows. The picture's lower edge leads, so window
  // row 5 holds picture row 15 + 5 = 20, which is blue.
  AdvanceTimerClock(50);
  QImage shot = Shot(h);
  EXPECT_EQ(shot.pixel(20, 5), qRgb(0, 0, 255));  // half way: the lower half has come in at the top
  // 110 ms in all, past the end of the slide: row 5 is now picture row 5, which is red.
  AdvanceTimerClock(60);
  shot = Shot(h);
  EXPECT_EQ(shot.pixel(20, 5), qRgb(255, 0, 0));
  // The window stays visible while it slides away, so it can still be grabbed at 50 ms. It is
  // hidden only after the slide has run out, and Show(false) leaves the bar itself alive.
  bar->Show(false);
  AdvanceTimerClock(50);
  EXPECT_EQ(Shot(h).pixel(20, 5), qRgb(0, 0, 255));  // going back up
  AdvanceTimerClock(60);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(bar->Visible());
}

TEST_F(WndToolBarTest, PressOutsideClosesAndReachesTheOpenerAtTheSamePoint) {
  TWndToolBar* bar = Make<TWndToolBar>();
  TwoBands(bar);
  bar->SetPosition(300, 300);
  bar->Show(true);
  const HWND h = bar->GetHandle();
  ASSERT_EQ(GetCapture(), h);
  // 150 pixels left of and above the bar: (150, 150) on the screen, (50, 50) in the opener.
  SendMouse(h, QEvent::MouseButtonPress, QPoint(-150, -150), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_NE(GetCapture(), h);
  PumpMessages(false);
  ASSERT_EQ(opener->Presses.size(), 1u);
  EXPECT_EQ(opener->Presses[0], (TPoint{50, 50}));
}

TEST_F(WndToolBarTest, CommandFindsTheBarClosedAndItsButtonAlive) {
  TWndToolBar* bar = Make<TWndToolBar>();
  bar->SetSize(100, 40);
  TCtrlButton* button = bar->AddButton(10, 10, QStringLiteral("Hint"), QStringLiteral("Btn.png"), 301);
  bar->SetPosition(200, 200);
  bar->Show(true);
  const HWND h = bar->GetHandle();
  // Each flag starts at the opposite of what is expected, so a handler that never ran would fail
  // the checks below.
  bool visibleInHandler = true;
  bool capturedInHandler = true;
  bool goneInHandler = false;
  intptr_t sender = 0;
  opener->OnCommand = [&](TActionBase* action) {
    visibleInHandler = IsWindowVisible(h) != FALSE;
    capturedInHandler = GetCapture() == h;
    goneInHandler = gone;
    sender = action->Param;
  };
  // Inside the button, which starts at (10, 10) and is 20 pixels wide.
  const QPoint on(15, 15);
  SendMouse(h, QEvent::MouseMove, on, Qt::NoButton, Qt::NoButton);
  SendMouse(h, QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
  SendMouse(h, QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(opener->Records.size(), 1u);
  EXPECT_EQ(opener->Records[0].Code, 301);
  EXPECT_EQ(sender, reinterpret_cast<intptr_t>(button));
  EXPECT_FALSE(visibleInHandler);
  EXPECT_FALSE(capturedInHandler);
  EXPECT_TRUE(goneInHandler);  // the owner forgot it before the command
  EXPECT_TRUE(IsWindow(h));   // freed from the queue, after the click
  PumpMessages(false);
  EXPECT_FALSE(IsWindow(h));
}

// The tip of a hint takes the activation, as the real tool tip does.
HWND gTipWindow = nullptr;
// Ignores what it is given and only moves the activation, so gTipWindow has to be set before this
// procedure is installed.
void ActivatingTip(TWndBase*, TPoint, const TRect*, TCtrlObject*, const QString&) { SetActiveWindow(gTipWindow); }

TEST_F(WndToolBarTest, HintKeepsTheBarOpenButLosingTheActivationClosesIt) {
  auto* tip = new shelltest::TopWindow;  // freed with the opener
  tip->SetParent(opener);
  tip->SetBounds(0, 0, 20, 20);
  tip->Show(true);
  gTipWindow = tip->GetHandle();
  SetShowToolTipProc(&ActivatingTip);
  TWndToolBar* bar = Make<TWndToolBar>();
  bar->SetSize(100, 40);
  bar->AddButton(10, 10, QStringLiteral("Hint"), QStringLiteral("Btn.png"), 301)->SetHint(QStringLiteral("Buscar"));
  bar->SetPosition(200, 200);
  bar->Show(true);
  const HWND h = bar->GetHandle();
  // The bar must hold the activation first, otherwise the tip would have nothing to take from it.
  SetActiveWindow(h);
  SendMouse(h, QEvent::MouseMove, QPoint(15, 15), Qt::NoButton, Qt::NoButton);
  AdvanceTimerClock(600);  // the hint delay
  EXPECT_EQ(GetActiveWindow(), gTipWindow);
  EXPECT_FALSE(gone);
  // The exemption lasts only while the hint is being shown. The same change of activation,
  // repeated below without a hint, closes the bar.
  EXPECT_TRUE(bar->CloseOnDeactivate());
  SetActiveWindow(h);
  SetActiveWindow(gTipWindow);
  EXPECT_TRUE(gone);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(WndToolBarTest, ToolButtonUnfoldsOverItsAnchorInBothReadingOrders) {
  TStyleToolBar style;
  // The four numbers act as margins, left, top, right and bottom: they add 4 + 5 to the width of
  // the buttons and 3 + 6 to their height.
  style.BackgRect = TRect{4, 3, 5, 6};
  shelltest::RecordingControl anchor(300, 50, 40, 30);  // in the opener's client area, at (400, 150) on screen
  struct Case {
    int bidi;
    int left;
    int32_t slide;
  };
  // With bidi 0 the right edges meet: the anchor ends at 440 and the bar is 49 wide, so it starts
  // at 391 and unfolds leftwards. With bidi 1 the left edges meet at 400 and it unfolds
  // rightwards.
  for (const Case c : {Case{0, 400 + 40 - 49, sdUpLeft}, Case{1, 400, sdDownRight}}) {
    gone = false;
    TwoButtons* bar = Make<TwoButtons>();
    bar->SetBiDiMode(c.bidi);
    bar->SetStyle(&style);
    bar->SetAnchor(&anchor);
    bar->Show(true);
    EXPECT_EQ(bar->Width(), 4 + 20 + 20 + 5) << c.bidi;
    EXPECT_EQ(bar->Height(), 20 + 3 + 6) << c.bidi;
    EXPECT_EQ(bar->Left(), c.left) << c.bidi;
    EXPECT_EQ(bar->Top(), 150 - 2) << c.bidi;
    EXPECT_EQ(bar->SlideHorizontal(), c.slide) << c.bidi;
    EXPECT_EQ(bar->SlideTime(), 100) << c.bidi;
    // A press on the part that covers the anchor closes the bar.
    const int x = c.bidi == 0 ? 48 : 1;
    // Twice the slide time, so the bar has come to rest before the press.
    AdvanceTimerClock(200);
    SendMouse(bar->GetHandle(), QEvent::MouseButtonPress, QPoint(x, 10), Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(gone) << c.bidi;
  }
}

TEST_F(WndToolBarTest, PopupStaysWithinSixPixelsAndClosesAtSeven) {
  for (const int step : {6, 7}) {
    gone = false;
    TWndPopup* popup = Make<TWndPopup>();
    TwoBands(popup);
    popup->SetPosition(200, 200);
    popup->Show(true);
    const HWND h = popup->GetHandle();
    // The first move sets the point that later moves are measured from. The second goes to (16,
    // 4), which is still tolerated, or to (17, 3), which closes the pop-up.
    SendMouse(h, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    SendMouse(h, QEvent::MouseMove, QPoint(10 + step, 10 - step), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(gone, step == 7) << step;
    if (!gone) popup->Close();
  }
}

TEST_F(WndToolBarTest, PopupTimeoutsAndAClickInside) {
  TWndPopup* popup = Make<TWndPopup>();
  TwoBands(popup);
  EXPECT_EQ(popup->Timeout(), 8000);
  popup->Show(true);
  EXPECT_EQ(popup->CloseArea(), (TRect{0, 0, 40, 30}));
  AdvanceTimerClock(7999);
  EXPECT_FALSE(gone);
  AdvanceTimerClock(1);
  EXPECT_TRUE(gone);

  gone = false;
  popup = Make<TWndPopup>();
  TwoBands(popup);
  // Zero means no time limit: 100000 ms pass, far beyond the default of 8000, and the pop-up
  // stays.
  popup->SetTimeout(0);
  popup->Show(true);
  AdvanceTimerClock(100000);
  EXPECT_FALSE(gone);
  SendMouse(popup->GetHandle(), QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(gone);
  EXPECT_TRUE(opener->Presses.empty());  // a press inside is the pop-up's own
}

TEST_F(WndToolBarTest, PopupWithAFollowAreaFollowsThePointerAndClosesOutsideIt) {
  TWndPopup* popup = Make<TWndPopup>();
  TwoBands(popup);
  // The area is in screen coordinates. While it is set, the six-pixel limit does not apply: the
  // second move below travels 45 pixels and moves the pop-up's corner to the pointer instead of
  // closing it. The third point counts from the new corner, 250 + 300 = 550, beyond the right edge
  // at 400.
  popup->SetFollowArea(TRect{100, 100, 400, 400});
  popup->SetPosition(200, 200);
  popup->Show(true);
  const HWND h = popup->GetHandle();
  SendMouse(h, QEvent::MouseMove, QPoint(5, 5), Qt::NoButton, Qt::NoButton);
  SendMouse(h, QEvent::MouseMove, QPoint(50, 30), Qt::NoButton, Qt::NoButton);  // (250, 230) on screen
  EXPECT_EQ(popup->Left(), 250);
  EXPECT_EQ(popup->Top(), 230);
  EXPECT_FALSE(gone);
  SendMouse(h, QEvent::MouseMove, QPoint(300, 5), Qt::NoButton, Qt::NoButton);  // (550, 235): outside
  EXPECT_TRUE(gone);
}

}  // namespace
