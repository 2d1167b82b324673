// Scoring of exercise pages loaded from a book database into the book page view: each row answers a page
// and reads its exact totals and its score out of 10; questions claim the exercises beneath them; the exam
// view weights question pages.
#include "ExerciseFixture.h"

#include "elements/CtrlDBBlock.h"
#include "elements/CtrlDBCheckBox.h"
#include "elements/CtrlDBEdit.h"
#include "elements/CtrlDBTestObj.h"
#include "page/Pregunta.h"
#include "platform/vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using exercisetest::TExerciseSuite;
using exercisetest::TExerciseView;
namespace ex = exercisetest;

struct TScoreRow {
  const char* What;
  int Page;
  std::function<void(TExerciseView&)> Answer;
  double Maximum;
  double Obtained;
  double Score;
};

void Check(TExerciseView& v, const char* name) { v.Find<TCtrlDBCheckBox>(QString::fromUtf8(name))->SetChecked(true); }
void Answer(TExerciseView& v, const char* name, const QString& text) {
  v.Find<TCtrlDBTestObj>(QString::fromUtf8(name))->SetAnswer(text);
}
std::function<void(TExerciseView&)> Typed(const char* name, const char* text) {
  return [=](TExerciseView& v) { Answer(v, name, QString::fromUtf8(text)); };
}

class ExerciseScoringTest : public TExerciseSuite {};

TEST_F(ExerciseScoringTest, PagesScoreAsTheirAnswersSay) {
  const auto none = [](TExerciseView&) {};
  const TScoreRow rows[] = {
      // Independent boxes: an untouched box whose Correct is false earns its points; a FailedVal of 0,5.
      {"boxes untouched", ex::kChecksPage, none, 3, 0.5, 0.5 * 10 / 3},
      {"right box checked", ex::kChecksPage, [](TExerciseView& v) { Check(v, "indep_true"); }, 3, 3, 10},
      {"wrong box checked", ex::kChecksPage, [](TExerciseView& v) { Check(v, "indep_false"); }, 3, -0.5, 0},
      // Radio groups: only the right box counts, once its group has an answer.
      {"groups unanswered", ex::kRadiosPage, none, 3, 0, 0},
      {"wrong radio", ex::kRadiosPage, [](TExerciseView& v) { Check(v, "r3"); }, 3, -1, 0},
      {"right radio, wrong in group 2", ex::kRadiosPage,
       [](TExerciseView& v) {
         Check(v, "r1");
         Check(v, "s2");
       },
       3, 2, 20.0 / 3},
      {"both right", ex::kRadiosPage,
       [](TExerciseView& v) {
         Check(v, "r1");
         Check(v, "s1");
       },
       3, 3, 10},
      // Drop-down choices: the empty entry earns nothing; OptIndex 0 is never matched.
      {"combos empty", ex::kCombosPage, none, 2, 0, 0},
      {"right option", ex::kCombosPage, Typed("color", "2]"), 2, 1, 5},
      {"wrong option", ex::kCombosPage, Typed("color", "1]"), 2, -0.5, 0},
      {"any option against OptIndex 0", ex::kCombosPage,
       [](TExerciseView& v) {
         Answer(v, "color", QStringLiteral("2]"));
         Answer(v, "zero", QStringLiteral("1]"));
       },
       2, 0, 0},
      // Typed answers, one box answered at a time (five boxes, FailedVal 1 each).
      {"whole number", ex::kTypedPage, Typed("int", "12"), 5, 1, 2},
      {"whole number in blanks", ex::kTypedPage, Typed("int", " 12 "), 5, 1, 2},
      {"hexadecimal", ex::kTypedPage, Typed("int", "$0C"), 5, 1, 2},
      {"not a whole number", ex::kTypedPage, Typed("int", "12.0"), 5, -1, 0},
      {"blank answer", ex::kTypedPage, Typed("int", "   "), 5, 0, 0},
      {"real with comma", ex::kTypedPage, Typed("real", "3,141"), 5, 1, 2},
      {"real within the error", ex::kTypedPage, Typed("real", "3.149"), 5, 1, 2},
      {"real outside the error", ex::kTypedPage, Typed("real", "3.16"), 5, -1, 0},
      {"accents folded, case ignored", ex::kTypedPage, Typed("fold", "ÁCIDO"), 5, 1, 2},
      {"accents and case kept", ex::kTypedPage, Typed("strict", "Ácido"), 5, 1, 2},
      {"missing accent", ex::kTypedPage, Typed("strict", "Acido"), 5, -1, 0},
      {"other letter case", ex::kTypedPage, Typed("strict", "áCIDO"), 5, -1, 0},
      {"far apart values", ex::kTypedPage, Typed("big", "-2147483648"), 5, -1, 0},
      {"within the whole error", ex::kTypedPage, Typed("big", "2147483646"), 5, 1, 2},
      // A memo is never earned.
      {"memo", ex::kMemoPage, Typed("libre", "Lo que sea"), 1, 0, 0},
      // Blocks: three sources with targets (a4 by name after its code named a source).
      {"blocks never linked", ex::kBlocksPage, none, 3, 0, 0},
      {"blocks linked right", ex::kBlocksPage,
       [](TExerciseView& v) {
         Answer(v, "a1", QStringLiteral("b1"));
         Answer(v, "a4", QStringLiteral("b2"));
       },
       3, 2, 20.0 / 3},
      {"blocks linked wrong", ex::kBlocksPage,
       [](TExerciseView& v) {
         Answer(v, "a1", QStringLiteral("b2"));
         Answer(v, "a2", QStringLiteral("b1"));
       },
       3, -1, 0},
      // What adds nothing.
      {"word search, geoboard and puzzles", ex::kNoScorePage, none, 0, 0, 0},
      // A question of weight 3 over a wrong box (2, failed 1) and a memo (1); a box that only touches it
      // scores itself.
      {"question answered wrong", ex::kClaimsPage, none, 5, 3 * -1.0 / 3 + 2, 2},
      {"question answered right", ex::kClaimsPage, [](TExerciseView& v) { Check(v, "x1"); }, 5, 3 * 2.0 / 3 + 2, 8},
      // Overlapping questions: y counts once, for the question attached last; a question without exercises
      // adds its weight only.
      {"overlapping questions", ex::kOverlapPage, [](TExerciseView& v) { Check(v, "y"); }, 7, 1, 10.0 / 7},
  };
  for (const TScoreRow& row : rows) {
    SCOPED_TRACE(row.What);
    View->Show(row.Page);
    row.Answer(*View);
    const auto [maximum, obtained] = View->Totals();
    EXPECT_DOUBLE_EQ(maximum, row.Maximum);
    EXPECT_DOUBLE_EQ(obtained, row.Obtained);
    EXPECT_DOUBLE_EQ(View->Score(), row.Score);
  }
}

TEST_F(ExerciseScoringTest, QuestionsClaimWhatOverlapsThemAndLetTheMouseThrough) {
  View->Show(ex::kClaimsPage);
  auto* q1 = View->Find<TCtrlDBQuestion>(QStringLiteral("Q1"));
  ASSERT_NE(q1, nullptr);
  EXPECT_EQ(View->Find<TCtrlDBTestObj>(QStringLiteral("x1"))->GetOwnerQuestion(), q1);  // partly inside
  EXPECT_EQ(View->Find<TCtrlDBTestObj>(QStringLiteral("m"))->GetOwnerQuestion(), q1);
  EXPECT_EQ(View->Find<TCtrlDBTestObj>(QStringLiteral("x2"))->GetOwnerQuestion(), nullptr);  // touches only

  View->Show(ex::kOverlapPage);
  auto* y = View->Find<TCtrlDBCheckBox>(QStringLiteral("y"));
  EXPECT_EQ(y->GetOwnerQuestion(), View->Find<TCtrlDBQuestion>(QStringLiteral("Q3")));
  // The box beneath two questions takes the click.
  View->Press(65, 15);
  View->Release(65, 15);
  EXPECT_TRUE(y->GetChecked());
  // Detaching one question frees every exercise of the page.
  View->Find<TCtrlDBQuestion>(QStringLiteral("Q2"))->Detach();
  EXPECT_EQ(y->GetOwnerQuestion(), nullptr);
}

TEST_F(ExerciseScoringTest, SourcesFindTheirTargetsByCodeThenByName) {
  View->Show(ex::kBlocksPage);
  auto* b1 = View->Find<TCtrlDBBlockB>(QStringLiteral("b1"));
  auto* b2 = View->Find<TCtrlDBBlockB>(QStringLiteral("b2"));
  EXPECT_EQ(View->Find<TCtrlDBBlock>(QStringLiteral("a1"))->GetTarget(), b1);
  EXPECT_EQ(View->Find<TCtrlDBBlock>(QStringLiteral("a1"))->GetBlockName(), QStringLiteral("b1"));
  EXPECT_EQ(View->Find<TCtrlDBBlock>(QStringLiteral("a2"))->GetTarget(), b2);
  EXPECT_EQ(View->Find<TCtrlDBBlock>(QStringLiteral("a2"))->GetBlockCode(), b2->GetPlacementCode());
  EXPECT_EQ(View->Find<TCtrlDBBlock>(QStringLiteral("a3"))->GetTarget(), nullptr);
  EXPECT_EQ(View->Find<TCtrlDBBlock>(QStringLiteral("a4"))->GetTarget(), b2);
}

TEST_F(ExerciseScoringTest, ExamViewWeightsItsQuestionPages) {
  testview::THost host;
  TComponent owner(nullptr);
  TLstContentPregunta exam(&owner);
  exam.SetParentWindow(host.Handle);
  exam.SetBounds(0, 0, 400, 300);
  ASSERT_NE(exam.Handle(), nullptr);
  auto* boxes = new TQuestionPage(1);
  auto* combos = new TQuestionPage(3);
  exam.Questions().Add(boxes);
  exam.Questions().Add(combos);
  boxes->LoadFromDatabase(ex::kChecksPage);
  combos->LoadFromDatabase(ex::kCombosPage);
  for (TQuestionPage* q : {boxes, combos}) q->Attach(&owner, &exam);
  static_cast<TCtrlDBCheckBox*>(boxes->FindByName(QStringLiteral("indep_true")))->SetChecked(true);  // 3 of 3
  static_cast<TCtrlDBTestObj*>(combos->FindByName(QStringLiteral("color")))->SetAnswer(QStringLiteral("2]"));  // 1 of 2
  EXPECT_DOUBLE_EQ(exam.GetScore(-1), (1 * 1.0 + 3 * 0.5) * 10 / 4);
  EXPECT_DOUBLE_EQ(exam.GetScore(1), 5);
  for (TQuestionPage* q : {boxes, combos}) q->Detach();
  // A question no longer shown grades the same: the choice stays with the element, and the drop-down
  // left empty still counts its point; shown again, the check and the choice are there.
  EXPECT_DOUBLE_EQ(exam.GetScore(-1), (1 * 1.0 + 3 * 0.5) * 10 / 4);
  for (TQuestionPage* q : {boxes, combos}) q->Attach(&owner, &exam);
  EXPECT_TRUE(static_cast<TCtrlDBCheckBox*>(boxes->FindByName(QStringLiteral("indep_true")))->GetChecked());
  TComboBox* color = static_cast<TCtrlDBComboBox*>(combos->FindByName(QStringLiteral("color")))->GetComboBox();
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->ItemIndex(), 2);
  for (TQuestionPage* q : {boxes, combos}) q->Detach();
}

}  // namespace
