// Drawn controls reach the window that shows them through the page model's owner-window interface.
#include "ShellTestSupport.h"

#include "page/CtrlList.h"
#include "page/CtrlObject.h"

#include <gtest/gtest.h>

namespace {

using namespace shelltest;

TEST(CtrlOwnerWindow, ControlsRegisterAndRaiseCommandsThroughTheWindow) {
  auto top = std::make_unique<TopWindow>();
  ASSERT_NE(top->GetHandle(), nullptr);
  TCtrlList page;
  auto* control = new TCtrlObject;
  page.Add(control);
  control->SetOwnerWindow(top.get());
  EXPECT_EQ(top->ControlCount(), 1);
  EXPECT_EQ(control->List(), &page);  // the window's register leaves the page's link alone

  TCtrlOwnerWindow* owner = control->OwnerWindow();
  owner->DispatchControlCommand(control, 115, 9, 0);
  owner->PostControlCommand(control, 111, 7, 0);
  EXPECT_EQ(top->Commands, (std::vector<int32_t>{115}));
  Application()->ProcessMessages();
  EXPECT_EQ(top->Commands, (std::vector<int32_t>{115, 111}));

  page.Clear(true);  // a freed control leaves the window's register
  EXPECT_EQ(top->ControlCount(), 0);
}

}  // namespace
