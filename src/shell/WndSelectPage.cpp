/*
 * Asks for a page number and turns the answer into a page jump. TextIsNumber decides both whether
 * the accept button is enabled and whether HandleCommand lets the accept command through. The
 * command handler styles the dialog, runs it modally, reads the number before deleting it and
 * sends the page code found back to the book.
 */
#include "shell/WndSelectPage.h"

#include "common/ActionBase.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlEdit.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"
#include "platform/rtl/SysUtils.h"
#include "shell/WndContent.h"
#include "shell/WndIndexer.h"
#include "shell/WndLibro.h"


TWndSelectPage::TWndSelectPage() {
  SetSize(250, 132);
  FCaption = AddLabel(0, 0);
  FEdit = new TCtrlEdit();
  FEdit->SetOwnerWindow(this);
  FEdit->SetMaxLength(5);
  FEdit->Resize(64, FEdit->Height() > 0 ? FEdit->Height() : 20);
  FEdit->SetOnChange([this](TCtrlEdit*) { UpdateAccept(); });
  UpdateAccept();
}

QString TWndSelectPage::GetClassName() const { return QStringLiteral("TWndSelectPage"); }

void TWndSelectPage::ApplyStyle(TStyleInputDialog* style) {
  TWndInputDialog::ApplyStyle(style);
  if (style == nullptr) return;
  const TRect& client = style->BackInfo.ClRect;
  FCaption->SetAutoSize(false);
  FCaption->SetSingleLine(true);
  FCaption->SetHorzAlign(2);  // right
  if (style->LabelFont) FCaption->SetFont(style->LabelFont.get());
  FCaption->MoveTo(client.Left, client.Top + 12);
  // The label takes half the inner width. At width 250 with side margins of 10 it is 115 wide, so
  // the edit starts at 10 + 115 + 4 = 129.
  FCaption->Resize((Width() - client.Left - client.Right) / 2, FEdit->Height());
  FCaption->SetText(GetLanguageText(QStringLiteral("PrintPageText")));
  TitleLabel()->SetText(GetLanguageText(QStringLiteral("BtnFindPage")));
  if (style->EditFont) FEdit->SetFont(style->EditFont.get());
  FEdit->MoveTo(FCaption->Left() + FCaption->Width() + 4, FCaption->Top());
}

void TWndSelectPage::AfterCreateHandle() {
  TWndInputDialog::AfterCreateHandle();
  if (FPageNumber != 0) FEdit->SetText(QString::number(FPageNumber));
  UpdateAccept();
  SetFocusedControl(FEdit);
}

bool TWndSelectPage::TextIsNumber() const {
  int value = 0;
  return TryStrToInt(FEdit->GetText(), value);
}

void TWndSelectPage::UpdateAccept() {
  if (AcceptButton() == nullptr) return;
  const bool number = TextIsNumber();
  if (AcceptButton()->Enabled() != number) {
    AcceptButton()->SetEnabled(number);
    Invalidate(false);
  }
}

void TWndSelectPage::HandleCommand(TActionBase* action) {
  if (action != nullptr && action->Code == 101 && !TextIsNumber()) return;
  TWndInputDialog::HandleCommand(action);
}

int32_t TWndSelectPage::GetPageNumber() {
  int value = 0;
  FPageNumber = TryStrToInt(FEdit->GetText(), value) ? value : 0;
  return FPageNumber;
}

void RegisterSelectPageCommand() {
  RegisterBookCommand(304, [](TWndLibro& book, TActionBase* action) {
    auto* dialog = new TWndSelectPage();  // freed below, or with its owner when that goes during the loop
    bool gone = false;
    dialog->SetOnDestroy([](TWndBase*, void* flag) { *static_cast<bool*>(flag) = true; }, &gone);
    dialog->ApplyStyle(StyleList->InputDialog.get());
    if (book.Content() != nullptr) dialog->SetParent(book.Content());
    const int result = dialog->ShowModal();
    // The dialog was destroyed during the modal loop, so its pointer is dead and must be neither
    // read nor deleted.
    if (gone) return;
    const int number = result == 1 ? dialog->GetPageNumber() : 0;
    // The callback is meant for destruction during the loop, so it is detached before the
    // deliberate delete.
    dialog->SetOnDestroy(nullptr, nullptr);
    delete dialog;
    const int code = number != 0 && book.ContentsPanel() != nullptr ? book.ContentsPanel()->FindCodeByNumber(number) : 0;
    if (code == 0) return;
    // The incoming action is reused under a new code, so the book handles a page jump and does not
    // open this dialog again.
    action->Code = 111;
    action->Param = code;
    book.HandleCommand(action);
  });
}
