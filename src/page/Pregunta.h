// TLstContentPregunta: the exam window's page view. It holds an ordered list of question pages and a
// current index, shows the current question page through the page view's machinery, and grades the exam
// from 0 to 10 with each question weighted.
#pragma once

#include "page/BookPage.h"
#include "page/LstContent.h"

#include <vector>

// One question of an exam: a page of drawn controls with its share in the grade.
//
// A question's content is the block whose code is the question's own code (`bloque`.codigo =
// `pregunta`.codigo), its elements placed through `bloque_elemento` like those of any block; a question
// without such a block is an empty page.
class TQuestionPage : public TPagina {
 public:
  explicit TQuestionPage(double weight = 1.0) : FWeight(weight) {}
  double Weight() const { return FWeight; }
  void SetWeight(double weight) { FWeight = weight; }
  int QuestionCode() const { return FQuestionCode; }

  // Loads the block of the question's code as the page's body on a white background. Database errors
  // pass through.
  void LoadQuestion(int questionCode);

 private:
  double FWeight;
  int32_t FQuestionCode = 0;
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

  // Loads one question page per code, in the order given (the exam's order), each of weight 1: every
  // question counts the same. Any pages held before are freed; no question is current afterwards.
  void Initialize(const std::vector<int>& questionCodes);
  // Selects the question page of the code as the current one and attaches nothing: the host's page load
  // (ShowPage) calls it. A code that is no question of the exam keeps the current question.
  void LoadPage(int questionCode) override;
  // The current question by index (-1 none; an index out of range selects none). The page that stops
  // being current leaves the owner window's register; its answers stay in its elements.
  void SetCurrentQuestion(int index);
  // The index of the question of the code, or -1.
  int IndexOfQuestion(int questionCode) const;
  int QuestionCount() const { return FQuestions->Count(); }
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
