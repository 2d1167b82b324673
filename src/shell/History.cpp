/*
 * Keeps the reader's position in one index, which Push sets to the new entry and the two steps
 * shift by one.
 */
#include "shell/History.h"

QString THistoryItem::GetClassName() const { return QStringLiteral("THistoryItem"); }

QString THistoryList::GetClassName() const { return QStringLiteral("THistoryList"); }

// With five entries and index 2, entries 4 and 3 are deleted and the item lands at 3.
void THistoryList::Push(THistoryItem* item) {
  if (item == nullptr) return;
  while (Count() > FItemIndex + 1) Delete(Count() - 1, true);
  FItemIndex = Add(item);
}

THistoryItem* THistoryList::Back() {
  if (FItemIndex <= 0) return nullptr;
  --FItemIndex;
  return static_cast<THistoryItem*>(GetItem(FItemIndex));
}

THistoryItem* THistoryList::Forward() {
  if (FItemIndex >= Count() - 1) return nullptr;
  ++FItemIndex;
  return static_cast<THistoryItem*>(GetItem(FItemIndex));
}
