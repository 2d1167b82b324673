// Native windows, their message queue, timers, mouse capture, focus, cursors and device contexts.
//
// Stands in for the platform's window manager interface on top of Qt Widgets. A window (HWND) belongs to a
// registered window class and has a window procedure that receives the platform's message numbers: the
// layer turns Qt's events (resize, paint, keys, mouse, focus, activation, close, timers) into those messages
// with the platform's parameter packing (virtual-key codes, signed client coordinates in lParam, the wheel
// in screen coordinates). Handles are never reused, so a handle of a destroyed window stays invalid.
//
// Threads: everything runs on the user-interface thread (the thread of the application object), except
// PostMessageW and IsWindow, which any thread may call. SendMessageW from another thread waits until the
// user-interface thread has run the window procedure.
//
// Exceptions: a window procedure may raise. A message that reaches it from the event loop (input, paint,
// timers, posted messages) is dispatched behind a guard that hands the exception to the exception handler
// (SetWindowExceptionHandler) so that nothing leaves a Qt event handler; SendMessageW on the user-interface
// thread is a direct call and lets the exception pass to its caller.
#pragma once

#include "platform/rtl/Types.h"
#include "platform/win32/Messages.h"
#include "platform/win32/WinTypes.h"

#include <QString>

#include <exception>
#include <functional>
#include <vector>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using ATOM = WORD;
using LONG_PTR = intptr_t;

// A cursor shape; the layer owns the shapes it hands out.
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
// The module instance argument of the creation calls; the layer ignores its value.
using HINSTANCE = void*;
using HMENU = void*;

struct WNDCLASSEXW {
  UINT cbSize = sizeof(WNDCLASSEXW);
  UINT style = 0;
  WNDPROC lpfnWndProc = nullptr;
  int cbClsExtra = 0;
  int cbWndExtra = 0;
  HINSTANCE hInstance = nullptr;
  void* hIcon = nullptr;
  HCURSOR hCursor = nullptr;
  void* hbrBackground = nullptr;
  QString lpszMenuName;
  QString lpszClassName;
  void* hIconSm = nullptr;
};

// The lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTW {
  void* lpCreateParams = nullptr;
  HINSTANCE hInstance = nullptr;
  HMENU hMenu = nullptr;
  HWND hwndParent = nullptr;
  int cy = 0;
  int cx = 0;
  int y = 0;
  int x = 0;
  LONG style = 0;
  QString lpszName;
  QString lpszClass;
  DWORD dwExStyle = 0;
};

// The lParam of WM_COPYDATA: a number, and a block of bytes that stays valid while the message is sent.
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  DWORD cbData = 0;
  void* lpData = nullptr;
};

// A message as the loop takes it from the queue (the pre-dispatch hook sees it in this form).
struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  TPoint pt;
};

// A device context: the target of a paint, or a memory context holding a bitmap.
struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

// The lParam of WM_NCCALCSIZE with wParam TRUE: rgrc[0] holds the proposed window rectangle (parent
// client pixels, screen pixels for top-level windows); the window procedure shrinks it to its client area.
struct NCCALCSIZE_PARAMS {
  TRect rgrc[3];
  void* lppos = nullptr;
};

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;
  TRect rcPaint;  // client pixels
};

// Window classes.
ATOM RegisterClassExW(const WNDCLASSEXW* wc);
BOOL UnregisterClassW(const QString& className, HINSTANCE instance);
BOOL GetClassInfoExW(HINSTANCE instance, const QString& className, WNDCLASSEXW* wc);

// Creation and destruction. A window with WS_CHILD lives inside its parent's client area (parent
// coordinates); any other window is top-level, positioned in screen coordinates, and owned by the given
// parent when there is one (it is destroyed with it and stays above it).
HWND CreateWindowExW(DWORD exStyle, const QString& className, const QString& windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window and then to its child and owned windows, kills their timers and releases
// focus and capture held by them. The handles become invalid at once.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// Messages. PostMessageW refuses (returns FALSE) a null or invalid window: a post needs a receiver.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The last error code that a window call of this thread set (ERROR_INVALID_WINDOW_HANDLE, ...).
DWORD GetLastWindowError();
void SetLastWindowError(DWORD error);

// Called for a posted message that never reaches its window procedure: its window was destroyed before the
// message was read, or the queue was discarded. Messages that carry an owned pointer (the program's command
// record) register a handler here so that the pointer is freed, not leaked. One handler per message number;
// null removes it.
using TDroppedMessageProc = void (*)(UINT msg, WPARAM wParam, LPARAM lParam);
void SetDroppedMessageHandler(UINT msg, TDroppedMessageProc proc);

// Called before a message taken from the queue (input, timers, posted messages) is dispatched; returning
// true means handled, and the message is not dispatched. The application object installs it.
using TPreDispatchHook = std::function<bool(MSG&)>;
void SetPreDispatchHook(TPreDispatchHook hook);

// Receives every exception that a window procedure raises while a message from the event loop is being
// dispatched. Without a handler the exception is reported on the standard error stream.
using TWindowExceptionHandler = std::function<void(std::exception_ptr)>;
void SetWindowExceptionHandler(TWindowExceptionHandler handler);

// Window data.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
BOOL SetWindowTextW(HWND hwnd, const QString& text);
QString GetWindowTextString(HWND hwnd);
QString GetClassNameString(HWND hwnd);

// Visibility, input state and stacking.
BOOL ShowWindow(HWND hwnd, int cmd);
BOOL IsWindowVisible(HWND hwnd);
// A top-level window that is minimised (iconic) or maximised (zoomed); FALSE for child windows.
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
// Disabling a window keeps input from it and from its child windows (not from windows it owns).
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL BringWindowToTop(HWND hwnd);
// Stacking of siblings: GW_CHILD gives the topmost child, GW_HWNDNEXT the next one below.
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetParent(HWND hwnd);
// Re-parents a window; a null parent makes it top-level. Returns the previous parent.
HWND SetParent(HWND hwnd, HWND newParent);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetAncestorTop(HWND hwnd);

// Focus and activation. SetFocus sends WM_KILLFOCUS to the window that loses the focus and WM_SETFOCUS to
// the one that gains it; it returns the window that had it.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();

// The state of a key or mouse button as of the input message being handled (the last one taken from the
// queue): negative while it is down. VK_SHIFT, VK_CONTROL and VK_MENU follow the modifiers of that input.
int16_t GetKeyState(int virtualKey);

// Mouse capture: while a window holds it, every mouse message of the program's windows goes to it, in its
// client coordinates, wherever the pointer is. The window losing it gets WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// Coordinates: client pixels of a window, screen pixels. A window whose procedure answers WM_NCCALCSIZE
// with a smaller rectangle has non-client margins: its client area (and its child windows) start inside
// them, and WM_NCPAINT paints them before each WM_PAINT.
BOOL GetClientRect(HWND hwnd, TRect* rect);
BOOL GetWindowRect(HWND hwnd, TRect* rect);
BOOL ClientToScreen(HWND hwnd, TPoint* point);
BOOL ScreenToClient(HWND hwnd, TPoint* point);
HWND WindowFromPoint(TPoint screenPoint);
int GetSystemMetrics(int index);
// The program's top-level windows (live, in creation order).
std::vector<HWND> GetTopLevelWindows();
// The whole rectangle of the monitor that holds the window (the primary one when none), screen pixels.
TRect GetMonitorRect(HWND hwnd);
// One attached monitor: its device name (the screen's name), its whole rectangle and its work area in
// screen pixels, and whether it is the primary one.
struct TMonitorInfo {
  QString DeviceName;
  TRect Bounds;
  TRect WorkArea;
  bool Primary = false;
};
// The attached monitors in the screen's order (the primary one need not be first); never empty while a
// display exists.
std::vector<TMonitorInfo> GetMonitors();
// The work area of the monitor that holds most of the window (the primary one when none), screen pixels.
TRect GetMonitorWorkArea(HWND hwnd);

// Painting. InvalidateRect with a null rectangle invalidates the whole client area; UpdateWindow paints the
// invalid area at once. BeginPaint gives the device context of the paint in progress.
BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// The device context of the whole window (margins included) while WM_NCPAINT runs; a context without a
// target otherwise. Release it with ReleaseDC.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// Timers: one per window and id; WM_TIMER carries the id in wParam. Setting an id again restarts it.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// Milliseconds of the clock that the timers run on.
DWORD GetTickCount();
// The timer clock for tests: in manual mode timers fire only from AdvanceTimerClock, in the order they fall
// due, each through its window procedure; GetTickCount reads the manual clock.
void SetManualTimerClock(bool manual);
void AdvanceTimerClock(DWORD ms);
// Suspends the thread for the time; under the manual clock the time passes on that clock instead
// (AdvanceTimerClock), so that waiting loops end in tests without waiting.
void Sleep(DWORD ms);

// Cursors. LoadCursorW(nullptr, IDC_...) gives the standard shapes.
HCURSOR LoadCursorW(HINSTANCE instance, int id);
// A cursor made from a picture of width x height 32-bit ARGB pixels (rows from the top) with its hot spot,
// as the program's own cursors are drawn; null for an empty picture. Free it with DestroyCursor.
HCURSOR CreateCursorFromPixels(int width, int height, const uint32_t* argb, int hotX, int hotY);
// Frees a cursor made by CreateCursorFromPixels (the standard shapes are not freed); a destroyed cursor
// that is the current one is no longer current.
BOOL DestroyCursor(HCURSOR cursor);
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The cursor's display count: each hide lowers it and each show raises it; the result is the new count.
// Below 0 the cursor is a blank one over every window of the program.
int ShowCursor(BOOL show);
BOOL GetCursorPos(TPoint* point);
BOOL SetCursorPos(int x, int y);
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;

// Slides a top-level window in or out from one edge: AW_SLIDE with AW_VER_POSITIVE (downwards),
// AW_VER_NEGATIVE (upwards), AW_HOR_POSITIVE (rightwards) or AW_HOR_NEGATIVE (leftwards), or one
// vertical and one horizontal direction together. Showing (no AW_HIDE) shows the window at once and moves
// its picture in from the edge it leaves behind; AW_ACTIVATE also makes it the active window. AW_HIDE
// moves the picture out in the named direction and hides the window at the end. The slide runs in steps
// on the timer clock (the manual one in tests) and ends after the given milliseconds; the call returns at
// once. A window already shown (or hidden) is left as it is. Only layered windows slide; others show or
// hide at once. FALSE for an invalid window or a child window.
constexpr DWORD AW_HOR_POSITIVE = 0x00000001;
constexpr DWORD AW_HOR_NEGATIVE = 0x00000002;
constexpr DWORD AW_VER_POSITIVE = 0x00000004;
constexpr DWORD AW_VER_NEGATIVE = 0x00000008;
constexpr DWORD AW_CENTER = 0x00000010;
constexpr DWORD AW_HIDE = 0x00010000;
constexpr DWORD AW_ACTIVATE = 0x00020000;
constexpr DWORD AW_SLIDE = 0x00040000;
constexpr DWORD AW_BLEND = 0x00080000;
BOOL AnimateWindow(HWND hwnd, DWORD timeMs, DWORD flags);
// True while a slide of the window runs.
bool IsWindowAnimating(HWND hwnd);

// Runs the event loop once: dispatches what is queued, waiting for at least one event when asked. Returns
// false when a WM_QUIT was taken (PostQuitMessage). Windows destroyed meanwhile are released when no
// message is being dispatched.
bool PumpMessages(bool wait);
void PostQuitMessage(int exitCode);
// Takes back a quit message that no loop has taken yet (a program that runs its loop again).
void DiscardQuitMessage();
// Frees the widgets of destroyed windows; does nothing while a message is being dispatched.
void FlushDestroyedWindows();
// True on the user-interface thread.
bool IsUiThread();
