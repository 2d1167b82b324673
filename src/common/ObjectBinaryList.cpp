#include "common/ObjectBinaryList.h"

#include "common/ResStrings.h"
#include "common/Utils.h"
#include "platform/rtl/Collate.h"
#include "platform/rtl/SysUtils.h"

#include <vector>

namespace {
constexpr int SDuplicateCode = 32017;  // "The '%s' code is already on the list"
}

TObjectBinaryList::TObjectBinaryList() = default;

TObjectBinaryList::~TObjectBinaryList() { TObjectBinaryList::Clear(); }

void TObjectBinaryList::Add(const QString& key, TObject* object) {
  Node** link = &FRoot;
  while (*link != nullptr) {
    const int r = AnsiCompareStr(key, (*link)->Key);
    if (r == 0) throw Exception(FormatResText(LoadResString(SDuplicateCode), key));
    link = r < 0 ? &(*link)->Left : &(*link)->Right;
  }
  auto* node = new Node;  // owned by the tree, freed in Clear
  node->Key = key;
  node->Object = object;
  *link = node;
}

TObject* TObjectBinaryList::Find(const QString& key) const {
  const Node* node = FRoot;
  while (node != nullptr) {
    const int r = AnsiCompareStr(key, node->Key);
    if (r == 0) return node->Object;
    node = r < 0 ? node->Left : node->Right;
  }
  return nullptr;
}

void TObjectBinaryList::Clear() {
  if (FOwnsObjects && FRoot != nullptr) {
    // Node first, then its left subtree, then its right one, with an explicit stack.
    std::vector<Node*> pending{FRoot};
    while (!pending.empty()) {
      Node* node = pending.back();
      pending.pop_back();
      delete node->Object;
      node->Object = nullptr;
      if (node->Right != nullptr) pending.push_back(node->Right);
      if (node->Left != nullptr) pending.push_back(node->Left);
    }
  }
  // Free the nodes without recursion or a stack: rotate left children up until the top node has none,
  // then free it and go on with its right subtree.
  Node* node = FRoot;
  FRoot = nullptr;
  while (node != nullptr) {
    if (node->Left != nullptr) {
      Node* left = node->Left;
      node->Left = left->Right;
      left->Right = node;
      node = left;
    } else {
      Node* right = node->Right;
      delete node;
      node = right;
    }
  }
}
