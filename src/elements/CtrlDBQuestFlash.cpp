/*
 * Passes a Flash movie's score on as the exercise's own. Attach looks the movie up through
 * FindMovie, Evaluate asks it, and Detach drops the borrowed pointer.
 */
#include "elements/CtrlDBQuestFlash.h"

#include "common/ListObject.h"
#include "elements/CtrlDBFlash.h"

namespace {
constexpr int kElementTypeQuestFlash = 34;
}

TCtrlDBQuestFlash::TCtrlDBQuestFlash() : TCtrlDBTestObj(kElementTypeQuestFlash) {}

QString TCtrlDBQuestFlash::GetClassName() const { return QStringLiteral("TCtrlDBQuestFlash"); }

void TCtrlDBQuestFlash::Paint(Gdiplus::Graphics*, int, int, uint16_t) {}

void TCtrlDBQuestFlash::PaintOffscreen(Gdiplus::Graphics*, int, int, uint16_t) {}

void TCtrlDBQuestFlash::FindMovie() {
  FMovie = nullptr;
  const TListObject* list = List();
  if (list == nullptr || FLlamaEle == 0) return;
  for (int i = 0; i < list->Count(); ++i) {
    auto* flash = dynamic_cast<TCtrlDBFlash*>(list->GetItem(i));
    if (flash != nullptr && flash->GetElementCode() == FLlamaEle) {
      FMovie = flash;
      return;
    }
  }
  // The whole list had no match; with the code at 0, later searches stop before the loop.
  FLlamaEle = 0;
}

bool TCtrlDBQuestFlash::Attach(TComponent* owner, TWinControl* host) {
  const bool attached = TCtrlDBTestObj::Attach(owner, host);
  // The search runs even when the base attach fails; only the base result is returned.
  FindMovie();
  return attached;
}

void TCtrlDBQuestFlash::Detach() {
  TCtrlDBTestObj::Detach();
  FMovie = nullptr;
}

bool TCtrlDBQuestFlash::Evaluate(double& maximum, double& obtained) {
  if (FMovie == nullptr) return TCtrlDBTestObj::Evaluate(maximum, obtained);
  double score = 0;
  if (!FMovie->GetScore(score)) return false;
  // With SuccessVal 2 and a movie score of 0.5, obtained grows by 1 and maximum by 2.
  obtained += GetSuccessVal() * score;
  maximum += GetSuccessVal();
  return true;
}
