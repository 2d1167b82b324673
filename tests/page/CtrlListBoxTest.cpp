#include "page/CtrlListBox.h"

#include "ControlTestSupport.h"
#include "common/TextFont.h"

#include <gtest/gtest.h>

namespace {

TEST(ListBoxRows, RowAtPoint) {
  // A list at (10, 20), 100 wide, border 1, rows 18 high, scrolled to row 2, five rows.
  const TListRows rows{10, 20, 100, 1, 18, 2, 5};
  struct Case {
    int x, y, row;
  };
  const Case cases[] = {
      {11, 21, 2},   // first visible row
      {50, 38, 2},   // last pixel of it
      {50, 39, 3},
      {50, 74, 4},   // last row
      {50, 75, -1},  // below the last row: not taken
      {10, 30, -1},  // on the left border
      {108, 30, 2},  // last pixel inside the right border
      {109, 30, -1},
      {50, 2, -1},   // more than a row above the list
  };
  for (const Case& c : cases) EXPECT_EQ(ListRowAt(rows, c.x, c.y), c.row) << c.x << "," << c.y;

  // Before the first paint the row height is 0: no row, and no division by it.
  TListRows unpainted = rows;
  unpainted.ItemHeight = 0;
  EXPECT_EQ(ListRowAt(unpainted, 50, 30), -1);
}

TEST(ListBoxRows, SelectionScrollsIntoView) {
  struct Case {
    int index, top, page, newTop;
  };
  const Case cases[] = {
      {5, 0, 3, 3},  // below the page: scrolled down until it is the last visible row
      {1, 3, 3, 1},  // above: scrolled up to it
      {4, 3, 3, 3},  // visible: unchanged
      {-1, 2, 3, 0},  // nothing selected
      {6, 0, 0, 0},  // page size not known yet: not scrolled down past the row
      {2, 5, 0, 2},  // but scrolled up to it
  };
  for (const Case& c : cases) EXPECT_EQ(ListTopIndexFor(c.index, c.top, c.page), c.newTop) << c.index;
  EXPECT_EQ(ClampListIndex(7, 5), 4);
  EXPECT_EQ(ClampListIndex(-3, 5), -1);
  EXPECT_EQ(ClampListIndex(0, 0), -1);
}

}  // namespace

namespace {

// A list at (10, 10), 100 x 100 with a border of 1, whose scroll bar strip is 11 pixels wide.
struct ListFixture : ::testing::Test {
  ListFixture() {
    InitControlResources();
    auto strip = ctrltest::Bands(11, {{6 * 11 + 48, 0xFF00FF00}});
    package.Add(QStringLiteral("VertBar11.bmp"), strip.get());
    skin = package.Open();
    scope = std::make_unique<ctrltest::SkinScope>(skin.get());
    list = std::make_unique<TCtrlListBox>();
    list->SetLeft(10);
    list->SetTop(10);
    list->SetWidth(100);
    list->SetHeight(100);
    list->SetOnChange([this](int32_t index) { changes.push_back(index); });
  }
  ~ListFixture() override {
    list.reset();
    scope.reset();  // the package is the test's: given back before the shut-down frees the installed one
    FreeControlResources();
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i) list->Items()->Add(QStringLiteral("Fila %1").arg(i));
  }
  void Paint() {
    ctrltest::Canvas canvas(140, 130);
    list->PaintControl(&canvas.Graphics, 0, 0, 2);
  }
  // The middle of a visible row.
  int RowY(int visibleRow) const { return 10 + 1 + visibleRow * list->ItemHeight() + list->ItemHeight() / 2; }
  void Key(WORD key) {
    WORD k = key;
    list->KeyDown(k);
    EXPECT_EQ(k, 0);
  }
  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> skin;
  std::unique_ptr<ctrltest::SkinScope> scope;
  std::unique_ptr<TCtrlListBox> list;
  std::vector<int32_t> changes;
};

TEST_F(ListFixture, ScrollBarOnlyWhenRowsExceedThePage) {
  // Before the first paint there is no row height: no row is hit, nothing is divided by it.
  Fill(3);
  EXPECT_EQ(list->ItemHeight(), 0);
  EXPECT_EQ(list->RowAt(20, 20), -1);
  EXPECT_FALSE(list->HitTest(20, 20));
  Paint();
  ASSERT_GT(list->ItemHeight(), 2);
  const int page = 100 / list->ItemHeight();
  EXPECT_EQ(list->ScrollBar()->GetPageSize(), page);
  EXPECT_FALSE(list->ScrollBar()->Visible());
  EXPECT_EQ(list->ScrollBar()->Left(), 10 + 100 + 2);
  EXPECT_EQ(list->ScrollBar()->Width(), 11);
  Fill(page);
  EXPECT_TRUE(list->ScrollBar()->Visible());
  // The empty space below the last row is not the list's.
  list->Items()->Clear();
  Fill(2);
  EXPECT_TRUE(list->HitTest(20, RowY(1)));
  EXPECT_FALSE(list->HitTest(20, RowY(3)));
}

TEST_F(ListFixture, KeysMoveTheSelection) {
  Paint();
  Key(38);  // Up on an empty list with nothing selected
  EXPECT_EQ(list->ItemIndex(), -1);
  Key(36);  // Home on an empty list still reports -1
  EXPECT_EQ(changes, (std::vector<int32_t>{-1, -1}));
  changes.clear();
  Key(35);  // End on an empty list reports nothing
  EXPECT_TRUE(changes.empty());

  Fill(5);
  struct Case {
    WORD key;
    int32_t before, after;
    bool reported;
  };
  const Case cases[] = {
      {40, -1, 0, true},  // Down from no selection
      {40, 4, 4, true},   // Down on the last row keeps it and still reports
      {38, 0, 0, false},  // Up on the first row does nothing
      {38, -1, 4, true},  // Up with no selection selects the last row
      {36, 3, 0, true},
      {35, 1, 4, true},
  };
  for (const Case& c : cases) {
    list->SetItemIndex(c.before);
    changes.clear();
    WORD k = c.key;
    list->KeyDown(k);
    EXPECT_EQ(list->ItemIndex(), c.after) << c.key << " from " << c.before;
    EXPECT_EQ(changes, c.reported ? std::vector<int32_t>{c.after} : std::vector<int32_t>{}) << c.key;
  }
  WORD other = 13;
  list->KeyDown(other);
  EXPECT_EQ(other, 13);
}

TEST_F(ListFixture, SelectionScrollsAndReleasePicksTheHotRow) {
  Fill(30);
  Paint();
  const int page = list->ScrollBar()->GetPageSize();
  list->SetItemIndex(20);
  EXPECT_EQ(list->TopIndex(), 20 - page + 1);
  EXPECT_EQ(list->ScrollBar()->GetPosition(), list->TopIndex());
  list->SetItemIndex(0);
  EXPECT_EQ(list->TopIndex(), 0);

  changes.clear();
  EXPECT_TRUE(list->MouseMove(20, RowY(1)));
  EXPECT_TRUE(list->MouseDown(20, RowY(1)));
  EXPECT_TRUE(list->MouseMove(20, RowY(2)));
  EXPECT_TRUE(list->MouseUp(20, RowY(2)));
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(changes, std::vector<int32_t>{2});

  std::vector<int32_t> doubles;
  list->SetOnDblClick([&](int32_t index) { doubles.push_back(index); });
  list->MouseDblClick(20, RowY(2));
  list->MouseDblClick(20, RowY(4));  // not the hot row
  EXPECT_EQ(doubles, std::vector<int32_t>{2});
}

TEST_F(ListFixture, SelectionBeforeTheFirstPaintIsScrolledIntoViewByIt) {
  Fill(30);
  list->SetItemIndex(20);
  EXPECT_EQ(list->TopIndex(), 0);
  Paint();
  const int page = list->ScrollBar()->GetPageSize();
  ASSERT_GT(page, 0);
  EXPECT_EQ(list->TopIndex(), 20 - page + 1);
  EXPECT_EQ(list->ScrollBar()->GetPosition(), list->TopIndex());
}

TEST_F(ListFixture, FontChangeMeasuresAgainAtTheNextPaint) {
  Fill(3);
  Paint();
  const int page = list->ScrollBar()->GetPageSize();
  TTextFont big;
  big.SetSize(24);
  list->SetFont(&big);
  EXPECT_EQ(list->ScrollBar()->GetPageSize(), 0);
  Paint();
  EXPECT_LT(list->ScrollBar()->GetPageSize(), page);
  EXPECT_GT(list->ScrollBar()->GetPageSize(), 0);
}

TEST_F(ListFixture, PaintsTheSelectedRowAndCustomPainter) {
  Fill(3);
  std::vector<std::pair<int32_t, bool>> painted;
  list->SetOnDrawItem([&](Gdiplus::Graphics*, const TListItemPaintInfo& info) {
    painted.push_back({info.Index, info.Selected});
  });
  list->SetItemIndex(1);
  ctrltest::Canvas canvas(140, 130);
  list->PaintControl(&canvas.Graphics, 0, 0, 2);
  EXPECT_EQ(painted, (std::vector<std::pair<int32_t, bool>>{{0, false}, {1, true}, {2, false}}));
  EXPECT_EQ(canvas.At(60, RowY(1)), 0xFFDCDCDCu);  // the selection back colour
  EXPECT_EQ(canvas.At(60, RowY(0)), 0xFFFFFFFFu);  // the list fills nothing else

  // Text colours by state: selected and hot rows in blue 192, a pressed hot row in (0, 128, 220).
  std::vector<uint32_t> colours;
  list->SetOnDrawItem([&](Gdiplus::Graphics*, const TListItemPaintInfo& info) {
    Gdiplus::Color c;
    static_cast<Gdiplus::SolidBrush*>(info.Brush)->GetColor(&c);
    colours.push_back(c.GetValue());
  });
  list->MouseMove(20, RowY(2));
  list->PaintControl(&canvas.Graphics, 0, 0, 2);
  EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF000000, 0xFF0000C0, 0xFF0000C0}));
  colours.clear();
  list->MouseDown(20, RowY(2));
  list->PaintControl(&canvas.Graphics, 0, 0, 2);
  EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF000000, 0xFF0000C0, 0xFF0080DC}));
  list->MouseUp(20, RowY(2));
}

}  // namespace
