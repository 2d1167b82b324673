/*
 * Lets the user pick pages in a tree, numbers them and prints them with a progress window.
 * TFormBookPrint turns the checked nodes into a list of page codes and numbers, copies that list
 * and the options into a TFormBookPrinting, and runs it. The printing form starts work through a
 * message it posts to itself when shown, then shows and prints one page at a time, handling
 * waiting messages between pages so that Cancel can act. Options last for the program's run in
 * BookPrintOptions(), whereas the footer texts go back to BookSettings() in RunBookPrint.
 */
#include "shell/FormBookPrint.h"

#include "common/TextFont.h"
#include "common/Utils.h"
#include "page/CtrlCommon.h"
#include "page/BasicNodeData.h"
#include "page/BookPage.h"
#include "page/BookTreeView.h"
#include "page/MainStyleList.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WinMath.h"
#include "platform/win32/Window.h"
#include "shell/BookSettings.h"


namespace {

// The WM_COMMAND parameter by which TFormBookPrinting tells its own start message from other
// commands.
constexpr WPARAM kStartPrinting = 100;

// The language text of the key, or the form's own text when the language has none.
QString TextOr(const QString& key, const QString& designed) {
  const QString text = GetLanguageText(key);
  return text.isEmpty() ? designed : text;
}

// One decimal: a margin of 12.34 is shown as 12.3.
QString MarginText(float margin) { return FloatToStrF(margin, TFloatFormat::ffFixed, 8, 1); }

}  // namespace

// Holds the choices from one opening of the print form to the next. The first page number isn't
// among them, as FormShow works it out anew from the tree.
TBookPrintOptions& BookPrintOptions() {
  static TBookPrintOptions options;
  return options;
}

// ---- TFormBookPrint ----

TFormBookPrint::TFormBookPrint(TComponent* owner) : TFormSelectBasePages(owner) {
  SetCaption(TextOr(QStringLiteral("PrintTitle"), QStringLiteral("Print pages")));
  VirtualTree->IncludePages = true;
  VirtualTree->CheckRootAndBooks = true;
  VirtualTree->CheckSections = true;
  VirtualTree->CheckPages = true;
  VirtualTree->CheckPreselected = true;
  // Checking and releasing the mouse are handled apart: the first only notes that something
  // changed, the second recounts. A click that changes many nodes thus leads to one count.
  Tree()->OnChecked = [this](TVirtualStringTree*, PVirtualNode) { VirtualTreeChecked(); };
  Tree()->OnNodeMouseUp = [this](TVirtualStringTree*) { VirtualTreeTreeViewMouseUp(); };

  // Places a new control on this form. The caption is applied only to types derived from
  // TWidgetControl; for others that branch isn't compiled and the argument is dropped.
  auto make = [this]<typename T>(T* control, const QString& caption) {
    control->SetParent(this);
    if constexpr (std::is_base_of_v<TWidgetControl, T>) control->SetCaption(caption);
    return control;
  };
  BtnPrint = make(new TButton(this), TextOr(QStringLiteral("DialogPrint"), QStringLiteral("Print")));
  BtnExit = make(new TButton(this), TextOr(QStringLiteral("DialogExit"), QStringLiteral("Exit")));
  CheckPageNum = make(new TCheckBox(this), TextOr(QStringLiteral("PrintPageNum"), QStringLiteral("Number the pages from")));
  EditPageNum = make(new TEdit(this), QString());
  UpDnPageNum = make(new TUpDown(this), QString());
  UpDnPageNum->Min = 0;
  UpDnPageNum->Max = 32000;
  UpDnPageNum->Thousands = false;
  UpDnPageNum->SetAssociate(EditPageNum);
  EditPageNum->SetText(QStringLiteral("0"));
  BtnCalcPageNum = make(new TButton(this), QStringLiteral("#"));
  BtnCalcPageNum->SetHint(
      TextOr(QStringLiteral("PrintCalcPageNum"), QStringLiteral("Calculate the number of the first page selected")));
  CheckEnumPages = make(new TCheckBox(this), TextOr(QStringLiteral("PrintEnumPages"),
                                                    QStringLiteral("Maintain the numbering although the page is not to be printed")));
  CheckBackground = make(new TCheckBox(this), TextOr(QStringLiteral("PrintBackground"), QStringLiteral("Print page background")));
  CheckDescription = make(new TCheckBox(this), TextOr(QStringLiteral("PrintDescription"), QStringLiteral("Print footer")));
  EditDescrip1 = make(new TEdit(this), QString());
  EditDescrip2 = make(new TEdit(this), QString());
  CheckNoteBox = make(new TCheckBox(this), TextOr(QStringLiteral("PrintNoteBox"),
                                                  QStringLiteral("Print a table for notes in the free space on the page")));
  // Hidden, yet still loaded from the options and read back by BtnPrintClick, so the stored value
  // passes through unchanged.
  CheckNoteBox->SetVisible(false);
  LabelMarginX = make(new TLabel(this), TextOr(QStringLiteral("PrintMarginX"), QStringLiteral("Right margin (mm)")));
  EditMarginX = make(new TEdit(this), QString());
  LabelMarginY = make(new TLabel(this), TextOr(QStringLiteral("PrintMarginY"), QStringLiteral("Top margin (mm)")));
  EditMarginY = make(new TEdit(this), QString());

  const TBookPrintOptions& o = BookPrintOptions();
  CheckPageNum->SetChecked(o.PageNumbers);
  CheckEnumPages->SetChecked(o.KeepNumbering);
  CheckBackground->SetChecked(o.Background);
  CheckDescription->SetChecked(o.Footer);
  CheckNoteBox->SetChecked(o.NoteBox);
  EditMarginX->SetText(MarginText(o.MarginX));
  EditMarginY->SetText(MarginText(o.MarginY));

  // Attached after the initial values are set, so that filling the controls doesn't look like
  // typing.
  CheckPageNum->OnClick = [this](TWinControl*) { CheckPageNumClick(); };
  CheckDescription->OnClick = [this](TWinControl*) { CheckDescriptionClick(); };
  EditPageNum->OnChange = [this](TWinControl*) { EditPageNumChange(); };
  BtnCalcPageNum->OnClick = [this](TWinControl*) { BtnCalcPageNumClick(); };
  BtnExit->OnClick = [this](TWinControl*) { BtnExitClick(); };
  BtnExit->Cancel = true;
  BtnPrint->OnClick = [this](TWinControl*) { BtnPrintClick(); };
  OnShow = [this](TCustomForm*) { FormShow(); };
  // The default way to run the printing form. It is a replaceable function, so a caller can drive
  // the form without a modal loop.
  RunPrinting = [](TFormBookPrinting& printing) { return printing.ShowModal(); };

  SetClientWidth(706);
  SetClientHeight(541);
  // Comes last, when all the controls that LayoutControls places exist.
  ControlsMade();
}

TFormBookPrint::~TFormBookPrint() = default;

// Stacks the options in a column 12 pixels right of the tree, with y carrying the running height.
// Positions derive from x: the number edit starts at x + 204 and is 60 wide, so the up-down at x +
// 264 touches its right edge. A wider edit means moving the up-down and the "#" button too.
void TFormBookPrint::LayoutControls() {
  const int x = std::min(FTreeWidth, ClientWidth()) + 12;
  BtnPrint->SetBounds(x, 6, 90, 24);
  BtnExit->SetBounds(x + 96, 6, 90, 24);
  int y = 44;
  CheckPageNum->SetBounds(x, y, 200, 20);
  EditPageNum->SetBounds(x + 204, y, 60, 21);
  UpDnPageNum->SetBounds(x + 264, y, 17, 21);
  BtnCalcPageNum->SetBounds(x + 286, y, 23, 21);
  y += 28;
  CheckEnumPages->SetBounds(x, y, 380, 20);
  y += 28;
  CheckBackground->SetBounds(x, y, 380, 20);
  y += 28;
  CheckDescription->SetBounds(x, y, 380, 20);
  y += 24;
  EditDescrip1->SetBounds(x + 16, y, 360, 21);
  y += 26;
  EditDescrip2->SetBounds(x + 16, y, 360, 21);
  y += 30;
  CheckNoteBox->SetBounds(x, y, 380, 20);
  y += 28;
  LabelMarginX->SetBounds(x, y + 2, 200, 18);
  EditMarginX->SetBounds(x + 204, y, 60, 21);
  y += 28;
  LabelMarginY->SetBounds(x, y + 2, 200, 18);
  EditMarginY->SetBounds(x + 204, y, 60, 21);
}

void TFormBookPrint::SetFooter1(const QString& text) { EditDescrip1->SetText(text); }
void TFormBookPrint::SetFooter2(const QString& text) { EditDescrip2->SetText(text); }
QString TFormBookPrint::GetFooter1() const { return EditDescrip1->Text(); }
QString TFormBookPrint::GetFooter2() const { return EditDescrip2->Text(); }

// Builds the tree first, because the first number depends on which pages are checked. The two
// flags are cleared at the end so that checks and text changes made here don't pass for the user's
// own.
void TFormBookPrint::FormShow() {
  FUpdating = true;
  VirtualTree->BuildTree(false, false);
  CheckPageNumClick();
  CheckDescriptionClick();
  FUpdating = false;
  CalcFirstNumber();
  FNumberTyped = false;
  FCheckChanged = false;
}

void TFormBookPrint::CheckPageNumClick() {
  EditPageNum->SetEnabled(CheckPageNum->Checked());
  UpDnPageNum->SetEnabled(CheckPageNum->Checked());
}

// While the check box itself is disabled, the footer edits are left as they are.
void TFormBookPrint::CheckDescriptionClick() {
  if (!CheckDescription->Enabled()) return;
  EditDescrip1->SetEnabled(CheckDescription->Checked());
  EditDescrip2->SetEnabled(CheckDescription->Checked());
}

// Marks the number as the user's own, which stops automatic recounts. Changes made by the form
// itself happen under FUpdating and don't count.
void TFormBookPrint::EditPageNumChange() {
  if (!FUpdating) FNumberTyped = true;
}

void TFormBookPrint::VirtualTreeChecked() { FCheckChanged = true; }

// Recounts after a click that changed a check, unless the user typed a number. The change flag is
// cleared in either case, so a later click elsewhere in the tree doesn't recount.
void TFormBookPrint::VirtualTreeTreeViewMouseUp() {
  if (FCheckChanged && !FNumberTyped && !FUpdating) CalcFirstNumber();
  FCheckChanged = false;
}

// Gives up a typed number, and with it lets later checks update the number again.
void TFormBookPrint::BtnCalcPageNumClick() {
  FNumberTyped = false;
  CalcFirstNumber();
}

void TFormBookPrint::BtnExitClick() { Close(); }

// Sets the first number to the position of the first checked page among all pages of the tree,
// starting at 1. If the first two pages are unchecked and the third is checked, the result is 3.
// With no page checked the number stays as it was.
void TFormBookPrint::CalcFirstNumber() {
  const bool wasUpdating = FUpdating;
  FUpdating = true;
  TVirtualStringTree* tree = Tree();
  int count = 0;
  for (PVirtualNode n = tree->GetFirst(); n != nullptr; n = tree->GetNext(n)) {
    const TBasicNodeData* data = GetNodeData(n);
    if (data == nullptr || data->NodeType != ntPage) continue;
    ++count;
    if (tree->CheckState(n) == TCheckState::csCheckedNormal) {
      UpDnPageNum->SetPosition(count);
      break;
    }
  }
  // Restores the earlier value instead of false, so a call made during another update doesn't lift
  // that update's guard early.
  FUpdating = wasUpdating;
}

// Names the print job. When more than one child of the node's parent is at least partly checked,
// the parent's text describes the job better; with a single one, the node's own text is used. The
// node's text also serves when there is no parent or the parent's text is empty.
QString TFormBookPrint::MakeTitle(PVirtualNode node) const {
  TVirtualStringTree* tree = Tree();
  QString title;
  if (PVirtualNode parent = tree->GetParent(node)) {
    int checked = 0;
    for (PVirtualNode c = tree->GetFirstChild(parent); c != nullptr; c = tree->GetNextSibling(c))
      if (tree->CheckState(c) != TCheckState::csUncheckedNormal) ++checked;
    if (checked > 1) title = tree->GetText(parent);
  }
  if (title.isEmpty()) title = tree->GetText(node);
  return title;
}

// Walks the tree in order and gives each checked page its number. Starting at 5 with pages A and C
// checked and B between them unchecked, the result is A 5, C 7 when the numbering is kept, and A
// 5, C 6 when it isn't. Nodes that aren't pages never use up a number.
std::vector<TPrintPageEntry> TFormBookPrint::CollectPages(int firstNumber, bool keepNumbering) const {
  std::vector<TPrintPageEntry> pages;
  TVirtualStringTree* tree = Tree();
  int number = firstNumber;
  for (PVirtualNode n = tree->GetFirst(); n != nullptr; n = tree->GetNext(n)) {
    const TBasicNodeData* data = GetNodeData(n);
    if (data == nullptr || data->NodeType != ntPage) continue;
    if (tree->CheckState(n) == TCheckState::csCheckedNormal) pages.push_back({data->Code, number++});
    else if (keepNumbering) ++number;
  }
  return pages;
}

// Checks the input, stores the options, then hands everything to the printing form. Both early
// returns come before the options are touched, so a refused print changes nothing.
void TFormBookPrint::BtnPrintClick() {
  double marginX = 0;
  double marginY = 0;
  // Margins that are no numbers, or less than nothing, are refused; the form stays open.
  if (!TryStrToFloat(EditMarginX->Text().trimmed(), marginX) || !TryStrToFloat(EditMarginY->Text().trimmed(), marginY) ||
      marginX < 0 || marginY < 0) {
    ShowMessageBox(GetLanguageText(QStringLiteral("PrintMarginError")), GetLanguageText(QStringLiteral("DialogError")),
                   MB_OK | MB_ICONERROR);
    return;
  }
  TVirtualStringTree* tree = Tree();
  PVirtualNode first = nullptr;
  // Sections and books can be checked too, so the search goes on until it meets a page.
  for (PVirtualNode n = tree->GetFirstChecked(); n != nullptr && first == nullptr; n = tree->GetNextChecked(n)) {
    const TBasicNodeData* data = GetNodeData(n);
    if (data != nullptr && data->NodeType == ntPage) first = n;
  }
  // Nothing to print; the form stays open.
  if (first == nullptr) return;

  TBookPrintOptions& o = BookPrintOptions();
  o.PageNumbers = CheckPageNum->Checked();
  o.KeepNumbering = CheckEnumPages->Checked();
  o.Background = CheckBackground->Checked();
  o.Footer = CheckDescription->Checked();
  o.NoteBox = CheckNoteBox->Checked();
  o.MarginX = static_cast<float>(marginX);
  o.MarginY = static_cast<float>(marginY);

  auto printing = std::make_unique<TFormBookPrinting>(this);
  // The numbers are worked out even when page numbers are off; PageNumbers below tells the
  // printing form whether to use them.
  printing->Pages = CollectPages(UpDnPageNum->Position(), o.KeepNumbering);
  printing->Title = MakeTitle(first);
  printing->Background = o.Background;
  printing->Footer = o.Footer;
  printing->NoteBox = o.NoteBox;
  printing->MarginX = o.MarginX;
  printing->MarginY = o.MarginY;
  printing->PageNumbers = o.PageNumbers;
  printing->Footer1 = GetFooter1();
  printing->Footer2 = GetFooter2();
  RunPrinting(*printing);
  // The outcome of the run isn't examined: this form ends with mrOk after a cancelled run too, and
  // RunBookPrint then keeps the footer texts.
  SetModalResult(mrOk);
}

void RunBookPrint(TCustomForm* owner, TBookProject* project, int currentPage) {
  TFormBookPrint form(owner);
  // The preselection and the project must be set before ShowModal, because FormShow builds the
  // tree.
  form.VirtualTree->PreselectedType = ntPage;
  form.VirtualTree->PreselectedCode = currentPage;
  form.SetProject(project);
  form.SetFooter1(BookSettings().ImprDescrip1);
  form.SetFooter2(BookSettings().ImprDescrip2);
  // Leaving with Exit gives another result, and edits to the footer are then dropped.
  if (form.ShowModal() == mrOk) {
    BookSettings().ImprDescrip1 = form.GetFooter1();
    BookSettings().ImprDescrip2 = form.GetFooter2();
  }
}

// ---- TFormBookPrinting ----

TFormBookPrinting::TFormBookPrinting(TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("Printing..."));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientWidth(394);
  SetClientHeight(141);
  GroupBox = new TGroupBox(this);
  GroupBox->SetParent(this);
  GroupBox->SetBounds(8, 8, 378, 84);
  LabelPercent = new TLabel(this);
  LabelPercent->SetParent(GroupBox);
  LabelPercent->SetBounds(300, 18, 66, 18);
  LabelPercent->SetCaption(QStringLiteral("0%"));
  ProgressBar = new TProgressBar(this);
  ProgressBar->SetParent(GroupBox);
  ProgressBar->SetBounds(12, 42, 354, 20);
  BtnCancel = new TButton(this);
  BtnCancel->SetParent(this);
  BtnCancel->SetBounds(160, 104, 75, 25);
  BtnCancel->SetCaption(QStringLiteral("Cancel"));
  BtnCancel->Cancel = true;
  BtnCancel->OnClick = [this](TWinControl*) { BtnCancelClick(); };
  OnShow = [this](TCustomForm*) { FormShow(); };
  // Has to follow the last SetBounds, since it works on the positions already given.
  if (ApplicationHost().RightToLeftReading()) MirrorControls(this);
}

TFormBookPrinting::~TFormBookPrinting() = default;

// Posted, not called: printing starts only once the message loop runs, so the window can appear
// first and PrintPages can end the modal run with SetModalResult.
void TFormBookPrinting::FormShow() { PostMessageW(Handle(), WM_COMMAND, kStartPrinting, 0); }

// Only raises the flag. The page being printed is finished, and the loop in PrintPages stops
// before the next one.
void TFormBookPrinting::BtnCancelClick() { Cancelled = true; }

void TFormBookPrinting::WndProc(TMessage& message) {
  if (message.Msg == WM_COMMAND && message.WParam == kStartPrinting) {
    PrintPages();
    return;
  }
  TForm::WndProc(message);
}

// Prints the list from start to end and closes the form with the result. Fonts are set up before
// the view and released after it, on the error path as well, because the exceptions expected here
// are caught before the cleanup.
void TFormBookPrinting::PrintPages() {
  // Reports the error and also marks the run as cancelled, so that a failed job is aborted and the
  // form returns mrCancel.
  const auto showError = [this](const QString& text) {
    ShowMessageBox(text, QStringLiteral("Error"), MB_OK | MB_ICONERROR);
    Cancelled = true;
  };
  if (!Pages.empty()) {
    // The book's private fonts are shared by every device; they are loaded for the run when the skin has
    // not loaded them, and dropped again after it.
    const bool loadFonts = PrivateFonts() == nullptr;
    if (loadFonts) LoadPrivateFonts();
    std::unique_ptr<TStringList> fonts = CreateTempFontList();
    // Declared outside the try block so that the cleanup below can still reach it after an
    // exception.
    std::unique_ptr<TLstContent> view;
    try {
      view = std::make_unique<TLstContent>(nullptr);
      view->SetPagina(std::make_unique<TPagina>());
      view->SetBookPageSize(BookSettings().PageViewWidth, BookSettings().PageViewHeight);
      view->SetParent(this);
      TPrintDocData data;
      data.Title = Title;
      data.Description1 = Footer1;
      data.Description2 = Footer2;
      data.PageLabel = GetLanguageText(QStringLiteral("PrintPageText"));
      data.PrintDescription = Footer;
      data.NoteBox = NoteBox;
      data.NumberPages = PageNumbers;
      data.PrintBackground = Background;
      data.MarginX = MarginX;
      data.MarginY = MarginY;
      // A cancelled print dialog prints nothing and ends the form as cancelled.
      if (!view->BeginPrint(Handle(), data)) Cancelled = true;
      const int count = static_cast<int>(Pages.size());
      // Cancelled is tested before each page; if BeginPrint has already failed, no page is shown
      // at all.
      for (int i = 0; i < count && !Cancelled; ++i) {
        try {
          view->ShowPage(Pages[size_t(i)].PageCode, 0);
          view->PrintPage(Pages[size_t(i)].PageNumber);
          // The page is deactivated and its content cleared before the next is loaded, so that the
          // single view can be used for the whole list.
          view->Deactivate();
          view->ClearContent();
        } catch (const Exception& e) {
          showError(e.Message());
          break;
        } catch (const std::exception& e) {
          showError(QString::fromUtf8(e.what()));
          break;
        }
        // MulDiv rounds to the nearest whole number: three pages give 33, 67 and 100.
        const int progress = MulDiv(100, i + 1, count);
        ProgressBar->SetPosition(progress);
        LabelPercent->SetCaption(QString::number(progress) + u'%');
        // Receives the count of pages done, starting at 1. It runs before the next test of
        // Cancelled, so the callback can stop the run.
        if (OnPagePrinted) OnPagePrinted(i + 1);
        // Printing holds the interface thread, so a click on Cancel is delivered only here.
        // Without this call the flag couldn't change until the last page was out.
        Application()->ProcessMessages();
        Repaint();
      }
      if (Cancelled) view->AbortPrint();
      else view->EndPrint();
    } catch (const Exception& e) {
      showError(e.Message());
    } catch (const std::exception& e) {
      showError(QString::fromUtf8(e.what()));
    }
    if (view) view->AbortPrint();  // nothing when the job was ended above
    // The view goes before the fonts it may still be using.
    view.reset();
    FreeTempFontList(std::move(fonts));
    if (loadFonts) FreePrivateFonts();
  } else {
    Cancelled = true;
  }
  // An empty page list, a refused print dialog, an error and the Cancel button all end as
  // mrCancel; mrOk means each page was printed.
  SetModalResult(Cancelled ? mrCancel : mrOk);
}
