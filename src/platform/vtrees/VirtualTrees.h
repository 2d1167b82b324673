// A check-box tree of strings, standing in for the class library's virtual string tree with only what the
// program's book tree uses: nodes that carry one data pointer (freed by the free-node event), tri-state
// check boxes whose state propagates down to the subtree and up as a mixed state, expanded, fully visible
// and selected states, depth-first and checked-only walks, and the get-text and get-image-index events that
// supply what a node shows, single or multiple selection, the checked, focus-changed and mouse-up
// events, and a pop-up menu. It is a windowed control; the nodes live as long as the control, whether its
// native window exists or not.
//
// Nodes are handles owned by the tree; a node stays valid until Clear or the tree's destruction. The
// invisible root (RootNode) is the parent of the top-level nodes; it is never walked or shown.
#pragma once

#include "platform/vcl/Controls.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TPopupMenu;
struct TVirtualNode;
using PVirtualNode = TVirtualNode*;

enum class TCheckType { ctNone, ctTriStateCheckBox };
enum class TCheckState { csUncheckedNormal, csCheckedNormal, csMixedNormal };
enum class TVTImageKind { ikNormal, ikSelected, ikState, ikOverlay };

class TVirtualStringTree : public TWinControl {
 public:
  explicit TVirtualStringTree(TComponent* owner);
  // Frees every node (the free-node event runs for each).
  ~TVirtualStringTree() override;

  // The size of each node's data; the tree keeps one pointer per node whatever the size.
  void SetNodeDataSize(int size) { FNodeDataSize = size; }
  int NodeDataSize() const { return FNodeDataSize; }

  // Runs the free-node event for every node, children before parents, then removes them all.
  void Clear();
  PVirtualNode RootNode();
  // A new last child of the parent (null: of the root), without a check box and collapsed.
  PVirtualNode AddChild(PVirtualNode parent);
  void* GetNodeData(PVirtualNode node) const;
  void SetNodeData(PVirtualNode node, void* data);

  void SetCheckType(PVirtualNode node, TCheckType type);
  TCheckType CheckType(PVirtualNode node) const;
  // A node with children that have check boxes reads mixed when they differ. Setting checked or unchecked
  // sets every check box of the subtree.
  TCheckState CheckState(PVirtualNode node) const;
  void SetCheckState(PVirtualNode node, TCheckState state);

  bool Expanded(PVirtualNode node) const;
  void SetExpanded(PVirtualNode node, bool expanded);
  // Fully visible: every ancestor is expanded. Setting it expands them.
  bool FullyVisible(PVirtualNode node) const;
  void SetFullyVisible(PVirtualNode node, bool visible);
  bool Selected(PVirtualNode node) const;
  // Selecting a node makes it the focused one and, unless the tree selects several, the only selected one.
  void SetSelected(PVirtualNode node, bool selected);
  // Several nodes may be selected at once (with Ctrl and Shift, or SetSelected).
  void SetMultiSelect(bool multi);
  bool MultiSelect() const;
  // The selected nodes in depth-first order.
  std::vector<PVirtualNode> SelectedNodes() const;
  // The node with the focus (the current one), or null.
  PVirtualNode FocusedNode() const;
  void SetFocusedNode(PVirtualNode node);

  PVirtualNode GetParent(PVirtualNode node) const;  // null for a top-level node
  bool HasChildren(PVirtualNode node) const;
  int ChildCount(PVirtualNode node) const;
  PVirtualNode GetFirstChild(PVirtualNode node) const;  // null: of the root
  PVirtualNode GetNextSibling(PVirtualNode node) const;
  // Depth-first walks over every node, and over the checked ones only.
  PVirtualNode GetFirst() const;
  PVirtualNode GetNext(PVirtualNode node) const;
  PVirtualNode GetFirstChecked() const;
  PVirtualNode GetNextChecked(PVirtualNode node) const;
  int TotalCount() const;

  // The node's text and picture as the events give them.
  QString GetText(PVirtualNode node) const;
  int GetImageIndex(PVirtualNode node, TVTImageKind kind) const;

  // The node pictures, by index: width × height 32-bit ARGB pixels, rows from the top. Returns the index.
  int AddImage(int width, int height, const uint32_t* argb);
  int ImageCount() const;

  std::function<void(TVirtualStringTree* tree, PVirtualNode node, int column, QString& text)> OnGetText;
  std::function<void(TVirtualStringTree* tree, PVirtualNode node, TVTImageKind kind, int column, bool& ghosted,
                     int& imageIndex)>
      OnGetImageIndex;
  std::function<void(TVirtualStringTree* tree, PVirtualNode node)> OnFreeNode;
  // A node's check state changed (by the reader or by the program; a check propagating through a subtree
  // reports each node it changes).
  std::function<void(TVirtualStringTree* tree, PVirtualNode node)> OnChecked;
  // The focused node changed (null: none).
  std::function<void(TVirtualStringTree* tree, PVirtualNode node)> OnFocusChanged;
  // A mouse button was released over the tree's nodes.
  std::function<void(TVirtualStringTree* tree)> OnNodeMouseUp;
  // Opened by a right click or the context-menu key, at the pointer (not owned; null: none).
  TPopupMenu* PopupMenu = nullptr;

  void WndProc(TMessage& message) override;

 protected:
  void CreateWnd() override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  int FNodeDataSize = 0;
};
