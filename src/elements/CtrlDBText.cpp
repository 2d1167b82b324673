/*
 * Wraps a paragraph, a hint area, a name holder and a table grid as page elements; most of the
 * work is in the rich text. That element gives its width to the paragraph, takes back the height,
 * and turns mouse positions into paragraph nodes. It holds raw pointers to the hot, last fired and
 * timer nodes, which must be dropped before the paragraph lays out again. Hovering goes from
 * MouseMove through the owner window's timer to HoverElapsed, clicks go through MouseDown and
 * MouseUp, and commands leave through FireNode, after which the element may be gone.
 */
#include "elements/CtrlDBText.h"

#include "common/SqlUtils.h"
#include "page/CtrlOwner.h"
#include "page/CtrlTable.h"
#include "page/Paragraph.h"
#include "platform/gdiplus/Gdiplus.h"

// ---- Rich text -------------------------------------------------------------------------------------------

TCtrlDBText::TCtrlDBText() : TCtrlDBLinkObj(4), FParagraph(std::make_unique<TParagraph>()) {
  SetWidth(320);
  SetHeight(240);
  FParagraph->SetAntiAlias(true);
}

TCtrlDBText::~TCtrlDBText() {
  // A hover delay still running would call back into a freed element.
  if (FTimerNode != nullptr && FOwnerWindow != nullptr) FOwnerWindow->StopControlTimer();
}

QString TCtrlDBText::GetClassName() const { return QStringLiteral("TCtrlDBText"); }

QString TCtrlDBText::GetText() const { return FParagraph->GetText(); }

void TCtrlDBText::SetText(const QString& text) {
  ForgetNodes();
  FParagraph->SetText(text);
  SetChanged(true);
}

bool TCtrlDBText::GetAntiAlias() const { return FParagraph->AntiAlias(); }
void TCtrlDBText::SetAntiAlias(bool on) { FParagraph->SetAntiAlias(on); }
TFontFormat* TCtrlDBText::GetFont() const { return FParagraph->Font(); }
int TCtrlDBText::GetMaxWidth() const { return FParagraph->TextWidth(); }

void TCtrlDBText::LoadElement(TIBSQL& query) {
  TCtrlDBLinkObj::LoadElement(query);
  SetText(SqlGetBlobText(query, QStringLiteral("contenido")));
}

// A clear bit 21 also switches off the anti-aliasing that the constructor turned on.
void TCtrlDBText::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBLinkObj::ApplyPlacementFlags(flags);
  FParagraph->SetAntiAlias((flags & (1u << 21)) != 0);
}

void TCtrlDBText::UpdateLayout(Gdiplus::Graphics* g) {
  TCtrlDBLinkObj::UpdateLayout(g);
  // Runs after the base so that the height of the wrapped text is the one that stands.
  Layout(g);
}

void TCtrlDBText::Layout(Gdiplus::Graphics* g) {
  ForgetNodes();
  FParagraph->SetWidth(FWidth);
  if (g != nullptr) FParagraph->Layout(g);
  else FParagraph->Measure();
  // Written directly: the text decides the height, and the element is not marked changed again.
  FHeight = FParagraph->Height();
}

void TCtrlDBText::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  if (g == nullptr) return;
  if (FParagraph->NeedsLayout()) ForgetNodes();  // Draw lays out again and frees the old nodes
  // NodeAt needs the origin of this paint to find the nodes where they were drawn.
  FPaintOriginX = originX;
  FPaintOriginY = originY;
  FParagraph->Draw(g, float(PaintLeft(originX)), float(PaintTop(originY)));
}

// After a paint with origin (100, 50), the point (130, 70) is looked up at (30, 20). The
// subtraction is done in 64 bits so that extreme coordinates cannot overflow.
TParaNode* TCtrlDBText::NodeAt(int x, int y) const {
  return FParagraph->NodeAt(float(int64_t(x) - FPaintOriginX), float(int64_t(y) - FPaintOriginY));
}

// The timer is stopped only if a node of this element is waiting on it. Call this before the
// paragraph replaces its lines, while the pointers still mean something.
void TCtrlDBText::ForgetNodes() {
  if (FTimerNode != nullptr && FOwnerWindow != nullptr) FOwnerWindow->StopControlTimer();
  FHotNode = nullptr;
  FLastFired = nullptr;
  FTimerNode = nullptr;
  FMissCount = 0;
}

// This hit test also changes state, which is why the two members it writes are mutable. Five
// misses in a row or spread out leave the fired node remembered and the sixth forgets it; the
// count restarts when a node fires.
bool TCtrlDBText::ContainsPoint(int x, int y) const {
  if (FOwnerWindow != nullptr && !IsEditMode()) {
    if (NodeAt(x, y) != nullptr) return true;
    // Misses count only while a fired node is remembered; after more than five it may fire again.
    if (FLastFired != nullptr && ++FMissCount > 5) FLastFired = nullptr;
  }
  return TCtrlDBLinkObj::ContainsPoint(x, y);
}

// A true result means that the element may already be freed, so callers must return without using
// a member.
bool TCtrlDBText::FireNode(int event, TParaNode* node) {
  if (node == nullptr || FOwnerWindow == nullptr) return false;
  if (node->MouseState(event)) {
    // With no hot node, the next MouseMove treats this node as newly entered and repaints.
    FHotNode = nullptr;
    return false;
  }
  std::unique_ptr<TActionBase> action = node->CreateAction(event);
  if (!action) return false;
  // The window may carry the command out by leaving the page, which frees this element: nothing of the
  // element is touched after the dispatch.
  FOwnerWindow->DispatchControlAction(action.release());
  return true;
}

// Entering another node cancels the pending delay and either starts a new one or fires at once.
// Staying on the same node does nothing, and a node that is still the last fired one becomes hot
// without firing again.
bool TCtrlDBText::MouseMove(int x, int y) {
  TParaNode* node = NodeAt(x, y);
  bool repaint = false;
  if (node != FHotNode) {
    if (FOwnerWindow != nullptr) FOwnerWindow->StopControlTimer();
    FTimerNode = nullptr;
    repaint = true;
  }
  if (node == nullptr) {
    FHotNode = nullptr;
    return TCtrlDBLinkObj::MouseMove(x, y) || repaint;
  }
  if (node != FHotNode && node != FLastFired) {
    const int delay = node->GetHoverDelay();
    if (delay > 0) {
      if (FOwnerWindow != nullptr) {
        FTimerNode = node;
        FOwnerWindow->StartControlTimer(unsigned(delay), &TCtrlDBText::HoverTimer, this);
      }
    } else {
      // A tip shown at once counts as fired, like a delayed one: it shows once per visit. The element
      // is ready before the dispatch, which may be the last thing it sees.
      TParaNode* lastFired = FLastFired;
      const int missCount = FMissCount;
      FHotNode = node;
      FLastFired = node;
      FMissCount = 0;
      if (FireNode(peHover, node)) return true;
      // Nothing was dispatched, so the node must not count as fired: the earlier memory and its
      // miss count come back.
      FLastFired = lastFired;
      FMissCount = missCount;
      SetCursor(LinkCursor());
    }
    repaint = true;
  }
  FHotNode = node;
  return repaint;
}

// The window's timer takes a plain function and a data pointer; MouseMove passes the element as
// that data.
void TCtrlDBText::HoverTimer(void* data) { static_cast<TCtrlDBText*>(data)->HoverElapsed(); }

// The delay fires once: the timer is stopped before anything else happens. If a press or a move
// has changed the hot node meanwhile, the event is dropped. FireNode comes last because it may
// free the element.
void TCtrlDBText::HoverElapsed() {
  TParaNode* node = FTimerNode;
  FTimerNode = nullptr;
  if (FOwnerWindow != nullptr) FOwnerWindow->StopControlTimer();
  if (node == nullptr || node != FHotNode) return;
  FMissCount = 0;
  FLastFired = node;
  FireNode(peHover, node);
}

bool TCtrlDBText::MouseDown(int x, int y) {
  TParaNode* node = NodeAt(x, y);
  FHotNode = node;
  if (node == nullptr) return TCtrlDBLinkObj::MouseDown(x, y);
  // The press only lets the node change its look; its command is sent on release.
  node->MouseState(pePress);
  SetCursor(LinkCursor());
  return true;
}

bool TCtrlDBText::MouseUp(int x, int y) {
  // The base result is kept in a local because FireNode may free the element before the return.
  const bool result = TCtrlDBLinkObj::MouseUp(x, y);
  FireNode(peRelease, NodeAt(x, y));
  return result;
}

// ---- Tooltip area ----------------------------------------------------------------------------------------

TCtrlDBTooltip::TCtrlDBTooltip() : TCtrlDBLinkObj(32) { SetWaitHint(100); }

QString TCtrlDBTooltip::GetClassName() const { return QStringLiteral("TCtrlDBTooltip"); }
void TCtrlDBTooltip::WriteProperties(TProjectStream* writer) { TCtrlDBLinkObj::WriteProperties(writer); }
void TCtrlDBTooltip::ReadProperty(const QString& key, const QString& value) {
  TCtrlDBLinkObj::ReadProperty(key, value);
}
bool TCtrlDBTooltip::ContainsPoint(int x, int y) const { return TCtrlObject::ContainsPoint(x, y); }

// ---- Reference -------------------------------------------------------------------------------------------

QString TCtrlDBReference::GetClassName() const { return QStringLiteral("TCtrlDBReference"); }

void TCtrlDBReference::ApplyPlacementFlags(uint32_t flags) {
  TCtrlDBField::ApplyPlacementFlags(flags);
  // Must follow the base call, which would otherwise have the last word on visibility.
  SetVisible(false);
}

// ---- Table -----------------------------------------------------------------------------------------------

TCtrlDBTable::TCtrlDBTable() : TCtrlDBField(23), FTable(std::make_unique<TCtrlTable>()) {}
// Defined here because the header only forward-declares TCtrlTable, and unique_ptr needs the full
// type to delete it.
TCtrlDBTable::~TCtrlDBTable() = default;

QString TCtrlDBTable::GetClassName() const { return QStringLiteral("TCtrlDBTable"); }

void TCtrlDBTable::LoadElement(TIBSQL& query) {
  FTable->LoadFromQuery(query);
  TCtrlDBField::LoadElement(query);
}

void TCtrlDBTable::UpdateLayout(Gdiplus::Graphics* g) {
  // The size is stored before the base call so that the base layout already works with the table's
  // dimensions.
  const TSize size = FTable->GetTableSize();
  FWidth = size.cx;
  FHeight = size.cy;
  TCtrlDBField::UpdateLayout(g);
}

void TCtrlDBTable::Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t /*layer*/) {
  FTable->Paint(g, PaintLeft(originX), PaintTop(originY));
}

bool TCtrlDBTable::Attach(TComponent* owner, TWinControl* host) { return TCtrlDBField::Attach(owner, host); }
void TCtrlDBTable::Detach() { TCtrlDBField::Detach(); }
