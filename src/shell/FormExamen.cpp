/*
 * Runs an exam in a borderless modal form and grades the page shown, each started by a registered
 * book command. OpenExam hands the exam code to the form, which builds the exam window when shown,
 * passes it sizes and window messages, and frees it on closing unless Finish answers cancel.
 * EvaluatePage reads the page's score, asks for the student and exports a PDF when the settings
 * want one, then shows the grade. The identity typed in the student form is a single shared object
 * that later forms start from.
 */
#include "shell/FormExamen.h"

#include "common/ActionBase.h"
#include "common/ShellFolders.h"
#include "page/BaseDatos.h"
#include "page/CtrlCommon.h"
#include "page/ListIndex.h"
#include "page/LstContent.h"
#include "platform/rtl/Graphics.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/MessageBox.h"
#include "shell/BookSettings.h"
#include "shell/Language.h"
#include "shell/WndContent.h"
#include "shell/WndDialog.h"
#include "shell/WndExamen.h"
#include "shell/WndIndexer.h"
#include "shell/WndLibro.h"

namespace {

bool DatabasesConnected() { return ModuloDatos() != nullptr && ModuloDatos()->IsConnected(); }

TFont FormFont() {
  TFont font;
  font.Name = QStringLiteral("Tahoma");
  font.Size = 8;
  return font;
}

QString LanguageText(const QString& key) { return LanguageTable != nullptr ? LanguageTable->GetText(key) : QString(); }

// Whether the form is still one of the owner's components (a form freed while its modal loop ran, by the
// main form going, is not).
bool StillOwned(TComponent* owner, TComponent* form) {
  // Without an owner no component list could have freed the form, so it counts as still there.
  if (owner == nullptr) return true;
  // Only pointers are compared; the form itself is not touched, because it may already be freed.
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (owner->Component(i) == form) return true;
  return false;
}

}  // namespace

// ---- Exam form -------------------------------------------------------------------------------------------

TFormExamenPrincipal::TFormExamenPrincipal(TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("Examination"));
  SetBorderStyle(TFormBorderStyle::bsNone);
  SetBorderIcons(0);
  SetClientWidth(385);
  SetClientHeight(282);
  SetColor(clBtnFace);
  SetFont(FormFont());
  OnShow = [this](TCustomForm*) { FormShow(); };
  OnClose = [this](TCustomForm*, TCloseAction& action) { FormClose(action); };
}

// Defined here, where TWndExamen is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TFormExamenPrincipal::~TFormExamenPrincipal() = default;

// The exam code must be set before the form is shown, since it is read here once to make the exam
// window. With the databases closed no window is made, and the other methods test FExam for that.
void TFormExamenPrincipal::FormShow() {
  if (!DatabasesConnected()) return;
  FExam = std::make_unique<TWndExamen>(this, FExamCode);
  // The window gets its size before its layout is built and aligned; the exam starts last, on a
  // finished layout.
  FExam->SetSize(ClientWidth(), ClientHeight());
  FExam->BuildLayout();
  FExam->AlignWindows();
  FExam->StartExam();
}

void TFormExamenPrincipal::FormClose(TCloseAction& action) {
  // Without an exam window (the databases were closed) the form just closes.
  if (!FExam) return;
  // Finish may refuse the close: caNone then keeps both the form and its exam window. With other
  // answers the window is freed while the form still exists.
  if (FExam->Finish() == IDCANCEL) {
    action = TCloseAction::caNone;
    return;
  }
  FExam.reset();
}

// Sizes also arrive before the form is shown, as from SetBounds in OpenExam, when there is no exam
// window yet.
void TFormExamenPrincipal::FormResize() {
  if (!FExam) return;
  FExam->SetSize(ClientWidth(), ClientHeight());
  FExam->AlignWindows();
}

void TFormExamenPrincipal::Resize() {
  TForm::Resize();
  FormResize();
}

void TFormExamenPrincipal::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_ERASEBKGND:
      if (FExam) {
        // A nonzero result tells Windows that the background is done, so the form's colour is not
        // painted under the exam window.
        m.Result = 1;
        return;
      }
      break;
    case WM_POSTCOMMAND:
    case WM_TIMER:
    case WM_PAINT:
      // The exam window wraps this window: what its own machinery posts and paints reaches it here.
      if (FExam) {
        // The base class does not see these messages while the exam window exists; before and
        // after that they take the normal path.
        m.Result = FExam->WndProc(Handle(), m.Msg, m.WParam, m.LParam);
        return;
      }
      break;
    default: break;
  }
  TForm::WndProc(m);
}

// ---- Student data form ---------------------------------------------------------------------------------

TStudentIdentity& StudentIdentity() {
  // Made at the first call and kept until the program ends, so each caller works on the same
  // object.
  static TStudentIdentity identity;
  return identity;
}

TFormDatosAlumno::TFormDatosAlumno(TComponent* owner) : TForm(owner) {
  SetCaption(QStringLiteral("Examination assessment"));
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetClientWidth(317);
  SetClientHeight(196);
  SetColor(clBtnFace);
  SetFont(FormFont());
  SetPosition(TPosition::poOwnerFormCenter);

  Group = new TGroupBox(this);  // the controls are owned by the form
  Group->SetParent(this);
  Group->SetBounds(8, 8, 301, 140);
  Group->SetCaption(QStringLiteral("Student information"));
  // Makes one caption and edit pair at the given height; the three calls below step by 34 pixels.
  auto row = [this](const QString& caption, int top) {
    auto* label = new TLabel(this);
    label->SetParent(Group);
    label->SetBounds(10, top + 3, 80, 16);
    label->SetAlignment(TAlignment::taRightJustify);
    label->SetCaption(caption);
    auto* edit = new TEdit(this);
    edit->SetParent(Group);
    edit->SetBounds(96, top, 190, 21);
    label->FocusControl = edit;
    return edit;
  };
  EditNombre = row(QStringLiteral("Name"), 28);
  EditApellido1 = row(QStringLiteral("1st Surname"), 62);
  EditApellido2 = row(QStringLiteral("2nd Surname"), 96);

  BtnOk = new TButton(this);
  BtnOk->SetParent(this);
  BtnOk->SetBounds(146, 160, 75, 25);
  BtnOk->SetCaption(QStringLiteral("Ok"));
  BtnOk->ModalResult = mrOk;
  BtnOk->Default = true;
  BtnCancel = new TButton(this);
  BtnCancel->SetParent(this);
  BtnCancel->SetBounds(234, 160, 75, 25);
  BtnCancel->SetCaption(QStringLiteral("Cancel"));
  BtnCancel->ModalResult = mrCancel;
  BtnCancel->Cancel = true;

  const TStudentIdentity& known = StudentIdentity();
  EditNombre->SetText(known.Name);
  EditApellido1->SetText(known.Surname1);
  EditApellido2->SetText(known.Surname2);
  // The second surname is optional, so it does not count here, but it is locked with the others: a
  // known "Ana" and "García" disable all three edits even if the second surname is empty.
  if (!known.Name.isEmpty() && !known.Surname1.isEmpty()) {
    for (TEdit* edit : {EditNombre, EditApellido1, EditApellido2}) edit->SetEnabled(false);
  }
  OnClose = [this](TCustomForm*, TCloseAction& action) { FormClose(action); };
}

// Runs for each way of closing, but only OK stores anything. The values are stored before the
// check, so after a refused OK a later form shows what was typed, with its edits still enabled.
void TFormDatosAlumno::FormClose(TCloseAction& action) {
  if (ModalResult() != mrOk) return;
  TStudentIdentity& identity = StudentIdentity();
  identity.Name = Trim(EditNombre->Text());
  identity.Surname1 = Trim(EditApellido1->Text());
  identity.Surname2 = Trim(EditApellido2->Text());
  if (identity.Name.isEmpty() || identity.Surname1.isEmpty()) action = TCloseAction::caNone;
}

QString TFormDatosAlumno::GetFullName() const {
  return Trim(EditApellido1->Text()) + u' ' + Trim(EditApellido2->Text()) + QStringLiteral(", ") +
         Trim(EditNombre->Text());
}

// ---- Commands ------------------------------------------------------------------------------------------

void OpenExam(TWndLibro& book, int examCode) {
  TCustomForm* main = book.MainForm();
  auto* form = new TFormExamenPrincipal(main);  // owned by the main form until freed below
  form->SetExamCode(examCode);
  // The exam form covers the main form exactly.
  if (main != nullptr) form->SetBounds(main->Left(), main->Top(), main->Width(), main->Height());
  form->ShowModal();
  // A form that its owner has already freed must not be deleted a second time.
  if (StillOwned(main, form)) delete form;
}

void EvaluatePage(TWndLibro& book) {
  TCustomForm* main = book.MainForm();
  if (main != nullptr) main->SetEnabled(false);
  // Enables the main form again on whichever return is taken, and also when an exception passes
  // through.
  struct TEnable {
    TCustomForm* form;
    ~TEnable() {
      if (form != nullptr) form->SetEnabled(true);
    }
  } enable{main};

  TLstContent* view = book.PageView();
  if (view == nullptr) return;
  double score = 0, maximum = 0;
  if (!view->GetPageScore(score, &maximum)) return;
  // A page without exercises has nothing to grade: no box with a grade of 0.
  if (maximum <= 0.0001) return;
  const TBookSettings& settings = BookSettings();
  QString student;
  if (settings.ExamSavePDF) {
    auto* form = new TFormDatosAlumno(main);  // owned by the main form until freed below
    const int result = form->ShowModal();
    if (!StillOwned(main, form)) return;
    // The name is read before the delete because the edits go with the form; after Cancel it is
    // simply dropped.
    student = form->GetFullName();
    delete form;
    // Cancel ends the whole command: neither a PDF nor the grade box follows.
    if (result != mrOk) return;
  }
  if (settings.ExamSavePDF) {
    TWndIndexer* contents = book.ContentsPanel();
    TIndexRow* bookRow = contents != nullptr ? contents->GetBookRow() : nullptr;
    // The title stays empty when there is no contents panel or no book row.
    const QString title = bookRow != nullptr ? bookRow->Caption : QString();
    // Redraws at once, before the export begins.
    if (main != nullptr) main->Repaint();
    view->ExportResultPdf(title, student, score, ExpandPathMacro(settings.ExamSaveFolder));
    if (book.Content() != nullptr) book.Content()->Invalidate(false);
  }
  // The note is markup: the grade follows an opening bold mark.
  ShowMessageBoxMarkup(LanguageText(QStringLiteral("TestResultNote")) + QStringLiteral(" <B>") + FixedGradeText(score),
                       LanguageText(QStringLiteral("TestResultTitle")), MB_ICONINFORMATION);
}

void RegisterExamCommands() {
  RegisterBookCommand(cmdOpenExam, [](TWndLibro& book, TActionBase* action) {
    // The exam code travels in the action's Param.
    OpenExam(book, static_cast<int>(action->Param));
  });
  RegisterBookCommand(140, [](TWndLibro& book, TActionBase*) { EvaluatePage(book); });
}
