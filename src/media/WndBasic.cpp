/*
 * Wraps one native window per TWndBasic object and also posts deferred tasks to the event loop.
 * GetHandle registers the class, creates the window on first use and passes the object along as
 * the creation parameter; SharedWindowProc keeps that pointer in the window's user data and routes
 * messages through it to WindowProc. That slot and FHandle are both cleared when object and window
 * part, whether DestroyHandle ends the window or a WM_DESTROY arrives first. Values set before the
 * window exists are stored and applied when it is made.
 */
#include "media/WndBasic.h"

#include <memory>

const QString WndBasicClassName = QStringLiteral("__WINDOW_BASIC__");

namespace {

bool ClassRegistered = false;

// Each deferred task goes to a hidden window of its own, which goes with the task: no window outlives
// the work it was made for.
constexpr UINT kDeferredTask = WM_USER + 0x7E1;
const QString kTaskClass = QStringLiteral("__WINDOW_BASIC_TASK__");

// Takes ownership of the heap-held function, so it is freed even when the task raises. An empty
// function is skipped.
void RunTask(UINT, WPARAM, LPARAM lParam) {
  std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
  if (task && *task) (*task)();
}

LRESULT TaskWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDeferredTask) {
    // The window goes first, so it is gone even if the task raises or runs a message loop of its
    // own. The task pointer travels in lParam and does not depend on the window.
    DestroyWindow(hwnd);
    RunTask(message, wParam, lParam);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND NewTaskWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &TaskWindowProc;
    wc.lpszClassName = kTaskClass;
    // A failed registration leaves the flag false, so the next call tries again.
    registered = RegisterClassExW(&wc) != 0;
    SetDroppedMessageHandler(kDeferredTask, &RunTask);
  }
  return CreateWindowExW(0, kTaskClass, QString(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void PostDeferredTask(std::function<void()> task) {
  auto* held = new std::function<void()>(std::move(task));
  // Without a window to post to there is no event loop either; the task is dropped rather than run under
  // its caller.
  const HWND window = NewTaskWindow();
  // A successful post hands the function to the message and RunTask frees it, so it must not be
  // touched afterwards. Otherwise it is still owned here and is deleted together with the window.
  if (PostMessageW(window, kDeferredTask, 0, reinterpret_cast<LPARAM>(held))) return;
  delete held;
  if (window != nullptr) DestroyWindow(window);
}

void RegisterWndBasicClass() {
  if (ClassRegistered) return;
  WNDCLASSEXW wc;
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &TWndBasic::SharedWindowProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = WndBasicClassName;
  ClassRegistered = RegisterClassExW(&wc) != 0;
}

void UnregisterWndBasicClass() {
  if (!ClassRegistered) return;
  UnregisterClassW(WndBasicClassName, nullptr);
  ClassRegistered = false;
}

TWndBasic::TWndBasic() = default;

TWndBasic::~TWndBasic() {
  // The WM_DESTROY that follows must not reach (and free) this object again.
  if (FHandle != nullptr && IsWindow(FHandle)) SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
  // A virtual call in a destructor stays at this class, so a derived override is not reached.
  // After an outside destruction FHandle is already null, and OnDestroy does not run a second
  // time.
  DestroyHandle();
}

LRESULT TWndBasic::SharedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE arrives inside CreateWindowExW, before GetHandle has stored FHandle, so handlers
  // running that early must use the hwnd argument. A message that comes sooner finds no object and
  // gets the default handling.
  if (message == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<TWndBasic*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  const LRESULT result = self->WindowProc(hwnd, message, lParam, wParam);
  // A window destroyed from outside takes its object with it, once the object's own code has returned.
  if (self->FFreeAfterMessage) delete self;
  return result;
}

void TWndBasic::SetLeft(int value) {
  if (value != FLeft) SetBounds(value, FTop, FWidth, FHeight);
}

void TWndBasic::SetTop(int value) {
  if (value != FTop) SetBounds(FLeft, value, FWidth, FHeight);
}

void TWndBasic::SetWidth(int value) {
  if (value != FWidth) SetBounds(FLeft, FTop, value, FHeight);
}

void TWndBasic::SetHeight(int value) {
  if (value != FHeight) SetBounds(FLeft, FTop, FWidth, value);
}

void TWndBasic::SetParentWindow(HWND parent) {
  FParentWindow = parent;
  if (FHandle != nullptr) SetParent(FHandle, parent);
}

void TWndBasic::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  if (FHandle != nullptr) EnableWindow(FHandle, value ? TRUE : FALSE);
}

void TWndBasic::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  if (FHandle != nullptr) ShowWindow(FHandle, value ? SW_SHOW : SW_HIDE);
}

void TWndBasic::SetTopMost(bool value) {
  FTopMost = value;
  if (FHandle != nullptr) SetWindowPos(FHandle, value ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

HWND TWndBasic::GetHandle() {
  if (FHandle != nullptr) return FHandle;
  RegisterWndBasicClass();
  DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  if (FParentWindow != nullptr) style |= WS_CHILD;
  DWORD exStyle = 0;
  // An override may change both styles. If it removes WS_CHILD, the SetParent call below is
  // skipped.
  CreateParams(style, exStyle);
  FHandle = CreateWindowExW(exStyle, WndBasicClassName, QString(), style, FLeft, FTop, FWidth, FHeight, FParentWindow,
                            nullptr, nullptr, this);
  if (FHandle == nullptr) return nullptr;
  FCreatedHere = true;
  if (FParentWindow != nullptr && (style & WS_CHILD) != 0) SetParent(FHandle, FParentWindow);
  EnableWindow(FHandle, FEnabled ? TRUE : FALSE);
  // Runs with FHandle valid and before the window is shown below, so an override can finish its
  // setup unseen.
  Created();
  if (FVisible) {
    ShowWindow(FHandle, SW_SHOWNORMAL);
    SetFocus(FHandle);
    SetWindowPos(FHandle, FTopMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  return FHandle;
}

void TWndBasic::CreateParams(DWORD&, DWORD&) {}

void TWndBasic::TimerTick(WPARAM timerId) {
  if (timerId == TimerId && FOnTimer) FOnTimer(FTimerValue);
}

void TWndBasic::Created() {}

// Ends the window from the object's side and returns 1, or 0 when there was none. OnDestroy still
// sees FHandle here, unlike on the WM_DESTROY path. Clearing the user data keeps the coming
// WM_DESTROY away from WindowProc, which would mark the object for deletion.
int TWndBasic::DestroyHandle() {
  if (FHandle == nullptr) return 0;
  StopTimer();
  if (OnDestroy) OnDestroy();
  const HWND handle = FHandle;
  FHandle = nullptr;
  if (IsWindow(handle)) SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
  if (FCreatedHere && IsWindow(handle)) DestroyWindow(handle);
  return 1;
}

void TWndBasic::Resized(int, int) {}

void TWndBasic::SetPosition(int left, int top) { SetBounds(left, top, FWidth, FHeight); }

void TWndBasic::SetSize(int width, int height) { SetBounds(FLeft, FTop, width, height); }

void TWndBasic::SetBounds(int left, int top, int width, int height) {
  const bool moved = left != FLeft || top != FTop;
  const bool sized = width != FWidth || height != FHeight;
  if (!moved && !sized) return;
  // The fields change before SetWindowPos because WM_SIZE is handled inside that call, and Resized
  // should find the new values.
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FHandle == nullptr) return;
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
  // Moving a 128 by 48 window from left 0 to left 10 sets only moved, so SWP_NOSIZE is added and
  // the size is left alone.
  if (!moved) flags |= SWP_NOMOVE;
  if (!sized) flags |= SWP_NOSIZE;
  SetWindowPos(FHandle, nullptr, left, top, width, height, flags);
}

LRESULT TWndBasic::WindowProc(HWND hwnd, UINT message, LPARAM lParam, WPARAM wParam) {
  if (MessageHook) {
    // The hook sees each message first, and a non-zero answer ends the handling, including the
    // cases below.
    const LRESULT handled = MessageHook(this, message, lParam, wParam);
    if (handled != 0) return handled;
  }
  switch (message) {
    case WM_DESTROY: {
      // Destroyed from outside: the owner forgets the object first, the object goes after the message.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      // Must come before FHandle is cleared, since StopTimer needs the handle for KillTimer.
      StopTimer();
      FHandle = nullptr;
      if (OnDestroy) OnDestroy();
      const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
      FFreeAfterMessage = true;
      return result;
    }
    case WM_SIZE:
      // The low word is the client width and the high word the height: 0x00300080 gives 128 and
      // 48.
      Resized(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_TIMER:
      TimerTick(wParam);
      return 0;
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

UINT_PTR TWndBasic::StartTimer(UINT intervalMs, int value, TTimerEvent callback) {
  // StopTimer also clears FOnTimer, so it has to run before the new callback is stored.
  StopTimer();
  FOnTimer = std::move(callback);
  FTimerValue = value;
  const HWND handle = GetHandle();
  FTimerHandle = handle != nullptr ? SetTimer(handle, TimerId, intervalMs, nullptr) : 0;
  return FTimerHandle;
}

void TWndBasic::StopTimer() {
  // KillTimer does not remove a WM_TIMER already in the queue; with the callback gone, TimerTick
  // ignores such a late tick.
  FOnTimer = nullptr;
  if (FTimerHandle == 0) return;
  if (FHandle != nullptr && IsWindow(FHandle)) KillTimer(FHandle, TimerId);
  FTimerHandle = 0;
}
