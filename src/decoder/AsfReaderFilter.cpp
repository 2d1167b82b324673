// The filter object as a whole: its identity and registration data, construction and destruction, the
// interfaces it answers, its pins, and its state changes.
#include "decoder/AsfReaderFilter.h"

#include "platform/dshow/FilterRegistry.h"

namespace {

const AMOVIESETUP_MEDIATYPE kInputTypes[] = {{&MEDIATYPE_Stream, &MEDIASUBTYPE_Asf}};
// GUID_NULL as the subtype stands for any subtype; the pin itself offers its stream's exact type.
const AMOVIESETUP_MEDIATYPE kVideoTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kAudioTypes[] = {{&MEDIATYPE_Audio, &GUID_NULL}};

const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, nullptr, nullptr, 1, kInputTypes},
    {u"Video Output", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, kVideoTypes},
    {u"Audio Output", FALSE, TRUE, FALSE, FALSE, nullptr, nullptr, 1, kAudioTypes},
};

// Milliseconds, one value for all filters of the process. It is atomic because SetHandShakeTimeout
// takes no lock; a wait already under way keeps the value it began with.
std::atomic<DWORD> HandShakeTimeout{10000};

}  // namespace

// The 3 is the length of kPins and must change with it.
const AMOVIESETUP_FILTER kAsfReaderSetup = {&CLSID_WMVDecoder, u"WMV/WMA Decoder", MERIT_NORMAL, 3, kPins};
const CFactoryTemplate kAsfReaderTemplates[] = {
    {u"WMV/WMA Decoder", &CLSID_WMVDecoder, &CAsfReaderFilter::CreateInstance, &kAsfReaderSetup},
};
const int kAsfReaderTemplateCount = 1;

// The base is built before FLock, so it receives the address of a lock not yet constructed. FLock
// is declared ahead of FInput, so the pin gets a finished one; keep that order.
CAsfReaderFilter::CAsfReaderFilter(IUnknown* outer)
    : CBaseFilter(u"WMV/WMA Decoder", outer, &FLock, CLSID_WMVDecoder), FInput(this, &FLock, nullptr) {}

CAsfReaderFilter::~CAsfReaderFilter() {
  // The pins and the reader use the locks and the event: they go first. The reader is closed already when
  // the input's connection broke; one left open is stopped by its release.
  std::map<WORD, CAsfOutputPin*> pins;
  {
    std::lock_guard<std::mutex> lock(FPinsLock);
    // Emptied under the lock but released outside it: FPinsLock is not recursive, so a release
    // that led back into GetPin or OutputPins would deadlock.
    pins.swap(FPins);
    FPinCount = 0;
  }
  for (auto& [number, pin] : pins) pin->Release();
  DropReader();
}

// Adds no reference of its own; QarvCreateDecoder takes the first one. hr is written only when the
// allocation fails.
CUnknown* CAsfReaderFilter::CreateInstance(IUnknown* outer, HRESULT* hr) {
  auto* filter = new (std::nothrow) CAsfReaderFilter(outer);
  if (filter == nullptr && hr != nullptr) *hr = E_OUTOFMEMORY;
  return filter;
}

void CAsfReaderFilter::SetHandShakeTimeout(DWORD milliseconds) { HandShakeTimeout = milliseconds; }

HRESULT CAsfReaderFilter::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // IWMStatusCallback is a base of IWMReaderCallback, so one pointer answers for both.
  if (IsEqualGUID(iid, IID_IWMReaderCallback) || IsEqualGUID(iid, IID_IWMStatusCallback))
    return GetInterfaceOf(static_cast<IWMReaderCallback*>(this), object);
  if (IsEqualGUID(iid, IID_IWMReaderCallbackAdvanced))
    return GetInterfaceOf(static_cast<IWMReaderCallbackAdvanced*>(this), object);
  if (IsEqualGUID(iid, IID_IAMovieSetup)) return GetInterfaceOf(static_cast<IAMovieSetup*>(this), object);
  return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

int CAsfReaderFilter::GetPinCount() {
  std::lock_guard<std::mutex> lock(FPinsLock);
  return FPinCount + 1;
}

// Index 0 is the input, the rest follow the map's order. With streams 2 and 5, index 2 advances
// one step to stream 5 and index 3 gives null. The range check must precede std::advance, which
// may not run past the end. No reference is added.
CBasePin* CAsfReaderFilter::GetPin(int index) {
  if (index == 0) return &FInput;
  std::lock_guard<std::mutex> lock(FPinsLock);
  if (index < 0 || index > FPinCount) return nullptr;
  auto it = FPins.begin();
  std::advance(it, index - 1);
  return it != FPins.end() ? it->second : nullptr;
}

CAsfOutputPin* CAsfReaderFilter::OutputPin(WORD streamNumber) {
  std::lock_guard<std::mutex> lock(FPinsLock);
  auto it = FPins.find(streamNumber);
  return it != FPins.end() ? it->second : nullptr;
}

// A copy of the list, so that callers can loop over the pins without holding FPinsLock. The
// pointers carry no references.
std::vector<CAsfOutputPin*> CAsfReaderFilter::OutputPins() {
  std::lock_guard<std::mutex> lock(FPinsLock);
  std::vector<CAsfOutputPin*> pins;
  for (const auto& [number, pin] : FPins) pins.push_back(pin);
  return pins;
}

HRESULT CAsfReaderFilter::Stop() {
  // Without the filter lock: the reader's thread may be delivering through the pins until it stops.
  if (!IsStopped() && FReader != nullptr) StopReader();
  // StopReader's result is not looked at, so the filter goes to stopped even when that hand-shake
  // fails.
  return CBaseFilter::Stop();
}

HRESULT CAsfReaderFilter::Pause() {
  CAutoLock lock(&FLock);
  // Read before the base call changes m_State. Only a pause from stopped starts the reader, and
  // only after the base has activated the pins, since their queues are made then; a pause from
  // running leaves the reader alone.
  const bool wasStopped = m_State == State_Stopped;
  FEndOfStream = false;
  const HRESULT hr = CBaseFilter::Pause();
  if (FAILED(hr)) return hr;
  if (wasStopped && FReader != nullptr) return StartReader();
  return S_OK;
}

HRESULT CAsfReaderFilter::Register() {
  return AMovieDllRegisterServer2(kAsfReaderTemplates, kAsfReaderTemplateCount, TRUE);
}

HRESULT CAsfReaderFilter::Unregister() {
  return AMovieDllRegisterServer2(kAsfReaderTemplates, kAsfReaderTemplateCount, FALSE);
}

// The reader hands over stream samples only.
HRESULT CAsfReaderFilter::OnSample(DWORD, QWORD, QWORD, DWORD, INSSBuffer*, void*) { return S_FALSE; }
HRESULT CAsfReaderFilter::OnStreamSelection(WORD, WORD*, WMT_STREAM_SELECTION*, void*) { return S_OK; }
HRESULT CAsfReaderFilter::OnOutputPropsChanged(DWORD, WM_MEDIA_TYPE*, void*) { return S_OK; }
// Buffers are given out by stream number, through AllocateForStream.
HRESULT CAsfReaderFilter::AllocateForOutput(DWORD, DWORD, INSSBuffer**, void*) { return E_NOTIMPL; }

// There is one awaited status, one event and one result, so only one hand-shake can be under way
// at a time.
HRESULT CAsfReaderFilter::HandShake(int awaited, const std::function<HRESULT()>& call) {
  {
    CAutoLock lock(&FStateLock);
    // Armed before the call, because the reader's thread may report before the call returns; a
    // reset afterwards would wipe out that report and the wait would run to its timeout.
    FAwaited = awaited;
    FEvent.Reset();
  }
  const HRESULT called = call();
  if (FAILED(called)) {
    CAutoLock lock(&FStateLock);
    FAwaited = kAwaitNone;
    return called;
  }
  // A reader that never reports must not hold the program.
  if (!FEvent.Wait(HandShakeTimeout)) {
    CAutoLock lock(&FStateLock);
    // The hand-shake is given up, so a status arriving later is no longer an awaited one.
    FAwaited = kAwaitNone;
    return VFW_E_TIMEOUT;
  }
  CAutoLock lock(&FStateLock);
  return FResult;
}
