/*
 * Implements a window object tied to a native Win32 window, plus a double-buffered variant of it.
 * The native window is created on first need; ClassProc then finds the object through the window's
 * user data and WndProc turns each message into a method call. Mouse and key input goes on to
 * drawn controls, which have no native window and share the hot and focused pointers kept here.
 * Commands travel as heap records up the parent chain, at once or through the message queue.
 * Painting runs from background to controls by layer. A WM_DESTROY deletes the object itself, so
 * lifetime rules matter throughout.
 */
#include "shell/WndContainer.h"

#include "common/Background.h"
#include "common/PictureUtils.h"
#include "page/CtrlObject.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/vcl/DCGraphics.h"
#include "platform/vcl/Forms.h"
#include "common/ActionBase.h"

#include <algorithm>
#include <vector>

namespace {

// Makes registration repeatable: GetHandle asks for it before each creation, and the flag lets
// later requests return at once.
bool gClassRegistered = false;
// While this is null, hints are silently skipped; SetShowToolTipProc installs the procedure or
// takes it away again.
TShowToolTipProc gShowToolTip = nullptr;

// A posted record that never reached its window still belongs to the queue: free it.
void FreeDroppedRecord(UINT, WPARAM, LPARAM lParam) { delete reinterpret_cast<TActionBase*>(lParam); }

// Copies the pointers in list order, so a caller can take entries out of the list while looping
// over the copy. The copy owns nothing, and a null list gives an empty one.
std::vector<TCtrlObject*> ItemsOf(TListObject* list) {
  std::vector<TCtrlObject*> items;
  if (list == nullptr) return items;
  for (int i = 0; i < list->Count(); ++i) items.push_back(static_cast<TCtrlObject*>(list->GetItem(i)));
  return items;
}

// The device context a paint draws on: the one it was given, or else the window's own, taken with
// BeginPaint and given back with EndPaint when the paint ends (also when drawing raises).
class TPaintDC {
 public:
  // A given context is used as it is and stays the caller's to release. Without one, GetHandle
  // supplies the window, which may create it.
  TPaintDC(TWndBase& window, HDC given) : FDC(given) {
    if (FDC != nullptr) return;
    FOwn = true;
    // The handle is remembered so that EndPaint gets the same one BeginPaint had, even if the
    // window object has let go of its handle while drawing.
    FWindow = window.GetHandle();
    FDC = BeginPaint(FWindow, &FPaint);
  }
  ~TPaintDC() {
    if (FOwn) EndPaint(FWindow, &FPaint);
  }
  // A copy would call EndPaint a second time for the same BeginPaint.
  TPaintDC(const TPaintDC&) = delete;
  TPaintDC& operator=(const TPaintDC&) = delete;

  HDC DC() const { return FDC; }

 private:
  HDC FDC;
  bool FOwn = false;
  HWND FWindow = nullptr;
  PAINTSTRUCT FPaint{};
};

}  // namespace

void SetShowToolTipProc(TShowToolTipProc proc) { gShowToolTip = proc; }

// For text that belongs to no drawn control: the control argument is null and the text is handed
// over directly, whereas ShowHint passes the hot control and its own hint.
void ShowToolTipAt(TWndBase* owner, TPoint screenPoint, const TRect* anchor, const QString& text) {
  if (gShowToolTip != nullptr) gShowToolTip(owner, screenPoint, anchor, nullptr, text);
}

void RegisterWindowBaseClass() {
  if (gClassRegistered) return;
  WNDCLASSEXW wc;
  // CS_DBLCLKS is what makes Windows send WM_LBUTTONDBLCLK; without it DblClick would not be
  // reached from WndProc. The two redraw flags invalidate the whole client area when its width or
  // height changes.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &TWndBase::ClassProc;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;  // the system never erases
  wc.lpszClassName = kWindowBaseClass;
  RegisterClassExW(&wc);
  // Posted commands carry a heap record in lParam. Setting the handler along with the class,
  // before a window of that class exists, covers records whose window is gone before they are
  // read.
  SetDroppedMessageHandler(WM_POSTCOMMAND, &FreeDroppedRecord);
  gClassRegistered = true;
}

void UnregisterWindowBaseClass() {
  if (!gClassRegistered) return;
  UnregisterClassW(kWindowBaseClass, nullptr);
  gClassRegistered = false;
}

int CalcDibStride(int width, int bitsPerPixel) { return CalcDibStrideBytes(width, bitsPerPixel); }

// The result is a bare native control with no TWndBase behind it, or null on failure. Its
// notifications arrive at the parent as WM_COMMAND, which WndProc passes to WMCommand.
HWND CreateEditWindow(HWND parent, int x, int y, int width, int height, DWORD style) {
  HWND edit = CreateWindowExW(0, QStringLiteral("EDIT"), QString(), style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y,
                              width, height, parent, nullptr, nullptr, nullptr);
  if (edit != nullptr) ::SetParent(edit, parent);
  return edit;
}

// ---- Construction and destruction --------------------------------------------------------------------

TWndBase::TWndBase() : FBackground(std::make_unique<TBackground>()) {}

std::unique_ptr<TWndBase> TWndBase::CreateForHandle(HWND handle) {
  auto window = std::make_unique<TWndBase>();  // a new background comes with it
  window->WrapHandle(handle);
  return window;
}

// Attaches to a window made elsewhere. User data is left untouched, so ClassProc does not route
// that window's messages here, and with FOwnsHandle false DestroyHandle forgets the handle without
// destroying the window.
void TWndBase::WrapHandle(HWND handle) {
  FHandle = handle;
  FOwnsHandle = false;
  FParentBiDi = false;
  FBiDiMode = 0;
  TRect r;
  // The size comes from the client area. If the call fails, the earlier width and height stay.
  if (GetClientRect(handle, &r)) {
    FWidth = r.Width();
    FHeight = r.Height();
  }
}

// The order matters: the modal loop is told first, then the native window is unbound and
// destroyed, then child windows, controls and background go, and last the parent drops its entry.
TWndBase::~TWndBase() {
  FDestroying = true;
  if (FModalGone != nullptr) *FModalGone = true;
  FHotControl = nullptr;
  // Only a binding of our own is cleared: a wrapped window's user data belongs to whoever made it.
  if (FHandle != nullptr && GetWindowLongPtrW(FHandle, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this))
    SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
  // With the binding cleared, the resulting WM_DESTROY goes to default handling and cannot delete
  // this object twice. Native children are destroyed along with it; those still bound delete
  // themselves and leave FWindows through RemoveWindow, so the list must still exist here.
  DestroyHandle();
  if (FWindows) {
    // The children go with the list; they must not reach back into it while it is freed.
    for (int i = 0; i < FWindows->Count(); ++i) static_cast<TWndBase*>(FWindows->GetItem(i))->FParent = nullptr;
    FWindows.reset();
  }
  ReleaseControls();
  FBackground.reset();
  // Passing false is essential: this object is already being destroyed and must not be deleted
  // again by its parent.
  if (FParent != nullptr) FParent->RemoveWindow(this, false);
}

QString TWndBase::GetClassName() const { return QStringLiteral("TWndBase"); }

// ---- Native window -----------------------------------------------------------------------------------

HWND TWndBase::GetParentHandle() {
  // A parent object wins over a raw owner handle, and asking for its handle creates the parent's
  // native window if it has none yet.
  if (FParent != nullptr) return FParent->GetHandle();
  return FOwnerHandle;
}

// Creates the native window on the first call and returns the stored handle afterwards. During
// destruction it returns what is there, even null, so that late calls cannot bring a new window to
// life. A null result outside destruction means creation failed.
HWND TWndBase::GetHandle() {
  if (FHandle != nullptr || FDestroying) return FHandle;
  RegisterWindowBaseClass();
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD exStyle = 0;
  CreateParams(style, exStyle);
  // Passing this as the creation parameter is what lets ClassProc bind the object at WM_NCCREATE,
  // so messages sent before this call returns already reach WndProc.
  HWND h = CreateWindowExW(exStyle, kWindowBaseClass, QString(), style, FLeft, FTop, FWidth, FHeight,
                           GetParentHandle(), nullptr, nullptr, this);
  FHandle = h;
  if (h == nullptr) return nullptr;
  if (FOwnerHandle != nullptr && (style & WS_CHILD) && FParent == nullptr) ::SetParent(h, FOwnerHandle);
  EnableWindow(h, FEnabled ? TRUE : FALSE);
  AfterCreateHandle();
  // FVisible may have been set long before there was a window; this is where it takes effect,
  // together with focus and the topmost state.
  if (FVisible && FHandle != nullptr) {
    ShowWindow(h, SW_SHOWNORMAL);
    SetFocus(h);
    SetWindowPos(h, FStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  return FHandle;
}

// Returns false when there was no handle to give up. The callback runs first, while FHandle is
// still valid for it.
bool TWndBase::DestroyHandle() {
  if (FHandle == nullptr) return false;
  if (FOnDestroy != nullptr) FOnDestroy(this, FOnDestroyData);
  HWND h = FHandle;
  // Cleared before DestroyWindow, so that code running during the destruction sees no handle and a
  // second call does nothing.
  FHandle = nullptr;
  // An owned object is freed by the WM_DESTROY that follows; nothing of it is touched afterwards.
  if (FOwnsHandle) DestroyWindow(h);
  return true;
}

void TWndBase::AfterCreateHandle() {}

void TWndBase::CreateParams(DWORD&, DWORD&) {}

// Messages that arrive before WM_NCCREATE, or after the binding is cleared, find no object and get
// default handling.
LRESULT TWndBase::ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* window = reinterpret_cast<TWndBase*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (window == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (window->FHandle == nullptr && !window->FDestroying) window->FHandle = hwnd;  // during creation
  return window->WndProc(hwnd, msg, wParam, lParam);
}

LRESULT TWndBase::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // These macros keep the sign, which matters under mouse capture: a low word of 0xFFFB means x =
  // -5, a point left of the client area, and not 65531.
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);
  switch (msg) {
    case WM_DESTROY: {
      // Unbinding comes before the delete because Windows still sends messages to the window
      // afterwards, WM_NCDESTROY among them, and they must not reach a freed object.
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      const LRESULT result = DefWindowProcW(hwnd, msg, wParam, lParam);
      FHandle = nullptr;  // already going: the destructor must not destroy it again
      delete this;
      return result;
    }
    case WM_SIZE:
      Resize(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_ACTIVATE: {
      const bool active = LOWORD(wParam) != WA_INACTIVE;
      Activate(active);
      ::SetFocus(active ? hwnd : nullptr);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      FocusChanged(msg == WM_SETFOCUS);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_PAINT: Paint(nullptr); return 0;
    case WM_NEXTDLGCTL: SelectNext(); return 0;
    case WM_KEYDOWN: {
      // KeyDown gets the key by reference and sets it to 0 to mark it as used. A key left nonzero
      // is forwarded to the parent with the original wParam, so Tab, which KeyDown zeroes, stops
      // here.
      WORD key = static_cast<WORD>(wParam);
      KeyDown(key);
      if (key != 0) SendMessageW(GetParentHandle(), WM_KEYDOWN, wParam, lParam);
      return 0;
    }
    case WM_KEYUP: SendMessageW(GetParentHandle(), WM_KEYUP, wParam, lParam); return 0;
    case WM_CHAR: KeyPress(QChar(static_cast<char16_t>(LOWORD(wParam)))); return 0;
    case WM_COMMAND: WMCommand(wParam, lParam); return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of this wParam internally, so they are masked off before
      // comparing: 0xF063 becomes 0xF060, which is SC_CLOSE.
      if ((wParam & 0xFFF0) == SC_CLOSE) return 0;  // a window of the shell is never closed by the system
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_TIMER: Timer(wParam); return 0;
    case WM_MOUSEMOVE: MouseMove(x, y); return 0;
    case WM_LBUTTONDOWN: MouseDown(x, y); return 0;
    case WM_LBUTTONUP: MouseUp(x, y); return 0;
    case WM_LBUTTONDBLCLK: DblClick(x, y); return 0;
    case WM_RBUTTONDOWN:
      ::SetFocus(hwnd);
      RightMouseDown(x, y);
      return 0;
    case WM_RBUTTONUP: RightMouseUp(x, y); return 0;
    case WM_MOUSEWHEEL:
      // Unlike the other mouse messages, this one carries screen coordinates, so x and y are not
      // client positions here.
      MouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), x, y);
      return 0;
    // The record's ownership passes to DispatchCommand, which deletes it after handling.
    case WM_POSTCOMMAND: DispatchCommand(reinterpret_cast<TActionBase*>(lParam)); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// ---- Simple state ------------------------------------------------------------------------------------

void TWndBase::SetAlign(uint8_t align) { FAlign = align; }

// Without a native window this only stores the wish, and GetHandle applies it at creation.
// Show(true), in contrast, creates the window.
void TWndBase::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  if (FHandle != nullptr) ShowWindow(FHandle, visible ? SW_SHOW : SW_HIDE);
}

void TWndBase::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  if (FHandle != nullptr) EnableWindow(FHandle, enabled ? TRUE : FALSE);
}

// The result is what ShowWindow reports, namely whether the window was visible before, not whether
// the call succeeded. Hiding a window that was not yet created just stores the flag and returns
// false.
bool TWndBase::Show(bool show) {
  FVisible = show;
  if (FHandle != nullptr || show) return ShowWindow(GetHandle(), show ? SW_SHOW : SW_HIDE) != FALSE;
  return false;
}

void TWndBase::Update() { UpdateWindow(GetHandle()); }

void TWndBase::SetStayOnTop(bool value) {
  FStayOnTop = value;
  if (FHandle != nullptr)
    SetWindowPos(FHandle, value ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Setting a mode of its own also ends inheritance from the parent.
void TWndBase::SetBiDiMode(int mode) {
  FBiDiMode = mode;
  FParentBiDi = false;
}

// Climbs the parent chain for as long as each window inherits, and uses the first own value it
// meets or that of the topmost window.
int TWndBase::GetBiDiMode() const {
  if (FParentBiDi && FParent != nullptr) return FParent->GetBiDiMode();
  return FBiDiMode;
}

void TWndBase::SetOwnerHandle(HWND handle) {
  FOwnerHandle = handle;
  if (FHandle != nullptr) ::SetParent(FHandle, handle);
}

void TWndBase::SetOnDestroy(TWndDestroyProc proc, void* data) {
  FOnDestroy = proc;
  FOnDestroyData = data;
}

uint32_t TWndBase::GetBackColor() { return ColorToArgb(FBackground->GetBackColor(), 255); }

void TWndBase::BringToFront() {
  SetWindowPos(GetHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Invalidate(false);
}

// Does not create a window just to repaint it. With updateNow the paint happens inside this call;
// otherwise it waits for the next WM_PAINT.
void TWndBase::Invalidate(bool updateNow) {
  if (FHandle == nullptr) return;
  ::InvalidateRect(FHandle, nullptr, FALSE);
  if (updateNow) UpdateWindow(FHandle);
}

void TWndBase::InvalidateRect(const TRect& rect, bool updateNow) {
  if (FHandle == nullptr) return;
  ::InvalidateRect(FHandle, &rect, FALSE);
  if (updateNow) UpdateWindow(FHandle);
}

void TWndBase::SpareHook() {}
void TWndBase::WMCommand(WPARAM, LPARAM) {}
void TWndBase::Activate(bool) {}
void TWndBase::MouseWheel(WORD, int, int, int) {}
void TWndBase::DblClick(int, int) {}
bool TWndBase::RightMouseDown(int, int) { return false; }
bool TWndBase::RightMouseUp(int, int) { return false; }
TWndBase* TWndBase::SelectNext() { return this; }

// ---- Bounds and docking ------------------------------------------------------------------------------

void TWndBase::SetBounds(int left, int top, int width, int height) {
  // Comparing with the stored values makes an unchanged call a no-op, and tells the native call
  // below which half, move or size, it can leave out.
  const bool moved = left != FLeft || top != FTop;
  const bool sized = width != FWidth || height != FHeight;
  if (!moved && !sized) return;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  // Before creation the fields alone are enough, because GetHandle creates the window from them.
  // Resize is not triggered in that case.
  if (FHandle == nullptr) return;
  // SWP_NOCOPYBITS discards the old client pixels, so that the content is painted anew instead of
  // being shifted along.
  UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
  if (!moved) flags |= SWP_NOMOVE;
  if (!sized) flags |= SWP_NOSIZE;
  SetWindowPos(FHandle, nullptr, left, top, width, height, flags);
}

void TWndBase::SetLeft(int value) {
  if (value != FLeft) SetBounds(value, FTop, FWidth, FHeight);
}
void TWndBase::SetTop(int value) {
  if (value != FTop) SetBounds(FLeft, value, FWidth, FHeight);
}
void TWndBase::SetWidth(int value) {
  if (value != FWidth) SetBounds(FLeft, FTop, value, FHeight);
}
void TWndBase::SetHeight(int value) {
  if (value != FHeight) SetBounds(FLeft, FTop, FWidth, value);
}
void TWndBase::SetPosition(int left, int top) { SetBounds(left, top, FWidth, FHeight); }
void TWndBase::SetSize(int width, int height) { SetBounds(FLeft, FTop, width, height); }

void TWndBase::CenterWindow() {
  TRect r;
  HWND parent = GetParentHandle();
  if (parent != nullptr && GetWindowRect(parent, &r)) {
    // Example: a parent spanning 100 to 900 and a width of 200 give (100 + 900 - 200) / 2 = 400,
    // which leaves 300 on both sides.
    SetPosition((r.Left + r.Right - FWidth) / 2, (r.Top + r.Bottom - FHeight) / 2);
  } else {
    SetPosition((GetSystemMetrics(SM_CXSCREEN) - FWidth) / 2, (GetSystemMetrics(SM_CYSCREEN) - FHeight) / 2);
  }
}

// Reached from WM_SIZE with the client size. The fields must be set before AlignWindows, which
// lays the children out from them.
void TWndBase::Resize(int width, int height) {
  FWidth = width;
  FHeight = height;
  // The background keeps its offset and stretches to the lower right corner: an offset of 10 in a
  // width of 200 leaves it 190.
  FBackground->SetSize(width - FBackground->GetLeft(), height - FBackground->GetTop());
  AlignWindows();
}

// Docks visible children in list order, each taking its strip from the rectangle still free. In
// 400 by 300, a top child 30 high and then a left child 100 wide leave a client child at (100,
// 30), 300 by 270. Reordering the list changes the layout.
void TWndBase::AlignWindows() {
  if (!FWindows) return;
  int left = 0;
  int top = 0;
  int right = FWidth;
  int bottom = FHeight;
  for (int i = 0; i < FWindows->Count(); ++i) {
    auto* child = static_cast<TWndBase*>(FWindows->GetItem(i));
    // A hidden child takes no space, so the ones after it move up into its place.
    if (child == nullptr || !child->Visible()) continue;
    child->GetHandle();
    switch (child->Align()) {
      case alTop:
        child->SetBounds(left, top, right - left, child->Height());
        top += child->Height();
        break;
      case alBottom:
        child->SetBounds(left, bottom - child->Height(), right - left, child->Height());
        bottom -= child->Height();
        break;
      case alLeft:
        child->SetBounds(left, top, child->Width(), bottom - top);
        left += child->Width();
        break;
      case alRight:
        child->SetBounds(right - child->Width(), top, child->Width(), bottom - top);
        right -= child->Width();
        break;
      // The free rectangle is not reduced here, so a child docked after this one would overlap it;
      // client children belong at the end of the list.
      case alClient: child->SetBounds(left, top, right - left, bottom - top); break;
      default: break;
    }
    child->Invalidate(false);
  }
}

// Mirrors each control about the vertical middle: in a width of 200, a control at 10 that is 50
// wide goes to 140. Flipping again at the same width brings it back.
void TWndBase::FlipControls() {
  for (TCtrlObject* c : ItemsOf(FControls.get())) c->SetLeft(FWidth - c->Left() - c->Width());
}

TPoint TWndBase::ClientToScreenPoint(int x, int y) {
  TPoint p{x, y};
  if (HWND h = GetHandle()) ClientToScreen(h, &p);
  return p;
}

void TWndBase::ClientToScreenRect(TRect& rect) {
  TPoint a = ClientToScreenPoint(rect.Left, rect.Top);
  TPoint b = ClientToScreenPoint(rect.Right, rect.Bottom);
  rect = TRect{a.X, a.Y, b.X, b.Y};
}

// ---- Child windows -----------------------------------------------------------------------------------

void TWndBase::SetParent(TWndBase* parent) {
  if (parent == FParent) return;
  TWndBase* old = FParent;
  // Must be set before the two calls below. RemoveWindow on the old parent and InsertWindow on the
  // new one both look at FParent and would otherwise call back into this method again.
  FParent = parent;
  if (old != nullptr) old->RemoveWindow(this, false);
  if (parent != nullptr) parent->InsertWindow(this);
  // With no parent left, GetParentHandle falls back to the owner handle, so the native window can
  // end up under that.
  if (FHandle != nullptr) ::SetParent(FHandle, GetParentHandle());
}

int TWndBase::InsertWindow(TWndBase* child) {
  if (child == nullptr) return -1;
  if (!FWindows) FWindows = std::make_unique<TListObject>(32);
  child->SetParent(this);
  return FWindows->Add(child);
}

// Takes the child off the list without the list freeing it, then cuts its link to this window.
// Deleting comes last, and only on request.
void TWndBase::RemoveWindow(TWndBase* child, bool free) {
  if (!FWindows || child == nullptr) return;
  if (FWindows->IndexOf(child) < 0) {
    // The child may point here without being listed. SetParent calls back into RemoveWindow, which
    // then finds neither entry nor link and returns.
    if (child->FParent == this) child->SetParent(nullptr);
    return;
  }
  FWindows->Remove(child, false);
  if (child->FParent == this) child->SetParent(nullptr);
  if (free) delete child;
}

// ---- Drawn controls ----------------------------------------------------------------------------------

TListObject* TWndBase::GetControls() {
  if (!FControls) FControls = std::make_unique<TListObject>(32);
  return FControls.get();
}

int TWndBase::ControlCount() const { return FControls ? FControls->Count() : 0; }

TCtrlObject* TWndBase::GetControl(int index) const {
  return FControls ? static_cast<TCtrlObject*>(FControls->GetItem(index)) : nullptr;
}

TCtrlObject* TWndBase::ControlAt(int x, int y) const {
  if (!FControls) return nullptr;
  // Searches from the end because, within a layer, later controls are painted over earlier ones,
  // so the last match is the one the user sees.
  for (int i = FControls->Count() - 1; i >= 0; --i) {
    auto* c = static_cast<TCtrlObject*>(FControls->GetItem(i));
    if (c != nullptr && c->HitTest(x, y)) return c;
  }
  return nullptr;
}

int TWndBase::InsertControl(TCtrlObject* control) {
  if (control == nullptr) return -1;
  return GetControls()->Add(control);
}

// Both pointers are dropped before the control leaves the list, or a later mouse or key message
// would go to a control that may be deleted. The owner link is cleared only if it names this
// window.
void TWndBase::RemoveControl(TCtrlObject* control, bool free) {
  if (control == nullptr) return;
  if (control == FHotControl) FHotControl = nullptr;
  if (control == FFocusedControl) FFocusedControl = nullptr;
  if (FControls) FControls->Remove(control, false);
  if (control->OwnerWindow() == this) control->ClearOwnerWindow();
  if (free) delete control;
}

void TWndBase::ReleaseControls() {
  FHotControl = nullptr;
  FFocusedControl = nullptr;
  if (!FControls) return;
  // Frees the controls the window owns and lets the others (a page's) go back to their own list; the list
  // alone would free them all.
  std::vector<TCtrlObject*> items = ItemsOf(FControls.get());
  // Works on a copy, since every step shortens the real list, and runs from the last control to
  // the first.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    TCtrlObject* c = *it;
    // A control may sit in this list for display while its own list is another one. The test is
    // made while the control is still entered here, and decides whether it is deleted below.
    const bool owned = c->List() == FControls.get();
    FControls->Remove(c, false);
    if (c->OwnerWindow() == this) c->ClearOwnerWindow();
    if (owned) delete c;
  }
}

void TWndBase::ClearControls() { ReleaseControls(); }

bool TWndBase::MouseMoveControl(TCtrlObject* control, int x, int y) {
  if (control == nullptr) return false;
  const bool result = control->MouseMove(x, y);
  // The handler may have taken the control out of the window, so its rectangle is asked for only
  // if the list still holds it. IndexOf compares membership, and a false result from the handler
  // means nothing needs redrawing.
  if (result && FControls && FControls->IndexOf(control) >= 0) InvalidateRect(control->GetUpdateRect(), false);
  return result;
}

bool TWndBase::MouseDownControl(TCtrlObject* control, int x, int y) {
  if (control == nullptr) return false;
  const bool result = control->MouseDown(x, y);
  if (result && FControls && FControls->IndexOf(control) >= 0) InvalidateRect(control->GetUpdateRect(), false);
  // A click ends a pending hint, whether or not the control used the click.
  StopHintTimer();
  return result;
}

bool TWndBase::MouseUpControl(TCtrlObject* control, int x, int y) {
  if (control == nullptr) return false;
  TListObject* before = FControls.get();
  // Taken before the handler runs, because the control may no longer exist when the repaint is
  // requested.
  const TRect update = control->GetUpdateRect();
  const bool result = control->MouseUp(x, y);
  // The handler may have replaced the window's content (and freed the control): repaint only when the
  // same list still holds it.
  if (result && FControls.get() == before && before != nullptr && before->IndexOf(control) >= 0)
    InvalidateRect(update, false);
  return result;
}

// Moves keyboard focus and the hot control together. Null clears only the hot control: a click on
// empty space leaves the keyboard with the control that had it. Naming the focused control again
// triggers neither exit nor enter.
void TWndBase::SetFocusedControl(TCtrlObject* control) {
  if (control != nullptr && control != FFocusedControl) {
    TCtrlObject* old = FFocusedControl;
    // Switched before DoExit, so that code run by the old control already sees the new one as
    // focused.
    FFocusedControl = control;
    if (old != nullptr) old->DoExit();
    control->DoEnter();
  }
  FHotControl = control;
}

// The focused control is remembered while the window is without focus, so it gets its enter call
// again when focus returns.
void TWndBase::FocusChanged(bool gained) {
  if (FFocusedControl == nullptr) return;
  if (gained) FFocusedControl->DoEnter();
  else FFocusedControl->DoExit();
}

void TWndBase::KeyDown(WORD& key) {
  if (key == VK_TAB) {
    SelectNext();
    key = 0;
    return;
  }
  if (FFocusedControl != nullptr) FFocusedControl->KeyDown(key);
}

void TWndBase::KeyPress(QChar key) {
  if (FFocusedControl != nullptr) FFocusedControl->KeyPress(key);
}

// ---- Mouse and hints ---------------------------------------------------------------------------------

bool TWndBase::TrackMouse(int x, int y) {
  // The old hot control hears of the move first, even when the pointer has just left it, which
  // gives it the chance to drop a highlight.
  bool result = MouseMoveControl(FHotControl, x, y);
  // While the button is down the hot control is frozen, so a control being dragged keeps receiving
  // moves outside its own area until the release.
  if (!FPressed) {
    TCtrlObject* c = ControlAt(x, y);
    if (c != FHotControl) {
      StopHintTimer();
      FHotControl = c;
      if (c != nullptr && c->GetShowHint()) {
        // A wait below 1 shows the hint at once; otherwise the timer brings it up through Timer,
        // unless the pointer moves to another control or a click comes first.
        if (c->WaitHint() < 1) ShowHint();
        else if (HWND h = GetHandle()) FHintTimer = SetTimer(h, kHintTimerId, static_cast<UINT>(c->WaitHint()), nullptr);
      }
      result = MouseMoveControl(c, x, y);
    }
  } else if (FDragging) {
    // Keeps the grabbed point under the pointer: pressed at x = 10 and now at 15, a window at left
    // 100 moves to 105, where the pointer is at client x = 10 again.
    SetBounds(FLeft + x - FDownX, FTop + y - FDownY, FWidth, FHeight);
  }
  return result;
}

bool TWndBase::MouseMove(int x, int y) {
  const bool result = TrackMouse(x, y);
  FLastPoint = ClientToScreenPoint(x, y);
  if ((FCaptureMouse || FDragging) && FHandle != nullptr) {
    // Capture is held while a control is hot so that the move leaving the window still arrives;
    // that move finds no control, clears the hot one and lets the capture go.
    if (FHotControl != nullptr || FDragging) {
      if (GetCapture() != FHandle) SetCapture(FHandle);
    } else if (GetCapture() == FHandle) {
      ReleaseCapture();
    }
  }
  return result;
}

bool TWndBase::MouseDown(int x, int y) {
  FDownPoint = ClientToScreenPoint(x, y);
  FLastPoint = FDownPoint;
  FDownX = x;
  FDownY = y;
  FPressed = true;
  // Runs before the hit control is focused, so the resulting WM_SETFOCUS still addresses the
  // previously focused control.
  if (FHandle != nullptr) ::SetFocus(FHandle);
  TCtrlObject* hit = ControlAt(x, y);
  SetFocusedControl(hit);
  // The window is dragged only by an empty spot, and only if both dragging and capture are
  // switched on.
  FDragging = hit == nullptr && FDragAllowed && FCaptureMouse;
  return FHotControl != nullptr ? MouseDownControl(FHotControl, x, y) : false;
}

bool TWndBase::MouseUp(int x, int y) {
  if (FCaptureMouse && GetCapture() == FHandle && FHandle != nullptr) ReleaseCapture();
  // Both flags are reset before the control's handler runs, so mouse moves processed during that
  // handler are not taken for a drag.
  FPressed = false;
  FDragging = false;
  return FHotControl != nullptr ? MouseUpControl(FHotControl, x, y) : false;
}

void TWndBase::StopHintTimer() {
  if (FHintTimer != 0) {
    if (FHandle != nullptr) KillTimer(FHandle, kHintTimerId);
    FHintTimer = 0;
  }
}

// The hot control is checked again because it may have changed or gone since the timer was
// started.
void TWndBase::ShowHint() {
  if (FHotControl == nullptr || !FHotControl->GetShowHint() || gShowToolTip == nullptr) return;
  TPoint p;
  GetCursorPos(&p);
  gShowToolTip(this, p, nullptr, FHotControl, FHotControl->GetHint());
}

// ---- Timers ------------------------------------------------------------------------------------------

void TWndBase::StartTimer(UINT intervalMs, int value, TWndTimerProc callback, void* data) {
  // There is one user timer per window, so starting replaces the previous one. StopTimer also
  // clears the callback, which is why the new values are stored after it.
  StopTimer();
  FOnTimer = callback;
  FOnTimerData = data;
  FUserTimerValue = value;
  if (HWND h = GetHandle()) FUserTimer = SetTimer(h, kUserTimerId, intervalMs, nullptr);
}

// Returns whether a timer was running. The callback is cleared even if not, so a WM_TIMER already
// queued does nothing.
bool TWndBase::StopTimer() {
  FOnTimer = nullptr;
  FOnTimerData = nullptr;
  if (FUserTimer == 0) return false;
  if (FHandle != nullptr) KillTimer(FHandle, kUserTimerId);
  FUserTimer = 0;
  return true;
}

void TWndBase::Timer(UINT_PTR id) {
  if (id == kHintTimerId) {
    // Native timers repeat, and a hint should appear once, so the timer is stopped before showing
    // it.
    StopHintTimer();
    ShowHint();
  } else if (id == kUserTimerId && FOnTimer != nullptr) {
    FOnTimer(this, FOnTimerData, FUserTimerValue);
  }
}

// ---- Painting ----------------------------------------------------------------------------------------

void TWndBase::Paint(HDC given) {
  // Declared before the graphics object so that it is destroyed after it: drawing must be finished
  // before EndPaint returns the context.
  TPaintDC paint(*this, given);
  std::unique_ptr<Gdiplus::Graphics> graphics = CreateDCGraphics(paint.DC());
  if (graphics) Draw(graphics.get());  // a paint outside a paint event has nothing to draw on
}

void TWndBase::Draw(Gdiplus::Graphics* graphics) {
  DrawBackground(graphics);
  DrawControls(graphics);
}

void TWndBase::DrawControls(Gdiplus::Graphics* graphics) {
  if (!FControls) return;
  // Three passes from bottom to top, so list order decides overlap only within a layer. A control
  // whose mask has several of these bits is painted once in each matching pass, and is told which
  // one.
  for (uint16_t layer : {clLayerBottom, clLayerMiddle, clLayerTop}) {
    for (TCtrlObject* c : ItemsOf(FControls.get())) {
      if ((c->LayerMask() & layer) != 0 && (c->Visible() || c->IsEditMode())) c->PaintControl(graphics, 0, 0, layer);
    }
  }
}

void TWndBase::DrawBackground(Gdiplus::Graphics* graphics) {
  EraseBackground(graphics);
  if (graphics != nullptr) FBackground->Draw(graphics);
}

void TWndBase::EraseBackground(Gdiplus::Graphics* graphics) {
  // The colour is made fully opaque in GetBackColor, so this covers everything; the window class
  // has no brush that would do it.
  if (graphics != nullptr) graphics->Clear(Gdiplus::Color(GetBackColor()));
}

// ---- Modal loop and commands -------------------------------------------------------------------------

int TWndBase::ShowModal() {
  // Comes first, so that this window exists and is shown before its owner is disabled.
  Show(true);
  TWndBase* parent = FParent;
  HWND parentHandle = parent != nullptr ? parent->GetHandle() : GetParentHandle();
  if (parent != nullptr) parent->SetEnabled(false);
  else if (parentHandle != nullptr) EnableWindow(parentHandle, FALSE);
  // A drag or press in progress elsewhere would keep receiving the mouse, so it is cancelled
  // before the loop starts.
  if (HWND capture = GetCapture()) {
    SendMessageW(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  TApplication* app = Application();
  // A handler may destroy this window (and free the object) while the loop runs, for instance when its
  // owner goes: the loop then ends with 2 and touches nothing of the object.
  bool gone = false;
  // The same object may already be in a modal loop further out. Its flag is kept here, put back on
  // a normal end, and set as well if the object is destroyed in this loop.
  bool* outerGone = FModalGone;
  FModalGone = &gone;
  // The owner comes back enabled and active, and this window hides, also when the loop raises.
  struct Restore {
    TWndBase* self;
    TWndBase* parent;
    HWND parentHandle;
    TApplication* app;
    const bool& gone;
    bool* outerGone;
    bool started = false;
    ~Restore() {
      if (started) app->ModalFinished();
      // A parent freed with this window has lost its native window too.
      if (parent != nullptr) {
        // With gone set, the parent object may be freed too; its native window still existing is
        // taken as the sign that it can be called.
        if (!gone || IsWindow(parentHandle)) parent->SetEnabled(true);
      } else if (parentHandle != nullptr && IsWindow(parentHandle)) {
        EnableWindow(parentHandle, TRUE);
      }
      // The owner is enabled and activated before this window hides; otherwise Windows could pass
      // activation to a window of another program.
      if (parentHandle != nullptr && IsWindow(parentHandle)) SetActiveWindow(parentHandle);
      if (gone) {
        if (outerGone != nullptr) *outerGone = true;
        return;
      }
      self->FModalGone = outerGone;
      self->Show(false);
    }
  } restore{this, parent, parentHandle, app, gone, outerGone};
  // Set before the call, so that ModalFinished also follows if ModalStarted raises.
  restore.started = true;
  app->ModalStarted();
  FModalResult = 0;
  int result = 0;
  do {
    app->HandleMessage();
    // Must be tested right after the message and before FModalResult is read, since the object may
    // have been deleted by it.
    if (gone) return 2;
    // Ending the application closes the loop with 2, whatever result a handler had set.
    if (app->Terminated()) FModalResult = 2;
    result = FModalResult;
  } while (result == 0);
  return result;
}

// By itself this just passes the command upwards; at a window without a parent it ends with no
// effect. The record remains owned by DispatchCommand, so it must not be deleted here.
void TWndBase::HandleCommand(TActionBase* action) {
  if (FParent != nullptr) FParent->HandleCommand(action);
}

void TWndBase::DispatchCommand(TActionBase* action) {
  if (action == nullptr) return;  // no record (a bare message 1074): nothing to hand on
  std::unique_ptr<TActionBase> owned(action);  // deleted once, also when a handler raises
  HandleCommand(action);
}

// Takes ownership in every case: after true the record belongs to the queue, after false it is
// already deleted. The caller must not use it again either way.
bool TWndBase::PostCommand(TActionBase* action) {
  if (action == nullptr) return false;
  if (PostMessageW(GetHandle(), WM_POSTCOMMAND, 0, reinterpret_cast<LPARAM>(action))) return true;
  delete action;  // refused: no window would ever read it
  return false;
}

// Handled before this returns, unlike PostControlCommand, where the record waits in the message
// queue.
void TWndBase::SendCommand(int32_t code, intptr_t param) { DispatchCommand(new TActionBase(this, code, param, 0)); }

void TWndBase::DispatchControlCommand(void* sender, int code, intptr_t parameter, int value) {
  DispatchCommand(new TActionBase(sender, code, parameter, value));
}

void TWndBase::PostControlCommand(void* sender, int code, intptr_t parameter, int value) {
  PostCommand(new TActionBase(sender, code, parameter, value));
}

// The caller gives the record away here too; it is deleted by the time this returns.
void TWndBase::DispatchControlAction(TActionBase* action) { DispatchCommand(action); }

// Uses the window's single user timer, so it replaces one set with StartTimer, and the reverse.
void TWndBase::StartControlTimer(unsigned intervalMs, TCtrlTimerProc callback, void* data) {
  FControlTimer = callback;
  FControlTimerData = data;
  StartTimer(intervalMs, 0,
             [](TWndBase* window, void*, int) {
               if (window->FControlTimer != nullptr) window->FControlTimer(window->FControlTimerData);
             },
             nullptr);
}

bool TWndBase::StopControlTimer() {
  FControlTimer = nullptr;
  FControlTimerData = nullptr;
  return StopTimer();
}

// ---- TWndContainer -----------------------------------------------------------------------------------

TWndContainer::TWndContainer() = default;

TWndContainer::~TWndContainer() { FreeBuffer(); }

QString TWndContainer::GetClassName() const { return QStringLiteral("TWndContainer"); }

// The bitmap fits the old size only, so it is dropped here and the next Paint makes a new one.
void TWndContainer::Resize(int width, int height) {
  TWndBase::Resize(width, height);
  FreeBuffer();
}

void TWndContainer::FreeBuffer() {
  // A bitmap cannot be deleted while it is selected into a device context, so the original one is
  // put back first. Fields are nulled along the way, which makes repeated calls harmless.
  if (FMemDC != nullptr && FPrevBitmap != nullptr) SelectObject(FMemDC, FPrevBitmap);
  else if (FMemDC != nullptr) SelectObject(FMemDC, nullptr);
  FPrevBitmap = nullptr;
  if (FMemDC != nullptr) DeleteDC(FMemDC);
  FMemDC = nullptr;
  if (FBitmap != nullptr) DeleteObject(FBitmap);
  FBitmap = nullptr;
}

// Draws everything into a memory bitmap and copies it over in one step, which avoids flicker. The
// bitmap is kept between paints, but its content is redrawn each time.
void TWndContainer::Paint(HDC given) {
  TPaintDC paint(*this, given);
  const HDC dc = paint.DC();
  // Returning here still runs EndPaint for a context of our own, which marks the area as painted;
  // otherwise Windows would keep sending WM_PAINT.
  if (dc == nullptr || Width() <= 0 || Height() <= 0) return;
  if (FBitmap == nullptr) {
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = Width();
    // A positive height means the rows are stored bottom-up, which GDI takes into account when
    // copying.
    info.bmiHeader.biHeight = Height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // DIB rows are padded to a multiple of four bytes: 10 pixels of 3 bytes take 30, padded to 32,
    // so 5 rows need 160.
    info.bmiHeader.biSizeImage = static_cast<DWORD>(CalcDibStride(Width(), 24) * Height());
    FMemDC = CreateCompatibleDC(dc);
    FBitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    if (FBitmap == nullptr) {
      // Also gives back the memory context just created, so the next paint starts over from
      // nothing.
      FreeBuffer();
      return;
    }
    // The context's original bitmap is kept because FreeBuffer needs it to release ours.
    FPrevBitmap = SelectObject(FMemDC, FBitmap);
  }
  {
    // The inner block ends the graphics object before BitBlt, so that pending GDI+ output is in
    // the bitmap when GDI reads it.
    std::unique_ptr<Gdiplus::Graphics> graphics = CreateDCGraphics(FMemDC);
    if (graphics) Draw(graphics.get());
  }
  BitBlt(dc, 0, 0, Width(), Height(), FMemDC, 0, 0, SRCCOPY);
}
