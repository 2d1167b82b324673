// TViewGeometry: the arithmetic of the page view, apart from any window.
//
// Three coordinate systems meet here:
// - outer pixels: the view's whole rectangle, margins included (the back buffer has this size);
// - client pixels: the area inside the four margins, origin at its top-left corner;
// - page units: the coordinates of the page's controls (pixels at zoom 1, 1/96 inch).
// A client point maps to the page point ((cx + scroll x - centring x) / scale, (cy + scroll y - centring y) /
// scale); the scroll position is in pixels of the zoomed page. Every conversion from floating point to whole
// pixels truncates toward zero.
#pragma once

#include "platform/rtl/Types.h"

#include <array>
#include <cstdint>

// Fit modes of the view.
enum : int32_t { fmNone = 0, fmWholePage = 1, fmPageWidth = 2, fmPageHeight = 3 };

// The smallest scale a fit mode may produce. A view that has no room (zero size, or margins wider than the
// view) would otherwise get a scale of 0 or below, and every later division by the scale would fail.
constexpr float kMinFitScale = 0.01f;

struct TViewGeometry {
  // What the view is given.
  float Zoom = 1.0f;
  int32_t FitMode = fmNone;
  bool Centered = false;
  int32_t ViewWidth = 0;  // outer size of the view
  int32_t ViewHeight = 0;
  int32_t ClientWidthWithBars = 0;  // the client size left when the host's scroll bars are shown
  int32_t ClientHeightWithBars = 0;
  int32_t BookPageWidth = 648;
  int32_t BookPageHeight = 1000;
  TRect Margins;  // left, top, right, bottom: pixels of non-client area
  int32_t ScrollX = 0;
  int32_t ScrollY = 0;

  // What RecalcScale computes.
  float Scale = 1.0f;
  int32_t CenterX = 0;
  int32_t CenterY = 0;

  // Computes the scale from the zoom and the fit mode, and the centring offset, for a page whose content
  // rectangle (page units, always containing the origin) is given.
  void RecalcScale(const TRect& content);

  // Client pixels to page units (in place).
  void ClientToPage(int& x, int& y) const;
  // Page units to client pixels.
  TPoint PageToClient(const TPoint& point) const;
  // The part of the page that the view shows, in page units.
  TRect VisiblePageRect() const;
  // The origin that the page's controls receive with SetViewport: the scroll position less the centring.
  TPoint ViewportOrigin() const { return {ScrollX - CenterX, ScrollY - CenterY}; }

  // The client rectangle that remains of a proposed window rectangle once the margins are taken off.
  TRect ClientRectFor(const TRect& proposed) const;
  // The four margin strips of the outer rectangle (top, bottom, left, right), in outer pixels; empty when
  // all margins are 0.
  int MarginStrips(std::array<TRect, 4>& strips) const;
};
