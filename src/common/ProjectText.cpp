// The project text: its writer TProjectStream, the block parser of TBaseObject::ReadBlock, the skipping of
// blocks nobody reads, the top-level loader and the text forms of the value types.
#include "common/ListObject.h"

#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr char16_t kCR = 0x000D;
constexpr char16_t kLF = 0x000A;
constexpr char16_t kEscCR = 0x0001;
constexpr char16_t kEscLF = 0x0002;

// Leading characters the parser passes over on every line: U+0001 to U+0020.
bool IsLeadingBlank(char16_t c) { return c >= 0x0001 && c <= 0x0020; }

QStringView TrimLeading(QStringView line) {
  qsizetype i = 0;
  while (i < line.size() && IsLeadingBlank(line[i].unicode())) ++i;
  return line.mid(i);
}

// The decimal digits of a 32-bit integer, with "-" for negatives; returns the length.
int FormatInt(int32_t value, char16_t* out) {
  char16_t digits[12];
  int n = 0;
  // Work in unsigned so that the most negative value has its magnitude.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int length = 0;
  if (value < 0) out[length++] = u'-';
  while (n > 0) out[length++] = digits[--n];
  return length;
}

// "$" and eight upper-case hex digits.
int FormatHex8(uint32_t value, char16_t* out) {
  out[0] = u'$';
  for (int i = 0; i < 8; ++i) out[1 + i] = HexDigitChar(static_cast<int>((value >> (28 - 4 * i)) & 0xF)).unicode();
  return 9;
}

// The class library's fixed format with precision 16 and 4 digits: numbers with more than 16 integer
// digits (and the non-finite ones) fall back to the general format, as the library does.
QString FormatFixed4(double value) {
  QString text;
  if (std::isfinite(value) && std::fabs(value) < 1e16) {
    text = QString::number(value, 'f', 4);
  } else if (std::isnan(value)) {
    return QStringLiteral("NAN");
  } else if (std::isinf(value)) {
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
  } else {
    // "1e+20" becomes "1E20", "1.5e+16" "1.5E16".
    text = QString::number(value, 'g', 16).toUpper();
    const qsizetype e = text.indexOf(u'E');
    if (e >= 0) {
      QString exponent = text.mid(e + 1);
      bool negative = exponent.startsWith(u'-');
      if (exponent.startsWith(u'-') || exponent.startsWith(u'+')) exponent.remove(0, 1);
      while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
      text = text.left(e + 1) + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
  }
  const QChar separator = FormatSettings().DecimalSeparator;
  if (separator != u'.') text.replace(u'.', separator);
  return text;
}

// Reads a line straight out of a memory stream's buffer.
void ReadMemoryLine(TMemoryStream* stream, QString& line) {
  const int64_t size = stream->GetSize();
  int64_t position = stream->GetPosition();
  if (position < 0 || position >= size) {
    line.clear();
    return;
  }
  const auto* bytes = static_cast<const uint8_t*>(stream->Memory());
  const int64_t units = (size - position) / 2;  // whole code units left
  const uint8_t* p = bytes + position;
  int64_t n = 0;  // code units before the LF
  bool sawLF = false;
  int64_t crCount = 0;
  int64_t lastCR = -1;
  for (; n < units; ++n) {
    const char16_t c = static_cast<char16_t>(p[2 * n] | (p[2 * n + 1] << 8));
    if (c == kLF) {
      sawLF = true;
      break;
    }
    if (c == kCR) {
      ++crCount;
      lastCR = n;
    }
  }
  // The usual line ends in its only CR: leave it out of the copy instead of removing it afterwards.
  const bool onlyTrailingCR = crCount == 1 && lastCR == n - 1;
  const int64_t copied = onlyTrailingCR ? n - 1 : n;
  line.resize(static_cast<qsizetype>(copied));
  char16_t* out = reinterpret_cast<char16_t*>(line.data());
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, p, static_cast<size_t>(copied) * 2);
  } else {
    for (int64_t i = 0; i < copied; ++i) out[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  }
  if (crCount > 0 && !onlyTrailingCR) line.remove(QChar(kCR));
  int64_t consumed = 2 * n + (sawLF ? 2 : 0);
  // At the end of the stream an odd last byte is read and ignored.
  if (!sawLF) consumed = size - position;
  stream->SetPosition(position + consumed);
}

// Passes over the rest of a block by the reader's own rules (any header opens a level, a header of the
// class "End" closes one), starting depth levels deep.
void PassOverRest(TStream* stream, int depth) {
  const int64_t size = stream->GetSize();
  QString line;
  while (depth > 0 && stream->GetPosition() < size) {
    const int64_t before = stream->GetPosition();
    ReadStreamLine(stream, line);
    if (stream->GetPosition() == before) break;  // the stream delivers no more than this
    const QStringView v = TrimLeading(line);
    if (v.isEmpty() || v[0] != u'[') continue;
    const QStringView rest = v.mid(1);
    qsizetype stop = 0;
    while (stop < rest.size() && rest[stop] != u':' && rest[stop] != u']') ++stop;
    if (rest.left(stop) == u"End") {
      --depth;
    } else {
      ++depth;
    }
  }
}

}  // namespace

// --- Line reading and skipping ---

namespace {

void ReadAnyLine(TStream* stream, QString& line) {
  line.clear();
  uint8_t unit[2];
  for (;;) {
    const int64_t n = stream->Read(unit, 2);
    if (n < 2) break;  // the end, or an odd last byte that is ignored
    const char16_t c = static_cast<char16_t>(unit[0] | (unit[1] << 8));
    if (c == kLF) break;
    if (c != kCR) line.append(QChar(c));
  }
}

// Reads lines from one stream, straight from the buffer when it is a memory stream.
class LineReader {
 public:
  explicit LineReader(TStream* stream) : FStream(stream), FMemory(dynamic_cast<TMemoryStream*>(stream)) {}
  void Read(QString& line) {
    if (FMemory != nullptr) {
      ReadMemoryLine(FMemory, line);
    } else {
      ReadAnyLine(FStream, line);
    }
  }

 private:
  TStream* FStream;
  TMemoryStream* FMemory;
};

}  // namespace

void ReadStreamLine(TStream* stream, QString& line) { LineReader(stream).Read(line); }

void SkipBlock(TStream* stream) {
  const int64_t size = stream->GetSize();
  LineReader reader(stream);
  int depth = 1;
  QString line;
  while (depth > 0 && stream->GetPosition() < size) {
    const int64_t before = stream->GetPosition();
    reader.Read(line);
    if (stream->GetPosition() == before) break;  // the stream delivers no more than this
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ') ++i;
    if (i >= line.size() || line[i] != u'[') continue;
    if (QStringView(line).mid(i) == u"[End]") {
      --depth;
    } else {
      ++depth;
    }
  }
}

// --- The block parser ---

namespace {

// The number of ReadBlock calls running on this thread: blocks read each other's children recursively.
thread_local int gBlockDepth = 0;

struct TBlockDepthScope {
  TBlockDepthScope() { ++gBlockDepth; }
  ~TBlockDepthScope() { --gBlockDepth; }
  TBlockDepthScope(const TBlockDepthScope&) = delete;
  TBlockDepthScope& operator=(const TBlockDepthScope&) = delete;
};

}  // namespace

void TBaseObject::ReadBlock(TStream* stream) {
  const int64_t size = stream->GetSize();
  LineReader reader(stream);
  QString line;
  int64_t childStart = -1;  // where the child being read begins, while ReadChild runs
  const TBlockDepthScope nesting;
  try {
    if (gBlockDepth > kMaxBlockDepth) throw EReadError(QStringLiteral("Blocks are nested too deeply"));
    for (;;) {
      const int64_t before = stream->GetPosition();
      reader.Read(line);
      // A stream that delivers less than its size says (a file cut short while it is read, a failing
      // source) would otherwise hand out empty lines for ever.
      if (stream->GetPosition() == before) break;
      const QStringView v = TrimLeading(line);
      bool finished = false;
      if (!v.isEmpty()) {
        if (v[0] == u'[') {
          const QStringView rest = v.mid(1);
          qsizetype stop = 0;
          while (stop < rest.size() && rest[stop] != u':' && rest[stop] != u']') ++stop;
          const QStringView className = rest.left(stop);
          if (className == u"End") {
            finished = true;
          } else {
            QString name;
            if (stop < rest.size() && rest[stop] == u':') {
              const QStringView after = rest.mid(stop + 1);
              qsizetype close = after.indexOf(u']');
              name = (close < 0 ? after : after.left(close)).toString();
            }
            childStart = stream->GetPosition();
            ReadChild(stream, className.toString(), name);
            childStart = -1;
          }
        } else {
          const qsizetype eq = v.indexOf(u'=');
          if (eq < 0) {
            ReadProperty(v.toString(), QString());
          } else {
            ReadProperty(v.left(eq).toString(), v.mid(eq + 1).toString());
          }
        }
      }
      if (finished || stream->GetPosition() >= size) break;
    }
  } catch (const std::exception&) {
    // The block's reading ends here, quietly. Its remaining lines (and those of a child that failed half
    // way) are passed over, so that they are not taken for lines of the enclosing block.
    try {
      int depth = 1;
      if (childStart >= 0) {
        stream->SetPosition(childStart);
        depth = 2;
      }
      PassOverRest(stream, depth);
    } catch (const std::exception&) {
      // The stream itself failed: nothing more can be read from it.
    }
  }
}

void TLoadObject::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (FTarget != nullptr && className == FTarget->GetClassName()) {
    FTarget->ReadBlock(stream);
    return;
  }
  TBaseObject::ReadChild(stream, className, name);
}

// --- The writer ---

TProjectStream::~TProjectStream() = default;

void TProjectStream::WriteUnits(const char16_t* units, qsizetype count) {
  if (count <= 0) return;
  if constexpr (std::endian::native == std::endian::little) {
    WriteBuffer(units, static_cast<int64_t>(count) * 2);
  } else {
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 2);
    for (qsizetype i = 0; i < count; ++i) {
      bytes[2 * i] = static_cast<uint8_t>(units[i] & 0xFF);
      bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
    WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  }
}

void TProjectStream::WriteIndent() {
  static const std::vector<char16_t> spaces(kMaxIndent, u' ');
  if (FIndent > 0) WriteUnits(spaces.data(), std::min(FIndent, kMaxIndent));
}

void TProjectStream::WriteText(QStringView text) { WriteUnits(text.utf16(), text.size()); }

void TProjectStream::WriteNewLine() {
  static constexpr char16_t crlf[2] = {kCR, kLF};
  WriteUnits(crlf, 2);
}

void TProjectStream::WriteLine(QStringView text) {
  WriteIndent();
  WriteText(text);
  WriteNewLine();
}

void TProjectStream::WriteValue(QStringView key, QStringView value) {
  WriteIndent();
  WriteText(key);
  static constexpr char16_t eq = u'=';
  WriteUnits(&eq, 1);
  WriteText(value);
  WriteNewLine();
}

void TProjectStream::WriteObject(TBaseObject* object) {
  // The header is built in the fixed line buffer; what does not fit is cut off, the "]" included.
  int n = 0;
  auto append = [&](QStringView piece) {
    for (qsizetype i = 0; i < piece.size() && n < kLineBufferSize - 1; ++i) FLine[n++] = piece[i].unicode();
  };
  const QString className = object->GetClassName();
  append(u"[");
  append(className);
  if (!object->Name().isEmpty()) {
    append(u":");
    append(object->Name());
  }
  append(u"]");
  WriteLine(QStringView(FLine, n));
  IncIndent();
  object->WriteProperties(this);
  DecIndent();
  WriteLine(u"[End]");
}

void TProjectStream::WriteString(QStringView key, QStringView text) {
  if (!text.contains(QChar(kCR)) && !text.contains(QChar(kLF))) {
    WriteValue(key, text);
    return;
  }
  QString escaped = text.toString();
  escaped.replace(QChar(kCR), QChar(kEscCR));
  escaped.replace(QChar(kLF), QChar(kEscLF));
  WriteValue(key, escaped);
}

void TProjectStream::WriteInteger(QStringView key, int32_t value) {
  char16_t digits[12];
  const int n = FormatInt(value, digits);
  WriteValue(key, QStringView(digits, n));
}

void TProjectStream::WriteBool(QStringView key, bool value) { WriteValue(key, value ? u"1" : u"0"); }

void TProjectStream::WriteHex(QStringView key, int32_t value) {
  char16_t text[9];
  const int n = FormatHex8(static_cast<uint32_t>(value), text);
  WriteValue(key, QStringView(text, n));
}

void TProjectStream::WriteColor(QStringView key, TColor color) { WriteHex(key, color); }

void TProjectStream::WriteFloat(QStringView key, double value) { WriteString(key, FormatFixed4(value)); }

void TProjectStream::WritePoint(QStringView key, const TPoint& point) {
  char16_t text[24];
  int n = FormatInt(point.X, text);
  text[n++] = u',';
  n += FormatInt(point.Y, text + n);
  WriteValue(key, QStringView(text, n));
}

void TProjectStream::WriteSize(QStringView key, const TSize& size) {
  WritePoint(key, TPoint{size.cx, size.cy});
}

void TProjectStream::WriteRect(QStringView key, const TRect& rect) {
  char16_t text[48];
  int n = FormatInt(rect.Left, text);
  text[n++] = u',';
  n += FormatInt(rect.Top, text + n);
  text[n++] = u',';
  n += FormatInt(rect.Right, text + n);
  text[n++] = u',';
  n += FormatInt(rect.Bottom, text + n);
  WriteValue(key, QStringView(text, n));
}

void TProjectStream::WriteData(QStringView, const void* bytes, int count) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  std::vector<char16_t> text(static_cast<size_t>(std::max(count, 0)) * 2);
  for (int i = 0; i < count; ++i) {
    text[2 * static_cast<size_t>(i)] = HexDigitChar(p[i] >> 4).unicode();
    text[2 * static_cast<size_t>(i) + 1] = HexDigitChar(p[i] & 0xF).unicode();
  }
  WriteValue(u"Data", QStringView(text.data(), static_cast<qsizetype>(text.size())));
}

void TProjectStream::WriteFontStyles(QStringView key, TFontStyles styles) {
  WriteHex(key, static_cast<int32_t>(styles & fsAllStyles));
}

void TProjectStream::WriteFont(const QString& key, TFont* font) {
  TFontObject adapter;
  adapter.SetName(key);
  adapter.SetFont(font);
  adapter.WriteBlock(this);
}

void TProjectStream::WriteStrings(const QString& key, TStrings* strings) {
  TStringsObject adapter;
  adapter.SetName(key);
  adapter.SetStrings(strings);
  adapter.WriteBlock(this);
}

// --- Value parsers ---

QString DecodeTextValue(const QString& value) {
  if (!value.contains(QChar(kEscCR)) && !value.contains(QChar(kEscLF))) return value;
  QString text = value;
  text.replace(QChar(kEscCR), QChar(kCR));
  text.replace(QChar(kEscLF), QChar(kLF));
  return text;
}

int32_t ParseIntValue(QStringView value) {
  if (value.startsWith(u'$')) return ParseHexValue(value);
  qsizetype i = 0;
  const bool negative = value.startsWith(u'-');
  if (negative) i = 1;
  uint32_t result = 0;
  for (; i < value.size(); ++i) result = result * 10u + (static_cast<uint32_t>(value[i].unicode()) - 48u);
  if (negative) result = 0u - result;
  return static_cast<int32_t>(result);
}

int32_t ParseHexValue(QStringView value) {
  qsizetype i = value.startsWith(u'$') ? 1 : 0;
  uint32_t result = 0;
  for (; i < value.size(); ++i) result = result * 16u + static_cast<uint32_t>(HexCharValue(value[i]));
  return static_cast<int32_t>(result);
}

bool ParseBoolValue(QStringView value) { return ParseIntValue(value) != 0; }

TColor ParseColorValue(QStringView value) { return ParseIntValue(value); }

double ParseFloatValue(const QString& value) {
  QString text = value;
  const QChar separator = FormatSettings().DecimalSeparator;
  text.replace(u'.', separator);
  text.replace(u',', separator);
  double result = 0.0;
  if (!TryStrToFloat(text, result)) return 0.0;
  return result;
}

qsizetype SplitAtComma(QStringView text, qsizetype start, QString& component) {
  if (start < 0) start = 0;
  if (start >= text.size()) {
    component.clear();
    return text.size();
  }
  const qsizetype comma = text.indexOf(u',', start);
  if (comma < 0) {
    component = text.mid(start).toString();
    return text.size();
  }
  component = text.mid(start, comma - start).toString();
  return comma + 1;
}

TPoint ParsePointValue(QStringView value) {
  QString part;
  qsizetype pos = SplitAtComma(value, 0, part);
  TPoint point;
  point.X = ParseIntValue(part);
  SplitAtComma(value, pos, part);
  point.Y = ParseIntValue(part);
  return point;
}

TSize ParseSizeValue(QStringView value) {
  const TPoint p = ParsePointValue(value);
  return TSize{p.X, p.Y};
}

TRect ParseRectValue(QStringView value) {
  QString part;
  int32_t v[4];
  qsizetype pos = 0;
  for (int32_t& component : v) {
    pos = SplitAtComma(value, pos, part);
    component = ParseIntValue(part);
  }
  return TRect{v[0], v[1], v[2], v[3]};
}

TFontStyles ParseFontStyles(QStringView value) {
  return static_cast<TFontStyles>(ParseIntValue(value)) & fsAllStyles;
}

int HexTextToBytes(QStringView text, uint8_t* bytes) {
  const int count = static_cast<int>(text.size() / 2);
  for (int i = 0; i < count; ++i) {
    bytes[i] = static_cast<uint8_t>((HexCharValue(text[2 * i]) << 4) | HexCharValue(text[2 * i + 1]));
  }
  return count;
}

QChar HexDigitChar(int nibble) {
  if (nibble >= 0 && nibble <= 9) return QChar(u'0' + nibble);
  if (nibble >= 10 && nibble <= 15) return QChar(u'A' + nibble - 10);
  return QChar(u'0');
}

int HexCharValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= u'A' && u <= u'F') return u - u'A' + 10;
  if (u >= u'a' && u <= u'f') return u - u'a' + 10;
  return 0;
}

QString ColorToHexText(TColor color) {
  const auto rgb = static_cast<uint32_t>(ColorToRGB(color));
  const QString digits = QStringLiteral("%1%2%3")
                             .arg(rgb & 0xFF, 2, 16, QChar(u'0'))
                             .arg((rgb >> 8) & 0xFF, 2, 16, QChar(u'0'))
                             .arg((rgb >> 16) & 0xFF, 2, 16, QChar(u'0'));
  return QStringLiteral("0x") + digits.toUpper();
}

int32_t ParseHexColorText(const QString& text) {
  if (text.size() <= 2 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) return 0;
  uint32_t result = 0;
  for (qsizetype i = 2; i < text.size(); ++i) result = result * 16u + static_cast<uint32_t>(HexCharValue(text[i]));
  return static_cast<int32_t>(result);
}

uint32_t SwapRedBlue(uint32_t color) {
  return (color & 0xFF00FF00u) | ((color & 0xFFu) << 16) | ((color >> 16) & 0xFFu);
}
