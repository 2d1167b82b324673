// The drawn panel's own part: a rectangle with a border and a fill (the control's background colour, a
// two-colour gradient, nothing, or a picture) and an optional word-wrapped caption in a class-library
// font. Windows use panels for tool and picture panels (a picture panel takes its picture's size).
//
// TPanelBody holds the panel's settings, stored keys, layout rule and painting; the drawn control
// TCtrlPanel owns one and forwards its Paint, UpdateLayout, Resize, WriteProperties, ReadProperty and
// ReadChild to it, giving it the control's BrdSize, Background, position and size.
//
// Coordinates are those of the graphics painted into (page or client units).
#pragma once

#include "common/ListObject.h"
#include "page/CtrlObject.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Graphics.h"

#include <QString>

#include <memory>

class TFileList;

// Draws word-wrapped text with a class-library font into the rectangle (left, top, right, bottom):
// horzAlign 0 left, 1 centred, other right; vertAlign 0 top, 1 centred (odd free space rounds towards
// the top), 2 bottom. The text's height is limited to the rectangle's; trailing line breaks are not
// drawn or measured.
void DrawCaptionBox(Gdiplus::Graphics* g, const QString& text, int horzAlign, const TFont& font, int vertAlign,
                    TRect rect);

class TPanelBody {
 public:
  // The control pass the panel paints in.
  static constexpr int kPanelLayer = 2;
  // What a panel control starts with.
  static constexpr int kDefaultBrdSize = 2;
  static constexpr TColor kDefaultBackground = clWindow;
  static constexpr int kDefaultWidth = 120;
  static constexpr int kDefaultHeight = 80;

  TPanelBody();
  ~TPanelBody();
  TPanelBody(const TPanelBody&) = delete;
  TPanelBody& operator=(const TPanelBody&) = delete;

  // The panel's keys after the control's own, and the font as a "TFontObject" child named "Font".
  void WriteProperties(TProjectStream* writer);
  // One of the panel's keys (exact letter case); false for others. changed is set for the keys whose
  // setters ask the control for a new layout.
  bool ReadProperty(const QString& key, const QString& value, bool* layoutChanged);
  // A "TFontObject" child (any name) into the caption font; false for other children.
  bool ReadChild(TStream* stream, const QString& className, const QString& name);

  // Border and fill of the rectangle.
  void PaintBody(Gdiplus::Graphics* g, const Gdiplus::RectF& rect, int brdSize, TColor background);
  // The control's paint: body and caption of (left, top, width, height), only in the panel's pass.
  void Paint(Gdiplus::Graphics* g, int left, int top, int width, int height, int layer, int brdSize,
             TColor background);
  // The control's size after a layout: a picture panel takes its picture's size plus the border; no
  // side is below twice the border.
  void Layout(int brdSize, int& width, int& height) const;
  // A picture panel keeps its picture's size and ignores Resize.
  bool KeepsPictureSize() const { return FFillMode == 3 && !FStretch; }

  // The named picture of the package, or none; ImageName stays as it is.
  void LoadImage(TFileList* package, const QString& name);
  void SetPicture(std::unique_ptr<Gdiplus::Image> picture) { FPicture = std::move(picture); }
  Gdiplus::Image* GetPicture() const { return FPicture.get(); }

  int FillMode() const { return FFillMode; }
  void SetFillMode(int mode) { FFillMode = mode; }
  int ShadowSize() const { return FShadowSize; }
  void SetShadowSize(int size) { FShadowSize = size; }
  TColor BorderColor() const { return FBorderColor; }
  void SetBorderColor(TColor color) { FBorderColor = color; }
  TColor ShadowColor() const { return FShadowColor; }
  void SetShadowColor(TColor color) { FShadowColor = color; }
  TColor GradColor1() const { return FGradColor1; }
  void SetGradColor1(TColor color) { FGradColor1 = color; }
  TColor GradColor2() const { return FGradColor2; }
  void SetGradColor2(TColor color) { FGradColor2 = color; }
  int GradDirect() const { return FGradDirect; }
  void SetGradDirect(int direct) { FGradDirect = direct; }
  // These four change the layout: the control sets its changed flag after them.
  int VertAlign() const { return FVertAlign; }
  void SetVertAlign(int align) { FVertAlign = align; }
  int HorzAlign() const { return FHorzAlign; }
  void SetHorzAlign(int align) { FHorzAlign = align; }
  bool Stretch() const { return FStretch; }
  void SetStretch(bool on) { FStretch = on; }
  const QString& Caption() const { return FCaption; }
  void SetCaption(const QString& caption) { FCaption = caption; }
  const QString& ImageName() const { return FImageName; }
  void SetImageName(const QString& name) { FImageName = name; }
  TFont& Font() { return FFont; }

 private:
  std::unique_ptr<Gdiplus::Image> FPicture;
  int FFillMode = 0;
  int FShadowSize = 4;
  TColor FBorderColor = clBlack;
  TColor FShadowColor = 0x808080;
  TColor FGradColor1 = clWhite;
  TColor FGradColor2 = clBtnFace;
  int FGradDirect = 0;
  int FVertAlign = 0;
  int FHorzAlign = 0;
  bool FStretch = false;
  TFont FFont;
  QString FImageName;
  QString FCaption;
};

// The drawn panel control "TCtrlPanel": its panel body painted in the middle pass, laid out to its
// picture when it is a picture panel, stored as the control's keys followed by the panel's.
class TCtrlPanel : public TCtrlObject {
 public:
  TCtrlPanel();
  ~TCtrlPanel() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  void Resize(int width, int height) override;

  TPanelBody& Body() { return FBody; }
  void LoadImage(TFileList* package, const QString& name) { FBody.LoadImage(package, name); }
  void SetFillMode(int mode) { FBody.SetFillMode(mode); }
  void SetShadowSize(int size) { FBody.SetShadowSize(size); }
  void SetBorderColor(TColor color) { FBody.SetBorderColor(color); }
  void SetShadowColor(TColor color) { FBody.SetShadowColor(color); }
  void SetGradColor1(TColor color) { FBody.SetGradColor1(color); }
  void SetGradColor2(TColor color) { FBody.SetGradColor2(color); }
  void SetGradDirect(int direct) { FBody.SetGradDirect(direct); }
  // These four ask for a new layout before the next paint.
  void SetVertAlign(int align);
  void SetHorzAlign(int align);
  void SetStretch(bool on);
  void SetCaption(const QString& caption);

 private:
  TPanelBody FBody;
};
