// TWndFindMovie: the media chooser. A layered dialog that lists the book's videos (elements of type 2 with
// option bit 0), narrows the list to the names holding every typed word, and gives back the element the
// reader chose: its code, name and path. The movie window shows it modally to open another film.
//
// The search is letter-case sensitive; lower-case vowels with an acute accent match their plain vowels,
// on both sides.
//
// Client pixels; user-interface thread only.
#pragma once

#include "shell/WndDialog.h"

#include <QString>

#include <cstdint>
#include <memory>

class TCtrlButton;
class TCtrlEdit;
class TCtrlLabel;
class TCtrlListBox;
class TStringList;
class TStyleInputDialog;

// á, é, í, ó and ú become a, e, i, o and u; every other character (capitals with accents too) stays.
QString StripAccents(const QString& text);
// True when every blank-separated word of the search text occurs in the name (both without accents); a
// text of blanks only passes every name.
bool SearchWordsMatch(const QString& searchText, const QString& name);

class TWndFindMovie : public TWndDialog {
 public:
  // 480 × 320, centred on the screen.
  TWndFindMovie();
  ~TWndFindMovie() override;

  QString GetClassName() const override;
  void ApplyStyle(TStyleInputDialog* style);
  // Loads the videos from the book database, then searches.
  void AfterCreateHandle() override;
  void KeyDown(WORD& key) override;
  void DblClick(int x, int y) override;
  // 100 ends with 2, 101 with 1; others go to the window base.
  void HandleCommand(TActionBase* action) override;

  // The search of the edit's text: the list shows the names that pass it, in load order.
  void Search();
  // The list's selection changed: the chosen element is read from the database.
  void Choose(int32_t index);

  int32_t ChosenCode() const { return FChosenCode; }
  const QString& ChosenName() const { return FChosenName; }
  const QString& ChosenPath() const { return FChosenPath; }
  bool Chosen() const { return FChosen; }

  TCtrlListBox* ListBox() const { return FListBox; }
  TCtrlEdit* SearchEdit() const { return FSearchEdit; }
  TCtrlButton* OkButton() const { return FOk; }
  TCtrlLabel* TitleLabel() const { return FTitle; }
  TCtrlLabel* SearchLabel() const { return FSearchLabel; }
  TStringList* AllElements() const { return FAll.get(); }

 private:
  void UpdateOk();
  void LoadElements();

  // The controls belong to the dialog's control list.
  TCtrlListBox* FListBox = nullptr;
  TCtrlLabel* FTitle = nullptr;
  TCtrlLabel* FSearchLabel = nullptr;
  TCtrlButton* FOk = nullptr;
  TCtrlButton* FClose = nullptr;
  TCtrlButton* FCancel = nullptr;
  TCtrlEdit* FSearchEdit = nullptr;
  std::unique_ptr<TStringList> FAll;  // names with their codes as objects
  QString FChosenPath;
  QString FChosenName;
  int32_t FChosenCode = 0;
  bool FChosen = false;
};
