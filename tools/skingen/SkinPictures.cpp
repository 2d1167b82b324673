// The pictures of skin 0, drawn in code.
#include "SkinPictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <functional>
#include <map>

using namespace Gdiplus;

namespace {

// Colours are 0xAARRGGBB words, and these all have alpha FF, so they are opaque. SkinColour hands
// them out by name, apart from kGlyph, which is used inside this unit.
constexpr ARGB kTitle = 0xFF2A5D8F;     // title bands
constexpr ARGB kBody = 0xFFFFFFFF;      // dialog bodies
constexpr ARGB kPanel = 0xFFE6EDF3;     // panels and bars
constexpr ARGB kBorder = 0xFF8AA2B8;    // edges
constexpr ARGB kButton = 0xFF3C78B4;    // button faces
constexpr ARGB kGlyph = 0xFFFFFFFF;     // glyphs on buttons
constexpr ARGB kNote = 0xFFFFF2A0;      // notes
constexpr ARGB kAccent = 0xFFE0A020;    // markers

// Bmp must stay declared before G: members are built in that order, and G is constructed from
// Bmp.get(). Destruction runs the other way, so the Graphics goes before the bitmap it draws on.
struct TCanvas {
  TCanvas(int w, int h) : Bmp(std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB)), G(std::make_unique<Graphics>(Bmp.get())) {
    // Alpha 0 throughout: whatever a drawing leaves untouched stays transparent in the finished
    // picture.
    G->Clear(Color(0));
    G->SetSmoothingMode(SmoothingModeAntiAlias);
  }
  std::unique_ptr<Bitmap> Take() {
    // The Graphics is destroyed first, so nothing is still attached to the bitmap when the caller
    // gets it. Afterwards the canvas has neither member, so Take is the last call on it, and a
    // Graphics& taken from G is dead too.
    G.reset();
    return std::move(Bmp);
  }
  std::unique_ptr<Bitmap> Bmp;
  std::unique_ptr<Graphics> G;
};

// Adds delta to red, green and blue and keeps alpha. The clamp stops a channel from spilling into
// its neighbour's bits. Shade(0xFF3C78B4, 40) turns 60, 120, 180 into 100, 160, 220, which is
// 0xFF64A0DC; with -40 it gives 20, 80, 140, which is 0xFF14508C.
ARGB Shade(ARGB c, int delta) {
  const auto part = [&](int shift) {
    const int v = static_cast<int>((c >> shift) & 0xFF) + delta;
    return static_cast<ARGB>(std::clamp(v, 0, 255)) << shift;
  };
  return (c & 0xFF000000u) | part(16) | part(8) | part(0);
}

// Angles run clockwise from the positive x axis, so 180 to 270 is the top left corner. AddArc
// joins each new arc to the last point with a straight line, which makes the sides, and
// CloseFigure adds the left one. The radius should be at most half the shorter side, or the corner
// arcs overlap. A radius of zero or less gives a plain rectangle.
void RoundRectPath(GraphicsPath& path, RectF r, REAL radius) {
  const REAL d = radius * 2;
  if (radius <= 0) {
    path.AddRectangle(r);
    return;
  }
  path.AddArc(r.X, r.Y, d, d, 180, 90);
  path.AddArc(r.X + r.Width - d, r.Y, d, d, 270, 90);
  path.AddArc(r.X + r.Width - d, r.Y + r.Height - d, d, d, 0, 90);
  path.AddArc(r.X, r.Y + r.Height - d, d, d, 90, 90);
  path.CloseFigure();
}

void FillRound(Graphics& g, RectF r, REAL radius, ARGB colour) {
  GraphicsPath path;
  RoundRectPath(path, r, radius);
  SolidBrush brush{Color(colour)};
  g.FillPath(&brush, &path);
}

// The pen is centred on the outline, so half its width falls outside r. A caller that must not
// paint beyond its area has to inset r first, as the button and thumb strips do by one pixel.
void DrawRound(Graphics& g, RectF r, REAL radius, ARGB colour, REAL width = 1) {
  GraphicsPath path;
  RoundRectPath(path, r, radius);
  Pen pen(Color(colour), width);
  g.DrawPath(&pen, &path);
}

// A soft shadow around a rounded rectangle: rings of falling alpha.
void Shadow(Graphics& g, RectF r, REAL radius, int size) {
  // These are filled shapes, not hollow rings, drawn from the largest to the smallest, so their
  // alphas add up towards the middle. For size 3 the alphas are 13, 26 and 40. The middle ends up
  // darkest and is meant to be covered by the body drawn afterwards.
  for (int i = size; i >= 1; --i) {
    const auto alpha = static_cast<ARGB>(40 * (size - i + 1) / size);
    // Growing by i on both sides keeps the shape centred; the extra 2 then moves it right and
    // down, so the shadow falls to the lower right. Shifting alpha into the top byte leaves the
    // colour black.
    FillRound(g, RectF(r.X - REAL(i) + 2, r.Y - REAL(i) + 2, r.Width + REAL(2 * i), r.Height + REAL(2 * i)),
              radius + REAL(i), alpha << 24);
  }
}

// The round caps reach half the line width beyond both end points, which closes the joints where
// glyph strokes meet.
void Line(Graphics& g, ARGB colour, REAL width, REAL x1, REAL y1, REAL x2, REAL y2) {
  Pen pen(Color(colour), width);
  pen.SetStartCap(LineCapRound);
  pen.SetEndCap(LineCapRound);
  g.DrawLine(&pen, x1, y1, x2, y2);
}

void Triangle(Graphics& g, ARGB colour, PointF a, PointF b, PointF c) {
  const PointF points[] = {a, b, c};
  SolidBrush brush{Color(colour)};
  g.FillPolygon(&brush, points, 3);
}

void Disc(Graphics& g, ARGB colour, REAL cx, REAL cy, REAL r) {
  SolidBrush brush{Color(colour)};
  g.FillEllipse(&brush, cx - r, cy - r, 2 * r, 2 * r);
}

// The stroke straddles the radius: the outer edge lies at r + width / 2.
void Ring(Graphics& g, ARGB colour, REAL width, REAL cx, REAL cy, REAL r) {
  Pen pen(Color(colour), width);
  g.DrawEllipse(&pen, cx - r, cy - r, 2 * r, 2 * r);
}

}  // namespace

// Offsets are fractions of the shorter side s, measured from the centre of the box, so a glyph
// scales with its box and stays undistorted in an oblong one. Composite glyphs call this function
// again with a shifted or smaller box; they call just Left, Right or Plus, which do not recurse,
// so the depth is at most one. Nothing clips the drawing to the box.
void DrawGlyph(Graphics& g, TGlyph glyph, RectF box, ARGB c) {
  const REAL x = box.X, y = box.Y, w = box.Width, h = box.Height;
  const REAL cx = x + w / 2, cy = y + h / 2, s = std::min(w, h);
  // A ninth of the side, but at least 1.5 pixels so that small glyphs stay visible: a 12 pixel box
  // would give 1.33 and gets 1.5, while a 27 pixel box gets 3.
  const REAL lw = std::max<REAL>(1.5f, s / 9);
  // There is no default branch: a new TGlyph value draws nothing until it has a case here.
  switch (glyph) {
    case TGlyph::None: break;
    case TGlyph::Cross:
      Line(g, c, lw, cx - s * 0.3f, cy - s * 0.3f, cx + s * 0.3f, cy + s * 0.3f);
      Line(g, c, lw, cx + s * 0.3f, cy - s * 0.3f, cx - s * 0.3f, cy + s * 0.3f);
      break;
    case TGlyph::Minus: Line(g, c, lw, cx - s * 0.3f, cy, cx + s * 0.3f, cy); break;
    case TGlyph::Plus:
      Line(g, c, lw, cx - s * 0.3f, cy, cx + s * 0.3f, cy);
      Line(g, c, lw, cx, cy - s * 0.3f, cx, cy + s * 0.3f);
      break;
    case TGlyph::Left: Triangle(g, c, {cx - s * 0.3f, cy}, {cx + s * 0.2f, cy - s * 0.3f}, {cx + s * 0.2f, cy + s * 0.3f}); break;
    case TGlyph::Right: Triangle(g, c, {cx + s * 0.3f, cy}, {cx - s * 0.2f, cy - s * 0.3f}, {cx - s * 0.2f, cy + s * 0.3f}); break;
    case TGlyph::Up: Triangle(g, c, {cx, cy - s * 0.3f}, {cx - s * 0.3f, cy + s * 0.2f}, {cx + s * 0.3f, cy + s * 0.2f}); break;
    case TGlyph::Down: Triangle(g, c, {cx, cy + s * 0.3f}, {cx - s * 0.3f, cy - s * 0.2f}, {cx + s * 0.3f, cy - s * 0.2f}); break;
    case TGlyph::DoubleLeft:
      // The two arrows lie 0.35 of the width apart. The shifts are unequal because an arrow
      // reaches 0.3 s to its tip but 0.2 s to its base; in a square box the pair spans -0.45 to
      // 0.4 of the side. DoubleRight mirrors the numbers.
      DrawGlyph(g, TGlyph::Left, RectF(x - w * 0.15f, y, w, h), c);
      DrawGlyph(g, TGlyph::Left, RectF(x + w * 0.2f, y, w, h), c);
      break;
    case TGlyph::DoubleRight:
      DrawGlyph(g, TGlyph::Right, RectF(x - w * 0.2f, y, w, h), c);
      DrawGlyph(g, TGlyph::Right, RectF(x + w * 0.15f, y, w, h), c);
      break;
    case TGlyph::Check:
      Line(g, c, lw, cx - s * 0.3f, cy, cx - s * 0.08f, cy + s * 0.25f);
      Line(g, c, lw, cx - s * 0.08f, cy + s * 0.25f, cx + s * 0.32f, cy - s * 0.25f);
      break;
    case TGlyph::Question:
      {
        // The inner block ends the pen's scope before the next case label, since a switch may not
        // jump past an initialised variable.
        Pen pen(Color(c), lw);
        // The arc goes from the left over the top and round to the bottom of its rectangle, which
        // is exactly (cx, cy), where the stem below starts.
        g.DrawArc(&pen, RectF(cx - s * 0.2f, cy - s * 0.35f, s * 0.4f, s * 0.35f), 180, 270);
      }
      Line(g, c, lw, cx, cy, cx, cy + s * 0.1f);
      Disc(g, c, cx, cy + s * 0.3f, lw * 0.7f);
      break;
    case TGlyph::House:
      Triangle(g, c, {cx, cy - s * 0.35f}, {cx - s * 0.38f, cy}, {cx + s * 0.38f, cy});
      // The walls start 0.02 s above the base of the roof; the overlap hides the seam that two
      // anti-aliased edges would leave.
      FillRound(g, RectF(cx - s * 0.25f, cy - s * 0.02f, s * 0.5f, s * 0.35f), 0, c);
      break;
    case TGlyph::Mail:
      DrawRound(g, RectF(cx - s * 0.35f, cy - s * 0.22f, s * 0.7f, s * 0.44f), 1, c, lw * 0.8f);
      Line(g, c, lw * 0.8f, cx - s * 0.35f, cy - s * 0.22f, cx, cy + s * 0.05f);
      Line(g, c, lw * 0.8f, cx + s * 0.35f, cy - s * 0.22f, cx, cy + s * 0.05f);
      break;
    case TGlyph::Speaker:
    case TGlyph::Mute: {
      FillRound(g, RectF(cx - s * 0.32f, cy - s * 0.1f, s * 0.15f, s * 0.2f), 0, c);
      Triangle(g, c, {cx - s * 0.2f, cy}, {cx + s * 0.02f, cy - s * 0.3f}, {cx + s * 0.02f, cy + s * 0.3f});
      if (glyph == TGlyph::Speaker) {
        Pen pen(Color(c), lw * 0.7f);
        g.DrawArc(&pen, RectF(cx - s * 0.1f, cy - s * 0.2f, s * 0.3f, s * 0.4f), -60, 120);
      } else {
        Line(g, c, lw * 0.8f, cx + s * 0.1f, cy - s * 0.12f, cx + s * 0.3f, cy + s * 0.12f);
        Line(g, c, lw * 0.8f, cx + s * 0.3f, cy - s * 0.12f, cx + s * 0.1f, cy + s * 0.12f);
      }
      break;
    }
    case TGlyph::Clock:
      Ring(g, c, lw, cx, cy, s * 0.33f);
      Line(g, c, lw * 0.8f, cx, cy, cx, cy - s * 0.22f);
      Line(g, c, lw * 0.8f, cx, cy, cx + s * 0.15f, cy);
      break;
    case TGlyph::Lens:
      Ring(g, c, lw, cx - s * 0.07f, cy - s * 0.07f, s * 0.22f);
      // On the diagonal the ring's centre line is about 0.086 s from the centre, so a handle
      // starting at 0.1 s touches the ring without entering the glass.
      Line(g, c, lw * 1.3f, cx + s * 0.1f, cy + s * 0.1f, cx + s * 0.32f, cy + s * 0.32f);
      break;
    case TGlyph::Key:
      Ring(g, c, lw, cx - s * 0.18f, cy, s * 0.14f);
      Line(g, c, lw, cx - s * 0.04f, cy, cx + s * 0.34f, cy);
      Line(g, c, lw, cx + s * 0.26f, cy, cx + s * 0.26f, cy + s * 0.14f);
      break;
    case TGlyph::Pencil:
      Line(g, c, lw * 1.4f, cx - s * 0.25f, cy + s * 0.25f, cx + s * 0.22f, cy - s * 0.22f);
      break;
    case TGlyph::Book:
      FillRound(g, RectF(cx - s * 0.3f, cy - s * 0.3f, s * 0.27f, s * 0.6f), 1, c);
      FillRound(g, RectF(cx + s * 0.03f, cy - s * 0.3f, s * 0.27f, s * 0.6f), 1, c);
      break;
    case TGlyph::Film:
      DrawRound(g, RectF(cx - s * 0.3f, cy - s * 0.25f, s * 0.6f, s * 0.5f), 1, c, lw);
      DrawGlyph(g, TGlyph::Right, RectF(cx - s * 0.25f, cy - s * 0.25f, s * 0.5f, s * 0.5f), c);
      break;
    case TGlyph::Letter:
      Line(g, c, lw, cx - s * 0.25f, cy + s * 0.3f, cx, cy - s * 0.3f);
      Line(g, c, lw, cx, cy - s * 0.3f, cx + s * 0.25f, cy + s * 0.3f);
      // At this height the legs are about 0.146 s from the centre. The bar stops at 0.13 s and its
      // round caps close the gap.
      Line(g, c, lw, cx - s * 0.13f, cy + s * 0.05f, cx + s * 0.13f, cy + s * 0.05f);
      break;
    case TGlyph::Star: {
      PointF points[10];
      // Ten points 36 degrees apart, starting straight up because y grows downwards. Even points
      // are the tips at 0.36 s, odd ones the notches at 0.15 s: point 0 is (cx, cy - 0.36 s),
      // point 1 about (cx + 0.088 s, cy - 0.121 s).
      for (int i = 0; i < 10; ++i) {
        const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double r = (i % 2 == 0 ? 0.36 : 0.15) * s;
        points[i] = PointF(cx + REAL(r * std::cos(a)), cy + REAL(r * std::sin(a)));
      }
      SolidBrush brush{Color(c)};
      g.FillPolygon(&brush, points, 10);
      break;
    }
    case TGlyph::Printer:
      FillRound(g, RectF(cx - s * 0.32f, cy - s * 0.1f, s * 0.64f, s * 0.28f), 2, c);
      DrawRound(g, RectF(cx - s * 0.2f, cy - s * 0.32f, s * 0.4f, s * 0.22f), 0, c, lw * 0.7f);
      DrawRound(g, RectF(cx - s * 0.2f, cy + s * 0.12f, s * 0.4f, s * 0.2f), 0, c, lw * 0.7f);
      break;
    case TGlyph::Pin:
      Disc(g, c, cx, cy - s * 0.1f, s * 0.2f);
      Triangle(g, c, {cx - s * 0.15f, cy}, {cx + s * 0.15f, cy}, {cx, cy + s * 0.35f});
      break;
    case TGlyph::Note:
      FillRound(g, RectF(cx - s * 0.3f, cy - s * 0.3f, s * 0.6f, s * 0.6f), 1, c);
      // The folded corner is the glyph colour darkened by 60, so white gives 0xFFC3C3C3.
      Triangle(g, Shade(c, -60), {cx + s * 0.3f, cy + s * 0.1f}, {cx + s * 0.3f, cy + s * 0.3f}, {cx + s * 0.1f, cy + s * 0.3f});
      break;
    case TGlyph::Play: DrawGlyph(g, TGlyph::Right, box, c); break;
    case TGlyph::Stop: FillRound(g, RectF(cx - s * 0.22f, cy - s * 0.22f, s * 0.44f, s * 0.44f), 0, c); break;
    case TGlyph::Pause:
      FillRound(g, RectF(cx - s * 0.22f, cy - s * 0.25f, s * 0.15f, s * 0.5f), 0, c);
      FillRound(g, RectF(cx + s * 0.07f, cy - s * 0.25f, s * 0.15f, s * 0.5f), 0, c);
      break;
    case TGlyph::Square: DrawRound(g, RectF(cx - s * 0.28f, cy - s * 0.25f, s * 0.56f, s * 0.5f), 0, c, lw); break;
    case TGlyph::Restore:
      DrawRound(g, RectF(cx - s * 0.28f, cy - s * 0.12f, s * 0.4f, s * 0.37f), 0, c, lw);
      DrawRound(g, RectF(cx - s * 0.12f, cy - s * 0.28f, s * 0.4f, s * 0.37f), 0, c, lw);
      break;
    case TGlyph::Tile:
      // i % 2 is the column and i / 2 the row; the division must stay an integer one, made before
      // the conversion to REAL. Cells of 0.27 s at steps of 0.32 s leave gaps of 0.05 s.
      for (int i = 0; i < 4; ++i)
        FillRound(g, RectF(cx - s * 0.3f + REAL(i % 2) * s * 0.32f, cy - s * 0.3f + REAL(i / 2) * s * 0.32f, s * 0.27f, s * 0.27f), 0, c);
      break;
    case TGlyph::Stretch:
      Line(g, c, lw, cx - s * 0.32f, cy, cx + s * 0.32f, cy);
      DrawGlyph(g, TGlyph::Left, RectF(x - w * 0.22f, y + h * 0.2f, w * 0.6f, h * 0.6f), c);
      DrawGlyph(g, TGlyph::Right, RectF(x + w * 0.62f, y + h * 0.2f, w * 0.6f, h * 0.6f), c);
      break;
    case TGlyph::Folder:
      FillRound(g, RectF(cx - s * 0.32f, cy - s * 0.18f, s * 0.64f, s * 0.44f), 1, c);
      FillRound(g, RectF(cx - s * 0.32f, cy - s * 0.28f, s * 0.28f, s * 0.14f), 1, c);
      break;
    case TGlyph::Times:
      for (int i = 0; i < 3; ++i) Line(g, c, lw * 0.8f, cx - s * 0.28f, cy - s * 0.2f + REAL(i) * s * 0.2f, cx + s * 0.28f, cy - s * 0.2f + REAL(i) * s * 0.2f);
      break;
    case TGlyph::Rotate: {
      Pen pen(Color(c), lw);
      // The arc runs clockwise from 200 to 110 degrees and leaves the lower left quarter open. The
      // arrowhead sits at its start, on the left, and points down into that gap.
      g.DrawArc(&pen, RectF(cx - s * 0.28f, cy - s * 0.28f, s * 0.56f, s * 0.56f), 200, 270);
      Triangle(g, c, {cx - s * 0.36f, cy - s * 0.14f}, {cx - s * 0.16f, cy - s * 0.14f}, {cx - s * 0.26f, cy + s * 0.06f});
      break;
    }
    case TGlyph::Move:
      DrawGlyph(g, TGlyph::Plus, box, c);
      break;
    case TGlyph::Region: {
      Pen pen(Color(c), lw * 0.8f);
      pen.SetDashStyle(DashStyleDash);
      g.DrawRectangle(&pen, cx - s * 0.3f, cy - s * 0.25f, s * 0.6f, s * 0.5f);
      break;
    }
    case TGlyph::Fit:
      DrawRound(g, RectF(cx - s * 0.3f, cy - s * 0.3f, s * 0.6f, s * 0.6f), 0, c, lw * 0.8f);
      DrawGlyph(g, TGlyph::Plus, RectF(x + w * 0.2f, y + h * 0.2f, w * 0.6f, h * 0.6f), c);
      break;
    case TGlyph::NoScale:
      DrawRound(g, RectF(cx - s * 0.3f, cy - s * 0.3f, s * 0.6f, s * 0.6f), 0, c, lw * 0.8f);
      Line(g, c, lw * 0.8f, cx - s * 0.1f, cy, cx + s * 0.1f, cy);
      break;
    case TGlyph::Trash:
      FillRound(g, RectF(cx - s * 0.2f, cy - s * 0.15f, s * 0.4f, s * 0.45f), 1, c);
      Line(g, c, lw, cx - s * 0.3f, cy - s * 0.25f, cx + s * 0.3f, cy - s * 0.25f);
      break;
    case TGlyph::Page:
      FillRound(g, RectF(cx - s * 0.22f, cy - s * 0.3f, s * 0.44f, s * 0.6f), 1, c);
      break;
    case TGlyph::Eye:
      Ring(g, c, lw * 0.8f, cx, cy, s * 0.3f);
      Disc(g, c, cx, cy, s * 0.12f);
      break;
  }
}

// The frame order is fixed by the index into faces and glyphs; whoever cuts up the strip relies on
// it.
std::unique_ptr<Bitmap> DrawButtonStrip(int fw, int fh, TGlyph glyph, ARGB face) {
  TCanvas canvas(fw * 4, fh);
  Graphics& g = *canvas.G;
  // The disabled face is a fixed grey, whatever face is passed; hot and pressed are derived from
  // it, 40 lighter and 40 darker.
  const ARGB faces[4] = {face, Shade(face, 40), Shade(face, -40), 0xFFB8C0C8};
  const ARGB glyphs[4] = {kGlyph, kGlyph, kGlyph, 0xFFE8ECF0};
  for (int i = 0; i < 4; ++i) {
    // The pressed glyph moves one pixel right and down, so the button seems to sink.
    const REAL offset = i == 2 ? 1.0f : 0.0f;
    // The one pixel margin keeps the outline's outer half inside the frame; without it the stroke
    // would reach into the neighbouring frame.
    const RectF r(REAL(i * fw) + 1, 1, REAL(fw) - 2, REAL(fh) - 2);
    // A third of the shorter side at most, so opposite corners cannot meet on a small button: a 12
    // pixel high frame has a 10 pixel face and a radius of 3.33. From 15 pixels of face the radius
    // is 5.
    const REAL radius = std::min<REAL>(5, std::min(r.Width, r.Height) / 3);
    FillRound(g, r, radius, faces[i]);
    // White at alpha 48 of 255, about 19 percent, over the upper half. It comes before the outline
    // and the glyph so that they keep their full colours.
    FillRound(g, RectF(r.X + 1, r.Y + 1, r.Width - 2, r.Height / 2 - 1), radius, 0x30FFFFFF);  // gloss
    DrawRound(g, r, radius, Shade(faces[i], -50));
    // For a 32 × 32 frame the face is 30 pixels, the inset 3.6 and the glyph's box 22.8, which
    // gives strokes of about 2.5 pixels.
    const REAL inset = std::min(r.Width, r.Height) * 0.12f;
    DrawGlyph(g, glyph, RectF(r.X + inset + offset, r.Y + inset + offset, r.Width - 2 * inset, r.Height - 2 * inset), glyphs[i]);
  }
  return canvas.Take();
}

// The layers go from back to front: shadow, body, bands, tab, hole, border. The hole has to come
// after the fills it cuts through, and the border last, so that no fill covers it.
std::unique_ptr<Bitmap> DrawFrame(const TFrameLook& look) {
  TCanvas canvas(look.Width, look.Height);
  Graphics& g = *canvas.G;
  const REAL m = REAL(look.Shadow);
  const RectF outer(m, m, REAL(look.Width) - 2 * m, REAL(look.Height) - 2 * m);
  if (look.Shadow > 0) Shadow(g, outer, look.Radius, look.Shadow);
  FillRound(g, outer, look.Radius, look.Body);
  if (look.Band > 0) {
    // The whole body is filled again in the band's colour under a clip, so the band takes over the
    // round corners and ends in a straight edge. Band counts from the top of the picture, shadow
    // included: Band 24 with Shadow 3 colours 21 rows. BottomBand counts from the lower edge in
    // the same way.
    g.SetClip(RectF(0, 0, REAL(look.Width), REAL(look.Band)));
    FillRound(g, outer, look.Radius, look.BandColour);
    g.ResetClip();
  }
  if (look.BottomBand > 0) {
    g.SetClip(RectF(0, REAL(look.Height - look.BottomBand), REAL(look.Width), REAL(look.BottomBand)));
    FillRound(g, outer, look.Radius, look.BottomColour);
    g.ResetClip();
  }
  if (look.TabWidth > 0) {  // an index tab: a raised title over the left part of the band
    // The tab is not clipped. It ends at Shadow + Band + Radius, so its lower rounded corners lie
    // below the edge of the band.
    FillRound(g, RectF(m, m, REAL(look.TabWidth), REAL(look.Band) + look.Radius), look.Radius, Shade(look.BandColour, 30));
  }
  if (look.Hole) {  // a ring frame: the centre shows what is drawn under it
    SolidBrush clear{Color(0)};
    // Source copy overwrites the pixels with transparent ones; in the normal mode a fill of alpha
    // 0 would change nothing. The normal mode must be back before the border, whose soft edges
    // have to blend.
    g.SetCompositingMode(CompositingModeSourceCopy);
    // HoleInset counts from the edge of the picture, not of the body: 10 with Shadow 3 leaves a
    // ring 7 pixels wide.
    const REAL in = REAL(look.HoleInset);
    FillRound(g, RectF(in, in, REAL(look.Width) - 2 * in, REAL(look.Height) - 2 * in), look.Radius / 2, 0);
    g.SetCompositingMode(CompositingModeSourceOver);
  }
  DrawRound(g, outer, look.Radius, kBorder);
  return canvas.Take();
}

// Repeats the body outline of DrawFrame from the same Shadow and Radius, so a change of shape has
// to be made in both. Bands, tab and Hole play no part: the centre of a ring frame still counts as
// inside. Pixels are either 0 or 255, with no soft edge.
QImage DrawFrameMask(const TFrameLook& look) {
  QImage mask(look.Width, look.Height, QImage::Format_Indexed8);
  // A grey ramp with magenta for the outside: not a grey palette, so that the picture is written with its
  // palette and read back as indices.
  QList<QRgb> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = qRgb(i, i, i);
  palette[0] = qRgb(255, 0, 255);
  mask.setColorTable(palette);
  const double left = look.Shadow;
  const double top = look.Shadow;
  const double right = look.Width - look.Shadow;
  const double bottom = look.Height - look.Shadow;
  const double r = look.Radius;
  for (int y = 0; y < look.Height; ++y) {
    uchar* line = mask.scanLine(y);
    for (int x = 0; x < look.Width; ++x) {
      // Pixels are tested at their centres, so the mask is symmetrical.
      const double px = x + 0.5;
      const double py = y + 0.5;
      bool inside = px >= left && px < right && py >= top && py < bottom;
      if (inside && r > 0) {  // within the radius of the nearest corner's centre
        // The clamp finds the nearest point of the body shrunk by the radius; along the straight
        // sides one difference is 0, so just the corners are rounded. With the default look the
        // limits are 9 and 55: pixel (3, 3) gives 5.5² + 5.5² = 60.5, above 36 and outside, while
        // (5, 4) gives 32.5 and is inside. std::clamp needs low <= high, so the body must measure
        // at least twice the radius both ways.
        const double dx = px - std::clamp(px, left + r, right - r);
        const double dy = py - std::clamp(py, top + r, bottom - r);
        inside = dx * dx + dy * dy <= r * r;
      }
      line[x] = inside ? 255 : 0;
    }
  }
  return mask;
}

std::unique_ptr<Bitmap> DrawScrollStrip(int t, bool horizontal) {
  // For t = 17 the strip is 150 long: arrows from 0, track from 102, thumbs from 118 and 134.
  const int length = 6 * t + 48;
  TCanvas canvas(horizontal ? length : t, horizontal ? t : length);
  Graphics& g = *canvas.G;
  // Turns a position along the bar into a rectangle across its full thickness, so the code below
  // serves both directions.
  const auto at = [&](int along, int size) {
    return horizontal ? RectF(REAL(along), 0, REAL(size), REAL(t)) : RectF(0, REAL(along), REAL(t), REAL(size));
  };
  const ARGB states[3] = {kButton, Shade(kButton, 40), Shade(kButton, -40)};
  for (int i = 0; i < 6; ++i) {
    RectF r = at(i * t, t);
    // i % 3 picks the state and i < 3 the first arrow, so the order is three states of one arrow,
    // then three of the other.
    FillRound(g, RectF(r.X + 1, r.Y + 1, r.Width - 2, r.Height - 2), 3, states[i % 3]);
    const TGlyph arrow = i < 3 ? (horizontal ? TGlyph::Left : TGlyph::Up) : (horizontal ? TGlyph::Right : TGlyph::Down);
    DrawGlyph(g, arrow, r, kGlyph);
  }
  // The track (start cap, middle, end cap) and the two thumbs, 16 pixels each along the bar.
  const RectF track = at(6 * t, 16);
  SolidBrush trackBrush{Color(kPanel)};
  g.FillRectangle(&trackBrush, track);
  for (int i = 0; i < 2; ++i) {
    const RectF r = at(6 * t + 16 + 16 * i, 16);
    // Thumbs are 2 pixels narrower on both long sides but fill their 16 pixels along the bar.
    FillRound(g, horizontal ? RectF(r.X, r.Y + 2, r.Width, r.Height - 4) : RectF(r.X + 2, r.Y, r.Width - 4, r.Height), 4,
              i == 0 ? Shade(kButton, 20) : Shade(kButton, 60));
  }
  return canvas.Take();
}

std::unique_ptr<Bitmap> DrawThumbStrip(int fw, int fh, int frames, ARGB face) {
  TCanvas canvas(fw * frames, fh);
  Graphics& g = *canvas.G;
  for (int i = 0; i < frames; ++i) {
    // The last frame is the grey one, unless there is just one frame, which keeps the face. Four
    // frames give the face, +25, +50 and grey.
    const ARGB c = i == frames - 1 && frames > 1 ? 0xFFB8C0C8 : Shade(face, i * 25);
    FillRound(g, RectF(REAL(i * fw) + 1, 1, REAL(fw) - 2, REAL(fh) - 2), std::min<REAL>(4, REAL(std::min(fw, fh)) / 3), c);
    DrawRound(g, RectF(REAL(i * fw) + 1, 1, REAL(fw) - 2, REAL(fh) - 2), std::min<REAL>(4, REAL(std::min(fw, fh)) / 3), Shade(c, -60));
  }
  return canvas.Take();
}

std::unique_ptr<Bitmap> DrawTrack(int w, int h) {
  TCanvas canvas(w, h);
  Graphics& g = *canvas.G;
  // A square picture counts as horizontal.
  const bool horizontal = w >= h;
  // The groove is 4 pixels thick and centred, and its radius of 2 makes the ends half circles: 100
  // × 20 gives a groove at (1, 8) of 98 × 4.
  const RectF groove = horizontal ? RectF(1, REAL(h) / 2 - 2, REAL(w) - 2, 4) : RectF(REAL(w) / 2 - 2, 1, 4, REAL(h) - 2);
  FillRound(g, groove, 2, kBorder);
  return canvas.Take();
}

std::unique_ptr<Bitmap> DrawIcon(int w, int h, TGlyph glyph, ARGB colour, ARGB back) {
  TCanvas canvas(w, h);
  Graphics& g = *canvas.G;
  // Alpha alone decides: any background with alpha 0 leaves the picture transparent behind the
  // glyph.
  if ((back >> 24) != 0) FillRound(g, RectF(0.5f, 0.5f, REAL(w) - 1, REAL(h) - 1), REAL(std::min(w, h)) / 4, back);
  DrawGlyph(g, glyph, RectF(0, 0, REAL(w), REAL(h)), colour);
  return canvas.Take();
}

// The callback draws in strip coordinates, so it must start from the rectangle it gets and not
// from 0. Frames share one Graphics and are not clipped: drawing outside the rectangle lands on a
// neighbour, and a changed clip or mode carries over to the next frame.
std::unique_ptr<Bitmap> DrawStrip(int fw, int fh, int frames, const std::function<void(Graphics&, RectF, int)>& frame) {
  TCanvas canvas(fw * frames, fh);
  for (int i = 0; i < frames; ++i) frame(*canvas.G, RectF(REAL(i * fw), 0, REAL(fw), REAL(fh)), i);
  return canvas.Take();
}

std::unique_ptr<Bitmap> DrawTexture(int w, int h) {
  TCanvas canvas(w, h);
  Graphics& g = *canvas.G;
  g.Clear(Color(0xFFD6DEE6));
  // Odd rows start 8 pixels further right, which staggers the dots: (4, 4), (20, 4), then (12,
  // 12). The pattern repeats every 16 pixels both ways, so it tiles without a seam when w and h
  // are multiples of 16.
  for (int y = 0; y < h; y += 8)
    for (int x = (y / 8) % 2 * 8; x < w; x += 16) Disc(g, 0x18000000, REAL(x) + 4, REAL(y) + 4, 2);
  return canvas.Take();
}

std::unique_ptr<Bitmap> DrawTabBullet(int index) {
  // 49 bullets: seven shapes in seven colours.
  static const ARGB colours[7] = {0xFF2A5D8F, 0xFFC0392B, 0xFF27AE60, 0xFFE67E22, 0xFF8E44AD, 0xFF16A085, 0xFF7F8C8D};
  static const TGlyph shapes[7] = {TGlyph::None, TGlyph::Right, TGlyph::Check, TGlyph::Star, TGlyph::Square, TGlyph::Plus, TGlyph::Minus};
  TCanvas canvas(12, 12);
  Graphics& g = *canvas.G;
  // The index must be 0 to 48, as it goes into both tables unchecked. The colour changes fastest:
  // 17 is colour 3 and shape 2, an orange check mark.
  const ARGB colour = colours[index % 7];
  const TGlyph shape = shapes[index / 7];
  // None stands for the plain dot here, because DrawGlyph would draw nothing for it.
  if (shape == TGlyph::None) Disc(g, colour, 6, 6, 4);
  else DrawGlyph(g, shape, RectF(0, 0, 12, 12), colour);
  return canvas.Take();
}

std::unique_ptr<Bitmap> DrawCheckStrip(bool radio) {
  return DrawStrip(16, 16, 4, [radio](Graphics& g, RectF r, int i) {
    // The disabled frame differs from the unchecked one by its paler border alone, and the two
    // checked frames are drawn alike.
    const ARGB border = i == 3 ? 0xFFA0A8B0 : kBorder;
    const RectF box(r.X + 2, r.Y + 2, 12, 12);
    if (radio) {
      Disc(g, kBody, box.X + 6, box.Y + 6, 6);
      // Radius 5.5 with a stroke of 1 puts the outer edge at 6, flush with the disc under it.
      Ring(g, border, 1, box.X + 6, box.Y + 6, 5.5f);
    } else {
      FillRound(g, box, 2, kBody);
      DrawRound(g, box, 2, border);
    }
    if (i == 1 || i == 2) {  // checked, and checked while hot
      if (radio) Disc(g, kButton, box.X + 6, box.Y + 6, 3);
      else DrawGlyph(g, TGlyph::Check, box, kButton);
    }
  });
}

ARGB SkinColour(TSkinColour which) {
  switch (which) {
    case TSkinColour::Title: return kTitle;
    case TSkinColour::Body: return kBody;
    case TSkinColour::Panel: return kPanel;
    case TSkinColour::Border: return kBorder;
    case TSkinColour::Button: return kButton;
    case TSkinColour::Note: return kNote;
    case TSkinColour::Accent: return kAccent;
  }
  // Reached just for a value outside the enumeration. Without a default branch, compilers can warn
  // when a new colour has no case.
  return kBody;
}
