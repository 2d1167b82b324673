// The grid behind a page's table element: columns of fixed widths, rows of fixed heights, and cells of rich
// paragraph text with a thin black border, column and row spans and margins. The table element owns one,
// reads it once from its element's content and paints it at its own position; this system never writes
// tables back.
//
// Stored form (project text): a "TCtrlTable" block with "NumCols" and then "ColWidth" (widths separated
// by ","), holding a "TListObject" block of "TCtrlTableRow" blocks ("Height"), each holding a
// "TListObject" block of "TCtrlTableCell" blocks ("Text", "ColSpan", "RowSpan", "HorzMerge",
// "VertMerge", "AntiAlias", "Margins"). Cells are in column order; a row may hold fewer cells than columns.
//
// Ownership: the table owns its rows, rows their cells, cells their paragraphs.
#pragma once

#include "common/ListObject.h"
#include "page/CtrlElement.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <memory>
#include <vector>

class TIBSQL;
class TParagraph;

namespace Gdiplus {
class Graphics;
}

class TCtrlTableCell : public TBaseObject {
 public:
  TCtrlTableCell();
  ~TCtrlTableCell() override;

  QString GetClassName() const override;
  // "ColSpan" and "RowSpan" below 1 are stored as 1.
  void ReadProperty(const QString& key, const QString& value) override;

  // The cell's paragraph, made on first use with the cell's Text and AntiAlias (and kept with them).
  TParagraph* GetParagraph();
  // The border (x, y, w, h) in a 1-pixel black pen, and the text wrapped inside the left and right margins
  // from the top-left margin on.
  void PaintCell(Gdiplus::Graphics* g, int x, int y, int w, int h);

  QString Text;
  int32_t ColSpan = 1;
  int32_t RowSpan = 1;
  // A merged cell is covered by a spanning neighbour and is not drawn.
  bool HorzMerge = false;
  bool VertMerge = false;
  bool AntiAlias = true;
  TRect Margins{0, 0, 0, 0};

 private:
  std::unique_ptr<TParagraph> FParagraph;
};

class TCtrlTableRow : public TBaseObject {
 public:
  TCtrlTableRow();
  ~TCtrlTableRow() override;

  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TListObject" block is read into the cells; other blocks are skipped.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;

  TListObject* TableCells() const { return FCells.get(); }
  // The cell of the column, or null when the row has fewer cells.
  TCtrlTableCell* Cell(int column) const;

  int32_t Height = 18;

 private:
  std::unique_ptr<TListObject> FCells;
};

class TCtrlTable : public TCtrlElement {
 public:
  // The most columns a stored table may have; a larger "NumCols" is an error.
  static constexpr int kMaxColumns = 4096;

  // Element type 23, no rows, no columns.
  TCtrlTable();
  ~TCtrlTable() override;

  QString GetClassName() const override;
  // "NumCols", then "ColWidth"; other keys to the object ("Name"). A "NumCols" above kMaxColumns raises
  // EConvertError.
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TListObject" block is read into the rows; other blocks are skipped.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;

  // Reads the table from the blob column "contenido" of the query's current row. A blob without a table
  // block leaves the table empty.
  virtual void LoadFromQuery(TIBSQL& query);
  // Draws the table with its top-left corner at (x, y).
  virtual void Paint(Gdiplus::Graphics* g, int x, int y);

  // Resizes the width array to n entries (negative counts as 0), keeping the existing ones; new columns
  // are 0 wide.
  void SetNumCols(int n);
  int NumCols() const { return FNumCols; }
  int ColWidth(int column) const;
  void SetColWidth(int column, int width);
  // The widths from a "ColWidth" value: pieces separated by "," fill the columns from the first one until
  // the text or the columns are used up. A piece that is not a decimal integer leaves its column as it was.
  void ReadColWidths(const QString& value);
  // The sum of the column widths and the sum of the row heights.
  TSize GetTableSize() const;

  TListObject* TableRows() const { return FRows.get(); }
  TCtrlTableRow* Row(int index) const;
  int RowCount() const { return FRows->Count(); }

 private:
  std::unique_ptr<TListObject> FRows;
  int32_t FNumCols = 0;
  std::vector<int32_t> FWidths;
};

// Registers the table classes in the class-name factory (the rows and cells are made by class name while a
// table is read).
void RegisterTableClasses();
