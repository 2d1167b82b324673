/*
 * Checks conversion between bytes and text for the default Windows-1252 code page and for code
 * pages named by the caller.
 */
#include "platform/rtl/Encoding.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;

TEST(Encoding, Windows1252IsTheAnsiCodePage) {
  const QByteArray bytes = Bytes({0x41, 0xE9, 0x80, 0x93, 0x94, 0x9F, 0x81, 0xFF});
  const QString text = AnsiDecode(bytes);
  // 0x81 has no character in Windows-1252 and decodes to U+0081, so the bytes survive the round
  // trip.
  EXPECT_EQ(text, QString::fromUtf16(u"A\u00E9\u20AC\u201C\u201D\u0178\u0081\u00FF"));
  EXPECT_EQ(AnsiEncode(text), bytes);
  EXPECT_EQ(AnsiDecode(bytes, CP_WINDOWS_1252), text);
}

TEST(Encoding, OtherCodePagesAndUnmappableCharacters) {
  EXPECT_EQ(AnsiDecode(Bytes({0x80}), CP_ISO_8859_1), QString(QChar(0x80)));
  EXPECT_EQ(AnsiDecode(Bytes({0xC3, 0xA9}), CP_UTF8), QString::fromUtf16(u"\u00E9"));
  // A character the code page lacks becomes one question mark.
  EXPECT_EQ(AnsiEncode(QString::fromUtf16(u"a\u4E2Db")), QByteArray("a?b"));
  EXPECT_EQ(AnsiEncode(QString::fromUtf16(u"\u20AC"), CP_ISO_8859_1), QByteArray("?"));
  EXPECT_EQ(AnsiEncode(QString::fromUtf16(u"\u00E9"), CP_UTF8), QByteArray("\xC3\xA9"));
}

}  // namespace
