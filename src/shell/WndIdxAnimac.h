// The media panel: the book's films, Flash movies and web files grouped by category, each under a header
// whose caption the book window sets. A chosen element opens (command 115 with its code).
#pragma once

#include "shell/WndIndexer.h"

class TWndIdxAnimac : public TWndIndexer {
 public:
  QString GetClassName() const override;
  void LoadRows(intptr_t parameter) override;
  void RowSelected(TIndexRow* row) override;

  QString MovieCaption;
  QString FlashCaption;
  QString WebFileCaption;
};
