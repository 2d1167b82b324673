// The book tree view: a frame with a check-box tree of the book database, a root node, one node per book
// and, under each book, its sections (nested) and pages, numbered by the book index's rules. The printing
// and content-selection forms embed it, let the reader check books, sections or pages, and read the
// checked nodes back with their node data (type and code).
//
// The builder reads through the connection's two shared statements (the books on the second, the sections
// and pages of one book on the first). Connection errors are shown and the build goes on with what it can
// read; query errors pass to the caller of BuildTree after the cursor is restored.
//
// Ownership: each node owns its data object (freed by the tree's free-node event); the frame owns the tree.
#pragma once

#include "page/BookIndexTree.h"
#include "page/BookNodeData.h"
#include "platform/vcl/Controls.h"
#include "platform/vtrees/VirtualTrees.h"

#include <QString>

#include <functional>
#include <memory>

class TConnection;

// The builder's working record for one section or page of a book.
class TBookSectData : public TBookSectionData {
 public:
  QString GetClassName() const override;
};

using TTreeBuildEvent = std::function<void(TVirtualStringTree* tree)>;

class TBookIndexBuilder {
 public:
  TBookIndexBuilder();
  virtual ~TBookIndexBuilder();
  TBookIndexBuilder(const TBookIndexBuilder&) = delete;
  TBookIndexBuilder& operator=(const TBookIndexBuilder&) = delete;

  bool IncludePages = false;
  TConnection* Connection = nullptr;  // not owned
  TListObject WorkList;
};

class TVirtualIndexBuilder : public TBookIndexBuilder {
 public:
  // Clears the tree, adds the root and, with a connection, every book with its sections and pages.
  void Build(bool checkAll, const QString& rootCaption, bool expandRoot = true);
  PVirtualNode AddNode(PVirtualNode parent, TBasicNodeData* data, bool checkBox);
  void AddBooks(PVirtualNode root);
  void LoadSections(int bookCode);
  // Adds the items of the working list from the index whose parent is the code; returns the next index.
  int AddSections(PVirtualNode parent, int index, int parentCode);

  bool CheckRootAndBooks = false;
  bool CheckSections = false;
  bool CheckPages = false;
  TVirtualStringTree* Tree = nullptr;  // not owned
  TTreeBuildEvent OnBeforeBuild;
  TTreeBuildEvent OnAfterBuild;
};

class TFrameBookTreeView : public TWinControl {
 public:
  // 300 × 640, the tree filling it, with its four node pictures.
  explicit TFrameBookTreeView(TComponent* owner);
  ~TFrameBookTreeView() override;

  // With a connection: builds the tree (checking everything when asked and the root and book nodes have
  // check boxes; the root expanded unless asked not to), then selects the preselected node, which opens
  // the branches down to it. Without a connection nothing happens.
  void BuildTree(bool checkAll, bool expandRoot = true);
  // The first node in depth-first order with the type and code: made fully visible, selected and, when
  // asked, checked. Nothing when there is none.
  void SelectNode(int nodeType, int code, bool check);

  PVirtualNode GetFirstNode() const { return TreeView->GetFirst(); }
  PVirtualNode GetNextNode(PVirtualNode node) const { return TreeView->GetNext(node); }
  PVirtualNode GetFirstChecked() const { return TreeView->GetFirstChecked(); }
  PVirtualNode GetNextChecked(PVirtualNode node) const { return TreeView->GetNextChecked(node); }
  TBasicNodeData* GetNodeData(PVirtualNode node) const;

  // The tree's events.
  void TreeViewFreeNode(TVirtualStringTree* tree, PVirtualNode node);
  void TreeViewGetImageIndex(TVirtualStringTree* tree, PVirtualNode node, TVTImageKind kind, int column,
                             bool& ghosted, int& imageIndex);
  void GetTreeNodeText(TVirtualStringTree* tree, PVirtualNode node, int column, QString& text);

  TVirtualStringTree* TreeView;  // owned through the component tree

  TTreeBuildEvent OnBeforeBuild;
  TTreeBuildEvent OnAfterBuild;
  TConnection* Connection = nullptr;  // not owned
  QString RootCaption;
  bool IncludePages = false;
  bool CheckRootAndBooks = false;
  bool CheckSections = false;
  bool CheckPages = false;
  bool CheckPreselected = false;
  int PreselectedType = 0;
  int PreselectedCode = 0;

 protected:
  void CreateWnd() override;
  void Resize() override;
};

// The four node pictures (root, book, section, page; 16 × 16 ARGB), drawn in code.
void AddBookTreeImages(TVirtualStringTree* tree);
