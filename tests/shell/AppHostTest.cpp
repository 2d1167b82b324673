/*
 * Shows a message box through the installed application host, with a recording routine in the
 * box's place, and checks the windows during and after the call. The routine is a plain function,
 * so it finds the two window handles in globals and leaves there what it saw; the test fills the
 * handles first and reads the record afterwards.
 */
#include "ShellTestSupport.h"
#include "shell/AppHost.h"

#include <gtest/gtest.h>

namespace {

using namespace shelltest;

// The two flags start as the opposite of what the test expects, so a box that was not called
// cannot pass for a good one.
struct BoxSeen {
  HWND owner = nullptr;
  bool otherEnabled = true;
  bool activeEnabled = false;
  int calls = 0;
};
BoxSeen gBox;
HWND gOther = nullptr;
HWND gActive = nullptr;

int RecordBox(HWND owner, const QString&, const QString&, UINT) {
  gBox.owner = owner;
  gBox.otherEnabled = IsWindowEnabled(gOther) != FALSE;
  gBox.activeEnabled = IsWindowEnabled(gActive) != FALSE;
  ++gBox.calls;
  SetFocus(nullptr);  // the box takes the focus while it runs
  return IDOK;
}

TEST(AppHostTest, BoxIsOwnedByTheActiveFormAndTheOtherWindowsComeBack) {
  gBox = BoxSeen{};  // what an earlier run of the test saw
  InstallWindowApplicationHost();
  SetMessageBoxProc(&RecordBox);
  auto* form = new TopWindow;  // freed with its native window
  form->SetBounds(0, 0, 100, 100);
  auto* other = new TopWindow;
  other->SetBounds(200, 0, 100, 100);
  auto* field = new TWndBase;
  form->InsertWindow(field);
  gActive = form->GetHandle();
  gOther = other->GetHandle();
  HWND fieldHandle = field->GetHandle();
  SetActiveWindow(gActive);
  // The focus goes to a child and not to the form, so its return after the box is seen apart from
  // the form's activation.
  SetFocus(fieldHandle);

  EXPECT_EQ(ShowMessageBox(QStringLiteral("Texto"), QStringLiteral("Aviso"), MB_OK), IDOK);
  EXPECT_EQ(gBox.calls, 1);
  EXPECT_EQ(gBox.owner, gActive);
  EXPECT_FALSE(gBox.otherEnabled);
  EXPECT_TRUE(gBox.activeEnabled);
  EXPECT_TRUE(IsWindowEnabled(gOther));
  EXPECT_EQ(GetFocus(), fieldHandle);
  EXPECT_EQ(GetActiveWindow(), gActive);

  SetMessageBoxProc(nullptr);
  SetApplicationHost(nullptr);
  form->DestroyHandle();
  other->DestroyHandle();
  FlushDestroyedWindows();
}

}  // namespace
