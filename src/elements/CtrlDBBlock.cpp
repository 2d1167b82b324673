/*
 * Draws framed text blocks, lets the reader join them with arrows and scores the joins. Loading
 * stores a target's placement code or name; ResolveTarget, run by Attach, turns that into FTarget,
 * the right answer, while FLinked holds the block the arrow really goes to. The mouse methods
 * change FLinked through LinkTo, Paint draws the arrow from it, and Evaluate compares the two
 * pointers. Handles, arrow ends, bounds and hit tests share one geometry, EdgePoint and
 * HandleRect, so what is painted and what takes the mouse stay together.
 */
#include "elements/CtrlDBBlock.h"

#include "common/ListObject.h"
#include "common/TextFont.h"
#include "elements/CtrlDBLink.h"
#include "page/CtrlCommon.h"
#include "page/CtrlMarco.h"
#include "page/DrawArrow.h"
#include "platform/gdiplus/Gdiplus.h"

#include <algorithm>

using namespace Gdiplus;

namespace {

// Maps 1 to centre and 2 to far (right or bottom); any other stored number falls back to near.
StringAlignment AlignmentOf(int value) {
  return value == 1 ? StringAlignmentCenter : value == 2 ? StringAlignmentFar : StringAlignmentNear;
}

// Smallest rectangle covering both. An empty rectangle is not skipped: its corner still stretches
// the result.
TRect Union(const TRect& a, const TRect& b) {
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

// Unlike a half-open test, the right and bottom edges count as inside, so a handle from 178 to 194
// takes x = 194 too.
bool InsideIncluding(const TRect& r, int x, int y) { return x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom; }

}  // namespace

// ---- Common block ----------------------------------------------------------------------------------------

TCtrlDBBlock::TCtrlDBBlock(int elementType)
    : TCtrlDBTestObj(elementType),
      FFormat(std::make_unique<StringFormat>()),
      FPanel(std::make_unique<TCtrlMarco>()),
      FArrow(std::make_unique<TDrawArrow>()) {
  // The panel, not the base class, draws the frame, and PaintHandle reuses the same panel for the
  // handles.
  FPanel->SetPaintClient(true);
  SetWidth(180);
  SetHeight(64);
  SetLayerMask(clLayerBottom | clLayerMiddle | clLayerTop);
  // A new StringFormat aligns near, while the alignment fields start at 1 (centre). Without this
  // call a block whose properties hold no alignment key would draw its text at the top left.
  UpdateFormat();
}

// Defined here because the header only forward declares the types held by the unique_ptr members;
// they must be complete where they are destroyed.
TCtrlDBBlock::~TCtrlDBBlock() = default;

// Must follow every change of FHorzAlign or FVertAlign, since Paint uses only the format object
// and not the two numbers.
void TCtrlDBBlock::UpdateFormat() {
  FFormat->SetAlignment(AlignmentOf(FHorzAlign));
  FFormat->SetLineAlignment(AlignmentOf(FVertAlign));
}

void TCtrlDBBlock::WriteProperties(TProjectStream* writer) {
  TCtrlDBTestObj::WriteProperties(writer);
  writer->WriteString(u"Text", FText);
  writer->WriteInteger(u"HorzAlign", FHorzAlign);
  writer->WriteInteger(u"VertAlign", FVertAlign);
  writer->WriteBool(u"TextAntiAlias", FAntiAlias);
  // A resolved target gives its present name, so renaming it does not break the saved reference.
  // The stored name is kept when nothing was resolved.
  writer->WriteString(u"BlockName", FTarget != nullptr ? FTarget->Name() : FBlockName);
  writer->WriteInteger(u"OrgPoint", FOrgPoint);
  FArrow->WriteProperties(writer);
  FPanel->WriteFrameProperties(writer);
}

// Keys of this class are tried first, then the arrow, then the frame, then the base class. The
// first one to accept a key ends the search, so a key known to both arrow and frame goes to the
// arrow.
void TCtrlDBBlock::ReadProperty(const QString& key, const QString& value) {
  if (key == u"Text") FText = DecodeTextValue(value);
  else if (key == u"BlockName") FBlockName = DecodeTextValue(value);
  else if (key == u"HorzAlign") {
    FHorzAlign = ParseIntValue(value);
    UpdateFormat();
  } else if (key == u"VertAlign") {
    FVertAlign = ParseIntValue(value);
    UpdateFormat();
  } else if (key == u"OrgPoint") FOrgPoint = ParseIntValue(value);
  else if (key == u"BlockCode") FBlockCode = ParseIntValue(value);
  else if (key == u"TextAntiAlias") FAntiAlias = ParseBoolValue(value);
  else if (!FArrow->SetProperty(key, value) && !FPanel->ReadFrameProperty(key, value))
    TCtrlDBTestObj::ReadProperty(key, value);
}

void TCtrlDBBlock::ReadChild(TStream* stream, const QString& className, const QString& name) {
  if (FPanel->ReadImageChild(stream, className, name)) {
    // Kind 5 means a free point: no handle is painted and the arrow leaves from FOrgPointX and
    // FOrgPointY. This overrides an OrgPoint read before the image.
    if (FPanel->GetType() == 3) FOrgPoint = 5;
  } else {
    TCtrlDBTestObj::ReadChild(stream, className, name);
  }
}

// A side of 64 gives 32, held to 16; a side of 20 gives 10; a side of 6 gives 3, raised to 8.
int TCtrlDBBlock::HandleSize(int length) { return std::clamp(length / 2, 8, 16); }

// Edge kinds lie half a handle outside the block, at the middle of the side. A block of 180 by 64
// has handles of 16, so kind 1 gives (-8, 32) and kind 3 gives (188, 32).
TPoint TCtrlDBBlock::EdgePoint(int kind, int pointX, int pointY) const {
  switch (kind) {
    case 1: return TPoint{-(HandleSize(FHeight) / 2), FHeight / 2};
    case 2: return TPoint{FWidth / 2, -(HandleSize(FWidth) / 2)};
    case 3: return TPoint{ClampToInt(int64_t(FWidth) + HandleSize(FHeight) / 2), FHeight / 2};
    case 4: return TPoint{FWidth / 2, ClampToInt(int64_t(FHeight) + HandleSize(FWidth) / 2)};
    default: return TPoint{pointX, pointY};
  }
}

// The square sits outside the side but overlaps it by the border's thickness, so frame and handle
// join. With size 180 by 64, border 2 and kind 3, x runs from 178 to 194 and y from 24 to 40. An
// unknown kind gives a 16 unit square centred on the top left corner.
TRect TCtrlDBBlock::HandleRect(int kind) const {
  // The frame's border and the block's size are stored values: the handle is held within the pixel range.
  const int64_t border = FPanel->GetBorderSize();
  int a = 16;
  int64_t x = -8;
  int64_t y = -8;
  switch (kind) {
    case 1: a = HandleSize(FHeight); x = border - a; y = (int64_t(FHeight) - a) / 2; break;
    case 2: a = HandleSize(FWidth); x = (int64_t(FWidth) - a) / 2; y = border - a; break;
    case 3: a = HandleSize(FHeight); x = FWidth - border; y = (int64_t(FHeight) - a) / 2; break;
    case 4: a = HandleSize(FWidth); x = (int64_t(FWidth) - a) / 2; y = FHeight - border; break;
    default: break;
  }
  return Bounds(ClampToInt(x), ClampToInt(y), a, a);
}

// The sums are made in 64 bits and then clamped, because positions come from stored values and
// could overflow an int.
TRect TCtrlDBBlock::PlacedHandle(int kind) const {
  const TRect r = HandleRect(kind);
  return TRect{ClampToInt(int64_t(r.Left) + FLeft), ClampToInt(int64_t(r.Top) + FTop),
               ClampToInt(int64_t(r.Right) + FLeft), ClampToInt(int64_t(r.Bottom) + FTop)};
}

TPoint TCtrlDBBlock::GetOrgPoint() const {
  const TPoint p = EdgePoint(FOrgPoint, FOrgPointX, FOrgPointY);
  return TPoint{ClampToInt(int64_t(FLeft) + p.X), ClampToInt(int64_t(FTop) + p.Y)};
}

TRect TCtrlDBBlock::OwnRect() const { return TCtrlDBTestObj::GetBoundsRect(); }

// The shadow falls to the right and below, so only those two sides grow.
TRect TCtrlDBBlock::WithShadow(TRect rect) const {
  rect.Right = ClampToInt(int64_t(rect.Right) + FPanel->GetShadowSize());
  rect.Bottom = ClampToInt(int64_t(rect.Bottom) + FPanel->GetShadowSize());
  return rect;
}

// Takes page units to the paint origin and draws the block's own frame at handle size, so a handle
// has the same look and the same layers as its block.
void TCtrlDBBlock::PaintHandle(Graphics* g, int originX, int originY, int kind, uint16_t layer) {
  const TRect r = HandleRect(kind);
  FPanel->Paint(g, ClampToInt(int64_t(FLeft) + r.Left - originX), ClampToInt(int64_t(FTop) + r.Top - originY),
                ClampToInt(int64_t(r.Right) - r.Left), ClampToInt(int64_t(r.Bottom) - r.Top), layer);
}

void TCtrlDBBlock::ResolveTarget() {
  // Cleared first, so a target that has left the list is not kept from an earlier call.
  FTarget = nullptr;
  TListObject* list = List();
  if (list != nullptr && FBlockCode > 0) {
    // Both searches run from the end of the list, so among duplicates the last one wins.
    for (int i = list->Count() - 1; i >= 0; --i) {
      auto* element = dynamic_cast<TBookElement*>(list->GetItem(i));
      if (element == nullptr || element->GetPlacementCode() != FBlockCode) continue;
      if (auto* target = dynamic_cast<TCtrlDBBlockB*>(element)) {
        FTarget = target;
        FBlockName = target->Name();
      }
      // The first element with the code ends this search even when it is not a target block; the
      // name is then tried.
      break;
    }
  }
  if (list != nullptr && FTarget == nullptr && !FBlockName.isEmpty()) {
    for (int i = list->Count() - 1; i >= 0; --i) {
      auto* target = dynamic_cast<TCtrlDBBlockB*>(list->GetItem(i));
      if (target != nullptr && target->Name() == FBlockName) {
        FTarget = target;
        // Whichever key found the target, the other one is brought up to date with it.
        FBlockCode = target->GetPlacementCode();
        break;
      }
    }
  }
  // In these two modes the arrow shows the solution. A null FTarget removes the arrow; in other
  // modes the reader's link is left alone.
  if (FReadOnly || IsEditMode()) LinkTo(FTarget);
}

void TCtrlDBBlock::LinkTo(TCtrlDBBlock* block) {
  // A block cannot point to itself; the call leaves the present link as it is.
  if (block == this) return;
  auto* target = dynamic_cast<TCtrlDBBlockB*>(block);
  // A target without Multiple keeps one incoming arrow, so a new source takes the place of the old
  // one. The inner calls pass null, which skips this loop, so the recursion goes one level deep.
  // This block may be among those unlinked; it is linked again below.
  if (target != nullptr && !target->GetMultiple() && List() != nullptr) {
    for (int i = 0; i < List()->Count(); ++i) {
      auto* other = dynamic_cast<TCtrlDBBlock*>(List()->GetItem(i));
      if (other != nullptr && other->FLinked == block) other->LinkTo(nullptr);
    }
  }
  FLinked = block;
}

// The target is looked up here rather than while reading, since it may be an element read later.
// The frame's tools are updated before the arrow takes its style from the frame.
bool TCtrlDBBlock::Attach(TComponent* owner, TWinControl* host) {
  ResolveTarget();
  FPanel->UpdateTools();
  FArrow->AssignFrameStyle(FPanel.get());
  return TCtrlDBTestObj::Attach(owner, host);
}

void TCtrlDBBlock::UpdateLayout(Graphics*) {
  Image* picture = FPanel->GetPicture();
  // An unstretched picture dictates the size. Otherwise the block is kept at least two borders
  // wide and high, so the text box in Paint does not turn negative: with FBrdSize 5 a width of 6
  // becomes 10.
  if (picture != nullptr && !FPanel->GetStretch()) {
    SetWidth(static_cast<int>(picture->GetWidth()));
    SetHeight(static_cast<int>(picture->GetHeight()));
  } else {
    SetWidth(std::max(FWidth, ClampToInt(2 * int64_t(FBrdSize))));
    SetHeight(std::max(FHeight, ClampToInt(2 * int64_t(FBrdSize))));
  }
  SetChanged(false);
}

bool TCtrlDBBlock::IntersectsRect(const TRect& rect) const {
  if (TCtrlDBTestObj::IntersectsRect(rect)) return true;
  // This block draws the arrow that ends at the other one, so a change there concerns it too.
  return FLinked != nullptr && FLinked->IntersectsRect(rect);
}

void TCtrlDBBlock::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  FPanel->Paint(g, PaintLeft(originX), PaintTop(originY), FWidth, FHeight, layer);
  // Looked up at each paint, so the arrow shown follows targets that are renamed, added or removed
  // while editing.
  if (FReadOnly || IsEditMode()) ResolveTarget();
  const bool showArrow = FLinked != nullptr || FDragging;
  if ((layer & clLayerBottom) && showArrow) {
    // The end points are set only in the bottom pass and the top pass draws with the same ones, so
    // the bottom pass has to come first.
    const TPoint start = GetOrgPoint();
    auto* linked = dynamic_cast<TCtrlDBBlockB*>(FLinked);
    // A link goes before the drag point; the latter serves while the arrow follows the mouse.
    const TPoint end = linked != nullptr ? linked->GetDstPoint() : FDragPoint;
    FArrow->SetStartPoint(start.X, start.Y);
    FArrow->SetEndPoint(end.X, end.Y);
    FArrow->Draw(g, originX, originY, clLayerBottom);
  }
  if (layer & clLayerMiddle) {
    // The rendering hint belongs to the shared Graphics, so it is put back after the text.
    const TextRenderingHint hint = g->GetTextRenderingHint();
    if (FAntiAlias) g->SetTextRenderingHint(TextRenderingHintAntiAlias);
    const int64_t border = FBrdSize;
    const RectF box(float(FLeft + border - originX), float(FTop + border - originY), float(FWidth - 2 * border),
                    float(FHeight - 2 * border));
    g->DrawString(FText, -1, FFont->GetFont(), box, FFormat.get(), FFont->GetBrush());
    if (FAntiAlias) g->SetTextRenderingHint(hint);
  }
  if ((layer & clLayerTop) && showArrow) FArrow->Draw(g, originX, originY, clLayerTop);
}

bool TCtrlDBBlock::MouseDown(int x, int y) {
  if (FTarget == nullptr || FReadOnly) {
    // Only a link: the click action on release.
    if (FLlamaEle > 0 && ContainsPoint(x, y)) {
      SetCursor(LinkCursor());
      FPressed = true;
    }
    return false;
  }
  FDragging = true;
  // An existing link survives the press; the first move drops it.
  FDragPoint = TPoint{x, y};
  if (List() != nullptr) List()->MoveItem(this, -1);  // drawn on top while dragged
  return true;
}

bool TCtrlDBBlock::MouseMove(int x, int y) {
  if (FDragging) {
    LinkTo(nullptr);
    FDragPoint = TPoint{x, y};
    return true;
  }
  FHot = FLlamaEle > 0 && ContainsPoint(x, y);
  // The link cursor stays while the button is held, even when the mouse has left the block.
  SetCursor(FHot || FPressed ? LinkCursor() : ArrowCursor);
  return false;
}

bool TCtrlDBBlock::MouseUp(int x, int y) {
  bool result = false;
  if (FDragging) {
    // The dragged block is the topmost: a release on itself finds itself.
    auto* target = dynamic_cast<TCtrlDBBlockB*>(FindSiblingAt(x, y));
    // A release over anything but a target block gives null and clears the link. A target block
    // released on itself is ignored by LinkTo.
    LinkTo(target);
    result = true;
  } else if (FPressed) {
    if (ContainsPoint(x, y)) RunClickAction();
    result = TCtrlDBTestObj::MouseUp(x, y);
  }
  FDragging = false;
  FPressed = false;
  return result;
}

bool TCtrlDBBlock::Evaluate(double& maximum, double& obtained) {
  if (FTarget == nullptr) return TCtrlDBTestObj::Evaluate(maximum, obtained);
  if (FLinked != nullptr) {
    if (FLinked == FTarget) obtained += FSuccessVal;
    else obtained -= FFailedVal;
  }
  // The maximum grows even without a link. With SuccessVal 2 and FailedVal 1, a right link gives 2
  // of 2, a wrong one -1 of 2 and none 0 of 2.
  maximum += FSuccessVal;
  return true;
}

void TCtrlDBBlock::SetAnswer(const QString& text) {
  if (List() == nullptr) return;
  // A name that is not found, or is not a target block, leaves the present link in place.
  if (auto* target = dynamic_cast<TCtrlDBBlockB*>(List()->FindByName(text))) LinkTo(target);
}

void TCtrlDBBlock::ClearAnswer() { LinkTo(nullptr); }

// ---- Source block --------------------------------------------------------------------------------------

TCtrlDBBlockA::TCtrlDBBlockA() : TCtrlDBBlock(18) {}

QString TCtrlDBBlockA::GetClassName() const { return QStringLiteral("TCtrlDBBlockA"); }

void TCtrlDBBlockA::ReadProperty(const QString& key, const QString& value) {
  // In a source the HotPoint keys hold where the arrow leaves; in a target the same keys hold
  // where it arrives.
  if (key == u"HotPointX") FOrgPointX = ParseIntValue(value);
  else if (key == u"HotPointY") FOrgPointY = ParseIntValue(value);
  else TCtrlDBBlock::ReadProperty(key, value);
}

void TCtrlDBBlockA::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  // Painted before the block, so within a layer the block's frame covers the overlap.
  if (FOrgPoint != 5) PaintHandle(g, originX, originY, FOrgPoint, layer);
  TCtrlDBBlock::Paint(g, originX, originY, layer);
}

// With an own rectangle of (100, 50, 280, 114), border 2, shadow 4 and a right handle, the handle
// reaches 294 and the result is (100, 50, 298, 118).
TRect TCtrlDBBlockA::GetBoundsRect() const {
  TRect r = OwnRect();
  if (FOrgPoint != 5) r = Union(r, PlacedHandle(FOrgPoint));
  return WithShadow(r);
}

// The handle sticks out of the block, so it is tested too; a drag can start on it.
bool TCtrlDBBlockA::ContainsPoint(int x, int y) const {
  return TCtrlDBTestObj::ContainsPoint(x, y) || InsideIncluding(PlacedHandle(FOrgPoint), x, y);
}

// ---- Target block --------------------------------------------------------------------------------------

TCtrlDBBlockB::TCtrlDBBlockB() : TCtrlDBBlock(19) { FDstPoint = 1; }

QString TCtrlDBBlockB::GetClassName() const { return QStringLiteral("TCtrlDBBlockB"); }

void TCtrlDBBlockB::ReadProperty(const QString& key, const QString& value) {
  if (key == u"OrgPointX") FOrgPointX = ParseIntValue(value);
  else if (key == u"OrgPointY") FOrgPointY = ParseIntValue(value);
  else if (key == u"HotPointX") FDstPointX = ParseIntValue(value);
  else if (key == u"HotPointY") FDstPointY = ParseIntValue(value);
  else if (key == u"DstPoint") FDstPoint = ParseIntValue(value);
  else if (key == u"Multiple") FMultiple = ParseBoolValue(value);
  else TCtrlDBBlock::ReadProperty(key, value);
}

void TCtrlDBBlockB::ReadChild(TStream* stream, const QString& className, const QString& name) {
  TCtrlDBBlock::ReadChild(stream, className, name);
  // The base class has already freed the leaving point for such a frame; here the arriving point
  // is freed as well.
  if (FPanel->GetType() == 3) FDstPoint = 5;
}

TPoint TCtrlDBBlockB::GetDstPoint() const {
  const TPoint p = EdgePoint(FDstPoint, FDstPointX, FDstPointY);
  return TPoint{ClampToInt(int64_t(FLeft) + p.X), ClampToInt(int64_t(FTop) + p.Y)};
}

void TCtrlDBBlockB::Paint(Graphics* g, int originX, int originY, uint16_t layer) {
  if (FDstPoint != 5) PaintHandle(g, originX, originY, FDstPoint, layer);
  // The leaving handle shows only when this target is also a source.
  if (FTarget != nullptr && FOrgPoint != 5) PaintHandle(g, originX, originY, FOrgPoint, layer);
  TCtrlDBBlock::Paint(g, originX, originY, layer);
}

TRect TCtrlDBBlockB::GetBoundsRect() const {
  TRect r = OwnRect();
  if (FDstPoint != 5) r = Union(r, PlacedHandle(FDstPoint));
  // The name decides here, not the pointer, so the leaving handle has its room even before
  // ResolveTarget has run.
  if (!FBlockName.isEmpty() && FOrgPoint != 5) r = Union(r, PlacedHandle(FOrgPoint));
  return WithShadow(r);
}

bool TCtrlDBBlockB::ContainsPoint(int x, int y) const {
  return TCtrlDBTestObj::ContainsPoint(x, y) || InsideIncluding(PlacedHandle(FDstPoint), x, y) ||
         (FTarget != nullptr && InsideIncluding(PlacedHandle(FOrgPoint), x, y));
}
