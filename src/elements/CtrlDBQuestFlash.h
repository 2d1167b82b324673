// TCtrlDBQuestFlash (element type 34): an invisible exercise whose score is asked from a Flash movie of the
// same page (the Flash element whose code is LlamaEle): the movie's "Evaluate" answers it. The movie is not
// owned; it is found when the question is attached and forgotten when it is detached.
#pragma once

#include "elements/CtrlDBTestObj.h"

class TCtrlDBFlash;

class TCtrlDBQuestFlash : public TCtrlDBTestObj {
 public:
  TCtrlDBQuestFlash();
  QString GetClassName() const override;

  // The first Flash element of the question's list whose code is LlamaEle; without one LlamaEle becomes 0.
  void FindMovie();
  TCtrlDBFlash* Movie() const { return FMovie; }

  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  // Without a movie as any exercise; with one, SuccessVal × the movie's score (false, and nothing added,
  // when the movie cannot answer).
  bool Evaluate(double& maximum, double& obtained) override;

 private:
  TCtrlDBFlash* FMovie = nullptr;
};
