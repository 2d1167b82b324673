// The table grid: its stored form, column widths, spans (clipped to the grid) and where cells are drawn.
#include "page/CtrlTable.h"

#include "common/CtrlFactory.h"
#include "page/CtrlCommon.h"
#include "page/PageClasses.h"
#include "page/Paragraph.h"
#include "platform/rtl/SysUtils.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

using ctrltest::Canvas;

class CtrlTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    RegisterPageClasses();
  }
  void TearDown() override { FreeControlResources(); }
};

// A stored table: "cells" lists each row's cell blocks as key=value lines.
QString TableText(const QString& numCols, const QString& colWidth,
                  const std::vector<std::pair<int, std::vector<QStringList>>>& rows) {
  QString text = QStringLiteral("[TCtrlTable]\r\n   NumCols=") + numCols + QStringLiteral("\r\n   ColWidth=") +
                 colWidth + QStringLiteral("\r\n   [TListObject:TableRows]\r\n");
  for (const auto& [height, cells] : rows) {
    text += QStringLiteral("      [TCtrlTableRow]\r\n         Height=%1\r\n         [TListObject:TableCells]\r\n")
                .arg(height);
    for (const QStringList& keys : cells) {
      text += QStringLiteral("            [TCtrlTableCell]\r\n");
      for (const QString& key : keys) text += QStringLiteral("               ") + key + QStringLiteral("\r\n");
      text += QStringLiteral("            [End]\r\n");
    }
    text += QStringLiteral("         [End]\r\n      [End]\r\n");
  }
  return text + QStringLiteral("   [End]\r\n[End]\r\n");
}

bool IsBlack(uint32_t argb) { return (argb & 0x00FFFFFF) < 0x404040; }

TEST_F(CtrlTableTest, StoredTableGivesItsSizeSpansAndName) {
  TCtrlTable table;
  ctrltest::ReadBlockText(&table,
                          TableText(QStringLiteral("3"), QStringLiteral("100,80,60"),
                                    {{18, {{QStringLiteral("ColSpan=2"), QStringLiteral("Text=a\x01\x02" "b")},
                                           {QStringLiteral("HorzMerge=1")},
                                           {QStringLiteral("ColSpan=0"), QStringLiteral("RowSpan=-1"),
                                            QStringLiteral("Margins=1,2,3,4"), QStringLiteral("AntiAlias=0")}}},
                                     {30, {}}}));
  EXPECT_EQ(table.GetTableSize(), (TSize{240, 48}));
  ASSERT_EQ(table.RowCount(), 2);
  EXPECT_EQ(table.Row(1)->TableCells()->Count(), 0);
  TCtrlTableRow* row = table.Row(0);
  ASSERT_EQ(row->TableCells()->Count(), 3);
  EXPECT_EQ(row->Cell(0)->ColSpan, 2);
  EXPECT_EQ(row->Cell(0)->Text, QStringLiteral("a\r\nb"));  // escaped line ends come back
  EXPECT_TRUE(row->Cell(1)->HorzMerge);
  EXPECT_EQ(row->Cell(2)->ColSpan, 1);  // spans below 1 are stored as 1
  EXPECT_EQ(row->Cell(2)->RowSpan, 1);
  EXPECT_EQ(row->Cell(2)->Margins, (TRect{1, 2, 3, 4}));
  EXPECT_FALSE(row->Cell(2)->GetParagraph()->AntiAlias());
  EXPECT_EQ(table.GetElementType(), 23);
  EXPECT_EQ(table.GetFlags(), 2);

  table.SetName(QString(200, u'n'));
  EXPECT_EQ(table.GetName(), QString(128, u'n'));
  EXPECT_TRUE(table.Name().isEmpty());  // the element's name is kept apart from the object's
}

TEST_F(CtrlTableTest, ColumnWidthsFillColumnsAndABadPieceCostsOnlyItsColumn) {
  const struct {
    const char* numCols;
    const char* widths;
    std::vector<int> expected;
  } cases[] = {
      {"3", "100,80,60", {100, 80, 60}},
      {"3", "100,80,60,99", {100, 80, 60}},  // pieces beyond the columns are ignored
      {"3", "100", {100, 0, 0}},             // columns without a piece keep 0
      {"3", "100,abc,60", {100, 0, 60}},     // not an integer: that column only
      {"3", "100,,60", {100, 0, 60}},
      {"3", "$10,0x20,60", {0, 0, 60}},      // only decimal integers count
      {"2", "99999999999,7", {0, 7}},        // out of range
      {"-4", "5,6", {}},                     // a negative count is no column
  };
  for (const auto& k : cases) {
    TCtrlTable table;
    table.ReadProperty(QStringLiteral("NumCols"), QString::fromLatin1(k.numCols));
    table.ReadProperty(QStringLiteral("ColWidth"), QString::fromLatin1(k.widths));
    ASSERT_EQ(table.NumCols(), int(k.expected.size())) << k.widths;
    for (int c = 0; c < table.NumCols(); ++c) EXPECT_EQ(table.ColWidth(c), k.expected[size_t(c)]) << k.widths;
  }
  // Growing keeps the widths read so far.
  TCtrlTable table;
  table.SetNumCols(2);
  table.ReadColWidths(QStringLiteral("5,6"));
  table.SetNumCols(3);
  EXPECT_EQ(table.ColWidth(0), 5);
  EXPECT_EQ(table.ColWidth(1), 6);
  EXPECT_EQ(table.ColWidth(2), 0);
}

TEST_F(CtrlTableTest, AColumnCountNoTableHasEndsTheRead) {
  TCtrlTable table;
  EXPECT_THROW(table.ReadProperty(QStringLiteral("NumCols"), QStringLiteral("2147483647")), EConvertError);
  EXPECT_EQ(table.NumCols(), 0);  // nothing was reserved for it
  // Within a stored table the block's reading ends there: an empty table, not gigabytes of widths.
  ctrltest::ReadBlockText(&table, TableText(QStringLiteral("5000"), QStringLiteral("1,2"), {{18, {{}}}}));
  EXPECT_EQ(table.NumCols(), 0);
  EXPECT_EQ(table.RowCount(), 0);
  EXPECT_EQ(table.GetTableSize(), (TSize{0, 0}));

  TCtrlTable widest;
  ctrltest::ReadBlockText(&widest, TableText(QString::number(TCtrlTable::kMaxColumns), QStringLiteral("7"), {}));
  EXPECT_EQ(widest.NumCols(), TCtrlTable::kMaxColumns);
  EXPECT_EQ(widest.ColWidth(0), 7);
}

TEST_F(CtrlTableTest, SpanningCellIsDrawn180WideAndCoveredCellsAreNot) {
  TCtrlTable table;
  ctrltest::ReadBlockText(
      &table, TableText(QStringLiteral("3"), QStringLiteral("100,80,60"),
                        {{18, {{QStringLiteral("ColSpan=2"), QStringLiteral("Margins=4,1,6,0")},
                               {QStringLiteral("HorzMerge=1")},
                               {}}},
                         {30, {{}, {}}}}));  // the second row has two cells: its third column stays empty
  Canvas canvas(300, 100);
  table.Paint(&canvas.Graphics, 10, 20);

  // Row 0: one border from x 10 to 190, none at 110 (the covered cell), the third cell from 190 to 250.
  EXPECT_TRUE(IsBlack(canvas.At(10, 29)));
  EXPECT_TRUE(IsBlack(canvas.At(110, 20)));   // the top edge runs across the span
  EXPECT_FALSE(IsBlack(canvas.At(110, 29)));  // no left edge of the merged cell
  EXPECT_TRUE(IsBlack(canvas.At(190, 29)));
  EXPECT_TRUE(IsBlack(canvas.At(250, 29)));
  EXPECT_EQ(table.Row(0)->Cell(0)->GetParagraph()->Width(), 180 - 4 - 6);
  // Row 1 (y 38 to 68): cells at 10..110 and 110..190; nothing right of 190.
  EXPECT_TRUE(IsBlack(canvas.At(110, 50)));
  EXPECT_TRUE(IsBlack(canvas.At(190, 50)));
  EXPECT_FALSE(IsBlack(canvas.At(250, 50)));
  EXPECT_FALSE(IsBlack(canvas.At(220, 68)));
}

TEST_F(CtrlTableTest, SpansPastTheGridAreClippedToIt) {
  TCtrlTable table;
  ctrltest::ReadBlockText(&table,
                          TableText(QStringLiteral("3"), QStringLiteral("100,80,60"),
                                    {{18, {{}, {QStringLiteral("ColSpan=2147483647"),
                                                QStringLiteral("RowSpan=2147483647")}}},
                                     {30, {}}}));
  Canvas canvas(400, 120);
  table.Paint(&canvas.Graphics, 0, 0);
  // The cell of column 1 covers columns 1 and 2 (140 wide) and both rows (48 high), no further.
  EXPECT_TRUE(IsBlack(canvas.At(240, 10)));
  EXPECT_TRUE(IsBlack(canvas.At(170, 48)));
  EXPECT_FALSE(IsBlack(canvas.At(300, 10)));
  EXPECT_FALSE(IsBlack(canvas.At(170, 70)));
  EXPECT_EQ(table.Row(0)->Cell(1)->GetParagraph()->Width(), 140);
}

TEST_F(CtrlTableTest, TableClassesComeFromTheFactory) {
  for (const char* name : {"TCtrlTable", "TCtrlTableRow", "TCtrlTableCell"}) {
    std::unique_ptr<TBaseObject> object = CreateObjectByClassName(QString::fromLatin1(name), QString());
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->GetClassName(), QString::fromLatin1(name));
  }
}

}  // namespace
