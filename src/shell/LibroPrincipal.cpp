/*
 * Brings the viewer up in stages and takes it down again. The constructor connects the databases,
 * FormShow acquires the language and skin and builds the book window, and the WM_BOOK_START it
 * posts either shows the first page or closes the form. An Exception in the first two stages is
 * shown and disconnects the databases. TakeDown undoes the stages, using flags for what was really
 * acquired, and both FormClose and the destructor call it.
 */
#include "shell/LibroPrincipal.h"

#include "common/ResStrings.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/BookProject.h"
#include "page/CtrlCommon.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/Shell.h"
#include "platform/win32/MessageBox.h"
#include "shell/BookSettings.h"
#include "shell/WndDialog.h"
#include "shell/WndLibro.h"

#include <QFileInfo>

#include <vector>

namespace {

// Drops only the last extension: for a program "/opt/book.v2.exe" and ".dat" the result is
// "/opt/book.v2.dat".
QString ProgramPathWithExtension(const QString& extension) {
  const QFileInfo program(ProgramFilePath());
  return program.absolutePath() + u'/' + program.completeBaseName() + extension;
}

bool DatabasesConnected() { return ModuloDatos() != nullptr && ModuloDatos()->IsConnected(); }

void ShowErrorText(const QString& text) { ShowMessageBoxResCaption(text, SResError, MB_OK | MB_ICONERROR); }

}  // namespace

// Built on the first call, so other units can set their functions before the form exists.
TMainFormServices& MainFormServices() {
  static TMainFormServices services;
  return services;
}

TFormLibroPrincipal::TFormLibroPrincipal(TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("Book"));
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetBorderIcons(0);
  Constraints.MinWidth = 700;
  Constraints.MinHeight = 500;
  KeyPreview = true;
  OnShow = [this](TCustomForm*) { FormShow(); };
  OnClose = [this](TCustomForm*, TCloseAction& action) { FormClose(action); };
  OnKeyDown = [this](TCustomForm*, WORD& key, int shift) { FormKeyDown(key, shift); };
  SetCaption(BookSettings().AppTitle);
  try {
    if (ModuloDatos() != nullptr && !ModuloDatos()->IsConnected()) ConnectBookDatabases(BookSettings().DatabaseSettings());
    if (DatabasesConnected()) {
      TRect area = Screen()->PrimaryMonitor().BoundsRect();
      if (const std::optional<TMonitorInfo> named = FindMonitorByName(BookSettings().Monitor)) area = named->Bounds;
      SetBounds(area.Left, area.Top, area.Width(), area.Height());
      InstallHook();
    }
  } catch (const Exception& e) {
    ShowErrorText(e.Message());
    if (ModuloDatos() != nullptr) ModuloDatos()->Disconnect();
    Close();
  }
}

TFormLibroPrincipal::~TFormLibroPrincipal() { TakeDown(); }

void TFormLibroPrincipal::InstallHook() {
  FHookInstalled = true;
  Application()->OnMessage = [](MSG& msg, bool& handled) {
    // Looked up for each message rather than captured, so the hook does nothing once TakeDown has
    // cleared the book window.
    TWndLibro* book = BookWindow();
    if (msg.message != WM_KEYDOWN || book == nullptr) return;
    // A key that is down sets the top bit of the returned SHORT, which makes it negative.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    int32_t code = 0;
    switch (msg.wParam) {
      case VK_PRIOR: code = ctrl ? cmdPrevSection : cmdPrevPage; break;
      case VK_NEXT: code = ctrl ? cmdNextSection : cmdNextPage; break;
      case VK_HOME: code = cmdHome; break;
      default: return;
    }
    book->DispatchCommand(new TActionBase(book, code, 0, 0));
    // Ends the processing of this message, so FormKeyDown does not get the same key a second time.
    handled = true;
  };
}

void TFormLibroPrincipal::RemoveHook() {
  if (!FHookInstalled) return;
  FHookInstalled = false;
  Application()->OnMessage = nullptr;
}

void TFormLibroPrincipal::FormShow() {
  FImagePackagePath = ProgramPathWithExtension(QStringLiteral(".dat"));
  FInterfaceLanguage = BookSettings().DefLanguage;
  try {
    AcquireLanguageAndStyles(FImagePackagePath, FInterfaceLanguage);
    // Set before the skin check, so that TakeDown releases the acquisition even when the missing
    // skin raises on the next line.
    FStylesAcquired = true;
    if (SkinPackage == nullptr) throw Exception(LoadResString(32883));
    FPreviousBox = GetMessageBoxProc();
    FBoxInstalled = true;
    SetMessageBoxProc(&ShowSkinnedMessageBox);
    if (DatabasesConnected()) {
      if (MainFormServices().StartWebDelivery) MainFormServices().StartWebDelivery();
      auto* book = new TWndLibro(this);  // freed by FormClose
      // Registered before SetProject and Start, since TakeDown finds the book window through
      // BookWindow and can then delete it if one of them raises.
      SetBookWindow(book);
      book->SetProject(CreateBookProject(*ModuloDatos()));
      book->Start();
      book->AlignWindows();
    }
  } catch (const Exception& e) {
    ShowErrorText(e.Message());
    // The book window may already exist at this point; the lost connection is what makes the
    // WM_BOOK_START handler close the form.
    if (ModuloDatos() != nullptr) ModuloDatos()->Disconnect();
  }
  // Posted rather than sent, so the first page or the Close comes after this handler has returned.
  PostMessageW(Handle(), WM_BOOK_START, 0, 0);
}

void TFormLibroPrincipal::FormClose(TCloseAction&) { TakeDown(); }

void TFormLibroPrincipal::TakeDown() {
  if (FTakenDown) return;
  // Set before any work, so a nested call made while windows are being destroyed returns at once.
  FTakenDown = true;
  OnActivate = nullptr;
  RemoveHook();
  if (TWndLibro* book = BookWindow()) {
    // Cleared before the delete, so that messages arriving during destruction go to TForm::WndProc
    // and not to a half-destroyed book window.
    SetBookWindow(nullptr);
    delete book;
  }
  // The viewer forms opened over this one.
  std::vector<TCustomForm*> forms;
  // Collected first because deleting an owned form changes the component list and would shift the
  // indexes of this loop.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* form = dynamic_cast<TCustomForm*>(Component(i))) forms.push_back(form);
  for (TCustomForm* form : forms) delete form;
  if (ModuloDatos() != nullptr) ModuloDatos()->Disconnect();
  if (MainFormServices().StopWebDelivery) MainFormServices().StopWebDelivery();
  if (FBoxInstalled) {
    FBoxInstalled = false;
    SetMessageBoxProc(FPreviousBox);
  }
  // Comes last, after the book window and the owned forms are gone.
  if (FStylesAcquired) {
    FStylesAcquired = false;
    ReleaseLanguageAndStyles();
  }
}

void TFormLibroPrincipal::FormKeyDown(WORD& key, int) {
  if (TWndLibro* book = BookWindow()) book->KeyDown(key);
}

void TFormLibroPrincipal::FormResize() {
  if (TWndLibro* book = BookWindow()) book->Resize(ClientWidth(), ClientHeight());
}

void TFormLibroPrincipal::Resize() {
  TForm::Resize();
  FormResize();
}

void TFormLibroPrincipal::WndProc(TMessage& m) {
  switch (m.Msg) {
    // Reports the background as erased, so the system does not fill it before the book window
    // paints, which would flicker.
    case WM_ERASEBKGND: m.Result = 1; return;
    case WM_COPYDATA: {
      // The restore request of a second start carries nothing but its number.
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(m.LParam);
      if (data != nullptr && data->dwData == 0xF120 && data->cbData == 0 && data->lpData == nullptr) {
        Application()->Restore();
        Application()->BringToFront();
      }
      return;
    }
    case WM_BOOK_START:
      if (BookWindow() != nullptr && DatabasesConnected()) {
        // Only queued here, so the picture waits until messages are pumped again.
        PostMessageW(Handle(), WM_BOOK_PICTURE, 0, 0);
        BookWindow()->ShowFirstPage();
      } else {
        Close();
      }
      return;
    case WM_BOOK_PICTURE:
      if (MainFormServices().ShowSplash) MainFormServices().ShowSplash(this, BookSettings().ImprDescrip2);
      return;
    case WM_POSTCOMMAND:
    case WM_TIMER:
    case WM_PAINT:
      // The book window wraps this window: what its own machinery posts and paints reaches it here.
      if (TWndLibro* book = BookWindow()) {
        m.Result = book->WndProc(Handle(), m.Msg, m.WParam, m.LParam);
        return;
      }
      break;
    default: break;
  }
  TForm::WndProc(m);
}
