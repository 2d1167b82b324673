// The drawn control: the base of every control that a page or a window paints itself. A drawn control is
// not a native window; its container hands it a graphics to paint into, once per layer pass, and routes
// the mouse and keys to it after a hit test from the topmost control down.
//
// Coordinates are the container's unzoomed pixels (a window's client pixels for the controls of a window).
//
// This unit holds what the native windows call on their controls: geometry, visibility, hints, the paint
// step per layer, hit testing, mouse, keys and focus, and the owner-window link. The control's stored
// properties, anchoring, edit-mode operations and its drawn border come with the rest of the page model.
#pragma once

#include "common/ListObject.h"
#include "platform/rtl/Types.h"
#include "platform/win32/WinTypes.h"

#include <QString>

#include <cstdint>

namespace Gdiplus {
class Graphics;
}
class TWndBase;

// Paint layer bits: a full paint runs the passes 1, 2 and 4 in this order.
constexpr uint16_t clLayerBottom = 1;
constexpr uint16_t clLayerMiddle = 2;
constexpr uint16_t clLayerTop = 4;

class TCtrlObject : public TBaseObject {
 public:
  TCtrlObject();
  ~TCtrlObject() override;

  QString GetClassName() const override;

  bool Visible() const { return FVisible; }
  bool Enabled() const { return FEnabled; }
  bool Locked() const { return FLocked; }
  bool Changed() const { return FChanged; }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value);
  void SetTop(int value);
  void SetWidth(int value);
  void SetHeight(int value);
  void SetLocked(bool value) { FLocked = value; }
  void SetChanged(bool value) { FChanged = value; }
  // Hint text and delay in milliseconds (below 1: at once). A non-empty hint switches ShowHint on.
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& hint);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value) { FShowHint = value; }
  int WaitHint() const { return FWaitHint; }
  void SetWaitHint(int ms) { FWaitHint = ms; }
  // The paint passes the control takes part in (bits 1, 2, 4); 2 by default.
  uint16_t LayerMask() const { return FLayerMask; }
  void SetLayerMask(uint16_t mask) { FLayerMask = mask; }
  // The window whose control list shows the control; not owned.
  TWndBase* OwnerWindow() const { return FOwnerWindow; }
  // Forgets the owner window without telling it (the window calls this while it lets its controls go).
  void ClearOwnerWindow() { FOwnerWindow = nullptr; }
  // True when the owning list paints hidden controls too; the viewer never turns that mode on.
  bool IsEditMode() const;

  virtual void SetEnabled(bool value);
  virtual void SetVisible(bool value);
  // Leaves the old window's control list (without being freed) and joins the new one's; the control keeps
  // the list link it had, so a control owned by a page stays owned by it.
  virtual void SetOwnerWindow(TWndBase* window);
  virtual QString GetHint() const;
  virtual bool GetShowHint() const;
  // Paints the control at (Left − originX, Top − originY) for one layer pass.
  virtual void Paint(Gdiplus::Graphics* graphics, int originX, int originY, uint16_t layer);
  // Lays out first when the control changed, then paints.
  virtual void PaintControl(Gdiplus::Graphics* graphics, int originX, int originY, uint16_t layer);
  // Makes the size at least 1 × 1 and clears the changed flag.
  virtual void UpdateLayout(Gdiplus::Graphics* graphics);
  virtual void MoveTo(int x, int y);
  virtual TRect GetUpdateRect() const;
  virtual TRect GetBoundsRect() const;
  virtual TRect GetHitRect() const;
  virtual bool HitTest(int x, int y) const;
  virtual bool ContainsPoint(int x, int y) const;
  // Mouse events; true asks the container to repaint the control.
  virtual bool MouseMove(int x, int y);
  virtual bool MouseDown(int x, int y);
  virtual bool MouseUp(int x, int y);
  virtual void MouseDblClick(int x, int y);
  // Keys: the control sets the key (or character) to 0 when it consumed it.
  virtual void KeyDown(WORD& key);
  virtual void KeyPress(QChar& key);
  // The control got or lost the keyboard focus of its window.
  virtual void DoEnter();
  virtual void DoExit();

 private:
  bool FVisible = true;
  bool FChanged = true;
  bool FEnabled = true;
  bool FLocked = false;
  bool FShowHint = false;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 80;
  int FHeight = 20;
  int FWaitHint = 500;
  uint16_t FLayerMask = clLayerMiddle;
  QString FHint;
  TWndBase* FOwnerWindow = nullptr;
};
