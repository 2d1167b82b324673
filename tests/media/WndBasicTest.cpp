// The notification window: moves only when something changed, a stored size used at creation, one
// timer whose callback the last StartTimer gives, and both ways the window can end.
#include "media/WndBasic.h"

#include <gtest/gtest.h>

namespace {

// A window that makes its inner events visible: the hook counts position changes, Resized keeps
// the last size, and the destructor sets a flag kept outside the object, which can still be read
// once the object is gone.
class TCountingWnd : public TWndBasic {
 public:
  explicit TCountingWnd(bool* freed = nullptr) : FFreed(freed) {
    MessageHook = [this](TWndBasic*, UINT message, LPARAM, WPARAM) -> LRESULT {
      if (message == WM_WINDOWPOSCHANGED) ++Moves;
      // Zero lets the message go on to the window's normal handling, so counting doesn't change
      // what is tested.
      return 0;
    };
  }
  ~TCountingWnd() override {
    if (FFreed != nullptr) *FFreed = true;
  }
  void Resized(int width, int height) override {
    LastWidth = width;
    LastHeight = height;
  }
  int Moves = 0;
  int LastWidth = -1;
  int LastHeight = -1;

 private:
  bool* FFreed;
};

class WndBasicTest : public ::testing::Test {
 protected:
  // With the manual clock, timers fire only through AdvanceTimerClock, so the number of ticks is
  // exact.
  void SetUp() override { SetManualTimerClock(true); }
  void TearDown() override {
    SetManualTimerClock(false);
    FlushDestroyedWindows();
  }
};

TEST_F(WndBasicTest, BoundsChangeTheWindowOnlyWhenTheyDiffer) {
  TCountingWnd wnd;
  wnd.SetVisible(false);
  wnd.SetWidth(300);  // no window yet: stored only
  // Handle only reports the window, whereas GetHandle creates it if needed, with the stored width
  // of 300 and the default height of 48.
  EXPECT_EQ(wnd.Handle(), nullptr);
  const HWND handle = wnd.GetHandle();
  ASSERT_NE(handle, nullptr);
  TRect rect;
  GetWindowRect(handle, &rect);
  EXPECT_EQ(rect.Width(), 300);
  EXPECT_EQ(rect.Height(), 48);
  // Creation may have caused position messages of its own, so the count starts again here.
  wnd.Moves = 0;
  wnd.SetBounds(wnd.Left(), wnd.Top(), 300, 48);
  wnd.SetWidth(300);
  wnd.SetPosition(0, 0);
  EXPECT_EQ(wnd.Moves, 0);
  wnd.SetSize(200, 100);
  // Width and height change together in one move, not in two.
  EXPECT_EQ(wnd.Moves, 1);
  EXPECT_EQ(wnd.LastWidth, 200);
  EXPECT_EQ(wnd.LastHeight, 100);
}

TEST_F(WndBasicTest, SecondTimerReplacesTheFirst) {
  TCountingWnd wnd;
  wnd.SetVisible(false);
  std::vector<int> ticks;
  const UINT_PTR first = wnd.StartTimer(50, 7, [&](int value) { ticks.push_back(value); });
  EXPECT_NE(first, 0u);
  const UINT_PTR second = wnd.StartTimer(50, 9, [&](int value) { ticks.push_back(100 + value); });
  EXPECT_NE(second, 0u);
  AdvanceTimerClock(120);
  // In 120 ms a 50 ms timer fires at 50 and 100, giving 100 + 9 twice. If the first timer were
  // still alive, there would be sevens as well.
  EXPECT_EQ(ticks, (std::vector<int>{109, 109}));
  wnd.StopTimer();
  EXPECT_EQ(wnd.TimerHandle(), 0u);
  AdvanceTimerClock(120);
  EXPECT_EQ(ticks.size(), 2u);
}

TEST_F(WndBasicTest, FreeingTheObjectDestroysItsWindowWithoutTheSelfFree) {
  bool freed = false;
  int destroyCalls = 0;
  auto* wnd = new TCountingWnd(&freed);
  wnd->SetVisible(false);
  wnd->OnDestroy = [&] { ++destroyCalls; };
  const HWND handle = wnd->GetHandle();
  // Deleting the object also destroys its window. OnDestroy still runs once, but the window's end
  // must not free the object again.
  delete wnd;
  EXPECT_TRUE(freed);
  EXPECT_EQ(destroyCalls, 1);
  EXPECT_FALSE(IsWindow(handle));
}

TEST_F(WndBasicTest, WindowDestroyedFromOutsideTakesItsObject) {
  bool freed = false;
  int destroyCalls = 0;
  auto* wnd = new TCountingWnd(&freed);
  wnd->SetVisible(false);
  TWndBasic* forgotten = wnd;
  // The owner forgets the object in the callback, which runs before the object goes.
  wnd->OnDestroy = [&] {
    ++destroyCalls;
    EXPECT_FALSE(freed);
    forgotten = nullptr;
  };
  wnd->StartTimer(50, 1, [](int) {});
  const HWND handle = wnd->GetHandle();
  // There is no delete in this test: the object frees itself here, and wnd must not be used
  // afterwards. The checks below read only locals.
  DestroyWindow(handle);
  EXPECT_TRUE(freed);
  EXPECT_EQ(destroyCalls, 1);
  EXPECT_EQ(forgotten, nullptr);
  AdvanceTimerClock(200);  // the timer went with the window
}

TEST_F(WndBasicTest, HookTakesMessagesFirst) {
  TWndBasic wnd;
  wnd.SetVisible(false);
  UINT seen = 0;
  wnd.MessageHook = [&](TWndBasic* sender, UINT message, LPARAM lParam, WPARAM wParam) -> LRESULT {
    EXPECT_EQ(sender, &wnd);
    if (message != WM_USER + 100) return 0;
    seen = message;
    EXPECT_EQ(lParam, 5);
    EXPECT_EQ(wParam, 6u);
    return 1;
  };
  // SendMessageW takes wParam before lParam, so 6 and 5 arrive in the hook the other way round.
  // The hook's nonzero result becomes the result of the call.
  EXPECT_EQ(SendMessageW(wnd.GetHandle(), WM_USER + 100, 6, 5), 1);
  EXPECT_EQ(seen, WM_USER + 100);
}

}  // namespace
