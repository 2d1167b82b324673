// Weak references to objects: they know when the object has been freed.
#include "platform/rtl/System.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TThing : public TObject {};

TEST(WeakObjectRef, KnowsWhenItsObjectIsFreed) {
  auto thing = std::make_unique<TThing>();
  TWeakObjectRef a(thing.get());
  TWeakObjectRef b = a;
  TWeakObjectRef c(thing.get());  // made apart, shares the object's state
  EXPECT_EQ(a.Get(), thing.get());
  EXPECT_TRUE(a.SameAs(c));
  thing.reset();
  for (const TWeakObjectRef* r : {&a, &b, &c}) {
    EXPECT_EQ(r->Get(), nullptr);
    EXPECT_TRUE(r->IsDangling());
  }
  EXPECT_FALSE(TWeakObjectRef().IsDangling());
  EXPECT_TRUE(TWeakObjectRef(nullptr).IsEmpty());
}

// A new object at the address of a freed one is another object for the old references.
TEST(WeakObjectRef, AReusedAddressIsAnotherObject) {
  alignas(TThing) unsigned char storage[sizeof(TThing)];
  auto* first = new (storage) TThing;
  TWeakObjectRef old(first);
  first->~TThing();
  auto* second = new (storage) TThing;
  TWeakObjectRef fresh(second);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(fresh.Get(), second);
  EXPECT_FALSE(old.SameAs(fresh));
  second->~TThing();
  EXPECT_EQ(fresh.Get(), nullptr);
}

// The last reference to a living object lets it go from the table: a later reference starts anew.
TEST(WeakObjectRef, ReferencesComeAndGoWhileTheObjectLives) {
  TThing thing;
  { TWeakObjectRef first(&thing); }
  TWeakObjectRef again(&thing);
  EXPECT_EQ(again.Get(), &thing);
}

}  // namespace
