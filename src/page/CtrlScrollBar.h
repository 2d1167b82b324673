// The drawn scroll bar, whose whole look is cut from one skin picture.
//
// Along its length L the bar has a first arrow (left or top), a track and a second arrow; each arrow is a
// T x T square, T being the bar's thickness. For a vertical bar the picture is T pixels wide and holds,
// from the top: the first arrow normal, hot and pressed (T rows each), the second arrow likewise, the
// track (a 4-pixel start cap, an 8-pixel middle that is stretched, a 4-pixel end cap), the thumb normal
// and the thumb hot (16 rows each, cut the same way). A horizontal bar uses the same layout along x.
//
// TScrollBarModel is everything but the drawing: range and position, the thumb, the part under a point,
// clicks and thumb drags, and the list of picture pieces to draw. Coordinates are the bar's container
// coordinates; the model is told the bar's rectangle.
#pragma once

#include "page/CtrlObject.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Gdiplus {
class Image;
}
class TFileList;

// Parts of a scroll bar.
enum : int32_t {
  sbNone = 0,
  sbFirstArrow = 1,
  sbSecondArrow = 2,
  sbThumb = 3,
  sbTrackBefore = 4,
  sbTrackAfter = 5,
};

// A rectangle (x, y, width, height) in pixels.
struct TPieceRect {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t W = 0;
  int32_t H = 0;
  bool operator==(const TPieceRect&) const = default;
};

// One piece of the skin picture (Src, picture pixels) and where it goes (Dst, relative to the bar's top
// left corner on the target).
struct TScrollPiece {
  TPieceRect Src;
  TPieceRect Dst;
  bool operator==(const TScrollPiece&) const = default;
};

class TScrollBarModel {
 public:
  // The bar's rectangle in its container.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // L and T: the bar's extent along and across its direction.
  int32_t Length() const { return FHorizontal ? FWidth : FHeight; }
  int32_t Thickness() const { return FHorizontal ? FHeight : FWidth; }

  // The setters answer whether the bar changed (its owner then lays it out again).
  bool SetHorizontal(int32_t value);
  // A maximum below the minimum becomes the minimum; the position is pulled back into the new range.
  bool SetMax(int32_t value);
  // A negative page size becomes 0; the position is pulled back into the new range.
  bool SetPageSize(int32_t value);
  // Clamps to Min ... Max - PageSize; a change recomputes the thumb and calls OnChange.
  void SetPosition(int32_t value);
  void SetSmallChange(int32_t value) { FSmallChange = value; }
  void SetLargeChange(int32_t value) { FLargeChange = value; }

  int32_t Min() const { return FMin; }
  int32_t Max() const { return FMax; }
  int32_t Position() const { return FPosition; }
  int32_t PageSize() const { return FPageSize; }
  int32_t SmallChange() const { return FSmallChange; }
  int32_t LargeChange() const { return FLargeChange; }
  int32_t Horizontal() const { return FHorizontal; }

  // Recomputes the thumb from the range, the page and the position.
  void UpdateThumb();
  int32_t ThumbOffset() const { return FThumbOffset; }
  int32_t ThumbLength() const { return FThumbLength; }

  int32_t PartAt(int32_t x, int32_t y) const;
  // The mouse operations answer true when the bar must be repainted.
  bool MouseDown(int32_t x, int32_t y);
  bool MouseMove(int32_t x, int32_t y);
  bool MouseUp(int32_t x, int32_t y);
  // One step at the point when it lies over the pressed part: an arrow moves by the small change, the
  // track by the page size − 1 (the large change below a page of 2); the thumb does not step.
  void StepAt(int32_t x, int32_t y) { Click(x, y); }

  int32_t HotPart() const { return FHotPart; }
  int32_t PressedPart() const { return FPressedPart; }
  bool HotThumb() const { return FHotThumb; }
  bool Pressed() const { return FPressed; }

  // The picture pieces in drawing order: the two arrows, the track, the thumb. A track or thumb shorter
  // than its two caps gets shortened caps and no middle; a bar shorter than its two arrows shows the outer
  // halves of the arrows and no track. No piece has a negative or zero size.
  std::vector<TScrollPiece> Pieces() const;

  // Called with the new position after every change of it.
  std::function<void(int32_t position)> OnChange;

 private:
  int32_t Along(int32_t x, int32_t y) const { return FHorizontal ? x - FLeft : y - FTop; }
  int32_t Across(int32_t x, int32_t y) const { return FHorizontal ? y - FTop : x - FLeft; }
  int32_t Limit() const { return FMax - FPageSize; }
  void PullBack();
  void DragThumb(int32_t x, int32_t y);
  void Click(int32_t x, int32_t y);

  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FMin = 0;
  int32_t FMax = 100;
  int32_t FPosition = 0;
  int32_t FSmallChange = 1;
  int32_t FLargeChange = 10;
  int32_t FPageSize = 0;
  int32_t FHorizontal = 0;
  int32_t FPressedPart = sbNone;
  int32_t FHotPart = sbNone;
  int32_t FPressX = 0;
  int32_t FPressY = 0;
  int32_t FPressThumbOffset = 0;
  int32_t FThumbOffset = 0;
  int32_t FThumbLength = 0;
  bool FHotThumb = false;
  bool FPressed = false;
};

// ---- The control ----

class TCtrlScrollBar : public TCtrlObject {
 public:
  TCtrlScrollBar();
  ~TCtrlScrollBar() override;

  QString GetClassName() const override;
  // Without a picture nothing is drawn; the bar draws no border and no background of its own.
  void Paint(Gdiplus::Graphics* graphics, int originX, int originY, uint16_t layer) override;
  // The thickness follows the picture, then the thumb is recomputed.
  void UpdateLayout(Gdiplus::Graphics* graphics) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;

  // Takes the named picture from the package (null: none) and lays the bar out at once.
  void LoadSkin(TFileList* package, const QString& name);
  void SetHorizontal(int32_t value);
  void SetMax(int32_t value);
  void SetPageSize(int32_t value);
  void SetPosition(int32_t value);
  void SetSmallChange(int32_t value) { FModel.SetSmallChange(value); }
  void SetLargeChange(int32_t value) { FModel.SetLargeChange(value); }

  int32_t GetMin() const { return FModel.Min(); }
  int32_t GetMax() const { return FModel.Max(); }
  int32_t GetPosition() const { return FModel.Position(); }
  int32_t GetPageSize() const { return FModel.PageSize(); }
  int32_t GetSmallChange() const { return FModel.SmallChange(); }
  int32_t GetLargeChange() const { return FModel.LargeChange(); }
  int32_t GetHorizontal() const { return FModel.Horizontal(); }
  Gdiplus::Image* GetPicture() const { return FPicture.get(); }
  // The bar's state as last synchronised with its rectangle (thumb, hot and pressed parts).
  const TScrollBarModel& Model() const { return FModel; }

  // Called with the bar and its new position after every change of the position.
  std::function<void(TCtrlScrollBar* bar, int32_t position)> OnChange;

 private:
  // The model works on the rectangle the control has now.
  void SyncBounds();

  TScrollBarModel FModel;
  std::unique_ptr<Gdiplus::Image> FPicture;
};
