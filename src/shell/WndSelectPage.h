// TWndSelectPage: the page-number dialog. It asks for a page number in a five-character edit; accept is
// enabled exactly while the text is an integer. The book window shows it modally on command 304 and goes
// to the page with that number.
//
// Client pixels; user-interface thread only.
#pragma once

#include "shell/WndInputDialog.h"

#include <cstdint>

class TCtrlEdit;
class TCtrlLabel;

class TWndSelectPage : public TWndInputDialog {
 public:
  // 250 × 132.
  TWndSelectPage();

  QString GetClassName() const override;
  void ApplyStyle(TStyleInputDialog* style) override;
  // A page number other than 0 is written into the edit, which takes the focus.
  void AfterCreateHandle() override;
  // Accept is taken only while the text is an integer.
  void HandleCommand(TActionBase* action) override;

  // Before showing: the number the edit starts with (0: empty).
  void SetPageNumber(int32_t number) { FPageNumber = number; }
  // The edit's text as a number (0 when it is none).
  int32_t GetPageNumber();

  TCtrlEdit* NumberEdit() const { return FEdit; }
  TCtrlLabel* CaptionLabel() const { return FCaption; }

 private:
  bool TextIsNumber() const;
  void UpdateAccept();

  int32_t FPageNumber = 0;
  TCtrlLabel* FCaption = nullptr;  // owned by the dialog's control list
  TCtrlEdit* FEdit = nullptr;
};

// Command 304 of the book window: the dialog, modal over the content window; with result 1 the contents
// panel turns the number into a page code, and a code other than 0 goes to that page (command 111).
void RegisterSelectPageCommand();
