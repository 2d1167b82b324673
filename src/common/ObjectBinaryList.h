// A string-keyed binary search tree of objects, the base of the file cache and of the interface language
// table.
//
// Keys are unique and compared with AnsiCompareStr (locale-aware, letter case counts); smaller keys go left.
// The tree is never rebalanced, so keys added in sorted order make a chain: every operation here walks it
// without recursion, whatever its depth. A tree that owns its objects (a subclass sets FOwnsObjects in its
// constructor) frees them when cleared or freed.
#pragma once

#include "platform/rtl/System.h"

#include <QString>

class TObjectBinaryList : public TObject {
 public:
  TObjectBinaryList();
  ~TObjectBinaryList() override;

  // Inserts the key with the object (which may be null). A key already present raises Exception with the
  // text "The '<key>' code is already on the list"; the tree is then unchanged.
  virtual void Add(const QString& key, TObject* object);
  // Empties the tree, freeing the objects first when the tree owns them.
  virtual void Clear();
  // The object stored under the key, or null.
  virtual TObject* Find(const QString& key) const;

  bool OwnsObjects() const { return FOwnsObjects; }
  bool IsEmpty() const { return FRoot == nullptr; }

 protected:
  bool FOwnsObjects = false;

 private:
  struct Node {
    Node* Left = nullptr;
    Node* Right = nullptr;
    QString Key;
    TObject* Object = nullptr;
  };

  Node* FRoot = nullptr;
};
