#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include <memory>
#include <stdexcept>

namespace {

class TimerTest : public testing::Test {
 protected:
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
  EXPECT_FALSE(timer.Running());  // no event yet
  timer.SetOnTimer([&](TTimer* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
  });
  EXPECT_TRUE(timer.Running());
  AdvanceTimerClock(100);
  EXPECT_EQ(ticks, 4);
  timer.SetEnabled(false);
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
  auto* timer = new TTimer(owner);  // owned by the component
  int ticks = 0;
  timer->SetInterval(10);
  timer->SetOnTimer([&](TTimer*) {
    ++ticks;
    delete owner;  // frees the timer with it
  });
  AdvanceTimerClock(50);
  EXPECT_EQ(ticks, 1);
}

TEST(ScreenCursorTest, HourglassComesAndGoesAlsoWhenAnErrorPasses) {
  ASSERT_EQ(Screen()->Cursor(), crDefault);
  try {
    TScreenCursorScope busy(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
