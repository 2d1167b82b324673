/*
 * Checks how answer text is split into lines and how one line is parsed. ParseAnswerLine fills a
 * TAnswerLine from "[name]:[value]" and returns false if the line doesn't have that form. Names
 * starting with "#RadGrp#" take a second path, which yields a group number and perhaps a caption.
 */
#include "page/AnswerText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct TLineCase {
  const char* line;
  bool ok;
  const char* name;
  const char* value;
};

TEST(AnswerText, ParsesNameAndValueBetweenTheBrackets) {
  const TLineCase cases[] = {
      {"[Q1]:[yes]", true, "Q1", "yes"},
      {"[Q1]:[a]b]", true, "Q1", "a]b"},          // the last "]" closes the value
      {"[Q1]:[abc", true, "Q1", ""},              // no closing bracket: empty value
      {"[Q1]:[]", true, "Q1", ""},
      {"  [Edit 3]:[12,5] tail", true, "Edit 3", "12,5"},
      {"Q1]:[x]", false, "", ""},                 // the only "[" is the separator's own
      {"[Q1][yes]", false, "", ""},               // no separator
      {"]:[x][", false, "", ""},                  // the first "[" lies after the separator's start
      {"", false, "", ""},
  };
  for (const auto& c : cases) {
    TAnswerLine a;
    ASSERT_EQ(ParseAnswerLine(QString::fromUtf8(c.line), a), c.ok) << c.line;
    // After a refused line the fields are not checked, so their content is left open.
    if (!c.ok) continue;
    EXPECT_EQ(a.Name, QString::fromUtf8(c.name)) << c.line;
    EXPECT_EQ(a.Value, QString::fromUtf8(c.value)) << c.line;
    EXPECT_FALSE(a.Radio) << c.line;
  }
}

TEST(AnswerText, RadioGroupLines) {
  TAnswerLine a;
  ASSERT_TRUE(ParseAnswerLine(QStringLiteral("[#RadGrp#2]:[1]-[Paris]"), a));
  EXPECT_TRUE(a.Radio);
  EXPECT_EQ(a.Group, 2);
  EXPECT_TRUE(a.HasCaption);
  EXPECT_EQ(a.Caption, QStringLiteral("Paris"));

  ASSERT_TRUE(ParseAnswerLine(QStringLiteral("[#RadGrp#7]:[x]-[a]-[b]"), a));
  EXPECT_EQ(a.Caption, QStringLiteral("a]-[b"));  // after the first "]-["

  ASSERT_TRUE(ParseAnswerLine(QStringLiteral("[#RadGrp#3]:[Paris]"), a));
  EXPECT_TRUE(a.Radio);
  // The same object held a caption from the line before, so parsing has to reset this flag.
  EXPECT_FALSE(a.HasCaption);

  // The group must be a number: a letter or nothing at all refuses the whole line.
  EXPECT_FALSE(ParseAnswerLine(QStringLiteral("[#RadGrp#x]:[1]-[Paris]"), a));
  EXPECT_FALSE(ParseAnswerLine(QStringLiteral("[#RadGrp#]:[1]-[Paris]"), a));
}

TEST(AnswerText, SplitsAtEveryLineBreakKind) {
  // "\r\n" counts as one break, so no empty line appears between "a" and "b".
  EXPECT_EQ(SplitAnswerLines(QStringLiteral("a\r\nb\rc\nd")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
  // An empty line in the middle is kept, but the break at the end adds none: three entries, not
  // four.
  EXPECT_EQ(SplitAnswerLines(QStringLiteral("a\n\nb\n")),
            (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
  EXPECT_TRUE(SplitAnswerLines(QString()).isEmpty());
}

}  // namespace
