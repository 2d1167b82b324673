// The exam form and window on a generated book with an exam of four questions, each a block of its own: a
// radio group of check boxes, a typed answer, a drop-down and one of text only. The program's own skin; the
// screens are those of viewer-screens.json (1024 and 1025 pixels wide side by side).
#include "shell/FormExamen.h"
#include "shell/WndExamen.h"

#include "BookFixture.h"
#include "MessageBoxSupport.h"
#include "ReaderToolsSupport.h"

#include "common/PictureUtils.h"
#include "common/Utils.h"
#include "elements/CtrlDBCheckBox.h"
#include "elements/CtrlDBEdit.h"
#include "elements/ElementClasses.h"
#include "page/PageClasses.h"
#include "page/BaseDatos.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlPanel.h"
#include "page/CtrlStyles.h"
#include "page/ListIndex.h"
#include "page/Pregunta.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/WindowQt.h"
#include "shell/BookSettings.h"
#include "shell/WndContent.h"
#include "shell/WndIdxPregunta.h"
#include "shell/WndPanel.h"
#include "shell/WndToolPopups.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <deque>
#include <map>
#include <memory>

namespace {

using testsupport::gBoxes;

const char* kExamBook = R"({
  "pages": {
    "elements": [
      {"codigo": 11, "tipo_elem": 13, "nombre": "frio", "contenido": {"project": [
        "[TCtrlDBCheckBox]", "   Caption=0 grados", "   Group=1", "   Correct=0", "[End]"]}},
      {"codigo": 12, "tipo_elem": 13, "nombre": "hierve", "contenido": {"project": [
        "[TCtrlDBCheckBox]", "   Caption=100 grados", "   Group=1", "   Correct=1", "[End]"]}},
      {"codigo": 21, "tipo_elem": 12, "nombre": "estados", "contenido": {"project": [
        "[TCtrlDBEdit]", "   Type=0", "   Value=tres&0D&0A", "[End]"]}},
      {"codigo": 31, "tipo_elem": 14, "nombre": "paso", "contenido": {"project": [
        "[TCtrlDBComboBox]", "   OptIndex=2", "   [TStringsObject:Options]", "      String=fusion",
        "      String=evaporacion", "      String=condensacion", "   [End]", "[End]"]}},
      {"codigo": 41, "tipo_elem": 4, "nombre": "lectura", "contenido": {"utf16": "Lee el texto con calma."}},
      {"codigo": 42, "tipo_elem": 9, "nombre": "marca", "contenido": {"project": [
        "[TCtrlDBShape]", "   ShapeType=3", "   FillMode=0", "   BrdSize=0", "   Background=$000000FF", "[End]"]}}
    ],
    "questions": [
      {"codigo": 1, "nombre": "Hervir", "elementos": [
        {"codigo": 101, "elemento": 11, "coorx": 40, "coory": 40, "ancho": 160, "altura": 24, "flags": 2},
        {"codigo": 102, "elemento": 12, "coorx": 40, "coory": 80, "ancho": 160, "altura": 24, "flags": 2},
        {"codigo": 103, "elemento": 42, "coorx": 300, "coory": 40, "ancho": 60, "altura": 60, "flags": 2}]},
      {"codigo": 2, "nombre": "Estados", "elementos": [
        {"codigo": 201, "elemento": 21, "coorx": 40, "coory": 40, "ancho": 120, "altura": 24, "flags": 2}]},
      {"codigo": 3, "nombre": "Paso", "elementos": [
        {"codigo": 301, "elemento": 31, "coorx": 40, "coory": 40, "ancho": 160, "altura": 24, "flags": 2}]},
      {"codigo": 4, "nombre": "Lectura", "elementos": [
        {"codigo": 401, "elemento": 41, "coorx": 40, "coory": 40, "ancho": 300, "altura": 40, "flags": 2}]}
    ],
    "exams": [
      {"codigo": 7, "nombre": "Examen del agua", "preguntas": [1, 2, 3, 4]},
      {"codigo": 8, "nombre": "Examen vacío"}
    ]
  }
})";

// The boxes are recorded; each is answered with the next queued answer (OK when none is queued).
std::deque<int> gAnswers;
int AnswerBox(HWND, const QString& text, const QString& caption, UINT flags) {
  gBoxes.push_back({text, caption, flags});
  if (gAnswers.empty()) return IDOK;
  const int answer = gAnswers.front();
  gAnswers.pop_front();
  return answer;
}

const QString kAsk = QStringLiteral("¿Desea corregir el examen?");

class ExamTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    skin = new readertest::TReaderSkin;
    RegisterPageClasses();
    RegisterElementClasses();
    files = new testsupport::TBookFiles(testsupport::ParseJson(kExamBook));
    module = new TModuloDatos;
    TDatabaseSettings settings;
    settings.Database.FileName = files->Book;
    settings.Usuarios.FileName = files->User;
    connected = ConnectBookDatabases(*module, settings);
    SetModuloDatos(module);
  }
  static void TearDownTestSuite() {
    SetModuloDatos(nullptr);
    module->Disconnect();
    delete module;
    delete files;
    delete skin;
  }
  void SetUp() override {
    ASSERT_TRUE(connected);
    gBoxes.clear();
    gAnswers.clear();
    previousBox = GetMessageBoxProc();
    SetMessageBoxProc(&AnswerBox);
    saved = BookSettings();
    SetDefaultSettings(BookSettings());
    StudentIdentity() = {};
  }
  void TearDown() override {
    form.reset();
    BookSettings() = saved;
    SetMessageBoxProc(previousBox);
    FormatSettings().DecimalSeparator = u'.';
  }

  // The exam form over the monitor that starts at x (800: 1024 wide; 1824: 1025 wide), shown.
  TWndExamen* Open(int examCode, int monitorLeft = 800, int monitorWidth = 1024) {
    form = std::make_unique<TFormExamenPrincipal>(nullptr);
    form->SetExamCode(examCode);
    form->SetBounds(monitorLeft, 0, monitorWidth, 768);
    form->Show();
    return form->ExamWindow();
  }
  TLstContentPregunta* View() { return form->ExamWindow()->QuestionView(); }
  void Send(int32_t code, intptr_t parameter = 0) {
    TWndExamen* exam = form->ExamWindow();
    exam->DispatchCommand(new TActionBase(exam, code, parameter, 0));
  }
  // A click on a drawn control of the question shown, through the content window's native window.
  void ClickControl(TCtrlObject* control) {
    TWndContent* content = form->ExamWindow()->Content();
    TRect r = View()->GetControlScreenRect(control);
    TPoint origin{0, 0};
    ClientToScreen(content->GetHandle(), &origin);
    readertest::Click(View()->Handle(), QPoint(r.Left - origin.X + 8, r.Top - origin.Y + r.Height() / 2));
  }
  template <class T>
  T* Find() {
    TPagina* page = View()->GetPagina();
    for (int i = 0; page != nullptr && i < page->Count(); ++i)
      if (auto* c = dynamic_cast<T*>(page->GetControl(i))) return c;
    return nullptr;
  }
  // The red pixels of the question view as it paints itself.
  int RedPixels() {
    TLstContentPregunta* view = View();
    BITMAPINFO info;
    info.bmiHeader.biWidth = view->Width();
    info.bmiHeader.biHeight = -view->Height();
    info.bmiHeader.biBitCount = 32;
    HBITMAP target = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    view->PaintToDC(dc);
    int red = 0;
    for (int y = 0; y < view->Height(); y += 2)
      for (int x = 0; x < view->Width(); x += 2)
        if (GetPixel(dc, x, y) == 0x0000FF) ++red;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(target);
    return red * 4;
  }
  int Shown() {
    auto* q = View()->CurrentQuestion();
    return q != nullptr ? q->QuestionCode() : 0;
  }
  QString GradeText(const char* grade) {
    return QStringLiteral("La nota obtenida en el examen es <B>") + QString::fromLatin1(grade);
  }

  static inline readertest::TReaderSkin* skin = nullptr;
  static inline testsupport::TBookFiles* files = nullptr;
  static inline TModuloDatos* module = nullptr;
  static inline bool connected = false;
  TMessageBoxProc previousBox = nullptr;
  TBookSettings saved;
  std::unique_ptr<TFormExamenPrincipal> form;
};

// The first opaque pixel of a frame of a button picture (four frames side by side), where it is in the frame.
bool OpaquePixel(const QString& picture, int frame, int frameWidth, QPoint& at, Gdiplus::Color& colour) {
  std::unique_ptr<Gdiplus::Image> image = LoadImageFromPackage(SkinPackage, picture);
  auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image.get());
  if (bitmap == nullptr) return false;
  for (int y = 0; y < static_cast<int>(bitmap->GetHeight()); ++y)
    for (int x = 0; x < frameWidth; ++x) {
      bitmap->GetPixel(frame * frameWidth + x, y, &colour);
      if (colour.GetA() == 255) {
        at = QPoint(x, y);
        return true;
      }
    }
  return false;
}

// The skin's background picture taken away (or given) while the object lives.
class TSkinPicture {
 public:
  explicit TSkinPicture(bool present) {
    FSaved = std::move(StyleList->BackgroundImage);
    if (present) StyleList->BackgroundImage = std::make_unique<Gdiplus::Bitmap>(4, 4, Gdiplus::PixelFormat32bppARGB);
  }
  ~TSkinPicture() { StyleList->BackgroundImage = std::move(FSaved); }

 private:
  std::unique_ptr<Gdiplus::Image> FSaved;
};

TEST_F(ExamTest, LayoutFollowsTheScreenAndTheTables) {
  TSkinPicture plain(false);
  struct TCase {
    int left, width, listWidth;
  };
  for (const TCase& c : {TCase{800, 1024, 254}, TCase{1824, 1025, 380}}) {
    TWndExamen* exam = Open(7, c.left, c.width);
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(exam->QuestionList()->Width(), c.listWidth) << c.width;
    EXPECT_EQ(exam->QuestionList()->MinWidth(), 254);
    EXPECT_EQ(exam->ToolColumn()->Width(), 60);
    EXPECT_EQ(exam->BottomBar()->Height(), 90);
    EXPECT_EQ(exam->BottomBar()->Top(), 768 - 90);
    EXPECT_EQ(exam->Content()->Left(), c.listWidth);
    EXPECT_EQ(exam->Content()->Width(), c.width - c.listWidth - 60);
  }

  struct TPlace {
    int32_t code;
    bool onToolColumn;
    int x, y;
    const char* picture;
    const char* hint;
    bool enabled;
  };
  const int lower = 768 - 90 - 264;
  const TPlace places[] = {
      {107, true, 3, 170, "BtnHerLupa.png", "Buscar", false},
      {108, true, 3, 222, "BtnHerLlave.png", "Herramientas", false},
      {110, true, 3, 274, "BtnHerAyuda.png", "Ayuda", false},  // no help file beside the test program
      {103, true, 3, lower + 10, "BtnHerCasa.png", "Inicio", true},
      {104, true, 3, lower + 62, "BtnHerCorreo.png", "Enviar correo", false},  // "MailTo" empty
      {105, true, 3, lower + 114, "BtnHerSonido.png", "Sonido", true},
      {100, true, 28, 3, "BtnHerCerrar.png", "", true},
      {101, true, 5, 3, "BtnHerMinim.png", "", true},
      {125, false, 20, 18, "BtnIdxMateria.png", "", false},
      {127, false, 82, 18, "BtnIdxAnimac.png", "", false},    // "ShowElements" on
      {126, false, 158, 18, "BtnIdxDiccion.png", "", false},  // "ShowDictionary" on
      {128, false, 210, 18, "BtnIdxAutoeva.png", "Lista de preguntas", true},
  };
  TWndExamen* exam = form->ExamWindow();
  const QImage tools = WidgetOfWindow(exam->ToolColumn()->GetHandle())->grab().toImage();
  const QImage bar = WidgetOfWindow(exam->BottomBar()->GetHandle())->grab().toImage();
  for (const TPlace& p : places) {
    TCtrlButton* b = exam->Button(p.code);
    ASSERT_NE(b, nullptr) << p.code;
    EXPECT_EQ(b->Left(), p.x) << p.code;
    EXPECT_EQ(b->Top(), p.y) << p.code;
    EXPECT_EQ(b->GetHint(), QString::fromUtf8(p.hint)) << p.code;
    EXPECT_EQ(b->Enabled(), p.enabled) << p.code;
    EXPECT_EQ(b->DrawBack(), p.onToolColumn && p.code != 100 && p.code != 101) << p.code;
    // The picture is drawn at the button's place: an opaque pixel of the frame shown (the disabled frame
    // for a disabled button) is on the screen there.
    QPoint at;
    Gdiplus::Color c;
    ASSERT_TRUE(OpaquePixel(QString::fromLatin1(p.picture), p.enabled ? 0 : 3, b->Width(), at, c)) << p.picture;
    const QRgb shown = (p.onToolColumn ? tools : bar).pixel(b->Left() + at.x(), b->Top() + at.y());
    EXPECT_LE(std::abs(qRed(shown) - c.GetR()) + std::abs(qGreen(shown) - c.GetG()) + std::abs(qBlue(shown) - c.GetB()), 6)
        << p.picture;
  }
  // The question buttons sit side by side in the navigation frame, 10 pixels from the right end, centred
  // on the bar's frame.
  TCtrlButton* previous = exam->Button(120);
  TCtrlButton* next = exam->Button(119);
  TCtrlPanel* frame = exam->NavigationFrame();
  EXPECT_EQ(previous->GetHint(), QStringLiteral("Pregunta anterior"));
  EXPECT_EQ(next->GetHint(), QStringLiteral("Pregunta siguiente"));
  EXPECT_EQ(frame->Width(), previous->Width() + next->Width() + 8);
  EXPECT_EQ(frame->Left() + frame->Width(), exam->Width() - 10);
  EXPECT_EQ(frame->Top(), 10 + (70 - frame->Height()) / 2);
  EXPECT_EQ(previous->Left(), frame->Left() + 4);
  EXPECT_EQ(previous->Top(), frame->Top() + 4);
  EXPECT_EQ(next->Left(), previous->Left() + previous->Width());
  EXPECT_TRUE(frame->Visible());
  EXPECT_TRUE(exam->BarFrame()->Visible());
}

TEST_F(ExamTest, SettingsShapeTheButtonsAndASkinPictureHidesTheFrames) {
  BookSettings().MailTo = QStringLiteral("profe@example.org");
  BookSettings().ShowElements = false;
  BookSettings().ShowDictionary = false;
  BookSettings().HideContent = true;
  TSkinPicture picture(true);
  TWndExamen* exam = Open(7);
  ASSERT_NE(exam, nullptr);
  EXPECT_TRUE(exam->Button(104)->Enabled());
  // The index buttons of panels the book does not show are left out.
  EXPECT_EQ(exam->Button(127), nullptr);
  EXPECT_EQ(exam->Button(126), nullptr);
  EXPECT_FALSE(exam->QuestionList()->Visible());
  EXPECT_FALSE(exam->BarFrame()->Visible());
  EXPECT_FALSE(exam->NavigationFrame()->Visible());
  EXPECT_EQ(exam->BottomBar()->Background()->GetBackMode(), 2);
  EXPECT_EQ(exam->ToolColumn()->Background()->GetBackColor(), 0x1FFFFFFF);
}

TEST_F(ExamTest, TakingTheExamMovesBetweenQuestionsAndKeepsTheAnswers) {
  TWndExamen* exam = Open(7);
  ASSERT_NE(exam, nullptr);
  ASSERT_EQ(View()->QuestionCount(), 4);
  // StartExam showed question 1: its red square is painted in the content window.
  EXPECT_EQ(Shown(), 1);
  {
    EXPECT_GT(RedPixels(), 30 * 30);
  }
  // 120 at the first question and 119 at the last change nothing.
  Send(120);
  EXPECT_EQ(Shown(), 1);
  auto* hot = Find<TCtrlDBCheckBox>();
  ASSERT_NE(hot, nullptr);
  TCtrlDBCheckBox* right = nullptr;
  for (int i = 0; i < View()->GetPagina()->Count(); ++i)
    if (auto* box = dynamic_cast<TCtrlDBCheckBox*>(View()->GetControl(i)); box != nullptr && box->GetCorrect())
      right = box;
  ASSERT_NE(right, nullptr);
  ClickControl(right);
  EXPECT_TRUE(right->GetChecked());

  Send(119);
  EXPECT_EQ(Shown(), 2);
  TCtrlDBEdit* typed = Find<TCtrlDBEdit>();
  ASSERT_NE(typed, nullptr);
  ASSERT_NE(typed->GetEdit(), nullptr);
  readertest::Click(typed->GetEdit()->Handle(), QPoint(5, 5));
  readertest::Type(typed->GetEdit()->Handle(), QStringLiteral("Tres"));
  EXPECT_EQ(typed->GetEdit()->Text(), QStringLiteral("Tres"));

  Send(119);
  EXPECT_EQ(Shown(), 3);
  auto* drop = Find<TCtrlDBComboBox>();
  ASSERT_NE(drop, nullptr);
  ASSERT_NE(drop->GetComboBox(), nullptr);
  drop->GetComboBox()->SetItemIndex(2);

  Send(119);
  EXPECT_EQ(Shown(), 4);
  Send(119);
  EXPECT_EQ(Shown(), 4);
  // The list's choice of the first question's row (what a click on it does; the panel's clicks are the
  // indexer's own tests).
  TWndIdxPregunta* list = exam->QuestionList();
  list->RowSelected(list->Row(1));
  EXPECT_EQ(Shown(), 1);
  EXPECT_TRUE(right->GetChecked());
  // Two moves away and back: the typed text and the chosen item are there again.
  Send(119);
  EXPECT_EQ(Shown(), 2);
  ASSERT_NE(typed->GetEdit(), nullptr);
  EXPECT_EQ(typed->GetEdit()->Text(), QStringLiteral("Tres"));
  Send(119);
  ASSERT_NE(drop->GetComboBox(), nullptr);
  EXPECT_EQ(drop->GetComboBox()->ItemIndex(), 2);
  // All right but the text-only question, which pulls the grade down: 3 of 4.
  EXPECT_DOUBLE_EQ(View()->GetScore(-1), 7.5);

  // 128 hides the list and shows it again; the content window takes the room.
  Send(128);
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(exam->Content()->Left(), 0);
  Send(128);
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(exam->Content()->Left(), list->Width());
  // The sound button opens the sound bar, unfolding from it.
  TCtrlButton* sound = exam->Button(105);
  exam->DispatchCommand(new TActionBase(exam, 105, reinterpret_cast<intptr_t>(sound), 0));
  TWndToolSound* bar = nullptr;
  for (int i = 0; exam->Windows() != nullptr && i < exam->Windows()->Count(); ++i)
    if (auto* b = dynamic_cast<TWndToolSound*>(exam->Windows()->GetItem(i))) bar = b;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Opener(), exam->ToolColumn());
  EXPECT_EQ(bar->Anchor(), sound);
  // 103 goes back to the first question; codes of no handler end here.
  Send(103);
  EXPECT_EQ(Shown(), 1);
  Send(125);
  Send(9999);
  EXPECT_EQ(Shown(), 1);
}

TEST_F(ExamTest, GradingAsksAndShowsTheGradeWithTheLocaleSeparator) {
  FormatSettings().DecimalSeparator = u',';
  struct TCase {
    const char* what;
    bool radio;
    const char* typed;
    int chosen;
    const char* grade;
  };
  const TCase cases[] = {
      {"nothing answered", false, "", 0, "0,00"},
      {"all right: the text-only question pulls it down", true, "tres", 2, "7,50"},
      {"one wrong", true, "tres", 3, "5,00"},
  };
  for (const TCase& c : cases) {
    TWndExamen* exam = Open(7);
    ASSERT_NE(exam, nullptr);
    if (c.radio) {
      for (int i = 0; i < View()->GetPagina()->Count(); ++i)
        if (auto* box = dynamic_cast<TCtrlDBCheckBox*>(View()->GetControl(i)); box != nullptr && box->GetCorrect())
          ClickControl(box);
    }
    Send(119);
    Find<TCtrlDBEdit>()->GetEdit()->SetText(QString::fromLatin1(c.typed));
    Send(119);
    Find<TCtrlDBComboBox>()->GetComboBox()->SetItemIndex(c.chosen);
    Send(119);
    gBoxes.clear();
    gAnswers = {IDYES};
    form->Close();
    ASSERT_EQ(gBoxes.size(), 2u) << c.what;
    EXPECT_EQ(gBoxes[0].text, kAsk);
    EXPECT_EQ(gBoxes[0].caption, QStringLiteral("Terminar examen"));
    EXPECT_EQ(gBoxes[0].flags, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(gBoxes[1].text, GradeText(c.grade)) << c.what;
    EXPECT_EQ(gBoxes[1].caption, QStringLiteral("Resultado del examen"));
    EXPECT_EQ(gBoxes[1].flags, static_cast<UINT>(MB_ICONINFORMATION));
    EXPECT_EQ(form->ExamWindow(), nullptr);
    EXPECT_FALSE(form->Visible());
  }
}

TEST_F(ExamTest, CancelKeepsTheExamNoClosesWithoutAGradeAndTheCloseButtonAsks) {
  TWndExamen* exam = Open(7);
  ASSERT_NE(exam, nullptr);
  gAnswers = {IDCANCEL};
  form->Close();
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(form->ExamWindow(), exam);
  EXPECT_TRUE(form->Visible());
  // The close button asks the same; No closes without a grade.
  gBoxes.clear();
  gAnswers = {IDNO};
  Send(100);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, kAsk);
  EXPECT_EQ(form->ExamWindow(), nullptr);
  EXPECT_FALSE(form->Visible());
}

TEST_F(ExamTest, AnExamWithoutQuestionsGradesZero) {
  FormatSettings().DecimalSeparator = u',';
  TWndExamen* exam = Open(8);
  ASSERT_NE(exam, nullptr);
  EXPECT_EQ(View()->QuestionCount(), 0);
  EXPECT_EQ(View()->GetPagina(), nullptr);
  Send(119);
  gAnswers = {IDYES};
  form->Close();
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_EQ(gBoxes[1].text, GradeText("0,00"));
}

TEST_F(ExamTest, WithoutDatabasesTheExamFormOpensEmptyAndCloses) {
  SetModuloDatos(nullptr);
  EXPECT_EQ(Open(7), nullptr);
  EXPECT_TRUE(form->Visible());
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_TRUE(gBoxes.empty());
  form.reset();
  SetModuloDatos(module);
}

TEST_F(ExamTest, StudentFormKeepsAnIdentityOncePerRun) {
  {
    TFormDatosAlumno student(nullptr);
    student.EditApellido1->SetText(QStringLiteral("  García "));
    // OK with an empty name keeps the form open.
    TCloseAction action = TCloseAction::caHide;
    student.SetModalResult(mrOk);
    student.FormClose(action);
    EXPECT_EQ(action, TCloseAction::caNone);
    student.EditNombre->SetText(QStringLiteral("Ana"));
    action = TCloseAction::caHide;
    student.FormClose(action);
    EXPECT_EQ(action, TCloseAction::caHide);
    // An empty second surname leaves its space before the comma.
    EXPECT_EQ(student.GetFullName(), QStringLiteral("García , Ana"));
  }
  {
    // The second opening shows the identity and cannot change it.
    TFormDatosAlumno student(nullptr);
    EXPECT_EQ(student.EditNombre->Text(), QStringLiteral("Ana"));
    EXPECT_EQ(student.EditApellido1->Text(), QStringLiteral("García"));
    for (TEdit* edit : {student.EditNombre, student.EditApellido1, student.EditApellido2}) EXPECT_FALSE(edit->Enabled());
    // Cancel stores nothing.
    student.EditNombre->SetText(QStringLiteral("Otra"));
    student.SetModalResult(mrCancel);
    TCloseAction action = TCloseAction::caHide;
    student.FormClose(action);
    EXPECT_EQ(StudentIdentity().Name, QStringLiteral("Ana"));
  }
}

}  // namespace
