/*
 * Implements a tree control on a QTreeWidget. A node handle is the address of its tree item, and
 * the item asks the control's events for text and picture whenever the view wants them. The view
 * exists from construction on: CreateWnd hands it to the native window, and Detach moves the nodes
 * to a fresh view when that window goes, so handles outlive the window. The Hosted flag says who
 * must delete the view. Searches and counts walk the tree with GetFirst and GetNext, and check
 * changes reach OnChecked through the item's setData.
 */
#include "platform/vtrees/VirtualTrees.h"

#include "platform/vcl/Menus.h"
#include "platform/win32/WindowQt.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <vector>

namespace {

// A node: its text, picture and check state come from the tree's events and its own stored state.
class NodeItem : public QTreeWidgetItem {
 public:
  explicit NodeItem(TVirtualStringTree* tree) : QTreeWidgetItem(UserType), Tree(tree) {}

  QVariant data(int column, int role) const override {
    // Nothing is cached here, so a changed answer from OnGetText shows at the next repaint without
    // any call to set the text.
    if (column == 0 && role == Qt::DisplayRole) return Tree->GetText(Node());
    if (column == 0 && role == Qt::DecorationRole) return Icon();
    if (role == Qt::CheckStateRole && HasCheckBox) {
      // A node whose children carry no check boxes keeps its own state.
      const QVariant value = QTreeWidgetItem::data(column, role);
      return value.isValid() ? value : QVariant(static_cast<int>(OwnState));
    }
    return QTreeWidgetItem::data(column, role);
  }
  void setData(int column, int role, const QVariant& value) override {
    const bool checking = role == Qt::CheckStateRole && value.isValid() && HasCheckBox;
    // The state is compared as data() reports it, before and after. For a node with checkable
    // children that is the state computed from them, so storing a value that leaves the computed
    // state as it was calls no handler.
    const int before = checking ? data(column, role).toInt() : 0;
    if (role == Qt::CheckStateRole && value.isValid()) OwnState = static_cast<Qt::CheckState>(value.toInt());
    // Qt passes a checked or unchecked value on to the checkable children of an auto-tristate item
    // inside this call, so their OnChecked calls come before the parent's.
    QTreeWidgetItem::setData(column, role, value);
    if (checking && before != data(column, role).toInt() && Tree->OnChecked) Tree->OnChecked(Tree, Node());
  }

  // ItemOf reads this address back as a QTreeWidgetItem, which holds only while that class is the
  // first base of NodeItem.
  PVirtualNode Node() const { return reinterpret_cast<PVirtualNode>(const_cast<NodeItem*>(this)); }
  QVariant Icon() const;

  TVirtualStringTree* Tree;
  void* Data = nullptr;
  bool HasCheckBox = false;
  Qt::CheckState OwnState = Qt::Unchecked;
  // Points at the control's list, not at an icon in it, so the list may grow after the node is
  // made.
  std::vector<QIcon>* Icons = nullptr;
};

QVariant NodeItem::Icon() const {
  if (Icons == nullptr) return QVariant();
  const bool selected = isSelected();
  const int index = Tree->GetImageIndex(Node(), selected ? TVTImageKind::ikSelected : TVTImageKind::ikNormal);
  // An index outside the list means no picture: with 3 icons, 0 to 2 draw one, while -1 and 3 draw
  // none.
  if (index < 0 || index >= static_cast<int>(Icons->size())) return QVariant();
  return (*Icons)[static_cast<size_t>(index)];
}

QTreeWidgetItem* ItemOf(PVirtualNode node) { return reinterpret_cast<QTreeWidgetItem*>(node); }
// Gives null for a null handle and for the view's invisible root, whose type is not UserType.
// Callers rely on this to ignore data and check calls on the root.
NodeItem* NodeOf(PVirtualNode node) {
  QTreeWidgetItem* item = ItemOf(node);
  return item != nullptr && item->type() == QTreeWidgetItem::UserType ? static_cast<NodeItem*>(item) : nullptr;
}
PVirtualNode HandleOf(QTreeWidgetItem* item) { return reinterpret_cast<PVirtualNode>(item); }

}  // namespace

struct TVirtualStringTree::TImpl : QObject {
  explicit TImpl(TVirtualStringTree* owner) : Owner(owner) { Tree = MakeView(); }
  ~TImpl() override {
    // After a successful HostWidget the native window deletes the view; here only a view the
    // control still keeps is freed. Filters and connections go first, so that nothing calls back
    // into this half-destroyed object.
    if (Tree != nullptr && !Hosted) {
      Tree->removeEventFilter(this);
      Viewport->removeEventFilter(this);
      QObject::disconnect(Tree, nullptr, this, nullptr);
      delete Tree;
    }
  }

  QTreeWidget* MakeView() {
    auto* view = new QTreeWidget;
    view->setColumnCount(1);
    view->header()->hide();
    view->setRootIsDecorated(true);
    // Read from Multi because Detach makes a new view, which must select in the same way as the
    // old one.
    view->setSelectionMode(Multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    view->hide();
    view->installEventFilter(this);
    Viewport = view->viewport();
    Viewport->installEventFilter(this);
    Connect(view);
    return view;
  }
  void Connect(QTreeWidget* view) {
    // The current item is null when no node has the focus, so handlers must accept a null handle.
    // Passing this as the context lets Detach and the destructor cut the connection.
    QObject::connect(view, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
      if (Owner->OnFocusChanged) Owner->OnFocusChanged(Owner, HandleOf(current));
    });
  }
  // The native window that hosts the view goes, and the view with it: the nodes move to a new view that
  // the control keeps until it has a window again.
  void Detach() {
    if (!Hosted) return;
    QTreeWidget* old = Tree;
    // Cut before the nodes are taken out, since removing the current item would otherwise be
    // reported as a change of focus.
    QObject::disconnect(old, nullptr, this, nullptr);
    old->removeEventFilter(this);
    Viewport->removeEventFilter(this);
    Tree = MakeView();
    // The items themselves move, so handles, node data and check states stay valid, and the old
    // view no longer owns them when it is deleted. Expansion and selection belong to the view in
    // Qt and start afresh.
    Tree->invisibleRootItem()->addChildren(old->invisibleRootItem()->takeChildren());
    Hosted = false;
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    // A hosted view that is hidden after the control has lost its handle is going away with its
    // window. Hiding while the handle exists changes nothing.
    if (watched == Tree && e->type() == QEvent::Hide && Hosted && !Owner->HandleAllocated()) Detach();
    // The filter runs before the view handles the release, so the handler still sees the state a
    // check box had before this click toggles it.
    if (e->type() == QEvent::MouseButtonRelease && watched == Viewport && Owner->OnNodeMouseUp)
      Owner->OnNodeMouseUp(Owner);
    // A right click reaches the viewport, the context-menu key the view with the focus.
    if (e->type() == QEvent::ContextMenu && (watched == Viewport || watched == Tree) && Owner->PopupMenu != nullptr) {
      const auto* menuEvent = static_cast<QContextMenuEvent*>(e);
      // The context-menu key has no mouse position of its own, so the menu then opens at the
      // cursor.
      const QPoint at = menuEvent->reason() == QContextMenuEvent::Mouse ? menuEvent->globalPos() : QCursor::pos();
      Owner->PopupMenu->Popup(at.x(), at.y());
      return true;
    }
    return false;
  }

  TVirtualStringTree* Owner;
  QTreeWidget* Tree = nullptr;  // owned by the control, or by the native window while it hosts it
  QWidget* Viewport = nullptr;  // the view's
  bool Hosted = false;
  bool Multi = false;
  std::vector<QIcon> Icons;
};

TVirtualStringTree::TVirtualStringTree(TComponent* owner) : TWinControl(owner), FImpl(std::make_unique<TImpl>(this)) {}

TVirtualStringTree::~TVirtualStringTree() {
  // The handlers' objects may be gone already; the nodes go without telling them.
  OnChecked = nullptr;
  OnFocusChanged = nullptr;
  OnNodeMouseUp = nullptr;
  PopupMenu = nullptr;
  // OnFreeNode is not among the handlers reset above, so Clear still calls it for each node.
  Clear();
  // Must happen here: FImpl is destroyed before the base class's destructor runs, and WndProc of
  // this class is no longer reached from there.
  FImpl->Detach();  // the empty view that goes with the window; the control frees its own
}

// Lists all the nodes first and deletes them only at the end, so every handle is still valid
// during each OnFreeNode call. For A with children B and C the order is B, C, A. A handler must
// not delete nodes itself, as the list holds plain pointers.
void TVirtualStringTree::Clear() {
  std::vector<QTreeWidgetItem*> order;
  // Children before their parents, so that a handler may still read a node's parent.
  std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* item) {
    for (int i = 0; i < item->childCount(); ++i) collect(item->child(i));
    order.push_back(item);
  };
  QTreeWidgetItem* root = FImpl->Tree->invisibleRootItem();
  for (int i = 0; i < root->childCount(); ++i) collect(root->child(i));
  for (QTreeWidgetItem* item : order) {
    if (OnFreeNode) OnFreeNode(this, HandleOf(item));
    // Reset after the handler has read it, so that events raised while the view is cleared find
    // null and not data the handler has freed.
    if (NodeItem* n = NodeOf(HandleOf(item))) n->Data = nullptr;
  }
  FImpl->Tree->clear();
}

// The root belongs to the current view, so unlike node handles this one changes when Detach makes
// a new view.
PVirtualNode TVirtualStringTree::RootNode() { return HandleOf(FImpl->Tree->invisibleRootItem()); }

PVirtualNode TVirtualStringTree::AddChild(PVirtualNode parent) {
  QTreeWidgetItem* p = parent != nullptr ? ItemOf(parent) : FImpl->Tree->invisibleRootItem();
  auto* item = new NodeItem(this);  // owned by the parent item
  // Set before the item joins the tree, from when on the view may ask for its picture.
  item->Icons = &FImpl->Icons;
  p->addChild(item);
  return item->Node();
}

void* TVirtualStringTree::GetNodeData(PVirtualNode node) const {
  NodeItem* n = NodeOf(node);
  return n != nullptr ? n->Data : nullptr;
}

void TVirtualStringTree::SetNodeData(PVirtualNode node, void* data) {
  if (NodeItem* n = NodeOf(node)) n->Data = data;
}

void TVirtualStringTree::SetCheckType(PVirtualNode node, TCheckType type) {
  NodeItem* n = NodeOf(node);
  if (n == nullptr) return;
  if (type == TCheckType::ctTriStateCheckBox) {
    // Set before the state, because setData and data treat the node as checkable only with this
    // flag.
    n->HasCheckBox = true;
    n->setFlags(n->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    n->setCheckState(0, Qt::Unchecked);
  } else {
    n->HasCheckBox = false;
    // The tristate flag goes before the value is erased below; otherwise Qt would erase the
    // children's states too.
    n->setFlags(n->flags() & ~(Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate));
    n->QTreeWidgetItem::setData(0, Qt::CheckStateRole, QVariant());
  }
}

TCheckType TVirtualStringTree::CheckType(PVirtualNode node) const {
  NodeItem* n = NodeOf(node);
  return n != nullptr && n->HasCheckBox ? TCheckType::ctTriStateCheckBox : TCheckType::ctNone;
}

TCheckState TVirtualStringTree::CheckState(PVirtualNode node) const {
  NodeItem* n = NodeOf(node);
  if (n == nullptr || !n->HasCheckBox) return TCheckState::csUncheckedNormal;
  switch (n->checkState(0)) {
    case Qt::Checked: return TCheckState::csCheckedNormal;
    case Qt::PartiallyChecked: return TCheckState::csMixedNormal;
    default: return TCheckState::csUncheckedNormal;
  }
}

void TVirtualStringTree::SetCheckState(PVirtualNode node, TCheckState state) {
  NodeItem* n = NodeOf(node);
  if (n == nullptr || !n->HasCheckBox) return;
  // Goes through NodeItem::setData, so a change made by program calls OnChecked just as a click
  // does.
  n->setCheckState(0, state == TCheckState::csCheckedNormal ? Qt::Checked
                      : state == TCheckState::csMixedNormal ? Qt::PartiallyChecked
                                                             : Qt::Unchecked);
}

bool TVirtualStringTree::Expanded(PVirtualNode node) const {
  QTreeWidgetItem* item = ItemOf(node);
  return item != nullptr && item->isExpanded();
}

void TVirtualStringTree::SetExpanded(PVirtualNode node, bool expanded) {
  if (QTreeWidgetItem* item = ItemOf(node)) item->setExpanded(expanded);
}

bool TVirtualStringTree::FullyVisible(PVirtualNode node) const {
  QTreeWidgetItem* item = ItemOf(node);
  if (item == nullptr) return false;
  // Only the ancestors count: a top-level node is always fully visible, and whether the node
  // itself is expanded does not matter. Scrolling is not considered.
  for (QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent())
    if (!p->isExpanded()) return false;
  return true;
}

void TVirtualStringTree::SetFullyVisible(PVirtualNode node, bool visible) {
  QTreeWidgetItem* item = ItemOf(node);
  if (item == nullptr || !visible) return;
  for (QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) p->setExpanded(true);
}

bool TVirtualStringTree::Selected(PVirtualNode node) const {
  QTreeWidgetItem* item = ItemOf(node);
  return item != nullptr && item->isSelected();
}

void TVirtualStringTree::SetSelected(PVirtualNode node, bool selected) {
  QTreeWidgetItem* item = ItemOf(node);
  if (item == nullptr) return;
  if (selected) {
    if (!FImpl->Multi) FImpl->Tree->clearSelection();
    // With multiple selection only the focus moves here and the other nodes stay selected; the
    // node itself is added below, after OnFocusChanged has run.
    FImpl->Tree->setCurrentItem(item, 0, FImpl->Multi ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
  }
  item->setSelected(selected);
}

void TVirtualStringTree::SetMultiSelect(bool multi) {
  FImpl->Multi = multi;
  FImpl->Tree->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TVirtualStringTree::MultiSelect() const { return FImpl->Multi; }

// The nodes come in tree order, not in the order they were selected.
std::vector<PVirtualNode> TVirtualStringTree::SelectedNodes() const {
  std::vector<PVirtualNode> nodes;
  for (PVirtualNode n = GetFirst(); n != nullptr; n = GetNext(n))
    if (ItemOf(n)->isSelected()) nodes.push_back(n);
  return nodes;
}

PVirtualNode TVirtualStringTree::FocusedNode() const { return HandleOf(FImpl->Tree->currentItem()); }

void TVirtualStringTree::SetFocusedNode(PVirtualNode node) {
  // NoUpdate moves the focus and leaves the selection alone; a null node takes the focus away.
  FImpl->Tree->setCurrentItem(node != nullptr ? ItemOf(node) : nullptr, 0, QItemSelectionModel::NoUpdate);
}

PVirtualNode TVirtualStringTree::GetParent(PVirtualNode node) const {
  QTreeWidgetItem* item = ItemOf(node);
  // Null for a top-level node, not RootNode: Qt gives such items no parent. GetNext ends its climb
  // on this.
  return item != nullptr ? HandleOf(item->parent()) : nullptr;
}

bool TVirtualStringTree::HasChildren(PVirtualNode node) const { return ChildCount(node) > 0; }

int TVirtualStringTree::ChildCount(PVirtualNode node) const {
  QTreeWidgetItem* item = node != nullptr ? ItemOf(node) : FImpl->Tree->invisibleRootItem();
  return item->childCount();
}

PVirtualNode TVirtualStringTree::GetFirstChild(PVirtualNode node) const {
  QTreeWidgetItem* item = node != nullptr ? ItemOf(node) : FImpl->Tree->invisibleRootItem();
  return item->childCount() > 0 ? HandleOf(item->child(0)) : nullptr;
}

PVirtualNode TVirtualStringTree::GetNextSibling(PVirtualNode node) const {
  QTreeWidgetItem* item = ItemOf(node);
  if (item == nullptr) return nullptr;
  QTreeWidgetItem* parent = item->parent() != nullptr ? item->parent() : FImpl->Tree->invisibleRootItem();
  const int index = parent->indexOfChild(item);
  // The index is -1 for the invisible root, which is nobody's child, so it has no sibling.
  return index >= 0 && index + 1 < parent->childCount() ? HandleOf(parent->child(index + 1)) : nullptr;
}

PVirtualNode TVirtualStringTree::GetFirst() const { return GetFirstChild(nullptr); }

// Walks parents before children. With A holding B and C, followed by D, the order is A, B, C, D: C
// has neither child nor sibling, so the climb reaches A and finds D.
PVirtualNode TVirtualStringTree::GetNext(PVirtualNode node) const {
  if (node == nullptr) return nullptr;
  if (PVirtualNode child = GetFirstChild(node)) return child;
  for (PVirtualNode n = node; n != nullptr; n = GetParent(n))
    if (PVirtualNode sibling = GetNextSibling(n)) return sibling;
  return nullptr;
}

PVirtualNode TVirtualStringTree::GetFirstChecked() const {
  PVirtualNode n = GetFirst();
  while (n != nullptr && CheckState(n) != TCheckState::csCheckedNormal) n = GetNext(n);
  return n;
}

PVirtualNode TVirtualStringTree::GetNextChecked(PVirtualNode node) const {
  PVirtualNode n = GetNext(node);
  while (n != nullptr && CheckState(n) != TCheckState::csCheckedNormal) n = GetNext(n);
  return n;
}

int TVirtualStringTree::TotalCount() const {
  int count = 0;
  for (PVirtualNode n = GetFirst(); n != nullptr; n = GetNext(n)) ++count;
  return count;
}

QString TVirtualStringTree::GetText(PVirtualNode node) const {
  QString text;
  if (node != nullptr && OnGetText) OnGetText(const_cast<TVirtualStringTree*>(this), node, 0, text);
  return text;
}

int TVirtualStringTree::GetImageIndex(PVirtualNode node, TVTImageKind kind) const {
  // Without a handler, or when it leaves the index alone, -1 stands for no picture. The ghosted
  // answer is not used.
  int index = -1;
  bool ghosted = false;
  if (node != nullptr && OnGetImageIndex) OnGetImageIndex(const_cast<TVirtualStringTree*>(this), node, kind, 0, ghosted, index);
  return index;
}

int TVirtualStringTree::AddImage(int width, int height, const uint32_t* argb) {
  QImage image(width, height, QImage::Format_ARGB32);
  if (argb != nullptr && width > 0 && height > 0)
    for (int y = 0; y < height; ++y)
      std::copy_n(argb + static_cast<size_t>(y) * static_cast<size_t>(width), width,
                  reinterpret_cast<uint32_t*>(image.scanLine(y)));
  // Added even when there were no pixels to copy, so each call takes one index, starting at 0.
  FImpl->Icons.emplace_back(QPixmap::fromImage(image));
  return static_cast<int>(FImpl->Icons.size()) - 1;
}

int TVirtualStringTree::ImageCount() const { return static_cast<int>(FImpl->Icons.size()); }

void TVirtualStringTree::CreateWnd() {
  TWinControl::CreateWnd();
  // Until HostWidget succeeds the control remains the owner of the view.
  if (!FImpl->Hosted && HostWidget(Handle(), FImpl->Tree)) FImpl->Hosted = true;
}

void TVirtualStringTree::WndProc(TMessage& message) {
  // Before the base class handles the message, so the nodes have left the view by the time it goes
  // with the window. Detach does nothing if the view is not hosted.
  if (message.Msg == WM_DESTROY) FImpl->Detach();
  TWinControl::WndProc(message);
}
