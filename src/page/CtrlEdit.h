// The drawn single-line edit and its text model.
//
// TEditMask reads an edit mask in the class library's masked-edit syntax, "body;saveLiterals;blank":
//   body      input positions L A C 0 (required: letter, letter or digit, any character, digit) and
//             l a c 9 # (optional; # also takes a sign), the separators ':' and '/' (literals), any other
//             character as a literal, '\' making the next character a literal, and the directives
//             '!' (optional positions show as leading blanks, the value is right-aligned), '>' '<' "<>"
//             (letter case; kept in the mask, not applied: typed characters are not checked).
//   save      "0": the value leaves the literals out; anything else, or no field, keeps them.
//   blank     the character that stands for an empty position; '_' when the field is missing.
// Text offsets count positions only (directives take no place in the text).
//
// TEditState is the text, caret, selection and length limit of an edit with the key and typing rules of
// the program's input fields. It neither paints nor calls back: the control around it does.
#pragma once

#include "page/CtrlObject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Gdiplus {
class StringFormat;
}
class TTextFont;

class TEditMask {
 public:
  TEditMask() = default;
  explicit TEditMask(const QString& mask);

  const QString& MaskText() const { return FMaskText; }
  bool IsEmpty() const { return FMaskText.isEmpty(); }
  bool SaveLiterals() const { return FSaveLiterals; }
  QChar Blank() const { return FBlank; }
  // The '!' directive: values are right-aligned and their empty positions lead.
  bool Reversed() const { return FReversed; }
  // Number of text positions (literals and inputs).
  int Length() const { return int(FPositions.size()); }
  // Whether the position at a text offset is a literal; false outside the mask.
  bool IsLiteral(int offset) const;
  // Whether the position at a text offset takes input; false outside the mask.
  bool IsInput(int offset) const;

  // Places a raw value (no literals) into the input positions, the literals between them, and the blank
  // where the value runs out; right-aligned under '!'. Characters beyond the positions are dropped.
  QString Format(const QString& value, QChar blank) const;
  // Completes a text that may lack some literals: a text character equal to the literal of a literal
  // position is taken as that literal, otherwise the literal is inserted; input positions that the text
  // skips (it reaches the next literal early, or ends) get the blank. Under '!' the text is matched from
  // its end.
  QString Pad(const QString& text, QChar blank) const;
  // The value of a masked text: literals removed, the padding blanks on the empty side removed, other
  // blanks turned into spaces, and when the mask saves literals, formatted again with spaces as blanks.
  QString ValueOf(const QString& text) const;

 private:
  enum class TKind : uint8_t { Literal, Required, Optional };
  bool EndsSection(int offset, QChar c, int step) const;
  struct TPosition {
    TKind Kind;
    QChar Literal;
  };
  QString FMaskText;
  std::vector<TPosition> FPositions;
  bool FSaveLiterals = true;
  bool FReversed = false;
  QChar FBlank = QChar(u'_');
};

// Virtual-key codes the edit handles.
enum : uint16_t {
  vkEditBack = 8,
  vkEditEnd = 35,
  vkEditHome = 36,
  vkEditLeft = 37,
  vkEditRight = 39,
  vkEditDelete = 46,
};

class TEditState {
 public:
  // The text through the mask, cut to MaxLength, all of it selected.
  void SetText(const QString& text);
  // The value: the text, or its value through the mask.
  QString GetText() const;
  // Takes the mask and its save-literals flag and blank, then sets the current value again through it.
  void SetEditMask(const QString& mask);
  // A negative limit becomes 0 (none). The text is not cut; the selection is clamped.
  void SetMaxLength(int value);
  void SetSelStart(int value);
  void SetSelLength(int value);

  // Backspace, Delete, Home, End, Left and Right; a handled key is set to 0 and the result is true.
  bool KeyDown(uint16_t& key);
  // A typed character (32 and up); set to 0 when handled, then the result is true.
  bool KeyPress(char16_t& ch);
  // Puts the caret before character index (a mouse click), collapsing the selection.
  void PlaceCaret(int index);

  // The first editable offset from p on (literals skipped), at most the length.
  int NextEditable(int p) const;
  // The last editable offset from p down; the next editable one from 0 when none lies below.
  int PrevEditable(int p) const;

  bool HasMask() const { return !FMask.IsEmpty(); }
  const TEditMask& Mask() const { return FMask; }
  const QString& EditMask() const { return FMask.MaskText(); }
  const QString& Text() const { return FText; }
  int Length() const { return FLength; }
  int MaxLength() const { return FMaxLength; }
  int SelStart() const { return FSelStart; }
  int SelLength() const { return FSelLength; }
  bool SaveLiterals() const { return FMask.SaveLiterals(); }
  QChar Blank() const { return FMask.Blank(); }

 private:
  void ClampSelection();

  QString FText;
  int FLength = 0;
  TEditMask FMask;
  int FMaxLength = 0;
  int FSelStart = 0;
  int FSelLength = 0;
};

// The drawn edit. It stores no keys of its own; the selection is kept but not drawn.
class TCtrlEdit : public TCtrlObject {
 public:
  TCtrlEdit();
  ~TCtrlEdit() override;

  QString GetClassName() const override;
  // Background, text from the left and, while focused, the caret.
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The height follows the font: one line and the border.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  bool MouseMove(int x, int y) override;
  // Puts the caret before the character under the point.
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  void KeyDown(WORD& key) override;
  void KeyPress(QChar& key) override;
  void DoEnter() override;
  void DoExit() override;

  // The value: the text, or its value through the mask.
  virtual QString GetText() const;
  // Sets the value through the mask, cut to MaxLength, all selected; OnChange is not called.
  virtual void SetText(const QString& text);

  void SetEditMask(const QString& mask);
  void SetFont(const TTextFont* font);
  void SetMaxLength(int value);
  void SetSelStart(int value);
  void SetSelLength(int value);
  bool HasMask() const { return FState.HasMask(); }
  void SetOnChange(std::function<void(TCtrlEdit* edit)> event) { FOnChange = std::move(event); }

  const QString& EditMask() const { return FState.EditMask(); }
  // The text as shown, literals and blanks included.
  const QString& EditText() const { return FState.Text(); }
  int MaxLength() const { return FState.MaxLength(); }
  int SelStart() const { return FState.SelStart(); }
  int SelLength() const { return FState.SelLength(); }
  bool Focused() const { return FFocused; }
  int LineHeight() const { return FLineHeight; }
  TTextFont* Font() const { return FFont.get(); }

 private:
  void Changed();

  std::unique_ptr<Gdiplus::StringFormat> FFormat;
  TEditState FState;
  int32_t FLineHeight = 0;
  bool FFocused = false;
  std::unique_ptr<TTextFont> FFont;
  std::function<void(TCtrlEdit*)> FOnChange;
};
