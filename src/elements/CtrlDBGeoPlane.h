// TCtrlDBGeoPlane (type 36): a geoboard, a grid of dots on which the reader draws straight segments from dot
// to dot by dragging; two small buttons beside the grid erase all segments or the last one. The segments are
// stored with the element (a "TListObject" named "Lines" of "TCtrlDBGeoLine" blocks); what the reader draws
// is not stored back. It adds nothing to a score and takes no stored answer. A read-only board has no
// buttons and takes no input.
//
// Points are pixels relative to the element's top left corner; dot (column j, row i) has its square of side
// PointSize at (j x CellSize, i x CellSize).
#pragma once

#include "elements/CtrlDBTestObj.h"

#include <memory>

class TGeoPlaneLine;

namespace Gdiplus {
class Pen;
class SolidBrush;
}  // namespace Gdiplus

class TCtrlDBGeoPlane : public TCtrlDBTestObj {
 public:
  TCtrlDBGeoPlane();
  ~TCtrlDBGeoPlane() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  // Through the setters: sizes out of range are ignored.
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TListObject" block named exactly "Lines" replaces the segments.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // A board that would show neither grid nor dots shows the grid.
  bool Attach(TComponent* owner, TWinControl* host) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;

  // A page point relative to the plane's corner, held within the pixel range.
  int LocalX(int x) const { return ClampToInt(int64_t(x) - FLeft); }
  int LocalY(int y) const { return ClampToInt(int64_t(y) - FTop); }
  // The dot under a point (relative), when the point is over one; exists tells whether the grid has it.
  bool DotAt(int x, int y, int& col, int& row) const;
  bool DotExists(int col, int row) const { return col >= 0 && row >= 0 && col <= FCols && row <= FRows; }
  // 0 erase all, 1 erase the last segment, -1 none.
  int ButtonAt(int x, int y) const;

  int GetRows() const { return FRows; }
  void SetRows(int value);  // above 1, and not the current value
  int GetCols() const { return FCols; }
  void SetCols(int value);
  int GetCellSize() const { return FCellSize; }
  void SetCellSize(int value);  // above 3
  int GetPointSize() const { return FPointSize; }
  void SetPointSize(int value);
  int GetLineThin() const { return FLineThin; }
  void SetLineThin(int value);
  bool GetDrawGrid() const { return FDrawGrid; }
  void SetDrawGrid(bool value) { FDrawGrid = value; }
  bool GetDrawPoints() const { return FDrawPoints; }
  void SetDrawPoints(bool value) { FDrawPoints = value; }
  TListObject& GetLines() { return *FLines; }
  int GetButtonsLeft() const { return FButtonsLeft; }
  bool GetDragging() const { return FDragging; }

 private:
  void UpdateTools();

  int32_t FRows = 4;
  int32_t FCols = 4;
  int32_t FCellSize = 16;
  int32_t FPointSize = 5;
  int32_t FLineThin = 3;
  bool FAntiAlias = true;
  bool FDrawGrid = true;
  bool FDrawPoints = true;
  TColor FLineColor = 0xC60000;
  TColor FGridColor = 0x808080;
  TColor FPointColor = clBlack;
  std::unique_ptr<Gdiplus::Pen> FLinePen;
  std::unique_ptr<Gdiplus::Pen> FGridPen;
  std::unique_ptr<Gdiplus::SolidBrush> FPointBrush;
  std::unique_ptr<TListObject> FLines;
  int32_t FButtonsLeft = 0;
  int32_t FDragCol = 0;
  int32_t FDragRow = 0;
  float FDragX = 0;
  float FDragY = 0;
  bool FDragging = false;
};
