/*
 * Hosts an exam: a question list on the left, the question view in the middle, and a bottom bar
 * and tool column whose buttons send numeric commands to HandleCommand. BuildLayout has to run
 * before StartExam, since it creates the child windows and gives the view one page per question
 * code found in the list. StartExam then dispatches an open command, which ShowQuestion turns into
 * a page load. The page-shown command lets the list mark the question, and next and previous
 * continue from there. Finish asks for confirmation and reports the view's score.
 */
#include "shell/WndExamen.h"

#include "common/ActionBase.h"
#include "common/Background.h"
#include "common/Utils.h"
#include "page/CtrlButton.h"
#include "page/CtrlCommon.h"
#include "page/CtrlPanel.h"
#include "page/CtrlStyles.h"
#include "page/ListIndex.h"
#include "page/Pregunta.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/MessageBox.h"
#include "shell/BookSettings.h"
#include "shell/ElementOpeners.h"
#include "shell/WndContent.h"
#include "shell/WndDialog.h"
#include "shell/WndIdxPregunta.h"
#include "shell/WndPanel.h"
#include "shell/WndToolPopups.h"

#include <memory>
#include <vector>

namespace {

constexpr int kBottomBarHeight = 90;
constexpr int kToolColumnWidth = 60;
constexpr int kListWide = 380;
constexpr int kListNarrow = 254;
constexpr TColor kToolButtonBack = 0xF1E8C6;
constexpr TColor kBarBack = 0xD4D4D4;
constexpr TColor kNoColour = 0x1FFFFFFF;
constexpr int kNavigationBorder = 4;

bool SkinHasBackgroundPicture() { return StyleList != nullptr && StyleList->BackgroundImage != nullptr; }

}  // namespace

QString FixedGradeText(double grade) { return FloatToStrF(grade, TFloatFormat::ffFixed, 8, 2); }

TWndExamen::TWndExamen(TCustomForm* form, int examCode) : FExamCode(examCode), FForm(form) {
  if (form != nullptr) WrapHandle(form->Handle());
}

TWndExamen::~TWndExamen() {
  // The child windows go with the window framework's list; the question view with the content window.
  FContent = nullptr;
  FQuestionList = nullptr;
  FBottomBar = FToolColumn = nullptr;
  FQuestionView = nullptr;
}

QString TWndExamen::GetClassName() const { return QStringLiteral("TWndExamen"); }

TRect TWndExamen::ScreenRect() {
  // By the form's bounds, not its window's: a window being shown may not stand where it goes yet.
  if (FForm != nullptr) {
    // The form's centre picks the monitor: a form at 1920 and 1280 wide gives x = 2560. Right and
    // bottom bounds are exclusive, so a point on the edge between two adjoining monitors belongs
    // to one of them. A centre on no monitor falls back to the primary.
    const int x = FForm->Left() + FForm->Width() / 2;
    const int y = FForm->Top() + FForm->Height() / 2;
    for (const TMonitor& m : Screen()->Monitors())
      if (x >= m.Left && x < m.Left + m.Width && y >= m.Top && y < m.Top + m.Height) return m.BoundsRect();
  }
  return Screen()->PrimaryMonitor().BoundsRect();
}

TCtrlButton* TWndExamen::AddToolButton(TWndPanel* panel, int x, int y, int32_t code, const QString& image,
                                       const QString& hint) {
  auto* button = new TCtrlButton;  // owned by the panel's control register
  button->SetImageName(image);
  button->SetAction(code);
  button->MoveTo(x, y);
  if (!hint.isEmpty()) button->SetHint(hint);
  button->SetOwnerWindow(panel);
  return button;
}

TCtrlButton* TWndExamen::AddColouredToolButton(TWndPanel* panel, int x, int y, int32_t code, const QString& image,
                                               const QString& hint, TColor colour) {
  TCtrlButton* button = AddToolButton(panel, x, y, code, image, hint);
  button->SetDrawBack(true);
  button->SetBackground(colour);
  return button;
}

TCtrlPanel* TWndExamen::AddToolGroup(int top) {
  auto* panel = new TCtrlPanel;  // owned by the tool column's control register
  panel->SetShadowSize(0);
  panel->SetBrdSize(0);
  panel->SetFillMode(3);
  panel->SetStretch(false);
  panel->LoadImage(SkinPackage, QStringLiteral("ImgBaseHerr.png"));
  panel->MoveTo(0, top);
  // FToolColumn has to exist by now. The group's buttons are added to the column, not to this
  // panel, so BuildLayout offsets them by the panel's Top.
  panel->SetOwnerWindow(FToolColumn);
  return panel;
}

void TWndExamen::BuildLayout() {
  // The question view belongs to the content window; the exam form is its owner component, which the
  // elements' embedded controls need.
  auto view = std::make_unique<TLstContentPregunta>(FForm);
  view->SetCenterPage(true);
  view->SetFitMode(BookSettings().PageStretch);
  // The plain pointer is taken before the move below, which leaves view empty. It is valid only as
  // long as the content window keeps the view.
  FQuestionView = view.get();
  FContent = new TWndContent(std::move(view));  // owned by this window once it is a child
  FQuestionList = new TWndIdxPregunta;
  FBottomBar = new TWndPanel;
  FToolColumn = new TWndPanel;

  const bool picture = SkinHasBackgroundPicture();
  FBottomBar->SetParent(this);
  FBottomBar->SetHeight(kBottomBarHeight);
  FBottomBar->SetAlign(alBottom);
  FToolColumn->SetParent(this);
  FToolColumn->SetWidth(kToolColumnWidth);
  FToolColumn->SetAlign(alRight);
  for (TWndPanel* bar : {FBottomBar, FToolColumn}) {
    bar->Background()->SetBackMode(picture ? 2 : 0);
    bar->Background()->SetBackColor(picture ? kNoColour : kBarBack);
  }

  const TRect screen = ScreenRect();
  if (StyleList != nullptr) FQuestionList->ApplyStyle(StyleList->MainIndex.get());
  // Strictly above 1024: a screen 1280 wide gets a list of 380, one exactly 1024 wide gets 254.
  FQuestionList->SetWidth(screen.Width() > 1024 ? kListWide : kListNarrow);
  FQuestionList->SetMinWidth(kListNarrow);
  FQuestionList->SetAlign(alLeft);
  FQuestionList->SetVisible(!BookSettings().HideContent);
  FQuestionList->SetParent(this);

  if (StyleList != nullptr) FContent->ApplyStyle(StyleList->PageContent.get());
  FContent->SetAlign(alClient);
  FContent->SetParent(this);

  // The tool column: the upper group, the lower group and the window buttons.
  const int upper = AddToolGroup(160)->Top();
  // The group's top of 160 puts its three buttons at 170, 222 and 274, 52 pixels apart.
  AddColouredToolButton(FToolColumn, 3, upper + 10, 107, QStringLiteral("BtnHerLupa.png"), QStringLiteral("Buscar"),
                        kToolButtonBack)
      ->SetEnabled(false);
  AddColouredToolButton(FToolColumn, 3, upper + 62, 108, QStringLiteral("BtnHerLlave.png"),
                        QStringLiteral("Herramientas"), kToolButtonBack)
      ->SetEnabled(false);
  AddColouredToolButton(FToolColumn, 3, upper + 114, 110, QStringLiteral("BtnHerAyuda.png"), QStringLiteral("Ayuda"),
                        kToolButtonBack)
      ->SetEnabled(FileExists(GetHelpFilePath()));
  // Counted up from the bottom bar: a screen 1080 high gives 1080 - 90 - 264 = 726, and buttons at
  // 736, 788 and 840. The monitor's height is used, not the window's, so the layout relies on a
  // form that fills its monitor.
  const int lower = AddToolGroup(screen.Height() - kBottomBarHeight - 264)->Top();
  AddColouredToolButton(FToolColumn, 3, lower + 10, 103, QStringLiteral("BtnHerCasa.png"), QStringLiteral("Inicio"),
                        kToolButtonBack);
  AddColouredToolButton(FToolColumn, 3, lower + 62, 104, QStringLiteral("BtnHerCorreo.png"),
                        QStringLiteral("Enviar correo"), kToolButtonBack)
      ->SetEnabled(!BookSettings().MailTo.isEmpty());
  AddColouredToolButton(FToolColumn, 3, lower + 114, 105, QStringLiteral("BtnHerSonido.png"), QStringLiteral("Sonido"),
                        kToolButtonBack);
  AddToolButton(FToolColumn, kToolColumnWidth - 32, 3, 100, QStringLiteral("BtnHerCerrar.png"), QString());
  AddToolButton(FToolColumn, kToolColumnWidth - 55, 3, 101, QStringLiteral("BtnHerMinim.png"), QString());

  // The bottom bar: its frame and the navigation frame (both only without a skin background picture),
  // then the buttons above them.
  const int width = Width();
  // Both frames are made even when a skin picture hides them, because the navigation buttons are
  // placed from this one's top and height.
  FBarFrame = new TCtrlPanel;  // owned by the bar's control register
  FBarFrame->SetShadowSize(0);
  FBarFrame->SetBrdSize(0);
  FBarFrame->SetFillMode(0);
  FBarFrame->SetBackground(0xE5EFEF);
  FBarFrame->MoveTo(10, 10);
  // A window 20 pixels wide or less would give a zero or negative width; 1 is the least.
  FBarFrame->Resize(std::max(1, width - 20), kBottomBarHeight - 20);
  FBarFrame->SetVisible(!picture);
  FBarFrame->SetOwnerWindow(FBottomBar);
  FNavigationFrame = new TCtrlPanel;  // owned by the bar's control register
  FNavigationFrame->SetBrdSize(kNavigationBorder);
  FNavigationFrame->SetShadowSize(0);
  FNavigationFrame->SetBackground(255);
  FNavigationFrame->SetFillMode(2);
  FNavigationFrame->SetBorderColor(0xF2E7C7);
  FNavigationFrame->SetVisible(!picture);
  FNavigationFrame->SetOwnerWindow(FBottomBar);

  const TBookSettings& settings = BookSettings();
  AddToolButton(FBottomBar, 20, 18, 125, QStringLiteral("BtnIdxMateria.png"), QString())->SetEnabled(false);
  // Positions are fixed, so leaving a button out opens a gap and moves none of the others.
  if (settings.ShowElements)
    AddToolButton(FBottomBar, 82, 18, 127, QStringLiteral("BtnIdxAnimac.png"), QString())->SetEnabled(false);
  if (settings.ShowDictionary)
    AddToolButton(FBottomBar, 158, 18, 126, QStringLiteral("BtnIdxDiccion.png"), QString())->SetEnabled(false);
  AddToolButton(FBottomBar, 210, 18, 128, QStringLiteral("BtnIdxAutoeva.png"), QStringLiteral("Lista de preguntas"));

  TCtrlButton* previous =
      AddToolButton(FBottomBar, 0, 0, 120, QStringLiteral("BtnAnterior1.png"), QStringLiteral("Pregunta anterior"));
  TCtrlButton* next =
      AddToolButton(FBottomBar, 0, 0, 119, QStringLiteral("BtnSiguiente1.png"), QStringLiteral("Pregunta siguiente"));
  // Both buttons were made at 0, 0 because the frame depends on their sizes. With buttons of 50 by
  // 40 in a window 1024 wide, the frame is 108 by 48, at left 906 and top 10 + (70 - 48) / 2 = 21.
  // Previous then stands at 910, 25 and next at 960, 25. The frame ends at 1014, level with the
  // bar frame's right edge.
  const int frameWidth = previous->Width() + next->Width() + 2 * kNavigationBorder;
  const int frameHeight = previous->Height() + 2 * kNavigationBorder;
  const int frameLeft = width - frameWidth - 10;
  const int frameTop = FBarFrame->Top() + (FBarFrame->Height() - frameHeight) / 2;
  FNavigationFrame->MoveTo(frameLeft, frameTop);
  FNavigationFrame->Resize(frameWidth, frameHeight);
  previous->MoveTo(frameLeft + kNavigationBorder, frameTop + kNavigationBorder);
  next->MoveTo(previous->Left() + previous->Width(), frameTop + kNavigationBorder);

  // The questions: the list's rows, then one page per question in the view.
  FQuestionList->Reload(FExamCode);
  // Rows whose value is not positive get no page. Page order follows row order, and an exam
  // without questions initialises the view with an empty list.
  std::vector<int> codes;
  for (int i = 0; i < FQuestionList->Rows()->Count(); ++i)
    if (TIndexRow* row = FQuestionList->Row(i); row != nullptr && row->Value > 0) codes.push_back(row->Value);
  FQuestionView->Initialize(codes);
}

// Searches the bottom bar and then the tool column, and returns the first button with that action.
// The result is null for a button the settings left out, such as 126 without ShowDictionary, so
// callers have to test it.
TCtrlButton* TWndExamen::Button(int32_t code) const {
  for (TWndBase* bar : {static_cast<TWndBase*>(FBottomBar), static_cast<TWndBase*>(FToolColumn)}) {
    if (bar == nullptr) continue;
    for (int i = 0; i < bar->ControlCount(); ++i)
      if (auto* b = dynamic_cast<TCtrlButton*>(bar->GetControl(i)); b != nullptr && b->Action() == code) return b;
  }
  return nullptr;
}

int TWndExamen::FirstQuestionCode() const {
  if (FQuestionList == nullptr) return 0;
  // The list's own first code is preferred; the rows are searched only if that is not positive,
  // and 0 means that no question was found.
  if (FQuestionList->FirstCode() > 0) return FQuestionList->FirstCode();
  for (int i = 0; i < FQuestionList->Rows()->Count(); ++i)
    if (TIndexRow* row = FQuestionList->Row(i); row != nullptr && row->Value > 0) return row->Value;
  return 0;
}

void TWndExamen::StartExam() {
  if (FQuestionList == nullptr) return;
  DispatchCommand(new TActionBase(this, cmdOpenQuestion, FirstQuestionCode(), 0));
}

void TWndExamen::ShowQuestion(int code) {
  if (FContent == nullptr || FQuestionView == nullptr) return;
  const int index = FQuestionView->IndexOfQuestion(code);
  // A code without a page is ignored, and asking for the question already on show does not load it
  // again.
  if (index < 0 || index == FQuestionView->CurrentIndex()) return;
  FContent->LoadPage(code, 0);
}

int TWndExamen::Finish() {
  const int answer = ShowMessageBox(QStringLiteral("¿Desea corregir el examen?"), QStringLiteral("Terminar examen"),
                                    MB_YESNOCANCEL);
  // No and Cancel come back to the caller as IDNO and IDCANCEL. After Yes the caller gets the
  // result of the grade box instead, so a test for IDYES does not tell that the exam was graded.
  if (answer != IDYES) return answer;
  const double grade = FQuestionView != nullptr ? FQuestionView->GetScore(-1) : 0.0;
  return ShowMessageBoxMarkup(QStringLiteral("La nota obtenida en el examen es <B>") + FixedGradeText(grade),
                              QStringLiteral("Resultado del examen"), MB_ICONINFORMATION);
}

void TWndExamen::HandleCommand(TActionBase* action) {
  if (action == nullptr) return;
  switch (action->Code) {
    case cmdOpenQuestion: ShowQuestion(static_cast<int>(action->Param)); return;
    case cmdPageShown:
      // The list marks the question shown, so that the next and previous question follow from it.
      if (FQuestionList != nullptr) FQuestionList->HandleCommand(action);
      return;
    case 119:
      // The list, not the view, decides which question follows, starting from the one marked by
      // the page-shown command.
      if (FQuestionList != nullptr) FQuestionList->NextPage();
      return;
    case 120:
      if (FQuestionList != nullptr) FQuestionList->PrevPage();
      return;
    case 103: ShowQuestion(FirstQuestionCode()); return;
    case 128:
      if (FQuestionList != nullptr) {
        FQuestionList->SetVisible(!FQuestionList->Visible());
        // Showing or hiding the list changes the room left for the content window, so the windows
        // are aligned again.
        AlignWindows();
      }
      return;
    case 100:
      if (FForm != nullptr) FForm->Close();
      return;
    case 101: Application()->Minimize(); return;
    case 104: OpenAddress(QStringLiteral("mailto:") + BookSettings().MailTo); return;
    case 105: ShowToolBar(*this, action, new TWndToolSound); return;  // the bar frees itself when it closes
    case 110: ShowHelp(FForm != nullptr ? FForm->Handle() : nullptr, 100); return;
    default: return;  // nothing goes further up
  }
}
