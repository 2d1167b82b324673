/*
 * Posts numbered messages to a small popup window and checks how the application object pumps
 * them, lets a hook take them, stops on request and reports exceptions. The window procedure
 * counts the messages and can terminate or throw by their number, while message boxes go to a
 * recorder instead of the screen. The application object and the counters are shared by the tests,
 * so SetUp and TearDown reset them.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct Box {
  QString text;
  QString caption;
  UINT flags;
};
std::vector<Box> gBoxes;
int RecordBox(HWND, const QString& text, const QString& caption, UINT flags) {
  gBoxes.push_back({text, caption, flags});
  return IDOK;
}

// Zero matches none of the numbers the tests post, so by default nothing terminates.
int gTerminateOn = 0;
int gSeen = 0;
LRESULT LoopProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) {
    ++gSeen;
    if (static_cast<int>(wParam) == gTerminateOn) Application()->Terminate();
    // The test posts -1 cast to WPARAM, and the cast back to int gives -1 again.
    if (static_cast<int>(wParam) == -1) throw Exception(QStringLiteral("Cannot open the book"));
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class ApplicationTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &LoopProc;
    wc.lpszClassName = QStringLiteral("LoopWindow");
    RegisterClassExW(&wc);
    FWindow = CreateWindowExW(0, QStringLiteral("LoopWindow"), QString(), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr);
    Application()->ClearTerminated();
    Application()->SetMessageBoxRoutine(&RecordBox);
    Application()->SetTitle(QStringLiteral("Voziv"));
    gBoxes.clear();
    gSeen = 0;
    gTerminateOn = 0;
  }
  void TearDown() override {
    // The hooks refer to locals of the finished test, so they go before ProcessMessages below can
    // call them. That call drains what is left, such as a third message not yet dispatched when
    // Run ended.
    Application()->OnMessage = nullptr;
    Application()->OnException = nullptr;
    DestroyWindow(FWindow);
    Application()->ProcessMessages();
    Application()->ClearTerminated();
  }
  HWND FWindow = nullptr;
};

TEST_F(ApplicationTest, RunDispatchesUntilTerminate) {
  gTerminateOn = 2;
  for (int i = 1; i <= 3; ++i) PostMessageW(FWindow, WM_USER + 1, static_cast<WPARAM>(i), 0);
  Application()->Run();
  EXPECT_TRUE(Application()->Terminated());
  // Messages 1 and 2 must be counted. Whether 3 is still dispatched after Terminate is left open.
  EXPECT_GE(gSeen, 2);
}

TEST_F(ApplicationTest, MessageHookRunsBeforeDispatchAndCanHandle) {
  std::vector<WPARAM> hooked;
  Application()->OnMessage = [&](MSG& msg, bool& handled) {
    if (msg.message != WM_USER + 1) return;
    hooked.push_back(msg.wParam);
    // Both messages pass the hook, but 5 is marked handled and stops there. Only 6 reaches the
    // window procedure, so gSeen is 1.
    handled = msg.wParam == 5;
  };
  PostMessageW(FWindow, WM_USER + 1, 5, 0);
  PostMessageW(FWindow, WM_USER + 1, 6, 0);
  Application()->ProcessMessages();
  EXPECT_EQ(hooked, (std::vector<WPARAM>{5, 6}));
  EXPECT_EQ(gSeen, 1);
}

TEST_F(ApplicationTest, ExceptionsInHandlersAreShownInAnErrorBoxWithTheTitle) {
  PostMessageW(FWindow, WM_USER + 1, static_cast<WPARAM>(-1), 0);
  EXPECT_NO_THROW(Application()->ProcessMessages());
  ASSERT_EQ(gBoxes.size(), 1u);
  // The box adds the full stop that the exception's text lacks.
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("Cannot open the book."));
  EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Voziv"));
  EXPECT_EQ(gBoxes[0].flags, MB_OK | MB_ICONSTOP);

  // EAbort ends an operation silently, so the count of boxes stays at one.
  Application()->ShowException(EAbort(QStringLiteral("silent")));
  EXPECT_EQ(gBoxes.size(), 1u);

  std::vector<std::exception_ptr> routed;
  // A set OnException replaces the box: the exception goes to the handler and no second box is
  // recorded.
  Application()->OnException = [&](std::exception_ptr e) { routed.push_back(e); };
  PostMessageW(FWindow, WM_USER + 1, static_cast<WPARAM>(-1), 0);
  Application()->ProcessMessages();
  EXPECT_EQ(routed.size(), 1u);
  EXPECT_EQ(gBoxes.size(), 1u);
}

}  // namespace
