/*
 * Connects filter pins, agrees on a media type and an allocator, and hands samples and stream
 * control to the connected pin. On the connecting pin, Connect works through candidate types, and
 * AttemptConnection checks each one locally before the peer's ReceiveConnection has its say; an
 * output pin's CompleteConnect then settles the allocator through the peer's IMemInputPin.
 * m_Connected holds a counted reference to the peer and marks the pin as connected. CheckConnect
 * has to run before CompleteConnect, because it fetches the interface that the allocator talks
 * need.
 */
#include "platform/dshow/BaseClasses.h"

#include <algorithm>

// --- CBasePin ------------------------------------------------------------------------------------------

CBasePin::CBasePin(const char16_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT*, const char16_t* pinName,
                   PIN_DIRECTION direction)
    : CUnknown(objectName, nullptr),
      m_pName(pinName != nullptr ? pinName : u""),
      m_dir(direction),
      m_pLock(lock),
      m_pFilter(filter) {}

CBasePin::~CBasePin() { SafeRelease(m_Connected); }

HRESULT CBasePin::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IPin)) return GetInterfaceOf(static_cast<IPin*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Without a count of its own, the pin counts on its filter, so a reference to the pin keeps the
// whole filter alive. m_bOwnRefCount must not change while references are out, or AddRef and
// Release would reach different counters.
ULONG CBasePin::NonDelegatingAddRef() {
  if (m_bOwnRefCount) return CUnknown::NonDelegatingAddRef();
  return m_pFilter->AddRef();
}

ULONG CBasePin::NonDelegatingRelease() {
  if (m_bOwnRefCount) return CUnknown::NonDelegatingRelease();
  return m_pFilter->Release();
}

HRESULT CBasePin::Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) {
  if (receivePin == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  CMediaType type;
  if (mt != nullptr) type = *mt;
  // A type without a subtype goes to the search as well. A complete type gets a single attempt,
  // and its failure is final.
  const bool complete = mt != nullptr && !type.IsPartiallySpecified() && !IsEqualGUID(type.subtype, GUID_NULL);
  if (complete) {
    const HRESULT hr = AttemptConnection(receivePin, &type);
    return FAILED(hr) ? hr : S_OK;
  }
  return AgreeMediaType(receivePin, &type);
}

HRESULT CBasePin::AgreeMediaType(IPin* receivePin, const CMediaType* partial) {
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  for (int i = 0; i < 2; ++i) {
    // With m_bTryMyTypesFirst true, pass 0 takes this pin's types and pass 1 the peer's; with it
    // false, the comparison swaps the two.
    const bool mine = (i == 0) == m_bTryMyTypesFirst;
    IEnumMediaTypes* types = nullptr;
    const HRESULT hr = mine ? EnumMediaTypes(&types) : receivePin->EnumMediaTypes(&types);
    if (FAILED(hr) || types == nullptr) continue;
    const HRESULT tried = TryMediaTypes(receivePin, partial, types);
    types->Release();
    if (SUCCEEDED(tried)) return S_OK;
    // A specific error from one pass survives the other pass merely finding nothing acceptable.
    if (tried != VFW_E_NO_ACCEPTABLE_TYPES) last = tried;
  }
  return last;
}

HRESULT CBasePin::TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types) {
  HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
  for (;;) {
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG fetched = 0;
    if (types->Next(1, &mt, &fetched) != S_OK || mt == nullptr) break;
    const CMediaType candidate(*mt);
    // Next hands over ownership of mt, so it is freed here, ahead of every way out of this round.
    DeleteMediaType(mt);
    if (partial != nullptr && !candidate.MatchesPartial(partial)) continue;
    const HRESULT hr = AttemptConnection(receivePin, &candidate);
    if (SUCCEEDED(hr)) return S_OK;
    // A refused type or a plain E_FAIL is ordinary while searching. Other errors are remembered,
    // the latest one winning, and the search goes on.
    if (hr != VFW_E_TYPE_NOT_ACCEPTED && hr != E_FAIL) last = hr;
  }
  return last;
}

// Tries one type with the peer. Each failure path calls BreakConnect to undo what CheckConnect
// acquired, such as an output pin's m_pInputPin, before the next candidate is tried.
HRESULT CBasePin::AttemptConnection(IPin* receivePin, const CMediaType* mt) {
  HRESULT hr = CheckConnect(receivePin);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  hr = CheckMediaType(mt);
  // Only S_OK accepts the type. S_FALSE would pass a SUCCEEDED test, so it is turned into an error
  // that callers cannot take for a connection.
  if (hr != S_OK) {
    BreakConnect();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }
  hr = SetMediaType(mt);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  // Set before the peer is called, so that code running inside ReceiveConnection or
  // CompleteConnect already finds this pin connected.
  m_Connected = receivePin;
  m_Connected->AddRef();
  hr = receivePin->ReceiveConnection(static_cast<IPin*>(this), mt);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(receivePin);
    if (SUCCEEDED(hr)) return S_OK;
    // The peer has accepted by now and holds a reference to this pin, so it has to be told to let
    // go.
    receivePin->Disconnect();
  }
  BreakConnect();
  SafeRelease(m_Connected);
  return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
}

// The answering half of AttemptConnection: it repeats the checks from this side and stores the
// connector, but does not call back its ReceiveConnection. The connector completes its own side
// after this returns.
HRESULT CBasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (connector == nullptr || mt == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected != nullptr) return VFW_E_ALREADY_CONNECTED;
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    return hr;
  }
  const CMediaType type(*mt);
  hr = CheckMediaType(&type);
  if (hr != S_OK) {
    BreakConnect();
    return FAILED(hr) ? hr : VFW_E_TYPE_NOT_ACCEPTED;
  }
  m_Connected = connector;
  m_Connected->AddRef();
  hr = SetMediaType(&type);
  if (SUCCEEDED(hr)) {
    hr = CompleteConnect(connector);
    if (SUCCEEDED(hr)) return S_OK;
  }
  SafeRelease(m_Connected);
  BreakConnect();
  return hr;
}

// Undoes this side only; the peer needs its own Disconnect. If BreakConnect fails, m_Connected is
// kept and the pin still counts as connected.
HRESULT CBasePin::Disconnect() {
  CAutoLock lock(m_pLock);
  if (!IsStopped()) return VFW_E_NOT_STOPPED;
  if (m_Connected == nullptr) return S_FALSE;
  const HRESULT hr = BreakConnect();
  if (FAILED(hr)) return hr;
  SafeRelease(m_Connected);
  return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** pin) {
  if (pin == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  *pin = m_Connected;
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  m_Connected->AddRef();
  return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  if (m_Connected == nullptr) {
    *mt = CMediaType();
    // An empty format block lets the caller pass the result to FreeMediaType even after this
    // failure.
    mt->pbFormat = nullptr;
    mt->cbFormat = 0;
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(mt, &m_mt);
}

HRESULT CBasePin::QueryPinInfo(PIN_INFO* info) {
  if (info == nullptr) return E_POINTER;
  info->pFilter = m_pFilter;
  if (m_pFilter != nullptr) m_pFilter->AddRef();
  // One place is kept for the terminator: with MAX_PIN_NAME at 128, a name of 200 characters is
  // cut to its first 127.
  const size_t n = std::min(m_pName.size(), static_cast<size_t>(MAX_PIN_NAME - 1));
  std::copy_n(m_pName.begin(), n, info->achName);
  info->achName[n] = u'\0';
  info->dir = m_dir;
  return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* direction) {
  if (direction == nullptr) return E_POINTER;
  *direction = m_dir;
  return S_OK;
}

HRESULT CBasePin::QueryAccept(const AM_MEDIA_TYPE* mt) {
  if (mt == nullptr) return E_POINTER;
  const CMediaType type(*mt);
  const HRESULT hr = CheckMediaType(&type);
  // Folds every refusal, error codes included, into S_FALSE.
  return hr == S_OK ? S_OK : S_FALSE;
}

HRESULT CBasePin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (types == nullptr) return E_POINTER;
  *types = new CEnumMediaTypes(this);
  return S_OK;
}

HRESULT CBasePin::EndOfStream() { return S_OK; }

HRESULT CBasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  m_tStart = start;
  m_tStop = stop;
  m_dRate = rate;
  return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* mt) {
  m_mt = *mt;
  return S_OK;
}

HRESULT CBasePin::CheckConnect(IPin* pin) {
  // Two pins fit only when their directions differ: an output pin offered another output pin
  // answers VFW_E_INVALID_DIRECTION.
  PIN_DIRECTION direction = PINDIR_INPUT;
  pin->QueryDirection(&direction);
  return direction == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() { return S_OK; }
HRESULT CBasePin::CompleteConnect(IPin*) { return S_OK; }
// VFW_S_NO_MORE_ITEMS is a success code, so callers must compare with S_OK to notice the end of
// the list, as CEnumMediaTypes::Next does.
HRESULT CBasePin::GetMediaType(int, CMediaType*) { return VFW_S_NO_MORE_ITEMS; }
HRESULT CBasePin::Active() { return S_OK; }
HRESULT CBasePin::Inactive() { return S_OK; }
HRESULT CBasePin::Run(REFERENCE_TIME) { return S_OK; }

// --- CEnumMediaTypes -----------------------------------------------------------------------------------

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pin) : FPin(pin) { FPin->AddRef(); }

// Balances the constructor's AddRef, which keeps the pin alive for as long as the enumerator may
// ask it for types.
CEnumMediaTypes::~CEnumMediaTypes() { FPin->Release(); }

HRESULT CEnumMediaTypes::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IEnumMediaTypes)) {
    *object = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CEnumMediaTypes::AddRef() { return ++FRef; }

ULONG CEnumMediaTypes::Release() {
  const ULONG count = --FRef;
  if (count == 0) delete this;
  return count;
}

// Asks the pin for types by index until count is reached or the pin has no more. With two types
// left and count 3, it fills two entries, sets *fetched to 2 and returns S_FALSE. A null fetched
// is refused for larger counts, since the caller could not tell how many entries are filled.
HRESULT CEnumMediaTypes::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (types == nullptr) return E_POINTER;
  if (fetched == nullptr && count > 1) return E_INVALIDARG;
  ULONG n = 0;
  while (n < count) {
    CMediaType mt;
    if (FPin->GetMediaType(FPosition, &mt) != S_OK) break;
    ++FPosition;
    types[n] = CreateMediaType(&mt);
    if (types[n] == nullptr) break;
    ++n;
  }
  if (fetched != nullptr) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

// Moves first, then probes the last index skipped: from position 1, a count of 2 leads to position
// 3 and asks for type 2. S_FALSE means that the skip ran past the end.
HRESULT CEnumMediaTypes::Skip(ULONG count) {
  FPosition += static_cast<int>(count);
  CMediaType mt;
  return FPin->GetMediaType(FPosition - 1, &mt) == S_OK ? S_OK : S_FALSE;
}

HRESULT CEnumMediaTypes::Reset() {
  FPosition = 0;
  return S_OK;
}

HRESULT CEnumMediaTypes::Clone(IEnumMediaTypes** clone) {
  if (clone == nullptr) return E_POINTER;
  auto* copy = new CEnumMediaTypes(FPin);
  copy->FPosition = FPosition;
  *clone = copy;
  return S_OK;
}

// --- CBaseOutputPin ------------------------------------------------------------------------------------

CBaseOutputPin::CBaseOutputPin(const char16_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* hr,
                               const char16_t* pinName)
    : CBasePin(objectName, filter, lock, hr, pinName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin() {
  SafeRelease(m_pAllocator);
  SafeRelease(m_pInputPin);
}

HRESULT CBaseOutputPin::CheckConnect(IPin* pin) {
  HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  // An earlier attempt may have left an interface here; it is released before QueryInterface
  // overwrites the pointer. The new reference is held until BreakConnect.
  SafeRelease(m_pInputPin);
  hr = pin->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
  return FAILED(hr) ? hr : S_OK;
}

HRESULT CBaseOutputPin::CompleteConnect(IPin*) {
  if (m_pInputPin == nullptr) return E_UNEXPECTED;
  SafeRelease(m_pAllocator);
  return DecideAllocator(m_pInputPin, &m_pAllocator);
}

HRESULT CBaseOutputPin::BreakConnect() {
  if (m_pAllocator != nullptr) {
    // The input pin may hold its own reference to this allocator, so releasing ours need not end
    // it. Decommit also wakes a thread waiting in GetBuffer.
    m_pAllocator->Decommit();
    SafeRelease(m_pAllocator);
  }
  SafeRelease(m_pInputPin);
  return S_OK;
}

// Tries the peer's allocator first and one of our own second. Either must pass DecideBufferSize
// and be accepted in NotifyAllocator. On success the reference in *allocator passes to the caller,
// which CompleteConnect keeps in m_pAllocator.
HRESULT CBaseOutputPin::DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator) {
  *allocator = nullptr;
  ALLOCATOR_PROPERTIES props{};
  // The result is not checked because requirements are optional: CBaseInputPin answers E_NOTIMPL,
  // props stays zeroed, and the alignment is then raised from 0 to 1.
  pin->GetAllocatorRequirements(&props);
  if (props.cbAlign == 0) props.cbAlign = 1;

  HRESULT hr = pin->GetAllocator(allocator);
  if (SUCCEEDED(hr) && *allocator != nullptr) {
    hr = DecideBufferSize(*allocator, &props);
    if (SUCCEEDED(hr)) {
      hr = pin->NotifyAllocator(*allocator, FALSE);
      if (SUCCEEDED(hr)) return S_OK;
    }
  }
  // Drops the peer's allocator before InitAllocator overwrites the pointer. Whatever error the
  // first try gave is replaced by the outcome of the second.
  SafeRelease(*allocator);

  hr = InitAllocator(allocator);
  if (FAILED(hr)) return hr;
  hr = DecideBufferSize(*allocator, &props);
  if (SUCCEEDED(hr)) {
    hr = pin->NotifyAllocator(*allocator, FALSE);
    if (SUCCEEDED(hr)) return S_OK;
  }
  SafeRelease(*allocator);
  return hr;
}

HRESULT CBaseOutputPin::InitAllocator(IMemAllocator** allocator) {
  *allocator = CMemAllocator::CreateInstance();
  return *allocator != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Commits the allocator so that GetDeliveryBuffer can obtain samples. An unconnected pin has no
// allocator and answers VFW_E_NO_ALLOCATOR, which whoever activates the pins has to expect.
HRESULT CBaseOutputPin::Active() {
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Commit();
}

HRESULT CBaseOutputPin::Inactive() {
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->Decommit();
}

// Stream control travels downstream into input pins, so receiving it on an output pin is an error;
// the Deliver methods below send it on.
HRESULT CBaseOutputPin::EndOfStream() { return E_UNEXPECTED; }
HRESULT CBaseOutputPin::BeginFlush() { return E_UNEXPECTED; }
HRESULT CBaseOutputPin::EndFlush() { return E_UNEXPECTED; }

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                          DWORD flags) {
  if (m_pAllocator == nullptr) return VFW_E_NO_ALLOCATOR;
  return m_pAllocator->GetBuffer(sample, start, stop, flags);
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* sample) {
  if (m_pInputPin == nullptr) return VFW_E_NOT_CONNECTED;
  // Runs the peer's Receive on the calling thread, which may block there. Samples travel through
  // m_pInputPin, whereas end of stream, flushes and segments go through m_Connected.
  return m_pInputPin->Receive(sample);
}

HRESULT CBaseOutputPin::DeliverEndOfStream() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndOfStream();
}

HRESULT CBaseOutputPin::DeliverBeginFlush() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->BeginFlush();
}

HRESULT CBaseOutputPin::DeliverEndFlush() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->EndFlush();
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  return m_Connected->NewSegment(start, stop, rate);
}

// --- CBaseInputPin -------------------------------------------------------------------------------------

CBaseInputPin::CBaseInputPin(const char16_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* hr,
                             const char16_t* pinName)
    : CBasePin(objectName, filter, lock, hr, pinName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() { SafeRelease(m_pAllocator); }

HRESULT CBaseInputPin::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IMemInputPin)) return GetInterfaceOf(static_cast<IMemInputPin*>(this), object);
  return CBasePin::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseInputPin::GetAllocator(IMemAllocator** allocator) {
  if (allocator == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  // Created on the first request and then kept, so repeated calls return the same allocator until
  // NotifyAllocator or BreakConnect replaces or drops it.
  if (m_pAllocator == nullptr) {
    m_pAllocator = CMemAllocator::CreateInstance();
    if (m_pAllocator == nullptr) return E_OUTOFMEMORY;
  }
  *allocator = m_pAllocator;
  m_pAllocator->AddRef();
  return S_OK;
}

HRESULT CBaseInputPin::NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) {
  if (allocator == nullptr) return E_POINTER;
  CAutoLock lock(m_pLock);
  // The new reference is taken first because the allocator may be the one already held, as when
  // the output pin adopts what GetAllocator returned. Releasing first could destroy it.
  allocator->AddRef();
  SafeRelease(m_pAllocator);
  m_pAllocator = allocator;
  m_bReadOnly = readOnly != FALSE;
  return S_OK;
}

HRESULT CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

// The order of the tests decides the answer when several apply: a flush hides a run-time error.
// S_FALSE is a success code, so a sender must compare with S_OK to know when to stop.
HRESULT CBaseInputPin::CheckStreaming() {
  if (m_Connected == nullptr) return VFW_E_NOT_CONNECTED;
  if (IsStopped()) return VFW_E_WRONG_STATE;
  if (m_bFlushing) return S_FALSE;
  if (m_bRunTimeError) return VFW_E_RUNTIME_ERROR;
  return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  return CheckStreaming();
}

// Stops at the first result other than S_OK and returns it. If the third of five samples is
// refused, *processed is 2; a count of 0 gives S_OK.
HRESULT CBaseInputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) {
  if (samples == nullptr) return E_POINTER;
  HRESULT hr = S_OK;
  LONG done = 0;
  while (done < count) {
    hr = Receive(samples[done]);
    if (hr != S_OK) break;
    ++done;
  }
  if (processed != nullptr) *processed = done;
  return hr;
}

HRESULT CBaseInputPin::ReceiveCanBlock() { return S_OK; }

HRESULT CBaseInputPin::BeginFlush() {
  m_bFlushing = true;
  return S_OK;
}

// Lets samples through again and also forgets a run-time error, which would otherwise keep
// CheckStreaming refusing them after the flush.
HRESULT CBaseInputPin::EndFlush() {
  m_bFlushing = false;
  m_bRunTimeError = false;
  return S_OK;
}

HRESULT CBaseInputPin::BreakConnect() {
  if (m_pAllocator != nullptr) {
    m_pAllocator->Decommit();
    SafeRelease(m_pAllocator);
  }
  return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
  m_bRunTimeError = false;
  m_bFlushing = false;
  return S_OK;
}
