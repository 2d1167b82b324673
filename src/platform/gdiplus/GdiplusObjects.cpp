// Matrices, brushes, pens, paths and regions, and the layer's start-up.
#include "platform/gdiplus/GdiplusPrivate.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QScreen>

#include <cmath>
#include <numbers>

namespace Gdiplus {

// A const at namespace scope is private to its file unless an earlier extern declaration is
// visible, so these definitions can serve other files only through such a declaration.
const GUID FrameDimensionTime{0x6aedbd6d, 0x3fb5, 0x418a, {0x83, 0xa6, 0x7f, 0x45, 0x22, 0x9d, 0xc8, 0x72}};
const GUID FrameDimensionPage{0x7462dc86, 0x6180, 0x4c7e, {0x8e, 0x3f, 0xee, 0x73, 0x33, 0xa7, 0xa4, 0x83}};
const GUID FrameDimensionResolution{0x84236f7b, 0x3bd3, 0x428f, {0x8d, 0xab, 0x4e, 0xa1, 0x43, 0x9c, 0xa3, 0x15}};

const GUID ImageFormatUndefined{0xb96b3ca9, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatMemoryBMP{0xb96b3caa, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatBMP{0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatJPEG{0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatPNG{0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatGIF{0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatTIFF{0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatEMF{0xb96b3cac, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatWMF{0xb96b3cad, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

namespace {
bool GStarted = false;
// Zero means no override. SetScreenLogicalDpi stores zero for any value that isn't positive, so a
// test for greater than zero is enough.
int GDpiOverride = 0;
}  // namespace

// The started state is a flag, not a count: after two start-ups, a single GdiplusShutdown makes
// GdiplusStarted return false.
Status GdiplusStartup() {
  GStarted = true;
  return Ok;
}
void GdiplusShutdown() { GStarted = false; }
bool GdiplusStarted() { return GStarted; }

// The sources are tried in order: the override, the primary screen of a running GUI application,
// then 96. The cast gives null both when there is no application object and when it is a plain
// QCoreApplication, so the call also works before Qt is up or in a console program. A fractional
// screen value is rounded, for example 95.9 to 96.
int GetScreenLogicalDpi() {
  if (GDpiOverride > 0) return GDpiOverride;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (QScreen* screen = app->primaryScreen()) return qRound(screen->logicalDotsPerInchY());
  }
  return 96;
}

// Passing zero or a negative value removes the override and returns GetScreenLogicalDpi to the
// screen's own value.
void SetScreenLogicalDpi(int dpi) { GDpiOverride = dpi > 0 ? dpi : 0; }

// ---- Matrix ----

QTransform ToQTransform(const Matrix& m) {
  REAL e[6];
  m.GetElements(e);
  return QTransform(e[0], e[1], e[2], e[3], e[4], e[5]);
}

// Keeps the six affine elements and drops the projective column of the QTransform, so a
// perspective transform would not survive the trip. Values narrow from qreal to REAL here.
Matrix FromQTransform(const QTransform& t) {
  return Matrix(REAL(t.m11()), REAL(t.m12()), REAL(t.m21()), REAL(t.m22()), REAL(t.dx()), REAL(t.dy()));
}

namespace {
// Shared by the transform methods that take an order. Qt multiplies row vectors, so the left
// factor acts on a point first: prepending makes the new operation run before the current matrix,
// appending makes it run after. With a current scale of 2, a translation by 10 maps x to 2x + 20
// when prepended and to 2x + 10 when appended.
void Combine(Matrix& self, const QTransform& op, MatrixOrder order) {
  QTransform cur = ToQTransform(self);
  QTransform r = order == MatrixOrderPrepend ? op * cur : cur * op;
  self.SetElements(REAL(r.m11()), REAL(r.m12()), REAL(r.m21()), REAL(r.m22()), REAL(r.dx()), REAL(r.dy()));
}
}  // namespace

// Builds the affine map that takes the rectangle's top-left, top-right and bottom-left corners to
// dstplg[0], [1] and [2], so the array must hold three points. The fourth corner follows from
// these. A zero width or height is refused because both are divisors below.
Matrix::Matrix(const RectF& rect, const PointF* dstplg) {
  if (dstplg == nullptr || rect.Width == 0 || rect.Height == 0) {
    SetStatus(InvalidParameter);
    return;
  }
  REAL m11 = (dstplg[1].X - dstplg[0].X) / rect.Width;
  REAL m12 = (dstplg[1].Y - dstplg[0].Y) / rect.Width;
  REAL m21 = (dstplg[2].X - dstplg[0].X) / rect.Height;
  REAL m22 = (dstplg[2].Y - dstplg[0].Y) / rect.Height;
  // The translation is solved so that the rectangle's own origin lands on the first point. For the
  // rectangle (10, 20, 100, 50) and the points (0,0), (200,0), (0,100), the scales are 2 and 2 and
  // the offsets are -20 and -40, so (10,20) maps to (0,0).
  REAL dx = dstplg[0].X - rect.X * m11 - rect.Y * m21;
  REAL dy = dstplg[0].Y - rect.X * m12 - rect.Y * m22;
  SetElements(m11, m12, m21, m22, dx, dy);
}

// The caller's array must have room for six values, in the order m11, m12, m21, m22, dx, dy that
// SetElements stores.
Status Matrix::GetElements(REAL* m) const {
  if (m == nullptr) return InvalidParameter;
  for (int i = 0; i < 6; ++i) m[i] = FM[i];
  return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  FM[0] = m11; FM[1] = m12; FM[2] = m21; FM[3] = m22; FM[4] = dx; FM[5] = dy;
  return Ok;
}

Status Matrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order) {
  if (matrix == nullptr) return SetStatus(InvalidParameter);
  Combine(*this, ToQTransform(*matrix), order);
  return Ok;
}

Status Matrix::Translate(REAL x, REAL y, MatrixOrder order) {
  Combine(*this, QTransform::fromTranslate(x, y), order);
  return Ok;
}

Status Matrix::Scale(REAL x, REAL y, MatrixOrder order) {
  Combine(*this, QTransform::fromScale(x, y), order);
  return Ok;
}

Status Matrix::Rotate(REAL angle, MatrixOrder order) {
  QTransform r;
  r.rotate(angle);  // clockwise on a y-down surface, as the interface's angles
  Combine(*this, r, order);
  return Ok;
}

// Moves the centre to the origin, rotates, and moves it back. The three steps are joined into one
// operation before Combine, so the matrix order applies to the rotation about c as a whole and not
// to its parts.
Status Matrix::RotateAt(REAL angle, const PointF& c, MatrixOrder order) {
  QTransform r = QTransform::fromTranslate(-c.X, -c.Y);
  QTransform rot;
  rot.rotate(angle);
  r = r * rot * QTransform::fromTranslate(c.X, c.Y);
  Combine(*this, r, order);
  return Ok;
}

// The vertical factor goes in m12 and the horizontal one in m21, which gives x' = x + sx * y and
// y' = sy * x + y.
Status Matrix::Shear(REAL sx, REAL sy, MatrixOrder order) {
  Combine(*this, QTransform(1, sy, sx, 1, 0, 0), order);
  return Ok;
}

// A singular matrix is reported and left as it was, because the result is assigned only after the
// inversion has succeeded.
Status Matrix::Invert() {
  bool ok = false;
  QTransform inv = ToQTransform(*this).inverted(&ok);
  if (!ok) return SetStatus(InvalidParameter);
  *this = FromQTransform(inv);
  return Ok;
}

Status Matrix::TransformPoints(PointF* pts, int count) const {
  if (pts == nullptr || count < 0) return InvalidParameter;
  for (int i = 0; i < count; ++i) {
    // Both coordinates are copied first, since the new Y still needs the old X after pts[i].X has
    // been overwritten.
    REAL x = pts[i].X, y = pts[i].Y;
    pts[i].X = x * FM[0] + y * FM[2] + FM[4];
    pts[i].Y = x * FM[1] + y * FM[3] + FM[5];
  }
  return Ok;
}

// Works as TransformPoints does but leaves out the translation, so directions and distances turn
// and scale without being moved.
Status Matrix::TransformVectors(PointF* pts, int count) const {
  if (pts == nullptr || count < 0) return InvalidParameter;
  for (int i = 0; i < count; ++i) {
    REAL x = pts[i].X, y = pts[i].Y;
    pts[i].X = x * FM[0] + y * FM[2];
    pts[i].Y = x * FM[1] + y * FM[3];
  }
  return Ok;
}

bool Matrix::IsInvertible() const { return ToQTransform(*this).isInvertible(); }
// The comparison is exact, so a matrix that was rotated forth and back may differ from identity by
// rounding and then return false.
bool Matrix::IsIdentity() const { return FM[0] == 1 && FM[1] == 0 && FM[2] == 0 && FM[3] == 1 && FM[4] == 0 && FM[5] == 0; }
bool Matrix::Equals(const Matrix* m) const {
  if (m == nullptr) return false;
  for (int i = 0; i < 6; ++i)
    if (FM[i] != m->FM[i]) return false;
  return true;
}

// ---- Brushes ----

Brush::Brush(BrushType type) : FType(type) {}
Brush::~Brush() = default;

// Builds the Qt brush on first use and keeps it until Changed drops it. A method that alters
// something MakeQBrush reads must therefore call Changed, or painting goes on with the old look.
// The returned pointer is owned by the brush and is dead after the next Changed.
Brush::Cache* Brush::GetCache() const {
  if (!FCache) {
    FCache = std::make_unique<Cache>();
    FCache->brush = MakeQBrush(this);
    if (FType == BrushTypeLinearGradient) {
      auto* lg = static_cast<const LinearGradientBrush*>(this);
      FCache->hasAxis = true;
      FCache->axisStart = QPointF(lg->StartPoint().X, lg->StartPoint().Y);
      FCache->axisEnd = QPointF(lg->EndPoint().X, lg->EndPoint().Y);
      FCache->brushTransform = ToQTransform(lg->BrushTransform());
      // The cast relies on MakeQBrush building a QLinearGradient for this brush type. The copy
      // takes over the axis and the colour stops, and only the spread differs between the two
      // cached brushes.
      QLinearGradient padded = *static_cast<const QLinearGradient*>(FCache->brush.gradient());
      padded.setSpread(QGradient::PadSpread);
      FCache->padded = QBrush(padded);
      FCache->padded.setTransform(FCache->brushTransform);
    }
  }
  return FCache.get();
}

// Picks the padded form of a linear gradient when the area lies within one span of the axis, and
// the tiled form otherwise. Inside the span both show the same colours, but at the very end a
// repeating gradient can wrap back to the first colour, which padding prevents. The reference
// points into the brush's cache, so it must not be kept across a change to the brush.
const QBrush& BrushForArea(const Brush* brush, const QRectF& bounds) {
  Brush::Cache* cache = brush->GetCache();
  if (!cache->hasAxis) return cache->brush;
  // Tiling only matters where the fill reaches beyond one span of the gradient.
  bool invertible = false;
  QTransform inv = cache->brushTransform.inverted(&invertible);
  // Without an inverse the corners can't be taken back to the gradient's own space, so the tiled
  // brush is used.
  if (!invertible) return cache->brush;
  const QPointF d = cache->axisEnd - cache->axisStart;
  const double len2 = d.x() * d.x() + d.y() * d.y();
  // Both axis ends coincide, and the division by the squared length below would fail.
  if (len2 <= 0) return cache->brush;
  // The position along the axis is linear in x and y, so its extremes over a rectangle lie at the
  // corners and four tests cover the whole area.
  for (QPointF corner : {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()}) {
    QPointF p = inv.map(corner) - cache->axisStart;
    // Projects the corner on the axis, with 0 at the start and 1 at the end. For an axis from
    // (0,0) to (100,0), a corner at x = 90 gives 0.9 and stays within the span, while x = 120
    // gives 1.2 and selects the tiled brush. The small tolerance keeps rounding at the ends from
    // doing so.
    double t = (p.x() * d.x() + p.y() * d.y()) / len2;
    if (t < -1e-6 || t > 1 + 1e-6) return cache->brush;
  }
  return cache->padded;
}

// Only discards the cache; the next GetCache builds it again from the current fields. It is const
// because the cache is not part of the brush's visible value.
void Brush::Changed() const { FCache.reset(); }

Status SolidBrush::GetColor(Color* color) const {
  if (color == nullptr) return InvalidParameter;
  *color = FColor;
  return Ok;
}

Status SolidBrush::SetColor(const Color& color) {
  // Setting the same colour again keeps the cached Qt brush.
  if (!(color == FColor)) {
    FColor = color;
    Changed();
  }
  return Ok;
}

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : Brush(BrushTypeLinearGradient), FColors{c1, c2} {
  // The rectangle reported by GetRectangle is the bounding box of the two points, so its sizes are
  // never negative, whichever way the gradient runs.
  FRect = RectF(std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X), std::fabs(p2.Y - p1.Y));
  FStart = p1;
  FEnd = p2;
  if (p1 == p2) SetStatus(OutOfMemory);  // no direction: the interface refuses such a brush
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
    : Brush(BrushTypeLinearGradient), FColors{c1, c2} {
  FRect = rect;
  // The status is set but construction goes on, so the axis fields are still filled in for a
  // degenerate rectangle.
  if (rect.Width == 0 || rect.Height == 0) SetStatus(OutOfMemory);
  // Gradients run in the rectangle's own proportions: a diagonal goes corner to corner, and the lines
  // of equal colour are parallel to the other diagonal.
  REAL l = rect.X, t = rect.Y, r = rect.X + rect.Width, b = rect.Y + rect.Height;
  switch (mode) {
    case LinearGradientModeHorizontal: FStart = {l, t}; FEnd = {r, t}; break;
    case LinearGradientModeVertical: FStart = {l, t}; FEnd = {l, b}; break;
    case LinearGradientModeForwardDiagonal:
    case LinearGradientModeBackwardDiagonal: {
      // Corner to corner: the gradient runs along the normal of the other diagonal, so that the lines of
      // equal colour are parallel to it and the far corner gets colour 2.
      const double w = rect.Width, h = rect.Height;
      // The axis direction is (h, w), the normal of the other diagonal, and k scales it so that
      // the far corner projects exactly on its end. For a rectangle 100 wide and 50 high, k is 0.8
      // and the forward axis runs from the top-left corner by (40, 80): the far corner gets
      // position 1 and the other two corners get 0.5. The lower bound avoids dividing zero by zero
      // when both sides are zero.
      const double k = w * h * 2 / std::max(w * w + h * h, 1e-12);
      if (mode == LinearGradientModeForwardDiagonal) {
        FStart = {l, t};
        FEnd = {REAL(l + h * k), REAL(t + w * k)};
      } else {
        // The backward diagonal is the mirror image: it starts at the top-right corner and runs to
        // the left by the same amounts.
        FStart = {r, t};
        FEnd = {REAL(r - h * k), REAL(t + w * k)};
      }
      break;
    }
    default:
      SetStatus(InvalidParameter);
      FStart = {l, t};
      FEnd = {r, t};
  }
}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, REAL angle,
                                         bool isAngleScalable)
    : Brush(BrushTypeLinearGradient), FColors{c1, c2} {
  FRect = rect;
  if (rect.Width == 0 || rect.Height == 0) SetStatus(OutOfMemory);
  InitFromRect(rect, angle, isAngleScalable);
}

// Sets only FStart and FEnd, from the rectangle's centre and the angle in degrees. With the
// scalable flag the direction is first stretched by the rectangle's sides, so the effective angle
// follows its proportions.
void LinearGradientBrush::InitFromRect(const RectF& rect, REAL angle, bool scalable) {
  double a = angle * std::numbers::pi / 180.0;
  double dx = std::cos(a), dy = std::sin(a);
  if (scalable) {
    dx *= rect.Width;
    dy *= rect.Height;
  }
  // The gradient spans the rectangle: from the corner furthest against the direction to the one
  // furthest along it.
  double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
  double len = std::hypot(dx, dy);
  // The direction can vanish when scaling by a zero side. Dividing by 1 then leaves both ends at
  // the centre, a case that BrushForArea handles on its own.
  if (len == 0) len = 1;
  double ux = dx / len, uy = dy / len;
  // Half the extent of the rectangle measured along the direction. For 100 by 50 at the origin,
  // angle 0 gives 50 and an axis from (0,25) to (100,25); an unscaled 45 degrees gives about 53.03
  // and an axis from (12.5,-12.5) to (87.5,62.5).
  double half = (std::fabs(ux) * rect.Width + std::fabs(uy) * rect.Height) / 2.0;
  FStart = PointF(REAL(cx - ux * half), REAL(cy - uy * half));
  FEnd = PointF(REAL(cx + ux * half), REAL(cy + uy * half));
}

// The copy gets each setting but not the cache, which it builds for itself on first use. A field
// added to the brush must be added here too, because Pen keeps clones of its brushes and would
// lose it. The caller owns the result.
Brush* LinearGradientBrush::Clone() const {
  auto* b = new LinearGradientBrush();
  b->FRect = FRect;
  b->FStart = FStart;
  b->FEnd = FEnd;
  b->FColors[0] = FColors[0];
  b->FColors[1] = FColors[1];
  b->FGamma = FGamma;
  b->FWrap = FWrap;
  b->FBlendFactors = FBlendFactors;
  b->FBlendPositions = FBlendPositions;
  b->FPresetColors = FPresetColors;
  b->FPresetPositions = FPresetPositions;
  b->FTransform = FTransform;
  return b;
}

// Preset colours take precedence in ColorStops, so they are cleared to let the two new colours
// show. Blend factors stay, since they apply to whichever pair of colours is set.
Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2) {
  FColors[0] = c1;
  FColors[1] = c2;
  FPresetColors.clear();
  FPresetPositions.clear();
  Changed();
  return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const {
  if (colors == nullptr) return InvalidParameter;
  colors[0] = FColors[0];
  colors[1] = FColors[1];
  return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const {
  if (rect == nullptr) return InvalidParameter;
  *rect = FRect;
  return Ok;
}

Status LinearGradientBrush::SetGammaCorrection(bool on) {
  if (FGamma != on) {
    FGamma = on;
    Changed();
  }
  return Ok;
}

Status LinearGradientBrush::SetWrapMode(WrapMode mode) {
  // The tiling modes form one range of values; WrapModeClamp lies outside it and is refused for
  // gradients.
  if (mode < WrapModeTile || mode > WrapModeTileFlipXY) return SetStatus(InvalidParameter);
  FWrap = mode;
  Changed();
  return Ok;
}

// Blend factors and preset colours exclude each other: setting one clears the other, and
// ColorStops relies on it. At least two entries are needed, and the positions must begin at
// exactly 0 and end at exactly 1. Both arrays are copied.
Status LinearGradientBrush::SetBlend(const REAL* factors, const REAL* positions, int count) {
  if (factors == nullptr || positions == nullptr || count < 2 || positions[0] != 0 || positions[count - 1] != 1)
    return SetStatus(InvalidParameter);
  FBlendFactors.assign(factors, factors + count);
  FBlendPositions.assign(positions, positions + count);
  FPresetColors.clear();
  FPresetPositions.clear();
  Changed();
  return Ok;
}

Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions, int count) {
  if (colors == nullptr || positions == nullptr || count < 2 || positions[0] != 0 || positions[count - 1] != 1)
    return SetStatus(InvalidParameter);
  FPresetColors.assign(colors, colors + count);
  FPresetPositions.assign(positions, positions + count);
  FBlendFactors.clear();
  FBlendPositions.clear();
  Changed();
  return Ok;
}

namespace {
// These two are the sRGB transfer curve and its inverse, for channel values from 0 to 1, with the
// straight segment near black.
double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double FromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

// Blends the colour channels in linear light when gamma is set and directly otherwise; alpha is
// blended directly in both cases. Halfway from black to white gives 128 without gamma and 188 with
// it.
Color Mix(const Color& a, const Color& b, double t, bool gamma) {
  auto ch = [&](uint8_t x, uint8_t y) {
    double fx = x / 255.0, fy = y / 255.0;
    double v = gamma ? FromLinear(ToLinear(fx) + (ToLinear(fy) - ToLinear(fx)) * t) : fx + (fy - fx) * t;
    return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  };
  uint8_t alpha = uint8_t(std::lround(a.GetA() + (b.GetA() - a.GetA()) * t));
  return Color(alpha, ch(a.GetR(), b.GetR()), ch(a.GetG(), b.GetG()), ch(a.GetB(), b.GetB()));
}
}  // namespace

// Gives the stops that MakeQBrush hands to Qt. Preset colours win, then blend factors, where each
// factor is turned into a mix of the two colours, and otherwise the two colours at 0 and 1.
std::vector<LinearGradientBrush::Stop> LinearGradientBrush::ColorStops() const {
  std::vector<Stop> stops;
  if (!FPresetColors.empty()) {
    for (size_t i = 0; i < FPresetColors.size(); ++i) stops.push_back({FPresetPositions[i], FPresetColors[i]});
  } else if (!FBlendFactors.empty()) {
    for (size_t i = 0; i < FBlendFactors.size(); ++i)
      stops.push_back({FBlendPositions[i], Mix(FColors[0], FColors[1], FBlendFactors[i], FGamma)});
  } else {
    stops.push_back({0, FColors[0]});
    stops.push_back({1, FColors[1]});
  }
  if (FGamma) {
    // Interpolating in linear light: sample each span so that Qt's straight interpolation follows it.
    std::vector<Stop> fine;
    // Each span becomes 16 samples and the last stop is added once at the end, so two stops turn
    // into 33. Each span leaves out its own end, because the next one starts with it.
    constexpr int kSteps = 16;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
      for (int k = 0; k < kSteps; ++k) {
        double t = double(k) / kSteps;
        fine.push_back({REAL(stops[i].Pos + (stops[i + 1].Pos - stops[i].Pos) * t),
                        Mix(stops[i].C, stops[i + 1].C, t, true)});
      }
    }
    fine.push_back(stops.back());
    return fine;
  }
  return stops;
}

Status LinearGradientBrush::SetTransform(const Matrix* m) {
  if (m == nullptr) return SetStatus(InvalidParameter);
  // The matrix is copied, so a later change to the caller's matrix has no effect on the brush.
  FTransform = *m;
  Changed();
  return Ok;
}
Status LinearGradientBrush::GetTransform(Matrix* m) const {
  if (m == nullptr) return InvalidParameter;
  *m = FTransform;
  return Ok;
}
Status LinearGradientBrush::ResetTransform() { FTransform.Reset(); Changed(); return Ok; }
// Dropping the cache ahead of the change is enough, as nothing rebuilds it before the matrix has
// been updated. A null matrix costs only a rebuild with the old transform.
Status LinearGradientBrush::MultiplyTransform(const Matrix* m, MatrixOrder o) { Changed(); return FTransform.Multiply(m, o); }
Status LinearGradientBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder o) { Changed(); return FTransform.Translate(dx, dy, o); }
Status LinearGradientBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder o) { Changed(); return FTransform.Scale(sx, sy, o); }
Status LinearGradientBrush::RotateTransform(REAL a, MatrixOrder o) { Changed(); return FTransform.Rotate(a, o); }

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode) : Brush(BrushTypeTextureFill), FWrap(wrapMode) {
  if (image == nullptr || image->GetData() == nullptr || !image->GetData()->Valid()) {
    SetStatus(InvalidParameter);
    return;
  }
  // The brush keeps its own clone, so the caller may change or delete the image afterwards.
  FImage.reset(image->Clone());
}

TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const RectF& r) : Brush(BrushTypeTextureFill), FWrap(wrapMode) {
  auto* bmp = dynamic_cast<Bitmap*>(image);
  if (bmp == nullptr || !bmp->GetData()->Valid()) {
    SetStatus(InvalidParameter);
    return;
  }
  // Only the given part of the bitmap becomes the texture. The casts drop the fractions, so a left
  // edge of 10.9 starts at pixel 10.
  FImage.reset(bmp->Clone(Rect(int(r.X), int(r.Y), int(r.Width), int(r.Height)), PixelFormat32bppARGB));
}

TextureBrush::~TextureBrush() = default;

Brush* TextureBrush::Clone() const {
  auto* b = new TextureBrush();
  if (FImage) b->FImage.reset(FImage->Clone());
  b->FWrap = FWrap;
  b->FTransform = FTransform;
  return b;
}

Status TextureBrush::SetTransform(const Matrix* m) {
  if (m == nullptr) return SetStatus(InvalidParameter);
  FTransform = *m;
  Changed();
  return Ok;
}
Status TextureBrush::GetTransform(Matrix* m) const {
  if (m == nullptr) return InvalidParameter;
  *m = FTransform;
  return Ok;
}
Status TextureBrush::ResetTransform() { FTransform.Reset(); Changed(); return Ok; }
Status TextureBrush::MultiplyTransform(const Matrix* m, MatrixOrder o) { Changed(); return FTransform.Multiply(m, o); }
Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder o) { Changed(); return FTransform.Translate(dx, dy, o); }
Status TextureBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder o) { Changed(); return FTransform.Scale(sx, sy, o); }
Status TextureBrush::RotateTransform(REAL a, MatrixOrder o) { Changed(); return FTransform.Rotate(a, o); }
Status TextureBrush::SetWrapMode(WrapMode mode) { FWrap = mode; Changed(); return Ok; }

// Translates a brush afresh on each call; GetCache is what makes it run once per change. A null
// brush and types without a case give an empty QBrush, which paints nothing.
QBrush MakeQBrush(const Brush* brush) {
  if (brush == nullptr) return QBrush();
  switch (brush->GetType()) {
    case BrushTypeSolidColor:
      return QBrush(ToQColor(static_cast<const SolidBrush*>(brush)->GetColorValue()));
    case BrushTypeLinearGradient: {
      auto* lg = static_cast<const LinearGradientBrush*>(brush);
      QLinearGradient grad(lg->StartPoint().X, lg->StartPoint().Y, lg->EndPoint().X, lg->EndPoint().Y);
      // Positions are clamped because Qt ignores a stop outside 0 to 1, and rounding in REAL could
      // push one just past the end.
      for (const auto& s : lg->ColorStops()) grad.setColorAt(std::clamp<double>(s.Pos, 0, 1), ToQColor(s.C));
      // Only plain tiling repeats the colours from the start; the flipping modes run them back and
      // forth.
      grad.setSpread(lg->GetWrapMode() == WrapModeTile ? QGradient::RepeatSpread : QGradient::ReflectSpread);
      QBrush b(grad);
      b.setTransform(ToQTransform(lg->BrushTransform()));
      return b;
    }
    case BrushTypeTextureFill: {
      auto* tb = static_cast<const TextureBrush*>(brush);
      if (tb->GetImage() == nullptr) return QBrush();
      QImage img = tb->GetImage()->GetData()->Current();
      if (tb->GetWrapMode() != WrapModeTile && tb->GetWrapMode() != WrapModeClamp) {
        // Build one tile of the flipped pattern.
        const QImage& src = tb->GetImage()->GetData()->Current();
        bool fx = tb->GetWrapMode() == WrapModeTileFlipX || tb->GetWrapMode() == WrapModeTileFlipXY;
        bool fy = tb->GetWrapMode() == WrapModeTileFlipY || tb->GetWrapMode() == WrapModeTileFlipXY;
        // A Qt texture can only repeat, so flipping is done by making the tile itself hold the
        // mirrored copies. It doubles in each flipped direction: a 10 by 20 image flipped both
        // ways needs a tile of 20 by 40.
        QImage tile(src.width() * (fx ? 2 : 1), src.height() * (fy ? 2 : 1), QImage::Format_ARGB32_Premultiplied);
        tile.fill(Qt::transparent);
        QPainter p(&tile);
        p.drawImage(0, 0, src);
        if (fx) p.drawImage(src.width(), 0, src.mirrored(true, false));
        if (fy) p.drawImage(0, src.height(), src.mirrored(false, true));
        if (fx && fy) p.drawImage(src.width(), src.height(), src.mirrored(true, true));
        // Painting must be finished before the image is shared, since a QImage with an active
        // painter would be copied or left half drawn.
        p.end();
        img = tile;
      }
      QBrush b(img);
      b.setTransform(ToQTransform(tb->BrushTransform()));
      return b;
    }
    default:
      return QBrush();
  }
}

// ---- Pen ----

Pen::Pen(const Color& color, REAL width) : FColor(color), FWidth(width) {}

// A solid brush is reduced to its colour, and FBrush stays null. The rest of the class and
// MakeQPen read a null FBrush as "use FColor". Other brushes are cloned, so the pen does not
// depend on the caller's object.
Pen::Pen(const Brush* brush, REAL width) : FWidth(width) {
  if (brush == nullptr) {
    SetStatus(InvalidParameter);
    return;
  }
  if (brush->GetType() == BrushTypeSolidColor)
    FColor = static_cast<const SolidBrush*>(brush)->GetColorValue();
  else
    FBrush.reset(brush->Clone());
}

Pen::~Pen() = default;

Pen* Pen::Clone() const {
  auto* p = new Pen(FColor, FWidth);
  if (FBrush) p->FBrush.reset(FBrush->Clone());
  p->FAlignment = FAlignment;
  p->FDashStyle = FDashStyle;
  p->FDashPattern = FDashPattern;
  p->FDashOffset = FDashOffset;
  p->FDashCap = FDashCap;
  p->FStartCap = FStartCap;
  p->FEndCap = FEndCap;
  p->FJoin = FJoin;
  p->FMiterLimit = FMiterLimit;
  return p;
}

// Removing the brush is what makes the colour count, because MakeQPen prefers a brush when there
// is one.
Status Pen::SetColor(const Color& color) {
  FColor = color;
  FBrush.reset();
  return Ok;
}

Status Pen::GetColor(Color* color) const {
  if (color == nullptr) return InvalidParameter;
  // A pen that paints with a gradient or texture has no single colour to report.
  if (FBrush) return WrongState;
  *color = FColor;
  return Ok;
}

Status Pen::SetBrush(const Brush* brush) {
  if (brush == nullptr) return SetStatus(InvalidParameter);
  if (brush->GetType() == BrushTypeSolidColor) {
    FColor = static_cast<const SolidBrush*>(brush)->GetColorValue();
    FBrush.reset();
  } else {
    FBrush.reset(brush->Clone());
  }
  return Ok;
}

Status Pen::SetWidth(REAL width) {
  if (width < 0) return SetStatus(InvalidParameter);
  FWidth = width;
  return Ok;
}

Status Pen::SetAlignment(PenAlignment a) {
  if (a != PenAlignmentCenter && a != PenAlignmentInset) return SetStatus(InvalidParameter);
  FAlignment = a;
  return Ok;
}

Status Pen::SetDashStyle(DashStyle s) {
  if (s < DashStyleSolid || s > DashStyleCustom) return SetStatus(InvalidParameter);
  FDashStyle = s;
  return Ok;
}

// Every length is checked before anything is stored, so a refused pattern leaves the old one in
// place. A valid pattern also switches the style to DashStyleCustom; without that MakeQPen would
// not look at it.
Status Pen::SetDashPattern(const REAL* dashes, int count) {
  if (dashes == nullptr || count <= 0) return SetStatus(InvalidParameter);
  for (int i = 0; i < count; ++i)
    if (dashes[i] <= 0) return SetStatus(InvalidParameter);
  FDashPattern.assign(dashes, dashes + count);
  FDashStyle = DashStyleCustom;
  return Ok;
}

Status Pen::SetDashOffset(REAL offset) { FDashOffset = offset; return Ok; }

Status Pen::SetDashCap(DashCap cap) {
  if (cap != DashCapFlat && cap != DashCapRound && cap != DashCapTriangle) return SetStatus(InvalidParameter);
  FDashCap = cap;
  return Ok;
}

namespace {
// The valid caps form two separate ranges, the plain shapes and the anchors, plus the custom cap.
// A single range check would let the values between them through.
bool ValidCap(LineCap c) {
  return (c >= LineCapFlat && c <= LineCapTriangle) || (c >= LineCapNoAnchor && c <= LineCapArrowAnchor) ||
         c == LineCapCustom;
}
}  // namespace

Status Pen::SetLineCap(LineCap s, LineCap e, DashCap d) {
  if (!ValidCap(s) || !ValidCap(e)) return SetStatus(InvalidParameter);
  FStartCap = s;
  FEndCap = e;
  return SetDashCap(d);
}

Status Pen::SetStartCap(LineCap c) {
  if (!ValidCap(c)) return SetStatus(InvalidParameter);
  FStartCap = c;
  return Ok;
}

Status Pen::SetEndCap(LineCap c) {
  if (!ValidCap(c)) return SetStatus(InvalidParameter);
  FEndCap = c;
  return Ok;
}

Status Pen::SetLineJoin(LineJoin j) {
  if (j < LineJoinMiter || j > LineJoinMiterClipped) return SetStatus(InvalidParameter);
  FJoin = j;
  return Ok;
}

// A limit below 1 is raised to 1 and not reported as an error.
Status Pen::SetMiterLimit(REAL limit) { FMiterLimit = limit < 1 ? 1 : limit; return Ok; }

// Translates the pen anew on each call, so pen setters have no cache to drop; only the brush part
// comes from a cache. The pen must not be null.
QPen MakeQPen(const Pen* pen) {
  QPen qp;
  if (pen->GetBrush() != nullptr)
    qp.setBrush(pen->GetBrush()->GetCache()->brush);
  else
    qp.setColor(ToQColor(pen->ColorValue()));
  // A zero-width pen draws one device pixel wide, as a hairline.
  qp.setWidthF(pen->GetWidth());
  qp.setCosmetic(pen->GetWidth() == 0);
  // Square-ish start and end caps of the interface: flat, square, round, triangle (drawn as flat plus
  // the anchor shapes the graphics adds).
  auto capOf = [](LineCap c) {
    switch (c) {
      case LineCapSquare: return Qt::SquareCap;
      case LineCapRound: return Qt::RoundCap;
      default: return Qt::FlatCap;
    }
  };
  // QPen has one cap style for the whole line, and it is taken from the start cap.
  qp.setCapStyle(capOf(pen->GetStartCap()));
  switch (pen->GetLineJoin()) {
    case LineJoinBevel: qp.setJoinStyle(Qt::BevelJoin); break;
    case LineJoinRound: qp.setJoinStyle(Qt::RoundJoin); break;
    case LineJoinMiterClipped: qp.setJoinStyle(Qt::SvgMiterJoin); break;
    default: qp.setJoinStyle(Qt::MiterJoin); break;
  }
  qp.setMiterLimit(pen->MiterLimit());
  QList<qreal> pattern;
  // Lengths alternate between dash and gap, in multiples of the pen width: {3, 1} at width 4 draws
  // 12 units and skips 4. A custom style without a stored pattern leaves the list empty, and the
  // line stays solid.
  switch (pen->GetDashStyle()) {
    case DashStyleDash: pattern = {3, 1}; break;
    case DashStyleDot: pattern = {1, 1}; break;
    case DashStyleDashDot: pattern = {3, 1, 1, 1}; break;
    case DashStyleDashDotDot: pattern = {3, 1, 1, 1, 1, 1}; break;
    case DashStyleCustom:
      for (REAL d : pen->DashPattern()) pattern.append(d);
      break;
    default: break;
  }
  if (!pattern.isEmpty()) {
    if (qp.isCosmetic() || pen->GetWidth() < 1) {
      // Dash lengths are multiples of the width; a thin pen still dashes in whole pixels.
      qp.setWidthF(qp.isCosmetic() ? 0 : pen->GetWidth());
    }
    qp.setDashPattern(pattern);
    qp.setDashOffset(pen->DashOffset());
    // This must come after the line cap was set, because Qt uses the same cap style for the dashes
    // and the round one has to replace it.
    if (pen->GetDashCapValue() == DashCapRound) qp.setCapStyle(Qt::RoundCap);
  }
  return qp;
}

// ---- GraphicsPath ----

namespace {
// Qt counts angles counter-clockwise; the interface counts them clockwise on a y-down surface.
QRectF ArcRect(REAL x, REAL y, REAL w, REAL h) { return QRectF(x, y, w, h); }

// Draws a cardinal spline as one cubic Bezier per pair of neighbouring points. The tangent at each
// point follows the line between its two neighbours, so adjacent pieces meet smoothly. A tension
// of 0 puts the control points on the ends and gives straight lines.
void CardinalToBeziers(QPainterPath& path, const PointF* pts, int count, REAL tension, bool closed, bool join) {
  if (count < 2) return;
  auto P = [&](int i) {
    // A closed curve wraps round, so index -1 is the last point. An open one repeats its end
    // points, which supplies the neighbours missing at both ends.
    if (closed) return QPointF(pts[(i + count) % count].X, pts[(i + count) % count].Y);
    i = std::clamp(i, 0, count - 1);
    return QPointF(pts[i].X, pts[i].Y);
  };
  if (join && path.elementCount() > 0)
    path.lineTo(P(0));
  else
    path.moveTo(P(0));
  // A closed curve has one more piece, from the last point back to the first.
  int segs = closed ? count : count - 1;
  double t = tension / 3.0;
  for (int i = 0; i < segs; ++i) {
    QPointF p0 = P(i - 1), p1 = P(i), p2 = P(i + 1), p3 = P(i + 2);
    // With tension 0.5 and the points (0,0), (30,30), (60,0), t is 1/6 and the first piece gets
    // the control points (5,5) and (20,30).
    path.cubicTo(p1 + (p2 - p0) * t, p2 - (p3 - p1) * t, p2);
  }
  if (closed) path.closeSubpath();
}
}  // namespace

GraphicsPath::GraphicsPath(FillMode fillMode) : FData(std::make_unique<Data>()) {
  FData->path.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
}

GraphicsPath::~GraphicsPath() = default;

GraphicsPath* GraphicsPath::Clone() const {
  auto* p = new GraphicsPath(GetFillMode());
  *p->FData = *FData;
  return p;
}

Status GraphicsPath::Reset() {
  // A new QPainterPath starts with the odd-even rule, so the fill rule is saved and put back.
  Qt::FillRule rule = FData->path.fillRule();
  FData->path = QPainterPath();
  FData->path.setFillRule(rule);
  FData->figureOpen = false;
  return Ok;
}

Status GraphicsPath::SetFillMode(FillMode mode) {
  FData->path.setFillRule(mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
  return Ok;
}

FillMode GraphicsPath::GetFillMode() const {
  return FData->path.fillRule() == Qt::WindingFill ? FillModeWinding : FillModeAlternate;
}

// Adds nothing to the path. With the flag cleared, the next added line, arc or curve begins with a
// move and not with a connecting line.
Status GraphicsPath::StartFigure() {
  FData->figureOpen = false;
  return Ok;
}

Status GraphicsPath::CloseFigure() {
  // The flag guards against closing a figure twice or closing one that was never begun.
  if (FData->figureOpen) FData->path.closeSubpath();
  FData->figureOpen = false;
  return Ok;
}

Status GraphicsPath::CloseAllFigures() {
  // Qt keeps figures as sub-paths; rebuild them closed.
  QPainterPath closed;
  closed.setFillRule(FData->path.fillRule());
  // The sub-paths come back as polygons, so curves are line segments from here on and
  // GetPointCount may change.
  for (const QPolygonF& poly : FData->path.toSubpathPolygons()) {
    closed.addPolygon(poly);
    closed.closeSubpath();
  }
  FData->path = closed;
  FData->figureOpen = false;
  return Ok;
}

// Shows the rule that the open shapes follow: with a figure open, the new piece is joined to it by
// a line, otherwise it starts with a move, and the figure is open afterwards. The joining line is
// left out when the current point is already the start.
Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
  QPainterPath& p = FData->path;
  if (FData->figureOpen) {
    if (p.currentPosition() != QPointF(x1, y1)) p.lineTo(x1, y1);
  } else {
    p.moveTo(x1, y1);
  }
  p.lineTo(x2, y2);
  FData->figureOpen = true;
  return Ok;
}

Status GraphicsPath::AddLines(const PointF* pts, int count) {
  // A single point is accepted: it starts a figure, or extends the open one by a line to that
  // point.
  if (pts == nullptr || count < 1) return SetStatus(InvalidParameter);
  QPainterPath& p = FData->path;
  if (FData->figureOpen)
    p.lineTo(pts[0].X, pts[0].Y);
  else
    p.moveTo(pts[0].X, pts[0].Y);
  for (int i = 1; i < count; ++i) p.lineTo(pts[i].X, pts[i].Y);
  FData->figureOpen = true;
  return Ok;
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  if (w <= 0 || h <= 0) return SetStatus(InvalidParameter);
  QPainterPath& p = FData->path;
  // A new figure has to start on the arc itself. When one is open, arcTo draws the connecting line
  // from the current point to the arc's start. Both angles are negated because Qt counts them the
  // other way round.
  if (!FData->figureOpen) p.arcMoveTo(ArcRect(x, y, w, h), -start);
  p.arcTo(ArcRect(x, y, w, h), -start, -sweep);
  FData->figureOpen = true;
  return Ok;
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
  QPainterPath& p = FData->path;
  if (FData->figureOpen)
    p.lineTo(p1.X, p1.Y);
  else
    p.moveTo(p1.X, p1.Y);
  p.cubicTo(p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
  FData->figureOpen = true;
  return Ok;
}

Status GraphicsPath::AddBeziers(const PointF* pts, int count) {
  // The curves share their end points, so the count must be 3n + 1: 4, 7, 10 and so on.
  if (pts == nullptr || count < 4 || (count - 1) % 3 != 0) return SetStatus(InvalidParameter);
  for (int i = 0; i + 3 < count; i += 3) AddBezier(pts[i], pts[i + 1], pts[i + 2], pts[i + 3]);
  return Ok;
}

Status GraphicsPath::AddCurve(const PointF* pts, int count, REAL tension) {
  if (pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  CardinalToBeziers(FData->path, pts, count, tension, false, FData->figureOpen);
  FData->figureOpen = true;
  return Ok;
}

Status GraphicsPath::AddClosedCurve(const PointF* pts, int count, REAL tension) {
  if (pts == nullptr || count < 3) return SetStatus(InvalidParameter);
  // A closed curve is its own figure: it does not join an open one, and the cleared flag makes the
  // next shape start anew.
  CardinalToBeziers(FData->path, pts, count, tension, true, false);
  FData->figureOpen = false;
  return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& r) {
  FData->path.addRect(ToQRectF(r));
  FData->figureOpen = false;
  return Ok;
}

Status GraphicsPath::AddRectangles(const RectF* rects, int count) {
  if (rects == nullptr || count < 0) return SetStatus(InvalidParameter);
  for (int i = 0; i < count; ++i) AddRectangle(rects[i]);
  return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h) {
  FData->path.addEllipse(QRectF(x, y, w, h));
  FData->figureOpen = false;
  return Ok;
}

Status GraphicsPath::AddPolygon(const PointF* pts, int count) {
  if (pts == nullptr || count < 3) return SetStatus(InvalidParameter);
  QPainterPath& p = FData->path;
  p.moveTo(pts[0].X, pts[0].Y);
  for (int i = 1; i < count; ++i) p.lineTo(pts[i].X, pts[i].Y);
  p.closeSubpath();
  FData->figureOpen = false;
  return Ok;
}

Status GraphicsPath::AddPie(REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  if (w <= 0 || h <= 0) return SetStatus(InvalidParameter);
  QPainterPath& p = FData->path;
  QRectF r(x, y, w, h);
  // Starting at the centre makes arcTo draw the first radius, and closing the sub-path draws the
  // second.
  p.moveTo(r.center());
  p.arcTo(r, -start, -sweep);
  p.closeSubpath();
  FData->figureOpen = false;
  return Ok;
}

Status GraphicsPath::AddPath(const GraphicsPath* other, bool connect) {
  if (other == nullptr) return SetStatus(InvalidParameter);
  // Joining needs both the request and an open figure here; otherwise the other path is added as
  // separate figures. Afterwards the flag is taken from the other path, because its last figure is
  // now the last one here.
  if (connect && FData->figureOpen)
    FData->path.connectPath(other->FData->path);
  else
    FData->path.addPath(other->FData->path);
  FData->figureOpen = other->FData->figureOpen;
  return Ok;
}

Status GraphicsPath::Transform(const Matrix* m) {
  // A null matrix counts as identity here and is not an error, unlike in Region::Transform.
  if (m == nullptr) return Ok;
  FData->path = ToQTransform(*m).map(FData->path);
  return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* m, const Pen* pen) const {
  if (bounds == nullptr) return InvalidParameter;
  QPainterPath p = m ? ToQTransform(*m).map(FData->path) : FData->path;
  // The box encloses the control points as well, so it may be larger than the curve itself, but
  // never smaller.
  QRectF r = p.controlPointRect();
  if (pen != nullptr) {
    // The line lies half on each side of the path, so a pen of width 4 adds 2 on each side. The
    // width is added after the matrix has been applied and is not scaled by it.
    qreal hw = pen->GetWidth() / 2;
    r.adjust(-hw, -hw, hw, hw);
  }
  *bounds = FromQRectF(r);
  return Ok;
}

bool GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const { return FData->path.contains(QPointF(x, y)); }

bool GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics*) const {
  if (pen == nullptr) return false;
  QPainterPathStroker stroker;
  // A hairline or very thin pen is tested as if it were one unit wide, since an outline without
  // width would contain no points.
  stroker.setWidth(std::max<REAL>(pen->GetWidth(), 1));
  return stroker.createStroke(FData->path).contains(QPointF(x, y));
}

// Counts Qt's path elements: a move or a line is one, a cubic curve is three.
int GraphicsPath::GetPointCount() const { return FData->path.elementCount(); }

Status GraphicsPath::GetLastPoint(PointF* last) const {
  if (last == nullptr) return InvalidParameter;
  if (FData->path.elementCount() == 0) return WrongState;
  QPointF c = FData->path.currentPosition();
  *last = PointF(REAL(c.x()), REAL(c.y()));
  return Ok;
}

// ---- Region ----

namespace {
QPainterPath RectPath(const RectF& r) {
  QPainterPath p;
  p.addRect(ToQRectF(r));
  return p;
}
// A path that stands for "everything" in set operations with finite paths.
QPainterPath HugePath() {
  QPainterPath p;
  p.addRect(QRectF(-4194304, -4194304, 8388608, 8388608));
  return p;
}
}  // namespace

Region::Region() : FData(std::make_unique<Data>()) {}
Region::Region(const RectF& r) : FData(std::make_unique<Data>()) {
  FData->infinite = false;
  FData->path = RectPath(r);
}
Region::Region(const Rect& r) : Region(RectF(r)) {}
// Takes a copy of the path with its fill rule. A null path gives an empty region.
Region::Region(const GraphicsPath* path) : FData(std::make_unique<Data>()) {
  FData->infinite = false;
  if (path != nullptr) FData->path = path->GetData()->path;
}
Region::~Region() = default;

Region* Region::Clone() const {
  auto* r = new Region();
  *r->FData = *FData;
  return r;
}

// The path is emptied because it has no meaning while the infinite flag is set. Code that reads it
// must check the flag first or go through AsPath.
Status Region::MakeInfinite() { FData->infinite = true; FData->path = QPainterPath(); return Ok; }
Status Region::MakeEmpty() { FData->infinite = false; FData->path = QPainterPath(); return Ok; }

namespace {
QPainterPath AsPath(const Region::Data& d) { return d.infinite ? HugePath() : d.path; }
}  // namespace

Status Region::Intersect(const RectF& r) { Region o(r); return Intersect(&o); }
// An infinite region is the neutral element: as the operand it changes nothing, and as the target
// it takes over the operand's data. Path arithmetic is needed only when both are finite.
Status Region::Intersect(const Region* o) {
  if (o == nullptr) return SetStatus(InvalidParameter);
  if (o->FData->infinite) return Ok;
  if (FData->infinite) { *FData = *o->FData; return Ok; }
  FData->path = FData->path.intersected(o->FData->path);
  return Ok;
}
Status Region::Union(const RectF& r) { Region o(r); return Union(&o); }
Status Region::Union(const Region* o) {
  if (o == nullptr) return SetStatus(InvalidParameter);
  if (FData->infinite) return Ok;
  // Anything united with an infinite region is infinite, so the flag is kept and no huge square
  // takes its place.
  if (o->FData->infinite) { MakeInfinite(); return Ok; }
  FData->path = FData->path.united(o->FData->path);
  return Ok;
}
Status Region::Xor(const RectF& r) { Region o(r); return Xor(&o); }
Status Region::Xor(const Region* o) {
  if (o == nullptr) return SetStatus(InvalidParameter);
  // Both operands are copied before the result is written, so a region may be combined with
  // itself; the result is then empty. An infinite operand becomes the huge square, and the result
  // counts as finite: IsInfinite returns false for it.
  QPainterPath a = AsPath(*FData), b = AsPath(*o->FData);
  FData->path = a.subtracted(b).united(b.subtracted(a));
  FData->infinite = false;
  return Ok;
}
Status Region::Exclude(const RectF& r) { Region o(r); return Exclude(&o); }
Status Region::Exclude(const Region* o) {
  if (o == nullptr) return SetStatus(InvalidParameter);
  if (o->FData->infinite) { MakeEmpty(); return Ok; }
  // Cutting a shape from an infinite region leaves the huge square with a hole, which is stored as
  // a finite path.
  FData->path = AsPath(*FData).subtracted(o->FData->path);
  FData->infinite = false;
  return Ok;
}
Status Region::Complement(const RectF& r) { Region o(r); return Complement(&o); }
Status Region::Complement(const Region* o) {
  if (o == nullptr) return SetStatus(InvalidParameter);
  // The reverse of Exclude: what remains is the part of the operand that this region does not
  // cover. If this region spans 0 to 10 and the operand 5 to 20, Complement leaves 10 to 20 where
  // Exclude would leave 0 to 5.
  QPainterPath res = AsPath(*o->FData).subtracted(AsPath(*FData));
  FData->infinite = false;
  FData->path = res;
  return Ok;
}
Status Region::Translate(REAL dx, REAL dy) {
  // An infinite region looks the same wherever it is moved, and its path is empty anyway.
  if (!FData->infinite) FData->path.translate(dx, dy);
  return Ok;
}
Status Region::Transform(const Matrix* m) {
  if (m == nullptr) return SetStatus(InvalidParameter);
  if (!FData->infinite) FData->path = ToQTransform(*m).map(FData->path);
  return Ok;
}
Status Region::GetBounds(RectF* rect, const Graphics*) const {
  if (rect == nullptr) return InvalidParameter;
  *rect = FData->infinite ? RectF(-4194304, -4194304, 8388608, 8388608) : FromQRectF(FData->path.boundingRect());
  return Ok;
}
// A path without width or height, such as a lone line, counts as empty, because it covers no area.
bool Region::IsEmpty(const Graphics*) const { return !FData->infinite && FData->path.boundingRect().isEmpty(); }
bool Region::IsInfinite(const Graphics*) const { return FData->infinite; }
bool Region::IsVisible(REAL x, REAL y, const Graphics*) const {
  return FData->infinite || FData->path.contains(QPointF(x, y));
}

}  // namespace Gdiplus
