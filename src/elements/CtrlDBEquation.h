// The equation element (type 22): a formula kept as equation markup (EquaParser.h), laid out into a
// list of drawing symbols (EquaVisor.h) and painted from it. The element takes the size of its formula
// at every layout; a faulty markup shows its message and leaves the drawing empty at the last size.
// Clicks call a page or an element like every link element.
//
// Coordinates are page units (unzoomed pixels); the formula's top-left corner is the element's.
#pragma once

#include "elements/CtrlDBLink.h"

#include <QString>

#include <memory>

class TEquaParser;
class TEquaVisor;
class TTextFont;

class TCtrlDBEquation : public TCtrlDBLinkObj {
 public:
  TCtrlDBEquation();
  ~TCtrlDBEquation() override;

  QString GetClassName() const override;
  // The base keys, "Text", then the font as a "TTextFont" block.
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // A "TTextFont" block becomes the font; other blocks are skipped.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  // The element's options first (they say how the property block is encoded), then the property block,
  // then the element row.
  void LoadElement(TIBSQL& query) override;
  // Reads the formula (a markup error is shown once the paint is over) and takes its size.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;

  // The markup; characters the ANSI code page cannot hold do not survive Set.
  QString GetText() const;
  void SetText(const QString& text);
  // The parser's font (not a copy); SetFont copies the settings.
  TTextFont* GetFont() const;
  void SetFont(const TTextFont* font);

  TEquaParser* GetParser() const { return FParser.get(); }
  TEquaVisor* GetVisor() const { return FVisor.get(); }

 private:
  std::unique_ptr<TEquaVisor> FVisor;
  std::unique_ptr<TEquaParser> FParser;
};
