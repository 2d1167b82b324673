/*
 * Shows the reader's notes in two kinds of window, a viewer for one note and a finder that lists
 * titles and drives a viewer of its own. The open viewers, one array of note codes and the single
 * finder are shared by all functions here. A viewer keeps an index into that array: FindPosition
 * reloads the codes and looks up the index, then LoadCurrentPostit turns the index back into a
 * code and reads the note from the database. Whoever changes the code or the notes must therefore
 * run them in that order. RefreshPostitViewers does so for all open windows after a change.
 */
#include "shell/WndToolPostit.h"

#include "common/ActionBase.h"
#include "common/Background.h"
#include "common/DatabaseStatements.h"
#include "common/SqlUtils.h"
#include "common/TextFont.h"
#include "common/Utils.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlLabel.h"
#include "page/CtrlListBox.h"
#include "page/CtrlScrollBar.h"
#include "page/CtrlStyles.h"
#include "page/LstPagina.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace {

constexpr int32_t cmdViewerClose = 100;
constexpr int32_t cmdViewerNext = 101;
constexpr int32_t cmdViewerPrev = 102;
constexpr int32_t cmdViewerEdit = 103;
constexpr int32_t cmdViewerGoto = 104;
constexpr int32_t cmdViewerDelete = 105;
// These three are handled by the parent, not by the viewer, and carry the note's code as their
// parameter.
constexpr int32_t cmdEditPostit = 135;
constexpr int32_t cmdGotoPostit = 136;
constexpr int32_t cmdDeletePostit = 137;
// May equal cmdViewerClose because each window handles the commands of its own buttons.
constexpr int32_t cmdFinderClose = 100;

// Filled by the viewer's constructor and emptied by its destructor, so a pointer found here
// belongs to a viewer that still exists.
std::vector<TWndToolPostit*>& Viewers() {
  static std::vector<TWndToolPostit*> viewers;
  return viewers;
}

// Holds the codes of whichever reader was loaded last. An index into it means something only after
// a load for the same reader.
std::vector<int32_t>& Codes() {
  static std::vector<int32_t> codes;
  return codes;
}

TWndFindPostit* gFinder = nullptr;

// Carries a note code in a list item's object slot. The result is a number in pointer form, 42
// becoming address 42, and must not be dereferenced or freed; ObjectCode turns it back.
void* CodeObject(int32_t code) { return reinterpret_cast<void*>(static_cast<intptr_t>(code)); }
int32_t ObjectCode(void* object) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(object)); }

// Also called from the viewer's member initializers, which works because the window base is fully
// built before the members are.
TCtrlLabel* NewLabel(TWndBase* window) {
  auto* label = new TCtrlLabel;  // the window's control list takes it
  label->SetTransparent(true);
  label->SetOwnerWindow(window);
  return label;
}

}  // namespace

// ---- The shared state -----------------------------------------------------------------------------------

void LoadUserPostitCodes(int32_t user) {
  std::vector<int32_t>& codes = Codes();
  // Cleared before the checks, so a missing data module or read-only user data leaves no codes of
  // an earlier reader behind.
  codes.clear();
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr || UserDataReadOnly()) return;
  TIBSQL& q = dm->SqlQuery2;
  // SqlQuery2 is shared with the other loaders in this file, so the guard closes it on every way
  // out.
  TSqlCloseGuard close(q);
  // The sort order must stay the same as in FillPostitTitles, or the finder's row numbers and the
  // viewer's position label would disagree.
  SqlOpenByInt(q, QStringLiteral("SELECT codigo FROM postit WHERE usuario= :usuario ORDER BY titulo, bloque"),
               QStringLiteral("usuario"), user);
  while (!q.Eof()) {
    codes.push_back(SqlGetInt(q, QStringLiteral("codigo")));
    q.Next();
  }
}

const std::vector<int32_t>& UserPostitCodes() { return Codes(); }

void FillPostitTitles(TStrings* list, int32_t user) {
  if (list == nullptr) return;
  list->Clear();
  TModuloDatos* dm = ModuloDatos();
  if (dm == nullptr || UserDataReadOnly()) return;
  TIBSQL& q = dm->SqlQuery2;
  TSqlCloseGuard close(q);
  SqlOpenByInt(q, QStringLiteral("SELECT codigo, titulo FROM postit WHERE usuario= :usuario ORDER BY titulo, bloque"),
               QStringLiteral("usuario"), user);
  while (!q.Eof()) {
    // The code travels with its title, so the finder can open a note without consulting the shared
    // array.
    list->AddObject(SqlGetString(q, QStringLiteral("titulo")), CodeObject(SqlGetInt(q, QStringLiteral("codigo"))));
    q.Next();
  }
}

void RefreshPostitViewers(int32_t user, bool reload) {
  // Needed even though each viewer reloads below, since there may be no viewer open to do it.
  if (reload) LoadUserPostitCodes(user);
  // From the last to the first; a copy, as a viewer may go while another one loads.
  const std::vector<TWndToolPostit*> viewers = Viewers();
  for (auto it = viewers.rbegin(); it != viewers.rend(); ++it) {
    TWndToolPostit* viewer = *it;
    // The copy may hold a viewer that has been freed meanwhile, so the pointer is looked up in the
    // live list before it is used.
    if (std::find(Viewers().begin(), Viewers().end(), viewer) == Viewers().end()) continue;
    // Without a reload the viewer keeps its index and only reads the note's content again.
    if (reload) viewer->FindPosition();
    viewer->LoadCurrentPostit();
    viewer->Invalidate(false);
  }
  // The finder reads its titles directly from the database, so it does not depend on the codes
  // loaded above.
  if (gFinder != nullptr) gFinder->Refill();
}

const std::vector<TWndToolPostit*>& OpenPostitViewers() { return Viewers(); }

TWndFindPostit* NoteFinder() { return gFinder; }

void ShowNoteFinder(TWndBase* content, int32_t user) {
  // An open finder keeps the reader it was made with; user is not applied to it.
  if (gFinder != nullptr) {
    gFinder->BringToFront();
    return;
  }
  gFinder = new TWndFindPostit;  // freed with its native window
  gFinder->ApplyStyle(StyleList != nullptr ? StyleList->FindPostit.get() : nullptr);
  gFinder->SetUserCode(user);
  // Clears the global when the window goes, so the next call makes a new finder. The comparison
  // keeps the callback from clearing a pointer to any other window.
  gFinder->SetOnDestroy([](TWndBase* window, void*) {
    if (window == gFinder) gFinder = nullptr;
  }, nullptr);
  gFinder->SetParent(content);
  gFinder->Show(true);
}

// ---- TWndToolPostit -------------------------------------------------------------------------------------

TWndToolPostit::TWndToolPostit()
    : FText(std::make_unique<TParagraph>()),
      FTitleValue(NewLabel(this)),
      FTitleCaption(NewLabel(this)),
      FPosition(NewLabel(this)) {
  // The size has to be set before ApplyStyle, which lays everything out from Width and Height.
  SetSize(320, 300);
  Viewers().push_back(this);
  FClose = AddButton(cmdViewerClose, QStringLiteral("PostitBtnCer.png"));
  FNext = AddButton(cmdViewerNext, QStringLiteral("PostitBtnSig.png"));
  FPrev = AddButton(cmdViewerPrev, QStringLiteral("PostitBtnAnt.png"));
  FEdit = AddButton(cmdViewerEdit, QStringLiteral("PostitBtnMod.png"));
  FGoto = AddButton(cmdViewerGoto, QStringLiteral("PostitBtnIrA.png"));
  FDelete = AddButton(cmdViewerDelete, QStringLiteral("PostitBtnBor.png"));
  FScrollBar = new TCtrlScrollBar;
  FScrollBar->SetOwnerWindow(this);  // the window's control list takes it
  // Stays hidden until LoadCurrentPostit finds a text taller than the bar.
  FScrollBar->SetVisible(false);
  // The reader's Return keys break the note's lines.
  FText->LineFeedBreaks = true;
}

TWndToolPostit::~TWndToolPostit() {
  std::vector<TWndToolPostit*>& viewers = Viewers();
  viewers.erase(std::remove(viewers.begin(), viewers.end(), this), viewers.end());
}

QString TWndToolPostit::GetClassName() const { return QStringLiteral("TWndToolPostit"); }

TCtrlButton* TWndToolPostit::Button(int32_t command) const {
  for (TCtrlButton* b : {FClose, FNext, FPrev, FEdit, FGoto, FDelete})
    if (b->Action() == command) return b;
  return nullptr;
}

void TWndToolPostit::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  const int w = Width();
  const int h = Height();
  // ClRect holds margins rather than corners: Right and Bottom are distances from the window's
  // right and bottom edges, which is why they are subtracted from w and h below.
  const TRect& client = style->BackInfo.ClRect;
  FTopMargin = client.Top;
  FBottomMargin = client.Bottom;
  // 1, 2: the frame and the close button.
  SetSkinFrame(style->BackgImage, style->BackInfo);
  FClose->MoveTo(w - FClose->Width() - 12, style->TitlePos.Y);
  // 3: hints.
  FDelete->SetHint(GetLanguageText(QStringLiteral("PostitBtnDelete")));
  FEdit->SetHint(GetLanguageText(QStringLiteral("PostitBtnEdit")));
  FGoto->SetHint(GetLanguageText(QStringLiteral("PostitBtnGoto")));
  // 4: the scroll bar.
  FScrollBar->LoadSkin(SkinPackage, QStringLiteral("VertBar11.bmp"));
  FScrollBar->SetHorizontal(0);
  FScrollBar->MoveTo(w - client.Right - FScrollBar->Width() - 1, client.Top + 12);
  // 5, 6: the title's caption and value.
  FTitleCaption->SetAutoSize(false);
  FTitleCaption->SetSingleLine(true);
  FTitleCaption->SetAntiAlias(true);
  if (style->LabelFont) FTitleCaption->SetFont(style->LabelFont.get());
  FTitleCaption->MoveTo(0, style->TitlePos.Y);
  FTitleCaption->Resize(style->TitlePos.X - 6, 32);
  FTitleCaption->SetHorzAlign(2);
  FTitleCaption->SetText(GetLanguageText(QStringLiteral("DialogTitle")) + u':');
  FTitleValue->SetAutoSize(false);
  FTitleValue->SetSingleLine(false);
  FTitleValue->SetAntiAlias(true);
  if (style->TitleFont) FTitleValue->SetFont(style->TitleFont.get());
  FTitleValue->MoveTo(style->TitlePos.X, FTitleCaption->Top());
  FTitleValue->Resize(w - FTitleValue->Left() - 8, FTitleCaption->Height());
  // 7: the position, centred between the margins below the frame's client area.
  FPosition->SetAutoSize(false);
  FPosition->SetAntiAlias(true);
  FPosition->SetHorzAlign(1);
  FPosition->SetVertAlign(1);
  TTextFont positionFont(QStringLiteral("Arial"), 12);
  positionFont.SetBold(true);
  if (style->LabelFont) positionFont.SetColor(style->LabelFont->GetColor());
  FPosition->SetFont(&positionFont);
  FPosition->Resize(40, FPrev->Height());
  // With w 320 and side margins of 20 this gives 20 + (320 - 40 - 40) / 2 = 140, so the 40-pixel
  // label spans 140 to 180, around the window's middle.
  FPosition->MoveTo(client.Left + (w - client.Left - client.Right - 40) / 2, h - client.Bottom + 6);
  // 8: the text's column.
  FTextLeft = client.Left + 16;
  // The column starts 16 pixels inside the margin, so taking off 19 ends it 3 pixels short of the
  // scroll bar.
  FText->SetWidth(FScrollBar->Left() - client.Left - 19);
  FText->SetAlignment(3);
  if (style->EditFont) FText->SetFont(style->EditFont.get());
  FText->SetAntiAlias(true);
  // 9: the buttons' row below the frame's client area.
  const int row = h - client.Bottom + 3;
  // The row is built from fixed points outwards: edit hangs on delete, and the two step buttons
  // hang on the position label, so those anchors must be placed first.
  FDelete->MoveTo(w - FDelete->Width() - client.Right, row);
  FEdit->MoveTo(FDelete->Left() - FEdit->Width(), row);
  FGoto->MoveTo(client.Left, row);
  FClose->MoveTo(w - FClose->Width() - 8, 3);
  FPrev->MoveTo(FPosition->Left() - FPrev->Width(), FPosition->Top());
  FNext->MoveTo(FPosition->Left() + FPosition->Width(), FPosition->Top());
  // 10: the bar's length and steps.
  const int barHeight = h - FScrollBar->Top() - client.Bottom - 12;
  FScrollBar->Resize(FScrollBar->Width(), barHeight);
  FScrollBar->SetPageSize(barHeight);
  if (style->EditFont) {
    // One small step is about a line of text: the font's height at 96 dpi plus one pixel, rounded,
    // so 15.3 gives 16.
    if (Gdiplus::Font* font = style->EditFont->GetFont())
      FScrollBar->SetSmallChange(static_cast<int32_t>(std::lround(font->GetHeight(96.0F) + 1)));
  }
  // A page step is shorter than the visible height, so a strip of the old text stays in view: 196
  // with a bar 11 wide moves 185.
  FScrollBar->SetLargeChange(barHeight - FScrollBar->Width());
}

void TWndToolPostit::AfterCreateHandle() {
  TWndDialog::AfterCreateHandle();
  // A viewer given its code before it had a window reads the note here, which is what Choose
  // relies on for a new viewer.
  LoadCurrentPostit();
}

void TWndToolPostit::SetPosition(int screenLeft, int screenTop) { TWndBase::SetPosition(screenLeft, screenTop); }

void TWndToolPostit::BringToFront() { TWndDialog::BringToFront(); }

void TWndToolPostit::SetPostitCode(int code) {
  // Only finds the index; the caller must still load the note. FRequestedCode keeps the code asked
  // for, while LoadCurrentPostit may replace FCurrentCode by the code at the index.
  FRequestedCode = FCurrentCode = code;
  FindPosition();
}

void TWndToolPostit::FindPosition() {
  // Another viewer may have filled the shared array for a different reader, so it is loaded again
  // before each search.
  LoadUserPostitCodes(FUserCode);
  const std::vector<int32_t>& codes = Codes();
  // Tests and decrements in one step, as size_t cannot go below zero: three codes are visited as
  // 2, 1, 0, and an empty array not at all.
  for (size_t i = codes.size(); i-- > 0;) {
    if (codes[i] == FCurrentCode) {
      FPositionIndex = static_cast<int32_t>(i);
      return;
    }
  }
}

void TWndToolPostit::LoadCurrentPostit() {
  // The three strings start empty, so when any step below fails the viewer goes blank instead of
  // keeping the previous note.
  QString title;
  QString text;
  QString position;
  const auto count = static_cast<int32_t>(Codes().size());
  while (FPositionIndex >= count) --FPositionIndex;
  // By now an index of 5 over three codes has become 2. With no codes at all it is -1 and this
  // test fails.
  if (FPositionIndex >= 0 && FPositionIndex < count) {
    FCurrentCode = Codes()[static_cast<size_t>(FPositionIndex)];
    if (TModuloDatos* dm = ModuloDatos(); dm != nullptr && !UserDataReadOnly()) {
      // The statement tests the reader too: no reader reaches another's note.
      TIBSQL& q = dm->SqlQuery2;
      TSqlCloseGuard close(q);
      SqlSetStatement(q, QString::fromUtf16(SqlPostitText));
      SqlSetParamInt(q, QStringLiteral("codigo"), FCurrentCode);
      SqlSetParamInt(q, QStringLiteral("usuario"), FUserCode);
      SqlOpen(q);
      // There is no row when the note was deleted after the codes were loaded, or belongs to
      // another reader.
      if (!q.Eof()) {
        title = SqlGetString(q, QStringLiteral("titulo"));
        text = SqlGetString(q, QStringLiteral("texto"));
        position = QString::number(FPositionIndex + 1);
      }
    }
  }
  FPosition->SetText(position);
  FTitleValue->SetText(title);
  FText->SetText(text);
  // The height compared below is that of the new text only once it has been measured.
  FText->Measure();
  if (FText->Height() > FScrollBar->Height()) {
    FScrollBar->SetVisible(true);
    FScrollBar->SetMax(FText->Height());
    // Every load starts at the top of the note, also when the same note is read again.
    FScrollBar->SetPosition(0);
  } else {
    FScrollBar->SetVisible(false);
  }
  // Pulls the window back from the right and bottom screen edges only: at 1700 on a 1920 screen a
  // 320-pixel window moves to 1600.
  const int left = std::min(Left(), GetSystemMetrics(SM_CXSCREEN) - Width());
  const int top = std::min(Top(), GetSystemMetrics(SM_CYSCREEN) - Height());
  if (left != Left() || top != Top()) TWndBase::SetPosition(left, top);
  Invalidate(false);
}

QString TWndToolPostit::Title() const { return FTitleValue->Text(); }

QString TWndToolPostit::PositionText() const { return FPosition->Text(); }

void TWndToolPostit::DrawControls(Gdiplus::Graphics* graphics) {
  if (graphics != nullptr) {
    // A long text is drawn at its full height, so the clip keeps it out of the title and the
    // button row.
    graphics->SetClip(Gdiplus::Rect(FTextLeft, FTopMargin, FText->Width(), Height() - FTopMargin - FBottomMargin),
                      CombineModeReplace);
    // Scrolling just shifts the starting point: a bar top of 52 and a position of 100 start the
    // text at -48. A hidden bar may still hold the position of an earlier note, so it counts as
    // zero.
    const int top = FScrollBar->Top() - (FScrollBar->Visible() ? FScrollBar->GetPosition() : 0);
    FText->Draw(graphics, static_cast<float>(FTextLeft), static_cast<float>(top));
    // The controls drawn next lie outside the text column and would be cut off by its clip.
    graphics->ResetClip();
  }
  TWndDialog::DrawControls(graphics);
}

void TWndToolPostit::Step(int delta) {
  const auto count = static_cast<int32_t>(Codes().size());
  // The extra + count is for stepping back, since % keeps the sign in C++: from 0 of 5, -1 % 5 is
  // -1, plus 5 is 4, the last note. The count test prevents a division by zero.
  if (count > 0) FPositionIndex = ((FPositionIndex + delta) % count + count) % count;
  LoadCurrentPostit();
}

void TWndToolPostit::HandleCommand(TActionBase* action) {
  // Edit, go-to and delete act on a note, so they are ignored while the index points at none.
  const bool valid = FPositionIndex >= 0 && FPositionIndex < static_cast<int32_t>(Codes().size());
  switch (action->Code) {
    case cmdViewerClose:
      // Posted rather than sent, because WM_CLOSE frees this object and the button's command must
      // finish first.
      if (HandleAllocated()) PostMessageW(GetHandle(), WM_CLOSE, 0, 0);
      return;
    case cmdViewerNext: Step(1); return;
    case cmdViewerPrev: Step(-1); return;
    case cmdViewerEdit:
      if (!valid) return;
      // Sent, so the parent has finished the edit when this returns. A new title can move the note
      // in the sort order, hence the new search before the load.
      DispatchCommand(new TActionBase(this, cmdEditPostit, FCurrentCode, 0));
      FindPosition();
      LoadCurrentPostit();
      return;
    case cmdViewerGoto:
      // The command carries the code rather than the index, so a reload of the shared array before
      // it arrives cannot make it mean another note.
      if (valid) PostCommand(new TActionBase(this, cmdGotoPostit, FCurrentCode, 0));
      return;
    case cmdViewerDelete: {
      if (!valid) return;
      const QString question = GetLanguageText(QStringLiteral("DialogDelete"));
      if (AskYesNo(question, question)) PostCommand(new TActionBase(this, cmdDeletePostit, FCurrentCode, 0));
      return;
    }
    case cmdVertScroll:
    case cmdHorzScroll:
      Invalidate(false);  // the text follows the bar when drawn
      return;
    default: TWndDialog::HandleCommand(action); return;
  }
}

LRESULT TWndToolPostit::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      // No member may be touched after this call.
      DestroyHandle();  // frees this object
      return 0;
    case WM_DESTROY: {
      // The note control that owns this viewer lets go of it before it goes.
      std::function<void()> closed = std::move(FOnClose);
      // Moving leaves a std::function in an unspecified state, so it is emptied explicitly. The
      // callback then runs from the local copy and cannot be run a second time.
      FOnClose = nullptr;
      if (closed) closed();
      return TWndDialog::WndProc(hwnd, msg, wParam, lParam);
    }
    default: return TWndDialog::WndProc(hwnd, msg, wParam, lParam);
  }
}

// ---- TWndFindPostit -------------------------------------------------------------------------------------

TWndFindPostit::TWndFindPostit() {
  SetSize(320, 300);
  FClose = AddButton(cmdFinderClose, QStringLiteral("PostitBtnCer.png"));
  FListBox = new TCtrlListBox;
  FListBox->SetOwnerWindow(this);  // the window's control list takes it
  // Numbers are right-aligned in a 28-pixel column and titles start at 39, which leaves a gap of
  // 11. The number is the row's index plus one, like the viewer's position label.
  FListBox->SetOnDrawItem([](Gdiplus::Graphics* g, const TListItemPaintInfo& info) {
    StringFormat right;
    right.SetAlignment(StringAlignmentFar);
    const RectF number(info.Rect.X, info.Rect.Y, 28, info.Rect.Height);
    g->DrawString(QString::number(info.Index + 1), -1, info.Font, number, &right, info.Brush);
    // Keeps the title's width from going negative in a row narrower than 39 pixels.
    const RectF title(info.Rect.X + 39, info.Rect.Y, std::max(0.0F, info.Rect.Width - 39), info.Rect.Height);
    g->DrawString(info.Text, -1, info.Font, title, nullptr, info.Brush);
  });
  FListBox->SetOnChange([this](int32_t index) { Choose(index); });
  // Typing goes to the list from the start; the finder has no other control for text or selection.
  SetFocusedControl(FListBox);
}

TWndFindPostit::~TWndFindPostit() {
  // The pointer is cleared and the callback removed before the delete, so the dying viewer does
  // not call back into a finder that is itself being destroyed.
  TWndToolPostit* viewer = FViewer;
  FViewer = nullptr;
  if (viewer != nullptr) {
    viewer->SetOnDestroy(nullptr, nullptr);
    delete viewer;
  }
}

QString TWndFindPostit::GetClassName() const { return QStringLiteral("TWndFindPostit"); }

void TWndFindPostit::ApplyStyle(TStyleInputDialog* style) {
  if (style == nullptr) return;
  SetSkinFrame(style->BackgImage, style->BackInfo);
  const TRect& client = style->BackInfo.ClRect;
  // Kept for Choose, which lines the viewer up with the top of the list.
  FTopMargin = client.Top;
  FClose->MoveTo(Width() - FClose->Width() - 12, style->TitlePos.Y);
  FListBox->SetBrdSize(0);
  if (style->EditFont) FListBox->SetFont(style->EditFont.get());
  FListBox->MoveTo(client.Left, client.Top);
  FListBox->Resize(Width() - client.Left - client.Right - 16, Height() - client.Top - client.Bottom);
}

void TWndFindPostit::AfterCreateHandle() {
  CenterWindow();
  TWndDialog::AfterCreateHandle();
  // Filled here and not in the constructor, because the reader's code is set only after
  // construction.
  Refill();
}

void TWndFindPostit::Refill() {
  TStringList titles;
  FillPostitTitles(&titles, FUserCode);
  FListBox->SetItems(&titles);
  Invalidate(false);
}

void TWndFindPostit::Choose(int32_t index) {
  TStringList* items = FListBox->Items();
  if (index < 0 || index >= items->Count()) return;  // a change to no row opens nothing
  if (FViewer == nullptr) {
    FViewer = new TWndToolPostit;  // owned by the finder; forgotten when the reader closes it
    FViewer->ApplyStyle(StyleList != nullptr ? StyleList->ShowPostit.get() : nullptr);
    // Places the viewer 12 pixels to the right of the finder.
    FViewer->TWndBase::SetPosition(Left() + Width() + 12, Top() + FTopMargin);
    FViewer->SetUserId(FUserCode);
    // The callback captures nothing, so the finder comes in through the data pointer. After the
    // reader closes the viewer, the next choice makes a new one.
    FViewer->SetOnDestroy([](TWndBase* window, void* data) {
      auto* finder = static_cast<TWndFindPostit*>(data);
      if (finder->FViewer == window) finder->FViewer = nullptr;
    }, this);
    // The viewer shares the finder's parent, so its edit, go-to and delete commands reach the same
    // window as those of other viewers.
    FViewer->SetParent(Parent());
  }
  FViewer->SetPostitCode(ObjectCode(items->GetObject(index)));
  // An open viewer must be told to load the new note. A viewer not yet shown loads it in
  // AfterCreateHandle, so Show is enough.
  if (FViewer->Visible() && FViewer->HandleAllocated()) {
    FViewer->LoadCurrentPostit();
    FViewer->BringToFront();
  } else {
    FViewer->Show();
  }
  // The keyboard stays in the list.
  if (HandleAllocated()) SetActiveWindow(GetHandle());
}

void TWndFindPostit::KeyDown(WORD& key) {
  // The list may change key, which is passed by reference; the copy shows whether it did, and only
  // then is the finder repainted.
  const WORD before = key;
  FListBox->KeyDown(key);
  if (key != before) Invalidate(false);
}

void TWndFindPostit::HandleCommand(TActionBase* action) {
  if (action->Code == cmdFinderClose) {
    // Posted for the same reason as in the viewer: closing frees the finder while its button's
    // command is still running.
    if (HandleAllocated()) PostMessageW(GetHandle(), WM_CLOSE, 0, 0);
    return;
  }
  TWndDialog::HandleCommand(action);
}

LRESULT TWndFindPostit::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    DestroyHandle();  // frees this object
    return 0;
  }
  return TWndDialog::WndProc(hwnd, msg, wParam, lParam);
}
