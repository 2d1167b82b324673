/*
 * Scales one owned picture into the rectangle inside the border and ties the control's size to
 * that picture. Loading and the option setters only store a value and mark the control changed;
 * the size follows later in UpdateLayout. Resize and UpdateLayout split the work: AutoSize takes
 * the picture's size at layout, otherwise a drag is held to its proportions. The picture may be
 * null, so layout, resizing and painting test it first.
 */
#include "page/CtrlImage.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "page/CtrlBitmap.h"
#include "platform/gdiplus/Gdiplus.h"

TCtrlImage::TCtrlImage() {
  SetBrdSize(2);
}

TCtrlImage::~TCtrlImage() = default;

QString TCtrlImage::GetClassName() const { return QStringLiteral("TCtrlImage"); }

// Only the three flags are added here; neither the picture nor its file path is written.
void TCtrlImage::WriteProperties(TProjectStream* writer) {
  TCtrlObject::WriteProperties(writer);
  writer->WriteBool(u"Stretch", FStretch);
  writer->WriteBool(u"AutoSize", FAutoSize);
  writer->WriteBool(u"Transparent", FTransparent);
}

void TCtrlImage::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Stretch") SetStretch(ParseBoolValue(value));
  else if (key == u"AutoSize") SetAutoSize(ParseBoolValue(value));
  else if (key == u"Transparent") SetTransparent(ParseBoolValue(value));
  else TCtrlObject::ReadProperty(key, value);
}

bool TCtrlImage::Attach(TComponent* owner, TWinControl* host) { return TCtrlObject::Attach(owner, host); }

void TCtrlImage::Detach() { TCtrlObject::Detach(); }

// The path is kept even when loading fails, while the previous picture is dropped either way.
void TCtrlImage::LoadFromFile(const QString& path) {
  FPicture = LoadImageFromFile(path);
  FImageFile = path;
  SetChanged(true);
}

void TCtrlImage::SetImage(std::unique_ptr<Gdiplus::Image> image) {
  FPicture = std::move(image);
  SetChanged(true);
}

void TCtrlImage::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  SetChanged(true);
}

void TCtrlImage::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  SetChanged(true);
}

void TCtrlImage::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  SetChanged(true);
}

void TCtrlImage::UpdateLayout(Gdiplus::Graphics* g) {
  // A 100 x 50 picture with a border of 2 gives a control of 104 x 54.
  if (FPicture && FAutoSize && !FStretch) {
    // Written directly: the stored anchor points stay where they are.
    FWidth = ClampToInt(int64_t(FPicture->GetWidth()) + 2 * int64_t(FBrdSize));
    FHeight = ClampToInt(int64_t(FPicture->GetHeight()) + 2 * int64_t(FBrdSize));
  }
  TCtrlObject::UpdateLayout(g);
}

void TCtrlImage::Resize(int width, int height) {
  if (!FPicture || FStretch || FAutoSize) {
    TCtrlObject::Resize(width, height);
    return;
  }
  // The border is stored and may be anything: the sizes inside and around it are held within the range.
  const int64_t b = 2 * int64_t(FBrdSize);
  // Takes the border off both sides: 104 with a border of 2 gives 100, the size compared with the
  // picture's.
  const auto less = [b](int size) { return ClampToInt(size - b); };
  const TSize picture{int(FPicture->GetWidth()), int(FPicture->GetHeight())};
  TSize inner{less(FWidth), less(FHeight)};
  TSize wanted;
  // When the helper returns false, inner keeps the current size and the drag has no effect.
  if (ProportionalResize(picture, less(FWidth), less(FHeight), less(width), less(height), &wanted)) inner = wanted;
  FWidth = ClampToInt(inner.cx + b);
  FHeight = ClampToInt(inner.cy + b);
}

void TCtrlImage::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (FPicture && g != nullptr) {
    g->DrawImage(FPicture.get(),
                 Gdiplus::Rect(ClampToInt(int64_t(FLeft) + FBrdSize - originX),
                               ClampToInt(int64_t(FTop) + FBrdSize - originY), ClampToInt(FWidth - 2 * int64_t(FBrdSize)),
                               ClampToInt(FHeight - 2 * int64_t(FBrdSize))),
                 0, 0, int(FPicture->GetWidth()), int(FPicture->GetHeight()), Gdiplus::UnitPixel);
  }
  // The base paints last, over the picture's edges, and also runs when there is no picture.
  TCtrlObject::Paint(g, originX, originY, layer);
}
