// The drawing layer: pens, brushes, paths, regions, fonts, string formats, images and the graphics
// object that draws them, with the semantics the system's painters rely on, over QPainter and QImage.
//
// What it promises:
// - Coordinates are world units mapped through the world transform and the page unit to device pixels.
//   A graphics over a bitmap has 96 dots per inch unless the bitmap says otherwise.
// - Calls return a Status and never throw; each object also remembers its last failure, which
//   GetLastStatus returns and clears.
// - Numbers of enumerations are the stored ones (see GdiplusTypes.h).
// - Text: font families resolve through fontconfig, with metric-compatible stand-ins for the faces books
//   name (Arial, Arial Narrow, Times New Roman, Courier New, Symbol). Text in a Symbol face uses the
//   Symbol encoding and is drawn as the Unicode characters it stands for.
// - A default string format pads a measured or drawn text by 1/6 em at each end and ignores trailing
//   spaces; the generic typographic format does neither.
//
// Ownership: constructors and factories hand the new object to the caller (std::unique_ptr where a
// factory returns one); Clone returns a new object owned by the caller. A graphics object does not own
// the image it draws into; the image must outlive it.
#pragma once

#include "platform/gdiplus/GdiplusTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TStream;

namespace Gdiplus {

class Graphics;
class Image;
class Bitmap;
class FontFamily;
class FontCollection;

// Starting and stopping the layer. Drawing works without it (Qt needs only its application object);
// the calls are kept so that the program's start-up and shut-down order is visible.
Status GdiplusStartup();
void GdiplusShutdown();
bool GdiplusStarted();

// The screen's logical resolution in dots per inch: what the screen reports, unless a setting or a test
// overrides it (0 restores the reported value).
int GetScreenLogicalDpi();
void SetScreenLogicalDpi(int dpi);

// ---- Brushes ----

class Brush {
 public:
  virtual ~Brush();
  Brush(const Brush&) = delete;
  Brush& operator=(const Brush&) = delete;
  virtual Brush* Clone() const = 0;  // the caller owns the copy
  BrushType GetType() const { return FType; }
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

  // Implementation detail: the Qt brush built from the settings, kept until a setting changes.
  struct Cache;
  Cache* GetCache() const;

 protected:
  explicit Brush(BrushType type);
  void Changed() const;
  Status SetStatus(Status s) { if (s != Ok) FLastStatus = s; return s; }
  Status FLastStatus = Ok;

 private:
  BrushType FType;
  mutable std::unique_ptr<Cache> FCache;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), FColor(color) {}
  Brush* Clone() const override { return new SolidBrush(FColor); }
  Status GetColor(Color* color) const;
  Status SetColor(const Color& color);
  const Color& GetColorValue() const { return FColor; }

 private:
  Color FColor;
};

class LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const PointF& point1, const PointF& point2, const Color& color1, const Color& color2);
  LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, LinearGradientMode mode);
  // angle in degrees, clockwise from the x axis; isAngleScalable stretches the angle with the rectangle.
  LinearGradientBrush(const RectF& rect, const Color& color1, const Color& color2, REAL angle,
                      bool isAngleScalable = false);
  Brush* Clone() const override;

  Status SetLinearColors(const Color& color1, const Color& color2);
  Status GetLinearColors(Color* colors) const;
  Status GetRectangle(RectF* rect) const;
  Status SetGammaCorrection(bool useGammaCorrection);
  bool GetGammaCorrection() const { return FGamma; }
  // Tile (the default) and the flipped tilings; clamping is not allowed for a linear gradient.
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode() const { return FWrap; }
  // Blend factors (0 = colour 1, 1 = colour 2) at positions 0..1 along the gradient.
  Status SetBlend(const REAL* blendFactors, const REAL* blendPositions, int count);
  // Preset colours at positions 0..1 (first 0, last 1); they replace the two linear colours.
  Status SetInterpolationColors(const Color* presetColors, const REAL* blendPositions, int count);
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  // For the implementation: the gradient's start and end in brush space, and its colour stops.
  PointF StartPoint() const { return FStart; }
  PointF EndPoint() const { return FEnd; }
  const Matrix& BrushTransform() const { return FTransform; }
  struct Stop { REAL Pos; Color C; };
  std::vector<Stop> ColorStops() const;

 private:
  LinearGradientBrush() : Brush(BrushTypeLinearGradient) {}
  void InitFromRect(const RectF& rect, REAL angle, bool scalable);
  RectF FRect;
  PointF FStart, FEnd;  // in the unit space that FTransform maps onto the brush's space
  Color FColors[2];
  bool FGamma = false;
  WrapMode FWrap = WrapModeTile;
  std::vector<REAL> FBlendFactors, FBlendPositions;
  std::vector<Color> FPresetColors;
  std::vector<REAL> FPresetPositions;
  Matrix FTransform;
};

class TextureBrush : public Brush {
 public:
  // The brush keeps its own copy of the image (or of the given part of it).
  explicit TextureBrush(Image* image, WrapMode wrapMode = WrapModeTile);
  TextureBrush(Image* image, WrapMode wrapMode, const RectF& dstRect);
  ~TextureBrush() override;
  Brush* Clone() const override;

  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status SetWrapMode(WrapMode wrapMode);
  WrapMode GetWrapMode() const { return FWrap; }
  Image* GetImage() const { return FImage.get(); }
  const Matrix& BrushTransform() const { return FTransform; }

 private:
  TextureBrush() : Brush(BrushTypeTextureFill) {}
  std::unique_ptr<Image> FImage;
  WrapMode FWrap = WrapModeTile;
  Matrix FTransform;
};

// ---- Pens ----

class Pen {
 public:
  Pen(const Color& color, REAL width = 1.0f);
  Pen(const Brush* brush, REAL width = 1.0f);
  ~Pen();
  Pen(const Pen&) = delete;
  Pen& operator=(const Pen&) = delete;
  Pen* Clone() const;

  Status SetColor(const Color& color);
  Status GetColor(Color* color) const;
  Status SetBrush(const Brush* brush);
  const Brush* GetBrush() const { return FBrush.get(); }
  Status SetWidth(REAL width);
  REAL GetWidth() const { return FWidth; }
  Status SetAlignment(PenAlignment alignment);
  PenAlignment GetAlignment() const { return FAlignment; }
  Status SetDashStyle(DashStyle style);
  DashStyle GetDashStyle() const { return FDashStyle; }
  // Dash and gap lengths in multiples of the pen width.
  Status SetDashPattern(const REAL* dashArray, int count);
  Status SetDashOffset(REAL offset);
  Status SetDashCap(DashCap cap);
  Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
  Status SetStartCap(LineCap cap);
  Status SetEndCap(LineCap cap);
  LineCap GetStartCap() const { return FStartCap; }
  LineCap GetEndCap() const { return FEndCap; }
  Status SetLineJoin(LineJoin join);
  LineJoin GetLineJoin() const { return FJoin; }
  Status SetMiterLimit(REAL limit);
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

  // For the implementation.
  const Color& ColorValue() const { return FColor; }
  const std::vector<REAL>& DashPattern() const { return FDashPattern; }
  REAL DashOffset() const { return FDashOffset; }
  DashCap GetDashCapValue() const { return FDashCap; }
  REAL MiterLimit() const { return FMiterLimit; }

 private:
  Status SetStatus(Status s) { if (s != Ok) FLastStatus = s; return s; }
  Color FColor;
  std::unique_ptr<Brush> FBrush;  // null for a plain colour pen
  REAL FWidth = 1.0f;
  PenAlignment FAlignment = PenAlignmentCenter;
  DashStyle FDashStyle = DashStyleSolid;
  std::vector<REAL> FDashPattern;
  REAL FDashOffset = 0;
  DashCap FDashCap = DashCapFlat;
  LineCap FStartCap = LineCapFlat;
  LineCap FEndCap = LineCapFlat;
  LineJoin FJoin = LineJoinMiter;
  REAL FMiterLimit = 10.0f;
  Status FLastStatus = Ok;
};

// ---- Paths and regions ----

class GraphicsPath {
 public:
  explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
  ~GraphicsPath();
  GraphicsPath(const GraphicsPath&) = delete;
  GraphicsPath& operator=(const GraphicsPath&) = delete;
  GraphicsPath* Clone() const;

  Status Reset();
  Status SetFillMode(FillMode mode);
  FillMode GetFillMode() const;
  // Lines and arcs added while a figure is open join it, as connected segments.
  Status StartFigure();
  Status CloseFigure();
  Status CloseAllFigures();
  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  Status AddLine(const PointF& p1, const PointF& p2) { return AddLine(p1.X, p1.Y, p2.X, p2.Y); }
  Status AddLines(const PointF* points, int count);
  // Angles in degrees, clockwise from the x axis.
  Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle) {
    return AddArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
  }
  Status AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
  Status AddBeziers(const PointF* points, int count);
  Status AddCurve(const PointF* points, int count, REAL tension = 0.5f);
  Status AddClosedCurve(const PointF* points, int count, REAL tension = 0.5f);
  // Closed figures of their own.
  Status AddRectangle(const RectF& rect);
  Status AddRectangles(const RectF* rects, int count);
  Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
  Status AddEllipse(const RectF& rect) { return AddEllipse(rect.X, rect.Y, rect.Width, rect.Height); }
  Status AddPolygon(const PointF* points, int count);
  Status AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status AddPath(const GraphicsPath* addingPath, bool connect);
  Status AddString(const QString& text, const FontFamily* family, int style, REAL emSize,
                   const PointF& origin, const class StringFormat* format);
  Status Transform(const Matrix* matrix);
  Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
  bool IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  bool IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics* g = nullptr) const;
  int GetPointCount() const;
  Status GetLastPoint(PointF* lastPoint) const;
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

  struct Data;
  Data* GetData() const { return FData.get(); }

 private:
  Status SetStatus(Status s) { if (s != Ok) FLastStatus = s; return s; }
  std::unique_ptr<Data> FData;
  Status FLastStatus = Ok;
};

class Region {
 public:
  Region();  // infinite
  explicit Region(const RectF& rect);
  explicit Region(const Rect& rect);
  explicit Region(const GraphicsPath* path);
  ~Region();
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  Region* Clone() const;

  Status MakeInfinite();
  Status MakeEmpty();
  Status Intersect(const RectF& rect);
  Status Intersect(const Region* region);
  Status Union(const RectF& rect);
  Status Union(const Region* region);
  Status Xor(const RectF& rect);
  Status Xor(const Region* region);
  Status Exclude(const RectF& rect);
  Status Exclude(const Region* region);
  Status Complement(const RectF& rect);
  Status Complement(const Region* region);
  Status Translate(REAL dx, REAL dy);
  Status Transform(const Matrix* matrix);
  Status GetBounds(RectF* rect, const Graphics* g = nullptr) const;
  bool IsEmpty(const Graphics* g = nullptr) const;
  bool IsInfinite(const Graphics* g = nullptr) const;
  bool IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

  struct Data;
  Data* GetData() const { return FData.get(); }

 private:
  Status SetStatus(Status s) { if (s != Ok) FLastStatus = s; return s; }
  std::unique_ptr<Data> FData;
  Status FLastStatus = Ok;
};

// ---- Fonts and text ----

// A set of font families: the installed fonts, or the fonts a program adds for itself.
class FontCollection {
 public:
  virtual ~FontCollection();
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;
  int GetFamilyCount() const;
  // Fills up to numSought families (which the caller frees); numFound receives how many.
  Status GetFamilies(int numSought, FontFamily* families, int* numFound) const;
  QStringList FamilyNames() const;
  // Whether the collection holds a family of that name (letter case ignored).
  bool HasFamily(const QString& name) const;
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

 protected:
  FontCollection() = default;
  Status SetStatus(Status s) { if (s != Ok) FLastStatus = s; return s; }
  QStringList FFamilies;
  Status FLastStatus = Ok;
};

// The fonts installed on the machine (fontconfig), without those added by private collections.
class InstalledFontCollection : public FontCollection {
 public:
  InstalledFontCollection();
};

// Fonts a program loads from files or memory for its own use; they go away with the collection.
class PrivateFontCollection : public FontCollection {
 public:
  PrivateFontCollection();
  ~PrivateFontCollection() override;
  Status AddFontFile(const QString& filename);
  Status AddMemoryFont(const void* memory, int length);

 private:
  std::vector<int> FFontIds;
};

// How the characters of a face's texts are read: as Unicode, in the Symbol encoding, or in the encoding
// of the arrow face "Wingdings 3" (of which only the right arrow "g" is known).
enum FontEncoding { FontEncodingUnicode, FontEncodingSymbol, FontEncodingArrows };

class FontFamily {
 public:
  FontFamily();
  // Looks the name up in the collection, or among the installed fonts when none is given. A name the
  // collection does not hold leaves the family invalid with FontFamilyNotFound.
  explicit FontFamily(const QString& name, const FontCollection* fontCollection = nullptr);
  FontFamily(const FontFamily& other) = default;
  FontFamily& operator=(const FontFamily& other) = default;
  FontFamily* Clone() const { return new FontFamily(*this); }

  static const FontFamily* GenericSansSerif();
  static const FontFamily* GenericSerif();
  static const FontFamily* GenericMonospace();

  // The name the family was asked for (what stored data names).
  Status GetFamilyName(QString* name) const;
  QString GetFamilyName() const { return FName; }
  bool IsAvailable() const { return FValid; }
  bool IsStyleAvailable(int style) const;
  // Design metrics in font design units.
  uint16_t GetEmHeight(int style) const;
  uint16_t GetCellAscent(int style) const;
  uint16_t GetCellDescent(int style) const;
  uint16_t GetLineSpacing(int style) const;
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

  // For the implementation: the installed family that draws this one, and the encoding of its text.
  const QString& RenderFamily() const { return FRenderFamily; }
  FontEncoding GetEncoding() const { return FEncoding; }
  bool IsSymbolEncoded() const { return FEncoding == FontEncodingSymbol; }
  bool IsPrivate() const { return FPrivate; }

 private:
  QString FName;
  QString FRenderFamily;
  bool FValid = false;
  FontEncoding FEncoding = FontEncodingUnicode;
  bool FPrivate = false;
  mutable Status FLastStatus = Ok;
};

class Font {
 public:
  Font(const FontFamily* family, REAL emSize, int style = FontStyleRegular, Unit unit = UnitPoint);
  // Looks the family up among the installed fonts (or the collection); an unknown family leaves the
  // font invalid with FontFamilyNotFound.
  Font(const QString& familyName, REAL emSize, int style = FontStyleRegular, Unit unit = UnitPoint,
       const FontCollection* fontCollection = nullptr);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  Font* Clone() const;

  Status GetFamily(FontFamily* family) const;
  const FontFamily& Family() const { return FFamily; }
  REAL GetSize() const { return FSize; }
  int GetStyle() const { return FStyle; }
  Unit GetUnit() const { return FUnit; }
  bool IsAvailable() const { return FFamily.IsAvailable(); }
  // Line spacing in the graphics' page units (pixels when no graphics is given, at the screen's dpi).
  REAL GetHeight(const Graphics* graphics) const;
  // Line spacing in pixels at the given resolution.
  REAL GetHeight(REAL dpi) const;
  // The em size in pixels at the given resolution.
  REAL GetPixelSize(REAL dpi) const;
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

 private:
  FontFamily FFamily;
  REAL FSize;
  int FStyle;
  Unit FUnit;
  mutable Status FLastStatus = Ok;
};

struct CharacterRange {
  int First = 0;
  int Length = 0;
  CharacterRange() = default;
  CharacterRange(int first, int length) : First(first), Length(length) {}
};

class StringFormat {
 public:
  explicit StringFormat(int formatFlags = 0, uint16_t language = 0);
  StringFormat(const StringFormat* format);
  StringFormat(const StringFormat&) = delete;
  StringFormat& operator=(const StringFormat&) = delete;
  StringFormat* Clone() const { return new StringFormat(this); }

  // The two shared formats; callers copy them (Clone or the copy constructor) to change them.
  // Default: no flags, 1/6 em padding, trailing spaces ignored. Typographic: NoFitBlackBox, LineLimit
  // and NoClip, no padding.
  static const StringFormat* GenericDefault();
  static const StringFormat* GenericTypographic();

  Status SetFormatFlags(int flags);
  int GetFormatFlags() const { return FFlags; }
  Status SetAlignment(StringAlignment align);
  StringAlignment GetAlignment() const { return FAlign; }
  Status SetLineAlignment(StringAlignment align);
  StringAlignment GetLineAlignment() const { return FLineAlign; }
  Status SetTrimming(StringTrimming trimming);
  StringTrimming GetTrimming() const { return FTrimming; }
  Status SetHotkeyPrefix(HotkeyPrefix prefix);
  HotkeyPrefix GetHotkeyPrefix() const { return FHotkey; }
  Status SetTabStops(REAL firstTabOffset, int count, const REAL* tabStops);
  Status SetMeasurableCharacterRanges(int rangeCount, const CharacterRange* ranges);
  int GetMeasurableCharacterRangeCount() const { return int(FRanges.size()); }
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

  // For the implementation.
  bool IsTypographic() const { return FTypographic; }
  const std::vector<REAL>& TabStops() const { return FTabStops; }
  REAL FirstTabOffset() const { return FFirstTab; }
  const std::vector<CharacterRange>& Ranges() const { return FRanges; }

 private:
  Status SetStatus(Status s) { if (s != Ok) FLastStatus = s; return s; }
  int FFlags = 0;
  StringAlignment FAlign = StringAlignmentNear;
  StringAlignment FLineAlign = StringAlignmentNear;
  StringTrimming FTrimming = StringTrimmingCharacter;
  HotkeyPrefix FHotkey = HotkeyPrefixNone;
  bool FTypographic = false;
  REAL FFirstTab = 0;
  std::vector<REAL> FTabStops;
  std::vector<CharacterRange> FRanges;
  Status FLastStatus = Ok;
};

// Maps a text in the Symbol encoding (code points 0x20-0xFF, or 0xF020-0xF0FF) to the Unicode
// characters it shows; other characters pass unchanged.
QString SymbolToUnicode(const QString& text);
// Maps a text in the encoding of the arrow face: "g" (or 0xF067) is the right arrow U+2192; other
// characters pass unchanged.
QString ArrowsToUnicode(const QString& text);

// ---- Images ----

struct PropertyItem {
  PROPID id = 0;
  uint32_t length = 0;  // bytes of value
  uint16_t type = 0;
  void* value = nullptr;
};

struct BitmapData {
  unsigned Width = 0;
  unsigned Height = 0;
  int Stride = 0;
  int32_t PixelFormat = 0;  // a PixelFormat value
  void* Scan0 = nullptr;
  uintptr_t Reserved = 0;
};

struct ImageCodecInfo {
  CLSID Clsid;
  GUID FormatID;
  QString CodecName;
  QString FormatDescription;
  QString FilenameExtension;
  QString MimeType;
};

// The encoders the layer can write with (BMP, JPEG, PNG, TIFF), in this order.
std::vector<ImageCodecInfo> GetImageEncoders();
std::vector<ImageCodecInfo> GetImageDecoders();

class Image {
 public:
  virtual ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Decodes an image from the stream's current position to its end (PNG, JPEG, GIF, BMP, TIFF, ...);
  // metafile bytes give a Metafile.
  // The owning form keeps the stream alive with the image (and frees it on failure); the borrowing form
  // reads it and leaves it to the caller. Null when the bytes are no image the layer can decode.
  static std::unique_ptr<Image> FromStream(std::unique_ptr<TStream> stream, Status* status = nullptr);
  static std::unique_ptr<Image> FromStream(TStream* stream, Status* status = nullptr);
  static std::unique_ptr<Image> FromBytes(const QByteArray& bytes, Status* status = nullptr);
  static std::unique_ptr<Image> FromFile(const QString& path, Status* status = nullptr);

  virtual Image* Clone() const;  // the caller owns the copy (all frames)

  unsigned GetWidth() const;
  unsigned GetHeight() const;
  PixelFormat GetPixelFormat() const;
  Status GetRawFormat(GUID* format) const;
  REAL GetHorizontalResolution() const;
  REAL GetVerticalResolution() const;
  Status GetPhysicalDimension(SizeF* size) const;

  unsigned GetFrameDimensionsCount() const;
  Status GetFrameDimensionsList(GUID* dimensionIDs, unsigned count) const;
  unsigned GetFrameCount(const GUID* dimensionID) const;
  Status SelectActiveFrame(const GUID* dimensionID, unsigned frameIndex);
  unsigned ActiveFrame() const;

  // Properties: the frame delays (PropertyTagFrameDelay, 32-bit hundredths of a second per frame) and
  // loop count of animations. GetPropertyItem fills a buffer of GetPropertyItemSize bytes whose value
  // points into the same buffer.
  unsigned GetPropertyCount() const;
  unsigned GetPropertyItemSize(PROPID propId) const;
  Status GetPropertyItem(PROPID propId, unsigned propSize, PropertyItem* buffer) const;
  Status SetPropertyItem(const PropertyItem* item);
  Status RemovePropertyItem(PROPID propId);

  Status RotateFlip(RotateFlipType rotateFlipType);
  // Encodes the active frame with the encoder of that class id into the stream at its position.
  // quality 0-100 applies to JPEG; -1 takes the encoder's default.
  Status Save(TStream* stream, const CLSID* clsidEncoder, int quality = -1);
  Status Save(const QString& path, const CLSID* clsidEncoder, int quality = -1);
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

  struct Data;
  Data* GetData() const { return FData.get(); }

 protected:
  Image();
  Status SetStatus(Status s) const { if (s != Ok) FLastStatus = s; return s; }
  std::unique_ptr<Data> FData;
  mutable Status FLastStatus = Ok;
  friend class Bitmap;
};

class Bitmap : public Image {
 public:
  // A new bitmap, transparent black (formats with alpha) or black. Sizes of 0 or less fail with
  // InvalidParameter and give an empty bitmap.
  Bitmap(int width, int height, PixelFormat format = PixelFormat32bppARGB);
  // A 32-bit premultiplied bitmap with the target graphics' resolution.
  Bitmap(int width, int height, const Graphics* target);
  // A bitmap over memory the caller owns (24- or 32-bit formats); the memory must outlive the bitmap.
  Bitmap(int width, int height, int stride, PixelFormat format, uint8_t* scan0);
  Bitmap* Clone() const override;
  // A copy of part of the bitmap, converted to the format.
  Bitmap* Clone(const Rect& rect, PixelFormat format) const;

  static std::unique_ptr<Bitmap> FromStream(std::unique_ptr<TStream> stream, Status* status = nullptr);
  static std::unique_ptr<Bitmap> FromStream(TStream* stream, Status* status = nullptr);

  Status GetPixel(int x, int y, Color* color) const;
  Status SetPixel(int x, int y, const Color& color);
  Status SetResolution(REAL xdpi, REAL ydpi);
  // Pixel access in 24bppRGB, 32bppRGB, 32bppARGB or 32bppPARGB; writes go back on UnlockBits. A picture
  // decoded as 8-bit indexed (GetPixelFormat answers PixelFormat8bppIndexed) also gives its palette indices,
  // one byte a pixel, as 8bppIndexed for reading, as long as nothing was drawn on it; NotImplemented else.
  Status LockBits(const Rect* rect, unsigned flags, PixelFormat format, BitmapData* lockedBitmapData);
  Status UnlockBits(BitmapData* lockedBitmapData);

 protected:
  Bitmap();
  friend class Image;
};

// ---- Metafiles ----

struct MetafileHeader {
  MetafileType Type = MetafileTypeInvalid;
  unsigned Size = 0;  // bytes of the file
  REAL DpiX = 96;     // the metafile's device units per inch
  REAL DpiY = 96;
  // The frame that is mapped onto a destination, in the metafile's device units.
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool IsWmf() const { return Type == MetafileTypeWmf || Type == MetafileTypeWmfPlaceable; }
  bool IsEmf() const { return Type == MetafileTypeEmf || Type == MetafileTypeEmfPlusDual; }
};

// What the last drawing of a metafile met: the records taken (the header and the end record too), those
// skipped (comments, the own-format records of dual files and records the player does not draw), and
// whether a damaged record ended playback before the end.
struct MetafilePlayInfo {
  int Records = 0;
  int Skipped = 0;
  bool Faulted = false;
};

// A vector picture: an enhanced metafile (of a dual file, its plain records) or a Windows metafile with or
// without its placeable header. It keeps its own copy of the bytes it is made from. Drawn into a rectangle
// it plays its records with its frame mapped onto the rectangle and clipped to it; its pixel size is the
// frame's at 96 dots per inch. Bytes that are no metafile leave it empty, with the status
// UnknownImageFormat (InvalidParameter for no bytes), and drawing it fails.
class Metafile : public Image {
 public:
  // Reads the stream from its position to its end; the stream stays the caller's.
  explicit Metafile(TStream* stream);
  explicit Metafile(const QByteArray& bytes);
  ~Metafile() override;
  Image* Clone() const override;

  Status GetMetafileHeader(MetafileHeader* header) const;
  MetafilePlayInfo LastPlayInfo() const;
  // Whether the bytes start like a metafile (which Image::FromStream then makes of them).
  static bool IsMetafileData(const QByteArray& bytes);

 private:
  void Load(const QByteArray& bytes);
};

// ---- Graphics ----

using GraphicsState = unsigned;
using GraphicsContainer = unsigned;

// Pieces of one text laid out once (Graphics::MeasureStringPieces). Width(from, length) is the width
// MeasureString gives the piece alone, placed at the origin without wrapping. The whole text is always
// measured. Other pieces are measured only where the one layout gives them exactly: characters the shaper
// places one by one with their own advances (no marks, joiners, right-to-left or complex scripts, no
// ligature, no tab or line break), a left-to-right format that counts trailing spaces, no Symbol face;
// elsewhere Width is -1 and the piece must be measured alone.
//
// Where pieces are measured from the layout, it also keeps the glyphs it shaped: DrawStringPieces draws
// pieces from them as DrawString draws each piece alone, without shaping the text again.
class StringPieces {
 public:
  int Length() const { return FLength; }
  const QString& Text() const { return FText; }
  bool Derivable() const { return !FPositions.empty(); }
  REAL Width(int from, int length) const;
  // The height of any non-empty piece.
  REAL Height() const { return FHeight; }

  // The drawing layer's glyphs of the text (GdiplusPrivate.h).
  struct Glyphs;

 private:
  friend class Graphics;
  QString FText;
  std::shared_ptr<const Glyphs> FGlyphs;
  int FLength = 0;
  REAL FWhole = 0;
  REAL FHeight = 0;
  double FPad = 0;    // in layout units
  double FScale = 1;  // world units per layout unit
  std::vector<double> FPositions;  // where each character begins, and the end
  std::vector<double> FOverhang;   // how far each character's ink reaches past its advance
};

class Graphics {
 public:
  // A graphics over the image's active frame. A null or empty image gives a graphics whose calls fail
  // with InvalidParameter.
  explicit Graphics(Image* image);
  static std::unique_ptr<Graphics> FromImage(Image* image) { return std::make_unique<Graphics>(image); }
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  Status Flush();
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

  // Rendering settings.
  Status SetSmoothingMode(SmoothingMode mode);
  SmoothingMode GetSmoothingMode() const;
  Status SetTextRenderingHint(TextRenderingHint hint);
  TextRenderingHint GetTextRenderingHint() const;
  Status SetInterpolationMode(InterpolationMode mode);
  InterpolationMode GetInterpolationMode() const;
  Status SetPixelOffsetMode(PixelOffsetMode mode);
  PixelOffsetMode GetPixelOffsetMode() const;
  Status SetCompositingMode(CompositingMode mode);
  CompositingMode GetCompositingMode() const;
  Status SetCompositingQuality(CompositingQuality quality);
  CompositingQuality GetCompositingQuality() const;
  Status SetTextContrast(unsigned contrast);
  Status SetRenderingOrigin(int x, int y);
  REAL GetDpiX() const;
  REAL GetDpiY() const;

  // Coordinate spaces.
  Status SetPageUnit(Unit unit);
  Unit GetPageUnit() const;
  Status SetPageScale(REAL scale);
  REAL GetPageScale() const;
  Status SetTransform(const Matrix* matrix);
  Status GetTransform(Matrix* matrix) const;
  Status ResetTransform();
  Status MultiplyTransform(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
  Status ScaleTransform(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
  Status RotateTransform(REAL angle, MatrixOrder order = MatrixOrderPrepend);

  // Clipping. The clip is kept in device space: later transforms do not move it.
  Status SetClip(const RectF& rect, CombineMode mode = CombineModeReplace);
  Status SetClip(const Rect& rect, CombineMode mode = CombineModeReplace) { return SetClip(RectF(rect), mode); }
  Status SetClip(const Region* region, CombineMode mode = CombineModeReplace);
  Status SetClip(const GraphicsPath* path, CombineMode mode = CombineModeReplace);
  Status SetClip(const Graphics* g, CombineMode mode = CombineModeReplace);
  Status IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
  Status IntersectClip(const Region* region) { return SetClip(region, CombineModeIntersect); }
  Status ExcludeClip(const RectF& rect) { return SetClip(rect, CombineModeExclude); }
  Status ExcludeClip(const Region* region) { return SetClip(region, CombineModeExclude); }
  Status ResetClip();
  Status TranslateClip(REAL dx, REAL dy);
  // In world units.
  Status GetClip(Region* region) const;
  Status GetClipBounds(RectF* rect) const;
  Status GetVisibleClipBounds(RectF* rect) const;
  bool IsClipEmpty() const;
  bool IsVisible(REAL x, REAL y) const;
  bool IsVisible(const RectF& rect) const;

  // Saving and restoring: transform, clip and rendering settings.
  GraphicsState Save();
  Status Restore(GraphicsState state);
  GraphicsContainer BeginContainer();
  Status EndContainer(GraphicsContainer state);

  // Filling and drawing. Integer overloads behave as their float forms.
  Status Clear(const Color& color);
  Status FillRectangle(const Brush* brush, const RectF& rect);
  Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) { return FillRectangle(brush, RectF(x, y, w, h)); }
  Status FillRectangle(const Brush* brush, const Rect& rect) { return FillRectangle(brush, RectF(rect)); }
  Status FillRectangle(const Brush* brush, int x, int y, int w, int h) { return FillRectangle(brush, Rect(x, y, w, h)); }
  Status FillRectangles(const Brush* brush, const RectF* rects, int count);
  Status DrawRectangle(const Pen* pen, const RectF& rect);
  Status DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) { return DrawRectangle(pen, RectF(x, y, w, h)); }
  Status DrawRectangle(const Pen* pen, const Rect& rect) { return DrawRectangle(pen, RectF(rect)); }
  Status DrawRectangle(const Pen* pen, int x, int y, int w, int h) { return DrawRectangle(pen, Rect(x, y, w, h)); }
  Status DrawRectangles(const Pen* pen, const RectF* rects, int count);
  Status DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
  Status DrawLine(const Pen* pen, const PointF& p1, const PointF& p2) { return DrawLine(pen, p1.X, p1.Y, p2.X, p2.Y); }
  Status DrawLine(const Pen* pen, int x1, int y1, int x2, int y2) { return DrawLine(pen, REAL(x1), REAL(y1), REAL(x2), REAL(y2)); }
  Status DrawLines(const Pen* pen, const PointF* points, int count);
  Status DrawLines(const Pen* pen, const Point* points, int count);
  Status DrawPolygon(const Pen* pen, const PointF* points, int count);
  Status DrawPolygon(const Pen* pen, const Point* points, int count);
  Status FillPolygon(const Brush* brush, const PointF* points, int count, FillMode mode = FillModeAlternate);
  Status FillPolygon(const Brush* brush, const Point* points, int count, FillMode mode = FillModeAlternate);
  Status DrawEllipse(const Pen* pen, const RectF& rect);
  Status DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h) { return DrawEllipse(pen, RectF(x, y, w, h)); }
  Status FillEllipse(const Brush* brush, const RectF& rect);
  Status FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) { return FillEllipse(brush, RectF(x, y, w, h)); }
  // Angles in degrees, clockwise from the x axis.
  Status DrawArc(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawPie(const Pen* pen, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status FillPie(const Brush* brush, const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4);
  Status DrawCurve(const Pen* pen, const PointF* points, int count, REAL tension = 0.5f);
  Status DrawClosedCurve(const Pen* pen, const PointF* points, int count, REAL tension = 0.5f);
  Status FillClosedCurve(const Brush* brush, const PointF* points, int count, FillMode mode = FillModeAlternate,
                         REAL tension = 0.5f);
  Status DrawPath(const Pen* pen, const GraphicsPath* path);
  Status FillPath(const Brush* brush, const GraphicsPath* path);
  Status FillRegion(const Brush* brush, const Region* region);

  // Images. The image's pixel size is its natural size (its resolution does not scale it).
  Status DrawImage(Image* image, REAL x, REAL y);
  Status DrawImage(Image* image, int x, int y) { return DrawImage(image, REAL(x), REAL(y)); }
  Status DrawImage(Image* image, const RectF& destRect);
  Status DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) { return DrawImage(image, RectF(x, y, w, h)); }
  Status DrawImage(Image* image, const Rect& destRect) { return DrawImage(image, RectF(destRect)); }
  Status DrawImage(Image* image, int x, int y, int w, int h) { return DrawImage(image, Rect(x, y, w, h)); }
  // The source rectangle in srcUnit (pixels are what the system uses).
  Status DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                   Unit srcUnit);
  Status DrawImage(Image* image, const Rect& destRect, int srcx, int srcy, int srcwidth, int srcheight,
                   Unit srcUnit) {
    return DrawImage(image, RectF(destRect), REAL(srcx), REAL(srcy), REAL(srcwidth), REAL(srcheight), srcUnit);
  }
  // Three points: where the image's top-left, top-right and bottom-left corners go.
  Status DrawImage(Image* image, const PointF* destPoints, int count);
  Status DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight, Unit srcUnit);

  // Text. A layout rectangle of zero width and height places the text at its origin without
  // wrapping; a width wraps at word boundaries unless the format says NoWrap; a height clips (unless
  // NoClip) and limits the lines. A null format is the default format.
  Status DrawString(const QString& text, int length, const Font* font, const RectF& layoutRect,
                    const StringFormat* format, const Brush* brush);
  Status DrawString(const QString& text, int length, const Font* font, const PointF& origin,
                    const StringFormat* format, const Brush* brush);
  Status DrawString(const QString& text, int length, const Font* font, const PointF& origin, const Brush* brush) {
    return DrawString(text, length, font, origin, nullptr, brush);
  }
  Status MeasureString(const QString& text, int length, const Font* font, const RectF& layoutRect,
                       const StringFormat* format, RectF* boundingBox, int* codepointsFitted = nullptr,
                       int* linesFilled = nullptr) const;
  Status MeasureString(const QString& text, int length, const Font* font, const PointF& origin,
                       const StringFormat* format, RectF* boundingBox) const;
  Status MeasureString(const QString& text, int length, const Font* font, const RectF& layoutRect,
                       RectF* boundingBox) const {
    return MeasureString(text, length, font, layoutRect, nullptr, boundingBox);
  }
  // Lays a one-line text out once, placed at the origin without wrapping, so that pieces of it can be
  // measured without a layout each (StringPieces).
  Status MeasureStringPieces(const QString& text, const Font* font, const StringFormat* format,
                             StringPieces* pieces) const;
  // One piece of a measured text to draw: its characters and where DrawString would be given it.
  struct StringPiece {
    int From = 0;
    int Length = 0;
    PointF Origin;
  };
  // Draws each piece of the text as DrawString(text.mid(From, Length), Length, font, Origin, format, brush)
  // draws it, all in one pass from the glyphs the pieces were measured with when the font, the format and
  // this graphics lay the text out as they did then; otherwise piece by piece through DrawString.
  Status DrawStringPieces(const StringPieces& pieces, const StringPiece* list, int count, const Font* font,
                          const StringFormat* format, const Brush* brush);
  // One region per measurable character range of the format.
  Status MeasureCharacterRanges(const QString& text, int length, const Font* font, const RectF& layoutRect,
                                const StringFormat* format, int regionCount, Region* regions) const;

  struct Data;
  Data* GetData() const { return FData.get(); }
  explicit Graphics(std::unique_ptr<Data> data);

 private:
  Status SetStatus(Status s) const { if (s != Ok) FLastStatus = s; return s; }
  std::unique_ptr<Data> FData;
  mutable Status FLastStatus = Ok;
};

}  // namespace Gdiplus

namespace Gdiplus {

// ---- Built-in resources ----
// The program's own pictures and cursors, drawn by the program itself and found by their resource
// numbers: raw data 2004 and 2005 (12 x 12 PNG dots with transparency) and the cursors 2010 (pointing
// hand), 2012 and 2013 (cross-hair in a circle), 2014 (open hand) and 2015 (closed hand), 32 x 32.

constexpr int RT_CURSOR_RES = 1;
constexpr int RT_RCDATA_RES = 10;
constexpr int RT_GROUP_CURSOR_RES = 12;

// The bytes of a raw-data resource; empty when the program has no such resource.
QByteArray FindResourceData(int id, int type = RT_RCDATA_RES);

struct CursorPicture {
  std::unique_ptr<Bitmap> image;  // 32 x 32, 32-bit ARGB
  int hotX = 0;
  int hotY = 0;
};
// False (and nothing filled) for a number that is no cursor of the program.
bool LoadCursorPicture(int id, CursorPicture* cursor);

}  // namespace Gdiplus
