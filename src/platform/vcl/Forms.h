// The application object of the class library: the program's message loop on the user-interface thread,
// the pre-dispatch message hook, termination, modal-loop bookkeeping and the error box for exceptions caught
// where a user action starts. Also the form class (a top-level window with borders, a window state,
// activation, close actions and modal runs) and the screen with its monitors.
//
// One process-wide application object, reached through Application(). Every exception that a window
// procedure raises during dispatch from the event loop arrives at HandleException, which calls OnException
// when it is set and otherwise shows the exception's message (ShowException).
//
// Coordinates of forms are screen pixels; a form's client area is its whole window on this platform (the
// desktop draws the caption outside it).
#pragma once

#include "platform/vcl/Controls.h"
#include "platform/win32/Window.h"

#include <QString>

#include <exception>
#include <functional>
#include <vector>

class TCustomForm;

class TApplication {
 public:
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Runs the message loop until Terminate.
  void Run();
  // Takes and dispatches the queued messages, waiting for one when none is queued.
  void HandleMessage();
  // Dispatches what is queued without waiting.
  void ProcessMessages();
  // Ends the message loop and every modal loop; safe to call from a message handler.
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // Lets the loop run again after Terminate (a program that restarts its loop; the tests).
  void ClearTerminated() {
    FTerminated = false;
    DiscardQuitMessage();
  }

  // The pre-dispatch hook: sees every message taken from the queue (keys, mouse, timers, posted messages)
  // before its window does; setting handled keeps the message from its window.
  std::function<void(MSG& msg, bool& handled)> OnMessage;
  // Replaces the error box for exceptions reaching HandleException.
  std::function<void(std::exception_ptr error)> OnException;
  // Called when a modal loop starts and when it ends.
  std::function<void()> OnModalBegin;
  std::function<void()> OnModalEnd;

  // The class library's key steps for a key or character message taken from the queue, after OnMessage:
  // the form's preview of its controls' keys (KeyPreview) and the dialog keys Enter and Escape (default and
  // cancel buttons). True when the key was used up.
  bool IsKeyMsg(MSG& msg);

  void HandleException(std::exception_ptr error);
  // Shows the exception's message in an error box (MB_OK | MB_ICONSTOP) captioned with the title. An EAbort
  // is silent.
  void ShowException(const std::exception& error);

  void ModalStarted();
  void ModalFinished();
  int ModalLevel() const { return FModalLevel; }

  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& title) { FTitle = title; }
  // The picture file that becomes the icon of the program's windows; false, with the icon unchanged, when
  // the file holds no picture.
  bool LoadIconFile(const QString& path);
  // The window that owns the error boxes (the main form's window once it exists).
  HWND MainWindow() const { return FMainWindow; }
  void SetMainWindow(HWND window) { FMainWindow = window; }

  // The routine that shows the error box; the system box by default.
  using TMessageBoxRoutine = int (*)(HWND owner, const QString& text, const QString& caption, UINT flags);
  void SetMessageBoxRoutine(TMessageBoxRoutine routine);

  // The main form: closing it ends the application. The first form shown by Run becomes it when none is
  // set. Not owned; cleared when that form goes.
  TCustomForm* MainForm() const { return FMainForm; }
  void SetMainForm(TCustomForm* form);
  // Kept for the design's sake: every form has its own task-bar entry here.
  bool MainFormOnTaskBar = false;
  // Shows the main form (when it is not shown yet), then runs the message loop until Terminate.
  void RunMainForm();
  // The main form to the minimised state, and back to its previous state, raised and active.
  void Minimize();
  void Restore();
  void BringToFront();

 private:
  bool FTerminated = false;
  TCustomForm* FMainForm = nullptr;
  int FModalLevel = 0;
  QString FTitle;
  HWND FMainWindow = nullptr;
  TMessageBoxRoutine FMessageBox;
};

// The process-wide application object, created on first use (it needs the Qt application to exist).
TApplication* Application();

// ---- Forms -------------------------------------------------------------------------------------------

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
// Border icons (a set of bits).
constexpr int biSystemMenu = 1;
constexpr int biMinimize = 2;
constexpr int biMaximize = 4;
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
// Where a form appears when first shown: as designed (its own bounds), centred on the primary monitor,
// on the main form or on its owner form.
enum class TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TFormStyle { fsNormal, fsStayOnTop };

// Modal results of forms and dialog buttons.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// The message a form posts itself by Release; it frees the form when it arrives.
constexpr UINT CM_RELEASE = 0xB000 + 33;

// Size limits of a form's window; 0 means none.
struct TSizeConstraints {
  int MinWidth = 0;
  int MinHeight = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
};

// A top-level window of the class library. It starts hidden; Show and ShowModal show it. Its window is
// owned by the owner form's window when the owner is a form (it then stays above that form).
//
// Closing runs CloseQuery (OnCloseQuery) and then OnClose with an action, caHide by default: caNone keeps
// the form, caHide hides it, caMinimize minimises it and caFree releases it (freed from the message queue).
// Closing the application's main form ends the application instead. WM_CLOSE (the close button, Alt+F4)
// closes the form the same way. During ShowModal, Close only sets the modal result to mrCancel.
class TCustomForm : public TScrollingWinControl {
 public:
  explicit TCustomForm(TComponent* owner);
  ~TCustomForm() override;

  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  // Takes effect when the window is made: set it before the first Show.
  void SetBorderStyle(TFormBorderStyle style) { FBorderStyle = style; }
  int BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(int icons) { FBorderIcons = icons; }
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle style);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }
  TWindowState WindowState();
  void SetWindowState(TWindowState state);
  // Keys reach the form's KeyDown (OnKeyDown) before the control that has the focus.
  bool KeyPreview = false;
  TSizeConstraints Constraints;
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  void SetBounds(int left, int top, int width, int height) override;

  // Shows the form (OnShow runs once its window exists, before it appears) and makes it active.
  void Show();
  // Hides the form (OnHide).
  void Hide();
  void Close();
  // Frees the form once the messages queued so far have been handled; safe from its own handlers.
  void Release();
  // Shows the form modally: the program's other windows are disabled until ModalResult is set (a button
  // with a modal result, Close, the close button), the application terminates or the form is freed.
  // Returns the result (mrCancel when the application terminates or the form goes during the loop; the
  // object is then not touched again). Raises EInvalidOperation for a form that is already shown.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int result) { FModalResult = result; }
  bool Modal() const { return FModal; }
  bool Active() const { return FActive; }
  void BringToFront();
  // The form's enabled state and focus: the control that gets the focus when the form is activated.
  TWinControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TWinControl* control) { FActiveControl = control; }

  // The events. OnClose may change the action; OnCloseQuery may forbid closing.
  std::function<void(TCustomForm* sender)> OnShow;
  std::function<void(TCustomForm* sender)> OnHide;
  std::function<void(TCustomForm* sender, TCloseAction& action)> OnClose;
  std::function<void(TCustomForm* sender, bool& canClose)> OnCloseQuery;
  std::function<void(TCustomForm* sender)> OnActivate;
  std::function<void(TCustomForm* sender)> OnDeactivate;
  std::function<void(TCustomForm* sender, WORD& key, int shift)> OnKeyDown;
  std::function<void(TCustomForm* sender, QChar& key)> OnKeyPress;

  virtual bool CloseQuery();
  void WndProc(TMessage& message) override;
  bool WantsKeyPreview() const override { return KeyPreview; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void Activate();
  virtual void Deactivate();
  void KeyDown(WORD& key, int shift) override;
  void KeyPress(QChar& key) override;

 private:
  void PlaceOnFirstShow();
  void ApplyWindowState();
  void CloseModal();

  QString FCaption;
  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
  int FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TFormStyle FFormStyle = TFormStyle::fsNormal;
  TPosition FPosition = TPosition::poDesigned;
  TWindowState FWindowState = TWindowState::wsNormal;
  TWinControl* FActiveControl = nullptr;
  int FModalResult = mrNone;
  bool FModal = false;
  bool FActive = false;
  bool FShownOnce = false;
  bool FReleasing = false;
  bool* FModalGone = nullptr;  // set by the destructor while ShowModal runs on this object
};

class TForm : public TCustomForm {
 public:
  using TCustomForm::TCustomForm;
};

// The form whose window holds the control (the control itself when it is a form), or null.
TCustomForm* GetParentForm(TWinControl* control);

// ---- Screen ------------------------------------------------------------------------------------------

// One attached monitor, as the screen lists it.
struct TMonitor {
  int MonitorNum = 0;
  QString DeviceName;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  TRect WorkareaRect;
  bool Primary = false;
  TRect BoundsRect() const { return Bounds(Left, Top, Width, Height); }
};

// Cursor shapes of the class library; crDefault lets each window show its own.
using TCursor = int;
constexpr TCursor crDefault = 0;
constexpr TCursor crArrow = -2;
constexpr TCursor crHourGlass = -11;

// The monitors, asked of the window layer at every call (monitors come and go), and the cursor that every
// window of the program shows while it is not crDefault (the hourglass while a long operation runs).
class TScreen {
 public:
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor);
  std::vector<TMonitor> Monitors() const;
  int MonitorCount() const { return static_cast<int>(Monitors().size()); }
  // The primary monitor (a 1024 x 768 stand-in when no display exists).
  TMonitor PrimaryMonitor() const;
  // The monitor that holds most of the window, else the primary one.
  TMonitor MonitorOfWindow(HWND window) const;
  int Width() const { return PrimaryMonitor().Width; }
  int Height() const { return PrimaryMonitor().Height; }

 private:
  TCursor FCursor = crDefault;
};

TScreen* Screen();

// Shows a cursor for its lifetime, and puts back the one shown before, also when an error passes.
class TScreenCursorScope {
 public:
  explicit TScreenCursorScope(TCursor cursor) : FSaved(Screen()->Cursor()) { Screen()->SetCursor(cursor); }
  ~TScreenCursorScope() { Screen()->SetCursor(FSaved); }
  TScreenCursorScope(const TScreenCursorScope&) = delete;
  TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

 private:
  TCursor FSaved;
};
