/*
 * Lists videos for a modal choice and keeps the one picked. Creating the window handle loads the
 * entries into FAll; from then on each change of the edit runs Search, which hands the matching
 * entries to the list box, and each change of the selection runs Choose, which reads the path.
 * UpdateOk ties the OK button to a valid selection, and Enter and a double click in the list
 * accept only while that button is enabled. The dialog ends with 1 on acceptance and 2 on
 * cancelling.
 */
#include "shell/WndFindMovie.h"

#include "common/ActionBase.h"
#include "common/Background.h"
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
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Strings.h"

namespace {

constexpr int kVideoElement = 2;

// The object slot of a string list carries the code itself, not an address: there is nothing to
// free and it must not be dereferenced. Going through intptr_t fits the 32-bit code to the
// pointer's width, and ObjectCode turns it back.
void* CodeObject(int32_t code) { return reinterpret_cast<void*>(static_cast<intptr_t>(code)); }
int32_t ObjectCode(void* object) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(object)); }

}  // namespace

// Only single-character accented letters are replaced; an e followed by a separate combining
// accent stays as it is.
QString StripAccents(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    switch (c.unicode()) {
      case 0x00E1: c = u'a'; break;
      case 0x00E9: c = u'e'; break;
      case 0x00ED: c = u'i'; break;
      case 0x00F3: c = u'o'; break;
      case 0x00FA: c = u'u'; break;
      default: break;
    }
  }
  return out;
}

// Words match anywhere in the name and in any order: "mar cion" passes "Canción marina", while
// "Mar" fails it because of the capital. Without words the loop never runs and the result is true.
bool SearchWordsMatch(const QString& searchText, const QString& name) {
  const QStringList words = searchText.trimmed().split(u' ', Qt::SkipEmptyParts);
  const QString plainName = StripAccents(name);
  for (const QString& word : words)
    if (!plainName.contains(StripAccents(word), Qt::CaseSensitive)) return false;
  return true;
}

TWndFindMovie::TWndFindMovie() : FAll(std::make_unique<TStringList>()) {
  SetSize(480, 320);
  FListBox = new TCtrlListBox();
  FListBox->SetOwnerWindow(this);
  FTitle = new TCtrlLabel();
  FTitle->SetOwnerWindow(this);
  FSearchLabel = new TCtrlLabel();
  FSearchLabel->SetOwnerWindow(this);
  FOk = AddButton(101, QStringLiteral("DlgAceptar.png"));
  // Close and Cancel send the same code, so both end the dialog with 2.
  FClose = AddButton(100, QStringLiteral("DlgCerrar.png"));
  FCancel = AddButton(100, QStringLiteral("DlgCancelar.png"));
  FSearchEdit = new TCtrlEdit();
  FSearchEdit->SetOwnerWindow(this);
  FSearchEdit->SetOnChange([this](TCtrlEdit*) { Search(); });
  FListBox->SetOnChange([this](int32_t index) { Choose(index); });
  FListBox->SetOnDblClick([this](int32_t) {
    if (FOk->Enabled()) SetModalResult(1);
  });
  SetFocusedControl(FSearchEdit);
  CenterWindow();
  UpdateOk();
}

TWndFindMovie::~TWndFindMovie() = default;

QString TWndFindMovie::GetClassName() const { return QStringLiteral("TWndFindMovie"); }

// The bottom row is laid out from the right: Cancel, then OK beside it, then the edit in what
// remains after the label, so the order of the moves matters. With margins of 10 and buttons 80
// wide in a width of 480, Cancel starts at 390 and OK at 302; the label covers 10 to 74, and the
// edit starts at 78 and is 302 - 16 - 78 = 208 wide.
void TWndFindMovie::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  TBackground* background = Background();
  background->LoadImage(SkinPackage, style->BackgImage);
  background->SetBackMode(3);
  background->SetBackInfo(style->BackInfo);
  // The sides of this rectangle serve as margins: Right and Bottom are distances inward from the
  // window's edges, not coordinates.
  const TRect& client = style->BackInfo.ClRect;
  const int w = Width();
  const int h = Height();
  const int row = h - client.Bottom - FCancel->Height();
  FClose->MoveTo(w - FClose->Width() - 12, style->TitlePos.Y);
  FCancel->MoveTo(w - client.Right - FCancel->Width(), row);
  FOk->MoveTo(FCancel->Left() - 8 - FOk->Width(), row);

  FSearchLabel->SetAutoSize(false);
  FSearchLabel->SetSingleLine(true);
  FSearchLabel->SetTransparent(true);
  FSearchLabel->SetHorzAlign(2);  // right
  if (style->LabelFont) FSearchLabel->SetFont(style->LabelFont.get());
  FSearchLabel->SetText(GetLanguageText(QStringLiteral("BtnFind")));
  FSearchLabel->MoveTo(client.Left, row + 2);
  FSearchLabel->Resize(64, FCancel->Height());

  if (style->EditFont) FSearchEdit->SetFont(style->EditFont.get());
  FSearchEdit->SetBackground(clInfoBk);
  const int editLeft = FSearchLabel->Left() + FSearchLabel->Width() + 4;
  FSearchEdit->MoveTo(editLeft, row);
  // A narrow window gives a width of 0 instead of a negative one, and an edit that has no height
  // yet gets 20.
  FSearchEdit->Resize(std::max(FOk->Left() - 16 - editLeft, 0), FSearchEdit->Height() > 0 ? FSearchEdit->Height() : 20);

  FTitle->SetAutoSize(false);
  FTitle->SetAntiAlias(true);
  FTitle->SetSingleLine(true);
  FTitle->SetTransparent(true);
  if (style->TitleFont) FTitle->SetFont(style->TitleFont.get());
  FTitle->MoveTo(style->TitlePos.X, style->TitlePos.Y);
  FTitle->Resize(std::max(FClose->Left() - 4 - FTitle->Left(), 0), 16);
  FTitle->SetText(GetLanguageText(QStringLiteral("IndexMovie")));

  FListBox->SetBrdSize(1);
  TTextFont font;
  font.SetFace(QStringLiteral("Tahoma"));
  font.SetSize(10);
  font.SetBold(true);
  FListBox->SetFont(&font);
  FListBox->MoveTo(client.Left, client.Top);
  FListBox->Resize(w - client.Left - client.Right - 16, std::max(row - 8 - client.Top, 0));
}

// The entries must be loaded before Search, which filters FAll; with an empty edit it then lists
// them all.
void TWndFindMovie::AfterCreateHandle() {
  TWndDialog::AfterCreateHandle();
  LoadElements();
  Search();
  UpdateOk();
}

// Clearing first keeps a second handle creation from doubling the entries. Without a data module
// the list stays empty. The option bit is tested here and not in the query: options 5 has bit 0
// and is taken, 4 is not.
void TWndFindMovie::LoadElements() {
  FAll->Clear();
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return;
  TIBSQL& sql = dm->SqlQuery1;
  TSqlCloseGuard close(sql);
  SqlOpenByInt(sql, QStringLiteral("SELECT codigo, nombre, opciones FROM elemento WHERE tipo_elem= :tipo_elem"),
               QStringLiteral("tipo_elem"), kVideoElement);
  while (!sql.Eof()) {
    if ((SqlGetInt(sql, QStringLiteral("opciones")) & 1) != 0)
      FAll->AddObject(SqlGetString(sql, QStringLiteral("nombre")), CodeObject(SqlGetInt(sql, QStringLiteral("codigo"))));
    sql.Next();
  }
}

// Each name moves with its code, because a position in the filtered list no longer matches one in
// FAll.
void TWndFindMovie::Search() {
  const QString text = FSearchEdit->GetText();
  TStringList passing;
  for (int i = 0; i < FAll->Count(); ++i)
    if (SearchWordsMatch(text, FAll->Get(i))) passing.AddObject(FAll->Get(i), FAll->GetObject(i));
  FListBox->SetItems(&passing);
  UpdateOk();
  Invalidate(false);
}

// The former choice is dropped first, so an index out of range, a missing data module or a
// vanished record leaves Chosen() false. FChosenCode is not reset, so its value counts only while
// Chosen() is true.
void TWndFindMovie::Choose(int32_t index) {
  FChosenPath.clear();
  FChosenName.clear();
  FChosen = false;
  TStringList* items = FListBox->Items();
  if (index >= 0 && index < items->Count()) {
    const int32_t code = ObjectCode(items->GetObject(index));
    TModuloDatos* dm = ModuloDatos();
    if (dm != nullptr) {
      TIBSQL& sql = dm->SqlQuery1;
      TSqlCloseGuard close(sql);
      SqlOpenByInt(sql, QStringLiteral("SELECT ruta FROM elemento WHERE codigo= :codigo"), QStringLiteral("codigo"), code);
      if (!sql.Eof()) {
        FChosenCode = code;
        FChosenPath = SqlGetString(sql, QStringLiteral("ruta"));
        FChosenName = items->Get(index);
        FChosen = true;
      }
    }
  }
  UpdateOk();
}

// Repaints only when the state really changes. The upper bound also rejects an index left over
// from a longer list.
void TWndFindMovie::UpdateOk() {
  const bool selected = FListBox->ItemIndex() >= 0 && FListBox->ItemIndex() < FListBox->Items()->Count();
  if (FOk->Enabled() != selected) {
    FOk->SetEnabled(selected);
    Invalidate(false);
  }
}

// Enter and Escape are consumed by setting the key to 0, even when Enter finds OK disabled. For
// other keys, a value changed by the base means the key was used, and the dialog is repainted.
void TWndFindMovie::KeyDown(WORD& key) {
  if (key == VK_RETURN) {
    if (FOk->Enabled()) SetModalResult(1);
    key = 0;
    return;
  }
  if (key == VK_ESCAPE) {
    SetModalResult(2);
    key = 0;
    return;
  }
  const WORD before = key;
  TWndDialog::KeyDown(key);
  if (key != before) Invalidate(false);
}

void TWndFindMovie::DblClick(int x, int y) {
  // An item's double click accepts through the list's own event; elsewhere it goes to the list.
  FListBox->MouseDblClick(x, y);
}

void TWndFindMovie::HandleCommand(TActionBase* action) {
  if (action == nullptr) return;
  if (action->Code == 100) {
    SetModalResult(2);
    return;
  }
  if (action->Code == 101) {
    SetModalResult(1);
    return;
  }
  TWndDialog::HandleCommand(action);
}
