/*
 * Plays small animated GIFs made in memory by handing the animation record chosen times, with no
 * real clock involved. Init turns the frame delays into a table of end times; Update maps a time
 * to a frame, selects it in the picture and tells whether it changed. The record keeps its own
 * idea of the current frame, so the tests compare it with the picture's active frame.
 */
#include "common/ImageAnimation.h"
#include "platform/gdiplus/GifBuilder.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

TEST(ImageAnimationTest, FrameTimingTable) {
  // Delays are in hundredths of a second: 10 and 20 last 100 and 200 ms and the 0 is played as
  // 100, so the frames end at 100, 300 and 400.
  auto img = Image::FromBytes(gifbuilder::Animated({10, 20, 0}));
  ASSERT_TRUE(img);
  TImageAnimation anim;
  anim.Init(img.get());
  EXPECT_EQ(anim.FrameCount, 3);
  EXPECT_EQ(anim.TotalTime, 400u);
  EXPECT_EQ(anim.EndTimes, (std::vector<uint32_t>{100, 300, 400}));
  // A frame lasts through its end time: 100 is still frame 0 and 101 is frame 1. Times wrap at the
  // total of 400, so 400 counts as 0, 450 as 50 and 4301 as 301, which is frame 2.
  struct { uint32_t t; bool changed; int frame; } steps[] = {
      {0, false, 0}, {100, false, 0}, {101, true, 1}, {300, false, 1},
      {301, true, 2}, {400, true, 0}, {450, false, 0}, {4301, true, 2}};
  for (const auto& s : steps) {
    EXPECT_EQ(anim.Update(s.t), s.changed) << s.t;
    EXPECT_EQ(anim.CurrentFrame, s.frame) << s.t;
    EXPECT_EQ(img->ActiveFrame(), unsigned(s.frame)) << s.t;
  }
  anim.Free(0);
  EXPECT_FALSE(anim.Update(101));
}

TEST(ImageAnimationTest, ShortDelaysPlayAsOneHundredMilliseconds) {
  auto img = Image::FromBytes(gifbuilder::Animated({0, 5, 25}));
  ASSERT_TRUE(img);
  TImageAnimation anim;
  anim.Init(img.get());
  // 0 and 5 (50 ms) are raised to 100, while 25 keeps its 250: 100, 200, 450.
  EXPECT_EQ(anim.EndTimes, (std::vector<uint32_t>{100, 200, 450}));
}

TEST(ImageAnimationTest, StillPicturesAndShortDelayTablesDoNotAnimate) {
  auto still = Image::FromBytes(gifbuilder::Animated({50}));
  ASSERT_TRUE(still);
  TImageAnimation anim;
  anim.Init(still.get());
  EXPECT_EQ(anim.FrameCount, 0);
  EXPECT_EQ(anim.TotalTime, 0u);
  EXPECT_FALSE(anim.Update(0));
  EXPECT_FALSE(anim.Update(12345));

  // Two frames, but a delay table with one value: not animated (and never read past its end).
  auto two = Image::FromBytes(gifbuilder::Animated({10, 10}));
  ASSERT_TRUE(two);
  uint32_t one = 10;
  PropertyItem item;
  item.id = PropertyTagFrameDelay;
  item.type = PropertyTagTypeLong;
  // Four bytes hold a single 32-bit delay, one fewer than the picture has frames.
  item.length = 4;
  item.value = &one;
  ASSERT_EQ(two->SetPropertyItem(&item), Ok);
  anim.Init(two.get());
  EXPECT_EQ(anim.FrameCount, 0);
  EXPECT_FALSE(anim.Update(150));

  two->RemovePropertyItem(PropertyTagFrameDelay);
  anim.Init(two.get());
  EXPECT_EQ(anim.FrameCount, 0);
  anim.Init(nullptr);
  EXPECT_FALSE(anim.Update(10));
}

TEST(ImageAnimationTest, SelectFrameSkipsTheCurrentAndOutOfRangeIndexes) {
  auto img = Image::FromBytes(gifbuilder::Animated({10, 10, 10}));
  ASSERT_TRUE(img);
  TImageAnimation anim;
  anim.Init(img.get());
  img->SelectActiveFrame(&FrameDimensionTime, 2);  // behind the record's back
  anim.SelectFrame(0);                             // the current frame: the picture is not asked
  // The picture stays at 2 though the record says 0, which shows that selecting the current frame
  // does not reach the picture.
  EXPECT_EQ(img->ActiveFrame(), 2u);
  anim.SelectFrame(3);
  anim.SelectFrame(-1);
  EXPECT_EQ(anim.CurrentFrame, 0);
  anim.SelectFrame(1);
  EXPECT_EQ(img->ActiveFrame(), 1u);
  auto* heap = new TImageAnimation;  // freed by Free with flag bit 1
  heap->Init(img.get());
  heap->Free(1);
}

}  // namespace
