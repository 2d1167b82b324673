/*
 * Shows one dictionary entry at a time and fits the window to it. ApplyStyle places the word, the
 * definition and the close button, and the later layout builds on those positions, so it belongs
 * before the first entry. ShowWord then reads the entry from the database, lets LayoutButtons
 * arrange the link buttons and the height, and redraws. Link commands leave with the entry's
 * target filled in, while the close command is posted as a message that ends in the destruction of
 * the object.
 */
#include "shell/WndDiccion.h"

#include "common/ActionBase.h"
#include "common/Background.h"
#include "common/SqlUtils.h"
#include "common/TextFont.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"
#include "page/CtrlText.h"
#include "platform/ibx/IBSQL.h"

#include <algorithm>

namespace {

constexpr int32_t cmdDictionaryClose = 2;
constexpr int32_t cmdDictionaryPage = 111;
constexpr int32_t cmdDictionaryElement = 115;

}  // namespace

TWndDiccion::TWndDiccion() : FDefinition(new TCtrlText), FWord(new TCtrlLabel) {
  SetSize(420, 128);
  FWord->SetOwnerWindow(this);  // both go to the window's control list
  FDefinition->SetOwnerWindow(this);
  FClose = AddButton(cmdDictionaryClose, QStringLiteral("DicCerrar.png"));
  FPageButton = AddButton(cmdDictionaryPage, QStringLiteral("DicBloque.png"));
  FElementButton = AddButton(cmdDictionaryElement, QStringLiteral("DicElemento.png"));
  // The link buttons stay hidden until an entry with a link above 0 is loaded.
  FPageButton->SetVisible(false);
  FElementButton->SetVisible(false);
}

QString TWndDiccion::GetClassName() const { return QStringLiteral("TWndDiccion"); }

void TWndDiccion::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  SetSkinFrame(style->BackgImage, style->BackInfo);
  const TRect& client = style->BackInfo.ClRect;
  FBottomMargin = client.Bottom;

  FWord->SetAutoSize(false);
  FWord->SetAntiAlias(true);
  FWord->SetSingleLine(true);
  if (style->TitleFont) FWord->SetFont(style->TitleFont.get());
  FWord->MoveTo(style->TitlePos.X, style->TitlePos.Y);

  // Bold is cleared on a local copy, so the font held by the style stays as it is.
  if (style->LabelFont) {
    TTextFont font;
    font.CopyFrom(style->LabelFont.get());
    font.SetBold(false);
    FDefinition->SetFont(&font);
  }
  FDefinition->SetAntiAlias(true);
  FDefinition->SetHorzAlign(3);
  FDefinition->MoveTo(client.Left, client.Top);
  FDefinition->SetWidth(Width() - client.Left - client.Right);

  FClose->MoveTo(Width() - FClose->Width() - 12, style->TitlePos.Y);
  FWord->Resize(std::max(FClose->Left() - 4 - FWord->Left(), 0), 16);
}

void TWndDiccion::AfterCreateHandle() {
  TWndDialog::AfterCreateHandle();
  // Nothing can be drawn before the native window exists, so the stored entry is loaded again now.
  ShowWord(FCode);
}

void TWndDiccion::ShowWord(int32_t code) {
  FCode = code;
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr) return;
  {
    TIBSQL& q = dm->SqlQuery1;
    // Closes the data module's query when the block ends, also on the early return, before the
    // layout starts.
    TSqlCloseGuard close(q);
    SqlOpenByInt(q, QStringLiteral("SELECT palabra, definicion, llamapag, llamaele FROM diccionario WHERE codigo= :codigo"),
                 QStringLiteral("codigo"), code);
    if (q.Eof()) return;
    FWord->SetText(SqlGetString(q, QStringLiteral("palabra")));
    FDefinition->SetText(SqlGetString(q, QStringLiteral("definicion")));
    FPageLink = SqlGetInt(q, QStringLiteral("llamapag"));
    FElementLink = SqlGetInt(q, QStringLiteral("llamaele"));
  }
  // Has to come before the centring, which uses the height set here.
  LayoutButtons();
  if (Left() == 0 && Top() == 0)
    SetPosition((GetSystemMetrics(SM_CXSCREEN) - Width()) / 2, (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2);
  Invalidate(false);
}

void TWndDiccion::LayoutButtons() {
  FPageButton->SetVisible(FPageLink > 0);
  FElementButton->SetVisible(FElementLink > 0);
  // h is the height of the button column, w its width and d the offset of the element button. Two
  // buttons 24 high give h = 52 and d = 28; without the page button d stays 0 and the element
  // button moves to the top.
  int h = 0, w = 0, d = 0;
  if (FPageButton->Visible()) {
    h = FPageButton->Height();
    w = FPageButton->Width();
    d = FPageButton->Height() + 4;
  }
  if (FElementButton->Visible()) {
    h += FElementButton->Height() + 4;
    w = std::max(w, FElementButton->Width());
  }
  // The column ends at the close button's right edge. With that edge at 408, a definition at 24
  // and w = 70, the buttons start at 338 and the definition gets 306; without links it gets 376.
  const int buttonsX = FClose->Left() + FClose->Width() - w;
  FDefinition->SetWidth(buttonsX - FDefinition->Left() - 8);
  // The new width changes the line breaks, so the text is laid out before its height is used
  // below.
  FDefinition->UpdateLayoutNow();
  FPageButton->MoveTo(buttonsX, FDefinition->Top());
  FElementButton->MoveTo(buttonsX, FDefinition->Top() + d);
  SetHeight(std::max(h, FDefinition->Height()) + FDefinition->Top() + FBottomMargin);
}

void TWndDiccion::HandleCommand(TActionBase* action) {
  switch (action->Code) {
    case cmdDictionaryClose:
      // Destroyed from the queue: the button that sent the command is still at work.
      if (HandleAllocated()) PostMessageW(GetHandle(), WM_CLOSE, 0, 0);
      return;
    case cmdDictionaryPage: action->Param = FPageLink; break;
    case cmdDictionaryElement: action->Param = FElementLink; break;
    default: break;
  }
  TWndDialog::HandleCommand(action);
}

LRESULT TWndDiccion::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    DestroyHandle();  // frees this object
    // Returns at once, since no member or base handling may be used after the object is gone.
    return 0;
  }
  return TWndDialog::WndProc(hwnd, msg, wParam, lParam);
}
