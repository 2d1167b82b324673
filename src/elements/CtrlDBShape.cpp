/*
 * Draws one vector shape from settings that come out of a property block. BuildTools turns the
 * settings into pen, brush, gradient colours and arrow, and Paint uses these tools until the next
 * attach. UpdateLayout first makes the box fit the shape type and border, then recomputes the
 * polygon corners, which are kept in page units. Paint shifts positions by the origin, applies the
 * flips by swapping box edges, and takes its fill from Fill.
 */
#include "elements/CtrlDBShape.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "page/DrawArrow.h"
#include "platform/gdiplus/Gdiplus.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Gdiplus;

TCtrlDBShape::TCtrlDBShape() : TCtrlDBLinkObj(9) {
  SetBrdSize(2);
  SetBackground(clWindow);
  SetWidth(128);
  SetHeight(48);
}

TCtrlDBShape::~TCtrlDBShape() = default;

QString TCtrlDBShape::GetClassName() const { return QStringLiteral("TCtrlDBShape"); }

// LineInvert is read but not written; LoadPlacement has by then turned it into the horizontal
// flip.
void TCtrlDBShape::WriteProperties(TProjectStream* writer) {
  TCtrlDBLinkObj::WriteProperties(writer);
  writer->WriteInteger(u"ShapeType", FShapeType);
  writer->WriteInteger(u"FillMode", FFillMode);
  writer->WriteColor(u"BorderColor", FBorderColor);
  writer->WriteColor(u"ShadowColor", FShadowColor);
  writer->WriteInteger(u"ShadowSize", FShadowSize);
  writer->WriteInteger(u"ShadowAlpha", FShadowAlpha);
  writer->WriteColor(u"GradColor1", FGradColor1);
  writer->WriteColor(u"GradColor2", FGradColor2);
  writer->WriteInteger(u"GradDirect", FGradDirect);
  writer->WriteInteger(u"Angle", FAngle);
  writer->WriteInteger(u"Vertices", FVertices);
  writer->WriteInteger(u"BorderAlpha", FBorderAlpha);
  writer->WriteInteger(u"GradAlpha1", FGradAlpha1);
  writer->WriteInteger(u"GradAlpha2", FGradAlpha2);
  writer->WriteInteger(u"LineCapIni", FLineCapIni);
  writer->WriteInteger(u"LineCapEnd", FLineCapEnd);
  writer->WriteBool(u"AntiAlias", FAntiAlias);
  writer->WriteBool(u"GammaCorrect", FGammaCorrect);
  writer->WriteInteger(u"ArrowType", FArrowType);
}

// Shape type, angle and corner count go through their setters, because the layer mask and the
// corners in FPoints depend on them. The other keys are stored as they are, without a range check.
void TCtrlDBShape::ReadProperty(const QString& key, const QString& value) {
  if (key == u"ShapeType") SetShapeType(ParseIntValue(value));
  else if (key == u"FillMode") FFillMode = ParseIntValue(value);
  else if (key == u"BorderColor") FBorderColor = ParseColorValue(value);
  else if (key == u"ShadowColor") FShadowColor = ParseColorValue(value);
  else if (key == u"ShadowSize") FShadowSize = ParseIntValue(value);
  else if (key == u"ShadowAlpha") FShadowAlpha = ParseIntValue(value);
  else if (key == u"GradColor1") FGradColor1 = ParseColorValue(value);
  else if (key == u"GradColor2") FGradColor2 = ParseColorValue(value);
  else if (key == u"GradDirect") FGradDirect = ParseIntValue(value);
  else if (key == u"Angle") SetAngle(ParseIntValue(value));
  else if (key == u"Vertices") SetVertices(ParseIntValue(value));
  else if (key == u"BorderAlpha") FBorderAlpha = ParseIntValue(value);
  else if (key == u"GradAlpha1") FGradAlpha1 = ParseIntValue(value);
  else if (key == u"GradAlpha2") FGradAlpha2 = ParseIntValue(value);
  else if (key == u"LineCapIni") FLineCapIni = ParseIntValue(value);
  else if (key == u"LineCapEnd") FLineCapEnd = ParseIntValue(value);
  else if (key == u"AntiAlias") FAntiAlias = ParseBoolValue(value);
  else if (key == u"GammaCorrect") FGammaCorrect = ParseBoolValue(value);
  else if (key == u"ArrowType") FArrowType = ParseIntValue(value);
  else if (key == u"LineInvert") FLineInvert = ParseBoolValue(value);
  else TCtrlDBLinkObj::ReadProperty(key, value);
}

void TCtrlDBShape::LoadElement(TIBSQL& query) { LoadContentBeforeElement(query); }

void TCtrlDBShape::LoadPlacement(TIBSQL& query) {
  TCtrlDBLinkObj::LoadPlacement(query);
  // LineInvert can only switch the flip on; a flip that came with the placement stays.
  SetHorzFlip(HorzFlip() || FLineInvert);
}

void TCtrlDBShape::SetShapeType(int value) {
  if (value == FShapeType) return;
  SetLayerMask(value == stArrow ? uint16_t(clLayerBottom | clLayerMiddle | clLayerTop) : clLayerMiddle);
  FShapeType = value;
  SetChanged(true);
  // Comes after FShapeType is stored, since it reads the type: leaving the polygon type empties
  // the corners, entering it computes them.
  UpdateVertices();
}

void TCtrlDBShape::SetVertices(int value) {
  // The upper limit bounds the size of FPoints. Small and negative counts are stored, and
  // UpdateVertices then leaves the list empty.
  if (value > kMaxVertices) return;
  FVertices = value;
  UpdateVertices();
}

void TCtrlDBShape::SetAngle(int value) {
  FAngle = value;
  UpdateVertices();
}

int TCtrlDBShape::GradientMode() const {
  switch (FGradDirect) {
    case 1: return LinearGradientModeHorizontal;
    case 2: return LinearGradientModeForwardDiagonal;
    case 3: return LinearGradientModeBackwardDiagonal;
    default: return LinearGradientModeVertical;
  }
}

void TCtrlDBShape::UpdateVertices() {
  FPoints.clear();
  // Fewer than three corners make no polygon (and no corner angle to divide by).
  if (FShapeType != stPolygon || FVertices < 3) return;
  FPoints.resize(size_t(FVertices));
  ComputeVertices();
}

// The corners lie on the ellipse of the box, clockwise, the first at the top for Angle 0.
void TCtrlDBShape::ComputeVertices() {
  // A box at 0, 0 of 100 x 100 with 4 corners and Angle 0 gives (50, 0), (100, 50), (50, 100) and
  // (0, 50). The cosine is subtracted because y grows downwards.
  const int hw = FWidth / 2, hh = FHeight / 2;
  const double step = 2 * std::numbers::pi / FVertices;
  double a = FAngle * std::numbers::pi / 180;
  for (PointF& p : FPoints) {
    p = PointF(REAL(double(FLeft) + hw + std::sin(a) * hw), REAL(double(FTop) + hh - std::cos(a) * hh));
    a += step;
  }
}

void TCtrlDBShape::UpdateLayout(Graphics* /*g*/) {
  const int b = FBrdSize;
  switch (FShapeType) {
    case stHorzLine:
      if (b >= FWidth) SetWidth(FHeight > 0 ? FHeight : 128);
      SetHeight(b);
      break;
    case stVertLine:
      if (b >= FHeight) SetHeight(FWidth > 0 ? FWidth : 128);
      SetWidth(b);
      break;
    case stDiagonal:
      SetWidth(std::max(FWidth, 1));
      SetHeight(std::max(FHeight, 1));
      break;
    case stArrow: break;
    default: {
      // Two borders must fit into the box: border 30 in a box 128 x 48 leaves the width and raises
      // the height to 60. Doubling in 64 bits keeps a huge border from overflowing before it is
      // capped.
      const int64_t twice = 2 * int64_t(b);
      if (twice >= FWidth) SetWidth(int(std::min<int64_t>(twice, INT32_MAX)));
      if (twice >= FHeight) SetHeight(int(std::min<int64_t>(twice, INT32_MAX)));
      break;
    }
  }
  // The corners depend on the box, so they follow the size changes above.
  UpdateVertices();
  SetChanged(false);
}

TRect TCtrlDBShape::GetBoundsRect() const {
  if (FShapeType != stArrow) return TCtrlDBLinkObj::GetBoundsRect();
  // The 64-bit border widens each sum, so extreme positions are clamped instead of wrapping round.
  const int64_t b = FBrdSize;
  return TRect{ClampToInt(FLeft - b), ClampToInt(FTop - b), ClampToInt(FLeft + int64_t(FWidth) + b),
               ClampToInt(FTop + int64_t(FHeight) + b)};
}

void TCtrlDBShape::BuildTools() {
  FBrush = std::make_unique<SolidBrush>(Color(ColorToArgb(Background(), BackgAlpha())));
  FPen = std::make_unique<Pen>(Color(ColorToArgb(FBorderColor, FBorderAlpha)), REAL(FBrdSize));
  // Inset alignment keeps the thickness of a closed outline inside its path instead of half
  // outside it.
  FPen->SetAlignment(PenAlignmentInset);
  FGradient1 = ColorToArgb(FGradColor1, FGradAlpha1);
  FGradient2 = ColorToArgb(FGradColor2, FGradAlpha2);
  // Only the three line types use the stored caps; the other types get flat ones.
  const bool line = FShapeType == stHorzLine || FShapeType == stVertLine || FShapeType == stDiagonal;
  FPen->SetStartCap(line ? LineCap(FLineCapIni) : LineCapFlat);
  FPen->SetEndCap(line ? LineCap(FLineCapEnd) : LineCapFlat);
  if (FShapeType == stArrow) {
    // An existing arrow object is kept and only given the new settings.
    if (!FArrow) FArrow = std::make_unique<TDrawArrow>();
    FArrow->SetArrowType(FArrowType);
    FArrow->SetArrowSize(FBrdSize);
    FArrow->SetBorderColor(FBorderColor);
    FArrow->SetArrowColor(Background());
    FArrow->SetArrowAlpha(BackgAlpha());
    FArrow->SetShadowSize(FShadowSize);
    FArrow->SetShadowColor(FShadowColor);
    FArrow->SetShadowAlpha(FShadowAlpha);
  }
}

bool TCtrlDBShape::Attach(TComponent* owner, TWinControl* host) {
  BuildTools();
  return TCtrlDBLinkObj::Attach(owner, host);
}

void TCtrlDBShape::Detach() {
  TCtrlDBLinkObj::Detach();
  // Pen and brush stay, so Paint must test for the missing arrow separately before it rebuilds the
  // tools.
  FArrow.reset();
}

// Mode 0 is the solid brush owned by the shape, mode 1 a new gradient, and other modes give null.
// A gradient lives in the caller's holder, so the holder must outlast the use of the returned
// pointer.
const Brush* TCtrlDBShape::Fill(int x, int y, int width, int height, std::unique_ptr<Brush>& gradientHolder) const {
  if (FFillMode == 0) return FBrush.get();
  if (FFillMode != 1) return nullptr;
  // The gradient starts one unit early and ends with the box: x 10 and width 100 give 9 to 110.
  // The first edge then lies inside the gradient, not where the tiling repeats, and a width of 0
  // still gives a rectangle 1 wide.
  auto gradient = std::make_unique<LinearGradientBrush>(RectF(REAL(int64_t(x) - 1), REAL(int64_t(y) - 1),
                                                              REAL(int64_t(width) + 1), REAL(int64_t(height) + 1)),
                                                        Color(FGradient1), Color(FGradient2),
                                                        LinearGradientMode(GradientMode()));
  gradient->SetWrapMode(WrapModeTile);
  gradient->SetGammaCorrection(FGammaCorrect);
  gradientHolder = std::move(gradient);
  return gradientHolder.get();
}

void TCtrlDBShape::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr) return;
  // Painted before any attach (an off-screen copy, a test): the tools as the attach makes them.
  if (!FPen || (FShapeType == stArrow && !FArrow)) BuildTools();
  const SmoothingMode smoothing = g->GetSmoothingMode();
  if (FAntiAlias) g->SetSmoothingMode(SmoothingModeHighQuality);
  // Stored positions, sizes and borders may be anything: the corners are held within the pixel range.
  int x1 = PaintLeft(originX), x2 = ClampToInt(int64_t(x1) + FWidth);
  int y1 = PaintTop(originY), y2 = ClampToInt(int64_t(y1) + FHeight);
  // Swapping the ends is the whole flip. A diagonal from (0, 0) to (100, 50) runs from (100, 0) to
  // (0, 50) after a horizontal flip, and the caps change sides with the ends.
  if (FHorzFlip) std::swap(x1, x2);
  if (FVertFlip) std::swap(y1, y2);
  const int b = FBrdSize;
  // The 64-bit offset makes the sum 64 bits wide, so it can be clamped without overflowing.
  const auto plus = [](int v, int64_t d) { return ClampToInt(v + d); };
  std::unique_ptr<Brush> gradient;
  switch (FShapeType) {
    case stHorzLine: g->DrawLine(FPen.get(), x1, plus(y1, b / 2), x2, plus(y1, b / 2)); break;
    case stVertLine: g->DrawLine(FPen.get(), plus(x1, b / 2), y1, plus(x1, b / 2), y2); break;
    case stDiagonal: g->DrawLine(FPen.get(), x1, y1, x2, y2); break;
    case stRectangle: {
      // A flipped rectangle is drawn in its own box.
      const int l = std::min(x1, x2), t = std::min(y1, y2), r = std::max(x1, x2), btm = std::max(y1, y2);
      // A solid fill covers only the inside of the border: 128 x 48 with border 2 fills 124 x 44.
      // A gradient spans the whole box and runs on beneath the border.
      if (FFillMode == 0) {
        g->FillRectangle(FBrush.get(), plus(l, b), plus(t, b), plus(FWidth, -2 * int64_t(b)),
                         plus(FHeight, -2 * int64_t(b)));
      } else if (const Brush* fill = Fill(l, t, FWidth, FHeight, gradient)) {
        g->FillRectangle(fill, l, t, plus(r, -int64_t(l)), plus(btm, -int64_t(t)));
      }
      // A pen one pixel wide marks the pixels of its path, so the far sides go one back: a box
      // from 0 to 128 has its last column at 127.
      if (b == 1) {
        const Gdiplus::Point outline[4] = {{l, t}, {plus(r, -1), t}, {plus(r, -1), plus(btm, -1)}, {l, plus(btm, -1)}};
        g->DrawPolygon(FPen.get(), outline, 4);
      } else if (b > 1) {
        g->DrawRectangle(FPen.get(), l, t, FWidth, FHeight);
      }
      break;
    }
    case stEllipse: {
      const int l = std::min(x1, x2), t = std::min(y1, y2);
      const int w = ClampToInt(std::abs(int64_t(x2) - x1)), h = ClampToInt(std::abs(int64_t(y2) - y1));
      // Under a border thicker than 1 the fill loses one unit on each side, so a width of 100 is
      // filled as 98.
      const int shrink = b > 1 ? 1 : 0;
      // Filled at low quality under an antialiased border, so that the border hides the fill's edge.
      if (b > 0 && FAntiAlias) g->SetSmoothingMode(SmoothingModeHighSpeed);
      if (const Brush* fill = Fill(l, t, w, h, gradient))
        g->FillEllipse(fill, REAL(int64_t(l) + shrink), REAL(int64_t(t) + shrink), REAL(w - 2 * shrink),
                       REAL(h - 2 * shrink));
      // Without a border the quality was not lowered above, so nothing has to be raised again
      // here.
      if (b < 1) break;
      if (FAntiAlias) g->SetSmoothingMode(SmoothingModeHighQuality);
      g->DrawEllipse(FPen.get(), REAL(l), REAL(t), REAL(w), REAL(h));
      break;
    }
    case stPolygon: {
      if (FPoints.empty()) break;
      // A copy is shifted by the origin; FPoints stays in page units for the next paint.
      std::vector<PointF> corners(FPoints);
      for (PointF& p : corners) {
        p.X -= REAL(originX);
        p.Y -= REAL(originY);
      }
      if (const Brush* fill = Fill(PaintLeft(originX), PaintTop(originY), FWidth, FHeight, gradient))
        g->FillPolygon(fill, corners.data(), int(corners.size()), FillModeAlternate);
      if (b > 0) g->DrawPolygon(FPen.get(), corners.data(), int(corners.size()));
      break;
    }
    case stArrow:
      if (FArrow) {
        // In page units, so that scrolling does not turn the outline again.
        FArrow->SetStartPoint(plus(x1, originX), plus(y1, originY));
        FArrow->SetEndPoint(plus(x2, originX), plus(y2, originY));
        FArrow->Draw(g, originX, originY, layer);
      }
      break;
    default: break;
  }
  // The caller's smoothing mode was changed only for antialiasing, so only then is it put back.
  if (FAntiAlias) g->SetSmoothingMode(smoothing);
}
