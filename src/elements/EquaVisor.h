// The list of drawing symbols of one laid-out equation, which draws them in order.
//
// The visor's own font gives the colour of lines, marks and brackets; nothing changes it, so they are
// black whatever the colour of the equation's texts. The visor owns the symbols added to it.
#pragma once

#include "common/ListObject.h"

#include <memory>

class TEquaSymbol;
class TTextFont;

namespace Gdiplus {
class Graphics;
}

class TEquaVisor {
 public:
  TEquaVisor();
  ~TEquaVisor();
  TEquaVisor(const TEquaVisor&) = delete;
  TEquaVisor& operator=(const TEquaVisor&) = delete;

  // Frees every symbol.
  void Clear();
  // Appends the symbol and takes it over.
  void Add(std::unique_ptr<TEquaSymbol> symbol);
  // Draws every symbol in list order, moved by (-ox, -oy).
  void Draw(Gdiplus::Graphics* g, double ox, double oy);

  TTextFont* GetFont() const { return FFont.get(); }
  int Count() const { return FSymbols.Count(); }
  TEquaSymbol* Symbol(int index) const;

 private:
  std::unique_ptr<TTextFont> FFont;
  TListObject FSymbols{32};
};
