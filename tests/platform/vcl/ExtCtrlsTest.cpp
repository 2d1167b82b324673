/*
 * Checks timers, the busy cursor, picture placement and the splitter bar without waiting or using
 * a real mouse. Timers run on a clock that the tests move by hand, so the number of ticks is
 * exact. The splitter gets mouse messages sent to its window, resizes the control it was given,
 * and calls OnMoved so that the form can lay out the rest.
 */
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QImage>

#include <memory>
#include <stdexcept>

namespace {

class TimerTest : public testing::Test {
 protected:
  // The manual clock is a global switch, so TearDown has to set it back for tests that follow.
  void SetUp() override { SetManualTimerClock(true); }
  void TearDown() override {
    SetManualTimerClock(false);
    FlushDestroyedWindows();
  }
};

TEST_F(TimerTest, TicksOnTheTimerClockWhileEnabled) {
  TTimer timer(nullptr);
  int ticks = 0;
  timer.SetInterval(25);
  // To run, the timer needs an interval above zero, a handler and the enabled state. This test
  // takes each away in turn.
  EXPECT_FALSE(timer.Running());  // no event yet
  timer.SetOnTimer([&](TTimer* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
  });
  EXPECT_TRUE(timer.Running());
  AdvanceTimerClock(100);
  // With an interval of 25, ticks fall at 25, 50, 75 and 100. The end of the advanced span counts.
  EXPECT_EQ(ticks, 4);
  timer.SetEnabled(false);
  // Time that passes while the timer is disabled is not made up for later: the count is still 4
  // after it is enabled again.
  AdvanceTimerClock(100);
  EXPECT_EQ(ticks, 4);
  timer.SetEnabled(true);
  timer.SetInterval(40);  // restarts from now
  AdvanceTimerClock(39);
  EXPECT_EQ(ticks, 4);
  AdvanceTimerClock(1);
  EXPECT_EQ(ticks, 5);
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Running());
}

TEST_F(TimerTest, HandlerMayFreeItsTimer) {
  auto* owner = new TComponent(nullptr);
  // The owner frees the timer, so neither pointer may be used after the first tick.
  auto* timer = new TTimer(owner);  // owned by the component
  int ticks = 0;
  timer->SetInterval(10);
  timer->SetOnTimer([&](TTimer*) {
    ++ticks;
    // This comes last in the handler, because the closure may be freed together with the timer. Of
    // the five ticks due in 50 ms only the first happens.
    delete owner;  // frees the timer with it
  });
  AdvanceTimerClock(50);
  EXPECT_EQ(ticks, 1);
}

TEST(ScreenCursorTest, HourglassComesAndGoesAlsoWhenAnErrorPasses) {
  ASSERT_EQ(Screen()->Cursor(), crDefault);
  try {
    // The scope's destructor puts the cursor back while the exception unwinds the stack, so no
    // catch block has to do it.
    TScreenCursorScope busy(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ImageTest, ThePictureIsPlacedByStretchProportionalAndCenter) {
  testsupport::TempDir dir;
  const QString file = dir.File(QStringLiteral("wide.png"));
  QImage wide(200, 100, QImage::Format_RGB32);
  wide.fill(Qt::red);
  ASSERT_TRUE(wide.save(file));
  TImage image(nullptr);
  EXPECT_FALSE(image.LoadPictureFromFile(dir.File(QStringLiteral("missing.png"))));
  // A failed load returns false and leaves no picture, so there is nothing to place.
  EXPECT_TRUE(image.DestRect().IsEmpty());
  ASSERT_TRUE(image.LoadPictureFromFile(file));
  EXPECT_EQ(image.PictureWidth(), 200);
  EXPECT_EQ(image.PictureHeight(), 100);
  struct Case {
    int width, height;
    bool stretch, proportional, center;
    // Left, top, right and bottom, not width and height. The centred picture starts at (300 - 200)
    // / 2 = 50 and (300 - 100) / 2 = 100 and ends at 250, 200.
    TRect expected;
  };
  // Proportional scaling takes the smaller of the two ratios. For 300 by 50 these are 1.5 and 0.5,
  // so the picture becomes 100 by 50 and is centred at (300 - 100) / 2 = 100. Without stretch the
  // ratio is capped at 1.
  const Case cases[] = {
      {300, 300, false, false, false, {0, 0, 200, 100}},    // its own size at the top-left corner
      {300, 300, false, false, true, {50, 100, 250, 200}},  // in the middle
      {300, 300, true, false, false, {0, 0, 300, 300}},     // the whole client area
      {300, 300, true, true, false, {0, 0, 300, 150}},      // as large as fits, the width decides
      {300, 50, true, true, true, {100, 0, 200, 50}},      // the height decides
      {100, 100, false, true, false, {0, 0, 100, 50}},      // shrunk to fit without stretching
      {300, 300, false, true, false, {0, 0, 200, 100}},     // but never enlarged
  };
  for (const Case& c : cases) {
    // One image serves all cases, so each case sets every property.
    image.SetBounds(0, 0, c.width, c.height);
    image.SetStretch(c.stretch);
    image.SetProportional(c.proportional);
    image.SetCenter(c.center);
    EXPECT_EQ(image.DestRect(), c.expected) << c.width << "x" << c.height << " " << c.stretch << c.proportional << c.center;
  }
}

// ---- TSplitter ----

class SplitterTest : public testing::Test {
 protected:
  void SetUp() override {
    host.SetClientWidth(400);
    host.SetClientHeight(200);
    ASSERT_NE(host.Handle(), nullptr);
    // The casts give the braced list a single element type, which the loop needs.
    for (TWinControl* c : {static_cast<TWinControl*>(left), static_cast<TWinControl*>(splitter), right}) c->SetParent(&host);
  }
  void TearDown() override { FlushDestroyedWindows(); }
  // Left control, bar, right control filling the rest: what a form's layout does on OnMoved.
  void Place(int leftWidth) {
    // With 100 the bar covers 100 to 102 and the right control starts at 103, 297 wide.
    left->SetBounds(0, 0, leftWidth, 200);
    splitter->SetBounds(leftWidth, 0, 3, 200);
    right->SetBounds(leftWidth + 3, 0, 400 - leftWidth - 3, 200);
  }
  // Presses at the bar's pixel x, moves by dx (in the bar's client pixels as they are during the drag),
  // releases.
  void Drag(int x, int dx) {
    HWND h = splitter->Handle();
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5));
    // Mouse positions are relative to the bar, which moves during the drag, so its travel is
    // subtracted from later positions. From 100 with x = 1 and dx = 50, the first move is sent at
    // 26 and takes the bar to 125. The second is 51 - 25 = 26 again and takes it to 150, and the
    // release is at 51 - 50 = 1.
    const int startLeft = splitter->Left();
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx / 2, 5));
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx - (splitter->Left() - startLeft), 5));
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(x + dx - (splitter->Left() - startLeft), 5));
  }

  // Must be declared before the three controls, whose initializers take its address. It owns them,
  // so nothing deletes them here.
  TForm host{nullptr};
  TWinControl* left = new TWinControl(&host);
  TSplitter* splitter = new TSplitter(&host);
  TWinControl* right = new TWinControl(&host);
};

TEST_F(SplitterTest, DraggingResizesTheNeighbourWithinTheMinimumOnBothSides) {
  EXPECT_EQ(splitter->Width(), 3);
  EXPECT_EQ(splitter->MinSize(), 30);
  splitter->SetControl(left);
  int moved = 0;
  splitter->OnMoved = [&](TSplitter* sender) {
    ++moved;
    Place(left->Width());
    EXPECT_EQ(sender->Left(), left->Width());  // the bar went along before the event
  };
  // Bar and both controls share 400 pixels, so the largest width is 397 less the minimum: 367 for
  // 30 and 337 for 60. A control that starts below the minimum may grow, 20 to 25, but not shrink
  // further: it stays at 20.
  const struct {
    int start, dx, minSize, expected;
  } cases[] = {
      {100, 50, 30, 150},   {100, -50, 30, 50},   {100, -90, 30, 30},  {100, 1000, 30, 367},
      {100, -90, 60, 60},   {100, 1000, 60, 337}, {20, 5, 30, 25},     {20, -5, 30, 20},    {20, 30, 30, 50},
  };
  for (const auto& c : cases) {
    Place(c.start);
    splitter->SetMinSize(c.minSize);
    moved = 0;
    Drag(1, c.dx);
    EXPECT_EQ(left->Width(), c.expected) << c.start << " " << c.dx << " " << c.minSize;
    EXPECT_EQ(splitter->Left(), c.expected);
    EXPECT_EQ(right->Left(), c.expected + 3);
    EXPECT_EQ(right->Width(), 397 - c.expected);
    // OnMoved is called only when the size changed. A drag held at its starting size reports
    // nothing.
    EXPECT_EQ(moved > 0, c.expected != c.start);
    EXPECT_FALSE(splitter->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(SplitterTest, OnlyALeftPressDragsAndTheBarShowsTheSizingArrows) {
  splitter->SetControl(left);
  Place(100);
  HWND h = splitter->Handle();
  SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 5));  // no press
  SendMessageW(h, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 5));
  SendMessageW(h, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(40, 5));
  SendMessageW(h, WM_RBUTTONUP, 0, MAKELPARAM(40, 5));
  EXPECT_EQ(left->Width(), 100);

  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
  EXPECT_TRUE(splitter->Dragging());
  EXPECT_EQ(GetCapture(), h);
  // Pressed at 1 and moved to 21, so the width grows by 20.
  SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(21, 5));
  EXPECT_EQ(left->Width(), 120);
  ReleaseCapture();  // taken away mid-drag: later moves change nothing
  EXPECT_FALSE(splitter->Dragging());
  SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(41, 5));
  EXPECT_EQ(left->Width(), 120);

  // Setting the arrow first makes sure that the sizing cursor found below comes from WM_SETCURSOR.
  // The result 1 says the message was handled.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  EXPECT_EQ(SendMessageW(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
}

TEST_F(SplitterTest, ANeighbourOnTheRightKeepsItsRightEdge) {
  // Mirrored: the resized control right of the bar.
  right->SetBounds(300, 0, 100, 200);
  splitter->SetBounds(297, 0, 3, 200);
  left->SetBounds(0, 0, 297, 200);
  splitter->SetControl(right);
  // The right edge stays at 400, so moving left by 50 takes the control's left side from 300 to
  // 250 and widens it to 150. The bar keeps its 3 pixels before it, at 247. No OnMoved handler is
  // set, so the splitter places both by itself.
  Drag(1, -50);
  EXPECT_EQ(right->Left(), 250);
  EXPECT_EQ(right->Width(), 150);
  EXPECT_EQ(splitter->Left(), 247);
  Drag(1, 500);
  EXPECT_EQ(right->Width(), 30);
  EXPECT_EQ(right->Left() + right->Width(), 400);
  Drag(1, -1000);
  EXPECT_EQ(right->Width(), 367);  // the room on the left keeps 30 pixels
  EXPECT_EQ(splitter->Left(), 30);
}

}  // namespace
