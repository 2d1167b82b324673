// The file cache of web content delivery: a tree of cached objects keyed by name, under a folder that holds
// the cached files and a numeric code that says which content they belong to. Changing the code, clearing
// the cache or freeing it empties the tree and deletes the folder with everything in it.
//
// One process-wide cache exists while content delivery runs in its cache mode: `StartFileCache` makes it,
// `FileCache` reaches it, `FreeFileCache` frees it. It is used by one thread at a time.
#pragma once

#include "common/ObjectBinaryList.h"

#include <QString>

class TFileCacheList : public TObjectBinaryList {
 public:
  static constexpr int kInitialCode = 31819;

  // An owning tree with code 31819 and no folder.
  TFileCacheList();
  // Clears the cache (deleting the folder).
  ~TFileCacheList() override;

  // Empties the tree, freeing its objects; then, when a folder is set, deletes it with its files and
  // subfolders and forgets it.
  void Clear() override;

  int Code() const { return FCode; }
  // A code other than the current one clears the cache first.
  void SetCode(int code);
  const QString& Folder() const { return FFolder; }
  void SetFolder(const QString& folder) { FFolder = folder; }

 private:
  int FCode = kInitialCode;
  QString FFolder;
};

// The process-wide cache, or null when none was started.
TFileCacheList* FileCache();
// Makes the process-wide cache when there is none, then sets its code.
void StartFileCache(int code);
// Frees the process-wide cache, if any, and forgets it.
void FreeFileCache();
