// The label: a text in a font, aligned horizontally and vertically in its rectangle, optionally on a
// filled background, clipped, on one line or sized to the text. It never takes the mouse.
#pragma once

#include "page/CtrlObject.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Gdiplus {
class StringFormat;
}
class TTextFont;

class TCtrlLabel : public TCtrlObject {
 public:
  // The font starts as the default face and size of the settings.
  TCtrlLabel();
  ~TCtrlLabel() override;

  QString GetClassName() const override;
  // After the base keys: "Text", "VertAlign", "HorzAlign", the five flags, then "Font" (always "1"). The
  // font itself is read from a nested font block but never written: stored books rely on that.
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TFontObject" child block gives the font its face, colour, size and style.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The format's flags and alignment; with AutoSize, the size of the text (the border counted once).
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // Never: clicks reach what lies below.
  bool HitTest(int x, int y) const override;

  // Only the text without its trailing line breaks is drawn and measured.
  void SetText(const QString& text);
  void SetFont(const TTextFont* font);
  // 0 top (left), 1 centre, 2 bottom (right).
  void SetVertAlign(int32_t value);
  void SetHorzAlign(int32_t value);
  void SetTransparent(bool value) { FTransparent = value; }
  void SetClipRect(bool value);
  void SetAutoSize(bool value);
  void SetSingleLine(bool value);
  void SetAntiAlias(bool value);

  const QString& Text() const { return FText; }
  int32_t TextLength() const { return FTextLength; }
  TTextFont* Font() const { return FFont.get(); }
  int32_t VertAlign() const { return FVertAlign; }
  int32_t HorzAlign() const { return FHorzAlign; }
  bool Transparent() const { return FTransparent; }
  bool ClipRect() const { return FClipRect; }
  bool AutoSize() const { return FAutoSize; }
  bool SingleLine() const { return FSingleLine; }
  bool AntiAlias() const { return FAntiAlias; }
  Gdiplus::StringFormat* Format() const { return FFormat.get(); }

 private:
  std::unique_ptr<Gdiplus::StringFormat> FFormat;
  int32_t FTextLength = 0;
  QString FText;
  std::unique_ptr<TTextFont> FFont;
  int32_t FVertAlign = 0;
  int32_t FHorzAlign = 0;
  bool FTransparent = true;
  bool FClipRect = true;
  bool FAutoSize = false;
  bool FSingleLine = false;
  bool FAntiAlias = true;
};
