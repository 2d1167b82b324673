// The decorated frame of a page element: an optional drop shadow, a client area in a colour or a
// gradient, a border, or a picture frame cut from a picture in nine pieces. Owned by the element it
// decorates, painted around the element's rectangle in the middle control pass (layer bit 2), stored as
// named properties in the owner's block or in its own "TCtrlMarco" block, with the frame picture
// embedded as a "TBufferObject" child named "ImageFile".
//
// Coordinates are those of the graphics it paints into (page units for page elements).
#pragma once

#include "common/ListObject.h"
#include "platform/gdiplus/Gdiplus.h"

#include <memory>

class TCtrlMarco : public TBaseObject {
 public:
  // The layer bit the frame paints in.
  static constexpr int kFrameLayer = 2;

  TCtrlMarco();
  ~TCtrlMarco() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Assign(const TBaseObject* source) override;

  // The frame's keys, for owners that store a frame inside their own block; false for other keys.
  void WriteFrameProperties(TProjectStream* writer);
  bool ReadFrameProperty(const QString& key, const QString& value);
  // A "TBufferObject" child named "ImageFile" becomes the picture; false for any other child.
  bool ReadImageChild(TStream* stream, const QString& className, const QString& name);

  // Paints the frame into the rectangle when layers holds bit 2; other passes change nothing.
  void Paint(Gdiplus::Graphics* g, int left, int top, int width, int height, int layers = kFrameLayer);
  // As Paint, but a picture frame is composed in a bitmap first, so that its pieces show no seams when
  // the target graphics is scaled.
  void PaintOffscreen(Gdiplus::Graphics* g, int left, int top, int width, int height, int layers = kFrameLayer);
  // Paint or PaintOffscreen of the owner's rectangle grown by the margins and the border.
  void PaintAround(Gdiplus::Graphics* g, int left, int top, int width, int height, int layers = kFrameLayer);
  void PaintAroundOffscreen(Gdiplus::Graphics* g, int left, int top, int width, int height, int layers = kFrameLayer);
  // Grows an owner's rectangle by the margins and the border.
  void InflateRect(TRect& rect) const;
  // Adds the left/top margins plus the border to topLeft and the right/bottom ones to bottomRight.
  void AddMargins(TPoint& topLeft, TPoint& bottomRight) const;
  // Rebuilds the brushes, the pen and the gradient colours from the settings.
  void UpdateTools();
  void SetChanged(bool changed) { FChanged = changed; }
  bool GetChanged() const { return FChanged; }

  // The picture's bytes: copied from the source (null drops the picture) and decoded. The frame keeps
  // its own copy of the bytes, so a picture that does not decode leaves them intact to be stored again.
  void SetPictureStream(TMemoryStream* source);
  TMemoryStream* GetPictureStream() const { return FPictureStream.get(); }
  Gdiplus::Image* GetPicture() const { return FPicture.get(); }
  void EnsurePicture();
  void FreePicture();

  int GetType() const { return FType; }
  void SetType(int type);
  int GetBorderSize() const { return FBorderSize; }
  void SetBorderSize(int size);
  int GetShadowSize() const { return FShadowSize; }
  void SetShadowSize(int size) { FShadowSize = size; }
  const TRect& GetClientRect() const { return FClientRect; }
  void SetClientRect(int left, int top, int right, int bottom) { FClientRect = TRect{left, top, right, bottom}; }
  TColor GetClientColor() const { return FClientColor; }
  void SetClientColor(TColor color);
  TColor GetBorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor color);
  TColor GetShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor color);
  TColor GetGradColor1() const { return FGradColor1; }
  void SetGradColor1(TColor color);
  TColor GetGradColor2() const { return FGradColor2; }
  void SetGradColor2(TColor color);
  int GetGradDirect() const { return FGradDirect; }
  void SetGradDirect(int direct) { FGradDirect = direct; }
  int GetGradAlpha1() const { return FGradAlpha1; }
  void SetGradAlpha1(int alpha);
  int GetGradAlpha2() const { return FGradAlpha2; }
  void SetGradAlpha2(int alpha);
  int GetBorderAlpha() const { return FBorderAlpha; }
  void SetBorderAlpha(int alpha);
  int GetShadowAlpha() const { return FShadowAlpha; }
  void SetShadowAlpha(int alpha);
  bool GetPaintClient() const { return FPaintClient; }
  void SetPaintClient(bool on) { FPaintClient = on; }
  bool GetStretch() const { return FStretch; }
  void SetStretch(bool on) { FStretch = on; }
  bool GetAntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool on) { FAntiAlias = on; }
  bool GetGammaCorrect() const { return FGammaCorrect; }
  void SetGammaCorrect(bool on) { FGammaCorrect = on; }
  const QString& GetImageName() const { return FImageName; }
  void SetImageName(const QString& name) { FImageName = name; }
  // The narrowest and lowest a picture frame can be (its slices); 0 for other frames.
  int GetMinWidth() const;
  int GetMinHeight() const;

 private:
  void DrawNineSlices(Gdiplus::Graphics* g, Gdiplus::Image* picture, float left, float top, float width, float height);

  std::unique_ptr<Gdiplus::SolidBrush> FShadowBrush;
  std::unique_ptr<Gdiplus::SolidBrush> FClientBrush;
  std::unique_ptr<Gdiplus::Pen> FBorderPen;
  Gdiplus::ARGB FGradientColor1 = 0xFF000000;
  Gdiplus::ARGB FGradientColor2 = 0xFF000000;
  bool FChanged = true;
  int FType = 0;
  int FBorderSize = 2;
  int FShadowSize = 0;
  TRect FClientRect{8, 8, 8, 8};
  TColor FClientColor = clWindow;
  TColor FBorderColor = clBlack;
  TColor FShadowColor = 0x808080;
  TColor FGradColor1 = clWhite;
  TColor FGradColor2 = clBtnFace;
  int FGradDirect = 0;
  int FGradAlpha1 = 255;
  int FGradAlpha2 = 255;
  int FBorderAlpha = 255;
  int FShadowAlpha = 128;
  bool FPaintClient = false;
  bool FStretch = false;
  bool FAntiAlias = false;
  bool FGammaCorrect = false;
  std::unique_ptr<Gdiplus::Image> FPicture;
  std::unique_ptr<TMemoryStream> FPictureStream;
  QString FImageName;
};
