// Answers of exercise pages: stored answers handed back by the tests' exam-result plug-in, keys typed into
// the real edit box, the checks of typed numbers, and the stored forms of the property blocks.
#include "ExerciseFixture.h"

#include "common/ExamResult.h"
#include "common/ListObject.h"
#include "elements/CtrlDBBlock.h"
#include "elements/CtrlDBCheckBox.h"
#include "elements/CtrlDBEdit.h"
#include "elements/CtrlDBGeoPlane.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

#include <dlfcn.h>

namespace {

using exercisetest::TExerciseSuite;
namespace ex = exercisetest;

// Path of the test plug-in, fixed at build time.
const QString kPlugin = QStringLiteral(EXAM_PLUGIN_FULL);

// The plug-in's answer for one page, set through its exported variables.
class TPluginAnswers {
 public:
  // Opening a library that is already loaded yields the same copy, so the variables set here are
  // the ones the code under test sees when it loads kPlugin, whichever of the two opens it first.
  // The answers are kept as a bare pointer and not copied: the text must outlive this object,
  // which a string literal does.
  TPluginAnswers(int page, const char16_t* answers)
      : FHandle(::dlopen(QFile::encodeName(kPlugin).constData(), RTLD_NOW)) {
    if (FHandle == nullptr) return;
    *static_cast<const char16_t**>(::dlsym(FHandle, "ExamTestAnswers")) = answers;
    *static_cast<int32_t*>(::dlsym(FHandle, "ExamTestAnswersPage")) = page;
  }
  // The answer pointer goes back to null while the library is still held, because the code under
  // test may keep it loaded after this object dies. The page number stays as it was, and dlclose
  // gives up this object's reference alone.
  ~TPluginAnswers() {
    if (FHandle == nullptr) return;
    *static_cast<const char16_t**>(::dlsym(FHandle, "ExamTestAnswers")) = nullptr;
    ::dlclose(FHandle);
  }
  // A copy would clear the variable and close the handle a second time.
  TPluginAnswers(const TPluginAnswers&) = delete;
  TPluginAnswers& operator=(const TPluginAnswers&) = delete;
  bool Valid() const { return FHandle != nullptr; }

 private:
  // Null when the library did not open; the destructor then has nothing to undo.
  void* FHandle;
};

class ExerciseAnswersTest : public TExerciseSuite {
 protected:
  void TearDown() override {
    // Runs also after a failed assertion has left the test body early, so a loaded plug-in does
    // not reach the next test.
    UnloadExamResultPlugin();
    TExerciseSuite::TearDown();
  }
  TCtrlDBCheckBox* Box(const char* name) { return View->Find<TCtrlDBCheckBox>(QString::fromUtf8(name)); }
};

TEST_F(ExerciseAnswersTest, PluginAnswersClearThePageThenRestoreEachExercise) {
  View->Show(ex::kRestorePage);
  // What the reader had done before: all of it goes first.
  Box("keep")->SetChecked(true);
  // The stored answer does not check si3, so finding it unchecked at the end proves that the page
  // was cleared.
  Box("si3")->SetChecked(true);
  Box("rad_a")->SetChecked(true);
  View->Find<TCtrlDBComboBox>(QStringLiteral("combo2"))->GetComboBox()->SetItemIndex(2);
  View->Find<TCtrlDBMemo>(QStringLiteral("memo"))->GetMemo()->SetText(QStringLiteral("viejo"));

  // Lines come in two forms, [name]:[value]] and [name]:[value]-[x], and end in CR LF or in LF
  // alone. SRC and B1 find the elements src and b1, so names match whatever their case. The later
  // line for group 5 checks rad_b, and group q, which is no number, leaves that choice standing.
  TPluginAnswers answers(ex::kRestorePage,
                         u"[si1]:[SI]]\r\n"
                         u"[si2]:[si]-[x]\r\n"
                         u"[si3]:[sí]]\r\n"
                         u"[#RadGrp#5]:[x]-[VERDE]\r\n"  // letter case counts: no box is checked
                         u"[#RadGrp#5]:[x]-[Verde]\n"
                         u"[#RadGrp#q]:[x]-[Rojo]\n"
                         u"[combo]:[2]-[x]\n"
                         u"[combo2]:[x]]\n"
                         u"[edit]:[agua]\n"
                         u"[memo]:[mi respuesta]\n"
                         u"[SRC]:[B1]\n");
  ASSERT_TRUE(answers.Valid());
  ASSERT_TRUE(LoadExamResultPluginFrom(kPlugin));
  // The lambda gets UTF-16 text that ends at its null and copies it into a QString before the page
  // reads it.
  ASSERT_TRUE(RestoreExamResult(nullptr, ex::kRestorePage,
                                [&](const char16_t* text) { View->View().RestoreAnswers(QString::fromUtf16(text)); }));

  EXPECT_TRUE(Box("si1")->GetChecked());
  EXPECT_TRUE(Box("si2")->GetChecked());
  EXPECT_FALSE(Box("si3")->GetChecked());  // "sí" with an accent is not "si"
  EXPECT_FALSE(Box("keep")->GetChecked());
  EXPECT_FALSE(Box("rad_a")->GetChecked());
  EXPECT_TRUE(Box("rad_b")->GetChecked());
  EXPECT_FALSE(Box("rad_c")->GetChecked());
  EXPECT_EQ(View->Find<TCtrlDBComboBox>(QStringLiteral("combo"))->GetComboBox()->ItemIndex(), 2);
  // The value x is no index, so the 2 chosen above gives way to item 0, which is not the solution.
  EXPECT_EQ(View->Find<TCtrlDBComboBox>(QStringLiteral("combo2"))->GetComboBox()->ItemIndex(), 0);
  EXPECT_EQ(View->Find<TCtrlDBEdit>(QStringLiteral("edit"))->GetEdit()->Text(), QStringLiteral("agua"));
  EXPECT_EQ(View->Find<TCtrlDBMemo>(QStringLiteral("memo"))->GetMemo()->Text(), QStringLiteral("mi respuesta"));
  EXPECT_EQ(View->Find<TCtrlDBBlock>(QStringLiteral("src"))->GetLinked(), View->Find<TCtrlDBBlock>(QStringLiteral("b1")));

  // Four right boxes, the radio group, one combo of two, the edit and the block, and a memo's point never
  // earned.
  const auto [maximum, obtained] = View->Totals();
  // 4 boxes + 1 radio group + 2 combos + 1 edit + 1 memo + 1 block = 10. combo2 and the memo earn
  // nothing and take nothing off, which leaves 8; si3 and keep earn their points by staying
  // unchecked.
  EXPECT_DOUBLE_EQ(maximum, 10);
  EXPECT_DOUBLE_EQ(obtained, 8);
  EXPECT_DOUBLE_EQ(View->Score(), 8);
}

TEST_F(ExerciseAnswersTest, KeysTypedIntoTheEditBoxChangeTheScore) {
  View->Show(ex::kTypedPage);
  View->View().SetFitMode(0);
  View->View().SetZoom(1.5f);
  auto* element = View->Find<TCtrlDBEdit>(QStringLiteral("int"));
  TEdit* edit = element->GetEdit();
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(edit->HandleAllocated());
  // The box sits at the element's zoomed bounds in the view.
  ASSERT_EQ(element->Scale(), 1.5f);
  EXPECT_EQ(edit->Left(), int(10 * 1.5 - element->GetViewportX()));
  EXPECT_EQ(edit->Top(), int(10 * 1.5 - element->GetViewportY()));
  // The element is 96 x 25: at 1.5 that is 144 wide, and the height of 37.5 is cut to 37.
  EXPECT_EQ(edit->Width(), 144);
  EXPECT_EQ(edit->Height(), 37);
  // Empty boxes count neither way, although each field of this page has a FailedVal of 1.
  EXPECT_DOUBLE_EQ(View->Totals().second, 0);

  edit->SetFocus();
  // The keys go to the inner widget that takes the focus for the window's widget. sendEvent
  // returns after they are handled, so the text can be read at once.
  QWidget* field = WidgetOfWindow(edit->Handle())->focusProxy();
  for (const char* key : {"1", "2"}) {
    QKeyEvent press(QEvent::KeyPress, key[0], Qt::NoModifier, QString::fromLatin1(key));
    QCoreApplication::sendEvent(field, &press);
  }
  EXPECT_EQ(edit->Text(), QStringLiteral("12"));
  // The field accepts 12 or $0C; the other fields are still empty and add 0.
  EXPECT_DOUBLE_EQ(View->Totals().second, 1);
  QKeyEvent dot(QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier, QStringLiteral("."));
  QCoreApplication::sendEvent(field, &dot);
  EXPECT_DOUBLE_EQ(View->Totals().second, -1);  // "12." is no whole number
}

// ValidateInput judges the form of a text and not whether it is the solution: $1F is 31, which is
// not the answer of int, yet it passes as a whole number. The field's type picks the check: int
// has type 1, real type 2, and fold type 0, where even a word passes.
TEST_F(ExerciseAnswersTest, NumberAnswersAreCheckedWithMessages) {
  View->Show(ex::kTypedPage);
  const struct {
    const char* Edit;
    const char* Text;
    bool Valid;
    // Compared whole, closing line break included; not used in the valid rows.
    const char* Message;
  } cases[] = {
      {"int", "3,5", false, "\"3,5\" no es un número entero válido\n"},
      {"int", " $1F ", true, ""},
      {"int", "", true, ""},  // empty counts as 0
      {"real", "3'5", true, ""},
      {"real", "tres", false, "\"tres\" no es un número real válido\n"},
      {"fold", "tres", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Edit) + " " + c.Text);
    auto* element = View->Find<TCtrlDBEdit>(QString::fromUtf8(c.Edit));
    element->GetEdit()->SetText(QString::fromUtf8(c.Text));
    TStringList errors;
    EXPECT_EQ(element->ValidateInput(&errors), c.Valid);
    if (c.Valid) {
      EXPECT_EQ(errors.Count(), 0);
    } else {
      // Stops before Get(0) when there is no message.
      ASSERT_EQ(errors.Count(), 1);
      EXPECT_EQ(errors.Get(0), QString::fromUtf8(c.Message));
    }
  }
}

TEST_F(ExerciseAnswersTest, StoredFormsOfValuesAndOldContainersReadBack) {
  View->Show(ex::kStoredPage);
  // "uno&0D&0Ados&26" written by hand: two values, the second with an "&".
  TStrings& values = View->Find<TCtrlDBEdit>(QStringLiteral("hand"))->GetValues();
  ASSERT_EQ(values.Count(), 2);
  EXPECT_EQ(values.Get(0), QStringLiteral("uno"));
  EXPECT_EQ(values.Get(1), QStringLiteral("dos&"));
  // The old ANSI container: UTF-8 by the element's option, the ANSI code page without it.
  EXPECT_EQ(View->Find<TCtrlDBCheckBox>(QStringLiteral("utf8"))->GetCaption(), QStringLiteral("Sí"));
  // The stored bytes are C3 AD for the first caption and a lone ED for this one; both must give
  // the same letter.
  EXPECT_EQ(View->Find<TCtrlDBCheckBox>(QStringLiteral("ansi"))->GetCaption(), QStringLiteral("Sí"));

  // Read-only exercises show their solution in controls the reader cannot change.
  TComboBox* combo = View->Find<TCtrlDBComboBox>(QStringLiteral("ro_combo"))->GetComboBox();
  // OptIndex is the item index itself: 2 selects the second of two options.
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_FALSE(combo->Enabled());
  TEdit* edit = View->Find<TCtrlDBEdit>(QStringLiteral("ro_edit"))->GetEdit();
  // The field accepts primera and segunda; the first is the one shown.
  EXPECT_EQ(edit->Text(), QStringLiteral("primera"));
  EXPECT_TRUE(edit->ReadOnly());

  EXPECT_EQ(EncodeValueLines(QStringLiteral("a&b\r\nc\r\n")), QStringLiteral("a&26b&0D&0Ac&0D&0A"));
  // &4a is hexadecimal 4A, the letter J; &zz gives a null character; the last &0 is one digit
  // short and stays as text. The length 5 is given because the null would otherwise end the
  // expected string.
  EXPECT_EQ(DecodeValueLines(QStringLiteral("x&4a&zz&0")), QString(reinterpret_cast<const QChar*>(u"xJ\0&0"), 5));
}

// The keys of a written block at its first level, from "SuccessVal" on.
QStringList WrittenKeys(TBaseObject& object) {
  TProjectStream writer;
  object.WriteBlock(&writer);
  // GetSize() counts bytes and the text is UTF-16, so half of it is the number of code units.
  const QString text = QString::fromUtf16(static_cast<const char16_t*>(writer.Memory()), writer.GetSize() / 2);
  QStringList keys;
  for (const QString& line : text.split(QStringLiteral("\r\n"))) {
    // Exactly three spaces mark the first level; the content of nested blocks is indented further
    // and skipped.
    if (!line.startsWith(QStringLiteral("   ")) || line.startsWith(QStringLiteral("    "))) continue;
    const QString item = line.mid(3);
    if (item == u"[End]") continue;
    // A nested block counts as one key, by its header; of a plain line the part before the equals
    // sign is kept.
    keys << (item.startsWith(u'[') ? item : item.left(item.indexOf(u'=')));
  }
  // Without a SuccessVal indexOf gives -1 and mid returns the whole list, so the comparison fails
  // and prints what was written.
  return keys.mid(keys.indexOf(QStringLiteral("SuccessVal")));
}

// Whole lists are compared, so a key that is added, lost or moved fails the test. The four shared
// entries come before the keys of the class itself.
TEST_F(ExerciseAnswersTest, BlocksAreWrittenInTheirKeyOrder) {
  const QStringList base{QStringLiteral("SuccessVal"), QStringLiteral("FailedVal"), QStringLiteral("ReadOnly"),
                         QStringLiteral("[TTextFont]")};
  TCtrlDBCheckBox box;
  EXPECT_EQ(WrittenKeys(box), (base + QStringList{QStringLiteral("Caption"), QStringLiteral("ImageName"),
                                                  QStringLiteral("Group"), QStringLiteral("ThreeStates"),
                                                  QStringLiteral("Transparent"), QStringLiteral("Correct"),
                                                  QStringLiteral("AntiAlias")}));
  TCtrlDBGeoPlane board;
  EXPECT_EQ(WrittenKeys(board),
            (base + QStringList{QStringLiteral("Rows"), QStringLiteral("Cols"), QStringLiteral("CellSize"),
                                QStringLiteral("PointSize"), QStringLiteral("LineThin"), QStringLiteral("AntiAlias"),
                                QStringLiteral("DrawGrid"), QStringLiteral("DrawPoints"), QStringLiteral("LineColor"),
                                QStringLiteral("GridColor"), QStringLiteral("PointColor"),
                                QStringLiteral("[TListObject:Lines]")}));
  TCtrlDBComboBox combo;
  EXPECT_EQ(WrittenKeys(combo), (base + QStringList{QStringLiteral("OptIndex"), QStringLiteral("[TStringsObject:Options]")}));
}

}  // namespace
