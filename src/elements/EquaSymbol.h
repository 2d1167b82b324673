// The drawing symbols of a laid-out equation: a text in a font, a horizontal line, a hat or arc mark, and
// the square brackets and bars. Each draws itself at its point moved by the offset it is given.
//
// Colours arrive as class-library colours and are kept as opaque ARGB. Each symbol owns its font copy.
#pragma once

#include "elements/EquaObjects.h"
#include "platform/gdiplus/GdiplusTypes.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <memory>

class TTextFont;

// A text; its size value is its font's size.
class TEquaSymbolTexto : public TEquaSymbol {
 public:
  // Copies the font.
  TEquaSymbolTexto(const QString& text, const TTextFont* font);
  // A fresh font with its default values and the face.
  TEquaSymbolTexto(const QString& text, const QString& face);
  ~TEquaSymbolTexto() override;
  // Also sets the font's size.
  void SetSize(double size) override;
  void Draw(Gdiplus::Graphics* g, double ox, double oy) override;

  const QString& GetText() const { return FText; }
  TTextFont* GetFont() const { return FFont.get(); }

 private:
  QString FText;
  int FLength;
  std::unique_ptr<TTextFont> FFont;
};

// A horizontal line from the point to the right; its size value is its length.
class TEquaSymbolLinea : public TEquaSymbol {
 public:
  TEquaSymbolLinea(TColor color, double penWidth);
  void Draw(Gdiplus::Graphics* g, double ox, double oy) override;

  Gdiplus::ARGB GetColor() const { return FColor; }
  double GetPenWidth() const { return FPenWidth; }

 private:
  Gdiplus::ARGB FColor;
  double FPenWidth;
};

// A mark above an element, of height h: kind 0 a hat (two strokes up to the middle), any other kind an
// arc (the upper part of an ellipse). Its size value is its width.
class TEquaSymbolCapote : public TEquaSymbol {
 public:
  TEquaSymbolCapote(int kind, TColor color, double height);
  void Draw(Gdiplus::Graphics* g, double ox, double oy) override;

  double GetKind() const { return FKind; }
  double GetHeight() const { return FHeight; }
  Gdiplus::ARGB GetColor() const { return FColor; }

 private:
  double FKind;
  double FHeight;
  Gdiplus::ARGB FColor;
};

// A square bracket or bar: kind 0 left bracket, 1 right bracket, 2 left bar, 3 right bar. A right-hand
// sign stands to the left of its point. Its size value is its height; from 30 up its strokes are doubled.
class TEquaSymbolMatriz : public TEquaSymbol {
 public:
  TEquaSymbolMatriz(int kind, TColor color);
  void Draw(Gdiplus::Graphics* g, double ox, double oy) override;

  int GetKind() const { return FKind; }
  Gdiplus::ARGB GetColor() const { return FColor; }

 private:
  int FKind;
  Gdiplus::ARGB FColor;
};
