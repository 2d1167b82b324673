// TWndEditDialog: the base of the modal dialogs that host native edit controls (the note editor). An opaque
// pop-up drawn through a back buffer, with a title label and the buttons accept (101), cancel (102) and
// close (100), centred on the screen when its window is made. Its native edits are drawn on light grey
// (0xE6E6E6); Enter accepts and Escape cancels whatever has the focus, and no other key or command goes
// further. The modal loop ends with 1 for accept and 2 for cancel or close.
//
// Coordinates: the dialog's client pixels. The dialog's control list owns the label and the buttons.
#pragma once

#include "platform/win32/Gdi.h"
#include "shell/WndContainer.h"

class TCtrlButton;
class TCtrlLabel;
class TStyleInputDialog;

constexpr COLORREF kEditDialogEditColor = 0xE6E6E6;

class TWndEditDialog : public TWndContainer {
 public:
  TWndEditDialog();
  ~TWndEditDialog() override;

  QString GetClassName() const override;
  void CreateParams(DWORD& style, DWORD& exStyle) override;
  void AfterCreateHandle() override;
  bool Show(bool visible) override;
  void HandleCommand(TActionBase* action) override;
  LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The skin's frame, and the title and the buttons placed in it: cancel in the bottom right corner of the
  // frame's client area, accept 12 pixels left of it, close 12 pixels from the right edge.
  virtual void ApplyStyle(TStyleInputDialog* style);

  // Puts the text into a native edit and selects all of it.
  static void SetEditText(HWND edit, const QString& text);

  TCtrlLabel* TitleLabel() const { return FTitle; }
  TCtrlButton* AcceptButton() const { return FAccept; }
  TCtrlButton* CancelButton() const { return FCancel; }
  TCtrlButton* CloseButton() const { return FClose; }
  HBRUSH EditBrush() const { return FEditBrush; }

 private:
  HBRUSH FEditBrush;
  TCtrlLabel* FTitle;
  TCtrlButton* FAccept;
  TCtrlButton* FCancel;
  TCtrlButton* FClose;
};
