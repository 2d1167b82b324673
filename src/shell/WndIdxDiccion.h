// The dictionary panel: every dictionary word under its letter, with a search box above the rows. Typing
// filters the words (letter case and accents ignored, parts of words matched, every typed word required);
// a chosen word shows its entry (command 112 with its code).
//
// The panel owns the word list; the search panel, label and edit are drawn controls of the window (owned by
// its control list).
#pragma once

#include "shell/WndIndexer.h"

#include <memory>
#include <vector>

class TCtrlEdit;
class TCtrlLabel;
class TCtrlPanel;
class TStringList;

class TWndIdxDiccion : public TWndIndexer {
 public:
  TWndIdxDiccion();
  ~TWndIdxDiccion() override;
  QString GetClassName() const override;

  void LoadRows(intptr_t parameter) override;
  // The base look, and with the dictionary's style the search panel, label and edit.
  void ApplyStyle(TStyleBookIndex* style) override;
  void Resize(int width, int height) override;
  void KeyPress(QChar key) override;
  void KeyDown(WORD& key) override;
  void RowSelected(TIndexRow* row) override;
  // The letters in the skin's large bold font, the words in its regular one.
  Gdiplus::Font* GetRowFont(int index, TIndexRow* row) override;
  // Rebuilds the rows from the words that hold every word of the search text.
  void FilterWords();

  TCtrlLabel* SearchLabel() const { return FSearchLabel; }
  TCtrlPanel* SearchPanel() const { return FSearchPanel; }
  TCtrlEdit* SearchEdit() const { return FSearchEdit; }
  TStringList* WordList() const { return FWords.get(); }

 private:
  TCtrlLabel* FSearchLabel;
  TCtrlPanel* FSearchPanel;
  TCtrlEdit* FSearchEdit;
  std::unique_ptr<TStringList> FWords;
  std::vector<QString> FFolded;  // the words lower-cased and accent-folded, in list order
};

// The text lower-cased and with its accented letters folded to plain ones, as the dictionary search
// compares it.
QString FoldSearchText(const QString& text);
