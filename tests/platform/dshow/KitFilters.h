// Small filters on the base-class kit for the media tests: a source whose one output pin offers given
// media types and delivers what the test hands it, and a sink that records everything that reaches its
// input pin (samples with their times and flags, segments, ends of stream, flushes).
#pragma once

#include "platform/dshow/BaseClasses.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace kittest {

// Differs from the sink's id only in the last byte, which is enough: the class factory test asks
// for this id from a table that lists only the sink and expects a refusal.
constexpr CLSID CLSID_TestSource = {0x1E5C1D50, 0x5E0A, 0x4A3B, {0x9A, 0x11, 0x10, 0x20, 0x30, 0x40, 0x50, 0x61}};
constexpr CLSID CLSID_TestSink = {0x1E5C1D50, 0x5E0A, 0x4A3B, {0x9A, 0x11, 0x10, 0x20, 0x30, 0x40, 0x50, 0x62}};


// An output pin whose offers, acceptance and buffers are fixed by its constructor arguments, so
// each test sets up the negotiation it wants. The order of the types is the order in which they
// are offered.
class TTestOutputPin : public CBaseOutputPin {
 public:
  TTestOutputPin(CBaseFilter* filter, CCritSec* lock, std::vector<CMediaType> types, LONG buffers, LONG size)
      : CBaseOutputPin(u"test output", filter, lock, nullptr, u"Out"),
        FTypes(std::move(types)), FBuffers(buffers), FSize(size) {}

  // Compares the major type and subtype alone, so a type with another format block still passes.
  // The refusal, S_FALSE, is a success code: callers must compare with S_OK and not use SUCCEEDED.
  HRESULT CheckMediaType(const CMediaType* mt) override {
    for (const CMediaType& type : FTypes)
      if (IsEqualGUID(type.majortype, mt->majortype) && IsEqualGUID(type.subtype, mt->subtype)) return S_OK;
    return S_FALSE;
  }
  HRESULT GetMediaType(int position, CMediaType* mt) override {
    // With two types, positions 0 and 1 give a type and 2 ends the enumeration. A negative
    // position is an error, not an end.
    if (position < 0) return E_INVALIDARG;
    if (position >= static_cast<int>(FTypes.size())) return VFW_S_NO_MORE_ITEMS;
    *mt = FTypes[static_cast<size_t>(position)];
    return S_OK;
  }
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    // Overwrites whatever count and size the other side proposed but leaves its alignment and
    // prefix in the request. The allocator's own status is the result.
    request->cBuffers = FBuffers;
    request->cbBuffer = FSize;
    ALLOCATOR_PROPERTIES actual{};
    return allocator->SetProperties(request, &actual);
  }

 private:
  std::vector<CMediaType> FTypes;
  LONG FBuffers;
  LONG FSize;
};

class TTestSource : public CBaseFilter {
 public:
  // FLock is declared before FPin, so the lock that the filter and pin share is constructed before
  // the pin and destroyed after it.
  explicit TTestSource(std::vector<CMediaType> types, LONG buffers = 4, LONG size = 64)
      : CBaseFilter(u"test source", nullptr, &FLock, CLSID_TestSource),
        FPin(this, &FLock, std::move(types), buffers, size) {}
  int GetPinCount() override { return 1; }
  // The pin is a member of the filter, so the pointer is good only while the filter lives.
  CBasePin* GetPin(int index) override { return index == 0 ? &FPin : nullptr; }
  TTestOutputPin* Output() { return &FPin; }

 private:
  CCritSec FLock;
  TTestOutputPin FPin;
};

// One thing the sink saw.
struct TSinkEvent {
  // The kind tells which fields count: a sample fills the times, flags and data, a segment fills
  // start, stop and rate, and the others leave the defaults.
  enum Kind { Sample, Segment, EndOfStream, BeginFlush, EndFlush } kind = Sample;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  // True only when GetTime answered S_OK, that is with both times. A sample that has a start but
  // no stop gives another success code and counts as untimed.
  bool timed = false;
  bool sync = false;
  bool discontinuity = false;
  bool preroll = false;
  double rate = 1.0;
  std::string data;
};

inline TSinkEvent SinkEvent(TSinkEvent::Kind kind) {
  TSinkEvent event;
  event.kind = kind;
  return event;
}

// The pin calls the sink and the sink holds the pin by value, so the pin's methods are defined
// further down, where both classes are complete.
class TRecordingSink;

class TRecordingPin : public CBaseInputPin {
 public:
  TRecordingPin(TRecordingSink* filter, CCritSec* lock, GUID major);
  // Any subtype of the wanted major type passes, so the output pin's list decides the subtype.
  HRESULT CheckMediaType(const CMediaType* mt) override {
    return IsEqualGUID(mt->majortype, FMajor) ? S_OK : S_FALSE;
  }
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  // Not a counted reference: the sink contains this pin, and a reference back would keep the sink
  // alive for ever.
  TRecordingSink* FSink;
  GUID FMajor;
};

class TRecordingSink : public CBaseFilter {
 public:
  explicit TRecordingSink(GUID major)
      : CBaseFilter(u"recording sink", nullptr, &FLock, CLSID_TestSink), FPin(this, &FLock, major) {}
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? &FPin : nullptr; }
  TRecordingPin* Input() { return &FPin; }

  void Record(TSinkEvent event) {
    {
      std::lock_guard<std::mutex> lock(FEventsLock);
      FEvents.push_back(std::move(event));
    }
    // Notifies after the lock is released, so a woken waiter does not run straight into a mutex
    // that is still held. The wake must reach all, as event waiters and held deliveries share this
    // condition variable.
    FChanged.notify_all();
  }
  // Waits (up to 10 s) until at least count events came; returns a copy of them.
  std::vector<TSinkEvent> WaitForEvents(size_t count) {
    std::unique_lock<std::mutex> lock(FEventsLock);
    // The predicate is checked under the lock before any waiting, so events that came earlier
    // count too. A timeout is not reported: the list is then just shorter than count, and callers
    // have to check its size before indexing.
    FChanged.wait_for(lock, std::chrono::seconds(10), [&] { return FEvents.size() >= count; });
    return FEvents;
  }
  std::vector<TSinkEvent> Events() {
    std::lock_guard<std::mutex> lock(FEventsLock);
    return FEvents;
  }
  // The number of samples of each ReceiveMultiple call, in order.
  void RecordBatch(LONG count) {
    // Wakes nobody. The count is stored before the samples of its batch are recorded, on the same
    // thread, so a test that has waited for those events finds it here.
    std::lock_guard<std::mutex> lock(FEventsLock);
    FBatches.push_back(count);
  }
  std::vector<LONG> Batches() {
    std::lock_guard<std::mutex> lock(FEventsLock);
    return FBatches;
  }
  // While held, every sample waits in Receive before it is recorded.
  void Hold(bool held) {
    {
      std::lock_guard<std::mutex> lock(FEventsLock);
      FHeld = held;
    }
    FChanged.notify_all();
  }
  // Has no time limit, unlike WaitForEvents: a test that calls Hold(true) must call Hold(false),
  // or the delivering thread stays here.
  void WaitWhileHeld() {
    std::unique_lock<std::mutex> lock(FEventsLock);
    FChanged.wait(lock, [&] { return !FHeld; });
  }

 private:
  CCritSec FLock;
  TRecordingPin FPin;
  std::mutex FEventsLock;
  std::condition_variable FChanged;
  std::vector<TSinkEvent> FEvents;
  std::vector<LONG> FBatches;
  bool FHeld = false;
};

inline TRecordingPin::TRecordingPin(TRecordingSink* filter, CCritSec* lock, GUID major)
    : CBaseInputPin(u"recording input", filter, lock, nullptr, u"In"), FSink(filter), FMajor(major) {}

inline HRESULT TRecordingPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  // Records the number handed in, not the number processed. The base call then passes the samples
  // on to Receive, which records them one by one.
  FSink->RecordBatch(count);
  return CBaseInputPin::ReceiveMultiple(samples, count, processed);
}

inline HRESULT TRecordingPin::Receive(IMediaSample* sample) {
  // Waits before the base class looks at the sample, so the pin's state is judged when the hold
  // ends and not when the sample arrived.
  FSink->WaitWhileHeld();
  const HRESULT hr = CBaseInputPin::Receive(sample);
  // S_FALSE leaves here as well, so a sample that the base class turns away during a flush is not
  // recorded.
  if (hr != S_OK) return hr;
  TSinkEvent event;
  event.timed = sample->GetTime(&event.start, &event.stop) == S_OK;
  event.sync = sample->IsSyncPoint() == S_OK;
  event.discontinuity = sample->IsDiscontinuity() == S_OK;
  event.preroll = sample->IsPreroll() == S_OK;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Copies the bytes, because the buffer goes back to its allocator after delivery and is filled
  // again. The length is the actual data length, not the buffer size, and zero bytes are kept.
  event.data.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(sample->GetActualDataLength()));
  FSink->Record(std::move(event));
  return S_OK;
}

inline HRESULT TRecordingPin::EndOfStream() {
  FSink->Record(SinkEvent(TSinkEvent::EndOfStream));
  return S_OK;
}

inline HRESULT TRecordingPin::BeginFlush() {
  // The base class goes first, so the pin is already refusing samples when a test sees the event.
  CBaseInputPin::BeginFlush();
  FSink->Record(SinkEvent(TSinkEvent::BeginFlush));
  return S_OK;
}

inline HRESULT TRecordingPin::EndFlush() {
  // Same order as in BeginFlush: once the event is visible, the pin accepts samples again.
  CBaseInputPin::EndFlush();
  FSink->Record(SinkEvent(TSinkEvent::EndFlush));
  return S_OK;
}

inline HRESULT TRecordingPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  TSinkEvent event = SinkEvent(TSinkEvent::Segment);
  event.start = start;
  event.stop = stop;
  event.rate = rate;
  FSink->Record(std::move(event));
  return S_OK;
}

// A media type of the major type and subtype with no format block.
inline CMediaType MakeType(const GUID& major, const GUID& sub) {
  CMediaType mt(major);
  mt.SetSubtype(sub);
  mt.SetFormatType(FORMAT_None);
  return mt;
}

}  // namespace kittest
