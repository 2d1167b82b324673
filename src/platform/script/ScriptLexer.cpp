/*
 * Turns script text in Pascal or C syntax into tokens, one for each call of Next. Next skips
 * blanks and comments, notes the position and picks a reader by the first character; the readers
 * share one cursor, which moves through Advance so that line numbers stay right. Keywords come out
 * as plain identifiers, and both kinds of C quotes make the same string token. The first error
 * throws TSyntaxError, so no partial token is returned. Once the text is used up, Next gives End
 * tokens however often it is called.
 */
#include "platform/script/ScriptSyntax.h"

#include <cmath>
#include <limits>

namespace fs {

namespace {

bool IsIdentStart(QChar c) { return c == u'_' || c.isLetter(); }
bool IsIdentPart(QChar c) { return IsIdentStart(c) || c.isDigit(); }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
int HexValue(QChar c) {
  if (c >= u'0' && c <= u'9') return c.unicode() - u'0';
  if (c >= u'a' && c <= u'f') return c.unicode() - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
  return -1;
}

// Longest first within each length.
const char16_t* const kPascalOps[] = {u":=", u"<>", u"<=", u">=", u"..", u"+", u"-", u"*", u"/", u"=", u"<",
                                      u">", u"(", u")", u"[", u"]", u",", u";", u":", u".", u"^", u"@"};
// Next takes the first entry that matches, so longer operators must stand before their own
// beginnings: with "<" ahead of "<<=", the text "a <<= 1" would give "<" first and then "<=".
const char16_t* const kCppOps[] = {u"<<=", u">>=", u"++", u"--", u"==", u"!=", u"<=", u">=", u"&&", u"||",
                                   u"+=",  u"-=",  u"*=", u"/=", u"%=", u"&=", u"|=", u"^=", u"<<", u">>",
                                   u"+",   u"-",   u"*",  u"/",  u"%",  u"<",  u">",  u"=",  u"!",  u"&",
                                   u"|",   u"^",   u"~",  u"?",  u":",  u";",  u",",  u".",  u"(",  u")",
                                   u"[",   u"]",   u"{",  u"}"};

}  // namespace

TLexer::TLexer(const QString& text, TGrammar grammar, int32_t unit) : FText(text), FGrammar(grammar), FUnit(unit) {}

void TLexer::Fail(const QString& message, const TPos& pos) const { throw TSyntaxError{message, pos, QString()}; }

// Counts a line break after passing it: "\n", a lone "\r", or the "\n" of a "\r\n" pair, which
// thus makes one line and not two. A count that runs past the end stops there.
void TLexer::Advance(qsizetype count) {
  for (qsizetype i = 0; i < count && FPos < FText.size(); ++i) {
    const QChar c = FText[FPos++];
    if (c == u'\n' || (c == u'\r' && At() != u'\n')) {
      ++FLine;
      FLineStart = FPos;
    }
  }
}

void TLexer::SkipBlanks() {
  for (;;) {
    const QChar c = At();
    // The end is tested by position and before the null test, since a null character inside the
    // text counts as a blank and Advance does not move at the end.
    if (FPos >= FText.size()) return;
    if (c.isSpace() || c == QChar(0)) {
      Advance();
    } else if (c == u'/' && At(1) == u'/') {
      while (FPos < FText.size() && At() != u'\n' && At() != u'\r') Advance();
    } else if (FGrammar == TGrammar::Cpp && c == u'/' && At(1) == u'*') {
      const TPos start = Here();
      Advance(2);
      while (!(At() == u'*' && At(1) == u'/')) {
        if (FPos >= FText.size()) Fail(QStringLiteral("Unterminated comment"), start);
        Advance();
      }
      Advance(2);
    } else if (FGrammar == TGrammar::Pascal && c == u'{') {
      const TPos start = Here();
      while (At() != u'}') {
        if (FPos >= FText.size()) Fail(QStringLiteral("Unterminated comment"), start);
        Advance();
      }
      Advance();
    } else if (FGrammar == TGrammar::Pascal && c == u'(' && At(1) == u'*') {
      const TPos start = Here();
      Advance(2);
      while (!(At() == u'*' && At(1) == u')')) {
        if (FPos >= FText.size()) Fail(QStringLiteral("Unterminated comment"), start);
        Advance();
      }
      Advance(2);
    } else {
      return;
    }
  }
}

TToken TLexer::Next() {
  SkipBlanks();
  TToken t;
  t.Pos = Here();
  if (FPos >= FText.size()) {
    t.Kind = TTok::End;
    return t;
  }
  const QChar c = At();
  if (IsIdentStart(c)) {
    const qsizetype start = FPos;
    while (IsIdentPart(At())) Advance();
    t.Kind = TTok::Ident;
    t.Text = FText.mid(start, FPos - start);
    return t;
  }
  if (IsDigit(c) || (FGrammar == TGrammar::Pascal && c == u'$' && HexValue(At(1)) >= 0) ||
      (FGrammar == TGrammar::Cpp && c == u'.' && IsDigit(At(1)))) {
    return Number();
  }
  if (FGrammar == TGrammar::Pascal && (c == u'\'' || c == u'#')) return PascalString();
  if (FGrammar == TGrammar::Cpp && (c == u'"' || c == u'\'')) return CString(c);
  if (FGrammar == TGrammar::Cpp && c == u'#') return Directive();

  const QStringView rest = QStringView(FText).mid(FPos);
  if (FGrammar == TGrammar::Pascal) {
    for (const char16_t* op : kPascalOps) {
      if (rest.startsWith(QStringView(op))) {
        t.Kind = TTok::Op;
        t.Text = QString::fromUtf16(op);
        Advance(t.Text.size());
        return t;
      }
    }
  } else {
    for (const char16_t* op : kCppOps) {
      if (rest.startsWith(QStringView(op))) {
        t.Kind = TTok::Op;
        t.Text = QString::fromUtf16(op);
        Advance(t.Text.size());
        return t;
      }
    }
  }
  Fail(QStringLiteral("Illegal character in input: '%1'").arg(c), t.Pos);
}

TToken TLexer::Number() {
  TToken t;
  t.Pos = Here();
  const auto overflow = [&] { Fail(QStringLiteral("Integer constant too large"), t.Pos); };
  // Hexadecimal: Pascal "$FF", C "0xFF".
  const bool pascalHex = At() == u'$';
  const bool cHex = FGrammar == TGrammar::Cpp && At() == u'0' && (At(1) == u'x' || At(1) == u'X');
  if (pascalHex || cHex) {
    Advance(pascalHex ? 1 : 2);
    if (HexValue(At()) < 0) Fail(QStringLiteral("Hexadecimal digit expected"), t.Pos);
    uint64_t value = 0;
    while (HexValue(At()) >= 0) {
      // A value with one of its top four bits set has no room for another digit. Sixteen digits
      // still fit, so $FFFFFFFFFFFFFFFF is accepted and becomes -1 as a signed number; one more
      // digit fails.
      if (value >> 60) overflow();
      value = value * 16 + uint64_t(HexValue(At()));
      Advance();
    }
    t.Kind = TTok::Int;
    t.Int = int64_t(value);
    if (IsIdentPart(At())) Fail(QStringLiteral("Syntax error in a number"), t.Pos);
    return t;
  }
  const qsizetype start = FPos;
  while (IsDigit(At())) Advance();
  bool isFloat = false;
  // A point starts the fraction only before a digit (Pascal "1..5" and "end." stay apart).
  if (At() == u'.' && IsDigit(At(1))) {
    isFloat = true;
    Advance();
    while (IsDigit(At())) Advance();
  } else if (FGrammar == TGrammar::Cpp && At() == u'.' && !IsIdentStart(At(1)) && At(1) != u'.') {
    isFloat = true;  // C "1."
    Advance();
  }
  if ((At() == u'e' || At() == u'E') &&
      (IsDigit(At(1)) || ((At(1) == u'+' || At(1) == u'-') && IsDigit(At(2))))) {
    isFloat = true;
    // Skips the "e" together with the sign or first digit that the test has already seen; "1e5"
    // and "1e+5" both end after the 5.
    Advance(2);
    while (IsDigit(At())) Advance();
  }
  if (IsIdentPart(At())) Fail(QStringLiteral("Syntax error in a number"), t.Pos);
  const QString text = FText.mid(start, FPos - start);
  if (isFloat) {
    bool ok = false;
    t.Kind = TTok::Float;
    // Qt converts in the C locale here, so the point is the decimal mark whatever the user's
    // settings are.
    t.Float = text.toDouble(&ok);
    if (!ok || !std::isfinite(t.Float)) Fail(QStringLiteral("Floating point constant too large"), t.Pos);
    return t;
  }
  // C: a leading 0 makes an octal number.
  const bool octal = FGrammar == TGrammar::Cpp && text.size() > 1 && text[0] == u'0';
  uint64_t value = 0;
  for (QChar d : text) {
    const int digit = d.unicode() - u'0';
    // "010" gives 8, and "08" fails here. "010.5" has already returned as a decimal float.
    if (octal && digit > 7) Fail(QStringLiteral("Syntax error in a number"), t.Pos);
    const uint64_t base = octal ? 8 : 10;
    // Tests before multiplying, so nothing wraps. With the value at 922337203685477580, a digit 7
    // passes, since (max - 7) / 10 is the same number, but for a digit 8 the limit is one lower
    // and the test fails. The largest decimal literal is therefore 9223372036854775807.
    if (value > (uint64_t(std::numeric_limits<int64_t>::max()) - uint64_t(digit)) / base) overflow();
    value = value * base + uint64_t(digit);
  }
  t.Kind = TTok::Int;
  t.Int = int64_t(value);
  return t;
}

// 'text' with '' for a quote, joined with #code and #$hex characters: 'a'#13#10'b' is one string.
TToken TLexer::PascalString() {
  // Next calls this on a quote or a "#", so the loop reads at least one piece before it can
  // return. No blanks are skipped between pieces: 'a' #13 with a space makes two tokens.
  TToken t;
  t.Kind = TTok::String;
  t.Pos = Here();
  for (;;) {
    if (At() == u'\'') {
      const TPos start = Here();
      Advance();
      for (;;) {
        if (FPos >= FText.size() || At() == u'\n' || At() == u'\r')
          Fail(QStringLiteral("Unterminated string"), start);
        if (At() == u'\'') {
          // In 'it''s' the pair adds one quote and the string goes on; '''' is a string of a
          // single quote.
          if (At(1) == u'\'') {
            t.Text += u'\'';
            Advance(2);
            continue;
          }
          Advance();
          break;
        }
        t.Text += At();
        Advance();
      }
    } else if (At() == u'#') {
      const TPos start = Here();
      Advance();
      uint32_t code = 0;
      if (At() == u'$') {
        Advance();
        if (HexValue(At()) < 0) Fail(QStringLiteral("Hexadecimal digit expected"), start);
        while (HexValue(At()) >= 0) {
          code = code * 16 + uint32_t(HexValue(At()));
          // Checked after each digit, so the code cannot wrap however many digits follow. A code
          // is one UTF-16 unit: a character above $FFFF needs two, as in #$D83D#$DE00.
          if (code > 0xFFFF) Fail(QStringLiteral("Character code out of range"), start);
          Advance();
        }
      } else {
        if (!IsDigit(At())) Fail(QStringLiteral("Character code expected"), start);
        while (IsDigit(At())) {
          code = code * 10 + uint32_t(At().unicode() - u'0');
          if (code > 0xFFFF) Fail(QStringLiteral("Character code out of range"), start);
          Advance();
        }
      }
      t.Text += QChar(char16_t(code));
    } else {
      return t;
    }
  }
}

TToken TLexer::CString(QChar quote) {
  TToken t;
  t.Kind = TTok::String;
  t.Pos = Here();
  Advance();
  for (;;) {
    if (FPos >= FText.size() || At() == u'\n' || At() == u'\r') Fail(QStringLiteral("Unterminated string"), t.Pos);
    const QChar c = At();
    if (c == quote) {
      Advance();
      return t;
    }
    if (c != u'\\') {
      t.Text += c;
      Advance();
      continue;
    }
    const TPos escape = Here();
    Advance();
    const QChar e = At();
    Advance();
    switch (e.unicode()) {
      case u'n': t.Text += u'\n'; break;
      case u'r': t.Text += u'\r'; break;
      case u't': t.Text += u'\t'; break;
      case u'0': t.Text += QChar(0); break;
      case u'\\': t.Text += u'\\'; break;
      case u'"': t.Text += u'"'; break;
      case u'\'': t.Text += u'\''; break;
      case u'x':
      case u'u': {
        // "\x41BC" gives "A" and then the plain text "BC"; fewer digits than the limit are
        // accepted as long as there is one.
        const int maxDigits = e == u'x' ? 2 : 4;
        uint32_t code = 0;
        int digits = 0;
        while (digits < maxDigits && HexValue(At()) >= 0) {
          code = code * 16 + uint32_t(HexValue(At()));
          Advance();
          ++digits;
        }
        if (digits == 0) Fail(QStringLiteral("Hexadecimal digit expected"), escape);
        t.Text += QChar(char16_t(code));
        break;
      }
      // A backslash at the end of a line also lands here: strings cannot be continued on the next
      // line.
      default: Fail(QStringLiteral("Unknown escape sequence"), escape);
    }
  }
}

// "#include" and the unit's name, in quotes, in angle brackets or bare, up to the end of the line.
TToken TLexer::Directive() {
  TToken t;
  t.Pos = Here();
  Advance();
  const qsizetype start = FPos;
  while (IsIdentPart(At())) Advance();
  if (FText.mid(start, FPos - start) != u"include") Fail(QStringLiteral("Unknown directive"), t.Pos);
  while (At() == u' ' || At() == u'\t') Advance();
  const QChar open = At();
  QChar close;
  if (open == u'"') close = u'"';
  else if (open == u'<') close = u'>';
  // A null "close" stands for a bare name, which ends at the first blank; a name in quotes or
  // brackets may contain spaces.
  if (!close.isNull()) Advance();
  const qsizetype nameStart = FPos;
  while (FPos < FText.size() && At() != u'\n' && At() != u'\r' && (close.isNull() ? !At().isSpace() : At() != close))
    Advance();
  const QString name = FText.mid(nameStart, FPos - nameStart).trimmed();
  if (!close.isNull()) {
    if (At() != close) Fail(QStringLiteral("Unterminated unit name"), t.Pos);
    Advance();
  }
  if (name.isEmpty()) Fail(QStringLiteral("Unit name expected"), t.Pos);
  t.Kind = TTok::Include;
  t.Text = name;
  return t;
}

}  // namespace fs
