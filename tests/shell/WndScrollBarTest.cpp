#include "shell/WndScrollBar.h"

#include "ControlTestSupport.h"
#include "ShellTestSupport.h"

#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace {

using shelltest::SendMouse;

constexpr int kT = 12;  // the strip's thickness
// The strip's pieces, each in a colour of its own.
constexpr uint32_t kUpNormal = 0xFFFF0000, kUpHot = 0xFF00FF00, kUpPressed = 0xFF0000FF;
constexpr uint32_t kDownNormal = 0xFFFFFF00, kDownHot = 0xFF00FFFF, kDownPressed = 0xFFFF00FF;
constexpr uint32_t kTrack = 0xFF808080, kThumb = 0xFF404040, kThumbHot = 0xFFC0C0C0;

using Parent = shelltest::RecordingParent;

class WndScrollBarTest : public testing::Test {
 protected:
  void SetUp() override {
    SetManualTimerClock(true);
    auto strip = ctrltest::Bands(kT, {{kT, kUpNormal}, {kT, kUpHot}, {kT, kUpPressed}, {kT, kDownNormal},
                                      {kT, kDownHot}, {kT, kDownPressed}, {16, kTrack}, {16, kThumb}, {16, kThumbHot}});
    package.Add(QStringLiteral("VertBar01.bmp"), strip.get());
    files = package.Open();
    parent = new Parent;  // freed with its native window
    parent->SetBounds(100, 100, 200, 300);
    bar = new TWndScrollBar;  // a child of the parent from here on
    bar->SetParent(parent);
    bar->SetSkin(files.get(), QStringLiteral("VertBar01.bmp"));
    bar->SetBounds(0, 0, kT, 112);  // 88 pixels of track
    parent->Show(true);
    bar->Show(true);
    handle = bar->GetHandle();
  }
  void TearDown() override {
    parent->DestroyHandle();
    FlushDestroyedWindows();
    SetManualTimerClock(false);
    ReleaseCapture();
  }
  std::vector<intptr_t> Positions() const {
    std::vector<intptr_t> out;
    for (const auto& r : parent->Records) {
      EXPECT_EQ(r.Sender, bar);
      EXPECT_EQ(r.Code, cmdVertScroll);
      EXPECT_EQ(r.Value, 0);
      out.push_back(r.Param);
    }
    return out;
  }
  void Press(int y) { SendMouse(handle, QEvent::MouseButtonPress, QPoint(5, y), Qt::LeftButton, Qt::LeftButton); }
  void Release(int y) { SendMouse(handle, QEvent::MouseButtonRelease, QPoint(5, y), Qt::LeftButton, Qt::NoButton); }
  void Move(int y, Qt::MouseButtons buttons = Qt::NoButton) {
    SendMouse(handle, QEvent::MouseMove, QPoint(5, y), Qt::NoButton, buttons);
  }
  uint32_t PixelAt(int x, int y) { return WidgetOfWindow(handle)->grab().toImage().pixel(x, y); }

  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> files;
  Parent* parent = nullptr;
  TWndScrollBar* bar = nullptr;
  HWND handle = nullptr;
};

TEST_F(WndScrollBarTest, SkinGivesTheThicknessAndAMissingOneSixteenPixels) {
  TWndScrollBar horizontal;
  horizontal.SetHorizontal(1);
  horizontal.SetSkin(files.get(), QStringLiteral("VertBar01.bmp"));
  EXPECT_EQ(horizontal.Width(), 128);
  EXPECT_EQ(horizontal.Height(), 120);  // the picture's height across a horizontal bar
  TWndScrollBar missing;
  missing.SetSkin(files.get(), QStringLiteral("NoSuchBar.bmp"));
  EXPECT_EQ(missing.Width(), 16);
  EXPECT_EQ(missing.Height(), 128);
  EXPECT_EQ(missing.SkinImage(), nullptr);
}

TEST_F(WndScrollBarTest, PositionClampsAndEveryChangeIsReportedOnce) {
  bar->SetPageSize(30);
  struct Step {
    int set;
    int position;
  };
  for (const Step s : {Step{95, 70}, Step{-5, 0}, Step{0, 0}, Step{40, 40}, Step{40, 40}}) {
    bar->SetPosition(s.set);
    EXPECT_EQ(bar->Position(), s.position) << s.set;
  }
  EXPECT_EQ(Positions(), (std::vector<intptr_t>{70, 0, 40}));
  // A smaller range moves the position back, and says so.
  bar->SetMax(50);
  EXPECT_EQ(bar->Position(), 20);
  // Max − page size below min: every position is min.
  bar->SetPageSize(80);
  EXPECT_EQ(bar->Position(), 0);
  bar->SetPosition(30);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_EQ(Positions(), (std::vector<intptr_t>{70, 0, 40, 20, 0}));
}

TEST_F(WndScrollBarTest, ThumbGeometry) {
  struct Case {
    int page, max, position, length, offset;
  };
  const Case cases[] = {
      {0, 100, 0, kT, kT},        // no page: a square thumb
      {0, 0, 0, kT, kT},
      {30, 100, 0, 26, kT},       // 88 × 30 / 100
      {30, 100, 70, 26, kT + 62},  // at the end it touches the second arrow
      {10, 0, 0, 88, kT},         // no range: the whole track
  };
  for (const Case& c : cases) {
    bar->SetMax(c.max);
    bar->SetPageSize(c.page);
    bar->SetPosition(c.position);
    EXPECT_EQ(bar->Model().ThumbLength(), c.length) << c.page << "/" << c.max;
    EXPECT_EQ(bar->Model().ThumbOffset(), c.offset) << c.page << "/" << c.max;
  }
}

TEST_F(WndScrollBarTest, TrackClicksStepByPageLessOneOrTheBigStep) {
  struct Case {
    int page, bigStep, expected;
  };
  for (const Case c : {Case{25, 10, 24}, Case{1, 7, 7}, Case{0, 9, 9}}) {
    bar->SetPosition(0);
    bar->SetPageSize(c.page);
    bar->SetBigStep(c.bigStep);
    Move(90);
    Press(90);  // the track after the thumb
    Release(90);
    EXPECT_EQ(bar->Position(), c.expected) << c.page;
  }
  // A press on the track released elsewhere makes no step.
  bar->SetPosition(0);
  parent->Records.clear();
  Press(90);
  Release(5);
  EXPECT_EQ(bar->Position(), 0);
  EXPECT_TRUE(parent->Records.empty());
}

TEST_F(WndScrollBarTest, HeldArrowRepeatsEvery200MsAndStepsOnceMoreOnRelease) {
  bar->SetLineStep(3);
  Move(105);
  Press(105);  // the second arrow
  EXPECT_EQ(bar->Position(), 0);  // a press alone does not step
  EXPECT_TRUE(bar->RepeatTimerRunning());
  AdvanceTimerClock(199);
  EXPECT_EQ(bar->Position(), 0);
  AdvanceTimerClock(401);
  EXPECT_EQ(bar->Position(), 9);
  Release(105);
  EXPECT_EQ(bar->Position(), 12);
  EXPECT_FALSE(bar->RepeatTimerRunning());
  AdvanceTimerClock(1000);
  EXPECT_EQ(Positions(), (std::vector<intptr_t>{3, 6, 9, 12}));

  // Pressed on the arrow, moved away and released: only the timed steps, none over the track.
  parent->Records.clear();
  Press(105);
  AdvanceTimerClock(200);
  Move(50, Qt::LeftButton);
  AdvanceTimerClock(200);
  Release(50);
  EXPECT_EQ(Positions(), (std::vector<intptr_t>{15}));
}

TEST_F(WndScrollBarTest, DraggedThumbReachesTheEnd) {
  bar->SetPageSize(30);
  Move(20);
  Press(20);  // on the thumb (12 … 38)
  Move(200, Qt::LeftButton);
  EXPECT_EQ(bar->Position(), 70);
  Release(200);
  EXPECT_EQ(Positions(), (std::vector<intptr_t>{70}));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WndScrollBarTest, PixelsShowHotPressedArrowsAndTheHoveredThumb) {
  bar->SetPageSize(30);
  EXPECT_EQ(PixelAt(6, 6), kUpNormal);
  EXPECT_EQ(PixelAt(6, 106), kDownNormal);
  EXPECT_EQ(PixelAt(6, 25), kThumb);
  EXPECT_EQ(PixelAt(6, 70), kTrack);
  Move(5);
  EXPECT_EQ(GetCapture(), handle);  // the first move over the bar takes the mouse
  EXPECT_EQ(PixelAt(6, 6), kUpHot);
  Press(5);
  EXPECT_EQ(PixelAt(6, 6), kUpPressed);
  Release(5);
  Move(25);
  EXPECT_EQ(PixelAt(6, 6), kUpNormal);
  EXPECT_EQ(PixelAt(6, 25), kThumbHot);
  Move(106);
  EXPECT_EQ(PixelAt(6, 106), kDownHot);
  EXPECT_EQ(PixelAt(6, 25), kThumb);
  // Leaving the bar gives the mouse back.
  Move(400);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(PixelAt(6, 106), kDownNormal);
}

TEST_F(WndScrollBarTest, WheelGoesToTheParent) {
  struct WheelParent : Parent {
    void MouseWheel(WORD, int delta, int, int) override { Deltas.push_back(delta); }
    std::vector<int> Deltas;
  };
  auto* other = new WheelParent;
  TWndScrollBar* child = new TWndScrollBar;
  child->SetParent(other);
  child->MouseWheel(0, -120, 0, 0);
  EXPECT_EQ(other->Deltas, (std::vector<int>{-120}));
  delete other;  // frees the bar with it
}

}  // namespace
