// TWndDiccion: the dictionary entry window. A non-modal layered pop-up with the entry's word as its title,
// its definition (paragraph markup) below it and up to two buttons that lead to the entry's page (command
// 111) and element (115); the book window keeps one and hands it each entry the reader picks (command 112).
//
// Closing (command 2) destroys the window, which frees the object; the book window learns it through the
// on-destroy callback. Screen pixels for the window, client pixels for its controls.
#pragma once

#include "shell/WndDialog.h"

#include <cstdint>

class TStyleInputDialog;

class TWndDiccion : public TWndDialog {
 public:
  // 420 × 128, with the word label, the definition and the buttons close (2), page (111) and element (115).
  TWndDiccion();

  QString GetClassName() const override;
  void ApplyStyle(TStyleInputDialog* style);
  // Shows the stored entry again.
  void AfterCreateHandle() override;
  // 2 closes the window; 111 and 115 carry the entry's page and element links up to the book window.
  void HandleCommand(TActionBase* action) override;
  // WM_CLOSE destroys the window through the window object (its on-destroy callback runs).
  LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Loads the entry from the book database and shows it; an entry that is not there leaves the window as
  // it was.
  void ShowWord(int32_t code);
  // The link buttons that apply, right of a definition that makes room for them, and the window's height.
  void LayoutButtons();

  int32_t EntryCode() const { return FCode; }
  int32_t PageLink() const { return FPageLink; }
  int32_t ElementLink() const { return FElementLink; }
  TCtrlText* Definition() const { return FDefinition; }
  TCtrlLabel* WordLabel() const { return FWord; }
  TCtrlButton* CloseButton() const { return FClose; }
  TCtrlButton* PageButton() const { return FPageButton; }
  TCtrlButton* ElementButton() const { return FElementButton; }

 private:
  int32_t FCode = 0;
  int32_t FPageLink = 0;
  int32_t FElementLink = 0;
  int FBottomMargin = 0;
  // The window's control list owns them.
  TCtrlText* FDefinition;
  TCtrlLabel* FWord;
  TCtrlButton* FClose;
  TCtrlButton* FPageButton;
  TCtrlButton* FElementButton;
};
