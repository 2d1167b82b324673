// The root of the class library's object model.
//
// `TObject` is the base of every object that is owned and freed through a base pointer: containers that keep
// "any object" (the string-keyed tree, string-list objects) hold `TObject` pointers and free them through the
// virtual destructor. Objects are not copyable; classes that copy their state do it through `Assign`.
//
// `TWeakObjectRef` points at an object without owning it and knows when the object has been freed, so that
// holders that outlive what they point at (script variables, for one) never reach a freed object. Freeing
// an object costs one relaxed atomic load while no weak reference exists anywhere in the process.
#pragma once

#include <atomic>
#include <memory>

class TObject {
 public:
  TObject() = default;
  virtual ~TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
};

class TWeakObjectRef {
 public:
  TWeakObjectRef() = default;
  // A reference to the object (null: to nothing). Safe from any thread.
  explicit TWeakObjectRef(const TObject* object);
  ~TWeakObjectRef();
  TWeakObjectRef(const TWeakObjectRef& other) = default;
  TWeakObjectRef(TWeakObjectRef&& other) noexcept = default;
  TWeakObjectRef& operator=(const TWeakObjectRef& other) = default;
  TWeakObjectRef& operator=(TWeakObjectRef&& other) noexcept = default;

  // The object, or null when the reference is empty or the object has been freed.
  TObject* Get() const { return FAlive && FAlive->load(std::memory_order_acquire) ? FObject : nullptr; }
  bool IsEmpty() const { return FObject == nullptr; }
  // True for a reference that once pointed at an object that has been freed since.
  bool IsDangling() const { return FObject && !Get(); }
  // The address the reference was made with (for comparisons only; never dereference it).
  const TObject* Address() const { return FObject; }
  // Two references are the same when they were made for the same living (or the same freed) object.
  bool SameAs(const TWeakObjectRef& other) const { return FObject == other.FObject && FAlive == other.FAlive; }

 private:
  TObject* FObject = nullptr;
  std::shared_ptr<std::atomic<bool>> FAlive;
};
