/*
 * Runs TComStreamAdapter over memory streams and checks the result codes, positions, bytes and
 * reference counts it gives back through IStream and IImageBytes. Most cases fill a stream with
 * 200 known bytes, leave it at position 100 and then construct the adapter, because the position
 * found at construction becomes the adapter's origin. TProbeStream makes stream failures and
 * destruction visible, so error mapping and ownership can be checked from outside. AdapterRef
 * holds the reference that keeps an adapter alive; it is declared after the stream, so the adapter
 * goes first.
 */
#include "common/StreamAdapter.h"

#include "platform/rtl/Classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A memory stream that can fail on demand, ignore size changes and report its own destruction.
class TProbeStream : public TMemoryStream {
 public:
  explicit TProbeStream(bool* destroyed = nullptr) : FDestroyed(destroyed) {}
  // Writes through the pointer during destruction, so the bool must outlive the stream. The tests
  // declare it first for that reason.
  ~TProbeStream() override {
    if (FDestroyed != nullptr) *FDestroyed = true;
  }
  int64_t Read(void* buffer, int64_t count) override {
    // Thrown before the base class is reached, so a failing call leaves contents and position as
    // they were.
    if (Failing) throw EReadError(QStringLiteral("read failed"));
    return TMemoryStream::Read(buffer, count);
  }
  int64_t Write(const void* buffer, int64_t count) override {
    if (Failing) throw EWriteError(QStringLiteral("write failed"));
    return TMemoryStream::Write(buffer, count);
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (Failing) throw EStreamError(QStringLiteral("seek failed"));
    return TMemoryStream::Seek(offset, origin);
  }
  int64_t GetSize() override {
    if (Failing) throw EStreamError(QStringLiteral("size failed"));
    return TMemoryStream::GetSize();
  }
  void SetSize(int64_t size) override {
    // Ignoring the size raises nothing: a caller notices only by comparing the size afterwards.
    if (!IgnoreSetSize) TMemoryStream::SetSize(size);
  }
  // Switched on in the middle of a test, after Fill and the adapter's construction have used the
  // working stream.
  bool Failing = false;
  bool IgnoreSetSize = false;

 private:
  bool* FDestroyed;
};

// 200 bytes 0, 1, ..., 199, positioned at 100.
void Fill(TMemoryStream& stream) {
  for (int i = 0; i < 200; ++i) {
    const auto b = static_cast<uint8_t>(i);
    stream.WriteBuffer(&b, 1);
  }
  // Half of the data lies before this position, so an offset wrongly counted from the stream's
  // start gives a different byte value.
  stream.SetPosition(100);
}

// Holds one reference for the test's scope.
class AdapterRef {
 public:
  // A new adapter has a count of 0, so this takes it to 1. The Release in the destructor is then
  // the last one and the adapter deletes itself.
  explicit AdapterRef(TComStreamAdapter* adapter) : FAdapter(adapter) { FAdapter->AddRef(); }
  ~AdapterRef() { FAdapter->Release(); }
  TComStreamAdapter* operator->() const { return FAdapter; }
  TComStreamAdapter* get() const { return FAdapter; }

 private:
  TComStreamAdapter* FAdapter;
};

// With the origin at 100, adapter position p is stream position 100 + p. Sizes are not shifted:
// they stay 200.
TEST(StreamAdapter, PositionsAreRelativeToTheOriginAndSizesAreWhole) {
  TMemoryStream stream;
  Fill(stream);
  AdapterRef adapter(new TComStreamAdapter(&stream, TStreamOwnership::soReference));

  // Starts at 99 so that the 0 expected below proves the call wrote the result.
  uint64_t position = 99;
  ASSERT_EQ(adapter->Seek(0, STREAM_SEEK_SET, &position), S_OK);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(stream.GetPosition(), 100);
  ASSERT_EQ(adapter->Seek(10, STREAM_SEEK_CUR, &position), S_OK);
  EXPECT_EQ(position, 10u);
  EXPECT_EQ(stream.GetPosition(), 110);
  // The end is that of the whole stream: 200 - 20 = 180, less the origin 100 gives 80.
  ASSERT_EQ(adapter->Seek(-20, STREAM_SEEK_END, &position), S_OK);
  EXPECT_EQ(position, 80u);  // 180 in the stream

  uint8_t bytes[4] = {};
  ULONG read = 0;
  // The new position is optional, so null is accepted. Position 5 is stream byte 105, which holds
  // the value 105.
  ASSERT_EQ(adapter->Seek(5, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(adapter->Read(bytes, 4, &read), S_OK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(bytes[0], 105);
  EXPECT_EQ(bytes[3], 108);

  // At the end a read succeeds with nothing read.
  ASSERT_EQ(adapter->Seek(0, STREAM_SEEK_END, nullptr), S_OK);
  // A leftover 7 would show that the count is not written when nothing is read.
  read = 7;
  EXPECT_EQ(adapter->Read(bytes, 10, &read), S_OK);
  EXPECT_EQ(read, 0u);

  // Stat reports the stream's whole size and leaves the caller's name and mode alone.
  char16_t name[] = u"n";
  STATSTG stat{};
  stat.pwcsName = name;
  stat.grfMode = 0x12;
  // Preset to nonzero values, because Stat has to overwrite the times with 0 while it keeps name
  // and mode.
  stat.mtime = {1, 2};
  ASSERT_EQ(adapter->Stat(&stat, STATFLAG_DEFAULT), S_OK);
  EXPECT_EQ(stat.cbSize, 200u);
  EXPECT_EQ(stat.type, STGTY_STREAM);
  EXPECT_EQ(stat.grfLocksSupported, LOCK_WRITE);
  EXPECT_EQ(stat.mtime.dwLowDateTime, 0u);
  EXPECT_EQ(stat.pwcsName, name);
  EXPECT_EQ(stat.grfMode, 0x12u);
  EXPECT_EQ(adapter->Stat(nullptr, STATFLAG_DEFAULT), S_OK);

  UINT count = 0;
  // Counts the whole stream, not the 100 bytes that follow the origin.
  ASSERT_EQ(adapter->CountBytes(&count), S_OK);
  EXPECT_EQ(count, 200u);
}

TEST(StreamAdapter, WritesAndSetsTheUnderlyingSize) {
  TProbeStream stream;
  Fill(stream);
  AdapterRef adapter(new TComStreamAdapter(&stream, TStreamOwnership::soReference));
  const uint8_t data[3] = {0xAA, 0xBB, 0xCC};
  ULONG written = 0;
  // Offset 2 is stream byte 102, so the three bytes land at 102 to 104 in the stream's memory.
  ASSERT_EQ(adapter->Seek(2, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(adapter->Write(data, 3, &written), S_OK);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(static_cast<const uint8_t*>(stream.Memory())[102], 0xAA);
  EXPECT_EQ(static_cast<const uint8_t*>(stream.Memory())[104], 0xCC);

  // The size given is the stream's size, not added to the origin.
  EXPECT_EQ(adapter->SetSize(150), S_OK);
  EXPECT_EQ(stream.GetSize(), 150);
  // The stream now stays at 150 without raising an error, so asking for 120 must be reported as a
  // failure from the size alone.
  stream.IgnoreSetSize = true;
  EXPECT_EQ(adapter->SetSize(120), E_FAIL);
}

TEST(StreamAdapter, ResultCodesOfRefusedAndFailingCalls) {
  TProbeStream stream;
  Fill(stream);
  AdapterRef adapter(new TComStreamAdapter(&stream, TStreamOwnership::soReference));
  uint8_t buffer[4];
  ULONG n = 0;
  EXPECT_EQ(adapter->Read(nullptr, 4, &n), STG_E_INVALIDPOINTER);
  EXPECT_EQ(adapter->Write(nullptr, 4, &n), STG_E_INVALIDPOINTER);
  // The valid seek origins are 0, 1 and 2; 3 is the first value outside them.
  EXPECT_EQ(adapter->Seek(0, 3, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(adapter->CopyTo(nullptr, 1, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(adapter->Commit(0), S_OK);
  EXPECT_EQ(adapter->Revert(), STG_E_REVERTED);
  EXPECT_EQ(adapter->LockRegion(0, 1, LOCK_WRITE), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(adapter->UnlockRegion(0, 1, LOCK_WRITE), STG_E_INVALIDFUNCTION);
  // Starts as a valid pointer, so the null check below shows that Clone clears its output even
  // when it refuses.
  IStream* clone = adapter.get();
  EXPECT_EQ(adapter->Clone(&clone), E_NOTIMPL);
  EXPECT_EQ(clone, nullptr);

  // Errors the stream raises stay inside the adapter.
  stream.Failing = true;
  STATSTG stat{};
  // Each entry point turns the exception into its own code. A failed read gives S_FALSE, which is
  // still a success code, so callers that test only for failure do not see it.
  EXPECT_EQ(adapter->Read(buffer, 4, &n), S_FALSE);
  EXPECT_EQ(adapter->Write(buffer, 4, &n), STG_E_CANTSAVE);
  EXPECT_EQ(adapter->Seek(0, STREAM_SEEK_SET, nullptr), STG_E_INVALIDPOINTER);
  EXPECT_EQ(adapter->Stat(&stat, STATFLAG_DEFAULT), E_UNEXPECTED);
  const void* block = nullptr;
  EXPECT_EQ(adapter->LockBytes(4, 0, &block), E_UNEXPECTED);
  EXPECT_EQ(block, nullptr);
  // TProbeStream::SetSize has no check of Failing, so this error comes from another override that
  // is reached while the size is being set.
  EXPECT_EQ(adapter->SetSize(10), E_UNEXPECTED);
  stream.Failing = false;
}

TEST(StreamAdapter, AdapterWithoutAStream) {
  // Ownership with a null stream: the final Release has nothing to delete and must cope with that.
  AdapterRef adapter(new TComStreamAdapter(nullptr, TStreamOwnership::soOwned));
  uint8_t buffer[4];
  ULONG n = 0;
  UINT count = 9;
  const void* block = nullptr;
  EXPECT_EQ(adapter->Read(buffer, 4, &n), STG_E_INVALIDPOINTER);
  EXPECT_EQ(adapter->Write(buffer, 4, &n), STG_E_INVALIDPOINTER);
  // Counting is the exception here: it succeeds and reports 0 instead of refusing the missing
  // stream.
  EXPECT_EQ(adapter->CountBytes(&count), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(adapter->LockBytes(4, 0, &block), STG_E_INVALIDPOINTER);
}

TEST(StreamAdapter, LockBytesReadsFromTheOriginAndPutsThePositionBack) {
  TMemoryStream stream;
  Fill(stream);
  AdapterRef adapter(new TComStreamAdapter(&stream, TStreamOwnership::soReference));
  // Moved after construction, to show that the origin stays at 100. Offset 10 therefore yields
  // bytes 110 to 113, not 160 onwards.
  stream.SetPosition(150);
  const void* block = nullptr;
  ASSERT_EQ(adapter->LockBytes(4, 10, &block), S_OK);
  ASSERT_NE(block, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(block);
  EXPECT_EQ(bytes[0], 110);
  EXPECT_EQ(bytes[3], 113);
  EXPECT_EQ(stream.GetPosition(), 150);
  // Takes the block back with the same count and offset that locked it.
  EXPECT_EQ(adapter->UnlockBytes(block, 4, 10), S_OK);

  // A block that runs past the end hands out zeros for the missing bytes.
  ASSERT_EQ(adapter->LockBytes(8, 96, &block), S_OK);
  bytes = static_cast<const uint8_t*>(block);
  EXPECT_EQ(bytes[3], 199);
  EXPECT_EQ(bytes[4], 0);
  EXPECT_EQ(bytes[7], 0);
  adapter->UnlockBytes(block, 8, 96);
  EXPECT_EQ(adapter->LockBytes(4, 0, nullptr), STG_E_INVALIDPOINTER);
}

TEST(StreamAdapter, InterfacesShareOneReferenceCount) {
  bool destroyed = false;
  auto* stream = new TProbeStream(&destroyed);
  // No AdapterRef here: the count is still 0, and the first successful QueryInterface takes it to
  // 1.
  auto* adapter = new TComStreamAdapter(stream, TStreamOwnership::soOwned);

  void* face = nullptr;
  ASSERT_EQ(adapter->QueryInterface(IID_IStream, &face), S_OK);
  auto* asStream = static_cast<IStream*>(face);
  EXPECT_EQ(asStream, static_cast<IStream*>(adapter));
  // Each query adds a reference that is released at once, so the count is 1 again after each
  // round. The pointers must be equal, since COM compares objects by their IUnknown.
  for (const IID& iid : {IID_IUnknown, IID_ISequentialStream}) {
    ASSERT_EQ(adapter->QueryInterface(iid, &face), S_OK);
    EXPECT_EQ(face, static_cast<void*>(asStream));
    asStream->Release();
  }
  // The second face brings the count to 2.
  ASSERT_EQ(asStream->QueryInterface(IID_IImageBytes, &face), S_OK);
  auto* asBytes = static_cast<IImageBytes*>(face);
  EXPECT_EQ(asBytes, static_cast<IImageBytes*>(adapter));
  // The two interfaces sit at different addresses within one object, so a void pointer must be
  // cast back to the interface that was asked for.
  EXPECT_NE(static_cast<void*>(asBytes), static_cast<void*>(asStream));

  // Filled with a valid pointer first, because a refused query has to null it.
  face = adapter;
  EXPECT_EQ(adapter->QueryInterface(IID_IPersist, &face), E_NOINTERFACE);
  EXPECT_EQ(face, nullptr);

  // Two references out, one per face; the count is shared.
  EXPECT_EQ(asBytes->AddRef(), 3u);
  EXPECT_EQ(asStream->Release(), 2u);
  EXPECT_EQ(asBytes->Release(), 1u);
  EXPECT_FALSE(destroyed);
  // The last reference deletes the adapter; neither face may be used after this.
  EXPECT_EQ(asBytes->Release(), 0u);
  EXPECT_TRUE(destroyed);  // the adapter owned the stream
}

TEST(StreamAdapter, ReferencedStreamOutlivesTheAdapter) {
  bool destroyed = false;
  // Lives on the stack, so an adapter that deleted a merely referenced stream would destroy it
  // here and set the flag.
  TProbeStream stream(&destroyed);
  auto* adapter = new TComStreamAdapter(&stream, TStreamOwnership::soReference);
  EXPECT_EQ(adapter->AddRef(), 1u);  // the count starts at 0
  EXPECT_EQ(adapter->Release(), 0u);
  EXPECT_FALSE(destroyed);
  const uint8_t b = 7;
  stream.WriteBuffer(&b, 1);  // still usable
  EXPECT_EQ(stream.GetSize(), 1);
}

}  // namespace
