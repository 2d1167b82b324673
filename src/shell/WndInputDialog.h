// TWndInputDialog: the base of the modal dialogs made of drawn controls only (the clock editor, the
// reading-point editor, the page chooser): a layered dialog with a title label and the buttons accept (101),
// cancel (102) and close (100), centred on the screen when its window is made. Enter accepts and Escape
// cancels, but only while the buttons that would do it are enabled; Tab moves to the next control. The modal
// loop ends with 1 for accept and 2 for cancel or close; no other command goes further.
#pragma once

#include "shell/WndDialog.h"

class TStyleInputDialog;

class TWndInputDialog : public TWndDialog {
 public:
  TWndInputDialog();

  QString GetClassName() const override;
  void AfterCreateHandle() override;
  void KeyDown(WORD& key) override;
  void HandleCommand(TActionBase* action) override;
  // The skin's frame and picture, the title at its place and the buttons in the frame: cancel in the bottom
  // right corner of the frame's client area, accept 8 pixels left of it, close at the top right.
  virtual void ApplyStyle(TStyleInputDialog* style);

  TCtrlLabel* TitleLabel() const { return FTitle; }
  TCtrlButton* CloseButton() const { return FClose; }
  TCtrlButton* AcceptButton() const { return FAccept; }
  TCtrlButton* CancelButton() const { return FCancel; }

 private:
  TCtrlLabel* FTitle;
  TCtrlButton* FAccept;
  TCtrlButton* FCancel;
  TCtrlButton* FClose;
};
