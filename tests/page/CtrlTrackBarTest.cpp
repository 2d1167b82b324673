#include "page/CtrlTrackBar.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

TEST(TrackBarArithmetic, ThumbOffset) {
  struct Case {
    int64_t position, maximum;
    int32_t track;
    int32_t offset;
  };
  const Case cases[] = {
      {50, 100, 200, 100},
      {0, 100, 200, 0},
      {100, 100, 200, 200},
      {150, 100, 200, 200},  // beyond the range: the thumb stays at the track's end
      {-5, 100, 200, 0},
      {7, 0, 200, 0},  // empty range
      {int64_t(1) << 62, int64_t(1) << 62, 1000, 1000},  // the product needs more than 64 bits
      {kMax64 / 2, kMax64, 1920, 959},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TrackThumbOffset(c.position, 0, c.maximum, c.track), c.offset)
        << c.position << " of " << c.maximum << " on " << c.track;
}

TEST(TrackBarArithmetic, PositionsFromPixels) {
  // A press at x 145 on a bar at Left 40 whose thumb glyph is 10 wide: the thumb's centre goes under it.
  EXPECT_EQ(ClampTrackPosition(TrackPositionAt(145 - 40 - 5, 0, 100, 200), 0, 100), 50);
  // Left of the track start: negative, clamped to the minimum.
  EXPECT_EQ(TrackPositionAt(30 - 40 - 5, 0, 100, 200), -7);
  EXPECT_EQ(ClampTrackPosition(-7, 0, 100), 0);
  // A drag of 20 pixels from a press at 30 on a 200-pixel track over 0..1000.
  EXPECT_EQ(30 + TrackPositionAt(20, 0, 1000, 200), 130);
  // Truncated toward zero both ways.
  EXPECT_EQ(TrackPositionAt(3, 0, 100, 200), 1);
  EXPECT_EQ(TrackPositionAt(-3, 0, 100, 200), -1);
  // Without a track nothing moves; an empty range always gives 0.
  EXPECT_EQ(TrackPositionAt(50, 0, 100, 0), 0);
  EXPECT_EQ(TrackPositionAt(50, 0, 100, -4), 0);
  EXPECT_EQ(TrackPositionAt(50, 0, 0, 200), 0);
  // Media positions in fine time units: a full track covers the whole 64-bit range without overflow.
  EXPECT_EQ(TrackPositionAt(200, 0, kMax64, 200), kMax64);
  EXPECT_EQ(TrackPositionAt(100, 0, int64_t(36000) * 10000000, 200), int64_t(18000) * 10000000);
}

TEST(TrackBarArithmetic, ClampAndGlyphs) {
  EXPECT_EQ(ClampTrackPosition(150, 0, 100), 100);
  EXPECT_EQ(ClampTrackPosition(-5, 0, 100), 0);
  EXPECT_EQ(ClampTrackPosition(5, 0, -10), 0);  // an inverted range keeps the minimum
  EXPECT_EQ(TrackMulDiv(kMax64, 4, 2), kMax64);  // saturates
  EXPECT_EQ(TrackMulDiv(-kMax64, 4, 2), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(TrackGlyphCount(0), 1u);
  EXPECT_EQ(TrackGlyphCount(3), 3u);
}

}  // namespace

namespace {

using ctrltest::Canvas;

constexpr uint32_t kGlyph0 = 0xFFFF0000, kGlyph1 = 0xFF00FF00, kGlyph2 = 0xFF0000FF;
constexpr uint32_t kCapStart = 0xFF202020, kMiddle = 0xFF808080, kCapEnd = 0xFFC0C0C0;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A horizontal bar at Left 40: a 210 x 6 track (16-pixel caps) and three 10 x 10 thumb glyphs, so the
// thumb travels 200 pixels.
struct TrackFixture : ::testing::Test {
  TrackFixture() {
    auto track = ctrltest::Bands(6, {{16, kCapStart}, {178, kMiddle}, {16, kCapEnd}}, true);
    auto thumb = ctrltest::Bands(10, {{10, kGlyph0}, {10, kGlyph1}, {10, kGlyph2}}, true);
    package.Add(QStringLiteral("Track.png"), track.get());
    package.Add(QStringLiteral("Thumb.png"), thumb.get());
    skin = package.Open();
    bar.SetNumGlyphs(3);
    bar.LoadImages(skin.get(), QStringLiteral("Track.png"), QStringLiteral("Thumb.png"));
    bar.SetLeft(40);
    bar.SetCommandId(400);
    bar.SetOwnerWindow(&window);
    bar.SetOnChange([this](TCtrlTrackBar* sender, int32_t command, int64_t position, int32_t kind) {
      EXPECT_EQ(sender, &bar);
      EXPECT_EQ(command, 400);
      events.push_back({position, kind});
    });
  }
  ~TrackFixture() override { bar.SetOwnerWindow(nullptr); }
  // Commands seen by the window as {position, kind}.
  std::vector<std::pair<int64_t, int32_t>> Commands() const {
    std::vector<std::pair<int64_t, int32_t>> out;
    for (const ctrltest::Recorded& r : window.Commands) {
      EXPECT_EQ(r.Sender, &window);
      EXPECT_EQ(r.Code, 400);
      out.push_back({int64_t(r.Param), r.Value});
    }
    return out;
  }
  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> skin;
  ctrltest::RecordingWindow window;
  TCtrlTrackBar bar;
  std::vector<std::pair<int64_t, int32_t>> events;
};

TEST_F(TrackFixture, LayoutAndPositions) {
  EXPECT_EQ(bar.Width(), 210);
  EXPECT_EQ(bar.Height(), 10);  // the taller of the thumb and the track
  EXPECT_EQ(bar.GetTrackLength(), 200);
  bar.SetPosition(50);
  EXPECT_EQ(bar.GetThumbOffset(), 100);
  EXPECT_TRUE(bar.TakeChanged());
  EXPECT_FALSE(bar.TakeChanged());
  bar.SetPosition(150);
  EXPECT_EQ(bar.GetPosition(), 100);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.GetPosition(), 0);
  // A smaller range pulls the position back into it, so the thumb stays on the track.
  bar.SetPosition(80);
  bar.SetMax(40);
  EXPECT_EQ(bar.GetPosition(), 40);
  EXPECT_EQ(bar.GetThumbOffset(), 200);
}

TEST_F(TrackFixture, PressJumpsThenDragsAndReleases) {
  EXPECT_TRUE(bar.MouseDown(145, 5));  // off the thumb: (145 - 40 - 5) x 100 / 200
  EXPECT_EQ(bar.GetPosition(), 50);
  EXPECT_EQ(bar.GetThumbState(), 2);
  EXPECT_TRUE(bar.MouseMove(165, 5));
  EXPECT_EQ(bar.GetPosition(), 60);
  EXPECT_TRUE(bar.MouseUp(165, 5));
  EXPECT_EQ(bar.GetThumbState(), 0);
  const std::vector<std::pair<int64_t, int32_t>> expected = {{0, 1}, {50, 3}, {60, 3}, {60, 2}};
  EXPECT_EQ(Commands(), expected);
  EXPECT_EQ(events, expected);

  // A press left of the track start clamps to 0; a press on the thumb does not jump.
  window.Commands.clear();
  bar.MouseDown(30, 5);
  EXPECT_EQ(bar.GetPosition(), 0);
  bar.MouseUp(30, 5);
  bar.SetMax(1000);
  bar.SetPosition(30);  // thumb at 6 pixels
  window.Commands.clear();
  bar.MouseDown(50, 5);
  bar.MouseMove(70, 5);  // 20 pixels: 30 + 20 x 1000 / 200
  EXPECT_EQ(bar.GetPosition(), 130);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int64_t, int32_t>>{{30, 1}, {130, 3}}));
  bar.MouseUp(70, 5);
}

TEST_F(TrackFixture, CommandCarriesTheWhole64BitPosition) {
  const int64_t hours = int64_t(36000) * 10000000;  // ten hours in 100-ns units
  bar.SetMax(hours);
  bar.MouseDown(145, 5);
  bar.MouseUp(145, 5);
  ASSERT_EQ(window.Commands.size(), 3u);
  EXPECT_EQ(int64_t(window.Commands[1].Param), hours / 2);
  EXPECT_EQ(events[1].first, hours / 2);
}

TEST_F(TrackFixture, DragsNearTheEndsOfTheWhole64BitRangeStopAtThem) {
  // A drag over a range as large as the position type: the press position plus the dragged distance
  // must saturate at the ends instead of overflowing.
  bar.SetMax(kMax64);
  bar.SetPosition(kMax64 - 10);  // thumb at the end of the track
  bar.MouseDown(245, 5);
  bar.MouseMove(345, 5);
  EXPECT_EQ(bar.GetPosition(), kMax64);
  bar.MouseUp(345, 5);
  bar.SetPosition(0);
  bar.MouseDown(45, 5);
  bar.MouseMove(-400, 5);
  EXPECT_EQ(bar.GetPosition(), 0);
  bar.MouseUp(-400, 5);
}

TEST_F(TrackFixture, LockedOrWithoutThumbIgnoresTheMouse) {
  bar.SetMouseLocked(true);
  EXPECT_FALSE(bar.MouseDown(145, 5));
  EXPECT_FALSE(bar.MouseMove(150, 5));
  EXPECT_TRUE(window.Commands.empty());

  TCtrlTrackBar bare;
  bare.LoadImages(skin.get(), QStringLiteral("Track.png"), QString());
  EXPECT_FALSE(bare.MouseDown(10, 3));
  Canvas canvas(220, 12);
  bare.PaintControl(&canvas.Graphics, 0, 0, 2);
  EXPECT_EQ(canvas.At(100, 3), kWhite);  // nothing at all without a thumb
}

TEST_F(TrackFixture, PaintsTrackPiecesAndTheGlyphOfItsState) {
  bar.SetWidth(300);  // wider than the track picture: caps unstretched, middle stretched
  bar.SetPosition(50);
  auto paint = [&](int x, int y) {
    Canvas canvas(360, 12);
    bar.PaintControl(&canvas.Graphics, 0, 0, 2);
    return canvas.At(x, y);
  };
  EXPECT_EQ(paint(40 + 8, 4), kCapStart);
  EXPECT_EQ(bar.GetTrackLength(), 290);  // laid out again before the paint
  EXPECT_EQ(paint(40 + 100, 4), kMiddle);
  EXPECT_EQ(paint(40 + 290, 4), kCapEnd);
  EXPECT_EQ(paint(40 + 100, 1), kWhite);  // the 6-pixel track is centred in the 10-pixel bar
  EXPECT_EQ(paint(40 + 145 + 5, 1), kGlyph0);  // thumb at 50 x 290 / 100
  bar.MouseMove(40 + 150, 5);  // hovering the thumb
  EXPECT_EQ(bar.GetThumbState(), 1);
  EXPECT_EQ(paint(40 + 150, 1), kGlyph1);
  bar.SetEnabled(false);
  EXPECT_EQ(paint(40 + 150, 1), kGlyph2);  // the last glyph is the disabled look
}

TEST_F(TrackFixture, OneOrTwoGlyphsNeverChangeState) {
  for (uint32_t glyphs : {1u, 2u}) {
    bar.SetNumGlyphs(glyphs);
    bar.UpdateLayout(nullptr);
    EXPECT_FALSE(bar.MouseMove(45, 5)) << glyphs;  // over the thumb
    bar.MouseDown(45, 5);
    EXPECT_EQ(bar.GetThumbState(), 0) << glyphs;
    bar.MouseUp(45, 5);
    EXPECT_FALSE(bar.MouseMove(300, 50)) << glyphs;  // and off the bar again
  }
  // No glyph count at all: the strip counts as one glyph instead of dividing by zero.
  bar.SetNumGlyphs(0);
  bar.UpdateLayout(nullptr);
  EXPECT_EQ(bar.GetTrackLength(), 210 - 30);
  EXPECT_TRUE(bar.MouseDown(200, 5));
  bar.MouseUp(200, 5);
}

TEST(TrackBarVertical, MinimumAtTheBottom) {
  ctrltest::TestPackage package;
  auto thumb = ctrltest::Bands(10, {{10, kGlyph0}, {10, kGlyph1}, {10, kGlyph2}}, true);
  package.Add(QStringLiteral("Thumb.png"), thumb.get());
  auto skin = package.Open();
  TCtrlTrackBar bar;
  bar.SetHorizontal(false);
  bar.SetNumGlyphs(3);
  bar.LoadImages(skin.get(), QString(), QStringLiteral("Thumb.png"));
  bar.SetHeight(110);
  bar.UpdateLayout(nullptr);
  EXPECT_EQ(bar.Width(), 10);
  EXPECT_EQ(bar.GetTrackLength(), 100);
  auto paint = [&](int y) {
    Canvas canvas(12, 112);
    bar.PaintControl(&canvas.Graphics, 0, 0, 2);
    return canvas.At(5, y);
  };
  bar.SetPosition(100);
  EXPECT_EQ(paint(2), kGlyph0);
  EXPECT_EQ(paint(105), kWhite);
  bar.SetPosition(0);
  EXPECT_EQ(paint(105), kGlyph0);
  EXPECT_EQ(paint(2), kWhite);
  bar.MouseDown(5, 110 - 30);  // 30 pixels above the bottom
  EXPECT_EQ(bar.GetPosition(), 30);
}

}  // namespace
