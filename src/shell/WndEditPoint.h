// The reader's reading-point and note dialogs.
//
// TWndEditPoint asks for the name of a new or existing reading point (at most 128 characters) and, for an
// existing one, offers its deletion. TWndEditPostit asks for a note's title (at most 128 characters) and
// text in two native edits. TWndFindPoint lists the reader's reading points and gives back the one chosen,
// or deletes one through its parent, the content window (command 138).
//
// All three are shown modally by their callers, which free them afterwards (TModalDialog), and end with
// 1 (accept), 2 (cancel, close, Escape or a closed window) or 6 (delete, reading-point dialog only).
// Coordinates: screen pixels for the windows, client pixels for their controls. User-interface thread.
#pragma once

#include "platform/win32/Gdi.h"
#include "shell/WndEditDialog.h"
#include "shell/WndInputDialog.h"

#include <QString>

#include <cstdint>

class TCtrlEdit;
class TCtrlListBox;
class TStyleInputDialog;

constexpr int kReaderItemNameLength = 128;

class TWndEditPoint : public TWndInputDialog {
 public:
  // 430 × 140; the delete button is shown until SetDeleteVisible(false).
  TWndEditPoint();

  QString GetClassName() const override;
  // The input-dialog style, then the description label at the frame's client corner, the edit right below
  // it across the client width and the delete button at the left client margin, level with Cancel.
  void ApplyStyle(TStyleInputDialog* style) override;
  // The edit takes the keyboard focus.
  void AfterCreateHandle() override;
  // 200 ends the dialog with 6; the others as the input dialog takes them.
  void HandleCommand(TActionBase* action) override;

  void SetPointName(const QString& name);
  QString GetPointName() const;
  void SetDeleteVisible(bool visible);

  TCtrlLabel* DescriptionLabel() const { return FDescription; }
  TCtrlButton* DeleteButton() const { return FDelete; }
  TCtrlEdit* NameEdit() const { return FEdit; }

 private:
  // OK is enabled exactly while the name is not empty.
  void UpdateAccept();

  TCtrlLabel* FDescription;
  TCtrlButton* FDelete;
  TCtrlEdit* FEdit;
};

class TWndEditPostit : public TWndEditDialog {
 public:
  // 390 × 300; the edit windows are made with the native window.
  TWndEditPostit();
  ~TWndEditPostit() override;

  QString GetClassName() const override;
  // The edit-dialog style, the title caption at the frame's client corner and the text caption 48 pixels
  // lower.
  void ApplyStyle(TStyleInputDialog* style) override;
  // Centres the dialog and makes the two edits (Arial 18 bold) under their captions, holding the stored
  // texts.
  void AfterCreateHandle() override;
  // From the title edit to the text edit; from anywhere else to the title edit.
  TWndBase* SelectNext() override;
  // EN_CHANGE of either edit: OK follows whether both hold text.
  void WMCommand(WPARAM wParam, LPARAM lParam) override;

  void SetTitle(const QString& title);
  void SetText(const QString& text);
  // The edit's text while the edit exists, else the stored text.
  QString GetTitle() const;
  QString GetText() const;

  TCtrlLabel* TitleCaption() const { return FTitleCaption; }
  TCtrlLabel* TextCaption() const { return FTextCaption; }
  HWND TitleEdit() const { return FTitleEdit; }
  HWND TextEdit() const { return FTextEdit; }
  HFONT EditFont() const { return FEditFont; }

 private:
  // The edits' window procedure: Tab moves between them, Escape cancels, Return in the title accepts.
  static LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void UpdateAccept();

  QString FTitleText;
  QString FText;
  TCtrlLabel* FTitleCaption;
  TCtrlLabel* FTextCaption;
  HWND FTitleEdit = nullptr;
  HWND FTextEdit = nullptr;
  WNDPROC FTitleProc = nullptr;
  WNDPROC FTextProc = nullptr;
  HFONT FEditFont = nullptr;
};

class TWndFindPoint : public TWndDialog {
 public:
  // 400 × 300, centred on the screen.
  TWndFindPoint();

  QString GetClassName() const override;
  void ApplyStyle(TStyleInputDialog* style);
  // Fills the list with the reader's points, in the database's order.
  void AfterCreateHandle() override;
  // Enter accepts while go is enabled (consumed either way), Escape cancels, other keys go to the list.
  void KeyDown(WORD& key) override;
  void DblClick(int x, int y) override;
  // 100 ends with 2, 102 with 1, 101 deletes the selected point through the parent window.
  void HandleCommand(TActionBase* action) override;

  // The list's selection changed: the point's place is read again, and go and delete follow it.
  void SelectionChanged(int32_t index);

  void SetUserCode(int32_t code) { FUserCode = code; }
  int32_t UserCode() const { return FUserCode; }
  int32_t ChosenBlock() const { return FBlock; }
  int32_t ChosenX() const { return FX; }
  int32_t ChosenY() const { return FY; }

  TCtrlListBox* ListBox() const { return FListBox; }
  TCtrlButton* GoButton() const { return FGo; }
  TCtrlButton* DeleteButton() const { return FDelete; }
  TCtrlButton* CloseButton() const { return FClose; }
  TCtrlButton* CancelButton() const { return FCancel; }
  TCtrlLabel* TitleLabel() const { return FTitle; }

 private:
  void UpdateButtons();
  void DeleteSelected(TActionBase* action);

  // The dialog's control list owns them.
  TCtrlListBox* FListBox;
  TCtrlButton* FGo;
  TCtrlButton* FDelete;
  TCtrlButton* FClose;
  TCtrlButton* FCancel;
  TCtrlLabel* FTitle;
  int32_t FUserCode = 0;
  int32_t FBlock = 0;
  int32_t FX = 0;
  int32_t FY = 0;
};
