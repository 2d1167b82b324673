// The contents panel: books, sections and pages of the book index. Only the books and sections show; a
// chosen section opens its first page (command 111 with the page's code, at the parent window). Page rows
// carry running numbers across the whole list: the page numbers the book window shows and looks up.
#pragma once

#include "shell/WndIndexer.h"

class TWndIdxMateria : public TWndIndexer {
 public:
  TWndIdxMateria();
  QString GetClassName() const override;

  // The rows of every book; the first and the start code are the books' start and return pages.
  void LoadRows(intptr_t parameter) override;
  // Numbers the pages 1, 2, 3 … and folds every book after the one of the first page.
  void RefreshRows() override;
  // Unfolds the sections around the page, makes the nearest one current and reports the nearest section
  // style (command 144, 0 without one).
  int RevealRow(int index, int level, bool& changed) override;
  void RowSelected(TIndexRow* row) override;
};
