/*
 * Holds the shared behaviour of exercises and the question that groups them. An exercise scores
 * itself through Evaluate unless a question owns it; the question then calls Evaluate for it and
 * scales the result to its own weight. Ownership is a bare pointer in each exercise, set by
 * AssignExercises when a question attaches and cleared when one detaches. Loading reads the
 * property block before the element row.
 */
#include "elements/CtrlDBTestObj.h"

#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "common/SqlUtils.h"
#include "common/TextFont.h"
#include "page/CtrlCommon.h"
#include "page/PageSettings.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cmath>

using namespace Gdiplus;

namespace {

// The rectangle of a control as the question compares it: left, top, left + width, top + height.
TRect ExerciseRect(const TCtrlObject* c) {
  return Bounds(c->Left(), c->Top(), c->Width(), c->Height());
}

// Overlap with a non-empty intersection: rectangles that only touch do not overlap.
bool Overlaps(const TRect& a, const TRect& b) {
  // Spans 0 to 10 and 10 to 20 give 10 < 10, which is false, so neighbours sharing an edge stay
  // apart.
  return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) && std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

}  // namespace

// ---- Exercise base -------------------------------------------------------------------------------------

TCtrlDBTestObj::TCtrlDBTestObj(int elementType)
    : TCtrlDBField(elementType),
      FFont(std::make_unique<TTextFont>(PageSettings().DefFontFace, PageSettings().DefFontsize)) {}

TCtrlDBTestObj::~TCtrlDBTestObj() = default;

// Returning true with nothing added lets a page total go on past an exercise without a score of
// its own.
bool TCtrlDBTestObj::Evaluate(double&, double&) { return true; }

void TCtrlDBTestObj::AnswerHook() {}

void TCtrlDBTestObj::SetAnswer(const QString&) {}

void TCtrlDBTestObj::ClearAnswer() {}

void TCtrlDBTestObj::SetFont(const TTextFont* font) {
  // Null leaves the present font as it is.
  if (font != nullptr) FFont->CopyFrom(font);
}

void TCtrlDBTestObj::WriteProperties(TProjectStream* writer) {
  TCtrlDBField::WriteProperties(writer);
  writer->WriteFloat(u"SuccessVal", FSuccessVal);
  writer->WriteFloat(u"FailedVal", FFailedVal);
  writer->WriteBool(u"ReadOnly", FReadOnly);
  FFont->WriteBlock(writer);
}

void TCtrlDBTestObj::ReadProperty(const QString& key, const QString& value) {
  if (key == u"SuccessVal") FSuccessVal = ParseFloatValue(value);
  else if (key == u"FailedVal") FFailedVal = ParseFloatValue(value);
  else if (key == u"ReadOnly") FReadOnly = ParseBoolValue(value);
  else TCtrlDBField::ReadProperty(key, value);
}

void TCtrlDBTestObj::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TTextFont") FFont->ReadBlock(stream);
  else TCtrlDBField::ReadChild(stream, className, name);
}

// Goes past TCtrlDBField straight to the plain element test.
bool TCtrlDBTestObj::ContainsPoint(int x, int y) const { return TBookElement::ContainsPoint(x, y); }

bool TCtrlDBTestObj::AddScore(double& maximum, double& obtained) {
  // Adding points here as well would count the exercise twice.
  if (FOwnerQuestion != nullptr) return true;  // the question scores it
  return Evaluate(maximum, obtained);
}

void TCtrlDBTestObj::LoadElement(TIBSQL& query) {
  // The property block comes before the element row, but whether its old ANSI text is UTF-8 is an
  // element option: take that first.
  FUtf8Content = (SqlGetInt(query, QStringLiteral("opciones")) & 0x010) != 0;
  LoadContent(query);
  TCtrlDBField::LoadElement(query);
}

void TCtrlDBTestObj::PaintControlPicture(Graphics* g, int originX, int originY, const QString& text, bool measured) {
  TWinControl* control = GetControl();
  if (control == nullptr) return;
  const float x = float(int64_t(FLeft) - originX);
  const float y = float(int64_t(FTop) - originY);
  RectF rect(x, y, float(FWidth), float(FHeight));
  TTextFont font;
  TFont vclFont = control->Font();
  font.AssignFromFont(&vclFont);
  if (measured) {
    RectF box;
    // A layout height of 0 sets no limit, so the text wraps at the element's width and the box
    // returns the height it needs.
    g->MeasureString(text, -1, font.GetFont(), RectF(x, y, float(FWidth), 0), nullptr, &box);
    rect = box;
  }
  SolidBrush back(Color(ColorToArgb(control->Color(), 255)));
  g->FillRectangle(&back, rect);
  g->DrawRectangle(BlackPen, rect);
  if (measured) {
    g->DrawString(text, -1, font.GetFont(), rect, nullptr, font.GetBrush());
    return;
  }
  Region clip;
  g->GetClip(&clip);
  // Intersecting keeps the clip the caller had set; the saved region is put back after the text.
  g->SetClip(rect, CombineModeIntersect);
  g->DrawString(text, -1, font.GetFont(), PointF(x, y + 2), font.GetBrush());
  g->SetClip(&clip);
}

// ---- Question -----------------------------------------------------------------------------------------

TCtrlDBQuestion::TCtrlDBQuestion() : TCtrlDBTestObj(20) {}

QString TCtrlDBQuestion::GetClassName() const { return QStringLiteral("TCtrlDBQuestion"); }

bool TCtrlDBQuestion::Attach(TComponent* owner, TWinControl* host) {
  // A question that fails to attach claims nothing.
  if (!TCtrlDBTestObj::Attach(owner, host)) return false;
  AssignExercises();
  return true;
}

void TCtrlDBQuestion::AssignExercises() {
  TListObject* list = List();
  if (list == nullptr) return;
  const TRect mine = ExerciseRect(this);
  const QString myClass = GetClassName();
  for (int i = 0; i < list->Count(); ++i) {
    auto* exercise = dynamic_cast<TCtrlDBTestObj*>(list->GetItem(i));
    // Questions are exercises by type too, so they are skipped by class name, this one included.
    if (exercise == nullptr || exercise->GetClassName() == myClass) continue;
    // An overlapping exercise is taken even from another question. One that does not overlap is
    // released only if this question held it, so the claims of others stay.
    if (Overlaps(ExerciseRect(exercise), mine)) exercise->SetOwnerQuestion(this);
    else if (exercise->GetOwnerQuestion() == this) exercise->SetOwnerQuestion(nullptr);
  }
}

void TCtrlDBQuestion::Detach() {
  TCtrlDBTestObj::Detach();
  TListObject* list = List();
  if (list == nullptr) return;
  // Another question that is still attached must run AssignExercises again to get its exercises
  // back.
  for (int i = 0; i < list->Count(); ++i)
    if (auto* exercise = dynamic_cast<TCtrlDBTestObj*>(list->GetItem(i))) exercise->SetOwnerQuestion(nullptr);
}

bool TCtrlDBQuestion::HitTest(int, int) const { return false; }

void TCtrlDBQuestion::Paint(Graphics* g, int originX, int originY, uint16_t) {
  if (IsEditMode()) g->DrawRectangle(BlackPen, PaintLeft(originX), PaintTop(originY), FWidth, FHeight);
}

void TCtrlDBQuestion::PaintOffscreen(Graphics*, int, int, uint16_t) {}

bool TCtrlDBQuestion::AddScore(double& maximum, double& obtained) {
  // Separate totals let a failing exercise end the call with the caller's sums untouched.
  double questionMax = 0;
  double questionGot = 0;
  TListObject* list = List();
  for (int i = 0; list != nullptr && i < list->Count(); ++i) {
    auto* exercise = dynamic_cast<TCtrlDBTestObj*>(list->GetItem(i));
    // Evaluate is called directly, because AddScore of an owned exercise returns without adding
    // points.
    if (exercise != nullptr && exercise->GetOwnerQuestion() == this &&
        !exercise->Evaluate(questionMax, questionGot))
      return false;
  }
  // With weight 10 and exercises that earned 3 of 4, obtained grows by 7.5 and maximum by 10. The
  // test avoids dividing by a total of zero; such a question earns nothing but still adds its
  // weight to the maximum.
  if (std::fabs(questionMax) > 0.0001) obtained += questionGot * FSuccessVal / questionMax;
  maximum += FSuccessVal;
  return true;
}
