// TCtrlObject: the drawn control under every page element, basic control and tool-window control.
//
// A drawn control is not a native window: it has a rectangle in its container's coordinates (unzoomed
// pixels, 1/96 inch), is painted into the graphics its container hands it, and gets mouse and key events
// from its container after a hit test. Containers call, in a fixed pattern: attach to a host, lay out when
// changed, paint per layer pass (bits 1, 2, 4), hit test, route the mouse. Every mouse and animation
// operation answers true when the control changed and must be repainted.
//
// Ownership: the control is owned by the list that holds it (its List link); an owner window only
// registers it. The background brush belongs to the control.
#pragma once

#include "common/ListObject.h"
#include "platform/rtl/Types.h"
#include "platform/win32/WinTypes.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Gdiplus {
class Graphics;
class SolidBrush;
}  // namespace Gdiplus

class TComponent;
class TStrings;
class TWinControl;
class TCtrlOwnerWindow;

// Anchor bits: which container edges the control keeps its distance to.
enum : int32_t { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// Paint layer bits: a full paint runs the passes 1, 2 and 4 in this order.
constexpr uint16_t clLayerBottom = 1;
constexpr uint16_t clLayerMiddle = 2;
constexpr uint16_t clLayerTop = 4;

// Edge codes of EdgeAt (not the anchor bits): 1 left, 2 right, 4 top, 8 bottom; corners combine them.
enum : int { edNone = 0, edLeft = 1, edRight = 2, edTop = 4, edBottom = 8 };

class TCtrlObject : public TBaseObject {
 public:
  TCtrlObject();
  ~TCtrlObject() override;

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;

  // --- Virtual operations of drawn controls ---
  virtual void SetEnabled(bool value);
  virtual void SetVisible(bool value);
  // Registers the control with a native window (null: with none). See the .cpp for the List-link dance.
  virtual void SetOwnerWindow(TCtrlOwnerWindow* window);
  virtual QString GetHint() const;
  virtual bool GetShowHint() const;
  virtual void ReleaseCache();
  // Paints the control at (Left - originX, Top - originY) for one layer pass.
  virtual void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer);
  // Painting into a buffer that is not the screen (printing, magnifier).
  virtual void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer);
  virtual void Invalidate();
  virtual void UpdateControlBounds();
  // The container got a native window: owner component and host control. True when attached.
  virtual bool Attach(TComponent* owner, TWinControl* host);
  virtual void Detach();
  virtual void ExtendReadyDeadline(uint32_t* deadline);
  // Lays a changed control out first, then paints it.
  virtual void PaintControl(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer);
  virtual void PaintControlOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer);
  // The edit-mode selection frame with its eight handles.
  virtual void PaintSelection(Gdiplus::Graphics* g, int originX, int originY);
  virtual void UpdateLayout(Gdiplus::Graphics* g);
  // UpdateLayout with a graphics made for the screen.
  virtual void UpdateLayoutNow();
  virtual void UpdateLayoutAfterResize();
  virtual void MoveTo(int x, int y);
  virtual void Resize(int width, int height);
  virtual TRect GetUpdateRect() const;
  // The rectangle that counts for the page extent.
  virtual TRect GetBoundsRect() const;
  virtual bool HitTest(int x, int y) const;
  virtual bool ContainsPoint(int x, int y) const;
  virtual bool LiesWithin(const TRect& rect) const;
  virtual bool IntersectsSpan(const TPoint& a, const TPoint& b) const;
  virtual bool IntersectsRect(const TRect& rect) const;
  virtual TRect GetHitRect() const;
  // Margins that a frame adds around the control: top-left (dx, dy) and bottom-right (dx, dy).
  virtual void GetFrameMargins(TPoint& topLeft, TPoint& bottomRight) const;
  virtual int EdgeAt(int x, int y) const;
  virtual void SetViewport(int originX, int originY, float zoom);
  virtual bool MouseMove(int x, int y);
  virtual bool MouseDown(int x, int y);
  virtual bool MouseUp(int x, int y);
  // Milliseconds since the view's animation start; true when the control changed.
  virtual bool Animate(uint32_t milliseconds);
  // Checks what the reader typed; a line per fault goes to the errors (may be null). True when valid.
  virtual bool ValidateInput(TStrings* errors);
  virtual void MouseDblClick(int x, int y);
  // Adds the control's possible and obtained points; false when the control cannot be scored.
  virtual bool AddScore(double& maximum, double& obtained);
  virtual void ApplyAnchors(int width, int height);
  virtual void StoreAnchors(int width, int height);
  virtual void OffsetAnchors(int dx, int dy);
  virtual void ReservedHook();
  virtual void Stop();
  virtual void Play();
  virtual void MakeUniqueName(TListObject* list);
  // Keys: the control sets the key (or the character) to 0 when it consumed it.
  virtual void KeyDown(WORD& key);
  virtual void KeyPress(QChar& key);
  virtual void DoEnter();
  virtual void DoExit();

  // --- Non-virtual ---
  bool IsEditMode() const;
  void SetChanged(bool value) { FChanged = value; }
  bool Changed() const { return FChanged; }
  // The topmost control of the owning list whose HitTest accepts the point; null without a list.
  TCtrlObject* FindSiblingAt(int x, int y) const;

  // --- Properties ---
  bool Visible() const { return FVisible; }
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int value);
  void SetTop(int value);
  void SetWidth(int value);
  void SetHeight(int value);
  int32_t Anchors() const { return FAnchors; }
  void SetAnchors(int32_t value);
  int BrdSize() const { return FBrdSize; }
  void SetBrdSize(int value);
  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool value) { FTabStop = value; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool value) { FLocked = value; }
  bool Enabled() const { return FEnabled; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool value) { FShowHint = value; }
  const QString& Hint() const { return FHint; }
  void SetHint(const QString& value);
  int WaitHint() const { return FWaitHint; }
  void SetWaitHint(int value) { FWaitHint = value; }
  TColor Background() const { return FBackground; }
  void SetBackground(TColor value);
  int BackgAlpha() const { return FBackgAlpha; }
  void SetBackgAlpha(int value);
  bool VertFlip() const { return FVertFlip; }
  void SetVertFlip(bool value);
  bool HorzFlip() const { return FHorzFlip; }
  void SetHorzFlip(bool value);
  int Rotation() const { return FRotation; }
  void SetRotation(int value);
  int GetBiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(int value);
  float Scale() const { return FScale; }
  uint16_t LayerMask() const { return FLayerMask; }
  void SetLayerMask(uint16_t value) { FLayerMask = value; }
  TCtrlOwnerWindow* OwnerWindow() const { return FOwnerWindow; }
  // Forgets the owner window without telling it (the window calls this while it lets its controls go).
  void ClearOwnerWindow() { FOwnerWindow = nullptr; }
  TWinControl* Host() const { return FHost; }
  const TPoint& PosLT() const { return FPosLT; }
  const TPoint& PosRB() const { return FPosRB; }
  const TSize& Dimen() const { return FDimen; }
  // The background brush: opaque black until the first Attach recolours it.
  Gdiplus::SolidBrush* BackBrush() const { return FBackBrush.get(); }

 protected:
  // Where the control's left and top edges are painted for an origin, held within the pixel range (stored
  // positions may be anything, and so may the origin of a view scrolled to them).
  int PaintLeft(int originX) const { return ClampToInt(int64_t(FLeft) - originX); }
  int PaintTop(int originY) const { return ClampToInt(int64_t(FTop) - originY); }
  // Whether the point lies inside the control's rectangle, worked out without overflow.
  bool InsideRect(int x, int y) const {
    return x >= FLeft && int64_t(x) < int64_t(FLeft) + FWidth && y >= FTop && int64_t(y) < int64_t(FTop) + FHeight;
  }

  // Fields in the order of the design; subclasses write some of them directly (MoveTo, Resize, anchors).
  bool FVisible = true;
  bool FChanged = true;
  int32_t FBiDiMode = -1;
  TWinControl* FHost = nullptr;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  int32_t FBrdSize = 1;
  int32_t FAnchors = akLeft | akTop;
  bool FShowHint = false;
  bool FTabStop = false;
  bool FLocked = false;
  bool FEnabled = true;
  bool FVertFlip = false;
  bool FHorzFlip = false;
  int32_t FRotation = 0;
  float FScale = 1.0f;
  int32_t FWaitHint = 500;
  QString FHint;
  TColor FBackground = clBlack;
  int32_t FBackgAlpha = 255;
  TCtrlOwnerWindow* FOwnerWindow = nullptr;
  uint16_t FLayerMask = clLayerMiddle;
  TPoint FPosLT;
  TPoint FPosRB;
  TSize FDimen;
  std::unique_ptr<Gdiplus::SolidBrush> FBackBrush;
};
