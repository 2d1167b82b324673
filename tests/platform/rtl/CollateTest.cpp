/*
 * Checks two families of string comparison: the locale-aware functions that order text as Spanish
 * does, and the plain ones that go by character codes and fold only ASCII letters. The first
 * family reads a collation locale that is shared by the whole process, so its tests run inside a
 * fixture that sets and clears it. The plain functions are tested without the fixture.
 */
#include "platform/rtl/Collate.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

class Collation : public testing::Test {
 protected:
  void SetUp() override { SetCollationLocale(QStringLiteral("es_ES")); }
  void TearDown() override { SetCollationLocale(QString()); }
};

TEST_F(Collation, AnsiCompareTextIgnoresCaseButNotAccents) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;
  };
  const Case cases[] = {
      {u"abc", u"ABC", 0},   {u"FullScreen", u"fullscreen", 0}, {u"a", u"b", -1},     {u"B", u"a", 1},
      {u"é", u"e", 1},       {u"Éxito", u"éxito", 0},           {u"ab", u"abc", -1},  {u"", u"", 0},
      {u"ña", u"oa", -1},    {u"ña", u"na", 1},  // Spanish: ñ sorts after n, before o
      {u"ábaco", u"abeja", -1},  // an accent weighs less than a later letter
  };
  for (const Case& c : cases) {
    const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
    SCOPED_TRACE((a + u'|' + b).toStdString());
    EXPECT_EQ(AnsiCompareText(a, b), c.expected);
    // Swapping the arguments must flip the sign exactly: "é" against "e" gives 1, so "e" against
    // "é" must give -1, and equal pairs stay at 0.
    EXPECT_EQ(AnsiCompareText(b, a), -c.expected);
  }
}

TEST_F(Collation, AnsiCompareStrSeparatesCase) {
  EXPECT_NE(AnsiCompareStr(QStringLiteral("a"), QStringLiteral("A")), 0);
  EXPECT_EQ(AnsiCompareStr(QStringLiteral("a"), QStringLiteral("A")), -AnsiCompareStr(QStringLiteral("A"), QStringLiteral("a")));
  EXPECT_EQ(AnsiCompareStr(QStringLiteral("abc"), QStringLiteral("abc")), 0);
  EXPECT_LT(AnsiCompareStr(QStringLiteral("a"), QStringLiteral("b")), 0);
  EXPECT_LT(AnsiCompareStr(QStringLiteral("B"), QStringLiteral("c")), 0);  // not code-unit order
  EXPECT_TRUE(AnsiSameText(QStringLiteral("Niño"), QStringLiteral("NIÑO")));
  EXPECT_FALSE(AnsiSameStr(QStringLiteral("Niño"), QStringLiteral("NIÑO")));
}

TEST(CompareText, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(CompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
  EXPECT_NE(CompareText(QStringLiteral("ñ"), QStringLiteral("Ñ")), 0);
  // The result shows which way the folding goes. Folded to lower case, 'a' would stay 0x61, above
  // '_', and the sign would turn.
  EXPECT_LT(CompareText(QStringLiteral("a"), QStringLiteral("_")), 0);  // 'A' (0x41) < '_' (0x5F)
  EXPECT_LT(CompareStr(QStringLiteral("B"), QStringLiteral("a")), 0);
  EXPECT_TRUE(SameText(QStringLiteral("Key"), QStringLiteral("kEY")));
}

}  // namespace
