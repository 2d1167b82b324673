// Backgrounds of windows, pages and panels: a solid colour, a two-colour linear gradient, a nine-slice
// frame cut from a picture (with a texture, a sampled colour or the picture's own centre inside it), or
// one picture at its natural size. The nine-slice description TBackInfo is shared with the skin.
//
// Coordinates are those of the graphics the background is drawn into (client pixels for windows, page
// units for pages).
#pragma once

#include "common/ListObject.h"
#include "platform/gdiplus/Gdiplus.h"

#include <QString>

#include <memory>

class TFileList;

// The nine-slice frame of a picture: corners copied one to one, edges stretched along their length, the
// centre stretched both ways. Plain value; copied whole.
struct TBackInfo {
  enum Edge { Top = 0, Bottom = 1, Left = 2, Right = 3 };
  enum Corner { LeftTop = 0, RightTop = 1, LeftBottom = 2, RightBottom = 3 };

  Gdiplus::RectF DstEdges[4];
  Gdiplus::RectF SrcEdges[4];
  Gdiplus::RectF DstCorners[4];
  Gdiplus::RectF SrcCorners[4];
  Gdiplus::RectF DstCenter;
  Gdiplus::RectF SrcCenter;
  TSize SizeLT, SizeLB, SizeRT, SizeRB;  // corner pieces
  TRect StRect;   // edge thicknesses (left, top, right, bottom); also the centre's inset
  TRect ClRect;   // client margins inside the frame, for the owners' layout
  TRect BkRect;   // margins of the area a centre brush fills
  int BkType = 0;
  TPoint Color;   // picture pixel whose colour fills the centre; used when x > 0 or y > 0

  void Init();
  // The pieces for an area; any piece may come out empty or negative when the area is smaller than
  // the frame (drawing skips those).
  void CalcRects(float left, float top, float width, float height, Gdiplus::RectF* edges, Gdiplus::RectF* corners,
                 Gdiplus::RectF* center) const;
  // Destination pieces for the area and source pieces for the picture; nothing without a picture.
  void Layout(Gdiplus::Image* image, float left, float top, float width, float height);
  void DrawCenter(Gdiplus::Graphics* graphics, Gdiplus::Image* image) const;
  void DrawFrame(Gdiplus::Graphics* graphics, Gdiplus::Image* image) const;
  // The narrowest width the frame can take.
  int GetMinWidth() const;
  // The "BackInfo."-prefixed keys of skin style files; false for other keys.
  bool ReadProperty(const QString& key, const QString& value);
};

class TBackground : public TBaseObject {
 public:
  TBackground();
  ~TBackground() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Assign(const TBaseObject* source) override;

  // White-to-grey horizontal gradient; frees the picture, the brushes and the texture.
  void Reset();
  void SetBackMode(int mode);
  void SetBackColor(TColor color);
  void SetGradColor1(TColor color);
  void SetGradColor2(TColor color);
  void SetGradDirect(int direct);
  void SetGammaCorrect(bool on);
  void SetImageName(const QString& name);
  void SetMaskName(const QString& name);
  // Copies the frame and switches to the nine-slice mode; the owner gives the area afterwards.
  void SetBackInfo(const TBackInfo& info);
  void SetOrigin(int left, int top);
  void SetSize(int width, int height);
  void SetRecalc(bool recalc) { FRecalc = recalc; }
  // The named picture of the package: found, it becomes the background (natural-size mode unless the
  // nine-slice mode is set) and the area its size; missing, the background turns to the solid colour.
  void LoadImage(TFileList* package, const QString& name);
  // The named picture tiles the frame's centre, turned by angle degrees; none when missing.
  void LoadTexture(TFileList* package, const QString& name, float angle);
  // Takes the picture directly (owned); the same as a found LoadImage without a package.
  void SetImage(std::unique_ptr<Gdiplus::Image> image, const QString& name);
  void SetTexture(std::unique_ptr<Gdiplus::Image> texture, float angle);
  void UpdateLayout();
  void Draw(Gdiplus::Graphics* graphics);
  // Mirrors the frame left to right (corner widths, the margins' left and right, the picture).
  void MirrorHorizontal();
  void FreeBrushes();
  void FreeImage();
  void FreeTexture();

  const QString& GetImageName() const { return FImageName; }
  const QString& GetMaskName() const { return FMaskName; }
  int GetBackMode() const { return FBackMode; }
  TColor GetBackColor() const { return FBackColor; }
  TColor GetGradColor1() const { return FGradColor1; }
  TColor GetGradColor2() const { return FGradColor2; }
  int GetGradDirect() const { return FGradDirect; }
  bool GetGammaCorrect() const { return FGammaCorrect; }
  const TBackInfo& GetBackInfo() const { return FBackInfo; }
  TBackInfo& BackInfo() { return FBackInfo; }
  Gdiplus::Image* GetImage() const { return FImage.get(); }
  Gdiplus::Image* GetTexture() const { return FTexture.get(); }
  int GetLeft() const { return FLeft; }
  int GetTop() const { return FTop; }
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }
  bool GetRecalc() const { return FRecalc; }
  bool HasBrush() const { return FBrush != nullptr; }

 private:
  QString FImageName;
  QString FMaskName;
  int FBackMode = 1;
  TColor FBackColor = clWhite;
  TColor FGradColor1 = clWhite;
  TColor FGradColor2 = 0x808080;
  int FGradDirect = 1;
  bool FGammaCorrect = false;
  TBackInfo FBackInfo;
  std::unique_ptr<Gdiplus::Brush> FBrush;
  std::unique_ptr<Gdiplus::SolidBrush> FMarginBrush;
  std::unique_ptr<Gdiplus::Image> FImage;
  std::unique_ptr<Gdiplus::Image> FTexture;
  float FTextureAngle = 0;
  int FLeft = 0;
  int FWidth = 0;
  int FTop = 0;
  int FHeight = 0;
  bool FRecalc = true;
};

// The drawing layer's gradient mode for a stored gradient direction: 0 vertical, 1 horizontal,
// 2 forward diagonal, 3 backward diagonal (other values horizontal).
Gdiplus::LinearGradientMode GradientModeOf(int gradDirect);
