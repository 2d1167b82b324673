/*
 * Loads blocks of placed elements from one generated book and checks what a TBloque holds
 * afterwards: its row fields, the order and geometry of its elements, the state of the shared
 * statements and the mark text. The JSON text is the sole input; the fixture hands it over through
 * Description() and the tests pick their blocks by code. Every expected value is worked out from
 * those rows, so a changed row means changed expectations. The tests make their own TBloque
 * objects and share only the book and the ModuloDatos() statements.
 */
#include "common/CtrlFactory.h"
#include "page/BaseDatos.h"
#include "page/BookBlock.h"
#include "page/BookElement.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/ibx/IBSQL.h"

#include "PageFixture.h"
#include "SharedBookTest.h"
#include "TestElements.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Block 10 holds three panels in a mixed stored order and rows that must be skipped: codes without a
// class (15, 33, 99), a code whose class is not built (25) and two elements that fail while loading.
// Blocks 20 to 24 are the mark cases; block 30 has no placements.
const char* const kBook = R"({
  "elements": [
    {"codigo": 100, "tipo_elem": 8, "nombre": "A", "contenido": {"class": "TCtrlDBPanel", "properties": {"Background": "$000000FF"}}},
    {"codigo": 101, "tipo_elem": 8, "nombre": "B", "descripcion": "tip B", "ruta": "b.png"},
    {"codigo": 102, "tipo_elem": 8, "nombre": "C"},
    {"codigo": 103, "tipo_elem": 15, "nombre": "list box"},
    {"codigo": 104, "tipo_elem": 33, "nombre": "script"},
    {"codigo": 105, "tipo_elem": 99, "nombre": "out of range"},
    {"codigo": 106, "tipo_elem": 25, "nombre": "plot"},
    {"codigo": 107, "tipo_elem": 9, "nombre": "class-library error"},
    {"codigo": 108, "tipo_elem": 9, "nombre": "foreign error"},
    {"codigo": 109, "tipo_elem": 9, "nombre": "D"},
    {"codigo": 110, "tipo_elem": 8, "nombre": "marked", "opciones": 256},
    {"codigo": 111, "tipo_elem": 8, "nombre": "plain"}
  ],
  "blocks": [
    {"codigo": 10, "nombre": "Cuerpo", "descripcion": "body", "tipo": 3, "opciones": 4, "elementos": [
      {"codigo": 21, "elemento": 100, "orden": 2, "coorx": 10, "coory": 20, "ancho": 30, "altura": 40, "flags": 3},
      {"codigo": 22, "elemento": 101, "orden": 1, "coorx": 1, "coory": 2, "ancho": 3, "altura": 4, "flags": 0,
       "llamapag": 5, "llamaele": 6},
      {"codigo": 20, "elemento": 102, "orden": 2, "flags": 2},
      {"codigo": 23, "elemento": 103, "orden": 0},
      {"codigo": 24, "elemento": 104, "orden": 0},
      {"codigo": 25, "elemento": 105, "orden": 0},
      {"codigo": 26, "elemento": 106, "orden": 0},
      {"codigo": 27, "elemento": 107, "orden": 0},
      {"codigo": 28, "elemento": 108, "orden": 0},
      {"codigo": 29, "elemento": 109, "orden": 5, "flags": 2}
    ]},
    {"codigo": 20, "elementos": [{"codigo": 40, "elemento": 110}, {"codigo": 41, "elemento": 110}]},
    {"codigo": 21, "elementos": [{"codigo": 42, "elemento": 110}, {"codigo": 43, "elemento": 111}]},
    {"codigo": 22, "opciones": 256, "elementos": [{"codigo": 44, "elemento": 111}]},
    {"codigo": 23, "elementos": [{"codigo": 45, "elemento": 111}]},
    {"codigo": 24, "opciones": 256},
    {"codigo": 30, "nombre": "Vacío", "opciones": 7}
  ]
})";

// The class passes itself as the template argument, so the base can reach the static Description()
// without an object; the function has to stay public for that.
class BookBlockTest : public testpage::TSharedBookTest<BookBlockTest> {
 public:
  static const char* Description() { return kBook; }

 protected:
  // A fatal failure in SetUp keeps the test body from running, so a book that did not open is
  // reported once with its own error text and not as a row of wrong values.
  void SetUp() override { ASSERT_TRUE(book->IsOpen()) << book->Error().toStdString(); }
};

// Six of the ten placements (23 to 28) must be skipped. They all have orden 0, so one that slipped
// through would come ahead of B and shift every index below.
TEST_F(BookBlockTest, LoadsElementsInStoredOrderAndSkipsRowsWithoutAClassOrThatFail) {
  // Row 106 is skipped only as long as its class cannot be created. Once it can, block 10 would
  // hold five elements, and this check says so before the count fails without a reason.
  ASSERT_EQ(CreateControlByClassName(QStringLiteral("TCtrlDBFunc3D")), nullptr)
      << "the fixture expects type 25 to have no class built yet";
  TBloque block;
  block.LoadFromDatabase(10);
  EXPECT_EQ(block.GetCode(), 10);
  EXPECT_EQ(block.GetBlockName(), QStringLiteral("Cuerpo"));
  EXPECT_EQ(block.GetDescription(), QStringLiteral("body"));
  EXPECT_EQ(block.GetType(), 3);
  EXPECT_EQ(block.GetOptions(), 4u);

  // By orden, then by placement code: B (1), C (2, 20), A (2, 21), D (5). D is topmost.
  ASSERT_EQ(block.Count(), 4);
  // Parallel arrays, indexed by position in the block. Only element 100 stores a class name; B and
  // C get TCtrlDBPanel from tipo_elem 8 alone, and D gets TCtrlDBShape from 9.
  const char16_t* names[] = {u"B", u"C", u"A", u"D"};
  const char16_t* classes[] = {u"TCtrlDBPanel", u"TCtrlDBPanel", u"TCtrlDBPanel", u"TCtrlDBShape"};
  const int placements[] = {22, 20, 21, 29};
  const int elements[] = {101, 102, 100, 109};
  for (int i = 0; i < 4; ++i) {
    auto* e = dynamic_cast<TBookElement*>(block.GetItem(i));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetClassName(), QString::fromUtf16(classes[i]));
    EXPECT_EQ(e->Name(), QString::fromUtf16(names[i]));
    EXPECT_EQ(e->GetPlacementCode(), placements[i]);
    EXPECT_EQ(e->GetElementCode(), elements[i]);
    EXPECT_EQ(e->GetBlockCode(), 10);
    EXPECT_EQ(e->List(), &block);
  }

  // The element row first, then the placement row.
  auto* b = static_cast<testpage::TTestPanel*>(block.GetItem(0));
  EXPECT_EQ(b->Hint(), QStringLiteral("tip B"));
  EXPECT_EQ(b->LlamaPag, 5);
  // Placement 22 has flags 0, which hides the control. Placement 21 below has flags 3, which makes
  // it both visible and locked.
  EXPECT_FALSE(b->Visible());
  auto* a = static_cast<testpage::TTestPanel*>(block.GetItem(2));
  // The stored colour has red in its lowest byte, so $000000FF is red and not blue.
  EXPECT_EQ(a->Background(), clRed);  // from its property block
  EXPECT_EQ(a->Left(), 10);
  EXPECT_EQ(a->Top(), 20);
  EXPECT_EQ(a->Width(), 30);
  EXPECT_EQ(a->Height(), 40);
  // The second anchor point is a position and not a size: 10 + 30 = 40 and 20 + 40 = 60.
  EXPECT_EQ(a->PosRB(), (TPoint{40, 60}));
  EXPECT_TRUE(a->Visible());
  EXPECT_TRUE(a->Locked());
}

TEST_F(BookBlockTest, AFailedElementLeavesTheSharedStatementsClosed) {
  TBloque block;
  // The failing rows have orden 0 and the good ones follow, so the load has to carry on after each
  // error with the same two statements.
  block.LoadFromDatabase(10);  // two of its elements raise while loading
  EXPECT_TRUE(ModuloDatos()->SqlMaster.SQL().isEmpty());
  EXPECT_TRUE(ModuloDatos()->SqlDetail.SQL().isEmpty());
  EXPECT_FALSE(ModuloDatos()->SqlDetail.Open());
}

TEST_F(BookBlockTest, MarkTextFollowsTheMarkedAndUnmarkedElements) {
  const QString mark = PageSettings().MarkText;
  const QString modified = PageSettings().ModifiedMarkText;
  // The two texts differ by the suffix, so the cases below cannot mix them up.
  EXPECT_EQ(modified, mark + QStringLiteral(" (modificado)"));
  // In these rows the value 256 in opciones is the mark, on an element or on a block. Block 21
  // holds element 110 with it and 111 without, which gives the modified text.
  const struct {
    int block;
    QString expected;
  } cases[] = {
      {20, mark},      // every element marked
      {21, modified},  // one element lacks the mark
      {22, modified},  // the block's own mark over unmarked elements
      {23, QString()}, // nothing marked
      {24, mark},      // the block's mark without database elements
      {30, QString()},
  };
  for (const auto& k : cases) {
    // A new block for each case, so no mark is carried over from the one before.
    TBloque block;
    block.LoadFromDatabase(k.block);
    EXPECT_EQ(block.GetMarkText(), k.expected) << "block " << k.block;
  }
}

TEST_F(BookBlockTest, EmptyMissingAndZeroCodes) {
  TBloque block;
  block.LoadFromDatabase(30);
  // A block without placements still keeps its code and row fields. An empty block and a missing
  // row therefore differ in the code and not in the count.
  EXPECT_EQ(block.GetCode(), 30);
  EXPECT_EQ(block.Count(), 0);
  EXPECT_EQ(block.GetBlockName(), QStringLiteral("Vacío"));
  EXPECT_EQ(block.GetOptions(), 7u);

  // Fills the block again first, so that loading code 0 has two elements to drop; after block 30
  // the count would be 0 anyway.
  block.LoadFromDatabase(20);
  ASSERT_EQ(block.Count(), 2);
  block.LoadFromDatabase(0);
  EXPECT_EQ(block.GetCode(), 0);
  EXPECT_EQ(block.Count(), 0);
  EXPECT_TRUE(block.GetMarkText().isEmpty());
  block.LoadFromDatabase(999);  // no row
  // A code without a row ends in the same state as code 0: the block answers 0 and not the 999
  // that was asked for.
  EXPECT_EQ(block.GetCode(), 0);
  EXPECT_EQ(block.GetBlockName(), QString());
}

}  // namespace
