/*
 * Runs three modal dialogs over a reader's saved places and notes: one names a point, one edits a
 * note, one picks a point from the database. The first two keep accept disabled until their text
 * is filled in. The note dialog subclasses its native edits and holds their original procedures
 * from AfterCreateHandle until its destructor. The picker reads its rows when its window is made,
 * so the user code has to be set before that; a selection then loads the block and coordinates
 * that the caller reads after the modal result.
 */
#include "shell/WndEditPoint.h"

#include "common/ActionBase.h"
#include "common/Background.h"
#include "common/DatabaseStatements.h"
#include "common/SqlUtils.h"
#include "common/TextFont.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlEdit.h"
#include "page/CtrlLabel.h"
#include "page/CtrlListBox.h"
#include "page/CtrlStyles.h"
#include "page/LstPagina.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Strings.h"

#include <algorithm>

namespace {

// These numbers hold per dialog, not across the file: in the picker 101 deletes and 102 goes to
// the point, while in the edit dialog 101 accepts and 102 cancels.
constexpr int32_t cmdDeletePoint = 200;
constexpr int32_t cmdFindClose = 100;
constexpr int32_t cmdFindDelete = 101;
constexpr int32_t cmdFindGo = 102;
constexpr int32_t cmdDeleteReadingPoint = 138;

// The list keeps a point's database code in the object slot of its string: code 57 is stored as a
// pointer of value 57, and ObjectCode reads 57 back. It is only a number, so it must not be
// dereferenced or freed.
void* CodeObject(int32_t code) { return reinterpret_cast<void*>(static_cast<intptr_t>(code)); }
int32_t ObjectCode(void* object) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(object)); }

// A caption owned by the window's control list: transparent, auto-sized, anti-aliased, one line.
TCtrlLabel* AddCaption(TWndBase* window, int x, int y) {
  auto* label = new TCtrlLabel;  // the window's control list takes it
  label->SetTransparent(true);
  label->SetAutoSize(true);
  label->SetAntiAlias(true);
  label->SetSingleLine(true);
  label->Font()->SetFace(QStringLiteral("Arial"));
  label->Font()->SetSize(11);
  label->MoveTo(x, y);
  label->SetOwnerWindow(window);
  return label;
}

}  // namespace

// ---- TWndEditPoint --------------------------------------------------------------------------------------

TWndEditPoint::TWndEditPoint()
    : FDescription(AddLabel(0, 0)),
      FDelete(AddButton(cmdDeletePoint, QStringLiteral("DlgDelete.png"))),
      FEdit(new TCtrlEdit) {
  SetSize(430, 140);
  FEdit->SetMaxLength(kReaderItemNameLength);
  FEdit->SetVisible(true);
  FEdit->SetOwnerWindow(this);  // the dialog's control list takes it
  FEdit->SetOnChange([this](TCtrlEdit*) {
    UpdateAccept();
    Invalidate(false);
  });
  UpdateAccept();
}

QString TWndEditPoint::GetClassName() const { return QStringLiteral("TWndEditPoint"); }

void TWndEditPoint::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  TWndInputDialog::ApplyStyle(style);
  const TRect& client = style->BackInfo.ClRect;
  if (style->LabelFont) FDescription->SetFont(style->LabelFont.get());
  FDescription->SetText(GetLanguageText(QStringLiteral("ReadingDesc")));
  FDescription->MoveTo(client.Left, client.Top);
  // Font and text have just changed, so the layout is brought up to date before Height() is used
  // to place the edit under the label.
  FDescription->UpdateLayoutNow();
  TitleLabel()->SetText(GetLanguageText(QStringLiteral("ReadingPoint")));
  if (style->EditFont) FEdit->SetFont(style->EditFont.get());
  FEdit->MoveTo(FDescription->Left(), FDescription->Top() + FDescription->Height());
  FEdit->Resize(Width() - client.Left - client.Right, FEdit->Height());
  FDelete->MoveTo(client.Left, CancelButton()->Top());
}

void TWndEditPoint::AfterCreateHandle() {
  TWndInputDialog::AfterCreateHandle();
  SetFocusedControl(FEdit);
}

void TWndEditPoint::HandleCommand(TActionBase* action) {
  if (action->Code == cmdDeletePoint) {
    SetModalResult(6);
    return;
  }
  TWndInputDialog::HandleCommand(action);
}

void TWndEditPoint::SetPointName(const QString& name) {
  FEdit->SetText(name);
  UpdateAccept();
}

QString TWndEditPoint::GetPointName() const { return FEdit->GetText(); }

void TWndEditPoint::SetDeleteVisible(bool visible) { FDelete->SetVisible(visible); }

// Only emptiness is tested: a single space enables accept.
void TWndEditPoint::UpdateAccept() { AcceptButton()->SetEnabled(!FEdit->GetText().isEmpty()); }

// ---- TWndEditPostit -------------------------------------------------------------------------------------

TWndEditPostit::TWndEditPostit() : FTitleCaption(AddCaption(this, 0, 0)), FTextCaption(AddCaption(this, 0, 48)) {
  SetSize(390, 300);
  UpdateAccept();
}

TWndEditPostit::~TWndEditPostit() {
  // The edits go with the native window, after this object: they get their own procedure back first.
  for (const auto& [edit, proc] : {std::pair{FTitleEdit, FTitleProc}, std::pair{FTextEdit, FTextProc}}) {
    if (edit == nullptr || !IsWindow(edit)) continue;
    if (proc != nullptr) SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    // Takes this object's address out of an edit that outlives it; EditProc would otherwise follow
    // it.
    SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
  }
  // The edits keep a copy of the font.
  if (FEditFont != nullptr) DeleteObject(FEditFont);
}

QString TWndEditPostit::GetClassName() const { return QStringLiteral("TWndEditPostit"); }

void TWndEditPostit::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  // Captions move here but existing edits do not: AfterCreateHandle places those from the caption
  // positions and the frame's client margins. The style therefore has to be applied before the
  // native window is made.
  TWndEditDialog::ApplyStyle(style);
  const TRect& client = style->BackInfo.ClRect;
  for (TCtrlLabel* caption : {FTitleCaption, FTextCaption})
    if (style->LabelFont) caption->SetFont(style->LabelFont.get());
  FTitleCaption->MoveTo(client.Left, client.Top);
  FTitleCaption->SetText(GetLanguageText(QStringLiteral("DialogTitle")));
  FTextCaption->MoveTo(client.Left, client.Top + 48);
  FTextCaption->SetText(GetLanguageText(QStringLiteral("DialogDescript")));
  TitleLabel()->SetText(GetLanguageText(QStringLiteral("Postit")));
}

void TWndEditPostit::AfterCreateHandle() {
  TWndEditDialog::AfterCreateHandle();
  const HWND self = GetHandle();
  if (FEditFont == nullptr)
    FEditFont = CreateFontW(18, 0, 0, 0, FW_BOLD, 0, 0, 0, 1 /* default character set */, 0, 0,
                            4 /* anti-aliased */, 0, QStringLiteral("Arial"));
  const TRect& client = Background()->GetBackInfo().ClRect;
  const int width = Width() - client.Left - client.Right;
  // With a client top of 30 the title caption stands at 30 and its edit from 48 to 70, the text
  // caption at 78 and its edit from 96 to 241, inside the dialog's height of 300.
  FTitleEdit = CreateEditWindow(self, client.Left, FTitleCaption->Top() + 18, width, 22, WS_BORDER | ES_AUTOHSCROLL);
  FTextEdit = CreateEditWindow(self, client.Left, FTextCaption->Top() + 18, width, 145,
                               WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN);
  for (HWND edit : {FTitleEdit, FTextEdit}) {
    if (edit == nullptr) continue;
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(FEditFont), 0);
    // Has to precede the change of procedure below, since EditProc finds the dialog through this
    // value and passes messages to DefWindowProcW without it.
    SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  if (FTitleEdit != nullptr) {
    SendMessageW(FTitleEdit, EM_SETLIMITTEXT, kReaderItemNameLength, 0);
    // The previous procedure is stored before the text is set, because EditProc hands it the
    // messages that SetEditText sends.
    FTitleProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(FTitleEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWndEditPostit::EditProc)));
    // The limit above applies to what the user enters, not to text set by code, so a stored title
    // of 200 characters is cut to 128 here.
    SetEditText(FTitleEdit, FTitleText.left(kReaderItemNameLength));
  }
  if (FTextEdit != nullptr) {
    FTextProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(FTextEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWndEditPostit::EditProc)));
    SetEditText(FTextEdit, FText);
  }
  // A multiline edit raises no EN_CHANGE for text set through SetWindowTextW, so accept is worked
  // out again once both edits are filled.
  UpdateAccept();
}

LRESULT TWndEditPostit::EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* dialog = reinterpret_cast<TWndEditPostit*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (dialog == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  const bool title = hwnd == dialog->FTitleEdit;
  const WNDPROC base = title ? dialog->FTitleProc : dialog->FTextProc;
  if (msg == WM_KEYDOWN) {
    switch (wParam) {
      case VK_TAB: dialog->SelectNext(); return 0;
      case VK_ESCAPE: dialog->DispatchCommand(new TActionBase(dialog, cmdInputCancel)); return 0;
      case VK_RETURN:
        if (title) {
          dialog->DispatchCommand(new TActionBase(dialog, cmdInputAccept));
          return 0;
        }
        // In the text edit Return goes on to the original procedure, which starts a new line
        // because of ES_WANTRETURN.
        break;
      default: break;
    }
  } else if (msg == WM_CHAR) {
    // The characters of the keys taken above.
    if (wParam == u'\t' || wParam == 0x1B || (title && wParam == u'\r')) return 0;
  }
  return base != nullptr ? CallWindowProcW(base, hwnd, msg, wParam, lParam) : DefWindowProcW(hwnd, msg, wParam, lParam);
}

TWndBase* TWndEditPostit::SelectNext() {
  if (FTitleEdit == nullptr) return this;
  SetFocus(GetFocus() == FTitleEdit && FTextEdit != nullptr ? FTextEdit : FTitleEdit);
  return this;
}

void TWndEditPostit::WMCommand(WPARAM wParam, LPARAM lParam) {
  const auto from = reinterpret_cast<HWND>(lParam);
  // A menu or accelerator command has a null lParam, which must not match an edit handle that is
  // still null.
  if (HIWORD(wParam) == EN_CHANGE && from != nullptr && (from == FTitleEdit || from == FTextEdit)) {
    const bool before = AcceptButton()->Enabled();
    UpdateAccept();
    if (AcceptButton()->Enabled() != before) Invalidate(false);
    return;
  }
  TWndEditDialog::WMCommand(wParam, lParam);
}

void TWndEditPostit::UpdateAccept() { AcceptButton()->SetEnabled(!GetTitle().isEmpty() && !GetText().isEmpty()); }

void TWndEditPostit::SetTitle(const QString& title) {
  FTitleText = title;
  // FTitleText keeps the full title while the edit receives at most 128 characters, so GetTitle
  // can return a longer title before the edit exists than after.
  if (FTitleEdit != nullptr) SetEditText(FTitleEdit, title.left(kReaderItemNameLength));
}

void TWndEditPostit::SetText(const QString& text) {
  FText = text;
  if (FTextEdit != nullptr) SetEditText(FTextEdit, text);
}

QString TWndEditPostit::GetTitle() const {
  // Typed text is not copied back into FTitleText: once the edit window is destroyed this returns
  // the last title given to SetTitle. The user's entry has to be read while the window lives.
  return FTitleEdit != nullptr && IsWindow(FTitleEdit) ? GetWindowTextString(FTitleEdit) : FTitleText;
}

QString TWndEditPostit::GetText() const {
  return FTextEdit != nullptr && IsWindow(FTextEdit) ? GetWindowTextString(FTextEdit) : FText;
}

// ---- TWndFindPoint --------------------------------------------------------------------------------------

TWndFindPoint::TWndFindPoint() : FListBox(new TCtrlListBox), FTitle(nullptr) {
  SetSize(400, 300);
  FListBox->SetOwnerWindow(this);  // the dialog's control list takes it
  FGo = AddButton(cmdFindGo, QStringLiteral("DlgFind.png"));
  FDelete = AddButton(cmdFindDelete, QStringLiteral("DlgDelete.png"));
  FClose = AddButton(cmdFindClose, QStringLiteral("DlgCerrar.png"));
  FCancel = AddButton(cmdFindClose, QStringLiteral("DlgCancelar.png"));
  FTitle = new TCtrlLabel;
  FTitle->SetOwnerWindow(this);
  FListBox->SetOnChange([this](int32_t index) { SelectionChanged(index); });
  // The double click accepts only if a position was loaded for the selected row, the condition
  // under which go is enabled.
  FListBox->SetOnDblClick([this](int32_t) {
    if (FGo->Enabled()) SetModalResult(1);
  });
  SetFocusedControl(FListBox);
  CenterWindow();
  UpdateButtons();
}

QString TWndFindPoint::GetClassName() const { return QStringLiteral("TWndFindPoint"); }

void TWndFindPoint::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  SetSkinFrame(style->BackgImage, style->BackInfo);
  const TRect& client = style->BackInfo.ClRect;
  const int w = Width();
  // The buttons share this row and the list ends 8 pixels above it. In a window 300 high, a bottom
  // margin of 20 and a cancel button 30 high give 250; with a client top of 40 the list is then
  // 250 - 8 - 40 = 202 high. The clamp below stops a large frame from giving it a negative height.
  const int row = Height() - client.Bottom - FCancel->Height();
  FClose->MoveTo(w - FClose->Width() - 12, style->TitlePos.Y);
  FCancel->MoveTo(w - client.Right - FCancel->Width(), row);
  FGo->MoveTo(FCancel->Left() - 8 - FGo->Width(), row);
  FDelete->MoveTo(client.Left, row);

  FTitle->SetAutoSize(false);
  FTitle->SetAntiAlias(true);
  FTitle->SetSingleLine(true);
  if (style->TitleFont) FTitle->SetFont(style->TitleFont.get());
  FTitle->MoveTo(style->TitlePos.X, style->TitlePos.Y);
  FTitle->Resize(std::max(FClose->Left() - 4 - FTitle->Left(), 0), 16);
  FTitle->SetText(GetLanguageText(QStringLiteral("BtnFindPoint")));

  FListBox->SetBrdSize(1);
  TTextFont font;
  font.SetFace(QStringLiteral("Tahoma"));
  font.SetSize(10);
  font.SetBold(true);
  FListBox->SetFont(&font);
  FListBox->MoveTo(client.Left, client.Top);
  FListBox->Resize(w - client.Left - client.Right - 16, std::max(row - 8 - client.Top, 0));
}

void TWndFindPoint::AfterCreateHandle() {
  TWndDialog::AfterCreateHandle();
  TStringList points;
  // Without a data module, or with read-only user data, the list is still set, but with no rows.
  if (TModuloDatos* dm = ModuloDatos(); dm != nullptr && !UserDataReadOnly()) {
    TIBSQL& q = dm->SqlQuery2;
    // SelectionChanged runs on this same query, so this block ends before the list receives its
    // items.
    TSqlCloseGuard close(q);
    SqlOpenByInt(q, QStringLiteral("SELECT codigo, nombre FROM punto_lectura WHERE usuario= :usuario"),
                 QStringLiteral("usuario"), FUserCode);
    while (!q.Eof()) {
      points.AddObject(SqlGetString(q, QStringLiteral("nombre")), CodeObject(SqlGetInt(q, QStringLiteral("codigo"))));
      q.Next();
    }
  }
  FListBox->SetItems(&points);
  UpdateButtons();
}

void TWndFindPoint::SelectionChanged(int32_t index) {
  // Cleared first: no selection, no data module or no matching row all leave block 0, which
  // UpdateButtons takes as nothing to open or delete.
  FBlock = FX = FY = 0;
  TStringList* items = FListBox->Items();
  TModuloDatos* dm = ModuloDatos();
  if (index >= 0 && index < items->Count() && dm != nullptr) {
    // The statement tests the reader too: no reader reaches another's point.
    TIBSQL& q = dm->SqlQuery2;
    TSqlCloseGuard close(q);
    SqlSetStatement(q, QString::fromUtf16(SqlReadingPointPosition));
    SqlSetParamInt(q, QStringLiteral("codigo"), ObjectCode(items->GetObject(index)));
    SqlSetParamInt(q, QStringLiteral("usuario"), FUserCode);
    SqlOpen(q);
    if (!q.Eof()) {
      FBlock = SqlGetInt(q, QStringLiteral("bloque"));
      FX = SqlGetInt(q, QStringLiteral("coorx"));
      FY = SqlGetInt(q, QStringLiteral("coory"));
    }
  }
  UpdateButtons();
  Invalidate(false);
}

void TWndFindPoint::UpdateButtons() {
  FGo->SetEnabled(FBlock > 0);
  FDelete->SetEnabled(FBlock > 0);
}

void TWndFindPoint::KeyDown(WORD& key) {
  if (key == VK_RETURN) {
    if (FGo->Enabled()) SetModalResult(1);
    key = 0;
    return;
  }
  if (key == VK_ESCAPE) {
    SetModalResult(2);
    key = 0;
    return;
  }
  const WORD before = key;
  FListBox->KeyDown(key);
  if (key != before) Invalidate(false);
}

void TWndFindPoint::DblClick(int x, int y) {
  // A double click on an item accepts through the list's own event; elsewhere it goes to the list.
  FListBox->MouseDblClick(x, y);
}

void TWndFindPoint::HandleCommand(TActionBase* action) {
  switch (action->Code) {
    case cmdFindClose: SetModalResult(2); return;
    case cmdFindGo: SetModalResult(1); return;
    case cmdFindDelete: DeleteSelected(action); return;
    default: TWndDialog::HandleCommand(action); return;
  }
}

void TWndFindPoint::DeleteSelected(TActionBase* action) {
  const int32_t index = FListBox->ItemIndex();
  TStringList* items = FListBox->Items();
  if (Parent() == nullptr || index < 0 || index >= items->Count()) return;
  // The incoming action is reused: it is readdressed to the parent with command 138 and the row's
  // code, which has to be read before the row is removed. The call is direct, so the parent's
  // handler has returned by the time the row leaves the list.
  action->Sender = Parent();
  action->Code = cmdDeleteReadingPoint;
  action->Param = ObjectCode(items->GetObject(index));
  Parent()->HandleCommand(action);
  items->Delete(index);
  FListBox->SetItemIndex(index);  // clamped: the new last item, or none
  // Needed even if the index is unchanged: deleting index 2 of five rows keeps index 2, which is
  // now the former row 3, and its position must be read. When the only row is deleted nothing is
  // selected, and both buttons are disabled.
  SelectionChanged(FListBox->ItemIndex());
}
