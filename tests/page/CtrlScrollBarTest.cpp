#include "page/CtrlScrollBar.h"

#include "ControlTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A vertical bar 11 pixels thick and 100 long at (0, 0): 78 pixels of track between the arrows.
struct ScrollFixture : ::testing::Test {
  ScrollFixture() {
    bar.SetBounds(0, 0, 11, 100);
    bar.OnChange = [this](int32_t p) { changes.push_back(p); };
    bar.UpdateThumb();
  }
  TScrollBarModel bar;
  std::vector<int32_t> changes;
};

TEST_F(ScrollFixture, PositionIsClamped) {
  bar.SetPageSize(10);
  bar.SetPosition(95);
  EXPECT_EQ(bar.Position(), 90);
  bar.SetPosition(-5);
  EXPECT_EQ(bar.Position(), 0);
  bar.SetPosition(0);  // no change, no call
  EXPECT_EQ(changes, (std::vector<int32_t>{90, 0}));

  // Shrinking the range pulls the position back without a call; a page larger than the range keeps Min.
  bar.SetPosition(80);
  EXPECT_TRUE(bar.SetMax(50));
  EXPECT_EQ(bar.Position(), 40);
  EXPECT_TRUE(bar.SetPageSize(70));
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_FALSE(bar.SetPageSize(70));
  EXPECT_TRUE(bar.SetMax(-3));
  EXPECT_EQ(bar.Max(), 0);
  EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ScrollFixture, ThumbFollowsRangeAndPage) {
  struct Case {
    int32_t pageSize, max, position, length, offset;
  };
  const Case cases[] = {
      {0, 100, 0, 11, 11},   // no page: a square thumb
      {0, 100, 50, 11, 44},  // 50 × 67 / 100
      {10, 100, 0, 7, 11},
      {10, 100, 90, 7, 82},  // at the end it touches the second arrow
      {10, 5, 0, 78, 11},    // range not larger than the page: the whole track
      {10, 0, 0, 78, 11},
  };
  for (const Case& c : cases) {
    bar.SetMax(c.max);
    bar.SetPageSize(c.pageSize);
    bar.SetPosition(c.position);
    bar.UpdateThumb();
    EXPECT_EQ(bar.ThumbLength(), c.length) << c.pageSize << "/" << c.max << "@" << c.position;
    EXPECT_EQ(bar.ThumbOffset(), c.offset) << c.pageSize << "/" << c.max << "@" << c.position;
  }
}

TEST_F(ScrollFixture, ClicksStepOncePerRelease) {
  struct Case {
    int32_t pageSize, start, pressY, releaseY, after;
  };
  const Case cases[] = {
      {0, 50, 5, 5, 49},     // first arrow: SmallChange
      {0, 50, 95, 95, 51},   // second arrow
      {0, 50, 85, 85, 60},   // track after the thumb, no page: LargeChange
      {0, 50, 20, 20, 40},   // track before the thumb
      {10, 50, 85, 85, 59},  // with a page: PageSize - 1
      {0, 50, 5, 30, 50},    // pressed on an arrow, released on the track: nothing
      {0, 50, 50, 50, 50},   // the thumb: nothing
  };
  for (const Case& c : cases) {
    bar.SetPageSize(c.pageSize);
    bar.SetPosition(c.start);
    bar.UpdateThumb();
    ASSERT_TRUE(bar.MouseDown(5, c.pressY));
    EXPECT_TRUE(bar.MouseUp(5, c.releaseY));
    EXPECT_FALSE(bar.Pressed());
    EXPECT_EQ(bar.Position(), c.after) << c.pressY << "->" << c.releaseY;
  }
  // A press outside the bar presses nothing, and its release does nothing.
  EXPECT_FALSE(bar.MouseDown(20, 50));
  EXPECT_FALSE(bar.MouseUp(20, 50));
}

TEST_F(ScrollFixture, ThumbDragFollowsTheMouse) {
  bar.SetPageSize(10);
  bar.UpdateThumb();
  ASSERT_EQ(bar.PartAt(5, 13), sbThumb);
  ASSERT_TRUE(bar.MouseDown(5, 13));
  struct Step {
    int32_t y, offset, position;
  };
  const Step steps[] = {
      {48, 46, 44},     // (46 - 11) × 90 / 71
      {500, 82, 90},    // past the end: stops at the second arrow, at the last position
      {600, 82, 90},
      {-100, 11, 0},    // past the start
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(bar.MouseMove(5, s.y));
    EXPECT_EQ(bar.ThumbOffset(), s.offset) << s.y;
    EXPECT_EQ(bar.Position(), s.position) << s.y;
  }
  EXPECT_EQ(changes, (std::vector<int32_t>{44, 90, 0}));  // only real changes are reported
  EXPECT_TRUE(bar.MouseUp(5, 13));
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_TRUE(bar.HotThumb());
  EXPECT_TRUE(bar.MouseMove(5, 14));  // back over the thumb
  EXPECT_FALSE(bar.MouseMove(5, 15));  // still over it: nothing to repaint
}

// A vertical bar 4 thick and 40 long with a square thumb at its start.
TEST(ScrollBarPieces, CutFromTheStrip) {
  TScrollBarModel bar;
  bar.SetBounds(0, 0, 4, 40);
  bar.UpdateThumb();
  const std::vector<TScrollPiece> normal = {
      {{0, 0, 4, 4}, {0, 0, 4, 4}},     // first arrow
      {{0, 12, 4, 4}, {0, 36, 4, 4}},   // second arrow
      {{0, 24, 4, 4}, {0, 4, 4, 4}},    // track: start cap, stretched middle, end cap
      {{0, 28, 4, 8}, {0, 8, 4, 24}},
      {{0, 36, 4, 4}, {0, 32, 4, 4}},
      {{0, 40, 4, 2}, {0, 4, 4, 2}},    // a 4-pixel thumb: half of each cap, no middle
      {{0, 54, 4, 2}, {0, 6, 4, 2}},
  };
  EXPECT_EQ(bar.Pieces(), normal);

  bar.MouseMove(1, 1);  // hot first arrow
  EXPECT_EQ(bar.Pieces()[0].Src, (TPieceRect{0, 4, 4, 4}));
  bar.MouseDown(1, 1);  // held
  EXPECT_EQ(bar.Pieces()[0].Src, (TPieceRect{0, 8, 4, 4}));
  bar.MouseUp(1, 1);
  bar.MouseMove(1, 5);  // hot thumb
  EXPECT_EQ(bar.Pieces()[0].Src, (TPieceRect{0, 0, 4, 4}));
  EXPECT_EQ(bar.Pieces()[5].Src, (TPieceRect{0, 56, 4, 2}));

  // Horizontal: every rectangle has its axes swapped.
  TScrollBarModel horz;
  horz.SetHorizontal(1);
  horz.SetBounds(0, 0, 40, 4);
  horz.UpdateThumb();
  const std::vector<TScrollPiece> pieces = horz.Pieces();
  ASSERT_EQ(pieces.size(), normal.size());
  EXPECT_EQ(pieces[3], (TScrollPiece{{28, 0, 8, 4}, {8, 0, 24, 4}}));
}

TEST(ScrollBarPieces, ShortPartsAreNeverMirrored) {
  // A bar shorter than its two arrows: the outer half of each, no track, no thumb.
  TScrollBarModel tiny;
  tiny.SetBounds(0, 0, 4, 7);
  tiny.UpdateThumb();
  EXPECT_EQ(tiny.Pieces(), (std::vector<TScrollPiece>{{{0, 0, 4, 3}, {0, 0, 4, 3}},
                                                      {{0, 12, 4, 4}, {0, 3, 4, 4}}}));
  EXPECT_EQ(tiny.PartAt(1, 3), sbFirstArrow);

  // A track of 5 pixels: shortened caps, no middle; a thumb of 1 pixel likewise.
  TScrollBarModel shortTrack;
  shortTrack.SetBounds(0, 0, 4, 13);
  shortTrack.SetPageSize(1);
  shortTrack.UpdateThumb();
  ASSERT_EQ(shortTrack.ThumbLength(), 0);  // 5 × 1 / 100
  for (int32_t height = 0; height < 40; ++height) {
    TScrollBarModel bar;
    bar.SetBounds(0, 0, 4, height);
    bar.SetPageSize(30);
    bar.UpdateThumb();
    for (const TScrollPiece& p : bar.Pieces()) {
      EXPECT_GT(p.Dst.H, 0) << height;
      EXPECT_GT(p.Src.H, 0) << height;
      EXPECT_GE(p.Dst.Y, 0) << height;
      EXPECT_LE(p.Dst.Y + p.Dst.H, height) << height;
      EXPECT_LE(p.Src.H, 8) << height;
    }
  }
}

}  // namespace

// ---- The control, painted from a synthetic picture strip ----

namespace {

using ctrltest::Canvas;

// A vertical strip 4 pixels wide: each piece of the layout in a colour of its own.
constexpr uint32_t kArrow1 = 0xFFFF0000, kArrow1Hot = 0xFF800000, kArrow1Down = 0xFF400000;
constexpr uint32_t kArrow2 = 0xFF00FF00;
constexpr uint32_t kTrackStart = 0xFF0000FF, kTrackMiddle = 0xFF000080, kTrackEnd = 0xFF000040;
constexpr uint32_t kThumbStart = 0xFFFFFF00, kThumbMiddle = 0xFF808000, kThumbEnd = 0xFF404000;
constexpr uint32_t kHotThumbStart = 0xFF00FFFF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

struct ScrollPaint : ::testing::Test {
  ScrollPaint() {
    auto strip = ctrltest::Bands(4, {{4, kArrow1}, {4, kArrow1Hot}, {4, kArrow1Down},
                                     {4, kArrow2}, {4, 0xFF008000}, {4, 0xFF004000},
                                     {4, kTrackStart}, {8, kTrackMiddle}, {4, kTrackEnd},
                                     {4, kThumbStart}, {8, kThumbMiddle}, {4, kThumbEnd},
                                     {4, kHotThumbStart}, {8, 0xFF008080}, {4, 0xFF004040}});
    package.Add(QStringLiteral("VertBar11.bmp"), strip.get());
    skin = package.Open();
    bar.SetLeft(2);
    bar.SetTop(3);
    bar.SetHeight(60);
    bar.LoadSkin(skin.get(), QStringLiteral("VertBar11.bmp"));
  }
  uint32_t PaintAt(int along) {
    Canvas canvas(10, 70);
    bar.PaintControl(&canvas.Graphics, 0, 0, 2);
    EXPECT_EQ(canvas.At(1, 3 + along), kWhite);  // nothing outside the bar
    EXPECT_EQ(canvas.At(6, 3 + along), kWhite);
    return canvas.At(3, 3 + along);
  }
  ctrltest::TestPackage package;
  std::unique_ptr<TFileList> skin;
  TCtrlScrollBar bar;
};

TEST_F(ScrollPaint, PiecesLandWhereTheyBelong) {
  EXPECT_EQ(bar.Width(), 4);  // the thickness follows the picture
  bar.SetMax(100);
  bar.SetPageSize(50);  // a thumb of 52 × 50 / 100 = 26 pixels
  const std::pair<int, uint32_t> atStart[] = {{1, kArrow1}, {5, kThumbStart}, {15, kThumbMiddle}, {27, kThumbEnd},
                                              {40, kTrackMiddle}, {53, kTrackEnd}, {57, kArrow2}};
  for (const auto& [along, colour] : atStart) EXPECT_EQ(PaintAt(along), colour) << along;

  bar.SetPosition(50);  // the thumb moves to 4 + 26
  const std::pair<int, uint32_t> atEnd[] = {{5, kTrackStart}, {20, kTrackMiddle}, {31, kThumbStart},
                                            {53, kThumbEnd}, {57, kArrow2}};
  for (const auto& [along, colour] : atEnd) EXPECT_EQ(PaintAt(along), colour) << along;

  EXPECT_TRUE(bar.MouseMove(3, 4));
  EXPECT_EQ(PaintAt(1), kArrow1Hot);
  EXPECT_TRUE(bar.MouseDown(3, 4));
  EXPECT_EQ(PaintAt(1), kArrow1Down);
  bar.MouseUp(3, 4);
  EXPECT_EQ(bar.GetPosition(), 49);
  bar.MouseMove(3, 3 + 40);
  EXPECT_EQ(PaintAt(32), kHotThumbStart);
}

TEST_F(ScrollPaint, ThumbShorterThanItsCapsIsNotMirrored) {
  bar.SetMax(100);
  bar.SetPageSize(6);  // 52 × 6 / 100 = 3 pixels: one row of the start cap, two of the end cap
  EXPECT_EQ(PaintAt(4), kThumbStart);
  EXPECT_EQ(PaintAt(5), kThumbEnd);
  EXPECT_EQ(PaintAt(6), kThumbEnd);
  EXPECT_EQ(PaintAt(7), kTrackStart);
  EXPECT_EQ(PaintAt(8), kTrackMiddle);
}

TEST_F(ScrollPaint, HorizontalBarRunsAlongX) {
  auto strip = ctrltest::Bands(4, {{4, kArrow1}, {4, kArrow1Hot}, {4, kArrow1Down},
                                   {4, kArrow2}, {4, 0xFF008000}, {4, 0xFF004000},
                                   {4, kTrackStart}, {8, kTrackMiddle}, {4, kTrackEnd},
                                   {4, kThumbStart}, {8, kThumbMiddle}, {4, kThumbEnd},
                                   {4, kHotThumbStart}, {8, 0xFF008080}, {4, 0xFF004040}},
                               true);
  ctrltest::TestPackage horizontal;
  horizontal.Add(QStringLiteral("HorzBar.bmp"), strip.get());
  auto horzSkin = horizontal.Open();
  TCtrlScrollBar horz;
  horz.SetHorizontal(1);
  horz.SetLeft(3);
  horz.SetTop(2);
  horz.SetWidth(60);
  horz.LoadSkin(horzSkin.get(), QStringLiteral("HorzBar.bmp"));
  EXPECT_EQ(horz.Height(), 4);
  EXPECT_EQ(horz.Width(), 60);
  horz.SetMax(100);
  horz.SetPageSize(50);
  Canvas canvas(70, 10);
  horz.PaintControl(&canvas.Graphics, 0, 0, 2);
  const std::pair<int, uint32_t> along[] = {{1, kArrow1}, {15, kThumbMiddle}, {40, kTrackMiddle}, {57, kArrow2}};
  for (const auto& [x, colour] : along) EXPECT_EQ(canvas.At(3 + x, 3), colour) << x;
  EXPECT_EQ(canvas.At(20, 7), kWhite);
  horz.MouseDown(3 + 57, 3);  // the second arrow steps right
  horz.MouseUp(3 + 57, 3);
  EXPECT_EQ(horz.GetPosition(), 1);
}

TEST_F(ScrollPaint, ReportsChangesAndDrawsNothingWithoutPicture) {
  std::vector<int32_t> seen;
  bar.OnChange = [&](TCtrlScrollBar* sender, int32_t p) {
    EXPECT_EQ(sender, &bar);
    seen.push_back(p);
  };
  bar.SetPageSize(10);
  bar.SetPosition(95);
  EXPECT_EQ(seen, (std::vector<int32_t>{90}));

  TCtrlScrollBar bare;
  bare.LoadSkin(skin.get(), QStringLiteral("missing.bmp"));
  EXPECT_EQ(bare.GetPicture(), nullptr);
  Canvas canvas(100, 30);
  bare.PaintControl(&canvas.Graphics, 0, 0, 2);
  for (int x = 0; x < 80; x += 7)
    for (int y = 0; y < 20; y += 3) ASSERT_EQ(canvas.At(x, y), kWhite);
}

}  // namespace
