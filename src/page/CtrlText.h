// TCtrlText: a drawn control that shows one rich paragraph (paragraph markup) in its rectangle.
//
// The text wraps at the control's width and the control's height follows the text; with AutoSize the width
// shrinks to the widest line after wrapping. Text, alignment, line spacing and font live in the paragraph,
// which the control owns. The control never takes the mouse: clicks and hovers reach what lies below it.
#pragma once

#include "page/CtrlObject.h"
#include "page/Paragraph.h"

#include <memory>

class TTextFont;

class TCtrlText : public TCtrlObject {
 public:
  // 320 x 240, a paragraph with its own defaults (justified, default face and size).
  TCtrlText();
  ~TCtrlText() override;

  QString GetClassName() const override;
  // The control's keys, "Text", "HorzAlign", "RowPoints", "AutoSize", then the font as a "TTextFont" block.
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // "TTextFont" into the paragraph's font; an older "TFontObject" block through a class-library font.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;

  // Wraps at Width, takes the text's height and, with AutoSize, the widest line's width.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // The paragraph at (Left - originX, Top - originY); no border, no background.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool HitTest(int x, int y) const override { return false; }

  // Setters mark the control changed; the next paint lays it out again.
  void SetText(const QString& text);
  QString GetText() const { return FParagraph->GetText(); }
  // 0 left, 1 centre, 2 right, 3 justify.
  void SetHorzAlign(int align);
  int GetHorzAlign() const { return FParagraph->Alignment(); }
  void SetRowPoints(int rowPoints);
  int GetRowPoints() const { return FParagraph->RowPoints(); }
  void SetFont(const TTextFont* font);
  // The paragraph's font format, for direct changes (a changed font lays out again at the next paint).
  TFontFormat* GetFont() const { return FParagraph->Font(); }
  void SetAutoSize(bool value);
  bool GetAutoSize() const { return FAutoSize; }
  // The widest line of the last layout.
  int GetTextWidth() const { return FParagraph->TextWidth(); }
  void SetAntiAlias(bool on) { FParagraph->SetAntiAlias(on); }
  // Whether a line feed in the text ends the line (otherwise line feeds are ignored).
  void SetLineBreaks(bool on) { FParagraph->LineFeedBreaks = on; }
  TParagraph* Paragraph() const { return FParagraph.get(); }

 private:
  std::unique_ptr<TParagraph> FParagraph;
  bool FAutoSize = false;
};
