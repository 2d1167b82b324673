// TEditList and TCtrlList: the ordered, owning container of drawn controls.
//
// The last item is topmost. A full paint is three passes (layer bits 1, 2, 4); within a pass controls are
// painted first to last. Hit testing runs last to first, so the topmost control that accepts a point wins;
// layers play no part in it. Mouse operations answer true when something must be repainted.
// Coordinates are the list's own unzoomed pixels; painters subtract the scroll origin they are given.
#pragma once

#include "common/ListObject.h"
#include "platform/rtl/Types.h"

#include <cstdint>

namespace Gdiplus {
class Graphics;
}

class TComponent;
class TWinControl;
class TCtrlObject;
class TCtrlOwnerWindow;

// A list with an edit-mode flag: in edit mode hidden controls are painted too, and the controls report
// IsEditMode. The viewer never switches it on.
class TEditList : public TListObject {
 public:
  TEditList();
  ~TEditList() override;

  void SetEditMode(bool value) { FEditMode = value; }
  bool EditMode() const { return FEditMode; }

 private:
  bool FEditMode = false;
};

class TCtrlList : public TEditList {
 public:
  TCtrlList();
  ~TCtrlList() override;

  // Frees (when asked) after detaching every control; a freeing clear also forgets the hot control and the
  // capture, so that no freed control receives mouse events.
  void Clear(bool freeItems) override;

  TCtrlObject* GetControl(int index) const;

  // Animates every control; true when one of them changed and lies in the visible rectangle.
  bool Animate(uint32_t milliseconds, const TRect& visible);

  virtual void SetPageSize(int width, int height);
  virtual void ResetMouse();
  virtual void SetOwnerWindow(TCtrlOwnerWindow* window);
  virtual void SetViewport(int originX, int originY, float zoom);
  virtual void ApplyAnchors(int width, int height);
  virtual void StoreAnchors(int width, int height);
  // The union of the visible controls' bounds with the origin; controls changed since their last layout are
  // laid out first.
  virtual TRect GetContentRect();
  virtual void UnionContentRect(TRect& rect);
  virtual void OffsetAnchors(int dx, int dy);
  virtual void Attach(TComponent* owner, TWinControl* host);
  virtual void Detach();
  virtual void ExtendReadyDeadline(uint32_t* deadline);
  virtual void Paint(Gdiplus::Graphics* g, int originX, int originY);
  virtual void PaintRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect);
  virtual void PaintLayer(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer);
  virtual void PaintLayerRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect, uint16_t layer);
  virtual bool PaintOffscreenRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect);
  virtual bool PaintOffscreenLayerRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect,
                                       uint16_t layer);
  // True when a control that is shown ends below *bottom (a printed page then needs another sheet).
  virtual bool HasContentBelow(int top, int* bottom);
  virtual bool MouseUp(int x, int y);
  virtual bool MouseDown(int x, int y);
  virtual bool MouseMove(int x, int y);
  virtual TCtrlObject* ControlAt(int x, int y);

  int PageWidth() const { return FPageWidth; }
  int PageHeight() const { return FPageHeight; }
  TCtrlObject* HotControl() const { return FHotControl; }
  bool MouseCaptured() const { return FMouseCaptured; }
  // Non-null while a control holds the mouse.
  TCtrlObject* CapturedControl() const { return FMouseCaptured ? FHotControl : nullptr; }

  // Forgets the control when it is the hot one (a control leaving the list must not get mouse events).
  void ForgetControl(TCtrlObject* control);

 private:
  bool Painted(const TCtrlObject* control, uint16_t layer) const;

  bool FMouseCaptured = false;
  int FPageWidth = 0;
  int FPageHeight = 0;
  TCtrlObject* FHotControl = nullptr;  // not owned
};
