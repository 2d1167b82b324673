/*
 * Converts stored texts between bytes and UTF-16. Qt does the work for UTF-8, while the other
 * pages are handled here, one byte to one code unit. Both directions share one table for the range
 * where Windows-1252 differs from ISO-8859-1.
 */
#include "platform/rtl/Encoding.h"

namespace {

// Windows-1252 bytes 0x80-0x9F; the unassigned ones (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their C1 value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool IsAnsi(unsigned codePage) { return codePage != CP_UTF8 && codePage != CP_ISO_8859_1; }

}  // namespace

QString AnsiDecode(const char* data, size_t size, unsigned codePage) {
  if (codePage == CP_UTF8) return QString::fromUtf8(data, static_cast<qsizetype>(size));
  QString text(static_cast<qsizetype>(size), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  const bool ansi = IsAnsi(codePage);
  for (size_t i = 0; i < size; ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    // Outside 0x80-0x9F a byte equals its code unit. Byte 0x80 becomes 0x20AC in the ANSI page but
    // stays 0x0080 in ISO-8859-1.
    out[i] = (ansi && b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  return text;
}

QByteArray AnsiEncode(const QString& text, unsigned codePage) {
  if (codePage == CP_UTF8) return text.toUtf8();
  QByteArray bytes(text.size(), Qt::Uninitialized);
  const bool ansi = IsAnsi(codePage);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    // Stands unless a byte is found below; a surrogate pair is two code units and so yields two
    // question marks.
    char out = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF) || (!ansi && c <= 0xFF)) {
      out = static_cast<char>(c);
    } else if (ansi) {
      for (int k = 0; k < 32; ++k) {
        if (kCp1252High[k] == c) {
          out = static_cast<char>(0x80 + k);
          break;
        }
      }
    }
    bytes[i] = out;
  }
  return bytes;
}
