/*
 * Drives a live edit dialog with posted and sent window messages and checks the modal result each
 * input leaves: 1 for accepting, 2 for cancelling or closing. The fixture packs button pictures
 * into a skin, puts the dialog in a recording parent and stops the timers on a manual clock, so a
 * test can tell what the dialog kept to itself from what reached the parent. Other tests check the
 * native edit windows and the places a style gives the buttons and title. Tear-down destroys the
 * windows first, then the skin.
 */
#include "shell/WndEditDialog.h"

#include "ControlTestSupport.h"
#include "ShellTestSupport.h"

#include "page/CtrlButton.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

using shelltest::SendMouse;

// An edit dialog that counts its Tab handling.
struct CountingDialog : TWndEditDialog {
  // Called once for each showing: in the first test two modal runs and one Show give 3, and the
  // Tab key adds nothing.
  TWndBase* SelectNext() override {
    ++Tabs;
    return this;
  }
  int Tabs = 0;
};

class WndEditDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    SetManualTimerClock(true);
    auto strip = ctrltest::Bands(20, {{20, 0xFF808080}, {20, 0xFFA0A0A0}, {20, 0xFF606060}, {20, 0xFFC0C0C0}}, true);
    package.Add(QStringLiteral("DlgCerrar.png"), strip.get());
    auto wide = ctrltest::Bands(24, {{60, 0xFF808080}, {60, 0xFFA0A0A0}, {60, 0xFF606060}, {60, 0xFFC0C0C0}}, true);
    package.Add(QStringLiteral("DlgAceptar.png"), wide.get());
    package.Add(QStringLiteral("DlgCancelar.png"), wide.get());
    files = package.Open();
    skin = std::make_unique<ctrltest::SkinScope>(files.get());
    parent = new shelltest::RecordingParent;
    parent->SetBounds(0, 0, 300, 200);
    parent->Show(true);
    dialog = new CountingDialog;  // freed with its window
    dialog->SetParent(parent);
    dialog->SetSize(390, 300);
  }
  void TearDown() override {
    // The dialog goes with its window, so nothing is deleted by hand, and the flush runs while the
    // skin is still in place.
    parent->DestroyHandle();
    FlushDestroyedWindows();
    skin.reset();
    SetManualTimerClock(false);
  }
  // The message is queued first because ShowModal blocks until the dialog ends. A message that
  // does not end the dialog would leave the call waiting.
  int RunWithPosted(UINT msg, WPARAM wParam) {
    PostMessageW(dialog->GetHandle(), msg, wParam, 0);
    return dialog->ShowModal();
  }

  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> files;
  std::unique_ptr<ctrltest::SkinScope> skin;
  shelltest::RecordingParent* parent = nullptr;
  CountingDialog* dialog = nullptr;
};

TEST_F(WndEditDialogTest, EnterAcceptsEscapeCancelsAndOtherKeysStop) {
  EXPECT_EQ(RunWithPosted(WM_KEYDOWN, VK_RETURN), 1);
  EXPECT_EQ(RunWithPosted(WM_KEYDOWN, VK_ESCAPE), 2);
  EXPECT_EQ(dialog->Tabs, 2);  // once for each showing
  dialog->Show(true);
  SendMessageW(dialog->GetHandle(), WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(dialog->GetHandle(), WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(dialog->Tabs, 3);            // Tab is swallowed, not taken as a move to the next control
  EXPECT_TRUE(parent->KeysDown.empty());  // and no key reaches the parent
}

TEST_F(WndEditDialogTest, OnlyItsOwnCommandsCountAndNoneGoesFurther) {
  struct Case {
    int32_t code;
    int result;
  };
  for (const Case c : {Case{cmdInputClose, 2}, Case{cmdInputCancel, 2}, Case{cmdInputAccept, 1}, Case{150, 0}}) {
    // Cleared for each row, or the 1 left by cmdInputAccept would still be there when code 150
    // must give 0.
    dialog->SetModalResult(0);
    dialog->DispatchCommand(new TActionBase(dialog, c.code));
    EXPECT_EQ(dialog->ModalResult(), c.result) << c.code;
  }
  EXPECT_TRUE(parent->Records.empty());
}

TEST_F(WndEditDialogTest, PressOnTheCloseButtonEndsWithTwo) {
  dialog->Show(true);
  TCtrlButton* close = dialog->CloseButton();
  ASSERT_EQ(close->Width(), 20);
  // At 20 pixels wide from x 350, the button covers the point (355, 15) used below.
  close->MoveTo(350, 10);
  const QPoint on(355, 15);
  SendMouse(dialog->GetHandle(), QEvent::MouseMove, on, Qt::NoButton, Qt::NoButton);
  SendMouse(dialog->GetHandle(), QEvent::MouseButtonPress, on, Qt::LeftButton, Qt::LeftButton);
  SendMouse(dialog->GetHandle(), QEvent::MouseButtonRelease, on, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(dialog->ModalResult(), 2);
}

TEST_F(WndEditDialogTest, NativeEditsAreLightGreyAndTakeTheirTextSelected) {
  dialog->Show(true);
  HWND edit = CreateEditWindow(dialog->GetHandle(), 20, 40, 200, 24, ES_AUTOHSCROLL);
  ASSERT_NE(edit, nullptr);
  TWndEditDialog::SetEditText(edit, QStringLiteral("Mi nota"));
  EXPECT_EQ(GetWindowTextString(edit), QStringLiteral("Mi nota"));
  // Both start at 9 so that a call that writes nothing is noticed: "Mi nota" has 7 characters, and
  // a full selection reads 0 to 7.
  DWORD from = 9, to = 9;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 7u);
  const QImage shot = WidgetOfWindow(edit)->grab().toImage();
  // Sampled at x 190 of 200, far right of the short text, so the pixel is background; the mask
  // drops the alpha byte.
  EXPECT_EQ(shot.pixel(190, 12) & 0xFFFFFF, 0xE6E6E6u);
}

TEST_F(WndEditDialogTest, StylePlacesTheButtonsInTheFrame) {
  TStyleInputDialog style;
  style.SetDefaults();  // frame client insets (16, 36, 16, 20), title at (16, 6)
  dialog->ApplyStyle(&style);
  // In numbers: close button at 358, Cancel at (314, 256), Accept at 242, and a title 338 wide
  // that stops 4 pixels before the close button.
  EXPECT_EQ(dialog->CloseButton()->Left(), 390 - 20 - 12);
  EXPECT_EQ(dialog->CloseButton()->Top(), 6);
  EXPECT_EQ(dialog->CancelButton()->Left(), 390 - 16 - 60);
  EXPECT_EQ(dialog->CancelButton()->Top(), 300 - 20 - 24);
  EXPECT_EQ(dialog->AcceptButton()->Left(), 390 - 16 - 60 - 60 - 12);
  EXPECT_EQ(dialog->AcceptButton()->Top(), dialog->CancelButton()->Top());
  EXPECT_EQ(dialog->TitleLabel()->Left(), 16);
  EXPECT_EQ(dialog->TitleLabel()->Width(), dialog->CloseButton()->Left() - 16 - 4);
  EXPECT_EQ(dialog->TitleLabel()->Height(), 16);
  EXPECT_EQ(dialog->Background()->GetBackMode(), 3);
}

}  // namespace
