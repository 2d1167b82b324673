/*
 * Grades an exam and switches its view between question pages. Initialize fills the owned list
 * with one loaded page for each code, and SetCurrentQuestion then picks the page that the
 * inherited view code reaches through GetPagina and GetControl; both give null while no question
 * is current. GetScore runs ScoreQuestion over the pages and turns the two weighted sums into a
 * grade.
 */
#include "page/Pregunta.h"

#include "common/Background.h"
#include "page/CtrlObject.h"
#include "platform/rtl/Types.h"

#include <cmath>

bool ScoreQuestion(TCtrlList& page, double weight, double& weightSum, double& scoreSum) {
  double maximum = 0, obtained = 0;
  bool answered = false;
  // Every control is asked; one that cannot score does not stop the others.
  for (int i = 0; i < page.Count(); ++i) {
    if (TCtrlObject* c = page.GetControl(i); c != nullptr && c->AddScore(maximum, obtained)) answered = true;
  }
  if (!answered) return false;
  // With weight 1, obtaining 3 of a maximum of 4 adds 0.75. A maximum near 0 skips the division.
  if (std::fabs(maximum) > 0.0001) scoreSum += weight * obtained / maximum;
  weightSum += weight;
  return true;
}

void TQuestionPage::LoadQuestion(int questionCode) {
  if (TBackground* background = GetBackground()) {
    background->Reset();
    background->SetBackMode(0);
    background->SetBackColor(clWhite);
  }
  FQuestionCode = questionCode;
  TBloque::LoadFromDatabase(questionCode);
}

TLstContentPregunta::TLstContentPregunta(TComponent* owner)
    : TLstContent(owner), FQuestions(std::make_unique<TListObject>()) {}

TLstContentPregunta::~TLstContentPregunta() {
  // The view's hot and hint controls may point into the question pages.
  FHotControl = nullptr;
  FHintControl = nullptr;
  FQuestions.reset();
}

TQuestionPage* TLstContentPregunta::CurrentQuestion() const {
  if (FCurrent < 0 || FCurrent >= FQuestions->Count()) return nullptr;
  return dynamic_cast<TQuestionPage*>(FQuestions->GetItem(FCurrent));
}

TCtrlObject* TLstContentPregunta::GetControl(int index) {
  TQuestionPage* q = CurrentQuestion();
  if (q == nullptr || index < 0 || index >= q->Count()) return nullptr;
  return q->GetControl(index);
}

TPagina* TLstContentPregunta::GetPagina() { return CurrentQuestion(); }

std::unique_ptr<TCtrlList> TLstContentPregunta::CreateOverlay() { return nullptr; }

void TLstContentPregunta::ClearContent() { Deactivate(); }

double TLstContentPregunta::GetScore(int index) {
  double weightSum = 0, scoreSum = 0;
  const int n = FQuestions->Count();
  auto score = [&](int i) {
    if (auto* q = dynamic_cast<TQuestionPage*>(FQuestions->GetItem(i))) ScoreQuestion(*q, q->Weight(), weightSum, scoreSum);
  };
  if (index < 0) {
    for (int i = 0; i < n; ++i) score(i);
    // The floor applies to the total, so a question below zero first offsets the others.
    if (scoreSum < 0) scoreSum = 0;
  } else if (index < n) {
    score(index);
  }
  // Two questions of weight 1 with fractions 0.75 and 0.5 give 1.25 * 10 / 2 = 6.25. When no
  // control scored, the weight sum is still 0 and must not divide.
  return std::fabs(weightSum) > 0.0001 ? scoreSum * 10 / weightSum : 0;
}

void TLstContentPregunta::Initialize(const std::vector<int>& questionCodes) {
  // Deselecting comes first, because it detaches the current page, which must still exist for
  // that.
  SetCurrentQuestion(-1);
  FQuestions->Clear(true);
  for (int code : questionCodes) {
    auto page = std::make_unique<TQuestionPage>(1.0);
    page->LoadQuestion(code);
    page->SetPageSize(BufferWidth(), BufferHeight());
    // The list takes ownership only here; if loading throws, the unique_ptr frees the unfinished
    // page and the pages already added stay.
    FQuestions->Add(page.release());
  }
}

int TLstContentPregunta::IndexOfQuestion(int questionCode) const {
  for (int i = 0; i < FQuestions->Count(); ++i)
    if (auto* q = dynamic_cast<TQuestionPage*>(FQuestions->GetItem(i)); q != nullptr && q->QuestionCode() == questionCode)
      return i;
  return -1;
}

void TLstContentPregunta::SetCurrentQuestion(int index) {
  if (index < 0 || index >= FQuestions->Count()) index = -1;
  // Choosing the current question again leaves its page attached, with its mouse state.
  if (index == FCurrent) return;
  if (TQuestionPage* old = CurrentQuestion()) {
    old->Detach();
    old->SetOwnerWindow(nullptr);
    old->ResetMouse();
  }
  FHotControl = nullptr;
  FHintControl = nullptr;
  FCurrent = index;
  if (TQuestionPage* page = CurrentQuestion()) {
    // The view's size, scroll position or scale may have changed while another question was
    // current.
    page->SetPageSize(BufferWidth(), BufferHeight());
    const TPoint origin = Geometry().ViewportOrigin();
    page->SetViewport(origin.X, origin.Y, Scale());
  }
}

void TLstContentPregunta::LoadPage(int questionCode) {
  const int index = IndexOfQuestion(questionCode);
  if (index >= 0) SetCurrentQuestion(index);
}
