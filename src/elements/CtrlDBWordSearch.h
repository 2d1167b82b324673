// TCtrlDBWordSearch (type 28): a grid of letters in which the reader finds the listed words by dragging
// from a word's first letter to its last along a row, a column or a diagonal; a found word keeps a rounded
// band. The grid reads left to right (downwards in a column) whichever way the drag ran, so a word hidden
// backwards is found only with Reverse. It adds nothing to a score and takes no stored answer.
//
// A Text shorter than Rows x Cols leaves the missing cells blank, and no word runs through a blank cell.
// Points are pixels relative to the element's top left corner.
#pragma once

#include "elements/CtrlDBTestObj.h"
#include "platform/rtl/Strings.h"

#include <QString>

#include <memory>

namespace Gdiplus {
class Pen;
class SolidBrush;
class StringFormat;
}  // namespace Gdiplus

// One found word (or the drag under way, unnamed): its band from (X1, Y1) to (X2, Y2). Never stored.
class TWordSelected : public TBaseObject {
 public:
  int32_t X1 = 0;
  int32_t Y1 = 0;
  int32_t X2 = 0;
  int32_t Y2 = 0;
};

class TCtrlDBWordSearch : public TCtrlDBTestObj {
 public:
  TCtrlDBWordSearch();
  ~TCtrlDBWordSearch() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  // Through the setters: sizes out of range are ignored.
  void ReadProperty(const QString& key, const QString& value) override;
  // Any "TStringsObject" block is the word list.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;

  // True when the list holds the word (any letter case), or, with Reverse, the word backwards.
  bool IsListedWord(const QString& word) const;
  // Edit mode: a band on every place where a listed word stands in the grid.
  void SelectAllWords();
  // From the cell on, row by row: the first cell where the word starts, and its last cell.
  bool FindNextWord(const QString& word, int& row, int& col, int& endRow, int& endCol) const;
  bool MatchWordAt(const QString& word, int row, int col, int stepCol, int stepRow, int& endRow, int& endCol) const;

  int GetRows() const { return FRows; }
  // Above 3, and not the current value.
  void SetRows(int value);
  int GetCols() const { return FCols; }
  void SetCols(int value);
  int GetSpacing() const { return FSpacing; }
  void SetSpacing(int value);  // 0 and more
  int GetCellSize() const { return FCellSize; }
  void SetCellSize(int value);  // above 7
  bool GetReverse() const { return FReverse; }
  void SetReverse(bool value) { FReverse = value; }
  const QString& GetText() const { return FText; }
  void SetText(const QString& text);
  TStrings& GetWords() { return FWords; }
  // Copies the words and forgets the found ones.
  void SetWords(const TStrings& words);
  TListObject& GetSelections() { return *FSelections; }
  // The distance from a cell to the next.
  int Pitch() const { return FCellSize + FSpacing - 1; }
  // The letter of the cell; a blank for a cell the text does not reach.
  QChar Letter(int row, int col) const;
  bool HasLetter(int row, int col) const;

 private:
  TPoint CellCentre(int row, int col) const;
  // Names the band after the word and runs it from the centre of one cell to the other's.
  void PlaceBand(TWordSelected* band, const QString& word, int row1, int col1, int row2, int col2) const;
  void UpdateTools();

  int32_t FRows = 8;
  int32_t FCols = 8;
  int32_t FSpacing = 2;
  int32_t FCellSize = 21;
  bool FReverse = false;
  bool FTransparent = false;
  bool FAntiAlias = true;
  TColor FBorderColor = clBlack;
  TColor FSelectBorder = 0x8000;
  TColor FSelectColor = 0x80FF80;
  int32_t FSelectAlpha = 128;
  QString FText;
  TStringList FWords;
  std::unique_ptr<Gdiplus::Pen> FOutlinePen;
  std::unique_ptr<Gdiplus::Pen> FBandPen;
  std::unique_ptr<Gdiplus::SolidBrush> FBandBrush;
  std::unique_ptr<Gdiplus::StringFormat> FFormat;
  TWordSelected* FCurrent = nullptr;  // in FSelections
  std::unique_ptr<TListObject> FSelections;
};
