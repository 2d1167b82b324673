#include "page/CtrlEdit.h"

#include "ControlTestSupport.h"
#include "TestSupport.h"
#include "common/TextFont.h"

#include <gtest/gtest.h>

namespace {

const QString kTimeMask = QStringLiteral("!90:00;1;_");

TEST(EditMask, ReadsBodySaveFlagAndBlank) {
  const TEditMask time(kTimeMask);
  EXPECT_EQ(time.Length(), 5);
  EXPECT_TRUE(time.SaveLiterals());
  EXPECT_EQ(time.Blank(), u'_');
  EXPECT_TRUE(time.Reversed());
  EXPECT_TRUE(time.IsLiteral(2));
  EXPECT_TRUE(time.IsInput(0));
  EXPECT_FALSE(time.IsLiteral(5));  // outside the mask

  const TEditMask date(QStringLiteral("00/00;0;*"));
  EXPECT_FALSE(date.SaveLiterals());
  EXPECT_EQ(date.Blank(), u'*');
  EXPECT_FALSE(date.Reversed());

  // No fields: literals are saved and the blank is '_'; an escaped mask letter is a literal.
  const TEditMask plain(QStringLiteral("\\L0>0"));
  EXPECT_TRUE(plain.SaveLiterals());
  EXPECT_EQ(plain.Blank(), u'_');
  EXPECT_EQ(plain.Length(), 3);
  EXPECT_TRUE(plain.IsLiteral(0));
  EXPECT_TRUE(plain.IsInput(1));
  EXPECT_TRUE(plain.IsInput(2));
}

TEST(EditMask, FormatPadAndValue) {
  struct Case {
    const char16_t* mask;
    const char16_t* op;  // F format, P pad, V value
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"!90:00;1;_", u"F", u"930", u"_9:30"},    // right-aligned under '!'
      {u"00:00;1;_", u"F", u"12", u"12:__"},      // left-aligned otherwise
      {u"00:00;1;_", u"F", u"123456", u"12:34"},  // extra characters dropped
      {u"!90:00;1;_", u"P", u"", u"__:__"},
      {u"!90:00;1;_", u"P", u"1230", u"12:30"},   // literal inserted
      {u"!90:00;1;_", u"P", u"12:30", u"12:30"},  // literal matched, not doubled
      {u"!90:00;1;_", u"P", u"9:30", u"_9:30"},   // matched from the end under '!'
      {u"00:00;1;_", u"P", u"9:3", u"9_:3_"},
      {u"!90:00;1;_", u"V", u"__:__", u"  :  "},  // leading blanks gone, formatted with spaces
      {u"!90:00;1;_", u"V", u"12:30", u"12:30"},
      {u"!90:00;1;_", u"V", u"9_:__", u"9 :  "},  // trailing blanks stay, as spaces
      {u"000;0;_", u"V", u"12_", u"12"},          // trailing blanks gone, no literals kept
      {u"00-00;0;_", u"V", u"1_-3_", u"1 3"},
  };
  for (const Case& c : cases) {
    const TEditMask mask(QString::fromUtf16(c.mask));
    const QString in = QString::fromUtf16(c.in);
    const QString op = QString::fromUtf16(c.op);
    const QString got = op == u"F" ? mask.Format(in, mask.Blank())
                        : op == u"P" ? mask.Pad(in, mask.Blank())
                                     : mask.ValueOf(in);
    EXPECT_EQ(got, QString::fromUtf16(c.out)) << op.toStdString() << " " << QString::fromUtf16(c.mask).toStdString()
                                              << " '" << in.toStdString() << "'";
  }
}

void Key(TEditState& edit, uint16_t key) {
  uint16_t k = key;
  ASSERT_TRUE(edit.KeyDown(k));
  EXPECT_EQ(k, 0);
}

void Type(TEditState& edit, const QString& text) {
  for (QChar c : text) {
    char16_t ch = c.unicode();
    ASSERT_TRUE(edit.KeyPress(ch));
    EXPECT_EQ(ch, 0);
  }
}

TEST(EditState, PlainKeysAndTyping) {
  TEditState edit;
  edit.SetText(QStringLiteral("abcd"));
  EXPECT_EQ(edit.SelStart(), 0);
  EXPECT_EQ(edit.SelLength(), 4);

  struct Case {
    int selStart;
    int selLength;
    uint16_t key;
    const char16_t* text;
    int caret;
  };
  const Case cases[] = {
      {0, 4, vkEditBack, u"abcd", 0},  // a selection is only collapsed, nothing deleted
      {2, 2, vkEditBack, u"acd", 1},   // collapsed, then the character before the caret goes
      {1, 0, vkEditDelete, u"acd", 1},
      {4, 0, vkEditDelete, u"abcd", 4},  // nothing after the caret
      {2, 1, vkEditHome, u"abcd", 0},
      {1, 0, vkEditEnd, u"abcd", 4},
      {0, 0, vkEditLeft, u"abcd", 0},
      {2, 0, vkEditLeft, u"abcd", 1},
      {4, 0, vkEditRight, u"abcd", 4},
      {1, 2, vkEditRight, u"abcd", 2},
  };
  for (const Case& c : cases) {
    edit.SetText(QStringLiteral("abcd"));
    edit.SetSelStart(c.selStart);
    edit.SetSelLength(c.selLength);
    Key(edit, c.key);
    EXPECT_EQ(edit.Text(), QString::fromUtf16(c.text)) << "key " << c.key << " at " << c.selStart;
    EXPECT_EQ(edit.SelStart(), c.caret) << "key " << c.key << " at " << c.selStart;
    EXPECT_EQ(edit.SelLength(), 0);
    EXPECT_EQ(edit.Length(), edit.Text().size());
  }

  // Other keys stay unhandled and keep their code; control characters are not typed.
  uint16_t other = 13;
  EXPECT_FALSE(edit.KeyDown(other));
  EXPECT_EQ(other, 13);
  char16_t tab = 9;
  EXPECT_FALSE(edit.KeyPress(tab));
  EXPECT_EQ(tab, 9);

  // Typing replaces nothing: it inserts at the caret.
  edit.SetText(QStringLiteral("ad"));
  edit.SetSelStart(1);
  edit.SetSelLength(1);
  Type(edit, QStringLiteral("bc"));
  EXPECT_EQ(edit.Text(), QStringLiteral("abcd"));
  EXPECT_EQ(edit.SelStart(), 3);
}

TEST(EditState, MaxLengthKeepsFullFieldLength) {
  TEditState edit;
  edit.SetText(QStringLiteral("abcdef"));
  edit.SetMaxLength(3);
  EXPECT_EQ(edit.Text(), QStringLiteral("abcdef"));  // the limit does not cut the text
  edit.SetText(QStringLiteral("abcdef"));
  EXPECT_EQ(edit.Text(), QStringLiteral("abc"));
  EXPECT_EQ(edit.SelLength(), 3);

  edit.SetSelStart(1);
  Type(edit, QStringLiteral("X"));
  EXPECT_EQ(edit.Text(), QStringLiteral("aXb"));  // inserted, then the last character dropped
  EXPECT_EQ(edit.SelStart(), 2);
  edit.SetSelStart(3);
  Type(edit, QStringLiteral("Y"));
  EXPECT_EQ(edit.Text(), QStringLiteral("aXb"));
  EXPECT_EQ(edit.SelStart(), 3);  // lowered back to the limit

  edit.SetMaxLength(-4);
  EXPECT_EQ(edit.MaxLength(), 0);
  edit.SetSelStart(10);
  EXPECT_EQ(edit.SelStart(), 3);
}

TEST(EditState, TimeMaskTyping) {
  TEditState edit;
  edit.SetEditMask(kTimeMask);
  EXPECT_EQ(edit.Text(), QStringLiteral("__:__"));
  EXPECT_EQ(edit.MaxLength(), 5);
  EXPECT_EQ(edit.GetText(), QStringLiteral("  :  "));

  Key(edit, vkEditHome);
  Type(edit, QStringLiteral("12"));
  EXPECT_EQ(edit.SelStart(), 3);  // the ':' is skipped
  Type(edit, QStringLiteral("30"));
  EXPECT_EQ(edit.Text(), QStringLiteral("12:30"));
  EXPECT_EQ(edit.SelStart(), 5);
  Type(edit, QStringLiteral("9"));
  EXPECT_EQ(edit.Text(), QStringLiteral("12:30"));  // nothing typed at the end
  EXPECT_EQ(edit.GetText(), QStringLiteral("12:30"));

  Key(edit, vkEditEnd);
  EXPECT_EQ(edit.SelStart(), 4);  // before the last position
  edit.SetSelStart(3);
  Key(edit, vkEditBack);  // steps over the literal and blanks the digit before it
  EXPECT_EQ(edit.Text(), QStringLiteral("1_:30"));
  EXPECT_EQ(edit.SelStart(), 1);
  Key(edit, vkEditRight);
  EXPECT_EQ(edit.SelStart(), 3);
  Key(edit, vkEditLeft);
  EXPECT_EQ(edit.SelStart(), 1);
  edit.SetSelStart(2);
  Key(edit, vkEditDelete);  // Delete blanks whatever is there, the literal included
  EXPECT_EQ(edit.Text(), QStringLiteral("1__30"));
  EXPECT_EQ(edit.SelStart(), 2);
}

TEST(EditState, MaskChangeKeepsValue) {
  TEditState edit;
  edit.SetText(QStringLiteral("1230"));
  edit.SetEditMask(kTimeMask);
  EXPECT_EQ(edit.Text(), QStringLiteral("12:30"));
  EXPECT_EQ(edit.GetText(), QStringLiteral("12:30"));
  edit.SetEditMask(QString());
  EXPECT_FALSE(edit.HasMask());
  EXPECT_EQ(edit.Text(), QStringLiteral("12:30"));

  // A mask that drops literals: the value is the raw digits.
  edit.SetText(QStringLiteral("1230"));
  edit.SetEditMask(QStringLiteral("00:00;0;_"));
  EXPECT_EQ(edit.Text(), QStringLiteral("12:30"));
  edit.SetSelStart(0);
  Type(edit, QStringLiteral("0"));
  EXPECT_EQ(edit.GetText(), QStringLiteral("0230"));
}

}  // namespace

namespace {

struct EditControl : ::testing::Test {
  EditControl() {
    InitControlResources();
    edit.SetLeft(10);
    edit.SetTop(4);
    edit.SetWidth(200);
    edit.SetOnChange([this](TCtrlEdit* sender) {
      EXPECT_EQ(sender, &edit);
      ++changes;
    });
  }
  ~EditControl() override { FreeControlResources(); }
  TCtrlEdit edit;
  int changes = 0;
};

TEST_F(EditControl, HandledKeysAndTypingReportChanges) {
  edit.SetText(QStringLiteral("abc"));  // not reported
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(edit.SelLength(), 3);
  WORD back = vkEditBack;
  edit.KeyDown(back);
  EXPECT_EQ(back, 0);
  EXPECT_EQ(edit.GetText(), QStringLiteral("abc"));
  EXPECT_EQ(changes, 1);
  WORD enter = 13;
  edit.KeyDown(enter);
  EXPECT_EQ(enter, 13);
  EXPECT_EQ(changes, 1);
  QChar x(u'x');
  edit.KeyPress(x);
  EXPECT_EQ(x, QChar(0));
  EXPECT_EQ(edit.GetText(), QStringLiteral("xabc"));
  EXPECT_EQ(changes, 2);
  edit.DoEnter();
  EXPECT_TRUE(edit.Focused());
  edit.DoExit();
  EXPECT_FALSE(edit.Focused());
  EXPECT_EQ(changes, 4);
  EXPECT_FALSE(edit.MouseMove(20, 8));
  EXPECT_FALSE(edit.MouseUp(20, 8));
}

TEST_F(EditControl, HeightFollowsTheFontAndClicksPlaceTheCaret) {
  edit.UpdateLayoutNow();
  const int small = edit.Height();
  EXPECT_GT(edit.LineHeight(), 0);
  EXPECT_EQ(small, edit.LineHeight() + 2 * 1 + 2);
  TTextFont big;
  big.SetSize(24);
  edit.SetFont(&big);
  edit.UpdateLayoutNow();
  EXPECT_GT(edit.Height(), small);

  edit.SetText(QStringLiteral("abc"));
  EXPECT_TRUE(edit.MouseDown(190, 8));  // beyond the end: after the last character
  EXPECT_EQ(edit.SelStart(), 3);
  EXPECT_EQ(edit.SelLength(), 0);
  EXPECT_TRUE(edit.MouseDown(11, 8));
  EXPECT_EQ(edit.SelStart(), 0);
  EXPECT_FALSE(edit.MouseDown(300, 8));  // outside the control
}

TEST_F(EditControl, PaintsBackgroundAndCaret) {
  edit.SetBackground(0x00FF00);
  edit.SetWidth(60);
  edit.UpdateLayoutNow();
  ctrltest::Canvas canvas(80, 40);
  edit.PaintControl(&canvas.Graphics, 0, 0, 2);
  EXPECT_EQ(canvas.At(50, 4 + edit.Height() / 2), 0xFF00FF00u);
  EXPECT_EQ(canvas.At(75, 4 + edit.Height() / 2), 0xFFFFFFFFu);
  edit.DoEnter();
  ctrltest::Canvas focused(80, 40);
  edit.PaintControl(&focused.Graphics, 0, 0, 2);
  // The caret: 2 pixels of 0x404040 at the text start, one line high.
  EXPECT_EQ(focused.At(10 + 1 + 1, 4 + 1 + 1 + edit.LineHeight() / 2), 0xFF404040u);
}

TEST_F(EditControl, TimeMaskThroughTheControl) {
  edit.SetEditMask(QStringLiteral("!90:00;1;_"));
  EXPECT_EQ(edit.EditText(), QStringLiteral("__:__"));
  EXPECT_EQ(edit.MaxLength(), 5);
  WORD home = vkEditHome;
  edit.KeyDown(home);
  for (char16_t c : u"0930") {
    if (c == 0) break;
    QChar ch(c);
    edit.KeyPress(ch);
  }
  EXPECT_EQ(edit.GetText(), QStringLiteral("09:30"));
  EXPECT_EQ(changes, 5);
}

}  // namespace
