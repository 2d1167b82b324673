/*
 * Keeps a page's controls and passes painting, layout, animation and mouse events on to them. The
 * index is the stacking order: painting runs upwards within each layer and hit testing downwards,
 * so the control with the highest index is found first. FHotControl and FMouseCaptured link the
 * mouse methods: a press captures the control under it, moves then go to that control, and a
 * release ends the capture. FHotControl is a plain pointer into the list, so a control freed on
 * its own must first be given to ForgetControl.
 */
#include "page/CtrlList.h"

#include "page/CtrlObject.h"

TEditList::TEditList() : TListObject(32) {}

TEditList::~TEditList() = default;

TCtrlList::TCtrlList() = default;

TCtrlList::~TCtrlList() {
  // The base destructor's clear would no longer reach this class's override.
  Clear(true);
}

void TCtrlList::Clear(bool freeItems) {
  // Detach walks the items, so it has to run before the base clear frees them; the hot pointer
  // would otherwise outlive its control.
  if (freeItems) {
    Detach();
    FHotControl = nullptr;
    FMouseCaptured = false;
  }
  TEditList::Clear(freeItems);
}

// The cast is not checked at run time: only TCtrlObject items may be put in this list.
TCtrlObject* TCtrlList::GetControl(int index) const { return static_cast<TCtrlObject*>(GetItem(index)); }

// Null or a control that is not hot changes nothing, so removing another control does not break a
// running capture.
void TCtrlList::ForgetControl(TCtrlObject* control) {
  if (control && control == FHotControl) {
    FHotControl = nullptr;
    FMouseCaptured = false;
  }
}

bool TCtrlList::Animate(uint32_t milliseconds, const TRect& visible) {
  bool result = false;
  for (int i = 0; i < Count(); ++i) {
    TCtrlObject* c = GetControl(i);
    // Animate comes first in the condition so that controls outside the visible area advance too;
    // only a visible one makes the result true.
    if (c->Animate(milliseconds) && c->IntersectsRect(visible)) result = true;
  }
  return result;
}

void TCtrlList::SetPageSize(int width, int height) {
  FPageWidth = width;
  FPageHeight = height;
}

// The hot control is not told, so it gets no last MouseMove from here.
void TCtrlList::ResetMouse() {
  FHotControl = nullptr;
  FMouseCaptured = false;
}

void TCtrlList::SetOwnerWindow(TCtrlOwnerWindow* window) {
  for (int i = 0; i < Count(); ++i) GetControl(i)->SetOwnerWindow(window);
}

void TCtrlList::SetViewport(int originX, int originY, float zoom) {
  for (int i = Count() - 1; i >= 0; --i) GetControl(i)->SetViewport(originX, originY, zoom);
}

void TCtrlList::ApplyAnchors(int width, int height) {
  for (int i = Count() - 1; i >= 0; --i) GetControl(i)->ApplyAnchors(width, height);
}

void TCtrlList::StoreAnchors(int width, int height) {
  for (int i = Count() - 1; i >= 0; --i) GetControl(i)->StoreAnchors(width, height);
}

// An empty list gives (0, 0, 0, 0), and a single control from (20, 30) to (120, 80) gives (0, 0,
// 120, 80).
TRect TCtrlList::GetContentRect() {
  TRect rect{0, 0, 0, 0};
  UnionContentRect(rect);
  return rect;
}

void TCtrlList::UnionContentRect(TRect& rect) {
  for (int i = 0; i < Count(); ++i) {
    TCtrlObject* c = GetControl(i);
    // Hidden controls do not count here, even in edit mode, where Painted accepts them.
    if (!c->Visible()) continue;
    // Some controls take their size from their layout (a text its height, a table its grid). One changed
    // since its last layout (a page just loaded and aligned) is laid out now, as its first paint would do,
    // so that the extent, and the fit computed from it, are those that will show.
    if (c->Changed()) {
      c->UpdateLayoutNow();
      // Cleared after the layout, so that changes the layout itself marks do not cause another one
      // on the next call.
      c->SetChanged(false);
    }
    // Read only now, because the layout above may have changed the size.
    const TRect b = c->GetBoundsRect();
    // A plain min/max union: the starting rectangle (0, 0, 0, 0) is empty but must still hold the origin.
    rect.Left = std::min(rect.Left, b.Left);
    rect.Top = std::min(rect.Top, b.Top);
    rect.Right = std::max(rect.Right, b.Right);
    rect.Bottom = std::max(rect.Bottom, b.Bottom);
  }
}

void TCtrlList::OffsetAnchors(int dx, int dy) {
  for (int i = Count() - 1; i >= 0; --i) GetControl(i)->OffsetAnchors(dx, dy);
}

void TCtrlList::Attach(TComponent* owner, TWinControl* host) {
  for (int i = 0; i < Count(); ++i) GetControl(i)->Attach(owner, host);
}

// Runs in the reverse order of Attach and tolerates null entries.
void TCtrlList::Detach() {
  for (int i = Count() - 1; i >= 0; --i) {
    if (TCtrlObject* c = GetControl(i)) c->Detach();
  }
}

void TCtrlList::ExtendReadyDeadline(uint32_t* deadline) {
  for (int i = Count() - 1; i >= 0; --i) GetControl(i)->ExtendReadyDeadline(deadline);
}

// The mask may hold several layer bits; such a control is painted once in each of those layers.
// Edit mode also shows hidden controls.
bool TCtrlList::Painted(const TCtrlObject* control, uint16_t layer) const {
  return control && (control->LayerMask() & layer) && (control->Visible() || EditMode());
}

void TCtrlList::Paint(Gdiplus::Graphics* g, int originX, int originY) {
  // Each layer is a full pass over the list, so a control in a higher layer covers one in a lower
  // layer whatever their indexes.
  for (uint16_t layer : {clLayerBottom, clLayerMiddle, clLayerTop}) PaintLayer(g, originX, originY, layer);
}

void TCtrlList::PaintRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect) {
  for (uint16_t layer : {clLayerBottom, clLayerMiddle, clLayerTop}) PaintLayerRect(g, originX, originY, rect, layer);
}

void TCtrlList::PaintLayer(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) {
  for (int i = 0; i < Count(); ++i) {
    TCtrlObject* c = GetControl(i);
    if (Painted(c, layer)) c->PaintControl(g, originX, originY, layer);
  }
}

void TCtrlList::PaintLayerRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect,
                               uint16_t layer) {
  for (int i = 0; i < Count(); ++i) {
    TCtrlObject* c = GetControl(i);
    if (Painted(c, layer) && c->IntersectsRect(rect)) c->PaintControl(g, originX, originY, layer);
  }
}

bool TCtrlList::PaintOffscreenRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect) {
  bool painted = false;
  for (uint16_t layer : {clLayerBottom, clLayerMiddle, clLayerTop}) {
    // The call is made for each layer; stopping at the first true would leave the upper layers
    // unpainted.
    if (PaintOffscreenLayerRect(g, originX, originY, rect, layer)) painted = true;
  }
  return painted;
}

bool TCtrlList::PaintOffscreenLayerRect(Gdiplus::Graphics* g, int originX, int originY, const TRect& rect,
                                        uint16_t layer) {
  bool painted = false;
  for (int i = 0; i < Count(); ++i) {
    TCtrlObject* c = GetControl(i);
    if (Painted(c, layer) && c->IntersectsRect(rect)) {
      c->PaintControlOffscreen(g, originX, originY, layer);
      painted = true;
    }
  }
  return painted;
}

bool TCtrlList::HasContentBelow(int /*top*/, int* bottom) {
  for (int i = Count() - 1; i >= 0; --i) {
    const TCtrlObject* c = GetControl(i);
    // The sum is taken in 64 bits because stored positions could overflow an int. A control ending
    // exactly at the limit does not count: with *bottom at 800, top 700 and height 100 is not
    // below, height 101 is.
    if ((c->Visible() || EditMode()) && int64_t(c->Top()) + c->Height() > *bottom) return true;
  }
  return false;
}

bool TCtrlList::MouseUp(int x, int y) {
  // Only the capture ends; the control stays hot, so it receives this release even outside its
  // bounds, and the next MouseMove can tell it that the pointer has left.
  FMouseCaptured = false;
  return FHotControl ? FHotControl->MouseUp(x, y) : false;
}

bool TCtrlList::MouseDown(int x, int y) {
  // This list's own controls only: a page's ControlAt also searches its bands, which route their own mouse.
  FHotControl = TCtrlList::ControlAt(x, y);
  // A press on empty ground captures nothing and also clears the old hot control, so the matching
  // release returns false.
  FMouseCaptured = FHotControl != nullptr;
  return FHotControl ? FHotControl->MouseDown(x, y) : false;
}

bool TCtrlList::MouseMove(int x, int y) {
  bool result = false;
  // During a capture the search is skipped, and the pressed control keeps getting moves while the
  // pointer is outside it.
  if (!FMouseCaptured) {
    TCtrlObject* c = TCtrlList::ControlAt(x, y);
    if (c != FHotControl) {
      // The old hot control sees the point outside itself and drops its hover look.
      if (FHotControl) result = FHotControl->MouseMove(x, y);
      FHotControl = c;
    }
  }
  // Only ever raises the result, so a true from the control just left is kept when the new one
  // returns false.
  if (FHotControl && FHotControl->MouseMove(x, y)) result = true;
  return result;
}

// Goes from the top of the stack down; the first control whose HitTest accepts the point wins, and
// null means none did.
TCtrlObject* TCtrlList::ControlAt(int x, int y) {
  for (int i = Count() - 1; i >= 0; --i) {
    TCtrlObject* c = GetControl(i);
    if (c->HitTest(x, y)) return c;
  }
  return nullptr;
}
