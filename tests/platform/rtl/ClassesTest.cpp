#include "platform/rtl/Classes.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using testsupport::TempDir;

TEST(MemoryStream, ReadWriteSeekAndSize) {
  TMemoryStream s;
  s.WriteBuffer("hello", 5);
  EXPECT_EQ(s.GetPosition(), 5);
  EXPECT_EQ(s.GetSize(), 5);
  s.SetPosition(8);  // writing past the end leaves a zero-filled gap
  s.WriteBuffer("!", 1);
  EXPECT_EQ(s.GetSize(), 9);
  EXPECT_EQ(std::memcmp(s.Memory(), "hello\0\0\0!", 9), 0);
  s.SetPosition(3);
  char buf[10] = {};
  EXPECT_EQ(s.Read(buf, 10), 6);  // a short read returns what there is
  EXPECT_EQ(s.Read(buf, 10), 0);
  s.SetPosition(1);
  EXPECT_THROW(s.ReadBuffer(buf, 9), EReadError);
  EXPECT_EQ(s.Seek(-2, soEnd), 7);
  EXPECT_EQ(s.Seek(1, soCurrent), 8);
  // A seek may go before the start: reading there gives nothing (and touches no memory before the data).
  EXPECT_EQ(s.Seek(-3, soBeginning), -3);
  EXPECT_EQ(s.Read(buf, 4), 0);
  EXPECT_THROW(s.ReadBuffer(buf, 1), EReadError);
  s.SetPosition(8);
  s.SetSize(2);
  EXPECT_EQ(s.GetPosition(), 2);
  EXPECT_EQ(s.GetSize(), 2);
  s.SetSize(4);
  EXPECT_EQ(std::memcmp(s.Memory(), "he\0\0", 4), 0);
  s.Clear();
  EXPECT_EQ(s.GetSize(), 0);
}

TEST(MemoryStream, GapsReadAsZeroWhatTheBufferHeldBefore) {
  TMemoryStream s;
  s.WriteBuffer("abcdefgh", 8);
  s.SetSize(2);
  s.SetPosition(5);  // over bytes the buffer still holds from before
  s.WriteBuffer("x", 1);
  ASSERT_EQ(s.GetSize(), 6);
  EXPECT_EQ(std::memcmp(s.Memory(), "ab\0\0\0x", 6), 0);
  s.SetSize(1);
  s.SetSize(3);
  EXPECT_EQ(std::memcmp(s.Memory(), "a\0\0", 3), 0);
  // Reserved room is no content until it is taken as written.
  s.Reserve(1 << 20);
  EXPECT_EQ(s.GetSize(), 3);
  std::memcpy(static_cast<char*>(s.Memory()) + 3, "yz", 2);
  s.SetWrittenSize(5);
  EXPECT_EQ(std::memcmp(s.Memory(), "a\0\0yz", 5), 0);
  s.SetPosition(5);
  s.SetWrittenSize(4);
  EXPECT_EQ(s.GetPosition(), 4);
}

// A stream that hands out at most three bytes per read, as sources over database blobs may.
class TTrickleStream : public TMemoryStream {
 public:
  int64_t Read(void* buffer, int64_t count) override { return TMemoryStream::Read(buffer, std::min<int64_t>(count, 3)); }
};

TEST(Stream, ReadBufferReadsOnWhileTheStreamDelivers) {
  TTrickleStream s;
  s.WriteBuffer("0123456789", 10);
  s.SetPosition(0);
  char buf[10] = {};
  s.ReadBuffer(buf, 8);
  EXPECT_EQ(std::memcmp(buf, "01234567", 8), 0);
  EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);  // two bytes are left
  TMemoryStream copy;
  s.SetPosition(0);
  EXPECT_EQ(copy.CopyFrom(&s, 10), 10);
  EXPECT_EQ(std::memcmp(copy.Memory(), "0123456789", 10), 0);
}

TEST(MemoryStream, CopyFromAndFiles) {
  TempDir dir;
  TMemoryStream a;
  a.WriteBuffer("0123456789", 10);
  TMemoryStream b;
  EXPECT_EQ(b.CopyFrom(&a, 0), 10);  // 0: the whole source from its start
  a.SetPosition(4);
  EXPECT_EQ(b.CopyFrom(&a, 3), 3);
  EXPECT_EQ(b.GetSize(), 13);
  EXPECT_EQ(std::memcmp(b.Memory(), "0123456789456", 13), 0);
  a.SetPosition(9);
  EXPECT_THROW(b.CopyFrom(&a, 5), EReadError);

  b.SaveToFile(dir.File("b.bin"));
  TMemoryStream c;
  c.LoadFromFile(dir.File("b.bin"));
  EXPECT_EQ(c.GetSize(), 13);
  EXPECT_EQ(c.GetPosition(), 0);
  EXPECT_EQ(std::memcmp(c.Memory(), b.Memory(), 13), 0);
}

TEST(FileStream, OpenModesAndErrors) {
  TempDir dir;
  const QString path = dir.File("f.dat");
  EXPECT_THROW(TFileStream(path, fmOpenRead), EFOpenError);
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("abcdef", 6);
    EXPECT_EQ(f.GetSize(), 6);
  }
  {
    TFileStream f(path, fmOpenReadWrite);
    f.SetPosition(2);
    f.WriteBuffer("XY", 2);
    f.SetSize(5);
  }
  {
    TFileStream f(path, fmOpenRead | fmShareDenyWrite);
    char buf[8] = {};
    EXPECT_EQ(f.Read(buf, 8), 5);
    EXPECT_STREQ(buf, "abXYe");
    EXPECT_EQ(f.FileName(), path);
    EXPECT_EQ(f.Write("z", 1), 0);  // opened for reading only
  }
  try {
    TFileStream f(dir.File("no/such/file"), fmCreate);
    FAIL() << "created a file in a missing folder";
  } catch (const EFCreateError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot create file \"")));
  }
  EXPECT_THROW(TFileStream(dir.Path(), fmOpenRead), EFOpenError);  // a folder is not a file
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FileExists(dir.Path()));
  EXPECT_TRUE(DirectoryExists(dir.Path()));
  EXPECT_TRUE(RenameFile(path, dir.File("g.dat")));
  EXPECT_TRUE(DeleteFile(dir.File("g.dat")));
  EXPECT_FALSE(DeleteFile(dir.File("g.dat")));
}

TEST(FileStream, ShareModesBecomeAdvisoryLocks) {
  TempDir dir;
  const QString path = dir.File("locked.dat");
  { TFileStream f(path, fmCreate); f.WriteBuffer("data", 4); }
  {
    TFileStream reader(path, fmOpenRead | fmShareDenyWrite);
    TFileStream second(path, fmOpenRead | fmShareDenyWrite);  // two deny-write readers share the file
    EXPECT_THROW(TFileStream(path, fmOpenReadWrite | fmShareExclusive), EFOpenError);
    // A create with a share mode must not truncate the file it could not lock.
    EXPECT_THROW(TFileStream(path, fmCreate | fmShareExclusive), EFCreateError);
    EXPECT_EQ(reader.GetSize(), 4);
  }
  {
    TFileStream owner(path, fmOpenReadWrite | fmShareExclusive);
    EXPECT_THROW(TFileStream(path, fmOpenRead | fmShareDenyWrite), EFOpenError);
    TFileStream unlocked(path, fmOpenRead | fmShareDenyNone);  // no share mode, no lock
    EXPECT_EQ(unlocked.GetSize(), 4);
  }
  TFileStream again(path, fmOpenRead | fmShareExclusive);  // locks end with their streams
}

}  // namespace
