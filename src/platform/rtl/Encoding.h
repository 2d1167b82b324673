// Code pages of old stored texts. The ANSI code page (CP_ACP) is Windows-1252; UTF-8 and ISO-8859-1 are
// known as well. An unknown code page is treated as the ANSI one.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

constexpr unsigned CP_ACP = 0;
constexpr unsigned CP_WINDOWS_1252 = 1252;
constexpr unsigned CP_ISO_8859_1 = 28591;
constexpr unsigned CP_UTF8 = 65001;

// Bytes in the code page to UTF-16. Windows-1252's five unassigned bytes map to the C1 controls of the
// same value.
QString AnsiDecode(const char* data, size_t size, unsigned codePage = CP_ACP);
inline QString AnsiDecode(const QByteArray& bytes, unsigned codePage = CP_ACP) {
  return AnsiDecode(bytes.constData(), static_cast<size_t>(bytes.size()), codePage);
}
// UTF-16 to bytes in the code page; a character the code page cannot hold becomes "?".
QByteArray AnsiEncode(const QString& text, unsigned codePage = CP_ACP);
