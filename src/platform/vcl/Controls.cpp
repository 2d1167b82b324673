/*
 * Wraps native windows in objects and turns their messages into method calls and events. Handle()
 * creates a window on demand, after its parent's and before its children's; ClassProc() finds the
 * object through the window's user data and gives the message to WndProc(), which calls a handler
 * or passes it to DefaultHandler(). Properties are kept in fields, so they can be set before there
 * is a window and outlast it. Ownership (TComponent) decides who deletes an object, while
 * parentage (TWinControl) decides whose window it sits in.
 */
#include "platform/vcl/Controls.h"

#include <algorithm>
#include <unordered_map>

namespace {

const QString kControlClass = QStringLiteral("TWinControl");

void RegisterControlClass(WNDPROC proc) {
  WNDCLASSEXW wc;
  if (GetClassInfoExW(nullptr, kControlClass, &wc)) return;
  // Without CS_DBLCLKS the window would get a second button-down instead of WM_LBUTTONDBLCLK, and
  // WndProc() could not report ssDouble.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpszClassName = kControlClass;
  RegisterClassExW(&wc);
}

// The controls by their native windows (user-interface thread).
std::unordered_map<HWND, TWinControl*>& ControlsByWindow() {
  static std::unordered_map<HWND, TWinControl*> map;
  return map;
}

// Shift, Ctrl and Alt as of the input being handled.
int KeyShift() {
  // GetKeyState() sets the top bit while a key is down, which makes the value negative.
  int shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

// The window font of a class-library font: its point size at 96 pixels per inch.
HFONT CreateFontHandle(const TFont& font) {
  // Adding half of 72 with the sign of the size rounds to the nearest pixel: 10 points give (960 +
  // 36) / 72 = 13. CreateFontW takes the negated value, -13, as the height of the characters
  // without the internal leading.
  const int pixels = static_cast<int>((static_cast<int64_t>(font.Size) * 96 + (font.Size >= 0 ? 36 : -36)) / 72);
  return CreateFontW(-pixels, 0, 0, 0, font.HasStyle(fsBold) ? FW_BOLD : FW_NORMAL, font.HasStyle(fsItalic),
                     font.HasStyle(fsUnderline), font.HasStyle(fsStrikeOut), font.Charset, 0, 0, 0, 0, font.Name);
}

int ShiftFromKeys(WPARAM keys) {
  int shift = GetKeyState(VK_MENU) < 0 ? ssAlt : 0;  // the mouse message's key state has no Alt
  if (keys & MK_SHIFT) shift |= ssShift;
  if (keys & MK_CONTROL) shift |= ssCtrl;
  if (keys & MK_LBUTTON) shift |= ssLeft;
  if (keys & MK_RBUTTON) shift |= ssRight;
  if (keys & MK_MBUTTON) shift |= ssMiddle;
  return shift;
}

}  // namespace

// ---- TComponent --------------------------------------------------------------------------------------

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (FOwner != nullptr) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  // Owned components go last first; each one leaves this list as it is freed.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    // Cleared so that the component's own destructor does not search the list it is being taken
    // from.
    last->FOwner = nullptr;
    FComponents.pop_back();
    delete last;
  }
  if (FOwner != nullptr) {
    auto& siblings = FOwner->FComponents;
    // A component deleted on its own leaves its owner's list, or the owner would delete it a
    // second time.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

TComponent* TComponent::Component(int index) const {
  return index >= 0 && index < ComponentCount() ? FComponents[static_cast<size_t>(index)] : nullptr;
}

// ---- TWinControl -------------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TComponent(owner) {}

// FDestroying keeps Handle() from making a new window during the teardown. The children are only
// unlinked, not deleted: those owned by this component are freed later by ~TComponent(), and by
// then must not reach back into FControls. The font goes after the window that may still use it.
TWinControl::~TWinControl() {
  FDestroying = true;
  for (TWinControl* child : FControls) child->FParent = nullptr;
  FControls.clear();
  DestroyHandle();
  FreeBrushAndFont();
  if (FParent != nullptr) {
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

// An existing window moves to the new parent's window, or is destroyed when there is none to move
// to. A control without a window gets one at once if the new parent already has its own.
void TWinControl::SetParent(TWinControl* parent) {
  if (parent == FParent || parent == this) return;
  if (FParent != nullptr) {
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  FParent = parent;
  if (FParent != nullptr) FParent->FControls.push_back(this);
  if (FHandle != nullptr) {
    HWND parentHandle = ParentHandle();
    if (parentHandle != nullptr) ::SetParent(FHandle, parentHandle);
    else DestroyHandle();
  } else if (FParent != nullptr && FParent->HandleAllocated()) {
    Handle();
  }
}

// This native parent counts only while FParent is null. Passing null just stores it; an existing
// window stays where it is.
void TWinControl::SetParentWindow(HWND parent) {
  FParentWindow = parent;
  if (FHandle != nullptr && FParent == nullptr && parent != nullptr) ::SetParent(FHandle, parent);
}

HWND TWinControl::ParentHandle() {
  if (FParent != nullptr) return FParent->Handle();
  return FParentWindow;
}

void TWinControl::CreateParams(TCreateParams& params) {
  params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  params.ExStyle = 0;
  params.X = FLeft;
  params.Y = FTop;
  params.Width = FWidth;
  params.Height = FHeight;
  params.WndParent = ParentHandle();
}

// Returns null while a child-style window has no parent window, and a later call tries again. The
// object itself is passed as the creation parameter, from which ClassProc() picks it up at
// WM_NCCREATE.
HWND TWinControl::Handle() {
  if (FHandle != nullptr || FDestroying) return FHandle;
  RegisterControlClass(&TWinControl::ClassProc);
  TCreateParams params;
  CreateParams(params);
  if ((params.Style & WS_CHILD) && params.WndParent == nullptr) return nullptr;
  if (FEnabled == false) params.Style |= WS_DISABLED;
  // True when CreateParams() named another window class. Such a window starts with that class's
  // procedure, so ClassProc() is put in front of it after creation.
  const bool system = !params.WinClassName.isEmpty() && params.WinClassName != kControlClass;
  HWND h = CreateWindowExW(params.ExStyle, system ? params.WinClassName : kControlClass, params.Caption, params.Style,
                           params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr, nullptr, this);
  FHandle = h;  // null again when creation failed
  if (h == nullptr) return nullptr;
  ControlsByWindow()[h] = this;
  if (system) {
    // The class's procedure stays the default handler behind this control's.
    FDefWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
    // The user data is set before the procedure, so the first message to reach ClassProc() already
    // finds its control.
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::ClassProc));
    if (FFontHandle == nullptr) FFontHandle = CreateFontHandle(FFont);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(FFontHandle), 0);
  }
  CreateWnd();
  // The child controls get their windows with their parent's, as they are shown with it.
  for (TWinControl* child : std::vector<TWinControl*>(FControls))
    if (FHandle != nullptr && !child->HandleAllocated()) child->Handle();
  // Shown last, when the children have their windows. FHandle is tested again because the code run
  // since the creation may have destroyed the window.
  if (FHandle != nullptr && FVisible) ShowWindow(FHandle, SW_SHOWNA);
  return FHandle;
}

void TWinControl::CreateWnd() {}

// The handle, the map entry and the user data are cleared before DestroyWindow(), so messages sent
// while the window dies no longer reach WndProc().
void TWinControl::DestroyHandle() {
  if (FHandle == nullptr) return;
  HWND h = FHandle;
  FHandle = nullptr;
  ControlsByWindow().erase(h);
  SetWindowLongPtrW(h, GWLP_USERDATA, 0);  // the dying window no longer reaches this object
  DestroyWindow(h);
  FDefWndProc = nullptr;
}

// Lets a window pick up changed CreateParams() values. The child windows go with the old one and
// are made again by Handle(); without a window there is nothing to do, as the next Handle() reads
// the current values anyway.
void TWinControl::RecreateWnd() {
  if (FHandle == nullptr) return;
  DestroyHandle();
  Handle();
}

void TWinControl::FreeBrushAndFont() {
  if (FBrush != nullptr) DeleteObject(FBrush);
  FBrush = nullptr;
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  FFontHandle = nullptr;
}

void TWinControl::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  if (FBrush != nullptr) DeleteObject(FBrush);
  FBrush = nullptr;
  Invalidate();
}

// The window is given the new font before the old one is deleted, so it never holds a deleted
// handle. A window of the control's own class gets no font message here.
void TWinControl::SetFont(const TFont& font) {
  if (font == FFont) return;
  FFont = font;
  HFONT old = FFontHandle;
  FFontHandle = nullptr;
  if (FHandle != nullptr && FDefWndProc != nullptr) {
    FFontHandle = CreateFontHandle(FFont);
    SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFontHandle), 1);
  }
  if (old != nullptr) DeleteObject(old);  // no longer the window's font
  Invalidate();
}

// Made on first use and kept until the colour changes or the control dies. The control owns the
// brush, so callers must not delete it.
HBRUSH TWinControl::BrushHandle() {
  if (FBrush == nullptr) FBrush = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(FColor)));
  return FBrush;
}

TWinControl* TWinControl::FindChildControl(HWND hwnd) const {
  if (hwnd == nullptr) return nullptr;
  for (TWinControl* child : FControls)
    if (child->FHandle == hwnd) return child;
  return nullptr;
}

// With a window, Resize() follows from the WM_SIZE that a change of size brings. Without one it is
// called directly, even when only the position changed.
void TWinControl::SetBounds(int left, int top, int width, int height) {
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FHandle != nullptr) MoveWindow(FHandle, left, top, width, height, TRUE);
  else Resize();
}

// FVisible is set first because Handle() reads it to decide whether to show the window it makes.
void TWinControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  if (FHandle != nullptr) ShowWindow(FHandle, visible ? SW_SHOWNA : SW_HIDE);
  else if (visible && FParent != nullptr && FParent->HandleAllocated()) Handle();
}

// Without a window the state waits in FEnabled until Handle() turns it into WS_DISABLED.
void TWinControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  if (FHandle != nullptr) EnableWindow(FHandle, enabled ? TRUE : FALSE);
}

void TWinControl::Invalidate() {
  if (FHandle != nullptr) ::InvalidateRect(FHandle, nullptr, FALSE);
}

void TWinControl::InvalidateRect(const TRect& rect) {
  if (FHandle != nullptr) ::InvalidateRect(FHandle, &rect, FALSE);
}

void TWinControl::Update() {
  if (FHandle != nullptr) UpdateWindow(FHandle);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::SetFocus() {
  if (HWND h = Handle()) ::SetFocus(h);
}

bool TWinControl::Focused() const { return FHandle != nullptr && GetFocus() == FHandle; }

// Makes the window if needed; the point comes back unchanged when there can be none.
TPoint TWinControl::ClientToScreen(const TPoint& point) {
  TPoint p = point;
  if (HWND h = Handle()) ::ClientToScreen(h, &p);
  return p;
}

TPoint TWinControl::ScreenToClient(const TPoint& point) {
  TPoint p = point;
  if (HWND h = Handle()) ::ScreenToClient(h, &p);
  return p;
}

// Messages that arrive before WM_NCCREATE, or after the user data is cleared, have no control and
// get the system's default handling.
LRESULT TWinControl::ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* control = reinterpret_cast<TWinControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (control == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // Destroyed from outside (with its parent window): the control lives on without a window.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    ControlsByWindow().erase(hwnd);
    if (control->FHandle == hwnd) control->FHandle = nullptr;
    return 0;
  }
  // CreateWindowExW has not returned yet at this point. DefaultHandler() answers 0 while FHandle
  // is null, and a 0 for WM_NCCREATE would cancel the creation.
  if (control->FHandle == nullptr) control->FHandle = hwnd;  // messages of the creation itself
  TMessage message{msg, wParam, lParam, 0};
  control->WndProc(message);
  return message.Result;
}

void TWinControl::WndProc(TMessage& m) {
  const int x = GET_X_LPARAM(m.LParam);
  const int y = GET_Y_LPARAM(m.LParam);
  switch (m.Msg) {
    case WM_COMMAND:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      // A child's notification or colour query goes back to the child.
      if (TWinControl* child = FindChildControl(reinterpret_cast<HWND>(m.LParam))) {
        // Windows sends these messages to the parent, with the child's handle in LParam. Adding
        // CN_BASE keeps the child from taking them for messages of its own children. A menu
        // command has LParam 0, finds no child and goes to the default handler.
        TMessage reflected{CN_BASE + m.Msg, m.WParam, m.LParam, 0};
        child->WndProc(reflected);
        m.Result = reflected.Result;
        return;
      }
      DefaultHandler(m);
      return;
    // Runs in the child that is about to be painted, so the colours are its own. The returned
    // brush fills the background behind the text.
    case CN_CTLCOLOREDIT:
    case CN_CTLCOLORLISTBOX:
    case CN_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(m.WParam);
      SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(FFont.Color)));
      SetBkColor(dc, static_cast<COLORREF>(ColorToRGB(FColor)));
      m.Result = reinterpret_cast<LRESULT>(BrushHandle());
      return;
    }
    case WM_PAINT: {
      if (FDefWndProc != nullptr) {  // a system control paints itself
        DefaultHandler(m);
        return;
      }
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(FHandle, &ps);
      // The destructor calls EndPaint() even if PaintWindow() throws. The device context is valid
      // only until then.
      struct End {
        HWND h;
        PAINTSTRUCT* ps;
        ~End() { EndPaint(h, ps); }
      } end{FHandle, &ps};
      PaintWindow(dc);
      return;
    }
    case WM_SIZE: {
      // LParam holds the client size, width in the low half: 0x00C80140 is 320 by 200. The outer
      // size, which includes any border, is read from the window rectangle.
      FClientWidth = LOWORD(static_cast<uintptr_t>(m.LParam));
      FClientHeight = HIWORD(static_cast<uintptr_t>(m.LParam));
      TRect r;
      if (FHandle != nullptr && GetWindowRect(FHandle, &r)) {
        FWidth = r.Width();
        FHeight = r.Height();
      }
      Resize();
      return;
    }
    case WM_MOVE:
      FLeft = x;
      FTop = y;
      return;
    case WM_LBUTTONDOWN: MouseDown(TMouseButton::mbLeft, ShiftFromKeys(m.WParam), x, y); return;
    // Comes in place of the second button-down; the first click has already been reported without
    // ssDouble.
    case WM_LBUTTONDBLCLK: MouseDown(TMouseButton::mbLeft, ShiftFromKeys(m.WParam) | ssDouble, x, y); return;
    case WM_RBUTTONDOWN: MouseDown(TMouseButton::mbRight, ShiftFromKeys(m.WParam), x, y); return;
    case WM_MBUTTONDOWN: MouseDown(TMouseButton::mbMiddle, ShiftFromKeys(m.WParam), x, y); return;
    case WM_LBUTTONUP: MouseUp(TMouseButton::mbLeft, ShiftFromKeys(m.WParam), x, y); return;
    case WM_RBUTTONUP: MouseUp(TMouseButton::mbRight, ShiftFromKeys(m.WParam), x, y); return;
    case WM_MBUTTONUP: MouseUp(TMouseButton::mbMiddle, ShiftFromKeys(m.WParam), x, y); return;
    case WM_MOUSEMOVE: MouseMove(ShiftFromKeys(m.WParam), x, y); return;
    case WM_KEYDOWN:
    case WM_KEYUP: {
      WORD key = static_cast<WORD>(m.WParam);
      // The key is passed by reference: a handler may replace it, and the default handler then
      // sees the new key, or set it to 0 to use it up. WM_CHAR below works the same way with a
      // null character.
      if (m.Msg == WM_KEYDOWN) KeyDown(key, KeyShift());
      else KeyUp(key, KeyShift());
      if (key != 0) {
        m.WParam = key;
        DefaultHandler(m);
      } else {
        m.Result = 1;  // taken: a control hosted in a child window does not see it
      }
      return;
    }
    case WM_CHAR: {
      QChar ch(static_cast<char16_t>(m.WParam));
      KeyPress(ch);
      if (!ch.isNull()) {
        m.WParam = ch.unicode();
        DefaultHandler(m);
      }
      return;
    }
    default: DefaultHandler(m); return;
  }
}

// Offers the key depth-first to the visible, enabled children until one takes it. The list is
// copied because a child's reaction may change it.
bool TWinControl::DialogKey(WORD key) {
  for (TWinControl* child : std::vector<TWinControl*>(FControls))
    if (child->Visible() && child->Enabled() && child->DialogKey(key)) return true;
  return false;
}

// Gives the topmost parent a first look at the key if it wants previews, then offers Enter and
// Escape to DialogKey() unless this control needs them itself. True means the key is used up. A
// control without a parent skips the preview but not the dialog step.
bool TWinControl::PreviewKey(WORD& key) {
  TWinControl* form = this;
  while (form->FParent != nullptr) form = form->FParent;
  if (form != this && form->WantsKeyPreview()) {
    form->KeyDown(key, KeyShift());
    if (key == 0) return true;
  }
  return (key == VK_RETURN || key == VK_ESCAPE) && !WantsSpecialKey(key) && form->DialogKey(key);
}

// True when the character is null afterwards, which is how the form's KeyPress() uses it up.
bool TWinControl::PreviewChar(QChar& ch) {
  TWinControl* form = this;
  while (form->FParent != nullptr) form = form->FParent;
  if (form != this && form->WantsKeyPreview()) form->KeyPress(ch);
  return ch.isNull();
}

TWinControl* FindControl(HWND window) {
  const auto it = ControlsByWindow().find(window);
  return it == ControlsByWindow().end() ? nullptr : it->second;
}

// A system control falls back to its class's original procedure, saved by Handle(). Without a
// window the answer is 0.
void TWinControl::DefaultHandler(TMessage& m) {
  if (FHandle == nullptr) {
    m.Result = 0;
    return;
  }
  m.Result = FDefWndProc != nullptr ? CallWindowProcW(FDefWndProc, FHandle, m.Msg, m.WParam, m.LParam)
                                    : DefWindowProcW(FHandle, m.Msg, m.WParam, m.LParam);
}

// Empty by default: WndProc() calls it between BeginPaint() and EndPaint() for controls that have
// no system class behind them.
void TWinControl::PaintWindow(HDC) {}

void TWinControl::Resize() {
  if (OnResize) OnResize(this);
}

void TWinControl::MouseDown(TMouseButton button, int shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TWinControl::MouseUp(TMouseButton button, int shift, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TWinControl::MouseMove(int shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

// The handler gets the caller's own variable, so setting the key to 0 there reaches WndProc() and
// PreviewKey().
void TWinControl::KeyDown(WORD& key, int shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TWinControl::KeyUp(WORD&, int) {}

void TWinControl::KeyPress(QChar& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

// ---- TScrollingWinControl ----------------------------------------------------------------------------

TScrollingWinControl::TScrollingWinControl(TComponent* owner) : TWinControl(owner) {}
