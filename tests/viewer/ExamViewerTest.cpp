// Exams in the running viewer on the sample book: the exam of the exam panel (command 113) and the page
// check (command 140) with its PDF result, its box, and the answers the exam-result plug-in restores.
#include "ViewerFixture.h"

#include "MessageBoxSupport.h"
#include "PdfTools.h"
#include "common/ActionBase.h"
#include "common/ExamResult.h"
#include "common/Utils.h"
#include "page/LstContent.h"
#include "page/ListIndex.h"
#include "page/Pregunta.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "shell/BookSettings.h"
#include "shell/FormExamen.h"
#include "shell/Language.h"
#include "shell/ProgramEntry.h"
#include "shell/WndExamen.h"
#include "shell/WndIndexer.h"
#include "shell/WndLibro.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

#include <dlfcn.h>

namespace {

using namespace viewertest;
using testsupport::EnvVar;
using testsupport::gBoxes;
using testsupport::TempDir;

void Send(int32_t code, intptr_t parameter = 0) { Book()->DispatchCommand(new TActionBase(Book(), code, parameter, 0)); }
void Post(int32_t code, intptr_t parameter = 0) { Book()->PostCommand(new TActionBase(Book(), code, parameter, 0)); }

// The visible form of the class owned by the main form, or null.
template <class T>
T* OpenForm() {
  TCustomForm* main = Application()->MainForm();
  for (int i = 0; main != nullptr && i < main->ComponentCount(); ++i)
    if (auto* form = dynamic_cast<T*>(main->Component(i)); form != nullptr && form->Visible()) return form;
  return nullptr;
}

QStringList PdfFiles(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

QString ResultBox(double grade) {
  return LanguageTable->GetText(QStringLiteral("TestResultNote")) + QStringLiteral(" <B>") +
         FloatToStrF(grade, TFloatFormat::ffFixed, 8, 2);
}

constexpr int kExercisePage = 504;  // the self-evaluation: 5 points, of which the free text is never earned
constexpr int kCoverPage = 101;

class ExamViewerTest : public TViewerSuite {
 protected:
  void SetUp() override {
    gBoxes.clear();
    StudentIdentity() = {};  // kept for the whole run of a program: each test starts a run of its own
    home.Set(QStringLiteral("ExamSavePDF"), QStringLiteral("1"));
    home.Set(QStringLiteral("ExamSaveFolder"), results.Path());
  }
  void TearDown() override {
    SetMessageBoxProc(nullptr);
    for (const auto& box : gBoxes) ADD_FAILURE() << "box: " << box.text.toStdString();
  }
  // The viewer has shown its first page; the boxes are recorded from now on (the main form installs its
  // own box when it is shown).
  static bool Started() {
    if (ShownPage() != kCoverPage) return false;
    SetMessageBoxProc(&testsupport::RecordBox);
    return true;
  }

  TempDir results;
  TReaderHome home;
};

TEST_F(ExamViewerTest, TheExamPanelOpensTheSampleExam) {
  TViewerScript script;
  script.Then(&Started)
      .Do([] {
        ASSERT_NE(Book()->ExamPanel(), nullptr);
        Send(cmdExamPanel);
        EXPECT_TRUE(Book()->ExamPanel()->Visible());
        TWndIndexer* panel = Book()->ExamPanel();
        ASSERT_GE(panel->Rows()->Count(), 2);
        // The row of the exam: its choice opens the exam form (modally: the next steps run in its loop).
        Book()->PostCommand(new TActionBase(panel, cmdOpenExam, panel->Row(1)->Value, 0));
      })
      .Then([] { return OpenForm<TFormExamenPrincipal>() != nullptr; })
      .Do([] {
        TFormExamenPrincipal* form = OpenForm<TFormExamenPrincipal>();
        TWndExamen* exam = form->ExamWindow();
        ASSERT_NE(exam, nullptr);
        TCustomForm* main = Application()->MainForm();
        EXPECT_EQ(form->Left(), main->Left());
        EXPECT_EQ(form->Top(), main->Top());
        EXPECT_EQ(form->Width(), main->Width());
        EXPECT_EQ(form->Height(), main->Height());
        EXPECT_EQ(exam->QuestionView()->QuestionCount(), 4);
        EXPECT_EQ(exam->QuestionView()->CurrentIndex(), 0);
        EXPECT_GT(exam->QuestionView()->GetPagina()->Count(), 1);
        // The close button asks; OK (neither Yes nor Cancel) closes without a grade.
        exam->DispatchCommand(new TActionBase(exam, 100, 0, 0));
      })
      .Then([] { return OpenForm<TFormExamenPrincipal>() == nullptr; })
      .Do([] {
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_EQ(gBoxes[0].text, QStringLiteral("¿Desea corregir el examen?"));
        gBoxes.clear();
        Send(cmdClose);
      });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}

TEST_F(ExamViewerTest, CheckingAPageSavesTheResultAndShowsTheGrade) {
  TViewerScript script;
  script.Then(&Started)
      .Do([] {
        // The cover has nothing to grade: no box.
        Send(140);
        EXPECT_TRUE(gBoxes.empty());
        Send(cmdGotoPage, kExercisePage);
      })
      .Then([] { return ShownPage() == kExercisePage; })
      .Do([] { Post(140); })
      // The student form first; an empty name keeps it open.
      .Then([] { return OpenForm<TFormDatosAlumno>() != nullptr; })
      .Do([] {
        TFormDatosAlumno* student = OpenForm<TFormDatosAlumno>();
        EXPECT_FALSE(Application()->MainForm()->Enabled());
        student->EditApellido1->SetText(QStringLiteral("García"));
        student->BtnOk->Click();
      })
      .Then([] { return OpenForm<TFormDatosAlumno>() != nullptr; })
      .Do([] {
        TFormDatosAlumno* student = OpenForm<TFormDatosAlumno>();
        student->EditNombre->SetText(QStringLiteral("Ana"));
        student->BtnOk->Click();
      })
      .Then([] { return !gBoxes.empty(); })
      .Do([this] {
        ASSERT_EQ(gBoxes.size(), 1u);
        // The grade of the unanswered page (the true-false boxes left unchecked count as answered).
        const QString grade = gBoxes[0].text.section(QStringLiteral("<B>"), 1);
        EXPECT_EQ(gBoxes[0].text, ResultBox(0).section(QStringLiteral("<B>"), 0, 0) + QStringLiteral("<B>") + grade);
        EXPECT_EQ(grade.size(), 4) << grade.toStdString();
        EXPECT_EQ(gBoxes[0].caption, LanguageTable->GetText(QStringLiteral("TestResultTitle")));
        EXPECT_EQ(gBoxes[0].flags, static_cast<UINT>(MB_ICONINFORMATION));
        gBoxes.clear();
        const QStringList files = PdfFiles(results.Path());
        ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
        // In the folder of the book's title, named after the page and the student.
        const QString bookTitle = Book()->ContentsPanel()->GetBookRow()->Caption;
        EXPECT_TRUE(files[0].contains(u'/' + MakeValidFileName(bookTitle, false) + u'/')) << files[0].toStdString();
        EXPECT_TRUE(files[0].contains(QStringLiteral(" - García , Ana - "))) << files[0].toStdString();
        const QString text = testsupport::PdfText(files[0]);
        EXPECT_TRUE(text.contains(QStringLiteral("García , Ana"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Grade: ") + grade)) << text.toStdString();
        EXPECT_TRUE(Application()->MainForm()->Enabled());

        // With "ExamSavePDF" off only the box; Cancel in the student form drops everything.
        BookSettings().ExamSavePDF = false;
        Send(140);
        ASSERT_EQ(gBoxes.size(), 1u);
        gBoxes.clear();
        EXPECT_EQ(PdfFiles(results.Path()).size(), 1);
        BookSettings().ExamSavePDF = true;
        Post(140);
      })
      .Then([] { return OpenForm<TFormDatosAlumno>() != nullptr; })
      .Do([] {
        TFormDatosAlumno* student = OpenForm<TFormDatosAlumno>();
        // The identity of this run stands and cannot change.
        EXPECT_EQ(student->EditNombre->Text(), QStringLiteral("Ana"));
        EXPECT_FALSE(student->EditNombre->Enabled());
        student->BtnCancel->Click();
      })
      .Then([] { return OpenForm<TFormDatosAlumno>() == nullptr; })
      .Do([this] {
        EXPECT_TRUE(gBoxes.empty());
        EXPECT_EQ(PdfFiles(results.Path()).size(), 1);
        EXPECT_TRUE(Application()->MainForm()->Enabled());
        Send(cmdClose);
      });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}

TEST_F(ExamViewerTest, RestoredAnswersAreGradedAsRestored) {
  home.Set(QStringLiteral("ExamSavePDF"), QStringLiteral("0"));
  // The tests' plug-in answers the exercise page with every exercise right.
  void* plugin = dlopen(QFile::encodeName(ExamResultPluginPath()).constData(), RTLD_NOW);
  ASSERT_NE(plugin, nullptr) << dlerror();
  static const char16_t kAnswers[] =
      u"[#RadGrp#1]:[x]-[100 °C]\r\n[hielo flota]:[Si]-[x]\r\n[evaporacion]:[2]-[x]\r\n[estados]:[3]";
  *static_cast<const char16_t**>(dlsym(plugin, "ExamTestAnswers")) = kAnswers;
  *static_cast<int32_t*>(dlsym(plugin, "ExamTestAnswersPage")) = kExercisePage;
  TViewerScript script;
  script.Then(&Started)
      .Do([] { Send(cmdGotoPage, kExercisePage); })
      .Then([] { return ShownPage() == kExercisePage; })
      .Do([] {
        Send(cmdExamResult);
        Send(140);
        // Four of the five points: the free text is never earned.
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_EQ(gBoxes[0].text, ResultBox(8));
        gBoxes.clear();
        Send(cmdClose);
      });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
  *static_cast<const char16_t**>(dlsym(plugin, "ExamTestAnswers")) = nullptr;
  *static_cast<int32_t*>(dlsym(plugin, "ExamTestAnswersPage")) = -1;
  dlclose(plugin);
}

}  // namespace
