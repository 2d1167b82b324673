// The note viewer and the note finder.
//
// TWndToolPostit shows one of the reader's notes (title and text) and steps through all of them in the
// order "titulo, bloque"; its edit, go-to and delete buttons hand the commands 135 (sent), 136 and 137
// (posted) with the note's code to its parent, the content window, which carries them out. It is the page
// model's note viewer (TPostitViewer): a page's note control owns it while it is open; when the reader
// closes it, its close notification lets the control go of it and then it frees itself.
// TWndFindPostit lists the titles of the reader's notes; choosing one opens or reuses one viewer beside it.
//
// Process-wide: the open viewers, the one shared array of note codes that every viewer reloads for its own
// reader before it looks for its note, and at most one finder. Every note is read with its reader's code,
// so no reader reaches another's notes. Screen pixels for the windows, client pixels for their contents.
// User-interface thread only.
#pragma once

#include "page/ViewServices.h"
#include "shell/WndDialog.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCtrlListBox;
class TCtrlScrollBar;
class TParagraph;
class TStrings;
class TStyleInputDialog;

class TWndToolPostit : public TWndDialog, public TPostitViewer {
 public:
  // 320 × 300; enters the open viewers.
  TWndToolPostit();
  ~TWndToolPostit() override;

  QString GetClassName() const override;
  // A TStyleShowPostit: frame, buttons, captions, the position label, the text and its scroll bar.
  void ApplyStyle(TStyleInputDialog* style);
  // Shows the note of the position.
  void AfterCreateHandle() override;
  // The text, clipped to its column and scrolled by the bar, then the controls.
  void DrawControls(Gdiplus::Graphics* graphics) override;
  // 100 closes, 101 and 102 step (round), 103 edits, 104 goes to the note's page, 105 asks and deletes;
  // 129 and 130 (the bar) are taken; others go up to the parent.
  void HandleCommand(TActionBase* action) override;
  // WM_CLOSE destroys the window through the object; WM_DESTROY runs the close notification first.
  LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- TPostitViewer ----
  void SetPosition(int screenLeft, int screenTop) override;
  void SetUserId(int userId) override { FUserCode = userId; }
  void SetOnClose(std::function<void()> onClose) override { FOnClose = std::move(onClose); }
  // Requested and current code; then FindPosition.
  void SetPostitCode(int code) override;
  bool IsVisible() const override { return Visible(); }
  void Show() override { TWndDialog::Show(true); }
  using TWndDialog::Show;
  // The note at the position index (the last one when the index lies past the end), placed on the desktop.
  void LoadCurrentPostit() override;
  void BringToFront() override;

  // Reloads the reader's note codes and takes the current note's index, searched from the end (the index
  // stays when the note is not there).
  void FindPosition();

  int32_t UserCode() const { return FUserCode; }
  int32_t PositionIndex() const { return FPositionIndex; }
  int32_t CurrentCode() const { return FCurrentCode; }
  int32_t RequestedCode() const { return FRequestedCode; }
  QString Title() const;
  QString PositionText() const;
  TParagraph* Text() const { return FText.get(); }
  TCtrlScrollBar* ScrollBar() const { return FScrollBar; }
  TCtrlButton* Button(int32_t command) const;
  int TextLeft() const { return FTextLeft; }

 private:
  void Step(int delta);

  std::unique_ptr<TParagraph> FText;
  // The window's control list owns them.
  TCtrlLabel* FTitleValue;
  TCtrlLabel* FTitleCaption;
  TCtrlLabel* FPosition;
  TCtrlButton* FClose;
  TCtrlButton* FNext;
  TCtrlButton* FPrev;
  TCtrlButton* FEdit;
  TCtrlButton* FGoto;
  TCtrlButton* FDelete;
  TCtrlScrollBar* FScrollBar;
  int32_t FTextLeft = 0;
  int32_t FPositionIndex = 0;
  int32_t FCurrentCode = 0;
  int32_t FRequestedCode = 0;
  int32_t FUserCode = 0;
  int FTopMargin = 0;
  int FBottomMargin = 0;
  std::function<void()> FOnClose;
};

class TWndFindPostit : public TWndDialog {
 public:
  // 320 × 300; the list paints its rows as number and title.
  TWndFindPostit();
  // Frees the viewer it opened.
  ~TWndFindPostit() override;

  QString GetClassName() const override;
  // A TStyleFindPostit: frame, close button, the list in the client area.
  void ApplyStyle(TStyleInputDialog* style);
  // Centred on its parent; the list filled with the reader's notes.
  void AfterCreateHandle() override;
  void KeyDown(WORD& key) override;
  // 100 closes; others go to the parent.
  void HandleCommand(TActionBase* action) override;
  LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The row's note in the finder's viewer (made beside the finder on first use); a change to no row
  // does nothing.
  void Choose(int32_t index);
  // The list again, from the database.
  void Refill();

  void SetUserCode(int32_t code) { FUserCode = code; }
  int32_t UserCode() const { return FUserCode; }
  TCtrlListBox* ListBox() const { return FListBox; }
  TWndToolPostit* Viewer() const { return FViewer; }
  TCtrlButton* CloseButton() const { return FClose; }

 private:
  TCtrlButton* FClose;
  TCtrlListBox* FListBox;
  TWndToolPostit* FViewer = nullptr;  // owned; forgotten by its on-destroy callback
  int32_t FUserCode = 0;
  int FTopMargin = 0;
};

// The note codes of the reader, in the order "titulo, bloque", into the shared array.
void LoadUserPostitCodes(int32_t user);
// The shared array, as last loaded.
const std::vector<int32_t>& UserPostitCodes();
// The list becomes the reader's note titles with their codes, in the same order; the shared array stays.
void FillPostitTitles(TStrings* list, int32_t user);
// Every open viewer finds its note again (after the reader's codes are reloaded, when asked) and shows it;
// then the finder's list is filled again.
void RefreshPostitViewers(int32_t user, bool reload);
// The open viewers, oldest first.
const std::vector<TWndToolPostit*>& OpenPostitViewers();
// The open note finder, or null.
TWndFindPostit* NoteFinder();
// The note finder over the content window (its parent): brought to the front when it is open, else made
// with the skin's style and the reader's code and shown; it forgets itself when it closes.
void ShowNoteFinder(TWndBase* content, int32_t user);
