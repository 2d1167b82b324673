// The paragraph drawn with the real drawing layer and fonts: the pixels must stand where the layout put
// the lines and nodes.
#include "page/Paragraph.h"

#include "page/CtrlCommon.h"

#include "platform/gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Gdiplus::Color;

class ParagraphPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    PageSettings() = TPageSettings();
    ParagraphPictures() = TParaPictures();
    // A green 8 x 8 bullet as bullet picture 3.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) Bullet.SetPixel(x, y, Color(0xFF00C000));
    ParagraphPictures().Tabs[3] = TParaPicture{&Bullet, 8, 8};
    Gdiplus::Graphics g(&Image);
    g.Clear(Color(0xFFFFFFFF));
  }
  void TearDown() override {
    ParagraphPictures() = TParaPictures();
    FreeControlResources();
  }

  Color Pixel(int x, int y) const {
    Color c;
    Image.GetPixel(x, y, &c);
    return c;
  }
  static bool IsInk(Color c) { return c.GetR() < 160 || c.GetG() < 160 || c.GetB() < 160; }
  static bool IsRed(Color c) { return c.GetR() > 150 && c.GetG() < 110 && c.GetB() < 110; }
  static bool IsGreen(Color c) { return c.GetG() > 150 && c.GetR() < 80 && c.GetB() < 80; }
  int Count(int left, int top, int right, int bottom, const std::function<bool(Color)>& test) const {
    int n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, int(Image.GetHeight())); ++y)
      for (int x = std::max(left, 0); x < std::min(right, int(Image.GetWidth())); ++x) n += test(Pixel(x, y));
    return n;
  }
  static TParaText* Find(const TParagraph& p, const QString& text) {
    for (const auto& line : p.Lines())
      for (int i = 0; i < line->NodeCount(); ++i)
        if (auto* t = dynamic_cast<TParaText*>(line->Node(i)); t && t->Text().trimmed() == text) return t;
    return nullptr;
  }

  Gdiplus::Bitmap Bullet{8, 8, Gdiplus::PixelFormat32bppARGB};
  Gdiplus::Bitmap Image{340, 200, Gdiplus::PixelFormat32bppARGB};
};

TEST_F(ParagraphPaint, BoldColourBulletSymbolAndJustificationLandWhereTheLayoutPutsThem) {
  TParagraph p;
  TTextFont font(QStringLiteral("Arial"), 12);
  p.SetFont(&font);
  p.SetWidth(300);
  p.SetAlignment(3);
  p.SetText(QStringLiteral("<T 3>List item: <B>mmmm<b> mmmm <C FF0000>red<c> and <G alfa> beside words that run "
                           "on to a second line, justified to the width"));
  const int left = 20, top = 10;
  {
    Gdiplus::Graphics g(&Image);
    p.Draw(&g, float(left), float(top));
  }
  ASSERT_GE(p.Lines().size(), 3u);

  // Every pixel of ink lies inside the band of a line.
  for (int y = 0; y < int(Image.GetHeight()); ++y) {
    const int ink = Count(0, y, int(Image.GetWidth()), y + 1, IsInk);
    if (ink == 0) continue;
    bool inBand = false;
    for (const auto& line : p.Lines())
      inBand |= y >= top + int(line->Top) && y <= top + int(line->Top + line->Height);
    EXPECT_TRUE(inBand) << "ink in row " << y;
  }
  // Lines follow each other at their height plus one row point.
  for (size_t i = 1; i < p.Lines().size(); ++i)
    EXPECT_FLOAT_EQ(p.Lines()[i]->Top, p.Lines()[i - 1]->Top + p.Lines()[i - 1]->Height + 1);

  // The bullet ends 5 pixels before the first tab stop (24), centred in the first line.
  const int bulletTop = top + int((p.Lines()[0]->Height - 8) / 2);
  EXPECT_TRUE(IsGreen(Pixel(left + 24 - 5 - 8, bulletTop + 4)));
  EXPECT_TRUE(IsGreen(Pixel(left + 24 - 5 - 1, bulletTop + 4)));
  EXPECT_FALSE(IsGreen(Pixel(left + 24 - 5, bulletTop + 4)));
  EXPECT_FALSE(IsGreen(Pixel(left + 24 - 5 - 9, bulletTop + 4)));

  // The red word is red and nothing else is.
  TParaText* red = Find(p, QStringLiteral("red"));
  ASSERT_NE(red, nullptr);
  const int rl = int(red->DrawnX()), rt = int(red->DrawnY());
  const int rr = int(red->DrawnX() + red->GetWidth()), rb = int(red->DrawnY() + red->Height());
  EXPECT_GT(Count(rl, rt, rr, rb, IsRed), 10);
  EXPECT_EQ(Count(0, 0, rl, int(Image.GetHeight()), IsRed), 0);
  EXPECT_EQ(Count(rr + 1, 0, int(Image.GetWidth()), int(Image.GetHeight()), IsRed), 0);

  // The bold "mmmm" carries clearly more ink than the plain one.
  TParaText* bold = Find(p, QStringLiteral("mmmm"));
  ASSERT_NE(bold, nullptr);
  ASSERT_TRUE(bold->Format()->GetBold());
  TParaText* plain = nullptr;
  for (TParaNode* n = bold->Next(); n && !plain; n = n->Next())
    if (auto* t = dynamic_cast<TParaText*>(n); t && t->Text().trimmed() == u"mmmm") plain = t;
  ASSERT_NE(plain, nullptr);
  auto inkOf = [&](TParaText* t) {
    return Count(int(t->DrawnX()), int(t->DrawnY()), int(t->DrawnX() + t->GetWidth()),
                 int(t->DrawnY() + t->Height()), IsInk);
  };
  EXPECT_GT(inkOf(bold), inkOf(plain) * 5 / 4);

  // The symbol is drawn in its box, from the Symbol face.
  TParaSymbol* symbol = nullptr;
  for (int i = 0; i < p.Lines()[0]->NodeCount() && !symbol; ++i)
    symbol = dynamic_cast<TParaSymbol*>(p.Lines()[0]->Node(i));
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol->Format()->GetFace(), QStringLiteral("Symbol"));
  EXPECT_GT(Count(int(symbol->DrawnX()), int(symbol->DrawnY()), int(symbol->DrawnX() + symbol->GetWidth()) + 1,
                  int(symbol->DrawnY() + symbol->Height()), IsInk),
            5);

  // The soft-broken first line reaches the wrap width; the last line (natural spaces) ends short of it.
  auto rightmostInk = [&](const TParaLine& line) {
    for (int x = int(Image.GetWidth()) - 1; x >= 0; --x)
      if (Count(x, top + int(line.Top), x + 1, top + int(line.Top + line.Height), IsInk) > 0) return x;
    return -1;
  };
  EXPECT_NEAR(rightmostInk(*p.Lines()[0]), left + 300, 3);
  EXPECT_NEAR(rightmostInk(*p.Lines()[1]), left + 300, 3);
  EXPECT_LT(rightmostInk(*p.Lines().back()), left + 290);
  EXPECT_EQ(p.TextWidth(), 300);
}

// In both reading directions each text node is drawn inside the rectangle the layout gave it, so that its
// pixels stand where its hit rectangle is: a right-aligned right-to-left line ends at the wrap width. (The
// drawing layer takes a right-to-left string's origin as its right end; drawn from the node's left edge,
// the line once stood its own width further left, mostly off the page.)
TEST_F(ParagraphPaint, TextNodesAreDrawnInsideTheirArrangedRectanglesInBothDirections) {
  const int left = 20, top = 10;
  for (int direction : {0, 1}) {
    SCOPED_TRACE(direction);
    PageSettings().DefBiDiMode = direction;
    {
      Gdiplus::Graphics g(&Image);
      g.Clear(Color(0xFFFFFFFF));
    }
    TParagraph p;
    TTextFont font(QStringLiteral("Arial"), 14);
    p.SetFont(&font);
    p.SetWidth(300);
    p.SetText(QStringLiteral("<A r><L 5>\u05E9\u05DC\u05D5\u05DD<l> \u05E2\u05D5\u05DC\u05DD <B>mm<b>"));
    {
      Gdiplus::Graphics g(&Image);
      p.Draw(&g, float(left), float(top));
    }
    ASSERT_EQ(p.Lines().size(), 1u);
    const TParaLine& line = *p.Lines()[0];
    const int bandTop = top + int(line.Top), bandBottom = top + int(line.Top + line.Height) + 1;
    int inkLeft = -1, inkRight = -1;
    for (int x = 0; x < int(Image.GetWidth()); ++x)
      if (Count(x, bandTop, x + 1, bandBottom, IsInk) > 0) {
        if (inkLeft < 0) inkLeft = x;
        inkRight = x;
      }
    ASSERT_GE(inkLeft, 0);
    EXPECT_NEAR(inkRight, left + 300, 3);  // right aligned: the line ends at the wrap width
    int nodes = 0, links = 0;
    for (int i = 0; i < line.NodeCount(); ++i) {
      auto* text = dynamic_cast<TParaText*>(line.Node(i));
      if (text == nullptr) continue;
      ++nodes;
      const int l = int(text->DrawnX()), r = int(text->DrawnX() + text->GetWidth());
      const int t = int(text->DrawnY()), b = int(text->DrawnY() + text->Height());
      const int inside = Count(l, t, r + 2, b + 1, IsInk);
      EXPECT_GT(inside, 20) << text->Text().toStdString();
      // A link's pixels are found by its hit rectangle.
      if (dynamic_cast<TParaLinkTxt*>(text)) {
        ++links;
        EXPECT_EQ(p.NodeAt(float(l + r) / 2, float(t + b) / 2), text);
      }
      EXPECT_GE(text->DrawnX(), float(inkLeft) - 2);
    }
    EXPECT_GE(nodes, 3);
    EXPECT_EQ(links, 1);
    // Nothing is drawn left of the line's first node.
    EXPECT_EQ(Count(0, bandTop, inkLeft - 1, bandBottom, IsInk), 0);
  }
}

TEST_F(ParagraphPaint, MeasureLaysOutWithoutDrawing) {
  TParagraph p;
  p.SetWidth(120);
  p.SetAlignment(0);
  p.SetText(QStringLiteral("several words that need more than one line"));
  p.Measure();
  EXPECT_FALSE(p.NeedsLayout());
  EXPECT_GT(p.Lines().size(), 1u);
  EXPECT_GT(p.Height(), 20);
  EXPECT_LE(p.TextWidth(), 121);
}

TEST_F(ParagraphPaint, SpaceWidthIsMeasuredAgainAfterTheFontChanges) {
  TFontFormat format;
  format.SetSize(10);
  Gdiplus::Graphics g(&Image);
  const float small = format.GetSpaceWidth(&g);
  EXPECT_GT(small, 0.0f);
  format.SetSize(20);  // drops the font and its metrics
  const float large = format.GetSpaceWidth(&g);
  EXPECT_GT(large, small * 1.5f);
  EXPECT_GT(format.GetAscent(), 0.0f);
  EXPECT_GT(format.GetDescent(), 0.0f);
  EXPECT_GT(format.GetAscent(), format.GetDescent());
}

TEST_F(ParagraphPaint, OutlinedButtonFollowsItsStateAndAntiAliasIsRestored) {
  TParagraph p;
  p.SetAlignment(0);
  p.SetWidth(200);
  p.SetAntiAlias(true);
  p.SetText(QStringLiteral("<E 1>"));
  Gdiplus::Graphics g(&Image);
  g.SetTextRenderingHint(Gdiplus::TextRenderingHintSingleBitPerPixel);
  auto edge = [&] {
    g.Clear(Color(0xFFFFFFFF));
    p.Draw(&g, 10, 10);
    return std::pair{Pixel(10, 10), Pixel(11, 10)};
  };
  // Grey at rest: a solid 10 x 10 outline whose corner sits at the drawing origin.
  auto [corner, next] = edge();
  EXPECT_EQ(corner.GetValue(), 0xFF808080u);
  EXPECT_EQ(next.GetValue(), 0xFF808080u);
  EXPECT_EQ(Pixel(15, 15).GetValue(), 0xFFFFFFFFu);
  EXPECT_EQ(g.GetTextRenderingHint(), Gdiplus::TextRenderingHintSingleBitPerPixel);
  auto* button = dynamic_cast<TParaButton*>(p.NodeAt(12, 12));
  ASSERT_NE(button, nullptr);
  // Pressed: black; hot: dotted black, so the top edge alternates.
  button->MouseState(pePress);
  EXPECT_EQ(edge().first.GetValue(), 0xFF000000u);
  button->MouseState(peHover);
  edge();
  int black = 0, white = 0;
  for (int x = 10; x < 20; ++x) (Pixel(x, 10).GetValue() == 0xFF000000u ? black : white) += 1;
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
}

// A run that never breaks (a huge wrap width) is measured after every character; only short texts may
// stay in the measurement cache, or its keys would hold every prefix (quadratic memory).
TEST_F(ParagraphPaint, UnbrokenLongRunKeepsTheMeasurementCacheSmall) {
  TTextFont font(QStringLiteral("Arial"), 10);
  TParagraph p;
  p.SetFont(&font);
  p.SetWidth(2000000000);
  p.SetText(QString(3000, u'a'));
  Gdiplus::Graphics g(&Image);
  TGdiParaMeasurer measurer(&g);
  TParaDrawList list;
  p.Draw(measurer, list, 0, 0);
  ASSERT_EQ(p.Lines().size(), 1u);
  EXPECT_GT(p.TextWidth(), 3000);  // the whole run sits on one line
  EXPECT_LE(measurer.CachedTextLength(),
            size_t(TGdiParaMeasurer::kMaxCachedTextLength * (TGdiParaMeasurer::kMaxCachedTextLength + 1) / 2));
}

// The drawing layer's measurer with nothing measured ahead: every run is measured alone.
class TMeasureAloneMeasurer : public TGdiParaMeasurer {
 public:
  using TGdiParaMeasurer::TGdiParaMeasurer;
  void MeasureAhead(const QString&, TFontFormat*) override {}
};

// The drawing layer's measurer that keeps no glyphs: the reader measures the run after every character
// it adds instead of following the glyphs it was measured with.
class TPerCharacterMeasurer : public TGdiParaMeasurer {
 public:
  using TGdiParaMeasurer::TGdiParaMeasurer;
  TParaGlyphs GlyphsOf(const QString&, TFontFormat*) override { return {}; }
};

// Measuring ahead, and following the glyphs of the ahead text from one character to the next, change
// nothing the layout gives: lines, node positions and sizes, texts and fonts are those of measuring the
// run after every character and of measuring every run alone, for runs with kerned pairs, trailing
// spaces, accents, symbols, font and size changes, index modes, links and tips, ligatures, soft hyphens,
// tabs, right-to-left text, a wrap width changed inside a word, long words broken at the width, and the
// alignments that keep spaces in or out of runs.
TEST_F(ParagraphPaint, MeasuringAheadLaysOutAsMeasuringEveryRunAlone) {
  const QString markups[] = {
      QStringLiteral("<T 3>AVATAR WAVE To Yo LT <B>Tw AV<b> <I>Wa Ty<i> dominó canción  pingüino ÁÉÍÓÚ ñandú. "
                     "<C 2040C0>3,14 (x+y)=z!<c> <L 12>un enlace que sigue<l> y <M tip>una ayuda<m> <G alfa> "
                     "<G sumatorio><G raiz> otra línea"),
      QStringLiteral("<F \"Times New Roman\">Serif <S 14>grande<s> y H<X>2<x>O, x<Y>n<y> en el índice "
                     "<F \"Courier New\">mono   espacio<f> fin"),
      QStringLiteral("supercalifragilisticoespialidosoquenoquepaenningunalinea y mas palabras aqui "
                     "<U>subrayado<u> y <<menor>> <E 1 2 3> tras botón"),
      QString::fromUtf8("cafe\u0301 con acento combinado, ab שלום cd y árabe سلام otra vez"),
      QString::fromUtf8("office affluent waffle fjord \uFB01nal difficult ffi ffl shuffling offload fifty"),
      QString::fromUtf8("Silben\u00ADtren\u00ADnung und Donau\u00ADdampf\u00ADschiff\u00ADfahrt "
                        "in\u00ADter\u00ADes\u00ADsant"),
      QStringLiteral("col\tuno\tdos <T 1>item uno largo que sigue y sigue<J>sangria de lista aaa bbb ccc "
                     "ddd eee"),
      QStringLiteral("abcdefghijklmnop<Z 60>qrstuvwxyz abcdefghij <A C>klmnopqrstuvwxyz a<K 30>bcdefghijkl"),
      QStringLiteral("aaaa aaaa aaaa aaab aaaa baaa abab abab ab ab ab abababababababababababababab"),
      QStringLiteral("<B>negrita<b>normal<I>cursiva<i>mas<S 7>chica<s><S 19>grande<s> <F \"Courier New\">"
                     "monoespaciadolarguisimo<f>fin"),
  };
  for (const QString& markup : markups) {
    for (const int alignment : {3, 0, 1}) {
      for (const int width : {37, 90, 173, 320}) {
        SCOPED_TRACE(QStringLiteral("%1 @%2 a%3").arg(markup.left(20)).arg(width).arg(alignment).toStdString());
        TTextFont font(QStringLiteral("Arial"), 10);
        TParagraph fast, perCharacter, alone;
        for (TParagraph* p : {&fast, &perCharacter, &alone}) {
          p->SetFont(&font);
          p->SetWidth(width);
          p->SetAlignment(alignment);
          p->SetText(markup);
        }
        Gdiplus::Graphics g(&Image);
        TGdiParaMeasurer fastMeasurer(&g);
        TPerCharacterMeasurer perCharacterMeasurer(&g);
        TMeasureAloneMeasurer aloneMeasurer(&g);
        TParaDrawList fastList, perCharacterList, aloneList;
        fast.Draw(fastMeasurer, fastList, 5, 7);
        perCharacter.Draw(perCharacterMeasurer, perCharacterList, 5, 7);
        alone.Draw(aloneMeasurer, aloneList, 5, 7);
        for (const TParagraph* other : {&perCharacter, &alone}) {
          ASSERT_EQ(fast.Lines().size(), other->Lines().size());
          for (size_t l = 0; l < fast.Lines().size(); ++l) {
            SCOPED_TRACE(l);
            EXPECT_EQ(fast.Lines()[l]->SourceStart, other->Lines()[l]->SourceStart);
            EXPECT_EQ(fast.Lines()[l]->WrapWidth, other->Lines()[l]->WrapWidth);
            EXPECT_EQ(fast.Lines()[l]->FirstHalfLeading, other->Lines()[l]->FirstHalfLeading);
          }
        }
        ASSERT_EQ(fastList.Ops.size(), perCharacterList.Ops.size());
        for (size_t i = 0; i < fastList.Ops.size(); ++i) {
          EXPECT_EQ(fastList.Ops[i].Text, perCharacterList.Ops[i].Text);
          EXPECT_EQ(fastList.Ops[i].X, perCharacterList.Ops[i].X);
          EXPECT_EQ(fastList.Ops[i].Y, perCharacterList.Ops[i].Y);
          EXPECT_EQ(fastList.Ops[i].Width, perCharacterList.Ops[i].Width);
        }
        EXPECT_EQ(fast.Height(), alone.Height());
        EXPECT_EQ(fast.TextWidth(), alone.TextWidth());
        ASSERT_EQ(fast.Lines().size(), alone.Lines().size());
        ASSERT_EQ(fastList.Ops.size(), aloneList.Ops.size());
        for (size_t i = 0; i < fastList.Ops.size(); ++i) {
          const TParaDrawOp& a = fastList.Ops[i];
          const TParaDrawOp& b = aloneList.Ops[i];
          SCOPED_TRACE(b.Text.toStdString());
          EXPECT_EQ(a.Kind, b.Kind);
          EXPECT_EQ(a.Text, b.Text);
          EXPECT_EQ(a.X, b.X);
          EXPECT_EQ(a.Y, b.Y);
          EXPECT_EQ(a.Width, b.Width);
          EXPECT_EQ(a.Height, b.Height);
          EXPECT_EQ(a.Index, b.Index);
          EXPECT_EQ(a.Color, b.Color);
          ASSERT_EQ(a.Format == nullptr, b.Format == nullptr);
          if (a.Format) {
            EXPECT_TRUE(a.Format->SameFont(*b.Format));
          }
        }
        for (size_t l = 0; l < fast.Lines().size(); ++l) {
          const TParaLine& a = *fast.Lines()[l];
          const TParaLine& b = *alone.Lines()[l];
          EXPECT_EQ(a.NodeCount(), b.NodeCount());
          EXPECT_EQ(a.X, b.X);
          EXPECT_EQ(a.Height, b.Height);
          EXPECT_EQ(a.BaselineOffset, b.BaselineOffset);
          for (int n = 0; n < std::min(a.NodeCount(), b.NodeCount()); ++n)
            EXPECT_EQ(a.Node(n)->GetWidth(), b.Node(n)->GetWidth());
        }
      }
    }
  }
}

}  // namespace
