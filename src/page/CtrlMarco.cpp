/*
 * Paints a frame: a shadow to the right and below, a body chosen by FType (solid, gradient or
 * picture) and a border line. The setters here store a value and raise FChanged, and the next
 * Paint has UpdateTools bring the brushes and the pen up to date. A picture is held twice:
 * FPictureStream keeps the bytes that are saved and copied, and FPicture is decoded from them.
 * PaintAround starts from the rectangle to be framed, grows it by margins and border and passes
 * the result to Paint; the offscreen variants do the same but can compose a sliced picture on a
 * bitmap first.
 */
#include "page/CtrlMarco.h"

#include "common/Background.h"
#include "common/PictureUtils.h"

using namespace Gdiplus;
using GColor = Gdiplus::Color;
using GRect = Gdiplus::Rect;

// The black here is only a start: UpdateTools recolours these same objects, which live as long as
// the frame.
TCtrlMarco::TCtrlMarco()
    : FShadowBrush(std::make_unique<SolidBrush>(GColor(0xFF000000))),
      FClientBrush(std::make_unique<SolidBrush>(GColor(0xFF000000))),
      FBorderPen(std::make_unique<Pen>(GColor(0xFF000000), 1.0f)) {}

TCtrlMarco::~TCtrlMarco() { FreePicture(); }

QString TCtrlMarco::GetClassName() const { return QStringLiteral("TCtrlMarco"); }

void TCtrlMarco::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  WriteFrameProperties(writer);
}

void TCtrlMarco::ReadProperty(const QString& key, const QString& value) {
  // The frame's own keys are tried first; a key it does not know goes on to the base class.
  if (!ReadFrameProperty(key, value)) TBaseObject::ReadProperty(key, value);
}

void TCtrlMarco::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (!ReadImageChild(stream, className, name)) TBaseObject::ReadChild(stream, className, name);
}

void TCtrlMarco::Assign(const TBaseObject* source) {
  TBaseObject::Assign(source);
  auto* src = dynamic_cast<const TCtrlMarco*>(source);
  // A source of another class has given its base properties by now and has no frame to copy.
  if (src == nullptr) return;
  SetBorderSize(src->FBorderSize);
  SetShadowSize(src->FShadowSize);
  SetGradAlpha1(src->FGradAlpha1);
  SetGradAlpha2(src->FGradAlpha2);
  SetBorderAlpha(src->FBorderAlpha);
  SetShadowAlpha(src->FShadowAlpha);
  SetBorderColor(src->FBorderColor);
  SetShadowColor(src->FShadowColor);
  SetClientColor(src->FClientColor);
  SetClientRect(src->FClientRect.Left, src->FClientRect.Top, src->FClientRect.Right, src->FClientRect.Bottom);
  SetGradColor1(src->FGradColor1);
  SetGradColor2(src->FGradColor2);
  SetType(src->FType);
  SetGradDirect(src->FGradDirect);
  SetPaintClient(src->FPaintClient);
  SetStretch(src->FStretch);
  SetAntiAlias(src->FAntiAlias);
  SetGammaCorrect(src->FGammaCorrect);
  SetImageName(src->FImageName);
  // Must follow SetType, which frees the picture for some types. The bytes are copied, so the two
  // frames share no stream.
  SetPictureStream(src->FPictureStream.get());
  UpdateTools();
}

void TCtrlMarco::WriteFrameProperties(TProjectStream* writer) {
  // Written ahead of the picture because reading goes through SetType, which could otherwise free
  // a picture already read.
  writer->WriteInteger(u"Type", FType);
  writer->WriteInteger(u"BorderSize", FBorderSize);
  writer->WriteInteger(u"ShadowSize", FShadowSize);
  writer->WriteInteger(u"GradAlpha1", FGradAlpha1);
  writer->WriteInteger(u"GradAlpha2", FGradAlpha2);
  writer->WriteInteger(u"BorderAlpha", FBorderAlpha);
  writer->WriteInteger(u"ShadowAlpha", FShadowAlpha);
  writer->WriteRect(u"ClientRect", FClientRect);
  writer->WriteColor(u"ClientColor", FClientColor);
  writer->WriteColor(u"BorderColor", FBorderColor);
  writer->WriteColor(u"ShadowColor", FShadowColor);
  writer->WriteColor(u"GradColor1", FGradColor1);
  writer->WriteColor(u"GradColor2", FGradColor2);
  writer->WriteInteger(u"GradDirect", FGradDirect);
  writer->WriteBool(u"PaintClient", FPaintClient);
  writer->WriteBool(u"Stretch", FStretch);
  writer->WriteBool(u"AntiAlias", FAntiAlias);
  writer->WriteBool(u"GammaCorrect", FGammaCorrect);
  writer->WriteString(u"ImageName", FImageName);
  // The stored bytes are written as they are, not encoded again from the decoded picture; without
  // a picture there is no child.
  if (FPictureStream) WriteBufferObject(writer, FPictureStream.get(), QStringLiteral("ImageFile"));
}

// False means that the key is not one of the frame's and nothing was changed, so the caller can
// offer it elsewhere.
bool TCtrlMarco::ReadFrameProperty(const QString& key, const QString& value) {
  if (key == u"Type") SetType(ParseIntValue(value));
  else if (key == u"BorderSize") SetBorderSize(ParseIntValue(value));
  else if (key == u"ShadowSize") SetShadowSize(ParseIntValue(value));
  else if (key == u"GradAlpha1") SetGradAlpha1(ParseIntValue(value));
  else if (key == u"GradAlpha2") SetGradAlpha2(ParseIntValue(value));
  else if (key == u"BorderAlpha") SetBorderAlpha(ParseIntValue(value));
  else if (key == u"ShadowAlpha") SetShadowAlpha(ParseIntValue(value));
  else if (key == u"ClientRect") {
    TRect r = ParseRectValue(value);
    SetClientRect(r.Left, r.Top, r.Right, r.Bottom);
  } else if (key == u"ClientColor") SetClientColor(ParseColorValue(value));
  else if (key == u"BorderColor") SetBorderColor(ParseColorValue(value));
  else if (key == u"ShadowColor") SetShadowColor(ParseColorValue(value));
  else if (key == u"GradColor1") SetGradColor1(ParseColorValue(value));
  else if (key == u"GradColor2") SetGradColor2(ParseColorValue(value));
  else if (key == u"GradDirect") SetGradDirect(ParseIntValue(value));
  else if (key == u"PaintClient") SetPaintClient(ParseBoolValue(value));
  else if (key == u"Stretch") SetStretch(ParseBoolValue(value));
  else if (key == u"AntiAlias") SetAntiAlias(ParseBoolValue(value));
  else if (key == u"GammaCorrect") SetGammaCorrect(ParseBoolValue(value));
  else if (key == u"ImageName") SetImageName(DecodeTextValue(value));
  else return false;
  return true;
}

bool TCtrlMarco::ReadImageChild(TStream* stream, const QString& className, const QString& name) {
  // Both the class and the name must match; otherwise the stream is left unread for the base
  // class.
  if (className != u"TBufferObject" || name != u"ImageFile") return false;
  // EnsurePicture does nothing while a picture exists, so without this the old one would stay
  // beside the new bytes.
  FreePicture();
  FPictureStream = ReadBufferObjectStream(stream);
  EnsurePicture();
  return true;
}

void TCtrlMarco::SetPictureStream(TMemoryStream* source) {
  // Without this test FreePicture would destroy the source before it is copied.
  if (source == FPictureStream.get()) return;
  FreePicture();
  if (source == nullptr) return;
  auto copy = std::make_unique<TMemoryStream>();
  // The whole stream is copied wherever the caller stood in it: at position 100 of 500 all 500
  // bytes are taken, and the position is then put back to 100.
  int64_t saved = source->GetPosition();
  source->SetPosition(0);
  copy->CopyFrom(source, source->GetSize());
  source->SetPosition(saved);
  FPictureStream = std::move(copy);
  EnsurePicture();
}

void TCtrlMarco::EnsurePicture() {
  if (!FPictureStream || FPicture) return;
  // Copying leaves the position at the end, and the decoder reads from the current one.
  FPictureStream->SetPosition(0);
  // Decoded from the frame's own bytes: a failure leaves the bytes as they came, and no picture.
  FPicture = Image::FromStream(static_cast<TStream*>(FPictureStream.get()));
}

void TCtrlMarco::FreePicture() {
  // The picture goes before its stream, since a GDI+ image may still read from the stream it was
  // made from.
  FPicture.reset();
  FPictureStream.reset();
}

void TCtrlMarco::SetType(int type) {
  if (type == FType) return;
  FType = type;
  // Types 1, 2 and above 3 lose the picture and its bytes for good: going from 3 to 1 and back to
  // 3 leaves no picture, while going by way of 0 keeps it.
  if (type == 1 || type == 2 || type > 3) FreePicture();
  FChanged = true;
}

// This setter and those below only raise the flag, so a run of changes costs one UpdateTools at
// the next Paint.
void TCtrlMarco::SetBorderSize(int size) { FBorderSize = size; FChanged = true; }
void TCtrlMarco::SetClientColor(TColor color) { FClientColor = color; FChanged = true; }
void TCtrlMarco::SetBorderColor(TColor color) { FBorderColor = color; FChanged = true; }
void TCtrlMarco::SetShadowColor(TColor color) { FShadowColor = color; FChanged = true; }
void TCtrlMarco::SetGradColor1(TColor color) { FGradColor1 = color; FChanged = true; }
void TCtrlMarco::SetGradColor2(TColor color) { FGradColor2 = color; FChanged = true; }
void TCtrlMarco::SetGradAlpha1(int alpha) { FGradAlpha1 = alpha; FChanged = true; }
void TCtrlMarco::SetGradAlpha2(int alpha) { FGradAlpha2 = alpha; FChanged = true; }
void TCtrlMarco::SetBorderAlpha(int alpha) { FBorderAlpha = alpha; FChanged = true; }
void TCtrlMarco::SetShadowAlpha(int alpha) { FShadowAlpha = alpha; FChanged = true; }

void TCtrlMarco::UpdateTools() {
  FShadowBrush->SetColor(GColor(ColorToArgb(FShadowColor, FShadowAlpha)));
  // The solid fill has no opacity of its own; it shares FGradAlpha1 with the first gradient
  // colour.
  FClientBrush->SetColor(GColor(ColorToArgb(FClientColor, FGradAlpha1)));
  FBorderPen->SetColor(GColor(ColorToArgb(FBorderColor, FBorderAlpha)));
  FBorderPen->SetWidth(float(FBorderSize));
  // An inset pen draws inside the rectangle, so a thick border does not spill over the frame's
  // bounds.
  FBorderPen->SetAlignment(PenAlignmentInset);
  // Kept as plain colours, not as a brush: a gradient brush depends on the rectangle and is built
  // in Paint.
  FGradientColor1 = ColorToArgb(FGradColor1, FGradAlpha1);
  FGradientColor2 = ColorToArgb(FGradColor2, FGradAlpha2);
  FChanged = false;
}

// The margins, border and shadow come from stored frame blocks (any row of the table marco) and may be
// anything: every sum of them is worked out in 64 bits and held within the pixel range.

int TCtrlMarco::GetMinWidth() const {
  // Only a picture frame has a minimum, the room its two side slices need: margins of 10 and 12
  // give 22.
  return FType == 3 ? ClampToInt(int64_t(FClientRect.Left) + FClientRect.Right) : 0;
}
int TCtrlMarco::GetMinHeight() const {
  return FType == 3 ? ClampToInt(int64_t(FClientRect.Top) + FClientRect.Bottom) : 0;
}

// Moves each edge outward: a left edge at 100 with a margin of 8 and a border of 2 goes to 90.
void TCtrlMarco::InflateRect(TRect& r) const {
  r.Left = ClampToInt(int64_t(r.Left) - FClientRect.Left - FBorderSize);
  r.Top = ClampToInt(int64_t(r.Top) - FClientRect.Top - FBorderSize);
  r.Right = ClampToInt(int64_t(r.Right) + FClientRect.Right + FBorderSize);
  r.Bottom = ClampToInt(int64_t(r.Bottom) + FClientRect.Bottom + FBorderSize);
}

// Unlike in InflateRect both points grow, as they add up the space taken on each side: from 0, a
// margin of 8 and a border of 2 make 10.
void TCtrlMarco::AddMargins(TPoint& topLeft, TPoint& bottomRight) const {
  topLeft.X = ClampToInt(int64_t(topLeft.X) + FClientRect.Left + FBorderSize);
  topLeft.Y = ClampToInt(int64_t(topLeft.Y) + FClientRect.Top + FBorderSize);
  bottomRight.X = ClampToInt(int64_t(bottomRight.X) + FClientRect.Right + FBorderSize);
  bottomRight.Y = ClampToInt(int64_t(bottomRight.Y) + FClientRect.Bottom + FBorderSize);
}

namespace {
// An owner's rectangle grown by the margins c and the border b.
struct TAround {
  int Left, Top, Width, Height;
  // The same growth as in InflateRect, given as position and size. Left 100 and width 200 with
  // side margins of 8 and a border of 2 become 90 and 220. The border comes in as 64 bits so that
  // doubling it cannot overflow.
  TAround(const TRect& c, int64_t b, int left, int top, int width, int height)
      : Left(ClampToInt(int64_t(left) - c.Left - b)),
        Top(ClampToInt(int64_t(top) - c.Top - b)),
        Width(ClampToInt(int64_t(width) + c.Left + c.Right + 2 * b)),
        Height(ClampToInt(int64_t(height) + c.Top + c.Bottom + 2 * b)) {}
};
}  // namespace

// Takes the inner rectangle, whereas Paint expects the outer one. The shadow is not counted in;
// Paint puts it beyond the right and bottom edges.
void TCtrlMarco::PaintAround(Graphics* g, int left, int top, int width, int height, int layers) {
  const TAround r(FClientRect, FBorderSize, left, top, width, height);
  Paint(g, r.Left, r.Top, r.Width, r.Height, layers);
}

void TCtrlMarco::PaintAroundOffscreen(Graphics* g, int left, int top, int width, int height, int layers) {
  const TAround r(FClientRect, FBorderSize, left, top, width, height);
  PaintOffscreen(g, r.Left, r.Top, r.Width, r.Height, layers);
}

// Differs from Paint only for type 3, whose slices, unless the picture is stretched, are put
// together on a bitmap and reach g in a single draw.
void TCtrlMarco::PaintOffscreen(Graphics* g, int left, int top, int width, int height, int layers) {
  if (FType != 3) {
    Paint(g, left, top, width, height, layers);
    return;
  }
  // Type -1 only for this call; restored also when painting throws.
  struct Restore {
    int& type;
    // A fixed 3 is right here, because other types have returned above.
    ~Restore() { type = 3; }
  } restore{FType};
  // Assigned directly, since SetType would raise FChanged and cause a needless rebuild of the
  // tools.
  FType = -1;
  Paint(g, left, top, width, height, layers);
}

// Corners keep their size, edges stretch along one axis and the centre along both. With a picture
// 30 wide, side margins of 10 and W = 100, the middle column is 10 pixels of the picture (sw)
// drawn 80 wide (iw).
void TCtrlMarco::DrawNineSlices(Graphics* g, Image* pic, float L, float T, float W, float H) {
  const float l = float(FClientRect.Left), t = float(FClientRect.Top), r = float(FClientRect.Right),
              b = float(FClientRect.Bottom);
  const float iw = W - l - r, ih = H - t - b;
  const float sw = float(pic->GetWidth()) - l - r, sh = float(pic->GetHeight()) - t - b;
  auto piece = [&](RectF dst, RectF src) {
    // A margin of 0, or a target or picture no larger than its margins, leaves pieces without
    // area. With W = 15 and margins of 10, iw is -5 and the middle column is dropped.
    if (dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0) return;
    g->DrawImage(pic, dst, src.X, src.Y, src.Width, src.Height, UnitPixel);
  };
  // The four corners come first, then the four edges.
  piece(RectF(L, T, l, t), RectF(0, 0, l, t));
  piece(RectF(L, T + t + ih, l, b), RectF(0, t + sh, l, b));
  piece(RectF(L + l + iw, T, r, t), RectF(l + sw, 0, r, t));
  piece(RectF(L + l + iw, T + t + ih, r, b), RectF(l + sw, t + sh, r, b));
  piece(RectF(L + l, T, iw, t), RectF(l, 0, sw, t));
  piece(RectF(L + l, T + t + ih, iw, b), RectF(l, t + sh, sw, b));
  piece(RectF(L, T + t, l, ih), RectF(0, t, l, sh));
  piece(RectF(L + l + iw, T + t, r, ih), RectF(l + sw, t, r, sh));
  // Without FPaintClient the middle stays as it already is on g.
  if (FPaintClient) piece(RectF(L + l, T + t, iw, ih), RectF(l, t, sw, sh));
}

namespace {
// A rectangle of the frame from 64-bit edges, held within the pixel range.
GRect PixelRect(int64_t x, int64_t y, int64_t width, int64_t height) {
  return GRect(ClampToInt(x), ClampToInt(y), ClampToInt(width), ClampToInt(height));
}
}  // namespace

void TCtrlMarco::Paint(Graphics* g, int L, int T, int W, int H, int layers) {
  if (g == nullptr) return;
  // A copy, because the picture types set it to 0 to leave out the border line.
  int B = FBorderSize;
  if (FChanged) UpdateTools();
  // The frame belongs to one layer; in other passes nothing is drawn.
  const bool pass = (layers & kFrameLayer) != 0;
  const int64_t S = FShadowSize;
  if (pass && S > 0) {
    // For a frame of 100 by 50 at 0, 0 and a shadow of 4, this strip is 100 by 4 at 4, 50 and the
    // next one 4 by 46 at 100, 4. They meet without overlapping, so a translucent shadow has no
    // darker corner.
    g->FillRectangle(FShadowBrush.get(), PixelRect(L + S, int64_t(T) + H, W, S));
    g->FillRectangle(FShadowBrush.get(), PixelRect(int64_t(L) + W, T + S, S, H - S));
  }
  SmoothingMode saved = g->GetSmoothingMode();
  if (FAntiAlias) g->SetSmoothingMode(SmoothingModeHighQuality);
  if (pass) {
    // The area inside the border: W = 100 with a border of 2 leaves 96.
    const GRect I = PixelRect(int64_t(L) + B, int64_t(T) + B, W - 2 * int64_t(B), H - 2 * int64_t(B));
    const TRect& c = FClientRect;
    switch (FType) {
      case 0:
        if (FPaintClient) {
          g->FillRectangle(FClientBrush.get(), I);
        } else {
          // The side strips fill just the height between the top and bottom strips, so that a
          // translucent colour is not laid on twice at the corners. Height 100 with margins of 10
          // and 20 leaves 70.
          const int64_t inner = int64_t(I.Height) - c.Top - c.Bottom;
          g->FillRectangle(FClientBrush.get(), GRect(I.X, I.Y, I.Width, c.Top));
          g->FillRectangle(FClientBrush.get(), PixelRect(I.X, int64_t(I.Y) + I.Height - c.Bottom, I.Width, c.Bottom));
          g->FillRectangle(FClientBrush.get(), PixelRect(I.X, int64_t(I.Y) + c.Top, c.Left, inner));
          g->FillRectangle(FClientBrush.get(),
                           PixelRect(int64_t(I.X) + I.Width - c.Right, int64_t(I.Y) + c.Top, c.Right, inner));
        }
        break;
      case 1: {
        // The brush starts one pixel left of and above the filled area, which keeps the seam where
        // the tiled gradient starts over out of sight. The extra pixel also gives the brush a size
        // when the area is empty.
        LinearGradientBrush brush(RectF(float(I.X) - 1, float(I.Y) - 1, float(I.Width) + 1, float(I.Height) + 1),
                                  GColor(FGradientColor1), GColor(FGradientColor2), GradientModeOf(FGradDirect));
        brush.SetWrapMode(WrapModeTile);
        brush.SetGammaCorrection(FGammaCorrect);
        g->FillRectangle(&brush, I);
        break;
      }
      case 3:
        B = 0;
        if (!FPicture) break;
        // Stretching scales the whole picture and pays no heed to the margins or to FPaintClient.
        if (FStretch)
          g->DrawImage(FPicture.get(), RectF(float(L), float(T), float(W), float(H)));
        else
          DrawNineSlices(g, FPicture.get(), float(L), float(T), float(W), float(H));
        break;
      // The type PaintOffscreen puts in place of 3 while it paints.
      case -1: {
        B = 0;
        if (!FPicture) break;
        if (FStretch) {
          g->DrawImage(FPicture.get(), RectF(float(L), float(T), float(W), float(H)));
          break;
        }
        // A bitmap needs a positive width and height.
        if (W <= 0 || H <= 0) break;
        // The picture's own format; a palette picture is composed in 32-bit ARGB, which keeps its
        // transparency and can be drawn into.
        const PixelFormat format = IsIndexedPixelFormat(FPicture->GetPixelFormat()) ? PixelFormat32bppARGB
                                                                                    : FPicture->GetPixelFormat();
        Bitmap composed(W, H, format);
        {
          // In a block of its own so that this Graphics is gone, and its drawing finished, before
          // the bitmap is used as a source.
          Graphics cg(&composed);
          DrawNineSlices(&cg, FPicture.get(), 0, 0, float(W), float(H));
        }
        g->DrawImage(&composed, RectF(float(L), float(T), float(W), float(H)), 0, 0, float(W), float(H), UnitPixel);
        break;
      }
      // Types without a body, such as 2, still get the border below.
      default:
        break;
    }
    // A one-pixel pen also covers the pixel at x + width, so one is taken off: with L = 0 and W =
    // 100 the lines fall on 0 and 99. Wider borders rely on the inset pen instead.
    if (B == 1)
      g->DrawRectangle(FBorderPen.get(), PixelRect(L, T, int64_t(W) - 1, int64_t(H) - 1));
    else if (B > 1)
      g->DrawRectangle(FBorderPen.get(), GRect(L, T, W, H));
  }
  // Puts the caller's smoothing back, so that what is painted next on g is not affected.
  if (FAntiAlias) g->SetSmoothingMode(saved);
}
