#include "page/ParaParser.h"
#include "page/Paragraph.h"

#include "FixedMeasurer.h"
#include "TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// One line per " / "; nodes: "text", cRRGGBB-style TColor hex, _n (space node of n spaces), tab<stop>k<kind>,
// ind<x>, sym<code>, btn(a,b,c), L<target>"text", U(url)"text", M(tip)"text", W(a,b,c)"text", D(word)"text".
QString Dump(const TParaLines& lines) {
  QStringList out;
  for (const auto& line : lines) {
    QStringList nodes;
    for (int i = 0; i < line->NodeCount(); ++i) {
      TParaNode* n = line->Node(i);
      QString quoted;
      if (auto* t = dynamic_cast<TParaText*>(n)) quoted = '"' + t->Text() + '"';
      if (auto* s = dynamic_cast<TParaSymbol*>(n))
        nodes << QStringLiteral("sym%1").arg(s->Text()[0].unicode());
      else if (auto* l = dynamic_cast<TParaLinkTxt*>(n))
        nodes << QStringLiteral("L%1").arg(l->Target()) + quoted;
      else if (auto* u = dynamic_cast<TParaLinkUrl*>(n))
        nodes << "U(" + u->Url() + ")" + quoted;
      else if (auto* m = dynamic_cast<TParaToolTip*>(n))
        nodes << "M(" + m->Tip() + ")" + quoted;
      else if (auto* w = dynamic_cast<TParaToolImg*>(n))
        nodes << QStringLiteral("W(%1,%2,%3)").arg(w->A()).arg(w->B()).arg(w->C()) + quoted;
      else if (auto* d = dynamic_cast<TParaDiccion*>(n))
        nodes << "D(" + d->Word() + ")" + quoted;
      else if (dynamic_cast<TParaText*>(n))
        nodes << quoted;
      else if (auto* c = dynamic_cast<TParaColor*>(n))
        nodes << "c" + QString::number(uint32_t(c->Color()), 16);
      else if (auto* sp = dynamic_cast<TParaSpace*>(n))
        nodes << QStringLiteral("_%1").arg(sp->Count());
      else if (auto* tab = dynamic_cast<TParaTab*>(n))
        nodes << QStringLiteral("tab%1k%2").arg(tab->Stop()).arg(tab->Kind());
      else if (auto* ind = dynamic_cast<TParaIndent*>(n))
        nodes << QStringLiteral("ind%1").arg(double(ind->X()));
      else if (auto* b = dynamic_cast<TParaButton*>(n))
        nodes << QStringLiteral("btn(%1,%2,%3)").arg(b->A()).arg(b->B()).arg(b->C());
    }
    out << nodes.join(' ');
  }
  return out.join(QStringLiteral(" / "));
}

struct TParseCase {
  const char* Name;
  const char16_t* Markup;
  int Width;
  int Alignment;
  bool LineFeedBreaks;
  const char16_t* Expected;
};

// Base font: size 10, so every character is 10 pixels wide and a space alone 6.
const TParseCase ParseCases[] = {
    {"LessThanWithSpaceSwallowsTheRest", u"a < b", 1000, 0, false, u"c0 \"a \""},
    {"EscapedLessThan", u"a <<> b", 1000, 0, false, u"c0 \"a \" \"<\" \" b\""},
    {"EscapedGreaterThan", u"a<>x>b", 1000, 0, false, u"c0 \"a\" \">\" \"b\""},
    {"BoldRunThenPlainRun", u"<B>bold<b> plain", 1000, 0, false, u"c0 \"bold\" \" plain\""},
    {"FontChangeInsideWordIsABreak", u"ab<B>cd", 30, 0, false, u"c0 \"ab\" / \"cd\""},
    {"ColourWithDollar", u"<C $FF0000>r", 1000, 0, false, u"cff \"r\""},
    {"ColourWithoutDollar", u"<C FF0000>r", 1000, 0, false, u"cff \"r\""},
    {"ColourNonHexDigitsReadAsZero", u"<C 0G00FF>b", 1000, 0, false, u"cff0000 \"b\""},
    {"ColourResetToBase", u"<C 00FF00>g<c>k", 1000, 0, false, u"cff00 \"g\" c0 \"k\""},
    {"LineFeedIgnoredWhenOff", u"a\nb", 1000, 0, false, u"c0 \"ab\""},
    {"LineFeedBreaksWhenOn", u"a\nb", 1000, 0, true, u"c0 \"a\" / \"b\""},
    {"CarriageReturnIgnored", u"a\r\nb", 1000, 0, true, u"c0 \"a\" / \"b\""},
    {"TabOnCentredLineIsASpace", u"<A c><T 3>x", 1000, 0, false, u"c0 \" x\""},
    {"BulletTabIndentsFollowingLines", u"<T 3>aaa bbb", 60, 0, false,
     u"tab24k3 c0 ind24 \"aaa\" / ind24 \"bbb\""},
    {"BulletKindZeroIndentsFollowingLines", u"<T 0>aaa bbb", 60, 0, false,
     u"tab24k0 c0 ind24 \"aaa\" / ind24 \"bbb\""},
    {"PlainTabIndentsNothing", u"<T -1>aaa bbb", 60, 0, false, u"tab24k-1 c0 \"aaa\" / \"bbb\""},
    // A symbol that opens a following line of the item stands at the indent too.
    {"SymbolOpeningAnItemLineIsIndented", u"<T 3>aaa<G alfa>", 60, 0, false,
     u"tab24k3 c0 ind24 \"aaa\" / ind24 sym97"},
    {"HardBreakEndsHangingIndent", u"<T 3>aaa\nbbb", 1000, 0, true, u"tab24k3 c0 ind24 \"aaa\" / \"bbb\""},
    {"TabMovesOnFromAStop", u"<K 10>a<T>b", 1000, 0, false, u"c0 \"a\" tab20k-1 \"b\""},
    {"TabWidthZeroIsDefault", u"<K 0>a<T>b", 1000, 0, false, u"c0 \"a\" tab24k-1 \"b\""},
    {"TabCharacterOnAnyLine", u"<A c>a\tb", 1000, 0, false, u"c0 \"a\" tab24k-1 \"b\""},
    {"IndentOnlyTab", u"<J>ab", 1000, 0, false, u"tab24k49 c0 ind24 \"ab\""},
    {"WrapWidthTag", u"<Z 20>abc", 1000, 0, false, u"c0 \"ab\" / \"c\""},
    {"WrapWidthZeroIsParagraphWidth", u"<Z 20><Z 0>abc", 1000, 0, false, u"c0 \"abc\""},
    {"IndexSpaceHoldsTextTogether", u"ab<X>2 2", 35, 0, false, u"c0 \"ab\" / \"2 2\""},
    {"Symbol", u"<G alfa>", 1000, 0, false, u"c0 sym97"},
    {"SymbolNamesAreCaseSensitive", u"<G Alfa>", 1000, 0, false, u""},
    {"SymbolInText", u"a<G pi>b", 1000, 0, false, u"c0 \"a\" sym112 \"b\""},
    {"EmptyTipKeepsTooltipOn", u"<M one>a<M>b<m>", 1000, 0, false, u"c0 M()\"ab\""},
    // A second tip, address or word without a closing tag: the text before it keeps its own.
    {"SecondTipKeepsTheFirstForTheTextBefore", u"<M one>a<M two>b<m>", 1000, 0, false,
     u"c0 M(one)\"a\" M(two)\"b\""},
    {"SecondUrlKeepsTheFirstForTheTextBefore", u"<N http://a.org>x<N http://b.org>y<n>", 1000, 0, false,
     u"c0 U(http://a.org)\"x\" U(http://b.org)\"y\""},
    {"TipAfterWordKeepsTheWord", u"<D uno>a<M tip>b<m><d>", 1000, 0, false, u"c0 D(uno)\"a\" M(tip)\"b\""},
    {"ImageTipDefaults", u"<W 12>x<w>", 1000, 0, false, u"c0 W(12,0,0)\"x\""},
    {"Button", u"<E 5 6>", 1000, 0, false, u"btn(5,6,0)"},
    {"ButtonWithoutNumberIsIgnored", u"<E>a", 1000, 0, false, u"c0 \"a\""},
    {"TextLink", u"<L 42>go<l>", 1000, 0, false, u"c0 L42\"go\""},
    {"UrlLink", u"<N \"http://a b\">web<n>", 1000, 0, false, u"c0 U(http://a b)\"web\""},
    {"DictionaryWord", u"<D casa>casa<d>", 1000, 0, false, u"c0 D(casa)\"casa\""},
    {"EmptyText", u"", 1000, 0, false, u""},
    {"JustifiedSpacesBecomeOneNode", u"a   b", 1000, 3, false, u"c0 \"a\" _3 \"b\""},
    {"UnknownTagsIgnored", u"a<H>b<Q 5>c<7>d", 1000, 0, false, u"c0 \"abcd\""},
    {"TagWithoutCloseSwallowsRest", u"ab<Bcd", 1000, 0, false, u"c0 \"ab\""},
    {"UnclosedQuoteRunsToEnd", u"x<F \"Times>abc", 1000, 0, false, u"c0 \"x\""},
    {"LongWordStaysOnEmptyLine", u"abcdef", 30, 0, false, u"c0 \"abc\" / \"def\""},
    // The last character alone overflows too, so an empty line follows it.
    {"WrapWidthZeroOneCharPerLine", u"abc", 0, 0, false, u"c0 \"a\" / \"b\" / \"c\" / "},
    {"SoftBreakAtLastSpace", u"aaa bbb", 60, 0, false, u"c0 \"aaa\" / \"bbb\""},
    {"JustifiedSoftBreak", u"aaa bbb", 55, 3, false, u"c0 \"aaa\" / \"bbb\""},
    // A tip opened after the last space: breaking there would read "bb" a second time.
    {"BreakNeverRereadsPlacedText", u"aa bb<M tip>cc<m>", 60, 0, false, u"c0 \"aa bb\" / M(tip)\"cc\""},
    {"SymbolThatDoesNotFitStartsNextLine", u"abc<G pi>", 30, 0, false, u"c0 \"abc\" / sym112"},
};

class ParseTable : public ::testing::TestWithParam<TParseCase> {};

TEST_P(ParseTable, GivesTheLinesAndNodes) {
  const TParseCase& c = GetParam();
  TFontFormatList formats;
  TFontFormat base;
  TFixedMeasurer measurer;
  TParaParser parser(QString::fromUtf16(c.Markup), &formats, c.Width);
  parser.SetAlignment(c.Alignment);
  parser.SetLineFeedBreaks(c.LineFeedBreaks);
  const TParaLines lines = parser.Parse(measurer, &base);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(Dump(lines), QString::fromUtf16(c.Expected));
}

INSTANTIATE_TEST_SUITE_P(Markup, ParseTable, ::testing::ValuesIn(ParseCases),
                         [](const ::testing::TestParamInfo<TParseCase>& param) { return std::string(param.param.Name); });

struct TParsed {
  TFontFormatList Formats;
  TFontFormat Base;
  TFixedMeasurer Measurer;
  TParaLines Lines;
  bool HasJustified = false;
  TParsed(const QString& markup, int width, int alignment = 0, float baseSize = 10) {
    Base.SetSize(baseSize);
    TParaParser parser(markup, &Formats, width);
    parser.SetAlignment(alignment);
    Lines = parser.Parse(Measurer, &Base);
    HasJustified = parser.HasJustifiedLines();
  }
  TParaText* FirstText() const {
    for (const auto& line : Lines)
      for (int i = 0; i < line->NodeCount(); ++i)
        if (auto* t = dynamic_cast<TParaText*>(line->Node(i))) return t;
    return nullptr;
  }
};

TEST(ParaParser, SizeTagReadsNumbersAndFallsBackToTheSetting) {
  struct {
    const char16_t* Markup;
    float Size;
  } cases[] = {
      {u"<S 14>x", 14}, {u"<S 12.5>x", 12.5f}, {u"<S 0>x", 10}, {u"<S abc>x", 10}, {u"<S -3>x", 10},
      {u"<S>x", 20},    {u"<S 30><s>x", 20},   {u"<S 1e3>x", 1000},
      // Sizes that overflow are clamped, not carried into the pixel arithmetic.
      {u"<S 1e999>x", 1000000},
  };
  for (const auto& c : cases) {
    TParsed p(QString::fromUtf16(c.Markup), 100000000, 0, 20);
    ASSERT_NE(p.FirstText(), nullptr) << QString::fromUtf16(c.Markup).toStdString();
    EXPECT_EQ(p.FirstText()->Format()->GetSize(), c.Size) << QString::fromUtf16(c.Markup).toStdString();
  }
}

TEST(ParaParser, IntegerArgumentsWrapIn32Bits) {
  // 4294967320 = 2^32 + 24; 2^32 + 10 wraps to 10; -(2^32 - 10) wraps to 10 as well.
  struct {
    const char16_t* Markup;
    int Stop;
  } cases[] = {
      {u"<K 4294967320>a<T>", 24},
      {u"<K 4294967306>a<T>", 20},
      {u"<K -4294967286>a<T>", 20},
      {u"<K 99999999999999999999999999999999999999>a<T>", 24},  // wraps to a negative value: default
  };
  for (const auto& c : cases) {
    TParsed p(QString::fromUtf16(c.Markup), 1000);
    auto* tab = dynamic_cast<TParaTab*>(p.Lines[0]->Last());
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Stop(), c.Stop) << QString::fromUtf16(c.Markup).toStdString();
  }
  // The tab stop itself is worked out in 64 bits and held at the top of the range.
  TParsed huge(QStringLiteral("<K 2000000000><T><T><T>"), 1000);
  auto* last = dynamic_cast<TParaTab*>(huge.Lines[0]->Last());
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Stop(), 2147483647);
}

TEST(ParaParser, RunLongerThanTheOldBufferIsKeptWhole) {
  const QString word(3000, QChar(u'w'));
  TParsed p(word + QStringLiteral(" end"), 100000);
  ASSERT_EQ(p.Lines.size(), 1u);
  auto* text = p.FirstText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Text(), word + QStringLiteral(" end"));
  EXPECT_EQ(text->GetWidth(), 30040.0f);
}

TEST(ParaParser, FormatsAreSharedAndCarryTheTags) {
  TParsed p(QStringLiteral("a<B>b<b>c<B>d<I><U><X>e"), 1000);
  const auto& line = *p.Lines[0];
  auto text = [&](int i) { return dynamic_cast<TParaText*>(line.Node(i)); };
  // c0 "a" "b" "c" "d" "e"
  ASSERT_EQ(line.NodeCount(), 6);
  EXPECT_FALSE(text(1)->Format()->GetBold());
  EXPECT_TRUE(text(2)->Format()->GetBold());
  EXPECT_EQ(text(1)->Format(), text(3)->Format());
  EXPECT_EQ(text(2)->Format(), text(4)->Format());
  EXPECT_TRUE(text(5)->Format()->GetItalic());
  EXPECT_TRUE(text(5)->Format()->GetUnderline());
  EXPECT_EQ(text(5)->Format()->GetIdxMode(), 1);
  // The base font plus bold plus bold-italic-underlined-index.
  EXPECT_EQ(p.Formats.Count(), 3);
}

TEST(ParaParser, SymbolUsesTheSymbolFaceAndRestoresTheFace) {
  TParsed p(QStringLiteral("<F Tahoma>a<G sumatorio>b"), 1000);
  const auto& line = *p.Lines[0];
  auto* sym = dynamic_cast<TParaSymbol*>(line.Node(2));
  ASSERT_NE(sym, nullptr);
  EXPECT_EQ(sym->Text(), QString(QChar(229)));
  EXPECT_EQ(sym->Format()->GetFace(), QStringLiteral("Symbol"));
  EXPECT_EQ(sym->SourcePos(), 11);
  EXPECT_EQ(sym->SourceLength(), 13);
  EXPECT_EQ(dynamic_cast<TParaText*>(line.Node(3))->Format()->GetFace(), QStringLiteral("Tahoma"));
  EXPECT_EQ(TParaParser::FindSymbol(QStringLiteral("===")), 64);
  EXPECT_EQ(TParaParser::FindSymbol(QStringLiteral("registrado")), 226);
  EXPECT_EQ(TParaParser::FindSymbol(QStringLiteral("nada")), -1);
}

TEST(ParaParser, LineMetricsAndSpaces) {
  // Justified "a   b": one space node with the natural width of one space; the first text sets the
  // height, a larger one raises it.
  TParsed p(QStringLiteral("a   b<S 20>c"), 1000, 3);
  const auto& line = *p.Lines[0];
  auto* space = dynamic_cast<TParaSpace*>(line.Node(2));
  ASSERT_NE(space, nullptr);
  EXPECT_EQ(space->SourcePos(), 1);
  EXPECT_EQ(line.SpaceTotal, 6.0f);
  EXPECT_EQ(line.SpaceCount, 1);
  EXPECT_EQ(line.X, 10 + 6 + 10 + 20.0f);
  EXPECT_EQ(line.Height, 32.0f);
  EXPECT_EQ(line.BaselineOffset, 24.0f);  // ascent 1.2 x 20, no leading
  EXPECT_TRUE(line.HardEnded);
  EXPECT_TRUE(p.HasJustified);
  // Finishing a line gives its spaces to the arrangement and drops trailing spaces from the count.
  EXPECT_EQ(space->GetWidth(), 0.0f);
  TParsed trailing(QStringLiteral("ab  "), 1000);
  EXPECT_EQ(trailing.FirstText()->GetLength(), 2);
  EXPECT_EQ(trailing.FirstText()->GetWidth(), 40.0f);
}

// Line heights: the tallest text of a line; a hard break holds a line at least as high as the font's size;
// a last line that ends with nodes but no text is as high as an "L"; an empty line inherits the height of
// the line before it.
TEST(ParaParser, LineHeightsFollowTheTextTheBreaksAndTheEnd) {
  struct {
    const char16_t* Markup;
    float BaseSize;
    std::vector<float> Heights;
  } cases[] = {
      {u"a<S 20>b", 10, {32}},
      {u"<P>a", 10, {10, 16}},  // an empty line ended by a break: the size of the text's font
      {u"<P>a", 20, {20, 32}},
      {u"a<P>", 10, {16, 16}},  // a text taller than the size keeps its height
      {u"<T>", 10, {16}},       // only a tab on the last line: the height of "L"
      {u"<T>", 20, {32}},
      {u"", 10, {0}},
  };
  for (const auto& c : cases) {
    TParsed p(QString::fromUtf16(c.Markup), 1000, 0, c.BaseSize);
    std::vector<float> heights;
    for (const auto& line : p.Lines) heights.push_back(line->Height);
    EXPECT_EQ(heights, c.Heights) << QString::fromUtf16(c.Markup).toStdString();
  }
}

TEST(ParaParser, HardBreakAndSpacing) {
  TParsed p(QStringLiteral("a<P 7>b<p>"), 1000);
  ASSERT_EQ(p.Lines.size(), 3u);
  EXPECT_EQ(p.Lines[0]->Spacing, 7.0f);
  EXPECT_TRUE(p.Lines[0]->HardEnded);
  EXPECT_EQ(p.Lines[1]->Spacing, 0.0f);
  EXPECT_EQ(p.Lines[1]->SourceStart, 6);
  // An empty last line inherits the height of the line before it.
  EXPECT_EQ(p.Lines[2]->NodeCount(), 0);
  EXPECT_EQ(p.Lines[2]->Height, 16.0f);
}

}  // namespace

namespace {

// Random markup made of tag pieces, words, spaces and breaks: the reader must finish, link its nodes
// both ways and keep every source position inside the text.
TEST(ParaParser, RandomMarkupKeepsItsInvariants) {
  static const char16_t* const pieces[] = {
      u"<B>", u"<b>", u"<I>", u"<C FF0000>", u"<c>", u"<S 14>", u"<S 0>", u"<s>", u"<X>", u"<x>", u"<Y>",
      u"<T 3>", u"<T>", u"<J>", u"<K 7>", u"<Z 25>", u"<Z 0>", u"<P 3>", u"<p>", u"<A c>", u"<A r>", u"<A j>",
      u"<A l>", u"<L 5>", u"<l>", u"<N http://x.org>", u"<n>", u"<M tip>", u"<M>", u"<m>", u"<D w>", u"<d>",
      u"<W 1 2 3>", u"<w>", u"<E 4 5 6>", u"<G alfa>", u"<G nada>", u"<<>", u"<>>", u"<", u">", u"<F \"A",
      u" ", u"   ", u"\n", u"\r", u"\t", u"a", u"bb", u"ccc", u"dddddddd", u"-", u"\"",
  };
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 400; ++round) {
    QString markup;
    const int count = int(next() % 40);
    for (int i = 0; i < count; ++i) markup += QString::fromUtf16(pieces[next() % std::size(pieces)]);
    TFontFormatList formats;
    TFontFormat base;
    TFixedMeasurer measurer;
    const int width = int(next() % 120);
    // The whole paragraph too: arranged, drawn and hit-tested.
    TParagraph paragraph;
    paragraph.SetWidth(width);
    paragraph.SetText(markup);
    TParaDrawList drawn;
    paragraph.Draw(measurer, drawn, 3, 4);
    EXPECT_GE(paragraph.Height(), 1);
    paragraph.NodeAt(10, 10);
    TParaParser parser(markup, &formats, width);
    parser.SetAlignment(int(next() % 4));
    parser.SetLineFeedBreaks(next() % 2);
    const TParaLines lines = parser.Parse(measurer, &base);
    ASSERT_FALSE(lines.empty()) << markup.toStdString();
    ASSERT_LE(lines.size(), size_t(markup.size()) + 2) << markup.toStdString();
    for (size_t l = 0; l < lines.size(); ++l) {
      const TParaLine& line = *lines[l];
      EXPECT_EQ(line.PrevLine, l ? lines[l - 1].get() : nullptr);
      EXPECT_EQ(line.NextLine, l + 1 < lines.size() ? lines[l + 1].get() : nullptr);
      EXPECT_GE(line.SourceStart, 0);
      EXPECT_LE(line.SourceStart, markup.size());
      for (int i = 0; i < line.NodeCount(); ++i) {
        TParaNode* n = line.Node(i);
        EXPECT_EQ(n->Prev(), i ? line.Node(i - 1) : nullptr);
        EXPECT_EQ(n->Next(), i + 1 < line.NodeCount() ? line.Node(i + 1) : nullptr);
        if (n->SourcePos() != -1) {
          EXPECT_GE(n->SourcePos(), 0) << markup.toStdString();
          EXPECT_LT(n->SourcePos(), markup.size()) << markup.toStdString();
        }
      }
    }
  }
}

}  // namespace
