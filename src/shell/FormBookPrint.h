// Printing pages of the book: TFormBookPrint lets the reader tick the pages in the book tree and choose
// the numbering, the background, a two-line footer and the margins; TFormBookPrinting then prints the
// chosen pages one by one through the page view, with a progress bar and a cancel button. The options are
// kept until the program ends (BookPrintOptions).
#pragma once

#include "page/LstContent.h"
#include "shell/FormSelectPages.h"

#include <vector>

class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TProgressBar;
class TUpDown;

// The options of the last print, for the next one.
struct TBookPrintOptions {
  bool PageNumbers = true;
  bool KeepNumbering = true;
  bool Background = false;
  bool Footer = true;
  bool NoteBox = false;
  float MarginX = 28.0f;
  float MarginY = 15.0f;
};
TBookPrintOptions& BookPrintOptions();

// A page to print and the number its footer shows.
struct TPrintPageEntry {
  int32_t PageCode = 0;
  int32_t PageNumber = 0;
};

class TFormBookPrinting;

class TFormBookPrint : public TFormSelectBasePages {
 public:
  explicit TFormBookPrint(TComponent* owner);
  ~TFormBookPrint() override;

  void SetFooter1(const QString& text);
  void SetFooter2(const QString& text);
  QString GetFooter1() const;
  QString GetFooter2() const;

  // The handlers, as the controls call them.
  void FormShow();
  void CheckPageNumClick();
  void CheckDescriptionClick();
  void EditPageNumChange();
  void VirtualTreeChecked();
  void VirtualTreeTreeViewMouseUp();
  void BtnCalcPageNumClick();
  void BtnExitClick();
  void BtnPrintClick();

  // Sets the first number to the position of the first checked page among all pages (from 1).
  void CalcFirstNumber();
  // The title of the print job: the parent's caption when more than one of its children is checked,
  // else (or when that is empty) the node's own.
  QString MakeTitle(PVirtualNode node) const;
  // The pages BtnPrintClick would print, with their numbers.
  std::vector<TPrintPageEntry> CollectPages(int firstNumber, bool keepNumbering) const;

  // Runs the printing form once it is made and filled (the tests put a recorder here); the default shows
  // it modally.
  std::function<int(TFormBookPrinting& printing)> RunPrinting;

  TCheckBox* CheckPageNum = nullptr;
  TEdit* EditPageNum = nullptr;
  TUpDown* UpDnPageNum = nullptr;
  TButton* BtnCalcPageNum = nullptr;
  TCheckBox* CheckEnumPages = nullptr;
  TCheckBox* CheckBackground = nullptr;
  TCheckBox* CheckDescription = nullptr;
  TEdit* EditDescrip1 = nullptr;
  TEdit* EditDescrip2 = nullptr;
  TCheckBox* CheckNoteBox = nullptr;
  TLabel* LabelMarginX = nullptr;
  TEdit* EditMarginX = nullptr;
  TLabel* LabelMarginY = nullptr;
  TEdit* EditMarginY = nullptr;
  TButton* BtnPrint = nullptr;
  TButton* BtnExit = nullptr;

  bool NumberTyped() const { return FNumberTyped; }

 protected:
  void LayoutControls() override;

 private:
  bool FNumberTyped = false;
  bool FCheckChanged = false;
  bool FUpdating = false;
};

class TFormBookPrinting : public TForm {
 public:
  explicit TFormBookPrinting(TComponent* owner);
  ~TFormBookPrinting() override;

  void FormShow();
  void BtnCancelClick();
  // Prints the table's pages; ends the form with mrCancel when cancelled (or when the print dialog was
  // cancelled), else mrOk.
  void PrintPages();
  void WndProc(TMessage& message) override;

  std::vector<TPrintPageEntry> Pages;
  QString Title;
  QString Footer1;
  QString Footer2;
  bool Footer = false;
  bool Background = false;
  bool PageNumbers = false;
  bool NoteBox = false;
  float MarginX = 28.0f;
  float MarginY = 15.0f;
  bool Cancelled = false;
  // Runs after each page is printed (the tests cancel from here).
  std::function<void(int done)> OnPagePrinted;

  TGroupBox* GroupBox = nullptr;
  TLabel* LabelPercent = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TButton* BtnCancel = nullptr;
};

// The book window's print command for page printing: the form over the project, the current page checked,
// the footer lines of the settings; on OK the footer lines go back into the settings.
void RunBookPrint(TCustomForm* owner, TBookProject* project, int currentPage);
