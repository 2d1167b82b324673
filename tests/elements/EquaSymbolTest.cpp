// The drawing symbols of equations, drawn into small bitmaps: bracket strokes, the hat, texts at their
// size value, and the visor's offset.
#include "elements/EquaSymbol.h"

#include "common/TextFont.h"
#include "elements/EquaVisor.h"
#include "platform/gdiplus/Gdiplus.h"

#include "../platform/gdiplus/PixelCheck.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Gdiplus;

struct TCanvas {
  TCanvas(int w, int h) : bmp(w, h, PixelFormat24bppRGB), g(&bmp) { g.Clear(Color(255, 255, 255)); }
  bool Dark(int x, int y) { return pixelcheck::At(bmp, x, y).GetR() < 128; }
  // How many dark pixels follow one another in the row from the column on.
  int RunRight(int x, int y) {
    int n = 0;
    while (x + n < int(bmp.GetWidth()) && Dark(x + n, y)) ++n;
    return n;
  }
  Bitmap bmp;
  Graphics g;
};

// A left bracket at (5, 5): from a height of 30 its strokes are two units wide and its serifs 8 long.
TEST(EquaSymbols, BracketsDoubleTheirStrokesFrom30Up) {
  struct {
    double height;
    int pen;
  } const cases[] = {{29, 1}, {30, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    TCanvas canvas(30, 45);
    TEquaSymbolMatriz bracket(0, clBlack);
    bracket.SetPosition(5, 5);
    bracket.SetSize(c.height);
    bracket.Draw(&canvas.g, 0, 0);
    // The upright stands at x + pen, as wide as the pen.
    const int middle = 5 + int(c.height / 2);
    EXPECT_FALSE(canvas.Dark(5, middle));
    EXPECT_EQ(canvas.RunRight(6, middle), c.pen);
    // The top serif runs from the upright 4 pens to the right.
    EXPECT_EQ(canvas.RunRight(5 + c.pen, 5 + c.pen - (c.pen == 2 ? 1 : 0)), 4 * c.pen);
    // The bottom serif is as long, on the bracket's last rows.
    EXPECT_TRUE(canvas.Dark(5 + 4 * c.pen, 5 + int(c.height) - c.pen));
    EXPECT_FALSE(canvas.Dark(5 + 5 * c.pen + 1, 5 + int(c.height) - c.pen));
  }

  // A right bar stands left of its point and has no serifs.
  TCanvas canvas(30, 45);
  TEquaSymbolMatriz bar(3, clBlack);
  bar.SetPosition(20, 5);
  bar.SetSize(29);
  bar.Draw(&canvas.g, 0, 0);
  EXPECT_TRUE(canvas.Dark(19, 20));
  EXPECT_FALSE(canvas.Dark(20, 20));
  EXPECT_FALSE(canvas.Dark(16, 6));
}

TEST(EquaSymbols, AHatRisesFromItsBottomCornersToItsMiddle) {
  TCanvas canvas(50, 20);
  TEquaSymbolCapote hat(0, clBlack, 7);
  hat.SetPosition(5, 5);
  hat.SetSize(40);
  hat.Draw(&canvas.g, 0, 0);
  EXPECT_TRUE(canvas.Dark(5, 12));   // (x, y + 7)
  EXPECT_TRUE(canvas.Dark(25, 5));   // (x + 20, y)
  EXPECT_TRUE(canvas.Dark(44, 11));  // towards (x + 40, y + 7)
  EXPECT_TRUE(canvas.Dark(15, 8) || canvas.Dark(15, 9));  // half-way up the left stroke
  EXPECT_FALSE(canvas.Dark(25, 12));  // no base
  EXPECT_FALSE(canvas.Dark(25, 8));
  EXPECT_FALSE(canvas.Dark(5, 5));
}

// A text symbol draws in a font of its size value, whatever font it was made with, and moves by the
// visor's offset.
TEST(EquaSymbols, ATextDrawsAtItsSizeValue) {
  TTextFont big(QStringLiteral("Arial"), 30);
  auto symbol = std::make_unique<TEquaSymbolTexto>(QStringLiteral("Ax"), &big);
  symbol->SetPosition(12, 7);
  symbol->SetSize(12.5);
  EXPECT_FLOAT_EQ(symbol->GetFont()->GetSize(), 12.5f);
  TEquaVisor visor;
  visor.Add(std::move(symbol));
  TCanvas drawn(60, 40), expected(60, 40);
  visor.Draw(&drawn.g, 10, 5);

  TTextFont reference(QStringLiteral("Arial"), 10);
  reference.SetSize(12.5f);
  expected.g.DrawString(QStringLiteral("Ax"), 2, reference.GetFont(), RectF(2, 2, 0, 0), nullptr,
                        reference.GetBrush());
  int ink = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      ASSERT_EQ(pixelcheck::At(drawn.bmp, x, y).GetValue(), pixelcheck::At(expected.bmp, x, y).GetValue())
          << x << "," << y;
      ink += drawn.Dark(x, y);
    }
  }
  EXPECT_GT(ink, 20);

  visor.Clear();
  EXPECT_EQ(visor.Count(), 0);
  TCanvas empty(20, 20);
  visor.Draw(&empty.g, 0, 0);
  visor.Clear();
  EXPECT_FALSE(empty.Dark(10, 10));
}

}  // namespace
