/*
 * Exercises the string-keyed tree through adding, finding and clearing, under both ownership
 * modes. TItem reports its own destruction through a counter that belongs to the test, and
 * TOwningTree switches ownership on, so the counter shows whether the tree or the test freed an
 * object. The last case builds a degenerate tree and clears it on a second thread with a small
 * stack.
 */
#include "common/ObjectBinaryList.h"

#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <memory>
#include <vector>

namespace {

class TItem : public TObject {
 public:
  // The counter is borrowed and must outlive the item; without one, destruction goes uncounted.
  explicit TItem(int* deaths = nullptr) : FDeaths(deaths) {}
  ~TItem() override {
    if (FDeaths != nullptr) ++*FDeaths;
  }

 private:
  int* FDeaths;
};

class TOwningTree : public TObjectBinaryList {
 public:
  TOwningTree() { FOwnsObjects = true; }
};

TEST(ObjectBinaryList, FindsWhatWasAdded) {
  TObjectBinaryList tree;
  EXPECT_EQ(tree.Find(QStringLiteral("a")), nullptr);
  TItem a, b, c;
  tree.Add(QStringLiteral("b"), &b);
  tree.Add(QStringLiteral("a"), &a);
  tree.Add(QStringLiteral("c"), &c);
  tree.Add(QStringLiteral("empty"), nullptr);
  EXPECT_EQ(tree.Find(QStringLiteral("a")), &a);
  EXPECT_EQ(tree.Find(QStringLiteral("b")), &b);
  EXPECT_EQ(tree.Find(QStringLiteral("c")), &c);
  // A stored null and an absent key both give null, so Find cannot tell "empty" from "d".
  EXPECT_EQ(tree.Find(QStringLiteral("empty")), nullptr);
  EXPECT_EQ(tree.Find(QStringLiteral("d")), nullptr);
}

TEST(ObjectBinaryList, LetterCaseMakesDifferentKeys) {
  TObjectBinaryList tree;
  TItem lower, upper;
  tree.Add(QStringLiteral("clave"), &lower);
  tree.Add(QStringLiteral("Clave"), &upper);
  EXPECT_EQ(tree.Find(QStringLiteral("clave")), &lower);
  EXPECT_EQ(tree.Find(QStringLiteral("Clave")), &upper);
  EXPECT_EQ(tree.Find(QStringLiteral("CLAVE")), nullptr);
}

TEST(ObjectBinaryList, DuplicateKeyRaisesAndChangesNothing) {
  TObjectBinaryList tree;
  TItem first, second;
  tree.Add(QStringLiteral("a"), &first);
  try {
    tree.Add(QStringLiteral("a"), &second);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The 'a' code is already on the list"));
  }
  EXPECT_EQ(tree.Find(QStringLiteral("a")), &first);
}

TEST(ObjectBinaryList, ClearFreesOnlyOwnedObjectsEachOnce) {
  int deaths = 0;
  // Declared outside the block, so the items outlive the tree and the zero below covers both Clear
  // and the destructor.
  std::vector<std::unique_ptr<TItem>> kept;
  {
    TObjectBinaryList tree;
    for (const char* key : {"m", "c", "x", "a", "e"}) {
      kept.push_back(std::make_unique<TItem>(&deaths));
      tree.Add(QString::fromLatin1(key), kept.back().get());
    }
    tree.Clear();
    EXPECT_TRUE(tree.IsEmpty());
    EXPECT_EQ(tree.Find(QStringLiteral("m")), nullptr);
  }
  EXPECT_EQ(deaths, 0);

  {
    TOwningTree tree;
    for (const char* key : {"m", "c", "x", "a", "e"}) tree.Add(QString::fromLatin1(key), new TItem(&deaths));
    tree.Clear();
    EXPECT_EQ(deaths, 5);
    tree.Add(QStringLiteral("again"), new TItem(&deaths));
  }  // the destructor clears too
  EXPECT_EQ(deaths, 6);
}

// Clearing a tree that is one long chain must not need stack in proportion to its depth: it runs here on a
// thread whose stack is far too small for one frame per node.
TEST(ObjectBinaryList, ClearOfADeepChainNeedsLittleStack) {
  int deaths = 0;
  auto tree = std::make_unique<TOwningTree>();
  constexpr int kDepth = 3000;
  // Padding to five digits makes text order equal numeric order, so each key is the greatest so
  // far and the tree grows on one side. Unpadded, "k10" would sort before "k2".
  for (int i = 0; i < kDepth; ++i) tree->Add(QStringLiteral("k%1").arg(i, 5, 10, QChar(u'0')), new TItem(&deaths));

  struct Job {
    TOwningTree* tree;
  } job{tree.get()};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // 65536 bytes over 3000 nodes leave about 21 bytes per node.
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* arg) -> void* {
                  static_cast<Job*>(arg)->tree->Clear();
                  return nullptr;
                },
                &job),
            0);
  // The join must come before deaths is read and before job goes out of scope.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(deaths, kDepth);
  EXPECT_TRUE(tree->IsEmpty());
}

}  // namespace
