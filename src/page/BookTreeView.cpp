/*
 * Fills a check-box tree with books, sections and pages from the database and answers the tree's
 * events for text, pictures and freeing. BuildTree copies the frame's settings into a short-lived
 * builder, which reads one book at a time into a flat working list, has it arranged, turns it into
 * nested nodes and then numbers them. Each node stores a single pointer to its data object, and
 * the frame's handlers read or delete the data through it. The handlers must therefore be in place
 * before the first build and stay until the tree has been cleared.
 */
#include "page/BookTreeView.h"

#include "common/ConnectionIBX.h"
#include "common/SqlUtils.h"
#include "page/CtrlCommon.h"
#include "page/BookBlock.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBSQL.h"
#include "platform/vcl/Forms.h"

#include <vector>

using namespace Gdiplus;

// ---- Node data ---------------------------------------------------------------------------------------

QString TBaseBookNode::GetCaption() const {
  // A section numbered "2.1" with the caption "Roots" reads "2.1 Roots"; an unnumbered one shows
  // the bare caption without a leading blank.
  return NumberText.isEmpty() ? Caption : NumberText + u' ' + Caption;
}

// Numbers the nodes below this one, depth first, with this node's own number as the prefix. The
// child nodes must already be in the tree, so it runs after AddSections.
void TBaseBookNode::NumberChildren(TVirtualStringTree* tree, TVirtualNode* node) {
  // Kind and counter live outside the loop so that numbering can run on from one sibling to the
  // next; each parent starts afresh with decimal and 0.
  int kind = nkDecimal;
  int counter = 0;
  for (PVirtualNode child = tree->GetFirstChild(node); child != nullptr; child = tree->GetNextSibling(child)) {
    auto* data = dynamic_cast<TBaseBookNode*>(static_cast<TBasicNodeData*>(tree->GetNodeData(child)));
    // A node with another kind of data is passed over together with its whole branch, and the
    // counter does not move.
    if (data == nullptr) continue;
    // The child's text has to be set before the recursion, which uses it as the prefix. A child
    // left without a number gives its own children an empty prefix.
    data->NumberText =
        NextNumber(data->Numbering, kind, counter) ? FormatSectionNumber(kind, counter, NumberText) : QString();
    data->NumberChildren(tree, child);
  }
}

// ---- Builders ----------------------------------------------------------------------------------------

QString TBookSectData::GetClassName() const { return QStringLiteral("TBookSectData"); }

TBookIndexBuilder::TBookIndexBuilder() : WorkList(32) {}

TBookIndexBuilder::~TBookIndexBuilder() = default;

// The node takes over the data object, which TreeViewFreeNode later deletes, so callers pass a
// fresh one for each node.
PVirtualNode TVirtualIndexBuilder::AddNode(PVirtualNode parent, TBasicNodeData* data, bool checkBox) {
  PVirtualNode node = Tree->AddChild(parent);
  Tree->SetNodeData(node, data);
  if (checkBox) Tree->SetCheckType(node, TCheckType::ctTriStateCheckBox);
  return node;
}

void TVirtualIndexBuilder::Build(bool checkAll, const QString& rootCaption, bool expandRoot) {
  TScreenCursorScope busy(crHourGlass);
  // Frees the last book's records on every way out, including a query error that passes through to
  // the caller.
  struct ClearWork {
    TListObject& list;
    ~ClearWork() { list.Clear(true); }
  } clear{WorkList};
  // The tree's node data is just one pointer; the size has to be set before any node is added.
  Tree->SetNodeDataSize(static_cast<int>(sizeof(void*)));
  // Clearing raises the free-node event for the old nodes, which deletes their data objects.
  Tree->Clear();
  // The result is ignored here: the root is added even when connecting fails, and the second call
  // below decides whether books are read.
  if (Connection != nullptr) Connection->Connect(true);
  if (OnBeforeBuild) OnBeforeBuild(Tree);
  PVirtualNode root = AddNode(nullptr, new TBasicNodeData(rootCaption, 0, ntRoot), CheckRootAndBooks);
  if (Connection != nullptr && Connection->Connect(true)) {
    AddBooks(root);
    // Only the root is checked, and the state spreads from it to the nodes below, so this has to
    // wait until the books are in.
    if (CheckRootAndBooks && checkAll) Tree->SetCheckState(root, TCheckState::csCheckedNormal);
  }
  if (OnAfterBuild) OnAfterBuild(Tree);
  // Expanding comes last because the root needs its children first; it also overrides whatever
  // OnAfterBuild did to the root's expansion.
  Tree->SetExpanded(root, expandRoot);
}

// The book query stays open for the whole loop while LoadSections runs its own queries, which is
// why the two use different statements of the connection.
void TVirtualIndexBuilder::AddBooks(PVirtualNode root) {
  TIBSQL& sql = *Connection->GetQuery2();
  TSqlCloseGuard close(sql);
  SqlOpenStatement(sql, QStringLiteral("SELECT codigo, nombre, estilo, opciones FROM libro ORDER BY orden"));
  while (!sql.Eof()) {
    const int code = SqlGetInt(sql, QStringLiteral("codigo"));
    auto* data = new TBookNode(SqlGetOptionText(sql, QStringLiteral("nombre")), code);
    PVirtualNode node = AddNode(root, data, CheckRootAndBooks);
    // The order matters: LoadSections refills the working list for this book, AddSections turns it
    // into nodes from index 0 and parent code 0 (the top level), and numbering needs the finished
    // branch.
    LoadSections(code);
    AddSections(node, 0, 0);
    data->NumberChildren(Tree, node);
    sql.Next();
  }
}

// Replaces the working list with the sections of one book and, when asked, its pages, then puts
// them in tree order for AddSections.
void TVirtualIndexBuilder::LoadSections(int bookCode) {
  WorkList.Clear(true);
  TIBSQL& sql = *Connection->GetQuery();
  {
    // The guard has a block of its own so that the statement is closed before the page query opens
    // it again.
    TSqlCloseGuard close(sql);
    SqlOpenByInt(sql,
                 QStringLiteral("SELECT codigo, nombre, estilo, seccion, orden, numerar, opciones FROM seccion "
                                "WHERE libro= :libro ORDER BY seccion, orden"),
                 QStringLiteral("libro"), bookCode);
    while (!sql.Eof()) {
      auto item = std::make_unique<TBookSectData>();
      item->Caption = SqlGetOptionText(sql, QStringLiteral("nombre"));
      item->Code = SqlGetInt(sql, QStringLiteral("codigo"));
      item->Order = SqlGetInt(sql, QStringLiteral("orden"));
      item->Parent = SqlGetInt(sql, QStringLiteral("seccion"));
      item->Numbering = static_cast<uint32_t>(SqlGetInt(sql, QStringLiteral("numerar")));
      item->Style = SqlGetInt(sql, QStringLiteral("estilo"));
      // A full list grows by 64 places before the add: one full at 96 goes to 160.
      if (WorkList.Count() == WorkList.Capacity()) WorkList.SetCapacity(WorkList.Capacity() + 64);
      WorkList.Add(std::move(item));
      sql.Next();
    }
  }
  // A page takes its caption from its block, and the inner join leaves out pages whose block row
  // does not exist. The rows come in no set order, so their place rests on the Order and Parent
  // stored here.
  if (IncludePages) {
    TSqlCloseGuard close(sql);
    SqlOpenByInt(sql,
                 QStringLiteral("SELECT P.codigo, P.bloque, P.seccion, P.orden, B.nombre FROM seccion S INNER JOIN "
                                "pagina P ON S.codigo= P.seccion INNER JOIN bloque B ON P.bloque= B.codigo WHERE "
                                "S.libro= :libro"),
                 QStringLiteral("libro"), bookCode);
    while (!sql.Eof()) {
      auto item = std::make_unique<TBookSectData>();
      item->Code = SqlGetInt(sql, QStringLiteral("codigo"));
      item->PageBlock = SqlGetInt(sql, QStringLiteral("bloque"));
      item->Caption = SqlGetString(sql, QStringLiteral("nombre"));
      item->Order = SqlGetInt(sql, QStringLiteral("orden"));
      item->Parent = SqlGetInt(sql, QStringLiteral("seccion"));
      if (WorkList.Count() == WorkList.Capacity()) WorkList.SetCapacity(WorkList.Capacity() + 64);
      WorkList.Add(std::move(item));
      sql.Next();
    }
  }
  // Sections and pages were appended as two separate runs; AddSections needs each section followed
  // directly by its own contents.
  ArrangeSectionTree(WorkList);
}

// Walks the arranged list once, each call taking the run of items that share its parent code. With
// sections 5 (parent 0), 7 (parent 5) and 9 (parent 0), the outer call adds 5 and recurses from
// index 1; that call adds 7, meets 9, whose parent is not 5, and returns 2, where the outer call
// goes on with 9.
int TVirtualIndexBuilder::AddSections(PVirtualNode parent, int index, int parentCode) {
  while (index < WorkList.Count()) {
    auto* item = static_cast<TBookSectionData*>(WorkList.GetItem(index));
    if (item->Parent != parentCode) break;
    ++index;
    // Pages are leaves, so only sections recurse.
    if (item->IsPage()) {
      AddNode(parent, new TPageNode(item->Caption, item->Code, item->PageBlock), CheckPages);
    } else {
      PVirtualNode node =
          AddNode(parent, new TSectNode(item->Caption, item->Code, item->Numbering, item->Style), CheckSections);
      // The nested call has already used up the section's contents; going on from the old index
      // would meet them again under the wrong parent.
      index = AddSections(node, index, item->Code);
    }
  }
  return index;
}

// ---- Pictures ----------------------------------------------------------------------------------------

namespace {

// Draws one 16 × 16 picture on a transparent ground and adds it to the tree's images as ARGB
// values.
void AddPicture(TVirtualStringTree* tree, const std::function<void(Graphics&)>& draw) {
  Bitmap bmp(16, 16, PixelFormat32bppARGB);
  {
    // The graphics object must be gone before the pixels are read, so that its drawing is complete
    // and the bitmap is free.
    Graphics g(&bmp);
    g.Clear(Color(0, 0, 0, 0));
    draw(g);
  }
  std::vector<uint32_t> pixels(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      Color c;
      bmp.GetPixel(x, y, &c);
      // Pixels are stored row by row: the one at x 3, y 2 goes to index 35.
      pixels[static_cast<size_t>(y * 16 + x)] = c.GetValue();
    }
  tree->AddImage(16, 16, pixels.data());
}

}  // namespace

// TreeViewGetImageIndex uses the node type as the picture index, so the order of these calls must
// match the numbering of the node types.
void AddBookTreeImages(TVirtualStringTree* tree) {
  Pen edge(Color(0xFF404040), 1);
  // Root: a shelf of three books.
  AddPicture(tree, [&](Graphics& g) {
    const ARGB colours[] = {0xFFB03030, 0xFF3060B0, 0xFF30A050};
    // Each book is one pixel shorter and starts one pixel lower, so all three end at y 14, just
    // above the shelf line: the third starts at 5 and is 9 high.
    for (int i = 0; i < 3; ++i) {
      SolidBrush b{Color(colours[i])};
      g.FillRectangle(&b, 2 + i * 4, 3 + i, 4, 11 - i);
      g.DrawRectangle(&edge, 2 + i * 4, 3 + i, 4, 11 - i);
    }
    g.DrawLine(&edge, 1, 15, 14, 15);
  });
  // Book: a closed book with a light spine.
  AddPicture(tree, [&](Graphics& g) {
    SolidBrush cover{Color(0xFF2F5FA8)};
    SolidBrush spine{Color(0xFFD8E0F0)};
    g.FillRectangle(&cover, 3, 1, 10, 14);
    g.FillRectangle(&spine, 3, 1, 2, 14);
    g.DrawRectangle(&edge, 3, 1, 10, 14);
  });
  // Section: a folder.
  AddPicture(tree, [&](Graphics& g) {
    SolidBrush back{Color(0xFFE0B040)};
    SolidBrush front{Color(0xFFF4D070)};
    g.FillRectangle(&back, 1, 3, 6, 3);
    g.FillRectangle(&front, 1, 5, 14, 9);
    g.DrawRectangle(&edge, 1, 5, 14, 9);
  });
  // Page: a sheet with lines of text.
  AddPicture(tree, [&](Graphics& g) {
    SolidBrush sheet{Color(0xFFFFFFFF)};
    Pen line(Color(0xFF8090A0), 1);
    g.FillRectangle(&sheet, 3, 1, 10, 14);
    g.DrawRectangle(&edge, 3, 1, 10, 14);
    for (int y = 4; y <= 12; y += 2) g.DrawLine(&line, 5, y, 11, y);
  });
}

// ---- Frame -------------------------------------------------------------------------------------------

TFrameBookTreeView::TFrameBookTreeView(TComponent* owner)
    : TWinControl(owner), TreeView(new TVirtualStringTree(this)) {
  TreeView->SetParent(this);
  TreeView->OnFreeNode = [this](TVirtualStringTree* tree, PVirtualNode node) { TreeViewFreeNode(tree, node); };
  TreeView->OnGetText = [this](TVirtualStringTree* tree, PVirtualNode node, int column, QString& text) {
    GetTreeNodeText(tree, node, column, text);
  };
  TreeView->OnGetImageIndex = [this](TVirtualStringTree* tree, PVirtualNode node, TVTImageKind kind, int column,
                                     bool& ghosted, int& index) {
    TreeViewGetImageIndex(tree, node, kind, column, ghosted, index);
  };
  AddBookTreeImages(TreeView);
  RootCaption = GetLanguageText(QStringLiteral("CtrlContent"));
  SetBounds(0, 0, 300, 640);
  TreeView->SetBounds(0, 0, 300, 640);
}

TFrameBookTreeView::~TFrameBookTreeView() {
  // The nodes go while the frame can still free their data; the tree itself goes with the components.
  TreeView->Clear();
  // The handlers capture this frame, and the tree outlives this destructor body, so they are taken
  // off before the frame is gone.
  TreeView->OnFreeNode = nullptr;
  TreeView->OnGetText = nullptr;
  TreeView->OnGetImageIndex = nullptr;
}

void TFrameBookTreeView::BuildTree(bool checkAll, bool expandRoot) {
  if (Connection == nullptr) return;
  {
    TVirtualIndexBuilder builder;
    builder.Connection = Connection;
    builder.Tree = TreeView;
    builder.IncludePages = IncludePages;
    builder.CheckRootAndBooks = CheckRootAndBooks;
    builder.CheckSections = CheckSections;
    builder.CheckPages = CheckPages;
    builder.OnBeforeBuild = OnBeforeBuild;
    builder.OnAfterBuild = OnAfterBuild;
    builder.Build(checkAll, RootCaption, expandRoot);
  }
  // Type 0 or a code of 0 or less means that nothing is preselected. The selection needs the
  // finished nodes, so it follows the build.
  if (PreselectedType != 0 && PreselectedCode > 0) SelectNode(PreselectedType, PreselectedCode, CheckPreselected);
}

void TFrameBookTreeView::SelectNode(int nodeType, int code, bool check) {
  for (PVirtualNode node = TreeView->GetFirst(); node != nullptr; node = TreeView->GetNext(node)) {
    TBasicNodeData* data = GetNodeData(node);
    // Both type and code must match, because books, sections and pages come from separate tables
    // and may share a code.
    if (data == nullptr || data->NodeType != nodeType || data->Code != code) continue;
    TreeView->SetFullyVisible(node, true);
    TreeView->SetSelected(node, true);
    if (check) TreeView->SetCheckState(node, TCheckState::csCheckedNormal);
    return;
  }
}

// Accepts null, so the result of a node search can be passed straight in.
TBasicNodeData* TFrameBookTreeView::GetNodeData(PVirtualNode node) const {
  return node != nullptr ? static_cast<TBasicNodeData*>(TreeView->GetNodeData(node)) : nullptr;
}

void TFrameBookTreeView::TreeViewFreeNode(TVirtualStringTree* tree, PVirtualNode node) {
  delete static_cast<TBasicNodeData*>(tree->GetNodeData(node));
  // The handlers below treat a null pointer as a node without data, so the slot must not keep the
  // deleted address.
  tree->SetNodeData(node, nullptr);
}

void TFrameBookTreeView::TreeViewGetImageIndex(TVirtualStringTree* tree, PVirtualNode node, TVTImageKind kind, int,
                                               bool&, int& imageIndex) {
  // No state picture is shown; kinds other than normal and selected leave the index as the tree
  // set it.
  if (kind == TVTImageKind::ikState) {
    imageIndex = -1;
    return;
  }
  if (kind != TVTImageKind::ikNormal && kind != TVTImageKind::ikSelected) return;
  auto* data = static_cast<TBasicNodeData*>(tree->GetNodeData(node));
  imageIndex = data != nullptr ? data->NodeType : -1;
}

void TFrameBookTreeView::GetTreeNodeText(TVirtualStringTree* tree, PVirtualNode node, int, QString& text) {
  auto* data = static_cast<TBasicNodeData*>(tree->GetNodeData(node));
  text = data != nullptr ? data->GetCaption() : QString();
}

void TFrameBookTreeView::CreateWnd() {
  TWinControl::CreateWnd();
  // Asking for the handle creates the tree's window together with the frame's.
  TreeView->Handle();
}

void TFrameBookTreeView::Resize() {
  // The tree is fitted first, so that a resize handler run by the base class finds it at its new
  // size.
  TreeView->SetBounds(0, 0, Width(), Height());
  TWinControl::Resize();
}
