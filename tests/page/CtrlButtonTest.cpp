#include "page/CtrlBitmap.h"
#include "page/CtrlButton.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A script of mouse events: D press, I move inside, O move outside, U release inside, X release outside.
// The result lists the commands sent, as their values, and the state after each event.
struct Clicks {
  std::vector<int> sent;
  std::string states;
};

Clicks Play(TButtonModel& b, const std::string& events) {
  Clicks run;
  for (char e : events) {
    switch (e) {
      case 'D': if (b.Press()) run.sent.push_back(1); break;
      case 'I': b.Move(true); break;
      case 'O': b.Move(false); break;
      case 'U': if (b.Release(true)) run.sent.push_back(0); break;
      case 'X': if (b.Release(false)) run.sent.push_back(0); break;
    }
    run.states += char('0' + b.State);
  }
  return run;
}

TEST(ButtonModel, PressAndToggleTable) {
  struct Case {
    const char* name;
    int32_t kind, group;
    bool downAction;
    const char* events;
    std::vector<int> sent;
    const char* states;
    bool down;
  };
  const Case cases[] = {
      {"push click", bkPush, 0, false, "IDU", {0}, "121", false},
      {"push released outside", bkPush, 0, false, "IDOX", {}, "1200", false},
      {"push dragged out and back", bkPush, 0, false, "IDOIU", {0}, "12021", false},
      {"release without press", bkPush, 0, false, "IU", {}, "11", false},
      {"down action sends twice", bkPush, 0, true, "IDU", {1, 0}, "121", false},
      {"toggle down", bkToggle, 0, false, "IDU", {0}, "122", true},
      {"toggle up again sends nothing", bkToggle, 0, false, "IDUIDU", {0}, "122220", false},
      {"grouped toggle stays down", bkToggle, 1, false, "IDUDU", {0, 0}, "12222", true},
      {"toggle released outside", bkToggle, 0, false, "IDUX", {0}, "1220", true},
      {"down toggle shows pressed anywhere", bkToggle, 0, false, "IDUXO", {0}, "12202", true},
  };
  for (const Case& c : cases) {
    TButtonModel b;
    b.DownAction = c.downAction;
    b.SetKind(c.kind);
    if (c.kind == bkPush) b.DownAction = c.downAction;
    b.Group = c.group;
    const Clicks run = Play(b, c.events);
    EXPECT_EQ(run.sent, c.sent) << c.name;
    EXPECT_EQ(run.states, c.states) << c.name;
    EXPECT_EQ(b.Down, c.down) << c.name;
    EXPECT_FALSE(b.Pressed) << c.name;
  }
}

TEST(ButtonModel, KindEnabledAndFrames) {
  TButtonModel b;
  b.DownAction = true;
  b.SetDown(true);
  b.SetKind(bkToggle);  // released, and a toggle never sends on the press
  EXPECT_FALSE(b.Down);
  EXPECT_EQ(b.State, bsNormal);
  EXPECT_FALSE(b.DownAction);

  b.Press();
  EXPECT_EQ(b.Frame(true), bsPressed);
  EXPECT_EQ(b.Frame(false), bsDisabledFrame);  // disabled shows frame 3 whatever the state
  b.Reset();
  EXPECT_FALSE(b.Pressed);
  EXPECT_EQ(b.State, bsNormal);
  EXPECT_FALSE(b.Release(true));  // the press was forgotten
}

TEST(BitmapSizing, FramesAndProportions) {
  EXPECT_EQ(BitmapFrameSize(112, 28, 4, 1), (TSize{28, 28}));
  EXPECT_EQ(BitmapFrameSize(3, 28, 4, 1), (TSize{0, 28}));  // narrower than its frame count

  TSize size;
  const TSize frame{40, 20};
  ASSERT_TRUE(ProportionalResize(frame, 40, 20, 81, 20, &size));
  EXPECT_EQ(size, (TSize{81, 41}));  // rounded as MulDiv rounds
  ASSERT_TRUE(ProportionalResize(frame, 40, 20, 40, 10, &size));
  EXPECT_EQ(size, (TSize{20, 10}));
  EXPECT_FALSE(ProportionalResize(frame, 40, 20, 60, 30, &size));  // both sides: ignored
  EXPECT_FALSE(ProportionalResize(frame, 40, 20, 40, 20, &size));
  // A frame 0 pixels wide has no proportions: the request is taken, never a size of -1.
  ASSERT_TRUE(ProportionalResize(TSize{0, 28}, 1, 28, 1, 50, &size));
  EXPECT_EQ(size, (TSize{1, 50}));
}

}  // namespace
