// The equation element: its first formula, layout after changes, its stored form, and formulas from a
// book database drawn onto a page, checked by their pixels.
#include "elements/CtrlDBEquation.h"

#include "common/TextFont.h"
#include "elements/ElementClasses.h"
#include "elements/EquaObjects.h"
#include "elements/EquaParser.h"
#include "elements/EquaSymbol.h"
#include "elements/EquaVisor.h"
#include "page/BookBlock.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"

#include "../page/PageFixture.h"
#include "../platform/gdiplus/PixelCheck.h"
#include "EquaTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

using equatest::ShowQueuedBoxes;
using testsupport::gBoxes;

// Each formula 20 points high unless it says otherwise, placed with a size the formula replaces.
QByteArray Book() {
  return R"({
    "elements": [
      {"codigo": 400, "tipo_elem": 22, "nombre": "fraccion", "contenido": {"project": [
        "[TCtrlDBEquation]", "   Text=d'12''34'", "   [TTextFont]", "      Face=Arial", "      Size=20",
        "   [End]", "[End]"]}},
      {"codigo": 401, "tipo_elem": 22, "nombre": "raiz", "contenido": {"project": [
        "[TCtrlDBEquation]", "   Text=q'3''x'", "   [TTextFont]", "      Size=20", "   [End]", "[End]"]}},
      {"codigo": 402, "tipo_elem": 22, "nombre": "corchetes", "contenido": {"project": [
        "[TCtrlDBEquation]", "   Text=c#0'x'", "   [TTextFont]", "      Size=20", "   [End]", "[End]"]}},
      {"codigo": 403, "tipo_elem": 22, "nombre": "roja", "contenido": {"project": [
        "[TCtrlDBEquation]", "   Text=d'88''88'", "   [TTextFont]", "      Size=20", "      Color=$000000FF",
        "   [End]", "[End]"]}},
      {"codigo": 404, "tipo_elem": 22, "nombre": "nueva"},
      {"codigo": 405, "tipo_elem": 22, "nombre": "utf8", "opciones": 16, "contenido": {"base64":
        "UVJNIDIwMDQoAAAALwAAAHjaiw5xLinKcXFyLSxNLMnMz4vl5VJQUAhJrSixVT+8Up2XK9o1LwUoCAARRwx+"}},
      {"codigo": 406, "tipo_elem": 22, "nombre": "ajena", "contenido": {"project": [
        "[TCtrlDBEquation]", "   [TOtra]", "      Text=+'no''no'", "   [End]", "   Text=-'si''si'", "[End]"]}}
    ],
    "blocks": [
      {"codigo": 70, "elementos": [
        {"codigo": 1, "elemento": 400, "orden": 1, "coorx": 20, "coory": 20, "ancho": 5, "altura": 5, "flags": 2},
        {"codigo": 2, "elemento": 401, "orden": 2, "coorx": 120, "coory": 20, "ancho": 5, "altura": 5, "flags": 2},
        {"codigo": 3, "elemento": 402, "orden": 3, "coorx": 220, "coory": 20, "ancho": 5, "altura": 5, "flags": 2},
        {"codigo": 4, "elemento": 403, "orden": 4, "coorx": 20, "coory": 150, "ancho": 5, "altura": 5, "flags": 2},
        {"codigo": 5, "elemento": 404, "orden": 5, "coorx": 120, "coory": 150, "ancho": 5, "altura": 5, "flags": 2},
        {"codigo": 6, "elemento": 405, "orden": 6, "coorx": 220, "coory": 150, "flags": 2},
        {"codigo": 7, "elemento": 406, "orden": 7, "coorx": 220, "coory": 220, "flags": 2}
      ]}
    ]
  })";
}

struct TPage {
  TPage() : bmp(360, 260, Gdiplus::PixelFormat32bppARGB), g(&bmp) { g.Clear(Gdiplus::Color(0xFFFFFFFF)); }
  Gdiplus::Color At(double x, double y) { return pixelcheck::At(bmp, int(std::floor(x)), int(std::floor(y))); }
  bool Dark(double x, double y) {
    const Gdiplus::Color c = At(x, y);
    return c.GetR() < 110 && c.GetG() < 110 && c.GetB() < 110;
  }
  bool White(double x, double y) {
    const Gdiplus::Color c = At(x, y);
    return c.GetR() > 240 && c.GetG() > 240 && c.GetB() > 240;
  }
  Gdiplus::Bitmap bmp;
  Gdiplus::Graphics g;
};

class CtrlDBEquationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitControlResources();
    RegisterElementClasses();
    book = new testpage::TPageBook(Book());
  }
  static void TearDownTestSuite() {
    delete book;
    book = nullptr;
    FreeControlResources();
  }
  void SetUp() override {
    ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString();
    PageSettings() = TPageSettings();
  }
  TCtrlDBEquation* Load(int index) {
    block.LoadFromDatabase(70);
    auto* e = dynamic_cast<TCtrlDBEquation*>(block.GetItem(index));
    EXPECT_NE(e, nullptr) << "element " << index;
    return e;
  }
  // The node of the element's formula with the pre-order number.
  static ECPObject* Node(TCtrlDBEquation* e, int number) { return e->GetParser()->GetRoot()->FindByNumber(number); }

  equatest::TBoxRecorder boxes;
  TBloque block;
  static testpage::TPageBook* book;
};
testpage::TPageBook* CtrlDBEquationTest::book = nullptr;

TEST_F(CtrlDBEquationTest, ANewElementShowsAEqualsZeroAndTakesItsSize) {
  TCtrlDBEquation e;
  EXPECT_EQ(e.GetClassName(), QStringLiteral("TCtrlDBEquation"));
  EXPECT_EQ(e.GetElementType(), 22);
  EXPECT_EQ(e.GetText(), QStringLiteral("='a''0'"));
  EXPECT_EQ(e.GetFont()->GetFace(), QStringLiteral("Arial"));
  EXPECT_EQ(e.GetFont()->GetSize(), 10.0f);
  EXPECT_FALSE(e.GetParser()->HasRoot());  // nothing read before the first layout
  e.UpdateLayoutNow();

  // a and 0 less the 2 of each text, and the 10 of the "=" between them.
  TTextFont arial(QStringLiteral("Arial"), 10);
  const TEquaSize a = ScreenEquaMeasurer().MeasureText(QStringLiteral("a"), &arial);
  const TEquaSize zero = ScreenEquaMeasurer().MeasureText(QStringLiteral("0"), &arial);
  EXPECT_EQ(e.Width(), int(std::trunc(a.Width - 2 + zero.Width - 2 + 10 + 0.5)));
  EXPECT_EQ(e.Height(), int(std::trunc(std::max(a.Height, zero.Height) + 0.5)));
  ASSERT_EQ(e.GetVisor()->Count(), 3);
  const char16_t* texts[] = {u"=", u"a", u"0"};
  for (int i = 0; i < 3; ++i) {
    auto* t = dynamic_cast<TEquaSymbolTexto*>(e.GetVisor()->Symbol(i));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetText(), QString::fromUtf16(texts[i]));
    EXPECT_EQ(t->GetFont()->GetFace(), QStringLiteral("Arial"));
  }
}

TEST_F(CtrlDBEquationTest, TextAndFontChangesLayTheFormulaOutAgain) {
  TCtrlDBEquation e;
  e.UpdateLayoutNow();
  const int width = e.Width(), height = e.Height();
  EXPECT_FALSE(e.Changed());

  e.SetText(QStringLiteral("+'a''0'"));
  EXPECT_TRUE(e.Changed());
  EXPECT_FALSE(e.GetParser()->HasRoot());
  TPage page;
  e.PaintControl(&page.g, 0, 0, clLayerMiddle);  // a changed element lays out before it paints
  EXPECT_FALSE(e.Changed());
  EXPECT_EQ(dynamic_cast<TEquaSymbolTexto*>(e.GetVisor()->Symbol(0))->GetText(), QStringLiteral("+"));
  EXPECT_EQ(e.Width(), width);

  TTextFont big(QStringLiteral("Arial"), 20);
  e.SetFont(&big);
  EXPECT_TRUE(e.Changed());
  e.UpdateLayoutNow();
  EXPECT_GT(e.Width(), 2 * width - 4);
  EXPECT_GT(e.Height(), 2 * height - 4);
  EXPECT_EQ(e.GetFont()->GetSize(), 20.0f);

  // No formula: nothing drawn, no message, and the size stays.
  const int bigWidth = e.Width();
  e.SetText(QString());
  e.UpdateLayoutNow();
  EXPECT_EQ(e.GetVisor()->Count(), 0);
  EXPECT_EQ(e.Width(), bigWidth);
  ShowQueuedBoxes();
  EXPECT_TRUE(gBoxes.empty());

  // Characters of no ANSI code page do not survive.
  e.SetText(QString::fromUtf8("'π€'"));
  EXPECT_EQ(e.GetText(), QString::fromUtf8("'?€'"));
}

// A faulty formula says so after the paint that laid it out, at every layout until it changes.
TEST_F(CtrlDBEquationTest, AFaultyFormulaShowsItsMessageAfterEachLayout) {
  TCtrlDBEquation e;
  e.UpdateLayoutNow();
  const int width = e.Width();
  e.SetText(QStringLiteral("d'1'"));
  TPage page;
  e.PaintControl(&page.g, 0, 0, clLayerMiddle);
  EXPECT_TRUE(gBoxes.empty());
  ShowQueuedBoxes();
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, QStringLiteral("Caracter no esperado"));
  EXPECT_EQ(e.GetVisor()->Count(), 0);
  EXPECT_EQ(e.Width(), width);

  e.PaintControl(&page.g, 0, 0, clLayerMiddle);  // no change: no new layout
  e.UpdateLayoutNow();
  ShowQueuedBoxes();
  EXPECT_EQ(gBoxes.size(), 2u);
}

// 255 nested fractions are 1.1^255 times as wide as their innermost text: the element stops at the
// largest size it can hold.
TEST_F(CtrlDBEquationTest, AFormulaTooLargeForThePageKeepsTheLargestSize) {
  TCtrlDBEquation e;
  e.SetText(QString(QStringLiteral("d'1'")).repeated(TEquaParser::kMaxDepth - 1) + QStringLiteral("'y'"));
  e.UpdateLayoutNow();
  ASSERT_NE(e.GetParser()->GetRoot(), nullptr);
  EXPECT_GT(e.GetParser()->GetRoot()->Width(), 1e10);
  EXPECT_EQ(e.Width(), INT_MAX);
  EXPECT_EQ(e.Height(), INT_MAX);
}

TEST_F(CtrlDBEquationTest, ThePropertyBlockReadsBackWhatWasWritten) {
  TCtrlDBEquation e;
  e.SetText(QStringLiteral("s'n''1'r'k''2'''"));
  TTextFont font(QStringLiteral("Times New Roman"), 14);
  font.SetColor(0x123456);
  e.SetFont(&font);
  TMemoryStream stream;
  e.SaveToStream(&stream);
  stream.SetPosition(0);
  TCtrlDBEquation copy;
  copy.LoadFromStream(&stream);
  EXPECT_EQ(copy.GetText(), e.GetText());
  EXPECT_EQ(copy.GetFont()->GetFace(), QStringLiteral("Times New Roman"));
  EXPECT_EQ(copy.GetFont()->GetSize(), 14.0f);
  EXPECT_EQ(copy.GetFont()->GetColor(), TColor(0x123456));
}

TEST_F(CtrlDBEquationTest, ElementsReadTheirFormulasFromTheBook) {
  block.LoadFromDatabase(70);
  ASSERT_EQ(block.Count(), 7);
  auto equation = [&](int i) { return dynamic_cast<TCtrlDBEquation*>(block.GetItem(i)); };
  for (int i = 0; i < 7; ++i) ASSERT_NE(equation(i), nullptr) << i;
  EXPECT_EQ(equation(0)->GetText(), QStringLiteral("d'12''34'"));
  EXPECT_EQ(equation(0)->GetFont()->GetSize(), 20.0f);
  EXPECT_EQ(equation(3)->GetFont()->GetColor(), clRed);
  EXPECT_EQ(equation(4)->GetText(), QStringLiteral("='a''0'"));  // no properties: the first formula
  // A UTF-8 property block in the old ANSI container is read as UTF-8: the element's options come first.
  EXPECT_EQ(equation(5)->GetText(), QString::fromUtf8("'é'"));
  EXPECT_EQ(equation(6)->GetText(), QStringLiteral("-'si''si'"));  // a foreign block is passed over

  // The formula's size replaces the placement's.
  equation(4)->UpdateLayoutNow();
  TCtrlDBEquation fresh;
  fresh.UpdateLayoutNow();
  EXPECT_EQ(equation(4)->Width(), fresh.Width());
  EXPECT_EQ(equation(4)->Height(), fresh.Height());
}

TEST_F(CtrlDBEquationTest, FormulasDrawTheirBarsLinesAndBrackets) {
  block.LoadFromDatabase(70);
  TPage page;
  block.Paint(&page.g, 0, 0);

  // The fraction's bar: 2 rows at hA + 0.05 W, along the whole width; the column at its left end is white
  // above and below it.
  auto* fraction = dynamic_cast<TCtrlDBEquation*>(block.GetItem(0));
  ASSERT_NE(fraction, nullptr);
  const double w = Node(fraction, 0)->Width();
  const double barY = 20 + Node(fraction, 1)->Height() + 0.05 * w;
  EXPECT_EQ(fraction->Width(), int(std::trunc(w + 0.5)));
  for (double x : {21.0, 20 + w / 2, 20 + w - 1}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(page.Dark(x, barY - 0.5));
    EXPECT_TRUE(page.Dark(x, barY + 0.5));
  }
  for (double y = 20; y < 20 + fraction->Height(); ++y) {
    if (std::fabs(y - barY) > 2) {
      EXPECT_TRUE(page.White(21, y)) << y;
    }
  }

  // The radical's line: from 0.52 H to the end of the root, at 0.02 H.
  auto* root = dynamic_cast<TCtrlDBEquation*>(block.GetItem(1));
  ASSERT_NE(root, nullptr);
  const double h = Node(root, 0)->Height(), rw = Node(root, 0)->Width();
  const double lineY = 20 + 0.02 * h;
  EXPECT_TRUE(page.Dark(120 + rw - 2, lineY));
  EXPECT_TRUE(page.Dark(120 + 0.6 * h, lineY));
  EXPECT_TRUE(page.White(120 + rw - 2, lineY + 0.05 * h + 3));
  EXPECT_TRUE(page.White(120 + rw + 2, lineY));

  // Square brackets over 30 high: uprights 2 wide, 2 in from each side, white between them and x.
  auto* brackets = dynamic_cast<TCtrlDBEquation*>(block.GetItem(2));
  ASSERT_NE(brackets, nullptr);
  const double bh = Node(brackets, 0)->Height(), bw = Node(brackets, 0)->Width();
  ASSERT_GE(bh, 30);
  const double middle = 20 + bh / 2;
  EXPECT_TRUE(page.Dark(221, middle));
  EXPECT_TRUE(page.Dark(222, middle));
  EXPECT_TRUE(page.White(224, middle));
  EXPECT_TRUE(page.White(219, middle));
  EXPECT_TRUE(page.Dark(220 + bw - 2, middle));
  EXPECT_TRUE(page.White(220 + bw - 4, middle));
  EXPECT_TRUE(page.Dark(226, 21.5));  // the top serif
}

// With a red font the digits are red and the bar stays black.
TEST_F(CtrlDBEquationTest, ARedFormulaKeepsItsBarBlack) {
  block.LoadFromDatabase(70);
  TPage page;
  block.Paint(&page.g, 0, 0);
  auto* red = dynamic_cast<TCtrlDBEquation*>(block.GetItem(3));
  ASSERT_NE(red, nullptr);
  const double barY = 150 + Node(red, 1)->Height() + 0.05 * Node(red, 0)->Width();
  EXPECT_TRUE(page.Dark(21, barY));
  int redPixels = 0, otherInk = 0;
  for (int y = 150; y < int(barY) - 2; ++y) {
    for (int x = 20; x < 20 + red->Width(); ++x) {
      const Gdiplus::Color c = page.At(x, y);
      if (c.GetR() > 200 && c.GetG() < 90 && c.GetB() < 90) ++redPixels;
      else if (c.GetR() < 200) ++otherInk;
    }
  }
  EXPECT_GT(redPixels, 20);
  EXPECT_EQ(otherInk, 0);
}

}  // namespace
