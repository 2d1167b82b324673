/*
 * Builds the rows from element types 2, 3 and 6 in that order, with captions that must be set
 * before loading, and sends a chosen row's value as a command.
 */
#include "shell/WndIdxAnimac.h"

#include "page/ListElement.h"

QString TWndIdxAnimac::GetClassName() const { return QStringLiteral("TWndIdxAnimac"); }

void TWndIdxAnimac::LoadRows(intptr_t) {
  BuildElementIndexRows(*Rows(), 2, MovieCaption);
  BuildElementIndexRows(*Rows(), 3, FlashCaption);
  BuildElementIndexRows(*Rows(), 6, WebFileCaption);
}

void TWndIdxAnimac::RowSelected(TIndexRow* row) {
  if (row == nullptr || row->Value < 1) return;
  DispatchCommand(new TActionBase(this, cmdOpenMedia, row->Value, 0));
}
