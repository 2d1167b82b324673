// The picture control: shows a picture from the skin package, a file or another picture, scaled to the
// control or at the size of one of its frames (a picture may hold several frames side by side and one
// above the other).
//
// The sizing arithmetic below is in pixels.
#pragma once

#include "page/CtrlObject.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Gdiplus {
class Image;
}
class TProjectStream;

// One frame of a picture cut into columns × rows (unsigned integer division; a picture narrower than its
// frame count has frames 0 pixels wide).
TSize BitmapFrameSize(uint32_t pictureWidth, uint32_t pictureHeight, uint32_t columns, uint32_t rows);

// The size a proportional picture control takes for a resize request from (width, height) to
// (newWidth, newHeight): only one side may change, and the other follows the frame's aspect ratio (MulDiv,
// rounded). False when the request is to be ignored (both or neither side change). A frame with no width
// or height has no aspect ratio to keep: the request is then taken as it is.
bool ProportionalResize(const TSize& frame, int32_t width, int32_t height, int32_t newWidth, int32_t newHeight,
                        TSize* result);

class TCtrlBitmap : public TCtrlObject {
 public:
  TCtrlBitmap();
  ~TCtrlBitmap() override;

  QString GetClassName() const override;
  // After the base keys: "Stretch", "Proportional", then "ImageName" when the picture came from the skin,
  // or else the picture itself as an unnamed BMP block.
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TBufferObject" child block holds the picture; other blocks are skipped.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  // The whole picture scaled into the control; without one, the raised border.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // Without Stretch the control takes the size of one frame.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // With Stretch and Proportional only one side may change and the other keeps the frame's proportions.
  void Resize(int width, int height) override;

  void SetStretch(bool value);
  void SetProportional(bool value);
  // The skin's picture of that name; a missing one leaves no picture and the size unchanged.
  void SetImageName(const QString& name);
  // A picture file; an unreadable one leaves no picture and the size unchanged.
  void LoadImageFile(const QString& path);
  // A copy of the picture (the caller keeps its own); null leaves no picture.
  void SetImage(Gdiplus::Image* image);
  // Exchanges the pictures of two controls, nothing else.
  void SwapImage(TCtrlBitmap* other);

  bool Stretch() const { return FStretch; }
  bool Proportional() const { return FProportional; }
  const QString& ImageName() const { return FImageName; }
  Gdiplus::Image* Picture() const { return FPicture.get(); }
  uint32_t FrameColumns() const { return FColumns; }
  uint32_t FrameRows() const { return FRows; }
  // One frame of the picture; 0 x 0 without one.
  TSize FrameSize() const;

 protected:
  // For subclasses whose picture is a strip of frames.
  TCtrlBitmap(uint32_t columns, uint32_t rows);
  void TakeFrameSize();

  std::unique_ptr<Gdiplus::Image> FPicture;
  QString FImageName;
  bool FStretch = true;
  bool FProportional = true;
  uint32_t FColumns = 1;
  uint32_t FRows = 1;
};
