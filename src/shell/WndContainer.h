// The shell's native window objects. A TWndBase is one native window of the class "__WINDOW_BASE__" with
// its own drawn controls, child windows, two timers (the hint delay and a user timer) and docking of its
// children; its window procedure turns each message into one virtual operation. It is also the road of the
// command records: a record handed to a window bubbles up the parent chain until a window handles it, and
// the window that dispatched it deletes it. TWndContainer paints the whole window through a back buffer
// that it keeps between paints.
//
// Coordinates: left/top/width/height are in the parent's client pixels (screen pixels for pop-ups); mouse
// operations receive client pixels; the wheel receives screen pixels.
//
// Ownership: a window owns its child windows (those still in its child list when it goes) and the drawn
// controls whose list link names its control list; other controls in its list (a page's) are only shown.
// A window object whose native window it owns is freed when that native window is destroyed.
#pragma once

#include "common/ListObject.h"
#include "page/CtrlOwner.h"
#include "platform/rtl/Types.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Gdiplus {
class Graphics;
}
class TBackground;
class TCtrlObject;
struct TActionBase;

// The program's window class and message numbers.
inline const QString kWindowBaseClass = QStringLiteral("__WINDOW_BASE__");
constexpr UINT WM_POSTCOMMAND = WM_USER + 50;  // 1074: lParam holds a posted command record
constexpr UINT_PTR kHintTimerId = 1000;
constexpr UINT_PTR kUserTimerId = 1001;

// Docking inside the parent.
enum : uint8_t { alNone = 0, alTop = 1, alBottom = 2, alLeft = 3, alRight = 4, alClient = 5 };

class TWndBase;
using TWndDestroyProc = void (*)(TWndBase* window, void* data);
using TWndTimerProc = void (*)(TWndBase* window, void* data, int value);

// Shows a control's hint: the tool-tip pop-up installs it. The point is the cursor in screen pixels; the
// anchor is null when the hint belongs to no rectangle.
using TShowToolTipProc = void (*)(TWndBase* owner, TPoint screenPoint, const TRect* anchor, TCtrlObject* control,
                                  const QString& text);
void SetShowToolTipProc(TShowToolTipProc proc);
// Shows a tool tip with the installed procedure (nothing while none is installed).
void ShowToolTipAt(TWndBase* owner, TPoint screenPoint, const TRect* anchor, const QString& text);

// Registers the window class (once; later calls do nothing) and unregisters it at the end of the program.
void RegisterWindowBaseClass();
void UnregisterWindowBaseClass();

class TWndBase : public TBaseObject, public TCtrlOwnerWindow {
 public:
  // A new window object without a native window: 128 × 48 at (0, 0), visible, enabled, owning its handle,
  // capture mouse on, taking its parent's reading order, no dragging, not docked.
  TWndBase();
  // Wraps an existing native window: not owned, bounds from its client rectangle. The window's messages
  // do not reach the object.
  static std::unique_ptr<TWndBase> CreateForHandle(HWND handle);
  ~TWndBase() override;

  QString GetClassName() const override;

  // ---- Virtual operations ----
  virtual void SetAlign(uint8_t align);
  virtual void SetVisible(bool visible);
  virtual void SetEnabled(bool enabled);
  virtual void SetParent(TWndBase* parent);
  virtual HWND GetParentHandle();
  // The native window, created on first use; null when creation fails.
  virtual HWND GetHandle();
  virtual bool TrackMouse(int x, int y);
  // Tab handling; the base does nothing and returns this window.
  virtual TWndBase* SelectNext();
  virtual void KeyDown(WORD& key);
  virtual void KeyPress(QChar key);
  virtual void WMCommand(WPARAM wParam, LPARAM lParam);
  virtual void FocusChanged(bool gained);
  virtual void Activate(bool active);
  virtual void Timer(UINT_PTR id);
  // Paints the window into the device context, or into BeginPaint's when dc is null.
  virtual void Paint(HDC dc);
  virtual void Draw(Gdiplus::Graphics* graphics);
  virtual void DrawControls(Gdiplus::Graphics* graphics);
  virtual void DrawBackground(Gdiplus::Graphics* graphics);
  virtual void EraseBackground(Gdiplus::Graphics* graphics);
  virtual void AfterCreateHandle();
  virtual void CreateParams(DWORD& style, DWORD& exStyle);
  virtual void ShowHint();
  virtual void Invalidate(bool updateNow);
  virtual void InvalidateRect(const TRect& rect, bool updateNow);
  virtual bool Show(bool show);
  // Destroys the native window (when owned) after the on-destroy callback; an owned object is freed with
  // it, so the caller reads what it needs first. Returns false when there was no native window.
  virtual bool DestroyHandle();
  virtual void Update();
  virtual int InsertWindow(TWndBase* child);
  virtual void RemoveWindow(TWndBase* child, bool free);
  int InsertControl(TCtrlObject* control) override;
  void RemoveControl(TCtrlObject* control, bool free) override;
  virtual void SpareHook();
  virtual void StartTimer(UINT intervalMs, int value, TWndTimerProc callback, void* data);
  virtual bool StopTimer();
  virtual void MouseWheel(WORD keys, int delta, int screenX, int screenY);
  virtual void DblClick(int x, int y);
  virtual bool MouseMove(int x, int y);
  virtual bool MouseDown(int x, int y);
  virtual bool MouseUp(int x, int y);
  virtual bool RightMouseDown(int x, int y);
  virtual bool RightMouseUp(int x, int y);
  virtual void SendCommand(int32_t code, intptr_t param);
  virtual void Resize(int width, int height);
  virtual void AlignWindows();
  virtual void FlipControls();
  virtual void SetBounds(int left, int top, int width, int height);
  virtual void SetFocusedControl(TCtrlObject* control);
  virtual void ClientToScreenRect(TRect& rect);
  virtual LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  // The background colour as an opaque ARGB value.
  virtual uint32_t GetBackColor();
  virtual void BringToFront();
  // Runs the window modally: returns the modal result, 2 when the application terminates meanwhile or the
  // window is destroyed during the loop (the object is gone then).
  virtual int ShowModal();
  // Passes the record to the parent; without a parent the record goes nowhere.
  virtual void HandleCommand(TActionBase* action);

  // ---- Bounds ----
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value);
  void SetTop(int value);
  void SetWidth(int value);
  void SetHeight(int value);
  void SetPosition(int left, int top);
  void SetSize(int width, int height);
  void CenterWindow();

  // ---- State ----
  TWndBase* Parent() const { return FParent; }
  uint8_t Align() const { return FAlign; }
  bool Visible() const { return FVisible; }
  bool Enabled() const { return FEnabled; }
  bool OwnsHandle() const { return FOwnsHandle; }
  bool HandleAllocated() const { return FHandle != nullptr; }
  bool StayOnTop() const { return FStayOnTop; }
  void SetStayOnTop(bool value);
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int value) { FModalResult = value; }
  bool CaptureMouse() const { return FCaptureMouse; }
  void SetCaptureMouse(bool value) { FCaptureMouse = value; }
  bool DragAllowed() const { return FDragAllowed; }
  void SetDragAllowed(bool value) { FDragAllowed = value; }
  bool Dragging() const { return FDragging; }
  bool Pressed() const { return FPressed; }
  void SetBiDiMode(int mode);
  int GetBiDiMode() const;
  bool GetParentBiDiMode() const { return FParentBiDi; }
  HWND OwnerHandle() const { return FOwnerHandle; }
  void SetOwnerHandle(HWND handle);
  void SetOnDestroy(TWndDestroyProc proc, void* data);
  TWndDestroyProc OnDestroyProc() const { return FOnDestroy; }
  void* OnDestroyData() const { return FOnDestroyData; }
  // The window's background painter (owned); subclasses configure it. It draws over the cleared window.
  TBackground* Background() const { return FBackground.get(); }
  bool HintTimerRunning() const { return FHintTimer != 0; }
  bool UserTimerRunning() const { return FUserTimer != 0; }
  TPoint DownPoint() const { return FDownPoint; }
  TPoint LastPoint() const { return FLastPoint; }

  // ---- Child windows and drawn controls ----
  // The child windows in list order; created on first insert.
  TListObject* Windows() const { return FWindows.get(); }
  TListObject* GetControls();
  int ControlCount() const;
  TCtrlObject* GetControl(int index) const;
  // The topmost control whose hit test accepts the point, or null.
  TCtrlObject* ControlAt(int x, int y) const;
  // Forgets the hot and focused controls, frees the controls the window owns and lets the others go.
  void ClearControls();
  TCtrlObject* HotControl() const { return FHotControl; }
  TCtrlObject* FocusedControl() const { return FFocusedControl; }
  bool MouseMoveControl(TCtrlObject* control, int x, int y);
  bool MouseDownControl(TCtrlObject* control, int x, int y);
  bool MouseUpControl(TCtrlObject* control, int x, int y);
  void StopHintTimer();

  // ---- Commands ----
  // Runs HandleCommand with the record and deletes it afterwards, also when HandleCommand raises.
  void DispatchCommand(TActionBase* action);
  // Posts the record through the window's message queue (message 1074); the window procedure dispatches it
  // later. The window takes the record in every case: when the post is refused (no native window) the
  // record is deleted and the result is false.
  bool PostCommand(TActionBase* action);
  // What drawn controls raise: a command record {sender, code, parameter, value} made here and
  // dispatched or posted like any other.
  void DispatchControlCommand(void* sender, int code, intptr_t parameter, int value) override;
  void PostControlCommand(void* sender, int code, intptr_t parameter, int value) override;
  // A control's own record goes through DispatchCommand; the control timer is the user timer.
  void DispatchControlAction(TActionBase* action) override;
  void StartControlTimer(unsigned intervalMs, TCtrlTimerProc callback, void* data) override;
  bool StopControlTimer() override;
  void InvalidateWindow() override { Invalidate(false); }

  // The window procedure of the class: binds the object given at creation and forwards to WndProc.
  static LRESULT ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  TPoint ClientToScreenPoint(int x, int y);
  // Stores the visible flag alone, for a window that shows or hides its native window itself (a slide).
  void SetVisibleFlag(bool visible) { FVisible = visible; }
  // Makes this object the wrapper of an existing native window, as CreateForHandle does (a subclass that
  // wraps a window of someone else's, such as the book window over the main form's).
  void WrapHandle(HWND handle);

 private:
  void ReleaseControls();

  bool FOwnsHandle = true;
  bool FDragging = false;
  TWndBase* FParent = nullptr;
  std::unique_ptr<TBackground> FBackground;
  uint8_t FAlign = alNone;
  int FModalResult = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FStayOnTop = false;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 128;
  int FHeight = 48;
  bool FCaptureMouse = true;
  bool FParentBiDi = true;
  int FBiDiMode = 0;
  HWND FHandle = nullptr;
  HWND FOwnerHandle = nullptr;
  UINT_PTR FHintTimer = 0;
  UINT_PTR FUserTimer = 0;
  int FUserTimerValue = 0;
  TWndDestroyProc FOnDestroy = nullptr;
  void* FOnDestroyData = nullptr;
  TWndTimerProc FOnTimer = nullptr;
  void* FOnTimerData = nullptr;
  TCtrlTimerProc FControlTimer = nullptr;
  void* FControlTimerData = nullptr;
  std::unique_ptr<TListObject> FWindows;
  std::unique_ptr<TListObject> FControls;
  TCtrlObject* FHotControl = nullptr;
  TCtrlObject* FFocusedControl = nullptr;
  TPoint FDownPoint;
  TPoint FLastPoint;
  int FDownX = 0;
  int FDownY = 0;
  bool FPressed = false;
  bool FDragAllowed = false;
  bool FDestroying = false;
  bool* FModalGone = nullptr;  // set by the destructor while ShowModal runs on this object
};

// A window that paints through a 24-bit back buffer kept between paints and remade after a resize.
class TWndContainer : public TWndBase {
 public:
  TWndContainer();
  ~TWndContainer() override;

  QString GetClassName() const override;
  void Paint(HDC dc) override;
  void Resize(int width, int height) override;
  void FreeBuffer();

  // The back buffer, or null before the first paint and after a resize.
  HBITMAP BackBuffer() const { return FBitmap; }

 private:
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FPrevBitmap = nullptr;
  HDC FMemDC = nullptr;
};

// Bytes per row of a bitmap of that width and depth, raised to a multiple of 4.
int CalcDibStride(int width, int bitsPerPixel);
// A native one-line edit control in the parent window (its client pixels), empty, with the given ES_*
// styles plus WS_CHILD | WS_VISIBLE | WS_TABSTOP; its text is read with GetWindowTextString.
HWND CreateEditWindow(HWND parent, int x, int y, int width, int height, DWORD style);
