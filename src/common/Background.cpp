/*
 * Paints a rectangular background in one of four ways chosen by a mode number: plain colour (0),
 * two-colour gradient (1), a nine-piece image frame (3) or an image at its own size (4). TBackInfo
 * holds the frame's measurements and turns them into matching source and destination pieces;
 * TBackground holds the colours, image, texture and position. Work is put off until Draw, which
 * lays the frame out when FRecalc is set and builds a brush when none is cached. Setters that
 * change what a brush depends on therefore drop the cached brushes, and moving or resizing also
 * asks for a new layout.
 */
#include "common/Background.h"

#include "common/PictureUtils.h"

using namespace Gdiplus;
using Gdiplus::Color;

// Direction 1, the value Reset sets, has no case of its own: it and any unknown number give the
// horizontal gradient.
Gdiplus::LinearGradientMode GradientModeOf(int gradDirect) {
  switch (gradDirect) {
    case 0: return LinearGradientModeVertical;
    case 2: return LinearGradientModeForwardDiagonal;
    case 3: return LinearGradientModeBackwardDiagonal;
    default: return LinearGradientModeHorizontal;
  }
}

// ---- TBackInfo ----

void TBackInfo::Init() {
  *this = TBackInfo();
  // The assignment above also clears the computed pieces, so Layout must run before the frame can
  // be drawn again. StRect holds the thickness of each side, not coordinates.
  SizeLT = SizeLB = SizeRT = SizeRB = TSize{48, 48};
  StRect = TRect{48, 48, 48, 48};
  ClRect = TRect{48, 48, 48, 48};
  BkRect = TRect{0, 0, 0, 0};
  BkType = 0;
  Color = TPoint{0, 0};
}

// Cuts an area into four corners, four edges and a centre. For a 200 by 100 area at 0,0 with every
// measure 48, the top edge starts at x 48 and is 200 - 48 - 48 = 104 wide and 48 high, the left
// edge is 100 - 96 = 4 high, and the centre is 104 by 4 at 48,48.
void TBackInfo::CalcRects(float L, float T, float W, float H, RectF* edges, RectF* corners, RectF* center) const {
  corners[LeftTop] = RectF(L, T, float(SizeLT.cx), float(SizeLT.cy));
  corners[RightTop] = RectF(L + W - SizeRT.cx, T, float(SizeRT.cx), float(SizeRT.cy));
  corners[LeftBottom] = RectF(L, T + H - SizeLB.cy, float(SizeLB.cx), float(SizeLB.cy));
  corners[RightBottom] = RectF(L + W - SizeRB.cx, T + H - SizeRB.cy, float(SizeRB.cx), float(SizeRB.cy));
  edges[Top] = RectF(L + SizeLT.cx, T, W - SizeRT.cx - SizeLT.cx, float(StRect.Top));
  edges[Bottom] = RectF(L + SizeLB.cx, T + H - StRect.Bottom, W - SizeRB.cx - SizeLB.cx, float(StRect.Bottom));
  edges[Left] = RectF(L, T + SizeLT.cy, float(StRect.Left), H - SizeLB.cy - SizeLT.cy);
  edges[Right] = RectF(L + W - StRect.Right, T + SizeRT.cy, float(StRect.Right), H - SizeRB.cy - SizeRT.cy);
  *center = RectF(L + StRect.Left, T + StRect.Top, W - StRect.Left - StRect.Right, H - StRect.Top - StRect.Bottom);
  // An area smaller than the frame leaves no room for some pieces: they get no size rather than a
  // negative one (which would draw them mirrored over their neighbours).
  for (int i = 0; i < 4; ++i) {
    // With 48-pixel corners an area 80 wide would give the top edge 80 - 96 = -16, which becomes
    // 0. Corners are not shortened, so in such an area they overlap.
    edges[i].Width = std::max(edges[i].Width, 0.0f);
    edges[i].Height = std::max(edges[i].Height, 0.0f);
  }
  center->Width = std::max(center->Width, 0.0f);
  center->Height = std::max(center->Height, 0.0f);
}

// Cuts the target and the image with the same measurements. Corners thus have equal source and
// target sizes and are not scaled, while edges and centre stretch to fill the target. Without an
// image the earlier pieces stay as they were.
void TBackInfo::Layout(Image* image, float left, float top, float width, float height) {
  if (image == nullptr) return;
  CalcRects(left, top, width, height, DstEdges, DstCorners, &DstCenter);
  CalcRects(0, 0, float(image->GetWidth()), float(image->GetHeight()), SrcEdges, SrcCorners, &SrcCenter);
}

namespace {
// One piece from its source to its destination. A piece with no area on either side (an area smaller
// than the frame gives negative sizes) is skipped rather than drawn mirrored.
void DrawPiece(Graphics* g, Image* image, const RectF& dst, const RectF& src) {
  if (dst.Width <= 0 || dst.Height <= 0 || src.Width <= 0 || src.Height <= 0) return;
  g->DrawImage(image, dst, src.X, src.Y, src.Width, src.Height, UnitPixel);
}
}  // namespace

void TBackInfo::DrawCenter(Graphics* graphics, Image* image) const {
  if (graphics == nullptr || image == nullptr) return;
  DrawPiece(graphics, image, DstCenter, SrcCenter);
}

void TBackInfo::DrawFrame(Graphics* graphics, Image* image) const {
  if (graphics == nullptr || image == nullptr) return;
  // Corners come after the edges, so they lie on top wherever the pieces overlap.
  for (int i : {Top, Bottom, Left, Right}) DrawPiece(graphics, image, DstEdges[i], SrcEdges[i]);
  for (int i : {LeftTop, RightTop, LeftBottom, RightBottom}) DrawPiece(graphics, image, DstCorners[i], SrcCorners[i]);
}

// The widest of the top corner pair, the bottom corner pair and the two side edges; 96 with the
// measurements from Init. Below this width at least one of the top edge, bottom edge and centre
// would have a negative width before clamping.
int TBackInfo::GetMinWidth() const {
  return std::max({SizeLT.cx + SizeRT.cx, SizeLB.cx + SizeRB.cx, StRect.Left + StRect.Right});
}

// Returns false for a key it does not know, so the caller can try it elsewhere.
// TBackground::ReadProperty reads the same fields under keys without the prefix. Only the
// measurements are stored here; the pieces are not recomputed.
bool TBackInfo::ReadProperty(const QString& key, const QString& value) {
  if (key == u"BackInfo.BkType") BkType = ParseIntValue(value);
  else if (key == u"BackInfo.SizeLT") SizeLT = ParseSizeValue(value);
  else if (key == u"BackInfo.SizeLB") SizeLB = ParseSizeValue(value);
  else if (key == u"BackInfo.SizeRT") SizeRT = ParseSizeValue(value);
  else if (key == u"BackInfo.SizeRB") SizeRB = ParseSizeValue(value);
  else if (key == u"BackInfo.StRect") StRect = ParseRectValue(value);
  else if (key == u"BackInfo.ClRect") ClRect = ParseRectValue(value);
  else if (key == u"BackInfo.BkRect") BkRect = ParseRectValue(value);
  else if (key == u"BackInfo.Color") Color = ParsePointValue(value);
  else return false;
  return true;
}

// ---- TBackground ----

TBackground::TBackground() {
  // Both calls are needed: Reset leaves the frame measurements alone, and Init touches nothing
  // else.
  FBackInfo.Init();
  Reset();
}

TBackground::~TBackground() {
  FreeImage();
  FreeBrushes();
  FreeTexture();
}

QString TBackground::GetClassName() const { return QStringLiteral("TBackground"); }

// Each key written here has a branch in ReadProperty, and a new property needs both. Only the
// image's name is stored, not its pixels, and position and size are not written either.
void TBackground::WriteProperties(TProjectStream* writer) {
  TBaseObject::WriteProperties(writer);
  writer->WriteString(u"ImageName", FImageName);
  writer->WriteString(u"MaskName", FMaskName);
  writer->WriteInteger(u"BackMode", FBackMode);
  writer->WriteColor(u"BackColor", FBackColor);
  writer->WriteColor(u"GradColor1", FGradColor1);
  writer->WriteColor(u"GradColor2", FGradColor2);
  writer->WriteInteger(u"GradDirect", FGradDirect);
  writer->WriteSize(u"SizeLT", FBackInfo.SizeLT);
  writer->WriteSize(u"SizeLB", FBackInfo.SizeLB);
  writer->WriteSize(u"SizeRT", FBackInfo.SizeRT);
  writer->WriteSize(u"SizeRB", FBackInfo.SizeRB);
  writer->WriteRect(u"StRect", FBackInfo.StRect);
  writer->WriteRect(u"ClRect", FBackInfo.ClRect);
  writer->WriteRect(u"BkRect", FBackInfo.BkRect);
  writer->WriteInteger(u"BkType", FBackInfo.BkType);
  writer->WritePoint(u"Color", FBackInfo.Color);
  writer->WriteBool(u"GammaCorrect", FGammaCorrect);
}

void TBackground::ReadProperty(const QString& key, const QString& value) {
  if (key == u"ImageName") SetImageName(DecodeTextValue(value));
  else if (key == u"MaskName") SetMaskName(DecodeTextValue(value));
  else if (key == u"BackMode") SetBackMode(ParseIntValue(value));
  else if (key == u"BackColor") SetBackColor(ParseColorValue(value));
  else if (key == u"GradColor1") SetGradColor1(ParseColorValue(value));
  else if (key == u"GradColor2") SetGradColor2(ParseColorValue(value));
  else if (key == u"GradDirect") SetGradDirect(ParseIntValue(value));
  // Frame fields are stored directly: they neither free the brushes nor ask for a new layout.
  else if (key == u"SizeLT") FBackInfo.SizeLT = ParseSizeValue(value);
  else if (key == u"SizeLB") FBackInfo.SizeLB = ParseSizeValue(value);
  else if (key == u"SizeRT") FBackInfo.SizeRT = ParseSizeValue(value);
  else if (key == u"SizeRB") FBackInfo.SizeRB = ParseSizeValue(value);
  else if (key == u"StRect") FBackInfo.StRect = ParseRectValue(value);
  else if (key == u"ClRect") FBackInfo.ClRect = ParseRectValue(value);
  else if (key == u"BkRect") FBackInfo.BkRect = ParseRectValue(value);
  else if (key == u"BkType") FBackInfo.BkType = ParseIntValue(value);
  else if (key == u"Color") FBackInfo.Color = ParsePointValue(value);
  else if (key == u"GammaCorrect") SetGammaCorrect(ParseBoolValue(value));
  else TBaseObject::ReadProperty(key, value);
}

void TBackground::ReadChild(TStream* stream, const QString& className, const QString& name) {
  TBaseObject::ReadChild(stream, className, name);
}

// Copies the base part from any source, and the rest only from another TBackground.
void TBackground::Assign(const TBaseObject* source) {
  TBaseObject::Assign(source);
  auto* src = dynamic_cast<const TBackground*>(source);
  if (src == nullptr) return;
  // This call forces mode 3, so it has to come before SetBackMode, which restores the source's
  // real mode.
  SetBackInfo(src->FBackInfo);
  SetOrigin(src->FLeft, src->FTop);
  SetSize(src->FWidth, src->FHeight);
  SetImageName(src->FImageName);
  SetMaskName(src->FMaskName);
  SetBackMode(src->FBackMode);
  SetBackColor(src->FBackColor);
  SetGradColor1(src->FGradColor1);
  SetGradColor2(src->FGradColor2);
  SetGradDirect(src->FGradDirect);
  SetGammaCorrect(src->FGammaCorrect);
  FreeImage();
  // The image is cloned, so each object owns its own and mirroring one leaves the other unchanged.
  // It is stored directly because SetImage would overwrite the size and possibly the mode copied
  // above.
  if (src->FImage) FImage.reset(src->FImage->Clone());
}

// Goes back to a horizontal gradient from white to grey with no image or texture. Names, position,
// size, gamma setting and frame measurements are kept.
void TBackground::Reset() {
  FBackColor = clWhite;
  FGradColor1 = clWhite;
  FGradColor2 = 0x808080;
  FBackMode = 1;
  FGradDirect = 1;
  FRecalc = true;
  FreeImage();
  FreeBrushes();
  FreeTexture();
}

void TBackground::SetBackMode(int mode) {
  if (mode == FBackMode) return;
  FBackMode = mode;
  // All modes share FBrush, and Draw builds one only when it is empty. If it were kept here, a
  // switch from gradient to plain colour would go on painting the gradient.
  FreeBrushes();
}

void TBackground::SetBackColor(TColor color) {
  if (color == FBackColor) return;
  FBackColor = color;
  FreeBrushes();
}

void TBackground::SetGradColor1(TColor color) {
  if (color == FGradColor1) return;
  FGradColor1 = color;
  FreeBrushes();
}

void TBackground::SetGradColor2(TColor color) {
  if (color == FGradColor2) return;
  FGradColor2 = color;
  FreeBrushes();
}

void TBackground::SetGradDirect(int direct) {
  if (direct == FGradDirect) return;
  FGradDirect = direct;
  FreeBrushes();
}

void TBackground::SetGammaCorrect(bool on) {
  if (on == FGammaCorrect) return;
  FGammaCorrect = on;
  FreeBrushes();
}

// Records the name only; loading the picture is up to LoadImage or SetImage.
void TBackground::SetImageName(const QString& name) {
  if (name != FImageName) FImageName = name;
}

void TBackground::SetMaskName(const QString& name) {
  if (name != FMaskName) FMaskName = name;
}

// Giving frame measurements also switches to frame mode, whatever the mode was before.
void TBackground::SetBackInfo(const TBackInfo& info) {
  FBackInfo = info;
  FBackMode = 3;
  FreeBrushes();
}

void TBackground::SetOrigin(int left, int top) {
  FLeft = left;
  FTop = top;
  // The gradient brush and the frame pieces are built in absolute coordinates, so a move makes
  // both out of date.
  FreeBrushes();
  FRecalc = true;
}

void TBackground::SetSize(int width, int height) {
  FWidth = width;
  FHeight = height;
  FreeBrushes();
  FRecalc = true;
}

void TBackground::LoadImage(TFileList* package, const QString& name) {
  FreeImage();
  FreeBrushes();
  SetImage(LoadImageFromPackage(package, name), name);
}

// Takes ownership of the image. Frame mode is kept, and any other mode becomes 4. A null image
// ends in plain colour mode, even from frame mode, and leaves the name and size as they were.
void TBackground::SetImage(std::unique_ptr<Image> image, const QString& name) {
  FreeImage();
  FreeBrushes();
  FImage = std::move(image);
  if (FImage) {
    FImageName = name;
    FMaskName.clear();
    if (FBackMode != 3) FBackMode = 4;
    // The area shrinks or grows to the image, so a frame meant to fill a larger area needs its
    // SetSize call after this one.
    SetSize(int(FImage->GetWidth()), int(FImage->GetHeight()));
  } else {
    FBackMode = 0;
  }
  FRecalc = true;
}

void TBackground::LoadTexture(TFileList* package, const QString& name, float angle) {
  SetTexture(LoadImageFromPackage(package, name), angle);
}

// The texture is used only in frame mode, where it replaces the image's centre. The angle is
// applied when the brush is next built, hence the brushes are dropped here.
void TBackground::SetTexture(std::unique_ptr<Image> texture, float angle) {
  FreeBrushes();
  FreeTexture();
  FTextureAngle = angle;
  FTexture = std::move(texture);
}

void TBackground::UpdateLayout() {
  if (FBackMode == 3) FBackInfo.Layout(FImage.get(), float(FLeft), float(FTop), float(FWidth), float(FHeight));
}

void TBackground::Draw(Graphics* graphics) {
  if (graphics == nullptr) return;
  const int left = FLeft, top = FTop, width = FWidth, height = FHeight;
  const int right = left + width, bottom = top + height;
  if (FRecalc) {
    UpdateLayout();
    FRecalc = false;
  }
  switch (FBackMode) {
    case 0:
      if (!FBrush) FBrush = std::make_unique<SolidBrush>(Color(ColorToArgb(FBackColor, 255)));
      graphics->FillRectangle(FBrush.get(), Gdiplus::Rect(left, top, width, height));
      break;
    case 1:
      if (!FBrush) {
        // The gradient starts one pixel before the filled area: for left 10 and width 100 it runs
        // from 9 to 110, while the fill covers 10 to 110. The tiled brush would otherwise repeat
        // right at the first pixel and could show a line of the end colour there.
        auto grad = std::make_unique<LinearGradientBrush>(RectF(float(left - 1), float(top - 1), float(width + 1), float(height + 1)),
                                                          Color(ColorToArgb(FGradColor1, 255)),
                                                          Color(ColorToArgb(FGradColor2, 255)), GradientModeOf(FGradDirect));
        grad->SetWrapMode(WrapModeTile);
        grad->SetGammaCorrection(FGammaCorrect);
        FBrush = std::move(grad);
      }
      graphics->FillRectangle(FBrush.get(), Gdiplus::Rect(left, top, width, height));
      break;
    case 3: {
      // Without an image nothing is painted in this mode, not even the texture or the margins.
      if (!FImage) break;
      const TBackInfo& bi = FBackInfo;
      if (!FBrush) {
        // The centre is filled by the texture if there is one, else by the colour of one image
        // pixel, else by the stretched centre piece. In the last case FBrush stays empty, and this
        // choice is made again on each draw.
        if (FTexture) {
          auto tex = std::make_unique<TextureBrush>(FTexture.get(), WrapModeTile);
          tex->RotateTransform(FTextureAngle, MatrixOrderAppend);
          // The point 0,0 means no colour is taken from the image; one positive coordinate is
          // enough, so 5,0 is a valid choice.
          FBrush = std::move(tex);
        } else if (bi.Color.X > 0 || bi.Color.Y > 0) {
          Color c(0xFF000000);
          auto* bmp = dynamic_cast<Bitmap*>(FImage.get());
          // An image that is not a bitmap, or a pixel that cannot be read, gives opaque black.
          if (bmp == nullptr || bmp->GetPixel(bi.Color.X, bi.Color.Y, &c) != Ok) c = Color(0xFF000000);
          FBrush = std::make_unique<SolidBrush>(c);
        }
      }
      // BkRect holds the margins the fill leaves free: with width 200, left 10 and right 20 it
      // starts 10 pixels in and is 170 wide.
      if (FBrush)
        graphics->FillRectangle(FBrush.get(), Gdiplus::Rect(left + bi.BkRect.Left, top + bi.BkRect.Top,
                                                  width - bi.BkRect.Left - bi.BkRect.Right,
                                                  height - bi.BkRect.Top - bi.BkRect.Bottom));
      else
        bi.DrawCenter(graphics, FImage.get());
      const TRect& m = bi.BkRect;
      // The margins are painted in the back colour unless that is clNone, which leaves whatever
      // was there before. They need a brush of their own, as FBrush may hold the centre's fill at
      // the same time.
      if (FBackColor != clNone && (m.Left != 0 || m.Top != 0 || m.Right != 0 || m.Bottom != 0)) {
        if (!FMarginBrush) FMarginBrush = std::make_unique<SolidBrush>(Color(ColorToArgb(FBackColor, 255)));
        if (m.Left != 0) graphics->FillRectangle(FMarginBrush.get(), Gdiplus::Rect(left, top, m.Left, height));
        if (m.Right != 0) graphics->FillRectangle(FMarginBrush.get(), Gdiplus::Rect(right - m.Right, top, m.Right, height));
        if (m.Top != 0) graphics->FillRectangle(FMarginBrush.get(), Gdiplus::Rect(left, top, width, m.Top));
        if (m.Bottom != 0) graphics->FillRectangle(FMarginBrush.get(), Gdiplus::Rect(left, bottom - m.Bottom, width, m.Bottom));
      }
      // The frame goes last so that its edges and corners cover the fill and the margin strips.
      bi.DrawFrame(graphics, FImage.get());
      break;
    }
    case 4:
      // The image is drawn at its own size from the top left; the width and height set by SetSize
      // play no part.
      if (FImage) graphics->DrawImage(FImage.get(), Gdiplus::Rect(left, top, int(FImage->GetWidth()), int(FImage->GetHeight())));
      break;
    default:
      break;
  }
}

// Swaps the left and right measurements together with flipping the pixels, so that unequal corners
// and sides still match the parts of the image they cut out. The image is changed in place, and a
// second call turns it back.
void TBackground::MirrorHorizontal() {
  FreeBrushes();
  TBackInfo& b = FBackInfo;
  std::swap(b.SizeLT.cx, b.SizeRT.cx);
  std::swap(b.SizeLB.cx, b.SizeRB.cx);
  std::swap(b.StRect.Left, b.StRect.Right);
  std::swap(b.ClRect.Left, b.ClRect.Right);
  std::swap(b.BkRect.Left, b.BkRect.Right);
  if (FImage) FImage->RotateFlip(RotateNoneFlipX);
}

void TBackground::FreeBrushes() {
  FBrush.reset();
  FMarginBrush.reset();
}

void TBackground::FreeImage() { FImage.reset(); }
void TBackground::FreeTexture() { FTexture.reset(); }
