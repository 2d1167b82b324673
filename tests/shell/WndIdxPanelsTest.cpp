/*
 * Fills the index panels from a test book and checks their rows, captions and numbers, along with
 * the commands they send up to a recording parent. Reload builds the rows; selecting a row or
 * dispatching a page-shown command then makes a panel react, and the tests filter what the parent
 * recorded by command. The parent owns the panels, so resetting it in tear-down frees them, except
 * in the typing test, where they go with their window. One test swaps the global data module for
 * an empty book and has to put it back.
 */
#include "shell/WndIdxAnimac.h"
#include "shell/WndIdxDiccion.h"
#include "shell/WndIdxExamen.h"
#include "shell/WndIdxMateria.h"
#include "shell/WndIdxPregunta.h"

#include "IndexBookSuite.h"
#include "ShellTestSupport.h"

#include "page/CtrlEdit.h"
#include "page/CtrlLabel.h"
#include "page/CtrlPanel.h"
#include "page/CtrlStyles.h"
#include "page/ListIndex.h"
#include "platform/gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A panel measured in one font.
template <typename TPanel>
class WithFont : public TPanel {
 public:
  // Each row gets the same 12-pixel font, so a panel can measure its rows without a style. The
  // pointer is to a member and stays good as long as the panel does.
  Gdiplus::Font* GetRowFont(int, TIndexRow*) override { return &Font; }
  Gdiplus::Font Font{QStringLiteral("Arial"), 12, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel};
};

class IndexPanelsTest : public indextest::TIndexBookSuite {
 protected:
  void SetUp() override {
    TIndexBookSuite::SetUp();
    parent = std::make_unique<shelltest::RecordingParent>();
  }
  void TearDown() override { parent.reset(); }
  // Makes the panel a child of the recording parent (which frees it).
  template <typename TPanel>
  TPanel* Make() {
    auto* panel = new WithFont<TPanel>;
    panel->SetParent(parent.get());
    panel->SetBounds(0, 0, 240, 400);
    return panel;
  }
  static std::vector<QString> Captions(TWndIndexer* panel) {
    std::vector<QString> out;
    for (int i = 0; i < panel->Rows()->Count(); ++i) out.push_back(panel->Row(i)->Caption);
    return out;
  }
  // Gives the first match from the top, or null. Callers that use the result directly rely on the
  // caption being in the list at that moment.
  static TIndexRow* Find(TWndIndexer* panel, const char* caption) {
    for (int i = 0; i < panel->Rows()->Count(); ++i)
      if (panel->Row(i)->Caption == QString::fromUtf8(caption)) return panel->Row(i);
    return nullptr;
  }
  // Keeps the order of arrival and leaves out other commands, so a test can check one kind without
  // knowing what else the panel sent.
  std::vector<int> Codes(int32_t code) const {
    std::vector<int> out;
    for (const auto& r : parent->Records)
      if (r.Code == code) out.push_back(static_cast<int>(r.Param));
    return out;
  }
  void Show(TWndIndexer* panel, int page) { panel->DispatchCommand(new TActionBase(nullptr, cmdPageShown, page, 0)); }

  std::unique_ptr<shelltest::RecordingParent> parent;
};

TEST_F(IndexPanelsTest, ContentsNumberPagesAcrossBooksAndFoldTheLaterBooks) {
  TWndIdxMateria* panel = Make<TWndIdxMateria>();
  panel->Reload(-1);
  EXPECT_FALSE(panel->ShowLeafRows());
  EXPECT_EQ(panel->GetFirstCode(), 201);
  EXPECT_EQ(panel->GetStartCode(), 201);
  std::vector<int> numbered;
  for (int i = 0; i < panel->Rows()->Count(); ++i)
    if (panel->Row(i)->Value != 0) numbered.push_back(panel->Row(i)->Number);
  EXPECT_EQ(numbered, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  // Number 8 is page 201, in the second book; 9 is past the end and gives 0, not the last page.
  EXPECT_EQ(panel->FindCodeByNumber(1), 101);
  EXPECT_EQ(panel->FindCodeByNumber(8), 201);
  EXPECT_EQ(panel->FindCodeByNumber(9), 0);
  EXPECT_TRUE(Find(panel, "Ciencias")->Expanded);
  EXPECT_FALSE(Find(panel, "Lengua")->Expanded);
  EXPECT_FALSE(Find(panel, "Extra")->Expanded);
  // Only books and sections count: 3 books and Ciencias' 5 top sections (the deeper ones start folded).
  EXPECT_EQ(panel->CountVisibleRows(), 8);
}

TEST_F(IndexPanelsTest, ShownPageReportsTheNearestSectionStyle) {
  TWndIdxMateria* panel = Make<TWndIdxMateria>();
  panel->Reload(-1);
  Show(panel, 1411);  // "Tres uno" (no style) inside "Tres" (7)
  Show(panel, 1421);  // "Tres dos" (8)
  Show(panel, 101);   // "Bloque B" (none) in book 1
  Show(panel, 201);   // in a folded book: it unfolds
  // Each shown page reports once. Page 1411 takes 7 from the section around it and 1421 has its
  // own 8, while a page with no style near it reports 0, so the earlier 8 does not linger.
  EXPECT_EQ(Codes(cmdSectionStyle), (std::vector<int>{7, 8, 0, 0}));
  EXPECT_TRUE(Find(panel, "Lengua")->Expanded);
  EXPECT_EQ(panel->CurrentSection(), Find(panel, "Gramática"));
  EXPECT_TRUE(Find(panel, "Gramática")->Selected);
  EXPECT_FALSE(Find(panel, "Sustantivos")->Selected);  // the page row itself stays unmarked
  EXPECT_EQ(panel->CurrentNumber(), 8);
}

TEST_F(IndexPanelsTest, ChosenSectionOpensItsFirstPage) {
  TWndIdxMateria* panel = Make<TWndIdxMateria>();
  panel->Reload(-1);
  panel->SelectRow(Find(panel, "Bloque B"));
  panel->SelectRow(Find(panel, "Sin número"));  // holds no page of its own
  panel->SelectRow(Find(panel, "Tres"));         // its first direct page, after a sub-section
  // Three selections give two commands: "Bloque B" opens 101, "Sin número" sends nothing, and
  // "Tres" opens 140.
  EXPECT_EQ(Codes(cmdGotoPage), (std::vector<int>{101, 140}));
  EXPECT_EQ(parent->Records[0].Sender, panel);
}

TEST_F(IndexPanelsTest, MediaPanelListsThreeTypesAndOpensElements) {
  TWndIdxAnimac* panel = Make<TWndIdxAnimac>();
  // The captions are set before Reload, which builds the type headers from them.
  panel->MovieCaption = QStringLiteral("Películas");
  panel->FlashCaption = QStringLiteral("Flash");
  panel->WebFileCaption = QStringLiteral("Páginas");
  panel->Reload(0);
  EXPECT_EQ(panel->Row(0)->Caption, QStringLiteral("Películas"));
  EXPECT_EQ(Find(panel, "Flash"), nullptr);  // no Flash element: no header
  ASSERT_NE(Find(panel, "Páginas"), nullptr);
  panel->RowSelected(Find(panel, "Gato"));
  panel->RowSelected(Find(panel, "animales"));  // a category header
  // Only the element "Gato" sends a command, with its code 507; the category header is selected
  // without effect.
  EXPECT_EQ(Codes(cmdOpenMedia), (std::vector<int>{507}));
}

TEST_F(IndexPanelsTest, ExamAndQuestionPanels) {
  TWndIdxExamen* exams = Make<TWndIdxExamen>();
  exams->Reload(0);
  EXPECT_EQ(Captions(exams), (std::vector<QString>{"EXAMINATIONS", "Examen uno", QString::fromUtf8("Examen vacío")}));
  // Row 0 is the heading, so row 2 is the second exam and is labelled 2.
  EXPECT_EQ(exams->Row(2)->Label, QStringLiteral("2"));
  exams->RowSelected(exams->Row(2));
  EXPECT_EQ(Codes(cmdOpenExam), (std::vector<int>{2}));

  TWndIdxPregunta* questions = Make<TWndIdxPregunta>();
  // For this panel the argument is the exam: 1 gives "Examen uno" as the header over questions 31
  // and 32. Reloading with 2 must drop both and set the first and start codes back to 0.
  questions->Reload(1);
  EXPECT_EQ(Captions(questions), (std::vector<QString>{"Examen uno", "Pregunta A", "Pregunta B"}));
  EXPECT_EQ(questions->Row(1)->Label, QStringLiteral("1"));
  EXPECT_EQ(questions->FirstCode(), 31);
  EXPECT_EQ(questions->StartCode(), 31);
  questions->RowSelected(questions->Row(2));
  EXPECT_EQ(Codes(cmdOpenQuestion), (std::vector<int>{32}));
  questions->Reload(2);  // an exam without questions: its header only
  EXPECT_EQ(Captions(questions), (std::vector<QString>{QString::fromUtf8("Examen vacío")}));
  EXPECT_EQ(questions->FirstCode(), 0);
  EXPECT_EQ(questions->StartCode(), 0);
}

TEST_F(IndexPanelsTest, ExamPanelOfABookWithoutExamsIsEmpty) {
  testsupport::TBookFiles empty(testsupport::ParseJson(R"({"book": {"libro": [{"codigo": 1, "nombre": "L"}]}})"));
  TModuloDatos other;
  TDatabaseSettings settings;
  settings.Database.FileName = empty.Book;
  settings.Usuarios.FileName = empty.User;
  ASSERT_TRUE(ConnectBookDatabases(other, settings));
  // The panels read through this global module. The assertion above returns before the swap, and
  // the check below does not stop the test, so the suite's module is put back on every normal path
  // before the local one goes away.
  SetModuloDatos(&other);
  TWndIdxExamen* exams = Make<TWndIdxExamen>();
  exams->Reload(0);
  EXPECT_EQ(exams->Rows()->Count(), 0);
  SetModuloDatos(module);
  other.Disconnect();
}

TEST_F(IndexPanelsTest, DictionarySearchIgnoresCaseAndAccentsAndNeedsEveryWord) {
  TWndIdxDiccion* panel = Make<TWndIdxDiccion>();
  panel->Reload(0);
  EXPECT_EQ(panel->Rows()->Count(), 6 + 3);  // six words under A, B and C
  struct Case {
    const char* typed;
    std::vector<QString> shown;
  };
  // Each typed word must occur somewhere in the entry, in any order: "arbol cas" finds "CASERÍO
  // del árbol" but not "casa", which lacks the first word. A letter heading stays only while a
  // word under it does, so B disappears.
  const Case cases[] = {
      {"arbol cas", {"A", QString::fromUtf8("Árbol de casas"), "C", QString::fromUtf8("CASERÍO del árbol")}},
      {"  CAS   árbol ", {"A", QString::fromUtf8("Árbol de casas"), "C", QString::fromUtf8("CASERÍO del árbol")}},
      {"avion", {"A", QString::fromUtf8("Avión")}},
      {"zzz", {}},
      {"", {"A", QString::fromUtf8("árbol"), QString::fromUtf8("Árbol de casas"), QString::fromUtf8("Avión"), "B",
            "barco", "C", "casa", QString::fromUtf8("CASERÍO del árbol")}},
  };
  for (const Case& c : cases) {
    panel->SearchEdit()->SetText(QString::fromUtf8(c.typed));
    // Called by hand after setting the text from code; the next test covers the way from a typed
    // key to the filter.
    panel->FilterWords();
    EXPECT_EQ(Captions(panel), c.shown) << c.typed;
  }
  // The last case searched for nothing and so brought all rows back. After "zzz" Find would return
  // null here.
  panel->RowSelected(Find(panel, "barco"));
  EXPECT_EQ(Codes(cmdDictionaryEntry), (std::vector<int>{1}));
}

TEST_F(IndexPanelsTest, TypingIntoTheSearchBoxFilters) {
  TWndIdxDiccion* panel = Make<TWndIdxDiccion>();
  parent->Show(true);
  HWND h = panel->GetHandle();
  panel->Reload(0);
  ASSERT_EQ(panel->FocusedControl(), panel->SearchEdit());
  shelltest::SendKey(h, QEvent::KeyPress, Qt::Key_B, QStringLiteral("b"));
  EXPECT_EQ(panel->SearchEdit()->GetText(), QStringLiteral("b"));
  // A match may lie inside a word, so "b" keeps "árbol" as well as "barco" and drops "Avión" and
  // "casa".
  EXPECT_EQ(Captions(panel), (std::vector<QString>{"A", QString::fromUtf8("árbol"), QString::fromUtf8("Árbol de casas"),
                                                   "B", "barco", "C", QString::fromUtf8("CASERÍO del árbol")}));
  parent->DestroyHandle();  // frees the panel with its window
  // The parent went with its window, so the pointer is given up without a delete, and the reset in
  // TearDown then finds null.
  parent.release();
  FlushDestroyedWindows();
}

TEST_F(IndexPanelsTest, DictionaryStyleShapesTheSearchBox) {
  TWndIdxDiccion* panel = Make<TWndIdxDiccion>();
  TStyleDictIndex style;
  style.ClientRect = TRect{10, 90, 10, 10};
  style.PanelBrdSize = 2;
  style.PanelColor = 0x00FFEEDD;
  style.EditBackgn = 0x00CCBBAA;
  style.TextColor = 0x00112233;
  panel->ApplyStyle(&style);
  // The client rectangle holds insets, not corners. The panel adds 10 to the inset of 10 on each
  // side, which gives left 20 and width 200; its top is 56 above the inset of 90, at 34, and the
  // label sits at 40.
  EXPECT_EQ(panel->SearchPanel()->Left(), 20);
  EXPECT_EQ(panel->SearchPanel()->Top(), 90 - 56);
  EXPECT_EQ(panel->SearchPanel()->Width(), 240 - 40);
  EXPECT_EQ(panel->SearchPanel()->BrdSize(), 2);
  EXPECT_EQ(panel->SearchPanel()->Background(), TColor(0x00FFEEDD));
  EXPECT_EQ(panel->SearchLabel()->Top(), 90 - 56 + 6);
  EXPECT_EQ(panel->SearchLabel()->Font()->GetSize(), 13);
  EXPECT_EQ(panel->SearchLabel()->Font()->GetColor(), TColor(0x00112233));
  // The edit starts 6 pixels after the label, so its place depends on the measured width of the
  // caption and not on a fixed number.
  EXPECT_EQ(panel->SearchEdit()->Left(), panel->SearchLabel()->Left() + panel->SearchLabel()->Width() + 6);
  EXPECT_EQ(panel->SearchEdit()->Font()->GetSize(), 13);
  EXPECT_EQ(panel->SearchEdit()->Background(), TColor(0x00CCBBAA));
  EXPECT_EQ(panel->FocusedControl(), panel->SearchEdit());
}

}  // namespace
