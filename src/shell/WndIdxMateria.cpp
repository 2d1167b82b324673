/*
 * Loads the book tree, numbers its pages and unfolds the path to a given page; page jumps go to
 * the parent window and are dropped without one.
 */
#include "shell/WndIdxMateria.h"

#include "page/BookIndexTree.h"
#include "page/ListIndex.h"

TWndIdxMateria::TWndIdxMateria() { SetShowLeafRows(false); }

QString TWndIdxMateria::GetClassName() const { return QStringLiteral("TWndIdxMateria"); }

void TWndIdxMateria::LoadRows(intptr_t) {
  int start = 0;
  int back = 0;
  LoadBookIndexRows(*Rows(), start, back);
  SetFirstCode(start);
  SetStartCode(back);
}

// Counting restarts at each refresh. With book A, two pages and book B, A is met at count 0 and
// keeps its state, while B is met at 2 and folds.
void TWndIdxMateria::RefreshRows() {
  int number = 0;
  for (int i = 0; i < Rows()->Count(); ++i) {
    TIndexRow* row = Row(i);
    if (row->Value != 0) row->Number = ++number;
    else if (row->Level == 0 && number > 0) row->Expanded = false;
  }
  TWndIndexer::RefreshRows();
}

// Walks upward from the row, taking the nearest row of the wanted level and then looking one level
// higher, until level 0 is done. The style is the first nonzero one met, so a nearer section wins
// over its book.
int TWndIdxMateria::RevealRow(int index, int level, bool& changed) {
  changed = false;
  TIndexRow* section = nullptr;
  int style = 0;
  for (int i = index - 1; i >= 0 && level >= 0; --i) {
    TIndexRow* r = Row(i);
    if (r->Level != level) continue;
    if (section == nullptr) {
      section = r;
      r->Selected = true;
    }
    if (!r->Expanded) {
      r->Expanded = true;
      changed = true;
    }
    if (style == 0) style = r->Extra;
    --level;
  }
  if (section != nullptr) SetCurrentSection(section);
  SendCommand(cmdSectionStyle, style);
  if (changed) UpdateScrollRanges();
  return section != nullptr ? VisiblePosition(section) : 0;
}

void TWndIdxMateria::RowSelected(TIndexRow* row) {
  if (row == nullptr || row->Value <= 0 || Parent() == nullptr) return;
  Parent()->DispatchCommand(new TActionBase(this, cmdGotoPage, row->Value, 0));
}
