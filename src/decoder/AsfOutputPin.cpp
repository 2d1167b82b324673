// The output side: the pins with their delivery queues and seeking, the sample buffer that lets the reader
// write into the downstream allocators' buffers, the reader's call-backs, its clock and seeking.
#include "decoder/AsfReaderFilter.h"

#include <algorithm>

namespace {

// Buffers asked for per pin. Once all of them are queued or held downstream, AllocateForStream
// blocks and thereby slows the reader down.
constexpr LONG kBufferCount = 200;
// The current position is missing from the set, in keeping with GetCurrentPosition, which is not
// implemented.
constexpr DWORD kSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                               AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

// A reader time relative to the segment start, as a stream time at the rate. The difference is signed:
// a sample before the start (or before the file's own start) comes out negative at every rate.
REFERENCE_TIME SegmentTime(uint64_t readerTime, REFERENCE_TIME start, double rate) {
  // For example, reader time 30,000,000 with start 50,000,000 gives -20,000,000, and at rate 2.0 a
  // stream time of -10,000,000.
  const auto difference = static_cast<int64_t>(readerTime - static_cast<uint64_t>(start));
  const double scaled = static_cast<double>(difference) / rate;
  // Just below 2^63, since converting a double outside the target's range is undefined. The
  // comparisons are negated so that a NaN, as from 0 / 0 at rate 0, is caught by the first one
  // too.
  constexpr double kLimit = 9.2e18;
  if (!(scaled < kLimit)) return INT64_MAX;
  if (!(scaled > -kLimit)) return INT64_MIN;
  return static_cast<REFERENCE_TIME>(scaled);
}

}  // namespace

// --- CAsfOutputPin -------------------------------------------------------------------------------------

CAsfOutputPin::CAsfOutputPin(CAsfReaderFilter* filter, CCritSec* lock, HRESULT* hr, const char16_t* name)
    : CBaseOutputPin(u"ASF output", filter, lock, hr, name), FFilter(filter) {
  // The filter's map holds the pin; it goes when the input's connection breaks.
  OwnReferenceCount();
}

CAsfOutputPin::~CAsfOutputPin() = default;

HRESULT CAsfOutputPin::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IMediaSeeking)) return GetInterfaceOf(static_cast<IMediaSeeking*>(this), object);
  if (IsEqualGUID(iid, IID_IQualityControl)) return GetInterfaceOf(static_cast<IQualityControl*>(this), object);
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

// OpenReader calls this for each new pin. The type is the only one the pin offers or accepts, and
// the size feeds DecideBufferSize.
void CAsfOutputPin::SetStreamType(const CMediaType& mt, DWORD maxSampleSize) {
  FType = mt;
  FMaxSampleSize = maxSampleSize;
}

// S_FALSE is the refusal here, so the result must be compared with S_OK; SUCCEEDED would take it
// for acceptance.
HRESULT CAsfOutputPin::CheckMediaType(const CMediaType* mt) { return *mt == FType ? S_OK : S_FALSE; }

HRESULT CAsfOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *mt = FType;
  return S_OK;
}

HRESULT CAsfOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  request->cBuffers = kBufferCount;
  // The allocator's size field is a signed LONG, hence the cap. AllocateForStream later checks
  // every buffer against the size the reader wants.
  request->cbBuffer = static_cast<LONG>(std::min<DWORD>(FMaxSampleSize, INT32_MAX));
  ALLOCATOR_PROPERTIES actual{};
  return allocator->SetProperties(request, &actual);
}

// Returns a counted copy, so a queue in use survives Inactive dropping it at the same moment. The
// lock covers the copy alone; calls into the queue, which may block, run without it.
std::shared_ptr<COutputQueue> CAsfOutputPin::Queue() {
  std::lock_guard<std::mutex> lock(FQueueLock);
  return FQueue;
}

// An unconnected pin succeeds without a queue, and Deliver then answers S_FALSE. The base class
// goes first because it commits the allocator that the buffers come from.
HRESULT CAsfOutputPin::Active() {
  FNewSegmentPending = true;
  if (!IsConnected()) return S_OK;
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  HRESULT made = S_OK;
  // Always queued on a thread of its own, in batches of 10.
  auto queue = std::make_shared<COutputQueue>(GetConnected(), &made, false, true, 10, true, 10, 0, false);
  std::lock_guard<std::mutex> lock(FQueueLock);
  FQueue = std::move(queue);
  return made;
}

HRESULT CAsfOutputPin::Inactive() {
  // The base class decommits the allocator first, which frees a reader thread waiting in
  // AllocateForStream.
  const HRESULT hr = CBaseOutputPin::Inactive();
  std::shared_ptr<COutputQueue> queue;
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    queue.swap(FQueue);
  }
  // Destroying the queue waits for its thread to finish, so it happens outside FQueueLock;
  // otherwise other callers of Queue would wait as well.
  queue.reset();
  return hr;
}

HRESULT CAsfOutputPin::Deliver(IMediaSample* sample) {
  const std::shared_ptr<COutputQueue> queue = Queue();
  if (!queue) return S_FALSE;
  // The exchange lets just one sample after Active or a flush announce the segment. That sample is
  // marked discontinuous whatever OnStreamSample set from the reader's flags.
  if (FNewSegmentPending.exchange(false)) {
    sample->SetDiscontinuity(TRUE);
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = -1;
    double rate = 1.0;
    FFilter->GetPositions(&start, &stop, &rate, nullptr);
    // A negative stop means no stop position, which downstream is expressed by the largest time.
    queue->NewSegment(start, stop < 0 ? MAXLONGLONG : stop, rate);
  }
  // The queue releases the sample it is given, so it gets a reference of its own; the caller keeps
  // and releases its own.
  sample->AddRef();
  return queue->Receive(sample);
}

HRESULT CAsfOutputPin::DeliverEndOfStream() {
  if (const auto queue = Queue()) queue->EOS();
  return S_OK;
}

HRESULT CAsfOutputPin::DeliverBeginFlush() {
  if (const auto queue = Queue()) queue->BeginFlush();
  return S_OK;
}

HRESULT CAsfOutputPin::DeliverEndFlush() {
  if (const auto queue = Queue()) queue->EndFlush();
  // The next sample has to announce a segment again, because Seek stores new positions after the
  // flush.
  FNewSegmentPending = true;
  return S_OK;
}

// Sends on an incomplete batch. The queue otherwise holds samples back until ten are together.
void CAsfOutputPin::SendAnyway() {
  if (const auto queue = Queue()) queue->SendAnyway();
}

HRESULT CAsfOutputPin::Notify(IBaseFilter*, Quality) { return E_NOTIMPL; }
HRESULT CAsfOutputPin::SetSink(IQualityControl*) { return S_OK; }

// --- IMediaSeeking -------------------------------------------------------------------------------------

HRESULT CAsfOutputPin::GetCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  *capabilities = kSeekingCaps;
  return S_OK;
}

HRESULT CAsfOutputPin::CheckCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  // S_FALSE as soon as one requested capability is lacking; the caller's mask is left unchanged.
  return (*capabilities & ~kSeekingCaps) != 0 ? S_FALSE : S_OK;
}

HRESULT CAsfOutputPin::IsFormatSupported(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

HRESULT CAsfOutputPin::QueryPreferredFormat(GUID* format) {
  if (format == nullptr) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CAsfOutputPin::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

HRESULT CAsfOutputPin::IsUsingTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

// Choosing a format doubles as the claim to seeking: media time takes the ownership, or fails when
// another pin has it, and TIME_FORMAT_NONE gives it back.
HRESULT CAsfOutputPin::SetTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  if (IsEqualGUID(*format, TIME_FORMAT_NONE)) {
    FFilter->GiveUpSeekingOwnership(this);
    return S_OK;
  }
  if (!IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME)) return E_NOTIMPL;
  return FFilter->TakeSeekingOwnership(this) ? S_OK : E_NOTIMPL;
}

HRESULT CAsfOutputPin::GetDuration(LONGLONG* duration) {
  if (duration == nullptr) return E_POINTER;
  FFilter->GetPositions(nullptr, nullptr, nullptr, duration);
  return S_OK;
}

HRESULT CAsfOutputPin::GetStopPosition(LONGLONG* stop) {
  if (stop == nullptr) return E_POINTER;
  REFERENCE_TIME duration = 0;
  FFilter->GetPositions(nullptr, stop, nullptr, &duration);
  // Without a stop position the end of the file counts as the stop.
  if (*stop < 0) *stop = duration;
  return S_OK;
}

HRESULT CAsfOutputPin::GetCurrentPosition(LONGLONG*) { return E_NOTIMPL; }

HRESULT CAsfOutputPin::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                         const GUID* sourceFormat) {
  if (target == nullptr) return E_POINTER;
  // A null format stands for the current one, which here is media time as well, so every accepted
  // conversion is a plain copy.
  const auto isMediaTime = [](const GUID* f) { return f == nullptr || IsEqualGUID(*f, TIME_FORMAT_MEDIA_TIME); };
  if (!isMediaTime(targetFormat) || !isMediaTime(sourceFormat)) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

// A pin that is not the owner reports success without acting, so a seek sent through several
// streams restarts the reader once and does not look failed on the others.
HRESULT CAsfOutputPin::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  // Only the owner seeks: the same request comes through every stream's chain.
  if (!FFilter->TakeSeekingOwnership(this)) return S_OK;
  return FFilter->SetPositions(current, currentFlags, stop, stopFlags);
}

HRESULT CAsfOutputPin::GetPositions(LONGLONG* current, LONGLONG* stop) {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  REFERENCE_TIME duration = 0;
  FFilter->GetPositions(&start, &end, nullptr, &duration);
  if (current != nullptr) *current = start;
  if (stop != nullptr) *stop = end < 0 ? duration : end;
  return S_OK;
}

// The whole file counts as available, from 0 to its duration.
HRESULT CAsfOutputPin::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest != nullptr) *earliest = 0;
  if (latest != nullptr) FFilter->GetPositions(nullptr, nullptr, nullptr, latest);
  return S_OK;
}

HRESULT CAsfOutputPin::SetRate(double rate) {
  // As with SetPositions, a request from a pin that is not the owner is ignored but still
  // succeeds.
  if (FFilter->TakeSeekingOwnership(this)) FFilter->SetRate(rate);
  return S_OK;
}

HRESULT CAsfOutputPin::GetRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  FFilter->GetPositions(nullptr, nullptr, rate, nullptr);
  return S_OK;
}

HRESULT CAsfOutputPin::GetPreroll(LONGLONG* preroll) {
  if (preroll == nullptr) return E_POINTER;
  *preroll = 0;
  return S_OK;
}

// --- CSampleBuffer -------------------------------------------------------------------------------------

CSampleBuffer::CSampleBuffer(IMediaSample* sample) : CUnknown(u"sample buffer", nullptr), FSample(sample) {
  FSample->AddRef();
  // Until the reader calls SetLength, the buffer reports its full size as its length.
  FSample->SetActualDataLength(FSample->GetSize());
}

// The sample is still here only when nobody called TakeSample, as when the reader drops a buffer
// undelivered.
CSampleBuffer::~CSampleBuffer() { SafeRelease(FSample); }

HRESULT CSampleBuffer::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_INSSBuffer)) return GetInterfaceOf(static_cast<INSSBuffer*>(this), object);
  if (IsEqualGUID(iid, IID_ISampleBufferAccess)) return GetInterfaceOf(static_cast<ISampleBufferAccess*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CSampleBuffer::GetLength(DWORD* length) {
  if (length == nullptr) return E_POINTER;
  if (FSample == nullptr) return E_UNEXPECTED;
  *length = static_cast<DWORD>(FSample->GetActualDataLength());
  return S_OK;
}

HRESULT CSampleBuffer::SetLength(DWORD length) {
  if (FSample == nullptr) return E_UNEXPECTED;
  // The sample's length is a signed LONG, so a larger value would turn negative in the cast.
  if (length > static_cast<DWORD>(INT32_MAX)) return E_INVALIDARG;
  return FSample->SetActualDataLength(static_cast<LONG>(length));
}

HRESULT CSampleBuffer::GetMaxLength(DWORD* length) {
  if (length == nullptr) return E_POINTER;
  if (FSample == nullptr) return E_UNEXPECTED;
  *length = static_cast<DWORD>(FSample->GetSize());
  return S_OK;
}

HRESULT CSampleBuffer::GetBuffer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  if (FSample == nullptr) return E_UNEXPECTED;
  return FSample->GetPointer(buffer);
}

HRESULT CSampleBuffer::GetBufferAndLength(BYTE** buffer, DWORD* length) {
  if (buffer == nullptr || length == nullptr) return E_POINTER;
  if (FSample == nullptr) return E_UNEXPECTED;
  *length = static_cast<DWORD>(FSample->GetActualDataLength());
  return FSample->GetPointer(buffer);
}

// Hands over the wrapper's own reference, which the caller must release. Afterwards the wrapper is
// empty: a second call gives null and the buffer methods return E_UNEXPECTED.
IMediaSample* CSampleBuffer::TakeSample() {
  IMediaSample* sample = FSample;
  FSample = nullptr;
  return sample;
}

// --- The reader's call-backs ---------------------------------------------------------------------------

HRESULT CAsfReaderFilter::AllocateForStream(WORD streamNumber, DWORD size, INSSBuffer** buffer, void*) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = nullptr;
  CAsfOutputPin* pin = OutputPin(streamNumber);
  if (pin == nullptr) return E_INVALIDARG;
  IMediaSample* sample = nullptr;
  // Waits while all of the pin's buffers are out.
  const HRESULT hr = pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr;
  // The allocator may have settled on smaller buffers than were asked for, and the reader would
  // write past the end of one.
  if (sample->GetSize() < 0 || static_cast<DWORD>(sample->GetSize()) < size) {
    sample->Release();
    return E_FAIL;
  }
  auto* wrapped = new CSampleBuffer(sample);
  // The wrapper took a reference of its own, so the one from GetDeliveryBuffer goes; the sample
  // now lives as long as the wrapper holds it.
  sample->Release();
  return GetInterfaceOf(static_cast<INSSBuffer*>(wrapped), reinterpret_cast<void**>(buffer));
}

HRESULT CAsfReaderFilter::OnStreamSample(WORD streamNumber, QWORD sampleTime, QWORD sampleDuration, DWORD flags,
                                         INSSBuffer* buffer, void*) {
  CAsfOutputPin* pin = OutputPin(streamNumber);
  if (pin == nullptr) return E_INVALIDARG;
  // Only a buffer that offers ISampleBufferAccess, as those from AllocateForStream do, can give up
  // its media sample; others are refused.
  CComPtr<ISampleBufferAccess> access;
  if (buffer == nullptr || FAILED(buffer->QueryInterface(IID_ISampleBufferAccess, access.ReceiveVoid())) || !access)
    return E_NOINTERFACE;
  IMediaSample* sample = access->TakeSample();
  if (sample == nullptr) return E_INVALIDARG;
  REFERENCE_TIME start = 0;
  double rate = 1.0;
  GetPositions(&start, nullptr, &rate, nullptr);
  // With start 50,000,000 and rate 2.0, a sample at 60,000,000 lasting 400,000 runs from 5,000,000
  // to 5,200,000 in stream time.
  REFERENCE_TIME begin = SegmentTime(sampleTime, start, rate);
  REFERENCE_TIME end = SegmentTime(sampleTime + sampleDuration, start, rate);
  sample->SetTime(&begin, &end);
  // Samples before the start position come out negative. They are delivered all the same, since a
  // decoder needs them to build up to the start, but are marked as not to be shown.
  sample->SetPreroll(begin < 0 ? TRUE : FALSE);
  sample->SetSyncPoint((flags & WM_SF_CLEANPOINT) != 0 ? TRUE : FALSE);
  sample->SetDiscontinuity((flags & (WM_SF_DISCONTINUITY | WM_SF_DATALOSS)) != 0 ? TRUE : FALSE);
  const HRESULT hr = pin->Deliver(sample);
  // Pushes the sample out at once rather than leaving it in the queue until a batch is full.
  pin->SendAnyway();
  // Ends the reference taken over from the wrapper; the queue has its own.
  sample->Release();
  return hr;
}

HRESULT CAsfReaderFilter::OnStatus(WMT_STATUS status, HRESULT hr, WMT_ATTR_DATATYPE, BYTE*, void*) {
  CAutoLock lock(&FStateLock);
  switch (status) {
    case WMT_ERROR:
      NotifyEvent(EC_ERRORABORT, hr, 0);
      break;
    case WMT_OPENED:
    case WMT_STOPPED:
    case WMT_CLOSED: {
      const int awaited = status == WMT_OPENED ? kAwaitOpened : status == WMT_STOPPED ? kAwaitStopped : kAwaitClosed;
      // A status nobody waits for is ignored, so a late one cannot end the wait for another. The
      // result is stored before the event is set, as the waiting thread reads it once woken.
      if (FAwaited == awaited) {
        FResult = hr;
        FAwaited = kAwaitNone;
        FEvent.Set();
      }
      break;
    }
    case WMT_EOF:
    case WMT_END_OF_STREAMING:
      DeliverEndOfStreamOnce();
      break;
    // Starts the clock the filter supplies itself. The reader is allowed to run to one second
    // (UNITS) past the start: from 50,000,000 to 60,000,000. OnTime then extends this second by
    // second.
    case WMT_STARTED: {
      REFERENCE_TIME start = 0;
      GetPositions(&start, nullptr, nullptr, nullptr);
      FNextClockTime = start + UNITS;
      if (FReaderAdvanced != nullptr) FReaderAdvanced->DeliverTime(static_cast<QWORD>(FNextClockTime));
      break;
    }
    default:
      break;
  }
  return S_OK;
}

HRESULT CAsfReaderFilter::OnTime(QWORD currentTime, void*) {
  // After the end of the stream no further time is granted, which ends the chain of OnTime calls.
  if (FEndOfStream) return S_FALSE;
  bool reached = false;
  {
    // The lock is confined to this block, so the end of stream below is delivered without it. A
    // negative FStop never counts as reached.
    std::lock_guard<std::mutex> lock(FPositionLock);
    reached = FStop >= 0 && static_cast<int64_t>(currentTime) >= FStop;
  }
  if (reached) {
    DeliverEndOfStreamOnce();
    return S_OK;
  }
  CAutoLock lock(&FStateLock);
  // Grants the next second, for instance from 60,000,000 to 70,000,000; the reader calls OnTime
  // again when it gets there.
  FNextClockTime += UNITS;
  if (FReaderAdvanced == nullptr) return E_UNEXPECTED;
  return FReaderAdvanced->DeliverTime(static_cast<QWORD>(FNextClockTime));
}

void CAsfReaderFilter::DeliverEndOfStreamOnce() {
  // Both end statuses and a reached stop position lead here, possibly from the same run; only the
  // first one is passed on. Seek clears the flag for the next run.
  if (FEndOfStream.exchange(true)) return;
  for (CAsfOutputPin* pin : OutputPins()) pin->DeliverEndOfStream();
}

// --- Clock and seeking ---------------------------------------------------------------------------------

HRESULT CAsfReaderFilter::StartReader() {
  REFERENCE_TIME start = 0;
  double rate = 1.0;
  // The limits below apply to this local copy: 0.5 becomes 1.0, -0.25 becomes -1.0 and 25 becomes
  // 10. FRate keeps the requested rate, which SegmentTime goes on using for the time stamps.
  GetPositions(&start, nullptr, &rate, nullptr);
  // The reader's rates: 1 to 10 forward, -1 to -10 backward.
  if (rate > -1.0 && rate < 0.0) rate = -1.0;
  else if (rate < -10.0) rate = -10.0;
  else if (rate >= 0.0 && rate < 1.0) rate = 1.0;
  else if (rate > 10.0) rate = 10.0;
  // A negative start is raised to 0, as the reader's time is unsigned. The duration of 0 means up
  // to the end of the file; the stop position is enforced by OnTime instead.
  return FReader->Start(static_cast<QWORD>(std::max<REFERENCE_TIME>(start, 0)), 0, static_cast<float>(rate), nullptr);
}

// Returns once WMT_STOPPED has come in, so that Seek can change the positions with the old run
// over.
HRESULT CAsfReaderFilter::StopReader() {
  IWMReader* reader = FReader;
  return HandShake(kAwaitStopped, [reader] { return reader->Stop(); });
}

// Restarts a running reader at the new place. While the filter is stopped, or has no reader, the
// values are only stored for a later start.
HRESULT CAsfReaderFilter::Seek(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  const bool active = !IsStopped() && FReader != nullptr;
  if (active) {
    // The flush first lets go of a reader that waits for a buffer.
    const std::vector<CAsfOutputPin*> pins = OutputPins();
    for (CAsfOutputPin* pin : pins) pin->DeliverBeginFlush();
    StopReader();
    // Cleared only after the stop, so an end of stream from the old run cannot block the one of
    // the new run.
    FEndOfStream = false;
    for (CAsfOutputPin* pin : pins) pin->DeliverEndFlush();
  }
  {
    // Stored after the stop and before the restart, so samples of the old run are not stamped
    // against the new start, and StartReader and the next segment see the new values.
    std::lock_guard<std::mutex> lock(FPositionLock);
    FRate = rate;
    FStart = start;
    FStop = stop;
  }
  return active ? StartReader() : S_OK;
}

// The first pin to ask becomes the owner and stays so until it gives the ownership up or the
// reader is closed; asking again as the owner succeeds.
bool CAsfReaderFilter::TakeSeekingOwnership(CAsfOutputPin* pin) {
  std::lock_guard<std::mutex> lock(FPositionLock);
  if (FSeekingOwner == nullptr) FSeekingOwner = pin;
  return FSeekingOwner == pin;
}

void CAsfReaderFilter::GiveUpSeekingOwnership(CAsfOutputPin* pin) {
  std::lock_guard<std::mutex> lock(FPositionLock);
  if (FSeekingOwner == pin) FSeekingOwner = nullptr;
}

// Null outputs are skipped. All values requested in one call come from the same locked moment, so
// a start is never paired with the stop of another seek.
void CAsfReaderFilter::GetPositions(REFERENCE_TIME* start, REFERENCE_TIME* stop, double* rate, REFERENCE_TIME* duration) {
  std::lock_guard<std::mutex> lock(FPositionLock);
  if (start != nullptr) *start = FStart;
  if (stop != nullptr) *stop = FStop;
  if (rate != nullptr) *rate = FRate;
  if (duration != nullptr) *duration = FDuration;
}

void CAsfReaderFilter::SetRate(double rate) {
  std::lock_guard<std::mutex> lock(FPositionLock);
  FRate = rate;
}

HRESULT CAsfReaderFilter::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  // The mask strips modifier flags and leaves only the positioning mode.
  const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
  if ((currentMode != 0 && current == nullptr) || (stopMode != 0 && stop == nullptr)) return E_POINTER;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  REFERENCE_TIME duration = 0;
  double rate = 1.0;
  GetPositions(&start, &end, &rate, &duration);
  // The start is worked out before the stop because an incremental stop counts from the new start:
  // 50,000,000 plus 20,000,000 gives 70,000,000.
  REFERENCE_TIME newStart = start;
  if (currentMode == AM_SEEKING_AbsolutePositioning) newStart = *current;
  else if (currentMode != AM_SEEKING_NoPositioning) newStart = start + *current;
  // A relative stop counts from the present stop, or from the duration when there is none: a
  // duration of 600,000,000 moved by -100,000,000 gives 500,000,000.
  REFERENCE_TIME newStop = end;
  if (stopMode == AM_SEEKING_AbsolutePositioning) newStop = *stop;
  else if (stopMode == AM_SEEKING_RelativePositioning) newStop = (end < 0 ? duration : end) + *stop;
  else if (stopMode == AM_SEEKING_IncrementalPositioning) newStop = newStart + *stop;
  // A new start needs a flush and restart, and takes the new stop along.
  if (currentMode != AM_SEEKING_NoPositioning) return Seek(newStart, newStop, rate);
  if (stopMode != AM_SEEKING_NoPositioning) {
    std::lock_guard<std::mutex> lock(FPositionLock);
    // A new stop alone needs no restart, since OnTime compares with FStop on each call.
    FStop = newStop;
    return S_OK;
  }
  return S_FALSE;
}
