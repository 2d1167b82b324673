// Internal to the drawing layer: the Qt objects behind the public classes and the conversions between
// the layer's types and Qt's.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHashFunctions>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRawFont>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include <map>
#include <optional>

class TStream;

namespace Gdiplus {

namespace metafile {
struct Document;
}

inline QColor ToQColor(const Color& c) { return QColor(c.GetR(), c.GetG(), c.GetB(), c.GetA()); }
inline QRectF ToQRectF(const RectF& r) { return QRectF(r.X, r.Y, r.Width, r.Height); }
inline RectF FromQRectF(const QRectF& r) {
  return RectF(REAL(r.x()), REAL(r.y()), REAL(r.width()), REAL(r.height()));
}
QTransform ToQTransform(const Matrix& m);
Matrix FromQTransform(const QTransform& t);

struct Brush::Cache {
  QBrush brush;
  // For a tiled linear gradient: the same gradient padded (faster to fill) and its axis in brush
  // space, to use it when a fill lies within one tile.
  QBrush padded;
  bool hasAxis = false;
  QPointF axisStart, axisEnd;
  QTransform brushTransform;
};

// The Qt brush for filling an area with these device-independent bounds (world units).
const QBrush& BrushForArea(const Brush* brush, const QRectF& bounds);

struct GraphicsPath::Data {
  QPainterPath path;
  bool figureOpen = false;  // a line or arc added now joins the current figure
};

struct Region::Data {
  bool infinite = true;
  QPainterPath path;  // meaningful when not infinite
};

struct Image::Data {
  std::vector<QImage> frames;          // decoded frames, ARGB32 premultiplied or RGB32
  std::vector<int> delaysCs;           // per frame, hundredths of a second
  unsigned activeFrame = 0;
  PixelFormat pixelFormat = PixelFormat32bppARGB;
  // The palette indices of the first frame of an 8-bit indexed picture (Format_Indexed8), else null.
  QImage indices;
  GUID rawFormat;
  bool multiPage = false;              // frames are pages (TIFF) rather than time frames
  std::map<PROPID, std::pair<uint16_t, QByteArray>> properties;
  std::unique_ptr<TStream> ownedStream;  // the stream an owning FromStream was given
  uint8_t* externalBits = nullptr;     // memory a bitmap was made over (not owned)
  // A metafile's parsed bytes, shared by its clones (it has no frames then), and its last playback.
  std::shared_ptr<const metafile::Document> metafile;
  MetafilePlayInfo lastPlay;
  QImage& Current() { return frames[activeFrame]; }
  const QImage& Current() const { return frames[activeFrame]; }
  bool Valid() const { return !frames.empty() && !frames[activeFrame].isNull(); }
};

// The glyphs a text was measured with (StringPieces): one run in one face, glyph k for character k at
// the pen position the pieces keep, all on one baseline; the font and em size of the layout tell whether
// a later drawing lays the text out the same way.
// What decides the face and the size a text is laid out in: the installed family, the whole em size, the
// style, the rendering strategy (1 no antialiasing, 2 no fallback faces) and the device's resolution
// (0 without a device).
struct LayoutFace {
  QString family;
  qreal em = 0;
  int style = 0;
  int strategy = 0;
  int dpi = 0;
  bool operator==(const LayoutFace&) const = default;
};
inline size_t qHash(const LayoutFace& f, size_t seed = 0) {
  return qHashMulti(seed, f.family, f.em, f.style, f.strategy, f.dpi);
}

struct StringPieces::Glyphs {
  QRawFont rawFont;
  std::vector<quint32> indexes;
  qreal baseline = 0;  // in layout units
  LayoutFace face;
  qreal worldEm = 0;
};

struct SavedState {
  QTransform world;
  Unit pageUnit;
  REAL pageScale;
  std::optional<QPainterPath> clip;  // device space; none = infinite
  SmoothingMode smoothing;
  TextRenderingHint textHint;
  InterpolationMode interpolation;
  PixelOffsetMode pixelOffset;
  CompositingMode compositing;
  CompositingQuality compositingQuality;
  unsigned id;
};

struct Graphics::Data {
  std::unique_ptr<QPainter> ownPainter;
  QPainter* painter = nullptr;       // ownPainter or a borrowed one
  QPaintDevice* device = nullptr;
  QTransform baseTransform;           // the device transform the painter had when we took it
  bool printer = false;
  REAL dpiX = 96, dpiY = 96;
  QTransform world;
  Unit pageUnit = UnitDisplay;
  REAL pageScale = 1;
  std::optional<QPainterPath> clip;
  SmoothingMode smoothing = SmoothingModeNone;
  TextRenderingHint textHint = TextRenderingHintSystemDefault;
  InterpolationMode interpolation = InterpolationModeBilinear;
  PixelOffsetMode pixelOffset = PixelOffsetModeDefault;
  CompositingMode compositing = CompositingModeSourceOver;
  CompositingQuality compositingQuality = CompositingQualityDefault;
  std::vector<SavedState> saved;
  unsigned nextState = 1;

  // World and page mapping to device pixels (without the base transform).
  QTransform PageTransform() const;
  QTransform WorldToDevice() const { return world * PageTransform(); }
  bool Valid() const { return painter != nullptr && painter->isActive(); }
  void ApplyRenderHints();
  void ApplyClip();
  void ApplyTransform();
};

// A metafile's pixel size at 96 dots per inch and its device resolution.
QSize MetafileSize(const Image::Data& d);
std::pair<REAL, REAL> MetafileDpi(const Image::Data& d);
// Plays the metafile with its picture space (0, 0, width, height) mapped into world units by
// pictureToWorld, clipped to the world polygon.
Status PlayMetafile(Graphics::Data& g, Image* image, const QTransform& pictureToWorld, const QPolygonF& clip);

// Forgets what shaping taught the drawing layer about faces (the installed faces changed).
void ForgetShapedFaces();
// How many texts were measured from what shaping taught (for tests).
size_t TextsShapedFromLearnedFaces();

// Font resolution.
QFont MakeQFont(const Font& font, REAL size, int deviceDpi);
REAL FontPixelSize(const Font& font, REAL dpi);
QBrush MakeQBrush(const Brush* brush);
QPen MakeQPen(const Pen* pen);

}  // namespace Gdiplus
