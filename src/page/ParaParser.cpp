#include "page/ParaParser.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace {

struct TSymbolRow {
  const char* Name;
  int Code;
};

// Names of the "Symbol" face characters, in the standard Symbol encoding. Searched from the last row.
constexpr TSymbolRow SymbolTable[] = {
    {"alfa", 97},        {"beta", 98},         {"gamma", 103},      {"delta", 100},       {"epsilon", 101},
    {"dseta", 122},      {"eta", 104},         {"zeta", 113},       {"iota", 105},        {"kappa", 107},
    {"lambda", 108},     {"mu", 109},          {"nu", 110},         {"xi", 120},          {"omicron", 111},
    {"pi", 112},         {"ro", 114},          {"sigma", 115},      {"tau", 116},         {"ipsilon", 117},
    {"fi", 102},         {"ji", 99},           {"psi", 121},        {"omega", 119},       {"ALFA", 65},
    {"BETA", 66},        {"GAMMA", 71},        {"DELTA", 68},       {"EPSILON", 69},      {"DSETA", 90},
    {"ETA", 72},         {"ZETA", 81},         {"IOTA", 73},        {"KAPPA", 75},        {"LAMBDA", 76},
    {"MU", 77},          {"NU", 78},           {"XI", 88},          {"OMICRON", 79},      {"PI", 80},
    {"RO", 82},          {"SIGMA", 83},        {"TAU", 84},         {"IPSILON", 85},      {"FI", 70},
    {"JI", 67},          {"PSI", 89},          {"OMEGA", 87},       {"raiz", 214},        {"Delta", 209},
    {"sumatorio", 229},  {"productorio", 213}, {"paratodo", 34},    {"existe", 36},       {"vacio", 198},
    {"intersec", 199},   {"union", 200},       {"contenido", 201},  {"ctnidoigual", 202}, {"nocontiene", 203},
    {"contiene", 204},   {"contigual", 205},   {"pertenece", 206},  {"nopertenece", 207}, {"grados", 176},
    {"punto", 183},      {"menor", 60},        {"mayor", 62},       {"menorigual", 163},  {"mayorigual", 179},
    {"distinto", 185},   {"+-", 177},          {"=", 61},           {"==", 187},          {"===", 64},
    {"equiv", 126},      {"x", 180},           {"/", 184},          {"...", 188},         {"3p", 92},
    {"infinito", 165},   {"funcion", 166},     {"reales", 194},     {"prodvect", 196},    {"sumvect", 197},
    {"izquierda", 172},  {"derecha", 174},     {"arriba", 173},     {"abajo", 175},       {"siysolosi", 171},
    {"IZQUIERDA", 220},  {"DERECHA", 222},     {"ARRIBA", 221},     {"ABAJO", 223},       {"SIYSOLOSI", 219},
    {"copyright", 227},  {"marcareg", 228},    {"registrado", 226},
};
static_assert(sizeof(SymbolTable) / sizeof(SymbolTable[0]) == 98);

constexpr int MaxArgumentLength = 255;
constexpr qsizetype kRunRoom = 16;
// Number arguments are sizes and spacings in pixels or points; anything beyond this is no real value and
// would overflow the pixel arithmetic downstream.
constexpr double MaxNumberArgument = 1000000.0;

int HexDigit(QChar c) {
  const ushort u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return 0;  // anything else reads as the digit 0
}

bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// The C reading of a decimal number at the start of the text: sign, digits, fraction, exponent; it stops at
// the first character that does not fit, and text that is no number reads as 0. Out-of-range values are
// clamped.
double ReadDecimal(const QString& text) {
  std::string s;
  int i = 0;
  const int n = int(text.size());
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  bool digits = false;
  while (i < n && IsAsciiDigit(text[i])) {
    s += char(text[i++].unicode());
    digits = true;
  }
  if (i < n && text[i] == u'.') {
    s += '.';
    ++i;
    while (i < n && IsAsciiDigit(text[i])) {
      s += char(text[i++].unicode());
      digits = true;
    }
  }
  if (!digits) return 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    int j = i + 1;
    std::string e = "e";
    if (j < n && (text[j] == u'-' || text[j] == u'+')) e += char(text[j++].unicode());
    if (j < n && IsAsciiDigit(text[j])) {
      while (j < n && IsAsciiDigit(text[j])) e += char(text[j++].unicode());
      s += e;
    }
  }
  double value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Only an exponent can leave the range here: a negative one underflows to 0.
    value = s.find("e-") != std::string::npos ? 0.0 : MaxNumberArgument;
  } else if (result.ec != std::errc()) {
    value = 0;
  }
  value = std::clamp(value, 0.0, MaxNumberArgument);
  return negative ? -value : value;
}

}  // namespace

int TParaParser::FindSymbol(const QString& name) {
  for (int i = int(std::size(SymbolTable)) - 1; i >= 0; --i)
    if (name == QLatin1String(SymbolTable[i].Name)) return SymbolTable[i].Code;
  return -1;
}

TParaParser::TParaParser(const QString& text, TFontFormatList* formats, int paragraphWidth)
    : FParagraphWidth(paragraphWidth), FText(text), FLength(int(text.size())), FFormats(formats) {}

TParaParser::~TParaParser() = default;

// ---------------------------------------------------------------------------------------------------------
// Tag arguments

void TParaParser::SkipSpaces() {
  while (FArg < FLength && FText[FArg] == u' ') ++FArg;
}

bool TParaParser::ReadInteger(int& value) {
  SkipSpaces();
  int count = 0;
  bool negative = false;
  bool any = false;
  uint32_t acc = 0;  // 32-bit arithmetic that wraps, as a stored value of any length reads
  if (FArg < FLength && FText[FArg] == u'-') {
    negative = true;
    any = true;
    ++FArg;
    ++count;
  }
  while (FArg < FLength && count < MaxArgumentLength && IsAsciiDigit(FText[FArg])) {
    acc = acc * 10u + uint32_t(FText[FArg].unicode() - '0');
    any = true;
    ++FArg;
    ++count;
  }
  if (!any) return false;
  value = static_cast<int32_t>(negative ? 0u - acc : acc);
  return true;
}

bool TParaParser::ReadNumber(double& value) {
  SkipSpaces();
  const int start = FArg;
  if (FArg < FLength && FText[FArg] == u'-') ++FArg;
  while (FArg < FLength && FArg - start < MaxArgumentLength && FText[FArg] != u' ' && FText[FArg] != u'>') ++FArg;
  if (FArg == start) return false;
  value = ReadDecimal(FText.mid(start, FArg - start));
  return true;
}

QString TParaParser::ReadString() {
  SkipSpaces();
  if (FArg < FLength && FText[FArg] == u'"') {
    const int start = ++FArg;
    while (FArg < FLength && FText[FArg] != u'"') ++FArg;
    QString s = FText.mid(start, FArg - start);
    if (FArg < FLength) ++FArg;  // the closing quote
    return s;
  }
  const int start = FArg;
  while (FArg < FLength && FText[FArg] != u' ' && FText[FArg] != u'>') ++FArg;
  return FText.mid(start, FArg - start);
}

bool TParaParser::ReadColor(TColor& value) {
  SkipSpaces();
  const int start = FArg;
  while (FArg < FLength && FArg - start < MaxArgumentLength && FText[FArg] != u'>') ++FArg;
  if (FArg == start) return false;
  int i = start;
  if (FText[i] == u'$') ++i;
  uint32_t rgb = 0;  // only the low 32 bits are kept
  for (; i < FArg; ++i) rgb = rgb * 16u + uint32_t(HexDigit(FText[i]));
  // RRGGBB to the class library's 00BBGGRR.
  value = TColor(((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu));
  return true;
}

void TParaParser::SkipTag() {
  while (FArg < FLength && FText[FArg] != u'>') ++FArg;
  FPos = FArg < FLength ? FArg + 1 : FLength;
}

// ---------------------------------------------------------------------------------------------------------
// Reading

TParaLines TParaParser::Parse(TParaMeasurer& measurer, const TFontFormat* baseFormat) {
  FMeasurer = &measurer;
  FBase = baseFormat;
  FLinkMode = 0;
  FWrapWidth = FParagraphWidth;
  FRun.clear();
  FAlongLength = 0;
  FAheadFormat = nullptr;
  FAheadEnd = -1;
  FStopFrom = FStopAt = -1;
  FRunLengthAtSpace = 0;
  FResumePos = 0;
  FPos = 0;
  FHangingIndent = 0;
  FTabKind = -1;
  FLines.clear();
  StartLine();
  FCommitted = std::make_unique<TFontFormat>(baseFormat);
  FFont = std::make_unique<TFontFormat>(baseFormat);
  if (FAlignment == 3) FHasJustified = true;
  // The first character picks up the base font as a change: its format is listed and its colour becomes
  // a colour node at the start of the text.
  FFont->SetModified(true);
  FFormats->Ensure(*FFont);
  FCommittedEntry = FFormats->Ensure(*FCommitted);

  while (FPos < FLength) {
    const int pos = FPos;
    const QChar c = FText[pos];
    if (c == u'<') {
      FTagStart = pos;
      HandleTag();
      continue;
    }
    FPos = pos + 1;
    if (c == u'\n' && FLineFeedBreaks) {
      HardBreak();
    } else if (c == u'\r' || c == u'\n') {
      if (pos == Line()->SourceStart) Line()->SourceStart = pos + 1;
    } else if (c == u' ') {
      if (FFont->GetIdxMode() != 0) {
        AddChar(c, pos, true);  // inside an index the space holds the text together
      } else if (Line()->Alignment == 3) {
        Flush();
        int end = pos;
        while (end < FLength && FText[end] == u' ') ++end;
        FPendingSpaces = end - pos;
        FSpaceRunStart = pos;
        FPos = end;
        FRunLengthAtSpace = int(FRun.size());
        SetBreakOpportunity(end);
      } else {
        AddChar(c, pos, false);
        FRunLengthAtSpace = int(FRun.size()) - 1;
        SetBreakOpportunity(pos + 1);
      }
    } else if (c == u'\t') {
      Flush();
      DoTab(pos, 1);
    } else {
      AddChar(c, pos, false);
    }
  }

  Flush();
  TParaLine* line = Line();
  line->HardEnded = true;
  if (line->NodeCount() > 0 && line->Height == 0)
    line->Height = FMeasurer->MeasureText(QStringLiteral("L"), FCommittedEntry).Height;
  FinishLine();
  FFont.reset();
  FCommitted.reset();
  return std::move(FLines);
}

void TParaParser::HandleTag() {
  const int tagStart = FPos;
  FArg = tagStart + 1;
  if (FArg >= FLength) {
    FPos = FLength;
    return;
  }
  const QChar letter = FText[FArg++];
  int a = 0, b = 0, c = 0;
  double number = 0;
  TColor color = 0;
  switch (letter.unicode()) {
    case '<':
    case '>':
      SkipTag();
      Flush();
      AddChar(letter, tagStart, false);
      Flush();
      return;
    case 'A':
    case 'a': {
      SkipSpaces();
      int alignment = -1;
      if (FArg < FLength) {
        switch (FText[FArg].unicode()) {
          case 'C': case 'c': alignment = 1; break;
          case 'D': case 'd': case 'R': case 'r': alignment = 2; break;
          case 'I': case 'i': case 'L': case 'l': alignment = 0; break;
          case 'J': case 'j': case 'T': case 't': alignment = 3; break;
          default: break;
        }
      }
      SkipTag();
      if (alignment >= 0) {
        FAlignment = alignment;
        if (!FLineHasContent) Line()->Alignment = alignment;
      }
      return;
    }
    case 'B': SkipTag(); FFont->SetBold(true); return;
    case 'b': SkipTag(); FFont->SetBold(false); return;
    case 'I': SkipTag(); FFont->SetItalic(true); return;
    case 'i': SkipTag(); FFont->SetItalic(false); return;
    case 'U': SkipTag(); FFont->SetUnderline(true); return;
    case 'u': SkipTag(); FFont->SetUnderline(false); return;
    case 'C': {
      const bool present = ReadColor(color);
      SkipTag();
      if (present) FFont->SetColor(color);
      return;
    }
    case 'c': SkipTag(); FFont->SetColor(FBase->GetColor()); return;
    case 'F': {
      const QString face = ReadString();
      SkipTag();
      if (!face.isEmpty()) FFont->SetFace(face);
      return;
    }
    case 'f': SkipTag(); FFont->SetFace(FBase->GetFace()); return;
    case 'S': {
      const bool present = ReadNumber(number);
      SkipTag();
      if (present) FFont->SetSize(number > 0 ? float(number) : float(PageSettings().DefFontsize));
      return;
    }
    case 's': SkipTag(); FFont->SetSize(FBase->GetSize()); return;
    case 'X': SkipTag(); FFont->SetIdxMode(1); return;
    case 'Y': SkipTag(); FFont->SetIdxMode(2); return;
    case 'x':
    case 'y': SkipTag(); FFont->SetIdxMode(0); return;
    case 'K':
    case 'k': {
      const bool present = ReadInteger(a);
      SkipTag();
      if (present) FTabWidth = a < 1 ? 24 : a;
      return;
    }
    case 'Z':
    case 'z': {
      const bool present = ReadInteger(a);
      SkipTag();
      if (present) FWrapWidth = a < 1 ? FParagraphWidth : a;
      return;
    }
    case 'P':
    case 'p': {
      const bool present = ReadNumber(number);
      SkipTag();
      if (present) Line()->Spacing = float(number);
      HardBreak();
      return;
    }
    case 'T':
    case 't': {
      FTabTagStart = tagStart;
      TParaLine* line = Line();
      if (line->Alignment == 0 || (line->Alignment == 3 && !FLineHasContent)) {
        if (ReadInteger(a) && a >= -1 && a <= 48) FTabKind = a;
        SkipTag();
        Flush();
        DoTab(tagStart, FPos - tagStart);
      } else {
        // Where a tab cannot stand it reads as a word space (but not as a place to break).
        SkipTag();
        const int resume = FResumePos;
        AddChar(u' ', tagStart, false);
        FResumePos = resume;
      }
      return;
    }
    case 'J':
    case 'j':
      FTabTagStart = tagStart;
      FTabKind = TParaTab::KindIndent;
      SkipTag();
      Flush();
      DoTab(tagStart, FPos - tagStart);
      return;
    case 'L': {
      const bool present = ReadInteger(a);
      SkipTag();
      if (present) {
        Flush();
        FLinkMode = 1;
        FLinkTarget = a;
      }
      return;
    }
    case 'N': {
      // The run before the tag keeps the address it was read under: flush before taking the new one.
      const QString url = ReadString();
      SkipTag();
      if (!url.isEmpty()) {
        Flush();
        FLinkMode = 2;
      }
      FUrlText = url;
      return;
    }
    case 'l':
    case 'n':
      SkipTag();
      Flush();
      FLinkMode = 0;
      SetBreakOpportunity(FPos);
      return;
    case 'M':
    case 'D': {
      // As for N: a new tip or word starts with a flush, so the text before it keeps its own. An empty
      // one only empties the slot and leaves the run going.
      const QString tip = ReadString();
      SkipTag();
      if (!tip.isEmpty()) {
        Flush();
        (letter == u'M' ? FToolTipOn : FDictionaryOn) = true;
      }
      FTipText = tip;
      return;
    }
    case 'm':
    case 'd':
      SkipTag();
      Flush();
      (letter == u'm' ? FToolTipOn : FDictionaryOn) = false;
      SetBreakOpportunity(FPos);
      return;
    case 'W': {
      const bool present = ReadInteger(a);
      if (present && ReadInteger(b)) ReadInteger(c);
      SkipTag();
      if (present) {
        Flush();
        FImgTipOn = true;
        FImgA = a;
        FImgB = b;
        FImgC = c;
      }
      return;
    }
    case 'w':
      SkipTag();
      Flush();
      FImgTipOn = false;
      SetBreakOpportunity(FPos);
      return;
    case 'E':
    case 'e': {
      FTabTagStart = tagStart;
      const bool present = ReadInteger(a);
      if (present && ReadInteger(b)) ReadInteger(c);
      SkipTag();
      if (present) DoButton(a, b, c);
      return;
    }
    case 'G':
    case 'g': {
      const QString name = ReadString();
      SkipTag();
      const int code = name.isEmpty() ? -1 : FindSymbol(name);
      if (code >= 0) DoSymbol(code);
      return;
    }
    default:
      SkipTag();  // unknown tags are ignored
      return;
  }
}

void TParaParser::AddChar(QChar ch, int charPos, bool nonBreakingSpace) {
  if (FFont->GetModified()) {
    // A change of font inside a word is a place to break.
    if (!FRun.isEmpty()) {
      Flush();
      SetBreakOpportunity(charPos);
    }
    if (FFont->FontChanged()) FFormats->Ensure(*FFont);
    if (FFont->BrushChanged()) Line()->Append(std::make_unique<TParaColor>(FFont->GetColor()));
    FFont->SetModified(false);
    FCommitted->CopyFrom(FFont.get());
    FCommittedEntry = FFormats->Ensure(*FCommitted);
  }
  if (FRun.isEmpty()) {
    FRunStart = charPos;
    FRun.reserve(kRunRoom);  // the room of most words at once
  }
  FRun += ch;
  FRunEnd = std::max(charPos + 1, FPos);
  // The run still grows along the text measured ahead and the glyphs it was measured with: measuring
  // ahead would do nothing, and measuring would give the width of these glyphs, with the height, ascent
  // and descent already taken into the line.
  const int length = int(FRun.size());
  const bool along = FAlongLength > 0 && FAlongLength == length - 1 && FAheadAt + length <= FAhead.size() &&
                     FAhead.at(FAheadAt + length - 1) == ch && FAlong.From + length <= FAlong.Pieces->Length() &&
                     FAlong.Pieces->Text()[FAlong.From + length - 1] == ch;
  FAlongLength = along ? length : 0;
  if (ch == u' ' && !nonBreakingSpace) {
    ++FSpacesSeen;
    return;
  }
  if (along) {
    const float width = FAlong.Pieces->Width(FAlong.From, length);
    if (width >= 0 && TruncPixels(double(Line()->X) + width) <= FWrapWidth) return;
    // Past the width (or not measurable from the glyphs): measured below, as it always is.
  }
  MeasureRunAhead();
  TParaSize size;
  float ascent = 0, descent = 0;
  MeasureInto(FRun, FCommittedEntry, size, ascent, descent);
  FAlong = FMeasurer->GlyphsOf(FRun, FCommittedEntry);
  FAlongLength = FAlong.Pieces && FAlong.From >= 0 ? length : 0;
  if (FAlongLength > 0) {
    // A short run may have been found earlier in the glyphs' text than where it stands. The width of a
    // piece of those glyphs does not depend on where it is taken from, so it is followed from where the
    // text ahead of it lies, and grows along it.
    const QStringView measured = FAlong.Pieces->Text();
    const QStringView ahead = QStringView(FAhead).mid(FAheadAt);
    if (!measured.mid(FAlong.From).startsWith(ahead)) {
      const qsizetype at = measured.endsWith(ahead) ? measured.size() - ahead.size() : measured.indexOf(ahead);
      if (at >= 0) FAlong.From = int(at);
    }
  }
  if (TruncPixels(double(Line()->X) + size.Width) > FWrapWidth) {
    FAlongLength = 0;
    if (FRun.size() > 1) {
      FRun.chop(1);
      FRunEnd = charPos;
      FPos = charPos;  // read again on the next line
    }
    SoftBreak();
    while (FPos < FLength && FText[FPos] == u' ') ++FPos;
  }
}

void TParaParser::MeasureRunAhead() {
  if (FAheadFormat == FCommittedEntry && QStringView(FAhead).mid(FAheadAt).startsWith(FRun)) return;
  // The plain text that follows, up to a tag, a tab or a line end: the run grows into it, and where
  // spaces end runs the runs that follow are words of it. Only a guess: text that turns out otherwise is
  // measured when it comes.
  constexpr int MaxAhead = 160;
  // The next stop is kept with where it was looked for from: the text in between holds none, so it is
  // the next stop from anywhere in there.
  if (FPos < FStopFrom || FPos > FStopAt) {
    int stop = FPos;
    while (stop < FLength) {
      const QChar c = FText[stop];
      if (c == u'<' || c == u'\t' || c == u'\r' || c == u'\n') break;
      ++stop;
    }
    FStopFrom = FPos;
    FStopAt = stop;
  }
  const int end = std::min(FStopAt, FPos + MaxAhead);
  // A run read straight from the text, inside the text last measured ahead in its format and ending where
  // it ended, is the end of that text: the measurer has it already.
  const int runLength = int(FRun.size());
  if (FAheadFormat == FCommittedEntry && end == FAheadEnd && FRunStart >= FAheadSourceFrom &&
      FRunStart + runLength == FPos && QStringView(FText).mid(FRunStart, runLength) == FRun) {
    FAheadAt = int(FAhead.size()) - (end - FRunStart);
    return;
  }
  // Rebuilt in place: the text keeps its buffer from run to run unless the measurer kept a copy.
  FAhead.resize(0);
  FAhead += FRun;
  FAhead += QStringView(FText).mid(FPos, end - FPos);
  FAheadAt = 0;
  FAheadSourceFrom = FPos;
  FAheadEnd = end;
  FAheadFormat = FCommittedEntry;
  FMeasurer->MeasureAhead(FAhead, FCommittedEntry);
}

void TParaParser::MeasureInto(const QString& text, TFontFormat* format, TParaSize& size, float& ascent,
                              float& descent) {
  size = FMeasurer->MeasureText(text, format);
  TakeInto(format, size, ascent, descent);
}

void TParaParser::TakeInto(TFontFormat* format, const TParaSize& size, float& ascent, float& descent) {
  ascent = FMeasurer->Ascent(format);
  descent = FMeasurer->Descent(format);
  TParaLine* line = Line();
  const float halfLeading = (size.Height - ascent - descent) / 2;
  const float baselineOffset = ascent + halfLeading;
  // The first text of a line replaces the height it inherited; later ones can only raise it.
  if (size.Height > line->Height || !FLineHasContent) line->Height = size.Height;
  if (line->FirstHalfLeading == 0) line->FirstHalfLeading = halfLeading;
  line->BaselineOffset = std::max(line->BaselineOffset, baselineOffset);
}

void TParaParser::Flush(int count) {
  TFontFormat* format = FCommittedEntry;
  TParaLine* line = Line();
  const bool hasRun = !FRun.isEmpty() && count != 0;
  if (hasRun) IndentLineStart();
  if (FPendingSpaces > 0) {
    const float spaceWidth = FMeasurer->SpaceWidth(format);
    const float width = line->Alignment == 3 ? spaceWidth : spaceWidth * float(FPendingSpaces);
    FLineSpaces.push_back(static_cast<TParaSpace*>(
        line->Append(std::make_unique<TParaSpace>(FPendingSpaces, FSpaceRunStart, width))));
    line->SpaceTotal += width;
    line->X += width;
    ++line->SpaceCount;
    FPendingSpaces = 0;
  }
  if (hasRun) {
    const int length = count < 0 ? int(FRun.size()) : std::min(count, int(FRun.size()));
    AppendRunNode(count < 0 ? FRun : FRun.left(length), length);
    FCommittedEnd = std::max(FCommittedEnd, count < 0 ? FRunEnd : FRunStart + length);
  }
  FRun.clear();
  FRunLengthAtSpace = 0;
}

void TParaParser::IndentLineStart() {
  TParaLine* line = Line();
  if (!FLineHasContent && FHangingIndent != 0 && (line->Alignment == 0 || line->Alignment == 3)) {
    line->X = float(FHangingIndent);
    line->Append(std::make_unique<TParaIndent>(float(FHangingIndent)));
  }
}

void TParaParser::AppendRunNode(const QString& text, int length) {
  TFontFormat* format = FCommittedEntry;
  TParaSize size;
  float ascent = 0, descent = 0;
  // The whole run as it was followed along the glyphs it was measured with: measuring it would measure it
  // from them, and its glyphs are those.
  const bool along = FAlongLength > 0 && FAlongLength == int(text.size()) && length == FAlongLength &&
                     text.size() == FRun.size();
  const float alongWidth = along ? FAlong.Pieces->Width(FAlong.From, length) : -1;
  if (alongWidth >= 0) {
    size = TParaSize{alongWidth, FAlong.Pieces->Height()};
    TakeInto(format, size, ascent, descent);
  } else {
    MeasureInto(text, format, size, ascent, descent);
  }
  std::unique_ptr<TParaText> node;
  if (FLinkMode == 1)
    node = std::make_unique<TParaLinkTxt>(text, FRunStart, size, format, length, ascent, descent, FLinkTarget);
  else if (FLinkMode == 2)
    node = std::make_unique<TParaLinkUrl>(text, FRunStart, size, format, length, ascent, descent, FUrlText);
  else if (FToolTipOn)
    node = std::make_unique<TParaToolTip>(text, FRunStart, size, format, length, ascent, descent, FTipText);
  else if (FImgTipOn)
    node = std::make_unique<TParaToolImg>(text, FRunStart, size, format, length, ascent, descent, FImgA, FImgB,
                                          FImgC);
  else if (FDictionaryOn)
    node = std::make_unique<TParaDiccion>(text, FRunStart, size, format, length, ascent, descent, FTipText);
  else
    node = std::make_unique<TParaText>(text, FRunStart, size, format, length, ascent, descent);
  node->SetGlyphs(alongWidth >= 0 ? FAlong : FMeasurer->GlyphsOf(text, format));
  TParaLine* line = Line();
  FLineLastText = node.get();
  line->Append(std::move(node));
  line->X += size.Width;
  line->WrapWidth = float(FWrapWidth);
  FLineHasContent = true;
}

void TParaParser::SoftBreak() {
  TParaLine* line = Line();
  const bool canResume = (FLineHasContent || FSpacesSeen > 0) && FResumePos > line->SourceStart &&
                         FResumePos >= FCommittedEnd;
  if (canResume) {
    if (FRunLengthAtSpace > 0) Flush(FRunLengthAtSpace);  // the text up to the last space stays here
    FPos = FResumePos;
  } else if (FLineHasContent && !FRun.isEmpty() && FRunStart > line->SourceStart && FRunStart >= FCommittedEnd) {
    // The last place to break lies inside text already placed on the line (a link or tip began since):
    // the run moves to the next line whole instead of reading that text a second time.
    FPos = FRunStart;
  } else {
    Flush();  // one long word, or nowhere to break: it stays on this line
  }
  FResumePos = 0;
  FRun.clear();
  FRunLengthAtSpace = 0;
  FinishLine();
  StartLine();
}

void TParaParser::HardBreak() {
  Flush();
  FResumePos = FPos;
  FHangingIndent = 0;
  TParaLine* line = Line();
  line->Height = std::max(line->Height, FCommitted->GetSize());
  line->HardEnded = true;
  StartLine();
}

void TParaParser::StartLine() {
  auto line = std::make_unique<TParaLine>();
  line->SourceStart = FPos;
  line->Alignment = FAlignment;
  if (!FLines.empty()) {
    TParaLine* previous = FLines.back().get();
    line->PrevLine = previous;
    previous->NextLine = line.get();
    line->Height = previous->Height;
  }
  if (line->Alignment == 0 || line->Alignment == 3) line->X = float(FHangingIndent);
  FLines.push_back(std::move(line));
  FLineHasContent = false;
  FPendingSpaces = 0;
  FSpacesSeen = 0;
  FCommittedEnd = FPos;
  FLineSpaces.clear();
  FLineLastText = nullptr;
}

void TParaParser::FinishLine() {
  TParaLine* line = Line();
  for (TParaSpace* space : FLineSpaces) space->SetWidth(0);  // arranged with the line's stretch
  if (TParaText* lastText = FLineLastText) {
    int length = lastText->GetLength();
    const QString& chars = lastText->Text();
    while (length > 0 && length <= chars.size() && chars[length - 1] == u' ') --length;
    lastText->SetLength(length);
  }
  if (line->Alignment == 3) FHasJustified = true;
}

void TParaParser::DoTab(int sourcePos, int sourceLength) {
  TParaLine* line = Line();
  const int64_t x = TruncPixels(line->X);
  const int64_t stop64 = int64_t(FTabWidth) * (x / FTabWidth + 1);  // a position on a stop moves on
  const int stop = int(std::min<int64_t>(stop64, std::numeric_limits<int>::max()));
  line->Append(std::make_unique<TParaTab>(stop, sourcePos, sourceLength, FTabKind));
  line->X = float(stop);
  if (FTabKind >= 0) FHangingIndent = stop;  // the item's following lines start at the stop
  FTabKind = -1;
  SetBreakOpportunity(FPos);
}

void TParaParser::DoButton(int a, int b, int c) {
  Flush();
  TParaLine* line = Line();
  TParaNode* button = line->Append(std::make_unique<TParaButton>(a, b, c, false, FTabTagStart));
  line->X += button->GetWidth();
  SetBreakOpportunity(FPos);
}

void TParaParser::DoSymbol(int code) {
  Flush();
  const QString savedFace = FFont->GetFace();
  FFont->SetFace(QStringLiteral("Symbol"));
  TFontFormat* format = FFormats->Ensure(*FFont);
  const QString ch = QString(QChar(char16_t(code)));
  TParaSize size = FMeasurer->MeasureText(ch, format);
  // A symbol that does not fit starts the next line (the text before it was already placed).
  if (float(FWrapWidth) < Line()->X + size.Width && FLineHasContent) {
    FinishLine();
    StartLine();
  }
  // A symbol that opens a line of a list item stands at the item's indent, as text there does.
  IndentLineStart();
  float ascent = 0, descent = 0;
  MeasureInto(ch, format, size, ascent, descent);
  TParaLine* line = Line();
  if (FFont->BrushChanged()) {
    line->Append(std::make_unique<TParaColor>(FFont->GetColor()));
    // Clears the colour flag; the font flag is set again when the face is restored below.
    FFont->SetModified(false);
  }
  FLineLastText = static_cast<TParaText*>(
      line->Append(std::make_unique<TParaSymbol>(ch[0], FTagStart, FPos - FTagStart, size, format, ascent, descent)));
  line->X += size.Width;
  // As for text: a justified line made of symbols is stretched to the width it was broken at.
  line->WrapWidth = float(FWrapWidth);
  FLineHasContent = true;
  FFont->SetFace(savedFace);
  FCommittedEnd = FPos;
  SetBreakOpportunity(FPos);
}
