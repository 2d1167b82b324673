// TLstContentPregunta: the exam window's page view. It holds an ordered list of question pages and a
// current index, shows the current question page through the page view's machinery, and grades the exam
// from 0 to 10 with each question weighted.
#pragma once

#include "page/BookPage.h"
#include "page/LstContent.h"

// One question of an exam: a page of drawn controls with its share in the grade.
class TQuestionPage : public TPagina {
 public:
  explicit TQuestionPage(double weight = 1.0) : FWeight(weight) {}
  double Weight() const { return FWeight; }
  void SetWeight(double weight) { FWeight = weight; }

 private:
  double FWeight;
};

// Adds a question page's weighted fraction obtained / maximum and its weight to the sums. A page whose
// controls all decline to score adds nothing (false); a maximum of (nearly) 0 adds the weight only.
bool ScoreQuestion(TCtrlList& page, double weight, double& weightSum, double& scoreSum);

class TLstContentPregunta : public TLstContent {
 public:
  explicit TLstContentPregunta(TComponent* owner);
  ~TLstContentPregunta() override;

  // The control of the current question page.
  TCtrlObject* GetControl(int index) override;
  // The current question page; null without one (the view then paints only its background).
  TPagina* GetPagina() override;
  // No overlay.
  std::unique_ptr<TCtrlList> CreateOverlay() override;
  // Only deactivates: the question pages belong to the list.
  void ClearContent() override;

  void Initialize() {}
  // The grade 0 to 10 of all questions (index < 0) or of one; 0 for any other index.
  double GetScore(int index);

  // The question pages, owned. A plain object list: its items are pages, not drawn controls, so none of the
  // control-list operations (detach, paint) may reach them through it.
  TListObject& Questions() { return *FQuestions; }
  TQuestionPage* CurrentQuestion() const;
  int CurrentIndex() const { return FCurrent; }

 private:
  int32_t FCurrent = -1;
  std::unique_ptr<TListObject> FQuestions;
};
