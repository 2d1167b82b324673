/*
 * Checks that the cache frees its objects and removes its folder from disk, both when its code
 * changes and when the cache itself is freed. Cached objects add one to an int of the test as they
 * die, so a leak shows as too low a number and a double free as too high. The last test drives the
 * single process-wide cache through its start and free calls.
 */
#include "common/FileCache.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Counts its own destruction, to see the cache free what it owns exactly once.
class TCountedObject : public TObject {
 public:
  // The int is borrowed and must outlive the cache, whose destructor still writes to it through
  // the objects.
  explicit TCountedObject(int* freed) : FFreed(freed) {}
  ~TCountedObject() override { ++*FFreed; }

 private:
  int* FFreed;
};

// A cache folder with a file and a subfolder holding another file.
QString MakeCacheFolder(const TempDir& dir) {
  const QString folder = dir.File(QStringLiteral("cache"));
  QDir().mkpath(folder + QStringLiteral("/sub"));
  WriteFileBytes(folder + QStringLiteral("/a.htm"), "a");
  WriteFileBytes(folder + QStringLiteral("/sub/b.jpg"), "b");
  return folder;
}

TEST(FileCache, NewCacheOwnsItsObjectsUnderTheInitialCode) {
  TFileCacheList cache;
  EXPECT_TRUE(cache.OwnsObjects());
  EXPECT_EQ(cache.Code(), 31819);
  EXPECT_TRUE(cache.Folder().isEmpty());
}

TEST(FileCache, SetCodeClearsOnlyWhenTheCodeChanges) {
  TempDir dir;
  int freed = 0;
  TFileCacheList cache;
  cache.Add(QStringLiteral("a.htm"), new TCountedObject(&freed));
  cache.SetFolder(MakeCacheFolder(dir));

  // This is the code a new cache starts with, so objects and files stay.
  cache.SetCode(31819);
  EXPECT_EQ(freed, 0);
  EXPECT_NE(cache.Find(QStringLiteral("a.htm")), nullptr);
  EXPECT_TRUE(QFileInfo::exists(dir.File(QStringLiteral("cache/sub/b.jpg"))));

  cache.SetCode(7);
  EXPECT_EQ(cache.Code(), 7);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(cache.Find(QStringLiteral("a.htm")), nullptr);
  EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("cache"))));
  EXPECT_TRUE(cache.Folder().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(dir.Path()));  // only the cache folder goes
}

TEST(FileCache, FreeingTheCacheDeletesItsFolder) {
  TempDir dir;
  int freed = 0;
  {
    // The inner block ends the cache while the counter and the temporary folder are still there to
    // be checked.
    TFileCacheList cache;
    cache.Add(QStringLiteral("x"), new TCountedObject(&freed));
    cache.Add(QStringLiteral("y"), new TCountedObject(&freed));
    cache.SetFolder(MakeCacheFolder(dir));
  }
  EXPECT_EQ(freed, 2);
  EXPECT_FALSE(QFileInfo::exists(dir.File(QStringLiteral("cache"))));
}

TEST(FileCache, ProcessWideCacheIsMadeOnceAndFreed) {
  // Begins with no cache, whatever ran earlier in the process.
  FreeFileCache();
  EXPECT_EQ(FileCache(), nullptr);
  StartFileCache(5);
  TFileCacheList* first = FileCache();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Code(), 5);
  int freed = 0;
  first->Add(QStringLiteral("k"), new TCountedObject(&freed));
  StartFileCache(5);
  EXPECT_EQ(FileCache(), first);
  EXPECT_EQ(freed, 0);
  // Another code empties the existing cache and does not replace it, so pointers to it stay good.
  StartFileCache(6);
  EXPECT_EQ(FileCache(), first);
  EXPECT_EQ(first->Code(), 6);
  EXPECT_EQ(freed, 1);
  FreeFileCache();
  EXPECT_EQ(FileCache(), nullptr);
  FreeFileCache();  // nothing to free
}

}  // namespace
