// The book window's page history: the pages the reader reached by following the book's own navigation
// (contents, links, page selection, scripts), with a current position that the back and forward commands
// move, as a browser does. Going to a new page cuts off everything after the current position.
//
// Ownership: the list owns its entries; Back and Forward hand out entries that stay in the list.
#pragma once

#include "common/ListObject.h"

#include <cstdint>

// One visited page and its vertical scroll position (0 for every entry the book window records).
class THistoryItem : public TBaseObject {
 public:
  THistoryItem() = default;
  THistoryItem(int32_t pageCode, int32_t scrollY) : PageCode(pageCode), ScrollY(scrollY) {}
  QString GetClassName() const override;

  int32_t PageCode = 0;
  int32_t ScrollY = 0;
};

// Invariant: the current index is 0 or more, and below the count once there is an entry; after a push the
// current entry is the last one.
class THistoryList : public TListObject {
 public:
  THistoryList() : TListObject(32) {}
  QString GetClassName() const override;

  // Frees every entry after the current one, appends the item (the list takes it) and makes it current.
  void Push(THistoryItem* item);
  // The entry before the current one, which becomes current; null at the first entry.
  THistoryItem* Back();
  // The entry after the current one, which becomes current; null at the last entry.
  THistoryItem* Forward();

  int32_t ItemIndex() const { return FItemIndex; }
  bool CanGoBack() const { return FItemIndex > 0; }
  bool CanGoForward() const { return FItemIndex < Count() - 1; }

 private:
  int32_t FItemIndex = 0;
};
