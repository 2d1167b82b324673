/*
 * Draws a board of dots and lets the reader join two of them by dragging, keeping the segments in
 * FLines as column and row pairs. A press that hits an existing dot starts a drag, moves update
 * its free end, and the release adds the segment or, when no drag is running, works the two
 * buttons. Mouse handlers turn page points into board points with LocalX and LocalY before DotAt
 * or ButtonAt tests them. Paint reads the same drag fields, and UpdateLayout must have run for the
 * buttons to have their place.
 */
#include "elements/CtrlDBGeoPlane.h"

#include "common/CtrlFactory.h"
#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "elements/CtrlDBLink.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

using namespace Gdiplus;

namespace {

// The grid lines (or dots) from first to last that lie within [low, high] when line i is at start + i * step,
// step > 0: a grid of any stored size visits only what can be seen.
std::pair<int64_t, int64_t> VisibleSpan(double start, double step, int64_t count, double low, double high) {
  const double first = std::floor((low - start) / step) - 1;
  const double last = std::ceil((high - start) / step) + 1;
  // The pair {0, -1} makes the callers' inclusive loops run zero times.
  if (!(first <= last)) return {0, -1};  // NaN too
  return {std::max<int64_t>(0, int64_t(std::max(first, -1.0))), std::min<int64_t>(count, int64_t(std::min(last, 4e9)))};
}

}  // namespace

TCtrlDBGeoPlane::TCtrlDBGeoPlane() : TCtrlDBTestObj(36), FLines(std::make_unique<TListObject>()) {
  // ReadChild accepts a list block under this name only, so the two strings must stay equal.
  FLines->SetName(QStringLiteral("Lines"));
  // The pens must exist from here on, since SetLineThin uses FLinePen without a null test.
  UpdateTools();
}

// Defined here because the header only forward-declares Pen and SolidBrush, and unique_ptr needs
// the full types to delete them.
TCtrlDBGeoPlane::~TCtrlDBGeoPlane() = default;

QString TCtrlDBGeoPlane::GetClassName() const { return QStringLiteral("TCtrlDBGeoPlane"); }

// Rebuilds all three tools from the fields, so a colour read after the line width keeps that
// width.
void TCtrlDBGeoPlane::UpdateTools() {
  FLinePen = std::make_unique<Pen>(Color(ColorToArgb(FLineColor, 255)), float(FLineThin));
  FLinePen->SetStartCap(LineCapRoundAnchor);
  FLinePen->SetEndCap(LineCapRoundAnchor);
  FGridPen = std::make_unique<Pen>(Color(ColorToArgb(FGridColor, 255)), 1.0f);
  FPointBrush = std::make_unique<SolidBrush>(Color(ColorToArgb(FPointColor, 255)));
}

// Rows count cells, not dots: 4 rows have dots 0 to 4, five in all.
void TCtrlDBGeoPlane::SetRows(int value) {
  if (value <= 1 || value == FRows) return;
  FRows = value;
  SetChanged(true);
}

void TCtrlDBGeoPlane::SetCols(int value) {
  if (value <= 1 || value == FCols) return;
  FCols = value;
  SetChanged(true);
}

// The lower bound keeps the divisor in DotAt from being zero and the step in VisibleSpan positive.
void TCtrlDBGeoPlane::SetCellSize(int value) {
  if (value > 3) FCellSize = value;
}

void TCtrlDBGeoPlane::SetPointSize(int value) {
  FPointSize = value;
  SetChanged(true);
}

void TCtrlDBGeoPlane::SetLineThin(int value) {
  FLineThin = value;
  FLinePen->SetWidth(float(value));
}

void TCtrlDBGeoPlane::WriteProperties(TProjectStream* writer) {
  TCtrlDBTestObj::WriteProperties(writer);
  writer->WriteInteger(u"Rows", FRows);
  writer->WriteInteger(u"Cols", FCols);
  writer->WriteInteger(u"CellSize", FCellSize);
  writer->WriteInteger(u"PointSize", FPointSize);
  writer->WriteInteger(u"LineThin", FLineThin);
  writer->WriteBool(u"AntiAlias", FAntiAlias);
  writer->WriteBool(u"DrawGrid", FDrawGrid);
  writer->WriteBool(u"DrawPoints", FDrawPoints);
  writer->WriteColor(u"LineColor", FLineColor);
  writer->WriteColor(u"GridColor", FGridColor);
  writer->WriteColor(u"PointColor", FPointColor);
  FLines->WriteBlock(writer);
}

void TCtrlDBGeoPlane::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Rows") SetRows(ParseIntValue(value));
  else if (key == u"Cols") SetCols(ParseIntValue(value));
  else if (key == u"CellSize") SetCellSize(ParseIntValue(value));
  else if (key == u"PointSize") SetPointSize(ParseIntValue(value));
  else if (key == u"LineThin") SetLineThin(ParseIntValue(value));
  else if (key == u"AntiAlias") FAntiAlias = ParseBoolValue(value);
  else if (key == u"DrawGrid") FDrawGrid = ParseBoolValue(value);
  else if (key == u"DrawPoints") FDrawPoints = ParseBoolValue(value);
  else if (key == u"LineColor") {
    FLineColor = ParseColorValue(value);
    UpdateTools();
  } else if (key == u"GridColor") {
    FGridColor = ParseColorValue(value);
    UpdateTools();
  } else if (key == u"PointColor") {
    FPointColor = ParseColorValue(value);
    UpdateTools();
  } else {
    TCtrlDBTestObj::ReadProperty(key, value);
  }
}

void TCtrlDBGeoPlane::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TListObject" && name == u"Lines") {
    FLines->Clear(true);
    FLines->ReadBlock(stream);
  } else {
    TCtrlDBTestObj::ReadChild(stream, className, name);
  }
}

bool TCtrlDBGeoPlane::Attach(TComponent* owner, TWinControl* host) {
  const bool attached = TCtrlDBTestObj::Attach(owner, host);
  if (!FDrawGrid && !FDrawPoints) FDrawGrid = true;
  return attached;
}

// With the default sizes the grid takes 5 + 4 x 16 = 69 pixels each way. An editable board puts
// its buttons at 73 and is 85 wide: a gap of 4, then 12 for the images.
void TCtrlDBGeoPlane::UpdateLayout(Graphics* g) {
  // Stored sizes may be anything: the sums are held within the pixel range.
  const int64_t w = int64_t(FPointSize) + int64_t(FCols) * FCellSize;
  SetWidth(ClampToInt(w));
  SetHeight(ClampToInt(int64_t(FPointSize) + int64_t(FRows) * FCellSize));
  if (!FReadOnly) {
    FButtonsLeft = ClampToInt(w + 4);
    SetWidth(ClampToInt(w + 16));
  }
  TCtrlDBTestObj::UpdateLayout(g);
}

// Tests the remainder within a cell, with one pixel of tolerance past the dot. With cell 16 and
// point 5, x = 38 leaves 6 and hits column 2, while x = 39 leaves 7 and misses. There is no upper
// limit on the result, so callers must ask DotExists too.
bool TCtrlDBGeoPlane::DotAt(int x, int y, int& col, int& row) const {
  // Truncation toward zero: a point up to a cell left of or above the grid counts as column or row 0.
  if (x % FCellSize > int64_t(FPointSize) + 1 || y % FCellSize > int64_t(FPointSize) + 1) return false;
  col = x / FCellSize;
  row = y / FCellSize;
  return true;
}

// The heights match the 12-pixel images in Paint, with rows 12 and 13 between them belonging to
// neither button.
int TCtrlDBGeoPlane::ButtonAt(int x, int y) const {
  if (x < FButtonsLeft || x >= int64_t(FButtonsLeft) + 16) return -1;
  if (y >= 0 && y < 12) return 0;
  if (y > 13 && y < 26) return 1;
  return -1;
}

bool TCtrlDBGeoPlane::MouseDown(int x, int y) {
  int col = 0;
  int row = 0;
  if (!FReadOnly && DotAt(LocalX(x), LocalY(y), col, row)) {
    FDragCol = col;
    FDragRow = row;
    if (DotExists(col, row)) {
      FDragX = float(LocalX(x));
      FDragY = float(LocalY(y));
      FDragging = true;
    }
  }
  return FDragging;
}

bool TCtrlDBGeoPlane::MouseMove(int x, int y) {
  if (FReadOnly) return FDragging;
  HCURSOR cursor = ArrowCursor;
  int col = 0;
  int row = 0;
  if (FDragging) {
    if (DotAt(LocalX(x), LocalY(y), col, row) && DotExists(col, row)) cursor = LinkCursor();
    // Half a dot is taken off because Paint measures the free end from the centre of dot (0, 0),
    // not from the element's corner.
    FDragX = float(int64_t(x) - FLeft - FPointSize / 2);
    FDragY = float(int64_t(y) - FTop - FPointSize / 2);
  } else if (ButtonAt(LocalX(x), LocalY(y)) >= 0) {
    cursor = LinkCursor();
  }
  SetCursor(cursor);
  return FDragging;
}

// Releasing on the starting dot, or off the dots, ends the drag and adds nothing. Buttons act on
// release, wherever the press was.
bool TCtrlDBGeoPlane::MouseUp(int x, int y) {
  if (FReadOnly) return false;
  if (FDragging) {
    int col = 0;
    int row = 0;
    if (DotAt(LocalX(x), LocalY(y), col, row) && DotExists(col, row) && (col != FDragCol || row != FDragRow)) {
      bool known = false;
      for (int i = 0; i < FLines->Count() && !known; ++i) {
        auto* line = static_cast<TGeoPlaneLine*>(FLines->GetItem(i));
        // A segment has no direction: 1,1 to 2,3 and 2,3 to 1,1 count as the same one.
        known = (line->CoordX1 == FDragCol && line->CoordY1 == FDragRow && line->CoordX2 == col && line->CoordY2 == row) ||
                (line->CoordX1 == col && line->CoordY1 == row && line->CoordX2 == FDragCol && line->CoordY2 == FDragRow);
      }
      if (!known) FLines->Add(TGeoPlaneLine::CreateWithCoords(FDragCol, FDragRow, col, row));
    }
    FDragging = false;
  } else {
    const int button = ButtonAt(LocalX(x), LocalY(y));
    if (button == 0) FLines->Clear(true);
    else if (button == 1 && FLines->Count() > 0) FLines->Delete(FLines->Count() - 1, true);
  }
  return true;
}

void TCtrlDBGeoPlane::Paint(Graphics* g, int originX, int originY, uint16_t) {
  const float x0 = float(int64_t(FLeft) - originX);
  const float y0 = float(int64_t(FTop) - originY);
  const float c = float(FCellSize);
  const float s = float(FPointSize);
  const float h = s * 0.5f;
  if (!FReadOnly) {
    // A missing image is skipped, yet its button still answers, as ButtonAt does not look at the
    // images.
    if (GeoDotImage1 != nullptr) g->DrawImage(GeoDotImage1, RectF(x0 + float(FButtonsLeft), y0, 12, 12));
    if (GeoDotImage2 != nullptr) g->DrawImage(GeoDotImage2, RectF(x0 + float(FButtonsLeft), y0 + 14, 12, 12));
  }
  const SmoothingMode smoothing = g->GetSmoothingMode();
  if (FAntiAlias) g->SetSmoothingMode(SmoothingModeHighQuality);
  // The centre of dot (0, 0), from which grid lines and segments are measured; dots step back by h
  // to their corner.
  const float gx = x0 + h;
  const float gy = y0 + h;
  // Only the rows and columns that reach the visible area are drawn, and the lines are cut to it: a stored
  // grid may have any number of them.
  RectF visible;
  // Without finite clip bounds the grid and dots are skipped, but the segments below are still
  // drawn.
  if (g->GetVisibleClipBounds(&visible) == Ok && std::isfinite(visible.X + visible.Width) &&
      std::isfinite(visible.Y + visible.Height)) {
    const double vx0 = visible.X - 1, vx1 = double(visible.X) + visible.Width + 1;
    const double vy0 = visible.Y - 1, vy1 = double(visible.Y) + visible.Height + 1;
    if (FDrawGrid) {
      // Line i runs up to FRows inclusive, which closes the last cell.
      const auto [row0, row1] = VisibleSpan(gy, c, FRows, vy0, vy1);
      const auto [col0, col1] = VisibleSpan(gx, c, FCols, vx0, vx1);
      const auto cutX = [&](double x) { return float(std::clamp(x, vx0, vx1)); };
      const auto cutY = [&](double y) { return float(std::clamp(y, vy0, vy1)); };
      const float left = cutX(gx), right = cutX(double(gx) + double(FCols) * c);
      const float top = cutY(gy), bottom = cutY(double(gy) + double(FRows) * c);
      for (int64_t i = row0; i <= row1; ++i) g->DrawLine(FGridPen.get(), left, gy + float(i) * c, right, gy + float(i) * c);
      for (int64_t j = col0; j <= col1; ++j) g->DrawLine(FGridPen.get(), gx + float(j) * c, top, gx + float(j) * c, bottom);
    }
    if (FDrawPoints) {
      // Dots reach as far as their size from their grid point; a stored size beyond the visible area's
      // counts as that size (each such dot covers the area anyway), so their number stays bounded.
      const double reach = std::min<double>(std::abs(double(s)), std::max(visible.Width, visible.Height)) + 1;
      const auto [row0, row1] = VisibleSpan(gy, c, FRows, vy0 - reach, vy1 + reach);
      const auto [col0, col1] = VisibleSpan(gx, c, FCols, vx0 - reach, vx1 + reach);
      for (int64_t i = row0; i <= row1; ++i)
        for (int64_t j = col0; j <= col1; ++j)
          g->FillEllipse(FPointBrush.get(), gx - h + float(j) * c, gy - h + float(i) * c, s, s);
    }
  }
  for (int i = 0; i < FLines->Count(); ++i) {
    auto* line = static_cast<TGeoPlaneLine*>(FLines->GetItem(i));
    g->DrawLine(FLinePen.get(), gx + float(line->CoordX1) * c, gy + float(line->CoordY1) * c,
                gx + float(line->CoordX2) * c, gy + float(line->CoordY2) * c);
  }
  // The unfinished segment lives only in the drag fields until MouseUp adds it to the list.
  if (FDragging)
    g->DrawLine(FLinePen.get(), gx + float(FDragCol) * c, gy + float(FDragRow) * c, gx + FDragX, gy + FDragY);
  if (FAntiAlias) g->SetSmoothingMode(smoothing);
}
