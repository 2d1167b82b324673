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
  if (FPicture && FAutoSize && !FStretch) {
    // Written directly: the stored anchor points stay where they are.
    FWidth = int32_t(FPicture->GetWidth()) + 2 * FBrdSize;
    FHeight = int32_t(FPicture->GetHeight()) + 2 * FBrdSize;
  }
  TCtrlObject::UpdateLayout(g);
}

void TCtrlImage::Resize(int width, int height) {
  if (!FPicture || FStretch || FAutoSize) {
    TCtrlObject::Resize(width, height);
    return;
  }
  const int b = 2 * FBrdSize;
  const TSize picture{int(FPicture->GetWidth()), int(FPicture->GetHeight())};
  TSize inner{FWidth - b, FHeight - b};
  TSize wanted;
  if (ProportionalResize(picture, FWidth - b, FHeight - b, width - b, height - b, &wanted)) inner = wanted;
  FWidth = inner.cx + b;
  FHeight = inner.cy + b;
}

void TCtrlImage::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (FPicture && g != nullptr) {
    g->DrawImage(FPicture.get(),
                 Gdiplus::Rect(FLeft + FBrdSize - originX, FTop + FBrdSize - originY, FWidth - 2 * FBrdSize,
                               FHeight - 2 * FBrdSize),
                 0, 0, int(FPicture->GetWidth()), int(FPicture->GetHeight()), Gdiplus::UnitPixel);
  }
  TCtrlObject::Paint(g, originX, originY, layer);
}
