/*
 * Shows a grid of letters in which words are marked by dragging a band across them. The letters
 * lie row by row in one string, and band coordinates are relative to the element's top-left
 * corner. FSelections owns the bands, including the one being dragged, to which FCurrent points
 * from MouseDown until MouseUp keeps or removes it. In edit mode Attach searches the grid itself
 * and marks every listed word it finds. Paint draws the cells first and the bands over them.
 */
#include "elements/CtrlDBWordSearch.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "common/TextFont.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Gdiplus;

namespace {

constexpr double kPi = 3.14159265358979323846;

int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

TCtrlDBWordSearch::TCtrlDBWordSearch()
    : TCtrlDBTestObj(28), FFormat(std::make_unique<StringFormat>()), FSelections(std::make_unique<TListObject>()) {
  FFormat->SetAlignment(StringAlignmentCenter);
  FFormat->SetLineAlignment(StringAlignmentCenter);
  // One random capital for each cell, so the grid is full until a text is set.
  for (int i = 0; i < FRows * FCols; ++i) FText += QChar(u'A' + std::rand() % 26);
  FFont->SetSize(14);
  FFont->SetBold(true);
  UpdateTools();
}

TCtrlDBWordSearch::~TCtrlDBWordSearch() = default;

QString TCtrlDBWordSearch::GetClassName() const { return QStringLiteral("TCtrlDBWordSearch"); }

// The pens and the brush hold copies of the colours, so this must run after a colour or the alpha
// changes.
void TCtrlDBWordSearch::UpdateTools() {
  FOutlinePen = std::make_unique<Pen>(Color(ColorToArgb(FBorderColor, 255)), 1.0f);
  FBandPen = std::make_unique<Pen>(Color(ColorToArgb(FSelectBorder, 255)), 1.0f);
  FBandBrush = std::make_unique<SolidBrush>(Color(ColorToArgb(FSelectColor, FSelectAlpha)));
}

void TCtrlDBWordSearch::SetRows(int value) {
  // The smallest grid has 4 rows; lower values are ignored and the old count stays. The text is
  // not resized, and cells beyond its end simply have no letter.
  if (value <= 3 || value == FRows) return;
  FRows = value;
  SetChanged(true);
}

void TCtrlDBWordSearch::SetCols(int value) {
  if (value <= 3 || value == FCols) return;
  // The column count is also the row stride in the text, so a new value moves letters to other
  // cells.
  FCols = value;
  SetChanged(true);
}

void TCtrlDBWordSearch::SetSpacing(int value) {
  if (value >= 0) FSpacing = value;
}

void TCtrlDBWordSearch::SetCellSize(int value) {
  // The minimum of 8 keeps the band caps in Paint, which are FCellSize - 5 wide, at 3 pixels or
  // more.
  if (value > 7) FCellSize = value;
}

void TCtrlDBWordSearch::SetText(const QString& text) {
  FText = text;
  SetChanged(true);
}

void TCtrlDBWordSearch::SetWords(const TStrings& words) {
  FWords.Assign(words);  // itself: only the found words go
  // The band being dragged is in the list that is about to be emptied, so the pointer must go too.
  FCurrent = nullptr;
  FSelections->Clear(true);
}

void TCtrlDBWordSearch::WriteProperties(TProjectStream* writer) {
  TCtrlDBTestObj::WriteProperties(writer);
  writer->WriteInteger(u"Rows", FRows);
  writer->WriteInteger(u"Cols", FCols);
  writer->WriteInteger(u"Spacing", FSpacing);
  writer->WriteInteger(u"CellSize", FCellSize);
  writer->WriteBool(u"Reverse", FReverse);
  writer->WriteBool(u"Transparent", FTransparent);
  writer->WriteBool(u"AntiAlias", FAntiAlias);
  writer->WriteColor(u"BorderColor", FBorderColor);
  writer->WriteColor(u"SelectBorder", FSelectBorder);
  writer->WriteColor(u"SelectColor", FSelectColor);
  writer->WriteInteger(u"SelectAlpha", FSelectAlpha);
  writer->WriteString(u"Text", FText);
  WriteStringsObject(writer, &FWords);
}

void TCtrlDBWordSearch::ReadProperty(const QString& key, const QString& value) {
  // The sizes go through the setters, so a stored value out of range leaves the current one in
  // place.
  if (key == u"Rows") SetRows(ParseIntValue(value));
  else if (key == u"Cols") SetCols(ParseIntValue(value));
  else if (key == u"Spacing") SetSpacing(ParseIntValue(value));
  else if (key == u"CellSize") SetCellSize(ParseIntValue(value));
  else if (key == u"Reverse") FReverse = ParseBoolValue(value);
  else if (key == u"Transparent") FTransparent = ParseBoolValue(value);
  else if (key == u"AntiAlias") FAntiAlias = ParseBoolValue(value);
  else if (key == u"BorderColor") {
    FBorderColor = ParseColorValue(value);
    UpdateTools();
  } else if (key == u"SelectBorder") {
    FSelectBorder = ParseColorValue(value);
    UpdateTools();
  } else if (key == u"SelectColor") {
    FSelectColor = ParseColorValue(value);
    UpdateTools();
  } else if (key == u"SelectAlpha") {
    FSelectAlpha = ParseIntValue(value);
    UpdateTools();
  } else if (key == u"Text") SetText(DecodeTextValue(value));
  else TCtrlDBTestObj::ReadProperty(key, value);
}

// The word list arrives as a child object instead of a property. SetWords also drops the bands
// that belonged to the old list.
void TCtrlDBWordSearch::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TStringsObject") {
    TStringList words;
    ReadStringsObject(stream, &words);
    SetWords(words);
  } else {
    TCtrlDBTestObj::ReadChild(stream, className, name);
  }
}

// The text may be shorter than the grid: with 10 columns and 25 letters, row 2 has letters in
// columns 0 to 4 only. The 64-bit index cannot overflow for large rows.
bool TCtrlDBWordSearch::HasLetter(int row, int col) const {
  const int64_t index = int64_t(row) * FCols + col;
  return row >= 0 && col >= 0 && row < FRows && col < FCols && index < FText.size();
}

QChar TCtrlDBWordSearch::Letter(int row, int col) const {
  return HasLetter(row, col) ? FText[qsizetype(row) * FCols + col] : QChar(u' ');
}

TPoint TCtrlDBWordSearch::CellCentre(int row, int col) const {
  return TPoint{col * Pitch() + FCellSize / 2, row * Pitch() + FCellSize / 2};
}

// The band's name is the word it marks; MouseUp compares these names to refuse a word that is
// already found.
void TCtrlDBWordSearch::PlaceBand(TWordSelected* band, const QString& word, int row1, int col1, int row2,
                                  int col2) const {
  band->SetName(word);
  const TPoint start = CellCentre(row1, col1);
  const TPoint end = CellCentre(row2, col2);
  band->X1 = start.X;
  band->Y1 = start.Y;
  band->X2 = end.X;
  band->Y2 = end.Y;
}

void TCtrlDBWordSearch::UpdateLayout(Graphics* g) {
  // Each cell adds its size less one, and the final 1 is the last border: 10 columns of size 20
  // without spacing give 19 * 10 + 1 = 191.
  SetWidth((FCellSize - 1) * FCols + (FCols - 1) * FSpacing + 1);
  SetHeight((FCellSize - 1) * FRows + (FRows - 1) * FSpacing + 1);
  TCtrlDBTestObj::UpdateLayout(g);
}

bool TCtrlDBWordSearch::Attach(TComponent* owner, TWinControl* host) {
  const bool attached = TCtrlDBTestObj::Attach(owner, host);
  if (IsEditMode()) SelectAllWords();
  return attached;
}

// The start snaps to the centre of the pressed cell while the end follows the pointer. With a
// pitch of 19 and a cell size of 20, an offset of 50 falls in column 2 and starts at 10 + 38 = 48.
bool TCtrlDBWordSearch::MouseDown(int x, int y) {
  auto selection = std::make_unique<TWordSelected>();
  const int p = Pitch();
  selection->X1 = FCellSize / 2 + p * ((x - FLeft) / p);
  selection->Y1 = FCellSize / 2 + p * ((y - FTop) / p);
  selection->X2 = x - FLeft;
  selection->Y2 = y - FTop;
  FCurrent = selection.get();
  FSelections->Add(std::move(selection));
  return true;
}

bool TCtrlDBWordSearch::MouseMove(int x, int y) {
  if (FCurrent == nullptr) return false;
  FCurrent->X2 = x - FLeft;
  FCurrent->Y2 = y - FTop;
  return true;
}

// Reads the letters between the pressed and the released cell and keeps the band only if they
// spell a listed word that is not yet marked. Otherwise the band is removed.
bool TCtrlDBWordSearch::MouseUp(int x, int y) {
  if (FCurrent == nullptr) return true;
  const int p = Pitch();
  int c2 = (x - FLeft) / p;
  int r2 = (y - FTop) / p;
  if (c2 >= 0 && c2 < FCols && r2 >= 0 && r2 < FRows) {
    // Dividing the snapped centre by the pitch gives the cell back: 48 / 19 = 2.
    int c1 = FCurrent->X1 / p;
    int r1 = FCurrent->Y1 / p;
    const int dx = c2 - c1;
    const int dy = r2 - r1;
    // Only rows, columns and exact diagonals count: 3 across and 3 up passes, 3 across and 2 up
    // does not.
    if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) {
      int sx = Sign(dx);
      int sy = Sign(dy);
      // Lines are read left to right, or downwards when vertical. A drag from column 5 to column 2
      // is turned into 2 to 5, so both drag directions give the same word and the duplicate test
      // works.
      if (sx < 0 || (sx == 0 && sy < 0)) {
        std::swap(c1, c2);
        std::swap(r1, r2);
        sx = -sx;
        sy = -sy;
      }
      QString word;
      bool whole = true;
      // The line is straight, so the unit steps are sure to reach the end cell; testing after the
      // append includes its letter.
      for (int c = c1, r = r1;; c += sx, r += sy) {
        // Letter returns a space for a cell without one, so this flag keeps such a space from
        // passing as part of a listed phrase.
        whole = whole && HasLetter(r, c);
        word += Letter(r, c);
        if (c == c2 && r == r2) break;
      }
      bool found = false;
      for (int i = FSelections->Count() - 1; i >= 0 && !found; --i) found = FSelections->GetItem(i)->Name() == word;
      if (whole && !found && IsListedWord(word)) {
        PlaceBand(FCurrent, word, r1, c1, r2, c2);
        // Clearing the pointer marks the band as kept; whatever is still current below gets
        // removed.
        FCurrent = nullptr;
      }
    }
  }
  if (FCurrent != nullptr) {
    FSelections->Remove(FCurrent, true);
    FCurrent = nullptr;
  }
  return true;
}

// MouseUp has already fixed the reading direction, so a word hidden backwards needs this second
// look: a grid reading TAC matches CAT only when FReverse is on.
bool TCtrlDBWordSearch::IsListedWord(const QString& word) const {
  if (FWords.IndexOf(word) >= 0) return true;
  if (!FReverse) return false;
  QString backwards(word);
  std::reverse(backwards.begin(), backwards.end());
  return FWords.IndexOf(backwards) >= 0;
}

// The end cell is written letter by letter and is meaningful only when the result is true. An
// empty word is refused, as it would match at every cell.
bool TCtrlDBWordSearch::MatchWordAt(const QString& word, int row, int col, int stepCol, int stepRow, int& endRow,
                                    int& endCol) const {
  if (word.isEmpty()) return false;
  for (qsizetype i = 0; i < word.size(); ++i) {
    if (!HasLetter(row, col) || Letter(row, col) != word[i]) return false;
    endRow = row;
    endCol = col;
    row += stepRow;
    col += stepCol;
  }
  return true;
}

// The search starts at row and col and leaves them on the first letter of the match, so the caller
// can resume from there. A start cell yields one match at most, in the first direction that fits.
bool TCtrlDBWordSearch::FindNextWord(const QString& word, int& row, int& col, int& endRow, int& endCol) const {
  // Pairs of column step and row step; the last four are the opposites of the first four and are
  // used only with FReverse.
  static constexpr int kSteps[8][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}, {-1, 1}};
  const int directions = FReverse ? 8 : 4;
  for (; row < FRows; ++row, col = 0) {
    for (; col < FCols; ++col) {
      for (int d = 0; d < directions; ++d)
        if (MatchWordAt(word, row, col, kSteps[d][0], kSteps[d][1], endRow, endCol)) return true;
    }
  }
  return false;
}

void TCtrlDBWordSearch::SelectAllWords() {
  FCurrent = nullptr;
  FSelections->Clear(true);
  for (int i = 0; i < FWords.Count(); ++i) {
    const QString word = AnsiUpperCase(FWords.Get(i));
    int row = 0;
    int col = 0;
    int endRow = 0;
    int endCol = 0;
    while (FindNextWord(word, row, col, endRow, endCol)) {
      auto band = std::make_unique<TWordSelected>();
      PlaceBand(band.get(), word, row, col, endRow, endCol);
      FSelections->Add(std::move(band));
      // Moves past the matched start cell, since otherwise the same match would be found forever.
      // After the last column the search goes on at the start of the next row.
      if (++col >= FCols) {
        col = 0;
        ++row;
      }
    }
  }
}

void TCtrlDBWordSearch::Paint(Graphics* g, int originX, int originY, uint16_t) {
  const int x0 = FLeft - originX;
  const int y0 = FTop - originY;
  const int p = Pitch();
  const TextRenderingHint hint = g->GetTextRenderingHint();
  if (FAntiAlias) g->SetTextRenderingHint(TextRenderingHintAntiAlias);
  for (int r = 0; r < FRows; ++r) {
    for (int c = 0; c < FCols; ++c) {
      const int x = x0 + c * p;
      const int y = y0 + r * p;
      if (!FTransparent) g->FillRectangle(BackBrush(), x, y, FCellSize, FCellSize);
      if (FBrdSize > 0) g->DrawRectangle(FOutlinePen.get(), x, y, FCellSize - 1, FCellSize - 1);
      if (HasLetter(r, c))
        g->DrawString(QString(Letter(r, c)), 1, FFont->GetFont(), RectF(float(x), float(y), float(FCellSize), float(FCellSize)),
                      FFormat.get(), FFont->GetBrush());
    }
  }
  // Measures of the round band ends: a cell size of 20 gives h = 8 and s = 15, so a cap spans from
  // 8 left of the centre to 7 right of it.
  const int d = FCellSize - 4;
  const int h = d / 2;
  const float s = float(FCellSize - 5);
  for (int i = 0; i < FSelections->Count(); ++i) {
    auto* band = static_cast<TWordSelected*>(FSelections->GetItem(i));
    // A band without length has no direction to draw along.
    if (band->X1 == band->X2 && band->Y1 == band->Y2) continue;
    // For a band running right the angle is 90, so the first arc turns from the bottom over the
    // left side to the top, and the second closes the right end.
    const float a = float(std::atan2(double(band->Y2 - band->Y1), double(band->X2 - band->X1)) * 180.0 / kPi + 90.0);
    GraphicsPath path;
    path.AddArc(float(x0 + band->X1 - h), float(y0 + band->Y1 - h), s, s, a, 180);
    path.AddArc(float(x0 + band->X2 - h), float(y0 + band->Y2 - h), s, s, a + 180, 180);
    path.CloseFigure();
    g->FillPath(FBandBrush.get(), &path);
    g->DrawPath(FBandPen.get(), &path);
  }
  if (FAntiAlias) g->SetTextRenderingHint(hint);
}
