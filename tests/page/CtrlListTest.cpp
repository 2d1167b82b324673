/*
 * Checks how a control list passes paint, mouse and animation calls on to its controls. Probe
 * controls are added to the list and write each call they get into one shared log, so a test can
 * compare both the receivers and their order with an expected list of strings. A probe's mouse and
 * animation answers are set by the test, which shows how the list combines them into its own
 * result. Controls added later lie above earlier ones, and a press captures the mouse until the
 * release.
 */
#include "page/CtrlCommon.h"
#include "page/CtrlList.h"
#include "page/CtrlObject.h"
#include "platform/gdiplus/Gdiplus.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Gdiplus;

namespace {

// A control that writes every paint and mouse call into a shared log and answers as it is told.
class TProbe : public TCtrlObject {
 public:
  // The right and bottom bounds are exclusive: {20, 0, 30, 10} becomes a control 10 wide that
  // covers columns 20 to 29.
  TProbe(std::vector<std::string>& log, const char* tag, TRect bounds, uint16_t layers = clLayerMiddle)
      : FLog(log), FTag(tag) {
    SetLeft(bounds.Left);
    SetTop(bounds.Top);
    SetWidth(bounds.Right - bounds.Left);
    SetHeight(bounds.Bottom - bounds.Top);
    SetLayerMask(layers);
  }
  void Paint(Graphics*, int, int, uint16_t layer) override { Note("paint" + std::to_string(layer)); }
  bool MouseMove(int x, int y) override { return Mouse("move", x, y); }
  bool MouseDown(int x, int y) override { return Mouse("down", x, y); }
  bool MouseUp(int x, int y) override { return Mouse("up", x, y); }
  bool Animate(uint32_t ms) override {
    Note("animate" + std::to_string(ms));
    return Animated;
  }

  // What the three mouse methods return, false until a test changes it. Animated below does the
  // same for Animate.
  bool Answer = false;
  bool Animated = false;

 private:
  // Builds entries such as "a:paint2" or "b:move@25,5". The tests compare whole strings, so a
  // change of format here breaks their expectations.
  void Note(const std::string& what) { FLog.push_back(FTag + ":" + what); }
  bool Mouse(const char* what, int x, int y) {
    Note(std::string(what) + "@" + std::to_string(x) + "," + std::to_string(y));
    return Answer;
  }
  // A reference to the fixture's log, which must outlive the probe.
  std::vector<std::string>& FLog;
  std::string FTag;
};

class CtrlListTest : public ::testing::Test {
 protected:
  void SetUp() override { InitControlResources(); }
  void TearDown() override {
    // The list is emptied while the control resources still exist; they are freed after it.
    list.Clear(true);
    FreeControlResources();
  }
  // The returned pointer stays usable while the probe is in the list. The order of the calls
  // matters, because it sets both the paint order and which probe lies on top.
  TProbe* AddProbe(const char* tag, TRect bounds, uint16_t layers = clLayerMiddle) {
    auto* p = new TProbe(log, tag, bounds, layers);
    list.Add(p);
    return p;
  }
  void PaintAll() {
    // The probes draw nothing, so the bitmap's size has no effect on the log; it is there to
    // provide a Graphics.
    Bitmap bmp(8, 8, PixelFormat32bppARGB);
    Graphics g(&bmp);
    list.Paint(&g, 0, 0);
  }

  // Declared before the list so that it is destroyed after it, since the probes hold a reference
  // to it.
  std::vector<std::string> log;
  TCtrlList list;
};

TEST_F(CtrlListTest, PaintsThreeLayerPassesFirstToLastAndAMaskOf7OncePerPass) {
  AddProbe("a", {0, 0, 10, 10}, clLayerMiddle);
  AddProbe("b", {0, 0, 10, 10}, clLayerBottom | clLayerMiddle | clLayerTop);
  AddProbe("c", {0, 0, 10, 10}, clLayerBottom);
  AddProbe("d", {0, 0, 10, 10}, clLayerTop);
  PaintAll();
  // The passes are the outer loop: the bottom pass reaches b and c in the order they were added,
  // the middle one a and b, the top one b and d. The number is the layer of the pass, 1, 2 or 4,
  // and not the control's mask of 7.
  EXPECT_EQ(log, (std::vector<std::string>{"b:paint1", "c:paint1", "a:paint2", "b:paint2", "b:paint4",
                                           "d:paint4"}));
}

TEST_F(CtrlListTest, HiddenControlsArePaintedOnlyInEditModeAndNeverHit) {
  TProbe* hidden = AddProbe("h", {0, 0, 10, 10});
  hidden->SetVisible(false);
  PaintAll();
  EXPECT_TRUE(log.empty());
  list.SetEditMode(true);
  // The switch also reaches controls that were added before it was set.
  EXPECT_TRUE(hidden->IsEditMode());
  PaintAll();
  EXPECT_EQ(log, (std::vector<std::string>{"h:paint2"}));
  EXPECT_EQ(list.ControlAt(5, 5), nullptr);
}

TEST_F(CtrlListTest, TheTopmostOverlappingControlWinsTheHitTest) {
  TProbe* below = AddProbe("below", {0, 0, 20, 20});
  TProbe* above = AddProbe("above", {10, 10, 30, 30});
  // (15, 15) lies inside both probes, and the one added last wins. (5, 5) is covered by the first
  // alone.
  EXPECT_EQ(list.ControlAt(15, 15), above);
  EXPECT_EQ(list.ControlAt(5, 5), below);
  EXPECT_EQ(list.ControlAt(40, 40), nullptr);
}

TEST_F(CtrlListTest, MovingFromOneControlToAnotherTellsTheOldOneFirst) {
  TProbe* a = AddProbe("a", {0, 0, 10, 10});
  AddProbe("b", {20, 0, 30, 10});
  EXPECT_FALSE(list.MouseMove(5, 5));
  a->Answer = true;  // the old control drops its hover look and asks for a repaint
  log.clear();
  // The result is true although b answers false, so the old control's answer must not be lost when
  // the new one is asked.
  EXPECT_TRUE(list.MouseMove(25, 5));
  EXPECT_EQ(log, (std::vector<std::string>{"a:move@25,5", "b:move@25,5"}));
}

TEST_F(CtrlListTest, CaptureSendsMovesToThePressedControlUntilRelease) {
  AddProbe("a", {0, 0, 10, 10});
  AddProbe("b", {20, 0, 30, 10});
  // There is no move before this press, so the press has to find the control under the point by
  // itself.
  list.MouseDown(5, 5);
  EXPECT_TRUE(list.MouseCaptured());
  log.clear();
  list.MouseMove(25, 5);
  list.MouseUp(25, 5);  // the release goes to the pressed control, which decides whether it was inside
  EXPECT_EQ(log, (std::vector<std::string>{"a:move@25,5", "a:up@25,5"}));
  EXPECT_FALSE(list.MouseCaptured());
  log.clear();
  list.MouseMove(26, 5);  // hover tracking resumes
  // After the release a is still the hot control although the mouse is over b, so it hears of this
  // move first and can drop its hover look.
  EXPECT_EQ(log, (std::vector<std::string>{"a:move@26,5", "b:move@26,5"}));
}

TEST_F(CtrlListTest, PressingEmptySpaceCapturesNothing) {
  TProbe* a = AddProbe("a", {0, 0, 10, 10});
  a->Answer = true;
  list.MouseMove(5, 5);
  // The result is false although a would answer true, so the press is not passed off as handled by
  // the control that was hot until now.
  EXPECT_FALSE(list.MouseDown(50, 50));
  EXPECT_EQ(list.HotControl(), nullptr);
  EXPECT_FALSE(list.MouseCaptured());
  EXPECT_FALSE(list.MouseUp(50, 50));
}

TEST_F(CtrlListTest, AFreedControlIsForgottenAsTheHotControl) {
  TProbe* a = AddProbe("a", {0, 0, 10, 10});
  // The press makes the probe both hot and captured, so the list holds on to it at the moment it
  // is deleted.
  list.MouseDown(5, 5);
  ASSERT_EQ(list.HotControl(), a);
  delete a;  // leaves its list by itself
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.HotControl(), nullptr);
  EXPECT_FALSE(list.MouseUp(5, 5));
}

TEST_F(CtrlListTest, ContentRectAlwaysHoldsTheOriginAndSkipsHiddenControls) {
  AddProbe("a", {100, 100, 200, 150});
  AddProbe("h", {0, 0, 900, 900})->SetVisible(false);
  // The visible probe starts at (100, 100), yet the rectangle starts at (0, 0). Right and bottom
  // come from that probe, and the hidden one would have stretched them to 900.
  EXPECT_EQ(list.GetContentRect(), (TRect{0, 0, 200, 150}));
}

TEST_F(CtrlListTest, ContentBelowCountsOnlyControlsEndingPastTheBottom) {
  TProbe* a = AddProbe("a", {0, 470, 10, 500});
  int bottom = 500;
  // The probe ends at 470 + 30 = 500, exactly on the bottom line, which does not count. Below it
  // ends at 480 + 30 = 510 and does.
  EXPECT_FALSE(list.HasContentBelow(0, &bottom));
  a->SetTop(480);
  a->SetHeight(30);
  EXPECT_TRUE(list.HasContentBelow(0, &bottom));
}

TEST_F(CtrlListTest, AnimationAsksForARepaintOnlyForChangedControlsInTheVisibleArea) {
  TProbe* a = AddProbe("a", {0, 0, 10, 10});
  TProbe* b = AddProbe("b", {500, 500, 510, 510});
  b->Animated = true;  // changed, but outside the view
  EXPECT_FALSE(list.Animate(40, TRect{0, 0, 100, 100}));
  // The answer of a control outside the view is ignored, but the control is still called, so its
  // animation keeps up with the time while it is out of sight.
  EXPECT_EQ(log, (std::vector<std::string>{"a:animate40", "b:animate40"}));  // every control is asked
  a->Animated = true;
  EXPECT_TRUE(list.Animate(80, TRect{0, 0, 100, 100}));
}

TEST_F(CtrlListTest, AnEmptyListDoesNothing) {
  PaintAll();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(list.ControlAt(0, 0), nullptr);
  EXPECT_FALSE(list.MouseMove(1, 1));
  EXPECT_FALSE(list.MouseDown(1, 1));
  EXPECT_FALSE(list.MouseUp(1, 1));
  EXPECT_EQ(list.GetContentRect(), (TRect{0, 0, 0, 0}));
}

}  // namespace
