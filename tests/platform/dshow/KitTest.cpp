// The base-class kit: connections and their media types, the allocator's waiting, the output queue's
// order and flushes, the asynchronous reader's reads, and the class factory's module count.
#include "KitFilters.h"

#include "platform/dshow/AsyncReader.h"
#include "platform/dshow/OutputQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <thread>

using namespace kittest;

namespace {

// The two subtypes only have to differ from each other; no decoder looks at them.
constexpr GUID kSubA = FourCCGuid(MakeFourCC('A', 'A', 'A', 'A'));
constexpr GUID kSubB = FourCCGuid(MakeFourCC('B', 'B', 'B', 'B'));

// Filters are made with no reference; the tests hold one each.
template <typename T, typename... Args>
CComPtr<T> Make(Args&&... args) {
  return CComPtr<T>(new T(std::forward<Args>(args)...));
}

// Returns a sample with one reference, which the tests hand on to the queue, or nullptr when no
// buffer could be had. The source must be paused first, since that commits the allocator, and the
// text must fit the pin's buffer size. With no flags given, the call waits while all buffers are
// out.
IMediaSample* FilledSample(TTestOutputPin* pin, const char* text, REFERENCE_TIME start) {
  IMediaSample* sample = nullptr;
  if (FAILED(pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) return nullptr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Leaves out the terminating zero, so the recorded data of "a" is one byte long and compares
  // equal to "a".
  const auto length = static_cast<LONG>(std::strlen(text));
  std::memcpy(data, text, static_cast<size_t>(length));
  sample->SetActualDataLength(length);
  // The shortest interval that is not empty: one unit of 100 ns.
  REFERENCE_TIME stop = start + 1;
  sample->SetTime(&start, &stop);
  return sample;
}

}  // namespace

TEST(DShowKit, ConnectionAgreesOnTheFirstTypeBothAccept) {
  auto source = Make<TTestSource>(std::vector<CMediaType>{MakeType(MEDIATYPE_Audio, kSubA), MakeType(MEDIATYPE_Video, kSubB)});
  auto sink = Make<TRecordingSink>(MEDIATYPE_Video);
  // With no type given, the pins work through the source's list: the audio type fails on the
  // sink's major type and the video type is taken.
  ASSERT_EQ(source->Output()->Connect(sink->Input(), nullptr), S_OK);
  // The sink does not look at subtypes, so kSubB can only come from the second offer.
  EXPECT_TRUE(IsEqualGUID(sink->Input()->CurrentMediaType().subtype, kSubB));
  EXPECT_EQ(sink->Input()->GetConnected(), static_cast<IPin*>(source->Output()));

  // A second connection and a disconnect while running are refused.
  auto other = Make<TRecordingSink>(MEDIATYPE_Video);
  EXPECT_EQ(source->Output()->Connect(other->Input(), nullptr), VFW_E_ALREADY_CONNECTED);
  // Pausing is enough, as only a stopped filter may change its connections.
  ASSERT_EQ(source->Pause(), S_OK);
  EXPECT_EQ(source->Output()->Disconnect(), VFW_E_NOT_STOPPED);
  source->Stop();
  // Disconnect clears one side only, so the sink's pin needs its own call. A repeated call finds
  // nothing to undo and says so with S_FALSE, which is not a failure.
  EXPECT_EQ(source->Output()->Disconnect(), S_OK);
  EXPECT_EQ(sink->Input()->Disconnect(), S_OK);
  EXPECT_EQ(source->Output()->Disconnect(), S_FALSE);
}

TEST(DShowKit, ConnectionWithoutCommonTypeIsRefused) {
  auto source = Make<TTestSource>(std::vector<CMediaType>{MakeType(MEDIATYPE_Audio, kSubA)});
  auto sink = Make<TRecordingSink>(MEDIATYPE_Video);
  // Checks only that it fails, as the code may depend on which offer was tried last. Both pins
  // must then be free again, with no half-made connection on either side.
  EXPECT_TRUE(FAILED(source->Output()->Connect(sink->Input(), nullptr)));
  EXPECT_FALSE(source->Output()->IsConnected());
  EXPECT_FALSE(sink->Input()->IsConnected());
  // A complete type that the input refuses.
  const CMediaType audio = MakeType(MEDIATYPE_Audio, kSubA);
  // A complete type is the only one tried. The source has it in its own list, so the refusal comes
  // from the sink.
  EXPECT_EQ(source->Output()->Connect(sink->Input(), &audio), VFW_E_TYPE_NOT_ACCEPTED);
}

TEST(DShowKit, AllocatorMakesBuffersOnFirstUseAndWaitsWhileAllAreOut) {
  IMemAllocator* allocator = CMemAllocator::CreateInstance();
  // Allocated() is not part of the allocator interface, so the test keeps a second pointer of the
  // concrete class. It holds no reference of its own.
  auto* kit = static_cast<CMemAllocator*>(allocator);
  // 200 buffers of 1 MiB aligned to 16 bytes: 200 MiB if Commit made them all at once. The counts
  // below, 0 after Commit and 1 after the first GetBuffer, show that it does not.
  ALLOCATOR_PROPERTIES request{200, 1 << 20, 16, 0};
  ALLOCATOR_PROPERTIES actual{};
  ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
  IMediaSample* first = nullptr;
  EXPECT_EQ(allocator->GetBuffer(&first, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
  ASSERT_EQ(allocator->Commit(), S_OK);
  EXPECT_EQ(kit->Allocated(), 0);
  ASSERT_EQ(allocator->GetBuffer(&first, nullptr, nullptr, 0), S_OK);
  BYTE* data = nullptr;
  first->GetPointer(&data);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
  EXPECT_EQ(kit->Allocated(), 1);
  first->Release();
  // The properties can change only when the allocator is decommitted and its buffers are back, so
  // both come before the next SetProperties.
  allocator->Decommit();

  // Two buffers: the third request waits until one comes back; a decommit wakes a waiter with an error.
  request = ALLOCATOR_PROPERTIES{2, 8, 1, 0};
  ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  IMediaSample* a = nullptr;
  IMediaSample* b = nullptr;
  ASSERT_EQ(allocator->GetBuffer(&a, nullptr, nullptr, 0), S_OK);
  ASSERT_EQ(allocator->GetBuffer(&b, nullptr, nullptr, 0), S_OK);
  IMediaSample* c = nullptr;
  // With both buffers out, the no-wait flag turns what would be a wait into an immediate timeout
  // code.
  EXPECT_EQ(allocator->GetBuffer(&c, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
  EXPECT_EQ(allocator->SetProperties(&request, &actual), VFW_E_ALREADY_COMMITTED);
  // The other thread writes c. This thread reads it only after get(), which makes the write
  // visible.
  auto waiter = std::async(std::launch::async, [&] { return allocator->GetBuffer(&c, nullptr, nullptr, 0); });
  // No result after 50 ms is taken to mean that the request is waiting.
  EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  a->Release();
  EXPECT_EQ(waiter.get(), S_OK);
  // Leaves one buffer free and one, b, still out, which the next step counts on.
  c->Release();
  // Takes the free buffer as d and then waits for e, since b is still out. Only the decommit can
  // end that wait. d is released after it, so a buffer may come back to a decommitted allocator.
  auto blocked = std::async(std::launch::async, [&] {
    IMediaSample* d = nullptr;
    IMediaSample* e = nullptr;
    allocator->GetBuffer(&d, nullptr, nullptr, 0);
    const HRESULT hr = allocator->GetBuffer(&e, nullptr, nullptr, 0);
    if (d != nullptr) d->Release();
    return hr;
  });
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  allocator->Decommit();
  EXPECT_EQ(blocked.get(), VFW_E_NOT_COMMITTED);
  // A sample still out keeps the allocator alive past its last outside reference.
  allocator->Release();
  b->Release();
}

TEST(DShowKit, OutputQueueKeepsControlInPlaceAndSendsExactBatches) {
  // 32 buffers for the ten samples of this test, so FilledSample never waits for a buffer while
  // the queue or the held sink keeps some.
  auto source = Make<TTestSource>(std::vector<CMediaType>{MakeType(MEDIATYPE_Video, kSubA)}, 32, 16);
  auto sink = Make<TRecordingSink>(MEDIATYPE_Video);
  ASSERT_EQ(source->Output()->Connect(sink->Input(), nullptr), S_OK);
  // The sink is paused first, so it can take samples before the source is able to send them.
  // Pausing the source also commits the allocator that FilledSample draws from.
  ASSERT_EQ(sink->Pause(), S_OK);
  ASSERT_EQ(source->Pause(), S_OK);
  HRESULT hr = S_OK;
  {
    // No automatic choice of mode, a thread of its own, and batches of exactly three. The
    // enclosing block destroys the queue, and so ends its thread, before the filters stop and the
    // pins disconnect.
    COutputQueue queue(sink->Input(), &hr, false, true, 3, true);
    ASSERT_EQ(hr, S_OK);
    // A part batch waits for its third sample; a segment pushes it out ahead of itself.
    queue.Receive(FilledSample(source->Output(), "a", 0));
    queue.Receive(FilledSample(source->Output(), "b", 1));
    queue.NewSegment(10, 20, 1.5);
    auto events = sink->WaitForEvents(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].data + events[1].data, "ab");
    EXPECT_EQ(events[2].kind, TSinkEvent::Segment);
    EXPECT_EQ(events[2].rate, 1.5);
    // Samples after a segment wait for a whole batch of their own, however the queue's thread looks at the
    // queue: here it is held in a delivery while the segment and two samples queue up behind it.
    sink->Hold(true);
    // These three fill a batch, so the queue's thread picks them up and stops in the sink at "c".
    for (const char* data : {"c", "d", "e"}) queue.Receive(FilledSample(source->Output(), data, 2));
    queue.NewSegment(30, 40, 1.0);
    queue.Receive(FilledSample(source->Output(), "f", 3));
    queue.Receive(FilledSample(source->Output(), "g", 4));
    sink->Hold(false);
    // Seven are the three from before, "cde" and the segment. "f" and "g" must not be among them,
    // as they are one short of a batch.
    events = sink->WaitForEvents(7);
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events[3].data + events[4].data + events[5].data, "cde");
    EXPECT_EQ(events[6].kind, TSinkEvent::Segment);
    queue.Receive(FilledSample(source->Output(), "h", 5));
    queue.EOS();
    // "h" completes the batch of "f" and "g", and the end of stream follows it: 7 + 3 + 1 = 11
    // events.
    events = sink->WaitForEvents(11);
    ASSERT_EQ(events.size(), 11u);
    EXPECT_EQ(events[7].data + events[8].data + events[9].data, "fgh");
    EXPECT_EQ(events[10].kind, TSinkEvent::EndOfStream);
    // 2 is the part batch that the first segment pushed out; the others are "cde" and "fgh".
    EXPECT_EQ(sink->Batches(), (std::vector<LONG>{2, 3, 3}));

    // A flush drops what waits and passes the flush on; afterwards samples flow again.
    queue.Receive(FilledSample(source->Output(), "lost", 6));
    // "lost" is a single sample and so is still waiting here. The count of 14 below leaves no room
    // for it: 11 events, the two flush events and "i".
    queue.BeginFlush();
    queue.EndFlush();
    queue.Receive(FilledSample(source->Output(), "i", 7));
    // "i" alone is no full batch and would wait for two more samples without this call.
    queue.SendAnyway();
    events = sink->WaitForEvents(14);
    ASSERT_EQ(events.size(), 14u);
    EXPECT_EQ(events[11].kind, TSinkEvent::BeginFlush);
    EXPECT_EQ(events[12].kind, TSinkEvent::EndFlush);
    EXPECT_EQ(events[13].data, "i");
  }
  source->Stop();
  sink->Stop();
  // Connected pins hold each other; the graph breaks that, here the test does.
  source->Output()->Disconnect();
  sink->Input()->Disconnect();
}

namespace {

// A stream over a byte string; a hole at a position answers E_PENDING there.
class TMemoryAsyncStream : public CAsyncStream {
 public:
  // The default of -1 means no hole, because SetPointer never lets the position become negative.
  explicit TMemoryAsyncStream(std::string bytes, LONGLONG pendingAt = -1) : FBytes(std::move(bytes)), FPendingAt(pendingAt) {}
  HRESULT SetPointer(LONGLONG position) override {
    // The position just past the last byte is allowed, so a read there succeeds with 0 bytes
    // instead of failing.
    if (position < 0 || position > static_cast<LONGLONG>(FBytes.size())) return E_FAIL;
    FPosition = position;
    return S_OK;
  }
  HRESULT Read(BYTE* buffer, DWORD count, BOOL, DWORD* bytesRead) override {
    *bytesRead = 0;
    // Only a read that starts on the hole is pending. With the hole at 8, one byte from 7 is read
    // normally.
    if (FPosition == FPendingAt) return E_PENDING;
    // Cuts the read at the end of the bytes: with ten bytes, two asked for at 9 give one.
    const auto n = std::min<LONGLONG>(count, static_cast<LONGLONG>(FBytes.size()) - FPosition);
    std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    *bytesRead = static_cast<DWORD>(n);
    return S_OK;
  }
  LONGLONG Size(LONGLONG* available) override {
    if (available != nullptr) *available = static_cast<LONGLONG>(FBytes.size());
    return static_cast<LONGLONG>(FBytes.size());
  }
  DWORD Alignment() override { return 1; }
  // SetPointer and Read share FPosition, so a caller has to hold this lock across the pair, or
  // another thread could move the position in between. The mutex is not recursive.
  void Lock() override { FLock.lock(); }
  void Unlock() override { FLock.unlock(); }

 private:
  std::string FBytes;
  LONGLONG FPendingAt;
  LONGLONG FPosition = 0;
  std::mutex FLock;
};

class TTestReader : public CAsyncReader {
 public:
  explicit TTestReader(CAsyncStream* stream) : CAsyncReader(u"test reader", nullptr, stream, nullptr, CLSID_TestSource) {
    m_mt = MakeType(MEDIATYPE_Stream, MEDIASUBTYPE_WAVE);
  }
};

}  // namespace

TEST(DShowKit, AsyncReaderReadsSyncAndQueued) {
  auto reader = Make<TTestReader>(new TMemoryAsyncStream("0123456789", 8));
  // The reading interface belongs to the output pin, not to the filter, so it is asked for there.
  CComPtr<IAsyncReader> async = CComPtr<IPin>(reader->GetPin(0)).As<IAsyncReader>(IID_IAsyncReader);
  ASSERT_TRUE(async);
  LONGLONG total = 0;
  LONGLONG available = 0;
  ASSERT_EQ(async->Length(&total, &available), S_OK);
  EXPECT_EQ(total, 10);
  struct Case {
    LONGLONG position;
    LONG length;
    HRESULT result;
    const char* bytes;
  } cases[] = {
      {0, 4, S_OK, "0123"},
      {6, 2, S_OK, "67"},
      {7, 1, S_OK, "7"},
      {8, 2, E_PENDING, ""},
      {10, 2, S_FALSE, ""},
  };
  for (const Case& c : cases) {
    // Zeroed and longer than the longest read of 4, so what was read is always a terminated
    // string. In the pending and end cases the empty string shows that nothing was written.
    char buffer[8] = {};
    EXPECT_EQ(async->SyncRead(c.position, c.length, reinterpret_cast<BYTE*>(buffer)), c.result) << c.position;
    EXPECT_STREQ(buffer, c.bytes) << c.position;
  }

  // A queued request, and one that a flush ends.
  CComPtr<IMemAllocator> allocator;
  ALLOCATOR_PROPERTIES props{2, 4, 1, 0};
  ASSERT_EQ(async->RequestAllocator(nullptr, &props, allocator.Receive()), S_OK);
  ASSERT_EQ(allocator->Commit(), S_OK);
  IMediaSample* sample = nullptr;
  ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
  // The byte range travels in the sample's times, scaled by UNITS: 2 to 6 means four bytes from
  // offset 2, which are "2345" and just fill the 4-byte buffer.
  REFERENCE_TIME start = 2 * UNITS;
  REFERENCE_TIME stop = 6 * UNITS;
  sample->SetTime(&start, &stop);
  ASSERT_EQ(async->Request(sample, 42), S_OK);
  IMediaSample* done = nullptr;
  DWORD_PTR user = 0;
  // The time limit keeps a lost request from hanging the test. The 42 given with the request comes
  // back unchanged to tell requests apart.
  ASSERT_EQ(async->WaitForNext(5000, &done, &user), S_OK);
  EXPECT_EQ(done, sample);
  EXPECT_EQ(user, 42u);
  BYTE* data = nullptr;
  done->GetPointer(&data);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "2345");
  async->BeginFlush();
  // During a flush even a wait of 0 ms reports the wrong state and not a timeout, and new requests
  // are turned down.
  EXPECT_EQ(async->WaitForNext(0, &done, &user), VFW_E_WRONG_STATE);
  EXPECT_EQ(async->Request(sample, 1), VFW_E_WRONG_STATE);
  async->EndFlush();
  // The request gave back the same sample, so one Release returns the buffer.
  sample->Release();
  allocator->Decommit();
}

TEST(DShowKit, ClassFactoryCreatesFromTemplatesAndCountsObjects) {
  static const CFactoryTemplate templates[] = {
      {u"sink", &CLSID_TestSink,
       [](IUnknown*, HRESULT*) -> CUnknown* { return new TRecordingSink(MEDIATYPE_Audio); }, nullptr},
  };
  // Other objects in the process may be alive, so later counts are compared with this one and not
  // with zero.
  const LONG before = CUnknown::ObjectsActive();
  CComPtr<IClassFactory> factory;
  // A class missing from the table is refused although the table itself is valid.
  EXPECT_EQ(GetClassObjectFromTemplates(templates, 1, CLSID_TestSource, IID_IClassFactory, factory.ReceiveVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  ASSERT_EQ(GetClassObjectFromTemplates(templates, 1, CLSID_TestSink, IID_IClassFactory, factory.ReceiveVoid()), S_OK);
  CComPtr<IBaseFilter> filter;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, filter.ReceiveVoid()), S_OK);
  CLSID clsid{};
  filter->GetClassID(&clsid);
  EXPECT_TRUE(IsEqualGUID(clsid, CLSID_TestSink));
  // Only greater, not by an exact number, so the test does not depend on how many objects a filter
  // counts for.
  EXPECT_GT(CUnknown::ObjectsActive(), before);
  filter.Reset();
  factory->LockServer(TRUE);
  EXPECT_EQ(CanUnloadModuleNow(), S_FALSE);
  // Each lock needs its unlock: a leftover one would keep the module loaded after the last object
  // is gone.
  factory->LockServer(FALSE);
  factory.Reset();
  EXPECT_EQ(CUnknown::ObjectsActive(), before);
  // The module can be unloadable only if nothing was alive before the test, so the check is left
  // out otherwise.
  if (before == 0) {
    EXPECT_EQ(CanUnloadModuleNow(), S_OK);
  }
}
