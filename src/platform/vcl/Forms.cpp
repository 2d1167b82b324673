/*
 * Runs the program's message loop, turns window messages into form behaviour and lists the
 * monitors. A message first passes the pre-dispatch hook, where OnMessage and then the key preview
 * may use it up; forms handle theirs in WndProc, as closing, activation, state changes or the
 * final delete. Errors caught around the pump go to HandleException, so the loop can go on.
 * ShowModal runs a nested loop over the same HandleMessage and watches the same terminated flag as
 * Run. Handlers may free a form midway, so its destructor reports through FModalGone to the Show
 * or ShowModal still on the stack.
 */
#include "platform/vcl/Forms.h"

#include "platform/rtl/SysUtils.h"
#include "platform/win32/MessageBox.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>

#include <algorithm>
#include <memory>

TApplication::TApplication() : FMessageBox(&MessageBoxW) {
  // The hook returns true when the message is used up. OnMessage comes first, so a message it
  // handles never reaches the key preview.
  SetPreDispatchHook([this](MSG& msg) {
    if (OnMessage) {
      bool handled = false;
      OnMessage(msg, handled);
      if (handled) return true;
    }
    return IsKeyMsg(msg);
  });
  SetWindowExceptionHandler([this](std::exception_ptr error) { HandleException(error); });
}

TApplication::~TApplication() {
  FMainForm = nullptr;
  // Both callbacks capture this object, so they must be gone before it is.
  SetPreDispatchHook(nullptr);
  SetWindowExceptionHandler(nullptr);
}

// The preview takes the key by reference. A key it changes but does not use up is written back to
// wParam, so the control receives the changed key.
bool TApplication::IsKeyMsg(MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR) return false;
  TWinControl* control = FindControl(msg.hwnd);
  if (control == nullptr) return false;
  WORD key = static_cast<WORD>(msg.wParam);
  if (msg.message == WM_CHAR) {
    QChar ch(static_cast<char16_t>(msg.wParam));
    if (control->PreviewChar(ch)) return true;
    msg.wParam = ch.unicode();
    return false;
  }
  if (control->PreviewKey(key)) return true;
  msg.wParam = key;
  return false;
}

bool TApplication::LoadIconFile(const QString& path) {
  const QIcon icon(path);
  // QIcon's constructor reports no error for an unusable file, so the list of sizes is the test,
  // made before the current icon is replaced.
  if (icon.availableSizes().isEmpty()) return false;
  QApplication::setWindowIcon(icon);
  return true;
}

void TApplication::Run() {
  while (!FTerminated) HandleMessage();
}

// The catch sits inside one pump call, not around the loop, so a failing handler costs its own
// message and Run or ShowModal carries on. A false return from the pump ends them both through
// FTerminated.
void TApplication::HandleMessage() {
  try {
    if (!PumpMessages(true)) FTerminated = true;
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::ProcessMessages() {
  try {
    if (!PumpMessages(false)) FTerminated = true;
  } catch (...) {
    HandleException(std::current_exception());
  }
}

void TApplication::Terminate() {
  FTerminated = true;
  PostQuitMessage(0);  // wakes a loop that waits for messages
}

void TApplication::HandleException(std::exception_ptr error) {
  if (!error) return;
  if (OnException) {
    OnException(error);
    return;
  }
  try {
    // Rethrowing is the way to get at the type inside an exception_ptr. Anything not derived from
    // std::exception is shown with a fixed text.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowException(Exception(QStringLiteral("Unknown error")));
  }
}

void TApplication::ShowException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  QString text;
  if (const auto* e = dynamic_cast<const Exception*>(&error)) text = e->Message();
  else text = QString::fromUtf8(error.what());
  // The text ends up trimmed and with a full stop: "Disk full " becomes "Disk full.", while "Disk
  // full." stays as it is and an empty text stays empty.
  text = text.trimmed();
  if (!text.isEmpty() && !text.endsWith(u'.')) text += u'.';
  FMessageBox(FMainWindow, text, FTitle, MB_OK | MB_ICONSTOP);
}

void TApplication::ModalStarted() {
  // A count, not a flag, because modal runs nest: a pop-up menu opened from a modal form makes it
  // 2. It is raised before the event, so OnModalBegin sees the new level.
  ++FModalLevel;
  if (OnModalBegin) OnModalBegin();
}

void TApplication::ModalFinished() {
  if (FModalLevel > 0) --FModalLevel;
  if (OnModalEnd) OnModalEnd();
}

void TApplication::SetMessageBoxRoutine(TMessageBoxRoutine routine) {
  FMessageBox = routine != nullptr ? routine : &MessageBoxW;
}

void TApplication::SetMainForm(TCustomForm* form) {
  // A null form clears only FMainForm; the form's destructor resets the main window separately. A
  // form without a window yet is recorded later, by CreateWnd.
  FMainForm = form;
  if (form != nullptr && form->HandleAllocated()) FMainWindow = form->Handle();
}

void TApplication::RunMainForm() {
  if (FMainForm != nullptr && !FMainForm->Visible()) FMainForm->Show();
  // FMainForm is tested again because OnShow may have freed the form, and its destructor then sets
  // the pointer to null.
  if (FMainForm != nullptr && FMainForm->HandleAllocated()) FMainWindow = FMainForm->Handle();
  Run();
}

void TApplication::Minimize() {
  if (FMainForm != nullptr) FMainForm->SetWindowState(TWindowState::wsMinimized);
}

void TApplication::Restore() {
  if (FMainForm == nullptr || !FMainForm->HandleAllocated()) return;
  if (FMainForm->WindowState() == TWindowState::wsMinimized) FMainForm->SetWindowState(TWindowState::wsNormal);
  BringToFront();
}

void TApplication::BringToFront() {
  if (FMainForm == nullptr || !FMainForm->HandleAllocated()) return;
  if (!FMainForm->Visible()) FMainForm->Show();
  FMainForm->BringToFront();
}

TApplication* Application() {
  // The static pointer owns the object until the program exits; callers only borrow it.
  static std::unique_ptr<TApplication> instance;
  if (!instance) instance = std::make_unique<TApplication>();
  return instance.get();
}

// ---- TCustomForm -------------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) { SetVisible(false); }

TCustomForm::~TCustomForm() {
  // Tells a Show or ShowModal still running on this form that it may no longer touch its members.
  if (FModalGone != nullptr) *FModalGone = true;
  if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
  if (HandleAllocated() && Application()->MainWindow() == Handle()) Application()->SetMainWindow(nullptr);
}

void TCustomForm::CreateParams(TCreateParams& params) {
  // The base fills the parameters first; the caption, both styles and the owner window are then
  // replaced here. As an example, bsSizeable with icons 5 (1 + 4) gets a thick frame, a system
  // menu and a maximise button, but no minimise button.
  TScrollingWinControl::CreateParams(params);
  params.Caption = FCaption;
  params.ExStyle = 0;
  switch (FBorderStyle) {
    case TFormBorderStyle::bsNone: params.Style = WS_POPUP | WS_CLIPCHILDREN; break;
    case TFormBorderStyle::bsSingle:
    case TFormBorderStyle::bsToolWindow: params.Style = WS_CAPTION | WS_CLIPCHILDREN; break;
    case TFormBorderStyle::bsDialog:
      params.Style = WS_CAPTION | WS_CLIPCHILDREN;
      params.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    case TFormBorderStyle::bsSizeable:
    case TFormBorderStyle::bsSizeToolWin: params.Style = WS_CAPTION | WS_THICKFRAME | WS_CLIPCHILDREN; break;
  }
  if (FBorderStyle != TFormBorderStyle::bsNone) {
    if (FBorderIcons & biSystemMenu) params.Style |= WS_SYSMENU;
    // A dialog frame and tool windows have no minimise and maximise buttons.
    const bool plain = FBorderStyle == TFormBorderStyle::bsSingle || FBorderStyle == TFormBorderStyle::bsSizeable;
    if (plain && (FBorderIcons & biMinimize)) params.Style |= WS_MINIMIZEBOX;
    if (plain && (FBorderIcons & biMaximize)) params.Style |= WS_MAXIMIZEBOX;
  }
  if (FBorderStyle == TFormBorderStyle::bsToolWindow || FBorderStyle == TFormBorderStyle::bsSizeToolWin)
    params.ExStyle |= WS_EX_TOOLWINDOW;
  if (FFormStyle == TFormStyle::fsStayOnTop) params.ExStyle |= WS_EX_TOPMOST;
  // A form owned by a form stays above it; any other form is a window of its own.
  params.WndParent = nullptr;
  // The walk stops at the nearest owning form even when that form has no window yet; this window
  // then has no owner.
  for (TComponent* owner = Owner(); owner != nullptr; owner = owner->Owner()) {
    if (auto* form = dynamic_cast<TCustomForm*>(owner)) {
      if (form->HandleAllocated()) params.WndParent = form->Handle();
      break;
    }
  }
}

void TCustomForm::CreateWnd() {
  TScrollingWinControl::CreateWnd();
  if (Application()->MainForm() == this) Application()->SetMainWindow(Handle());
}

void TCustomForm::SetCaption(const QString& caption) {
  FCaption = caption;
  if (HandleAllocated()) SetWindowTextW(Handle(), caption);
}

void TCustomForm::SetFormStyle(TFormStyle style) {
  if (style == FFormStyle) return;
  FFormStyle = style;
  // Without a window the stored style is enough, as CreateParams reads it. The flags keep the
  // window's place, size and activation unchanged.
  if (HandleAllocated())
    SetWindowPos(Handle(), style == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

TWindowState TCustomForm::WindowState() {
  // While the form is shown, the window itself is the authority; otherwise the stored state tells
  // how the next Show will present it.
  if (HandleAllocated() && Visible()) {
    if (IsIconic(Handle())) return TWindowState::wsMinimized;
    if (IsZoomed(Handle())) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
  }
  return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState state) {
  FWindowState = state;
  if (HandleAllocated() && Visible()) ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
  const HWND h = Handle();
  switch (FWindowState) {
    case TWindowState::wsMinimized: ShowWindow(h, SW_MINIMIZE); break;
    case TWindowState::wsMaximized: ShowWindow(h, SW_SHOWMAXIMIZED); break;
    // A minimised or maximised window needs SW_RESTORE to return to its normal bounds; SW_SHOW
    // would leave it in that state.
    case TWindowState::wsNormal: ShowWindow(h, IsIconic(h) || IsZoomed(h) ? SW_RESTORE : SW_SHOW); break;
  }
}

void TCustomForm::SetClientWidth(int width) { SetBounds(Left(), Top(), width, Height()); }

void TCustomForm::SetClientHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

void TCustomForm::SetBounds(int left, int top, int width, int height) {
  // The maximum is applied last and wins over a larger minimum: width 100 with MinWidth 400 and
  // MaxWidth 300 becomes 400, then 300.
  if (Constraints.MinWidth > 0) width = std::max(width, Constraints.MinWidth);
  if (Constraints.MinHeight > 0) height = std::max(height, Constraints.MinHeight);
  if (Constraints.MaxWidth > 0) width = std::min(width, Constraints.MaxWidth);
  if (Constraints.MaxHeight > 0) height = std::min(height, Constraints.MaxHeight);
  TScrollingWinControl::SetBounds(left, top, width, height);
}

void TCustomForm::PlaceOnFirstShow() {
  if (FShownOnce) return;
  // Set before the switch, so poDesigned uses up the first show too. Later shows leave the form
  // where the user moved it.
  FShownOnce = true;
  TRect area;
  switch (FPosition) {
    case TPosition::poDesigned: return;
    case TPosition::poScreenCenter: area = Screen()->PrimaryMonitor().BoundsRect(); break;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter: {
      TCustomForm* over = FPosition == TPosition::poOwnerFormCenter ? dynamic_cast<TCustomForm*>(Owner()) : nullptr;
      // An owner that is not a form falls back to the main form. If that is missing, is this form
      // itself or has no window, the primary monitor is used.
      if (over == nullptr) over = Application()->MainForm();
      if (over != nullptr && over != this && over->HandleAllocated()) {
        area = Bounds(over->Left(), over->Top(), over->Width(), over->Height());
      } else {
        area = Screen()->PrimaryMonitor().BoundsRect();
      }
      break;
    }
  }
  // A 400 x 300 form over a 1024 x 768 area at 0,0 goes to (1024 - 400) / 2 = 312 and (768 - 300)
  // / 2 = 234.
  SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
}

void TCustomForm::Show() {
  if (FReleasing) return;
  // OnShow runs only when the form was not on screen; showing it again still applies the state and
  // activates it.
  const bool wasVisible = Visible() && HandleAllocated();
  const HWND h = Handle();
  if (h == nullptr) return;
  PlaceOnFirstShow();
  if (!wasVisible) {
    // OnShow may free the form: then nothing here is touched again, and a modal run learns of it too.
    bool gone = false;
    // The destructor can report to one flag only, so the flag of an enclosing ShowModal is set
    // aside during OnShow. Back then reinstates it, or passes the news on if the form has gone,
    // also when OnShow throws.
    struct Back {
      TCustomForm* self;
      bool& gone;
      bool* outer;
      ~Back() {
        if (!gone) self->FModalGone = outer;
        else if (outer != nullptr) *outer = true;
      }
    } back{this, gone, FModalGone};
    FModalGone = &gone;
    DoShow();
    if (gone) return;
  }
  if (!IsWindow(h)) return;
  TScrollingWinControl::SetVisible(true);
  ApplyWindowState();
  // Changing the state can run handlers that destroy the window, hence the second check. A
  // minimised form is not activated, as it should stay down.
  if (FWindowState != TWindowState::wsMinimized && IsWindow(h)) {
    SetActiveWindow(h);
    if (FActiveControl != nullptr && FActiveControl->HandleAllocated()) FActiveControl->SetFocus();
  }
}

void TCustomForm::Hide() {
  if (!Visible()) return;
  // OnHide runs while the form still counts as visible; the test above keeps it from running for a
  // form already hidden.
  DoHide();
  TScrollingWinControl::SetVisible(false);
}

void TCustomForm::BringToFront() {
  if (!HandleAllocated()) return;
  BringWindowToTop(Handle());
  SetActiveWindow(Handle());
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // CloseQuery and OnClose are not run here: the modal loop sees the result and runs them in
  // CloseModal, so they are asked once.
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) return;
  // Tested after OnClose, so caNone can keep the program running. With any other action the main
  // form is neither hidden nor freed here; the application ends.
  if (Application()->MainForm() == this) {
    Application()->Terminate();
    return;
  }
  switch (action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    case TCloseAction::caFree: Release(); break;
    case TCloseAction::caNone: break;
  }
}

void TCustomForm::Release() {
  if (FReleasing) return;
  const HWND h = Handle();
  if (h == nullptr) return;
  // The flag lets one CM_RELEASE through at most, since a second would ask to delete the form
  // again. It also stops Show from bringing back a form about to go.
  FReleasing = true;
  PostMessageW(h, CM_RELEASE, 0, 0);
}

void TCustomForm::CloseModal() {
  // Starting from caNone makes a refused CloseQuery count like an OnClose that chose caNone: the
  // result returns to mrNone and the form stays open. Hiding is left to Restore in ShowModal.
  TCloseAction action = TCloseAction::caNone;
  if (CloseQuery()) {
    action = TCloseAction::caHide;
    DoClose(action);
  }
  if (action == TCloseAction::caNone) FModalResult = mrNone;
  else if (action == TCloseAction::caFree) Release();
}

int TCustomForm::ShowModal() {
  // Checked before anything is changed, so a refusal leaves nothing to undo. A disabled form is
  // refused as well.
  if ((Visible() && HandleAllocated()) || FModal || !Enabled())
    throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
  // A control holding the mouse capture would go on receiving mouse input, so it is told to cancel
  // its drag or tracking first.
  if (HWND capture = GetCapture()) {
    SendMessageW(capture, WM_CANCELMODE, 0, 0);
    ReleaseCapture();
  }
  TApplication* app = Application();
  const HWND previous = GetActiveWindow();
  const HWND own = Handle();
  // The program's other windows take no input while the form runs.
  std::vector<HWND> disabled;
  for (HWND h : GetTopLevelWindows()) {
    // Only windows disabled by this run are noted. If form A runs modally over the main form and
    // opens B, B's run disables and later enables A alone; the main form stays disabled until A
    // ends.
    if (h == own || !IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    EnableWindow(h, FALSE);
    disabled.push_back(h);
  }
  bool gone = false;
  struct Restore {
    TCustomForm* self;
    TApplication* app;
    std::vector<HWND>& disabled;
    HWND previous;
    bool& gone;
    // Runs on a normal return and on an exception. The other windows are enabled first, so that
    // the previous one can take input again when it is activated. The form's members are touched
    // only if it still exists.
    ~Restore() {
      for (HWND h : disabled)
        if (IsWindow(h)) EnableWindow(h, TRUE);
      app->ModalFinished();
      if (!gone) {
        self->FModalGone = nullptr;
        self->FModal = false;
        self->Hide();
      }
      if (previous != nullptr && IsWindow(previous)) SetActiveWindow(previous);
    }
  } restore{this, app, disabled, previous, gone};
  // Called once Restore is in place, so ModalFinished balances the count even if OnModalBegin
  // throws.
  app->ModalStarted();
  FModalGone = &gone;
  FModal = true;
  // Clears the result of an earlier run. It must precede Show, because OnShow may already set a
  // result, which then ends the loop without waiting for a message.
  FModalResult = mrNone;
  Show();
  // A button that sets mrOk during HandleMessage leads to CloseModal; if closing is accepted the
  // loop ends with mrOk, otherwise the result is mrNone again and the loop waits on. The gone flag
  // is checked after each step that can run handlers, before any member is read.
  while (!gone) {
    if (FModalResult == mrNone && !app->Terminated()) app->HandleMessage();
    if (gone) break;
    if (app->Terminated()) FModalResult = mrCancel;
    if (FModalResult != mrNone) {
      CloseModal();
      if (gone || FModalResult != mrNone) break;
    }
  }
  // The value is taken before Restore hides the form, so OnHide cannot change it.
  return gone ? mrCancel : FModalResult;
}

// This and the Do methods below only raise their event; an override that leaves out the base call
// silences it.
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::KeyDown(WORD& key, int shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

void TCustomForm::KeyPress(QChar& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TCustomForm::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE: Close(); return;
    case WM_ACTIVATE:
      if (LOWORD(m.WParam) == WA_INACTIVE) {
        // FActive filters repeated messages, so Activate and Deactivate run once per change.
        if (!FActive) return;
        FActive = false;
        Deactivate();
      } else {
        if (FActive) return;
        FActive = true;
        Activate();
        if (FActiveControl != nullptr && FActiveControl->HandleAllocated()) FActiveControl->SetFocus();
      }
      return;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of this parameter itself, so they are masked off: 0xF022
      // compares as 0xF020, SC_MINIMIZE.
      switch (m.WParam & 0xFFF0) {
        case SC_MINIMIZE: SetWindowState(TWindowState::wsMinimized); return;
        case SC_MAXIMIZE: SetWindowState(TWindowState::wsMaximized); return;
        case SC_RESTORE: SetWindowState(TWindowState::wsNormal); return;
        default: break;
      }
      break;
    case WM_SIZE:
      // The base handles the new size first. The state is then copied from the window, so one set
      // from outside SetWindowState is remembered when the form is hidden.
      TScrollingWinControl::WndProc(m);
      if (HandleAllocated() && Visible()) {
        if (IsIconic(Handle())) FWindowState = TWindowState::wsMinimized;
        else if (IsZoomed(Handle())) FWindowState = TWindowState::wsMaximized;
        else FWindowState = TWindowState::wsNormal;
      }
      return;
    // The object no longer exists after the delete, so nothing may follow but the return.
    case CM_RELEASE: delete this; return;
    default: break;
  }
  TScrollingWinControl::WndProc(m);
}

TCustomForm* GetParentForm(TWinControl* control) {
  while (control != nullptr && control->Parent() != nullptr) control = control->Parent();
  // Gives null for a null control and for a topmost parent that is not a form.
  return dynamic_cast<TCustomForm*>(control);
}

// ---- TScreen -----------------------------------------------------------------------------------------

std::vector<TMonitor> TScreen::Monitors() const {
  std::vector<TMonitor> result;
  int n = 0;
  for (const TMonitorInfo& info : GetMonitors()) {
    TMonitor m;
    // Numbers follow the order of the list from 0, so a monitor's number may change when another
    // is attached or removed.
    m.MonitorNum = n++;
    m.DeviceName = info.DeviceName;
    m.Left = info.Bounds.Left;
    m.Top = info.Bounds.Top;
    m.Width = info.Bounds.Width();
    m.Height = info.Bounds.Height();
    m.WorkareaRect = info.WorkArea;
    m.Primary = info.Primary;
    result.push_back(m);
  }
  return result;
}

TMonitor TScreen::PrimaryMonitor() const {
  const std::vector<TMonitor> all = Monitors();
  for (const TMonitor& m : all)
    if (m.Primary) return m;
  // With no monitor marked primary, the first one listed stands in for it.
  if (!all.empty()) return all.front();
  TMonitor none;
  none.Width = 1024;
  none.Height = 768;
  none.WorkareaRect = Bounds(0, 0, 1024, 768);
  none.Primary = true;
  return none;
}

TMonitor TScreen::MonitorOfWindow(HWND window) const {
  // The window layer gives the rectangle of the window's monitor, which is matched against the
  // bounds in the list.
  const TRect r = GetMonitorRect(window);
  for (const TMonitor& m : Monitors())
    if (m.BoundsRect() == r) return m;
  return PrimaryMonitor();
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == FCursor) return;
  if (QGuiApplication::instance() != nullptr) {
    // Qt stacks override cursors. Taking the old one off before adding the next keeps at most one
    // of ours there, so going back to crDefault needs a single restore.
    if (FCursor != crDefault) QGuiApplication::restoreOverrideCursor();
    if (cursor != crDefault)
      QGuiApplication::setOverrideCursor(QCursor(cursor == crHourGlass ? Qt::WaitCursor : Qt::ArrowCursor));
  }
  FCursor = cursor;
}

TScreen* Screen() {
  static TScreen screen;
  return &screen;
}
