/*
 * Sends keys and button clicks through the same command handler, which checks the buttons' enabled
 * state before setting the modal result. The constructor makes the controls, and ApplyStyle later
 * places them from the skin and the dialog's size.
 */
#include "shell/WndInputDialog.h"

#include "common/Background.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"

TWndInputDialog::TWndInputDialog() : FTitle(AddLabel(0, 0)) {
  SetDragAllowed(true);
  FAccept = AddButton(cmdInputAccept, QStringLiteral("DlgAceptar.png"));
  FCancel = AddButton(cmdInputCancel, QStringLiteral("DlgCancelar.png"));
  FClose = AddButton(cmdInputClose, QStringLiteral("DlgCerrar.png"));
}

QString TWndInputDialog::GetClassName() const { return QStringLiteral("TWndInputDialog"); }

void TWndInputDialog::AfterCreateHandle() {
  CenterWindow();
  TWndDialog::AfterCreateHandle();
}

void TWndInputDialog::KeyDown(WORD& key) {
  if (key == VK_RETURN || key == VK_ESCAPE) {
    const int32_t command = key == VK_RETURN ? cmdInputAccept : cmdInputCancel;
    // Clearing the key marks it as used, so Enter or Escape is not handled a second time.
    key = 0;
    DispatchCommand(new TActionBase(this, command));
    return;
  }
  TWndDialog::KeyDown(key);
}

void TWndInputDialog::HandleCommand(TActionBase* action) {
  switch (action->Code) {
    case cmdInputClose:
    case cmdInputCancel:
      // Cancel and close share this test: disabling either button blocks both, and Escape too.
      if (FCancel->Enabled() && FClose->Enabled()) SetModalResult(2);
      return;
    case cmdInputAccept:
      if (FAccept->Enabled()) SetModalResult(1);
      return;
    default: return;
  }
}

void TWndInputDialog::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  TBackground* background = Background();
  background->SetBackInfo(style->BackInfo);
  background->LoadImage(SkinPackage, style->BackgImage);
  background->SetBackMode(3);
  background->SetSize(Width(), Height());
  if (style->TitleFont) FTitle->SetFont(style->TitleFont.get());
  FTitle->MoveTo(style->TitlePos.X, style->TitlePos.Y);
  const TRect& client = style->BackInfo.ClRect;
  // Cancel is placed first because accept is measured from it. With a width of 400, a right inset
  // of 12 and both buttons 80 wide, cancel starts at 308 and accept at 220.
  FCancel->MoveTo(Width() - client.Right - FCancel->Width(), Height() - client.Bottom - FCancel->Height());
  FAccept->MoveTo(FCancel->Left() - FAccept->Width() - 8, FCancel->Top());
  FClose->MoveTo(Width() - client.Right - FClose->Width(), style->TitlePos.Y);
}
