/*
 * Drives an input dialog through keys and commands, reads back its modal result, and checks where
 * a style puts the title and buttons. The fixture opens a generated skin before it creates the
 * dialog, then hangs the dialog under a parent that records the commands reaching it. Enabled
 * flags and the modal result carry over within a test, so they are set again before each check.
 */
#include "shell/WndInputDialog.h"

#include "ControlTestSupport.h"
#include "ShellTestSupport.h"

#include "page/CtrlButton.h"
#include "page/CtrlLabel.h"
#include "page/CtrlStyles.h"

#include <gtest/gtest.h>

namespace {

// An input dialog that counts its moves to the next control.
struct CountingInput : TWndInputDialog {
  // Only counts the call and moves no focus, so the Tab test depends on nothing but the key
  // handling.
  TWndBase* SelectNext() override {
    ++Tabs;
    return this;
  }
  int Tabs = 0;
};

class WndInputDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The 60 by 24 size of a band is the button size that the layout test subtracts from the
    // dialog's edges.
    auto strip = ctrltest::Bands(24, {{60, 0xFF808080}, {60, 0xFFA0A0A0}, {60, 0xFF606060}, {60, 0xFFC0C0C0}}, true);
    for (const char* name : {"DlgAceptar.png", "DlgCancelar.png", "DlgCerrar.png"})
      package.Add(QString::fromLatin1(name), strip.get());
    files = package.Open();
    skin = std::make_unique<ctrltest::SkinScope>(files.get());
    parent = std::make_unique<shelltest::RecordingParent>();
    dialog = new CountingInput;  // freed with the parent
    dialog->SetParent(parent.get());
    dialog->SetSize(430, 140);
  }
  // The parent goes first and takes the dialog with it; the skin scope is released only once the
  // destroyed windows are flushed, and it goes before the files it was built on.
  void TearDown() override {
    parent.reset();
    FlushDestroyedWindows();
    skin.reset();
  }
  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> files;
  std::unique_ptr<ctrltest::SkinScope> skin;
  std::unique_ptr<shelltest::RecordingParent> parent;
  CountingInput* dialog = nullptr;
};

TEST_F(WndInputDialogTest, KeysAndCommandsEndTheDialogOnlyWhileTheirButtonsAreEnabled) {
  struct Case {
    bool accept, cancel, close;
    WORD key;
    int32_t command;
    int result;
  };
  // Result 2 needs both cancel and close enabled, whichever of the two is asked for. A key of 0
  // means the case has no key and tests the command alone.
  const Case cases[] = {
      {true, true, true, VK_RETURN, cmdInputAccept, 1},
      {true, true, true, VK_ESCAPE, cmdInputCancel, 2},
      {true, true, true, 0, cmdInputClose, 2},
      {false, true, true, VK_RETURN, cmdInputAccept, 0},  // accept disabled: the dialog stays
      {true, true, false, VK_ESCAPE, cmdInputCancel, 0},  // close disabled: cancelling is blocked too
      {true, false, true, 0, cmdInputClose, 0},
      {true, true, true, 0, 150, 0},                      // not one of the dialog's
  };
  for (const Case& c : cases) {
    dialog->AcceptButton()->SetEnabled(c.accept);
    dialog->CancelButton()->SetEnabled(c.cancel);
    dialog->CloseButton()->SetEnabled(c.close);
    if (c.key != 0) {
      WORD key = c.key;
      // Cleared before the key and again before the command, so a result left by one route cannot
      // pass for the other's.
      dialog->SetModalResult(0);
      dialog->KeyDown(key);
      EXPECT_EQ(key, 0) << c.key;  // Enter and Escape are consumed in every case
      EXPECT_EQ(dialog->ModalResult(), c.result) << c.key << " " << c.accept << c.cancel << c.close;
    }
    dialog->SetModalResult(0);
    dialog->DispatchCommand(new TActionBase(dialog, c.command));
    EXPECT_EQ(dialog->ModalResult(), c.result) << c.command << " " << c.accept << c.cancel << c.close;
  }
  EXPECT_TRUE(parent->Records.empty());  // no command goes further
}

TEST_F(WndInputDialogTest, TabMovesToTheNextControl) {
  WORD tab = VK_TAB;
  dialog->KeyDown(tab);
  EXPECT_EQ(dialog->Tabs, 1);
  EXPECT_EQ(tab, 0);
}

TEST_F(WndInputDialogTest, StylePlacesTitleAndButtons) {
  TStyleInputDialog style;
  style.SetDefaults();  // client insets (16, 36, 16, 20), title at (16, 6)
  dialog->ApplyStyle(&style);
  // With the 430 by 140 dialog this is 354, and the top is 96; the accept button stands 8 pixels
  // further left, at 286.
  EXPECT_EQ(dialog->CancelButton()->Left(), 430 - 16 - 60);
  EXPECT_EQ(dialog->CancelButton()->Top(), 140 - 20 - 24);
  EXPECT_EQ(dialog->AcceptButton()->Left(), 430 - 16 - 60 - 60 - 8);
  EXPECT_EQ(dialog->CloseButton()->Left(), 430 - 16 - 60);
  EXPECT_EQ(dialog->CloseButton()->Top(), 6);
  EXPECT_EQ(dialog->TitleLabel()->Left(), 16);
  EXPECT_EQ(dialog->TitleLabel()->Top(), 6);
  EXPECT_TRUE(dialog->TitleLabel()->Font()->GetStyle() & Gdiplus::FontStyleBold);
}

}  // namespace
