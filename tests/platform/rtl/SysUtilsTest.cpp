/*
 * Checks the conversions between numbers and text, trimming and case, string duplication, the
 * exception classes, and the colour and rectangle helpers. Integer parsing is strict about range
 * and trailing characters, while parsing and writing floats depend on a decimal separator kept in
 * global settings. A guard object pins that separator for the tests that need it and restores it
 * at the end of its scope.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Types.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Pins the decimal separator for one test and restores it afterwards.
class DecimalSeparator {
 public:
  explicit DecimalSeparator(QChar c) : FOld(FormatSettings().DecimalSeparator) { FormatSettings().DecimalSeparator = c; }
  ~DecimalSeparator() { FormatSettings().DecimalSeparator = FOld; }

 private:
  QChar FOld;
};

TEST(SysUtils, StrToIntAcceptsTheLibrarySyntax) {
  struct Case {
    const char* text;
    int64_t value;
  };
  // Hex digits give the 32-bit pattern, so $FFFFFFFF is -1, while the same number in decimal would
  // be out of range. The sign goes before the prefix: -$10 is -16.
  const Case cases[] = {
      {"0", 0},          {"42", 42},       {"-42", -42},        {"+7", 7},           {"  12", 12},
      {"$1F", 31},       {"$1f", 31},      {"0x1F", 31},        {"x10", 16},         {"-$10", -16},
      {"2147483647", 2147483647},          {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"$FFFFFFFF", -1}, {"$7FFFFFFF", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt(QString::fromLatin1(c.text)), c.value);
  }
}

TEST(SysUtils, StrToIntRejectsWhatIsNotAnInteger) {
  // Leading blanks are accepted but trailing ones are not. $1FFFFFFFF fails because it needs 33
  // bits.
  for (const char* text : {"", " ", "12 ", "1.5", "abc", "$", "0x", "2147483648", "-2147483649", "$1FFFFFFFF", "--1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(StrToInt(QString::fromLatin1(text)), EConvertError);
    int v = 5;
    EXPECT_FALSE(TryStrToInt(QString::fromLatin1(text), v));
    // A failed try leaves the caller's variable as it was.
    EXPECT_EQ(v, 5);
  }
  try {
    StrToInt(QStringLiteral("zz"));
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("'zz' is not a valid integer value"));
  }
  EXPECT_EQ(StrToInt64(QStringLiteral("9223372036854775807")), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(StrToInt64(QStringLiteral("$FFFFFFFFFFFFFFFF")), -1);
  EXPECT_THROW(StrToInt64(QStringLiteral("9223372036854775808")), EConvertError);
}

TEST(SysUtils, IntToHexPadsAndShowsTwosComplement) {
  EXPECT_EQ(IntToHex(255, 6), QStringLiteral("0000FF"));
  // The width is a minimum: longer numbers are not cut.
  EXPECT_EQ(IntToHex(0x1ABCDEF, 2), QStringLiteral("1ABCDEF"));
  EXPECT_EQ(IntToHex(0, 1), QStringLiteral("0"));
  // The value is widened to 64 bits, so -1 takes sixteen digits although eight were asked for.
  EXPECT_EQ(IntToHex(-1, 8), QStringLiteral("FFFFFFFFFFFFFFFF"));
}

TEST(SysUtils, FloatsUseTheLocaleDecimalSeparator) {
  struct Case {
    double value;
    const char* dot;  // FloatToStr of the value, with "." for the separator
    double parsed;    // StrToFloat of that text
  };
  // Text carries at most 15 significant digits, so 1/3 and the 18-digit number do not come back
  // exactly; "parsed" holds what the shortened text means. Small values switch to an exponent
  // between 0.0001 and 1E-5.
  const Case cases[] = {{3.5, "3.5", 3.5},
                        {-0.25, "-0.25", -0.25},
                        {100, "100", 100},
                        {1e20, "1E20", 1e20},
                        {1e-5, "1E-5", 1e-5},
                        {0.0001, "0.0001", 0.0001},
                        {1.0 / 3, "0.333333333333333", 0.333333333333333},
                        {123456789012345678.0, "1.23456789012346E17", 1.23456789012346e17},
                        {0, "0", 0}};
  for (QChar sep : {QChar(u'.'), QChar(u',')}) {
    DecimalSeparator pin(sep);
    for (const Case& c : cases) {
      QString expected = QString::fromLatin1(c.dot);
      expected.replace(u'.', sep);
      SCOPED_TRACE(expected.toStdString());
      EXPECT_EQ(FloatToStr(c.value), expected);
      EXPECT_DOUBLE_EQ(StrToFloat(expected), c.parsed);
    }
  }
}

TEST(SysUtils, StrToFloatRejectsTheOtherSeparatorAndGarbage) {
  DecimalSeparator pin(u',');
  // Unlike the integer parser, this one takes blanks on both sides.
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral(" 3,5 ")), 3.5);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("-2e3")), -2000);
  EXPECT_DOUBLE_EQ(StrToFloat(QStringLiteral("5,")), 5);
  for (const char* text : {"3.5", "", "-", "+", "e5", "1e", "1,2,3", "1x", "1e999"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(StrToFloat(QString::fromLatin1(text)), EConvertError);
  }
  EXPECT_DOUBLE_EQ(StrToFloatDef(QStringLiteral("x"), 1.25), 1.25);
}

TEST(SysUtils, TrimAndCase) {
  EXPECT_EQ(Trim(QStringLiteral(" \t a b \r\n")), QStringLiteral("a b"));
  EXPECT_EQ(TrimLeft(QStringLiteral("  a ")), QStringLiteral("a "));
  EXPECT_EQ(TrimRight(QStringLiteral("  a ")), QStringLiteral("  a"));
  // The plain function changes only ASCII letters and leaves "ñ" alone; the Ansi one raises it
  // too.
  EXPECT_EQ(UpperCase(QStringLiteral("añb")), QStringLiteral("AñB"));
  EXPECT_EQ(AnsiUpperCase(QStringLiteral("añb")), QStringLiteral("AÑB"));
}

TEST(SysUtils, WideStrDupCopiesWithTerminator) {
  const char16_t text[] = u"hola";
  char16_t* copy = WideStrDup(text);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, text);
  EXPECT_EQ(QString::fromUtf16(copy), QStringLiteral("hola"));
  // The copy belongs to the caller and is released with free, not delete.
  free(copy);
  EXPECT_EQ(WideStrDup(nullptr), nullptr);
}

TEST(SysUtils, ExceptionsCarryTheirMessage) {
  try {
    throw EFOpenError(QStringLiteral("Cannot open file \"á\""));
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot open file \"á\""));
    // what() gives the message as UTF-8, so "á" is two bytes.
    EXPECT_STREQ(e.what(), "Cannot open file \"\xC3\xA1\"");
  }
  try {
    RaiseLastOSError(2);
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 2);
    EXPECT_TRUE(e.Message().contains(SysErrorMessage(2)));
  }
}

TEST(Types, SystemColoursAndRectangles) {
  // Red sits in the lowest byte, the reverse of the usual web notation.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
  // A system colour index outside the known ones gives black.
  EXPECT_EQ(ColorToRGB(clSystemColor | 200), clBlack);
  TRect r;
  EXPECT_TRUE(IntersectRect(r, Rect(0, 0, 10, 10), Rect(5, 5, 20, 20)));
  EXPECT_EQ(r, Rect(5, 5, 10, 10));
  // Right and bottom edges lie outside a rectangle, so two that only touch at x = 10 share
  // nothing, and the result is left empty.
  EXPECT_FALSE(IntersectRect(r, Rect(0, 0, 10, 10), Rect(10, 0, 20, 10)));
  EXPECT_TRUE(r.IsEmpty());
  // An empty rectangle adds nothing to a union; counting its corner would have given (0, 0, 3, 4).
  EXPECT_TRUE(UnionRect(r, Rect(0, 0, 0, 0), Rect(1, 2, 3, 4)));
  EXPECT_EQ(r, Rect(1, 2, 3, 4));
  EXPECT_TRUE(Rect(0, 0, 2, 2).Contains(Point(1, 1)));
  EXPECT_FALSE(Rect(0, 0, 2, 2).Contains(Point(2, 1)));
}

}  // namespace
