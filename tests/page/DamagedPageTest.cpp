// Damaged and hostile stored data of the page model, each named after the fault it once caused: every case
// must end without a crash, a hang or an overflow, and what can be read is read.
#include "page/CtrlTable.h"
#include "page/CtrlCommon.h"
#include "page/PageClasses.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

namespace {

class DamagedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitControlResources();
    RegisterPageClasses();
  }
  void TearDown() override { FreeControlResources(); }
};

// A table's rows list holding a table holding a rows list, twenty thousand times over (a container of a
// few kilobytes): reading it ran the readers' recursion out of stack.
TEST_F(DamagedPageTest, TablesNestedWithoutEndAreReadOnlyToTheDepthLimit) {
  QString text = QStringLiteral("[TCtrlTable]\r\nNumCols=2\r\nColWidth=30,40\r\n");
  for (int i = 0; i < 20000; ++i) text += QStringLiteral("[TListObject]\r\n[TCtrlTable]\r\nNumCols=1\r\n");
  TCtrlTable table;
  ctrltest::ReadBlockText(&table, text);
  EXPECT_EQ(table.GetTableSize().cx, 70);
  // The rows list took the nested table (a table is no row, so the grid has no row to show).
  ASSERT_EQ(table.TableRows()->Count(), 1);
  EXPECT_EQ(table.Row(0), nullptr);
}

}  // namespace
