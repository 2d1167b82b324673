/*
 * Moves a filter between stopped, paused and running, and keeps what the graph hands it: the
 * clock, the name and the event sink. A state change calls the connected pins under the filter
 * lock and sets m_State after them. Run goes through Pause when the filter is stopped, so pins are
 * active before they run. CEnumPins takes its own referenced list of pins when it is made, so
 * later enumeration needs no filter lock.
 */
#include "platform/dshow/BaseClasses.h"

#include <algorithm>

namespace {

// Cuts the name to fit and ends it with a null: with a capacity of 8, a 10-character name keeps 7.
// The capacity must be at least 1, since 0 would wrap around in the subtraction.
void CopyName(char16_t* target, size_t capacity, const std::u16string& name) {
  const size_t n = std::min(name.size(), capacity - 1);
  std::copy_n(name.begin(), n, target);
  target[n] = u'\0';
}

}  // namespace

CBaseFilter::CBaseFilter(const char16_t* name, IUnknown* outer, CCritSec* lock, const CLSID& clsid)
    : CUnknown(name, outer), m_clsid(clsid), m_pLock(lock) {}

CBaseFilter::~CBaseFilter() { SafeRelease(m_pClock); }

HRESULT CBaseFilter::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // IBaseFilter derives from IMediaFilter, and that from IPersist, so one pointer answers for all
  // three.
  if (IsEqualGUID(iid, IID_IBaseFilter) || IsEqualGUID(iid, IID_IMediaFilter) || IsEqualGUID(iid, IID_IPersist))
    return GetInterfaceOf(static_cast<IBaseFilter*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseFilter::GetClassID(CLSID* classId) {
  if (classId == nullptr) return E_POINTER;
  *classId = m_clsid;
  return S_OK;
}

HRESULT CBaseFilter::Stop() {
  CAutoLock lock(m_pLock);
  HRESULT result = S_OK;
  if (m_State != State_Stopped) {
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Inactive();
      // Keeps the first failure but goes on, so that one failing pin does not leave the others
      // active.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
  }
  m_State = State_Stopped;
  return result;
}

HRESULT CBaseFilter::Pause() {
  CAutoLock lock(m_pLock);
  // Pausing a running filter changes just the state, because its pins are already active.
  if (m_State == State_Stopped) {
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Active();
      if (FAILED(hr)) return hr;
    }
  }
  m_State = State_Paused;
  return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME start) {
  CAutoLock lock(m_pLock);
  // Stored even when the filter already runs: a repeated Run moves the base of StreamTime without
  // calling the pins again.
  m_tStart = start;
  if (m_State == State_Stopped) {
    // Pause takes the same lock again, which works because CCritSec holds a recursive mutex.
    const HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  if (m_State != State_Running) {
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
      CBasePin* pin = GetPin(i);
      if (pin == nullptr || !pin->IsConnected()) continue;
      const HRESULT hr = pin->Run(start);
      if (FAILED(hr)) return hr;
    }
  }
  m_State = State_Running;
  return S_OK;
}

HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_State;
  return S_OK;
}

HRESULT CBaseFilter::SetSyncSource(IReferenceClock* clock) {
  CAutoLock lock(m_pLock);
  // The new reference comes first, so setting the clock that is already held cannot destroy it in
  // between.
  if (clock != nullptr) clock->AddRef();
  SafeRelease(m_pClock);
  m_pClock = clock;
  return S_OK;
}

HRESULT CBaseFilter::GetSyncSource(IReferenceClock** clock) {
  if (clock == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  *clock = m_pClock;
  if (m_pClock != nullptr) m_pClock->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::EnumPins(IEnumPins** pins) {
  if (pins == nullptr) return E_POINTER;
  *pins = new CEnumPins(this);
  return S_OK;
}

HRESULT CBaseFilter::FindPin(const char16_t* id, IPin** pin) {
  if (pin == nullptr || id == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  const int count = GetPinCount();
  for (int i = 0; i < count; ++i) {
    CBasePin* p = GetPin(i);
    if (p != nullptr && p->Name() == id) {
      *pin = p;
      // GetPin adds no reference, so the caller's is added here, while the lock is held.
      p->AddRef();
      return S_OK;
    }
  }
  *pin = nullptr;
  return VFW_E_NOT_FOUND;
}

HRESULT CBaseFilter::QueryFilterInfo(FILTER_INFO* info) {
  if (info == nullptr) return E_POINTER;
  CopyName(info->achName, MAX_FILTER_NAME, m_Name);
  info->pGraph = m_pGraph;
  // The caller owns this reference and must release info->pGraph.
  if (m_pGraph != nullptr) m_pGraph->AddRef();
  return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* graph, const char16_t* name) {
  CAutoLock lock(m_pLock);
  m_pGraph = graph;
  m_pSink = nullptr;
  if (graph != nullptr) {
    // The graph outlives the filter's membership, so the sink is kept without a reference.
    IMediaEventSink* sink = nullptr;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink))) && sink != nullptr) {
      m_pSink = sink;
      sink->Release();
    }
  }
  m_Name = name != nullptr ? name : u"";
  return S_OK;
}

HRESULT CBaseFilter::NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2) {
  IMediaEventSink* sink = m_pSink;
  if (sink == nullptr) return E_NOTIMPL;
  // The cast matters: with several base classes, the IBaseFilter pointer can differ from this.
  if (code == EC_COMPLETE && param2 == 0) param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  return sink->Notify(code, param1, param2);
}

bool CBaseFilter::IsActive() {
  CAutoLock lock(m_pLock);
  return m_State != State_Stopped;
}

bool CBaseFilter::IsStopped() { return m_State == State_Stopped; }

// With a run start of 5,000,000 and the clock at 7,500,000, the stream time is 2,500,000; it is
// negative until the clock reaches the start. On failure the output is left untouched.
HRESULT CBaseFilter::StreamTime(REFERENCE_TIME* time) {
  if (m_pClock == nullptr) return VFW_E_NO_CLOCK;
  REFERENCE_TIME now = 0;
  const HRESULT hr = m_pClock->GetTime(&now);
  if (FAILED(hr)) return hr;
  *time = now - m_tStart;
  return S_OK;
}

// --- CEnumPins -----------------------------------------------------------------------------------------

CEnumPins::CEnumPins(CBaseFilter* filter) {
  CAutoLock lock(filter->FilterLock());
  const int count = filter->GetPinCount();
  for (int i = 0; i < count; ++i) {
    CBasePin* pin = filter->GetPin(i);
    if (pin == nullptr) continue;
    // A pin counts into its filter by default, so a living enumerator then keeps the filter alive
    // too.
    pin->AddRef();
    FPins.push_back(pin);
  }
}

CEnumPins::~CEnumPins() {
  for (IPin* pin : FPins) pin->Release();
}

HRESULT CEnumPins::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IEnumPins)) {
    *object = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CEnumPins::AddRef() { return ++FRef; }

ULONG CEnumPins::Release() {
  const ULONG count = --FRef;
  if (count == 0) delete this;
  return count;
}

HRESULT CEnumPins::Next(ULONG count, IPin** pins, ULONG* fetched) {
  if (pins == nullptr) return E_POINTER;
  // For a single pin the return value already tells whether one came; for more, the caller needs
  // the count.
  if (fetched == nullptr && count > 1) return E_INVALIDARG;
  ULONG n = 0;
  while (n < count && FPosition < FPins.size()) {
    pins[n] = FPins[FPosition++];
    pins[n]->AddRef();
    ++n;
  }
  if (fetched != nullptr) *fetched = n;
  // With one pin left and a count of 2, the caller gets one pin, a fetched count of 1 and S_FALSE.
  return n == count ? S_OK : S_FALSE;
}

HRESULT CEnumPins::Skip(ULONG count) {
  // Comparing with what is left avoids an overflow in FPosition + count and keeps the position
  // within the list. Skipping too far stops at the end.
  if (FPins.size() - FPosition < count) {
    FPosition = FPins.size();
    return S_FALSE;
  }
  FPosition += count;
  return S_OK;
}

HRESULT CEnumPins::Reset() {
  // Goes back over the same snapshot; pins added to the filter since then show up in a new
  // enumerator.
  FPosition = 0;
  return S_OK;
}

HRESULT CEnumPins::Clone(IEnumPins** clone) {
  if (clone == nullptr) return E_POINTER;
  auto* copy = new CEnumPins();
  copy->FPins = FPins;
  copy->FPosition = FPosition;
  // Copying the vector copied bare pointers, and each enumerator's destructor releases its whole
  // list, so the copy needs references of its own.
  for (IPin* pin : copy->FPins) pin->AddRef();
  *clone = copy;
  return S_OK;
}
