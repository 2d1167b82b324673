/*
 * Checks the base page element on its own, without a book or a page view. Clicks are judged by the
 * commands a recording window receives, and mouse hits by which control a list returns for a
 * point. A small subclass supplies a plain windowed control, or throws instead, so the tests can
 * follow attaching, placing and detaching. Control resources are set up before each test and freed
 * after it.
 */
#include "common/Utils.h"
#include "elements/CtrlDBField.h"
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "platform/vcl/Controls.h"

#include "../page/PageTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// An element with an embedded windowed control, to watch where the element places it.
class TControlElement : public TCtrlDBField {
 public:
  TControlElement() : TCtrlDBField(1) {}
  std::unique_ptr<TWinControl> CreateControl(TComponent* /*owner*/) override {
    // Counted before the possible throw, so Created is the number of attempts, not of controls
    // made.
    ++Created;
    if (Fail) throw EConvertError(QStringLiteral("no control"));
    return std::make_unique<TWinControl>(nullptr);
  }
  int Created = 0;
  bool Fail = false;
};

class CtrlDBFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { InitControlResources(); }
  void TearDown() override { FreeControlResources(); }
};

TEST_F(CtrlDBFieldTest, AClickPostsTheShowPageCommandBeforeTheOpenElementOne) {
  testpage::TRecordingWindow window;
  const struct {
    int llamaBlq, llamaEle;
    bool result;
    int code;
    intptr_t parameter;
  } cases[] = {
      {7, 9, true, 111, 7},  // both set: only the page is shown
      {0, 9, true, 115, 9},
      {-3, 9, true, 115, 9},  // negative targets count as none
      {-3, -9, false, 0, 0},
      {0, 0, false, 0, 0},
  };
  for (const auto& k : cases) {
    TCtrlDBField element(1);
    element.SetLlamaBlq(k.llamaBlq);
    element.SetLlamaEle(k.llamaEle);
    // Targets are already set here, so in the first three cases the false result comes from the
    // lacking window alone.
    EXPECT_FALSE(element.RunClickAction()) << "no owner window, no command";
    element.SetOwnerWindow(&window);
    window.Commands.clear();
    EXPECT_EQ(element.RunClickAction(), k.result);
    if (k.result) {
      ASSERT_EQ(window.Commands.size(), 1u);
      EXPECT_EQ(window.Commands[0].Code, k.code);
      EXPECT_EQ(window.Commands[0].Parameter, k.parameter);
      EXPECT_EQ(window.Commands[0].Value, 0);
      EXPECT_EQ(window.Commands[0].Sender, &element);
      EXPECT_TRUE(window.Commands[0].Posted);
    } else {
      EXPECT_TRUE(window.Commands.empty());
    }
    element.SetOwnerWindow(nullptr);
  }
}

TEST_F(CtrlDBFieldTest, OnlyAnElementThatCanReactTakesTheMouse) {
  TCtrlList list;
  // Both controls keep their default bounds, which overlap at (10, 10); the one added later is
  // asked first, and the hit falls through when it declines.
  auto* below = new TCtrlObject;
  list.Add(below);
  auto* element = new TCtrlDBField(1);
  list.Add(element);
  EXPECT_EQ(list.ControlAt(10, 10), below);  // no target, no hint: the click reaches the control below
  element->SetHint(QStringLiteral("tip"));
  EXPECT_EQ(list.ControlAt(10, 10), element);
  element->SetHint(QString());
  element->SetLlamaEle(4);
  EXPECT_EQ(list.ControlAt(10, 10), element);
  // Hint and target are both empty again, so edit mode alone makes the element take the hit.
  element->SetLlamaEle(0);
  list.SetEditMode(true);
  EXPECT_EQ(list.ControlAt(10, 10), element);
}

TEST_F(CtrlDBFieldTest, TheEmbeddedControlFollowsViewportAndZoomCutTowardZero) {
  TWinControl host(nullptr);
  TComponent owner(nullptr);
  TControlElement element;
  element.SetLeft(11);
  element.SetTop(7);
  element.SetWidth(101);
  element.SetHeight(33);
  ASSERT_TRUE(element.Attach(&owner, &host));
  ASSERT_NE(element.GetControl(), nullptr);
  // Each edge is scaled by 1.5, then the scroll offset is subtracted, then the fraction is
  // dropped: top is 7 * 1.5 - 4 = 6.5, giving 6, and width is 101 * 1.5 = 151.5, giving 151.
  // Rounding to nearest would give 152.
  element.SetViewport(0, 4, 1.5f);
  const TWinControl* c = element.GetControl();
  EXPECT_EQ(c->Left(), 16);  // 16.5
  EXPECT_EQ(c->Top(), 6);    // 10.5 - 4
  EXPECT_EQ(c->Width(), 151);
  EXPECT_EQ(c->Height(), 49);
  EXPECT_EQ(c->Parent(), &host);

  element.Attach(&owner, &host);  // a second attach keeps the control it has
  EXPECT_EQ(element.Created, 1);
  element.Detach();
  EXPECT_EQ(element.GetControl(), nullptr);
}

TEST_F(CtrlDBFieldTest, AFailingControlIsReportedOnceAndTheElementStaysWithoutOne) {
  std::vector<QString> shown;
  // The handler captures nothing, so it reaches this test's vector through a static pointer.
  static std::vector<QString>* sink = nullptr;
  sink = &shown;
  SetMessageBoxProc([](HWND, const QString& text, const QString& caption, UINT) {
    sink->push_back(caption + QStringLiteral("|") + text);
    return IDOK;
  });
  TWinControl host(nullptr);
  TComponent owner(nullptr);
  TControlElement element;
  element.Fail = true;
  // Attach still reports success when the control can't be made: the exception ends in a message
  // box and GetControl stays null.
  EXPECT_TRUE(element.Attach(&owner, &host));
  // The handler must go before the vector does, or a later message box would write through a
  // dangling pointer.
  SetMessageBoxProc(nullptr);
  EXPECT_EQ(element.GetControl(), nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error|Se ha producido un error al crear el elemento \"")));
  EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\":\r\n\r\nno control")));
}

}  // namespace
