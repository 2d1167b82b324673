// The exam panel: one row per exam under the header "EXAMINATIONS" (none without exams). A chosen exam
// opens (command 113 with its code).
#pragma once

#include "shell/WndIndexer.h"

class TWndIdxExamen : public TWndIndexer {
 public:
  QString GetClassName() const override;
  void LoadRows(intptr_t parameter) override;
  void RowSelected(TIndexRow* row) override;
};
