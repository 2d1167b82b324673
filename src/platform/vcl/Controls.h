// Components and windowed controls of the class library: ownership of components, and the windowed control
// that hosts the program's drawn controls (a native window with a window procedure whose messages become
// virtual operations: resize, paint, mouse and keys). The scrolling control is the base of the page view.
//
// A control may sit on a window of a system class (an edit, a combo box: see StdCtrls.h): its window
// procedure then replaces the class's, which stays the default handler. A parent hands its children's
// notifications (WM_COMMAND) and colour queries (WM_CTLCOLOR...) back to the child they came from, as the
// CN_ messages, and the child answers a colour query with its Color and its Font's colour.
//
// Coordinates: Left/Top are in the parent control's client pixels (screen pixels without a parent);
// mouse operations receive client pixels. The control owns its native window.
#pragma once

#include "platform/rtl/Graphics.h"
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"

#include <QString>

#include <functional>
#include <vector>

// A component frees the components it owns when it is freed.
class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Component(int index) const;
  const QString& Name() const { return FName; }
  void SetName(const QString& name) { FName = name; }

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
  QString FName;
};

// A message as a control's window procedure sees it.
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };
// Shift state bits of mouse and key events.
constexpr int ssShift = 1;
constexpr int ssAlt = 2;
constexpr int ssCtrl = 4;
constexpr int ssLeft = 8;
constexpr int ssRight = 16;
constexpr int ssMiddle = 32;
constexpr int ssDouble = 64;

// A child's message handed back to it by its parent: CN_BASE plus the message number.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT;
constexpr UINT CN_CTLCOLORLISTBOX = CN_BASE + WM_CTLCOLORLISTBOX;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

struct TCreateParams {
  // The window class: empty for the control's own; a system class ("EDIT", "COMBOBOX") is subclassed.
  QString WinClassName;
  QString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  HWND WndParent = nullptr;
  UINT ClassStyle = 0;
};

class TWinControl : public TComponent {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  // The parent control, or a foreign parent window when the control sits in a window that is not a control.
  TWinControl* Parent() const { return FParent; }
  void SetParent(TWinControl* parent);
  HWND ParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND parent);

  // The native window, created on first use; null when it cannot be created (no parent window yet). A
  // visible control also gets its window when it joins, or is shown in, a parent that has one, and its
  // visible children get theirs with it.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  // The native window when it exists; null otherwise (never makes one).
  HWND WindowHandle() const { return FHandle; }
  void DestroyHandle();

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // The client area: the bounds less the non-client margins that the window procedure keeps.
  int ClientWidth() const { return FHandle != nullptr ? FClientWidth : FWidth; }
  int ClientHeight() const { return FHandle != nullptr ? FClientHeight : FHeight; }
  virtual void SetBounds(int left, int top, int width, int height);
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  // The background colour (system colours allowed) and the font; a change repaints, and a new font goes
  // to the window with WM_SETFONT.
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);
  // The solid brush of Color (owned; made on first use, remade when the colour changes).
  HBRUSH BrushHandle();

  void Invalidate();
  void InvalidateRect(const TRect& rect);
  void Update();
  void Repaint();
  void SetFocus();
  bool Focused() const;
  TPoint ClientToScreen(const TPoint& point);
  TPoint ScreenToClient(const TPoint& point);

  // Events, called by the default mouse and resize handling.
  std::function<void(TWinControl* sender, TMouseButton button, int shift, int x, int y)> OnMouseDown;
  std::function<void(TWinControl* sender, TMouseButton button, int shift, int x, int y)> OnMouseUp;
  std::function<void(TWinControl* sender, int shift, int x, int y)> OnMouseMove;
  std::function<void(TWinControl* sender)> OnResize;
  // Called by the default key handling; setting the key to 0 keeps it from the window's default handler.
  std::function<void(TWinControl* sender, WORD& key, int shift)> OnKeyDown;
  std::function<void(TWinControl* sender, QChar& key)> OnKeyPress;

  // The child controls, in the order they were given this parent (not owned: their owners free them).
  const std::vector<TWinControl*>& Controls() const { return FControls; }

  // A form that sees the keys of its controls first (its KeyPreview).
  virtual bool WantsKeyPreview() const { return false; }
  // Enter and Escape that no control took: a control that acts on them (a default or cancel button)
  // answers true. The base asks its child controls in turn.
  virtual bool DialogKey(WORD key);
  // A control that takes Enter or Escape itself (a memo that wants returns): the form's buttons never see
  // the key then.
  virtual bool WantsSpecialKey(WORD key) const { return false; }
  // The key steps of the application's loop for a key message of this control's window: the form's
  // preview, then the dialog keys. True when the key was used up.
  bool PreviewKey(WORD& key);
  // The same for a character message: the form's preview (KeyPress); true when it took the character.
  bool PreviewChar(QChar& ch);

  // The window procedure: maps the messages to the virtual operations below; DefaultHandler gives the
  // platform's default answer.
  virtual void WndProc(TMessage& message);
  void DefaultHandler(TMessage& message);

 protected:
  // The native window's creation parameters (child window with clipping; the control's bounds).
  virtual void CreateParams(TCreateParams& params);
  // Runs right after the native window exists.
  virtual void CreateWnd();
  // Paints the client area into the given device context; the base paints nothing.
  virtual void PaintWindow(HDC dc);
  virtual void Resize();
  virtual void MouseDown(TMouseButton button, int shift, int x, int y);
  virtual void MouseUp(TMouseButton button, int shift, int x, int y);
  virtual void MouseMove(int shift, int x, int y);
  virtual void KeyDown(WORD& key, int shift);
  virtual void KeyUp(WORD& key, int shift);
  virtual void KeyPress(QChar& key);
  // Destroys the window and makes it again with the current creation parameters.
  void RecreateWnd();
  // The child control whose window this is, or null.
  TWinControl* FindChildControl(HWND hwnd) const;

 private:
  static LRESULT ClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND ParentHandle();
  void FreeBrushAndFont();

  TWinControl* FParent = nullptr;
  HWND FParentWindow = nullptr;
  HWND FHandle = nullptr;
  std::vector<TWinControl*> FControls;  // child controls, not owned (owners free them)
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  int FClientWidth = 0;
  int FClientHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FDestroying = false;
  TColor FColor = clBtnFace;
  TFont FFont;
  HBRUSH FBrush = nullptr;     // owned
  HFONT FFontHandle = nullptr;  // owned; in use by the window
  WNDPROC FDefWndProc = nullptr;  // the system class's procedure of a subclassed window
};

// The control whose native window this is, or null (windows that are not controls' own).
TWinControl* FindControl(HWND window);

// A windowed control with a scrolling range. The program's views scroll themselves (their hosts own the
// scroll bars), so automatic scrolling is off unless switched on.
class TScrollingWinControl : public TWinControl {
 public:
  explicit TScrollingWinControl(TComponent* owner);

  bool AutoScroll() const { return FAutoScroll; }
  void SetAutoScroll(bool on) { FAutoScroll = on; }

 private:
  bool FAutoScroll = false;
};
