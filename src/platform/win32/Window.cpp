/*
 * Carries the platform's window, message, timer, cursor and drawing-context calls on Qt widgets. A
 * handle is a number looked up in one table, whose entry owns the window's state and points to its
 * widget. The widget turns Qt events into messages, while posted messages and timers arrive
 * through one queue object on the user-interface thread. Queued messages pass the pre-dispatch
 * hook and an exception guard before the window procedure; sent ones call the procedure directly.
 * A handler may destroy its own window, so the handle has to be looked up again after a message
 * before the window's data is used. A destroyed window leaves the table at once, but its widget
 * waits in a graveyard until no dispatch is running.
 */
#include "platform/win32/Window.h"

#include "platform/win32/Gdi.h"
#include "platform/win32/WindowPrivate.h"
#include "platform/win32/WindowQt.h"

#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMargins>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <thread>
#include <vector>

// The handle is a pointer to this struct. The shape doubles as the type tag: only Qt::BitmapCursor
// permits the cast down to TPictureCursor.
struct HCURSOR__ {
  int id;
  Qt::CursorShape shape;  // Qt::BitmapCursor: a TPictureCursor
};

// A cursor drawn from a picture (CreateCursorFromPixels).
struct TPictureCursor : HCURSOR__ {
  QCursor picture;
};

namespace {

class WindowWidget;

// Holds a copy of the registration. CreateWindowExW copies the fields on into each window, so
// windows that exist keep working after their class is unregistered.
struct WindowClass {
  WNDCLASSEXW wc;
};

using win32detail::WindowData;

// Guards the window table, not the WindowData a lookup returns. It is recursive because ShowCursor
// holds it while SetCursor looks up the capture window and locks it again.
std::recursive_mutex gMutex;
// Owns the state of each window. DestroyTree erases the entry as its last step, and from then on a
// WindowData pointer kept from an earlier lookup dangles.
std::unordered_map<uintptr_t, std::unique_ptr<WindowData>> gWindows;
// Grows by 4 for each window and is never wound back: the first handle is 0x100, the next 0x104. A
// stale handle therefore finds nothing instead of a newer window.
uintptr_t gNextId = 0x100;
std::map<QString, WindowClass> gClasses;  // keyed by the lower-case class name
thread_local DWORD gLastError = 0;

// The layer's own record of focus, activation and capture, kept apart from Qt's. The public
// getters check it with IsWindow before they hand it out.
HWND gFocus = nullptr;
HWND gActive = nullptr;
HWND gCapture = nullptr;
// Set while SetFocus runs, so that the FocusIn event caused by its own call into Qt does not start
// a second focus change.
bool gInFocusChange = false;
// The cursor set last. It is not owned here; DestroyCursor clears it when that cursor is freed.
HCURSOR gCursor = nullptr;
int gCursorCount = 0;  // ShowCursor's display count: hidden below 0
// False until the first mouse event or SetCursorPos. Until then GetCursorPos asks Qt for the
// position.
bool gCursorKnown = false;
QPoint gCursorPos;
// The widget that the last mouse event was meant for, which is where SetCursor shows its cursor.
// The guarded pointer turns null when the widget is deleted.
QPointer<QWidget> gCursorWidget;

// What GetKeyState reports: the modifiers and buttons of the last input event, the keys held down.
Qt::KeyboardModifiers gInputMods;
Qt::MouseButtons gInputButtons;
std::set<WORD> gKeysDown;

// Counts the guarded calls now on the stack. FlushDestroyedWindows deletes widgets only at 0,
// because further up the stack a widget's own event handler may still be running.
int gDispatchDepth = 0;
// Widgets of destroyed windows waiting for deletion. Deleting a parent widget deletes its child
// widgets too, and the guarded pointers of those then read null instead of dangling.
std::vector<QPointer<QWidget>> gGraveyard;
// This flag is what ends a message loop; the WM_QUIT event posted beside it only wakes a loop that
// waits.
bool gQuitPosted = false;

TPreDispatchHook gPreDispatchHook;
TWindowExceptionHandler gExceptionHandler;
std::mutex gDropMutex;
std::map<UINT, TDroppedMessageProc> gDropHandlers;

// Tells whether Qt may be asked for a mouse grab. Without one, capture still works for the events
// the layer receives, because Mouse and Wheel redirect them to gCapture.
bool CanGrabMouse() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

HWND ToHwnd(uintptr_t id) { return reinterpret_cast<HWND>(id); }
uintptr_t ToId(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

// Gives null for a null, unknown or destroyed handle. The lock ends on return, so the pointer
// holds only until the window is destroyed: look it up again after sending a message.
WindowData* Data(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  std::lock_guard lock(gMutex);
  auto it = gWindows.find(ToId(hwnd));
  return it == gWindows.end() ? nullptr : it->second.get();
}

// The lookup for public calls that must leave an error code behind; Data leaves the last error as
// it is.
WindowData* ValidData(HWND hwnd) {
  WindowData* d = Data(hwnd);
  if (d == nullptr) SetLastWindowError(ERROR_INVALID_WINDOW_HANDLE);
  return d;
}

// Client pixels start inside the non-client margins of the window.
QPoint ClientOrigin(const WindowData* d) { return QPoint(d->frame.left(), d->frame.top()); }

// Clamped at 0: a window 10 pixels wide with margins of 8 on both sides has a client width of 0,
// not -6.
QSize ClientSize(const WindowData* d) {
  return QSize(std::max(0, d->widget->width() - d->frame.left() - d->frame.right()),
               std::max(0, d->widget->height() - d->frame.top() - d->frame.bottom()));
}

// A child window's widget sits in its parent widget, whose client area may start inside margins.
QPoint ParentClientOrigin(const WindowData* d);

// The last stop for an exception from program code. If the installed handler is absent or throws
// itself, the text goes to stderr, and nothing is thrown on to the caller.
void ReportException(std::exception_ptr error) {
  if (gExceptionHandler) {
    try {
      gExceptionHandler(error);
      return;
    } catch (...) {
      // The handler itself failed: fall through to the plain report.
    }
  }
  try {
    // Throwing the stored exception again is the way to reach its type and its text.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Unhandled exception in a window procedure: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "Unhandled exception in a window procedure\n");
  }
}

// Passes the parameters of a message that will not be delivered to the procedure registered for
// its number, the last chance to free what they point to.
void DropMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  TDroppedMessageProc proc = nullptr;
  {
    // The procedure is copied out under the lock and called after it is released. The mutex is not
    // recursive, so a procedure that calls SetDroppedMessageHandler would otherwise deadlock.
    std::lock_guard lock(gDropMutex);
    auto it = gDropHandlers.find(msg);
    if (it != gDropHandlers.end()) proc = it->second;
  }
  if (proc != nullptr) {
    try {
      proc(msg, wParam, lParam);
    } catch (...) {
      ReportException(std::current_exception());
    }
  }
}

// Dispatches a message taken from the event loop: the pre-dispatch hook first, then the window procedure,
// behind the exception guard. Returns false when the hook handled the message; answer receives the window
// procedure's result when asked for.
bool DispatchQueued(MSG& m, LRESULT* answer = nullptr) {
  ++gDispatchDepth;
  bool dispatched = true;
  try {
    // A zero time means not stamped yet; it is filled in before the hook can look at it.
    if (m.time == 0) m.time = GetTickCount();
    if (gPreDispatchHook && gPreDispatchHook(m)) {
      dispatched = false;
    } else if (m.message == WM_TIMER && m.lParam != 0) {
      // A timer with a procedure of its own carries it in lParam (see DeliverTimer) and bypasses
      // the window procedure.
      reinterpret_cast<TIMERPROC>(m.lParam)(m.hwnd, WM_TIMER, m.wParam, GetTickCount());
    } else if (WindowData* d = Data(m.hwnd)) {
      // If the window is gone or the procedure throws, the caller's answer keeps the value it had
      // before, so callers set it first.
      const LRESULT result = CallWindowProcW(d->proc, m.hwnd, m.message, m.wParam, m.lParam);
      if (answer != nullptr) *answer = result;
    }
  } catch (...) {
    ReportException(std::current_exception());
  }
  // Reached after an exception too, since the guard swallows it; a count that stayed up would stop
  // widgets from being deleted for good.
  --gDispatchDepth;
  return dispatched;
}

// Runs a call made from a Qt event handler (a focus change, a cursor query) behind the same guard as a
// dispatched message: the exception goes to the handler, never back into Qt.
template <typename F>
void RunGuarded(F&& call) {
  ++gDispatchDepth;
  try {
    call();
  } catch (...) {
    ReportException(std::current_exception());
  }
  --gDispatchDepth;
}

// Climbs from a child window to its top-level window and refuses input if one on the way is
// disabled or being destroyed. It stops at the top-level window, so a disabled owner does not
// block the windows it owns. Null counts as allowed.
bool InputAllowed(WindowData* d) {
  while (d != nullptr) {
    if (!d->enabled || d->destroying) return false;
    if (!(d->style & WS_CHILD)) return true;
    d = Data(d->parent);
  }
  return true;
}

// Builds the button and modifier bits that form wParam of the mouse messages and the low word of
// wParam for the wheel.
WPARAM KeyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  WPARAM w = 0;
  if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
  if (buttons & Qt::RightButton) w |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) w |= MK_MBUTTON;
  if (mods & Qt::ShiftModifier) w |= MK_SHIFT;
  if (mods & Qt::ControlModifier) w |= MK_CONTROL;
  return w;
}

// Maps a Qt key to the platform's virtual key, or 0 when there is none; callers then send no key
// message. The keypad test comes first because Qt gives keypad digits the same codes: 5 on the
// keypad becomes VK_NUMPAD0 + 5, elsewhere the character code '5'.
WORD VirtualKeyFromQt(int key, Qt::KeyboardModifiers mods) {
  const bool keypad = (mods & Qt::KeypadModifier) != 0;
  if (keypad && key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>(VK_NUMPAD0 + (key - Qt::Key_0));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<WORD>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<WORD>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<WORD>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Back: return VK_BROWSER_BACK;
    case Qt::Key_Forward: return VK_BROWSER_FORWARD;
    // Qt names the character, the platform names the key. Off the keypad an asterisk is taken as
    // shifted 8, and below, a colon and a semicolon share one key code.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : static_cast<WORD>('8');
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: return VK_OEM_COMMA;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
  }
}

// Climbs through child windows only. A child whose parent is no longer in the table counts as the
// top itself; an unknown handle gives null.
HWND TopOf(HWND hwnd) {
  WindowData* d = Data(hwnd);
  while (d != nullptr && (d->style & WS_CHILD) && Data(d->parent) != nullptr) {
    hwnd = d->parent;
    d = Data(hwnd);
  }
  return d != nullptr ? hwnd : nullptr;
}

// Follows the parent handle without looking at WS_CHILD, so windows owned by the ancestor count as
// well, unlike in TopOf and InputAllowed.
bool IsSelfOrDescendant(HWND ancestor, HWND hwnd) {
  for (WindowData* d = Data(hwnd); d != nullptr; d = Data(d->parent)) {
    if (hwnd == ancestor) return true;
    hwnd = d->parent;
  }
  return false;
}

void RecalcFrame(HWND hwnd);

bool FocusInside(const QWidget* widget);

// The widget that backs one window: turns Qt's events into the window's messages.
class WindowWidget : public QWidget {
 public:
  WindowWidget(uintptr_t id, QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags), FId(id) {
    // Without tracking Qt reports moves only while a button is held, and the window would get no
    // WM_MOUSEMOVE from a pointer that just passes over.
    setMouseTracking(true);
    // With this and the next attribute Qt does not fill the background first; what WM_PAINT leaves
    // untouched is not erased by Qt.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::ClickFocus);
    // Composed characters (dead keys, compose sequences, input methods) arrive as committed text, which
    // the platform's input context hands only to widgets that take input-method text.
    setAttribute(Qt::WA_InputMethodEnabled);
  }

  HWND Handle() const { return ToHwnd(FId); }

 protected:
  // Returning true ends an event here, so Qt does not offer it to the parent widget as well. The
  // entry is looked up once at the top, so a case that dispatches a message must look it up again
  // before it goes on using it.
  bool event(QEvent* e) override {
    WindowData* d = Data(Handle());
    if (d == nullptr || d->destroying) {
      // A destroyed window waiting to be freed: inert.
      if (e->type() == QEvent::Close) e->ignore();
      // Input and paint events are swallowed so that they do not travel on to the parent widget;
      // other events still get Qt's own handling.
      return e->type() == QEvent::Paint || e->type() == QEvent::Close || win32detail::IsInputEvent(e->type())
                 ? true
                 : QWidget::event(e);
    }
    switch (e->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: Mouse(d, static_cast<QMouseEvent*>(e)); return true;
      case QEvent::Wheel: Wheel(d, static_cast<QWheelEvent*>(e)); return true;
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // A system control's keys went through its messages before its Qt control saw them; what the Qt
        // control leaves ends here.
        if (d->native.widget == nullptr) Key(d, static_cast<QKeyEvent*>(e));
        else e->accept();
        return true;
      case QEvent::ShortcutOverride: e->accept(); return true;  // keys reach the window procedure first
      case QEvent::InputMethod: Commit(d, static_cast<QInputMethodEvent*>(e)); return true;
      case QEvent::FocusIn:
        // Focus that Qt moved by itself, by a click for example, is brought into the layer here.
        // Nothing happens when SetFocus caused the event or the window is already recorded as
        // focused.
        if (!gInFocusChange && gFocus != Handle()) RunGuarded([this] { SetFocus(Handle()); });
        return true;
      // Ignored on purpose: SetFocus sends WM_KILLFOCUS when another window takes over. gFocus
      // therefore stays as it is while another program has the keyboard.
      case QEvent::FocusOut: return true;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        if (e->type() == QEvent::WindowDeactivate) gKeysDown.clear();  // releases go elsewhere now
        // Qt sends these events to child widgets too; only the top-level one stands for an
        // activation.
        if (isWindow()) Activation(e->type() == QEvent::WindowActivate);
        return QWidget::event(e);
      case QEvent::Close: {
        // An accepted close would let Qt hide the widget by itself. Ignored, the request goes to
        // the window procedure instead, and DefWindowProcW leads it from SC_CLOSE over WM_CLOSE to
        // DestroyWindow.
        e->ignore();
        MSG m{Handle(), WM_SYSCOMMAND, SC_CLOSE, 0, 0, {}};
        DispatchQueued(m);
        return true;
      }
      case QEvent::Resize: {
        QWidget::event(e);
        if (d->hosted != nullptr) d->hosted->setGeometry(QRect(ClientOrigin(d), ClientSize(d)));
        // The size last reported is remembered because ReportGeometry announces changes too.
        // Whichever of the two comes first records it, and the other then stays silent.
        if (d->reportedSize != size()) {
          d->reportedSize = size();
          RecalcFrame(Handle());
        }
        // RecalcFrame has sent a message, so the window may be gone. WM_SIZE carries the client
        // size and is sent only when that has changed, not when just the margins and the outer
        // size did.
        if (WindowData* now = Data(Handle()); now != nullptr && now->reportedClient != ClientSize(now)) {
          now->reportedClient = ClientSize(now);
          MSG m{Handle(), WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(now->reportedClient.width(), now->reportedClient.height()), 0, {}};
          DispatchQueued(m);
        }
        return true;
      }
      case QEvent::Move: {
        QWidget::event(e);
        if (d->reportedPos != pos()) {
          d->reportedPos = pos();
          // A child's position is counted from its parent's client corner, not from the corner of
          // the parent's widget.
          const QPoint at = pos() - ParentClientOrigin(d);
          MSG m{Handle(), WM_MOVE, 0, MAKELPARAM(at.x(), at.y()), 0, {}};
          DispatchQueued(m);
        }
        return true;
      }
      case QEvent::Paint: {
        QPainter painter(this);
        const HWND self = Handle();
        if (d->exStyle & WS_EX_LAYERED) {
          // A layered window shows its last picture; it does not paint itself.
          painter.setCompositionMode(QPainter::CompositionMode_Source);
          // In source mode the fill replaces the old pixels by transparent ones instead of
          // blending over them.
          painter.fillRect(rect(), Qt::transparent);
          painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
          painter.setOpacity(d->layeredAlpha / 255.0);
          painter.drawImage(d->layeredOffset, d->layered);
          return true;
        }
        // Lends the painter to BeginPaint and GetWindowDC. It lives on this stack frame, so the
        // pointer has to be cleared again before the event returns.
        d->paintPainter = &painter;
        if (!d->frame.isNull()) {
          // The margins first, on the whole window, as the platform paints the frame before the client.
          d->windowDC = true;
          // While windowDC is set, GetWindowDC hands out the painter in whole-window coordinates.
          // It is cleared before WM_PAINT, whose painter is moved to the client area.
          MSG nc{self, WM_NCPAINT, 1, 0, 0, {}};
          DispatchQueued(nc);
          d = Data(self);
          if (d == nullptr) return true;
          d->windowDC = false;
        }
        const QPoint origin = ClientOrigin(d);
        const QSize client = ClientSize(d);
        painter.save();
        // Clip and shift together make (0, 0) the client corner for the procedure and keep its
        // drawing off the margins.
        painter.setClipRect(QRect(origin, client));
        painter.translate(origin);
        // The update rectangle in client coordinates: with margins of 3 left and 20 on top, an
        // update of 50 by 50 at the widget's corner moves to (-3, -20) and is cut to 47 by 30 at
        // (0, 0).
        d->paintRect = static_cast<QPaintEvent*>(e)->rect().translated(-origin).intersected(QRect(QPoint(0, 0), client));
        MSG m{self, WM_PAINT, 0, 0, 0, {}};
        DispatchQueued(m);
        painter.restore();
        // WM_PAINT may have destroyed the window, so d is not used here.
        if (WindowData* after = Data(self)) after->paintPainter = nullptr;
        return true;
      }
      default: return QWidget::event(e);
    }
  }

 private:
  // Reports activation that Qt noticed. SetActiveWindow changes gActive and sends messages as
  // well; the comparison with gActive keeps one change from being reported twice.
  void Activation(bool active) {
    const HWND self = Handle();
    if (active) {
      if (gActive == self) return;
      const HWND previous = gActive;
      gActive = self;
      MSG m{self, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous), 0, {}};
      DispatchQueued(m);
    } else {
      if (gActive != self) return;
      gActive = nullptr;
      MSG m{self, WM_ACTIVATE, WA_INACTIVE, 0, 0, {}};
      DispatchQueued(m);
    }
  }

  // Turns a mouse event into a message for the window that holds the capture, or else for this
  // one. The check for disabled windows applies only without capture. The input state is recorded
  // first, so GetKeyState and GetCursorPos are current even when no message follows.
  void Mouse(WindowData* d, QMouseEvent* e) {
    gInputMods = e->modifiers();
    gInputButtons = e->buttons();
    // Screen coordinates are the common ground, since the target may be another window than the
    // one Qt sent the event to.
    const QPoint global = mapToGlobal(e->position().toPoint());
    gCursorPos = global;
    gCursorKnown = true;
    HWND target = Handle();
    WindowData* t = d;
    if (WindowData* c = Data(gCapture)) {
      target = gCapture;
      t = c;
    } else if (!InputAllowed(d)) {
      return;
    }
    gCursorWidget = t->widget;
    // With capture the pointer may lie outside the target, so these coordinates can be negative or
    // beyond the client size.
    const QPoint local = t->widget->mapFromGlobal(global) - ClientOrigin(t);
    UINT msg = WM_MOUSEMOVE;
    const Qt::MouseButton b = e->button();
    switch (e->type()) {
      case QEvent::MouseButtonPress:
        msg = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        break;
      case QEvent::MouseButtonRelease:
        msg = b == Qt::RightButton ? WM_RBUTTONUP : b == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
        break;
      case QEvent::MouseButtonDblClick:
        // Qt sends a double-click event in place of the second press. A window whose class did not
        // ask for double clicks gets it as an ordinary press, or it would miss every second quick
        // click.
        if (t->classStyle & CS_DBLCLKS)
          msg = b == Qt::RightButton ? WM_RBUTTONDBLCLK : b == Qt::MiddleButton ? WM_MBUTTONDBLCLK : WM_LBUTTONDBLCLK;
        else
          msg = b == Qt::RightButton ? WM_RBUTTONDOWN : b == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        break;
      default: break;
    }
    const LPARAM l = MAKELPARAM(local.x(), local.y());
    // Where the pointer lies, as the top-level window under it says (not while a window holds the mouse):
    // its edges and its caption are the desktop's to size and move it by.
    LRESULT hit = HTCLIENT;
    const bool topLevel = !(t->style & WS_CHILD) && target == Handle();
    if (topLevel && (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN)) {
      RunGuarded([&] { hit = SendMessageW(target, WM_NCHITTEST, 0, MAKELPARAM(global.x(), global.y())); });
      if (Data(target) == nullptr) return;
      // Only an edge or the caption is the desktop's: any other answer (a procedure that answers 0 to
      // what it does not know) leaves the press to the window.
      if (hit != HTCAPTION && (hit < HTLEFT || hit > HTBOTTOMRIGHT)) hit = HTCLIENT;
      if (msg == WM_LBUTTONDOWN && hit != HTCLIENT) {
        // The press ends here: the desktop takes over the drag and the window gets no
        // WM_LBUTTONDOWN.
        StartSystemFrameDrag(hit);
        return;
      }
    }
    if (msg == WM_MOUSEMOVE) {
      // The class cursor comes first; the move handler may then set a cursor of its own.
      RunGuarded([&] {
        SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                     MAKELPARAM(static_cast<int>(hit), static_cast<int>(msg)));
      });
    }
    // The WM_SETCURSOR handler may have destroyed the target; DispatchQueued looks the handle up
    // once more and then calls no window procedure.
    MSG m{target, msg, KeyState(e->buttons(), e->modifiers()), l, 0, {global.x(), global.y()}};
    DispatchQueued(m);
  }

  // A press on an edge or the caption: the desktop sizes or moves the window (where it can).
  void StartSystemFrameDrag(LRESULT hit) {
    // Null until the top-level widget has its native window.
    QWindow* window = windowHandle();
    if (window == nullptr) return;
    Qt::Edges edges;
    switch (hit) {
      case HTCAPTION: window->startSystemMove(); return;
      case HTLEFT: edges = Qt::LeftEdge; break;
      case HTRIGHT: edges = Qt::RightEdge; break;
      case HTTOP: edges = Qt::TopEdge; break;
      case HTBOTTOM: edges = Qt::BottomEdge; break;
      case HTTOPLEFT: edges = Qt::TopEdge | Qt::LeftEdge; break;
      case HTTOPRIGHT: edges = Qt::TopEdge | Qt::RightEdge; break;
      case HTBOTTOMLEFT: edges = Qt::BottomEdge | Qt::LeftEdge; break;
      case HTBOTTOMRIGHT: edges = Qt::BottomEdge | Qt::RightEdge; break;
      default: return;  // nowhere, transparent, an error: the press is dropped
    }
    window->startSystemResize(edges);
  }

  // Unlike in Mouse, lParam holds screen coordinates here. Capture redirects the wheel in the same
  // way as the buttons.
  void Wheel(WindowData* d, QWheelEvent* e) {
    gInputMods = e->modifiers();
    gInputButtons = e->buttons();
    const QPoint global = mapToGlobal(e->position().toPoint());
    HWND target = Handle();
    if (Data(gCapture) != nullptr) target = gCapture;
    else if (!InputAllowed(d)) return;
    // A purely sideways turn is used in place of a missing vertical one. Qt counts 120 for a wheel
    // notch just as the platform does, so the value goes through unscaled.
    const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    MSG m{target, WM_MOUSEWHEEL,
          MAKEWPARAM(static_cast<int>(KeyState(e->buttons(), e->modifiers())), delta),
          MAKELPARAM(global.x(), global.y()), 0, {global.x(), global.y()}};
    DispatchQueued(m);
  }

  // Makes the key message and then the character messages of one key event. The steps after the
  // key message depend on it: a key the hook handled, or a window that died, gives no characters.
  void Key(WindowData* d, QKeyEvent* e) {
    // The window takes the key as its own: it travels no further up the toolkit's widgets, since a key
    // message of the platform reaches one window only.
    e->accept();
    // A key of the window's hosted control went through the control's filter already.
    if (FocusInside(d->hosted)) return;
    const WORD vk = VirtualKeyFromQt(e->key(), e->modifiers());
    gInputMods = e->modifiers();
    // Recorded before the check for disabled windows, so that GetKeyState stays right for keys
    // pressed over a window that takes no input.
    if (vk != 0 && e->type() == QEvent::KeyPress) gKeysDown.insert(vk);
    else if (vk != 0 && !e->isAutoRepeat()) gKeysDown.erase(vk);
    if (!InputAllowed(d)) return;
    const bool alt = (e->modifiers() & Qt::AltModifier) != 0;
    const HWND self = Handle();
    if (e->type() == QEvent::KeyPress) {
      // Bit 0 is a repeat count of 1, bit 30 says the key was down already, bit 29 that Alt is
      // held: a repeating key with Alt gives 0x60000001.
      LPARAM l = 1 | (e->isAutoRepeat() ? (1 << 30) : 0) | (alt ? (1 << 29) : 0);
      // Starts as true so that a key without a virtual code still produces its characters.
      bool dispatched = true;
      if (vk != 0) {
        MSG m{self, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, l, 0, {}};
        dispatched = DispatchQueued(m);
      }
      // The characters of the key, as the platform's key translation makes them.
      if (!dispatched || Data(self) == nullptr) return;
      // Qt has already applied layout and shift state to the text. A character beyond 16 bits
      // arrives as two messages, one for each surrogate half.
      const QString text = e->text();
      for (QChar ch : text) {
        if (Data(self) == nullptr) break;
        MSG c{self, alt ? WM_SYSCHAR : WM_CHAR, ch.unicode(), l, 0, {}};
        DispatchQueued(c);
      }
    } else if (vk != 0 && !e->isAutoRepeat()) {
      // A held key repeats as presses only: the release that some platforms put between two repeats is
      // not a WM_KEYUP.
      const LPARAM l = static_cast<LPARAM>(1u | (1u << 30) | (1u << 31) | (alt ? (1u << 29) : 0u));
      // Without Alt lParam is 0xC0000001: repeat count 1, was down before (bit 30), now released
      // (bit 31).
      MSG m{self, alt ? WM_SYSKEYUP : WM_KEYUP, vk, l, 0, {}};
      DispatchQueued(m);
    }
  }

  // Text an input method commits becomes the characters of the platform's key translation.
  void Commit(WindowData* d, QInputMethodEvent* e) {
    e->accept();
    if (!InputAllowed(d)) return;
    const HWND self = Handle();
    // Only committed text is passed on; text still being composed gives no messages. The window is
    // checked for each character because the handler of the one before may have destroyed it.
    for (QChar ch : e->commitString()) {
      if (Data(self) == nullptr) break;
      MSG c{self, WM_CHAR, ch.unicode(), 1, 0, {}};
      DispatchQueued(c);
    }
  }

  uintptr_t FId;
};

// True when the keyboard focus is on the widget or inside it: key events then start there.
bool FocusInside(const QWidget* widget) {
  const QWidget* focus = QApplication::focusWidget();
  return widget != nullptr && focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
}

// Watches a hosted control and its inner widgets: input reaches them only while the window takes input,
// and a key press goes to the pre-dispatch hook and the window procedure (as the window's WM_KEYDOWN)
// before the control sees it; a key that the hook handles never reaches the control.
class HostedInputFilter : public QObject {
 public:
  HostedInputFilter(HWND hwnd, QObject* parent) : QObject(parent), FHwnd(hwnd) {}

  // Installs the filter on the whole tree below the object. Widgets added later are caught through
  // ChildAdded in eventFilter.
  void Watch(QObject* object) {
    object->installEventFilter(this);
    for (QObject* child : object->children())
      if (child->isWidgetType()) Watch(child);
  }

 protected:
  // Returning true stops the event before the control sees it, false lets it through.
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::ChildAdded: {
        QObject* child = static_cast<QChildEvent*>(e)->child();
        if (child != nullptr && child->isWidgetType()) Watch(child);
        return false;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyRelease: {
        WindowData* d = Data(FHwnd);
        return d == nullptr || !InputAllowed(d);
      }
      case QEvent::KeyPress: {
        WindowData* d = Data(FHwnd);
        if (d == nullptr || !InputAllowed(d)) return true;
        // A key that an inner widget ignored travels on to its parents: it was dispatched there already.
        const QWidget* focus = QApplication::focusWidget();
        const auto* here = static_cast<const QWidget*>(watched);
        if (focus != nullptr && focus != here && here->isAncestorOf(focus)) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const WORD vk = VirtualKeyFromQt(key->key(), key->modifiers());
        gInputMods = key->modifiers();
        // A key without a virtual code goes straight to the control; the hook and the window
        // procedure do not see it.
        if (vk == 0) return false;
        gKeysDown.insert(vk);
        const bool alt = (key->modifiers() & Qt::AltModifier) != 0;
        const LPARAM l = 1 | (key->isAutoRepeat() ? (1 << 30) : 0) | (alt ? (1 << 29) : 0);
        MSG m{FHwnd, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, l, 0, {}};
        LRESULT answer = 0;
        const bool dispatched = DispatchQueued(m, &answer);
        // A non-zero answer of the window procedure means the key was taken there.
        return !dispatched || Data(FHwnd) == nullptr || answer != 0;
      }
      default: return false;
    }
  }

 private:
  HWND FHwnd;
};

// Makes the control fill the client area and take the keyboard focus in the window's place. The
// focus proxy passes on the focus that SetFocus gives to the window's widget.
void HostWidgetIn(WindowData* d, QWidget* control) {
  d->hosted = control;
  control->setParent(d->widget);
  control->setGeometry(QRect(ClientOrigin(d), ClientSize(d)));
  control->setEnabled(d->enabled);
  d->widget->setFocusProxy(control);
  auto* filter = new HostedInputFilter(ToHwnd(d->id), control);  // owned by the control
  filter->Watch(control);
  control->show();
}

// Posted messages travel as Qt events to one receiver on the user-interface thread. An event that is
// deleted without having been delivered (its window died, or the queue was discarded) drops its message.
class PostedEvent : public QEvent {
 public:
  // The type number is requested from Qt once, on first use, and is the same for all posted events
  // after that.
  static QEvent::Type Kind() {
    static const auto kind = static_cast<QEvent::Type>(QEvent::registerEventType());
    return kind;
  }
  explicit PostedEvent(const MSG& m) : QEvent(Kind()), Msg(m) {}
  ~PostedEvent() override {
    if (!Delivered) DropMessage(Msg.message, Msg.wParam, Msg.lParam);
  }
  MSG Msg;
  bool Delivered = false;
};

// A timer is named by window and id together, so two windows can use the same id without
// disturbing each other.
struct TimerKey {
  uintptr_t window;
  UINT_PTR id;
  friend bool operator<(const TimerKey& a, const TimerKey& b) {
    return a.window != b.window ? a.window < b.window : a.id < b.id;
  }
};

// One timer. Under the real clock qtId names the running Qt timer and due is unused; under the
// manual clock qtId is 0 and due counts.
struct TimerEntry {
  UINT interval = 0;
  TIMERPROC proc = nullptr;
  int qtId = 0;          // real clock
  uint64_t due = 0;      // manual clock
  uint64_t serial = 0;   // creation order, breaks ties between timers due at once
};

// While set, no Qt timers run, and time moves only through AdvanceTimerClock and Sleep.
bool gManualClock = false;
uint64_t gManualNow = 0;
uint64_t gTimerSerial = 0;
std::map<TimerKey, TimerEntry> gTimers;
std::map<int, TimerKey> gTimersByQtId;

// The message is complete before it is dispatched. The handler may kill the timer, which can free
// both the entry and the key that this reference points to.
void DeliverTimer(const TimerKey& key) {
  auto it = gTimers.find(key);
  if (it == gTimers.end()) return;
  MSG m{ToHwnd(key.window), WM_TIMER, key.id, reinterpret_cast<LPARAM>(it->second.proc), 0, {}};
  DispatchQueued(m);
}

class MessageQueue : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == PostedEvent::Kind()) {
      auto* posted = static_cast<PostedEvent*>(e);
      // Marked first, so that the event's destructor does not drop the message a second time; if
      // the window has died, it is dropped explicitly below.
      posted->Delivered = true;
      MSG m = posted->Msg;
      // Its arrival has already woken the waiting loop; PumpMessages reads gQuitPosted for the
      // rest.
      if (m.message == WM_QUIT) return true;
      if (Data(m.hwnd) != nullptr) DispatchQueued(m);
      else DropMessage(m.message, m.wParam, m.lParam);
      return true;
    }
    return QObject::event(e);
  }

 protected:
  void timerEvent(QTimerEvent* e) override {
    auto it = gTimersByQtId.find(e->timerId());
    if (it != gTimersByQtId.end()) DeliverTimer(it->second);
  }
};

// Creates the receiver on first use, from whichever thread comes first, and moves it to the
// application's thread so that messages and timers run there. Gives null while there is no
// application object, so callers have to check.
MessageQueue* Queue() {
  static std::mutex creation;
  static MessageQueue* queue = nullptr;
  std::lock_guard lock(creation);
  if (queue == nullptr && QCoreApplication::instance() != nullptr) {
    queue = new MessageQueue;  // lives as long as the process; never freed
    queue->moveToThread(QCoreApplication::instance()->thread());
  }
  return queue;
}

// Qt starts and stops a timer only on the thread its object belongs to, here the user-interface
// thread.
void StartRealTimer(const TimerKey& key, TimerEntry& entry) {
  entry.qtId = Queue()->startTimer(static_cast<int>(entry.interval), Qt::PreciseTimer);
  gTimersByQtId[entry.qtId] = key;
}

// Does nothing for a timer without a Qt timer, as under the manual clock, and clearing qtId makes
// a second call do nothing.
void StopRealTimer(TimerEntry& entry) {
  if (entry.qtId != 0) {
    Queue()->killTimer(entry.qtId);
    gTimersByQtId.erase(entry.qtId);
    entry.qtId = 0;
  }
}

void KillWindowTimers(uintptr_t window) {
  for (auto it = gTimers.begin(); it != gTimers.end();) {
    if (it->first.window == window) {
      StopRealTimer(it->second);
      it = gTimers.erase(it);
    } else {
      ++it;
    }
  }
}

// Lists the windows whose parent handle is this window, owned top-level ones included. The order
// is Qt's child order, bottom first. Callers get handles in a list of their own, so they can
// destroy windows while walking it.
std::vector<HWND> ChildWindows(WindowData* d) {
  std::vector<HWND> result;
  for (QObject* o : d->widget->children()) {
    if (auto* w = dynamic_cast<WindowWidget*>(o))
      if (WindowData* cd = Data(w->Handle()); cd != nullptr && cd->parent == ToHwnd(d->id)) result.push_back(w->Handle());
  }
  return result;
}

// The child windows of a window in stacking order, bottom first.
std::vector<HWND> StackedChildren(HWND parent) {
  std::vector<HWND> result;
  WindowData* d = Data(parent);
  if (d == nullptr) return result;
  for (HWND h : ChildWindows(d))
    if (Data(h)->style & WS_CHILD) result.push_back(h);
  return result;
}

// Keeps the style bit and the Qt flag in step. The old state is read from d->exStyle, so the
// caller must not have changed the bit already.
void ApplyTopMost(WindowData* d, bool topMost) {
  const bool was = (d->exStyle & WS_EX_TOPMOST) != 0;
  if (topMost) d->exStyle |= WS_EX_TOPMOST;
  else d->exStyle &= ~WS_EX_TOPMOST;
  if (was == topMost || !d->widget->isWindow()) return;
  // Changing a window flag makes Qt hide the widget, so a visible one has to be shown again, and
  // without taking the activation.
  const bool visible = !d->widget->isHidden();
  d->widget->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
  if (visible) {
    d->widget->setAttribute(Qt::WA_ShowWithoutActivating, true);
    d->widget->show();
    d->widget->setAttribute(Qt::WA_ShowWithoutActivating, false);
  }
}

QPoint ParentClientOrigin(const WindowData* d) {
  // Top-level windows, owned ones too, are placed in screen coordinates and need no shift.
  if (!(d->style & WS_CHILD)) return QPoint(0, 0);
  const WindowData* p = Data(d->parent);
  return p != nullptr ? ClientOrigin(p) : QPoint(0, 0);
}

// Asks the window for its client area inside its window rectangle; children move with the client origin.
void RecalcFrame(HWND hwnd) {
  WindowData* d = Data(hwnd);
  if (d == nullptr) return;
  const QRect g = d->widget->geometry();
  const TRect window{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  NCCALCSIZE_PARAMS params;
  // The procedure shrinks the first rectangle to the client area. If it leaves it alone, all
  // margins come out as 0.
  params.rgrc[0] = params.rgrc[1] = params.rgrc[2] = window;
  try {
    SendMessageW(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
  } catch (...) {
    ReportException(std::current_exception());
  }
  d = Data(hwnd);
  if (d == nullptr) return;
  const TRect& c = params.rgrc[0];
  // With a window from 100 to 300 across and an answer from 104 to 296, the left and right margins
  // are both 4. An answer that reaches outside the window counts as no margin.
  const QMargins frame(std::max(0, c.Left - window.Left), std::max(0, c.Top - window.Top),
                       std::max(0, window.Right - c.Right), std::max(0, window.Bottom - c.Bottom));
  if (frame == d->frame) return;
  const QPoint delta(frame.left() - d->frame.left(), frame.top() - d->frame.top());
  d->frame = frame;
  for (QObject* o : d->widget->children()) {
    auto* w = dynamic_cast<WindowWidget*>(o);
    WindowData* cd = w != nullptr ? Data(w->Handle()) : nullptr;
    if (cd != nullptr && (cd->style & WS_CHILD)) {
      // Children keep their client coordinates: when the top margin grows from 0 to 20, they move
      // 20 pixels down inside the widget.
      w->move(w->pos() + delta);
      cd->reportedPos = w->pos();
    }
  }
  d->widget->update();
}

// Reports a change at once, without waiting for Qt, which holds back resize and move events for
// hidden widgets. The margins come first because the client size depends on them. Each step looks
// the window up again, since the message before may have destroyed it.
void ReportGeometry(HWND hwnd, bool frameChanged = false) {
  WindowData* d = Data(hwnd);
  if (d == nullptr) return;
  if (d->reportedSize != d->widget->size() || frameChanged) {
    d->reportedSize = d->widget->size();
    RecalcFrame(hwnd);
  }
  d = Data(hwnd);
  if (d != nullptr && d->reportedClient != ClientSize(d)) {
    d->reportedClient = ClientSize(d);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(d->reportedClient.width(), d->reportedClient.height()));
  }
  d = Data(hwnd);
  if (d != nullptr && d->reportedPos != d->widget->pos()) {
    d->reportedPos = d->widget->pos();
    const QPoint at = d->widget->pos() - ParentClientOrigin(d);
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(at.x(), at.y()));
  }
}

// Used while a window is being destroyed, so that a throwing handler cannot leave the tree half
// taken down.
void SendGuarded(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  try {
    SendMessageW(hwnd, msg, w, l);
  } catch (...) {
    ReportException(std::current_exception());
  }
}

// Takes down a window and everything below it: owned windows, capture and focus, WM_DESTROY,
// children, WM_NCDESTROY, timers, and the table entry last. The handle stays valid up to
// WM_NCDESTROY, so handlers can still use it.
void DestroyTree(HWND hwnd) {
  WindowData* d = Data(hwnd);
  // destroyStarted is set once and stops a nested DestroyWindow from a handler. destroying is
  // switched on and off instead, and makes the widget ignore events while it is on.
  if (d == nullptr || d->destroyStarted) return;
  d->destroyStarted = true;
  d->destroying = true;
  d->widget->hide();
  // Owned top-level windows go first, as the platform does.
  for (HWND child : ChildWindows(d))
    if (WindowData* cd = Data(child); cd != nullptr && !(cd->style & WS_CHILD)) DestroyTree(child);
  if (gCapture != nullptr && IsSelfOrDescendant(hwnd, gCapture)) {
    const HWND old = gCapture;
    // Cleared before the message goes out, so the handler already sees that no window has the
    // capture. The focus below is treated the same way.
    gCapture = nullptr;
    if (CanGrabMouse()) d->widget->releaseMouse();
    SendGuarded(old, WM_CAPTURECHANGED, 0, 0);
  }
  if (gFocus != nullptr && IsSelfOrDescendant(hwnd, gFocus)) {
    const HWND old = gFocus;
    gFocus = nullptr;
    SendGuarded(old, WM_KILLFOCUS, 0, 0);
  }
  if (gActive == hwnd) gActive = nullptr;
  d->destroying = false;  // the window procedure still sees a live window during WM_DESTROY
  SendGuarded(hwnd, WM_DESTROY, 0, 0);
  // Still in the table after WM_DESTROY: the entry goes only at the end of this function, and
  // destroyStarted keeps a nested call from getting there first.
  d = Data(hwnd);
  d->destroying = true;
  for (HWND child : ChildWindows(d)) DestroyTree(child);
  d->destroying = false;
  SendGuarded(hwnd, WM_NCDESTROY, 0, 0);
  d = Data(hwnd);
  KillWindowTimers(d->id);
  // Not deleted here, because this may be running inside an event handler of that very widget.
  gGraveyard.emplace_back(d->widget);
  std::lock_guard lock(gMutex);
  gWindows.erase(d->id);
}

}  // namespace

// ---- Qt side -----------------------------------------------------------------------------------------

QWidget* WidgetOfWindow(HWND hwnd) {
  WindowData* d = Data(hwnd);
  return d != nullptr ? d->widget : nullptr;
}

// The picture lies inside the window's data: the pointer holds until the window is destroyed, and
// UpdateLayeredWindow replaces what it shows.
const QImage* LayeredPictureOfWindow(HWND hwnd) {
  WindowData* d = Data(hwnd);
  return d != nullptr && !d->layered.isNull() ? &d->layered : nullptr;
}

// Gives null for Qt widgets that are no window of this layer, such as the parts of a hosted
// control; WindowFromPoint then tries the parent widget.
HWND WindowOfWidget(const QWidget* widget) {
  auto* w = dynamic_cast<const WindowWidget*>(widget);
  return w != nullptr && Data(w->Handle()) != nullptr ? w->Handle() : nullptr;
}

QImage* ImageOfBitmap(HBITMAP bitmap) { return bitmap != nullptr ? &bitmap->image : nullptr; }

// Only a context with a bitmap selected has an image; contexts from BeginPaint draw through their
// painter.
QImage* ImageOfDC(HDC hdc) { return hdc != nullptr && hdc->selected != nullptr ? &hdc->selected->image : nullptr; }

QPainter* PainterOfDC(HDC hdc) { return hdc != nullptr ? hdc->painter : nullptr; }

// A window hosts one control at a time: a second one is refused and stays with the caller. An
// accepted control becomes a child of the window's widget, which then deletes it with itself.
bool HostWidget(HWND hwnd, QWidget* control) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr || control == nullptr || d->hosted != nullptr) return false;
  HostWidgetIn(d, control);
  return true;
}

QWidget* HostedWidget(HWND hwnd) {
  WindowData* d = Data(hwnd);
  return d != nullptr ? d->hosted.data() : nullptr;
}

// ---- Classes -----------------------------------------------------------------------------------------

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (wc == nullptr || wc->lpszClassName.isEmpty() || wc->lpfnWndProc == nullptr) {
    SetLastWindowError(E_INVALIDARG);
    return 0;
  }
  // Lower case makes the lookup ignore case: "Panel" and "PANEL" are the same class, and the
  // second registration fails.
  const QString key = wc->lpszClassName.toLower();
  if (gClasses.count(key) != 0) {
    SetLastWindowError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  gClasses[key] = WindowClass{*wc};
  return static_cast<ATOM>(0xC000 + gClasses.size());
}

BOOL UnregisterClassW(const QString& className, HINSTANCE) {
  return gClasses.erase(className.toLower()) != 0 ? TRUE : FALSE;
}

BOOL GetClassInfoExW(HINSTANCE, const QString& className, WNDCLASSEXW* wc) {
  auto it = gClasses.find(className.toLower());
  if (it == gClasses.end()) return FALSE;
  if (wc != nullptr) *wc = it->second.wc;
  return TRUE;
}

// ---- Creation ----------------------------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, const QString& className, const QString& windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  // Qt widgets may be created only on the application's thread, so other threads get null here.
  if (QApplication::instance() == nullptr || !IsUiThread()) return nullptr;
  // System control classes are registered on demand by their name, so the lookup below finds them
  // without a call from the program.
  if (win32detail::IsSystemControlClass(className)) win32detail::RegisterSystemControlClass(className);
  auto cls = gClasses.find(className.toLower());
  if (cls == gClasses.end()) {
    SetLastWindowError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  WindowData* parentData = nullptr;
  if (parent != nullptr) {
    parentData = ValidData(parent);
    if (parentData == nullptr) return nullptr;
  }
  if ((style & WS_CHILD) && parentData == nullptr) {
    SetLastWindowError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }

  auto data = std::make_unique<WindowData>();
  WindowData* d = data.get();
  d->className = cls->second.wc.lpszClassName;
  d->classStyle = cls->second.wc.style;
  d->classCursor = cls->second.wc.hCursor;
  d->proc = cls->second.wc.lpfnWndProc;
  d->style = style;
  d->exStyle = exStyle;
  d->parent = parent;
  d->text = windowName;
  d->enabled = !(style & WS_DISABLED);
  {
    std::lock_guard lock(gMutex);
    d->id = gNextId;
    gNextId += 4;
    // The entry goes in before the widget is built and before the first message, because both find
    // the window through its handle. Moving the unique_ptr leaves the object where it is, so d
    // stays valid.
    gWindows[d->id] = std::move(data);
  }
  const HWND hwnd = ToHwnd(d->id);

  Qt::WindowFlags flags = Qt::Widget;
  if (!(style & WS_CHILD)) {
    flags = Qt::Window;
    // A caption needs both of its bits; a dialog frame alone draws none.
    if ((style & WS_CAPTION) != WS_CAPTION) {
      flags |= Qt::FramelessWindowHint;
    } else {
      // The caption's buttons follow the style bits, as the platform's frame draws them.
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      if (style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if (style & WS_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
      if (style & WS_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
    }
    if (exStyle & WS_EX_TOOLWINDOW) flags |= Qt::Tool;
    if (exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  }
  // An owned top-level window also gets its owner's widget as Qt parent, which is how ChildWindows
  // finds it when the owner is destroyed.
  d->widget = new WindowWidget(d->id, parentData != nullptr ? parentData->widget : nullptr, flags);
  // A window made while the cursor is hidden joins the others in showing the blank one.
  if (gCursorCount < 0) d->widget->setCursor(QCursor(Qt::BlankCursor));
  if (!(style & WS_CHILD)) d->widget->setWindowTitle(windowName);
  if (!(style & WS_CHILD) && (exStyle & WS_EX_LAYERED)) d->widget->setAttribute(Qt::WA_TranslucentBackground);
  // A child placed at x = 10 in a parent with a left margin of 4 has its widget at x = 14.
  const QPoint origin = parentData != nullptr && (style & WS_CHILD) ? ClientOrigin(parentData) : QPoint(0, 0);
  d->widget->setGeometry(x + origin.x(), y + origin.y(), std::max(width, 0), std::max(height, 0));
  // A window made without WS_VISIBLE stays hidden until it is shown, also when its parent appears later.
  if (!(style & WS_VISIBLE)) d->widget->hide();
  if (win32detail::IsSystemControlClass(d->className)) win32detail::CreateNativeControl(hwnd, d, menu);

  // Lives on this stack frame, so a procedure has to take what it needs from it during the two
  // creation messages.
  CREATESTRUCTW cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  bool created = false;
  try {
    // WM_NCCREATE must answer non-zero and WM_CREATE anything but -1. The procedure is read again
    // between the two, because the first message may have replaced it or destroyed the window.
    created = CallWindowProcW(d->proc, hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) != 0 && IsWindow(hwnd) &&
              CallWindowProcW(Data(hwnd)->proc, hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) != -1;
  } catch (...) {
    // Unlike a dispatched message, creation lets the exception through to the caller, after the
    // half-made window has been taken down.
    DestroyWindow(hwnd);
    throw;
  }
  if (!created) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // Sends the first margins query, size and position, which are held back until the window has
  // handled WM_CREATE.
  ReportGeometry(hwnd);
  // ReportGeometry and ShowWindow send messages, so the window is checked before and after: the
  // caller gets null if a handler destroyed it.
  if (IsWindow(hwnd) && (style & WS_VISIBLE)) ShowWindow(hwnd, SW_SHOW);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  if (ValidData(hwnd) == nullptr) return FALSE;
  DestroyTree(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Data(hwnd) != nullptr ? TRUE : FALSE; }

// Deletes the widgets of destroyed windows once no message is being handled. The list is swapped
// out first, so windows destroyed during the deletions land in a fresh list for the next call.
void FlushDestroyedWindows() {
  if (gDispatchDepth != 0) return;
  std::vector<QPointer<QWidget>> dead;
  dead.swap(gGraveyard);
  for (QPointer<QWidget>& w : dead) delete w.data();
}

bool IsUiThread() {
  return QCoreApplication::instance() != nullptr && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// ---- Messages ----------------------------------------------------------------------------------------

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc != nullptr ? proc(hwnd, msg, wParam, lParam) : 0;
}

// What a window procedure does not handle ends here. Closing runs step by step through
// SendMessageW (SC_CLOSE, WM_CLOSE, DestroyWindow), so a procedure can step in at each stage.
LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowData* d = Data(hwnd);
  if (d == nullptr) return 0;
  switch (msg) {
    case WM_NCCREATE: return 1;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      // The platform uses the low four bits of the command itself, so they are masked off before
      // the comparison.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessageW(hwnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+F4 closes the top-level window also when a child has the focus.
      if (wParam == VK_F4) SendMessageW(TopOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SETTEXT:
      // In this layer the text messages carry a pointer to a QString, not to a character buffer. A
      // procedure that handles them itself has to follow that.
      d->text = lParam != 0 ? *reinterpret_cast<const QString*>(lParam) : QString();
      if (d->widget->isWindow()) d->widget->setWindowTitle(d->text);
      return 1;
    case WM_GETTEXTLENGTH: return d->text.size();
    case WM_GETTEXT: {
      if (lParam == 0) return 0;
      auto* out = reinterpret_cast<QString*>(lParam);
      *out = d->text.left(static_cast<qsizetype>(wParam));
      return out->size();
    }
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETCURSOR:
      // The edges of a window that the desktop sizes show the sizing arrows.
      switch (static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)))) {
        case HTLEFT:
        case HTRIGHT: SetCursor(LoadCursorW(nullptr, IDC_SIZEWE)); return 1;
        case HTTOP:
        case HTBOTTOM: SetCursor(LoadCursorW(nullptr, IDC_SIZENS)); return 1;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: SetCursor(LoadCursorW(nullptr, IDC_SIZENWSE)); return 1;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: SetCursor(LoadCursorW(nullptr, IDC_SIZENESW)); return 1;
        default: break;
      }
      // Inside the client area the class cursor applies. Without one the answer 0 leaves the
      // current cursor as it is.
      if (d->classCursor != nullptr) {
        SetCursor(d->classCursor);
        return 1;
      }
      return 0;
    case WM_MOUSEWHEEL:
      // An unhandled wheel message climbs from child to parent until a procedure takes it or the
      // top-level window is reached.
      if ((d->style & WS_CHILD) && Data(d->parent) != nullptr) return SendMessageW(d->parent, msg, wParam, lParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return 0;
  }
}

// On the user-interface thread this is a plain call, and an exception from the procedure reaches
// the sender. From another thread the call runs over there while the sender waits; an exception is
// then reported and the result is 0.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsUiThread()) {
    WindowData* d = ValidData(hwnd);
    return d != nullptr ? CallWindowProcW(d->proc, hwnd, msg, wParam, lParam) : 0;
  }
  // A sender on another thread waits without a time limit, so it must not hold anything the
  // user-interface thread needs to get back to its event loop.
  if (!IsWindow(hwnd) || Queue() == nullptr) return 0;
  LRESULT result = 0;
  QMetaObject::invokeMethod(
      Queue(),
      [&] {
        MSG m{hwnd, msg, wParam, lParam, 0, {}};
        ++gDispatchDepth;
        try {
          // Looked up on arrival, since the window may have been destroyed while the call waited
          // in the queue.
          if (WindowData* d = Data(hwnd)) result = CallWindowProcW(d->proc, hwnd, msg, wParam, lParam);
        } catch (...) {
          ReportException(std::current_exception());
        }
        --gDispatchDepth;
        (void)m;
      },
      Qt::BlockingQueuedConnection);
  return result;
}

// Can be called from other threads. On FALSE nothing was queued and the dropped-message procedure
// does not run, so the caller still owns what the parameters point to. On TRUE the message is
// either delivered or dropped.
BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A post needs a live receiver: a null handle (a thread message) would be lost in any modal loop.
  if (!IsWindow(hwnd)) {
    SetLastWindowError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MessageQueue* queue = Queue();
  if (queue == nullptr) return FALSE;
  // Qt owns the event from here on and deletes it, delivered or not.
  QCoreApplication::postEvent(queue, new PostedEvent(MSG{hwnd, msg, wParam, lParam, 0, {}}));
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  gQuitPosted = true;
  MessageQueue* queue = Queue();
  if (queue == nullptr) return;
  QCoreApplication::postEvent(queue, new PostedEvent(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, {}}));
  // The toolkit's own modal loops (the system message box, the file and folder pickers) know no quit
  // message: they are cancelled, so that the loops around them see it.
  QMetaObject::invokeMethod(
      queue,
      [] {
        if (!gQuitPosted) return;  // taken back meanwhile (DiscardQuitMessage)
        for (QWidget* w : QApplication::topLevelWidgets())
          if (auto* dialog = qobject_cast<QDialog*>(w); dialog != nullptr && dialog->isVisible() && dialog->isModal())
            dialog->reject();
      },
      Qt::QueuedConnection);
}

void DiscardQuitMessage() { gQuitPosted = false; }

// Handles waiting events, with wait set after sleeping until there is one. False tells the loop to
// end, because a quit was posted or there is no application. The quit is used up by the first call
// that reports it, so an outer loop sees it only if it is posted again.
bool PumpMessages(bool wait) {
  if (Queue() == nullptr) return false;
  QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
  // When called from a modal loop inside a handler the dispatch depth is above 0, and the widgets
  // wait for a later, outer call.
  FlushDestroyedWindows();
  if (gQuitPosted) {
    gQuitPosted = false;
    return false;
  }
  return true;
}

DWORD GetLastWindowError() { return gLastError; }
void SetLastWindowError(DWORD error) { gLastError = error; }

void SetDroppedMessageHandler(UINT msg, TDroppedMessageProc proc) {
  std::lock_guard lock(gDropMutex);
  if (proc != nullptr) gDropHandlers[msg] = proc;
  else gDropHandlers.erase(msg);
}

void SetPreDispatchHook(TPreDispatchHook hook) { gPreDispatchHook = std::move(hook); }

void SetWindowExceptionHandler(TWindowExceptionHandler handler) { gExceptionHandler = std::move(handler); }

// ---- Window data -------------------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return 0;
  switch (index) {
    case GWLP_USERDATA: return d->userData;
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(d->proc);
    // Visibility and the disabled state come from the live window, since the stored style bits do
    // not follow ShowWindow and EnableWindow.
    case GWL_STYLE: return static_cast<LONG_PTR>(d->style | (!d->widget->isHidden() ? WS_VISIBLE : 0) |
                                                 (!d->enabled ? WS_DISABLED : 0));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(d->exStyle);
    default: return 0;
  }
}

// Returns the old value. 0 is ambiguous: an unknown window or index, or an old value that was 0.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return 0;
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWLP_USERDATA: d->userData = value; break;
    case GWLP_WNDPROC: d->proc = reinterpret_cast<WNDPROC>(value); break;
    // The visible and disabled bits are not taken from the value: ShowWindow and EnableWindow
    // change those states.
    case GWL_STYLE: d->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED); break;
    // The order matters: ApplyTopMost compares with the old bits, so storing the new ones first
    // would hide the change from it.
    case GWL_EXSTYLE: ApplyTopMost(d, (value & WS_EX_TOPMOST) != 0); d->exStyle = static_cast<DWORD>(value); break;
    default: return 0;
  }
  return old;
}

BOOL SetWindowTextW(HWND hwnd, const QString& text) {
  // Passing the address is enough because the send returns only after the procedure has finished
  // with the text.
  return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(&text)) != 0 ? TRUE : FALSE;
}

QString GetWindowTextString(HWND hwnd) {
  // The length is asked first; when it is 0 no WM_GETTEXT is sent. A procedure that answers the
  // messages itself therefore has to handle both.
  const LRESULT length = SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  QString text;
  if (length > 0) SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(length), reinterpret_cast<LPARAM>(&text));
  return text;
}

QString GetClassNameString(HWND hwnd) {
  WindowData* d = ValidData(hwnd);
  return d != nullptr ? d->className : QString();
}

// ---- Visibility, input state and stacking -------------------------------------------------------------

BOOL ShowWindow(HWND hwnd, int cmd) {
  // The result tells whether the window was shown before, not whether the call succeeded.
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return FALSE;
  const bool was = !d->widget->isHidden();
  const bool show = cmd != SW_HIDE;
  // Sent only for a real change, and before the widget changes; the handler may destroy the
  // window, hence the new lookup.
  if (show != was) SendMessageW(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
  d = Data(hwnd);
  if (d == nullptr) return was ? TRUE : FALSE;
  if (!show) {
    d->widget->hide();
    return was ? TRUE : FALSE;
  }
  const bool activate = d->widget->isWindow() && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE &&
                        !(d->exStyle & WS_EX_NOACTIVATE);
  // Set before the widget is shown, since Qt reads it at that moment.
  d->widget->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
  if (d->widget->isWindow() && cmd == SW_SHOWMAXIMIZED) d->widget->showMaximized();
  else if (d->widget->isWindow() && (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE)) d->widget->showMinimized();
  else if (d->widget->isWindow() && cmd == SW_RESTORE && d->widget->isMinimized()) {
    // Back to the state before minimising (maximised stays maximised), as the platform restores.
    d->widget->setWindowState(d->widget->windowState() & ~Qt::WindowMinimized);
    d->widget->show();
  }
  else if (d->widget->isWindow() && (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) &&
           (d->widget->isMinimized() || d->widget->isMaximized()))
    d->widget->showNormal();
  else d->widget->show();
  ReportGeometry(hwnd);
  if (activate && IsWindow(hwnd)) SetActiveWindow(hwnd);
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  WindowData* d = Data(hwnd);
  // isVisible is also false when a parent is hidden, while ShowWindow looks at the window's own
  // state through isHidden.
  return d != nullptr && d->widget->isVisible() ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  WindowData* d = Data(hwnd);
  return d != nullptr && d->widget->isWindow() && d->widget->isMinimized() ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  WindowData* d = Data(hwnd);
  return d != nullptr && d->widget->isWindow() && d->widget->isMaximized() ? TRUE : FALSE;
}

// Returns whether the window was disabled before the call. The new state is stored before the
// messages go out, so handlers already see it.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return FALSE;
  const bool wasDisabled = !d->enabled;
  const bool on = enable != FALSE;
  if (d->enabled != on) {
    d->enabled = on;
    if (!on) {
      SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
      // The capture may lie with a child of the disabled window, which gets no input any more
      // either.
      if (gCapture != nullptr && IsSelfOrDescendant(hwnd, gCapture)) ReleaseCapture();
    }
    if (IsWindow(hwnd)) SendMessageW(hwnd, WM_ENABLE, on ? 1 : 0, 0);
    if (WindowData* now = Data(hwnd); now != nullptr && now->hosted != nullptr) now->hosted->setEnabled(now->enabled);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  WindowData* d = Data(hwnd);
  return d != nullptr && d->enabled ? TRUE : FALSE;
}

// The data behind lParam of WM_WINDOWPOSCHANGED. It lives on SetWindowPos's stack, so it is valid
// only during that message.
struct WINDOWPOS_ {
  HWND hwnd;
  HWND insertAfter;
  int x, y, cx, cy;
  UINT flags;
};

// Applies position, size, stacking and visibility in this order, each unless its flag excludes it,
// and sends WM_WINDOWPOSCHANGED before the size and move reports.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return FALSE;
  QWidget* w = d->widget;
  if (!(flags & SWP_NOMOVE)) w->move(QPoint(x, y) + ParentClientOrigin(d));
  if (!(flags & SWP_NOSIZE)) w->resize(std::max(cx, 0), std::max(cy, 0));
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) {
      ApplyTopMost(d, true);
      // Also raised, so that it comes to lie above other topmost windows.
      w->raise();
    } else if (insertAfter == HWND_NOTOPMOST) {
      ApplyTopMost(d, false);
    } else if (insertAfter == HWND_TOP) {
      w->raise();
    } else if (insertAfter == HWND_BOTTOM) {
      w->lower();
    } else if (WindowData* a = Data(insertAfter); a != nullptr && a != d) {
      // Places the window directly beneath the other one; Qt does this only between widgets with
      // the same parent.
      w->stackUnder(a->widget);
    }
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // ShowWindow sends messages; if the window died in one, w and d must not be touched below.
  if (!IsWindow(hwnd)) return TRUE;
  const QPoint at = w->pos() - ParentClientOrigin(d);
  WINDOWPOS_ pos{hwnd, insertAfter, at.x(), at.y(), w->width(), w->height(), flags};
  SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // SWP_FRAMECHANGED asks for the margins again even though the size is the same.
  ReportGeometry(hwnd, (flags & SWP_FRAMECHANGED) != 0);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

// The list of siblings runs bottom first and the platform counts from the top, so next means one
// index lower: with A, B, C stacked upwards, C is the first and its next is B. Top-level windows
// have no siblings here and give null.
HWND GetWindow(HWND hwnd, UINT relation) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return nullptr;
  if (relation == GW_CHILD) {
    const std::vector<HWND> kids = StackedChildren(hwnd);
    return kids.empty() ? nullptr : kids.back();
  }
  if (relation == GW_OWNER) return (d->style & WS_CHILD) ? nullptr : d->parent;
  if (!(d->style & WS_CHILD)) return nullptr;
  const std::vector<HWND> siblings = StackedChildren(d->parent);
  if (siblings.empty()) return nullptr;
  size_t i = 0;
  while (i < siblings.size() && siblings[i] != hwnd) ++i;
  switch (relation) {
    case GW_HWNDFIRST: return siblings.back();
    case GW_HWNDLAST: return siblings.front();
    case GW_HWNDNEXT: return i > 0 && i < siblings.size() ? siblings[i - 1] : nullptr;
    case GW_HWNDPREV: return i + 1 < siblings.size() ? siblings[i + 1] : nullptr;
    default: return nullptr;
  }
}

HWND GetParent(HWND hwnd) {
  WindowData* d = ValidData(hwnd);
  return d != nullptr ? d->parent : nullptr;
}

// Moves a window under another parent and returns the old one. Position and visibility are saved
// first and restored at the end, because Qt hides a widget that gets a new parent.
HWND SetParent(HWND hwnd, HWND newParent) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return nullptr;
  WindowData* p = nullptr;
  if (newParent != nullptr) {
    p = ValidData(newParent);
    // A window cannot go below itself or one of its descendants, as the parent chain would become
    // a loop that the upward walks never leave.
    if (p == nullptr || IsSelfOrDescendant(hwnd, newParent)) return nullptr;
  }
  const HWND old = d->parent;
  const bool visible = !d->widget->isHidden();
  const QPoint pos = d->widget->pos() - ParentClientOrigin(d);
  Qt::WindowFlags flags = Qt::Widget;
  // A child window left without a parent needs a native window of its own; its style bits stay as
  // they are.
  if (!(d->style & WS_CHILD) || p == nullptr) {
    flags = Qt::Window | Qt::FramelessWindowHint;
    if (d->exStyle & WS_EX_TOPMOST) flags |= Qt::WindowStaysOnTopHint;
  }
  d->widget->setParent(p != nullptr ? p->widget : nullptr, flags);
  d->parent = newParent;
  // Runs after d->parent has changed, so the same client coordinates are now counted from the new
  // parent's margins.
  d->widget->move(pos + ParentClientOrigin(d));
  if (visible) d->widget->show();
  return old;
}

// Follows only windows with WS_CHILD, so an owned window is not a child of its owner, and a window
// is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  if (parent == hwnd || Data(parent) == nullptr) return FALSE;
  for (WindowData* d = Data(hwnd); d != nullptr && (d->style & WS_CHILD); d = Data(d->parent))
    if (d->parent == parent) return TRUE;
  return FALSE;
}

HWND GetAncestorTop(HWND hwnd) { return TopOf(hwnd); }

// ---- Focus and activation ----------------------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
  const HWND old = gFocus;
  // Null is a valid argument and takes the focus away from all windows; an unknown handle changes
  // nothing.
  if (hwnd != nullptr && ValidData(hwnd) == nullptr) return nullptr;
  if (hwnd == old) return old;
  // Stored before the messages, so GetFocus already gives the new window while the old one handles
  // WM_KILLFOCUS.
  gFocus = hwnd;
  gInFocusChange = true;
  // A destructor clears the flag, so it is also cleared when a handler throws.
  struct Reset {
    ~Reset() { gInFocusChange = false; }
  } reset;
  if (old != nullptr && IsWindow(old)) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The WM_KILLFOCUS handler may have moved the focus elsewhere or destroyed the window; then
  // WM_SETFOCUS is not sent.
  if (hwnd != nullptr && IsWindow(hwnd) && gFocus == hwnd) {
    Data(hwnd)->widget->setFocus(Qt::OtherFocusReason);
    SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() { return IsWindow(gFocus) ? gFocus : nullptr; }

// Accepts a child too and activates its top-level window. Returns the window that was active
// before.
HWND SetActiveWindow(HWND hwnd) {
  const HWND old = GetActiveWindow();
  const HWND top = TopOf(hwnd);
  if (top == nullptr) return old;
  WindowData* d = Data(top);
  d->widget->activateWindow();
  // If Qt reports the activation from within the call above, Activation has already set gActive
  // and sent the message, and this block is skipped.
  if (gActive != top) {
    gActive = top;
    if (old != nullptr) SendMessageW(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    if (IsWindow(top)) SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND GetActiveWindow() { return IsWindow(gActive) ? gActive : nullptr; }

// ---- Key state ---------------------------------------------------------------------------------------

int16_t GetKeyState(int virtualKey) {
  bool down = false;
  switch (virtualKey) {
    case VK_SHIFT: down = (gInputMods & Qt::ShiftModifier) != 0; break;
    case VK_CONTROL: down = (gInputMods & Qt::ControlModifier) != 0; break;
    case VK_MENU: down = (gInputMods & Qt::AltModifier) != 0; break;
    case VK_LBUTTON: down = (gInputButtons & Qt::LeftButton) != 0; break;
    case VK_RBUTTON: down = (gInputButtons & Qt::RightButton) != 0; break;
    case VK_MBUTTON: down = (gInputButtons & Qt::MiddleButton) != 0; break;
    // Other keys count as down from their press until their release or until a window of the
    // program is deactivated.
    default: down = virtualKey >= 0 && virtualKey <= 0xFF && gKeysDown.count(static_cast<WORD>(virtualKey)) != 0;
  }
  // The high bit makes the result negative (-32768) while the key is down. The state is that of
  // the last input event handled, and the low toggle bit is not reported.
  return down ? static_cast<int16_t>(0x8000) : static_cast<int16_t>(0);
}

// ---- Capture -----------------------------------------------------------------------------------------

HWND SetCapture(HWND hwnd) {
  const HWND old = GetCapture();
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return old;
  // Setting the capture again to the window that has it sends no message.
  if (old == hwnd) return old;
  gCapture = hwnd;
  // The platform grab serves real pointers; the layer's own redirection covers every platform.
  if (d->widget->isVisible() && CanGrabMouse()) d->widget->grabMouse();
  // The window that loses the capture is told after gCapture has changed, with the new holder in
  // lParam.
  if (old != nullptr) SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

// Answers TRUE also when no window had the capture; the message goes out only when one did.
// gCapture is cleared first, so the handler sees the final state.
BOOL ReleaseCapture() {
  const HWND old = GetCapture();
  gCapture = nullptr;
  if (old != nullptr) {
    if (QWidget* w = WidgetOfWindow(old); w != nullptr && CanGrabMouse()) w->releaseMouse();
    SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
  }
  return TRUE;
}

HWND GetCapture() { return IsWindow(gCapture) ? gCapture : nullptr; }

// ---- Coordinates -------------------------------------------------------------------------------------

BOOL GetClientRect(HWND hwnd, TRect* rect) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr || rect == nullptr) return FALSE;
  const QSize client = ClientSize(d);
  *rect = TRect{0, 0, client.width(), client.height()};
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, TRect* rect) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr || rect == nullptr) return FALSE;
  // For a top-level window this includes the frame the desktop draws around it. Right and bottom
  // are rebuilt from the size because QRect's own values lie one pixel further in.
  QRect r = d->widget->isWindow() ? d->widget->frameGeometry()
                                  : QRect(d->widget->mapToGlobal(QPoint(0, 0)), d->widget->size());
  *rect = TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, TPoint* point) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr || point == nullptr) return FALSE;
  const QPoint p = d->widget->mapToGlobal(QPoint(point->X, point->Y) + ClientOrigin(d));
  *point = TPoint{p.x(), p.y()};
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, TPoint* point) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr || point == nullptr) return FALSE;
  const QPoint p = d->widget->mapFromGlobal(QPoint(point->X, point->Y)) - ClientOrigin(d);
  *point = TPoint{p.x(), p.y()};
  return TRUE;
}

// Qt may name an inner widget of a hosted control; climbing its parents leads to the window around
// it, or to null over foreign windows.
HWND WindowFromPoint(TPoint screenPoint) {
  QWidget* w = QApplication::widgetAt(QPoint(screenPoint.X, screenPoint.Y));
  while (w != nullptr) {
    if (HWND h = WindowOfWidget(w)) return h;
    w = w->parentWidget();
  }
  return nullptr;
}

// Without a screen a size of 1024 by 768 is assumed. An index not listed gives 0.
int GetSystemMetrics(int index) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect g = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
  switch (index) {
    case SM_CXSCREEN: return g.width();
    case SM_CYSCREEN: return g.height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    default: return 0;
  }
}

std::vector<HWND> GetTopLevelWindows() {
  std::vector<uintptr_t> ids;
  {
    std::lock_guard lock(gMutex);
    for (const auto& [id, data] : gWindows)
      if (!(data->style & WS_CHILD) && !data->destroying) ids.push_back(id);
  }
  // The table is unordered. Handles only grow, so sorting them gives the order of creation.
  std::sort(ids.begin(), ids.end());
  std::vector<HWND> result;
  for (uintptr_t id : ids) result.push_back(ToHwnd(id));
  return result;
}

TRect GetMonitorRect(HWND hwnd) {
  QScreen* screen = nullptr;
  if (WindowData* d = Data(hwnd)) screen = d->widget->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect r = screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

std::vector<TMonitorInfo> GetMonitors() {
  std::vector<TMonitorInfo> result;
  const QScreen* primary = QGuiApplication::primaryScreen();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect g = screen->geometry();
    const QRect a = screen->availableGeometry();
    result.push_back(TMonitorInfo{screen->name(), TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                                  TRect{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()},
                                  screen == primary});
  }
  return result;
}

TRect GetMonitorWorkArea(HWND hwnd) {
  QScreen* screen = nullptr;
  if (WindowData* d = Data(hwnd)) screen = d->widget->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect r = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// ---- Painting ----------------------------------------------------------------------------------------

BOOL InvalidateRect(HWND hwnd, const TRect* rect, BOOL) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return FALSE;
  if (d->native.widget != nullptr) {
    // A system control repaints whole, in the colours its parent gives it now.
    win32detail::UpdateNativeColours(hwnd);
    if (WindowData* now = Data(hwnd); now != nullptr && now->native.widget != nullptr) now->native.widget->update();
    return TRUE;
  }
  // Only marks the area: Qt sends the paint event later and merges several requests. UpdateWindow
  // paints at once instead.
  if (rect == nullptr) d->widget->update();
  else d->widget->update(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()).translated(ClientOrigin(d)));
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return FALSE;
  if (d->widget->isVisible()) d->widget->repaint();
  return TRUE;
}

// Outside a paint event the context has no painter, so nothing can be drawn through it, and the
// whole client area is reported as the area to paint.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return nullptr;
  auto* dc = new HDC__;  // freed by EndPaint
  dc->painter = d->paintPainter;
  if (ps != nullptr) {
    ps->hdc = dc;
    ps->fErase = FALSE;
    const QRect r = d->paintPainter != nullptr ? d->paintRect : QRect(QPoint(0, 0), ClientSize(d));
    ps->rcPaint = TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  }
  return dc;
}

// Frees the context through the structure that BeginPaint filled in, so the same one has to be
// passed.
BOOL EndPaint(HWND, const PAINTSTRUCT* ps) {
  if (ps == nullptr || ps->hdc == nullptr) return FALSE;
  delete ps->hdc;
  return TRUE;
}

HDC GetWindowDC(HWND hwnd) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr) return nullptr;
  auto* dc = new HDC__;  // freed by ReleaseDC
  // Only during WM_NCPAINT does the context get a painter; at other times it draws nothing but
  // still has to be released.
  dc->painter = d->windowDC ? d->paintPainter : nullptr;
  return dc;
}

int ReleaseDC(HWND, HDC dc) {
  // Memory contexts belong to DeleteDC, which also lets go of the bitmap selected into them.
  if (dc == nullptr || dc->memory) return 0;
  delete dc;
  return 1;
}

// ---- Timers ------------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr || Queue() == nullptr) return 0;
  const TimerKey key{d->id, id};
  // Finds the existing timer with this id or makes a new entry, so a second call restarts the
  // timer with the new interval and procedure.
  TimerEntry& entry = gTimers[key];
  StopRealTimer(entry);
  // At least 1 ms. With 0 the due time would never move on and the loop in AdvanceTimerClock would
  // not end.
  entry.interval = std::max<UINT>(elapseMs, 1);
  entry.proc = proc;
  entry.serial = ++gTimerSerial;
  if (gManualClock) entry.due = gManualNow + entry.interval;
  else StartRealTimer(key, entry);
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto it = gTimers.find(TimerKey{ToId(hwnd), id});
  if (it == gTimers.end()) return FALSE;
  StopRealTimer(it->second);
  gTimers.erase(it);
  return TRUE;
}

// Milliseconds since the first call, or the manual time. The value wraps at 32 bits, so callers
// should compare by unsigned subtraction as SlideStep does.
DWORD GetTickCount() {
  if (gManualClock) return static_cast<DWORD>(gManualNow);
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return static_cast<DWORD>(clock.elapsed());
}

// Switches all running timers over to the other clock. Each starts a full interval anew; the time
// already waited is lost.
void SetManualTimerClock(bool manual) {
  if (manual == gManualClock) return;
  gManualClock = manual;
  for (auto& [key, entry] : gTimers) {
    if (manual) {
      StopRealTimer(entry);
      entry.due = gManualNow + entry.interval;
    } else {
      StartRealTimer(key, entry);
    }
  }
}

// Fires all timers that fall due in the span, in order of time. With timers of 30 and 50 ms,
// advancing from 0 by 100 fires at 30, 50, 60, 90 and 100. The search starts over after each one,
// because a handler may set or kill timers.
void AdvanceTimerClock(DWORD ms) {
  if (!gManualClock) return;
  const uint64_t target = gManualNow + ms;
  for (;;) {
    const TimerKey* next = nullptr;
    const TimerEntry* best = nullptr;
    for (const auto& [key, entry] : gTimers) {
      if (entry.due > target) continue;
      if (best == nullptr || entry.due < best->due || (entry.due == best->due && entry.serial < best->serial)) {
        best = &entry;
        next = &key;
      }
    }
    if (next == nullptr) break;
    // Copied because the handler may kill the timer and free the key in the map.
    const TimerKey key = *next;
    gManualNow = std::max(gManualNow, best->due);
    // The next due time is set before delivery, so a handler that kills or resets its timer has
    // the last word.
    gTimers[key].due = gManualNow + gTimers[key].interval;
    DeliverTimer(key);
  }
  gManualNow = target;
}

// Under the manual clock the timers due in the span run during the call. Under the real one the
// thread just stops and handles no events.
void Sleep(DWORD ms) {
  if (gManualClock) {
    AdvanceTimerClock(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- Cursors -----------------------------------------------------------------------------------------

HCURSOR LoadCursorW(HINSTANCE, int id) {
  // These live as long as the process, so their handles can be shared freely; DestroyCursor
  // refuses them because their shape is not Qt::BitmapCursor.
  static HCURSOR__ shapes[] = {
      {IDC_ARROW, Qt::ArrowCursor},      {IDC_IBEAM, Qt::IBeamCursor},        {IDC_WAIT, Qt::WaitCursor},
      {IDC_CROSS, Qt::CrossCursor},      {IDC_SIZEALL, Qt::SizeAllCursor},    {IDC_SIZENWSE, Qt::SizeFDiagCursor},
      {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEWE, Qt::SizeHorCursor},   {IDC_SIZENS, Qt::SizeVerCursor},
      {IDC_NO, Qt::ForbiddenCursor},     {IDC_HAND, Qt::PointingHandCursor},
  };
  for (HCURSOR__& c : shapes)
    if (c.id == id) return &c;
  return nullptr;
}

HCURSOR CreateCursorFromPixels(int width, int height, const uint32_t* argb, int hotX, int hotY) {
  if (width <= 0 || height <= 0 || argb == nullptr) return nullptr;
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y) {
    std::copy_n(argb + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                reinterpret_cast<uint32_t*>(image.scanLine(y)));
  }
  // The tag Qt::BitmapCursor is what lets SetCursor and DestroyCursor cast the handle back to this
  // type. Freed by DestroyCursor.
  return new TPictureCursor{{0, Qt::BitmapCursor}, QCursor(QPixmap::fromImage(image), hotX, hotY)};
}

BOOL DestroyCursor(HCURSOR cursor) {
  if (cursor == nullptr || cursor->shape != Qt::BitmapCursor) return FALSE;
  // Without this, ShowCursor would later set a freed cursor again. Widgets that show the picture
  // hold their own copy of it.
  if (gCursor == cursor) gCursor = nullptr;
  delete static_cast<TPictureCursor*>(cursor);
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  const HCURSOR old = gCursor;
  gCursor = cursor;
  // The cursor goes to the window under the last mouse event, unless another window holds the
  // capture.
  QWidget* target = gCursorWidget.data();
  if (WindowData* c = Data(gCapture)) target = c->widget;
  if (target != nullptr) {
    // While hidden the new cursor is only remembered in gCursor, and ShowCursor applies it when
    // the count comes back to 0.
    if (gCursorCount < 0) target->setCursor(QCursor(Qt::BlankCursor));
    else if (cursor != nullptr && cursor->shape == Qt::BitmapCursor) target->setCursor(static_cast<TPictureCursor*>(cursor)->picture);
    else if (cursor != nullptr) target->setCursor(QCursor(cursor->shape));
    else target->setCursor(QCursor(Qt::BlankCursor));
  }
  return old;
}

HCURSOR GetCursor() { return gCursor; }

// Hides and shows must balance: two hides bring the count from 0 to -2, the first show to -1,
// still hidden, and the second to 0, visible again. The widgets are touched only when the count
// crosses that border.
int ShowCursor(BOOL show) {
  const bool wasHidden = gCursorCount < 0;
  gCursorCount += show ? 1 : -1;
  if (wasHidden != (gCursorCount < 0)) {
    // Every window of the program shows the blank cursor while hidden; back to its own afterwards.
    std::lock_guard lock(gMutex);
    for (auto& [id, data] : gWindows) {
      (void)id;
      // A window is in the table for a moment before its widget exists.
      if (data->widget == nullptr) continue;
      if (gCursorCount < 0) data->widget->setCursor(QCursor(Qt::BlankCursor));
      else data->widget->unsetCursor();
    }
    if (gCursorCount >= 0 && gCursor != nullptr) SetCursor(gCursor);
  }
  return gCursorCount;
}

BOOL GetCursorPos(TPoint* point) {
  if (point == nullptr) return FALSE;
  const QPoint p = gCursorKnown ? gCursorPos : QCursor::pos();
  *point = TPoint{p.x(), p.y()};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Remembered here too, so GetCursorPos answers with the new position even where the platform
  // does not move the pointer.
  gCursorPos = QPoint(x, y);
  gCursorKnown = true;
  QCursor::setPos(x, y);
  return TRUE;
}

// ---- Device contexts ---------------------------------------------------------------------------------

HDC CreateCompatibleDC(HDC) {
  auto* dc = new HDC__;  // freed by DeleteDC
  // The flag that lets SelectObject accept a bitmap and makes ReleaseDC refuse the context.
  dc->memory = true;
  return dc;
}

BOOL DeleteDC(HDC hdc) {
  if (hdc == nullptr) return FALSE;
  // Without this the bitmap would point to a freed context, and DeleteObject would go on refusing
  // to delete it.
  if (hdc->selected != nullptr) hdc->selected->selectedInto = nullptr;
  // Moved out so that it runs after the context is gone and may free the device the context
  // pointed to.
  std::function<void()> release = std::move(hdc->release);
  delete hdc;
  if (release) release();
  return TRUE;
}

HDC CreateDeviceDC(QPaintDevice* device, std::function<void()> release) {
  auto* dc = new HDC__;  // freed by DeleteDC
  dc->device = device;
  dc->release = std::move(release);
  return dc;
}

void SetPainterOfDC(HDC hdc, QPainter* painter) {
  // Only contexts from CreateDeviceDC take a painter from outside; it stays the caller's and has
  // to be reset before it dies.
  if (hdc != nullptr && hdc->device != nullptr) hdc->painter = painter;
}

// An explicit device wins over the painter's, and the selected bitmap's image comes last.
QPaintDevice* DeviceOfDC(HDC hdc) {
  if (hdc == nullptr) return nullptr;
  if (hdc->device != nullptr) return hdc->device;
  if (hdc->painter != nullptr) return hdc->painter->device();
  return ImageOfDC(hdc);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, void*, DWORD) {
  // Cleared first, so that each failure below leaves the caller with a null pointer.
  if (bits != nullptr) *bits = nullptr;
  if (info == nullptr) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int width = h.biWidth;
  const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (width <= 0 || height <= 0 || h.biCompression != BI_RGB || (h.biBitCount != 24 && h.biBitCount != 32))
    return nullptr;
  QImage image(width, height, h.biBitCount == 24 ? QImage::Format_BGR888 : QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) {
    SetLastWindowError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  image.fill(0);
  auto* bitmap = new HBITMAP__(std::move(image));  // freed by DeleteObject
  // Points into the bitmap's own image: it is taken after the image has its final place and is
  // valid until DeleteObject.
  if (bits != nullptr) *bits = bitmap->image.bits();
  return bitmap;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) {
    SetLastWindowError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  image.fill(0);
  return new HBITMAP__(std::move(image));  // freed by DeleteObject
}

// A font can go into any context, a bitmap only into a memory context, and a null object takes the
// current bitmap out. Null comes back for a refusal and also when nothing was selected before.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  if (hdc == nullptr) return nullptr;
  auto* gdi = static_cast<TGdiObject*>(object);
  if (gdi != nullptr && gdi->kind == TGdiKind::Font) {
    HFONT old = hdc->font;
    hdc->font = static_cast<HFONT>(gdi);
    return old;
  }
  if (!hdc->memory || (gdi != nullptr && gdi->kind != TGdiKind::Bitmap)) return nullptr;
  HBITMAP old = hdc->selected;
  if (old != nullptr) old->selectedInto = nullptr;
  hdc->selected = static_cast<HBITMAP>(gdi);
  // The link back to the context is what makes DeleteObject refuse a bitmap still in use.
  if (hdc->selected != nullptr) hdc->selected->selectedInto = hdc;
  return old;
}

// The handle does not show its type, so the kind stored in the object decides which type is
// deleted.
BOOL DeleteObject(HGDIOBJ object) {
  auto* gdi = static_cast<TGdiObject*>(object);
  if (gdi == nullptr) return FALSE;
  switch (gdi->kind) {
    case TGdiKind::Bitmap: {
      auto* bitmap = static_cast<HBITMAP>(gdi);
      if (bitmap->selectedInto != nullptr) return FALSE;  // still selected: refused
      delete bitmap;
      return TRUE;
    }
    case TGdiKind::Font: delete static_cast<HFONT>(gdi); return TRUE;
    case TGdiKind::Brush: delete static_cast<HBRUSH>(gdi); return TRUE;
    case TGdiKind::Region: delete static_cast<HRGN>(gdi); return TRUE;
  }
  return FALSE;
}

BOOL GetBitmapSize(HBITMAP bitmap, TSize* size) {
  if (bitmap == nullptr || size == nullptr) return FALSE;
  *size = TSize{bitmap->image.width(), bitmap->image.height()};
  return TRUE;
}

// Copies from a bitmap onto a painter or onto another bitmap. Source mode replaces the target's
// pixels, alpha included, instead of blending over them.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD) {
  QImage* from = ImageOfDC(src);
  if (dest == nullptr || from == nullptr) return FALSE;
  const QRect source(srcX, srcY, width, height);
  if (dest->painter != nullptr) {
    dest->painter->save();
    dest->painter->setCompositionMode(QPainter::CompositionMode_Source);
    dest->painter->drawImage(QPoint(x, y), *from, source);
    dest->painter->restore();
    return TRUE;
  }
  if (QImage* to = ImageOfDC(dest)) {
    QPainter painter(to);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(x, y), *from, source);
    return TRUE;
  }
  return TRUE;  // a paint outside a paint event: nothing to draw on
}

// Moves and resizes the window and takes a new picture for it; the paint event then draws that
// picture without asking the procedure.
BOOL UpdateLayeredWindow(HWND hwnd, HDC, const TPoint* dest, const TSize* size, HDC srcDC, const TPoint* srcPoint,
                         DWORD, const BLENDFUNCTION* blend, DWORD) {
  WindowData* d = ValidData(hwnd);
  QImage* source = ImageOfDC(srcDC);
  if (d == nullptr || !(d->exStyle & WS_EX_LAYERED) || source == nullptr) return FALSE;
  QWidget* w = d->widget;
  if (dest != nullptr) w->move(dest->X, dest->Y);
  if (size != nullptr) w->resize(std::max(size->cx, 0), std::max(size->cy, 0));
  const QPoint from = srcPoint != nullptr ? QPoint(srcPoint->X, srcPoint->Y) : QPoint(0, 0);
  // Comes after the resize because the window's new size decides how much is copied. The copy
  // makes the window independent of the source bitmap, and parts beyond the source become
  // transparent.
  d->layered = source->copy(QRect(from, w->size())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  d->layeredAlpha = blend != nullptr ? blend->SourceConstantAlpha : 255;
  w->update();
  ReportGeometry(hwnd);
  return TRUE;
}

// ---- Slides -----------------------------------------------------------------------------------------

namespace {

constexpr UINT_PTR kSlideTimerId = 0x7FFF5EED;  // a timer of the layer's own on the sliding window
constexpr UINT kSlideStepMs = 10;

// Where the picture lies after the fraction of the slide that has run: a picture sliding in enters from the
// edge it moves away from; one sliding out leaves through the edge it moves towards.
QPoint SlideOffset(DWORD flags, QSize size, double done) {
  const bool hide = (flags & AW_HIDE) != 0;
  // Showing with a move to the right, width 200 and a quarter done: 50 pixels are visible and the
  // offset is 50 - 200 = -150. Hiding the same way, three quarters are left: 150 visible, offset
  // 200 - 150 = 50.
  const double shown = hide ? 1.0 - done : done;
  auto along = [&](int length, bool positive) {
    const int visible = static_cast<int>(shown * length);
    const bool entersFromStart = positive != hide;  // moving to the far edge: the start edge leads in
    return entersFromStart ? visible - length : length - visible;
  };
  QPoint offset;
  if (flags & (AW_HOR_POSITIVE | AW_HOR_NEGATIVE)) offset.setX(along(size.width(), (flags & AW_HOR_POSITIVE) != 0));
  if (flags & (AW_VER_POSITIVE | AW_VER_NEGATIVE)) offset.setY(along(size.height(), (flags & AW_VER_POSITIVE) != 0));
  return offset;
}

// Ends a slide, whether its time is up or a new animation begins; without a running slide it does
// nothing. A window sliding out is really hidden only here.
void FinishSlide(HWND hwnd) {
  WindowData* d = Data(hwnd);
  if (d == nullptr || !d->sliding) return;
  d->sliding = false;
  d->layeredOffset = QPoint(0, 0);
  KillTimer(hwnd, kSlideTimerId);
  if (d->slideFlags & AW_HIDE) ShowWindow(hwnd, SW_HIDE);
  else d->widget->update();
}

void SlideStep(HWND hwnd, UINT, UINT_PTR, DWORD now) {
  WindowData* d = Data(hwnd);
  if (d == nullptr || !d->sliding) return;
  // Unsigned subtraction stays right when the tick count wraps around during the slide.
  const DWORD elapsed = now - d->slideStart;
  if (elapsed >= d->slideTime) {
    FinishSlide(hwnd);
    return;
  }
  // slideTime is not 0 here, since AnimateWindow starts a slide only for a time above 0.
  d->layeredOffset = SlideOffset(d->slideFlags, d->widget->size(), double(elapsed) / double(d->slideTime));
  d->widget->update();
}

}  // namespace

BOOL AnimateWindow(HWND hwnd, DWORD timeMs, DWORD flags) {
  WindowData* d = ValidData(hwnd);
  if (d == nullptr || (d->style & WS_CHILD)) return FALSE;
  const bool hide = (flags & AW_HIDE) != 0;
  const bool shown = !d->widget->isHidden();
  if (hide != shown) return FALSE;  // nothing to slide: already in the state asked for
  FinishSlide(hwnd);
  // Only a layered window can slide, since it is painted from a stored picture that can be
  // shifted. Other requests show or hide the window at once.
  const bool slides = (flags & AW_SLIDE) && (d->exStyle & WS_EX_LAYERED) && timeMs > 0 &&
                      (flags & (AW_HOR_POSITIVE | AW_HOR_NEGATIVE | AW_VER_POSITIVE | AW_VER_NEGATIVE));
  if (slides) {
    d->slideFlags = flags;
    d->slideStart = GetTickCount();
    d->slideTime = timeMs;
    d->sliding = true;
    // Set before the window is shown, so that its first paint already has the picture outside and
    // does not flash it in place.
    d->layeredOffset = SlideOffset(flags, d->widget->size(), 0.0);
    SetTimer(hwnd, kSlideTimerId, kSlideStepMs, &SlideStep);
  }
  // A window sliding in must be visible from the start; one sliding out stays visible until
  // FinishSlide hides it.
  if (!hide) {
    ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
  } else if (!slides) {
    ShowWindow(hwnd, SW_HIDE);
  }
  if (WindowData* now = Data(hwnd)) now->widget->update();
  return TRUE;
}

bool IsWindowAnimating(HWND hwnd) {
  WindowData* d = Data(hwnd);
  return d != nullptr && d->sliding;
}

// Works only on a context with a bitmap. Red sits in the lowest byte: red 0xFF, green 0x10 and
// blue 0x20 give 0x002010FF.
DWORD GetPixel(HDC hdc, int x, int y) {
  QImage* image = ImageOfDC(hdc);
  if (image == nullptr || !image->rect().contains(x, y)) return CLR_INVALID;
  const QRgb c = image->pixel(x, y);
  return static_cast<DWORD>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

// ---- What the layer's other files use ----------------------------------------------------------------

namespace win32detail {

WindowData* WindowDataOf(HWND hwnd) { return Data(hwnd); }

bool DispatchInput(MSG& m) { return DispatchQueued(m); }

void RunGuardedCall(const std::function<void()>& call) { RunGuarded(call); }

// An unknown handle counts as allowed, because InputAllowed answers true for null.
bool InputAllowedTo(HWND hwnd) { return InputAllowed(Data(hwnd)); }

// Also decides which events a destroyed window swallows while its widget waits for deletion.
bool IsInputEvent(int qtEventType) {
  switch (qtEventType) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod: return true;
    default: return false;
  }
}

// Keeps the key state right for keys that do not pass through the widget's own Key handler. A
// release that is part of auto-repeat does not count, as the key is still held.
void NoteKeyInput(const QKeyEvent* e) {
  const WORD vk = VirtualKeyFromQt(e->key(), e->modifiers());
  gInputMods = e->modifiers();
  if (vk != 0 && e->type() == QEvent::KeyPress) gKeysDown.insert(vk);
  else if (vk != 0 && !e->isAutoRepeat()) gKeysDown.erase(vk);
}

int CurrentInputModifiers() { return static_cast<int>(gInputMods.toInt()); }

WORD VirtualKeyOf(int qtKey, int qtModifiers) {
  return VirtualKeyFromQt(qtKey, Qt::KeyboardModifiers::fromInt(qtModifiers));
}

bool FocusChanging() { return gInFocusChange; }

}  // namespace win32detail
