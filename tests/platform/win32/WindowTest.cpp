/*
 * Drives the window layer from both sides: Qt events go into a window's widget and the messages
 * that reach its window procedure are checked, or window calls are made and the widget is checked.
 * TestProc logs each message in gLog, and a few globals make it swallow, throw or answer a hit
 * test. WindowTest resets these globals and the log before each test and afterwards destroys the
 * windows made through it. Timers run on a manual clock unless a test switches it, so tests move
 * time themselves.
 */
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Shared by the whole test program and written by TestProc. Tests clear it just before the step
// they look at, so that creation messages do not mix in.
std::vector<Logged> gLog;
bool gSwallowClose = false;
UINT gThrowOn = 0;  // a message number whose handling raises
// The thread that ran TestProc last; the posting and sending tests compare it with the
// application's thread.
QThread* gProcThread = nullptr;
LRESULT gHitAnswer = HTCLIENT;  // what the test windows answer to WM_NCHITTEST

// The message is logged before anything else, so one that is swallowed or that throws is still
// found in gLog. What no switch takes goes to the default handling, which does the real work of
// closing and destroying.
LRESULT TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  gLog.push_back({hwnd, msg, wParam, lParam});
  gProcThread = QThread::currentThread();
  if (msg == WM_SYSCOMMAND && wParam == SC_CLOSE && gSwallowClose) return 0;
  if (gThrowOn != 0 && msg == gThrowOn) throw std::runtime_error("handler failed");
  // Gives SendMessageW a result that depends on its argument, so a test can tell that the value
  // came back from this procedure.
  if (msg == WM_USER + 7) return static_cast<LRESULT>(wParam * 2);
  if (msg == WM_NCHITTEST && gHitAnswer != HTCLIENT) return gHitAnswer;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Keeps the created handles in FWindows so that TearDown can remove them even when an assertion
// ends a test early.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    // Without this style the platform sends a second plain press in place of a double click
    // message.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &TestProc;
    wc.lpszClassName = QStringLiteral("TestWindow");
    RegisterClassExW(&wc);
    // From here timers move on when a test calls AdvanceTimerClock, so the results do not depend
    // on the machine's speed.
    SetManualTimerClock(true);
    gLog.clear();
    gSwallowClose = false;
    gThrowOn = 0;
    gHitAnswer = HTCLIENT;
  }
  void TearDown() override {
    // A test may have destroyed a window itself, or a child may have gone with its parent, so each
    // handle is checked before it is destroyed.
    for (HWND h : FWindows)
      if (IsWindow(h)) DestroyWindow(h);
    FlushDestroyedWindows();
    // Both handlers capture locals of the test body and must not stay installed for the next test.
    SetWindowExceptionHandler(nullptr);
    SetPreDispatchHook(nullptr);
    ReleaseCapture();
  }

  // Made without WS_VISIBLE: the window stays hidden until a test shows it, and the input helpers
  // send events straight to its widget.
  HWND Top(int x, int y, int w, int h) {
    HWND hwnd = CreateWindowExW(0, QStringLiteral("TestWindow"), QString(), WS_POPUP, x, y, w, h, nullptr, nullptr,
                                nullptr, nullptr);
    FWindows.push_back(hwnd);
    return hwnd;
  }
  HWND Child(HWND parent, int x, int y, int w, int h) {
    HWND hwnd = CreateWindowExW(0, QStringLiteral("TestWindow"), QString(), WS_CHILD | WS_VISIBLE, x, y, w, h,
                                parent, nullptr, nullptr, nullptr);
    FWindows.push_back(hwnd);
    return hwnd;
  }

  // Returns copies in order of arrival, so the result stays valid when gLog is cleared or grows.
  static std::vector<Logged> Of(HWND hwnd, UINT msg) {
    std::vector<Logged> out;
    for (const Logged& l : gLog)
      if (l.hwnd == hwnd && l.msg == msg) out.push_back(l);
    return out;
  }

  // The position is relative to the widget and the screen position is derived from it. As in Qt,
  // buttons is the state after the event: a press includes its own button, a release does not.
  static void Mouse(HWND hwnd, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QWidget* w = WidgetOfWindow(hwnd);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }
  static void Key(HWND hwnd, QEvent::Type type, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent e(type, key, mods, text);
    QCoreApplication::sendEvent(WidgetOfWindow(hwnd), &e);
  }

  std::vector<HWND> FWindows;
};

TEST_F(WindowTest, CreationSendsCreateAndSizeAndRefusesUnknownClassOrOrphanChild) {
  HWND hwnd = Top(10, 20, 120, 80);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_FALSE(Of(hwnd, WM_NCCREATE).empty());
  ASSERT_EQ(Of(hwnd, WM_SIZE).size(), 1u);
  // The width is in the low word and the height in the high word.
  EXPECT_EQ(Of(hwnd, WM_SIZE)[0].lParam, MAKELPARAM(120, 80));
  EXPECT_EQ(GetClassNameString(hwnd), QStringLiteral("TestWindow"));

  EXPECT_EQ(CreateWindowExW(0, QStringLiteral("NoSuchClass"), QString(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastWindowError(), ERROR_CANNOT_FIND_WND_CLASS);
  // A child style with no parent is refused although the class exists.
  EXPECT_EQ(CreateWindowExW(0, QStringLiteral("TestWindow"), QString(), WS_CHILD, 0, 0, 1, 1, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
}

TEST_F(WindowTest, HandlesOfDestroyedWindowsStayInvalidAndChildrenDieWithParent) {
  HWND parent = Top(0, 0, 100, 100);
  HWND child = Child(parent, 5, 5, 10, 10);
  ASSERT_TRUE(IsChild(parent, child));
  gLog.clear();
  ASSERT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
  // The parent hears WM_DESTROY before its child, as the platform does.
  ASSERT_GE(gLog.size(), 2u);
  EXPECT_EQ(Of(parent, WM_DESTROY).size(), 1u);
  EXPECT_EQ(Of(child, WM_DESTROY).size(), 1u);
  // A new window must not reuse the number of a dead one; otherwise an old handle kept somewhere
  // would suddenly mean a different window.
  HWND again = Top(0, 0, 10, 10);
  EXPECT_NE(again, parent);
  EXPECT_NE(again, child);
  EXPECT_FALSE(DestroyWindow(parent));
}

TEST_F(WindowTest, KeysBecomeVirtualKeyCodesAndCharacters) {
  // The expected message also selects the key-up kind, and the length of text is the number of
  // WM_CHAR messages expected.
  struct Case {
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    WPARAM vk;
    UINT keyMsg;
  };
  // A letter's virtual key is its upper-case character even when the text is lower case. The
  // keypad modifier turns a 5 into VK_NUMPAD0 + 5, and Alt turns the key messages into their
  // system variants.
  const Case cases[] = {
      {Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 'A', WM_KEYDOWN},
      {Qt::Key_PageDown, Qt::NoModifier, QString(), VK_NEXT, WM_KEYDOWN},
      {Qt::Key_PageUp, Qt::NoModifier, QString(), VK_PRIOR, WM_KEYDOWN},
      {Qt::Key_Home, Qt::NoModifier, QString(), VK_HOME, WM_KEYDOWN},
      {Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), VK_TAB, WM_KEYDOWN},
      {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), VK_RETURN, WM_KEYDOWN},
      {Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5"), VK_NUMPAD0 + 5, WM_KEYDOWN},
      {Qt::Key_F4, Qt::AltModifier, QString(), VK_F4, WM_SYSKEYDOWN},
  };
  for (const Case& c : cases) {
    HWND hwnd = Top(0, 0, 50, 50);
    // Alt+F4 would otherwise destroy the window before the checks below look at it.
    gSwallowClose = true;
    gLog.clear();
    Key(hwnd, QEvent::KeyPress, c.key, c.mods, c.text);
    Key(hwnd, QEvent::KeyRelease, c.key, c.mods, c.text);
    SCOPED_TRACE(c.key);
    const auto down = Of(hwnd, c.keyMsg);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].wParam, c.vk);
    const auto chars = Of(hwnd, WM_CHAR);
    // Page Down has no text and gives no character; Tab and Return have one each.
    ASSERT_EQ(chars.size(), static_cast<size_t>(c.text.size()));
    if (!c.text.isEmpty()) {
      EXPECT_EQ(chars[0].wParam, c.text[0].unicode());
    }
    EXPECT_EQ(Of(hwnd, c.keyMsg == WM_KEYDOWN ? WM_KEYUP : WM_SYSKEYUP).size(), 1u);
    // Alt+F4 asks the top window to close through the system command; the swallowing window survives.
    if (c.keyMsg == WM_SYSKEYDOWN) {
      EXPECT_EQ(Of(hwnd, WM_SYSCOMMAND).size(), 1u);
    }
    EXPECT_TRUE(IsWindow(hwnd));
    // The handle stays in FWindows, where TearDown finds it no longer valid and skips it.
    DestroyWindow(hwnd);
  }
}

TEST_F(WindowTest, KeyStateFollowsTheInputBeingHandled) {
  HWND hwnd = Top(0, 0, 50, 50);
  // No press of Control itself is sent: its state has to come from the event's modifiers. A
  // negative key state means the key is down.
  Key(hwnd, QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier, QString());
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetKeyState(VK_NEXT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_PRIOR), 0);
  // This release carries no modifiers, so it ends both Page Down and Control.
  Key(hwnd, QEvent::KeyRelease, Qt::Key_PageDown, Qt::NoModifier, QString());
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetKeyState(VK_NEXT), 0);
  Mouse(hwnd, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
  Mouse(hwnd, QEvent::MouseButtonRelease, {1, 1}, Qt::LeftButton, Qt::NoButton);
  EXPECT_GE(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(WindowTest, ComposedTextArrivesAsCharacters) {
  HWND hwnd = Top(0, 0, 50, 50);
  QWidget* w = WidgetOfWindow(hwnd);
  // The platform's input context composes dead keys only for widgets that say they take its text.
  QInputMethodQueryEvent query(Qt::ImEnabled);
  // Without this answer no composed text would be offered to the window.
  QCoreApplication::sendEvent(w, &query);
  EXPECT_TRUE(query.value(Qt::ImEnabled).toBool());
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("\u00e1\u00f1"));
  // The committed string holds two characters, and each becomes its own WM_CHAR, with no key-down
  // because no single key stands for it.
  QCoreApplication::sendEvent(w, &commit);
  const auto chars = Of(hwnd, WM_CHAR);
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].wParam, 0xE1u);
  EXPECT_EQ(chars[1].wParam, 0xF1u);
  EXPECT_TRUE(Of(hwnd, WM_KEYDOWN).empty());
}

TEST_F(WindowTest, AHeldKeyRepeatsAsKeyDownsWithTheRepeatBitAndOneKeyUp) {
  HWND hwnd = Top(0, 0, 50, 50);
  QWidget* w = WidgetOfWindow(hwnd);
  // Qt reports a held key as pairs of release and press marked as repeats. The three presses
  // become three key-downs, while the two repeated releases must vanish, leaving the last one as
  // the only key-up.
  const struct {
    QEvent::Type type;
    bool repeat;
  } events[] = {{QEvent::KeyPress, false},
                {QEvent::KeyRelease, true},
                {QEvent::KeyPress, true},
                {QEvent::KeyRelease, true},
                {QEvent::KeyPress, true},
                {QEvent::KeyRelease, false}};
  for (const auto& ev : events) {
    QKeyEvent e(ev.type, Qt::Key_Down, Qt::NoModifier, QString(), ev.repeat);
    QCoreApplication::sendEvent(w, &e);
  }
  const auto downs = Of(hwnd, WM_KEYDOWN);
  ASSERT_EQ(downs.size(), 3u);
  // Bit 30 says that the key was already down before this message: clear on the first key-down,
  // set on the repeats.
  EXPECT_EQ(downs[0].lParam & (1 << 30), 0);
  EXPECT_NE(downs[1].lParam & (1 << 30), 0);
  ASSERT_EQ(Of(hwnd, WM_KEYUP).size(), 1u);
  EXPECT_EQ(Of(hwnd, WM_KEYUP)[0].wParam, static_cast<WPARAM>(VK_DOWN));
}

TEST_F(WindowTest, MouseMessagesCarryButtonsAndSignedCoordinatesAndCaptureRedirects) {
  HWND a = Top(100, 100, 50, 50);
  HWND b = Top(10, 10, 50, 50);
  gLog.clear();
  Mouse(a, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
  Mouse(a, QEvent::MouseButtonRelease, {5, 6}, Qt::LeftButton, Qt::NoButton);
  // The double click arrives as its own message and not also as a press, so the count of
  // WM_LBUTTONDOWN stays at 1.
  Mouse(a, QEvent::MouseButtonDblClick, {5, 6}, Qt::LeftButton, Qt::LeftButton);
  Mouse(a, QEvent::MouseButtonPress, {7, 8}, Qt::RightButton, Qt::RightButton);
  ASSERT_EQ(Of(a, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Of(a, WM_LBUTTONDOWN)[0].lParam, MAKELPARAM(5, 6));
  EXPECT_EQ(Of(a, WM_LBUTTONDOWN)[0].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(Of(a, WM_LBUTTONUP)[0].wParam & MK_LBUTTON, 0u);
  EXPECT_EQ(Of(a, WM_LBUTTONDBLCLK).size(), 1u);
  EXPECT_EQ(Of(a, WM_RBUTTONDOWN)[0].lParam, MAKELPARAM(7, 8));

  // While a holds the capture, a press on b reaches a, in a's client coordinates (negative here).
  SetCapture(a);
  gLog.clear();
  // The point (5, 5) in b is (15, 15) on the screen. Less a's origin of (100, 100), that is -85 on
  // both axes, which survives only if the words are read as signed.
  Mouse(b, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(Of(b, WM_LBUTTONDOWN).empty());
  ASSERT_EQ(Of(a, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(GET_X_LPARAM(Of(a, WM_LBUTTONDOWN)[0].lParam), -85);
  EXPECT_EQ(GET_Y_LPARAM(Of(a, WM_LBUTTONDOWN)[0].lParam), -85);
  SetCapture(b);
  // The window that loses the capture is told when another one takes it.
  EXPECT_EQ(Of(a, WM_CAPTURECHANGED).size(), 1u);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);

  // The wheel carries its delta and the pointer in screen coordinates.
  gLog.clear();
  QWidget* w = WidgetOfWindow(a);
  // The pointer is at (4, 4) in a window placed at (100, 100), hence (104, 104) on the screen. A
  // delta of -120 is one notch towards the user.
  QWheelEvent wheel(QPointF(4, 4), QPointF(w->mapToGlobal(QPoint(4, 4))), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(w, &wheel);
  ASSERT_EQ(Of(a, WM_MOUSEWHEEL).size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Of(a, WM_MOUSEWHEEL)[0].wParam), -120);
  EXPECT_EQ(Of(a, WM_MOUSEWHEEL)[0].lParam, MAKELPARAM(104, 104));
}

// The hit test of a top-level window decides what a left press is: an edge or the caption is the desktop's
// (the window gets no press), anything else (the client, or an answer the procedure does not know) is the
// window's. The code reaches WM_SETCURSOR, whose default shows the sizing arrows on edges. Child windows are
// not asked.
TEST_F(WindowTest, HitTestOfTopLevelWindowsTakesPressesOnEdgesAndShapesTheCursor) {
  HWND top = Top(100, 100, 80, 60);
  HWND child = Child(top, 20, 20, 30, 20);
  // HTNOWHERE stands for an answer that names no part of the frame: the press must still reach the
  // window. The other three non-client codes keep it away.
  const struct {
    LRESULT answer;
    bool pressReachesWindow;
  } cases[] = {{HTCLIENT, true}, {HTNOWHERE, true}, {HTCAPTION, false}, {HTLEFT, false}, {HTBOTTOMRIGHT, false}};
  for (const auto& c : cases) {
    gHitAnswer = c.answer;
    gLog.clear();
    Mouse(top, QEvent::MouseButtonPress, {2, 3}, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(Of(top, WM_NCHITTEST).size(), 1u) << c.answer;
    // The window is at (100, 100) and the press at (2, 3), so the query carries (102, 103).
    EXPECT_EQ(Of(top, WM_NCHITTEST)[0].lParam, MAKELPARAM(102, 103));  // screen pixels
    EXPECT_EQ(Of(top, WM_LBUTTONDOWN).size(), c.pressReachesWindow ? 1u : 0u) << c.answer;
    // Sent even when the press was taken away, so that the next case starts with no button down.
    Mouse(top, QEvent::MouseButtonRelease, {2, 3}, Qt::LeftButton, Qt::NoButton);
  }
  gHitAnswer = HTLEFT;
  gLog.clear();
  Mouse(top, QEvent::MouseMove, {1, 30}, Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(Of(top, WM_SETCURSOR).size(), 1u);
  // The low word of WM_SETCURSOR's lParam is the hit-test code, and the default handling picks the
  // horizontal sizing arrow from it.
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(Of(top, WM_SETCURSOR)[0].lParam)), HTLEFT);
  EXPECT_EQ(WidgetOfWindow(top)->cursor().shape(), Qt::SizeHorCursor);
  gLog.clear();
  // gHitAnswer is still HTLEFT here, so if the child were asked, its press would be lost.
  Mouse(child, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(Of(child, WM_NCHITTEST).empty());
  EXPECT_EQ(Of(child, WM_LBUTTONDOWN).size(), 1u);
  Mouse(child, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
  // A dialog frame alone is no caption: the window has no decorations.
  HWND framed = CreateWindowExW(0, QStringLiteral("TestWindow"), QString(), WS_POPUP | WS_DLGFRAME, 0, 0, 40, 40,
                                nullptr, nullptr, nullptr, nullptr);
  FWindows.push_back(framed);
  EXPECT_TRUE(WidgetOfWindow(framed)->windowFlags().testFlag(Qt::FramelessWindowHint));
}

// ShowCursor keeps a count; below 0 every window shows a blank cursor, whatever SetCursor asks, and
// afterwards the cursor set last comes back.
TEST_F(WindowTest, HiddenCursorIsBlankOverEveryWindowUntilShownAsOftenAsHidden) {
  HWND a = Top(10, 10, 50, 50);
  SetCapture(a);
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  // ShowCursor returns the count after the change. Raising it and subtracting 1 gives the count
  // before, and the next call puts it back, so the test does not depend on where the count stood.
  const int start = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);
  EXPECT_EQ(ShowCursor(FALSE), start - 1);
  EXPECT_EQ(ShowCursor(FALSE), start - 2);
  HWND b = Top(70, 10, 50, 50);  // made while hidden
  EXPECT_EQ(WidgetOfWindow(a)->cursor().shape(), Qt::BlankCursor);
  EXPECT_EQ(WidgetOfWindow(b)->cursor().shape(), Qt::BlankCursor);
  // While hidden, the new shape is only remembered: a stays blank now and shows the I-beam once
  // the count is back at its start.
  SetCursor(LoadCursorW(nullptr, IDC_IBEAM));
  EXPECT_EQ(WidgetOfWindow(a)->cursor().shape(), Qt::BlankCursor);
  ShowCursor(TRUE);
  EXPECT_EQ(WidgetOfWindow(a)->cursor().shape(), Qt::BlankCursor);  // still below 0
  // Two hides below the start need two shows. The first leaves the count at start - 1 and the
  // second reaches start, where the cursor returns.
  EXPECT_EQ(ShowCursor(TRUE), start);
  EXPECT_EQ(WidgetOfWindow(a)->cursor().shape(), Qt::IBeamCursor);
  EXPECT_NE(WidgetOfWindow(b)->cursor().shape(), Qt::BlankCursor);
}

// Regions: rectangles of region data, combined; a window's region becomes its widget's mask and the window
// keeps a copy of its own.
TEST_F(WindowTest, RegionsFromRectanglesShapeTheWindow) {
  // The rectangles follow the header directly, which is the layout region data is read in, so the
  // whole struct can be passed as one buffer.
  struct {
    RGNDATAHEADER header;
    TRect rects[3];
  } data;
  data.header.nCount = 3;
  data.header.nRgnSize = sizeof(data.rects);
  // The first two rectangles form a T: a bar 10 wide and 2 high over a stem from x 4 to 6. The
  // point (5, 7) is in the stem, while (2, 5) is beside it, though within the bounding box.
  data.rects[0] = TRect{0, 0, 10, 2};
  data.rects[1] = TRect{4, 2, 6, 8};
  data.rects[2] = TRect{5, 5, 5, 9};  // empty: ignored
  HRGN region = ExtCreateRegion(nullptr, sizeof(data), reinterpret_cast<const RGNDATA*>(&data));
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(PtInRegion(region, 9, 1));
  EXPECT_TRUE(PtInRegion(region, 5, 7));
  EXPECT_FALSE(PtInRegion(region, 2, 5));
  // Right and bottom edges are exclusive: the bar ends at 10, so x 9 is inside and x 10 is not.
  EXPECT_FALSE(PtInRegion(region, 10, 0));
  // The count must fit the size; a transform is not taken.
  EXPECT_EQ(ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + sizeof(TRect), reinterpret_cast<const RGNDATA*>(&data)),
            nullptr);
  EXPECT_EQ(ExtCreateRegion(&data, sizeof(data), reinterpret_cast<const RGNDATA*>(&data)), nullptr);
  HRGN more = CreateRectRgn(20, 20, 30, 30);
  // The target is also one of the sources, so the old shape has to be read before it is replaced.
  // The separate square at (20, 20) makes the result complex and stretches its box to (0, 0, 30,
  // 30).
  EXPECT_EQ(CombineRgn(region, region, more, RGN_OR), COMPLEXREGION);
  TRect box;
  GetRgnBox(region, &box);
  EXPECT_EQ(box, (TRect{0, 0, 30, 30}));
  DeleteObject(more);

  HWND hwnd = Top(0, 0, 40, 40);
  // GetWindowRgn fills a region that already exists, so an empty one is made to receive the shape.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(hwnd, copy), RGN_ERROR);
  // After this call the test must not delete region; it deletes only its own copy.
  SetWindowRgn(hwnd, region, FALSE);  // the window owns it now
  ASSERT_EQ(GetWindowRgn(hwnd, copy), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(copy, 25, 25));
  EXPECT_TRUE(WidgetOfWindow(hwnd)->mask().contains(QPoint(5, 7)));
  EXPECT_FALSE(WidgetOfWindow(hwnd)->mask().contains(QPoint(2, 5)));
  // A null region takes the shape away: the query fails again and the mask is empty, so the whole
  // rectangle shows.
  SetWindowRgn(hwnd, nullptr, FALSE);
  EXPECT_EQ(GetWindowRgn(hwnd, copy), RGN_ERROR);
  EXPECT_TRUE(WidgetOfWindow(hwnd)->mask().isEmpty());
  DeleteObject(copy);
}

TEST_F(WindowTest, CursorsDrawnFromPixelsShowWithTheirHotSpotUntilDestroyed) {
  // A width of 0 is refused before the pixels matter.
  EXPECT_EQ(CreateCursorFromPixels(0, 32, nullptr, 0, 0), nullptr);
  std::vector<uint32_t> pixels(32 * 32, 0x00000000u);
  // Rows follow each other without gaps, so row 2, column 6 is index 2 * 32 + 6 = 70. The value is
  // opaque black and all other pixels are transparent.
  pixels[2 * 32 + 6] = 0xFF000000u;  // the hot pixel of a pointing hand
  HCURSOR hand = CreateCursorFromPixels(32, 32, pixels.data(), 6, 2);
  ASSERT_NE(hand, nullptr);
  EXPECT_FALSE(DestroyCursor(LoadCursorW(nullptr, IDC_ARROW)));  // standard shapes are not freed

  HWND a = Top(10, 10, 50, 50);
  SetCapture(a);  // the cursor goes to the window that holds the mouse
  SetCursor(hand);
  const QCursor shown = WidgetOfWindow(a)->cursor();
  EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
  EXPECT_EQ(shown.hotSpot(), QPoint(6, 2));
  // The drawn pixel comes back at the hot spot, which shows that neither the picture nor its
  // offset was shifted.
  EXPECT_EQ(shown.pixmap().toImage().pixel(6, 2), 0xFF000000u);
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  EXPECT_EQ(WidgetOfWindow(a)->cursor().shape(), Qt::PointingHandCursor);

  SetCursor(hand);
  // Destroying the cursor in use also takes it out of use, so GetCursor does not return a handle
  // that is gone.
  EXPECT_TRUE(DestroyCursor(hand));
  EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(WindowTest, DisabledWindowAndItsChildrenGetNoInput) {
  HWND parent = Top(0, 0, 100, 100);
  HWND child = Child(parent, 10, 10, 20, 20);
  EnableWindow(parent, FALSE);
  EXPECT_FALSE(IsWindowEnabled(parent));
  gLog.clear();
  Mouse(parent, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
  // The child itself was not disabled; its parent's state alone has to stop the press and the key
  // that follows.
  Mouse(child, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
  Key(child, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  EXPECT_TRUE(Of(parent, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Of(child, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(Of(child, WM_KEYDOWN).empty());
  // EnableWindow returns whether the window was disabled before the call, not whether the call
  // worked.
  EXPECT_TRUE(EnableWindow(parent, TRUE));  // it was disabled
  Mouse(child, QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(Of(child, WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(WindowTest, CloseBecomesSystemCommandThatDefaultHandlingObeys) {
  HWND keep = Top(0, 0, 10, 10);
  HWND go = Top(0, 0, 10, 10);
  QCloseEvent close;
  // The first window's procedure takes the system command and stops there, so no WM_CLOSE follows
  // and the window stays. The second one passes it to the default handling, which sends WM_CLOSE
  // and then destroys the window.
  gSwallowClose = true;
  QCoreApplication::sendEvent(WidgetOfWindow(keep), &close);
  EXPECT_EQ(Of(keep, WM_SYSCOMMAND).size(), 1u);
  EXPECT_TRUE(IsWindow(keep));
  gSwallowClose = false;
  QCoreApplication::sendEvent(WidgetOfWindow(go), &close);
  EXPECT_EQ(Of(go, WM_CLOSE).size(), 1u);
  EXPECT_FALSE(IsWindow(go));
}

TEST_F(WindowTest, PostFromAnyThreadArrivesInOrderOnTheUiThread) {
  HWND hwnd = Top(0, 0, 10, 10);
  // Joined before the queue is read, so the three posts are complete and the check that nothing
  // has run yet does not race with the worker.
  std::thread worker([hwnd] {
    for (int i = 0; i < 3; ++i) PostMessageW(hwnd, WM_USER + 1, static_cast<WPARAM>(i), 0);
  });
  worker.join();
  EXPECT_TRUE(Of(hwnd, WM_USER + 1).empty());  // nothing runs before the loop reads the queue
  PumpMessages(false);
  const auto got = Of(hwnd, WM_USER + 1);
  ASSERT_EQ(got.size(), 3u);
  // The number posted equals the index in the log, which proves the order was kept.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].wParam, i);
  EXPECT_EQ(gProcThread, QCoreApplication::instance()->thread());
}

TEST_F(WindowTest, SendIsImmediateAndWaitsForTheUiThreadFromOthers) {
  HWND hwnd = Top(0, 0, 10, 10);
  // On the window's own thread the procedure runs within the call: 21 is doubled to 42 without any
  // pumping.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER + 7, 21, 0), 42);
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  // The worker is blocked in SendMessageW until this thread handles the message, so the loop below
  // must pump until done is set. Joining the worker first would leave both threads waiting for
  // each other.
  std::thread worker([&] {
    result = SendMessageW(hwnd, WM_USER + 7, 5, 0);
    done = true;
  });
  while (!done) PumpMessages(false);
  worker.join();
  EXPECT_EQ(result.load(), 10);
  EXPECT_EQ(gProcThread, QCoreApplication::instance()->thread());
}

// Filled by RecordDrop, a plain function that has no captures to write to. The test clears it
// before use.
std::vector<LPARAM> gDropped;
void RecordDrop(UINT, WPARAM, LPARAM lParam) { gDropped.push_back(lParam); }

TEST_F(WindowTest, PostToNoWindowIsRefusedAndPostToADyingWindowIsDropped) {
  // The handler is set for one message number and is given messages that were accepted but can no
  // longer be delivered.
  SetDroppedMessageHandler(WM_USER + 2, &RecordDrop);
  gDropped.clear();
  EXPECT_FALSE(PostMessageW(nullptr, WM_USER + 2, 0, 1));
  EXPECT_EQ(GetLastWindowError(), ERROR_INVALID_WINDOW_HANDLE);
  HWND hwnd = Top(0, 0, 10, 10);
  // Accepted while the window lives, then overtaken by its destruction. The 99 marks it: the
  // refused posts carry 1 and must not reach the handler.
  ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 2, 0, 99));
  DestroyWindow(hwnd);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 2, 0, 1));
  PumpMessages(false);
  EXPECT_TRUE(Of(hwnd, WM_USER + 2).empty());
  EXPECT_EQ(gDropped, std::vector<LPARAM>{99});
  SetDroppedMessageHandler(WM_USER + 2, nullptr);
}

TEST_F(WindowTest, TimersFireOnTheManualClockByIdUntilKilled) {
  HWND a = Top(0, 0, 10, 10);
  HWND b = Top(0, 0, 10, 10);
  // Both windows use the id 1000, so a timer has to be found by window and id together.
  SetTimer(a, 1000, 500, nullptr);
  SetTimer(b, 1000, 300, nullptr);
  // At 499 ms the 300 ms timer has fired once and is next due at 600, while the 500 ms timer is 1
  // ms short.
  AdvanceTimerClock(499);
  EXPECT_TRUE(Of(a, WM_TIMER).empty());
  ASSERT_EQ(Of(b, WM_TIMER).size(), 1u);
  AdvanceTimerClock(1);
  ASSERT_EQ(Of(a, WM_TIMER).size(), 1u);
  EXPECT_EQ(Of(a, WM_TIMER)[0].wParam, 1000u);
  // The same id replaces the timer instead of adding one: a second timer beside the first would
  // raise the count to 3 when both fall due.
  SetTimer(a, 1000, 500, nullptr);  // setting again restarts it
  AdvanceTimerClock(499);
  EXPECT_EQ(Of(a, WM_TIMER).size(), 1u);
  AdvanceTimerClock(1);
  EXPECT_EQ(Of(a, WM_TIMER).size(), 2u);
  EXPECT_TRUE(KillTimer(a, 1000));
  EXPECT_FALSE(KillTimer(a, 1000));
  DestroyWindow(b);  // its timer goes with it
  gLog.clear();
  AdvanceTimerClock(5000);
  EXPECT_TRUE(gLog.empty());
}

TEST_F(WindowTest, TimersOnTheRealClockFireThroughTheEventLoop) {
  HWND hwnd = Top(0, 0, 10, 10);
  SetManualTimerClock(false);
  SetTimer(hwnd, 7, 5, nullptr);
  // Bounds the wait at five seconds, so a timer that does not fire fails the test instead of
  // holding it up.
  QElapsedTimer waited;
  waited.start();
  while (Of(hwnd, WM_TIMER).size() < 2 && waited.elapsed() < 5000) PumpMessages(true);
  // The timer is killed before the manual clock returns, so the last check finds no tick of it
  // left in the queue.
  KillTimer(hwnd, 7);
  SetManualTimerClock(true);
  const auto ticks = Of(hwnd, WM_TIMER);
  ASSERT_GE(ticks.size(), 2u);  // it repeats until killed
  EXPECT_EQ(ticks[0].wParam, 7u);
  gLog.clear();
  PumpMessages(false);
  EXPECT_TRUE(Of(hwnd, WM_TIMER).empty());
}

TEST_F(WindowTest, ExceptionsFromEventDispatchReachTheHandlerAndNotQt) {
  // placeholder
  HWND hwnd = Top(0, 0, 10, 10);
  std::vector<std::string> caught;
  // The exception arrives as a pointer and has to be thrown again to read its text.
  SetWindowExceptionHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      caught.push_back(ex.what());
    }
  });
  // Every Qt event that becomes a message: the key's character, the focus Qt gives on a click, the cursor
  // query of a mouse move, a resize.
  HWND other = Top(0, 0, 10, 10);
  // The focus is put elsewhere first, so that the focus event for hwnd is a real change and sends
  // WM_SETFOCUS.
  SetFocus(other);
  struct Case {
    UINT msg;
    std::function<void()> raise;
  };
  const Case cases[] = {
      {WM_CHAR, [&] { Key(hwnd, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")); }},
      {WM_SETFOCUS,
       [&] {
         QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
         QCoreApplication::sendEvent(WidgetOfWindow(hwnd), &in);
       }},
      {WM_SETCURSOR, [&] { Mouse(hwnd, QEvent::MouseMove, {3, 3}, Qt::NoButton, Qt::NoButton); }},
      {WM_SIZE,
       [&] {
         ShowWindow(hwnd, SW_SHOWNA);  // a hidden widget hears of its size only when shown
         WidgetOfWindow(hwnd)->resize(30, 20);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    caught.clear();
    // Armed only around the event itself, so messages from the checks or from later cases do not
    // throw.
    gThrowOn = c.msg;
    EXPECT_NO_THROW(c.raise());
    gThrowOn = 0;
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0], "handler failed");
  }
  // A sent message is a plain call: the exception reaches the sender.
  gThrowOn = WM_CHAR;
  EXPECT_THROW(SendMessageW(hwnd, WM_CHAR, 'x', 0), std::runtime_error);
}

TEST_F(WindowTest, PreDispatchHookSeesQueuedMessagesAndCanKeepThemFromTheWindow) {
  HWND hwnd = Top(0, 0, 10, 10);
  std::vector<WPARAM> seen;
  SetPreDispatchHook([&](MSG& m) {
    if (m.message != WM_KEYDOWN) return false;
    seen.push_back(m.wParam);
    return m.wParam == VK_NEXT;
  });
  Key(hwnd, QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString());
  Key(hwnd, QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
  // The hook sees both keys. Page Down ends there, while B goes on to the window and is followed
  // by its character.
  EXPECT_EQ(seen, (std::vector<WPARAM>{VK_NEXT, 'B'}));
  ASSERT_EQ(Of(hwnd, WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(Of(hwnd, WM_KEYDOWN)[0].wParam, static_cast<WPARAM>('B'));
  EXPECT_EQ(Of(hwnd, WM_CHAR).size(), 1u);
}

TEST_F(WindowTest, FocusChangesAreAnnouncedToBothWindows) {
  HWND a = Top(0, 0, 10, 10);
  HWND b = Top(0, 0, 10, 10);
  SetFocus(a);
  gLog.clear();
  // SetFocus returns the window that had the focus before.
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(Of(a, WM_KILLFOCUS).size(), 1u);
  ASSERT_EQ(Of(b, WM_SETFOCUS).size(), 1u);
  // WM_SETFOCUS names the window that lost the focus in wParam.
  EXPECT_EQ(Of(b, WM_SETFOCUS)[0].wParam, reinterpret_cast<WPARAM>(a));
  EXPECT_EQ(GetFocus(), b);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, GeometryStackingAndCoordinates) {
  HWND top = Top(100, 50, 200, 200);
  HWND first = Child(top, 10, 20, 30, 30);
  HWND second = Child(top, 0, 0, 30, 30);
  TPoint p{1, 2};
  // The point (1, 2) plus the child's (10, 20) and the parent's (100, 50) gives (111, 72). Taken
  // back through second, which sits at the parent's origin, it is (11, 22).
  ClientToScreen(first, &p);
  EXPECT_EQ(p, (TPoint{111, 72}));
  ScreenToClient(second, &p);
  EXPECT_EQ(p, (TPoint{11, 22}));

  // GW_CHILD gives the topmost child. The one made last starts on top, until first is raised.
  EXPECT_EQ(GetWindow(top, GW_CHILD), second);
  SetWindowPos(first, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);

  gLog.clear();
  // The position is the one first already has and only the width changes, from 30 to 40, so a size
  // message is due but no move message.
  SetWindowPos(first, nullptr, 10, 20, 40, 30, SWP_NOZORDER);
  ASSERT_EQ(Of(first, WM_SIZE).size(), 1u);
  EXPECT_EQ(Of(first, WM_SIZE)[0].lParam, MAKELPARAM(40, 30));
  EXPECT_TRUE(Of(first, WM_MOVE).empty());

  SetWindowPos(top, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_TRUE(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(GetWindowLongPtrW(top, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowTest, BlitFromAMemoryContextPaintsTheWindow) {
  BITMAPINFO info;
  info.bmiHeader.biWidth = 20;
  info.bmiHeader.biHeight = 10;
  info.bmiHeader.biBitCount = 24;
  HDC mem = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(bits, nullptr);
  // The new memory context had no bitmap selected, so there is no former one to return.
  EXPECT_EQ(SelectObject(mem, bmp), nullptr);
  EXPECT_EQ(GetPixel(mem, 3, 3), 0u);  // a new bitmap is black
  ImageOfBitmap(bmp)->fill(QColor(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 3, 3), 0x0000FFu);  // 0x00BBGGRR
  EXPECT_FALSE(DeleteObject(bmp));              // still selected

  HDC other = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateDIBSection(other, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  SelectObject(other, target);
  // The copy covers columns 5 to 14 of the target. Columns 4 and 15 stay black, which pins both
  // edges.
  BitBlt(other, 5, 0, 10, 10, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(other, 4, 5), 0u);
  EXPECT_EQ(GetPixel(other, 5, 5), 0x0000FFu);
  EXPECT_EQ(GetPixel(other, 14, 5), 0x0000FFu);
  EXPECT_EQ(GetPixel(other, 15, 5), 0u);

  // A bitmap cannot be deleted while a context has it selected, so both are taken out first.
  SelectObject(other, nullptr);
  SelectObject(mem, nullptr);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_TRUE(DeleteObject(target));
  DeleteDC(mem);
  DeleteDC(other);
}

}  // namespace

namespace {

int gDestroySeen = 0;
// The nested DestroyWindow must return without sending WM_DESTROY again; otherwise this procedure
// would call itself without end.
LRESULT SelfDestroyingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DESTROY) {
    ++gDestroySeen;
    DestroyWindow(hwnd);  // a handler that destroys its window again while it is going
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, DestroyingAgainDuringDestroyIsHarmless) {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &SelfDestroyingProc;
  wc.lpszClassName = QStringLiteral("SelfDestroying");
  RegisterClassExW(&wc);
  HWND hwnd = CreateWindowExW(0, QStringLiteral("SelfDestroying"), QString(), WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr);
  gDestroySeen = 0;
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(gDestroySeen, 1);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, EditWindowsHoldTheirText) {
  HWND parent = Top(0, 0, 200, 50);
  // The class name is written "Edit" here and "EDIT" in other tests, so it has to be found
  // whatever its case.
  HWND edit = CreateWindowExW(0, QStringLiteral("Edit"), QStringLiteral("inicio"), WS_CHILD | WS_VISIBLE | ES_PASSWORD,
                              5, 5, 100, 20, parent, nullptr, nullptr, nullptr);
  FWindows.push_back(edit);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("inicio"));
  SetWindowTextW(edit, QStringLiteral("clave"));
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("clave"));
  // In this layer the limit also cuts text that is set, not only typed: "abcdef" becomes "abc".
  SendMessageW(edit, EM_SETLIMITTEXT, 3, 0);
  SetWindowTextW(edit, QStringLiteral("abcdef"));
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("abc"));

  // Each change, set or typed, is announced to the parent; a failing handler stays out of Qt.
  gLog.clear();
  SetWindowTextW(edit, QStringLiteral("x"));
  QWidget* field = WidgetOfWindow(edit)->focusProxy();
  ASSERT_NE(field, nullptr);
  std::vector<std::exception_ptr> caught;
  SetWindowExceptionHandler([&](std::exception_ptr e) { caught.push_back(e); });
  gThrowOn = WM_COMMAND;
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
  // The y is already in the field when the parent is told, so the text changes to "xy" although
  // the parent's handler throws.
  EXPECT_NO_THROW(QCoreApplication::sendEvent(field, &typed));
  gThrowOn = 0;
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("xy"));
  const auto notes = Of(parent, WM_COMMAND);
  // One note for the x that was set and one for the typed y. The second is logged before it
  // throws, so it counts here and also once in caught.
  ASSERT_EQ(notes.size(), 2u);
  for (const Logged& n : notes) {
    EXPECT_EQ(HIWORD(n.wParam), EN_CHANGE);
    EXPECT_EQ(n.lParam, reinterpret_cast<LPARAM>(edit));
  }
  EXPECT_EQ(caught.size(), 1u);
}

TEST_F(WindowTest, KeysInAnEditMeetTheHookFirstAndOnce) {
  HWND parent = Top(0, 0, 200, 50);
  ShowWindow(parent, SW_SHOW);
  HWND edit = CreateWindowExW(0, QStringLiteral("EDIT"), QStringLiteral("abc"), WS_CHILD | WS_VISIBLE, 5, 5, 100, 20,
                              parent, nullptr, nullptr, nullptr);
  FWindows.push_back(edit);
  auto* field = qobject_cast<QLineEdit*>(HostedWidget(edit));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->geometry(), QRect(0, 0, 100, 20));
  SetFocus(edit);
  // Lets Qt carry out the focus change, so that the field really is the focus widget before keys
  // are sent.
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), field);
  // The window is recorded with the key to show that the hook is given the edit's own handle, not
  // the parent's.
  std::vector<std::pair<HWND, WPARAM>> hooked;
  SetPreDispatchHook([&](MSG& m) {
    if (m.message != WM_KEYDOWN) return false;
    hooked.emplace_back(m.hwnd, m.wParam);
    return m.wParam == VK_NEXT || m.wParam == 'Y';
  });
  auto press = [&](int key, const QString& text = QString()) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &e);
  };
  gLog.clear();
  // The caret starts at the end so that Home has a visible effect: the z typed later stands in
  // front and gives "zabc".
  field->setCursorPosition(3);
  press(Qt::Key_PageDown);  // handled: the hook keeps it from the edit
  press(Qt::Key_Home);      // not handled: the edit moves its caret
  press(Qt::Key_PageUp);    // ignored by the edit: it travels no further
  press(Qt::Key_Y, QStringLiteral("y"));
  press(Qt::Key_Z, QStringLiteral("z"));
  using H = std::pair<HWND, WPARAM>;
  // Each key appears once. Page Up, which the edit ignores, would show up a second time or in the
  // parent's log if Qt passed it on.
  EXPECT_EQ(hooked, (std::vector<H>{{edit, VK_NEXT}, {edit, VK_HOME}, {edit, VK_PRIOR}, {edit, 'Y'}, {edit, 'Z'}}));
  EXPECT_EQ(field->text(), QStringLiteral("zabc"));
  EXPECT_TRUE(Of(parent, WM_KEYDOWN).empty());

  // A disabled parent keeps input from the edit; a disabled edit disables its field.
  EnableWindow(parent, FALSE);
  press(Qt::Key_X, QStringLiteral("x"));
  EXPECT_EQ(field->text(), QStringLiteral("zabc"));
  EnableWindow(parent, TRUE);
  EnableWindow(edit, FALSE);
  EXPECT_FALSE(field->isEnabled());
}

}  // namespace

namespace {

// FramedProc reads this when the frame is computed, so a new value has no effect until the frame
// is computed again.
TRect gFrame{10, 20, 30, 40};  // left, top, right, bottom margins
std::vector<Logged> gFramedLog;

// Makes a window with a frame of its own: it takes the margins off the client area, fills the
// frame blue and the client area red, and logs each message. Both fills are far larger than the
// window, so the clipping alone decides which colour shows where.
LRESULT FramedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  gFramedLog.push_back({hwnd, msg, wParam, lParam});
  switch (msg) {
    case WM_NCCALCSIZE:
      if (wParam) {
        // The first rectangle comes in as the window's and is left as the client area's, so each
        // margin is moved inwards in place.
        TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0];
        r = TRect{r.Left + gFrame.Left, r.Top + gFrame.Top, r.Right - gFrame.Right, r.Bottom - gFrame.Bottom};
      }
      return 0;
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(hwnd);
      if (QPainter* p = PainterOfDC(dc)) p->fillRect(QRect(0, 0, 10000, 10000), QColor(0, 0, 255));
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (QPainter* p = PainterOfDC(dc)) p->fillRect(QRect(0, 0, 10000, 10000), QColor(255, 0, 0));
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

TEST_F(WindowTest, NonClientMarginsShrinkTheClientAreaAndShiftItsCoordinates) {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &FramedProc;
  wc.lpszClassName = QStringLiteral("Framed");
  RegisterClassExW(&wc);
  // The test sets the margins to 0 at its end, so they are restored here for a repeated run in the
  // same process.
  gFrame = TRect{10, 20, 30, 40};
  gFramedLog.clear();
  HWND framed = CreateWindowExW(0, QStringLiteral("Framed"), QString(), WS_POPUP, 100, 50, 400, 300, nullptr,
                                nullptr, nullptr, nullptr);
  FWindows.push_back(framed);
  TRect client;
  GetClientRect(framed, &client);
  // The width is 400 - 10 - 30 = 360 and the height 300 - 20 - 40 = 240.
  EXPECT_EQ(client, (TRect{0, 0, 360, 240}));
  bool sized = false;
  // Each WM_SIZE overwrites the result, so the last one has to carry the client size.
  for (const Logged& l : gFramedLog)
    if (l.msg == WM_SIZE) sized = l.lParam == MAKELPARAM(360, 240);
  EXPECT_TRUE(sized);
  TPoint origin{0, 0};
  ClientToScreen(framed, &origin);
  EXPECT_EQ(origin, (TPoint{110, 70}));

  // Mouse messages carry client coordinates; a child window sits in the client area.
  gFramedLog.clear();
  QWidget* w = WidgetOfWindow(framed);
  // The event is in widget coordinates, which include the frame: (15, 25) less the left and top
  // margins of 10 and 20 is (5, 5) in the client area.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(15, 25), QPointF(w->mapToGlobal(QPoint(15, 25))),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  bool pressed = false;
  for (const Logged& l : gFramedLog)
    if (l.msg == WM_LBUTTONDOWN) pressed = l.lParam == MAKELPARAM(5, 5);
  EXPECT_TRUE(pressed);
  HWND child = Child(framed, 0, 0, 20, 20);
  TRect childRect;
  GetWindowRect(child, &childRect);
  // The child was put at (0, 0) of the client area, which begins at 100 + 10 and 50 + 20 on the
  // screen.
  EXPECT_EQ(childRect.Left, 110);
  EXPECT_EQ(childRect.Top, 70);

  // The margins are painted before the client area, which is clipped to itself.
  DestroyWindow(child);
  ShowWindow(framed, SW_SHOWNA);
  const QImage shot = w->grab().toImage();
  // The client area covers columns 10 to 369 and rows 20 to 259. The four points test the frame,
  // the first and last client pixels, and the first column of the right margin.
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(0, 0, 255));
  EXPECT_EQ(shot.pixelColor(10, 20), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(369, 259), QColor(255, 0, 0));
  EXPECT_EQ(shot.pixelColor(370, 259), QColor(0, 0, 255));

  // New margins take effect when the frame is recomputed.
  gFrame = TRect{0, 0, 0, 0};
  // The flags leave position, size and stacking alone, so SWP_FRAMECHANGED is what causes the new
  // margins to be asked for.
  SetWindowPos(framed, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  GetClientRect(framed, &client);
  EXPECT_EQ(client, (TRect{0, 0, 400, 300}));
}

}  // namespace

namespace {

TEST_F(WindowTest, LayeredWindowShowsItsLastPictureWhereItIsPut) {
  HWND layered = CreateWindowExW(WS_EX_LAYERED, QStringLiteral("TestWindow"), QString(), WS_POPUP, 0, 0, 10, 10,
                                 nullptr, nullptr, nullptr, nullptr);
  FWindows.push_back(layered);
  BITMAPINFO info;
  info.bmiHeader.biWidth = 40;
  info.bmiHeader.biHeight = 30;
  info.bmiHeader.biBitCount = 32;
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(mem, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
  SelectObject(mem, bmp);
  ImageOfBitmap(bmp)->fill(QColor(0, 128, 0));
  const TPoint at{200, 100};
  const TSize size{40, 30};
  const TPoint from{0, 0};
  BLENDFUNCTION blend;
  // A window made without WS_EX_LAYERED is refused, even with valid arguments.
  EXPECT_FALSE(UpdateLayeredWindow(Top(0, 0, 5, 5), nullptr, &at, &size, mem, &from, 0, &blend, ULW_ALPHA));
  ASSERT_TRUE(UpdateLayeredWindow(layered, nullptr, &at, &size, mem, &from, 0, &blend, ULW_ALPHA));
  TRect r;
  GetWindowRect(layered, &r);
  // The window takes the position and size of the picture: 200 + 40 and 100 + 30 give the right
  // and bottom edges, in place of the 10 by 10 it was made with.
  EXPECT_EQ(r, (TRect{200, 100, 240, 130}));
  ShowWindow(layered, SW_SHOWNA);
  const QImage shot = WidgetOfWindow(layered)->grab().toImage();
  EXPECT_EQ(shot.pixelColor(20, 15).rgb(), QColor(0, 128, 0).rgb());
  SelectObject(mem, nullptr);
  DeleteObject(bmp);
  DeleteDC(mem);
}

}  // namespace

namespace {

// A layered window at (300, 200) showing a 40 × 30 picture whose top half (rows 0-14) is red and bottom half
// blue, or whose left half is green and right half yellow.
class SlideTest : public WindowTest {
 protected:
  // True gives the red and blue bands, false the green and yellow halves. The window is left
  // hidden, so that a slide can show it.
  HWND Layered(bool bands) {
    HWND h = CreateWindowExW(WS_EX_LAYERED, QStringLiteral("TestWindow"), QString(), WS_POPUP, 300, 200, 40, 30,
                             nullptr, nullptr, nullptr, nullptr);
    FWindows.push_back(h);
    BITMAPINFO info;
    info.bmiHeader.biWidth = 40;
    info.bmiHeader.biHeight = 30;
    info.bmiHeader.biBitCount = 32;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateDIBSection(mem, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    SelectObject(mem, bmp);
    QPainter p(ImageOfBitmap(bmp));
    if (bands) {
      p.fillRect(0, 0, 40, 15, Qt::red);
      p.fillRect(0, 15, 40, 15, Qt::blue);
    } else {
      p.fillRect(0, 0, 20, 30, Qt::green);
      p.fillRect(20, 0, 20, 30, Qt::yellow);
    }
    // The painter has to finish before the bitmap is read for the window.
    p.end();
    const TSize size{40, 30};
    const TPoint from{0, 0};
    BLENDFUNCTION blend;
    // The null position leaves the window where it was created.
    UpdateLayeredWindow(h, nullptr, nullptr, &size, mem, &from, 0, &blend, ULW_ALPHA);
    // The bitmap and its context go at once, so the window must hold a picture of its own for the
    // slides to draw.
    SelectObject(mem, nullptr);
    DeleteObject(bmp);
    DeleteDC(mem);
    return h;
  }
  static QColor At(HWND h, int x, int y) { return WidgetOfWindow(h)->grab().toImage().pixelColor(x, y); }
  // A pixel that no part of the picture covers (the grab shows it transparent or black).
  static bool Uncovered(HWND h, int x, int y) {
    const QColor c = At(h, x, y);
    return c.alpha() == 0 || c.rgb() == QColor(Qt::black).rgb();
  }
};

TEST_F(SlideTest, DownwardSlideRevealsFromTheTopAndUpwardHideWithdrawsIt) {
  HWND h = Layered(true);
  ASSERT_TRUE(AnimateWindow(h, 100, AW_SLIDE | AW_ACTIVATE | AW_VER_POSITIVE));
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetActiveWindow(), h);
  EXPECT_TRUE(IsWindowAnimating(h));
  // At 50 of 100 ms, 15 of the 30 rows are in. They are the picture's rows 15 to 29, so y 5 shows
  // its row 20, which is blue.
  AdvanceTimerClock(50);
  // Half way: the picture's lower half has come in at the top; the rest is still empty.
  EXPECT_EQ(At(h, 20, 5), QColor(Qt::blue));
  EXPECT_TRUE(Uncovered(h, 20, 22));
  // 110 ms in all, past the end, so the picture stands in its final place.
  AdvanceTimerClock(60);
  EXPECT_FALSE(IsWindowAnimating(h));
  EXPECT_EQ(At(h, 20, 5), QColor(Qt::red));
  EXPECT_EQ(At(h, 20, 22), QColor(Qt::blue));

  // Hiding runs the same path backwards: half way the picture has moved up by 15 rows and blue is
  // at the top again. The window stays visible until the time is over.
  ASSERT_TRUE(AnimateWindow(h, 100, AW_SLIDE | AW_HIDE | AW_VER_NEGATIVE));
  AdvanceTimerClock(50);
  EXPECT_TRUE(IsWindowVisible(h));  // still going up
  EXPECT_EQ(At(h, 20, 5), QColor(Qt::blue));
  EXPECT_TRUE(Uncovered(h, 20, 22));
  AdvanceTimerClock(60);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(AnimateWindow(h, 100, AW_SLIDE | AW_HIDE | AW_VER_NEGATIVE));  // already hidden
}

TEST_F(SlideTest, LeftwardSlideEntersFromTheRightWithoutActivating) {
  HWND other = Top(0, 0, 20, 20);
  ShowWindow(other, SW_SHOW);
  HWND h = Layered(false);
  ASSERT_TRUE(AnimateWindow(h, 100, AW_SLIDE | AW_HOR_NEGATIVE));
  // Without AW_ACTIVATE the window that was active before stays so.
  EXPECT_EQ(GetActiveWindow(), other);
  // Half way the picture is 20 columns to the right of its place, so x 30 shows its column 10,
  // which is green, and x 10 is still empty.
  AdvanceTimerClock(50);
  EXPECT_EQ(At(h, 30, 15), QColor(Qt::green));
  EXPECT_TRUE(Uncovered(h, 10, 15));
  AdvanceTimerClock(50);
  EXPECT_EQ(At(h, 10, 15), QColor(Qt::green));
  EXPECT_EQ(At(h, 30, 15), QColor(Qt::yellow));
}

TEST_F(SlideTest, NoTimeOrNoLayerShowsAtOnceAndChildrenDoNotSlide) {
  HWND h = Layered(true);
  // A time of 0 leaves nothing to animate: the final state is there when the call returns, without
  // any step of the clock.
  ASSERT_TRUE(AnimateWindow(h, 0, AW_SLIDE | AW_VER_POSITIVE));
  EXPECT_FALSE(IsWindowAnimating(h));
  EXPECT_EQ(At(h, 20, 5), QColor(Qt::red));
  ASSERT_TRUE(AnimateWindow(h, 0, AW_SLIDE | AW_HIDE | AW_VER_NEGATIVE));
  EXPECT_FALSE(IsWindowVisible(h));
  HWND plain = Top(0, 0, 30, 30);
  // With no layered picture to move, the window is simply shown, although a time was given.
  ASSERT_TRUE(AnimateWindow(plain, 100, AW_SLIDE | AW_VER_POSITIVE));
  EXPECT_TRUE(IsWindowVisible(plain));
  EXPECT_FALSE(IsWindowAnimating(plain));
  ShowWindow(plain, SW_SHOW);
  EXPECT_FALSE(AnimateWindow(Child(plain, 0, 0, 5, 5), 100, AW_SLIDE | AW_HIDE | AW_VER_POSITIVE));
}

// ---- Edit controls: selection and colours ----

TEST_F(WindowTest, EditSelectionEndsPastTheTextSelectToTheEnd) {
  HWND parent = Top(0, 0, 200, 50);
  HWND edit = CreateWindowExW(0, QStringLiteral("EDIT"), QStringLiteral("hello"), WS_CHILD | WS_VISIBLE, 0, 0, 100,
                              20, parent, nullptr, nullptr, nullptr);
  const QString text = QStringLiteral("hello");
  // The end is 5 * 65536 = 327680, far past the five characters, and has to be cut back to 5.
  SendMessageW(edit, EM_SETSEL, 0, static_cast<LPARAM>(text.size() * 65536));
  // Both start at 9, a value the text cannot give, so an answer that was not written would be
  // noticed.
  DWORD from = 9, to = 9;
  const LRESULT both = SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 5u);
  // The return value packs the same span, with the start in the low word and the end in the high
  // word.
  EXPECT_EQ(both, MAKELPARAM(0, 5));
  SendMessageW(edit, EM_SETSEL, 3, 1);  // reversed: the same span
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 1u);
  EXPECT_EQ(to, 3u);
  // An end of -1 means the end of the text.
  SendMessageW(edit, EM_SETSEL, 2, -1);
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(to, 5u);
  // A start of -1 removes the selection, so both ends are equal. The test does not fix where the
  // caret stays.
  SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, to);
}

}  // namespace
