// Four small elements that each wrap something else:
//   TCtrlDBText (type 4): rich text in the paragraph markup, stored as UTF-16 text in the content column.
//     The element routes the mouse to the paragraph's active nodes (links, tips, dictionary words,
//     buttons) and dispatches their command records at its owner window at once.
//   TCtrlDBTooltip (type 32): an invisible area that answers hit tests so that its hint shows quickly.
//   TCtrlDBReference (type 24): an invisible, always hidden element that keeps a name, a placement and a
//     hint on the page.
//   TCtrlDBTable (type 23): a table grid read from the content column's property block.
#pragma once

#include "elements/CtrlDBLink.h"

#include <memory>

class TCtrlTable;
class TFontFormat;
class TParagraph;
class TParaNode;

class TCtrlDBText : public TCtrlDBLinkObj {
 public:
  TCtrlDBText();
  ~TCtrlDBText() override;

  QString GetClassName() const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // A paragraph node under the point takes the mouse, whatever the element's own targets.
  bool ContainsPoint(int x, int y) const override;
  bool MouseMove(int x, int y) override;
  bool MouseDown(int x, int y) override;
  bool MouseUp(int x, int y) override;
  // The element row, then the content column as UTF-16 text.
  void LoadElement(TIBSQL& query) override;
  // Bit 21 switches anti-aliasing on.
  void ApplyPlacementFlags(uint32_t flags) override;

  // Wraps the text at Width and takes its height; without a graphics it measures at the screen's
  // resolution.
  void Layout(Gdiplus::Graphics* g);

  QString GetText() const;
  void SetText(const QString& text);
  bool GetAntiAlias() const;
  void SetAntiAlias(bool on);
  TFontFormat* GetFont() const;
  TParagraph* GetParagraph() const { return FParagraph.get(); }
  int GetMaxWidth() const;

  TParaNode* HotNode() const { return FHotNode; }
  TParaNode* LastFiredNode() const { return FLastFired; }

 private:
  // Sends a node event (1 press, 2 release, 3 hover): a node that changes its look consumes it; otherwise
  // its command record, if any, is dispatched. True when a record was dispatched.
  bool FireNode(int event, TParaNode* node);
  // The hover delay of the node under the pointer ran out.
  void HoverElapsed();
  static void HoverTimer(void* data);
  // The node under a point of the element's container (the paragraph keeps the positions it was drawn at,
  // which lie the last paint's origin away).
  TParaNode* NodeAt(int x, int y) const;
  // Node pointers die with the paragraph's lines: forgets them before a new layout.
  void ForgetNodes();

  std::unique_ptr<TParagraph> FParagraph;
  TParaNode* FHotNode = nullptr;
  mutable TParaNode* FLastFired = nullptr;
  TParaNode* FTimerNode = nullptr;
  mutable int FMissCount = 0;
  int FPaintOriginX = 0;
  int FPaintOriginY = 0;
};

class TCtrlDBTooltip : public TCtrlDBLinkObj {
 public:
  TCtrlDBTooltip();

  QString GetClassName() const override;
  void WriteProperties(TProjectStream* writer) override;
  void ReadProperty(const QString& key, const QString& value) override;
  // The plain rectangle test: the area reacts even without a click target.
  bool ContainsPoint(int x, int y) const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override {}
  void PaintOffscreen(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override {}
};

class TCtrlDBReference : public TCtrlDBField {
 public:
  TCtrlDBReference() : TCtrlDBField(24) {}

  QString GetClassName() const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override {}
  // The base flags, then hidden whatever the visible bit said.
  void ApplyPlacementFlags(uint32_t flags) override;
};

class TCtrlDBTable : public TCtrlDBField {
 public:
  TCtrlDBTable();
  ~TCtrlDBTable() override;

  QString GetClassName() const override;
  void Paint(Gdiplus::Graphics* g, int originX, int originY, uint16_t layer) override;
  bool Attach(TComponent* owner, TWinControl* host) override;
  void Detach() override;
  // The element takes the table's size, whatever the placement said.
  void UpdateLayout(Gdiplus::Graphics* g) override;
  // The table from the content column's property block, then the element row.
  void LoadElement(TIBSQL& query) override;

  TCtrlTable* GetTable() const { return FTable.get(); }

 private:
  std::unique_ptr<TCtrlTable> FTable;
};
