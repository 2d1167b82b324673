// The hover pop-ups on the program's own skin: the balloon's choice and placement, the picture tip, the
// text box, a click through a balloon and the hint of a drawn control.
#include "shell/WndToolTip.h"

#include "ReaderToolsSupport.h"
#include "ShellTestSupport.h"

#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/WindowQt.h"
#include "shell/ReaderTools.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace {

// A pop-up window that records the presses and releases it gets, in client pixels.
struct PressedWindow : shelltest::TopWindow {
  // The press is noted before the base class handles it, and the base's answer is passed on, so
  // recording does not change how the window behaves.
  bool MouseDown(int x, int y) override {
    Presses.push_back(TPoint{x, y});
    return TopWindow::MouseDown(x, y);
  }
  bool MouseUp(int x, int y) override {
    ++Releases;
    return TopWindow::MouseUp(x, y);
  }
  std::vector<TPoint> Presses;
  int Releases = 0;
};

// The skin is shared by the whole suite, so a test that alters a style has to put it back. The
// owner window and the list of pop-up handles are new for each test.
class ToolTipTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { skin = new readertest::TReaderSkin; }
  static void TearDownTestSuite() {
    delete skin;
    skin = nullptr;
  }
  void SetUp() override {
    // With the manual clock, time moves only when a test calls AdvanceTimerClock, so hint delays
    // do not depend on the machine's speed.
    SetManualTimerClock(true);
    owner = new PressedWindow;  // freed with its native window
    owner->SetBounds(100, 100, 600, 500);
    owner->Show(true);
  }
  void TearDown() override {
    // Pop-ups go before their owner. A test may already have closed one, so each handle is checked
    // before it is destroyed.
    for (HWND h : popups)
      if (IsWindow(h)) DestroyWindow(h);
    owner->DestroyHandle();
    FlushDestroyedWindows();
    SetManualTimerClock(false);
  }
  // Registers a pop-up for TearDown and returns it, so it can wrap the call that opens it. The
  // handle is stored, not the pointer, because the object is freed with its native window.
  template <class T>
  T* Keep(T* popup) {
    popups.push_back(popup->GetHandle());
    return popup;
  }
  static int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }

  static inline readertest::TReaderSkin* skin = nullptr;
  PressedWindow* owner = nullptr;
  std::vector<HWND> popups;
};

TEST_F(ToolTipTest, BalloonFitsTheScreenAndPutsItsTipOnThePoint) {
  const TStyleToolTips& tips = *StyleList->ToolTips;
  // leftSide tells from which edge of the balloon HotPoint.X is measured, left or right; above
  // tells that the balloon stands over the point, with HotPoint.Y measured from its bottom edge.
  struct Case {
    int x, y;
    const TStyleToolTip* balloon;
    bool leftSide, above;
  };
  const int w = ScreenWidth();
  const Case cases[] = {
      {400, 400, tips.LeftDown.get(), true, true},     {w - 10, 400, tips.RightDown.get(), false, true},
      {400, 10, tips.LeftTop.get(), true, false},      {w - 10, 10, tips.RightTop.get(), false, false},
      {0, 799, tips.LeftDown.get(), true, true},
  };
  for (const Case& c : cases) {
    TWndToolTip* tip = Keep(ShowToolTip(owner, c.x, c.y, nullptr, QStringLiteral("El agua del río")));
    ASSERT_EQ(tip->Balloon(), c.balloon) << c.x << "," << c.y;
    // ClRect holds four margins here, not the corners of a rectangle: the size is the label's plus
    // the margins on both sides.
    const TRect& m = c.balloon->BackInfo.ClRect;
    const TPoint hot = c.balloon->HotPoint;
    TCtrlLabel* label = tip->Label();
    EXPECT_EQ(tip->Width(), m.Left + m.Right + label->Width());
    EXPECT_EQ(tip->Height(), m.Top + m.Bottom + label->Height());
    EXPECT_EQ(label->Left(), m.Left);
    EXPECT_EQ(label->Top(), m.Top);
    // With a width of 120 and a hot X of 20, a left-side balloon starts at x - 20 and a right-side
    // one at x - 100, so in both the tip lands on the point.
    EXPECT_EQ(tip->Left(), c.x - (c.leftSide ? hot.X : tip->Width() - hot.X)) << c.x << "," << c.y;
    EXPECT_EQ(tip->Top(), c.y - (c.above ? tip->Height() - hot.Y : hot.Y)) << c.x << "," << c.y;
    EXPECT_LE(label->Width(), 300);
  }
  // A long text wraps at 300 pixels; a move lays the balloon out again.
  TWndToolTip* tip = Keep(ShowToolTip(owner, 400, 400, nullptr, QString(20, u'x') + u' ' + QString(60, u'y')));
  EXPECT_LE(tip->Label()->Width(), 301);
  EXPECT_GT(tip->Label()->Height(), 20);
  // At y 400 the balloon stood above the point; at y 10 it must hang below, so both the picture
  // and the placement have to be chosen anew.
  tip->MoveTo(400, 10);
  EXPECT_EQ(tip->Balloon(), tips.LeftTop.get());
  EXPECT_EQ(tip->Top(), 10 - tips.LeftTop->HotPoint.Y);
}

TEST_F(ToolTipTest, WithoutBalloonPicturesTheLabelShowsUnframedAndTheBoundsStay) {
  TStyleToolTips& tips = *StyleList->ToolTips;
  // The pictures belong to the suite's shared skin, so they are kept here and put back at the end
  // in the same order.
  std::vector<QString> saved;
  for (TStyleToolTip* b : {tips.LeftDown.get(), tips.RightDown.get(), tips.LeftTop.get(), tips.RightTop.get()}) {
    saved.push_back(b->BackgImage);
    b->BackgImage.clear();
  }
  auto* tip = new TWndToolTip;  // freed with its native window
  // These bounds differ from the point given to MoveTo, so the checks below show that moving
  // without a balloon leaves them alone.
  tip->SetBounds(50, 60, 128, 48);
  tip->SetText(QStringLiteral("Agua"));
  tip->MoveTo(400, 400);
  tip->Show(true);
  Keep(tip);
  EXPECT_EQ(tip->Balloon(), nullptr);
  EXPECT_EQ(tip->Left(), 50);
  EXPECT_EQ(tip->Top(), 60);
  EXPECT_EQ(tip->Width(), 128);
  EXPECT_EQ(tip->Height(), 48);
  // The picture holds the label's text and nothing else: every other pixel is transparent.
  const QImage* picture = LayeredPictureOfWindow(tip->GetHandle());
  ASSERT_NE(picture, nullptr);
  int inked = 0, elsewhere = 0;
  const TCtrlLabel* label = tip->Label();
  for (int y = 0; y < picture->height(); ++y)
    for (int x = 0; x < picture->width(); ++x) {
      if (qAlpha(picture->pixel(x, y)) == 0) continue;
      const bool inLabel = x >= label->Left() && x < label->Left() + label->Width() && y >= label->Top() &&
                           y < label->Top() + label->Height();
      // The conditional picks which of the two counters is incremented.
      ++(inLabel ? inked : elsewhere);
    }
  EXPECT_GT(inked, 10);
  EXPECT_EQ(elsewhere, 0);
  int i = 0;
  for (TStyleToolTip* b : {tips.LeftDown.get(), tips.RightDown.get(), tips.LeftTop.get(), tips.RightTop.get()})
    b->BackgImage = saved[size_t(i++)];
}

TEST_F(ToolTipTest, PictureTipTakesTheAskedHeightAboveThePointer) {
  // A zero width or height means that side was not asked for.
  struct Case {
    int width, height;  // asked for
    int y;
    int wantWidth, wantHeight, wantTop;
  };
  const Case cases[] = {
      {0, 50, 300, 100, 50, 250},    // the height asked for, the width by the picture's ratio, above the point
      {50, 0, 300, 50, 25, 275},     // the width asked for
      {0, 0, 300, 200, 100, 200},    // the picture's own size
      {30, 40, 300, 30, 40, 260},    // both
      {0, 50, 20, 100, 50, 20},      // no room above: at the point
  };
  for (const Case& c : cases) {
    // The picture is twice as wide as high: height 50 gives width 100, and width 50 gives height
    // 25 with its top at 300 - 25 = 275. In the last case 20 - 50 would be above the screen, so
    // the top stays at 20.
    auto picture = std::make_unique<Gdiplus::Bitmap>(200, 100, Gdiplus::PixelFormat32bppARGB);
    TWndToolImg* tip = Keep(ShowToolImage(owner, 300, c.y, c.width, c.height, std::move(picture)));
    EXPECT_EQ(tip->Width(), c.wantWidth);
    EXPECT_EQ(tip->Height(), c.wantHeight);
    EXPECT_EQ(tip->Top(), c.wantTop);
    EXPECT_EQ(tip->Left(), 300);
  }
  // Never past the screen's right edge.
  TWndToolImg* tip = Keep(ShowToolImage(owner, ScreenWidth() - 10, 300, 0, 0,
                                        std::make_unique<Gdiplus::Bitmap>(200, 100, Gdiplus::PixelFormat32bppARGB)));
  // Starting at the point, 10 pixels from the edge, a tip 200 wide would run 190 pixels over, so
  // it is moved left until its right edge meets the screen's.
  EXPECT_EQ(tip->Left(), ScreenWidth() - 200);
}

TEST_F(ToolTipTest, TextBoxStandsAboveThePointAndAtTheTopNearTheScreensTop) {
  const QString text = QStringLiteral("<B><U>agua<u>:<b> Líquido transparente, sin olor ni sabor.");
  TWndToolTxt* box = Keep(ShowToolText(owner, 100, 400, text));
  const TRect& m = box->Background()->GetBackInfo().ClRect;
  EXPECT_EQ(m.Left, 12);
  // Besides the background's margins, the box is 8 pixels larger than its paragraph in each
  // direction.
  EXPECT_EQ(box->Width(), box->Paragraph()->TextWidth() + m.Left + m.Right + 8);
  EXPECT_EQ(box->Height(), m.Top + box->Paragraph()->Height() + m.Bottom + 8);
  EXPECT_LE(box->Paragraph()->TextWidth(), 360);
  EXPECT_EQ(box->Top(), 400 - box->Height());
  EXPECT_EQ(box->Left(), 100);
  EXPECT_NE(box->Icon(), nullptr);

  TWndToolTxt* top = Keep(ShowToolText(owner, ScreenWidth() - 5, 10, text));
  // Unlike the picture tip, which drops to the point when there is no room above, the box is held
  // at the screen's top edge.
  EXPECT_EQ(top->Top(), 0);  // covering the point
  EXPECT_EQ(top->Left(), ScreenWidth() - top->Width());
}

TEST_F(ToolTipTest, ClickOnABalloonPressesItsOwnerAtThePointerAndClosesIt) {
  SetCursorPos(400, 400);
  TWndToolTip* tip = ShowToolTip(owner, 400, 400, nullptr, QStringLiteral("Agua"));
  // The handle is taken before the click, because the click destroys the window and the tip must
  // not be used afterwards. For the same reason the screen position is worked out first.
  const HWND h = tip->GetHandle();
  const QPoint at = readertest::CentreOf(tip->Label());
  const TPoint screen{tip->Left() + at.x(), tip->Top() + at.y()};
  readertest::Click(h, at);
  EXPECT_FALSE(IsWindow(h));
  PumpMessages(false);
  ASSERT_EQ(owner->Presses.size(), 1u);
  // The owner stands at 100,100 on the screen, so subtracting 100 gives its client pixels.
  EXPECT_EQ(owner->Presses[0].X, screen.X - 100);  // the pointer in the owner's client pixels
  EXPECT_EQ(owner->Presses[0].Y, screen.Y - 100);
  EXPECT_EQ(owner->Releases, 1);
}

TEST_F(ToolTipTest, ControlHintShowsAfterItsWaitHint) {
  SetShowToolTipProc(&ShowReaderHint);
  auto* control = new shelltest::RecordingControl(20, 20, 80, 30);  // the window's control list takes it
  control->SetHint(QStringLiteral("Pista del control"));
  control->SetWaitHint(500);
  control->SetOwnerWindow(owner);
  // Both positions name the same spot: 150,140 on the screen is 50,40 in the owner at 100,100,
  // which lies inside the control's area from 20,20 to 100,50.
  SetCursorPos(150, 140);
  shelltest::SendMouse(owner->GetHandle(), QEvent::MouseMove, QPoint(50, 40), Qt::NoButton, Qt::NoButton);
  // One millisecond short of the 500 set as the wait, nothing may be open; the next one completes
  // it.
  AdvanceTimerClock(499);
  EXPECT_EQ(readertest::OpenWindow<TWndToolTip>(), nullptr);
  AdvanceTimerClock(1);
  TWndToolTip* tip = readertest::OpenWindow<TWndToolTip>();
  ASSERT_NE(tip, nullptr);
  Keep(tip);
  EXPECT_EQ(tip->Text(), QStringLiteral("Pista del control"));
  EXPECT_EQ(tip->Point().X, 150);
  EXPECT_EQ(tip->Point().Y, 140);
  EXPECT_EQ(tip->Parent(), owner);
  // The hint procedure is global, so it is removed before later tests run.
  SetShowToolTipProc(nullptr);
}

}  // namespace
