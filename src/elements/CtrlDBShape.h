// TCtrlDBShape (element type 9): one vector shape drawn with the drawing layer: a horizontal, vertical or
// diagonal line with its own caps, a rectangle, an ellipse or a regular polygon filled solid or with a
// two-colour gradient, or an arrow with a shadow. A clickable display element; its look comes from its
// property block.
//
// Coordinates are page units. The pen, the brush and the arrow are made when the element is attached (or
// first painted), so a changed setting shows after the next attach.
#pragma once

#include "elements/CtrlDBLink.h"
#include "platform/gdiplus/GdiplusTypes.h"

#include <memory>
#include <vector>

class TDrawArrow;

namespace Gdiplus {
class Brush;
class Pen;
class SolidBrush;
}  // namespace Gdiplus

class TCtrlDBShape : public TCtrlDBLinkObj {
 public:
  enum : int32_t { stHorzLine = 0, stVertLine = 1, stDiagonal = 2, stRectangle = 3, stEllipse = 4, stPolygon = 5, stArrow = 6 };
  // Polygons of more corners than this are refused.
  static constexpr int kMaxVertices = 10000;

  TCtrlDBShape();
  ~TCtrlDBShape() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  // Keeps the box usable for the type (a line is as high or as wide as its pen).
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // An arrow reaches BrdSize beyond its box.
  TRect GetBoundsRect() const override;
  // The placement, then an old block's LineInvert flips the shape horizontally.
  void LoadPlacement(TIBSQL& query) override;
  // The property block before the element row.
  void LoadElement(TIBSQL& query) override;

  int GetShapeType() const { return FShapeType; }
  // Type 6 paints in passes 1, 2 and 4 (shadow, body), every other type in pass 2.
  void SetShapeType(int value);
  int GetFillMode() const { return FFillMode; }
  void SetFillMode(int value) { FFillMode = value; }
  TColor GetBorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor value) { FBorderColor = value; }
  int GetBorderAlpha() const { return FBorderAlpha; }
  void SetBorderAlpha(int value) { FBorderAlpha = value; }
  TColor GetShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor value) { FShadowColor = value; }
  int GetShadowSize() const { return FShadowSize; }
  void SetShadowSize(int value) { FShadowSize = value; }
  int GetShadowAlpha() const { return FShadowAlpha; }
  void SetShadowAlpha(int value) { FShadowAlpha = value; }
  TColor GetGradColor1() const { return FGradColor1; }
  void SetGradColor1(TColor value) { FGradColor1 = value; }
  TColor GetGradColor2() const { return FGradColor2; }
  void SetGradColor2(TColor value) { FGradColor2 = value; }
  int GetGradAlpha1() const { return FGradAlpha1; }
  void SetGradAlpha1(int value) { FGradAlpha1 = value; }
  int GetGradAlpha2() const { return FGradAlpha2; }
  void SetGradAlpha2(int value) { FGradAlpha2 = value; }
  int GetGradDirect() const { return FGradDirect; }
  void SetGradDirect(int value) { FGradDirect = value; }
  // The drawing layer's gradient mode of GradDirect (0 vertical, 1 horizontal, 2 and 3 the diagonals);
  // values outside 0..3 count as 0.
  int GradientMode() const;
  int GetVertices() const { return FVertices; }
  // More than kMaxVertices is refused (the value stays); below 3 no polygon is drawn.
  void SetVertices(int value);
  int GetAngle() const { return FAngle; }
  void SetAngle(int value);
  int GetLineCapIni() const { return FLineCapIni; }
  void SetLineCapIni(int value) { FLineCapIni = value; }
  int GetLineCapEnd() const { return FLineCapEnd; }
  void SetLineCapEnd(int value) { FLineCapEnd = value; }
  bool GetAntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool value) { FAntiAlias = value; }
  bool GetGammaCorrect() const { return FGammaCorrect; }
  void SetGammaCorrect(bool value) { FGammaCorrect = value; }
  int GetArrowType() const { return FArrowType; }
  void SetArrowType(int value) { FArrowType = value; }
  bool GetLineInvert() const { return FLineInvert; }

  // The polygon's corners in page units (empty unless a polygon of 3 corners or more).
  const std::vector<Gdiplus::PointF>& Vertices() const { return FPoints; }
  TDrawArrow* Arrow() const { return FArrow.get(); }

 private:
  void UpdateVertices();
  void ComputeVertices();
  void BuildTools();
  // The fill of the mode: the solid brush, or a new gradient over the box kept in the holder; null for
  // no fill.
  const Gdiplus::Brush* Fill(int x, int y, int width, int height, std::unique_ptr<Gdiplus::Brush>& gradientHolder) const;

  int32_t FShapeType = stRectangle;
  int32_t FFillMode = 0;
  TColor FBorderColor = 0;
  int32_t FBorderAlpha = 255;
  TColor FShadowColor = 0x808080;
  int32_t FShadowSize = 0;
  int32_t FShadowAlpha = 128;
  TColor FGradColor1 = 0xFFFFFF;
  TColor FGradColor2 = clBtnFace;
  int32_t FGradAlpha1 = 255;
  int32_t FGradAlpha2 = 255;
  int32_t FGradDirect = 0;
  int32_t FVertices = 3;
  int32_t FAngle = 0;
  int32_t FLineCapIni = 0;
  int32_t FLineCapEnd = 0;
  bool FAntiAlias = false;
  bool FGammaCorrect = false;
  int32_t FArrowType = 0;
  bool FLineInvert = false;

  std::unique_ptr<Gdiplus::SolidBrush> FBrush;
  std::unique_ptr<Gdiplus::Pen> FPen;
  uint32_t FGradient1 = 0;
  uint32_t FGradient2 = 0;
  std::vector<Gdiplus::PointF> FPoints;
  std::unique_ptr<TDrawArrow> FArrow;
};
