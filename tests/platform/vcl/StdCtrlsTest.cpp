#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QToolButton>

#include <functional>
#include <vector>

namespace {

LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 7) {
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A dialog form with a few of each control, made before the form's window as the forms do.
struct Dialog : TForm {
  explicit Dialog(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetBounds(0, 0, 400, 300);
    Check.SetParent(this);
    Check.SetCaption(QStringLiteral("Play sound when pressing buttons"));
    Check.SetBounds(10, 10, 200, 20);
    Radio.SetParent(this);
    Radio.SetCaption(QStringLiteral("Server type"));
    Radio.SetBounds(10, 40, 200, 90);
    Radio.AddItem(QStringLiteral("Pluggable protocol"), 0);
    Radio.AddItem(QStringLiteral("Http server"), 1);
    Ok.SetParent(this);
    Ok.SetCaption(QStringLiteral("Ok"));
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

class StdCtrlsTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &CallProc;
    wc.lpszClassName = QStringLiteral("StdCtrlsCaller");
    RegisterClassExW(&wc);
    FCaller = CreateWindowExW(0, wc.lpszClassName, QString(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Application()->ClearTerminated();
  }
  void TearDown() override {
    DestroyWindow(FCaller);
    TOpenDialog::SetExecuteHook(nullptr);
    Application()->ProcessMessages();
    FlushDestroyedWindows();
  }
  void Later(std::function<void()>& call) { PostMessageW(FCaller, WM_USER + 7, 0, reinterpret_cast<LPARAM>(&call)); }
  static void Press(QWidget* target, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
  }
  HWND FCaller = nullptr;
};

TEST_F(StdCtrlsTest, ControlsGetTheirWindowsWithTheFormAndShowTheirState) {
  Dialog form(nullptr);
  form.Check.SetChecked(true);
  form.Radio.SetItemIndex(1);
  form.Show();
  ASSERT_TRUE(form.Check.HandleAllocated());
  ASSERT_TRUE(form.Radio.HandleAllocated());
  EXPECT_EQ(GetParent(form.Check.Handle()), form.Handle());
  auto* box = qobject_cast<QCheckBox*>(HostedWidget(form.Check.Handle()));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isChecked());
  EXPECT_EQ(box->text(), QStringLiteral("Play sound when pressing buttons"));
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
}

TEST_F(StdCtrlsTest, CheckBoxAndRadioGroupCallOnClickOncePerChange) {
  Dialog form(nullptr);
  form.Show();
  int checks = 0;
  int radios = 0;
  form.Check.OnClick = [&](TWinControl*) { ++checks; };
  form.Radio.OnClick = [&](TWinControl*) { ++radios; };
  form.Check.SetChecked(true);
  form.Check.SetChecked(true);
  EXPECT_EQ(checks, 1);
  qobject_cast<QCheckBox*>(HostedWidget(form.Check.Handle()))->click();  // the user unchecks it
  EXPECT_EQ(checks, 2);
  EXPECT_FALSE(form.Check.Checked());

  const auto buttons = HostedWidget(form.Radio.Handle())->findChildren<QRadioButton*>();
  buttons[0]->click();
  EXPECT_EQ(form.Radio.ItemIndex(), 0);
  EXPECT_EQ(radios, 1);
  // Out of range chooses none, and every button is off.
  for (int index : {5, -3}) {
    form.Radio.SetItemIndex(index);
    EXPECT_EQ(form.Radio.ItemIndex(), -1);
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[1]->isChecked());
  }
  EXPECT_EQ(radios, 2);
}

TEST_F(StdCtrlsTest, OkCancelAndTheDialogKeysEndTheModalRun) {
  struct Case {
    int key;          // 0: a click on the button instead
    bool clickOk;
    int result;
  } cases[] = {{0, true, mrOk}, {0, false, mrCancel}, {Qt::Key_Return, false, mrOk}, {Qt::Key_Escape, false, mrCancel}};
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
    Later(act);
    EXPECT_EQ(form.ShowModal(), c.result) << c.key;
    EXPECT_EQ(okClicks, c.result == mrOk ? 1 : 0) << c.key;
  }
}

TEST_F(StdCtrlsTest, PageControlShowsTheActivePageOnly) {
  Dialog form(nullptr);
  TPageControl pages(&form);
  pages.SetParent(&form);
  pages.SetBounds(0, 0, 400, 250);
  TTabSheet first(&form);
  TTabSheet second(&form);
  first.SetCaption(QStringLiteral("Parameters"));
  second.SetCaption(QStringLiteral("Options"));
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
  EXPECT_EQ(GetParent(onSecond.Handle()), second.Handle());
  auto* tabs = HostedWidget(pages.Handle())->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Options"));
  tabs->setCurrentIndex(1);  // the user picks the second tab
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(IsWindowVisible(second.Handle()));
  EXPECT_FALSE(IsWindowVisible(first.Handle()));
  EXPECT_EQ(second.Top(), pages.TabHeight() + 2);
  second.SetPageControl(nullptr);
  EXPECT_EQ(pages.PageCount(), 1);
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_EQ(pages.ActivePage(), &first);
}

TEST_F(StdCtrlsTest, UpDownStepsWithinItsRangeAndReadsTypedText) {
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
  EXPECT_EQ(updown.Left(), 90);
  EXPECT_EQ(updown.Height(), 21);
  updown.SetPosition(8998);
  EXPECT_EQ(GetWindowTextString(edit.Handle()), QStringLiteral("8998"));
  SetWindowTextW(edit.Handle(), QStringLiteral("65534"));  // typed
  const auto arrows = HostedWidget(updown.Handle())->findChildren<QToolButton*>();
  ASSERT_EQ(arrows.size(), 2);
  arrows[0]->click();
  arrows[0]->click();
  EXPECT_EQ(updown.Position(), 65535);
  EXPECT_EQ(GetWindowTextString(edit.Handle()), QStringLiteral("65535"));
  SetWindowTextW(edit.Handle(), QStringLiteral("70000"));  // out of range: the last position stands
  EXPECT_EQ(updown.Position(), 65535);
  updown.SetPosition(-4);
  EXPECT_EQ(updown.Position(), 0);
  updown.Thousands = true;
  updown.SetPosition(12345);
  EXPECT_NE(GetWindowTextString(edit.Handle()), QStringLiteral("12345"));
  EXPECT_EQ(updown.Position(), 12345);  // read back through the separator
}

TEST_F(StdCtrlsTest, OpenDialogFilterAndHook) {
  TOpenDialog dialog(nullptr);
  dialog.Filter =
      QStringLiteral("Databases (*.gdb, *.fdb)|*.gdb;*.fdb|InterBase (*.gdb)|*.gdb|FireBird (*.fdb)|*.fdb|All (*.*)|*.*");
  EXPECT_EQ(dialog.NameFilters(),
            (QStringList{QStringLiteral("Databases (*.gdb, *.fdb) (*.gdb *.fdb)"), QStringLiteral("InterBase (*.gdb) (*.gdb)"),
                         QStringLiteral("FireBird (*.fdb) (*.fdb)"), QStringLiteral("All (*.*) (*.*)")}));
  TOpenDialog::SetExecuteHook([](TOpenDialog& d) {
    d.FileName = d.InitialDir + QStringLiteral("/libro.fdb");
    return true;
  });
  dialog.InitialDir = QStringLiteral("/data");
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, QStringLiteral("/data/libro.fdb"));
}

}  // namespace
