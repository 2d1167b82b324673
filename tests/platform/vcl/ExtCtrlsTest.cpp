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

TEST(ImageTest, ThePictureIsPlacedByStretchProportionalAndCenter) {
  testsupport::TempDir dir;
  const QString file = dir.File(QStringLiteral("wide.png"));
  QImage wide(200, 100, QImage::Format_RGB32);
  wide.fill(Qt::red);
  ASSERT_TRUE(wide.save(file));
  TImage image(nullptr);
  EXPECT_FALSE(image.LoadPictureFromFile(dir.File(QStringLiteral("missing.png"))));
  EXPECT_TRUE(image.DestRect().IsEmpty());
  ASSERT_TRUE(image.LoadPictureFromFile(file));
  EXPECT_EQ(image.PictureWidth(), 200);
  EXPECT_EQ(image.PictureHeight(), 100);
  struct Case {
    int width, height;
    bool stretch, proportional, center;
    TRect expected;
  };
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
    image.SetBounds(0, 0, c.width, c.height);
    image.SetStretch(c.stretch);
    image.SetProportional(c.proportional);
    image.SetCenter(c.center);
    EXPECT_EQ(image.DestRect(), c.expected) << c.width << "x" << c.height << " " << c.stretch << c.proportional << c.center;
  }
}

}  // namespace
