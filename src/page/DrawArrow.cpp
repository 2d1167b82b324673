/*
 * Builds an arrow polygon from two points and a size and paints it with GDI+. The type, size and
 * point setters only mark the shape as changed; ComputeShape then runs at the next Draw or point
 * query and fills FPoints relative to the start point. The colour and alpha setters leave the
 * shape alone and recolour their brush or pen at once. Draw adds the start point and subtracts the
 * origin on each call, so scrolling needs no new shape. A full arrow takes one call with layer 1
 * and one with layer 4.
 */
#include "page/DrawArrow.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "page/CtrlMarco.h"

#include <cmath>

using namespace Gdiplus;
using GColor = Gdiplus::Color;

// The brushes and the pen start with the same colours as the field defaults, and this must stay
// so: a setter returns early when the value equals its field and would leave a differing brush as
// it is.
TDrawArrow::TDrawArrow()
    : FFillBrush(std::make_unique<SolidBrush>(GColor(ColorToArgb(0xFF8000, 255)))),
      FShadowBrush(std::make_unique<SolidBrush>(GColor(ColorToArgb(0x808080, 255)))),
      FOutlinePen(std::make_unique<Pen>(GColor(ColorToArgb(clBlack, 255)), 1.0f)) {}

TDrawArrow::~TDrawArrow() = default;

void TDrawArrow::SetArrowType(int type) {
  if (type == FArrowType || type < 0 || type > 3) return;
  FArrowType = type;
  FShapeChanged = true;
}

void TDrawArrow::SetArrowSize(int size) {
  // Raised before the comparison, so a size of 0 on an arrow of size 1 counts as no change.
  if (size < 1) size = 1;
  if (size == FArrowSize) return;
  FArrowSize = size;
  FShapeChanged = true;
}

void TDrawArrow::SetStartPoint(int x, int y) {
  if (FStart == TPoint{x, y}) return;
  FStart = TPoint{x, y};
  FShapeChanged = true;
}

void TDrawArrow::SetEndPoint(int x, int y) {
  if (FEnd == TPoint{x, y}) return;
  FEnd = TPoint{x, y};
  FShapeChanged = true;
}

void TDrawArrow::SetArrowColor(TColor color) {
  if (color == FArrowColor) return;
  FArrowColor = color;
  FFillBrush->SetColor(GColor(ColorToArgb(FArrowColor, FArrowAlpha)));
}

void TDrawArrow::SetArrowAlpha(int alpha) {
  if (alpha == FArrowAlpha) return;
  FArrowAlpha = alpha;
  FFillBrush->SetColor(GColor(ColorToArgb(FArrowColor, FArrowAlpha)));
}

void TDrawArrow::SetShadowColor(TColor color) {
  if (color == FShadowColor) return;
  FShadowColor = color;
  FShadowBrush->SetColor(GColor(ColorToArgb(FShadowColor, FShadowAlpha)));
}

void TDrawArrow::SetShadowAlpha(int alpha) {
  if (alpha == FShadowAlpha) return;
  FShadowAlpha = alpha;
  FShadowBrush->SetColor(GColor(ColorToArgb(FShadowColor, FShadowAlpha)));
}

void TDrawArrow::SetBorderColor(TColor color) {
  if (color == FBorderColor) return;
  FBorderColor = color;
  FOutlinePen->SetColor(GColor(ColorToArgb(FBorderColor, FBorderAlpha)));
}

// The setters keep the pen and the shadow brush in step with the fields. The shadow size is stored
// directly because Draw reads it each time and the outline does not depend on it.
void TDrawArrow::AssignFrameStyle(const TCtrlMarco* frame) {
  if (frame == nullptr) return;
  SetBorderColor(frame->GetBorderColor());
  SetShadowColor(frame->GetShadowColor());
  SetShadowAlpha(frame->GetShadowAlpha());
  FShadowSize = frame->GetShadowSize();
}

void TDrawArrow::WriteProperties(TProjectStream* writer) const {
  writer->WriteColor(u"ArrowColor", FArrowColor);
  writer->WriteInteger(u"ArrowAlpha", FArrowAlpha);
  writer->WriteInteger(u"ArrowSize", FArrowSize);
  writer->WriteInteger(u"ArrowType", FArrowType);
}

// True means that the key is known, not that the value was taken: ArrowType 7 returns true and
// changes nothing.
bool TDrawArrow::SetProperty(const QString& key, const QString& value) {
  if (key == u"ArrowColor") SetArrowColor(ParseColorValue(value));
  else if (key == u"ArrowAlpha") SetArrowAlpha(ParseIntValue(value));
  else if (key == u"ArrowSize") SetArrowSize(ParseIntValue(value));
  else if (key == u"ArrowType") SetArrowType(ParseIntValue(value));
  else return false;
  return true;
}

// Lays the outline along an axis u, with the start point at 0 and the end point at L, and v across
// it. For type 0, size 3 and L 100, the shaft runs from u -3 to 88 at v ±3, the barbs lie at u 85,
// v ±7.5, and the tip at u 100. Each outline is symmetric in v, so the mirroring in the turn does
// not show.
void TDrawArrow::ComputeShape() {
  const float dx = float(FEnd.X - FStart.X), dy = float(FEnd.Y - FStart.Y);
  const float L = std::sqrt(dx * dx + dy * dy);
  const float a = std::atan2(dy, dx);
  const float c = std::cos(a), n = std::sin(a);
  const float s = float(FArrowSize);
  // Type 2 fills all 11 places; a longer outline needs a larger kMaxPoints.
  PointF uv[kMaxPoints];
  int count = 0;
  auto add = [&](float u, float v) { uv[count++] = PointF(u, v); };
  switch (FArrowType) {
    case 0:
      add(-s, s); add(L - 4 * s, s); add(L - 5 * s, 2.5f * s); add(L, 0);
      add(L - 5 * s, -2.5f * s); add(L - 4 * s, -s); add(-s, -s); add(-s, s);
      break;
    case 1:
      add(0, 0); add(4 * s, 2.5f * s); add(4 * s, s); add(L + s, s);
      add(L + s, -s); add(4 * s, -s); add(4 * s, -2.5f * s); add(0, 0);
      break;
    case 2:
      add(0, 0); add(5 * s, 2.5f * s); add(4 * s, s); add(L - 4 * s, s); add(L - 5 * s, 2.5f * s); add(L, 0);
      add(L - 5 * s, -2.5f * s); add(L - 4 * s, -s); add(4 * s, -s); add(5 * s, -2.5f * s); add(0, 0);
      break;
    default:
      add(-s, s); add(L + s, s); add(L + s, -s); add(-s, -s);
      break;
  }
  // The turn mirrors v: (u, v) goes to (u·c + v·n, u·n − v·c).
  for (int i = 0; i < count; ++i)
    FPoints[i] = PointF(uv[i].X * c + uv[i].Y * n, uv[i].X * n - uv[i].Y * c);
  FPointCount = count;
  FShapeChanged = false;
}

int TDrawArrow::GetPointCount() {
  if (FShapeChanged) ComputeShape();
  return FPointCount;
}

const PointF* TDrawArrow::GetPoints() {
  if (FShapeChanged) ComputeShape();
  return FPoints;
}

void TDrawArrow::Draw(Graphics* g, int originX, int originY, int layer) {
  if (g == nullptr || FStart == FEnd) return;
  if (FShapeChanged) ComputeShape();
  const SmoothingMode saved = g->GetSmoothingMode();
  g->SetSmoothingMode(SmoothingModeHighQuality);
  // Subtracted in 64 bits, so a start point and an origin far apart cannot overflow before the
  // change to float.
  const float ox = float(int64_t(FStart.X) - originX), oy = float(int64_t(FStart.Y) - originY);
  PointF pts[kMaxPoints];
  if (layer == 1) {
    for (int i = 0; i < FPointCount; ++i) pts[i] = PointF(FPoints[i].X + ox + FShadowSize, FPoints[i].Y + oy + FShadowSize);
    g->FillPolygon(FShadowBrush.get(), pts, FPointCount, FillModeAlternate);
  } else if (layer == 4) {
    for (int i = 0; i < FPointCount; ++i) pts[i] = PointF(FPoints[i].X + ox, FPoints[i].Y + oy);
    g->FillPolygon(FFillBrush.get(), pts, FPointCount, FillModeAlternate);
    g->DrawPolygon(FOutlinePen.get(), pts, FPointCount);
  }
  g->SetSmoothingMode(saved);
}
