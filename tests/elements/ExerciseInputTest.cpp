// The mouse on exercises, through the book page view's window: check boxes, arrow-matching blocks, the
// word search and the geoboard.
#include "ExerciseFixture.h"

#include "common/CtrlFactory.h"
#include "elements/CtrlDBBlock.h"
#include "elements/CtrlDBCheckBox.h"
#include "elements/CtrlDBGeoPlane.h"
#include "elements/CtrlDBWordSearch.h"
#include "page/BookBlock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using exercisetest::TExerciseSuite;
namespace ex = exercisetest;

class ExerciseInputTest : public TExerciseSuite {
 protected:
  void SetUp() override {
    TExerciseSuite::SetUp();
    View->Show(ex::kMousePage);
  }
  void Click(int x, int y) {
    View->Press(x, y);
    View->Release(x, y);
  }
  void Drag(TPoint from, TPoint to) {
    View->Press(from.X, from.Y);
    View->Move((from.X + to.X) / 2, (from.Y + to.Y) / 2);
    View->Move(to.X, to.Y);
    View->Release(to.X, to.Y);
  }
  TCtrlDBBlock* Block(const char* name) { return View->Find<TCtrlDBBlock>(QString::fromUtf8(name)); }
  static TPoint Centre(TCtrlObject* c) { return TPoint{c->Left() + c->Width() / 2, c->Top() + c->Height() / 2}; }
};

TEST_F(ExerciseInputTest, CheckBoxTogglesOnAReleaseInsideAndShowsItsPress) {
  auto* box = View->Find<TCtrlDBCheckBox>(QStringLiteral("box"));
  View->Press(15, 15);
  EXPECT_EQ(box->GetCheckState(), 2);
  View->Release(15, 15);
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(box->GetCheckState(), 1);
  // Released outside: unchanged, and the pressed look goes.
  View->Press(15, 15);
  View->Release(500, 500);
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(box->GetCheckState(), 1);

  // A read-only box shows its solution and refuses both halves of a click.
  auto* fixed = View->Find<TCtrlDBCheckBox>(QStringLiteral("fixed"));
  EXPECT_TRUE(fixed->GetChecked());
  EXPECT_FALSE(fixed->MouseDown(15, 45));
  EXPECT_FALSE(fixed->MouseUp(15, 45));
  Click(15, 45);
  EXPECT_TRUE(fixed->GetChecked());
  EXPECT_EQ(fixed->GetCheckState(), 1);

  // The checked box of a radio group unchecks on a click, leaving the group without an answer.
  auto* radio = View->Find<TCtrlDBCheckBox>(QStringLiteral("radio"));
  Click(15, 85);
  EXPECT_TRUE(radio->GetChecked());
  Click(15, 85);
  EXPECT_FALSE(radio->GetChecked());
}

TEST_F(ExerciseInputTest, BlocksLinkWhereTheDragEnds) {
  TCtrlDBBlock* src1 = Block("src1");
  TCtrlDBBlock* srcB = Block("srcB");
  TCtrlDBBlock* dst1 = Block("dst1");
  TCtrlDBBlock* dst2 = Block("dst2");
  TCtrlDBBlock* plain = Block("plain");
  ASSERT_EQ(src1->GetTarget(), dst1);
  ASSERT_EQ(srcB->GetTarget(), dst2);
  const struct {
    const char* What;
    TCtrlDBBlock* Source;
    TCtrlDBBlock* Onto;  // null: nothing there
    TCtrlDBBlock* Linked;
  } drags[] = {
      {"onto a target", src1, dst1, dst1},
      {"onto nothing", src1, nullptr, nullptr},
      {"onto a block that is no target", src1, plain, nullptr},
      {"a B source onto a target", srcB, dst2, dst2},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.What);
    Drag(Centre(d.Source), d.Onto != nullptr ? Centre(d.Onto) : TPoint{300, 500});
    EXPECT_EQ(d.Source->GetLinked(), d.Linked);
    EXPECT_FALSE(d.Source->GetDragging());
  }

  // One source at a time on a target without Multiple; several on one with it.
  Drag(Centre(src1), Centre(dst1));
  Drag(Centre(srcB), Centre(dst1));
  EXPECT_EQ(src1->GetLinked(), nullptr);
  EXPECT_EQ(srcB->GetLinked(), dst1);
  Drag(Centre(src1), Centre(dst2));
  Drag(Centre(srcB), Centre(dst2));
  EXPECT_EQ(src1->GetLinked(), dst2);
  EXPECT_EQ(srcB->GetLinked(), dst2);

  // A press and release on the source itself: an A finds itself and unlinks; a B links to itself, which
  // changes nothing.
  Click(Centre(src1).X, Centre(src1).Y);
  EXPECT_EQ(src1->GetLinked(), nullptr);
  Click(Centre(srcB).X, Centre(srcB).Y);
  EXPECT_EQ(srcB->GetLinked(), dst2);

  // A block without target or link ignores the mouse.
  EXPECT_FALSE(plain->MouseDown(Centre(plain).X, Centre(plain).Y));
  EXPECT_FALSE(plain->GetDragging());
}

TEST_F(ExerciseInputTest, WordSearchDragsFindListedWordsAlongStraightLines) {
  auto* grid = View->Find<TCtrlDBWordSearch>(QStringLiteral("words"));
  ASSERT_EQ(grid->GetRows(), 4);
  const auto cell = [grid](int row, int col) {
    return TPoint{grid->Left() + col * grid->Pitch() + 10, grid->Top() + row * grid->Pitch() + 10};
  };
  const struct {
    const char* What;
    bool Reverse;
    TPoint From, To;
    QString Band;  // empty: none stays
  } drags[] = {
      {"left to right", false, cell(0, 0), cell(0, 3), QStringLiteral("GATO")},
      {"drawn backwards", false, cell(0, 3), cell(0, 0), QStringLiteral("GATO")},
      {"down a column", false, cell(1, 3), cell(3, 3), QStringLiteral("SOL")},
      {"written backwards, Reverse off", false, cell(2, 2), cell(2, 0), QString()},
      {"written backwards, Reverse on", true, cell(2, 2), cell(2, 0), QStringLiteral("RAM")},
      {"a knight's move", false, cell(0, 0), cell(1, 2), QString()},
      {"a one-letter word", false, cell(1, 0), cell(1, 0), QStringLiteral("X")},
      {"ending outside the grid", false, cell(0, 0), cell(0, 5), QString()},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.What);
    grid->SetWords(grid->GetWords());  // forgets the bands found so far
    grid->SetReverse(d.Reverse);
    Drag(d.From, d.To);
    ASSERT_EQ(grid->GetSelections().Count(), d.Band.isEmpty() ? 0 : 1);
    if (!d.Band.isEmpty()) {
      EXPECT_EQ(grid->GetSelections().GetItem(0)->Name(), d.Band);
    }
  }
  // The same word found again keeps one band.
  grid->SetWords(grid->GetWords());
  Drag(cell(0, 0), cell(0, 3));
  Drag(cell(0, 3), cell(0, 0));
  EXPECT_EQ(grid->GetSelections().Count(), 1);

  // A text too short for the grid: the missing cells are blank and no word runs through them.
  TStringList words;
  words.Add(QStringLiteral("gat "));
  grid->SetWords(words);
  grid->SetText(QStringLiteral("GAT"));
  Drag(cell(0, 0), cell(0, 3));
  EXPECT_EQ(grid->GetSelections().Count(), 0);
  EXPECT_EQ(grid->Letter(0, 3), QChar(u' '));
  EXPECT_EQ(grid->Letter(3, 3), QChar(u' '));
}

TEST_F(ExerciseInputTest, GeoboardDrawsOneSegmentPerPairOfDots) {
  auto* board = View->Find<TCtrlDBGeoPlane>(QStringLiteral("board"));
  ASSERT_EQ(board->GetButtonsLeft(), 5 + 4 * 16 + 4);
  const auto dot = [board](int col, int row) { return TPoint{board->Left() + col * 16 + 2, board->Top() + row * 16 + 2}; };
  TListObject& lines = board->GetLines();
  const struct {
    const char* What;
    TPoint From, To;
    int Lines;
  } drags[] = {
      {"a segment", dot(1, 1), dot(3, 2), 1},
      {"the same again", dot(1, 1), dot(3, 2), 1},
      {"the same the other way", dot(3, 2), dot(1, 1), 1},
      {"back onto its start", dot(2, 2), dot(2, 2), 1},
      {"beyond the last column", dot(2, 2), dot(5, 1), 1},
      {"from beside a dot", TPoint{dot(1, 1).X + 6, dot(1, 1).Y}, dot(4, 4), 1},
      {"a second segment", dot(0, 0), dot(4, 4), 2},
      {"a third", dot(0, 4), dot(4, 0), 3},
  };
  for (const auto& d : drags) {
    SCOPED_TRACE(d.What);
    Drag(d.From, d.To);
    EXPECT_EQ(lines.Count(), d.Lines);
    EXPECT_FALSE(board->GetDragging());
  }
  const auto* first = static_cast<TGeoPlaneLine*>(lines.GetItem(0));
  EXPECT_EQ((std::vector<int>{first->CoordX1, first->CoordY1, first->CoordX2, first->CoordY2}),
            (std::vector<int>{1, 1, 3, 2}));
  // The back arrow takes the newest segment away, the cross all of them.
  const int buttons = board->Left() + board->GetButtonsLeft() + 2;
  Click(buttons, board->Top() + 20);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(static_cast<TGeoPlaneLine*>(lines.GetItem(1))->CoordY1, 0);  // (0, 0) to (4, 4) stays
  Click(buttons, board->Top() + 5);
  EXPECT_EQ(lines.Count(), 0);

  // A read-only board has no buttons and takes no input.
  TCtrlDBGeoPlane fixed;
  fixed.SetReadOnly(true);
  fixed.UpdateLayout(nullptr);
  EXPECT_EQ(fixed.Width(), 5 + 4 * 16);
  EXPECT_FALSE(fixed.MouseDown(2, 2));
  EXPECT_FALSE(fixed.MouseUp(18, 18));
}

}  // namespace

namespace {

TEST(ExerciseLayoutTest, InEditModeEveryListedWordIsBanded) {
  for (bool reverse : {false, true}) {
    TBloque list;
    list.SetEditMode(true);
    auto* grid = new TCtrlDBWordSearch;
    list.Add(grid);
    grid->SetRows(4);
    grid->SetCols(4);
    grid->SetText(QStringLiteral("GATOXBCSRAMODEFL"));
    TStringList words;
    for (const char* w : {"gato", "sol", "mar", "x", "perro"}) words.Add(QString::fromLatin1(w));
    grid->SetWords(words);
    grid->SetReverse(reverse);
    grid->Attach(nullptr, nullptr);
    QStringList bands;
    for (int i = 0; i < grid->GetSelections().Count(); ++i) bands << grid->GetSelections().GetItem(i)->Name();
    const QStringList expected = reverse ? QStringList{QStringLiteral("GATO"), QStringLiteral("SOL"), QStringLiteral("MAR"), QStringLiteral("X")}
                                         : QStringList{QStringLiteral("GATO"), QStringLiteral("SOL"), QStringLiteral("X")};
    EXPECT_EQ(bands, expected) << reverse;
    list.Clear(true);
  }
}

TEST(ExerciseLayoutTest, BlockHandlesFollowTheBlocksSize) {
  const struct {
    int Height;
    TRect Handle;  // the left handle, relative to the block (border 2)
    TPoint Origin;
  } cases[] = {
      {64, TRect{2 - 16, 24, 2, 40}, TPoint{-8, 32}},
      {20, TRect{2 - 10, 5, 2, 15}, TPoint{-5, 10}},
      {200, TRect{2 - 16, 92, 2, 108}, TPoint{-8, 100}},
  };
  for (const auto& c : cases) {
    TCtrlDBBlockA block;
    block.SetHeight(c.Height);
    EXPECT_EQ(block.HandleRect(1), c.Handle) << c.Height;
    EXPECT_EQ(block.EdgePoint(1, 0, 0), c.Origin) << c.Height;
  }
}

}  // namespace
