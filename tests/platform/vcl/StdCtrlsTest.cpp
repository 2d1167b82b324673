// TEdit, TMemo and TComboBox on the window layer's system controls, inside a host control; the form's other
// controls on a dialog form.
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

// Leaves every message to the default handling, as the host window only has to exist.
LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

// Gives each test a plain popup window with a host control inside it. The controls under test take
// that host as their parent, which is what lets them have windows of their own.
class StdCtrlsTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &HostProc;
    wc.lpszClassName = QStringLiteral("StdCtrlsHost");
    // Runs again for each test with the same class name, and the result is not looked at.
    RegisterClassExW(&wc);
    FWindow = CreateWindowExW(0, QStringLiteral("StdCtrlsHost"), QString(), WS_POPUP, 0, 0, 400, 300, nullptr,
                              nullptr, nullptr, nullptr);
    Host = std::make_unique<TWinControl>(nullptr);
    Host->SetParentWindow(FWindow);
    Host->SetBounds(0, 0, 400, 300);
    // Asking for the handle brings the window into being, so a failure here stops the test before
    // its body runs.
    ASSERT_NE(Host->Handle(), nullptr);
  }
  void TearDown() override {
    // The host control goes before the window that contains it. That window is destroyed only if
    // it still exists, and the flush then clears what destruction has left pending.
    Host.reset();
    if (IsWindow(FWindow)) DestroyWindow(FWindow);
    FlushDestroyedWindows();
  }

  // A key as Qt hands it to the control that has the focus.
  static void Type(TWinControl& control, int key, const QString& text = QString()) {
    // The window's widget is a wrapper, and its focus proxy is the Qt control that really handles
    // keys.
    QWidget* target = WidgetOfWindow(control.Handle())->focusProxy();
    // An editable combo box takes text in its inner line edit. A pure drop-down list has none, so
    // its keys go to the combo box itself.
    if (auto* combo = qobject_cast<QComboBox*>(target); combo != nullptr && combo->lineEdit() != nullptr)
      target = combo->lineEdit();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
  }
  static void TypeText(TWinControl& control, const QString& text) {
    // Qt's codes for letters are those of the capitals, so the key is built from the upper case
    // character while the text keeps the typed one. For ñ the code is 0xD1.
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
  // All three properties are set without a parent, so the control has to hold them itself and hand
  // them to the window later.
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
  // Drops whatever was reported during the set-up, so the list below holds only the changes that
  // follow.
  changes.clear();
  // Puts the caret behind the five letters. With a limit of 6, x still fits and y is refused.
  SendMessageW(edit.Handle(), EM_SETSEL, 5, 5);
  TypeText(edit, QStringLiteral("xy"));  // the limit keeps the last one out
  EXPECT_EQ(edit.Text(), QStringLiteral("antesx"));
  edit.SetText(QStringLiteral("nuevo"));
  // The refused key reports nothing, while setting the text by program does count as a change for
  // an edit.
  EXPECT_EQ(changes, (std::vector<QString>{QStringLiteral("antesx"), QStringLiteral("nuevo")}));
}

TEST_F(StdCtrlsTest, KeyEventsMayTakeOrChangeAKeyBeforeTheWindowSeesIt) {
  TEdit edit(nullptr);
  edit.SetParent(Host.get());
  edit.SetText(QStringLiteral("ab"));
  edit.OnKeyDown = [](TWinControl*, WORD& key, int) {
    // Setting the key to zero swallows it. Otherwise Home would move the caret to the front and
    // the result would be XÑab.
    if (key == VK_HOME) key = 0;
  };
  // The character is passed by reference, so the window receives the replaced one.
  edit.OnKeyPress = [](TWinControl*, QChar& key) { key = key.toUpper(); };
  ASSERT_NE(edit.Handle(), nullptr);
  // The caret stands between a and b, which is where the typed letters must land.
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
  // The lowest byte is red, so 0x0000C0 is the red value 0xC0 with no green or blue.
  font.Color = 0x0000C0;  // red, as 0x00BBGGRR
  edit.SetFont(font);
  edit.SetColor(0x00FFFF);  // yellow
  ASSERT_NE(edit.Handle(), nullptr);
  InvalidateRect(edit.Handle(), nullptr, TRUE);
  QWidget* qt = QtControl(edit);
  EXPECT_EQ(qt->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 0));
  EXPECT_EQ(qt->palette().color(QPalette::Active, QPalette::Text), QColor(0xC0, 0, 0));
  // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels. In the same way the 9 points set
  // later give 12.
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
  // Set before the window exists, so it is already part of the window's first style.
  memo.SetScrollBars(TScrollStyle::ssVertical);
  ASSERT_NE(memo.Handle(), nullptr);
  auto* qt = qobject_cast<QPlainTextEdit*>(QtControl(memo));
  ASSERT_NE(qt, nullptr);
  EXPECT_EQ(qt->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(qt->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  TypeText(memo, QStringLiteral("uno"));
  // A return is stored as a carriage return and a line feed, whatever Qt uses inside.
  Type(memo, Qt::Key_Return, QStringLiteral("\r"));
  // Tabs are not wanted by default, so this one leaves no trace in the text.
  Type(memo, Qt::Key_Tab, QStringLiteral("\t"));
  TypeText(memo, QStringLiteral("dos"));
  EXPECT_EQ(memo.Text(), QStringLiteral("uno\r\ndos"));

  // A new window for a new style keeps the text.
  memo.SetWordWrap(false);
  // The control has to be looked up again: the earlier pointer belonged to the window that was
  // replaced.
  qt = qobject_cast<QPlainTextEdit*>(QtControl(memo));
  EXPECT_EQ(qt->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(memo.Text(), QStringLiteral("uno\r\ndos"));
  memo.SetWantTabs(true);
  memo.SetWantReturns(false);
  // The text has only 8 characters, so a position of 100 ends up at its end.
  SendMessageW(memo.Handle(), EM_SETSEL, 100, 100);
  // With the two wishes swapped, the return is now ignored and the tab is inserted.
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
  // Three items allow the indexes 0 to 2, so 7 chooses nothing even before there is a window.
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
  // The choice made before the window existed is carried over to it.
  EXPECT_EQ(combo.ItemIndex(), 2);
  EXPECT_EQ(combo.Text(), QStringLiteral("aire"));

  // Out of range chooses nothing; neither choice by program is a change.
  combo.SetItemIndex(3);
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(combo.Text(), QString());
  // Index 0 is the empty item, which is a real choice and differs from -1.
  combo.SetItemIndex(0);
  EXPECT_EQ(changes, 0);
  // Moves from item 0 to item 1 as a reader would, and so is the first choice that is reported.
  Type(combo, Qt::Key_Down);
  EXPECT_EQ(combo.ItemIndex(), 1);
  EXPECT_EQ(changes, 1);

  // The items are the window's list.
  combo.Items().Put(1, QStringLiteral("tierra"));
  EXPECT_EQ(qt->itemText(1), QStringLiteral("tierra"));
  // Replacing the text of the chosen item keeps it chosen.
  EXPECT_EQ(combo.ItemIndex(), 1);
  combo.Items().Clear();
  EXPECT_EQ(qt->count(), 0);
  // Clearing the list also drops the choice.
  EXPECT_EQ(combo.ItemIndex(), -1);

  combo.SetEnabled(false);
  EXPECT_FALSE(qt->isEnabled());
}

TEST_F(StdCtrlsTest, DropDownComboTakesTypedTextAsAChange) {
  // The style is left at its default, which has an edit field, so typing reaches the text.
  TComboBox combo(nullptr);
  combo.Items().Add(QStringLiteral("uno"));
  combo.SetParent(Host.get());
  int changes = 0;
  combo.OnChange = [&](TWinControl*) { ++changes; };
  ASSERT_NE(combo.Handle(), nullptr);
  EXPECT_EQ(combo.ItemIndex(), -1);  // adding items chooses none
  TypeText(combo, QStringLiteral("zz"));
  EXPECT_EQ(combo.Text(), QStringLiteral("zz"));
  // One change is reported for each typed letter.
  EXPECT_EQ(changes, 2);
}

}  // namespace

namespace {

// Runs a function inside message handling. The message carries only a pointer to it, so the
// function object must still be alive when the message is delivered.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 7) {
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A dialog form with a few of each control, made before the form's window as the forms do.
struct Dialog : TForm {
  // The controls are members of the derived type, so they exist before this body runs and are
  // destroyed before the form's own part.
  explicit Dialog(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBounds(0, 0, 400, 300);
    Check.SetParent(this);
    Check.SetCaption(QStringLiteral("Play sound when pressing buttons"));
    Check.SetBounds(10, 10, 200, 20);
    Radio.SetParent(this);
    Radio.SetCaption(QStringLiteral("Server type"));
    Radio.SetBounds(10, 40, 200, 90);
    // The second argument is a number kept with the item, which can be read back by the item's
    // index.
    Radio.AddItem(QStringLiteral("Pluggable protocol"), 0);
    Radio.AddItem(QStringLiteral("Http server"), 1);
    Ok.SetParent(this);
    Ok.SetCaption(QStringLiteral("Ok"));
    // The kind decides what the button does to a modal form: this one ends it with mrOk, the other
    // with mrCancel. Neither needs a click handler for that.
    Ok.SetKind(TBitBtnKind::bkOK);
    Ok.SetBounds(200, 260, 80, 25);
    Cancel.SetParent(this);
    Cancel.SetCaption(QStringLiteral("Cancel "));
    Cancel.SetKind(TBitBtnKind::bkCancel);
    Cancel.SetBounds(300, 260, 80, 25);
  }
  TCheckBox Check{nullptr};
  TRadioGroup Radio{nullptr};
  TButton Ok{nullptr};
  TButton Cancel{nullptr};
};

// Adds an invisible helper window to each test. Work posted to it runs once a message loop is
// turning, which is how a test can act on a form while ShowModal is blocking.
class FormControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &CallProc;
    wc.lpszClassName = QStringLiteral("FormControlsCaller");
    RegisterClassExW(&wc);
    FCaller = CreateWindowExW(0, wc.lpszClassName, QString(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // The application object is shared by all tests, so an end of program noted earlier must not
    // carry over into this one.
    Application()->ClearTerminated();
  }
  void TearDown() override {
    DestroyWindow(FCaller);
    // The hook is static and would otherwise stay in force for later tests.
    TOpenDialog::SetExecuteHook(nullptr);
    // Handles the messages still waiting before destroyed windows are cleared away.
    Application()->ProcessMessages();
    FlushDestroyedWindows();
  }
  // Returns at once and does not copy the function. The caller must keep it until the message has
  // been handled.
  void Later(std::function<void()>& call) { PostMessageW(FCaller, WM_USER + 7, 0, reinterpret_cast<LPARAM>(&call)); }
  static void Press(QWidget* target, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
  }
  HWND FCaller = nullptr;
};

TEST_F(FormControlsTest, ControlsGetTheirWindowsWithTheFormAndShowTheirState) {
  Dialog form(nullptr);
  // State set before the form is shown has to appear in the widgets made later.
  form.Check.SetChecked(true);
  form.Radio.SetItemIndex(1);
  form.Show();
  ASSERT_TRUE(form.Check.HandleAllocated());
  ASSERT_TRUE(form.Radio.HandleAllocated());
  // The control's window is a direct child of the form's window.
  EXPECT_EQ(GetParent(form.Check.Handle()), form.Handle());
  auto* box = qobject_cast<QCheckBox*>(HostedWidget(form.Check.Handle()));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(box->text(), QStringLiteral("Play sound when pressing buttons"));
  // The group's buttons are separate widgets inside its hosted widget, found in the order in which
  // the items were added.
  const auto radios = HostedWidget(form.Radio.Handle())->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_FALSE(radios[0]->isChecked());
  EXPECT_TRUE(radios[1]->isChecked());
  EXPECT_EQ(form.Radio.ItemObject(1), 1);
  EXPECT_EQ(form.Radio.ItemText(0), QStringLiteral("Pluggable protocol"));
  auto* ok = qobject_cast<QPushButton*>(HostedWidget(form.Ok.Handle()));
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->text(), QStringLiteral("Ok"));

  // A control made after the form's window gets its own at once.
  TLabel label(nullptr);
  label.SetCaption(QStringLiteral("HTTP port"));
  label.SetParent(&form);
  ASSERT_TRUE(label.HandleAllocated());
  EXPECT_EQ(qobject_cast<QLabel*>(HostedWidget(label.Handle()))->text(), QStringLiteral("HTTP port"));
  label.SetEnabled(false);
  EXPECT_FALSE(HostedWidget(label.Handle())->isEnabled());

  // Alignment holds for a label made before its window and follows a change after it.
  auto* shown = qobject_cast<QLabel*>(HostedWidget(label.Handle()));
  // The mask leaves out the vertical part of the alignment, which is not under test here.
  EXPECT_EQ(shown->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
  label.SetAlignment(TAlignment::taRightJustify);
  EXPECT_EQ(shown->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  TLabel centred(nullptr);
  centred.SetAlignment(TAlignment::taCenter);
  centred.SetParent(&form);
  EXPECT_EQ(qobject_cast<QLabel*>(HostedWidget(centred.Handle()))->alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
}

TEST_F(FormControlsTest, CheckBoxAndRadioGroupCallOnClickOncePerChange) {
  Dialog form(nullptr);
  form.Show();
  int checks = 0;
  int radios = 0;
  form.Check.OnClick = [&](TWinControl*) { ++checks; };
  form.Radio.OnClick = [&](TWinControl*) { ++radios; };
  form.Check.SetChecked(true);
  // Setting the same value again is no change and must not call the handler.
  form.Check.SetChecked(true);
  EXPECT_EQ(checks, 1);
  // The click toggles the box from checked to unchecked, which makes the second call.
  qobject_cast<QCheckBox*>(HostedWidget(form.Check.Handle()))->click();  // the user unchecks it
  EXPECT_EQ(checks, 2);
  EXPECT_FALSE(form.Check.Checked());

  const auto buttons = HostedWidget(form.Radio.Handle())->findChildren<QRadioButton*>();
  buttons[0]->click();
  EXPECT_EQ(form.Radio.ItemIndex(), 0);
  EXPECT_EQ(radios, 1);
  // Out of range chooses none, and every button is off.
  for (int index : {5, -3}) {
    // Only the first of the two indexes changes anything. 5 takes the choice from 0 to -1, and -3
    // finds it at -1 already, so the count goes from 1 to 2 and not to 3.
    form.Radio.SetItemIndex(index);
    EXPECT_EQ(form.Radio.ItemIndex(), -1);
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
  }
  EXPECT_EQ(radios, 2);
}

TEST_F(FormControlsTest, OkCancelAndTheDialogKeysEndTheModalRun) {
  struct Case {
    int key;          // 0: a click on the button instead
    bool clickOk;
    int result;
  } cases[] = {{0, true, mrOk}, {0, false, mrCancel}, {Qt::Key_Return, false, mrOk}, {Qt::Key_Escape, false, mrCancel}};
  // Each case gets a fresh form, as a modal run ends with its result. The button choice is read
  // only when no key is given.
  for (const Case& c : cases) {
    Dialog form(nullptr);
    int okClicks = 0;
    form.Ok.OnClick = [&](TWinControl*) { ++okClicks; };
    std::function<void()> act = [&] {
      if (c.key == 0) {
        qobject_cast<QPushButton*>(HostedWidget((c.clickOk ? form.Ok : form.Cancel).Handle()))->click();
      } else {
        // Typed into the check box: the control has no use for it, the form's buttons do.
        Press(HostedWidget(form.Check.Handle()), c.key);
      }
    };
    // Must be posted before ShowModal, which does not return until the form is closed. The
    // function lives in this scope and so outlasts the modal run.
    Later(act);
    EXPECT_EQ(form.ShowModal(), c.result) << c.key;
    // Return goes through the Ok button's click and calls its handler, rather than merely closing
    // the form.
    EXPECT_EQ(okClicks, c.result == mrOk ? 1 : 0) << c.key;
  }
}

TEST_F(FormControlsTest, PageControlShowsTheActivePageOnly) {
  Dialog form(nullptr);
  // The pages and their controls are declared after the form, so they are destroyed before it.
  TPageControl pages(&form);
  pages.SetParent(&form);
  pages.SetBounds(0, 0, 400, 250);
  TTabSheet first(&form);
  TTabSheet second(&form);
  first.SetCaption(QStringLiteral("Parameters"));
  second.SetCaption(QStringLiteral("Options"));
  // Joining the page control is what makes a sheet one of its pages. The first to join is the
  // active one when the form appears.
  first.SetPageControl(&pages);
  second.SetPageControl(&pages);
  TCheckBox onSecond(&form);
  onSecond.SetParent(&second);
  int changes = 0;
  pages.OnChange = [&](TWinControl*) { ++changes; };
  form.Show();
  Application()->ProcessMessages();
  EXPECT_EQ(pages.ActivePage(), &first);
  EXPECT_TRUE(IsWindowVisible(first.Handle()));
  EXPECT_FALSE(IsWindowVisible(second.Handle()));
  // The check box has its window inside the second sheet although that sheet is hidden.
  EXPECT_EQ(GetParent(onSecond.Handle()), second.Handle());
  auto* tabs = HostedWidget(pages.Handle())->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Options"));
  tabs->setCurrentIndex(1);  // the user picks the second tab
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  // Showing the form with its first page reported nothing, so the user's pick is the only change.
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(IsWindowVisible(second.Handle()));
  EXPECT_FALSE(IsWindowVisible(first.Handle()));
  // A page starts two pixels below the row of tabs.
  EXPECT_EQ(second.Top(), pages.TabHeight() + 2);
  // Takes away the page that is active at this moment, so the control has to fall back to the
  // remaining one.
  second.SetPageControl(nullptr);
  EXPECT_EQ(pages.PageCount(), 1);
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_EQ(pages.ActivePage(), &first);
}

TEST_F(FormControlsTest, UpDownStepsWithinItsRangeAndReadsTypedText) {
  Dialog form(nullptr);
  TLabel edit(&form);  // any control whose window holds the text stands in for the edit
  edit.SetParent(&form);
  edit.SetBounds(10, 150, 80, 21);
  TUpDown updown(&form);
  updown.Min = 0;
  updown.Max = 65535;
  updown.Thousands = false;
  form.Show();
  updown.SetAssociate(&edit);
  // The arrows attach themselves to the right edge of their partner, at 10 + 80 = 90, and take
  // over its height.
  EXPECT_EQ(updown.Left(), 90);
  EXPECT_EQ(updown.Height(), 21);
  updown.SetPosition(8998);
  EXPECT_EQ(GetWindowTextString(edit.Handle()), QStringLiteral("8998"));
  SetWindowTextW(edit.Handle(), QStringLiteral("65534"));  // typed
  const auto arrows = HostedWidget(updown.Handle())->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  // The step starts from the typed text and not from the last set position: 65534 becomes 65535,
  // and the second click stays at the upper limit.
  arrows[0]->click();
  arrows[0]->click();
  EXPECT_EQ(updown.Position(), 65535);
  EXPECT_EQ(GetWindowTextString(edit.Handle()), QStringLiteral("65535"));
  SetWindowTextW(edit.Handle(), QStringLiteral("70000"));  // out of range: the last position stands
  EXPECT_EQ(updown.Position(), 65535);
  // A position set by program is brought into the range, so -4 becomes 0.
  updown.SetPosition(-4);
  EXPECT_EQ(updown.Position(), 0);
  updown.Thousands = true;
  updown.SetPosition(12345);
  // The separator depends on the locale, so the test only requires that the text is no longer bare
  // digits.
  EXPECT_NE(GetWindowTextString(edit.Handle()), QStringLiteral("12345"));
  EXPECT_EQ(updown.Position(), 12345);  // read back through the separator
}

TEST_F(FormControlsTest, OpenDialogFilterAndHook) {
  TOpenDialog dialog(nullptr);
  dialog.Filter =
      QStringLiteral("Databases (*.gdb, *.fdb)|*.gdb;*.fdb|InterBase (*.gdb)|*.gdb|FireBird (*.fdb)|*.fdb|All (*.*)|*.*");
  // The filter alternates between labels and patterns, all divided by bars. Each pair becomes one
  // Qt filter with the patterns in brackets and spaces in place of semicolons; brackets already in
  // the label stay, which is why they appear twice.
  EXPECT_EQ(dialog.NameFilters(),
            (QStringList{QStringLiteral("Databases (*.gdb, *.fdb) (*.gdb *.fdb)"), QStringLiteral("InterBase (*.gdb) (*.gdb)"),
                         QStringLiteral("FireBird (*.fdb) (*.fdb)"), QStringLiteral("All (*.*) (*.*)")}));
  // The hook takes the place of the dialog on screen. It receives the dialog object, so it can
  // read the folder and fill in the file name, and its answer becomes the result of Execute.
  TOpenDialog::SetExecuteHook([](TOpenDialog& d) {
    d.FileName = d.InitialDir + QStringLiteral("/libro.fdb");
    return true;
  });
  // Set after the hook is installed, which works because the hook reads the folder only when the
  // dialog is executed.
  dialog.InitialDir = QStringLiteral("/data");
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, QStringLiteral("/data/libro.fdb"));
}

}  // namespace
