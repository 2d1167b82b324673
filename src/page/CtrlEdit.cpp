/*
 * Implements a one-line edit field in three layers: TEditMask parses a mask and converts between
 * value and displayed text, TEditState holds text, caret and selection and applies keys, and
 * TCtrlEdit measures, paints and passes input on. SetText runs a value through the mask into the
 * displayed text, keys edit that text in place, and GetText turns it back into a value. Masked
 * text has one character per mask position, so a caret index is also a mask index. Code that
 * changes the text must keep FLength in step with it.
 */
#include "page/CtrlEdit.h"

#include "common/PictureUtils.h"
#include "common/TextFont.h"
#include "platform/gdiplus/Gdiplus.h"

#include <algorithm>

// ---- TEditMask ----

TEditMask::TEditMask(const QString& mask) : FMaskText(mask) {
  // An empty mask keeps the default members. The mask "!99/99;1;_" gives five positions, two
  // inputs, the literal '/' and two inputs, and sets FReversed, FSaveLiterals and the blank '_'.
  if (mask.isEmpty()) return;
  // The body runs to the first ';' that no '\' escapes; the save and blank fields follow.
  qsizetype i = 0;
  const qsizetype n = mask.size();
  while (i < n) {
    const QChar c = mask[i];
    if (c == u';') break;
    if (c == u'\\') {
      // The escaped character becomes a literal even if it is a mask letter or ';'. A '\' at the
      // very end adds no position.
      if (i + 1 < n) FPositions.push_back({TKind::Literal, mask[i + 1]});
      i += 2;
      continue;
    }
    switch (c.unicode()) {
      case u'!':
        FReversed = true;
        break;
      // These are consumed without taking a position, so they do not shift the indexes of the
      // text.
      case u'>':
      case u'<':
        break;
      case u'L': case u'A': case u'C': case u'0':
        FPositions.push_back({TKind::Required, c});
        break;
      case u'l': case u'a': case u'c': case u'9': case u'#':
        FPositions.push_back({TKind::Optional, c});
        break;
      default:
        FPositions.push_back({TKind::Literal, c});
        break;
    }
    ++i;
  }
  // A mask without further fields keeps the default save setting and blank.
  if (i >= n) return;
  ++i;  // the save field
  const qsizetype saveEnd = mask.indexOf(u';', i);
  const QString save = mask.mid(i, saveEnd < 0 ? -1 : saveEnd - i);
  // Anything but a plain "0" saves the literals, an empty field included.
  FSaveLiterals = save != QStringLiteral("0");
  if (saveEnd >= 0 && saveEnd + 1 < n) FBlank = mask[saveEnd + 1];
}

bool TEditMask::IsLiteral(int offset) const {
  return offset >= 0 && offset < Length() && FPositions[size_t(offset)].Kind == TKind::Literal;
}

bool TEditMask::IsInput(int offset) const {
  return offset >= 0 && offset < Length() && FPositions[size_t(offset)].Kind != TKind::Literal;
}

// Expects a value without literals. With the mask 99/99 and blank '_', "123" becomes "12/3_", or
// "_1/23" when reversed, since filling then starts at the right. Characters that find no input are
// dropped: the last ones, or the first ones when reversed.
QString TEditMask::Format(const QString& value, QChar blank) const {
  const int n = Length();
  QString out(n, blank);
  if (!FReversed) {
    qsizetype v = 0;
    for (int p = 0; p < n; ++p) {
      if (FPositions[size_t(p)].Kind == TKind::Literal) out[p] = FPositions[size_t(p)].Literal;
      else if (v < value.size()) out[p] = value[v++];
    }
  } else {
    qsizetype v = value.size() - 1;
    for (int p = n - 1; p >= 0; --p) {
      if (FPositions[size_t(p)].Kind == TKind::Literal) out[p] = FPositions[size_t(p)].Literal;
      else if (v >= 0) out[p] = value[v--];
    }
  }
  return out;
}

bool TEditMask::EndsSection(int offset, QChar c, int step) const {
  // The next literal in the direction of the walk: a text that reaches it early left inputs out.
  for (int p = offset + step; p >= 0 && p < Length(); p += step)
    if (FPositions[size_t(p)].Kind == TKind::Literal) return FPositions[size_t(p)].Literal == c;
  return false;
}

// Unlike Format, this takes text that may already hold the literals. With 99/99 and blank '_',
// "1/23" becomes "1_/23": at the second input the '/' is recognised as the next literal, so the
// input stays blank and the '/' waits for its own position. Format would give "1//23".
QString TEditMask::Pad(const QString& text, QChar blank) const {
  const int n = Length();
  QString out(n, blank);
  if (!FReversed) {
    qsizetype t = 0;
    for (int p = 0; p < n; ++p) {
      const TPosition& pos = FPositions[size_t(p)];
      if (pos.Kind == TKind::Literal) {
        out[p] = pos.Literal;
        // A literal missing from the text is supplied without using up a character: "1223" becomes
        // "12/23".
        if (t < text.size() && text[t] == pos.Literal) ++t;
      } else if (t < text.size() && !EndsSection(p, text[t], +1)) {
        out[p] = text[t++];
      }
    }
  } else {
    qsizetype t = text.size() - 1;
    for (int p = n - 1; p >= 0; --p) {
      const TPosition& pos = FPositions[size_t(p)];
      if (pos.Kind == TKind::Literal) {
        out[p] = pos.Literal;
        if (t >= 0 && text[t] == pos.Literal) --t;
      } else if (t >= 0 && !EndsSection(p, text[t], -1)) {
        out[p] = text[t--];
      }
    }
  }
  return out;
}

QString TEditMask::ValueOf(const QString& text) const {
  QString value = text;
  qsizetype i = 0;
  for (const TPosition& pos : FPositions) {
    if (pos.Kind == TKind::Literal) {
      // Removing a literal moves the rest down, so i already points at the next position and is
      // not advanced.
      if (i < value.size()) value.remove(i, 1);
    } else {
      ++i;
    }
  }
  // Blanks are trimmed at the end that is filled last: the front when reversed, otherwise the
  // back.
  if (FReversed) {
    qsizetype lead = 0;
    while (lead < value.size() && value[lead] == FBlank) ++lead;
    value.remove(0, lead);
  } else {
    qsizetype end = value.size();
    while (end > 0 && value[end - 1] == FBlank) --end;
    value.truncate(end);
  }
  // Blanks left inside mark skipped inputs and become spaces, so later characters keep their
  // places: "1_/23" gives "1 23".
  if (FBlank != u' ') value.replace(FBlank, u' ');
  // Puts the literals back and fills up with spaces to the full mask length: "1 23" gives "1 /23",
  // and "12" gives "12/" and two spaces.
  if (FSaveLiterals) value = Format(value, u' ');
  return value;
}

// ---- TEditState ----

void TEditState::ClampSelection() {
  if (FSelStart < 0) FSelStart = 0;
  // The start is settled before the length, which depends on it. With 5 characters, start 3 and
  // length 4 the length becomes 2; a start of 8 becomes 5 with nothing selected.
  if (FLength < FSelStart) {
    FSelStart = FLength;
    FSelLength = 0;
  }
  if (FSelLength < 0) FSelLength = 0;
  if (FLength < FSelStart + FSelLength) FSelLength = FLength - FSelStart;
}

void TEditState::SetText(const QString& text) {
  if (HasMask()) {
    FText = FMask.SaveLiterals() ? FMask.Pad(text, FMask.Blank()) : FMask.Format(text, FMask.Blank());
    // The mask bounds the text: it can never grow beyond the mask's positions.
    SetMaxLength(int(FText.size()));
  } else {
    FText = text;
  }
  FLength = int(FText.size());
  // A limit of 0 means no limit.
  if (FMaxLength > 0 && FMaxLength < FLength) {
    FText.truncate(FMaxLength);
    FLength = FMaxLength;
  }
  // New text is selected whole with the caret index at 0, so without a mask the next typed
  // character goes in at the front.
  FSelStart = 0;
  FSelLength = FLength;
}

QString TEditState::GetText() const {
  return HasMask() ? FMask.ValueOf(FText) : FText;
}

void TEditState::SetEditMask(const QString& mask) {
  // The value is read through the mask the text was made with, then set through the new one.
  const QString value = GetText();
  FMask = TEditMask(mask);
  SetText(value);
}

// Does not shorten the present text: a lower limit takes effect at the next SetText or typed
// character.
void TEditState::SetMaxLength(int value) {
  if (value < 0) value = 0;
  if (value == FMaxLength) return;
  FMaxLength = value;
  ClampSelection();
}

void TEditState::SetSelStart(int value) {
  if (value == FSelStart) return;
  FSelStart = value;
  ClampSelection();
}

void TEditState::SetSelLength(int value) {
  if (value == FSelLength) return;
  FSelLength = value;
  ClampSelection();
}

// Moves p forward past literals: with 99/99, position 2 gives 3. The result can be FLength, the
// place after the last character.
int TEditState::NextEditable(int p) const {
  if (!HasMask()) return std::min(p, FLength);
  while (p < FLength && FMask.IsLiteral(p)) ++p;
  return std::min(p, FLength);
}

int TEditState::PrevEditable(int p) const {
  if (!HasMask()) return p < 0 ? 0 : p;
  while (p >= 0 && FMask.IsLiteral(p)) --p;
  // With nothing but literals to the left, the caret goes to the first input instead: with (99),
  // going back from 1 gives 1 again.
  return p < 0 ? NextEditable(0) : p;
}

// A handled key is set to 0 and returns true; another key is left as it is, along with text and
// selection.
bool TEditState::KeyDown(uint16_t& key) {
  switch (key) {
    case vkEditBack:
      // A selection is only collapsed: the selected text stays.
      FSelLength = 0;
      if (FSelStart > 0) {
        if (HasMask()) {
          // Steps back over literals and blanks the input found: in "12/3_" with the caret at 3,
          // the result is "1_/3_" with the caret at 1.
          FSelStart = PrevEditable(FSelStart - 1);
          if (!FMask.IsLiteral(FSelStart) && FSelStart < FText.size()) FText[FSelStart] = FMask.Blank();
        } else {
          FText.remove(FSelStart - 1, 1);
          --FSelStart;
        }
      }
      break;
    case vkEditDelete:
      FSelLength = 0;
      if (FSelStart < FLength) {
        // With a mask the character is blanked whatever the position holds, literals included.
        if (HasMask()) FText[FSelStart] = FMask.Blank();
        else FText.remove(FSelStart, 1);
      }
      break;
    case vkEditHome:
      FSelLength = 0;
      FSelStart = NextEditable(0);
      break;
    case vkEditEnd:
      FSelLength = 0;
      // With a mask the caret stops on the last input, not behind it.
      FSelStart = HasMask() ? PrevEditable(FLength - 1) : FLength;
      break;
    case vkEditLeft:
      FSelLength = 0;
      FSelStart = PrevEditable(FSelStart - 1);
      break;
    case vkEditRight:
      FSelLength = 0;
      FSelStart = NextEditable(FSelStart + 1);
      break;
    default:
      return false;
  }
  key = 0;
  FLength = int(FText.size());
  return true;
}

bool TEditState::KeyPress(char16_t& ch) {
  // Control characters, such as Enter (13), are left to the caller.
  if (ch < 32) return false;
  FSelLength = 0;
  if (HasMask()) {
    // Masked text is overwritten, not shifted, and the caret skips literals: typing at 1 in 99/99
    // moves it to 3. At the end nothing is written, though the key still counts as handled.
    if (FSelStart < FLength) {
      FText[FSelStart] = QChar(ch);
      FSelStart = NextEditable(FSelStart + 1);
    }
  } else {
    FText.insert(FSelStart, QChar(ch));
    ++FSelStart;
  }
  // The character goes in first and the last one falls off: a full field keeps its length.
  if (FMaxLength > 0 && FText.size() > FMaxLength) {
    // With a limit of 5, typing x at 1 in "abcde" gives "axbcd". At 5 it is the x itself that
    // falls off, and the caret returns from 6 to 5.
    FText.truncate(FMaxLength);
    if (FSelStart > FMaxLength) FSelStart = FMaxLength;
  }
  FLength = int(FText.size());
  ch = 0;
  return true;
}

void TEditState::PlaceCaret(int index) {
  FSelStart = std::clamp(index, 0, FLength);
  FSelLength = 0;
}

// ---- TCtrlEdit ----

namespace {

// Measuring needs a graphics; a small bitmap at the screen's resolution stands in when none is given.
struct TMeasure {
  explicit TMeasure(Gdiplus::Graphics* given) {
    if (given != nullptr) {
      g = given;
    } else {
      bitmap = std::make_unique<Gdiplus::Bitmap>(1, 1, Gdiplus::PixelFormat32bppARGB);
      own = std::make_unique<Gdiplus::Graphics>(bitmap.get());
      g = own.get();
    }
  }
  // Declared before the graphics that draws on it, so that it is destroyed after it.
  std::unique_ptr<Gdiplus::Bitmap> bitmap;
  std::unique_ptr<Gdiplus::Graphics> own;
  Gdiplus::Graphics* g = nullptr;
};

float TextWidth(Gdiplus::Graphics* g, const QString& text, int count, Gdiplus::Font* font,
                const Gdiplus::StringFormat* format) {
  Gdiplus::RectF box;
  // An empty layout rectangle sets no bounds, so the text is measured as one unwrapped line.
  g->MeasureString(text, count, font, Gdiplus::RectF(0, 0, 0, 0), format, &box);
  return box.Width;
}

}  // namespace

TCtrlEdit::TCtrlEdit()
    : FFormat(std::make_unique<Gdiplus::StringFormat>(Gdiplus::StringFormat::GenericTypographic())),
      FFont(std::make_unique<TTextFont>()) {
  // Without this flag spaces at the end would measure as nothing, and the caret would stand still
  // after a typed space.
  FFormat->SetFormatFlags(FFormat->GetFormatFlags() | Gdiplus::StringFormatFlagsMeasureTrailingSpaces);
  SetBackground(clWindow);
  SetBrdSize(1);
}

TCtrlEdit::~TCtrlEdit() = default;

QString TCtrlEdit::GetClassName() const { return QStringLiteral("TCtrlEdit"); }

// Reports handled keys and focus changes; the setters call Invalidate instead.
void TCtrlEdit::Changed() {
  if (FOnChange) FOnChange(this);
}

QString TCtrlEdit::GetText() const { return FState.GetText(); }

void TCtrlEdit::SetText(const QString& text) {
  FState.SetText(text);
  Invalidate();
}

void TCtrlEdit::SetEditMask(const QString& mask) {
  FState.SetEditMask(mask);
  Invalidate();
}

void TCtrlEdit::SetFont(const TTextFont* font) {
  // FLineHeight keeps the old font's value until the next UpdateLayout.
  FFont->CopyFrom(font);
  SetChanged(true);
}

void TCtrlEdit::SetMaxLength(int value) {
  const int before = FState.MaxLength();
  FState.SetMaxLength(value);
  if (FState.MaxLength() != before) Invalidate();
}

void TCtrlEdit::SetSelStart(int value) {
  if (value == FState.SelStart()) return;
  FState.SetSelStart(value);
  Invalidate();
}

void TCtrlEdit::SetSelLength(int value) {
  if (value == FState.SelLength()) return;
  FState.SetSelLength(value);
  Invalidate();
}

void TCtrlEdit::DoEnter() {
  FFocused = true;
  Changed();
}

void TCtrlEdit::DoExit() {
  FFocused = false;
  Changed();
}

bool TCtrlEdit::MouseMove(int, int) { return false; }
bool TCtrlEdit::MouseUp(int, int) { return false; }

void TCtrlEdit::KeyDown(WORD& key) {
  uint16_t k = key;
  if (!FState.KeyDown(k)) return;
  key = k;
  Changed();
}

void TCtrlEdit::KeyPress(QChar& key) {
  char16_t c = key.unicode();
  if (!FState.KeyPress(c)) return;
  key = QChar(c);
  Changed();
}

bool TCtrlEdit::MouseDown(int x, int y) {
  if (!TCtrlObject::HitTest(x, y)) return false;
  TMeasure m(nullptr);
  const QString& text = FState.Text();
  const float at = float(x - (FLeft + FBrdSize));
  // Holds when the click lies to the right of the whole text.
  int caret = FState.Length();
  // Measures ever longer beginnings of the text until one reaches past the click. With widths 7,
  // 14 and 21, a click at 10 stops at the second and puts the caret at 1, in front of the
  // character clicked.
  for (int i = 1; i <= FState.Length(); ++i) {
    if (at < TextWidth(m.g, text, i, FFont->GetFont(), FFormat.get())) {
      caret = i - 1;
      break;
    }
  }
  FState.PlaceCaret(caret);
  return true;
}

void TCtrlEdit::UpdateLayout(Gdiplus::Graphics* g) {
  TMeasure m(g);
  Gdiplus::RectF box;
  m.g->MeasureString(QStringLiteral("M"), 1, FFont->GetFont(), Gdiplus::RectF(0, 0, 0, 0), FFormat.get(), &box);
  FLineHeight = int32_t(box.Height);
  // The last 2 are the one-pixel gap above and below the text, the upper one added again in Paint.
  // A line height of 16 with a border of 1 gives 20.
  SetHeight(ClampToInt(int64_t(FLineHeight) + 2 * int64_t(FBrdSize) + 2));
  TCtrlObject::UpdateLayout(g);
}

void TCtrlEdit::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  if (g == nullptr) return;
  const Gdiplus::RectF r(float(PaintLeft(originX)), float(PaintTop(originY)), float(FWidth), float(FHeight));
  const Gdiplus::GraphicsState state = g->Save();
  Gdiplus::SolidBrush back(Gdiplus::Color(ColorToArgb(FBackground, FBackgAlpha)));
  g->FillRectangle(&back, r);
  // Keeps a text longer than the field from running over its neighbours.
  g->SetClip(r);
  const float textX = r.X + float(FBrdSize) + 1;
  const float textY = r.Y + float(FBrdSize) + 1;
  if (FState.Length() > 0) {
    g->SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    g->DrawString(FState.Text(), FState.Length(), FFont->GetFont(), Gdiplus::PointF(textX, textY), FFormat.get(),
                  FFont->GetBrush());
  }
  if (FFocused) {
    float caretX = textX;
    // The caret stands after the measured width of the characters before it; at index 0 there is
    // nothing to measure.
    if (FState.SelStart() > 0) caretX += TextWidth(g, FState.Text(), FState.SelStart(), FFont->GetFont(), FFormat.get());
    Gdiplus::Pen caret(Gdiplus::Color(0xFF404040), 2.0f);
    g->DrawLine(&caret, caretX, textY, caretX, textY + float(FLineHeight));
  }
  // Lifts the clip and the text hint before the base class paints.
  g->Restore(state);
  TCtrlObject::Paint(g, originX, originY, layer);
}
