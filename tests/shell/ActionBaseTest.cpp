#include "ShellTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace shelltest;

class CommandTest : public testing::Test {
 protected:
  void SetUp() override { SetManualTimerClock(true); }
  void TearDown() override {
    for (TWndBase* w : FTops)
      if (w != nullptr) w->DestroyHandle();
    FlushDestroyedWindows();
  }
  TopWindow* NewTop() {
    auto* w = new TopWindow;  // freed with its native window
    w->GetHandle();
    FTops.push_back(w);
    return w;
  }
  std::vector<TWndBase*> FTops;
};

TEST_F(CommandTest, RecordBubblesToTheHandlerAndIsDeletedOnceWithItsText) {
  TopWindow* top = NewTop();
  auto* child = new TWndBase;  // owned by top's child list
  top->InsertWindow(child);
  int deleted = 0;
  void* seenSender = nullptr;
  QString seenUrl;
  top->OnCommand = [&](TActionBase* a) {
    seenSender = a->Sender;
    seenUrl = static_cast<TActionLinkUrl*>(a)->Url;
  };
  child->DispatchCommand(new CountedAction(child, cmdLinkUrl, &deleted));
  EXPECT_EQ(top->Commands, std::vector<int32_t>{cmdLinkUrl});
  EXPECT_EQ(seenSender, child);
  EXPECT_TRUE(seenUrl.startsWith(QStringLiteral("http://example.org/")));
  EXPECT_EQ(deleted, 1);

  // A window without a parent drops what it does not handle, and still deletes the record.
  TWndBase lonely;
  lonely.DispatchCommand(new CountedAction(&lonely, 999, &deleted));
  EXPECT_EQ(deleted, 2);
}

TEST_F(CommandTest, RecordIsDeletedOnceWhenTheHandlerRaises) {
  TopWindow* top = NewTop();
  int deleted = 0;
  top->OnCommand = [](TActionBase* a) {
    a->Code = 111;  // a handler may rewrite the record before it fails
    throw std::runtime_error("handler failed");
  };
  EXPECT_THROW(top->DispatchCommand(new CountedAction(top, 145, &deleted)), std::runtime_error);
  EXPECT_EQ(deleted, 1);

  // Posted: the window procedure dispatches it; the exception goes to the application, the record is freed.
  std::vector<std::exception_ptr> errors;
  Application()->OnException = [&](std::exception_ptr e) { errors.push_back(e); };
  ASSERT_TRUE(top->PostCommand(new CountedAction(top, 145, &deleted)));
  EXPECT_EQ(deleted, 1);
  Application()->ProcessMessages();
  Application()->OnException = nullptr;
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(errors.size(), 1u);
}

TEST_F(CommandTest, PostedRecordIsFreedWhenItsWindowDiesFirstAndRefusedWithoutAWindow) {
  TopWindow* top = NewTop();
  int deleted = 0;
  ASSERT_TRUE(top->PostCommand(new CountedAction(top, 111, &deleted)));
  top->DestroyHandle();  // frees top
  FTops.clear();
  Application()->ProcessMessages();
  EXPECT_EQ(deleted, 1);

  // A child window without a parent cannot get a native window: the post is refused and the record freed.
  TWndBase orphan;
  EXPECT_FALSE(orphan.PostCommand(new CountedAction(&orphan, 111, &deleted)));
  EXPECT_EQ(deleted, 2);
}

TEST_F(CommandTest, NoRecordReachesNoHandler) {
  TopWindow* top = NewTop();
  top->DispatchCommand(nullptr);
  ASSERT_TRUE(PostMessageW(top->GetHandle(), WM_POSTCOMMAND, 0, 0));
  Application()->ProcessMessages();
  EXPECT_TRUE(top->Commands.empty());
}

TEST_F(CommandTest, SendCommandMakesARecordFromTheWindow) {
  TopWindow* top = NewTop();
  intptr_t param = 0;
  void* sender = nullptr;
  top->OnCommand = [&](TActionBase* a) {
    param = a->Param;
    sender = a->Sender;
  };
  top->SendCommand(113, 42);
  EXPECT_EQ(top->Commands, std::vector<int32_t>{113});
  EXPECT_EQ(param, 42);
  EXPECT_EQ(sender, top);
}

}  // namespace
