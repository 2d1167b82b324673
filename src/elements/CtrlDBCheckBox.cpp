/*
 * Draws a check box or, when FGroup is not 0, a radio button with its caption, and scores it.
 * FChecked is the reader's answer, while FCheckState is the frame of the picture being shown; they
 * part only between press and release, and SetChecked brings them together. UpdateLayout measures
 * the caption and sets the size that Paint relies on for centring. Boxes of a group find one
 * another by searching the element list, in Toggle and in Evaluate.
 */
#include "elements/CtrlDBCheckBox.h"

#include "common/ListObject.h"
#include "common/TextFont.h"
#include "page/CtrlCommon.h"
#include "page/MainStyleList.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

using namespace Gdiplus;

TCtrlDBCheckBox::TCtrlDBCheckBox() : TCtrlDBTestObj(13) {}

QString TCtrlDBCheckBox::GetClassName() const { return QStringLiteral("TCtrlDBCheckBox"); }

void TCtrlDBCheckBox::SetCaption(const QString& caption) {
  if (caption == FCaption) return;
  FCaption = caption;
  // The caption decides the width, so a new one calls for a new layout; an equal one is ignored
  // above.
  SetChanged(true);
}

void TCtrlDBCheckBox::SetChecked(bool value) {
  FChecked = value;
  FCheckState = value ? 1 : 0;
}

void TCtrlDBCheckBox::WriteProperties(TProjectStream* writer) {
  TCtrlDBTestObj::WriteProperties(writer);
  writer->WriteString(u"Caption", FCaption);
  writer->WriteString(u"ImageName", FImageName);
  writer->WriteInteger(u"Group", FGroup);
  writer->WriteBool(u"ThreeStates", FThreeStates);
  writer->WriteBool(u"Transparent", FTransparent);
  writer->WriteBool(u"Correct", FCorrect);
  writer->WriteBool(u"AntiAlias", FAntiAlias);
}

void TCtrlDBCheckBox::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Caption") SetCaption(DecodeTextValue(value));
  else if (key == u"ImageName") FImageName = DecodeTextValue(value);
  else if (key == u"Group") FGroup = ParseIntValue(value);
  else if (key == u"ThreeStates") FThreeStates = ParseBoolValue(value);
  else if (key == u"Transparent") FTransparent = ParseBoolValue(value);
  else if (key == u"Correct") FCorrect = ParseBoolValue(value);
  else if (key == u"AntiAlias") FAntiAlias = ParseBoolValue(value);
  else TCtrlDBTestObj::ReadProperty(key, value);
}

// The pictures are shared and may be null, so callers test the result.
Image* TCtrlDBCheckBox::Picture() const { return FGroup != 0 ? GrpRadioBtnImage : GrpCheckBoxImage; }

bool TCtrlDBCheckBox::Attach(TComponent* owner, TWinControl* host) {
  // The solution while it is to be shown; a box that showed it starts unchecked again. Otherwise the
  // reader's check stays: an exam's question is attached again each time it is shown.
  if (IsEditMode() || FReadOnly) {
    SetChecked(FCorrect);
    FShowedSolution = true;
  } else if (FShowedSolution) {
    SetChecked(false);
    FShowedSolution = false;
  }
  return TCtrlDBTestObj::Attach(owner, host);
}

void TCtrlDBCheckBox::UpdateLayout(Graphics* g) {
  RectF box;
  if (g != nullptr) {
    g->MeasureString(FCaption, -1, FFont->GetFont(), PointF(0, 0), nullptr, &box);
  } else {
    // Measuring needs a Graphics, so without one a bitmap of a single pixel stands in.
    Bitmap scratch(1, 1, PixelFormat32bppARGB);
    Graphics measure(&scratch);
    measure.MeasureString(FCaption, -1, FFont->GetFont(), PointF(0, 0), nullptr, &box);
  }
  // A stored font size may be anything: the measured text is held within the pixel range.
  const auto pixels = [](float v) {
    // Rounds to the nearest pixel: 41.4 gives 41 and 41.6 gives 42. A negative or undefined size
    // fails the comparison and gives 0.
    const double r = double(v) + 0.5;
    return r > 0 ? (r < double(INT32_MAX) ? int(r) : INT32_MAX) : 0;
  };
  FTextWidth = pixels(box.Width);
  FTextHeight = pixels(box.Height);
  Image* picture = Picture();
  // The picture holds four frames side by side, so one 64 wide has frames of 16. With a caption of
  // 41 the box becomes 16 + 41 + 8 = 65 wide.
  const int frameWidth = picture != nullptr ? static_cast<int>(picture->GetWidth()) / 4 : 0;
  const int pictureHeight = picture != nullptr ? static_cast<int>(picture->GetHeight()) : 0;
  SetWidth(ClampToInt(int64_t(frameWidth) + FTextWidth + 8));
  SetHeight(std::max(pictureHeight, FTextHeight));
  TCtrlDBTestObj::UpdateLayout(g);
}

// A size given from outside is ignored, since it follows from the picture and the caption.
void TCtrlDBCheckBox::Resize(int, int) {}

void TCtrlDBCheckBox::Paint(Graphics* g, int originX, int originY, uint16_t) {
  Image* picture = Picture();
  int frameWidth = 0;
  if (picture != nullptr) {
    frameWidth = static_cast<int>(picture->GetWidth()) / 4;
    const int h = static_cast<int>(picture->GetHeight());
    // Edit mode shows the right answer straight from FCorrect, so a change of it is seen without a
    // new Attach. The index picks the frame: 1 starts at x = 16 when frames are 16 wide.
    const int index = IsEditMode() ? (FCorrect ? 1 : 0) : FCheckState;
    g->DrawImage(picture, Gdiplus::Rect(PaintLeft(originX), ClampToInt(int64_t(FTop) - originY + (int64_t(FHeight) - h) / 2),
                                        frameWidth, h),
                 frameWidth * index, 0, frameWidth, h, UnitPixel);
  }
  const TextRenderingHint hint = g->GetTextRenderingHint();
  if (FAntiAlias) g->SetTextRenderingHint(TextRenderingHintAntiAlias);
  // The gap of 8 after the frame is the one counted in UpdateLayout; the two must change together.
  // The text is centred in the height on its own, apart from the picture.
  g->DrawString(FCaption, -1, FFont->GetFont(),
                PointF(float(int64_t(FLeft) - originX + frameWidth + 8),
                       float(int64_t(FTop) - originY + (int64_t(FHeight) - FTextHeight) / 2)),
                FFont->GetBrush());
  if (FAntiAlias) g->SetTextRenderingHint(hint);
}

bool TCtrlDBCheckBox::MouseDown(int, int) {
  if (FReadOnly) return false;
  // Shows the held frame only; FChecked waits for the release.
  FCheckState = 2;
  return true;
}

bool TCtrlDBCheckBox::MouseUp(int x, int y) {
  if (FReadOnly) return false;
  if (ContainsPoint(x, y)) Toggle();
  // Needed for a release outside, where nothing was toggled and the held frame must still go.
  FCheckState = FChecked ? 1 : 0;
  return true;
}

void TCtrlDBCheckBox::Toggle() {
  // Checking a box in a group first unchecks the others of the same class and group. This box is
  // unchecked already, so being in the loop does not harm it. A second click on a checked box
  // unchecks it and leaves the group without an answer.
  if (FGroup != 0 && !FChecked && List() != nullptr) {
    const QString myClass = GetClassName();
    for (int i = 0; i < List()->Count(); ++i) {
      auto* box = dynamic_cast<TCtrlDBCheckBox*>(List()->GetItem(i));
      if (box != nullptr && box->GetClassName() == myClass && box->FGroup == FGroup) box->SetChecked(false);
    }
  }
  SetChecked(!FChecked);
}

bool TCtrlDBCheckBox::Evaluate(double& maximum, double& obtained) {
  // A box on its own is judged either way, so one left unchecked earns its points when it should
  // be unchecked. With FSuccessVal 1 and FFailedVal 0.5 a wrong state gives -0.5 of 1.
  if (FGroup == 0) {
    maximum += FSuccessVal;
    if (FChecked == FCorrect) obtained += FSuccessVal;
    else obtained -= FFailedVal;
    return true;
  }
  // The correct box speaks for its group; the others add nothing, so the question is not counted
  // once per box.
  if (!FCorrect) return true;
  maximum += FSuccessVal;
  bool answered = false;
  // Looks for any checked box in the group; without a list the group counts as unanswered. With
  // FSuccessVal 2 and FFailedVal 1, the right box gives 2 of 2, another one -1 of 2 and none 0 of
  // 2.
  for (int i = List() != nullptr ? List()->Count() - 1 : -1; i >= 0 && !answered; --i) {
    auto* box = dynamic_cast<TCtrlDBCheckBox*>(List()->GetItem(i));
    answered = box != nullptr && box->FGroup == FGroup && box->FChecked;
  }
  if (!answered) return true;
  if (FChecked) obtained += FSuccessVal;
  else obtained -= FFailedVal;
  return true;
}

// Only the text before the first "]" counts, in any letter case: "Si]" checks the box. Other
// words, or a text without the bracket, uncheck it.
void TCtrlDBCheckBox::SetAnswer(const QString& text) {
  const qsizetype end = text.indexOf(u']');
  const QString head = end >= 0 ? text.left(end) : QString();
  SetChecked(AnsiLowerCase(head) == u"si");
}

void TCtrlDBCheckBox::ClearAnswer() { SetChecked(false); }
