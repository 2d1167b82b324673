/*
 * Gives dialogs with native edits a shared frame, title and three buttons, and reduces every way
 * of ending them to one modal result. Button actions and the Enter and Escape keys become command
 * codes, and HandleCommand sets the result from them. ApplyStyle lays the controls out from the
 * current window size, so a derived class sets its size first. Derived classes make the edits and
 * fill them through SetEditText.
 */
#include "shell/WndEditDialog.h"

#include "common/TextFont.h"
#include "page/CtrlButton.h"
#include "common/Background.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"

namespace {

TCtrlButton* MakeButton(TWndBase* owner, int32_t command, const QString& picture) {
  auto* button = new TCtrlButton;  // the owner's control list takes it
  button->SetAction(command);
  button->SetImageName(picture);
  button->SetOwnerWindow(owner);
  return button;
}

}  // namespace

TWndEditDialog::TWndEditDialog() : FEditBrush(CreateSolidBrush(kEditDialogEditColor)), FTitle(new TCtrlLabel) {
  SetDragAllowed(true);
  FTitle->SetTransparent(true);
  FTitle->SetAutoSize(true);
  FTitle->SetAntiAlias(true);
  FTitle->SetSingleLine(true);
  const TTextFont font(QStringLiteral("Arial"), 10);
  FTitle->SetFont(&font);
  FTitle->SetLeft(0);
  FTitle->SetTop(0);
  FTitle->SetOwnerWindow(this);
  FClose = MakeButton(this, cmdInputClose, QStringLiteral("DlgCerrar.png"));
  FCancel = MakeButton(this, cmdInputCancel, QStringLiteral("DlgCancelar.png"));
  FAccept = MakeButton(this, cmdInputAccept, QStringLiteral("DlgAceptar.png"));
}

TWndEditDialog::~TWndEditDialog() { DeleteObject(FEditBrush); }

QString TWndEditDialog::GetClassName() const { return QStringLiteral("TWndEditDialog"); }

void TWndEditDialog::CreateParams(DWORD& style, DWORD& exStyle) {
  style = WS_POPUP | WS_CLIPCHILDREN;
  exStyle = 0;
}

void TWndEditDialog::AfterCreateHandle() {
  CenterWindow();
  TWndContainer::AfterCreateHandle();
}

bool TWndEditDialog::Show(bool visible) {
  const bool result = TWndContainer::Show(visible);
  // The base call comes first so that the window is shown before the focus moves. SelectNext is
  // virtual: the note dialog's version focuses its title edit.
  if (visible) SelectNext();
  return result;
}

void TWndEditDialog::HandleCommand(TActionBase* action) {
  switch (action->Code) {
    case cmdInputClose:
    case cmdInputCancel: SetModalResult(2); return;
    case cmdInputAccept: SetModalResult(1); return;
    default: return;  // the dialog's own commands only
  }
}

LRESULT TWndEditDialog::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) DispatchCommand(new TActionBase(this, cmdInputAccept));
      else if (wParam == VK_ESCAPE) DispatchCommand(new TActionBase(this, cmdInputCancel));
      return 0;
    case WM_CTLCOLOREDIT:
      // The background colour covers only the cells behind the characters and the brush fills the
      // rest, so both need the same colour. Windows does not free the returned brush, which stays
      // with the dialog.
      SetBkColor(reinterpret_cast<HDC>(wParam), kEditDialogEditColor);
      return reinterpret_cast<LRESULT>(FEditBrush);
    default: return TWndContainer::WndProc(hwnd, msg, wParam, lParam);
  }
}

void TWndEditDialog::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  TBackground* background = Background();
  background->LoadImage(SkinPackage, style->BackgImage);
  background->SetBackMode(3);
  background->SetBackInfo(style->BackInfo);
  const int w = Width();
  const int h = Height();
  // Right and Bottom of this rectangle serve as margins from the window's far edges, not as
  // coordinates. With a width of 390, a right margin of 20 and buttons 80 wide, cancel starts at
  // 290 and accept at 198, ending at 278.
  const TRect& client = style->BackInfo.ClRect;
  FClose->MoveTo(w - FClose->Width() - 12, style->TitlePos.Y);
  FCancel->MoveTo(w - client.Right - FCancel->Width(), h - client.Bottom - FCancel->Height());
  FAccept->MoveTo(w - client.Right - FAccept->Width() - FCancel->Width() - 12, h - client.Bottom - FAccept->Height());
  FTitle->SetAutoSize(false);
  FTitle->SetAntiAlias(true);
  FTitle->SetSingleLine(true);
  if (style->TitleFont) FTitle->SetFont(style->TitleFont.get());
  FTitle->MoveTo(style->TitlePos.X, style->TitlePos.Y);
  // Close and the title have to be in place by now, since the width is measured between their left
  // edges.
  FTitle->Resize(FClose->Left() - FTitle->Left() - 4, 16);
}

void TWndEditDialog::SetEditText(HWND edit, const QString& text) {
  SetWindowTextW(edit, text);
  SendMessageW(edit, EM_SETSEL, 0, static_cast<LPARAM>(text.size()) * 65536);
}
