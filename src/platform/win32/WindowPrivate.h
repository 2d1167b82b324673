// What the window layer's implementation files share: the data of a window, the drawing objects behind the
// handles, and the few entry points of the message machinery that the system controls use. For the
// implementation files of src/platform/win32 only; nothing else includes it.
#pragma once

#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <climits>
#include <functional>

class QKeyEvent;
class QPaintDevice;
class QPainter;
class QWidget;

// The objects behind the drawing handles. Each starts with its kind, so that DeleteObject and SelectObject
// can tell a handle's object apart.
enum class TGdiKind { Bitmap, Font, Brush, Region };

struct TGdiObject {
  explicit TGdiObject(TGdiKind k) : kind(k) {}
  TGdiKind kind;
};

struct HBITMAP__ : TGdiObject {
  explicit HBITMAP__(QImage i) : TGdiObject(TGdiKind::Bitmap), image(std::move(i)) {}
  QImage image;
  HDC selectedInto = nullptr;
};

struct HFONT__ : TGdiObject {
  HFONT__() : TGdiObject(TGdiKind::Font) {}
  LOGFONTW log;
  QFont font;  // what the description asks for
};

struct HBRUSH__ : TGdiObject {
  explicit HBRUSH__(COLORREF c) : TGdiObject(TGdiKind::Brush), color(c) {}
  COLORREF color;
};

struct HRGN__ : TGdiObject {
  HRGN__() : TGdiObject(TGdiKind::Region) {}
  QRegion region;
};

struct HDC__ {
  QPainter* painter = nullptr;  // paint context: borrowed from the paint event
  HBITMAP selected = nullptr;   // memory context: the selected bitmap
  HFONT font = nullptr;         // selected font (not owned)
  bool memory = false;
  QPaintDevice* device = nullptr;  // device context of another layer (a printer's): not owned
  std::function<void()> release;   // that layer's clean-up, run by DeleteDC
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  bool textColorSet = false;
  bool bkColorSet = false;
};

namespace win32detail {

// A window of a system control class ("EDIT", "COMBOBOX"): its Qt control and what its class procedure
// keeps between messages.
struct TNativeControl {
  enum class Kind { None, Edit, Memo, ComboBox };
  Kind kind = Kind::None;
  QWidget* widget = nullptr;  // the Qt control, a child of the window's widget (freed with it)
  UINT_PTR id = 0;            // the control id: the menu argument of a child window
  HFONT font = nullptr;       // as WM_SETFONT gave it; not owned, as on the platform
  int limit = 0;              // multi-line edits: EM_SETLIMITTEXT (0: none)
  QString lastText;           // multi-line edits: the text last announced with EN_CHANGE
  // A Qt key event on its way through the window's messages: the key and the character that the messages
  // carry, and what of it the class procedure let through.
  bool routing = false;
  WORD routedKey = 0;
  QChar expectedChar;
  bool keyPassed = false;
  int charsPassed = 0;
  // The class procedure is handing an event to the Qt control: the event goes straight in.
  bool applying = false;
  // The colours last taken from the parent's answer (CLR_INVALID: the Qt control's own).
  COLORREF text = CLR_INVALID;
  COLORREF back = CLR_INVALID;
};

struct WindowData {
  uintptr_t id = 0;
  QString className;
  UINT classStyle = 0;
  HCURSOR classCursor = nullptr;
  WNDPROC proc = nullptr;
  LONG_PTR userData = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // the parent of a child window, the owner of a top-level one
  bool enabled = true;
  bool destroying = false;       // input and paints no longer reach the window procedure
  bool destroyStarted = false;   // DestroyWindow runs for this window (it may be called again meanwhile)
  QString text;
  QWidget* widget = nullptr;  // a WindowWidget
  QSize reportedSize{-1, -1};
  QSize reportedClient{-1, -1};
  QPoint reportedPos{INT_MIN, INT_MIN};
  QPainter* paintPainter = nullptr;
  QRect paintRect;
  TNativeControl native;      // system control classes only
  QPointer<QWidget> hosted;   // a toolkit control covering the client area (HostWidget, or a system
                              // control's); owned by the widget
  bool shaped = false;        // SetWindowRgn gave the window a shape: the region below
  QRegion shape;              // window pixels
  QMargins frame;             // the non-client margins that WM_NCCALCSIZE leaves around the client area
  bool windowDC = false;      // a WM_NCPAINT is running: GetWindowDC paints the whole window
  QImage layered;             // the picture a layered window shows (ARGB32 premultiplied)
  int layeredAlpha = 255;
  QPoint layeredOffset;  // where the picture lies while a slide moves it (AnimateWindow)
  // A running slide: its flags, start and length on the timer clock.
  DWORD slideFlags = 0;
  DWORD slideStart = 0;
  DWORD slideTime = 0;
  bool sliding = false;
};

// The data of a live window, or null.
WindowData* WindowDataOf(HWND hwnd);
// Dispatches an input message as the event loop does: the pre-dispatch hook first, then the window
// procedure, behind the exception guard. False when the hook handled the message.
bool DispatchInput(MSG& m);
// Runs a call from a Qt event handler behind the same guard.
void RunGuardedCall(const std::function<void()>& call);
// Whether input may reach the window: it and its parents up to the top-level window are enabled and alive.
bool InputAllowedTo(HWND hwnd);
// Mouse, wheel, key and input-method events.
bool IsInputEvent(int qtEventType);
// Records the modifiers and the keys held down of a key event, for GetKeyState.
void NoteKeyInput(const QKeyEvent* e);
// The modifiers of the input being handled, as Qt flags.
int CurrentInputModifiers();
WORD VirtualKeyOf(int qtKey, int qtModifiers);
// True while SetFocus moves the focus (a Qt focus event then must not start another move).
bool FocusChanging();

// The system control classes: their registration on first use and the Qt control of a new window.
bool IsSystemControlClass(const QString& className);
void RegisterSystemControlClass(const QString& className);
void CreateNativeControl(HWND hwnd, WindowData* d, HMENU menu);
// Asks the parent for the control's colours (WM_CTLCOLOR...) and applies them to the Qt control.
void UpdateNativeColours(HWND hwnd);

}  // namespace win32detail
