/*
 * Takes forms through showing, closing, modal loops, window states, key preview and delayed
 * freeing. ShowModal does not return until its loop ends, so a test first posts a function to a
 * helper window, whose procedure calls it from inside that loop. The application object is shared,
 * so TearDown unsets the main form, drains the queue and clears the terminated flag.
 */
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <functional>
#include <vector>

namespace {

struct TestForm : TForm {
  using TForm::TForm;
  ~TestForm() override {
    // The counter is a local of the test and has to outlive the form. Forms that nobody counts
    // leave the pointer null.
    if (Freed != nullptr) ++*Freed;
  }
  int* Freed = nullptr;
};

// Runs a call from the message queue once the modal loop is waiting.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The message carries the address of the function, not a copy. The std::function must stay alive
  // until the queue has run it, which is why the tests keep theirs in named locals.
  if (msg == WM_USER + 7) {
    (*reinterpret_cast<std::function<void()>*>(lParam))();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class FormsTest : public testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = &CallProc;
    wc.lpszClassName = QStringLiteral("FormsTestCaller");
    RegisterClassExW(&wc);
    FCaller = CreateWindowExW(0, wc.lpszClassName, QString(), WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    Application()->ClearTerminated();
  }
  void TearDown() override {
    DestroyWindow(FCaller);
    // A test's main form may be a local that is already gone, so it must not stay registered while
    // the queue is drained.
    Application()->SetMainForm(nullptr);
    Application()->ProcessMessages();
    Application()->ClearTerminated();
    FlushDestroyedWindows();
  }
  // The call runs from the queue, inside whatever loop is running then.
  void Later(std::function<void()>& call) { PostMessageW(FCaller, WM_USER + 7, 0, reinterpret_cast<LPARAM>(&call)); }

  HWND FCaller = nullptr;
};

TEST_F(FormsTest, ShowRunsOnShowOnceWithItsWindowAndActivates) {
  TestForm form(nullptr);
  form.SetBounds(10, 20, 300, 200);
  form.SetCaption(QStringLiteral("Configuration"));
  std::vector<QString> events;
  form.OnShow = [&](TCustomForm* f) {
    events.push_back(QStringLiteral("show"));
    // OnShow runs between the two steps: the window exists, so a handler can use it, but it is not
    // yet visible.
    EXPECT_TRUE(f->HandleAllocated());
    EXPECT_FALSE(IsWindowVisible(f->Handle()));
  };
  form.OnActivate = [&](TCustomForm*) { events.push_back(QStringLiteral("activate")); };
  form.OnHide = [&](TCustomForm*) { events.push_back(QStringLiteral("hide")); };
  EXPECT_FALSE(form.Visible());
  form.Show();
  // The form is already visible, so this adds no event to the list.
  form.Show();
  EXPECT_TRUE(form.Visible());
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  EXPECT_TRUE(form.Active());
  EXPECT_EQ(GetWindowTextString(form.Handle()), QStringLiteral("Configuration"));
  form.Hide();
  EXPECT_EQ(events, (std::vector<QString>{QStringLiteral("show"), QStringLiteral("activate"), QStringLiteral("hide")}));
}

TEST_F(FormsTest, BorderStylesGiveTheirFrames) {
  struct Case {
    TFormBorderStyle border;
    DWORD present;
    DWORD absent;
  } cases[] = {
      {TFormBorderStyle::bsNone, WS_POPUP, WS_CAPTION | WS_SYSMENU},
      {TFormBorderStyle::bsDialog, WS_CAPTION | WS_SYSMENU, WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX},
      {TFormBorderStyle::bsSizeable, WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, WS_POPUP},
  };
  for (const Case& c : cases) {
    TestForm form(nullptr);
    // Set before Handle() is first asked for, so the window is created with this style.
    form.SetBorderStyle(c.border);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(form.Handle(), GWL_STYLE));
    // Compares with the full mask, since WS_CAPTION is made of several bits and a partial match
    // would otherwise pass.
    EXPECT_EQ(style & c.present, c.present) << static_cast<int>(c.border);
    EXPECT_EQ(style & c.absent, 0u) << static_cast<int>(c.border);
    const bool frameless = WidgetOfWindow(form.Handle())->windowFlags().testFlag(Qt::FramelessWindowHint);
    EXPECT_EQ(frameless, c.border == TFormBorderStyle::bsNone);
  }
}

TEST_F(FormsTest, CloseActions) {
  struct Case {
    TCloseAction action;
    bool visible;
    TWindowState state;
    bool freed;
  } cases[] = {
      {TCloseAction::caNone, true, TWindowState::wsNormal, false},
      {TCloseAction::caHide, false, TWindowState::wsNormal, false},
      {TCloseAction::caMinimize, true, TWindowState::wsMinimized, false},
      {TCloseAction::caFree, false, TWindowState::wsNormal, true},
  };
  for (const Case& c : cases) {
    int freed = 0;
    auto* form = new TestForm(nullptr);
    form->Freed = &freed;
    form->SetBounds(0, 0, 200, 100);
    form->OnClose = [&](TCustomForm*, TCloseAction& action) {
      // The handler receives caHide as the default and may change it. An untouched action would
      // hide the form.
      EXPECT_EQ(action, TCloseAction::caHide);
      action = c.action;
    };
    form->Show();
    // The close button and Alt+F4 arrive as WM_CLOSE.
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    // Gives a free that waits in the queue the chance to happen before the count is read.
    Application()->ProcessMessages();
    EXPECT_EQ(freed, c.freed ? 1 : 0) << static_cast<int>(c.action);
    // After caFree the form is gone and must not be touched. In the other cases the test still
    // owns it and deletes it.
    if (freed == 0) {
      EXPECT_EQ(form->Visible(), c.visible) << static_cast<int>(c.action);
      EXPECT_EQ(form->WindowState(), c.state) << static_cast<int>(c.action);
      delete form;
    }
  }
}

TEST_F(FormsTest, CloseQueryCanKeepTheFormAndTheMainFormEndsTheApplication) {
  TestForm form(nullptr);
  bool allow = false;
  int closed = 0;
  form.OnCloseQuery = [&](TCustomForm*, bool& can) { can = allow; };
  form.OnClose = [&](TCustomForm*, TCloseAction&) { ++closed; };
  Application()->SetMainForm(&form);
  form.Show();
  form.Close();
  // A refused query stops the close before OnClose is asked.
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(Application()->Terminated());
  allow = true;
  form.Close();
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(Application()->Terminated());
  // Closing the main form terminates the application instead of carrying out the default hide.
  EXPECT_TRUE(form.Visible());  // the application's end takes it down
}

TEST_F(FormsTest, ShowModalDisablesTheOtherWindowsUntilAResultIsSet) {
  TestForm main(nullptr);
  main.SetBounds(0, 0, 400, 300);
  main.Show();
  TestForm dialog(&main);
  dialog.SetBorderStyle(TFormBorderStyle::bsDialog);
  dialog.SetPosition(TPosition::poOwnerFormCenter);
  dialog.SetBounds(0, 0, 200, 100);
  std::function<void()> answer = [&] {
    EXPECT_TRUE(dialog.Modal());
    EXPECT_FALSE(IsWindowEnabled(main.Handle()));
    EXPECT_TRUE(IsWindowEnabled(dialog.Handle()));
    dialog.SetModalResult(mrOk);
  };
  // Has to be posted before ShowModal, which blocks until this function sets a result.
  Later(answer);
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_FALSE(dialog.Visible());
  EXPECT_TRUE(IsWindowEnabled(main.Handle()));
  // The owner is 400 by 300 at 0,0 and the dialog 200 by 100, so it goes to (400 - 200) / 2 = 100
  // and (300 - 100) / 2 = 100.
  EXPECT_EQ(dialog.Left(), 100);  // centred on its owner
  EXPECT_EQ(dialog.Top(), 100);
  // The form given to the constructor as owner also becomes the owner of the window.
  EXPECT_EQ(GetWindow(dialog.Handle(), GW_OWNER), main.Handle());
  // A form that is already visible cannot be shown modally.
  EXPECT_THROW(
      {
        main.Show();
        main.ShowModal();
      },
      EInvalidOperation);
}

TEST_F(FormsTest, ModalCloseCloseQueryTerminationAndFreeing) {
  {
    // The close button gives mrCancel; a refused close query keeps the loop running.
    TestForm dialog(nullptr);
    int queries = 0;
    // The first query counts to 1 and refuses, the second counts to 2 and allows.
    dialog.OnCloseQuery = [&](TCustomForm*, bool& can) { can = ++queries > 1; };
    std::function<void()> second = [&] { SendMessageW(dialog.Handle(), WM_CLOSE, 0, 0); };
    std::function<void()> first = [&] {
      SendMessageW(dialog.Handle(), WM_CLOSE, 0, 0);
      // Posted from inside the first call, so it runs only if the loop is still going after the
      // refusal.
      Later(second);
    };
    Later(first);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(queries, 2);
  }
  {
    TestForm dialog(nullptr);
    std::function<void()> end = [] { Application()->Terminate(); };
    Later(end);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    // The flag would otherwise still be set when the next block starts its modal loop.
    Application()->ClearTerminated();
  }
  {
    // Freed while its loop runs: the loop ends without touching it again.
    int freed = 0;
    auto* dialog = new TestForm(nullptr);
    dialog->Freed = &freed;
    // Deletes the form while its ShowModal is still on the stack. The closure belongs to the test,
    // not to the form, so it survives its own call.
    std::function<void()> kill = [&] { delete dialog; };
    Later(kill);
    EXPECT_EQ(dialog->ShowModal(), mrCancel);
    EXPECT_EQ(freed, 1);
  }
}

TEST_F(FormsTest, WindowStatesAndScreenCentre) {
  TestForm form(nullptr);
  form.SetBorderStyle(TFormBorderStyle::bsNone);
  form.SetPosition(TPosition::poScreenCenter);
  form.SetBounds(0, 0, 100, 60);
  form.Show();
  const TMonitor primary = Screen()->PrimaryMonitor();
  // The position chosen above wins over the bounds of 0,0. On a monitor 1920 wide that starts at
  // 0, Left becomes (1920 - 100) / 2 = 910.
  EXPECT_EQ(form.Left(), primary.Left + (primary.Width - 100) / 2);
  EXPECT_EQ(form.Top(), primary.Top + (primary.Height - 60) / 2);
  form.SetWindowState(TWindowState::wsMinimized);
  EXPECT_TRUE(IsIconic(form.Handle()));
  EXPECT_EQ(form.WindowState(), TWindowState::wsMinimized);
  // Restore works on the main form, so the form has to be registered first.
  Application()->SetMainForm(&form);
  Application()->Restore();
  EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
  EXPECT_TRUE(form.Active());
  form.SetWindowState(TWindowState::wsMaximized);
  EXPECT_TRUE(IsZoomed(form.Handle()));
}

TEST_F(FormsTest, KeyPreviewSeesTheKeysOfItsControlsFirst) {
  struct KeyControl : TWinControl {
    using TWinControl::TWinControl;
    void KeyDown(WORD& key, int) override { Keys.push_back(key); }
    std::vector<WORD> Keys;
  };
  TestForm form(nullptr);
  form.SetBounds(0, 0, 200, 100);
  form.Show();
  KeyControl edit(&form);
  edit.SetParent(&form);
  edit.SetBounds(10, 10, 50, 20);
  std::vector<WORD> previewed;
  form.OnKeyDown = [&](TCustomForm*, WORD& key, int) {
    previewed.push_back(key);
    // Setting the key to zero swallows it, so the control does not see it.
    if (key == VK_F5) key = 0;
  };
  // Keys come from the event loop, as typed.
  auto press = [&](int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(WidgetOfWindow(edit.Handle()), &e);
  };
  press(Qt::Key_F5);
  EXPECT_TRUE(previewed.empty());  // no preview asked for
  EXPECT_EQ(edit.Keys, std::vector<WORD>{VK_F5});
  form.KeyPreview = true;
  press(Qt::Key_F5);
  press(Qt::Key_F6);
  EXPECT_EQ(previewed, (std::vector<WORD>{VK_F5, VK_F6}));
  // The F5 here is the one pressed before the preview was on. The second F5 was swallowed and F6
  // went through.
  EXPECT_EQ(edit.Keys, (std::vector<WORD>{VK_F5, VK_F6}));
  EXPECT_EQ(GetParentForm(&edit), &form);
}

TEST_F(FormsTest, ReleaseFreesFromTheQueue) {
  int freed = 0;
  auto* form = new TestForm(nullptr);
  form->Freed = &freed;
  form->Show();
  form->Release();
  // A second request while the first is still queued must not free the form twice.
  form->Release();
  // Release only queues the freeing, so a form can ask for it from its own handlers.
  EXPECT_EQ(freed, 0);
  Application()->ProcessMessages();
  EXPECT_EQ(freed, 1);
}

}  // namespace
