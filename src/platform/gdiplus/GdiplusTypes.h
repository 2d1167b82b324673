// Value types of the drawing layer: statuses, colours, points, rectangles, matrices and the numbered
// enumerations that stored data and callers use.
//
// Every enumeration keeps the numbers of the drawing interface the system was designed for, because
// those numbers are stored in books and skins (gradient modes, caps, interpolation modes, string-format
// flags); the implementation translates them to the Qt equivalents.
#pragma once

#include <QString>

#include <cstdint>

namespace Gdiplus {

using ARGB = uint32_t;
using REAL = float;
using PROPID = uint32_t;

// The result of every drawing-layer call. Objects also keep the last non-Ok status of their calls
// (GetLastStatus), so callers that ignore results lose nothing.
enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
};

// Styles combine as bits: bold is 1 and italic 2, so BoldItalic is their union, 3. Bold with
// underline is 1 | 4 = 5, which has no name here, so test single bits with a mask.
enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

enum SmoothingMode {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  // Shares the value 4 with SmoothingModeAntiAlias, so the two cannot be told apart and cannot
  // both be case labels in one switch.
  SmoothingModeAntiAlias8x4 = 4,
  SmoothingModeAntiAlias8x8 = 5,
};

enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5,
};

enum InterpolationMode {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};

enum PixelOffsetMode {
  PixelOffsetModeInvalid = -1,
  PixelOffsetModeDefault = 0,
  PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4,
};

enum CompositingMode {
  CompositingModeSourceOver = 0,
  CompositingModeSourceCopy = 1,
};

enum CompositingQuality {
  CompositingQualityInvalid = -1,
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4,
};

enum MatrixOrder {
  MatrixOrderPrepend = 0,
  MatrixOrderAppend = 1,
};

enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5,
};

enum FillMode {
  FillModeAlternate = 0,
  FillModeWinding = 1,
};

enum WrapMode {
  WrapModeTile = 0,
  WrapModeTileFlipX = 1,
  WrapModeTileFlipY = 2,
  WrapModeTileFlipXY = 3,
  WrapModeClamp = 4,
};

enum LinearGradientMode {
  LinearGradientModeHorizontal = 0,
  LinearGradientModeVertical = 1,
  LinearGradientModeForwardDiagonal = 2,
  LinearGradientModeBackwardDiagonal = 3,
};

enum BrushType {
  BrushTypeSolidColor = 0,
  BrushTypeHatchFill = 1,
  BrushTypeTextureFill = 2,
  BrushTypePathGradient = 3,
  BrushTypeLinearGradient = 4,
};

enum DashStyle {
  DashStyleSolid = 0,
  DashStyleDash = 1,
  DashStyleDot = 2,
  DashStyleDashDot = 3,
  DashStyleDashDotDot = 4,
  DashStyleCustom = 5,
};

// The gap at 1 keeps Round and Triangle equal to their LineCap counterparts; the number of
// LineCapSquare has no dash cap.
enum DashCap {
  DashCapFlat = 0,
  DashCapRound = 2,
  DashCapTriangle = 3,
};

enum LineCap {
  LineCapFlat = 0,
  LineCapSquare = 1,
  LineCapRound = 2,
  LineCapTriangle = 3,
  LineCapNoAnchor = 0x10,
  LineCapSquareAnchor = 0x11,
  LineCapRoundAnchor = 0x12,
  LineCapDiamondAnchor = 0x13,
  LineCapArrowAnchor = 0x14,
  LineCapCustom = 0xff,
  // A mask, not a cap. LineCapArrowAnchor & 0xf0 is 0x10, while the plain caps 0 to 3 give 0.
  // LineCapNoAnchor also gives 0x10 and LineCapCustom gives 0xf0, so a nonzero result alone does
  // not prove that an anchor is drawn.
  LineCapAnchorMask = 0xf0,
};

enum LineJoin {
  LineJoinMiter = 0,
  LineJoinBevel = 1,
  LineJoinRound = 2,
  LineJoinMiterClipped = 3,
};

enum PenAlignment {
  PenAlignmentCenter = 0,
  PenAlignmentInset = 1,
};

enum StringAlignment {
  StringAlignmentNear = 0,
  StringAlignmentCenter = 1,
  StringAlignmentFar = 2,
};

// String-format flags; the values are stored in skins and used as bit masks.
enum StringFormatFlags {
  // Each flag is one bit, so flags are joined with |: NoWrap with NoClip is 0x1000 | 0x4000 =
  // 0x5000. The result is an integer and needs a cast to go back into StringFormatFlags.
  StringFormatFlagsDirectionRightToLeft = 0x00000001,
  StringFormatFlagsDirectionVertical = 0x00000002,
  StringFormatFlagsNoFitBlackBox = 0x00000004,
  StringFormatFlagsDisplayFormatControl = 0x00000020,
  StringFormatFlagsNoFontFallback = 0x00000400,
  StringFormatFlagsMeasureTrailingSpaces = 0x00000800,
  StringFormatFlagsNoWrap = 0x00001000,
  StringFormatFlagsLineLimit = 0x00002000,
  StringFormatFlagsNoClip = 0x00004000,
};

enum StringTrimming {
  StringTrimmingNone = 0,
  StringTrimmingCharacter = 1,
  StringTrimmingWord = 2,
  StringTrimmingEllipsisCharacter = 3,
  StringTrimmingEllipsisWord = 4,
  StringTrimmingEllipsisPath = 5,
};

enum HotkeyPrefix {
  HotkeyPrefixNone = 0,
  HotkeyPrefixShow = 1,
  HotkeyPrefixHide = 2,
};

// The low two bits count quarter turns and 4 adds a horizontal flip after the turn, so
// Rotate270FlipX is 3 + 4 = 7. The eight values 0 to 7 cover every combination.
enum RotateFlipType {
  RotateNoneFlipNone = 0,
  Rotate90FlipNone = 1,
  Rotate180FlipNone = 2,
  Rotate270FlipNone = 3,
  RotateNoneFlipX = 4,
  Rotate90FlipX = 5,
  Rotate180FlipX = 6,
  Rotate270FlipX = 7,
  // A half turn mirrors both axes and the X flip then undoes one of them, which leaves only the Y
  // flip. This alias and the next repeat earlier values, so a switch can name only one of each
  // pair.
  RotateNoneFlipY = Rotate180FlipX,
  RotateNoneFlipXY = Rotate180FlipNone,
};

// The kinds of metafile (Metafile::GetMetafileHeader).
enum MetafileType {
  MetafileTypeInvalid = 0,
  MetafileTypeWmf = 1,
  MetafileTypeWmfPlaceable = 2,
  MetafileTypeEmf = 3,
  MetafileTypeEmfPlusOnly = 4,
  MetafileTypeEmfPlusDual = 5,
};

enum ImageLockMode {
  ImageLockModeRead = 1,
  ImageLockModeWrite = 2,
  ImageLockModeUserInputBuf = 4,
};

// Pixel formats, as stored and reported for images.
using PixelFormat = int32_t;
// The numbers are structured: bits 8 to 15 hold the bits per pixel, bit 16 marks an indexed format
// and bit 18 marks alpha. PixelFormat8bppIndexed, 0x00030803, yields 8 from its second byte and
// has bit 16 set. A new constant must follow this layout or the helpers below will misreport it.
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormat1bppIndexed = 0x00030101;
constexpr PixelFormat PixelFormat4bppIndexed = 0x00030402;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat16bppGrayScale = 0x00101004;
constexpr PixelFormat PixelFormat16bppRGB555 = 0x00021005;
constexpr PixelFormat PixelFormat16bppRGB565 = 0x00021006;
constexpr PixelFormat PixelFormat16bppARGB1555 = 0x00061007;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
// The colour channels are already multiplied by alpha, so at alpha 128 a full red is stored as
// 128. IsAlphaPixelFormat is true here as for PixelFormat32bppARGB, so telling them apart takes a
// comparison of the whole value.
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;
constexpr PixelFormat PixelFormat48bppRGB = 0x0010300C;
constexpr PixelFormat PixelFormat64bppARGB = 0x0034400D;
constexpr PixelFormat PixelFormat64bppPARGB = 0x001C400E;

// Bits per pixel of a pixel format.
inline int GetPixelFormatSize(PixelFormat format) { return (format >> 8) & 0xff; }
inline bool IsAlphaPixelFormat(PixelFormat format) { return (format & 0x00040000) != 0; }
inline bool IsIndexedPixelFormat(PixelFormat format) { return (format & 0x00010000) != 0; }

// Image property tags the system reads.
constexpr PROPID PropertyTagFrameDelay = 0x5100;
constexpr PROPID PropertyTagLoopCount = 0x5101;
constexpr uint16_t PropertyTagTypeShort = 3;
constexpr uint16_t PropertyTagTypeLong = 4;

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};
  friend bool operator==(const GUID&, const GUID&) = default;
};
using CLSID = GUID;

// Frame dimensions of multi-frame images.
extern const GUID FrameDimensionTime;
extern const GUID FrameDimensionPage;
extern const GUID FrameDimensionResolution;

// Raw formats (the file format an image was decoded from).
extern const GUID ImageFormatUndefined;
extern const GUID ImageFormatMemoryBMP;
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatPNG;
extern const GUID ImageFormatTIFF;
extern const GUID ImageFormatEMF;
extern const GUID ImageFormatWMF;

// One 32-bit value holds the colour, with alpha in the top byte, then red, green and blue. The
// accessors shift the wanted byte down and let the cast drop the rest: for 0xFF102030, GetR shifts
// to 0xFF10 and keeps 0x10.
class Color {
 public:
  Color() = default;
  Color(uint8_t r, uint8_t g, uint8_t b) : FArgb(MakeARGB(255, r, g, b)) {}
  Color(uint8_t a, uint8_t r, uint8_t g, uint8_t b) : FArgb(MakeARGB(a, r, g, b)) {}
  // The value is taken as it is, alpha included: Color(0x00FF0000) is a fully transparent red, not
  // an opaque one. The three-byte constructor is the one that fills in an alpha of 255.
  Color(ARGB argb) : FArgb(argb) {}  // NOLINT: an ARGB value is a colour

  uint8_t GetA() const { return static_cast<uint8_t>(FArgb >> 24); }
  uint8_t GetR() const { return static_cast<uint8_t>(FArgb >> 16); }
  uint8_t GetG() const { return static_cast<uint8_t>(FArgb >> 8); }
  uint8_t GetB() const { return static_cast<uint8_t>(FArgb); }
  ARGB GetValue() const { return FArgb; }
  void SetValue(ARGB argb) { FArgb = argb; }

  static ARGB MakeARGB(uint8_t a, uint8_t r, uint8_t g, uint8_t b) {
    // Each byte is widened to ARGB before the shift, because a uint8_t would otherwise be promoted
    // to signed int and an alpha of 128 or more would reach its sign bit. MakeARGB(255, 16, 32,
    // 48) gives 0xFF102030.
    return (ARGB(a) << 24) | (ARGB(r) << 16) | (ARGB(g) << 8) | ARGB(b);
  }
  friend bool operator==(const Color&, const Color&) = default;

 private:
  ARGB FArgb = 0xFF000000;
};

struct PointF {
  REAL X = 0;
  REAL Y = 0;
  PointF() = default;
  PointF(REAL x, REAL y) : X(x), Y(y) {}
  // Equality is exact, with no tolerance, so points reached by different float calculations can
  // differ in the last bit and compare unequal.
  friend bool operator==(const PointF&, const PointF&) = default;
};

struct Point {
  int X = 0;
  int Y = 0;
  Point() = default;
  Point(int x, int y) : X(x), Y(y) {}
  friend bool operator==(const Point&, const Point&) = default;
};

struct SizeF {
  REAL Width = 0;
  REAL Height = 0;
  SizeF() = default;
  SizeF(REAL w, REAL h) : Width(w), Height(h) {}
  friend bool operator==(const SizeF&, const SizeF&) = default;
};

// A rectangle as origin and size (not as edges).
struct RectF {
  REAL X = 0;
  REAL Y = 0;
  REAL Width = 0;
  REAL Height = 0;
  RectF() = default;
  RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
  REAL GetLeft() const { return X; }
  REAL GetTop() const { return Y; }
  REAL GetRight() const { return X + Width; }
  REAL GetBottom() const { return Y + Height; }
  bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  // The left and top edges belong to the rectangle, the right and bottom edges do not, so a point
  // on the edge shared by two neighbours is not counted twice. With X = 10 and Width = 5, x = 10
  // is inside and x = 15 outside. An empty area contains nothing.
  bool Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  // The origin moves out by dx and dy and the size grows by twice that, so the centre stays put:
  // (10, 10, 20, 20) inflated by 5 becomes (5, 5, 30, 30). Negative amounts shrink, and can leave
  // a negative size, which IsEmptyArea reports as empty.
  void Inflate(REAL dx, REAL dy) { X -= dx; Y -= dy; Width += 2 * dx; Height += 2 * dy; }
  void Offset(REAL dx, REAL dy) { X += dx; Y += dy; }
  friend bool operator==(const RectF&, const RectF&) = default;
};

struct Rect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  Rect() = default;
  Rect(int x, int y, int w, int h) : X(x), Y(y), Width(w), Height(h) {}
  int GetLeft() const { return X; }
  int GetTop() const { return Y; }
  int GetRight() const { return X + Width; }
  int GetBottom() const { return Y + Height; }
  bool IsEmptyArea() const { return Width <= 0 || Height <= 0; }
  // The same half-open test as in RectF, which on integers covers exactly Width columns and Height
  // rows: X = 10 and Width = 5 means 10 to 14.
  bool Contains(int x, int y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
  // A float holds every integer exactly only up to 16777216, so larger coordinates may be rounded.
  // RectF offers no conversion back.
  operator RectF() const {  // NOLINT: widening, as the interface allows
    return RectF(REAL(X), REAL(Y), REAL(Width), REAL(Height));
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A 2-D affine transform in row-vector form: (x, y) -> (x*m11 + y*m21 + dx, x*m12 + y*m22 + dy).
// Prepend applies the new operation before the existing transform, append after it.
class Matrix {
 public:
  Matrix() = default;
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : FM{m11, m12, m21, m22, dx, dy} {}
  // The transform that maps rect onto the parallelogram given by three points (top-left, top-right,
  // bottom-left).
  Matrix(const RectF& rect, const PointF* dstplg);

  Status GetElements(REAL* m) const;
  Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
  REAL OffsetX() const { return FM[4]; }
  REAL OffsetY() const { return FM[5]; }
  Status Reset();
  Status Multiply(const Matrix* matrix, MatrixOrder order = MatrixOrderPrepend);
  // The order matters once the matrix scales. With a scale of 2, prepending a move of 10 takes x =
  // 1 to (1 + 10) * 2 = 22, while appending it gives 1 * 2 + 10 = 12.
  Status Translate(REAL offsetX, REAL offsetY, MatrixOrder order = MatrixOrderPrepend);
  Status Scale(REAL scaleX, REAL scaleY, MatrixOrder order = MatrixOrderPrepend);
  Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
  Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
  Status Shear(REAL shearX, REAL shearY, MatrixOrder order = MatrixOrderPrepend);
  Status Invert();
  Status TransformPoints(PointF* pts, int count = 1) const;
  Status TransformVectors(PointF* pts, int count = 1) const;
  bool IsInvertible() const;
  bool IsIdentity() const;
  bool Equals(const Matrix* matrix) const;
  // The copy takes FLastStatus along with the elements, so a failure not yet read is reported by
  // both objects.
  Matrix* Clone() const { return new Matrix(*this); }  // the caller owns the copy
  // Reading clears the status, so a failure is reported once and the next call returns Ok unless
  // something failed in between.
  Status GetLastStatus() { Status s = FLastStatus; FLastStatus = Ok; return s; }

 private:
  // A success does not erase an earlier failure: InvalidParameter followed by Ok still leaves
  // InvalidParameter for GetLastStatus. A later failure replaces it.
  Status SetStatus(Status s) { if (s != Ok) FLastStatus = s; return s; }
  REAL FM[6] = {1, 0, 0, 1, 0, 0};
  Status FLastStatus = Ok;
};

}  // namespace Gdiplus
