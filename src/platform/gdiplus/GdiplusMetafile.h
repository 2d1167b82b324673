// Internal to the drawing layer: the metafile player. A metafile's bytes are parsed once into a document
// (its kind, its frame, the size of its object table); drawing it plays the records through one device
// context state into a QPainter. Two decoders feed the state: one for enhanced metafiles (also the plain
// records of dual files, whose own-format comments are skipped), one for Windows metafiles with or without
// the placeable header.
//
// Coordinates: records give logical units; the state maps them to the metafile's device units (window and
// viewport, map mode, world transform); the document's frame, in device units, is what the caller maps
// onto its destination rectangle. Every read is bounds-checked: a record that is shorter than its fields,
// that runs past the end of the bytes or that counts more points than it holds ends playback there, and
// what was drawn before stays.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace Gdiplus::metafile {

// The largest object table a file may ask for; bigger tables are cut to it, and objects beyond it are
// never made (a later select of them selects nothing).
constexpr int kMaxObjects = 16384;

struct Document {
  QByteArray bytes;  // the player's own copy of the file
  MetafileType type = MetafileTypeInvalid;
  qsizetype firstRecord = 0;  // offset of the first record after the headers
  QRectF frame;               // in device units: what maps onto the destination
  double devicePerMmX = 96 / 25.4;  // device units per millimetre, for the metric map modes
  double devicePerMmY = 96 / 25.4;
  int objects = 0;           // size of the object table
  REAL dpiX = 96, dpiY = 96;
  int width = 0, height = 0;  // the picture's size in pixels at 96 dots per inch
};

// Parses the headers; false (and the document's type invalid) when the bytes are no metafile the player
// reads.
bool ParseDocument(const QByteArray& bytes, Document& doc);
// Whether the bytes start like a metafile (enhanced, placeable or plain Windows metafile).
bool LooksLikeMetafile(const QByteArray& bytes);

// What one playback met.
struct PlayStats {
  int records = 0;   // records taken, the header and the end record included
  int skipped = 0;   // comments and records the player does not draw
  bool faulted = false;  // a damaged record ended playback early
};

// ---- The device context ----

struct PenSpec {
  int style = 0;       // PS_SOLID ... with the end-cap, join and type bits
  double width = 0;    // logical units; 0 is one device pixel
  QColor color = Qt::black;
  std::vector<qreal> dashes;  // user style entries, logical units
};

struct BrushSpec {
  int style = 0;  // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN/BS_DIBPATTERN
  QColor color = Qt::white;
  int hatch = 0;
  QImage pattern;
};

struct FontSpec {
  int height = 0;  // logical units: negative the character height, positive the cell height, 0 the default
  int width = 0;
  int escapement = 0;  // tenths of a degree, counter-clockwise
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  int charSet = 1;
  QString face;
  // Resolved when the font is made: the family that draws it and its text encoding.
  QString family;
  bool symbol = false;
  double cellToEm = 1;  // em height per cell height of the family
};

enum class ObjectKind { Pen, Brush, Font, Region, Placeholder };

struct Object {
  ObjectKind kind = ObjectKind::Placeholder;
  PenSpec pen;
  BrushSpec brush;
  FontSpec font;
  QPainterPath region;  // logical units (regions of Windows metafiles)
};

struct DCState {
  int mapMode = 1;  // MM_TEXT
  QPointF windowOrg, viewportOrg;
  QSizeF windowExt{1, 1}, viewportExt{1, 1};
  QTransform world;
  PenSpec pen;
  bool penNull = false;
  BrushSpec brush;
  FontSpec font;
  QColor bkColor = Qt::white, textColor = Qt::black;
  int bkMode = 2;  // OPAQUE
  uint32_t textAlign = 0;
  int fillMode = 1;  // ALTERNATE
  int arcDirection = 1;  // AD_COUNTERCLOCKWISE
  int stretchMode = 1;
  double miterLimit = 10;
  QPointF position;  // logical units
  bool inPath = false;
  QPainterPath path;  // device units
  bool pathOpenFigure = false;
  std::optional<QPainterPath> clip;  // device units; none = no clip
};

// Plays records into a painter. With a null painter nothing is drawn and the device bounds of what would
// be drawn are gathered instead (the frame of a plain Windows metafile that names none).
class Player {
 public:
  // deviceToPainter maps the document's device units onto the painter's device.
  Player(const Document& doc, QPainter* painter, const QTransform& deviceToPainter);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  const Document& Doc() const { return FDoc; }
  DCState& State() { return FState; }
  PlayStats& Stats() { return FStats; }
  QRectF Bounds() const { return FBounds; }

  // Mapping.
  void SetMapMode(int mode);
  void SetWindowOrg(double x, double y);
  void SetWindowExt(double x, double y);
  void SetViewportOrg(double x, double y);
  void SetViewportExt(double x, double y);
  void OffsetWindowOrg(double dx, double dy);
  void OffsetViewportOrg(double dx, double dy);
  void ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
  void ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
  void SetWorldTransform(const QTransform& t);
  // 1 identity, 2 left multiply, 3 right multiply, 4 set.
  void ModifyWorldTransform(const QTransform& t, int mode);
  void SaveDC();
  // Negative: that many states back; positive: the state saved as that number.
  void RestoreDC(int which);

  // Objects. Indexes of enhanced metafiles come from the records; Windows metafiles take the lowest free slot.
  void CreateObject(int index, std::unique_ptr<Object> object);
  int FirstFreeSlot() const;
  // Stock objects are the index with its top bit set; a bad index selects nothing.
  void SelectObject(uint32_t index);
  void DeleteObject(uint32_t index);
  const Object* ObjectAt(uint32_t index) const;
  // Resolves the font's family and metrics.
  static void ResolveFont(FontSpec& font);

  // Drawing, in logical units.
  void MoveTo(QPointF p);
  void LineTo(QPointF p);
  void Polyline(const QPolygonF& points);
  void PolylineTo(const QPolygonF& points);
  void PolyBezier(const QPolygonF& points);
  void PolyBezierTo(const QPolygonF& points);
  void Polygon(const QPolygonF& points);
  void PolyPolygon(const std::vector<QPolygonF>& polygons);
  void PolyPolyline(const std::vector<QPolygonF>& polylines);
  void Rectangle(const QRectF& box);
  void RoundRect(const QRectF& box, double cornerWidth, double cornerHeight);
  void Ellipse(const QRectF& box);
  // kind 0 arc, 1 chord, 2 pie, 3 arc from the current position (ArcTo).
  void Arc(const QRectF& box, QPointF start, QPointF end, int kind);
  void AngleArc(QPointF centre, double radius, double startDegrees, double sweepDegrees);
  void SetPixel(QPointF p, const QColor& color);

  // Paths.
  void BeginPath();
  void EndPath();
  void AbortPath();
  void CloseFigure();
  void FillPath();
  void StrokePath();
  void StrokeAndFillPath();
  // RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5.
  void SelectClipPath(int mode);

  // Clipping.
  void IntersectClipRect(const QRectF& logical);
  void ExcludeClipRect(const QRectF& logical);
  void OffsetClip(double dx, double dy);
  // A region in device units (null: none, which with RGN_COPY removes the clip).
  void SelectClipRegion(const QPainterPath* device, int mode);
  // Regions in logical units filled with a brush, framed, or painted with the current brush.
  void FillRegion(const QPainterPath& logical, const BrushSpec& brush);
  void FrameRegion(const QPainterPath& logical, const BrushSpec& brush, double width, double height);

  // Text at the reference point (logical units): dx, when given, are the advances of each UTF-16 unit.
  void TextOut(QPointF reference, const QString& text, const std::vector<double>* dx, uint32_t options,
               const QRectF* rect);
  // Pictures: the source rectangle of the picture (its pixels, top-down) onto the destination (logical
  // units; negative sizes mirror). A null picture fills the destination by the raster operation alone.
  void DrawBitmap(const QRectF& dest, const QImage& picture, const QRectF& source, uint32_t rop);

 private:
  struct Impl;
  const Document& FDoc;
  QPainter* FPainter;
  QTransform FDeviceToPainter;
  DCState FState;
  std::vector<DCState> FSaved;
  std::vector<std::unique_ptr<Object>> FObjects;
  PlayStats FStats;
  QRectF FBounds;
  std::unique_ptr<Impl> FImpl;  // the font of the last text, kept for the next
  bool FMappingDirty = true;
  QTransform FLogicalToDevice;
  QTransform FLogicalToPainter;

  void Remap();
  const QTransform& L2D();
  const QTransform& L2P();
  void ApplyClip();
  QPen MakePen(const QTransform& toPainter) const;
  QBrush MakeBrush(const BrushSpec& brush) const;
  // Fills and strokes a shape given in logical units (or, with device set, in device units).
  void Draw(const QPainterPath& shape, bool fill, bool stroke, bool device = false);
  void DrawOpen(const QPainterPath& shape);
  void AddToPath(const QPainterPath& logical, bool connect);
  void Gather(const QRectF& painterRect);
  QPainterPath ArcPath(const QRectF& box, QPointF start, QPointF end, int kind, bool connectFrom,
                       QPointF* arcEnd) const;
};

// Decodes a DIB (its header and colour table, and its pixel rows) into a picture, or a null picture when it
// is damaged or too big.
QImage DecodeDib(const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);
// A packed DIB: the header, the colour table and the pixel rows in one run of bytes.
QImage DecodePackedDib(const uint8_t* data, size_t size);

// The two record decoders: they walk the document's records and feed the player.
void PlayEnhanced(Player& player);
void PlayWindows(Player& player);

}  // namespace Gdiplus::metafile
