// Printing the book's dictionary: a form lists the words grouped by first letter (accents folded) in a
// tree with tri-state check boxes; the checked words print one after another, each a grey band with the
// word over a framed box with its definition (rich paragraph text), over as many sheets as they need, with
// page numbers at the foot once more than one sheet was printed. A definition taller than what is left of
// a sheet goes on over the next sheets, split between its lines, each piece in its own frame.
//
// It prints on the printer directly (print dialog, context, the drawing layer), in units of 1/96 inch.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vtrees/VirtualTrees.h"
#include "platform/win32/Gdi.h"

#include <memory>

class TButton;
class TConnection;
class TCtrlText;
class TTextFont;

namespace Gdiplus {
class Graphics;
}

class TFormPrintDictionary : public TForm {
 public:
  explicit TFormPrintDictionary(TComponent* owner);
  ~TFormPrintDictionary() override;

  void FormShow();
  // The words of the dictionary into the tree under their letters.
  void LoadWords();
  // The letter's node under the root (Á and á as A, and so on for the five vowels, upper case), made
  // at the end when there is none yet.
  PVirtualNode LetterNode(QChar letter);
  void BtnPrintClick();

  bool BeginPrint();
  void StartPage();
  void EndPage();
  void EndPrint();
  void PrintFooter(int number);

  TConnection* Connection = nullptr;  // not owned; set by the caller
  TVirtualStringTree* TreeView = nullptr;
  PVirtualNode Root = nullptr;
  TButton* BtnPrint = nullptr;
  TButton* BtnExit = nullptr;

  // The text area of the sheet being printed, and the height used on it, in 1/96 inch.
  float PageLeft = 0;
  float PageTop = 0;
  float PageWidth = 0;
  float PageHeight = 0;
  int Y = 0;

 protected:
  void Resize() override;

 private:
  void PrintEntry(const QString& word, TCtrlText* text, TTextFont* wordFont, int& pageNumber);
  void NextSheet(int& pageNumber);

  HDC FPrinterDC = nullptr;
  HANDLE FPrinter = nullptr;
  std::unique_ptr<Gdiplus::Graphics> FGraphics;
  bool FPageOpen = false;
};

// The book window's print command while the dictionary panel is shown.
void RunDictionaryPrint(TCustomForm* owner, TConnection* connection);
