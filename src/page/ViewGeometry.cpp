/*
 * Computes the page view's scale and centring and converts points and rectangles between pixels
 * and page units. RecalcScale must run after a change of zoom, fit mode, view size or margins,
 * because the conversions use the Scale, CenterX and CenterY it leaves behind. The scroll position
 * is read at each conversion and needs no recalculation.
 */
#include "page/ViewGeometry.h"

#include <cmath>

namespace {

int Trunc(double value) { return static_cast<int>(std::trunc(value)); }

}  // namespace

void TViewGeometry::RecalcScale(const TRect& content) {
  // The plain zoom stands when there is no fit mode or the content has no width or height.
  Scale = Zoom;
  const int availW = ViewWidth - Margins.Left - Margins.Right;
  const int availH = ViewHeight - Margins.Top - Margins.Bottom;
  int centringWidth = availW;

  if (FitMode != fmNone) {
    const int w = content.Width();
    const int h = content.Height();
    if (w != 0 && h != 0) {
      float s = Scale;
      switch (FitMode) {
        case fmWholePage: {
          const float sx = static_cast<float>(availW) / static_cast<float>(w);
          const float sy = static_cast<float>(availH) / static_cast<float>(h);
          s = sx < sy ? sx : sy;
          break;
        }
        case fmPageWidth:
          s = static_cast<float>(availW) / static_cast<float>(w);
          // Without margins, content of 400 x 500 in a view of 800 x 600 gets scale 2 and a height
          // of 1000, more than 600; with 783 pixels beside the bar the scale becomes 779 / 400 =
          // 1.9475.
          if (static_cast<float>(availH) < static_cast<float>(h) * s) {
            // A vertical scroll bar will be needed: fit into the width that remains beside it.
            s = static_cast<float>(ClientWidthWithBars - 4 - Margins.Left) / static_cast<float>(w);
            centringWidth = ClientWidthWithBars - 4 - Margins.Left - Margins.Right;
          }
          break;
        case fmPageHeight:
          s = static_cast<float>(availH) / static_cast<float>(h);
          if (static_cast<float>(availW) < static_cast<float>(w) * s)
            s = static_cast<float>(ClientHeightWithBars - Margins.Top) / static_cast<float>(h);
          break;
        default:
          break;
      }
      // A view without room must still leave a positive scale (page units are divided by it).
      if (!(s >= kMinFitScale)) s = kMinFitScale;
      Scale = s;
    }
  }

  CenterX = 0;
  if (Centered) {
    int contentWidth = content.Right;
    // With a book page of 648, a right edge of 660 is centred as 648, while 664 or more keeps its
    // own width.
    if (contentWidth < BookPageWidth + 16) contentWidth = BookPageWidth;
    // Content of 648 at scale 1 in 1000 pixels gets an offset of 176. Wider content gives a
    // negative value, raised to 0 so that its left edge can still be reached by scrolling.
    CenterX = Trunc((static_cast<double>(centringWidth) - static_cast<double>(contentWidth) * Scale) * 0.5);
    if (CenterX < 0) CenterX = 0;
  }
  CenterY = 0;
}

void TViewGeometry::ClientToPage(int& x, int& y) const {
  const int px = x + ScrollX - CenterX;
  const int py = y + ScrollY - CenterY;
  if (Scale == 1.0f) {
    x = px;
    y = py;
    return;
  }
  x = Trunc(px / static_cast<double>(Scale));
  y = Trunc(py / static_cast<double>(Scale));
}

TPoint TViewGeometry::PageToClient(const TPoint& point) const {
  return {Trunc(point.X * static_cast<double>(Scale) - ScrollX + CenterX),
          Trunc(point.Y * static_cast<double>(Scale) - ScrollY + CenterY)};
}

TRect TViewGeometry::VisiblePageRect() const {
  const double s = Scale;
  const int x0 = Trunc((ScrollX - CenterX) / s);
  const int y0 = Trunc((ScrollY - CenterY) / s);
  return {x0, y0, Trunc(x0 + ViewWidth / s), Trunc(y0 + ViewHeight / s)};
}

TRect TViewGeometry::ClientRectFor(const TRect& proposed) const {
  return {proposed.Left + Margins.Left, proposed.Top + Margins.Top, proposed.Right - Margins.Right,
          proposed.Bottom - Margins.Bottom};
}

int TViewGeometry::MarginStrips(std::array<TRect, 4>& strips) const {
  const int l = Margins.Left, t = Margins.Top, r = Margins.Right, b = Margins.Bottom;
  if (l == 0 && t == 0 && r == 0 && b == 0) return 0;
  const int w = ViewWidth, h = ViewHeight;
  strips[0] = {0, 0, w, t};
  strips[1] = {0, h - b, w, h};
  // The side strips run between the top and bottom ones, so no corner is covered twice.
  strips[2] = {0, t, l, h - b};
  strips[3] = {w - r, t, w, h - b};
  return 4;
}
