/*
 * Checks the arithmetic that links client pixels to page points, and the rules that pick scale and
 * centring. The tests set the fields of a TViewGeometry directly, call a conversion or
 * RecalcScale, and compare the result with numbers worked out by hand. RecalcScale writes Scale,
 * CenterX and CenterY, which the conversions then read together with the scroll offsets. The tests
 * that set Scale and CenterX themselves therefore don't call it.
 */
#include "page/ViewGeometry.h"

#include <gtest/gtest.h>

namespace {

// A client point (cx, cy) and the page point (px, py) expected from it. CenterY has no column
// because these cases leave it at its default.
struct TClientCase {
  float scale;
  int scrollX, scrollY, centerX;
  int cx, cy;
  int px, py;
};

TEST(ViewGeometry, ClientToPageTruncatesAfterScrollAndCentring) {
  const TClientCase cases[] = {
      {1.0f, 0, 0, 0, 10, 20, 10, 20},
      {2.0f, 100, 40, 0, 10, 20, 55, 30},
      {1.5f, 0, 0, 0, 10, 10, 6, 6},
      {1.0f, 0, 0, 176, 200, 5, 24, 5},       // left of the centred page gives negative page x
      {0.5f, 30, 0, 50, 0, 0, -40, 0},        // (0 + 30 - 50) / 0.5
      {3.0f, 0, 0, 0, -7, 7, -2, 2},          // truncation toward zero on both sides
  };
  for (const auto& c : cases) {
    TViewGeometry g;
    g.Scale = c.scale;
    g.ScrollX = c.scrollX;
    g.ScrollY = c.scrollY;
    g.CenterX = c.centerX;
    int x = c.cx, y = c.cy;
    // The conversion rewrites its arguments, so it works on copies of the case. With scale 2 and
    // scroll (100, 40), client (10, 20) becomes ((10 + 100) / 2, (20 + 40) / 2) = (55, 30). With
    // scale 3, client x -7 gives -2.33, which must become -2 and not the floor, -3.
    g.ClientToPage(x, y);
    EXPECT_EQ(x, c.px) << "scale " << c.scale << " client " << c.cx;
    EXPECT_EQ(y, c.py) << "scale " << c.scale << " client " << c.cy;
  }
}

TEST(ViewGeometry, PageToClientIsTheInverseOnWholeSteps) {
  TViewGeometry g;
  g.Scale = 2.0f;
  g.ScrollX = 100;
  g.ScrollY = 40;
  g.CenterX = 12;
  // Client x is 110 - 100 + 12 = 22 and y is 60 - 40 = 20. Going back, (22 + 100 - 12) / 2 = 55
  // leaves no fraction, so truncation loses nothing and the round trip is exact.
  const TPoint client = g.PageToClient({55, 30});
  EXPECT_EQ(client, (TPoint{55 * 2 - 100 + 12, 30 * 2 - 40}));
  int x = client.X, y = client.Y;
  g.ClientToPage(x, y);
  EXPECT_EQ(x, 55);
  EXPECT_EQ(y, 30);
}

// The barsW and barsH columns give the client size that is left once scroll bars are shown. They
// are zero in cases whose result doesn't depend on them.
struct TScaleCase {
  const char* what;
  int fitMode;
  float zoom;
  int viewW, viewH;
  TRect margins;
  int barsW, barsH;
  TRect content;
  float scale;
};

TEST(ViewGeometry, RecalcScaleFitModes) {
  const TScaleCase cases[] = {
      {"no fit keeps the zoom", fmNone, 1.5f, 800, 600, {}, 0, 0, {0, 0, 400, 600}, 1.5f},
      {"whole page, height limits", fmWholePage, 1.0f, 800, 600, {}, 0, 0, {0, 0, 400, 600}, 1.0f},
      {"whole page, width limits", fmWholePage, 1.0f, 800, 600, {}, 0, 0, {0, 0, 1600, 600}, 0.5f},
      {"whole page with margins", fmWholePage, 1.0f, 820, 640, {10, 20, 10, 20}, 0, 0, {0, 0, 400, 300}, 2.0f},
      {"page width, fits without bar", fmPageWidth, 1.0f, 800, 600, {}, 780, 580, {0, 0, 400, 200}, 2.0f},
      {"page width, needs the bar", fmPageWidth, 1.0f, 800, 600, {10, 0, 0, 0}, 784, 580, {0, 0, 400, 1000},
       (784 - 4 - 10) / 400.0f},
      {"page height, fits", fmPageHeight, 1.0f, 800, 600, {}, 780, 580, {0, 0, 100, 300}, 2.0f},
      {"page height, needs the bar", fmPageHeight, 1.0f, 800, 600, {0, 20, 0, 0}, 780, 500, {0, 0, 1000, 240},
       (500 - 20) / 240.0f},
      {"zero-width content keeps the zoom", fmWholePage, 1.25f, 800, 600, {}, 0, 0, {0, 0, 0, 600}, 1.25f},
      {"zero-height content keeps the zoom", fmPageWidth, 0.75f, 800, 600, {}, 0, 0, {0, 0, 400, 0}, 0.75f},
      {"zero-size content, page height", fmPageHeight, 2.0f, 800, 600, {}, 0, 0, {0, 0, 0, 0}, 2.0f},
      // A view with no room must not give a scale of 0 or below.
      {"zero-size view, whole page", fmWholePage, 1.0f, 0, 0, {}, 0, 0, {0, 0, 400, 600}, kMinFitScale},
      {"margins wider than the view", fmPageWidth, 1.0f, 10, 10, {20, 0, 20, 0}, 0, 0, {0, 0, 400, 600},
       kMinFitScale},
      {"zero-size view, page height", fmPageHeight, 1.0f, 0, 0, {}, 0, 0, {0, 0, 400, 600}, kMinFitScale},
  };
  for (const auto& c : cases) {
    TViewGeometry g;
    g.FitMode = c.fitMode;
    g.Zoom = c.zoom;
    g.ViewWidth = c.viewW;
    g.ViewHeight = c.viewH;
    g.Margins = c.margins;
    g.ClientWidthWithBars = c.barsW;
    g.ClientHeightWithBars = c.barsH;
    // Page width first tries the full view: 800 / 400 = 2 makes a height of 200 into 400, which
    // fits in 600. In the bar case (800 - 10) / 400 makes a height of 1000 into 1975, so the width
    // beside the bar is used: (784 - 4 - 10) / 400 = 1.925.
    g.RecalcScale(c.content);
    EXPECT_FLOAT_EQ(g.Scale, c.scale) << c.what;
    // ClientToPage divides by the scale, so zero would break it and a negative value would mirror
    // the page.
    EXPECT_GT(g.Scale, 0.0f) << c.what;
  }
}

// Input and expected CenterX for content that starts at (0, 0). The view height is fixed at 600
// for all cases.
struct TCentreCase {
  const char* what;
  int viewW;
  int contentRight;
  int fitMode;
  int barsW;
  int contentBottom;
  int centerX;
};

TEST(ViewGeometry, CentringUsesTheBookPageWidthForNarrowContent) {
  const TCentreCase cases[] = {
      {"narrow content centres the book page", 1000, 500, fmNone, 0, 100, 176},
      {"content past the book page width", 1000, 700, fmNone, 0, 100, 150},
      {"content just below page width + 16", 1000, 663, fmNone, 0, 100, 176},
      {"content wider than the view", 1000, 1400, fmNone, 0, 100, 0},
      // Page width with a bar: scale (900 - 4) / 700 fills the width beside the bar exactly.
      {"page width beside the bar", 1000, 700, fmPageWidth, 900, 5000, 0},
  };
  for (const auto& c : cases) {
    TViewGeometry g;
    g.Centered = true;
    g.FitMode = c.fitMode;
    g.ViewWidth = c.viewW;
    g.ViewHeight = 600;
    g.ClientWidthWithBars = c.barsW;
    // Content 700 wide is centred by itself: (1000 - 700) / 2 = 150. Content of 500 and of 663
    // both give 176, which is (1000 - 648) / 2, so narrow content doesn't shift the page as its
    // width changes.
    g.RecalcScale({0, 0, c.contentRight, c.contentBottom});
    EXPECT_EQ(g.CenterX, c.centerX) << c.what;
    EXPECT_EQ(g.CenterY, 0) << c.what;
  }
  // Centring is off by default: content of 500 in a view of 1000 has room to spare, yet CenterX
  // stays 0.
  TViewGeometry off;
  off.ViewWidth = 1000;
  off.RecalcScale({0, 0, 500, 100});
  EXPECT_EQ(off.CenterX, 0);
}

TEST(ViewGeometry, VisiblePageRectFollowsScrollCentringAndScale) {
  TViewGeometry g;
  g.ViewWidth = 400;
  g.ViewHeight = 300;
  g.Scale = 2.0f;
  g.ScrollX = 100;
  g.ScrollY = 60;
  g.CenterX = 20;
  // Both corners of the view go through the client-to-page rule: left (0 + 100 - 20) / 2 = 40,
  // right (400 + 100 - 20) / 2 = 240, bottom (300 + 60) / 2 = 180. The origin below is scroll less
  // centring, 100 - 20 = 80, and isn't divided by the scale.
  EXPECT_EQ(g.VisiblePageRect(), (TRect{40, 30, 240, 180}));
  EXPECT_EQ(g.ViewportOrigin(), (TPoint{80, 60}));
}

TEST(ViewGeometry, NonClientMargins) {
  TViewGeometry g;
  g.Margins = {10, 20, 30, 40};
  EXPECT_EQ(g.ClientRectFor({0, 0, 400, 300}), (TRect{10, 20, 370, 260}));

  g.ViewWidth = 400;
  g.ViewHeight = 300;
  std::array<TRect, 4> strips;
  // Top and bottom strips take the full width, and the side strips only run from 20 to 260 between
  // them, so no corner is covered twice. The count is asserted because the entries are read right
  // after it.
  ASSERT_EQ(g.MarginStrips(strips), 4);
  EXPECT_EQ(strips[0], (TRect{0, 0, 400, 20}));     // top
  EXPECT_EQ(strips[1], (TRect{0, 260, 400, 300}));  // bottom
  EXPECT_EQ(strips[2], (TRect{0, 20, 10, 260}));    // left
  EXPECT_EQ(strips[3], (TRect{370, 20, 400, 260})); // right

  TViewGeometry none;
  none.ViewWidth = 400;
  none.ViewHeight = 300;
  EXPECT_EQ(none.MarginStrips(strips), 0);
}

}  // namespace
