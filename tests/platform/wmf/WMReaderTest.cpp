// The reader on ASF clips that ffmpeg writes: its profile against ffprobe, the user-provided clock (every
// sample up to the given time, then OnTime, then nothing until the next time), and forward-only play.
#include "MediaSupport.h"
#include "TestSupport.h"

#include "platform/dshow/BaseClasses.h"
#include "platform/wmf/Wmf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

using testsupport::TClip;

namespace {

// A read-only IStream over bytes in memory.
class TMemoryIStream : public IStream {
 public:
  // The new object already counts one reference, which its creator must take over without adding
  // another, as Open does with Adopt.
  explicit TMemoryIStream(QByteArray bytes) : FBytes(std::move(bytes)) {}
  HRESULT QueryInterface(const IID& iid, void** object) override {
    // The three interfaces form one line of inheritance, so the same pointer answers for each of
    // them.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IStream) || IsEqualGUID(iid, IID_ISequentialStream)) {
      *object = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++FRef; }
  ULONG Release() override {
    // The count is kept in a local because the members are gone after the delete.
    const ULONG count = --FRef;
    if (count == 0) delete this;
    return count;
  }
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
    const uint64_t size = static_cast<uint64_t>(FBytes.size());
    // Seek may leave the position past the end; the comparison keeps the unsigned subtraction from
    // wrapping and gives 0 bytes. With 100 bytes, position 90 and a request for 20, n is 10.
    const ULONG n = FPosition < size ? static_cast<ULONG>(std::min<uint64_t>(count, size - FPosition)) : 0;
    if (n > 0) std::memcpy(buffer, FBytes.constData() + FPosition, n);
    FPosition += n;
    if (read != nullptr) *read = n;
    // A short or empty read is still a success, so the reader has to notice the end from the
    // returned count.
    return S_OK;
  }
  HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) override {
    // Origins other than start and current count from the end of the data.
    const int64_t base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(FPosition) : FBytes.size();
    FPosition = static_cast<uint64_t>(base + move);
    if (newPosition != nullptr) *newPosition = FPosition;
    return S_OK;
  }
  HRESULT SetSize(uint64_t) override { return E_NOTIMPL; }
  HRESULT CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT LockRegion(uint64_t, uint64_t, DWORD) override { return E_NOTIMPL; }
  HRESULT UnlockRegion(uint64_t, uint64_t, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG* statistics, DWORD) override {
    // Clears the fields not set below, among them the name pointer, so a caller finds no string to
    // free.
    std::memset(statistics, 0, sizeof(*statistics));
    statistics->type = STGTY_STREAM;
    statistics->cbSize = static_cast<uint64_t>(FBytes.size());
    return S_OK;
  }
  HRESULT Clone(IStream**) override { return E_NOTIMPL; }

 private:
  // Private, so that the object cannot live on the stack and goes away through Release.
  virtual ~TMemoryIStream() = default;
  std::atomic<ULONG> FRef{1};
  QByteArray FBytes;
  uint64_t FPosition = 0;
};

// Holds received samples as well as those expected from ffprobe; in the latter, size stays 0 and
// is not compared.
struct TDelivered {
  WORD stream;
  int64_t time;
  int64_t duration;
  DWORD flags;
  size_t size;
};

// Records what the reader hands over; samples come in the reader's own buffers.
class TRecordingCallback : public IWMReaderCallback, public IWMReaderCallbackAdvanced {
 public:
  virtual ~TRecordingCallback() = default;
  HRESULT QueryInterface(const IID& iid, void** object) override {
    // Both bases bring their own IUnknown, so the cast must name one of them. IUnknown is answered
    // through IWMReaderCallback each time, which keeps the object's COM identity the same.
    if (IsEqualGUID(iid, IID_IWMReaderCallbackAdvanced)) {
      *object = static_cast<IWMReaderCallbackAdvanced*>(this);
    } else if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IWMReaderCallback) ||
               IsEqualGUID(iid, IID_IWMStatusCallback)) {
      *object = static_cast<IWMReaderCallback*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++FRef; }
  ULONG Release() override { return --FRef; }  // lives on the test's stack

  HRESULT OnStatus(WMT_STATUS status, HRESULT hr, WMT_ATTR_DATATYPE, BYTE*, void*) override {
    Change([&] { FStatuses.emplace_back(status, hr); });
    return S_OK;
  }
  // The test that compares samples asks for compressed ones per stream, and those come through
  // OnStreamSample; nothing is recorded here.
  HRESULT OnSample(DWORD, QWORD, QWORD, DWORD, INSSBuffer*, void*) override { return E_UNEXPECTED; }
  HRESULT OnStreamSample(WORD stream, QWORD time, QWORD duration, DWORD flags, INSSBuffer* buffer, void*) override {
    DWORD length = 0;
    // Only the length is kept. No reference to the buffer is taken, so it must not be used after
    // this call returns.
    buffer->GetLength(&length);
    Change([&] { FSamples.push_back({stream, static_cast<int64_t>(time), static_cast<int64_t>(duration), flags, length}); });
    return S_OK;
  }
  HRESULT OnTime(QWORD time, void*) override {
    Change([&] { FTimes.push_back(static_cast<int64_t>(time)); });
    return S_OK;
  }
  HRESULT OnStreamSelection(WORD, WORD*, WMT_STREAM_SELECTION*, void*) override { return S_OK; }
  HRESULT OnOutputPropsChanged(DWORD, WM_MEDIA_TYPE*, void*) override { return S_OK; }
  HRESULT AllocateForStream(WORD, DWORD, INSSBuffer**, void*) override { return E_UNEXPECTED; }
  HRESULT AllocateForOutput(DWORD, DWORD, INSSBuffer**, void*) override { return E_NOTIMPL; }

  // Waits (up to 10 s) for the status; returns its result, or E_ABORT when it did not come.
  HRESULT WaitForStatus(WMT_STATUS status) {
    std::unique_lock<std::mutex> lock(FLock);
    HRESULT result = E_ABORT;
    FChanged.wait_for(lock, std::chrono::seconds(10), [&] {
      // Searches the whole history, so a status that came before the wait began is found too. If
      // it came more than once, the latest result wins; a repeat cannot be told from the first.
      for (const auto& [s, hr] : FStatuses)
        if (s == status) result = hr;
      // E_ABORT doubles as the mark for not yet seen, so a status that itself carried E_ABORT
      // would wait out the full time.
      return result != E_ABORT;
    });
    return result;
  }
  // Counts from the start of the test, not from the previous wait.
  bool WaitForTimes(size_t count) {
    std::unique_lock<std::mutex> lock(FLock);
    return FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FTimes.size() >= count; });
  }
  // Returns a copy made under the lock, so a test can walk it while the reader goes on delivering.
  std::vector<TDelivered> Samples() {
    std::lock_guard<std::mutex> lock(FLock);
    return FSamples;
  }
  std::vector<int64_t> Times() {
    std::lock_guard<std::mutex> lock(FLock);
    return FTimes;
  }
  ULONG References() const { return FRef; }

 private:
  // Recorded events pass through here: the change is made under the lock and waiters are woken
  // after it is released. The change must not call a method that locks FLock, since the mutex is
  // not recursive.
  template <typename F>
  void Change(F change) {
    {
      std::lock_guard<std::mutex> lock(FLock);
      change();
    }
    FChanged.notify_all();
  }
  // Starts at 0 because the test's own ownership is not counted; what remains at the end is what
  // the reader still holds.
  std::atomic<ULONG> FRef{0};
  std::mutex FLock;
  std::condition_variable FChanged;
  std::vector<std::pair<WMT_STATUS, HRESULT>> FStatuses;
  std::vector<TDelivered> FSamples;
  std::vector<int64_t> FTimes;
};

class WMReaderTest : public ::testing::Test {
 protected:
  void Open(TClip clip) {
    FPath = testsupport::MediaClip(clip);
    ASSERT_FALSE(FPath.isEmpty());
    ASSERT_EQ(WMCreateReader(nullptr, 0, FReader.Receive()), S_OK);
    FAdvanced = FReader.As<IWMReaderAdvanced2>(IID_IWMReaderAdvanced2);
    ASSERT_TRUE(FAdvanced);
    // The local pointer lets go when Open returns; from then on the stream lives by the references
    // the reader took.
    CComPtr<IStream> stream = CComPtr<IStream>::Adopt(new TMemoryIStream(testsupport::ReadFileBytes(FPath)));
    ASSERT_EQ(FAdvanced->OpenStream(stream.Get(), &FCallback, nullptr), S_OK);
    // S_OK from OpenStream only says that opening has begun; the outcome comes with this status.
    ASSERT_EQ(FCallback.WaitForStatus(WMT_OPENED), S_OK);
  }
  void TearDown() override {
    if (FReader) {
      FReader->Close();
      // Closing finishes in the background. Waiting for it keeps late callbacks from reaching a
      // fixture that is being destroyed.
      FCallback.WaitForStatus(WMT_CLOSED);
    }
    // Both pointers refer to the same reader, so both must be released before the reference check
    // below means anything.
    FAdvanced.Reset();
    FReader.Reset();
    // The reader gives the callback back when it goes.
    EXPECT_EQ(FCallback.References(), 0u);
  }

  QString FPath;
  // Declared before the reader pointers and therefore destroyed after them.
  TRecordingCallback FCallback;
  CComPtr<IWMReader> FReader;
  CComPtr<IWMReaderAdvanced2> FAdvanced;
};

TEST_F(WMReaderTest, ProfileNumbersNamesAndBoundsTheStreams) {
  Open(TClip::Wmv);
  CComPtr<IWMProfile> profile = FReader.As<IWMProfile>(IID_IWMProfile);
  ASSERT_TRUE(profile);
  DWORD count = 0;
  ASSERT_EQ(profile->GetStreamCount(&count), S_OK);
  // Fatal, because the loop below uses this count to index a table of two entries.
  ASSERT_EQ(count, 2u);
  // ffmpeg numbers the streams from 1 in their order; neither has a name or a maximum in the header.
  struct Expect {
    WORD number;
    GUID major;
    // As the header states no maximum, these are the reader's own values: 12288 bytes for the
    // pictures and 65536 for the sound.
    DWORD maxSize;
  } expects[] = {{1, MEDIATYPE_Video, 64 * 48 * 4}, {2, MEDIATYPE_Audio, 64 * 1024}};
  for (DWORD i = 0; i < count; ++i) {
    CComPtr<IWMStreamConfig> config;
    ASSERT_EQ(profile->GetStream(i, config.Receive()), S_OK);
    WORD number = 0;
    config->GetStreamNumber(&number);
    EXPECT_EQ(number, expects[i].number);
    char16_t name[32];
    // Goes in as the room in characters, not bytes, and must match the array.
    WORD length = 32;
    ASSERT_EQ(config->GetStreamName(name, &length), S_OK);
    // The reader makes up a name from the number, such as "Stream 1".
    EXPECT_EQ(QString::fromUtf16(name), QStringLiteral("Stream %1").arg(number));
    CComPtr<IWMMediaProps> props = config.As<IWMMediaProps>(IID_IWMMediaProps);
    GUID major = GUID_NULL;
    props->GetType(&major);
    EXPECT_TRUE(IsEqualGUID(major, expects[i].major));
    DWORD maxSize = 0;
    ASSERT_EQ(FAdvanced->GetMaxStreamSampleSize(number, &maxSize), S_OK);
    EXPECT_EQ(maxSize, expects[i].maxSize);
    // Starts as off, so the selected state has to come from the reader.
    WMT_STREAM_SELECTION selection = WMT_OFF;
    FAdvanced->GetStreamSelected(number, &selection);
    EXPECT_EQ(selection, WMT_ON);
  }
  CComPtr<IWMHeaderInfo> header = FReader.As<IWMHeaderInfo>(IID_IWMHeaderInfo);
  // Stream 0 addresses the attributes of the file as a whole.
  WORD stream = 0;
  // Starts with another type than the expected one, so the check below proves that the call set
  // it.
  WMT_ATTR_DATATYPE type = WMT_TYPE_DWORD;
  QWORD duration = 0;
  WORD length = sizeof(duration);
  ASSERT_EQ(header->GetAttributeByName(&stream, u"Duration", &type, reinterpret_cast<BYTE*>(&duration), &length), S_OK);
  EXPECT_EQ(type, WMT_TYPE_QWORD);
  // The tolerance of 500000 units of 100 ns is 50 ms.
  EXPECT_NEAR(static_cast<double>(duration), static_cast<double>(testsupport::ProbeDuration(FPath)), 500000.0);
}

TEST_F(WMReaderTest, UserClockDeliversUpToTheGivenTimeThenReportsIt) {
  Open(TClip::Wmv);
  ASSERT_EQ(FAdvanced->SetUserProvidedClock(TRUE), S_OK);
  // Asks for the compressed samples as stored, which is what makes them comparable with ffprobe's
  // packets.
  for (WORD number : {1, 2}) ASSERT_EQ(FAdvanced->SetReceiveStreamSamples(number, TRUE), S_OK);
  ASSERT_EQ(FReader->Start(0, 0, 1.0f, nullptr), S_OK);
  ASSERT_EQ(FCallback.WaitForStatus(WMT_STARTED), S_OK);
  // Nothing goes out before the first time.
  EXPECT_TRUE(FCallback.Samples().empty());
  // Half a second in 100 ns units.
  ASSERT_EQ(FAdvanced->DeliverTime(5000000), S_OK);
  // OnTime follows the last sample due, so once it is recorded the list for this time is complete
  // and can be counted.
  ASSERT_TRUE(FCallback.WaitForTimes(1));
  EXPECT_EQ(FCallback.Times(), std::vector<int64_t>{5000000});
  const auto probe = testsupport::ProbePackets(FPath);
  // The file stores no durations of pictures: ffprobe's come from the frame rate it measures.
  std::vector<TDelivered> expected;
  // ffprobe counts streams from 0 and the reader from 1. Stream 1 here is the sound, whose
  // durations are kept, while pictures get 0.
  for (const auto& packet : probe)
    expected.push_back({static_cast<WORD>(packet.stream + 1), packet.time, packet.stream == 1 ? packet.duration : 0,
                        packet.key ? WM_SF_CLEANPOINT : 0u, 0});
  // The samples in file order up to the first one after the time.
  const auto early = FCallback.Samples();
  // A packet at exactly 5000000 still belongs to the first part. The search stops at the first
  // later packet in file order, even if an earlier time follows it.
  const auto firstLater = std::find_if(expected.begin(), expected.end(), [](const TDelivered& d) { return d.time > 5000000; });
  ASSERT_EQ(early.size(), static_cast<size_t>(firstLater - expected.begin()));
  // Keeps the comparison above from passing on next to nothing.
  ASSERT_GT(early.size(), 10u);
  // Ten seconds lets the rest of the clip out, so the end of file follows.
  ASSERT_EQ(FAdvanced->DeliverTime(UNITS * 10), S_OK);
  ASSERT_EQ(FCallback.WaitForStatus(WMT_EOF), S_OK);
  const auto all = FCallback.Samples();
  // Fatal, because the loop indexes both lists by the same position.
  ASSERT_EQ(all.size(), expected.size());
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].stream, expected[i].stream);
    EXPECT_EQ(all[i].time, expected[i].time);
    EXPECT_EQ(all[i].duration, expected[i].duration);
    // Masked, since a stream's first sample also carries the discontinuity flag, which the
    // expected list leaves out.
    EXPECT_EQ(all[i].flags & WM_SF_CLEANPOINT, expected[i].flags);
    EXPECT_GT(all[i].size, 0u);
  }
  // The first sample of each stream after the start is a discontinuity, no other is.
  for (size_t i = 0; i < all.size(); ++i) {
    // True when no earlier sample has the same stream. For i = 0 the range is empty, and none_of
    // gives true.
    const bool first = std::none_of(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(i),
                                    [&](const TDelivered& d) { return d.stream == all[i].stream; });
    EXPECT_EQ((all[i].flags & WM_SF_DISCONTINUITY) != 0, first) << i;
  }
  // The sound's first packet comes before the file's start.
  EXPECT_LT(all.front().time, 0);
}

TEST_F(WMReaderTest, PlaysForwardOnly) {
  Open(TClip::Wma);
  // Besides standstill and reverse, slow motion at 0.5 and a rate of 11 are refused, each directly
  // by the return value.
  for (float rate : {-1.0f, -2.0f, 0.5f, 0.0f, 11.0f}) EXPECT_EQ(FReader->Start(0, 0, rate, nullptr), E_INVALIDARG) << rate;
  // The same reader still accepts a valid rate, so the refused calls did not leave it started or
  // broken.
  EXPECT_EQ(FReader->Start(0, 0, 2.0f, nullptr), S_OK);
  EXPECT_EQ(FCallback.WaitForStatus(WMT_STARTED), S_OK);
}

}  // namespace
