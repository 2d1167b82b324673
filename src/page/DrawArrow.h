// A filled arrow with an outline and a drop shadow from a start point to an end point. The outline is
// kept in the arrow's own frame and turned to the arrow's direction only when a setting changed, so a
// repaint costs two polygon draws. Its four settings are stored in the owner's block.
//
// Points are in the owner's coordinates (page units); Draw subtracts the owner's scroll origin.
#pragma once

#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <memory>

class TCtrlMarco;
class TProjectStream;

class TDrawArrow {
 public:
  static constexpr int kMaxPoints = 11;

  TDrawArrow();
  ~TDrawArrow();
  TDrawArrow(const TDrawArrow&) = delete;
  TDrawArrow& operator=(const TDrawArrow&) = delete;

  // 0 head at the end point, 1 head at the start point, 2 heads at both ends, 3 bar without heads;
  // other values are ignored.
  void SetArrowType(int type);
  int GetArrowType() const { return FArrowType; }
  // The shape's size unit; below 1 counts as 1.
  void SetArrowSize(int size);
  int GetArrowSize() const { return FArrowSize; }
  void SetStartPoint(int x, int y);
  void SetEndPoint(int x, int y);
  TPoint GetStartPoint() const { return FStart; }
  TPoint GetEndPoint() const { return FEnd; }
  void SetArrowColor(TColor color);
  TColor GetArrowColor() const { return FArrowColor; }
  void SetArrowAlpha(int alpha);
  int GetArrowAlpha() const { return FArrowAlpha; }
  void SetShadowColor(TColor color);
  void SetShadowAlpha(int alpha);
  void SetBorderColor(TColor color);
  int GetShadowSize() const { return FShadowSize; }
  void SetShadowSize(int size) { FShadowSize = size; }
  // Outline and shadow as the frame has them.
  void AssignFrameStyle(const TCtrlMarco* frame);

  // "ArrowColor", "ArrowAlpha", "ArrowSize", "ArrowType" into the owner's block.
  void WriteProperties(TProjectStream* writer) const;
  // One of those four keys (exact letter case); false for any other key.
  bool SetProperty(const QString& key, const QString& value);

  // Layer 1 fills the shadow (offset by the shadow size), layer 4 the arrow and its outline; other
  // layers and an arrow without length draw nothing.
  void Draw(Gdiplus::Graphics* g, int originX, int originY, int layer);

  // The turned outline relative to the start point (computed on demand).
  int GetPointCount();
  const Gdiplus::PointF* GetPoints();

 private:
  void ComputeShape();

  int FArrowType = 0;
  int FArrowSize = 3;
  int FArrowAlpha = 255;
  int FBorderAlpha = 255;
  int FShadowAlpha = 255;
  int FShadowSize = 0;
  TColor FArrowColor = 0xFF8000;
  TColor FBorderColor = clBlack;
  TColor FShadowColor = 0x808080;
  TPoint FStart;
  TPoint FEnd;
  Gdiplus::PointF FPoints[kMaxPoints];
  int FPointCount = 0;
  bool FShapeChanged = false;
  std::unique_ptr<Gdiplus::SolidBrush> FFillBrush;
  std::unique_ptr<Gdiplus::SolidBrush> FShadowBrush;
  std::unique_ptr<Gdiplus::Pen> FOutlinePen;
};
