// The question panel of one exam: the exam's name as header, then its questions in their order. A chosen
// question is shown (command 114 with its code). The first and the start code are the first question's.
#pragma once

#include "shell/WndIndexer.h"

class TWndIdxPregunta : public TWndIndexer {
 public:
  QString GetClassName() const override;
  // The parameter is the exam's code.
  void LoadRows(intptr_t parameter) override;
  void RowSelected(TIndexRow* row) override;
};
