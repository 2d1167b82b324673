/*
 * Converts between text and numbers, dates, colours and rectangles, and turns operating-system
 * errors into exceptions. The integer readers share one parser that takes the target type's
 * bounds; the raising and defaulting variants only decide what to do when the `TryStr` function
 * returns false. Floating-point and date conversions read the object returned by `FormatSettings`,
 * which is filled from the system locale on first use and can be changed afterwards, so their
 * results depend on that shared state. System error codes come from `errno` and have to be fetched
 * before another call overwrites them.
 */
#include "platform/rtl/SysUtils.h"

#include "platform/rtl/Types.h"

#include <QLocale>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>

#include <unistd.h>

// The UTF-8 copy is made here because `what()` is noexcept and returns a raw pointer, so the bytes
// must already exist and live as long as the exception.
Exception::Exception(const QString& message) : FMessage(message), FUtf8(message.toUtf8()) {}

Exception::~Exception() = default;

// Both copies change together so that `Message()` and `what()` agree. A pointer obtained earlier
// from `what()` must not be used after this call.
void Exception::SetMessage(const QString& message) {
  FMessage = message;
  FUtf8 = message.toUtf8();
}

QString SysErrorMessage(int code) {
  char buffer[256];
  // The GNU strerror_r returns the text, which may or may not be the buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return QString::fromLocal8Bit(text);
}

// `errno` is read as the argument, before any message text is built, since building it could
// change the value.
void RaiseLastOSError() { RaiseLastOSError(errno); }

// Never returns. Code 0 means no system error was recorded, so a general message replaces the
// system text.
void RaiseLastOSError(int code) {
  if (code != 0)
    throw EOSError(QStringLiteral("System Error.  Code: %1.\n%2").arg(code).arg(SysErrorMessage(code)), code);
  throw EOSError(QStringLiteral("A call to an OS function failed"), 0);
}

// Call this directly after the failing operation; a later library call may overwrite `errno`.
int GetLastError() { return errno; }

// The static is initialised once, and callers get a reference to it, so a change made through it
// affects every later conversion in the process.
TFormatSettings& FormatSettings() {
  static TFormatSettings settings = [] {
    TFormatSettings s;
    const QLocale locale = QLocale::system();
    const QString dp = locale.decimalPoint();
    const QString gs = locale.groupSeparator();
    // The fields hold one QChar, so a locale separator that is empty or longer keeps the
    // structure's default.
    if (dp.size() == 1) s.DecimalSeparator = dp.at(0);
    if (gs.size() == 1) s.ThousandSeparator = gs.at(0);
    s.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    s.LongTimeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long time format of some locales names the time zone, which the library's does not.
    s.LongTimeFormat.remove(u't');
    // A format such as "HH:mm:ss t" would otherwise keep the blank that stood before the zone.
    s.LongTimeFormat = s.LongTimeFormat.trimmed();
    return s;
  }();
  return settings;
}

QString IntToStr(int64_t value) { return QString::number(value); }

QString IntToHex(int64_t value, int digits) {
  // Negative values show their two's complement, as wide as the value's type.
  const uint64_t bits = static_cast<uint64_t>(value);
  // `digits` is a minimum and never truncates: 255 with 4 digits gives "00FF", while -1 gives
  // sixteen F even when 8 digits are asked for.
  QString text = QString::number(bits, 16).toUpper();
  if (text.size() < digits) text.prepend(QString(digits - text.size(), u'0'));
  return text;
}

namespace {

// Shared by the trimming functions and the integer parser. Control characters count as blank, but
// a no-break space (U+00A0) does not.
bool IsBlank(QChar c) { return c.unicode() <= 0x20; }

// Parses the whole text as an integer in the library's syntax; false when it is not one or out of range.
bool ParseInt64(const QString& text, int64_t minValue, int64_t maxValue, int64_t& out) {
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'-' || text[i] == u'+')) {
    negative = text[i] == u'-';
    ++i;
  }
  int base = 10;
  if (i < n && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  } else if (i < n && (text[i] == u'x' || text[i] == u'X')) {
    base = 16;
    ++i;
  }
  // Rejects empty or blank text, a lone sign and a prefix without digits, such as "$".
  if (i >= n) return false;
  // A positive hexadecimal literal may fill all bits of the type ($FFFFFFFF is -1 as a 32-bit integer).
  const uint64_t maxMagnitude = static_cast<uint64_t>(maxValue);
  // The largest magnitude accepted. For 32 bits it is 2147483647 for plain decimals, 2147483648
  // after a minus sign and 4294967295 for unsigned hexadecimal.
  const uint64_t limit = negative ? maxMagnitude + 1
                         : base == 16 ? (maxMagnitude == std::numeric_limits<int64_t>::max()
                                             ? std::numeric_limits<uint64_t>::max()
                                             : maxMagnitude * 2 + 1)
                                      : maxMagnitude;
  uint64_t value = 0;
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    int digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    // Tests before multiplying, so the accumulator cannot overflow. With limit 2147483647 and
    // value 214748364, digit 7 passes because (limit - 7) / 10 is 214748364, while digit 8 gives
    // 214748363 and fails.
    if (value > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  // The minimum is assigned directly because its magnitude has no positive signed counterpart to
  // negate. Without a minus sign, a 32-bit $FFFFFFFF becomes 4294967295 - 4294967296 = -1.
  if (negative) {
    out = value == maxMagnitude + 1 ? minValue : -static_cast<int64_t>(value);
  } else if (value > maxMagnitude) {
    // Only a full-width hexadecimal literal gets here: wrap it into the signed range (2^bits = 2 * (max + 1)).
    out = maxMagnitude == std::numeric_limits<int64_t>::max()
              ? static_cast<int64_t>(value)
              : static_cast<int64_t>(value) - static_cast<int64_t>(2 * (maxMagnitude + 1));
  } else {
    out = static_cast<int64_t>(value);
  }
  return true;
}

[[noreturn]] void RaiseNotInteger(const QString& text) {
  throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

}  // namespace

bool TryStrToInt64(const QString& text, int64_t& value) {
  return ParseInt64(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value);
}

// The 32-bit bounds also set where hexadecimal wraps: "$FFFFFFFF" is -1 here but 4294967295 in
// `TryStrToInt64`. On failure `value` keeps its previous content.
bool TryStrToInt(const QString& text, int& value) {
  int64_t v;
  if (!ParseInt64(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v)) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(const QString& text) {
  int value;
  if (!TryStrToInt(text, value)) RaiseNotInteger(text);
  return value;
}

int64_t StrToInt64(const QString& text) {
  int64_t value;
  if (!TryStrToInt64(text, value)) RaiseNotInteger(text);
  return value;
}

int StrToIntDef(const QString& text, int fallback) {
  int value;
  return TryStrToInt(text, value) ? value : fallback;
}

QString FloatToStr(double value) {
  if (std::isnan(value)) return QStringLiteral("NAN");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  char buffer[64];
  // Fifteen significant digits hide binary rounding noise, so 0.1 + 0.2 prints as 0.3; reading the
  // text back may therefore not give the identical double.
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  // %G writes "1E+20" and "1E-05"; the library writes "1E20" and "1E-5".
  QString text = QString::fromLatin1(buffer);
  const qsizetype e = text.indexOf(u'E');
  if (e >= 0) {
    QString mantissa = text.left(e);
    // For "1E-05" the exponent part is "-05": the sign is noted and removed, leading zeros go
    // until one digit is left, and the parts rejoin as "1E-5".
    QString exponent = text.mid(e + 1);
    bool negative = exponent.startsWith(u'-');
    if (exponent.startsWith(u'-') || exponent.startsWith(u'+')) exponent.remove(0, 1);
    while (exponent.size() > 1 && exponent.startsWith(u'0')) exponent.remove(0, 1);
    text = mantissa + u'E' + (negative ? QStringLiteral("-") : QString()) + exponent;
  }
  text.replace(u'.', FormatSettings().DecimalSeparator);
  return text;
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  // The clamps bound the output length, which keeps the general form within the 64-byte buffer
  // below.
  precision = std::clamp(precision, 1, 18);
  digits = std::clamp(digits, 0, 18);
  // With precision 3, 999 is written in fixed form, but 1000 reaches 10^3 and falls through to the
  // general form. Infinities and NaN are left to `FloatToStr`.
  if (format == TFloatFormat::ffFixed && std::isfinite(value) && std::fabs(value) < std::pow(10.0, precision)) {
    QString text = QString::number(value, 'f', digits);
    text.replace(u'.', FormatSettings().DecimalSeparator);
    return text;
  }
  if (!std::isfinite(value)) return FloatToStr(value);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*G", precision, value);
  QString text = QString::fromLatin1(buffer);
  text.replace(u'.', FormatSettings().DecimalSeparator);
  return text;
}

// An invalid date-time gives an empty text.
QString DateToStr(const QDateTime& value) { return value.toString(FormatSettings().ShortDateFormat); }

QString TimeToStr(const QDateTime& value) { return value.toString(FormatSettings().LongTimeFormat); }

QString GetComputerName() {
  // The zeroed array and the size less one keep a terminator in place even when the host name is
  // truncated.
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return QString();
  return QString::fromLocal8Bit(name);
}

bool TryStrToFloat(const QString& text, double& value) {
  const QString trimmed = Trim(text);
  if (trimmed.isEmpty()) return false;
  const QChar sep = FormatSettings().DecimalSeparator;
  // Build a C-locale text: only digits, one separator, a sign and an exponent are allowed.
  QByteArray c;
  c.reserve(trimmed.size());
  int i = 0;
  const int n = static_cast<int>(trimmed.size());
  if (trimmed[i] == u'+' || trimmed[i] == u'-') c.append(static_cast<char>(trimmed[i++].unicode()));
  // One digit on either side of the separator is enough: "5," and ",5" pass with a comma
  // separator, a lone "," does not.
  bool digits = false, point = false;
  for (; i < n; ++i) {
    const QChar ch = trimmed[i];
    if (ch.unicode() >= u'0' && ch.unicode() <= u'9') {
      c.append(static_cast<char>(ch.unicode()));
      digits = true;
    } else if (ch == sep && !point) {
      c.append('.');
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < n && (trimmed[i] == u'e' || trimmed[i] == u'E')) {
    c.append('e');
    ++i;
    if (i < n && (trimmed[i] == u'+' || trimmed[i] == u'-')) c.append(static_cast<char>(trimmed[i++].unicode()));
    bool expDigits = false;
    for (; i < n && trimmed[i].unicode() >= u'0' && trimmed[i].unicode() <= u'9'; ++i) {
      c.append(static_cast<char>(trimmed[i].unicode()));
      expDigits = true;
    }
    if (!expDigits) return false;
  }
  // Anything left over fails the whole text, including a second decimal separator or a thousand
  // separator.
  if (i != n) return false;
  // strtod follows LC_NUMERIC; the text above is in the C form, so parse with the C locale's rules.
  locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  // `uselocale` switches the calling thread only. The old locale must be restored before the
  // temporary one is freed.
  locale_t old = uselocale(cLocale);
  char* end = nullptr;
  // `strtod` sets `errno` only on a range error, so it is cleared first and copied before the
  // locale calls can change it.
  errno = 0;
  const double v = std::strtod(c.constData(), &end);
  const int err = errno;
  uselocale(old);
  freelocale(cLocale);
  if (end == nullptr || *end != '\0') return false;
  // Overflow such as "1E400" is refused, while a value too small to represent is accepted as the
  // tiny or zero result.
  if (err == ERANGE && std::isinf(v)) return false;
  value = v;
  return true;
}

double StrToFloat(const QString& text) {
  double value;
  if (!TryStrToFloat(text, value))
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
  return value;
}

double StrToFloatDef(const QString& text, double fallback) {
  double value;
  return TryStrToFloat(text, value) ? value : fallback;
}

QString TrimLeft(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.mid(i);
}

QString TrimRight(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && IsBlank(text[n - 1])) --n;
  return text.left(n);
}

QString Trim(const QString& text) { return TrimLeft(TrimRight(text)); }

QString AnsiUpperCase(const QString& text) { return text.toUpper(); }
QString AnsiLowerCase(const QString& text) { return text.toLower(); }

QString UpperCase(const QString& text) {
  QString result = text;
  for (QChar& c : result)
    if (c.unicode() >= u'a' && c.unicode() <= u'z') c = QChar(c.unicode() - 32);
  return result;
}

QString LowerCase(const QString& text) {
  QString result = text;
  for (QChar& c : result)
    if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(c.unicode() + 32);
  return result;
}

char16_t* WideStrDup(const char16_t* text) {
  if (text == nullptr) return nullptr;
  // Counts UTF-16 units, so a surrogate pair counts as two. The terminator is copied along with
  // the text.
  size_t n = 0;
  while (text[n] != 0) ++n;
  auto* copy = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
  if (copy == nullptr) throw EOutOfMemory(QStringLiteral("Out of memory"));
  std::memcpy(copy, text, (n + 1) * sizeof(char16_t));
  return copy;
}

TColor ColorToRGB(TColor color) {
  // The classic default scheme's values of the 25 system colours, in 0x00BBGGRR.
  static constexpr TColor kSystem[25] = {
      0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000,
      0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D,
      0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF};
  // The two special colours are handled before the high byte is examined, so their own bits are
  // never taken for an index or an RGB value.
  if (color == clNone) return clBlack;
  if (color == clDefault) return kSystem[5];
  // A high byte of FF marks a system colour whose low byte is the table index: 0xFF000005 gives
  // entry 5, white. Indexes from 25 up give black.
  if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u) {
    const unsigned index = static_cast<uint32_t>(color) & 0xFFu;
    return index < 25 ? kSystem[index] : clBlack;
  }
  return color & 0x00FFFFFF;
}

// Each field is computed from the same field of the inputs, so `result` may be `a` or `b`. Edges
// (0,0,10,10) and (5,5,20,20) give (5,5,10,10).
bool IntersectRect(TRect& result, const TRect& a, const TRect& b) {
  result.Left = std::max(a.Left, b.Left);
  result.Top = std::max(a.Top, b.Top);
  result.Right = std::min(a.Right, b.Right);
  result.Bottom = std::min(a.Bottom, b.Bottom);
  // Rectangles that do not overlap produce crossed or touching edges; these are replaced by a
  // default rectangle so callers never see them.
  if (result.IsEmpty()) {
    result = TRect{};
    return false;
  }
  return true;
}

// An empty input is ignored instead of stretching the union towards its position. If both are
// empty, `result` is reset and the function returns false.
bool UnionRect(TRect& result, const TRect& a, const TRect& b) {
  if (a.IsEmpty()) result = b;
  else if (b.IsEmpty()) result = a;
  else
    result = TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                   std::max(a.Bottom, b.Bottom)};
  if (result.IsEmpty()) {
    result = TRect{};
    return false;
  }
  return true;
}
