// Drawing the pictures of skin 0: the kinds of picture the viewer's windows and controls cut up.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

#include <QImage>

#include <functional>
#include <memory>

enum class TGlyph {
  None, Cross, Minus, Plus, Left, Right, Up, Down, DoubleLeft, DoubleRight, Check, Question, House, Mail,
  Speaker, Mute, Clock, Lens, Key, Pencil, Book, Film, Letter, Star, Printer, Pin, Note, Play, Stop, Pause,
  Square, Restore, Tile, Stretch, Folder, Times, Rotate, Move, Region, Fit, NoScale, Trash, Page, Eye,
};

enum class TSkinColour { Title, Body, Panel, Border, Button, Note, Accent };
Gdiplus::ARGB SkinColour(TSkinColour which);

// A glyph drawn into the box.
void DrawGlyph(Gdiplus::Graphics& g, TGlyph glyph, Gdiplus::RectF box, Gdiplus::ARGB colour);

// A strip of four button frames of fw × fh side by side: normal, hot, pressed, disabled.
std::unique_ptr<Gdiplus::Bitmap> DrawButtonStrip(int fw, int fh, TGlyph glyph, Gdiplus::ARGB face);

// A nine-slice frame picture: a rounded body with a soft transparent shadow, an optional title band (and an
// index tab over its left part), an optional bottom band, or a ring whose centre is transparent.
struct TFrameLook {
  int Width = 64;
  int Height = 64;
  int Shadow = 3;
  float Radius = 6;
  Gdiplus::ARGB Body = 0xFFFFFFFF;
  int Band = 0;
  Gdiplus::ARGB BandColour = 0xFF2A5D8F;
  int BottomBand = 0;
  Gdiplus::ARGB BottomColour = 0xFFE6EDF3;
  int TabWidth = 0;
  bool Hole = false;
  int HoleInset = 0;
};
std::unique_ptr<Gdiplus::Bitmap> DrawFrame(const TFrameLook& look);
// The window shape of a frame as an 8-bit indexed mask of its size: index 255 on the rounded body, 0 on the
// shadow and outside the corners (a window keeps the pixels whose index is above 128).
QImage DrawFrameMask(const TFrameLook& look);

// A scroll-bar strip of thickness t: six arrow squares (first arrow normal, hot, pressed; second arrow the
// same), then 16 pixels of track and two thumbs of 16 (normal, hovered).
std::unique_ptr<Gdiplus::Bitmap> DrawScrollStrip(int t, bool horizontal);
// A thumb strip of frames fw × fh side by side.
std::unique_ptr<Gdiplus::Bitmap> DrawThumbStrip(int fw, int fh, int frames, Gdiplus::ARGB face);
// A track-bar groove.
std::unique_ptr<Gdiplus::Bitmap> DrawTrack(int w, int h);
// A glyph on an optional rounded background.
std::unique_ptr<Gdiplus::Bitmap> DrawIcon(int w, int h, TGlyph glyph, Gdiplus::ARGB colour, Gdiplus::ARGB back);
// Frames fw × fh side by side, each drawn by the callback (frame rectangle, index).
std::unique_ptr<Gdiplus::Bitmap> DrawStrip(int fw, int fh, int frames,
                                           const std::function<void(Gdiplus::Graphics&, Gdiplus::RectF, int)>& frame);
// The background texture.
std::unique_ptr<Gdiplus::Bitmap> DrawTexture(int w, int h);
// Tab bullet 0 to 48 (12 × 12).
std::unique_ptr<Gdiplus::Bitmap> DrawTabBullet(int index);
// The check-box or radio strip of four 16 × 16 frames: unchecked, checked, checked hot, disabled.
std::unique_ptr<Gdiplus::Bitmap> DrawCheckStrip(bool radio);
