/*
 * Shows a picture that may hold a grid of equal frames, and keeps the control's size in step with
 * one frame. Pictures arrive by package name, file, copy or embedded bytes; the first three size
 * the control at once, while embedded bytes leave the size as it was read. Stretch then decides
 * whether the layout returns to the frame size, and Proportional whether resizing keeps the
 * frame's aspect ratio.
 */
#include "page/CtrlBitmap.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"
#include "platform/win32/WinMath.h"

#include <utility>

// Whole-number division drops the remainder: 103 × 40 in 4 columns and 2 rows gives 25 × 20. A
// count of 0, or more columns than pixels, gives a zero side, which callers have to expect.
TSize BitmapFrameSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t columns, uint32_t rows) {
  const uint32_t w = columns ? pictureWidth / columns : 0;
  const uint32_t h = rows ? pictureHeight / rows : 0;
  return TSize{int32_t(w), int32_t(h)};
}

bool ProportionalResize(const TSize& frame, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight,
                        TSize* result) {
  if (frame.cx <= 0 || frame.cy <= 0) {
    // No aspect ratio to keep (MulDiv would answer -1 for the zero side and the control would take a
    // negative size): the request is taken as it is.
    *result = TSize{newWidth, newHeight};
    return true;
  }
  const bool widthChanges = newWidth != width;
  const bool heightChanges = newHeight != height;
  // With both sides changed, or neither, no side leads; the result is left unset and the caller
  // must not use it.
  if (widthChanges == heightChanges) return false;
  // The changed side leads and the other follows, rounded to the nearest pixel: a 40 × 30 frame at
  // width 101 gets height 76 (75.75).
  if (widthChanges) *result = TSize{newWidth, MulDiv(frame.cy, newWidth, frame.cx)};
  else *result = TSize{MulDiv(frame.cx, newHeight, frame.cy), newHeight};
  return true;
}

// ---- TCtrlBitmap ----

TCtrlBitmap::TCtrlBitmap() = default;

TCtrlBitmap::TCtrlBitmap(uint32_t columns, uint32_t rows) : FColumns(columns), FRows(rows) {}

TCtrlBitmap::~TCtrlBitmap() = default;

QString TCtrlBitmap::GetClassName() const { return QStringLiteral("TCtrlBitmap"); }

TSize TCtrlBitmap::FrameSize() const {
  if (!FPicture) return TSize{};
  return BitmapFrameSize(FPicture->GetWidth(), FPicture->GetHeight(), FColumns, FRows);
}

void TCtrlBitmap::TakeFrameSize() {
  const TSize frame = FrameSize();
  SetWidth(frame.cx);
  SetHeight(frame.cy);
}

void TCtrlBitmap::WriteProperties(TProjectStream* writer) {
  TCtrlObject::WriteProperties(writer);
  writer->WriteBool(u"Stretch", FStretch);
  writer->WriteBool(u"Proportional", FProportional);
  // A named picture is stored by name only; the bytes are embedded just when there is no name to
  // load it by.
  if (!FImageName.isEmpty()) writer->WriteString(u"ImageName", FImageName);
  else if (FPicture) WriteImageBufferObject(writer, FPicture.get(), QString());
}

void TCtrlBitmap::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Stretch") SetStretch(ParseBoolValue(value));
  else if (key == u"Proportional") SetProportional(ParseBoolValue(value));
  else if (key == u"ImageName") SetImageName(DecodeTextValue(value));
  else TCtrlObject::ReadProperty(key, value);
}

void TCtrlBitmap::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className != u"TBufferObject") {
    TCtrlObject::ReadChild(stream, className, name);
    return;
  }
  std::unique_ptr<TMemoryStream> bytes = ReadBufferObjectStream(stream);
  // The buffer has to be read from its start; the picture then takes the stream over.
  bytes->SetPosition(0);
  FPicture = CreateImageFromStream(std::move(bytes));
  SetChanged(true);
}

void TCtrlBitmap::SetStretch(bool value) {
  if (value == FStretch) return;
  FStretch = value;
  SetChanged(true);
}

void TCtrlBitmap::SetProportional(bool value) {
  if (value == FProportional) return;
  FProportional = value;
  SetChanged(true);
}

void TCtrlBitmap::SetImageName(const QString& name) {
  SetChanged(true);
  FPicture.reset();
  // The name is kept even when the package yields no picture, so it is still written out; the size
  // then stays as it was.
  FImageName = name;
  FPicture = LoadImageFromPackage(SkinPackage, name);
  if (FPicture) TakeFrameSize();
}

void TCtrlBitmap::LoadImageFile(const QString& path) {
  SetChanged(true);
  FPicture = LoadImageFromFile(path);
  if (FPicture) TakeFrameSize();
}

void TCtrlBitmap::SetImage(Gdiplus::Image* image) {
  SetChanged(true);
  // The control owns a clone and the caller keeps its image. Null empties the control without
  // changing its size.
  FPicture.reset(image != nullptr ? image->Clone() : nullptr);
  if (FPicture) TakeFrameSize();
}

void TCtrlBitmap::SwapImage(TCtrlBitmap* other) {
  // Only the pictures change hands, without copying; names and sizes stay with their controls.
  if (other != nullptr) std::swap(FPicture, other->FPicture);
}

void TCtrlBitmap::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (!FPicture) {
    TCtrlObject::Paint(g, originX, originY, layer);
    return;
  }
  if (g != nullptr) g->DrawImage(FPicture.get(), Gdiplus::Rect(PaintLeft(originX), PaintTop(originY), FWidth, FHeight));
}

void TCtrlBitmap::UpdateLayout(Gdiplus::Graphics* g) {
  // Without Stretch the frame size replaces any other size, and it must do so before the base
  // class lays the control out.
  if (FPicture && !FStretch) TakeFrameSize();
  TCtrlObject::UpdateLayout(g);
}

void TCtrlBitmap::Resize(int width, int height) {
  const TSize frame = FrameSize();
  // A frame with a zero side (a picture narrower than its frame count) has no proportions to keep.
  if (!FPicture || !FStretch || !FProportional || frame.cx <= 0 || frame.cy <= 0) {
    TCtrlObject::Resize(width, height);
    return;
  }
  TSize size;
  // A request that changes both sides at once is dropped here and the control keeps its size.
  if (!ProportionalResize(frame, FWidth, FHeight, width, height, &size)) return;
  FHeight = size.cy;
  FWidth = size.cx;
}
