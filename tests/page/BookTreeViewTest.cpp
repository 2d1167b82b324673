/*
 * Builds the book tree in a TFrameBookTreeView and checks its texts, images, check boxes,
 * selection and expansion. Each test makes a TreeFixture, which ties the frame to a connection on
 * the data module's database. Options are set on the frame first, because BuildTree turns them
 * into nodes. The tests then find nodes by walking the tree and compare their state, in some cases
 * after changing a check box.
 */
#include "page/BookTreeView.h"

#include "IndexBookSuite.h"

#include "common/ConnectionIBX.h"
#include "platform/vcl/Forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The connection is declared before the frame, so it is destroyed after it. The frame only gets a
// plain pointer, and the fixture stays the owner.
struct TreeFixture {
  TreeFixture() : connection(TConnection::CreateOn(&ModuloDatos()->IBDatabase1)), frame(nullptr) {
    frame.Connection = connection.get();
    frame.RootCaption = QStringLiteral("Contenido");
  }
  TVirtualStringTree* Tree() { return frame.TreeView; }
  // The node of the type and code, or null.
  PVirtualNode Find(int type, int code) {
    // Type and code are compared together, because books, sections and pages are numbered
    // separately. The walk also reaches nodes under collapsed parents. Look a node up again after
    // BuildTree instead of keeping the pointer.
    for (PVirtualNode n = frame.GetFirstNode(); n != nullptr; n = frame.GetNextNode(n)) {
      TBasicNodeData* d = frame.GetNodeData(n);
      if (d->NodeType == type && d->Code == code) return n;
    }
    return nullptr;
  }
  std::vector<QString> Texts() {
    std::vector<QString> out;
    for (PVirtualNode n = frame.GetFirstNode(); n != nullptr; n = frame.GetNextNode(n)) out.push_back(Tree()->GetText(n));
    return out;
  }
  std::unique_ptr<TConnection> connection;
  TFrameBookTreeView frame;
};

TEST_F(IndexBookTest, TreeShowsNumberedBooksSectionsAndPages) {
  TreeFixture t;
  t.frame.IncludePages = true;
  bool busy = false;
  // Records the cursor while the build is under way. As busy starts out false, the check also
  // fails if the event never fires.
  t.frame.OnBeforeBuild = [&](TVirtualStringTree*) { busy = Screen()->Cursor() == crHourGlass; };
  t.frame.BuildTree(false);
  EXPECT_TRUE(busy);
  EXPECT_EQ(Screen()->Cursor(), crDefault);
  // The tree view keeps the parent's number in front even where the index rows leave it out (bit 9).
  EXPECT_EQ(t.Texts(), (std::vector<QString>{
                           "Contenido", "Ciencias", "A. Bloque B", QString::fromUtf8("Página B1"),
                           QString::fromUtf8("Página B2"), "B. Bloque A", QString::fromUtf8("Página A1"),
                           "10. Bloque C", QString::fromUtf8("Sin número"), "1. Sub", "3. Tres", "3.1. Tres uno",
                           QString::fromUtf8("Tres uno página"), "Tres primera", "3.2. Tres dos",
                           QString::fromUtf8("Tres dos página"), "Tres segunda", "Lengua",
                           QString::fromUtf8("1. Gramática"), "Sustantivos", "Extra"}));
  PVirtualNode root = t.frame.GetFirstNode();
  EXPECT_TRUE(t.Tree()->Expanded(root));
  // The node type doubles as the image index, for the normal and the selected image alike; the
  // state image is -1, meaning none.
  EXPECT_EQ(t.Tree()->GetImageIndex(root, TVTImageKind::ikNormal), ntRoot);
  EXPECT_EQ(t.Tree()->GetImageIndex(t.Find(ntPage, 101), TVTImageKind::ikSelected), ntPage);
  EXPECT_EQ(t.Tree()->GetImageIndex(t.Find(ntPage, 101), TVTImageKind::ikState), -1);
  EXPECT_EQ(t.Tree()->ImageCount(), 4);
  // GetNodeData gives the common base type, so the cast is needed to reach Block and also proves
  // that the node is a page.
  auto* page = dynamic_cast<TPageNode*>(t.frame.GetNodeData(t.Find(ntPage, 101)));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Block, 1001);
  EXPECT_EQ(t.frame.GetFirstChecked(), nullptr);  // no check boxes at all
}

// IncludePages is left unset here. Section 11 holds only pages and so becomes a leaf, while
// section 14 still has its subsections.
TEST_F(IndexBookTest, TreeWithoutPagesHasLeafSectionsWithoutChildren) {
  TreeFixture t;
  t.frame.BuildTree(false);
  EXPECT_EQ(t.Find(ntPage, 101), nullptr);
  PVirtualNode leaf = t.Find(ntSection, 11);
  ASSERT_NE(leaf, nullptr);
  EXPECT_FALSE(t.Tree()->HasChildren(leaf));
  EXPECT_TRUE(t.Tree()->HasChildren(t.Find(ntSection, 14)));
}

TEST_F(IndexBookTest, CheckingPropagatesDownAndShowsMixedAbove) {
  // The first three flags give check boxes to those levels, checkAll is passed to BuildTree, and
  // rootChecked is the expected outcome.
  struct Case {
    bool rootAndBooks, sections, pages, checkAll;
    bool rootChecked;
  };
  for (const Case c : {Case{true, true, true, true, true}, Case{false, true, true, true, false}}) {
    TreeFixture t;
    t.frame.IncludePages = true;
    t.frame.CheckRootAndBooks = c.rootAndBooks;
    t.frame.CheckSections = c.sections;
    t.frame.CheckPages = c.pages;
    t.frame.BuildTree(c.checkAll);
    PVirtualNode root = t.frame.GetFirstNode();
    EXPECT_EQ(t.Tree()->CheckState(root) == TCheckState::csCheckedNormal, c.rootChecked);
    if (c.rootChecked) {
      int checked = 0;
      for (PVirtualNode n = t.frame.GetFirstChecked(); n != nullptr; n = t.frame.GetNextChecked(n)) ++checked;
      // Every node has a box in this case, so the checked walk must count the whole tree, root
      // included.
      EXPECT_EQ(checked, t.Tree()->TotalCount());
      continue;
    }
    EXPECT_EQ(t.frame.GetFirstChecked(), nullptr);  // check all needs the root's box
    PVirtualNode section = t.Find(ntSection, 14);
    // Checking section 14 must reach its own page 140 and also page 1411, one level deeper, but
    // not its sibling section 11.
    t.Tree()->SetCheckState(section, TCheckState::csCheckedNormal);
    EXPECT_EQ(t.Tree()->CheckState(t.Find(ntPage, 140)), TCheckState::csCheckedNormal);
    EXPECT_EQ(t.Tree()->CheckState(t.Find(ntPage, 1411)), TCheckState::csCheckedNormal);
    EXPECT_EQ(t.Tree()->CheckState(t.Find(ntSection, 11)), TCheckState::csUncheckedNormal);
    // The checked walk yields the section and everything under it, in tree order.
    std::vector<int> codes;
    for (PVirtualNode n = t.frame.GetFirstChecked(); n != nullptr; n = t.frame.GetNextChecked(n))
      codes.push_back(t.frame.GetNodeData(n)->Code);
    // Subsection 141 and its page 1411 come before page 140, which belongs to section 14 itself.
    // The book and the root have no box here and so stay out of the list.
    EXPECT_EQ(codes, (std::vector<int>{14, 141, 1411, 140, 142, 1421, 143}));
  }
  // With boxes on books but not on sections, a book keeps the state it is given.
  TreeFixture t;
  t.frame.CheckRootAndBooks = true;
  t.frame.BuildTree(false);
  PVirtualNode book = t.Find(ntBook, 1);
  // The sections below have no boxes, so they must not pull the book back to unchecked. The root
  // turns mixed because book 1 is not all there is under it.
  t.Tree()->SetCheckState(book, TCheckState::csCheckedNormal);
  EXPECT_EQ(t.Tree()->CheckState(book), TCheckState::csCheckedNormal);
  EXPECT_EQ(t.Tree()->CheckState(t.frame.GetFirstNode()), TCheckState::csMixedNormal);
}

TEST_F(IndexBookTest, CheckedSectionLeavesItsBookMixed) {
  TreeFixture t;
  t.frame.IncludePages = true;
  t.frame.CheckRootAndBooks = t.frame.CheckSections = t.frame.CheckPages = true;
  t.frame.BuildTree(false);
  // The change travels both ways: down to page 100 as checked, and up through book 1 to the root
  // as mixed.
  t.Tree()->SetCheckState(t.Find(ntSection, 11), TCheckState::csCheckedNormal);
  EXPECT_EQ(t.Tree()->CheckState(t.Find(ntPage, 100)), TCheckState::csCheckedNormal);
  EXPECT_EQ(t.Tree()->CheckState(t.Find(ntBook, 1)), TCheckState::csMixedNormal);
  EXPECT_EQ(t.Tree()->CheckState(t.frame.GetFirstNode()), TCheckState::csMixedNormal);
}

TEST_F(IndexBookTest, PreselectionIsRevealedSelectedAndChecked) {
  TreeFixture t;
  t.frame.IncludePages = true;
  // The preselected page needs a box of its own, or CheckPreselected would have nothing to check.
  t.frame.CheckPages = true;
  t.frame.PreselectedType = ntPage;
  t.frame.PreselectedCode = 1421;
  t.frame.CheckPreselected = true;
  t.frame.BuildTree(false);
  PVirtualNode page = t.Find(ntPage, 1421);
  EXPECT_TRUE(t.Tree()->FullyVisible(page));
  EXPECT_TRUE(t.Tree()->Selected(page));
  EXPECT_EQ(t.Tree()->CheckState(page), TCheckState::csCheckedNormal);

  // A page that is gone selects nothing; a frame without a connection leaves its tree as it was.
  t.frame.PreselectedCode = 999;
  t.frame.BuildTree(false);
  // Walks the whole tree, so a selection left over from the previous build would be noticed too.
  for (PVirtualNode n = t.frame.GetFirstNode(); n != nullptr; n = t.frame.GetNextNode(n))
    EXPECT_FALSE(t.Tree()->Selected(n));
  // Counted after the rebuild, so that only the call without a connection can make a difference.
  const int before = t.Tree()->TotalCount();
  t.frame.Connection = nullptr;
  t.frame.BuildTree(false);
  EXPECT_EQ(t.Tree()->TotalCount(), before);
}

TEST_F(IndexBookTest, TheRootMayStayCollapsedUntilThePreselectionOpensTheWayToIt) {
  TreeFixture t;
  t.frame.IncludePages = true;
  // The second argument keeps the root closed; the one-argument call in the earlier tests leaves
  // it expanded.
  t.frame.BuildTree(false, false);
  EXPECT_FALSE(t.Tree()->Expanded(t.frame.GetFirstNode()));
  EXPECT_FALSE(t.Tree()->FullyVisible(t.Find(ntBook, 1)));

  t.frame.PreselectedType = ntPage;
  t.frame.PreselectedCode = 1421;
  // The argument is still false, yet the root opens, since page 1421 can only be visible when each
  // of its ancestors is expanded.
  t.frame.BuildTree(false, false);
  EXPECT_TRUE(t.Tree()->Expanded(t.frame.GetFirstNode()));
  EXPECT_TRUE(t.Tree()->FullyVisible(t.Find(ntPage, 1421)));
  EXPECT_FALSE(t.Tree()->Expanded(t.Find(ntSection, 11)));  // only the way to the page opens
}

}  // namespace
