/*
 * Checks where the page history stops at each end and how a push after going back replaces the
 * entries ahead, reading items through a helper that turns a null result into -1.
 */
#include "shell/History.h"

#include <gtest/gtest.h>

namespace {

int PageOf(THistoryItem* item) { return item != nullptr ? item->PageCode : -1; }

TEST(HistoryTest, BackAndForwardStopAtTheEnds) {
  THistoryList history;
  EXPECT_EQ(history.Back(), nullptr);
  EXPECT_EQ(history.Forward(), nullptr);
  history.Push(new THistoryItem(10, 0));
  EXPECT_EQ(history.Back(), nullptr);  // one entry: nothing before it
  EXPECT_EQ(history.ItemIndex(), 0);
  EXPECT_EQ(history.Forward(), nullptr);
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());
}

TEST(HistoryTest, PushCutsOffWhatLiesAfterTheCurrentEntry) {
  THistoryList history;
  for (int page : {1, 2, 3}) history.Push(new THistoryItem(page, 0));
  EXPECT_EQ(PageOf(history.Back()), 2);
  EXPECT_EQ(PageOf(history.Back()), 1);
  EXPECT_TRUE(history.CanGoForward());
  // Two steps back leave entry 0 (page 1) current, so this push drops pages 2 and 3 and appends 9:
  // two entries remain, with index 1 current.
  history.Push(new THistoryItem(9, 0));
  ASSERT_EQ(history.Count(), 2);
  EXPECT_EQ(PageOf(static_cast<THistoryItem*>(history.GetItem(0))), 1);
  EXPECT_EQ(PageOf(static_cast<THistoryItem*>(history.GetItem(1))), 9);
  EXPECT_EQ(history.ItemIndex(), 1);
  EXPECT_EQ(history.Forward(), nullptr);  // right after a push
  EXPECT_EQ(PageOf(history.Back()), 1);
  EXPECT_EQ(PageOf(history.Forward()), 9);
}

}  // namespace
