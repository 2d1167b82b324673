// TCtrlDBImage (element type 1): a picture stored in the element's content (any format the drawing layer
// decodes, a metafile too); animated pictures play their frames.
//
// When the placement allows it (CanModify) the element carries a column of drawn buttons at its right edge,
// with which the reader pans, zooms, zooms into a region, shows the whole picture or the picture unscaled,
// turns it by 90 degrees, prints the current view and goes back. Without the column the element behaves as
// any clickable display element.
//
// Coordinates: the element is in page units; the view is the part of the picture (in picture pixels) that
// fills the element; the selection is relative to the element's top-left.
#pragma once

#include "elements/CtrlDBLink.h"
#include "platform/gdiplus/GdiplusTypes.h"

#include <memory>

class TCtrlButtonBar;
class TMemoryStream;
struct TImageAnimation;

namespace Gdiplus {
class Bitmap;
}

class TCtrlDBImage : public TCtrlDBLinkObj {
 public:
  enum : int32_t { mmMove = 1, mmZoom = 2, mmRegion = 3 };

  TCtrlDBImage();
  ~TCtrlDBImage() override;

  QString GetClassName() const override;
  // With the tool bar (outside edit mode) the hint of its button under the pointer.
  QString GetHint() const override;
  bool GetShowHint() const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  // The picture alone: printed pages and magnified copies show no tool bar.
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  // Stretch off takes the picture's size; the tool bar goes to the right edge.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // In edit mode with Stretch and Proportional the picture's aspect is kept.
  void Resize(int width, int height) override;
  // With the tool bar every point of the element's rectangle.
  bool ContainsPoint(int x, int y) const override;
  TRect GetHitRect() const override;
  // The tool bar stays in sight while the page scrolls, within the element.
  void SetViewport(int originX, int originY, float zoom) override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  bool Animate(uint32_t milliseconds) override;
  void AfterAttach() override;
  // The element row, then the picture from the content column.
  void LoadElement(TIBSQL& query) override;
  // Bit 16 set turns Stretch off, bit 17 is Proportional, bit 19 CanModify, the top byte the interpolation
  // mode of a scaled picture.
  void ApplyPlacementFlags(uint32_t flags) override;
  void ApplyElementOptions(uint16_t options) override;

  // Takes the picture (it owns its stream), replacing the one before.
  void SetPicture(std::unique_ptr<Gdiplus::Image> picture);
  // The picture as it shows: turned while rotation is on.
  Gdiplus::Image* ShownPicture() const;
  Gdiplus::Image* GetPicture() const { return FPicture.get(); }
  bool IsRotated() const { return FRotated != nullptr; }
  // The whole picture, when the tool bar and a picture are there and the element has a size.
  void ResetView();
  // What a click of a tool-bar button does, by its command (100 back ... 107 region mode).
  void ToolBarClick(int command);
  // The print dialog, then the current view with the hint's header and lines on one sheet.
  void Print();

  bool GetStretch() const { return FStretch; }
  void SetStretch(bool value);
  bool GetProportional() const { return FProportional; }
  void SetProportional(bool value);
  bool GetCanModify() const { return FCanModify; }
  void SetCanModify(bool value);
  int GetMouseMode() const { return FMouseMode; }
  int GetInterpolationMode() const { return FInterpolationMode; }
  const Gdiplus::RectF& GetView() const { return FView; }
  const Gdiplus::Rect& GetSelection() const { return FSelection; }
  bool IsDragging() const { return FDragging; }
  TCtrlButtonBar* ToolBar() const { return FToolBar.get(); }
  TImageAnimation* Animation() const { return FAnimation.get(); }

 private:
  void FreePictures();
  void ToggleRotation();
  void SetModeCursor() const;
  // Keeps the bar within the element and, while the page scrolls, at the top of what is visible.
  void PlaceToolBar();

  std::unique_ptr<TCtrlButtonBar> FToolBar;
  std::unique_ptr<Gdiplus::Bitmap> FRotated;
  std::unique_ptr<TImageAnimation> FAnimation;  // the frame timing of FPicture
  std::unique_ptr<Gdiplus::Image> FPicture;
  int32_t FMouseMode = mmZoom;
  int32_t FSavedHeight = 0;
  bool FDragging = false;
  TPoint FDragStart;
  Gdiplus::RectF FView;
  Gdiplus::RectF FSavedView;
  Gdiplus::Rect FSelection;
  bool FStretch = true;
  bool FProportional = true;
  bool FCanModify = false;
  int32_t FInterpolationMode = 0;
};
