/*
 * Paints the pieces of a laid-out equation with GDI+: strings, rules, hats or arcs, and square
 * brackets. Coordinates are worked out in double, as the symbol's point less the offset, and
 * narrowed to REAL only for the GDI+ call.
 */
#include "elements/EquaSymbol.h"

#include "common/PictureUtils.h"
#include "common/TextFont.h"
#include "platform/gdiplus/Gdiplus.h"

using namespace Gdiplus;

namespace {

REAL R(double value) { return REAL(value); }

}  // namespace

// ---- Text --------------------------------------------------------------------------------------------------

TEquaSymbolTexto::TEquaSymbolTexto(const QString& text, const TTextFont* font)
    : FText(text), FLength(int(text.size())), FFont(std::make_unique<TTextFont>(font)) {}

TEquaSymbolTexto::TEquaSymbolTexto(const QString& text, const QString& face)
    : FText(text), FLength(int(text.size())), FFont(std::make_unique<TTextFont>()) {
  FFont->SetFace(face);
}

TEquaSymbolTexto::~TEquaSymbolTexto() = default;

// Draw takes the text size from the font alone, so the font has to follow each change of the
// symbol's size.
void TEquaSymbolTexto::SetSize(double size) {
  TEquaSymbol::SetSize(size);
  FFont->SetSize(float(size));
}

void TEquaSymbolTexto::Draw(Graphics* g, double ox, double oy) {
  g->DrawString(FText, FLength, FFont->GetFont(), RectF(R(FX - ox), R(FY - oy), 0, 0), nullptr, FFont->GetBrush());
}

// ---- Line --------------------------------------------------------------------------------------------------

TEquaSymbolLinea::TEquaSymbolLinea(TColor color, double penWidth)
    : FColor(ColorToArgb(color, 255)), FPenWidth(penWidth) {}

void TEquaSymbolLinea::Draw(Graphics* g, double ox, double oy) {
  Pen pen{Color(FColor), R(FPenWidth)};
  g->DrawLine(&pen, R(FX - ox), R(FY - oy), R(FX - ox + FSize), R(FY - oy));
}

// ---- Hat and arc -------------------------------------------------------------------------------------------

TEquaSymbolCapote::TEquaSymbolCapote(int kind, TColor color, double height)
    : FKind(kind), FHeight(height), FColor(ColorToArgb(color, 255)) {}

void TEquaSymbolCapote::Draw(Graphics* g, double ox, double oy) {
  Pen pen{Color(FColor), 1.0f};
  const double x = FX - ox, y = FY - oy;
  if (FKind == 0) {
    g->DrawLine(&pen, R(x), R(y + FHeight), R(x + FSize / 2), R(y));
    g->DrawLine(&pen, R(x + FSize / 2), R(y), R(x + FSize), R(y + FHeight));
  } else {
    // The ellipse overhangs the width by 7% on both sides and is three marks high; 190 to 350
    // degrees is its upper part. With FSize 100 and FHeight 10 the box is 114 by 30 and starts 7
    // left of x.
    g->DrawArc(&pen, RectF(R(x - 0.07 * FSize), R(y), R(1.14 * FSize), R(3 * FHeight)), 190, 160);
  }
}

// ---- Brackets and bars -------------------------------------------------------------------------------------

TEquaSymbolMatriz::TEquaSymbolMatriz(int kind, TColor color) : FKind(kind), FColor(ColorToArgb(color, 255)) {}

void TEquaSymbolMatriz::Draw(Graphics* g, double ox, double oy) {
  const double c = FSize < 30 ? 1 : 2;
  Pen pen{Color(FColor), R(c)};
  // A right-hand sign is the left one mirrored about the vertical line through its point.
  const double side = FKind % 2 != 0 ? -1 : 1;
  const double x = FX - ox, y = FY - oy;
  // For a right bracket (kind 1) of size 40 with x = 100, c is 2 and side is -1, so the upright
  // stands at 98 and the serifs reach to 90.
  const double upright = x + side * c;
  if (FKind < 2) {
    const double serifEnd = x + side * 5 * c;
    // The inset of c at top and bottom keeps the pen's width within FSize.
    g->DrawLine(&pen, R(serifEnd), R(y + c), R(upright), R(y + c));
    g->DrawLine(&pen, R(upright), R(y + FSize - c), R(serifEnd), R(y + FSize - c));
  }
  g->DrawLine(&pen, R(upright), R(y + FSize - c), R(upright), R(y + c));
}
