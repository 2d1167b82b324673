// The equation nodes with fixed advances (EquaTestSupport.h): the size, axis and placement of each kind,
// the drawing symbols of their signs, shrinking, numbering, navigation, replacing and cloning.
#include "elements/EquaObjects.h"

#include "common/TextFont.h"
#include "elements/EquaSymbol.h"
#include "elements/EquaVisor.h"

#include "EquaTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using equatest::MarkupOf;
using equatest::TFixedParser;

// A node by its pre-order number, with its place and size.
struct TNodeBox {
  int number;
  double x, y, w, h;
};

struct TGeometryCase {
  const char* name;
  QByteArray markup;
  float size;
  double w, h, axis;
  std::vector<TNodeBox> nodes;
};

// At 10 points a letter is 5 × 15 and shrunk 3.75 × 11.25; a digit of a number is 7 × 15.
const TGeometryCase kGeometry[] = {
    {"plus: the operands and the font size between them", "+'a''b'", 10, 20, 15, 7.5, {{1, 0, 0, 5, 15}, {2, 15, 0, 5, 15}}},
    {"blank: side by side", " 'a''b'", 10, 10, 15, 7.5, {{2, 5, 0, 5, 15}}},
    {"dot", "*'a''b'", 10, 20, 15, 7.5, {{2, 15, 0, 5, 15}}},
    {"a narrow letter keeps a width of 1", "'i'", 1, 1, 1.5, 0.75, {}},
    {"function", "f'sen''x'", 10, 20, 15, 7.5, {{1, 0, 0, 15, 15}, {2, 15, 0, 5, 15}}},
    {"fraction: 1.1 times the wider operand", "d'1''22'", 10, 11, 31.1, 15.55, {{1, 3, 0, 5, 15}, {2, 0.5, 16.1, 10, 15}}},
    {"parentheses", "p'x'", 10, 20, 22.5, 11.25, {{1, 7.5, 3.75, 5, 15}}},
    {"parentheses are at least 20 x 20", "p'x'", 4, 20, 20, 10, {{1, 9, 7, 2, 6}}},
    {"braces", "c#1'x'", 10, 20, 22.5, 11.25, {{1, 7.5, 3.75, 5, 15}}},
    {"square brackets below 30 high", "c#0'x'", 10, 15, 25, 12.5, {{1, 5, 5, 5, 15}}},
    {"square brackets around an element 20 high", "c#0p'x'", 4, 40, 30, 15, {{1, 10, 5, 20, 20}}},
    {"bars", "c#2'x'", 10, 9, 19, 9.5, {{1, 2, 2, 5, 15}}},
    {"an arrow above is at least 22 wide", "u#0'v'", 10, 22, 25, 17.5, {{1, 8.5, 10, 5, 15}}},
    {"a bar above adds 4", "u#3'x'", 10, 5, 19, 11.5, {{1, 0, 4, 5, 15}}},
    {"a hat above", "u#4'x'", 10, 5, 18.5, 11, {{1, 0, 3.5, 5, 15}}},
    {"no mark", "u#9'x'", 10, 5, 15, 7.5, {{1, 0, 0, 5, 15}}},
    {"scripts", "r'x''2''i'", 10, 8.75, 21.5625, 10.78125,
     {{1, 5, 0, 3.75, 11.25}, {2, 5, 10.3125, 3.75, 11.25}, {3, 0, 3.28125, 5, 15}}},
    {"the middle of a base on the line of its neighbour's middle", "=r'x''2''i'#1", 10, 25.75, 21.5625, 10.78125,
     {{1, 0, 0, 8.75, 21.5625}, {4, 0, 3.28125, 5, 15}, {5, 18.75, 3.28125, 7, 15}}},
    {"root with its index set small", "q'3''x'", 10, 23.28125, 28.125, 14.90625,
     {{1, 7.5, 0, 3.75, 11.25}, {2, 16.875, 7.40625, 5, 15}}},
    {"sum: a small body has a band of 20", "s'n''1''k'", 10, 21, 42.5, 21.25,
     {{1, 6.125, 0, 3.75, 11.25}, {2, 6.125, 31.25, 3.75, 11.25}, {3, 16, 13.75, 5, 15}}},
    {"limit", "l'x''0''y'", 10, 22.5, 25.75, 7.5,
     {{1, 0, 14.5, 3.75, 11.25}, {2, 13.75, 14.5, 3.75, 11.25}, {3, 17.5, 0, 5, 15}}},
    // The integral's width follows its height from before each arrangement: 37.5 high at the last one.
    {"integral", "i'b''a''x'", 10, 13.59375, 37.5, 18.75,
     {{1, 9.84375, 0, 3.75, 11.25}, {2, 6.496875, 26.25, 3.75, 11.25}, {3, 7.875, 11.25, 5, 15}}},
    // Set small as an index, it was last arranged when its integrand shrank, from a height of 31.875 to
    // 28.125: 11.6015625 wide, where its final height alone would give 10.1953125.
    {"integral as an index", "qi'b''a''x''y'", 10, 50.703125, 70.3125, 37.265625, {{1, 16.5234375, 0, 11.6015625, 28.125}}},
    {"grid of one row", "m#3#1'a''bb''c'", 10, 20, 15, 7.5, {{1, 0, 0, 5, 15}, {2, 5, 0, 10, 15}, {3, 15, 0, 5, 15}}},
    {"grid of one column", "m#1#3'a''bb''c'", 10, 10, 45, 22.5, {{1, 2.5, 0, 5, 15}, {2, 0, 15, 10, 15}, {3, 2.5, 30, 5, 15}}},
    {"grid cells centre their elements", "m#2#2'a''bbb''cc''d'", 10, 25, 30, 15,
     {{1, 2.5, 0, 5, 15}, {2, 10, 0, 15, 15}, {3, 0, 15, 10, 15}, {4, 15, 15, 5, 15}}},
    {"empty grid", "m#0#3", 10, 0, 0, 0, {}},
};

TEST(EquaObjects, EveryKindSizesAndPlacesItsChildren) {
  for (const TGeometryCase& c : kGeometry) {
    SCOPED_TRACE(c.name);
    TFixedParser p(c.size);
    ECPObject* root = p.Read(c.markup);
    ASSERT_NE(root, nullptr);
    EXPECT_NEAR(root->Width(), c.w, 1e-9);
    EXPECT_NEAR(root->Height(), c.h, 1e-9);
    EXPECT_NEAR(root->GetAxis(), c.axis, 1e-9);
    EXPECT_EQ(root->X(), 0);
    EXPECT_EQ(root->Y(), 0);
    for (const TNodeBox& box : c.nodes) {
      SCOPED_TRACE(box.number);
      ECPObject* node = root->FindByNumber(box.number);
      ASSERT_NE(node, nullptr);
      EXPECT_NEAR(node->X(), box.x, 1e-9);
      EXPECT_NEAR(node->Y(), box.y, 1e-9);
      EXPECT_NEAR(node->Width(), box.w, 1e-9);
      EXPECT_NEAR(node->Height(), box.h, 1e-9);
    }
    // A clone is built from the same data, so it writes the same markup.
    EXPECT_EQ(MarkupOf(root->Clone().get()), c.markup);
  }
}

// The symbols a formula draws, in order: its own signs first, then its children's.
struct TSymbolCase {
  const char* name;
  QByteArray markup;
  float size;
  struct TExpected {
    char kind;  // 't' text, 'l' line, 'c' mark, 'b' bracket
    QString text;
    float x, y;
    double size;
    double extra;  // the pen width of a line, the height of a mark, the kind of a bracket
  };
  std::vector<TExpected> symbols;
};

const TSymbolCase kSymbols[] = {
    {"the blank draws nothing of its own", " 'a''b'", 10, {{'t', "a", 0, 0, 10, 0}, {'t', "b", 5, 0, 10, 0}}},
    {"plus", "+'a''b'", 10, {{'t', "+", 4.5, 0.5, 10, 0}, {'t', "a", 0, 0, 10, 0}, {'t', "b", 15, 0, 10, 0}}},
    {"minus", "-'a''b'", 10, {{'t', "-", 6, -0.7f, 10, 0}}},
    {"the dot of a product", "*'a''b'", 10, {{'t', ".", 7, -3.5, 10, 0}}},
    {"fraction bar of pen 2", "d'1''22'", 10, {{'l', "", 0, 15.55f, 11, 2}}},
    {"a fraction set small has a bar of pen 1", "qd'1''22''x'", 10,
     {{'t', QString(QChar(0xD6)), -11.6625f, -5.83125f, 46.65, 0},
      {'l', "", 30.3225f, 1.16625f, 12.580625, 2.915625},
      {'l', "", 15.075f, 11.6625f, 8.25, 1}}},
    {"sigma of the band's height", "s'n''1''k'", 10, {{'t', "S", -4, 3.25, 20, 0}}},
    {"integral sign", "i'b''a''x'", 10, {{'t', QString(QChar(0xF2)), -1.96875f, 3.065625f, 19.6875, 0}}},
    {"parentheses", "p'x'", 10, {{'t', "(", -4.5, -2.25, 14.625, 0}, {'t', ")", 8.75, -2.25, 14.625, 0}}},
    {"braces", "c#1'x'", 10, {{'t', "{", -4.05f, -3.375f, 21.375, 0}, {'t', "}", 9.875f, -3.375f, 21.375, 0}}},
    {"square brackets", "c#0'x'", 10, {{'b', "", 0, 0, 25, 0}, {'b', "", 15, 0, 25, 1}}},
    {"bars", "c#2'x'", 10, {{'b', "", 0, 0, 19, 2}, {'b', "", 9, 0, 19, 3}}},
    {"arrow to the right", "u#0'v'", 10, {{'l', "", 0, 5, 17, 1}, {'t', QString(QChar(0xAE)), 0, -7.6f, 12.5, 0}}},
    {"arrow to the left", "u#1'v'", 10, {{'l', "", 5, 5, 17, 1}, {'t', QString(QChar(0xAC)), -4, -7.6f, 12.5, 0}}},
    {"double arrow", "u#2'v'", 10, {{'l', "", 5, 5, 12, 1}, {'t', QString(QChar(0xAC)), -4, -7.6f, 12.5, 0},
      {'t', QString(QChar(0xAE)), 0, -7.6f, 12.5, 0}}},
    {"bar above", "u#3'x'", 10, {{'l', "", 0, 1, 5, 1}}},
    {"hat", "u#4'xxxxxxxx'", 10, {{'c', "", 0, 0, 40, 7}}},
    {"arc", "u#5'xxxxxxxx'", 10, {{'c', "", 0, 0, 40, 7}}},
    {"no mark", "u#6'x'", 10, {{'t', "x", 0, 0, 10, 0}}},
    {"limit", "l'x''0''y'", 10, {{'t', "lim", -0.25f, 0, 10, 0}, {'t', "g", 0.75f, 12.125f, 10, 0}}},
};

TEST(EquaObjects, SignsAreDrawnWhereTheirKindPutsThem) {
  for (const TSymbolCase& c : kSymbols) {
    SCOPED_TRACE(c.name);
    TFixedParser p(c.size);
    ECPObject* root = p.Read(c.markup);
    ASSERT_NE(root, nullptr);
    TEquaVisor visor;
    root->BuildSymbols(&visor);
    ASSERT_GE(visor.Count(), int(c.symbols.size()));
    if (c.markup.startsWith(' ')) {
      EXPECT_EQ(visor.Count(), 2);
    }
    for (size_t i = 0; i < c.symbols.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& e = c.symbols[i];
      TEquaSymbol* s = visor.Symbol(int(i));
      EXPECT_NEAR(s->X(), e.x, 1e-5);
      EXPECT_NEAR(s->Y(), e.y, 1e-5);
      EXPECT_NEAR(s->Size(), e.size, 1e-9);
      switch (e.kind) {
        case 't': {
          auto* t = dynamic_cast<TEquaSymbolTexto*>(s);
          ASSERT_NE(t, nullptr);
          EXPECT_EQ(t->GetText(), e.text);
          EXPECT_FLOAT_EQ(t->GetFont()->GetSize(), float(e.size));
          break;
        }
        case 'l': {
          auto* l = dynamic_cast<TEquaSymbolLinea*>(s);
          ASSERT_NE(l, nullptr);
          EXPECT_NEAR(l->GetPenWidth(), e.extra, 1e-9);
          break;
        }
        case 'c': {
          auto* m = dynamic_cast<TEquaSymbolCapote*>(s);
          ASSERT_NE(m, nullptr);
          EXPECT_EQ(m->GetKind(), c.markup[2] == '4' ? 0 : 1);
          EXPECT_NEAR(m->GetHeight(), e.extra, 1e-9);
          break;
        }
        default: {
          auto* b = dynamic_cast<TEquaSymbolMatriz*>(s);
          ASSERT_NE(b, nullptr);
          EXPECT_EQ(b->GetKind(), int(e.extra));
          break;
        }
      }
    }
  }
}

// Texts, numbers, named symbols, operator glyphs and "lim" take the equation's colour; lines, marks,
// brackets and the signs in fresh fonts are the visor's black.
TEST(EquaObjects, OnlyTheEquationsOwnTextsTakeItsColour) {
  TFixedParser p;
  TTextFont red(QStringLiteral("Arial"), 10);
  red.SetColor(clRed);
  p.parser.SetFont(&red);
  ECPObject* root = p.Read("+l'x'#0g'pi'=d'1'q'2''y'=s'n''1''k'=i'b''a''x'=p'x'=c#0c#1'x'c#2u#0u#4'x'");
  ASSERT_NE(root, nullptr);
  TEquaVisor visor;
  root->BuildSymbols(&visor);
  int redTexts = 0, blackTexts = 0, marks = 0;
  for (int i = 0; i < visor.Count(); ++i) {
    TEquaSymbol* s = visor.Symbol(i);
    if (auto* t = dynamic_cast<TEquaSymbolTexto*>(s)) {
      // The equation's own texts are in its face, and the named symbol pi in the Symbol face.
      const QString face = t->GetFont()->GetFace();
      const bool own = face == QStringLiteral("Arial") || (face == QStringLiteral("Symbol") && t->GetText() == u"p");
      SCOPED_TRACE((face + u' ' + t->GetText()).toStdString());
      EXPECT_EQ(t->GetFont()->GetColor(), own ? clRed : TColor(0));
      ++(own ? redTexts : blackTexts);
      continue;
    }
    ++marks;
    if (auto* l = dynamic_cast<TEquaSymbolLinea*>(s)) {
      EXPECT_EQ(l->GetColor(), 0xFF000000u);
    } else if (auto* m = dynamic_cast<TEquaSymbolCapote*>(s)) {
      EXPECT_EQ(m->GetColor(), 0xFF000000u);
    } else if (auto* b = dynamic_cast<TEquaSymbolMatriz*>(s)) {
      EXPECT_EQ(b->GetColor(), 0xFF000000u);
    }
  }
  // lim, x, 0, pi, the "+" and five "=", 1, 2, y, n, 1, k, b, a, x and the three x in brackets; the
  // radical, sigma, integral, parentheses, braces, the limit's arrow and the arrow head; the fraction bar,
  // the radical's line, four brackets and bars, the arrow's line and the hat.
  EXPECT_EQ(redTexts, 22);
  EXPECT_EQ(blackTexts, 9);
  EXPECT_EQ(marks, 8);
}

TEST(EquaObjects, ShrinkingTwiceLeavesNineSixteenths) {
  TTextFont font(QStringLiteral("Arial"), 10);
  ECPFinalNumero number(42, &font, 20, 16);
  number.Shrink();
  number.Shrink();
  EXPECT_DOUBLE_EQ(number.Width(), 20 * 0.5625);
  EXPECT_DOUBLE_EQ(number.Height(), 16 * 0.5625);
  EXPECT_DOUBLE_EQ(number.GetScale(), 0.5625);
  EXPECT_FLOAT_EQ(number.GetFont()->GetSize(), 5.625f);
}

TEST(EquaObjects, NumbersFindEveryNodeInPreOrder) {
  TFixedParser p;
  // The quadratic formula.
  ECPObject* root = p.Read("='x'd '-b' g'+-'q#2-r'b''2'''*#4 'a''c'*#2'a'");
  ASSERT_NE(root, nullptr);
  const int32_t count = root->CountNodes();
  EXPECT_EQ(count, 22);
  std::set<ECPObject*> seen;
  for (int32_t n = 0; n < count; ++n) {
    ECPObject* node = root->FindByNumber(n);
    ASSERT_NE(node, nullptr) << n;
    EXPECT_EQ(node->Number(), n);
    seen.insert(node);
  }
  EXPECT_EQ(seen.size(), size_t(count));
  EXPECT_EQ(root->FindByNumber(count), nullptr);
  EXPECT_EQ(root->FindByNumber(-1), nullptr);

  // Scripts are numbered superscript, subscript, base, and navigated base, superscript, subscript.
  ECPObject* scripts = p.Read("r'x''2''i'");
  ASSERT_NE(scripts, nullptr);
  auto text = [&](ECPObject* node) { return dynamic_cast<ECPFinalTexto*>(node)->GetText(); };
  EXPECT_EQ(text(scripts->FindByNumber(1)), QStringLiteral("2"));
  EXPECT_EQ(text(scripts->FindByNumber(2)), QStringLiteral("i"));
  EXPECT_EQ(text(scripts->FindByNumber(3)), QStringLiteral("x"));
  EXPECT_EQ(text(scripts->NextChild(nullptr)), QStringLiteral("x"));
  EXPECT_EQ(text(scripts->NextChild(scripts->NextChild(nullptr))), QStringLiteral("2"));
  EXPECT_EQ(text(scripts->PrevChild(nullptr)), QStringLiteral("i"));
  EXPECT_EQ(scripts->PrevChild(scripts->NextChild(nullptr)), nullptr);
  EXPECT_EQ(scripts->NextChild(scripts->PrevChild(nullptr)), nullptr);
}

TEST(EquaObjects, HitTestAndNearestChildFollowTheBoxes) {
  TFixedParser p;
  ECPObject* root = p.Read("+'a'd'1''22'");  // a at 0..5, the fraction at 15..26
  ASSERT_NE(root, nullptr);
  ECPObject* fraction = root->FindByNumber(2);
  EXPECT_EQ(root->HitTest(16, 20, false), root);
  EXPECT_EQ(root->HitTest(16, 20, true), fraction->FindByNumber(4));  // the denominator
  EXPECT_EQ(root->HitTest(10, 5, true), root);                          // the gap of the operator
  EXPECT_EQ(root->HitTest(root->Width(), 5, true), nullptr);            // the right edge is outside
  EXPECT_EQ(root->NearestChild(12, 0), fraction);
  EXPECT_EQ(root->NearestChild(9, 7), root->FindByNumber(1));
  EXPECT_EQ(fraction->NearestChild(20, 0), fraction->FindByNumber(3));
  ECPObject* leaf = root->FindByNumber(1);
  EXPECT_EQ(leaf->NearestChild(100, 100), leaf);
}

// A node that says when it is freed.
class TProbe : public ECPFinalNumero {
 public:
  TProbe(const TTextFont* font, bool* freed) : ECPFinalNumero(7, font, 30, 15), FFreed(freed) {}
  ~TProbe() override { *FFreed = true; }

 private:
  bool* FFreed;
};

TEST(EquaObjects, ReplaceChildTakesTheNodeOverOnlyForAChild) {
  TFixedParser p;
  TTextFont font;
  ECPObject* root = p.Read("+'a''b'");
  ASSERT_NE(root, nullptr);

  TFixedParser other;
  ECPObject* stranger = other.Read("'z'");
  bool freed = false;
  EXPECT_EQ(root->ReplaceChild(stranger, std::make_unique<TProbe>(&font, &freed)), stranger);
  EXPECT_TRUE(freed);
  EXPECT_EQ(MarkupOf(root), QByteArray("+'a''b'"));

  ECPObject* leaf = root->FindByNumber(1);
  freed = false;
  EXPECT_EQ(leaf->ReplaceChild(leaf, std::make_unique<TProbe>(&font, &freed)), leaf);
  EXPECT_TRUE(freed);

  freed = false;
  auto probe = std::make_unique<TProbe>(&font, &freed);
  ECPObject* replacement = probe.get();
  EXPECT_EQ(root->ReplaceChild(leaf, std::move(probe)), replacement);
  EXPECT_FALSE(freed);
  EXPECT_EQ(replacement->GetParent(), root);
  EXPECT_EQ(MarkupOf(root), QByteArray("+#7'b'"));
  EXPECT_EQ(root->Width(), 45);  // arranged anew: 30 + 10 + 5
  EXPECT_EQ(root->FindByNumber(2)->X(), 40);
}

}  // namespace

namespace {

// Formulas nested as deep as the markup allows, in every kind that nests: laid out, numbered, copied,
// written and freed without running out of stack. Some chains cost more than their length: an operand set
// small is shrunk again by every level above it, and each of its leaves arranges every level up to the
// one being built (the cube of the depth), and an axis that follows its operand's is asked of the whole
// chain below at every arrangement (the square). Those chains are kept shorter.
TEST(EquaObjects, TheDeepestFormulasStillLayOut) {
  constexpr int kAll = TEquaParser::kMaxDepth;
  struct {
    const char* name;
    const char* open;   // one level, before the inner element
    const char* close;  // after it
    int depth;
  } const kinds[] = {
      {"superscripts", "r'x'", "'i'", 40},  {"subscripts", "r'x''2'", "", 40}, {"integral limits", "i", "'a''x'", 40},
      {"root indexes", "q", "'x'", 128},    {"limits", "l'x''0'", "", 128},   {"grids", "m#1#1", "", 128},
      {"operators", "+'a'", "", kAll},      {"bases", "r", "'2''i'", kAll},   {"fractions", "d'1'", "", kAll},
      {"sums", "s'n''1'", "", kAll},        {"brackets", "c#1", "", kAll},    {"marks", "u#4", "", kAll},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    QByteArray markup;
    for (int i = 1; i < k.depth; ++i) markup += k.open;
    markup += "'y'";
    for (int i = 1; i < k.depth; ++i) markup += k.close;
    TFixedParser p;
    ECPObject* root = p.Read(markup);
    ASSERT_NE(root, nullptr);
    EXPECT_GE(root->CountNodes(), k.depth);
    EXPECT_EQ(MarkupOf(root->Clone().get()), markup);
    TEquaVisor visor;
    root->BuildSymbols(&visor);
    EXPECT_GT(visor.Count(), 0);
  }
}

}  // namespace
