/*
 * Runs TVirtualStringTree against a real host window and looks at the result through the
 * QTreeWidget found inside it. Nodes are built on the control, which owns them apart from the
 * window, so they can be made before a window exists and still be walked after it is destroyed.
 * The free-node event reports each node as it goes, and the tests use it to count and order the
 * frees. The menu test replaces the pop-up display with a hook that records the position and picks
 * the item.
 */
#include "platform/vtrees/VirtualTrees.h"
#include "platform/vcl/Menus.h"
#include "platform/win32/WindowQt.h"

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QTreeWidget>
#include <QWidget>

#include <vector>

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProcW(hwnd, msg, wParam, lParam); }

// Both callers register the same class name again and the result is ignored, so what counts is the
// window that CreateWindowExW returns. The caller destroys it.
HWND MakeHost() {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &HostProc;
  wc.lpszClassName = QStringLiteral("TreeHost");
  RegisterClassExW(&wc);
  return CreateWindowExW(0, QStringLiteral("TreeHost"), QString(), WS_POPUP, 0, 0, 200, 300, nullptr, nullptr,
                         nullptr, nullptr);
}

// Gives null both when the handle has no widget and when that widget holds no tree, so callers
// assert on the result before using it.
QTreeWidget* ViewIn(HWND window) {
  QWidget* w = WidgetOfWindow(window);
  return w != nullptr ? w->findChild<QTreeWidget*>() : nullptr;
}

// Node data that counts how often it was freed.
struct Counted {
  // The counter is borrowed: it must outlive the node data, which is why the test declares it
  // outside the tree's block.
  explicit Counted(int* freed) : Freed(freed) {}
  ~Counted() { ++*Freed; }
  int* Freed;
};

TEST(VirtualTreesTest, NodesOutliveTheNativeWindowAndAreFreedOnce) {
  HWND host = MakeHost();
  int freed = 0;
  {
    TVirtualStringTree tree(nullptr);
    // The tree holds the data as an untyped pointer, so the cast back to Counted is what makes the
    // destructor run and the count rise.
    tree.OnFreeNode = [&](TVirtualStringTree* t, PVirtualNode n) { delete static_cast<Counted*>(t->GetNodeData(n)); };
    tree.OnGetText = [](TVirtualStringTree* t, PVirtualNode n, int, QString& text) {
      text = QString::number(t->ChildCount(n));
    };
    PVirtualNode a = tree.AddChild(nullptr);
    tree.SetNodeData(a, new Counted(&freed));
    PVirtualNode b = tree.AddChild(a);
    tree.SetNodeData(b, new Counted(&freed));
    // The nodes exist before the window does, so the view has to be filled from them when it is
    // made. Row a shows "1", its number of children.
    tree.SetParentWindow(host);
    tree.SetBounds(0, 0, 200, 300);
    ASSERT_NE(tree.Handle(), nullptr);
    QTreeWidget* view = ViewIn(tree.Handle());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(view->size(), QSize(200, 300));
    // The host goes first: the nodes stay with the control.
    DestroyWindow(host);
    FlushDestroyedWindows();
    EXPECT_EQ(tree.TotalCount(), 2);
    // GetNext walks depth first: from a down to its child b, then null because nothing follows.
    EXPECT_EQ(tree.GetNext(a), b);
    EXPECT_EQ(tree.GetParent(b), a);
    EXPECT_EQ(tree.GetNext(b), nullptr);
  }
  // The destructor ran the free-node event once for each node.
  EXPECT_EQ(freed, 2);
}

TEST(VirtualTreesTest, ClearFreesChildrenBeforeParents) {
  TVirtualStringTree tree(nullptr);
  std::vector<PVirtualNode> order;
  tree.OnFreeNode = [&](TVirtualStringTree*, PVirtualNode n) { order.push_back(n); };
  PVirtualNode a = tree.AddChild(nullptr);
  PVirtualNode a1 = tree.AddChild(a);
  PVirtualNode b = tree.AddChild(nullptr);
  tree.Clear();
  EXPECT_EQ(order, (std::vector<PVirtualNode>{a1, a, b}));
  EXPECT_EQ(tree.GetFirst(), nullptr);
}

TEST(VirtualTreesTest, ARightClickOrTheMenuKeyOpensThePopUpMenuAtThePointer) {
  HWND host = MakeHost();
  {
    TVirtualStringTree tree(nullptr);
    tree.SetParentWindow(host);
    tree.SetBounds(0, 0, 200, 300);
    QTreeWidget* view = ViewIn(tree.Handle());
    ASSERT_NE(view, nullptr);
    TPopupMenu menu(nullptr);
    int clicks = 0;
    TMenuItem* mark = menu.Add(QStringLiteral("Mark"), [&](TMenuItem*) { ++clicks; });
    TMenuItem* off = menu.Add(QStringLiteral("Off"), [&](TMenuItem*) { clicks += 100; });
    off->Enabled = false;
    std::vector<QPoint> shownAt;
    // The hook reads this variable by reference, so assigning it later changes what the next menu
    // returns.
    TMenuItem* choose = mark;
    TPopupMenu::SetPopupHook([&](TPopupMenu& shown, int x, int y) -> TMenuItem* {
      EXPECT_EQ(&shown, &menu);
      shownAt.emplace_back(x, y);
      return choose;
    });
    auto rightClick = [&] {
      QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 6), QPoint(105, 206));
      QCoreApplication::sendEvent(view->viewport(), &e);
    };
    rightClick();  // a tree without a menu shows none
    EXPECT_TRUE(shownAt.empty());

    tree.PopupMenu = &menu;
    rightClick();
    // The keyboard event carries (2, 2) as its global position, yet the menu is expected at the
    // pointer, so that position must not be used.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(1, 1), QPoint(2, 2));
    QCoreApplication::sendEvent(view, &key);
    EXPECT_EQ(shownAt, (std::vector<QPoint>{QPoint(105, 206), QCursor::pos()}));
    // One click from the mouse and one from the key. The disabled item would add 100, so a wrong
    // run shows in the number.
    EXPECT_EQ(clicks, 2);
    // A disabled item and a dismissed menu run nothing.
    choose = off;
    rightClick();
    choose = nullptr;
    rightClick();
    EXPECT_EQ(clicks, 2);
    // The hook refers to locals of this block and must go before they do. The tree's menu pointer
    // is cleared too, as menu is destroyed before tree.
    TPopupMenu::SetPopupHook(nullptr);
    tree.PopupMenu = nullptr;
  }
  DestroyWindow(host);
  FlushDestroyedWindows();
}

}  // namespace
