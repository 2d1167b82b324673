// TCtrlDBCheckBox: a drawn check box with a caption (element type 13). Boxes of Group 0 are independent
// true-or-false items, right when their state equals Correct; boxes that share a non-zero Group on a page
// form a radio group whose one Correct box is the right answer. The box is drawn from the skin's
// four-frame strip ("GrpCheckBox.png" for Group 0, "GrpRadioBtn.png" otherwise: unchecked, checked,
// pressed); without the picture only the caption is drawn. Every show of the page starts unchecked (a
// read-only box shows its solution).
#pragma once

#include "elements/CtrlDBTestObj.h"

class TCtrlDBCheckBox : public TCtrlDBTestObj, public TRadioAnswer {
 public:
  TCtrlDBCheckBox();

  QString GetClassName() const override;
  // "Caption", "ImageName", "Group", "ThreeStates", "Transparent", "Correct", "AntiAlias".
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  // The size follows the picture and the measured caption.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  void Resize(int width, int height) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  bool Evaluate(double& maximum, double& obtained) override;
  // Checks the box for "si" (any letter case) before the first "]".
  void SetAnswer(const QString& text) override;
  void ClearAnswer() override;

  // TRadioAnswer
  int GetRadioGroup() const override { return FGroup; }
  QString GetRadioCaption() const override { return FCaption; }
  void CheckRadio() override { SetChecked(true); }

  QString GetCaption() const { return FCaption; }
  void SetCaption(const QString& caption);
  const QString& GetImageName() const { return FImageName; }
  bool GetCorrect() const { return FCorrect; }
  void SetCorrect(bool value) { FCorrect = value; }
  bool GetChecked() const { return FChecked; }
  // Also the drawn state: 1 checked, 0 unchecked.
  void SetChecked(bool value);
  int GetGroup() const { return FGroup; }
  void SetGroup(int value) { FGroup = value; }
  bool GetAntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool value) { FAntiAlias = value; }
  bool GetThreeStates() const { return FThreeStates; }
  void SetThreeStates(bool value) { FThreeStates = value; }
  bool GetTransparent() const { return FTransparent; }
  void SetTransparent(bool value) { FTransparent = value; }
  // 0 unchecked, 1 checked, 2 pressed (between press and release).
  int GetCheckState() const { return FCheckState; }
  int GetTextWidth() const { return FTextWidth; }
  int GetTextHeight() const { return FTextHeight; }

 private:
  Gdiplus::Image* Picture() const;
  void Toggle();

  QString FImageName;
  QString FCaption = QStringLiteral("Opción");
  bool FThreeStates = true;
  bool FTransparent = true;
  bool FCorrect = false;
  bool FChecked = false;
  bool FAntiAlias = false;
  int32_t FGroup = 1;
  int32_t FCheckState = 0;
  // The solution was shown at the last attach (edit mode or read-only).
  bool FShowedSolution = false;
  int32_t FTextWidth = 0;
  int32_t FTextHeight = 0;
};
