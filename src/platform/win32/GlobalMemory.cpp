/*
 * Each handle points to a small heap record that owns the zeroed bytes, the size asked for and a
 * lock count. Locking only counts and returns the same address, as blocks never move.
 */
#include "platform/win32/GlobalMemory.h"

#include <cstring>
#include <memory>
#include <new>

struct HGLOBAL__ {
  std::unique_ptr<std::max_align_t[]> bytes;
  size_t size = 0;
  int locks = 0;
};

HGLOBAL GlobalAlloc(UINT /*flags*/, size_t bytes) {
  if (bytes == 0) return nullptr;
  // Rounds up to whole alignment units: with 16-byte units, 20 bytes take 2, while GlobalSize
  // still reports 20.
  const size_t units = (bytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
  auto* block = new (std::nothrow) HGLOBAL__;  // freed by GlobalFree
  if (block == nullptr) return nullptr;
  block->bytes.reset(new (std::nothrow) std::max_align_t[units]);
  if (!block->bytes) {
    delete block;
    return nullptr;
  }
  std::memset(block->bytes.get(), 0, units * sizeof(std::max_align_t));
  block->size = bytes;
  return block;
}

void* GlobalLock(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  ++block->locks;
  return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL block) {
  if (block == nullptr || block->locks == 0) return FALSE;
  // After two locks, the first unlock returns TRUE and the second FALSE.
  return --block->locks > 0;
}

size_t GlobalSize(HGLOBAL block) { return block != nullptr ? block->size : 0; }

HGLOBAL GlobalFree(HGLOBAL block) {
  delete block;
  return nullptr;
}
