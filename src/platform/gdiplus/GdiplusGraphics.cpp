// The graphics object: coordinate spaces, clipping, state, shapes, images and text over QPainter.
#include "platform/gdiplus/GdiplusPrivate.h"
#include "platform/gdiplus/GdiplusQt.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QRawFont>
#include <QTextLayout>

#include <array>
#include <bitset>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <numbers>

namespace Gdiplus {

// ---- Data ----

QTransform Graphics::Data::PageTransform() const {
  // Gives device pixels per page unit for one axis. At 96 dpi a point is 96 / 72 = 1.333 pixels,
  // and at 600 dpi a millimetre is 600 / 25.4 = 23.6. The axes are computed apart because dpiX and
  // dpiY may differ.
  auto perUnit = [&](REAL dpi) -> qreal {
    switch (pageUnit) {
      case UnitPoint: return dpi / 72.0;
      case UnitInch: return dpi;
      case UnitDocument: return dpi / 300.0;
      case UnitMillimeter: return dpi / 25.4;
      // On a printer a display unit is a hundredth of an inch, so 600 dpi gives 6 pixels. On any
      // other device it is one pixel.
      case UnitDisplay: return printer ? dpi / 100.0 : 1.0;
      default: return 1.0;
    }
  };
  // The page scale multiplies every unit, pixels included.
  return QTransform::fromScale(perUnit(dpiX) * pageScale, perUnit(dpiY) * pageScale);
}

// QTransform products apply their left operand first, so a point goes through the world and page
// mapping and then through the transform the painter had when the graphics was created. Call this
// after any change of world, pageUnit or pageScale, since the painter keeps its own copy of the
// transform.
void Graphics::Data::ApplyTransform() { painter->setTransform(WorldToDevice() * baseTransform); }

void Graphics::Data::ApplyClip() {
  if (!clip) {
    painter->setClipping(false);
    return;
  }
  // The clip is stored in the device space of the graphics, before the base transform, so it is
  // handed to the painter with only that transform set. With the world transform still in force
  // the path would be transformed a second time. ApplyTransform then puts the drawing transform
  // back, and the painter keeps the clip where it was set.
  painter->setTransform(baseTransform);
  painter->setClipPath(*clip);
  ApplyTransform();
}

// Pushes the stored settings into the painter. The painter is not consulted for them anywhere, so
// each setter that changes one of these fields calls this afterwards, and so does Restore.
void Graphics::Data::ApplyRenderHints() {
  bool aa = smoothing == SmoothingModeHighQuality || smoothing == SmoothingModeAntiAlias ||
            smoothing == SmoothingModeAntiAlias8x8;
  painter->setRenderHint(QPainter::Antialiasing, aa);
  painter->setRenderHint(QPainter::TextAntialiasing, textHint != TextRenderingHintSingleBitPerPixel &&
                                                         textHint != TextRenderingHintSingleBitPerPixelGridFit);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, interpolation != InterpolationModeNearestNeighbor);
  // Source copy writes the colour and its alpha over the old pixels, while source over blends with
  // them.
  painter->setCompositionMode(compositing == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                      : QPainter::CompositionMode_SourceOver);
}

namespace {
// Builds the data for a device with a painter of its own. When the device is null or the painter
// cannot begin on it, the painter pointer stays unset, and the constructors find that out through
// Valid().
std::unique_ptr<Graphics::Data> DataOn(QPaintDevice* device) {
  auto d = std::make_unique<Graphics::Data>();
  if (device == nullptr) return d;
  d->ownPainter = std::make_unique<QPainter>();
  if (!d->ownPainter->begin(device)) return d;
  d->painter = d->ownPainter.get();
  d->device = device;
  d->printer = device->devType() == QInternal::Printer;
  d->dpiX = REAL(device->logicalDpiX());
  d->dpiY = REAL(device->logicalDpiY());
  return d;
}

// Half the side of the square that stands for an infinite clip where a finite shape is needed. It
// reaches from -4194304 to 4194304 on both axes.
constexpr double kHuge = 4194304;
}  // namespace

Graphics::Graphics(Image* image) {
  QImage* pixels = ImagePixels(image);
  if (pixels == nullptr || pixels->isNull()) {
    // FData is created even on failure, because the getters and the destructor dereference it
    // without a check.
    FData = std::make_unique<Data>();
    SetStatus(InvalidParameter);
    return;
  }
  // Drawn-on pixels are no longer those of the palette.
  image->GetData()->indices = QImage();
  FData = DataOn(pixels);
  if (!FData->Valid()) {
    SetStatus(OutOfMemory);
    return;
  }
  // Page units follow the image's own resolution instead of the logical dpi DataOn read from the
  // pixels. This has to come before ApplyTransform, which derives the page scale from these
  // values.
  FData->dpiX = image->GetHorizontalResolution();
  FData->dpiY = image->GetVerticalResolution();
  FData->ApplyRenderHints();
  FData->ApplyTransform();
}

// Takes data prepared by one of the CreateGraphics functions. The settings are applied at once so
// that the painter starts from the defaults of this object and not from whatever a borrowed
// painter had set.
Graphics::Graphics(std::unique_ptr<Data> data) : FData(std::move(data)) {
  if (!FData->Valid()) {
    SetStatus(InvalidParameter);
    return;
  }
  FData->ApplyRenderHints();
  FData->ApplyTransform();
}

// A painter owned by the graphics is ended here, which releases its device. A borrowed one lives
// on with its owner, so it gets back the transform it came with and has clipping turned off.
Graphics::~Graphics() {
  if (FData->ownPainter) {
    if (FData->ownPainter->isActive()) FData->ownPainter->end();
  } else if (FData->painter != nullptr) {
    FData->painter->setTransform(FData->baseTransform);
    FData->painter->setClipping(false);
  }
}

std::unique_ptr<Graphics> CreateGraphics(QPaintDevice* device) { return std::make_unique<Graphics>(DataOn(device)); }

// Draws through a painter the caller owns, which must stay alive and active as long as the
// graphics. Its current transform becomes the base transform, so everything drawn here lands
// inside the coordinate system the caller had set up. A null or inactive painter gives a graphics
// whose status is InvalidParameter.
std::unique_ptr<Graphics> CreateGraphics(QPainter* painter) {
  auto d = std::make_unique<Graphics::Data>();
  if (painter != nullptr && painter->isActive()) {
    d->painter = painter;
    d->device = painter->device();
    d->baseTransform = painter->transform();
    d->printer = d->device->devType() == QInternal::Printer;
    d->dpiX = REAL(d->device->logicalDpiX());
    d->dpiY = REAL(d->device->logicalDpiY());
  }
  return std::make_unique<Graphics>(std::move(d));
}

// Drawing goes straight to the painter and nothing is queued here, so the call only reports
// whether the graphics is usable.
Status Graphics::Flush() { return FData->Valid() ? Ok : SetStatus(InvalidParameter); }

// ---- Settings ----

#define VALID_OR_FAIL() \
  if (!FData->Valid()) return SetStatus(InvalidParameter)

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  VALID_OR_FAIL();
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return SetStatus(InvalidParameter);
  // Default and high speed both mean no smoothing and are stored as None, so the getter returns
  // None after either of them.
  FData->smoothing = mode == SmoothingModeDefault || mode == SmoothingModeHighSpeed ? SmoothingModeNone : mode;
  FData->ApplyRenderHints();
  return Ok;
}
SmoothingMode Graphics::GetSmoothingMode() const { return FData->smoothing; }

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
  VALID_OR_FAIL();
  if (hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit) return SetStatus(InvalidParameter);
  FData->textHint = hint;
  FData->ApplyRenderHints();
  return Ok;
}
TextRenderingHint Graphics::GetTextRenderingHint() const { return FData->textHint; }

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  VALID_OR_FAIL();
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return SetStatus(InvalidParameter);
  // The default is resolved when it is set, so the getter answers Bilinear and does not return
  // Default.
  FData->interpolation = mode == InterpolationModeDefault ? InterpolationModeBilinear : mode;
  FData->ApplyRenderHints();
  return Ok;
}
InterpolationMode Graphics::GetInterpolationMode() const { return FData->interpolation; }

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) {
  VALID_OR_FAIL();
  if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return SetStatus(InvalidParameter);
  FData->pixelOffset = mode;
  return Ok;
}
PixelOffsetMode Graphics::GetPixelOffsetMode() const { return FData->pixelOffset; }

Status Graphics::SetCompositingMode(CompositingMode mode) {
  VALID_OR_FAIL();
  if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy) return SetStatus(InvalidParameter);
  FData->compositing = mode;
  FData->ApplyRenderHints();
  return Ok;
}
CompositingMode Graphics::GetCompositingMode() const { return FData->compositing; }

Status Graphics::SetCompositingQuality(CompositingQuality q) {
  VALID_OR_FAIL();
  FData->compositingQuality = q;
  return Ok;
}
CompositingQuality Graphics::GetCompositingQuality() const { return FData->compositingQuality; }
Status Graphics::SetTextContrast(unsigned contrast) { return contrast > 12 ? SetStatus(InvalidParameter) : Ok; }

Status Graphics::SetRenderingOrigin(int x, int y) {
  VALID_OR_FAIL();
  // Moves the point from which textured and patterned brushes start to repeat. Solid fills look
  // the same with any origin.
  FData->painter->setBrushOrigin(x, y);
  return Ok;
}

REAL Graphics::GetDpiX() const { return FData->dpiX; }
REAL Graphics::GetDpiY() const { return FData->dpiY; }

// ---- Coordinate spaces ----

Status Graphics::SetPageUnit(Unit unit) {
  VALID_OR_FAIL();
  // The range runs from UnitDisplay to UnitMillimeter, so UnitWorld, which comes before it in the
  // GDI+ enumeration, is refused as a page unit.
  if (unit < UnitDisplay || unit > UnitMillimeter) return SetStatus(InvalidParameter);
  FData->pageUnit = unit;
  // Only the transform is applied again here. The clip is kept in device space and stays where it
  // is when the page or world mapping changes.
  FData->ApplyTransform();
  return Ok;
}
Unit Graphics::GetPageUnit() const { return FData->pageUnit; }

Status Graphics::SetPageScale(REAL scale) {
  VALID_OR_FAIL();
  // A scale of zero would flatten the page mapping, and the clip getters need to invert it to
  // return to world units.
  if (scale <= 0) return SetStatus(InvalidParameter);
  FData->pageScale = scale;
  FData->ApplyTransform();
  return Ok;
}
REAL Graphics::GetPageScale() const { return FData->pageScale; }

Status Graphics::SetTransform(const Matrix* m) {
  VALID_OR_FAIL();
  if (m == nullptr) return SetStatus(InvalidParameter);
  // Only the world part is replaced. Page unit and page scale stay in force and are combined with
  // it in ApplyTransform.
  FData->world = ToQTransform(*m);
  FData->ApplyTransform();
  return Ok;
}

Status Graphics::GetTransform(Matrix* m) const {
  // The matrix returned holds the world transform alone, without the page mapping or the base
  // transform, so passing it back to SetTransform restores the same state.
  if (m == nullptr) return SetStatus(InvalidParameter);
  *m = FromQTransform(FData->world);
  return Ok;
}

Status Graphics::ResetTransform() {
  VALID_OR_FAIL();
  FData->world = QTransform();
  FData->ApplyTransform();
  return Ok;
}

namespace {
// Prepending makes the new operation act on points before the existing transform, appending makes
// it act after. With a world scale of 2 and a translation by 10, the origin goes to 20 when the
// translation is prepended (0 + 10, then doubled) and to 10 when it is appended.
void Combine(QTransform& world, const QTransform& op, MatrixOrder order) {
  world = order == MatrixOrderPrepend ? op * world : world * op;
}
}  // namespace

Status Graphics::MultiplyTransform(const Matrix* m, MatrixOrder order) {
  VALID_OR_FAIL();
  if (m == nullptr) return SetStatus(InvalidParameter);
  Combine(FData->world, ToQTransform(*m), order);
  FData->ApplyTransform();
  return Ok;
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  VALID_OR_FAIL();
  Combine(FData->world, QTransform::fromTranslate(dx, dy), order);
  FData->ApplyTransform();
  return Ok;
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  VALID_OR_FAIL();
  Combine(FData->world, QTransform::fromScale(sx, sy), order);
  FData->ApplyTransform();
  return Ok;
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order) {
  VALID_OR_FAIL();
  QTransform r;
  // The angle is in degrees. With y pointing down, a positive angle turns clockwise on the screen.
  r.rotate(angle);
  Combine(FData->world, r, order);
  FData->ApplyTransform();
  return Ok;
}

// ---- Clipping ----

namespace {
QPainterPath Huge() {
  QPainterPath p;
  p.addRect(QRectF(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge));
  return p;
}

// Combines a device-space clip with a new device-space shape (none = infinite).
std::optional<QPainterPath> CombineClip(const std::optional<QPainterPath>& cur, const std::optional<QPainterPath>& shape,
                                        CombineMode mode) {
  // An absent path means infinite, on either side. The modes that need real geometry work with the
  // Huge square in its place, so excluding a shape from no clip gives that square with a hole and
  // the clip is finite from then on.
  QPainterPath a = cur ? *cur : Huge();
  QPainterPath b = shape ? *shape : Huge();
  switch (mode) {
    case CombineModeReplace: return shape;
    // Intersecting with an infinite side gives back the other side unchanged. This avoids a path
    // operation and keeps a clip infinite when both sides are.
    case CombineModeIntersect:
      if (!cur) return shape;
      if (!shape) return cur;
      return a.intersected(b);
    case CombineModeUnion:
      // A union with an infinite side is infinite, which is returned as no path rather than as the
      // Huge square, so that ApplyClip can turn clipping off.
      if (!cur || !shape) return std::nullopt;
      return a.united(b);
    case CombineModeXor: return a.subtracted(b).united(b.subtracted(a));
    case CombineModeExclude: return a.subtracted(b);
    case CombineModeComplement: return b.subtracted(a);
  }
  return shape;
}
}  // namespace

Status Graphics::SetClip(const RectF& rect, CombineMode mode) {
  VALID_OR_FAIL();
  if (mode < CombineModeReplace || mode > CombineModeComplement) return SetStatus(InvalidParameter);
  QPainterPath p;
  p.addRect(ToQRectF(rect));
  // The rectangle is turned into device space with the transform of this moment. Under a rotated
  // world it becomes a rotated quadrilateral, and later transform changes no longer move it.
  FData->clip = CombineClip(FData->clip, FData->WorldToDevice().map(p), mode);
  FData->ApplyClip();
  return Ok;
}

Status Graphics::SetClip(const Region* region, CombineMode mode) {
  VALID_OR_FAIL();
  if (region == nullptr || mode < CombineModeReplace || mode > CombineModeComplement) return SetStatus(InvalidParameter);
  // Left empty for an infinite region, which CombineClip reads as an unbounded shape. Replacing
  // with such a region therefore removes the clip.
  std::optional<QPainterPath> shape;
  if (!region->GetData()->infinite) shape = FData->WorldToDevice().map(region->GetData()->path);
  FData->clip = CombineClip(FData->clip, shape, mode);
  FData->ApplyClip();
  return Ok;
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
  VALID_OR_FAIL();
  if (path == nullptr || mode < CombineModeReplace || mode > CombineModeComplement) return SetStatus(InvalidParameter);
  FData->clip = CombineClip(FData->clip, FData->WorldToDevice().map(path->GetData()->path), mode);
  FData->ApplyClip();
  return Ok;
}

Status Graphics::SetClip(const Graphics* g, CombineMode mode) {
  VALID_OR_FAIL();
  if (g == nullptr) return SetStatus(InvalidParameter);
  // Both clips are already in device space, so the other graphics' clip is taken as it is, without
  // the world or page transform of either object.
  FData->clip = CombineClip(FData->clip, g->FData->clip, mode);
  FData->ApplyClip();
  return Ok;
}

Status Graphics::ResetClip() {
  VALID_OR_FAIL();
  FData->clip.reset();
  FData->ApplyClip();
  return Ok;
}

Status Graphics::TranslateClip(REAL dx, REAL dy) {
  VALID_OR_FAIL();
  if (FData->clip) {
    QTransform m = FData->WorldToDevice();
    // The offset is in world units but the clip is in device space. Subtracting the image of the
    // origin leaves only the scaling and rotation of the vector: with a world translation of 100
    // followed by a page scale of 2, an offset of 5 maps to 210 - 200 = 10 pixels.
    QPointF d = m.map(QPointF(dx, dy)) - m.map(QPointF(0, 0));
    FData->clip->translate(d);
    FData->ApplyClip();
  }
  return Ok;
}

// Returns the clip in the world units in force now. The same clip therefore reads differently
// after a transform change, although it still covers the same pixels.
Status Graphics::GetClip(Region* region) const {
  if (region == nullptr) return SetStatus(InvalidParameter);
  if (!FData->clip) return region->MakeInfinite();
  region->MakeEmpty();
  region->GetData()->path = FData->WorldToDevice().inverted().map(*FData->clip);
  return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  // The path is mapped back to world space before its bounds are taken. Under a rotation the
  // result is the upright box around the turned clip and may be larger than the clip itself.
  // Without a clip the bounds of the Huge square are returned as they are.
  QRectF r = FData->clip ? FData->WorldToDevice().inverted().map(*FData->clip).boundingRect()
                         : QRectF(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge);
  *rect = FromQRectF(r);
  return Ok;
}

Status Graphics::GetVisibleClipBounds(RectF* rect) const {
  if (rect == nullptr) return SetStatus(InvalidParameter);
  if (!FData->Valid()) return SetStatus(InvalidParameter);
  QPainterPath dev;
  // Starts from the full pixel area of the device and works backwards: the base transform is
  // undone first, because the clip lives in the space before it, then the clip is intersected, and
  // at last page and world are undone to reach world units.
  dev.addRect(QRectF(0, 0, FData->device->width(), FData->device->height()));
  // The base transform maps the graphics' device space to the paint device.
  dev = FData->baseTransform.inverted().map(dev);
  if (FData->clip) dev = dev.intersected(*FData->clip);
  *rect = FromQRectF(FData->WorldToDevice().inverted().map(dev).boundingRect());
  return Ok;
}

// No clip means infinite and is never empty. A clip whose bounds have no width or no height counts
// as empty.
bool Graphics::IsClipEmpty() const { return FData->clip && FData->clip->boundingRect().isEmpty(); }

bool Graphics::IsVisible(REAL x, REAL y) const {
  if (!FData->clip) return true;
  return FData->clip->contains(FData->WorldToDevice().map(QPointF(x, y)));
}

// True as soon as any part of the rectangle overlaps the clip, not only when it lies inside
// entirely.
bool Graphics::IsVisible(const RectF& rect) const {
  if (!FData->clip) return true;
  QPainterPath p;
  p.addRect(ToQRectF(rect));
  return FData->clip->intersects(FData->WorldToDevice().map(p));
}

// ---- State ----

GraphicsState Graphics::Save() {
  // Copies every setting that Restore puts back, under an id taken from a running counter. Ids are
  // not reused when saved states are dropped, so an id that was already restored does not match a
  // later state by chance.
  SavedState s{FData->world,    FData->pageUnit,      FData->pageScale,   FData->clip,
               FData->smoothing, FData->textHint,     FData->interpolation, FData->pixelOffset,
               FData->compositing, FData->compositingQuality, FData->nextState++};
  FData->saved.push_back(s);
  return s.id;
}

Status Graphics::Restore(GraphicsState state) {
  VALID_OR_FAIL();
  // Restoring a state also drops every state saved after it; an unknown state changes nothing.
  for (size_t i = FData->saved.size(); i-- > 0;) {
    if (FData->saved[i].id != state) continue;
    const SavedState& s = FData->saved[i];
    FData->world = s.world;
    FData->pageUnit = s.pageUnit;
    FData->pageScale = s.pageScale;
    FData->clip = s.clip;
    FData->smoothing = s.smoothing;
    FData->textHint = s.textHint;
    FData->interpolation = s.interpolation;
    FData->pixelOffset = s.pixelOffset;
    FData->compositing = s.compositing;
    FData->compositingQuality = s.compositingQuality;
    // Drops the restored state as well, so an id works once. The reference s points into this
    // vector, which is why all fields are copied out before the resize.
    FData->saved.resize(i);
    FData->ApplyRenderHints();
    // ApplyClip sets the transform again only when there is a clip, so the transform is applied on
    // its own first. Otherwise restoring a state without a clip would leave the painter with the
    // old mapping.
    FData->ApplyTransform();
    FData->ApplyClip();
    return Ok;
  }
  return Ok;
}

// A container is a saved state and nothing more: the transform, clip and settings in force stay in
// force inside it, and EndContainer brings them back through Restore.
GraphicsContainer Graphics::BeginContainer() { return Save(); }
Status Graphics::EndContainer(GraphicsContainer state) { return Restore(state); }

// ---- Shapes ----

namespace {

// TPt: Point or PointF.
template <typename TPt>
QPolygonF ToPolygon(const TPt* pts, int count) {
  QPolygonF poly;
  poly.reserve(count);
  for (int i = 0; i < count; ++i) poly.append(QPointF(pts[i].X, pts[i].Y));
  return poly;
}

// Fills the whole paint device, whatever the world transform and the clip of the graphics.
void FillDevice(Graphics::Data& d, const QBrush& brush, QPainter::CompositionMode mode) {
  QPainter* p = d.painter;
  p->save();
  // The rectangle is measured in device pixels, so the world and page mapping must be out of the
  // way. The save and restore around it give the painter back its transform and composition mode.
  p->setTransform(d.baseTransform);
  p->setCompositionMode(mode);
  p->fillRect(QRectF(0, 0, d.device->width(), d.device->height()), brush);
  p->restore();
}

// The fill of both FillPolygon forms, once their arguments are checked.
void FillPolygonWith(Graphics::Data& d, const Brush* brush, const QPolygonF& poly, FillMode mode) {
  // The painter keeps its last pen, so without NoPen the fill would also be outlined with whatever
  // was drawn before.
  d.painter->setPen(Qt::NoPen);
  d.painter->setBrush(brush->GetCache()->brush);
  d.painter->drawPolygon(poly, mode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
}

// A QPen has a single cap style for both ends. Caps that differ between the ends, or that are
// anchors or triangles, must be drawn by DrawCap. Round at both ends is left to Qt, while round at
// the start and flat at the end is not.
bool ManualCaps(const Pen* pen) {
  LineCap s = pen->GetStartCap(), e = pen->GetEndCap();
  auto simple = [](LineCap c) { return c == LineCapFlat || c == LineCapSquare || c == LineCapRound; };
  return !(s == e && simple(s));
}

// Draws one line cap at tip, the line arriving from the direction of from.
void DrawCap(QPainter* p, const QBrush& brush, LineCap cap, QPointF tip, QPointF from, qreal width) {
  QPointF d = tip - from;
  qreal len = std::hypot(d.x(), d.y());
  // Without a length there is no direction to orient the cap, so nothing is drawn. This happens
  // when the first or last two points of a line coincide.
  if (len == 0) return;
  // The unit vector u points outwards along the line and n is perpendicular to it; all shapes are
  // built from these two. For a line from (0, 0) to (10, 0) of width 4, u is (1, 0) and n is (0,
  // 1), and a square cap covers x from 10 to 12 and y from -2 to 2.
  QPointF u = d / len, n(-u.y(), u.x());
  // Pens thinner than one unit get caps as for a width of 1, so that the caps do not vanish.
  qreal w = std::max<qreal>(width, 1);
  QPainterPath shape;
  switch (cap) {
    case LineCapSquare: shape.addPolygon(QPolygonF({tip + n * w / 2, tip + n * w / 2 + u * w / 2, tip - n * w / 2 + u * w / 2, tip - n * w / 2})); break;
    case LineCapRound: shape.addEllipse(tip, w / 2, w / 2); break;
    case LineCapTriangle: shape.addPolygon(QPolygonF({tip + n * w / 2, tip + u * w / 2, tip - n * w / 2})); break;
    case LineCapSquareAnchor: {
      qreal h = w;  // anchors are twice the pen's width across
      shape.addPolygon(QPolygonF({tip + (n + u) * h, tip + (u - n) * h, tip - (n + u) * h, tip + (n - u) * h}));
      break;
    }
    case LineCapRoundAnchor: shape.addEllipse(tip, w, w); break;
    case LineCapDiamondAnchor: shape.addPolygon(QPolygonF({tip + u * w, tip + n * w, tip - u * w, tip - n * w})); break;
    // The arrow's point lies on the end of the line and its base 2 widths behind it. For the line
    // from (0, 0) to (10, 0) of width 4 the corners are (10, 0), (2, 4) and (2, -4).
    case LineCapArrowAnchor: shape.addPolygon(QPolygonF({tip, tip - u * 2 * w + n * w, tip - u * 2 * w - n * w})); break;
    // A flat cap ends here as well: the stroke itself already stops flat at the tip.
    default: return;
  }
  shape.closeSubpath();
  p->fillPath(shape, brush);
}

}  // namespace

Status Graphics::Clear(const Color& color) {
  VALID_OR_FAIL();
  // Source mode replaces the old pixels instead of blending, so clearing with a transparent colour
  // really makes them transparent.
  FillDevice(*FData, ToQColor(color), QPainter::CompositionMode_Source);
  return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
  VALID_OR_FAIL();
  if (brush == nullptr) return SetStatus(InvalidParameter);
  // An empty or negative size draws nothing and still counts as success.
  if (rect.Width <= 0 || rect.Height <= 0) return Ok;
  // The brush is asked for with the rectangle being filled, so that it can be fitted to that area.
  FData->painter->fillRect(ToQRectF(rect), BrushForArea(brush, ToQRectF(rect)));
  return Ok;
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, int count) {
  VALID_OR_FAIL();
  if (brush == nullptr || rects == nullptr || count < 0) return SetStatus(InvalidParameter);
  // The single results can be ignored, because FillRectangle fails only on the conditions already
  // checked above.
  for (int i = 0; i < count; ++i) FillRectangle(brush, rects[i]);
  return Ok;
}

namespace {
// A closed shape's outline rectangle for the pen's alignment: an inset pen lies inside the shape.
QRectF AlignedRect(const Pen* pen, const RectF& rect) {
  QRectF r = ToQRectF(rect);
  if (pen->GetAlignment() == PenAlignmentInset && pen->GetWidth() > 1) {
    // Qt centres a stroke on the outline, so moving the outline inwards by half the width puts the
    // whole stroke inside. For a rectangle of 100 by 50 at the origin and a width of 4, the
    // outline becomes (2, 2) with size 96 by 46, and the stroke covers the first 4 units from each
    // edge.
    qreal h = pen->GetWidth() / 2.0;
    r.adjust(h, h, -h, -h);
  }
  return r;
}
}  // namespace

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect) {
  VALID_OR_FAIL();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  QPainter* p = FData->painter;
  QPen qp = MakeQPen(pen);
  // Corners of rectangles are always mitred here, whatever join the pen carries.
  qp.setJoinStyle(Qt::MiterJoin);
  p->setPen(qp);
  p->setBrush(Qt::NoBrush);
  p->drawRect(AlignedRect(pen, rect));
  return Ok;
}

Status Graphics::DrawRectangles(const Pen* pen, const RectF* rects, int count) {
  VALID_OR_FAIL();
  if (pen == nullptr || rects == nullptr || count < 0) return SetStatus(InvalidParameter);
  for (int i = 0; i < count; ++i) DrawRectangle(pen, rects[i]);
  return Ok;
}

namespace {
// Strokes an open path and adds the caps Qt cannot draw. The points startFrom and endFrom are not
// drawn; they only tell DrawCap from which direction the line reaches each end, so they should lie
// on or along the curve near it.
void StrokeOpen(Graphics::Data& d, const Pen* pen, const QPainterPath& path, QPointF start, QPointF startFrom,
                QPointF end, QPointF endFrom) {
  QPainter* p = d.painter;
  QPen qp = MakeQPen(pen);
  bool manual = ManualCaps(pen);
  // With hand-drawn caps the stroke must end exactly at its end points. Any other cap style would
  // add Qt's own cap beneath them at both ends.
  if (manual) qp.setCapStyle(Qt::FlatCap);
  p->setPen(qp);
  p->setBrush(Qt::NoBrush);
  p->drawPath(path);
  if (manual) {
    // The caps are filled with the brush of the stroke, so that line and caps have the same colour
    // or pattern.
    QBrush b = qp.brush();
    DrawCap(p, b, pen->GetStartCap(), start, startFrom, pen->GetWidth());
    DrawCap(p, b, pen->GetEndCap(), end, endFrom, pen->GetWidth());
  }
}
}  // namespace

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  VALID_OR_FAIL();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  QPainterPath path;
  path.moveTo(x1, y1);
  path.lineTo(x2, y2);
  // Each end of a straight line uses the other end as its direction.
  StrokeOpen(*FData, pen, path, QPointF(x1, y1), QPointF(x2, y2), QPointF(x2, y2), QPointF(x1, y1));
  return Ok;
}

Status Graphics::DrawLines(const Pen* pen, const PointF* pts, int count) {
  VALID_OR_FAIL();
  if (pen == nullptr || pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  QPolygonF poly = ToPolygon(pts, count);
  QPainterPath path;
  path.addPolygon(poly);
  // The second and the last but one points orient the caps, which is why at least two points are
  // required above.
  StrokeOpen(*FData, pen, path, poly[0], poly[1], poly[count - 1], poly[count - 2]);
  return Ok;
}

Status Graphics::DrawLines(const Pen* pen, const Point* pts, int count) {
  // The points are read here to convert them, so they are checked before the loop. The pen and the
  // graphics are checked by the overload called at the end.
  if (pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (int i = 0; i < count; ++i) f.emplace_back(REAL(pts[i].X), REAL(pts[i].Y));
  return DrawLines(pen, f.data(), count);
}

namespace {
// A closed outline with the pen's alignment: an inset pen wider than one pixel is drawn twice as wide and
// clipped to the shape, which leaves exactly its inner half.
void StrokeClosed(Graphics::Data& d, const Pen* pen, const QPolygonF& poly) {
  QPainter* p = d.painter;
  QPen qp = MakeQPen(pen);
  p->setBrush(Qt::NoBrush);
  if (pen->GetAlignment() == PenAlignmentInset && pen->GetWidth() > 1) {
    QPainterPath shape;
    shape.addPolygon(poly);
    shape.closeSubpath();
    // The extra clip is set on the painter only, not in the stored clip, so the restore below is
    // enough to remove it.
    p->save();
    // A clip of the graphics must stay in force, so the shape is intersected with it when there is
    // one. The polygon is in world units, which is what the painter's current transform expects.
    if (p->hasClipping())
      p->setClipPath(shape, Qt::IntersectClip);
    else
      p->setClipPath(shape);
    // The stroke is centred on the outline, so a pen of width 4 is drawn 8 wide, 4 of it on each
    // side, and the clip cuts off the outer 4.
    qp.setWidthF(pen->GetWidth() * 2);
    p->setPen(qp);
    p->drawPolygon(poly);
    p->restore();
    return;
  }
  p->setPen(qp);
  p->drawPolygon(poly);
}
}  // namespace

Status Graphics::DrawPolygon(const Pen* pen, const PointF* pts, int count) {
  VALID_OR_FAIL();
  // Two points are accepted and give a line drawn there and back. FillPolygon asks for three,
  // because fewer enclose no area.
  if (pen == nullptr || pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  StrokeClosed(*FData, pen, ToPolygon(pts, count));
  return Ok;
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* pts, int count) {
  VALID_OR_FAIL();
  if (pen == nullptr || pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  StrokeClosed(*FData, pen, ToPolygon(pts, count));
  return Ok;
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* pts, int count, FillMode mode) {
  VALID_OR_FAIL();
  if (brush == nullptr || pts == nullptr || count < 0) return SetStatus(InvalidParameter);
  // With fewer than three points there is nothing to fill; this is a success, unlike a negative
  // count or a null pointer.
  if (count < 3) return Ok;
  FillPolygonWith(*FData, brush, ToPolygon(pts, count), mode);
  return Ok;
}

Status Graphics::FillPolygon(const Brush* brush, const Point* pts, int count, FillMode mode) {
  VALID_OR_FAIL();
  if (brush == nullptr || pts == nullptr || count < 0) return SetStatus(InvalidParameter);
  if (count < 3) return Ok;
  FillPolygonWith(*FData, brush, ToPolygon(pts, count), mode);
  return Ok;
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect) {
  VALID_OR_FAIL();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  FData->painter->setPen(MakeQPen(pen));
  FData->painter->setBrush(Qt::NoBrush);
  FData->painter->drawEllipse(AlignedRect(pen, rect));
  return Ok;
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect) {
  VALID_OR_FAIL();
  if (brush == nullptr) return SetStatus(InvalidParameter);
  FData->painter->setPen(Qt::NoPen);
  FData->painter->setBrush(brush->GetCache()->brush);
  FData->painter->drawEllipse(ToQRectF(rect));
  return Ok;
}

Status Graphics::DrawArc(const Pen* pen, const RectF& rect, REAL start, REAL sweep) {
  VALID_OR_FAIL();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  // An arc without an extent is an error here, whereas FillRectangle accepts an empty rectangle
  // and draws nothing.
  if (rect.Width <= 0 || rect.Height <= 0) return SetStatus(InvalidParameter);
  QPainterPath path;
  // GDI+ measures angles clockwise and Qt counter-clockwise, so both are negated. In a square of
  // side 100 at the origin, start 0 and sweep 90 run from (100, 50) down to (50, 100). The
  // arcMoveTo is needed because arcTo alone would first draw a line from the origin to the start
  // of the arc.
  path.arcMoveTo(ToQRectF(rect), -start);
  path.arcTo(ToQRectF(rect), -start, -sweep);
  // Points one percent in from either end approximate the tangent there, which is what the caps
  // are oriented by.
  QPointF a = path.pointAtPercent(0), a2 = path.pointAtPercent(0.01);
  QPointF b = path.pointAtPercent(1), b2 = path.pointAtPercent(0.99);
  StrokeOpen(*FData, pen, path, a, a2, b, b2);
  return Ok;
}

Status Graphics::DrawPie(const Pen* pen, const RectF& rect, REAL start, REAL sweep) {
  GraphicsPath path;
  path.AddPie(rect.X, rect.Y, rect.Width, rect.Height, start, sweep);
  // DrawPath checks the pen and the graphics, so they are not checked here. The outline is closed
  // and has no ends, so the cap handling of StrokeOpen is not needed.
  return DrawPath(pen, &path);
}

Status Graphics::FillPie(const Brush* brush, const RectF& rect, REAL start, REAL sweep) {
  GraphicsPath path;
  path.AddPie(rect.X, rect.Y, rect.Width, rect.Height, start, sweep);
  return FillPath(brush, &path);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4) {
  VALID_OR_FAIL();
  if (pen == nullptr) return SetStatus(InvalidParameter);
  QPainterPath path;
  path.moveTo(p1.X, p1.Y);
  path.cubicTo(p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
  // A cubic curve leaves its first point towards the first control point and arrives at its last
  // point from the second one, so the control points give the exact directions of the caps.
  StrokeOpen(*FData, pen, path, QPointF(p1.X, p1.Y), QPointF(p2.X, p2.Y), QPointF(p4.X, p4.Y), QPointF(p3.X, p3.Y));
  return Ok;
}

Status Graphics::DrawCurve(const Pen* pen, const PointF* pts, int count, REAL tension) {
  VALID_OR_FAIL();
  if (pen == nullptr || pts == nullptr || count < 2) return SetStatus(InvalidParameter);
  GraphicsPath path;
  path.AddCurve(pts, count, tension);
  const QPainterPath& qp = path.GetData()->path;
  // The samples for the cap directions lie closer to the ends than in DrawArc, at 0.1 percent of
  // the path, since a curve through many points can bend again within a short part of its length.
  StrokeOpen(*FData, pen, qp, qp.pointAtPercent(0), qp.pointAtPercent(0.001), qp.pointAtPercent(1),
             qp.pointAtPercent(0.999));
  return Ok;
}

Status Graphics::DrawClosedCurve(const Pen* pen, const PointF* pts, int count, REAL tension) {
  GraphicsPath path;
  if (path.AddClosedCurve(pts, count, tension) != Ok) return SetStatus(InvalidParameter);
  return DrawPath(pen, &path);
}

Status Graphics::FillClosedCurve(const Brush* brush, const PointF* pts, int count, FillMode mode, REAL tension) {
  // The fill mode is given to the path itself, because FillPath has no fill mode argument and
  // fills by the rule the path carries.
  GraphicsPath path(mode);
  if (path.AddClosedCurve(pts, count, tension) != Ok) return SetStatus(InvalidParameter);
  return FillPath(brush, &path);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  VALID_OR_FAIL();
  if (pen == nullptr || path == nullptr) return SetStatus(InvalidParameter);
  FData->painter->setPen(MakeQPen(pen));
  FData->painter->setBrush(Qt::NoBrush);
  FData->painter->drawPath(path->GetData()->path);
  return Ok;
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  VALID_OR_FAIL();
  if (brush == nullptr || path == nullptr) return SetStatus(InvalidParameter);
  const QPainterPath& p = path->GetData()->path;
  // The brush is fitted to the bounding box of the path, the same way FillRectangle fits it to its
  // rectangle. The painter's own pen and brush are not used by fillPath and stay unchanged.
  FData->painter->fillPath(p, BrushForArea(brush, p.boundingRect()));
  return Ok;
}

Status Graphics::FillRegion(const Brush* brush, const Region* region) {
  VALID_OR_FAIL();
  if (brush == nullptr || region == nullptr) return SetStatus(InvalidParameter);
  if (region->GetData()->infinite) {
    // An infinite region has no path to fill, so the whole device is painted instead. The current
    // composition mode is passed on so that the compositing setting still applies.
    FillDevice(*FData, brush->GetCache()->brush, FData->painter->compositionMode());
    return Ok;
  }
  FData->painter->fillPath(region->GetData()->path, brush->GetCache()->brush);
  return Ok;
}

// ---- Images ----

namespace {
// A null image is no metafile. The callers then go on to the pixel branch, where the missing
// pixels lead to InvalidParameter.
bool IsMetafile(const Image* image) { return image != nullptr && image->GetData()->metafile != nullptr; }

QPolygonF Box(const RectF& r) { return QPolygonF(QRectF(r.X, r.Y, r.Width, r.Height)); }
}  // namespace

Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
  if (IsMetafile(image)) return DrawImage(image, RectF(x, y, REAL(image->GetWidth()), REAL(image->GetHeight())));
  const QImage* px = ImagePixels(image);
  if (px == nullptr) return SetStatus(InvalidParameter);
  // One pixel becomes one world unit and the image's resolution is not used, so an image of 100 by
  // 50 pixels covers 100 by 50 units.
  return DrawImage(image, RectF(x, y, REAL(px->width()), REAL(px->height())));
}

Status Graphics::DrawImage(Image* image, const RectF& dest) {
  VALID_OR_FAIL();
  if (IsMetafile(image)) {
    const REAL w = REAL(image->GetWidth()), h = REAL(image->GetHeight());
    // Returning early keeps the divisions below away from a picture of zero size. A picture or
    // destination without an area draws nothing and is no error.
    if (w <= 0 || h <= 0 || dest.Width == 0 || dest.Height == 0) return Ok;
    // Scales the picture first and then moves it to its place. With a picture of 200 by 100 and a
    // destination of 100 by 50 at (10, 20), the scale is 0.5 and the far corner (200, 100) lands
    // on (110, 70).
    const QTransform toDest = QTransform::fromScale(dest.Width / w, dest.Height / h) *
                              QTransform::fromTranslate(dest.X, dest.Y);
    return SetStatus(PlayMetafile(*FData, image, toDest, Box(dest)));
  }
  const QImage* px = ImagePixels(image);
  if (px == nullptr) return SetStatus(InvalidParameter);
  FData->painter->drawImage(ToQRectF(dest), *px);
  return Ok;
}

Status Graphics::DrawImage(Image* image, const RectF& dest, REAL sx, REAL sy, REAL sw, REAL sh, Unit srcUnit) {
  VALID_OR_FAIL();
  const QImage* px = ImagePixels(image);
  if (px == nullptr && !IsMetafile(image)) return SetStatus(InvalidParameter);
  if (srcUnit != UnitPixel) {
    // Other source units are converted with the image's resolution.
    REAL dpi = image->GetHorizontalResolution();
    // Gives pixels per source unit. In an image of 96 dpi a source width of 72 points becomes 72 *
    // 96 / 72 = 96 pixels. Units not named here keep a factor of 1.
    REAL f = srcUnit == UnitPoint ? dpi / 72 : srcUnit == UnitInch ? dpi : srcUnit == UnitMillimeter ? dpi / 25.4f
             : srcUnit == UnitDocument ? dpi / 300 : 1;
    sx *= f; sy *= f; sw *= f; sh *= f;
  }
  if (sw <= 0 || sh <= 0 || dest.Width == 0 || dest.Height == 0) return Ok;
  if (px == nullptr) {
    // The source rectangle of the picture onto the destination, clipped to it.
    const QTransform toDest = QTransform::fromTranslate(-sx, -sy) *
                              QTransform::fromScale(dest.Width / sw, dest.Height / sh) *
                              QTransform::fromTranslate(dest.X, dest.Y);
    return SetStatus(PlayMetafile(*FData, image, toDest, Box(dest)));
  }
  // The source rectangle is in pixels by now, and drawImage stretches it to the destination. How
  // it samples depends on the SmoothPixmapTransform hint set from the interpolation mode.
  FData->painter->drawImage(ToQRectF(dest), *px, QRectF(sx, sy, sw, sh));
  return Ok;
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL sx, REAL sy, REAL sw, REAL sh, Unit srcUnit) {
  // The source size also serves as the destination size, so with pixels as the source unit the
  // part is drawn at one world unit per pixel.
  return DrawImage(image, RectF(x, y, sw, sh), sx, sy, sw, sh, srcUnit);
}

Status Graphics::DrawImage(Image* image, const PointF* pts, int count) {
  VALID_OR_FAIL();
  if (pts == nullptr || count != 3) return SetStatus(InvalidParameter);
  if (IsMetafile(image)) {
    const REAL w = REAL(image->GetWidth()), h = REAL(image->GetHeight());
    if (w <= 0 || h <= 0) return Ok;
    // The three points are the images of the upper left, upper right and lower left corners of the
    // picture, as GDI+ defines them; the fourth corner follows from these. The matrix can
    // therefore turn and shear the picture, and its destination outline is a parallelogram.
    const Matrix m(RectF(0, 0, w, h), pts);
    const QTransform toWorld = ToQTransform(m);
    return SetStatus(PlayMetafile(*FData, image, toWorld, toWorld.map(QPolygonF(QRectF(0, 0, w, h)))));
  }
  const QImage* px = ImagePixels(image);
  if (px == nullptr) return SetStatus(InvalidParameter);
  Matrix m(RectF(0, 0, REAL(px->width()), REAL(px->height())), pts);
  QPainter* p = FData->painter;
  p->save();
  // The image matrix is the left factor, so pixels are first mapped to world units and then go
  // through the transform already in force.
  p->setTransform(ToQTransform(m) * p->transform());
  p->drawImage(QPointF(0, 0), *px);
  p->restore();
  return Ok;
}

// ---- Text ----

namespace {

// The result of Layout, shared by drawing and measuring so that both agree on every position.
// Lines, positions and paddings are in layout units and must be multiplied by scale to get world
// units, while box and clipRect are already in world units. The lines belong to the layout object,
// which has to live as long as they are used.
struct LaidOutText {
  QString text;
  std::unique_ptr<QTextLayout> layout;
  // Layout units are world units divided by scale (see Layout).
  qreal scale = 1;
  std::vector<QPointF> linePos;  // top-left of each line's glyphs, in layout units
  std::vector<qreal> lineWidth;
  int lines = 0;
  // The characters in the lines shown, trailing spaces included, counted after hot key marks were
  // taken out.
  int fitted = 0;
  qreal lineSpacing = 0;  // in layout units
  qreal pad = 0;          // the default format's padding on each side, in layout units
  QRectF box;             // in world units
  bool clip = false;
  QRectF clipRect;
};

// The em size of the font in world units on this graphics.
qreal EmInWorld(const Font& font, const Graphics::Data& g) {
  if (font.GetUnit() == UnitWorld) return font.GetSize();
  // The font size in device pixels is divided by the vertical page scale, because the painter
  // multiplies by it again. A font of 12 points at 96 dpi is 16 pixels, which is 16 units on a
  // pixel page and 16 / 1.333 = 12 units on a page in points.
  qreal px = FontPixelSize(font, g.dpiY);
  qreal perUnit = g.PageTransform().m22();
  return perUnit != 0 ? px / perUnit : px;
}

StringAlignment Flip(StringAlignment a) {
  return a == StringAlignmentNear ? StringAlignmentFar : a == StringAlignmentFar ? StringAlignmentNear : a;
}

// The em size text is laid out at (whole units, see Layout) and what remains of the world size.
void LayoutEm(const Font& font, const Graphics::Data& g, qreal& em, qreal& scale) {
  const qreal worldEm = EmInWorld(font, g);
  // A world size of 13.333 gives an em of 13 and a scale of 1.0256. The em is at least 1, so a
  // size of 0.4 is laid out at 1 and scaled by 0.4.
  em = std::max<qreal>(1, std::round(worldEm));
  scale = worldEm > 0 ? worldEm / em : 1;
}

// Builds the key under which learned glyphs are kept. It has to tell apart everything LayoutFont
// makes the font from, or glyphs learned in one face would be used for another. When LayoutFont
// starts to depend on something more, this key must too.
LayoutFace LayoutFaceOf(const Font& font, qreal em, int flags, const Graphics::Data& g) {
  LayoutFace face;
  face.family = font.Family().IsAvailable() ? font.Family().RenderFamily() : QStringLiteral("Liberation Sans");
  face.em = em;
  face.style = font.GetStyle();
  if (g.textHint == TextRenderingHintSingleBitPerPixel || g.textHint == TextRenderingHintSingleBitPerPixelGridFit)
    face.strategy |= 1;
  if (flags & StringFormatFlagsNoFontFallback) face.strategy |= 2;
  face.dpi = g.device ? g.device->logicalDpiY() : 0;
  return face;
}

QFont LayoutFont(const Font& font, qreal em, int flags, const Graphics::Data& g) {
  QFont qf = MakeQFont(font, REAL(em), g.device ? g.device->logicalDpiY() : 96);
  if (g.textHint == TextRenderingHintSingleBitPerPixel || g.textHint == TextRenderingHintSingleBitPerPixelGridFit)
    qf.setStyleStrategy(QFont::NoAntialias);
  // The strategy set so far is read back and extended, since setStyleStrategy replaces the whole
  // value and would otherwise lose NoAntialias.
  if (flags & StringFormatFlagsNoFontFallback) qf.setStyleStrategy(QFont::StyleStrategy(qf.styleStrategy() | QFont::NoFontMerging));
  return qf;
}

// The distance of two lines in layout units.
qreal LineSpacing(const Font& font, qreal em) {
  const FontFamily& fam = font.Family();
  // Font metrics come in design units per em. With 2048 units per em and a line spacing of 2400,
  // an em of 16 gives 16 * 2400 / 2048 = 18.75. The lower limit of 1 avoids a division by zero.
  const qreal emUnits = std::max<int>(1, fam.GetEmHeight(font.GetStyle()));
  return fam.IsAvailable() ? em * fam.GetLineSpacing(font.GetStyle()) / emUnits : em * 1.15;
}

LaidOutText Layout(const QString& source, int length, const Font& font, const RectF& worldRect,
                   const StringFormat* format, const Graphics::Data& g) {
  LaidOutText out;
  // Qt loads fonts at whole pixel sizes only (10 points at 96 dpi would become 13 pixels instead of
  // 13.33). The text is laid out at the nearest whole em size and scaled by what remains, so that it
  // keeps the size asked for.
  qreal em = 1, scale = 1;
  LayoutEm(font, g, em, scale);
  out.scale = scale;
  // The rectangle is brought into layout units here. From this point on all geometry is in those
  // units, until the box is scaled back at the end.
  const RectF rect(REAL(worldRect.X / scale), REAL(worldRect.Y / scale), REAL(worldRect.Width / scale),
                   REAL(worldRect.Height / scale));
  const StringFormat* fmt = format ? format : StringFormat::GenericDefault();
  QString text = length < 0 ? source : source.left(length);
  if (fmt->GetHotkeyPrefix() != HotkeyPrefixNone) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
      // A mark is dropped and the character after it is kept as it is: "&File" becomes "File" and
      // "A&&B" becomes "A&B". A mark at the very end has nothing to follow it and stays.
      if (text[i] == u'&' && i + 1 < text.size()) ++i;
      plain.append(text[i]);
    }
    text = plain;
  }
  // Line breaks: CR LF, CR or LF.
  text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
  // The pairs of CR LF are already gone at this point. Replacing single characters first would
  // turn each pair into two line breaks.
  text.replace(u'\r', QChar::LineSeparator);
  text.replace(u'\n', QChar::LineSeparator);
  // Text in a Symbol face: codes the stand-in face holds in its own Symbol encoding are drawn with it
  // (it keeps the original metrics); other codes become their Unicode characters in a face that has
  // them.
  std::vector<std::pair<int, int>> fallbackRuns;
  if (font.Family().IsSymbolEncoded()) {
    static const QRawFont symbolRaw = [&] {
      QFont probe(font.Family().RenderFamily());
      probe.setPixelSize(12);
      return QRawFont::fromFont(probe);
    }();
    for (qsizetype i = 0; i < text.size(); ++i) {
      char16_t ch = text[i].unicode();
      // Symbol codes may come in the private range, where 0xF061 stands for 0x61. Both forms are
      // treated alike after this step.
      if (ch >= 0xF020 && ch <= 0xF0FF) ch = char16_t(ch - 0xF000);
      if (symbolRaw.isValid() && ch >= 0x20 && ch <= 0xFF && symbolRaw.supportsCharacter(QChar(ch))) {
        text[i] = QChar(ch);
        continue;
      }
      // Exactly one character replaces one, so the length of the text and the positions noted in
      // fallbackRuns stay valid.
      text[i] = SymbolToUnicode(QString(QChar(ch)))[0];
      // A character right after the last run extends it: the run (3, 1) followed by a character at
      // 4 becomes (3, 2).
      if (!fallbackRuns.empty() && fallbackRuns.back().first + fallbackRuns.back().second == int(i))
        ++fallbackRuns.back().second;
      else
        fallbackRuns.push_back({int(i), 1});
    }
  }
  if (font.Family().GetEncoding() == FontEncodingArrows) text = ArrowsToUnicode(text);
  out.text = text;

  const int flags = fmt->GetFormatFlags();
  const FontFamily& fam = font.Family();
  const qreal emUnits = std::max<int>(1, fam.GetEmHeight(font.GetStyle()));
  out.lineSpacing = LineSpacing(font, em);
  const qreal ascent = fam.IsAvailable() ? em * fam.GetCellAscent(font.GetStyle()) / emUnits : em * 0.9;
  // The default format leaves a sixth of an em free at both sides, so an em of 12 has 2 units on
  // each; a typographic format has none. MeasureStringPieces and DrawStringPieces repeat this
  // formula and must change together with it.
  const qreal pad = fmt->IsTypographic() ? 0 : em / 6;
  out.pad = pad;
  const bool rtl = flags & StringFormatFlagsDirectionRightToLeft;

  const QFont qf = LayoutFont(font, em, flags, g);
  out.layout = std::make_unique<QTextLayout>(text, qf, g.device);
  QTextOption opt;
  // A width of zero means no limit, so there is nothing to wrap at.
  const bool wrap = rect.Width > 0 && !(flags & StringFormatFlagsNoWrap);
  opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  // Every line is laid out from the left, and the alignment of the format is applied further down
  // with the trimmed widths. AlignAbsolute keeps Qt from swapping left and right for right-to-left
  // text.
  opt.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
  opt.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  if (flags & StringFormatFlagsMeasureTrailingSpaces) opt.setFlags(QTextOption::IncludeTrailingSpaces);
  if (!fmt->TabStops().empty()) {
    QList<qreal> stops;
    qreal pos = fmt->FirstTabOffset() / scale;
    for (REAL t : fmt->TabStops()) {
      // Each tab stop of the format is a distance from the one before, while Qt wants positions
      // from the start of the line. A first offset of 10 with stops 20 and 30 gives positions 30
      // and 60.
      pos += t / scale;
      stops.append(pos);
    }
    opt.setTabArray(stops);
  } else {
    opt.setTabStopDistance(em * 4);
  }
  out.layout->setTextOption(opt);
  if (!fallbackRuns.empty()) {
    QFont unicodeFace = qf;
    unicodeFace.setFamily(QStringLiteral("DejaVu Sans"));
    QList<QTextLayout::FormatRange> ranges;
    for (auto [start, len] : fallbackRuns) {
      QTextLayout::FormatRange r;
      r.start = start;
      r.length = len;
      r.format.setFont(unicodeFace);
      ranges.append(r);
    }
    out.layout->setFormats(ranges);
  }

  // Line count allowed by the layout height.
  int maxLines = INT32_MAX;
  if (rect.Height > 0) {
    qreal n = rect.Height / out.lineSpacing;
    // In a height of 50 with lines of 20, n is 2.5: two lines with LineLimit, which admits whole
    // lines only, and three without it, the last one partly visible. The small tolerance keeps a
    // rounding error in n from adding or losing a line when the height is a whole number of lines.
    maxLines = (flags & StringFormatFlagsLineLimit) ? int(std::floor(n + 1e-4)) : int(std::ceil(n - 1e-4));
  }
  // Without a width the line gets a very large one, which the text is not expected to reach.
  const qreal avail = rect.Width > 0 ? std::max<qreal>(rect.Width - 2 * pad, 0) : 1e7;

  out.layout->beginLayout();
  if (!text.isEmpty()) {
    for (;;) {
      QTextLine line = out.layout->createLine();
      if (!line.isValid()) break;
      line.setLineWidth(avail);
      if (out.lines >= maxLines) {
        // Laid out only to end the layout; not shown.
        continue;
      }
      out.fitted += line.textLength();
      qreal w = line.naturalTextWidth();
      if (!(flags & StringFormatFlagsMeasureTrailingSpaces)) {
        // Trailing white space takes no room in the measured or aligned line.
        int start = line.textStart(), end = start + line.textLength();
        int ink = end;
        while (ink > start && text[ink - 1].isSpace()) --ink;
        // The width of the trailing spaces is the distance between the cursor before and after
        // them. The absolute value is needed because in right-to-left text the end lies to the
        // left.
        if (ink < end) w = std::max<qreal>(0, w - std::fabs(line.cursorToX(end) - line.cursorToX(ink)));
      }
      // Trimming with an ellipsis is not applied; text that does not fit is clipped instead.
      out.lineWidth.push_back(w);
      // Puts the baselines at equal distances given by the family's own metrics. Qt's ascent is
      // subtracted because it may differ from line to line, for instance when a fallback face is
      // used in one of them.
      line.setPosition(QPointF(0, out.lines * out.lineSpacing + ascent - line.ascent()));
      ++out.lines;
    }
  }
  out.layout->endLayout();

  // Placement.
  StringAlignment ha = fmt->GetAlignment(), va = fmt->GetLineAlignment();
  // In right-to-left text the near side is the right one. Swapping here lets the placement below
  // think in left and right only.
  if (rtl) ha = Flip(ha);
  qreal total = out.lines * out.lineSpacing;
  qreal top = rect.Y;
  if (rect.Height > 0) {
    // The text may be higher than the rectangle. Centred text of height 40 in a height of 30 then
    // starts 5 above the rectangle, so that it overflows equally at both ends.
    if (va == StringAlignmentCenter) top = rect.Y + (rect.Height - total) / 2;
    else if (va == StringAlignmentFar) top = rect.Y + rect.Height - total;
  } else {
    // Without a height, rect.Y is the line the text is aligned to: text of height 40 starts 20
    // above it when centred and 40 above it when aligned far.
    if (va == StringAlignmentCenter) top = rect.Y - total / 2;
    else if (va == StringAlignmentFar) top = rect.Y - total;
  }
  qreal minX = 1e18, maxX = -1e18;
  for (int i = 0; i < out.lines; ++i) {
    qreal w = out.lineWidth[size_t(i)];
    qreal x;
    if (rect.Width > 0) {
      x = ha == StringAlignmentNear ? rect.X + pad : ha == StringAlignmentCenter ? rect.X + (rect.Width - w) / 2
                                                                                : rect.X + rect.Width - pad - w;
    } else {
      // Without a width, rect.X is the anchor itself, and the text lies to its right, around it or
      // to its left.
      x = ha == StringAlignmentNear ? rect.X + pad : ha == StringAlignmentCenter ? rect.X - w / 2 : rect.X - pad - w;
    }
    // The glyphs of a line may start right of its origin (right-to-left text); align the ink start.
    QTextLine line = out.layout->lineAt(i);
    qreal inkStart = line.naturalTextRect().x();
    // All lines share the same top, because the vertical step of each line is already part of its
    // position in the layout.
    out.linePos.push_back(QPointF(x - inkStart, top));
    minX = std::min(minX, x - pad);
    maxX = std::max(maxX, x + w + pad);
  }
  if (out.lines == 0)
    out.box = QRectF(worldRect.X, worldRect.Y, 0, 0);
  else {
    qreal h = total;
    // The measured height does not exceed the rectangle: three lines of 20 in a height of 50
    // report 50.
    if (rect.Height > 0 && h > rect.Height) h = rect.Height;
    // Text that starts above the rectangle is reported from the rectangle's top edge. The width
    // still includes the padding on both sides, which minX and maxX have taken in.
    const QRectF box(minX, std::max<qreal>(top, rect.Height > 0 ? rect.Y : top), maxX - minX, h);
    out.box = QRectF(box.x() * scale, box.y() * scale, box.width() * scale, box.height() * scale);
  }
  // Clipping needs a rectangle with both a width and a height; text placed at a point is not
  // clipped.
  out.clip = worldRect.Width > 0 && worldRect.Height > 0 && !(flags & StringFormatFlagsNoClip);
  out.clipRect = ToQRectF(worldRect);
  return out;
}

}  // namespace

Status Graphics::DrawString(const QString& text, int length, const Font* font, const RectF& layoutRect,
                            const StringFormat* format, const Brush* brush) {
  VALID_OR_FAIL();
  if (font == nullptr || brush == nullptr) return SetStatus(InvalidParameter);
  if (!font->IsAvailable()) return SetStatus(InvalidParameter);
  LaidOutText t = Layout(text, length, *font, layoutRect, format, *FData);
  if (t.lines == 0) return Ok;
  QPainter* p = FData->painter;
  p->save();
  // The clip rectangle is in world units, so it is set before the painter is scaled to layout
  // units.
  if (t.clip) p->setClipRect(t.clipRect, Qt::IntersectClip);
  // Text is drawn with the pen and not with the brush. A pen made from the brush lets patterns and
  // gradients show in the glyphs too.
  p->setPen(QPen(brush->GetCache()->brush, 0));
  p->scale(t.scale, t.scale);
  for (int i = 0; i < t.lines; ++i) t.layout->lineAt(i).draw(p, t.linePos[size_t(i)]);
  p->restore();
  return Ok;
}

Status Graphics::DrawString(const QString& text, int length, const Font* font, const PointF& origin,
                            const StringFormat* format, const Brush* brush) {
  // A rectangle without a size turns off wrapping, the line limit and clipping, and makes the
  // origin the point the format aligns to.
  return DrawString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, brush);
}

// Runs the same Layout as DrawString, so a measured box matches what is drawn with the same
// arguments. Nothing is painted, so no valid painter is required. The counts of characters and
// lines are optional and skipped when null.
Status Graphics::MeasureString(const QString& text, int length, const Font* font, const RectF& layoutRect,
                               const StringFormat* format, RectF* box, int* fitted, int* lines) const {
  if (font == nullptr || box == nullptr) return SetStatus(InvalidParameter);
  if (!font->IsAvailable()) return SetStatus(InvalidParameter);
  LaidOutText t = Layout(text, length, *font, layoutRect, format, *FData);
  *box = FromQRectF(t.box);
  if (fitted) *fitted = t.fitted;
  if (lines) *lines = t.lines;
  return Ok;
}

Status Graphics::MeasureString(const QString& text, int length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* box) const {
  return MeasureString(text, length, font, RectF(origin.X, origin.Y, 0, 0), format, box);
}

namespace {

// Characters whose glyphs the shaper places one by one, each with its own advance, in the order of the
// text: then the pen position before a character of the laid-out whole is the width of the text before it
// laid out alone. Marks, joiners and other format characters, surrogates, control characters and
// right-to-left or complex scripts may combine with their neighbours and are left to be measured alone.
bool PlacedOneByOne(QChar c) {
  // Half of a surrogate pair says nothing about the character it belongs to, so it is refused
  // before the properties below are asked for.
  if (c.isSurrogate()) return false;
  switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
      return false;
    default:
      break;
  }
  switch (c.direction()) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirNSM:
    case QChar::DirB:
    case QChar::DirS:
      return false;
    default:
      break;
  }
  switch (c.script()) {
    // Only these scripts are accepted; Common covers digits, spaces and most punctuation. A script
    // not listed is measured by a full layout, which is slower but gives the same kind of result.
    case QChar::Script_Common:
    case QChar::Script_Latin:
    case QChar::Script_Greek:
    case QChar::Script_Cyrillic:
      return true;
    default:
      return false;
  }
}

// What shaping gave the characters of one face at one size, learned from texts it shaped one glyph per
// character (see MeasureStringPieces): each character's glyph, its advance and the ink past the advance,
// and the pairs of characters seen side by side so. The shaper places such characters by their own
// advances, so a text made only of known characters and known pairs is shaped from here without a layout;
// a character seen with two different glyphs or advances (a contextual form) is never taken from here.
struct FaceGlyph {
  quint32 index = 0;
  // Kept as an integer so that adding up many advances is exact, and equality can be used to
  // detect a conflicting glyph.
  qint64 advance = 0;  // in 64ths of a layout unit, as the layout keeps positions
  qreal overhang = 0;
  bool known = false;
  bool conflicting = false;
};

// Characters below 256 (most of a Latin text) and their pairs are kept in flat tables, looked up without
// hashing; the others in hash tables.
constexpr char16_t kFlatCharacters = 256;

// What is known about one face at one size. All learned glyph indexes refer to rawFont and are
// meaningless with any other font, so LearnFace takes in only texts shaped with that same font and
// baseline.
struct ShapedFace {
  QRawFont rawFont;
  qreal baseline = 0;
  std::array<FaceGlyph, kFlatCharacters> flatGlyphs{};
  std::bitset<size_t(kFlatCharacters) * kFlatCharacters> flatPairs;  // first * 256 + second
  size_t flatGlyphCount = 0, flatPairCount = 0;
  std::unordered_map<char16_t, FaceGlyph> glyphs;
  std::unordered_set<quint32> pairs;  // first << 16 | second

  // The learned glyph of the character, or null.
  const FaceGlyph* Find(char16_t c) const {
    // A learned entry may be marked as conflicting; this is not checked here but by ShapeFromFace.
    if (c < kFlatCharacters) return flatGlyphs[c].known ? &flatGlyphs[c] : nullptr;
    const auto it = glyphs.find(c);
    return it == glyphs.end() ? nullptr : &it->second;
  }
  // The glyph of the character, added unknown when it was not learned.
  FaceGlyph& Get(char16_t c) {
    // The flat table always has an entry, so the caller sets known and raises flatGlyphCount
    // itself when it fills one. In the hash table a missing entry is added and counted by the
    // table's size.
    if (c < kFlatCharacters) return flatGlyphs[c];
    return glyphs[c];
  }
  bool HasPair(char16_t a, char16_t b) const {
    if (a < kFlatCharacters && b < kFlatCharacters) return flatPairs.test(size_t(a) * kFlatCharacters + b);
    return pairs.count(quint32(a) << 16 | b) != 0;
  }
  void AddPair(char16_t a, char16_t b) {
    if (a < kFlatCharacters && b < kFlatCharacters) {
      const size_t bit = size_t(a) * kFlatCharacters + b;
      // The count goes up only for a new bit. A bitset would have to be scanned to count its bits,
      // while Entries is asked for at every text learned. The pair "ab" has the bit 97 * 256 + 98
      // = 24930.
      if (!flatPairs.test(bit)) {
        flatPairs.set(bit);
        ++flatPairCount;
      }
      return;
    }
    pairs.insert(quint32(a) << 16 | b);
  }
  size_t GlyphCount() const { return flatGlyphCount + glyphs.size(); }
  size_t Entries() const { return GlyphCount() + flatPairCount + pairs.size(); }
};

// The store shared by all graphics objects of the process. The mutex guards every other field, so
// each function here takes it before it looks at or changes them.
struct ShapedFaces {
  std::mutex mutex;
  QHash<LayoutFace, ShapedFace> faces;
  size_t entries = 0;  // characters and pairs of all faces
  size_t shaped = 0;   // texts taken from the faces
};

ShapedFaces& Faces() {
  // Created at the first call, which C++ makes safe even when several threads arrive at once.
  static ShapedFaces faces;
  return faces;
}

// All faces together keep at most this many characters and pairs (a few MB); past it they are all
// forgotten and learned again from the texts that follow.
constexpr size_t kMaxFaceEntries = size_t(1) << 17;
constexpr qsizetype kMaxShapedFaces = 64;  // each keeps its font alive

// Fills the positions, the overhangs and the glyph indexes of the text from the face; false (nothing
// filled) when a character or a pair of the text has not been learned.
bool ShapeFromFace(const ShapedFace& face, const QString& text, std::vector<double>& positions,
                   std::vector<double>& overhang, std::vector<quint32>& indexes) {
  const int n = int(text.size());
  positions.resize(size_t(n) + 1);
  overhang.resize(size_t(n));
  indexes.resize(size_t(n));
  const char16_t* chars = reinterpret_cast<const char16_t*>(text.constData());
  // The pen position is summed in 64ths and turned into units only when stored. Advances of 448
  // and 512 give the positions 0, 7 and 15; the last is the end of the text, which is why there is
  // one position more than characters.
  qint64 pen = 0;
  for (int k = 0; k < n; ++k) {
    const FaceGlyph* g = face.Find(chars[k]);
    if (g == nullptr || g->conflicting) return false;
    // Both characters being known is not enough. The pair may kern or join, so it must have been
    // seen side by side with each character keeping its own glyph and advance.
    if (k > 0 && !face.HasPair(chars[k - 1], chars[k])) return false;
    positions[size_t(k)] = double(pen) / 64;
    overhang[size_t(k)] = g->overhang;
    indexes[size_t(k)] = g->index;
    pen += g->advance;
  }
  positions[size_t(n)] = double(pen) / 64;
  return true;
}

// Adds a text shaped one glyph per character to the face and returns how many characters and pairs
// were new, which the caller adds to its total. Returns 0 when the text does not fit what the face
// already holds.
size_t LearnFace(ShapedFace& face, const QString& text, const std::vector<double>& positions,
                 const std::vector<double>& overhang, const std::vector<quint32>& indexes, const QRawFont& rawFont,
                 qreal baseline) {
  const int n = int(text.size());
  // ShapeFromFace starts every text at 0, so a text that starts elsewhere could not be reproduced
  // from the advances.
  if (positions.empty() || positions[0] != 0) return 0;
  // The first text learned fixes the font and the baseline for the face. Later texts shaped with
  // another font or on another baseline are left out, because their glyph indexes or heights would
  // not match.
  if (face.GlyphCount() == 0) {
    face.rawFont = rawFont;
    face.baseline = baseline;
  } else if (baseline != face.baseline || !(rawFont == face.rawFont)) {
    return 0;
  }
  for (int k = 0; k < n; ++k) {
    const double advance = (positions[size_t(k) + 1] - positions[size_t(k)]) * 64;
    // All advances are checked before the first one is stored, so a refused text leaves no glyphs
    // or pairs behind. An advance that is negative or no whole number of 64ths could not be summed
    // up exactly.
    if (advance < 0 || advance != std::floor(advance)) return 0;
  }
  const size_t before = face.Entries();
  for (int k = 0; k < n; ++k) {
    const qint64 advance = qint64((positions[size_t(k) + 1] - positions[size_t(k)]) * 64);
    const char16_t c = text[k].unicode();
    FaceGlyph& g = face.Get(c);
    if (!g.known) {
      g.known = true;
      g.index = indexes[size_t(k)];
      g.advance = advance;
      g.overhang = overhang[size_t(k)];
      if (c < kFlatCharacters) ++face.flatGlyphCount;
    } else if (g.index != indexes[size_t(k)] || g.advance != advance || g.overhang != overhang[size_t(k)]) {
      // The first values stay in place, but the mark is not taken back until the face is
      // forgotten. Every text with this character then goes through a full layout.
      g.conflicting = true;
    }
  }
  for (int k = 1; k < n; ++k) face.AddPair(text[k - 1].unicode(), text[k].unicode());
  return face.Entries() - before;
}

}  // namespace

void ForgetShapedFaces() {
  ShapedFaces& f = Faces();
  std::lock_guard<std::mutex> lock(f.mutex);
  // The entry count must be reset along with the faces, or the limit in MeasureStringPieces would
  // be reached too early. The counter of texts shaped is left alone and goes on.
  f.faces.clear();
  f.entries = 0;
}

size_t TextsShapedFromLearnedFaces() {
  ShapedFaces& f = Faces();
  std::lock_guard<std::mutex> lock(f.mutex);
  return f.shaped;
}

// Measures a text once so that StringPieces::Width can answer for any part of it and
// DrawStringPieces can draw parts of it without a new layout. It first tries the learned faces,
// then a real layout whose result is learned for later texts. If the text does not qualify, only
// its whole width and height are filled in, and the result is still Ok.
Status Graphics::MeasureStringPieces(const QString& text, const Font* font, const StringFormat* format,
                                     StringPieces* pieces) const {
  if (font == nullptr || pieces == nullptr) return SetStatus(InvalidParameter);
  if (!font->IsAvailable()) return SetStatus(InvalidParameter);
  *pieces = StringPieces();
  const int n = int(text.size());
  // Text and length are set before anything can end the function early, because DrawStringPieces
  // cuts its pieces from them when no glyphs are available.
  pieces->FText = text;
  pieces->FLength = n;
  if (n == 0) return Ok;

  const StringFormat* fmt = format ? format : StringFormat::GenericDefault();
  const int flags = fmt->GetFormatFlags();
  // Pieces are taken from one layout only for one line of characters placed one by one in a Unicode
  // face, left to right, trailing spaces counted, and no hot key prefix taken out.
  const bool piecesFormat = font->Family().GetEncoding() == FontEncodingUnicode &&
                            !(flags & StringFormatFlagsDirectionRightToLeft) &&
                            (flags & StringFormatFlagsMeasureTrailingSpaces) &&
                            (fmt->GetHotkeyPrefix() == HotkeyPrefixNone || !text.contains(u'&'));
  qreal em = 1, scale = 1;
  LayoutEm(*font, *FData, em, scale);
  auto glyphs = std::make_shared<StringPieces::Glyphs>();
  glyphs->face = LayoutFaceOf(*font, em, flags, *FData);
  const LayoutFace& faceKey = glyphs->face;
  if (piecesFormat) {
    ShapedFaces& faces = Faces();
    // Held until the fast path has copied everything it needs, since another thread could clear
    // the faces and with them the entry found here.
    std::lock_guard<std::mutex> lock(faces.mutex);
    const auto face = faces.faces.constFind(faceKey);
    if (face != faces.faces.constEnd() &&
        ShapeFromFace(*face, text, pieces->FPositions, pieces->FOverhang, glyphs->indexes)) {
      // The box MeasureString gives the one line at the origin.
      const qreal pad = fmt->IsTypographic() ? 0 : em / 6;
      const qreal w = pieces->FPositions[size_t(n)] - pieces->FPositions[0] + pieces->FOverhang[size_t(n) - 1];
      const qreal x = 0 + pad;
      // Written as the difference of the two edges, as Layout computes it, so that rounding gives
      // the same width as a real layout would.
      pieces->FWhole = REAL(((x + w + pad) - (x - pad)) * scale);
      pieces->FHeight = REAL(LineSpacing(*font, em) * scale);
      pieces->FPad = pad;
      pieces->FScale = scale;
      glyphs->rawFont = face->rawFont;
      glyphs->baseline = face->baseline;
      glyphs->worldEm = EmInWorld(*font, *FData);
      pieces->FGlyphs = std::move(glyphs);
      ++faces.shaped;
      return Ok;
    }
    // The failed attempt may have sized and partly written these lists. Width takes a non-empty
    // position list as valid, so they must be emptied before the slow path, which may return
    // without filling them.
    pieces->FPositions.clear();
    pieces->FOverhang.clear();
    glyphs->indexes.clear();
  }

  LaidOutText t = Layout(text, n, *font, RectF(0, 0, 0, 0), format, *FData);
  const RectF whole = FromQRectF(t.box);
  pieces->FWhole = whole.Width;
  pieces->FHeight = whole.Height;
  // The text must also come out of Layout unchanged, or glyph k would no longer belong to
  // character k.
  if (!piecesFormat || t.lines != 1 || t.text != text) return Ok;
  for (QChar c : text)
    if (!PlacedOneByOne(c)) return Ok;
  // One face and one glyph per character: no fallback face, no ligature joined two characters and none
  // was split.
  const QList<QGlyphRun> runs = t.layout->glyphRuns();
  // One run means one face for the whole text, and n glyphs rule out ligatures and split
  // characters in it.
  if (runs.size() != 1 || runs.front().glyphIndexes().size() != n) return Ok;

  // Pen positions are sums of advances in the layout's fixed-point units, exact in a double, so the
  // difference of two is the advance of the piece laid out alone. A line's natural width also takes in
  // the ink of its last glyph that reaches past its advance (a negative right bearing).
  const QTextLine line = t.layout->lineAt(0);
  const QFontMetricsF metrics = FData->device ? QFontMetricsF(t.layout->font(), FData->device)
                                              : QFontMetricsF(t.layout->font());
  // Glyph k is character k; its pen position is where the character begins.
  const QList<QPointF> glyphAt = runs.front().positions();
  pieces->FPositions.resize(size_t(n) + 1);
  pieces->FOverhang.resize(size_t(n));
  for (int k = 0; k < n; ++k) pieces->FPositions[size_t(k)] = glyphAt[k].x();
  // The end of the line closes the list, so that the advance of the last character is a difference
  // of two entries like all others.
  pieces->FPositions[size_t(n)] = line.cursorToX(n);
  // Remembers the overhang of each ASCII character within this text, as asking the metrics for it
  // again and again is costly. An overhang is never negative, so -1 marks one that was not asked
  // for yet.
  qreal asciiOverhang[128];
  std::fill(std::begin(asciiOverhang), std::end(asciiOverhang), -1);
  for (int k = 0; k < n; ++k) {
    const char16_t c = text[k].unicode();
    qreal* known = c < 128 ? &asciiOverhang[c] : nullptr;
    if (known && *known >= 0) {
      pieces->FOverhang[size_t(k)] = *known;
      continue;
    }
    // A right bearing of -0.5 means that the ink reaches half a unit past the advance and gives an
    // overhang of 0.5. Ink that ends before the advance adds nothing.
    const qreal overhang = std::max<qreal>(0, -metrics.rightBearing(text[k]));
    if (known) *known = overhang;
    pieces->FOverhang[size_t(k)] = overhang;
  }
  pieces->FPad = t.pad;
  pieces->FScale = t.scale;
  glyphs->rawFont = runs.front().rawFont();
  const QList<quint32> indexes = runs.front().glyphIndexes();
  glyphs->indexes.assign(indexes.begin(), indexes.end());
  glyphs->baseline = glyphAt[0].y();
  glyphs->worldEm = EmInWorld(*font, *FData);
  {
    ShapedFaces& faces = Faces();
    std::lock_guard<std::mutex> lock(faces.mutex);
    // A text of n characters adds at most n characters and n - 1 pairs, so 2 * n is enough room to
    // ask for. A face already present does not count against the limit of faces.
    if (faces.entries + size_t(2 * n) > kMaxFaceEntries ||
        (!faces.faces.contains(faceKey) && faces.faces.size() >= kMaxShapedFaces)) {
      faces.faces.clear();
      faces.entries = 0;
    }
    faces.entries += LearnFace(faces.faces[faceKey], text, pieces->FPositions, pieces->FOverhang, glyphs->indexes,
                               glyphs->rawFont, glyphs->baseline);
  }
  pieces->FGlyphs = std::move(glyphs);
  return Ok;
}

// Draws several pieces of a measured text, each at its own origin. When font, format and graphics
// still match the measurement, all pieces become a single glyph run; otherwise each piece is drawn
// by DrawString.
Status Graphics::DrawStringPieces(const StringPieces& pieces, const StringPiece* list, int count, const Font* font,
                                  const StringFormat* format, const Brush* brush) {
  VALID_OR_FAIL();
  if (font == nullptr || brush == nullptr || (count > 0 && list == nullptr)) return SetStatus(InvalidParameter);
  if (!font->IsAvailable()) return SetStatus(InvalidParameter);
  const StringFormat* fmt = format ? format : StringFormat::GenericDefault();
  const int flags = fmt->GetFormatFlags();
  // The glyphs stand where DrawString would put them when the text would be laid out alone as it was
  // measured: the same face at the same size on this graphics, from the left end of one line at the
  // origin, nothing between the characters and the glyphs (hot keys, symbol faces, decorations).
  const StringPieces::Glyphs* glyphs = pieces.FGlyphs.get();
  qreal em = 1, scale = 1;
  LayoutEm(*font, *FData, em, scale);
  const bool fromGlyphs =
      glyphs != nullptr && pieces.Derivable() && glyphs->worldEm == EmInWorld(*font, *FData) &&
      !(flags & StringFormatFlagsDirectionRightToLeft) && fmt->GetAlignment() == StringAlignmentNear &&
      fmt->GetLineAlignment() == StringAlignmentNear && fmt->GetHotkeyPrefix() == HotkeyPrefixNone &&
      font->Family().GetEncoding() == FontEncodingUnicode &&
      !(font->GetStyle() & (FontStyleUnderline | FontStyleStrikeout)) &&
      glyphs->face == LayoutFaceOf(*font, em, flags, *FData);
  if (!fromGlyphs) {
    for (int i = 0; i < count; ++i) {
      const StringPiece& piece = list[i];
      if (piece.From < 0 || piece.Length < 0 || piece.From > pieces.Length() - piece.Length) return SetStatus(InvalidParameter);
      const Status s = DrawString(pieces.Text().mid(piece.From, piece.Length), piece.Length, font,
                                  RectF(piece.Origin.X, piece.Origin.Y, 0, 0), format, brush);
      if (s != Ok) return s;
    }
    return Ok;
  }
  const qreal pad = fmt->IsTypographic() ? 0 : em / 6;
  size_t glyphCount = 0;
  for (int i = 0; i < count; ++i) {
    const StringPiece& piece = list[i];
    // Written as a subtraction so that From + Length cannot overflow. For a text of 10 characters,
    // a piece of 3 starting at 8 is refused because 8 > 7. All pieces are checked in this loop
    // before the first glyph is drawn.
    if (piece.From < 0 || piece.Length < 0 || piece.From > pieces.Length() - piece.Length) return SetStatus(InvalidParameter);
    glyphCount += size_t(piece.Length);
  }
  if (glyphCount == 0) return Ok;
  // The run is drawn from these lists without a copy; they keep their room from one call to the next.
  thread_local std::vector<quint32> indexes;
  thread_local std::vector<QPointF> positions;
  indexes.resize(glyphCount);
  positions.resize(glyphCount);
  size_t g = 0;
  for (int i = 0; i < count; ++i) {
    const StringPiece& piece = list[i];
    // The layout's origin as DrawString computes it, in the 64ths of a unit the text layout keeps it in
    // (cut toward zero), then each glyph's pen position in the piece alone.
    const qreal x = std::trunc((qreal(REAL(piece.Origin.X / scale)) + pad) * 64) / 64;
    const qreal y = std::trunc(qreal(REAL(piece.Origin.Y / scale)) * 64) / 64 + glyphs->baseline;
    // Subtracting the position of its first character makes the piece start at its own origin,
    // wherever it stood in the whole text.
    const double start = pieces.FPositions[size_t(piece.From)];
    for (int k = piece.From; k < piece.From + piece.Length; ++k, ++g) {
      indexes[g] = glyphs->indexes[size_t(k)];
      positions[g] = QPointF(x + (pieces.FPositions[size_t(k)] - start), y);
    }
  }
  QGlyphRun run;
  run.setRawFont(glyphs->rawFont);
  // The run only points into the two lists, so they must not be resized or changed until
  // drawGlyphRun has returned.
  run.setRawData(indexes.data(), positions.data(), int(glyphCount));
  QPainter* p = FData->painter;
  p->save();
  p->setPen(QPen(brush->GetCache()->brush, 0));
  // The positions are in layout units, so the painter is scaled as in DrawString. This also brings
  // the glyphs from the whole em size to the size asked for.
  p->scale(scale, scale);
  p->drawGlyphRun(QPointF(0, 0), run);
  p->restore();
  return Ok;
}

// Returns the width MeasureString would give for the piece alone, or -1 when the range is invalid
// or the width cannot be derived. The caller then has to measure the piece itself. The whole text
// and the empty piece are answered even without positions.
REAL StringPieces::Width(int from, int length) const {
  if (from < 0 || length < 0 || from > FLength - length) return -1;
  if (length == 0) return 0;
  if (from == 0 && length == FLength) return FWhole;
  if (FPositions.empty()) return -1;
  // The box MeasureString gives a one-line text of natural width w placed at the origin, computed in
  // layout units and scaled to world units as MeasureString does.
  const double w =
      FPositions[size_t(from + length)] - FPositions[size_t(from)] + FOverhang[size_t(from + length - 1)];
  // Only the last character's overhang counts, as the ink of the others runs into their
  // neighbours. With positions 0, 7, 15 and 22, an overhang of 0.5 for the last character, a
  // padding of 2 and a scale of 1, the piece from 1 of length 2 is 22 - 7 + 0.5 + 4 = 19.5 wide.
  const double x = 0 + FPad;
  const double minX = x - FPad, maxX = x + w + FPad;
  return REAL((maxX - minX) * FScale);
}

Status Graphics::MeasureCharacterRanges(const QString& text, int length, const Font* font, const RectF& layoutRect,
                                        const StringFormat* format, int regionCount, Region* regions) const {
  if (font == nullptr || format == nullptr || regions == nullptr) return SetStatus(InvalidParameter);
  const auto& ranges = format->Ranges();
  // The caller must supply at least one region for each range of the format; regions beyond that
  // are left untouched.
  if (regionCount < int(ranges.size())) return SetStatus(InvalidParameter);
  LaidOutText t = Layout(text, length, *font, layoutRect, format, *FData);
  for (size_t r = 0; r < ranges.size(); ++r) {
    regions[r].MakeEmpty();
    int first = ranges[r].First, last = ranges[r].First + ranges[r].Length;
    for (int i = 0; i < t.lines; ++i) {
      QTextLine line = t.layout->lineAt(i);
      int a = std::max(first, line.textStart()), b = std::min(last, line.textStart() + line.textLength());
      if (a >= b) continue;
      qreal x1 = line.cursorToX(a), x2 = line.cursorToX(b);
      QPointF pos = t.linePos[size_t(i)];
      // Each line adds one rectangle of full line height, so a range broken over lines becomes a
      // region of several rectangles. The smaller of the two cursor positions is its left edge,
      // since in right-to-left text the range ends to the left of its start.
      RectF rr(REAL((pos.x() + std::min(x1, x2)) * t.scale), REAL((pos.y() + i * t.lineSpacing) * t.scale),
               REAL(std::fabs(x2 - x1) * t.scale), REAL(t.lineSpacing * t.scale));
      regions[r].Union(rr);
    }
  }
  return Ok;
}

}  // namespace Gdiplus
