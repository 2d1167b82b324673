// The exercises with an embedded class-library control, which shows itself over the page at the element's
// zoomed bounds and takes the reader's keys: the drop-down choice TCtrlDBComboBox (type 14), the typed answer
// TCtrlDBEdit (type 12), checked against a list of accepted values, and the free-text answer TCtrlDBMemo
// (type 35), which is never graded. The answer lives in the control, which exists while the page is shown;
// off screen the element paints a picture of the control instead.
#pragma once

#include "elements/CtrlDBTestObj.h"
#include "platform/rtl/Strings.h"

#include <QString>

class TComboBox;
class TEdit;
class TMemo;

// The stored form of an accepted-values list: every character from 1 to 31 and every "&" becomes "&" and
// two upper-case hexadecimal digits of its code (CR LF is &0D&0A, "&" is &26).
QString EncodeValueLines(const QString& text);
// The reverse: an "&" with two more characters becomes the character of their hexadecimal value (any
// other character counts 0); an "&" near the end and everything else stays as it is.
QString DecodeValueLines(const QString& text);

class TCtrlDBComboBox : public TCtrlDBTestObj {
 public:
  TCtrlDBComboBox();
  ~TCtrlDBComboBox() override;

  QString GetClassName() const override;
  // "OptIndex", then the options as a string-list block named "Options".
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // Any "TStringsObject" block, whatever its name, replaces the options.
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  // The reader's choice stays with the element when the drop-down goes (an exam's question that is not
  // shown) and is chosen again when it comes back.
  void Detach() override;
  // A drop-down list the reader cannot type into; the element owns it.
  std::unique_ptr<TWinControl> CreateControl(TComponent* owner) override;
  void AfterAttach() override;
  bool Evaluate(double& maximum, double& obtained) override;
  void AnswerHook() override;
  // The integer before the first "]" chooses that item; anything else keeps the choice, and an index
  // outside the items chooses none.
  void SetAnswer(const QString& text) override;
  // Chooses item 0, the empty entry.
  void ClearAnswer() override;

  TStrings& GetOptions() { return FOptions; }
  void SetOptions(const TStrings& options) { FOptions.Assign(options); }
  // The index of the right option in the drop-down, whose item 0 is always empty.
  int GetOptIndex() const { return FOptIndex; }
  void SetOptIndex(int index) { FOptIndex = index; }
  TComboBox* GetComboBox() const;

 private:
  void FillItems();

  TStringList FOptions;
  int32_t FOptIndex = 1;
  // The reader's choice while no drop-down exists (0 none).
  int32_t FChosen = 0;
};

class TCtrlDBEdit : public TCtrlDBTestObj {
 public:
  TCtrlDBEdit();
  ~TCtrlDBEdit() override;

  QString GetClassName() const override;
  // "Value" (the accepted values, encoded), "Error", "Type", "CaseMode", "Tildes".
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The reader's text stays with the element when the edit goes and is put back when it comes back.
  void Detach() override;
  // Type 1 and 2 answers must be numbers: a line per bad answer goes to the errors.
  bool ValidateInput(TStrings* errors) override;
  std::unique_ptr<TWinControl> CreateControl(TComponent* owner) override;
  void AfterAttach() override;
  bool Evaluate(double& maximum, double& obtained) override;
  void AnswerHook() override;
  void SetAnswer(const QString& text) override;
  void ClearAnswer() override;

  TStrings& GetValues() { return FValues; }
  void SetValues(const TStrings& values) { FValues.Assign(values); }
  const QString& GetError() const { return FError; }
  void SetError(const QString& error) { FError = error; }
  // 0 text, 1 whole number, 2 real number; any other type accepts nothing.
  int GetType() const { return FType; }
  void SetType(int type) { FType = type; }
  bool GetCaseMode() const { return FCaseMode; }
  void SetCaseMode(bool value) { FCaseMode = value; }
  bool GetTildes() const { return FTildes; }
  void SetTildes(bool value) { FTildes = value; }
  TEdit* GetEdit() const;

  // Whether the answer (already trimmed) matches the accepted value.
  bool Matches(const QString& value, QString& answer) const;
  // The reader's text: the edit's while it exists, else the one kept from it.
  QString AnswerText() const;

 private:
  QString FAnswer;
  TStringList FValues;
  QString FError = QStringLiteral("0");
  int32_t FType = 0;
  bool FCaseMode = false;
  bool FTildes = true;
};

class TCtrlDBMemo : public TCtrlDBTestObj {
 public:
  TCtrlDBMemo();

  QString GetClassName() const override;
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The reader's text stays with the element when the memo goes and is put back when it comes back.
  void Detach() override;
  std::unique_ptr<TWinControl> CreateControl(TComponent* owner) override;
  void AfterAttach() override;
  // Its points count as possible, never as earned.
  bool Evaluate(double& maximum, double& obtained) override;
  void AnswerHook() override;
  void SetAnswer(const QString& text) override;
  void ClearAnswer() override;

  const QString& GetValue() const { return FValue; }
  // Also the memo's text when the memo exists.
  void SetValue(const QString& value);
  TMemo* GetMemo() const;

 private:
  QString FValue;
  QString FAnswer;
};
