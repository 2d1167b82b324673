// TEdit, TMemo and TComboBox on the window layer's system controls, inside a host control.
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <vector>

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

class StdCtrlsTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &HostProc;
    wc.lpszClassName = QStringLiteral("StdCtrlsHost");
    RegisterClassExW(&wc);
    FWindow = CreateWindowExW(0, QStringLiteral("StdCtrlsHost"), QString(), WS_POPUP, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    Host = std::make_unique<TWinControl>(nullptr);
    Host->SetParentWindow(FWindow);
    Host->SetBounds(0, 0, 400, 300);
    ASSERT_NE(Host->Handle(), nullptr);
  }
  void TearDown() override {
    Host.reset();
    if (IsWindow(FWindow)) DestroyWindow(FWindow);
    FlushDestroyedWindows();
  }

  // A key as Qt hands it to the control that has the focus.
  static void Type(TWinControl& control, int key, const QString& text = QString()) {
    QWidget* target = WidgetOfWindow(control.Handle())->focusProxy();
    if (auto* combo = qobject_cast<QComboBox*>(target); combo != nullptr && combo->lineEdit() != nullptr)
      target = combo->lineEdit();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
  }
  static void TypeText(TWinControl& control, const QString& text) {
    for (QChar ch : text) Type(control, ch.toUpper().unicode(), QString(ch));
  }
  static QWidget* QtControl(TWinControl& control) { return WidgetOfWindow(control.Handle())->focusProxy(); }

  HWND FWindow = nullptr;
  std::unique_ptr<TWinControl> Host;
};

TEST_F(StdCtrlsTest, EditKeepsItsPropertiesUntilItsWindowExistsAndReportsEveryChange) {
  TEdit edit(nullptr);
  std::vector<QString> changes;
  edit.OnChange = [&](TWinControl* sender) { changes.push_back(static_cast<TEdit*>(sender)->Text()); };
  edit.SetText(QStringLiteral("antes"));
  edit.SetMaxLength(6);
  edit.SetReadOnly(true);
  EXPECT_EQ(edit.Text(), QStringLiteral("antes"));
  edit.SetParent(Host.get());
  edit.SetBounds(10, 20, 120, 24);
  ASSERT_NE(edit.Handle(), nullptr);
  auto* qt = qobject_cast<QLineEdit*>(QtControl(edit));
  ASSERT_NE(qt, nullptr);
  EXPECT_EQ(qt->text(), QStringLiteral("antes"));
  EXPECT_TRUE(qt->isReadOnly());
  EXPECT_EQ(qt->maxLength(), 6);
  EXPECT_EQ(WidgetOfWindow(edit.Handle())->geometry(), QRect(10, 20, 120, 24));

  edit.SetReadOnly(false);
  changes.clear();
  SendMessageW(edit.Handle(), EM_SETSEL, 5, 5);
  TypeText(edit, QStringLiteral("xy"));  // the limit keeps the last one out
  EXPECT_EQ(edit.Text(), QStringLiteral("antesx"));
  edit.SetText(QStringLiteral("nuevo"));
  EXPECT_EQ(changes, (std::vector<QString>{QStringLiteral("antesx"), QStringLiteral("nuevo")}));
}

TEST_F(StdCtrlsTest, KeyEventsMayTakeOrChangeAKeyBeforeTheWindowSeesIt) {
  TEdit edit(nullptr);
  edit.SetParent(Host.get());
  edit.SetText(QStringLiteral("ab"));
  edit.OnKeyDown = [](TWinControl*, WORD& key, int) {
    if (key == VK_HOME) key = 0;
  };
  edit.OnKeyPress = [](TWinControl*, QChar& key) { key = key.toUpper(); };
  ASSERT_NE(edit.Handle(), nullptr);
  SendMessageW(edit.Handle(), EM_SETSEL, 1, 1);
  Type(edit, Qt::Key_Home);
  TypeText(edit, QStringLiteral("xñ"));
  EXPECT_EQ(edit.Text(), QStringLiteral("aXÑb"));
}

TEST_F(StdCtrlsTest, EditAnswersItsParentWithItsColourAndFont) {
  TEdit edit(nullptr);
  edit.SetParent(Host.get());
  TFont font;
  font.Name = QStringLiteral("Liberation Sans");
  font.Size = 12;
  font.Style = fsBold;
  font.Color = 0x0000C0;  // red, as 0x00BBGGRR
  edit.SetFont(font);
  edit.SetColor(0x00FFFF);  // yellow
  ASSERT_NE(edit.Handle(), nullptr);
  InvalidateRect(edit.Handle(), nullptr, TRUE);
  QWidget* qt = QtControl(edit);
  EXPECT_EQ(qt->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 0));
  EXPECT_EQ(qt->palette().color(QPalette::Active, QPalette::Text), QColor(0xC0, 0, 0));
  EXPECT_EQ(qt->font().pixelSize(), 16);
  EXPECT_TRUE(qt->font().bold());
  // Changes reach the window that exists.
  edit.SetColor(clWindow);
  font.Size = 9;
  edit.SetFont(font);
  EXPECT_EQ(qt->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 255));
  EXPECT_EQ(qt->font().pixelSize(), 12);
}

TEST_F(StdCtrlsTest, MemoWrapsScrollsAndTakesReturnsButNotTabs) {
  TMemo memo(nullptr);
  memo.SetParent(Host.get());
  memo.SetScrollBars(TScrollStyle::ssVertical);
  ASSERT_NE(memo.Handle(), nullptr);
  auto* qt = qobject_cast<QPlainTextEdit*>(QtControl(memo));
  ASSERT_NE(qt, nullptr);
  EXPECT_EQ(qt->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(qt->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  TypeText(memo, QStringLiteral("uno"));
  Type(memo, Qt::Key_Return, QStringLiteral("\r"));
  Type(memo, Qt::Key_Tab, QStringLiteral("\t"));
  TypeText(memo, QStringLiteral("dos"));
  EXPECT_EQ(memo.Text(), QStringLiteral("uno\r\ndos"));

  // A new window for a new style keeps the text.
  memo.SetWordWrap(false);
  qt = qobject_cast<QPlainTextEdit*>(QtControl(memo));
  EXPECT_EQ(qt->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo.Text(), QStringLiteral("uno\r\ndos"));
  memo.SetWantTabs(true);
  memo.SetWantReturns(false);
  SendMessageW(memo.Handle(), EM_SETSEL, 100, 100);
  Type(memo, Qt::Key_Return, QStringLiteral("\r"));
  Type(memo, Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(memo.Text(), QStringLiteral("uno\r\ndos\t"));
}

TEST_F(StdCtrlsTest, ComboBoxChoosesInsideItsItemsOnlyAndReportsTheReadersChoices) {
  TComboBox combo(nullptr);
  combo.SetStyle(TComboBoxStyle::csDropDownList);
  combo.Items().Add(QString());
  combo.Items().Add(QStringLiteral("agua"));
  combo.Items().Add(QStringLiteral("aire"));
  combo.SetItemIndex(7);
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.SetItemIndex(2);
  int changes = 0;
  combo.OnChange = [&](TWinControl*) { ++changes; };
  combo.SetParent(Host.get());
  ASSERT_NE(combo.Handle(), nullptr);
  auto* qt = qobject_cast<QComboBox*>(QtControl(combo));
  ASSERT_NE(qt, nullptr);
  EXPECT_FALSE(qt->isEditable());
  EXPECT_EQ(qt->count(), 3);
  EXPECT_EQ(combo.ItemIndex(), 2);
  EXPECT_EQ(combo.Text(), QStringLiteral("aire"));

  // Out of range chooses nothing; neither choice by program is a change.
  combo.SetItemIndex(3);
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), QString());
  combo.SetItemIndex(0);
  EXPECT_EQ(changes, 0);
  Type(combo, Qt::Key_Down);
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(changes, 1);

  // The items are the window's list.
  combo.Items().Put(1, QStringLiteral("tierra"));
  EXPECT_EQ(qt->itemText(1), QStringLiteral("tierra"));
  EXPECT_EQ(combo.ItemIndex(), 1);
  combo.Items().Clear();
  EXPECT_EQ(qt->count(), 0);
  EXPECT_EQ(combo.ItemIndex(), -1);

  combo.SetEnabled(false);
  EXPECT_FALSE(qt->isEnabled());
}

TEST_F(StdCtrlsTest, DropDownComboTakesTypedTextAsAChange) {
  TComboBox combo(nullptr);
  combo.Items().Add(QStringLiteral("uno"));
  combo.SetParent(Host.get());
  int changes = 0;
  combo.OnChange = [&](TWinControl*) { ++changes; };
  ASSERT_NE(combo.Handle(), nullptr);
  EXPECT_EQ(combo.ItemIndex(), -1);  // adding items chooses none
  TypeText(combo, QStringLiteral("zz"));
  EXPECT_EQ(combo.Text(), QStringLiteral("zz"));
  EXPECT_EQ(changes, 2);
}

}  // namespace
