#include "platform/rtl/System.h"

#include <mutex>
#include <unordered_map>

namespace {

// The objects that weak references were made for, each with the flag its references share. An entry goes
// when its object is freed (the flag turns false) or when the last reference to it goes.
struct TWeakTable {
  std::mutex Lock;
  std::unordered_map<const TObject*, std::weak_ptr<std::atomic<bool>>> Flags;
};

TWeakTable& Table() {
  static TWeakTable* table = new TWeakTable;  // never freed: objects are freed until the very end
  return *table;
}

// Objects in the table; read without the lock on every destruction.
std::atomic<size_t> gTracked{0};

}  // namespace

TObject::~TObject() {
  if (gTracked.load(std::memory_order_relaxed) == 0) return;
  TWeakTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  auto it = table.Flags.find(this);
  if (it == table.Flags.end()) return;
  if (auto flag = it->second.lock()) flag->store(false, std::memory_order_release);
  table.Flags.erase(it);
  gTracked.store(table.Flags.size(), std::memory_order_relaxed);
}

TWeakObjectRef::TWeakObjectRef(const TObject* object) : FObject(const_cast<TObject*>(object)) {
  if (!object) return;
  TWeakTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  auto& entry = table.Flags[object];
  FAlive = entry.lock();
  if (!FAlive) {
    FAlive = std::make_shared<std::atomic<bool>>(true);
    entry = FAlive;
  }
  gTracked.store(table.Flags.size(), std::memory_order_relaxed);
}

TWeakObjectRef::~TWeakObjectRef() {
  // The last reference to a living object takes its entry out, so the table holds only referenced objects.
  // Only the table makes new references to an object besides copies of this one, so the count checked
  // under the lock cannot grow meanwhile.
  if (!FAlive || FAlive.use_count() != 1 || !FAlive->load(std::memory_order_acquire)) return;
  TWeakTable& table = Table();
  std::lock_guard<std::mutex> guard(table.Lock);
  if (FAlive.use_count() != 1) return;
  auto it = table.Flags.find(FObject);
  if (it != table.Flags.end() && !it->second.owner_before(FAlive) && !FAlive.owner_before(it->second)) {
    table.Flags.erase(it);
    gTracked.store(table.Flags.size(), std::memory_order_relaxed);
  }
}
