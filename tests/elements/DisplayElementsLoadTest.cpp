// The display elements read from a book database through the block's element factory: a text element
// shows its stored text, a table element takes its table's size, a reference stays hidden, and labels and
// link areas read their property blocks after the element row.
#include "elements/CtrlDBLink.h"
#include "elements/CtrlDBText.h"
#include "elements/ElementClasses.h"
#include "page/BookBlock.h"
#include "page/CtrlCommon.h"
#include "page/CtrlTable.h"
#include "page/PageSettings.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"

#include "../page/PageFixture.h"

#include <gtest/gtest.h>

namespace {

// Builds a one-block book in memory and checks what the elements loaded from it hold, measure and
// paint. The book is opened once and shared by the tests, while each test loads block 60 anew into
// its own block object. Elements are found by position, which follows the placements' "orden" less
// one: the text with orden 1 is index 0. An added or reordered placement therefore shifts the
// indices used by the tests below.
QByteArray Book() {
  return R"({
    "elements": [
      {"codigo": 300, "tipo_elem": 4, "nombre": "texto", "contenido": {"utf16": "<B>Hola</B> mundo"}},
      {"codigo": 301, "tipo_elem": 23, "nombre": "tabla", "contenido": {"project": [
        "[TCtrlTable]", "   NumCols=3", "   ColWidth=100,80,60", "   [TListObject:TableRows]",
        "      [TCtrlTableRow]", "         Height=18", "         [TListObject:TableCells]",
        "            [TCtrlTableCell]", "               ColSpan=2", "               Text=celda", "            [End]",
        "         [End]", "      [End]", "      [TCtrlTableRow]", "         Height=30", "      [End]",
        "   [End]", "[End]"]}},
      {"codigo": 302, "tipo_elem": 23, "nombre": "dañada", "contenido": {"project": [
        "[TCtrlTable]", "   NumCols=2", "   ColWidth=50,x7", "[End]"]}},
      {"codigo": 303, "tipo_elem": 23, "nombre": "vacía", "contenido": {"project": ["[Otra]", "[End]"]}},
      {"codigo": 304, "tipo_elem": 24, "nombre": "referencia", "descripcion": "nota"},
      {"codigo": 305, "tipo_elem": 32, "nombre": "ayuda", "descripcion": "pista"},
      {"codigo": 306, "tipo_elem": 11, "nombre": "rótulo", "contenido": {"class": "TCtrlDBLabel",
        "properties": {"Text": "Hola", "BorderWidth0": "2", "TextColor1": "$000000FF", "BorderWidth3": "9"}}},
      {"codigo": 307, "tipo_elem": 7, "nombre": "zona", "contenido": {"class": "TCtrlDBLink",
        "properties": {"BorderColor1": "$0000FF00"}}}
    ],
    "blocks": [
      {"codigo": 60, "elementos": [
        {"codigo": 1, "elemento": 300, "orden": 1, "coorx": 10, "coory": 10, "ancho": 200, "altura": 5,
         "flags": 2097154},
        {"codigo": 2, "elemento": 301, "orden": 2, "coorx": 10, "coory": 100, "ancho": 5, "altura": 5, "flags": 2},
        {"codigo": 3, "elemento": 302, "orden": 3, "flags": 2},
        {"codigo": 4, "elemento": 303, "orden": 4, "flags": 2},
        {"codigo": 5, "elemento": 304, "orden": 5, "flags": 2},
        {"codigo": 6, "elemento": 305, "orden": 6, "coorx": 300, "coory": 300, "ancho": 20, "altura": 20, "flags": 2},
        {"codigo": 7, "elemento": 306, "orden": 7, "flags": 2},
        {"codigo": 8, "elemento": 307, "orden": 8, "flags": 2}
      ]}
    ]
  })";
}

// The block is a plain member, so it and its elements are destroyed after each test, before the
// suite's teardown deletes the book and frees the control resources.
class DisplayElementsLoadTest : public ::testing::Test {
 protected:
  // The classes are registered here, ahead of the first load, because the block's elements are
  // made through the factory.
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
    // A fatal failure here ends SetUp and skips the test body, so no test runs on a book that did
    // not parse; the parser's message is printed instead.
    ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString();
    // Settings are global, so they go back to their defaults before the load; a change left by
    // another test can't reach this one.
    PageSettings() = TPageSettings();
    block.LoadFromDatabase(60);
  }
  template <class T>
  T* Element(int index) {
    // A wrong class gives null and a recorded failure, but the test goes on, since a fatal
    // assertion can't be used in a function that returns a value. Callers must therefore check for
    // null before they use the result.
    auto* e = dynamic_cast<T*>(block.GetItem(index));
    EXPECT_NE(e, nullptr) << "element " << index;
    return e;
  }

  TBloque block;
  static testpage::TPageBook* book;
};
testpage::TPageBook* DisplayElementsLoadTest::book = nullptr;

TEST_F(DisplayElementsLoadTest, EveryElementLoadsAsItsClass) {
  // Fatal, because the loop below dereferences items 0 to 7 without a null check.
  ASSERT_EQ(block.Count(), 8);  // the damaged and the empty table too
  const char* classes[] = {"TCtrlDBText",      "TCtrlDBTable",   "TCtrlDBTable", "TCtrlDBTable",
                           "TCtrlDBReference", "TCtrlDBTooltip", "TCtrlDBLabel", "TCtrlDBLink"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block.GetItem(i)->GetClassName(), QString::fromLatin1(classes[i]));
}

TEST_F(DisplayElementsLoadTest, TextElementShowsItsStoredTextAndTakesItsHeight) {
  auto* text = Element<TCtrlDBText>(0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), QStringLiteral("<B>Hola</B> mundo"));
  // The placement's flags are 2097154 = 2097152 + 2, which sets bits 21 and 1; the other
  // placements carry 2 alone.
  EXPECT_TRUE(text->GetAntiAlias());  // placement flag bit 21
  Gdiplus::Bitmap bmp(300, 60, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bmp);
  // Without a white ground the untouched pixels of a new bitmap would read as red 0 and count as
  // ink below.
  g.Clear(Gdiplus::Color(0xFFFFFFFF));
  block.Paint(&g, 0, 0);
  EXPECT_GT(text->Height(), 5);  // the text's height, not the placement's
  EXPECT_EQ(text->Height(), text->GetParagraph()->Height());
  int ink = 0;
  // The placement starts at (10, 10) and is 200 wide, so columns 10 to 209 are scanned, over the
  // height the text has after painting.
  for (int y = 10; y < 10 + text->Height(); ++y)
    for (int x = 10; x < 210; ++x) {
      Gdiplus::Color c;
      bmp.GetPixel(x, y, &c);
      ink += c.GetR() < 128;
    }
  EXPECT_GT(ink, 30);
}

TEST_F(DisplayElementsLoadTest, TableElementsTakeTheirTablesSize) {
  auto* table = Element<TCtrlDBTable>(1);
  ASSERT_NE(table, nullptr);
  table->UpdateLayoutNow();
  // The columns add up to 100 + 80 + 60 = 240 and the rows to 18 + 30 = 48, although the second
  // row has no cells. The placement's 5 x 5 is not used.
  EXPECT_EQ(table->Width(), 240);
  EXPECT_EQ(table->Height(), 48);
  EXPECT_EQ(table->GetTable()->Row(0)->Cell(0)->Text, QStringLiteral("celda"));

  auto* damaged = Element<TCtrlDBTable>(2);  // a bad width piece costs only its column
  ASSERT_NE(damaged, nullptr);
  // "50,x7" gives 50 for the first column and 0 for the second, whose piece is no number.
  EXPECT_EQ(damaged->GetTable()->ColWidth(0), 50);
  EXPECT_EQ(damaged->GetTable()->ColWidth(1), 0);

  auto* empty = Element<TCtrlDBTable>(3);  // no table block: an empty table, the element 1 x 1
  ASSERT_NE(empty, nullptr);
  empty->UpdateLayoutNow();
  EXPECT_EQ(empty->GetTable()->GetTableSize(), (TSize{0, 0}));
  EXPECT_EQ(empty->Width(), 1);
  EXPECT_EQ(empty->Height(), 1);
}

TEST_F(DisplayElementsLoadTest, ReferenceStaysHiddenAndTooltipAnswersWithoutATarget) {
  auto* reference = Element<TCtrlDBReference>(4);
  ASSERT_NE(reference, nullptr);
  EXPECT_FALSE(reference->Visible());  // its placement said visible
  EXPECT_EQ(reference->Hint(), QStringLiteral("nota"));

  auto* tooltip = Element<TCtrlDBTooltip>(5);
  ASSERT_NE(tooltip, nullptr);
  // The element row names no delay, so 100 comes from the element itself.
  EXPECT_EQ(tooltip->WaitHint(), 100);
  // The box starts at 300 and is 20 wide: x = 305 falls inside it and 325 lies past its right edge
  // at 320, with y inside both times.
  EXPECT_TRUE(tooltip->HitTest(305, 305));
  EXPECT_FALSE(tooltip->HitTest(325, 305));
}

TEST_F(DisplayElementsLoadTest, LabelAndLinkReadTheirPropertyBlocksAfterTheRow) {
  auto* label = Element<TCtrlDBLabel>(6);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), QStringLiteral("Hola"));
  EXPECT_EQ(label->GetBorderWidth(0), 2);
  EXPECT_EQ(label->GetBorderWidth(1), 1);  // keys the block lacks keep their defaults
  // The stored "$000000FF" is read as hexadecimal.
  EXPECT_EQ(label->GetTextColor(1), TColor(0x0000FF));
  EXPECT_EQ(label->GetElementName(), QStringLiteral("rótulo"));
  auto* link = Element<TCtrlDBLink>(7);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetBorderColor(1), TColor(0x00FF00));
  // The block sets BorderColor1 alone, so colour 0 shows the default.
  EXPECT_EQ(link->GetBorderColor(0), TColor(0x808080));
}

}  // namespace
