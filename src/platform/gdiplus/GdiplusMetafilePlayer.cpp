// The metafile player's device context: mapping, objects, paths, clipping and the drawing of shapes, text
// and pictures into a QPainter.
#include "platform/gdiplus/GdiplusMetafile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace Gdiplus::metafile {

namespace {

// Map modes.
constexpr int MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5, MM_TWIPS = 6,
              MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;
// Pens and brushes.
constexpr int PS_STYLE_MASK = 0x0F, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5,
              PS_USERSTYLE = 7, PS_ALTERNATE = 8;
// Round caps and round joins have no constant here: their bits are zero, so MakePen reaches them
// through its default branches.
constexpr int PS_ENDCAP_MASK = 0x0F00, PS_ENDCAP_SQUARE = 0x0100, PS_ENDCAP_FLAT = 0x0200;
constexpr int PS_JOIN_MASK = 0xF000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000;
constexpr int BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2;
constexpr int OPAQUE = 2;
// Text.
constexpr uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_HMASK = 6, TA_BOTTOM = 8, TA_BASELINE = 24,
                   TA_VMASK = 24;
// Option bits read by TextOut: the first paints the rectangle behind the text, the second limits
// the letters to it.
constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;
// Raster operations.
constexpr uint32_t SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
                   NOTSRCCOPY = 0x00330008, PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
                   DSTINVERT = 0x00550009;
constexpr int HALFTONE = 4;
// SaveDC ignores requests beyond this depth, so a long run of saves can't grow the stack without
// bound.
constexpr int kMaxSavedStates = 4096;
// The clip of "everything", in device units.
constexpr double kHuge = 1 << 24;

// A finite square reaching 16777216 units each way from the origin. Path subtraction needs a real
// shape to cut from when no clip is set.
QPainterPath Everything() {
  QPainterPath p;
  p.addRect(-kHuge, -kHuge, 2 * kHuge, 2 * kHuge);
  return p;
}

QPainterPath RectPath(const QRectF& r) {
  QPainterPath p;
  p.addRect(r.normalized());
  return p;
}

// An unset clip means that nothing is clipped, so each mode must treat it as the whole plane.
// Modes: 1 intersect, 2 unite, 3 exclusive or, 4 exclude, 5 replace; other values change nothing.
// The shape comes by value because its fill rule is set to winding here, which keeps overlapping
// parts covered.
void Combine(std::optional<QPainterPath>& clip, QPainterPath shape, int mode) {
  shape.setFillRule(Qt::WindingFill);
  switch (mode) {
    case 1: clip = clip ? clip->intersected(shape) : shape; break;
    // Uniting with an unset clip would still be the whole plane, so it stays unset.
    case 2:
      if (clip) clip = clip->united(shape);
      break;
    case 3: {
      const QPainterPath base = clip ? *clip : Everything();
      // Exclusive or as "in one but not the other": a base spanning 0 to 10 and a shape spanning 5
      // to 15 leave 0 to 5 and 10 to 15.
      clip = base.subtracted(shape).united(shape.subtracted(base));
      break;
    }
    case 4: clip = (clip ? *clip : Everything()).subtracted(shape); break;
    case 5: clip = shape; break;
    default: break;
  }
}

// One linear factor for lengths without a direction, such as pen widths: the root of the area
// factor. Scales of 2 and 8 give 4. A mirrored mapping has a negative determinant, hence the
// absolute value.
double Scale(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

struct ResolvedFace {
  QString family;
  bool symbol = false;
};

// Finds the family to draw with and remembers it by the requested name for the life of the
// process. A face that is not available is cached as Arial's render family without the symbol
// mark, so it is not looked up again.
ResolvedFace ResolveFace(const QString& face) {
  static QHash<QString, ResolvedFace> cache;
  auto it = cache.find(face);
  if (it != cache.end()) return *it;
  ResolvedFace r;
  FontFamily family(face.isEmpty() ? QStringLiteral("Arial") : face);
  if (family.IsAvailable()) {
    r.family = family.RenderFamily();
    r.symbol = family.IsSymbolEncoded();
  } else {
    r.family = FontFamily(QStringLiteral("Arial")).RenderFamily();
  }
  cache.insert(face, r);
  return r;
}

// The factor from a font's cell height (ascent plus descent) to its em height, measured once per
// family, boldness and slant at 100 pixels. With an ascent of 93 and a descent of 22 it is 100 /
// 115, about 0.87. TextOut applies it to positive font heights.
double CellToEm(const QString& family, bool bold, bool italic) {
  static QHash<QString, double> cache;
  const QString key = family + QChar(bold ? u'b' : u'r') + QChar(italic ? u'i' : u'u');
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  QFont f(family);
  f.setPixelSize(100);
  f.setBold(bold);
  f.setItalic(italic);
  const QFontMetricsF metrics(f);
  const double cell = metrics.ascent() + metrics.descent();
  // A font that reports no height gets the factor 1, which avoids a division by zero.
  const double ratio = cell > 0 ? 100 / cell : 1;
  cache.insert(key, ratio);
  return ratio;
}

}  // namespace

// The font of the last text at its output size: texts mostly come in runs of one font, and making a font
// and its metrics costs more than drawing a word.
struct Player::Impl {
  QString family;
  int weight = 0;
  bool italic = false, underline = false, strikeOut = false;
  // No real text matches this, because TextOut clamps its size to at least 0.05.
  double em = -1;
  int dpi = 0;
  QFont font;
  std::unique_ptr<QFontMetricsF> metrics;
};

// A null painter makes this a measuring run: the drawing methods then gather bounds instead of
// painting. The object table gets its size here and does not grow later; a negative count gives an
// empty one. The painter state saved at the end stays open for the player's life, and ApplyClip
// relies on that.
Player::Player(const Document& doc, QPainter* painter, const QTransform& deviceToPainter)
    : FDoc(doc), FPainter(painter), FDeviceToPainter(deviceToPainter), FObjects(size_t(std::max(doc.objects, 0))),
      FImpl(std::make_unique<Impl>()) {
  if (doc.type == MetafileTypeWmf || doc.type == MetafileTypeWmfPlaceable) {
    // Windows metafiles are played with their frame as window and viewport, so that the window the file
    // sets is mapped onto the frame.
    FState.mapMode = MM_ANISOTROPIC;
    // Equal window and viewport start the mapping as the identity. With a frame 500 wide, a file
    // that then sets a window 1000 wide gets a horizontal scale of 0.5.
    FState.windowOrg = FState.viewportOrg = doc.frame.topLeft();
    FState.windowExt = FState.viewportExt = doc.frame.size();
  }
  FState.font.face = QStringLiteral("Arial");
  ResolveFont(FState.font);
  if (FPainter != nullptr) FPainter->save();
}

// Closes the save made by the constructor, so the caller's painter gets back its transform, clip,
// pen, brush and font.
Player::~Player() {
  if (FPainter != nullptr) FPainter->restore();
}

// ---- Mapping ----

namespace {
// Device units per logical unit of the fixed map modes (y grows upward in the metric ones).
bool FixedScale(int mode, const Document& doc, double& sx, double& sy) {
  // Returns false for the two modes with settable extents and leaves sx and sy alone; Remap and
  // SetMapMode use that answer to tell the two groups apart.
  double mmPerUnit;
  switch (mode) {
    case MM_TEXT:
      sx = sy = 1;
      return true;
    case MM_LOMETRIC: mmPerUnit = 0.1; break;
    case MM_HIMETRIC: mmPerUnit = 0.01; break;
    case MM_LOENGLISH: mmPerUnit = 0.254; break;
    case MM_HIENGLISH: mmPerUnit = 0.0254; break;
    // A twip is 1/1440 inch, and an inch is 25.4 mm.
    case MM_TWIPS: mmPerUnit = 25.4 / 1440; break;
    default: return false;
  }
  // With 4 device units per millimetre, MM_LOMETRIC gives sx = 0.4 and sy = -0.4.
  sx = doc.devicePerMmX * mmPerUnit;
  sy = -doc.devicePerMmY * mmPerUnit;
  return true;
}
}  // namespace

// Rebuilds both cached matrices from the state. It runs lazily through L2D and L2P, so a run of
// mapping records costs one rebuild. Code that changes a mapping field of FState must set
// FMappingDirty, or drawing goes on with the old matrices.
void Player::Remap() {
  const DCState& s = FState;
  double sx = 1, sy = 1;
  if (!FixedScale(s.mapMode, FDoc, sx, sy)) {
    sx = s.viewportExt.width() / s.windowExt.width();
    sy = s.viewportExt.height() / s.windowExt.height();
    if (s.mapMode == MM_ISOTROPIC) {
      // Both axes take the smaller scale and keep their own signs, so units stay square and the
      // window fits the viewport: 2 and -0.5 become 0.5 and -0.5.
      const double k = std::min(std::abs(sx), std::abs(sy));
      sx = std::copysign(k, sx);
      sy = std::copysign(k, sy);
    }
  }
  // The offset puts the window origin on the viewport origin. With window origin 100, scale 0.5
  // and viewport origin 20 the offset is -30, and logical 100 lands on 50 - 30 = 20.
  const QTransform page(sx, 0, 0, sy, s.viewportOrg.x() - s.windowOrg.x() * sx,
                        s.viewportOrg.y() - s.windowOrg.y() * sy);
  // Qt applies the left factor first: world, then page, then the step to the painter. Swapping
  // factors would change the result.
  FLogicalToDevice = s.world * page;
  FLogicalToPainter = FLogicalToDevice * FDeviceToPainter;
  FMappingDirty = false;
}

// Use this getter rather than the field, which may be out of date after a mapping change.
const QTransform& Player::L2D() {
  if (FMappingDirty) Remap();
  return FLogicalToDevice;
}

const QTransform& Player::L2P() {
  if (FMappingDirty) Remap();
  return FLogicalToPainter;
}

// Modes out of range are ignored and the current one stays.
void Player::SetMapMode(int mode) {
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
  double sx, sy;
  // This holds only when leaving a fixed mode. Switching between the isotropic and anisotropic
  // modes keeps the extents already set.
  if (mode >= MM_ISOTROPIC && FixedScale(FState.mapMode, FDoc, sx, sy)) {
    // The extents start as the scale of the mode before (of the low metric mode for the isotropic one).
    if (mode == MM_ISOTROPIC) FixedScale(MM_LOMETRIC, FDoc, sx, sy);
    // With a window of 1 by 1 the viewport extent is itself the scale, so units keep that size
    // until a record sets the extents.
    FState.windowExt = QSizeF(1, 1);
    FState.viewportExt = QSizeF(sx, sy);
  }
  FState.mapMode = mode;
  FMappingDirty = true;
}

void Player::SetWindowOrg(double x, double y) {
  FState.windowOrg = QPointF(x, y);
  FMappingDirty = true;
}

void Player::SetViewportOrg(double x, double y) {
  FState.viewportOrg = QPointF(x, y);
  FMappingDirty = true;
}

// The fixed modes ignore extents. Zero is refused because Remap divides by the window extent.
void Player::SetWindowExt(double x, double y) {
  if (FState.mapMode < MM_ISOTROPIC || x == 0 || y == 0) return;
  FState.windowExt = QSizeF(x, y);
  FMappingDirty = true;
}

// A zero viewport extent would flatten the mapping to a line, so it is refused like a zero window
// extent.
void Player::SetViewportExt(double x, double y) {
  if (FState.mapMode < MM_ISOTROPIC || x == 0 || y == 0) return;
  FState.viewportExt = QSizeF(x, y);
  FMappingDirty = true;
}

void Player::OffsetWindowOrg(double dx, double dy) { SetWindowOrg(FState.windowOrg.x() + dx, FState.windowOrg.y() + dy); }

void Player::OffsetViewportOrg(double dx, double dy) {
  SetViewportOrg(FState.viewportOrg.x() + dx, FState.viewportOrg.y() + dy);
}

// Multiplies before dividing, in floating point. A zero numerator passes this check, but
// SetWindowExt then drops the zero extent; it also ignores the call in the fixed modes.
void Player::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  SetWindowExt(FState.windowExt.width() * xNum / xDenom, FState.windowExt.height() * yNum / yDenom);
}

void Player::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  SetViewportExt(FState.viewportExt.width() * xNum / xDenom, FState.viewportExt.height() * yNum / yDenom);
}

namespace {
// Accepts a transform with finite entries that can also be inverted, which rules out one that
// squashes the plane to a line or a point.
bool Finite(const QTransform& t) {
  return std::isfinite(t.m11()) && std::isfinite(t.m12()) && std::isfinite(t.m21()) && std::isfinite(t.m22()) &&
         std::isfinite(t.dx()) && std::isfinite(t.dy()) && t.isInvertible();
}
}  // namespace

// A refused transform leaves the previous world transform in force.
void Player::SetWorldTransform(const QTransform& t) {
  if (!Finite(t)) return;
  FState.world = t;
  FMappingDirty = true;
}

// Mode 1 resets, 2 applies t before the current transform, 3 applies it after, 4 replaces. If t
// doubles and the world shifts by 10, x = 5 becomes 20 in mode 2 and 30 in mode 3.
void Player::ModifyWorldTransform(const QTransform& t, int mode) {
  switch (mode) {
    case 1: SetWorldTransform(QTransform()); break;
    case 2: SetWorldTransform(t * FState.world); break;
    case 3: SetWorldTransform(FState.world * t); break;
    case 4: SetWorldTransform(t); break;
    default: break;
  }
}

// Copies the complete drawing state, with clip, path and selected pen, brush and font. The object
// table is outside it, so objects created or deleted after a save stay so after the restore.
void Player::SaveDC() {
  if (FSaved.size() >= size_t(kMaxSavedStates)) return;
  FSaved.push_back(FState);
}

// A negative number counts back from the newest save, a positive one names a save from 1 upward.
// With three saves, -1 takes the third and keeps two, while 1 takes the first and keeps none. Zero
// or a number beyond the stack changes nothing.
void Player::RestoreDC(int which) {
  size_t keep;
  if (which < 0) {
    // Widening before the negation keeps the smallest int from overflowing.
    const size_t back = size_t(-int64_t(which));
    if (back > FSaved.size()) return;
    keep = FSaved.size() - back;
  } else {
    if (which == 0 || size_t(which) > FSaved.size()) return;
    keep = size_t(which) - 1;
  }
  // The state must be moved out before the resize, which destroys that entry and the newer ones.
  FState = std::move(FSaved[keep]);
  FSaved.resize(keep);
  // The cached matrices and the painter's clip still belong to the state just dropped, so both
  // have to be renewed.
  FMappingDirty = true;
  ApplyClip();
}

// ---- Objects ----

void Player::CreateObject(int index, std::unique_ptr<Object> object) {
  // An index outside the table discards the object, and an occupied slot has its object replaced.
  // The object itself must not be null. Fonts are resolved here once, so that selecting them later
  // is a plain copy.
  if (index < 0 || size_t(index) >= FObjects.size()) return;
  if (object->kind == ObjectKind::Font) ResolveFont(object->font);
  FObjects[size_t(index)] = std::move(object);
}

// Returns -1 when the table is full; CreateObject ignores that index, so the result can be passed
// on unchecked.
int Player::FirstFreeSlot() const {
  for (size_t i = 0; i < FObjects.size(); ++i)
    if (!FObjects[i]) return int(i);
  return -1;
}

// The table keeps ownership. The pointer is null for an empty slot or an index out of range, and
// it dies when the slot is replaced or deleted.
const Object* Player::ObjectAt(uint32_t index) const {
  return index < FObjects.size() ? FObjects[index].get() : nullptr;
}

// Fills in the derived fields that TextOut reads. It must run again whenever the face, weight,
// slant or character set of a spec changes.
void Player::ResolveFont(FontSpec& font) {
  const ResolvedFace face = ResolveFace(font.face);
  font.family = face.family;
  font.symbol = face.symbol || font.charSet == 2;
  // Weights from 600 up are measured as bold.
  font.cellToEm = CellToEm(font.family, font.weight >= 600, font.italic);
}

// An index with the top bit set names a built-in object, others a slot of the table. Selecting
// copies the pen, brush or font into the state, so deleting the table's object afterwards does not
// affect drawing. An empty slot leaves the selection as it was.
void Player::SelectObject(uint32_t index) {
  if ((index & 0x80000000u) != 0) {
    const uint32_t stock = index & 0x7FFFFFFFu;
    const auto brush = [&](int style, QRgb rgb) {
      // Starting from a fresh spec drops the hatch or pattern of the brush selected before.
      FState.brush = BrushSpec();
      FState.brush.style = style;
      FState.brush.color = QColor(rgb);
    };
    const auto pen = [&](bool null, QRgb rgb) {
      // As with the brush, a fresh spec clears the old width and dashes. The null pen is a
      // separate flag, which selecting a pen from the table clears again.
      FState.pen = PenSpec();
      FState.pen.color = QColor(rgb);
      FState.penNull = null;
    };
    switch (stock) {
      case 0: brush(BS_SOLID, 0xFFFFFF); break;
      case 1: brush(BS_SOLID, 0xC0C0C0); break;
      case 2: brush(BS_SOLID, 0x808080); break;
      case 3: brush(BS_SOLID, 0x404040); break;
      case 4: brush(BS_SOLID, 0x000000); break;
      case 5: brush(BS_NULL, 0); break;
      case 6: pen(false, 0xFFFFFF); break;
      case 7: pen(false, 0x000000); break;
      case 8: pen(true, 0); break;
      // These built-in fonts share one default Arial spec, resolved on the spot because they don't
      // pass through CreateObject.
      case 10: case 11: case 12: case 13: case 14: case 16: case 17:
        FState.font = FontSpec();
        FState.font.face = QStringLiteral("Arial");
        ResolveFont(FState.font);
        break;
      case 18: brush(BS_SOLID, 0xFFFFFF); break;
      case 19: pen(false, 0x000000); break;
      default: break;
    }
    return;
  }
  const Object* object = ObjectAt(index);
  if (object == nullptr) return;
  switch (object->kind) {
    case ObjectKind::Pen:
      FState.pen = object->pen;
      FState.penNull = false;
      break;
    case ObjectKind::Brush: FState.brush = object->brush; break;
    case ObjectKind::Font: FState.font = object->font; break;
    case ObjectKind::Region: {
      // A region is stored in logical units and mapped as the mapping stands at selection; mode 5
      // makes it replace the clip. Later mapping changes don't move it.
      const QPainterPath device = L2D().map(object->region);
      SelectClipRegion(&device, 5);
      break;
    }
    case ObjectKind::Placeholder: break;
  }
}

// The emptied slot can be handed out again by FirstFreeSlot.
void Player::DeleteObject(uint32_t index) {
  if (index < FObjects.size()) FObjects[index].reset();
}

// Turns the selected pen into a Qt pen whose width stays in logical units; toPainter serves just
// to judge how wide it comes out. Draw converts the width itself when the path is in device units.
QPen Player::MakePen(const QTransform& toPainter) const {
  const PenSpec& spec = FState.pen;
  const int style = spec.style & PS_STYLE_MASK;
  if (FState.penNull || style == PS_NULL) return Qt::NoPen;
  QPen pen(spec.color);
  const double width = std::abs(spec.width);
  const double scale = Scale(toPainter);
  // A pen that comes out at about one pixel is drawn as the one-pixel line it is (and fast: no joins).
  const bool cosmetic = width <= 0 || width * scale < 1.5;
  if (cosmetic) {
    pen.setWidthF(0);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
  } else {
    pen.setWidthF(width);
    switch (spec.style & PS_ENDCAP_MASK) {
      case PS_ENDCAP_SQUARE: pen.setCapStyle(Qt::SquareCap); break;
      case PS_ENDCAP_FLAT: pen.setCapStyle(Qt::FlatCap); break;
      default: pen.setCapStyle(Qt::RoundCap); break;
    }
  }
  switch (spec.style & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: pen.setJoinStyle(Qt::BevelJoin); break;
    case PS_JOIN_MITER:
      pen.setJoinStyle(Qt::MiterJoin);
      pen.setMiterLimit(FState.miterLimit);
      break;
    default: pen.setJoinStyle(cosmetic ? Qt::MiterJoin : Qt::RoundJoin); break;
  }
  switch (style) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT:
    case PS_ALTERNATE: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    case PS_DASHDOTDOT: pen.setStyle(Qt::DashDotDotLine); break;
    case PS_USERSTYLE: {
      // Entries are logical lengths; Qt measures dashes in pen widths.
      QList<qreal> pattern;
      // A one-pixel pen is 1 / scale logical units wide, so at scale 0.5 an entry of 6 becomes 3
      // pen widths, the same as with a real pen of width 2. The lower bound on the scale avoids a
      // division by zero.
      const double unit = cosmetic ? 1 / std::max(scale, 1e-9) : width;
      for (qreal d : spec.dashes) pattern.append(std::max<qreal>(d / unit, 0.01));
      // Qt wants pairs of dash and gap, so an odd list repeats its last entry: 4, 2, 1 becomes 4,
      // 2, 1, 1. An empty list leaves the line solid.
      if (pattern.size() % 2 != 0) pattern.append(pattern.back());
      if (pattern.size() >= 2) pen.setDashPattern(pattern);
      break;
    }
    default: break;
  }
  return pen;
}

QBrush Player::MakeBrush(const BrushSpec& spec) const {
  switch (spec.style) {
    case BS_SOLID: return QBrush(spec.color);
    case BS_NULL: return Qt::NoBrush;
    case BS_HATCHED: {
      static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                               Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      // A hatch number outside the table gives a solid fill in the brush colour, not a read past
      // the array.
      return QBrush(spec.color, spec.hatch >= 0 && spec.hatch < 6 ? hatches[spec.hatch] : Qt::SolidPattern);
    }
    default:
      // Remaining styles paint with their picture, or with the plain colour when there is none.
      if (!spec.pattern.isNull()) return QBrush(spec.pattern);
      return QBrush(spec.color);
  }
}

// ---- Drawing ----

void Player::Gather(const QRectF& deviceRect) {
  // Bounds are kept in device units. A rectangle with an infinite or undefined size is dropped, as
  // it would spoil the union for good.
  const QRectF r = deviceRect.normalized();
  if (!std::isfinite(r.width()) || !std::isfinite(r.height())) return;
  // The first rectangle replaces the null bounds, so the origin isn't pulled into the result.
  FBounds = FBounds.isNull() ? r : FBounds.united(r);
}

// The common end of the shape methods. Shapes come in logical units, finished paths in device
// units with the flag set. Brush, fill mode, background and pen are read from FState, so a caller
// wanting others swaps them there and puts them back.
void Player::Draw(const QPainterPath& shape, bool fill, bool stroke, bool device) {
  if (FPainter == nullptr) {
    // The control points enclose their curve, so these bounds may be larger than what is drawn;
    // the pen's width is not added.
    Gather(device ? shape.controlPointRect() : L2D().mapRect(shape.controlPointRect()));
    return;
  }
  const QTransform& toPainter = device ? FDeviceToPainter : L2P();
  QPainterPath path = shape;
  path.setFillRule(FState.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  FPainter->setTransform(toPainter);
  fill = fill && FState.brush.style != BS_NULL;
  // An opaque background shows between the hatch lines, so it has to be painted before the
  // pattern.
  if (fill && FState.brush.style == BS_HATCHED && FState.bkMode == OPAQUE) FPainter->fillPath(path, FState.bkColor);
  // The pen is judged by the full mapping to the output even for a device path, since its width is
  // logical. A width of 10 with a logical-to-device scale of 0.5 then becomes 5 below.
  QPen pen = stroke ? MakePen(device ? L2P() : toPainter) : QPen(Qt::NoPen);
  // A path in device units takes the pen's width through the mapping as it is now.
  if (device && pen.style() != Qt::NoPen && !pen.isCosmetic()) pen.setWidthF(pen.widthF() * Scale(L2D()));
  if (!fill && pen.style() == Qt::NoPen) return;
  // One pass fills and then strokes, as the records draw.
  FPainter->setPen(pen);
  FPainter->setBrush(fill ? MakeBrush(FState.brush) : QBrush(Qt::NoBrush));
  FPainter->drawPath(path);
}

void Player::DrawOpen(const QPainterPath& shape) { Draw(shape, false, true); }

// Points are mapped as they are added, so a mapping change in the middle of a path affects just
// the later ones.
void Player::AddToPath(const QPainterPath& logical, bool connect) {
  const QPainterPath device = L2D().map(logical);
  // Connecting continues the open figure instead of starting another, so CloseFigure later closes
  // back to that figure's own start.
  if (connect && FState.pathOpenFigure) FState.path.connectPath(device);
  else FState.path.addPath(device);
  // After a separate shape no figure is open, and the next LineTo starts one at the current
  // position.
  FState.pathOpenFigure = connect;
}

// The current position stays in logical units while the path holds device units, hence the mapping
// here.
void Player::MoveTo(QPointF p) {
  FState.position = p;
  if (FState.inPath) {
    FState.path.moveTo(L2D().map(p));
    FState.pathOpenFigure = true;
  }
}

void Player::LineTo(QPointF p) {
  if (FState.inPath) {
    // After BeginPath, a closed figure or a separate shape the line needs its own start, or it
    // would run on from the path's last point.
    if (!FState.pathOpenFigure) FState.path.moveTo(L2D().map(FState.position));
    FState.path.lineTo(L2D().map(p));
    FState.pathOpenFigure = true;
  } else {
    QPainterPath line(FState.position);
    line.lineTo(p);
    DrawOpen(line);
  }
  FState.position = p;
}

namespace {
QPainterPath OpenPath(const QPolygonF& points) {
  QPainterPath path;
  if (points.isEmpty()) return path;
  path.moveTo(points[0]);
  for (qsizetype i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  return path;
}

// A start point and then three points per curve; extra points are left out.
QPainterPath BezierPath(QPointF start, const QPolygonF& points, qsizetype from) {
  QPainterPath path(start);
  // With six points and a start index of 1, points 1 to 3 make a curve and points 4 and 5 are
  // dropped.
  for (qsizetype i = from; i + 2 < points.size(); i += 3) path.cubicTo(points[i], points[i + 1], points[i + 2]);
  return path;
}
}  // namespace

// Neither reads nor moves the current position, unlike PolylineTo.
void Player::Polyline(const QPolygonF& points) {
  if (points.size() < 2) return;
  const QPainterPath path = OpenPath(points);
  if (FState.inPath) AddToPath(path, false);
  else DrawOpen(path);
}

// Runs from the current position through the points and leaves the position on the last one, so
// that following records join up.
void Player::PolylineTo(const QPolygonF& points) {
  if (points.isEmpty()) return;
  QPolygonF all;
  all.reserve(points.size() + 1);
  all.append(FState.position);
  all.append(points);
  const QPainterPath path = OpenPath(all);
  if (FState.inPath) AddToPath(path, true);
  else DrawOpen(path);
  FState.position = points.back();
}

void Player::PolyBezier(const QPolygonF& points) {
  if (points.size() < 4) return;
  const QPainterPath path = BezierPath(points[0], points, 1);
  if (FState.inPath) AddToPath(path, false);
  else DrawOpen(path);
}

void Player::PolyBezierTo(const QPolygonF& points) {
  if (points.size() < 3) return;
  const QPainterPath path = BezierPath(FState.position, points, 0);
  if (FState.inPath) AddToPath(path, true);
  else DrawOpen(path);
  // The last point that was used, not the last one given: of seven points two curves use six, so
  // the position becomes points[5].
  FState.position = points[(points.size() / 3) * 3 - 1];
}

void Player::Polygon(const QPolygonF& points) {
  if (points.size() < 2) return;
  QPainterPath path = OpenPath(points);
  path.closeSubpath();
  if (FState.inPath) AddToPath(path, false);
  else Draw(path, true, true);
}

// The outlines go into one path so that the fill mode sees them together: with alternate filling a
// square inside a square leaves a hole, which separate drawing would fill in. Polygons of fewer
// than two points are skipped.
void Player::PolyPolygon(const std::vector<QPolygonF>& polygons) {
  QPainterPath path;
  for (const QPolygonF& p : polygons) {
    if (p.size() < 2) continue;
    path.addPath(OpenPath(p));
    path.closeSubpath();
  }
  if (path.isEmpty()) return;
  if (FState.inPath) AddToPath(path, false);
  else Draw(path, true, true);
}

void Player::PolyPolyline(const std::vector<QPolygonF>& polylines) {
  QPainterPath path;
  for (const QPolygonF& p : polylines)
    if (p.size() >= 2) path.addPath(OpenPath(p));
  if (path.isEmpty()) return;
  if (FState.inPath) AddToPath(path, false);
  else DrawOpen(path);
}

void Player::Rectangle(const QRectF& box) {
  const QPainterPath path = RectPath(box);
  if (FState.inPath) AddToPath(path, false);
  else Draw(path, true, true);
}

void Player::RoundRect(const QRectF& box, double cornerWidth, double cornerHeight) {
  QPainterPath path;
  // The arguments are the full width and height of the corner ellipse, while Qt wants radii: 20
  // becomes 10.
  path.addRoundedRect(box.normalized(), std::abs(cornerWidth) / 2, std::abs(cornerHeight) / 2);
  if (FState.inPath) AddToPath(path, false);
  else Draw(path, true, true);
}

void Player::Ellipse(const QRectF& box) {
  QPainterPath path;
  path.addEllipse(box.normalized());
  if (FState.inPath) AddToPath(path, false);
  else Draw(path, true, true);
}

// Builds an arc on the ellipse inside the box, in logical units. Kind 1 closes it with a chord,
// kind 2 through the centre, and others stay open. A box without width or height gives an empty
// path and leaves arcEnd untouched; so does kind 2 for arcEnd.
QPainterPath Player::ArcPath(const QRectF& box, QPointF start, QPointF end, int kind, bool connectFrom,
                             QPointF* arcEnd) const {
  const QRectF r = box.normalized();
  QPainterPath path;
  if (r.width() <= 0 || r.height() <= 0) return path;
  const QPointF c = r.center();
  // The angles of the radials through the two points, as Qt's arcs measure them on the ellipse.
  const auto angle = [&](QPointF p) {
    // Dividing by the half axes turns the ellipse into a circle, and the minus sign is there
    // because Qt's angles grow counter-clockwise while y grows downward. In a box 200 by 100, a
    // point 100 right of and 50 below the centre gives -45 degrees.
    return std::atan2(-(p.y() - c.y()) / (r.height() / 2), (p.x() - c.x()) / (r.width() / 2)) * 180 /
           std::numbers::pi;
  };
  const double a1 = angle(start), a2 = angle(end);
  double sweep = a2 - a1;
  // Direction 2 needs a negative, clockwise sweep, any other a positive one. From 90 to 0 degrees
  // that is -90 or 270. Equal angles give a full turn either way.
  if (FState.arcDirection == 2) {
    while (sweep >= 0) sweep -= 360;
  } else {
    while (sweep <= 0) sweep += 360;
  }
  if (kind == 2) {
    path.moveTo(c);
    path.arcTo(r, a1, sweep);
    path.closeSubpath();
    return path;
  }
  QPointF first;
  {
    // A scratch path works out where the arc starts without adding anything to the real one.
    QPainterPath probe;
    probe.arcMoveTo(r, a1);
    first = probe.currentPosition();
  }
  if (connectFrom) {
    path.moveTo(FState.position);
    path.lineTo(first);
  } else {
    path.moveTo(first);
  }
  path.arcTo(r, a1, sweep);
  if (arcEnd != nullptr) *arcEnd = path.currentPosition();
  if (kind == 1) path.closeSubpath();
  return path;
}

// Kinds 0 and 3 are open lines; 1 and 2 are also filled. Kind 3 starts with a line from the
// current position and moves it to the arc's end.
void Player::Arc(const QRectF& box, QPointF start, QPointF end, int kind) {
  QPointF last;
  const QPainterPath path = ArcPath(box, start, end, kind, kind == 3, &last);
  // This check must come before the position is updated, because an empty arc leaves last at the
  // origin.
  if (path.isEmpty()) return;
  if (kind == 3) FState.position = last;
  if (FState.inPath) AddToPath(path, kind == 3);
  else if (kind == 0 || kind == 3) DrawOpen(path);
  else Draw(path, true, true);
}

// Draws a line from the current position to the arc's start, then the arc, and leaves the position
// at its end. The sweep is used as given, so its sign sets the direction.
void Player::AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees) {
  if (!std::isfinite(startDegrees) || !std::isfinite(sweepDegrees) || !std::isfinite(radius)) return;
  const QRectF r(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  QPainterPath probe;
  probe.arcMoveTo(r, startDegrees);
  QPainterPath path(FState.position);
  path.lineTo(probe.currentPosition());
  path.arcTo(r, startDegrees, sweepDegrees);
  FState.position = path.currentPosition();
  if (FState.inPath) AddToPath(path, true);
  else DrawOpen(path);
}

void Player::SetPixel(QPointF p, const QColor& color) {
  const QPointF d = L2D().map(p);
  // Covers one whole device unit, whatever the logical scale. Rounding down also holds left of
  // zero: -0.5 falls in the unit starting at -1.
  const QRectF pixel(std::floor(d.x()), std::floor(d.y()), 1, 1);
  if (FPainter == nullptr) {
    Gather(pixel);
    return;
  }
  FPainter->setTransform(FDeviceToPainter);
  FPainter->fillRect(pixel, color);
}

// ---- Paths ----

void Player::BeginPath() {
  // Starting a path discards one that was finished but not yet used.
  FState.path = QPainterPath();
  FState.inPath = true;
  FState.pathOpenFigure = false;
}

// The path is kept for the fill, stroke or clip call that follows; those do nothing while it is
// still being recorded.
void Player::EndPath() { FState.inPath = false; }

void Player::AbortPath() {
  FState.path = QPainterPath();
  FState.inPath = false;
}

// The current position is left alone, so a following LineTo begins a new figure there rather than
// at the closed figure's start.
void Player::CloseFigure() {
  if (!FState.inPath) return;
  FState.path.closeSubpath();
  FState.pathOpenFigure = false;
}

// Needs a finished path and uses it up. Filling and then stroking by two calls would find nothing
// the second time, which is why StrokeAndFillPath does both in one. The path is already in device
// units, hence the last flag.
void Player::FillPath() {
  if (FState.inPath) return;
  Draw(FState.path, true, false, true);
  FState.path = QPainterPath();
}

void Player::StrokePath() {
  if (FState.inPath) return;
  Draw(FState.path, false, true, true);
  FState.path = QPainterPath();
}

void Player::StrokeAndFillPath() {
  if (FState.inPath) return;
  Draw(FState.path, true, true, true);
  FState.path = QPainterPath();
}

// Joins the finished path to the clip in one of Combine's modes and uses the path up.
void Player::SelectClipPath(int mode) {
  if (FState.inPath) return;
  QPainterPath path = FState.path;
  path.setFillRule(FState.fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  // The fill rule holds only inside the path: a region made of it keeps what it covers.
  Combine(FState.clip, path.simplified(), mode);
  FState.path = QPainterPath();
  ApplyClip();
}

// ---- Clipping ----

void Player::ApplyClip() {
  // An intersecting clip can only shrink, so widening it means going back to the painter state
  // from construction, which also keeps the caller's own clip. The new save reopens the pair for
  // the next call. The restore resets transform, pen, brush and font too, so drawing methods set
  // what they need, and this must not run inside another save.
  if (FPainter == nullptr) return;
  FPainter->restore();
  FPainter->save();
  if (FState.clip) {
    FPainter->setTransform(FDeviceToPainter);
    FPainter->setClipPath(*FState.clip, Qt::IntersectClip);
  }
}

void Player::IntersectClipRect(const QRectF& logical) {
  // Mapping the rectangle as a path keeps its true shape under a rotating world transform, where a
  // mapped rectangle would grow to its bounding box.
  Combine(FState.clip, L2D().map(RectPath(logical)), 1);
  ApplyClip();
}

void Player::ExcludeClipRect(const QRectF& logical) {
  Combine(FState.clip, L2D().map(RectPath(logical)), 4);
  ApplyClip();
}

void Player::OffsetClip(double dx, double dy) {
  if (!FState.clip) return;
  // The difference of two mapped points drops the mapping's offset. With scale 0.5 and offset 30,
  // a shift of 10 gives 35 - 30 = 5.
  const QPointF d = L2D().map(QPointF(dx, dy)) - L2D().map(QPointF(0, 0));
  FState.clip->translate(d);
  ApplyClip();
}

// The region is in device units. A null region removes the clip in mode 5 and leaves it unchanged
// in the others.
void Player::SelectClipRegion(const QPainterPath* device, int mode) {
  if (device == nullptr) {
    if (mode == 5) FState.clip.reset();
  } else {
    Combine(FState.clip, *device, mode);
  }
  ApplyClip();
}

// Draw takes brush and fill mode from the state, so both are swapped for the call and put back.
// Winding filling keeps overlapping parts of the region painted.
void Player::FillRegion(const QPainterPath& logical, const BrushSpec& brush) {
  const BrushSpec current = FState.brush;
  FState.brush = brush;
  QPainterPath region = logical;
  region.setFillRule(Qt::WindingFill);
  const int fillMode = FState.fillMode;
  FState.fillMode = 2;
  Draw(region, true, false);
  FState.fillMode = fillMode;
  FState.brush = current;
}

void Player::FrameRegion(const QPainterPath& logical, const BrushSpec& brush, double width, double height) {
  // The frame is the region less the region shrunk by the stroke size.
  QPainterPath outer = logical.simplified();
  QPainterPath inner;
  // The frame is at least one logical unit thick.
  const double w = std::max(std::abs(width), 1.0), h = std::max(std::abs(height), 1.0);
  for (const QPolygonF& poly : outer.toFillPolygons()) {
    // A rectangle of 100 by 50 with a stroke of 2 each way gets a hole of 96 by 46. One too small
    // for a hole is painted whole.
    const QRectF box = poly.boundingRect().adjusted(w, h, -w, -h);
    if (box.width() > 0 && box.height() > 0) inner.addRect(box);
  }
  FillRegion(outer.subtracted(inner), brush);
}

// ---- Text ----

void Player::TextOut(QPointF reference, const QString& source, const std::vector<double>* dx, uint32_t options,
                     const QRectF* rect) {
  const FontSpec& font = FState.font;
  const QString text = font.symbol ? SymbolToUnicode(source) : source;
  // In this mode text starts at the current position, and the given reference point is ignored.
  if ((FState.textAlign & TA_UPDATECP) != 0) reference = FState.position;
  const QTransform& t = L2P();
  const QPointF origin = t.map(reference);
  // Mapping one logical unit along each axis gives the baseline's direction and the output pixels
  // per unit, even under rotation or different scales.
  const QPointF ux = t.map(reference + QPointF(1, 0)) - origin;
  const QPointF uy = t.map(reference + QPointF(0, 1)) - origin;
  const double su = std::hypot(ux.x(), ux.y()), sv = std::hypot(uy.x(), uy.y());
  // A mapping that flattens an axis leaves nothing to draw; the current position then stays
  // unchanged too.
  if (su <= 0 || sv <= 0 || !std::isfinite(su) || !std::isfinite(sv)) return;

  // The text stands upright on the output, even where the mapping turns the logical y axis up.
  const QPointF ex = ux / su;
  // Taken at right angles to the baseline instead of from uy, which keeps letters from being
  // mirrored or slanted.
  const QPointF ey(-ex.y(), ex.x());
  // A negative height is the em size, a positive one the cell height: -20 gives 20, while 20 with
  // a factor of 0.87 gives 17.4. Zero falls back to 12 device units.
  double emLogical = font.height < 0 ? -double(font.height) : font.height * font.cellToEm;
  double em = font.height == 0 ? 12.0 * Scale(FDeviceToPainter) : emLogical * sv;
  em = std::clamp(em, 0.05, 20000.0);

  const int deviceDpi = FPainter != nullptr && FPainter->device() != nullptr ? FPainter->device()->logicalDpiY() : 96;
  const int weight = std::clamp(font.weight > 0 ? font.weight : 400, 100, 900);
  Impl& cached = *FImpl;
  if (!cached.metrics || cached.family != font.family || cached.weight != weight || cached.italic != font.italic ||
      cached.underline != font.underline || cached.strikeOut != font.strikeOut || cached.em != em ||
      cached.dpi != deviceDpi) {
    QFont f(font.family);
    // Point sizes may be fractions, while Qt's pixel sizes are whole numbers. 96 pixels at 96 dpi
    // are 72 points.
    f.setPointSizeF(em * 72.0 / std::max(deviceDpi, 1));
    f.setWeight(QFont::Weight(weight));
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    cached.family = font.family;
    cached.weight = weight;
    cached.italic = font.italic;
    cached.underline = font.underline;
    cached.strikeOut = font.strikeOut;
    cached.em = em;
    cached.dpi = deviceDpi;
    cached.font = f;
    cached.metrics = std::make_unique<QFontMetricsF>(f, FPainter != nullptr ? FPainter->device() : nullptr);
  }
  const QFont& qfont = cached.font;
  const QFontMetricsF& metrics = *cached.metrics;

  // Advances along the baseline, in output pixels.
  std::vector<double> advances;
  double width = 0;
  if (dx != nullptr && !dx->empty()) {
    advances.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
      // Given advances are logical, one per UTF-16 unit, and are scaled to output pixels. Units
      // beyond the end of the list advance by nothing.
      const double a = i < qsizetype(dx->size()) ? (*dx)[size_t(i)] * su : 0;
      advances.push_back(a);
      width += a;
    }
  } else {
    width = metrics.horizontalAdvance(text);
  }
  double x0 = 0;
  // The centre value contains the right-align bit, so the masked field is compared as a whole. A
  // width of 80 starts at -40 when centred and at -80 when right-aligned.
  switch (FState.textAlign & TA_HMASK) {
    case TA_CENTER: x0 = -width / 2; break;
    case TA_RIGHT: x0 = -width; break;
    default: break;
  }
  // Measured downward from the reference point: by default the text hangs below it, with bottom
  // alignment the descent ends on it.
  double baseline = metrics.ascent();
  switch (FState.textAlign & TA_VMASK) {
    case TA_BASELINE: baseline = 0; break;
    case TA_BOTTOM: baseline = -metrics.descent(); break;
    default: break;
  }
  // Converts the width back to logical units. It comes before the return for measuring, so a run
  // without a painter tracks the same positions as one that draws.
  if ((FState.textAlign & TA_UPDATECP) != 0) {
    const double logicalWidth = width / su;
    FState.position = reference + QPointF((FState.textAlign & TA_HMASK) == TA_RIGHT ? -logicalWidth : logicalWidth, 0);
  }

  // Puts the origin on the reference point and x along the baseline. It has no scale, since the
  // font and advances are already in output pixels.
  QTransform frame(ex.x(), ex.y(), ey.x(), ey.y(), origin.x(), origin.y());
  // Escapement is in tenths of a degree counter-clockwise, and Qt's positive angles turn
  // clockwise, so 900 becomes -90. As the left factor the turn comes first and pivots on the
  // reference point.
  if (font.escapement != 0) frame = QTransform().rotate(-font.escapement / 10.0) * frame;

  if (FPainter == nullptr) {
    Gather(L2D().mapRect(QRectF(reference, QSizeF(width / su, metrics.height() / sv))));
    return;
  }
  // The rectangle is in logical units, so it needs the full mapping and not the text frame.
  if (rect != nullptr && (options & ETO_OPAQUE) != 0) {
    FPainter->setTransform(t);
    FPainter->fillRect(rect->normalized(), FState.bkColor);
  }
  const bool clipped = rect != nullptr && (options & ETO_CLIPPED) != 0;
  if (clipped) {
    // This inner save needs its restore at the end of the method: ApplyClip counts on finding its
    // own save on top.
    FPainter->save();
    FPainter->setTransform(t);
    FPainter->setClipRect(rect->normalized(), Qt::IntersectClip);
  }
  FPainter->setTransform(frame);
  if (FState.bkMode == OPAQUE && (options & ETO_OPAQUE) == 0)
    FPainter->fillRect(QRectF(x0, baseline - metrics.ascent(), width, metrics.ascent() + metrics.descent()),
                       FState.bkColor);
  // Big letters go as outlines: the painter's glyph cache would hold a picture of each.
  const bool outlines = em > 256;
  QPainterPath letters;
  const auto draw = [&](double x, const QString& piece) {
    if (outlines) letters.addText(QPointF(x, baseline), qfont, piece);
    else FPainter->drawText(QPointF(x, baseline), piece);
  };
  FPainter->setFont(qfont);
  FPainter->setPen(FState.textColor);
  if (advances.empty()) {
    draw(x0, text);
  } else {
    double x = x0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      qsizetype n = 1;
      // The two halves of a surrogate pair are drawn as one letter, and both advances are added:
      // 10 and 0 move x by 10.
      if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) n = 2;
      draw(x, text.mid(i, n));
      for (qsizetype k = 0; k < n; ++k) x += advances[size_t(i + k)];
      i += n - 1;
    }
  }
  if (outlines) FPainter->fillPath(letters, FState.textColor);
  if (clipped) FPainter->restore();
}

// ---- Pictures ----

void Player::DrawBitmap(const QRectF& dest, const QImage& picture, const QRectF& source, uint32_t rop) {
  if (dest.width() == 0 || dest.height() == 0) return;
  if (FPainter == nullptr) {
    Gather(L2D().mapRect(dest));
    return;
  }
  // Without a picture just the operations that need none are carried out, as a filled rectangle;
  // others draw nothing.
  if (picture.isNull()) {
    BrushSpec fill;
    switch (rop) {
      case BLACKNESS: fill.color = Qt::black; break;
      case WHITENESS: fill.color = Qt::white; break;
      case PATCOPY: fill = FState.brush; break;
      default: return;
    }
    const BrushSpec current = FState.brush;
    FState.brush = fill;
    Draw(RectPath(dest), true, false);
    FState.brush = current;
    return;
  }
  // Keeps the source inside the picture; if nothing remains, the whole picture is used.
  QRectF src = source.normalized().intersected(QRectF(picture.rect()));
  if (src.isEmpty()) src = QRectF(picture.rect());
  // Maps source pixels to the destination, then to the painter. A source 50 wide at x = 10 and a
  // destination 100 wide at 200 put pixel 10 on 200 and pixel 60 on 300. A negative destination
  // size mirrors the picture.
  FPainter->setTransform(QTransform::fromTranslate(-src.x(), -src.y()) *
                         QTransform::fromScale(dest.width() / src.width(), dest.height() / src.height()) *
                         QTransform::fromTranslate(dest.x(), dest.y()) * L2P());
  // These two settings are put back by hand at the end, because this method does not save the
  // painter.
  const QPainter::CompositionMode mode = FPainter->compositionMode();
  const bool smooth = FPainter->testRenderHint(QPainter::SmoothPixmapTransform);
  FPainter->setRenderHint(QPainter::SmoothPixmapTransform, FState.stretchMode == HALFTONE);
  // Engines without raster operations draw the picture plainly, and so do operations not listed
  // below.
  const bool rasterOps = FPainter->paintEngine() != nullptr &&
                         FPainter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
  if (rasterOps) {
    switch (rop) {
      case SRCAND: FPainter->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
      case SRCPAINT: FPainter->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
      case SRCINVERT: FPainter->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
      case NOTSRCCOPY: FPainter->setCompositionMode(QPainter::RasterOp_NotSource); break;
      case DSTINVERT: FPainter->setCompositionMode(QPainter::RasterOp_NotDestination); break;
      default: break;
    }
  }
  (void)SRCCOPY;
  FPainter->drawImage(src.topLeft(), picture, src);
  FPainter->setCompositionMode(mode);
  FPainter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// ---- Device-independent bitmaps ----

namespace {

// Copying bytes allows unaligned addresses. The caller has to make sure that four bytes are there.
uint32_t Le32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t Le16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

constexpr int64_t kMaxDibPixels = int64_t(1) << 26;

}  // namespace

// Checks the header, then lets Qt's BMP reader do the decoding. Failures return a null image. The
// info block holds the header with any masks and colour table, bits the pixel data.
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize) {
  if (info == nullptr || infoSize < 12) return QImage();
  const uint32_t headerSize = Le32(info);
  int64_t width, height;
  int bitCount;
  uint32_t compression = 0;
  if (headerSize == 12) {
    width = Le16(info + 4);
    // The short header's height is read as signed, so a negative one is carried on as it is in the
    // longer header.
    height = int16_t(Le16(info + 6));
    bitCount = Le16(info + 10);
  } else if (headerSize >= 40 && infoSize >= 40) {
    width = int32_t(Le32(info + 4));
    height = int32_t(Le32(info + 8));
    bitCount = Le16(info + 14);
    compression = Le32(info + 16);
  } else {
    return QImage();
  }
  if (width <= 0 || height == 0 || std::abs(height) > (int64_t(1) << 20) || width > (int64_t(1) << 20) ||
      width * std::abs(height) > kMaxDibPixels)
    return QImage();
  // Pictures stored whole inside the DIB.
  if (compression == 4 || compression == 5) return QImage::fromData(bits, int(std::min<size_t>(bitsSize, INT32_MAX)));
  if (compression == 0 || compression == 3) {
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
      return QImage();
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, which take 32 bytes.
    // Uncompressed data shorter than the full height is refused; other compressions have no fixed
    // row size to check.
    const int64_t stride = ((width * bitCount + 31) / 32) * 4;
    if (bits == nullptr || int64_t(bitsSize) < stride * std::abs(height)) return QImage();
  }
  // Qt's reader takes the DIB behind a file header that says where the pixel rows start.
  const size_t fileSize = 14 + infoSize + bitsSize;
  // Keeps the sizes within the 32-bit fields written below.
  if (fileSize > size_t(INT32_MAX)) return QImage();
  QByteArray file(qsizetype(fileSize), Qt::Uninitialized);
  uint8_t* out = reinterpret_cast<uint8_t*>(file.data());
  const uint32_t size32 = uint32_t(fileSize), offset32 = uint32_t(14 + infoSize);
  out[0] = 'B';
  out[1] = 'M';
  std::memcpy(out + 2, &size32, 4);
  std::memset(out + 6, 0, 4);
  std::memcpy(out + 10, &offset32, 4);
  std::memcpy(out + 14, info, infoSize);
  // Skips the copy for empty data, where bits may be null.
  if (bitsSize > 0) std::memcpy(out + 14 + infoSize, bits, bitsSize);
  // The buffer refers to the byte array, which therefore has to live until the reader is done.
  QBuffer buffer(&file);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  QImage image;
  if (!reader.read(&image)) return QImage();
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Here header, colour table and pixels lie in one block. This finds where the pixels start and
// hands both parts to DecodeDib.
QImage DecodePackedDib(const uint8_t* data, size_t size) {
  if (data == nullptr || size < 12) return QImage();
  const uint32_t headerSize = Le32(data);
  size_t infoSize;
  if (headerSize == 12) {
    const int bitCount = Le16(data + 10);
    // Short headers have colour entries of three bytes: at 8 bits that is 12 + 256 * 3 = 780
    // bytes.
    infoSize = 12 + (bitCount <= 8 ? (size_t(1) << bitCount) * 3 : 0);
  } else if (headerSize >= 40 && size >= 40 && headerSize <= size) {
    const int bitCount = Le16(data + 14);
    const uint32_t compression = Le32(data + 16);
    uint32_t colours = Le32(data + 32);
    // Zero stands for a full table, so 4 bits give 16 colours and, after a 40-byte header, pixels
    // at 40 + 16 * 4 = 104.
    if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
    if (colours > 256 && bitCount <= 8) colours = 256;
    infoSize = headerSize + size_t(colours) * 4;
    // A 40-byte header is followed by three colour masks of four bytes; longer headers contain
    // them.
    if (compression == 3 && headerSize == 40) infoSize += 12;
  } else {
    return QImage();
  }
  // Without this check the subtraction below would wrap round to a huge size.
  if (infoSize > size) return QImage();
  return DecodeDib(data, infoSize, data + infoSize, size - infoSize);
}

}  // namespace Gdiplus::metafile
