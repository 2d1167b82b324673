// The system controls "EDIT" (one line and ES_MULTILINE) and "COMBOBOX": text and selection messages,
// keys through the window's messages, fonts and the colours the parent answers with.
#include "platform/win32/Gdi.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <vector>

namespace {

struct Logged {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Filled by ParentProc and emptied in SetUp before the parent is made, so it also holds the
// parent's creation messages. Tests filter it by code, id or handle.
std::vector<Logged> gLog;
HBRUSH gAnswerBrush = nullptr;  // what the parent answers WM_CTLCOLOR... with
COLORREF gAnswerText = 0;

// Logs the message first, then answers. For a colour query wParam is the device context: the text
// colour is set on it and the brush is the return value. Without a brush the answer is 0, which
// leaves the control its own colours.
LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  gLog.push_back({hwnd, msg, wParam, lParam});
  if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORLISTBOX) {
    if (gAnswerBrush == nullptr) return 0;
    SetTextColor(reinterpret_cast<HDC>(wParam), gAnswerText);
    return reinterpret_cast<LRESULT>(gAnswerBrush);
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A replaced window procedure: it keeps WM_CHAR 'q' and VK_HOME from the control and passes the rest on.
WNDPROC gOldEditProc = nullptr;
LRESULT FilteringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR && wParam == 'q') return 0;
  if (msg == WM_KEYDOWN && wParam == VK_HOME) return 0;
  return CallWindowProcW(gOldEditProc, hwnd, msg, wParam, lParam);
}

// Gives each test a visible parent whose procedure logs what the controls send it. Controls are
// made as its children and go with it in TearDown.
class NativeControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &ParentProc;
    wc.lpszClassName = QStringLiteral("ControlParent");
    RegisterClassExW(&wc);
    gLog.clear();
    gAnswerBrush = nullptr;
    Parent = CreateWindowExW(0, QStringLiteral("ControlParent"), QString(), WS_POPUP, 0, 0, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ShowWindow(Parent, SW_SHOW);
  }
  void TearDown() override {
    // The hook captures locals of the test body, so it must not stay installed for the next test.
    SetPreDispatchHook(nullptr);
    if (IsWindow(Parent)) DestroyWindow(Parent);
    FlushDestroyedWindows();
    // The brush goes after the windows that may have been painted with it. A test that deletes it
    // earlier has to set the global to null, or it would be deleted twice.
    if (gAnswerBrush != nullptr) DeleteObject(gAnswerBrush);
  }

  // For a child window the menu argument carries the control's id, which comes back in the low
  // word of WM_COMMAND's wParam. Tests with several controls pass different ids to tell them
  // apart.
  HWND Control(const QString& cls, DWORD style, const QString& text = QString(), int id = 7) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 80, Parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  // A key as Qt delivers it to the focused control.
  static void Type(HWND control, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The window's widget is a shell around the real Qt control, which is its focus proxy. Keys go
    // to that inner widget, as they would with real focus.
    QWidget* target = WidgetOfWindow(control)->focusProxy();
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &release);
  }
  static void TypeText(HWND control, const QString& text) {
    // Qt's key codes for letters are the upper-case characters, so "a" is sent as key 65 with the
    // text "a".
    for (QChar ch : text) Type(control, ch.toUpper().unicode(), QString(ch));
  }
  // Picks the parent's WM_COMMAND messages by notification code, which is in the high word of
  // wParam, and keeps their order of arrival.
  static std::vector<Logged> Commands(WORD code) {
    std::vector<Logged> out;
    for (const Logged& l : gLog)
      if (l.msg == WM_COMMAND && HIWORD(l.wParam) == code) out.push_back(l);
    return out;
  }

  HWND Parent = nullptr;
};

TEST_F(NativeControlsTest, MultiLineEditKeepsLinesAsCrLfAndWrapsUnderItsStyles) {
  HWND memo = Control(QStringLiteral("EDIT"), ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL, QStringLiteral("uno\r\ndos"));
  ASSERT_NE(memo, nullptr);
  auto* qt = qobject_cast<QPlainTextEdit*>(WidgetOfWindow(memo)->focusProxy());
  ASSERT_NE(qt, nullptr);
  EXPECT_EQ(qt->toPlainText(), QStringLiteral("uno\ndos"));
  EXPECT_EQ(GetWindowTextString(memo), QStringLiteral("uno\r\ndos"));
  EXPECT_EQ(qt->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // Without ES_AUTOHSCROLL the lines wrap at the widget's width. The second control below has that
  // style and must not wrap.
  EXPECT_EQ(qt->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  // A lone CR or LF also breaks the line.
  SetWindowTextW(memo, QStringLiteral("a\rb\nc"));
  EXPECT_EQ(GetWindowTextString(memo), QStringLiteral("a\r\nb\r\nc"));

  HWND wide = Control(QStringLiteral("EDIT"), ES_MULTILINE | ES_AUTOHSCROLL);
  auto* wideQt = qobject_cast<QPlainTextEdit*>(WidgetOfWindow(wide)->focusProxy());
  EXPECT_EQ(wideQt->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(wideQt->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(NativeControlsTest, ReturnAddsALineOnlyWithWantReturnAndTabStaysInTheMultiLineEdit) {
  HWND memo = Control(QStringLiteral("EDIT"), ES_MULTILINE | ES_WANTRETURN);
  HWND plain = Control(QStringLiteral("EDIT"), ES_MULTILINE, QString(), 8);
  HWND line = Control(QStringLiteral("EDIT"), 0, QString(), 9);
  // The same keys go to all three edits: a, b, Return, Tab, c. Only the styles differ, so the
  // three texts show what each style lets through.
  for (HWND h : {memo, plain, line}) {
    SetFocus(h);
    TypeText(h, QStringLiteral("ab"));
    Type(h, Qt::Key_Return, QStringLiteral("\r"));
    Type(h, Qt::Key_Tab, QStringLiteral("\t"));
    TypeText(h, QStringLiteral("c"));
  }
  EXPECT_EQ(GetWindowTextString(memo), QStringLiteral("ab\r\n\tc"));
  // Without ES_WANTRETURN the Return leaves no trace, while the Tab is still text in a multi-line
  // edit. The one-line edit below drops both.
  EXPECT_EQ(GetWindowTextString(plain), QStringLiteral("ab\tc"));
  EXPECT_EQ(GetWindowTextString(line), QStringLiteral("abc"));
  EXPECT_EQ(GetFocus(), line);
  // The multi-line edit announces each change once, by its own id.
  int memoChanges = 0;
  for (const Logged& l : Commands(EN_CHANGE))
    if (l.lParam == reinterpret_cast<LPARAM>(memo) && LOWORD(l.wParam) == 7) ++memoChanges;
  // Five changes for five keys: a, b, Return, Tab and c. Id 7 is the default of Control, which
  // memo was made with.
  EXPECT_EQ(memoChanges, 5);
}

TEST_F(NativeControlsTest, KeysPassTheHookAndTheWindowProcedureBeforeTheControl) {
  HWND edit = Control(QStringLiteral("EDIT"), 0, QStringLiteral("xyz"));
  SetFocus(edit);
  std::vector<UINT> hooked;
  // A result of true means the hook has dealt with the message and it goes no further. The message
  // is recorded before that choice, so the Page Down that is kept still appears in the list.
  SetPreDispatchHook([&](MSG& m) {
    if (m.hwnd == edit) hooked.push_back(m.message);
    return m.message == WM_KEYDOWN && m.wParam == VK_NEXT;  // the viewer's page keys
  });
  // The former procedure is kept because FilteringProc hands it what it does not hold back;
  // without it the control would no longer handle its own messages.
  gOldEditProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FilteringProc)));
  // Puts the caret after the x, so that the place of each typed letter tells whether the caret
  // moved.
  SendMessageW(edit, EM_SETSEL, 1, 1);
  Type(edit, 'Q', QStringLiteral("q"));         // kept by the window procedure
  Type(edit, Qt::Key_PageDown, QString());      // taken by the hook
  Type(edit, 'A', QStringLiteral("a"));         // reaches the control
  Type(edit, Qt::Key_Home, QString());          // kept by the window procedure: the caret stays
  Type(edit, 'B', QStringLiteral("b"));
  // From x|yz, the a gives xa|yz and the b gives xab|yz. Had Home reached the control, the b would
  // stand in front: "bxayz".
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("xabyz"));
  // Key down, character and key up of each key, except the hook's own.
  const std::vector<UINT> expected{WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_CHAR,
                                   WM_KEYUP,   WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_CHAR, WM_KEYUP};
  // Thirteen messages: three each for Q, A and B, two each for Page Down and Home, which have no
  // text and so no WM_CHAR.
  EXPECT_EQ(hooked, expected);

  // A disabled parent keeps keys from the control.
  EnableWindow(Parent, FALSE);
  TypeText(edit, QStringLiteral("z"));
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("xabyz"));
}

TEST_F(NativeControlsTest, MessagesWithoutAQtKeyAreTypedAsKeys) {
  HWND edit = Control(QStringLiteral("EDIT"), 0);
  HWND memo = Control(QStringLiteral("EDIT"), ES_MULTILINE | ES_WANTRETURN, QString(), 8);
  // Both edits go from "ab" over a|b and aX|b to aXb|, and the backspace leaves "aX". The Return
  // then breaks the line only in memo. The loop over u"ab" also sends the literal's closing 0,
  // which must add nothing to the text.
  for (HWND h : {edit, memo}) {
    for (char16_t c : u"ab") SendMessageW(h, WM_CHAR, c, 0);
    SendMessageW(h, WM_KEYDOWN, VK_LEFT, 0);
    SendMessageW(h, WM_CHAR, u'X', 0);
    SendMessageW(h, WM_KEYDOWN, VK_END, 0);
    SendMessageW(h, WM_CHAR, 0x08, 0);  // backspace
    SendMessageW(h, WM_CHAR, u'\r', 0);
    SendMessageW(h, WM_CHAR, u'ñ', 0);
  }
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("aXñ"));
  EXPECT_EQ(GetWindowTextString(memo), QStringLiteral("aX\r\nñ"));
  // Positions count the line break twice, as the messages' text does.
  SendMessageW(memo, EM_SETSEL, 2, 5);
  DWORD start = 0;
  DWORD end = 0;
  // The text is a, X, CR, LF, ñ at positions 0 to 4, so 2 to 5 covers the line break and the ñ.
  SendMessageW(memo, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 5u);
  // A typed character replaces the selection, here the break and the last letter, which joins
  // everything into "aX-".
  SendMessageW(memo, WM_CHAR, u'-', 0);
  EXPECT_EQ(GetWindowTextString(memo), QStringLiteral("aX-"));
  // The limit holds for typed characters of the multi-line edit too.
  SendMessageW(memo, EM_SETLIMITTEXT, 4, 0);
  // Three characters are present and the limit is 4, so the 1 fits and the 2 and 3 are refused.
  for (char16_t c : u"123") SendMessageW(memo, WM_CHAR, c, 0);
  EXPECT_EQ(GetWindowTextString(memo), QStringLiteral("aX-1"));
  // Read-only edits refuse typing but still take text.
  SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
  SendMessageW(edit, WM_CHAR, u'z', 0);
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("aXñ"));
  SetWindowTextW(edit, QStringLiteral("puesto"));
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("puesto"));
}

TEST_F(NativeControlsTest, SetFontGivesTheControlTheDescribedFont) {
  HWND edit = Control(QStringLiteral("EDIT"), ES_MULTILINE);
  // A negative height asks for the character height in pixels, so -20 must become a Qt pixel size
  // of 20. The TRUE after the weight is italic.
  HFONT font = CreateFontW(-20, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, 1, 0, 0, 0, 0, QStringLiteral("Liberation Serif"));
  ASSERT_NE(font, nullptr);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(SendMessageW(edit, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  const QFont qt = WidgetOfWindow(edit)->focusProxy()->font();
  EXPECT_EQ(qt.pixelSize(), 20);
  EXPECT_EQ(qt.family(), QStringLiteral("Liberation Serif"));
  EXPECT_TRUE(qt.bold());
  EXPECT_TRUE(qt.italic());
  LOGFONTW described;
  // GetObjectW returns the number of bytes it wrote, so a full LOGFONTW gives its own size.
  ASSERT_EQ(GetObjectW(font, sizeof described, &described), static_cast<int>(sizeof described));
  EXPECT_EQ(described.lfHeight, -20);
  EXPECT_EQ(described.lfWeight, FW_BOLD);
  // The control copied the font: it may go before the control does.
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(WidgetOfWindow(edit)->focusProxy()->font().pixelSize(), 20);
}

TEST_F(NativeControlsTest, ParentAnswersTheColourQueryOfEachKindOfControl) {
  HWND edit = Control(QStringLiteral("EDIT"), 0);
  HWND readOnly = Control(QStringLiteral("EDIT"), ES_READONLY, QString(), 8);
  HWND combo = Control(QStringLiteral("COMBOBOX"), CBS_DROPDOWNLIST, QString(), 9);
  // Kept in the global so that ParentProc can answer with it and TearDown can free it if an
  // assertion ends the test early.
  gAnswerBrush = CreateSolidBrush(RGB(10, 200, 30));
  gAnswerText = RGB(200, 0, 100);
  // A read-only edit asks with the static control's message, not with the edit's, and the combo
  // box with the list box's.
  const struct {
    HWND hwnd;
    UINT query;
  } cases[] = {{edit, WM_CTLCOLOREDIT}, {readOnly, WM_CTLCOLORSTATIC}, {combo, WM_CTLCOLORLISTBOX}};
  for (const auto& c : cases) {
    // Queries from creation or from an earlier control must not count, so the log starts empty for
    // each control.
    gLog.clear();
    // The test runs no event loop before it reads the log, so the query and the new palette have
    // to come about within this call.
    InvalidateRect(c.hwnd, nullptr, TRUE);
    bool asked = false;
    for (const Logged& l : gLog) asked |= l.msg == c.query && l.lParam == reinterpret_cast<LPARAM>(c.hwnd);
    EXPECT_TRUE(asked) << c.query;
    const QPalette palette = WidgetOfWindow(c.hwnd)->focusProxy()->palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), QColor(10, 200, 30)) << c.query;
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(200, 0, 100)) << c.query;
  }
  // An answer of 0 gives the control back its own colours.
  DeleteObject(gAnswerBrush);
  // With a null brush ParentProc answers 0, and TearDown does not delete the brush a second time.
  gAnswerBrush = nullptr;
  InvalidateRect(edit, nullptr, TRUE);
  EXPECT_NE(WidgetOfWindow(edit)->focusProxy()->palette().color(QPalette::Base), QColor(10, 200, 30));
}

TEST_F(NativeControlsTest, ComboBoxListSelectsInRangeOnlyAndReportsTheReadersChoice) {
  HWND combo = Control(QStringLiteral("COMBOBOX"), CBS_DROPDOWNLIST, QString(), 12);
  ASSERT_NE(combo, nullptr);
  // In this layer the text travels as the address of a QString, not of characters. The empty
  // string is a list entry like the others, so "rojo" has index 1.
  for (const QString& item : {QString(), QStringLiteral("rojo"), QStringLiteral("verde")})
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(GetWindowTextString(combo), QStringLiteral("verde"));
  // Outside the list nothing stays selected.
  for (WPARAM bad : {WPARAM(3), WPARAM(-1), WPARAM(-5), WPARAM(1) << 40}) {
    // A valid selection comes first, so that CB_ERR afterwards proves the bad index cleared it.
    // The value 1 << 40 would turn into index 0 if it were cut to 32 bits, so the whole value must
    // be checked.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessageW(combo, CB_SETCURSEL, bad, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  }
  QString text;
  // The result is the length of the text, 4 for "rojo". An index past the end gives CB_ERR
  // instead.
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(&text)), 4);
  EXPECT_EQ(text, QStringLiteral("rojo"));
  EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, 9, reinterpret_cast<LPARAM>(&text)), CB_ERR);
  const QString wanted = QStringLiteral("VERDE");
  // A start of -1 searches from the first entry. The match covers the whole text but ignores case,
  // so "VERDE" finds "verde" at index 2.
  EXPECT_EQ(SendMessageW(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(&wanted)), 2);
  EXPECT_TRUE(Commands(CBN_SELCHANGE).empty());  // selecting by message is not the reader's choice

  // The reader's keys choose and are announced.
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  SetFocus(combo);
  // From entry 0, Down selects entry 1 and sends one CBN_SELCHANGE. The log was not cleared since
  // the list was filled, so the count of 1 also covers the selections made by message.
  Type(combo, Qt::Key_Down, QString());
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 1);
  ASSERT_EQ(Commands(CBN_SELCHANGE).size(), 1u);
  EXPECT_EQ(LOWORD(Commands(CBN_SELCHANGE)[0].wParam), 12);
  EXPECT_EQ(Commands(CBN_SELCHANGE)[0].lParam, reinterpret_cast<LPARAM>(combo));
  // A key message sent straight to the window moves the selection just as the Qt key did, from 1
  // to 2.
  SendMessageW(combo, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), CB_ERR);
}

// No SetFocus call names the second control: Qt's own focus event alone has to update what
// GetFocus returns.
TEST_F(NativeControlsTest, AClickIntoAControlMovesTheLayersFocus) {
  HWND first = Control(QStringLiteral("EDIT"), 0);
  HWND second = Control(QStringLiteral("EDIT"), ES_MULTILINE, QString(), 8);
  SetFocus(first);
  // What Qt sends the control that a click focused.
  QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
  QCoreApplication::sendEvent(WidgetOfWindow(second)->focusProxy(), &in);
  EXPECT_EQ(GetFocus(), second);
}

}  // namespace
