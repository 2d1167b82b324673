/*
 * Keeps one process-wide cache in a function-local static pointer; restarting it with another code
 * or freeing it goes through Clear, which empties the tree before deleting the folder.
 */
#include "common/FileCache.h"

#include "common/Utils.h"

#include <memory>

TFileCacheList::TFileCacheList() { FOwnsObjects = true; }

// Runs this class's Clear, folder included; the base destructor could no longer reach it.
TFileCacheList::~TFileCacheList() { Clear(); }

void TFileCacheList::Clear() {
  TObjectBinaryList::Clear();
  if (!FFolder.isEmpty()) {
    DeleteFolderTree(FFolder, true, true);
    FFolder.clear();
  }
}

void TFileCacheList::SetCode(int code) {
  if (code == FCode) return;
  Clear();
  FCode = code;
}

namespace {

std::unique_ptr<TFileCacheList>& TheFileCache() {
  static std::unique_ptr<TFileCacheList> cache;
  return cache;
}

}  // namespace

TFileCacheList* FileCache() { return TheFileCache().get(); }

void StartFileCache(int code) {
  auto& cache = TheFileCache();
  if (cache == nullptr) cache = std::make_unique<TFileCacheList>();
  cache->SetCode(code);
}

void FreeFileCache() { TheFileCache().reset(); }
