/*
 * Holds an equation's symbols in a general list and draws them in the order added. Add accepts
 * only TEquaSymbol, which is what makes the casts on reading valid.
 */
#include "elements/EquaVisor.h"

#include "common/TextFont.h"
#include "elements/EquaObjects.h"

TEquaVisor::TEquaVisor() : FFont(std::make_unique<TTextFont>()) {}

TEquaVisor::~TEquaVisor() { FSymbols.Clear(true); }

void TEquaVisor::Clear() { FSymbols.Clear(true); }

void TEquaVisor::Add(std::unique_ptr<TEquaSymbol> symbol) { FSymbols.Add(std::move(symbol)); }

void TEquaVisor::Draw(Gdiplus::Graphics* g, double ox, double oy) {
  if (g == nullptr) return;
  for (int i = 0; i < FSymbols.Count(); ++i) static_cast<TEquaSymbol*>(FSymbols.GetItem(i))->Draw(g, ox, oy);
}

TEquaSymbol* TEquaVisor::Symbol(int index) const { return static_cast<TEquaSymbol*>(FSymbols.GetItem(index)); }
