// TCtrlDBTestObj: the base of every exercise element of a page, and TCtrlDBQuestion, the invisible frame that
// scores the exercises beneath it as one weighted question.
//
// An exercise adds to the element base a font, the points of a right answer (SuccessVal), the points a
// wrong answer costs (FailedVal) and a read-only switch (most exercises then show their solution and take no
// input). The page view scores a page through AddScore: an exercise outside every question adds its own
// Evaluate totals; one claimed by a question adds nothing itself, and the question adds its weight to the
// maximum and its weight times the fraction its exercises earned to the obtained total. Points are doubles
// as computed; nothing is rounded. Stored answers come back through ClearAnswer and SetAnswer.
//
// A question claims, each time it is attached, the exercises of its list whose rectangles overlap its own
// (an edge that only touches does not count); the last question attached wins an exercise two overlap.
#pragma once

#include "elements/CtrlDBField.h"
#include "page/AnswerText.h"

#include <QString>

#include <memory>

class TCtrlDBQuestion;
class TTextFont;

namespace Gdiplus {
class Graphics;
}

class TCtrlDBTestObj : public TCtrlDBField, public TExerciseAnswer {
 public:
  explicit TCtrlDBTestObj(int elementType);
  ~TCtrlDBTestObj() override;

  // --- Operations of exercises ---
  // Adds the possible points to maximum and the earned ones to obtained (running totals); false when the
  // exercise cannot be scored. The base adds nothing.
  virtual bool Evaluate(double& maximum, double& obtained);
  // Does nothing in every exercise.
  virtual void AnswerHook();
  // A stored answer in the exercise's own form; the base takes none.
  void SetAnswer(const QString& text) override;
  void ClearAnswer() override;

  // --- Overrides ---
  // "SuccessVal", "FailedVal", "ReadOnly" and the font as a "TTextFont" block, after the element base.
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // Any "TTextFont" block, whatever its name, is the font.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  // An exercise takes the mouse in its rectangle whether or not it has a target or a hint.
  bool ContainsPoint(int x, int y) const override;
  bool AddScore(double& maximum, double& obtained) override;
  // The element options first (the UTF-8 switch of the property block), then the property block, then
  // the element row.
  void LoadElement(TIBSQL& query) override;

  TTextFont* GetFont() const { return FFont.get(); }
  // Copies the font.
  void SetFont(const TTextFont* font);
  TCtrlDBQuestion* GetOwnerQuestion() const { return FOwnerQuestion; }
  void SetOwnerQuestion(TCtrlDBQuestion* question) { FOwnerQuestion = question; }
  double GetSuccessVal() const { return FSuccessVal; }
  void SetSuccessVal(double value) { FSuccessVal = value; }
  double GetFailedVal() const { return FFailedVal; }
  void SetFailedVal(double value) { FFailedVal = value; }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }

 protected:
  // The picture of the embedded control for painting off screen, at the element's rectangle less the
  // origin: the control's colour, a black outline and the text in the control's font at (x, y + 2), clipped
  // to the rectangle. A measured picture (the memo's) takes the height of the text wrapped at the width and
  // is not clipped. Nothing without a control.
  void PaintControlPicture(Gdiplus::Graphics* g, int originX, int originY, const QString& text, bool measured);

  std::unique_ptr<TTextFont> FFont;
  TCtrlDBQuestion* FOwnerQuestion = nullptr;  // not owned
  double FSuccessVal = 1.0;
  double FFailedVal = 0.0;
  bool FReadOnly = false;
};

class TCtrlDBQuestion : public TCtrlDBTestObj {
 public:
  TCtrlDBQuestion();

  QString GetClassName() const override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  // Unclaims every exercise of the list, whichever question held it.
  void Detach() override;
  // A question never takes the mouse.
  bool HitTest(int x, int y) const override;
  // Its outline in edit mode; nothing otherwise.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The weight (SuccessVal) to the maximum and the weight times the fraction earned to the obtained total;
  // false when one of its exercises cannot be scored (then nothing is added).
  bool AddScore(double& maximum, double& obtained) override;

  // Claims the exercises that overlap the question's rectangle; unclaims its own that no longer do.
  void AssignExercises();
};
