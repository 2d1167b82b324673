/*
 * Reads a table from a style-like text block and paints it as a grid of bordered text cells. The
 * table keeps the column widths and a list of rows, each row its height and a list of cells; no
 * cell stores a position. Painting walks rows and columns, adds up widths and heights to get each
 * rectangle, and hands it to the cell, which draws its border and then its paragraph. The column
 * count has to be set before the widths are read, because widths beyond it are dropped.
 */
#include "page/CtrlTable.h"

#include "common/CtrlFactory.h"
#include "common/SqlUtils.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// Sums of widths and heights are taken in 64 bits and held within the pixel range.
int ClampPixels(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

}  // namespace

// ---- Cell ------------------------------------------------------------------------------------------------

TCtrlTableCell::TCtrlTableCell() = default;
TCtrlTableCell::~TCtrlTableCell() = default;

QString TCtrlTableCell::GetClassName() const { return QStringLiteral("TCtrlTableCell"); }

// Spans below 1 are raised to 1, so a cell covers at least its own column and row.
void TCtrlTableCell::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Text") Text = DecodeTextValue(value);
  else if (key == u"ColSpan") ColSpan = std::max(1, ParseIntValue(value));
  else if (key == u"RowSpan") RowSpan = std::max(1, ParseIntValue(value));
  else if (key == u"HorzMerge") HorzMerge = ParseBoolValue(value);
  else if (key == u"VertMerge") VertMerge = ParseBoolValue(value);
  else if (key == u"AntiAlias") AntiAlias = ParseBoolValue(value);
  else if (key == u"Margins") Margins = ParseRectValue(value);
  else TBaseObject::ReadProperty(key, value);
}

// The paragraph is built on first use and then kept. Text and AntiAlias are copied into it only at
// that moment, so a later change to either field does not reach a paragraph that already exists.
TParagraph* TCtrlTableCell::GetParagraph() {
  if (!FParagraph) {
    FParagraph = std::make_unique<TParagraph>();
    FParagraph->SetAntiAlias(AntiAlias);
    FParagraph->SetText(Text);
  }
  return FParagraph.get();
}

void TCtrlTableCell::PaintCell(Gdiplus::Graphics* g, int x, int y, int w, int h) {
  if (g == nullptr) return;
  {
    Gdiplus::Pen pen(Gdiplus::Color(0xFF000000), 1.0f);
    // The right and bottom lines fall at x + w and y + h, where the next cell's left and top lines
    // start, so neighbours share one line.
    g->DrawRectangle(&pen, x, y, w, h);
  }
  // The width is set again on every paint because it depends on the spanned columns: w 100 with
  // side margins of 5 leaves 90 for the text.
  TParagraph* paragraph = GetParagraph();
  // The bottom margin takes no part: the text may run past the cell's bottom edge.
  paragraph->SetWidth(ClampPixels(int64_t(w) - Margins.Left - Margins.Right));
  paragraph->Draw(g, float(int64_t(x) + Margins.Left), float(int64_t(y) + Margins.Top));
}

// ---- Row -------------------------------------------------------------------------------------------------

TCtrlTableRow::TCtrlTableRow() : FCells(std::make_unique<TListObject>(32)) {
  FCells->SetName(QStringLiteral("TableCells"));
}

TCtrlTableRow::~TCtrlTableRow() = default;

QString TCtrlTableRow::GetClassName() const { return QStringLiteral("TCtrlTableRow"); }

void TCtrlTableRow::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Height") Height = ParseIntValue(value);
  else TBaseObject::ReadProperty(key, value);
}

void TCtrlTableRow::ReadChild(TStream* stream, const QString& className, const QString& name) {
  // The block's name is not checked: whichever list block comes is read into the cells.
  if (className == u"TListObject") FCells->ReadBlock(stream);
  else TBaseObject::ReadChild(stream, className, name);
}

TCtrlTableCell* TCtrlTableRow::Cell(int column) const {
  return dynamic_cast<TCtrlTableCell*>(FCells->GetItem(column));
}

// ---- Table -----------------------------------------------------------------------------------------------

TCtrlTable::TCtrlTable() : TCtrlElement(23), FRows(std::make_unique<TListObject>(32)) {
  FRows->SetName(QStringLiteral("TableRows"));
}

TCtrlTable::~TCtrlTable() = default;

QString TCtrlTable::GetClassName() const { return QStringLiteral("TCtrlTable"); }

void TCtrlTable::ReadProperty(const QString& key, const QString& value) {
  if (key == u"NumCols") {
    // A count no table has comes from damaged content: taking it would reserve gigabytes of widths and
    // paint billions of columns per row. The error ends the reading of the table's block instead.
    const int n = ParseIntValue(value);
    if (n > kMaxColumns) throw EConvertError(QStringLiteral("Too many table columns: %1").arg(value));
    SetNumCols(n);
  }
  else if (key == u"ColWidth") ReadColWidths(value);
  else TCtrlElement::ReadProperty(key, value);
}

void TCtrlTable::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TListObject") FRows->ReadBlock(stream);
  else TCtrlElement::ReadChild(stream, className, name);
}

void TCtrlTable::LoadFromQuery(TIBSQL& query) { SqlLoadObject(query, this, QStringLiteral("contenido")); }

// Keeps FWidths exactly FNumCols long, which the unchecked indexing in Paint relies on. Columns
// that remain keep their widths, and new ones start at 0.
void TCtrlTable::SetNumCols(int n) {
  n = std::max(0, n);
  if (n == FNumCols) return;
  FNumCols = n;
  FWidths.resize(size_t(n), 0);
}

int TCtrlTable::ColWidth(int column) const {
  return column >= 0 && column < FNumCols ? FWidths[size_t(column)] : 0;
}

void TCtrlTable::SetColWidth(int column, int width) {
  if (column >= 0 && column < FNumCols) FWidths[size_t(column)] = width;
}

void TCtrlTable::ReadColWidths(const QString& value) {
  // One damaged piece must not cost the whole table (and with it the page's table element): the piece's
  // column keeps its width and the next pieces go on filling theirs.
  qsizetype pos = 0;
  int column = 0;
  while (pos < value.size() && column < FNumCols) {
    QString piece;
    pos = SplitAtComma(value, pos, piece);
    int width = 0;
    // Pieces holding a dollar sign or an x are refused even when they convert, so only decimal
    // widths are taken. With three columns, "40,abc,60" sets the first and third and leaves the
    // second as it was.
    if (TryStrToInt(piece, width) && !piece.contains(u'$') && !piece.contains(u'x', Qt::CaseInsensitive))
      FWidths[size_t(column)] = width;
    ++column;
  }
}

TSize TCtrlTable::GetTableSize() const {
  int64_t width = 0;
  for (int32_t w : FWidths) width += w;
  int64_t height = 0;
  for (int i = 0; i < FRows->Count(); ++i)
    if (const TCtrlTableRow* row = Row(i)) height += row->Height;
  return TSize{ClampPixels(width), ClampPixels(height)};
}

TCtrlTableRow* TCtrlTable::Row(int index) const { return dynamic_cast<TCtrlTableRow*>(FRows->GetItem(index)); }

void TCtrlTable::Paint(Gdiplus::Graphics* g, int x0, int y0) {
  if (g == nullptr) return;
  const int rows = FRows->Count();
  int64_t y = y0;
  for (int i = 0; i < rows; ++i) {
    TCtrlTableRow* row = Row(i);
    // A list item that is not a row takes no height, here as in GetTableSize and in the row spans
    // below.
    if (row == nullptr) continue;
    int64_t x = x0;
    for (int j = 0; j < FNumCols; ++j) {
      TCtrlTableCell* cell = row->Cell(j);
      // Merged cells are recognised by their flags alone, not worked out from a neighbour's span.
      if (cell != nullptr && !cell->HorzMerge && !cell->VertMerge) {
        // A span that reaches past the last column or row is clipped to the grid.
        const int lastCol = int(std::min<int64_t>(int64_t(j) + cell->ColSpan, FNumCols));
        const int lastRow = int(std::min<int64_t>(int64_t(i) + cell->RowSpan, rows));
        int64_t w = 0;
        for (int c = j; c < lastCol; ++c) w += FWidths[size_t(c)];
        int64_t h = 0;
        for (int r = i; r < lastRow; ++r)
          if (const TCtrlTableRow* spanned = Row(r)) h += spanned->Height;
        cell->PaintCell(g, ClampPixels(x), ClampPixels(y), ClampPixels(w), ClampPixels(h));
      }
      // Advances by this one column even after a spanning or skipped cell, so later cells stay
      // aligned with their columns.
      x += FWidths[size_t(j)];
    }
    y += row->Height;
  }
}

namespace {

template <class T>
std::unique_ptr<TBaseObject> Make() {
  return std::make_unique<T>();
}

}  // namespace

// The names match what each GetClassName returns; change them together.
void RegisterTableClasses() {
  RegisterObjectClass(QStringLiteral("TCtrlTable"), &Make<TCtrlTable>);
  RegisterObjectClass(QStringLiteral("TCtrlTableRow"), &Make<TCtrlTableRow>);
  RegisterObjectClass(QStringLiteral("TCtrlTableCell"), &Make<TCtrlTableCell>);
}
