// Arrow-matching blocks: framed text boxes between which the reader draws arrows, pressing on a source,
// dragging and releasing over a target. TCtrlDBBlockA (type 18) is a source with one handle; TCtrlDBBlockB
// (type 19) is a target, and also a source when it has a target of its own. Each source knows its right
// target (by placement code, else by name); a source linked to it earns SuccessVal, linked elsewhere costs
// FailedVal, never linked earns nothing. A read-only source shows the arrow to its target and cannot be
// dragged. The frame is a TCtrlMarco, the arrow a TDrawArrow: its shadow paints in layer pass 1, the text in
// pass 2 and the arrow's body in pass 4, so arrows run above every block.
//
// Points are page units relative to the block's top left corner unless said otherwise.
#pragma once

#include "elements/CtrlDBTestObj.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <memory>

class TCtrlMarco;
class TDrawArrow;
class TCtrlDBBlockB;

namespace Gdiplus {
class StringFormat;
}

class TCtrlDBBlock : public TCtrlDBTestObj {
 public:
  explicit TCtrlDBBlock(int elementType);
  ~TCtrlDBBlock() override;

  // "Text", "HorzAlign", "VertAlign", "TextAntiAlias", "BlockName", "OrgPoint", the arrow's keys, the frame's.
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // A linked block repaints with its target.
  bool IntersectsRect(const TRect& rect) const override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  bool Evaluate(double& maximum, double& obtained) override;
  // Links to the target block of that name (any letter case).
  void SetAnswer(const QString& text) override;
  void ClearAnswer() override;

  // Finds the right target from BlockCode, else BlockName; a read-only block then shows its arrow.
  void ResolveTarget();
  // Links to the block (null unlinks); a target that takes one source unlinks the others first.
  void LinkTo(TCtrlDBBlock* block);

  // n / 2 within 8 to 16.
  static int HandleSize(int length);
  // The point of an edge kind (1 left, 2 top, 3 right, 4 bottom, other: the given point), relative.
  TPoint EdgePoint(int kind, int pointX, int pointY) const;
  TRect HandleRect(int kind) const;
  // The same in page units.
  TRect PlacedHandle(int kind) const;
  // Where the arrow leaves the block, in page units.
  TPoint GetOrgPoint() const;

  TCtrlMarco* GetPanel() const { return FPanel.get(); }
  TDrawArrow* GetArrow() const { return FArrow.get(); }
  const QString& GetText() const { return FText; }
  void SetText(const QString& text) { FText = text; }
  const QString& GetBlockName() const { return FBlockName; }
  int GetBlockCode() const { return FBlockCode; }
  int GetOrgPointKind() const { return FOrgPoint; }
  void SetOrgPointKind(int kind) { FOrgPoint = kind; }
  int GetOrgPointX() const { return FOrgPointX; }
  void SetOrgPointX(int value) { FOrgPointX = value; }
  int GetOrgPointY() const { return FOrgPointY; }
  void SetOrgPointY(int value) { FOrgPointY = value; }
  int GetHorzAlign() const { return FHorzAlign; }
  void SetHorzAlign(int value) {
    FHorzAlign = value;
    UpdateFormat();
  }
  int GetVertAlign() const { return FVertAlign; }
  void SetVertAlign(int value) {
    FVertAlign = value;
    UpdateFormat();
  }
  bool GetAntiAlias() const { return FAntiAlias; }
  void SetAntiAlias(bool value) { FAntiAlias = value; }
  TCtrlDBBlockB* GetTarget() const { return FTarget; }
  TCtrlDBBlock* GetLinked() const { return FLinked; }
  bool GetDragging() const { return FDragging; }

 protected:
  // A frame layer painted into a handle's rectangle.
  void PaintHandle(Gdiplus::Graphics* g, int originX, int originY, int kind, uint16_t layer);
  TRect OwnRect() const;
  TRect WithShadow(TRect rect) const;

  std::unique_ptr<Gdiplus::StringFormat> FFormat;
  QString FBlockName;
  bool FPressed = false;
  bool FHot = false;
  std::unique_ptr<TCtrlMarco> FPanel;
  QString FText;
  int32_t FBlockCode = 0;
  int32_t FVertAlign = 1;
  int32_t FHorzAlign = 1;
  int32_t FOrgPointX = 0;
  int32_t FOrgPointY = 0;
  int32_t FOrgPoint = 3;
  bool FAntiAlias = true;
  std::unique_ptr<TDrawArrow> FArrow;
  TPoint FDragPoint;
  bool FDragging = false;
  TCtrlDBBlockB* FTarget = nullptr;  // not owned
  TCtrlDBBlock* FLinked = nullptr;   // not owned

 private:
  void UpdateFormat();
};

class TCtrlDBBlockA : public TCtrlDBBlock {
 public:
  TCtrlDBBlockA();

  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  TRect GetBoundsRect() const override;
  bool ContainsPoint(int x, int y) const override;
};

class TCtrlDBBlockB : public TCtrlDBBlock {
 public:
  TCtrlDBBlockB();

  QString GetClassName() const override;
  void ReadProperty(const QString& key, const QString& value) override;
  void ReadChild(TStream* stream, const QString& className, const QString& name) override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  TRect GetBoundsRect() const override;
  bool ContainsPoint(int x, int y) const override;

  // Where arrows arrive, in page units.
  TPoint GetDstPoint() const;
  bool GetMultiple() const { return FMultiple; }
  void SetMultiple(bool value) { FMultiple = value; }
  int GetDstPointKind() const { return FDstPoint; }

 private:
  bool FMultiple = false;
  int32_t FDstPoint = 1;
  int32_t FDstPointX = 0;
  int32_t FDstPointY = 0;
};
