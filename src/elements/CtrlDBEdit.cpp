/*
 * Creates, fills, grades and releases the input controls behind three kinds of exercise.
 * AfterAttach gives a control its colour, font and content, and Detach copies the reader's answer
 * into the element before the base destroys the control. From then on FChosen or FAnswer stands in
 * for it, which lets Evaluate and SetAnswer work with or without a control. In edit mode or
 * read-only the drop-down and the edit hold the solution, so Detach must not take their content
 * for an answer.
 */
#include "elements/CtrlDBEdit.h"

#include "common/ListObject.h"
#include "common/TextFont.h"
#include "common/Utils.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Collate.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/StdCtrls.h"

#include <algorithm>
#include <cstdint>

using namespace Gdiplus;

namespace {

// The class-library font of the exercise's font.
TFont VclFont(const TTextFont& font) {
  TFont result;
  font.AssignToFont(&result);
  return result;
}

}  // namespace

// Escaping "&" along with the control characters keeps the coding reversible: a typed "&0A" is
// stored as "&260A" and cannot come back as a line feed.
QString EncodeValueLines(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    const char16_t code = c.unicode();
    // Character 0 is not escaped. The escaped codes end at 38 ("&"), so two hexadecimal digits are
    // enough: 10 gives "0" and "A".
    if ((code >= 1 && code <= 31) || c == u'&') {
      out += u'&';
      out += HexDigitChar(code >> 4);
      out += HexDigitChar(code & 0xF);
    } else {
      out += c;
    }
  }
  return out;
}

QString DecodeValueLines(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // Two characters must follow the "&". In "A&26" the test is 3 < 4 and the result is "A&", from
    // 16 * 2 + 6 = 38; in "A&2" it is 3 < 3, so the text stays as it is.
    if (text[i] == u'&' && i + 2 < text.size()) {
      out += QChar(char16_t(16 * HexCharValue(text[i + 1]) + HexCharValue(text[i + 2])));
      // Steps over both digits, so a decoded "&" is not read again as the start of another code:
      // "&260A" gives "&0A".
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// ---- Drop-down choice ---------------------------------------------------------------------------------

TCtrlDBComboBox::TCtrlDBComboBox() : TCtrlDBTestObj(14) {
  SetBrdSize(0);
  SetBackground(clWindow);
  SetWidth(60);
  SetHeight(24);
}

TCtrlDBComboBox::~TCtrlDBComboBox() = default;

QString TCtrlDBComboBox::GetClassName() const { return QStringLiteral("TCtrlDBComboBox"); }

// Null when there is no control or it is of another class, so callers test the result before using
// it.
TComboBox* TCtrlDBComboBox::GetComboBox() const { return dynamic_cast<TComboBox*>(GetControl()); }

void TCtrlDBComboBox::WriteProperties(TProjectStream* writer) {
  TCtrlDBTestObj::WriteProperties(writer);
  writer->WriteInteger(u"OptIndex", FOptIndex);
  writer->WriteStrings(QStringLiteral("Options"), &FOptions);
}

void TCtrlDBComboBox::ReadProperty(const QString& key, const QString& value) {
  if (key == u"OptIndex") FOptIndex = ParseIntValue(value);
  else TCtrlDBTestObj::ReadProperty(key, value);
}

void TCtrlDBComboBox::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (className == u"TStringsObject") ReadStringsObject(stream, &FOptions);
  else TCtrlDBTestObj::ReadChild(stream, className, name);
}

std::unique_ptr<TWinControl> TCtrlDBComboBox::CreateControl(TComponent*) {
  auto combo = std::make_unique<TComboBox>(nullptr);  // owned by the element
  combo->SetStyle(TComboBoxStyle::csDropDownList);
  return combo;
}

// AfterAttach runs whatever the base returned, so it must bear being repeated on a drop-down that
// is already filled. FillItems takes care of that by keeping the reader's list and choice.
bool TCtrlDBComboBox::Attach(TComponent* owner, TWinControl* host) {
  const bool attached = TCtrlDBTestObj::Attach(owner, host);
  AfterAttach();
  return attached;
}

void TCtrlDBComboBox::Detach() {
  // Read before the base call, which destroys the control. An ItemIndex of -1, nothing chosen, is
  // kept as 0. A shown solution is left out, or it would later be graded as the reader's choice.
  if (TComboBox* combo = GetComboBox(); combo != nullptr && !IsEditMode() && !FReadOnly)
    FChosen = std::max(0, combo->ItemIndex());
  TCtrlDBTestObj::Detach();
}

void TCtrlDBComboBox::AfterAttach() {
  TCtrlDBTestObj::AfterAttach();
  TComboBox* combo = GetComboBox();
  if (combo == nullptr) return;
  combo->SetColor(FBackground);
  combo->SetFont(VclFont(*FFont));
  FillItems();
  UpdateControlBounds();
}

// Fills the list and then picks the item to show: the solution in edit mode or read-only,
// otherwise the kept choice. The items must be in place before an index is set.
void TCtrlDBComboBox::FillItems() {
  TComboBox* combo = GetComboBox();
  if (combo == nullptr) return;
  const bool solution = IsEditMode() || FReadOnly;
  // Edit mode rebuilds the list each time, so changed options appear. For a reader it is filled
  // once, because clearing it again would lose the current choice.
  if (IsEditMode() || combo->Items().Count() == 0) {
    if (!solution) combo->SetEnabled(true);
    combo->Items().Clear();
    // The empty entry shifts the options by one: the first option is item 1, which is how
    // FOptIndex, FChosen and the stored answers count.
    combo->Items().Add(QString());
    combo->Items().AddStrings(FOptions);
  }
  if (solution) {
    combo->SetItemIndex(FOptIndex);
    combo->SetEnabled(false);
  } else if (FChosen > 0 && combo->ItemIndex() <= 0) {
    combo->SetItemIndex(FChosen < combo->Items().Count() ? FChosen : 0);
  }
}

void TCtrlDBComboBox::PaintOffscreen(Graphics* g, int originX, int originY, uint16_t) {
  // The text comes from the live control, so nothing is drawn here without one.
  if (TComboBox* combo = GetComboBox()) PaintControlPicture(g, originX, originY, combo->Text(), false);
}

bool TCtrlDBComboBox::Evaluate(double& maximum, double& obtained) {
  // Without the drop-down (an exam's question not shown) the choice kept from it counts.
  TComboBox* combo = GetComboBox();
  const int chosen = combo != nullptr ? combo->ItemIndex() : FChosen;
  // Both 0 and -1 mean unanswered, which costs nothing but still raises the maximum. With
  // FSuccessVal 2, FFailedVal 1 and FOptIndex 3, item 3 earns 2, item 1 loses 1 and item 0 changes
  // nothing; the maximum grows by 2 in each case.
  if (chosen > 0) {
    if (chosen == FOptIndex) obtained += FSuccessVal;
    else obtained -= FFailedVal;
  }
  maximum += FSuccessVal;
  return true;
}

void TCtrlDBComboBox::AnswerHook() {}

void TCtrlDBComboBox::SetAnswer(const QString& text) {
  const qsizetype end = text.indexOf(u']');
  int index = 0;
  // For "2]x" the number read is 2. Without a "]" there is nothing to convert, so the method
  // returns and the earlier choice stands.
  if (!TryStrToInt(end >= 0 ? text.left(end) : QString(), index)) return;
  if (TComboBox* combo = GetComboBox()) {
    combo->SetItemIndex(index);
    // Read back from the control, so FChosen holds what the drop-down accepted and not merely what
    // was asked for.
    FChosen = std::max(0, combo->ItemIndex());
  } else {
    // Item 0 is the empty entry, then the options.
    FChosen = index > 0 && index <= FOptions.Count() ? index : 0;
  }
}

void TCtrlDBComboBox::ClearAnswer() {
  // The kept choice must go too, or the next FillItems would see item 0 selected and restore it.
  FChosen = 0;
  if (TComboBox* combo = GetComboBox()) combo->SetItemIndex(0);
}

// ---- Typed answer ------------------------------------------------------------------------------------

TCtrlDBEdit::TCtrlDBEdit() : TCtrlDBTestObj(12) {
  SetBackground(clWindow);
  SetBrdSize(0);
  SetWidth(96);
  SetHeight(25);
}

TCtrlDBEdit::~TCtrlDBEdit() = default;

QString TCtrlDBEdit::GetClassName() const { return QStringLiteral("TCtrlDBEdit"); }

TEdit* TCtrlDBEdit::GetEdit() const { return dynamic_cast<TEdit*>(GetControl()); }

void TCtrlDBEdit::WriteProperties(TProjectStream* writer) {
  TCtrlDBTestObj::WriteProperties(writer);
  // The list is joined into one text whose line breaks are then escaped, so several accepted
  // values fit in a single property. ReadProperty undoes the two steps in reverse order.
  writer->WriteString(u"Value", EncodeValueLines(FValues.Text()));
  writer->WriteString(u"Error", FError);
  writer->WriteInteger(u"Type", FType);
  writer->WriteBool(u"CaseMode", FCaseMode);
  writer->WriteBool(u"Tildes", FTildes);
}

void TCtrlDBEdit::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Value") FValues.SetText(DecodeValueLines(value));
  else if (key == u"Error") FError = DecodeTextValue(value);
  else if (key == u"Type") FType = ParseIntValue(value);
  else if (key == u"CaseMode") FCaseMode = ParseBoolValue(value);
  else if (key == u"Tildes") FTildes = ParseBoolValue(value);
  else TCtrlDBTestObj::ReadProperty(key, value);
}

std::unique_ptr<TWinControl> TCtrlDBEdit::CreateControl(TComponent*) {
  return std::make_unique<TEdit>(nullptr);  // owned by the element
}

void TCtrlDBEdit::AfterAttach() {
  TCtrlDBTestObj::AfterAttach();
  TEdit* edit = GetEdit();
  if (edit == nullptr) return;
  const bool solution = IsEditMode() || FReadOnly;
  edit->SetColor(FBackground);
  edit->SetReadOnly(solution);
  edit->SetFont(VclFont(*FFont));
  // The first accepted value serves as the solution to show. A reader's kept text goes back only
  // into an empty edit, so a repeated call does not overwrite what is being typed.
  if (solution && FValues.Count() > 0) edit->SetText(FValues.Get(0));
  else if (!solution && !FAnswer.isEmpty() && edit->Text().isEmpty()) edit->SetText(FAnswer);
  UpdateControlBounds();
}

void TCtrlDBEdit::Detach() {
  // The text has to be saved before the base call releases the edit. A solution on show is not
  // saved as an answer.
  if (TEdit* edit = GetEdit(); edit != nullptr && !IsEditMode() && !FReadOnly) FAnswer = edit->Text();
  TCtrlDBTestObj::Detach();
}

QString TCtrlDBEdit::AnswerText() const {
  // An existing edit decides even when it is empty; FAnswer is not used as a substitute for blank
  // text.
  if (TEdit* edit = GetEdit()) return edit->Text();
  return FAnswer;
}

// Tries the conversion that grading will need and reports failure, without changing the answer or
// the score. Types other than 1 and 2 pass unchecked.
bool TCtrlDBEdit::ValidateInput(TStrings* errors) {
  TEdit* edit = GetEdit();
  if (edit == nullptr) return TCtrlDBTestObj::ValidateInput(errors);
  const QString text = Trim(edit->Text());
  const auto refuse = [&](const char16_t* what) {
    // The error list is optional: with null the answer is still refused, but no line is written.
    if (errors != nullptr) errors->Add(u'"' + text + u'"' + QString::fromUtf16(what) + u'\n');
    return false;
  };
  try {
    // The converted number is thrown away; only whether the conversion raises EConvertError
    // matters.
    if (FType == 1) StrToIntHexOrDec(text);
    else if (FType == 2) StrToFloatLoose(text);
  } catch (const EConvertError&) {
    return refuse(FType == 1 ? u" no es un número entero válido" : u" no es un número real válido");
  }
  return true;
}

// Compares one accepted value with the answer under the rules of FType. The answer is passed by
// reference and may be changed by the folding, so callers hand over a working copy.
bool TCtrlDBEdit::Matches(const QString& value, QString& answer) const {
  try {
    switch (FType) {
      case 1: {
        // In 64 bits: the difference of two far-apart 32-bit values does not fit in 32.
        const int64_t v = StrToIntHexOrDec(value);
        const int64_t e = StrToIntHexOrDec(FError);
        const int64_t a = StrToIntHexOrDec(answer);
        const int64_t d = v - a;
        // The margin is inclusive on both sides. With value 10 and FError "2", the answer 12 gives
        // d = -2 and is accepted, while 13 gives -3 and is not.
        return (d < 0 ? -d : d) <= e;
      }
      case 2: {
        const double v = StrToFloatLoose(value);
        const double e = StrToFloatLoose(FError);
        const double a = StrToFloatLoose(answer);
        return std::fabs(v - a) <= e;
      }
      case 0: {
        QString expected = value;
        // Both sides are folded, as folding one alone would make equal words differ. The expected
        // text is a copy, so the list of accepted values stays intact.
        if (!FTildes) {
          FoldAccents(answer);
          FoldAccents(expected);
        }
        return FCaseMode ? AnsiCompareStr(answer, expected) == 0 : AnsiCompareText(answer, expected) == 0;
      }
      default: return false;
    }
  } catch (const EConvertError&) {
    // A value, margin or answer that is not a number counts as no match, so one bad entry does not
    // stop the remaining values from being tried.
    return false;
  }
}

bool TCtrlDBEdit::Evaluate(double& maximum, double& obtained) {
  // Without the edit (an exam's question not shown) the text kept from it counts.
  QString answer = Trim(AnswerText());
  if (!answer.isEmpty()) {
    bool matched = false;
    // Stops at the first match, so an answer that fits several accepted values earns its points
    // once.
    for (int i = 0; i < FValues.Count() && !matched; ++i) matched = Matches(FValues.Get(i), answer);
    if (matched) obtained += FSuccessVal;
    else obtained -= FFailedVal;
  }
  maximum += FSuccessVal;
  return true;
}

void TCtrlDBEdit::AnswerHook() {}

void TCtrlDBEdit::SetAnswer(const QString& text) {
  // Stored in the element as well as the edit, so an answer set while no edit exists appears at
  // the next AfterAttach. The whole text is taken, with no cut at "]".
  FAnswer = text;
  if (TEdit* edit = GetEdit()) edit->SetText(text);
}

void TCtrlDBEdit::ClearAnswer() {
  // If the kept text stayed, AfterAttach would put it back into the emptied edit.
  FAnswer.clear();
  if (TEdit* edit = GetEdit()) edit->SetText(QString());
}

void TCtrlDBEdit::PaintOffscreen(Graphics* g, int originX, int originY, uint16_t) {
  if (TEdit* edit = GetEdit()) PaintControlPicture(g, originX, originY, edit->Text(), false);
}

// ---- Free text ---------------------------------------------------------------------------------------

TCtrlDBMemo::TCtrlDBMemo() : TCtrlDBTestObj(35) {
  SetBackground(clWindow);
  SetBrdSize(0);
  SetWidth(280);
  SetHeight(88);
}

QString TCtrlDBMemo::GetClassName() const { return QStringLiteral("TCtrlDBMemo"); }

TMemo* TCtrlDBMemo::GetMemo() const { return dynamic_cast<TMemo*>(GetControl()); }

// Leaves FAnswer alone, but text put into a live memo is what a later Detach saves as the answer
// outside edit mode and read-only.
void TCtrlDBMemo::SetValue(const QString& value) {
  if (TMemo* memo = GetMemo()) memo->SetText(value);
  FValue = value;
}

std::unique_ptr<TWinControl> TCtrlDBMemo::CreateControl(TComponent*) {
  return std::make_unique<TMemo>(nullptr);  // owned by the element
}

void TCtrlDBMemo::AfterAttach() {
  TCtrlDBTestObj::AfterAttach();
  TMemo* memo = GetMemo();
  if (memo == nullptr) return;
  memo->SetScrollBars(TScrollStyle::ssVertical);
  memo->SetWordWrap(true);
  memo->SetColor(FBackground);
  memo->SetReadOnly(IsEditMode() || FReadOnly);
  memo->SetFont(VclFont(*FFont));
  // There is no solution to show, so the kept answer returns in every mode, provided the memo is
  // still empty.
  if (!FAnswer.isEmpty() && memo->Text().isEmpty()) memo->SetText(FAnswer);
  UpdateControlBounds();
}

void TCtrlDBMemo::Detach() {
  if (TMemo* memo = GetMemo(); memo != nullptr && !IsEditMode() && !FReadOnly) FAnswer = memo->Text();
  TCtrlDBTestObj::Detach();
}

// The earned total is left unnamed because it is not touched: a question worth 3 points adds 3 to
// the maximum whether the memo is filled or blank.
bool TCtrlDBMemo::Evaluate(double& maximum, double&) {
  maximum += FSuccessVal;
  return true;
}

void TCtrlDBMemo::AnswerHook() {}

void TCtrlDBMemo::SetAnswer(const QString& text) {
  FAnswer = text;
  if (TMemo* memo = GetMemo()) memo->SetText(text);
}

void TCtrlDBMemo::ClearAnswer() {
  // Cleared along with the memo, since AfterAttach refills an empty memo from it.
  FAnswer.clear();
  if (TMemo* memo = GetMemo()) memo->SetText(QString());
}

void TCtrlDBMemo::PaintOffscreen(Graphics* g, int originX, int originY, uint16_t) {
  if (TMemo* memo = GetMemo()) PaintControlPicture(g, originX, originY, memo->Text(), true);
}
