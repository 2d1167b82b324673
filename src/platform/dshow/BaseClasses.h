// The base-class kit for filters: the reference-counted object base, locks and events, the media type
// helper, the filter and pin bases with their enumerators, media samples and the allocator, the position
// pass-through, and the class factory with its set-up data.
//
// A filter derives from CBaseFilter and owns its pins; pins derive from CBaseOutputPin or CBaseInputPin
// and answer only the media types their CheckMediaType accepts. The kit is a static library without Qt or
// any media library, built position-independent so that a shared filter library links it in.
//
// Reference counts: a pin counts into its filter by default (the pin lives as long as the filter); a pin
// made with OwnReferenceCount counts itself (pins that a filter makes and drops while it runs). Samples
// hold a reference to their allocator while they are out and go back to it on their last Release.
#pragma once

#include "platform/dshow/DShow.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// --- Texts ---------------------------------------------------------------------------------------------

// UTF-16 (with its surrogate pairs) to UTF-8 and back, for names that cross into C and system interfaces. An
// unpaired surrogate or a malformed sequence becomes U+FFFD.
std::string Utf8FromUtf16(const std::u16string& text);
std::u16string Utf16FromUtf8(const std::string& text);

// --- Locks and events ----------------------------------------------------------------------------------

class CCritSec {
 public:
  CCritSec() = default;
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;
  void Lock() { FMutex.lock(); }
  void Unlock() { FMutex.unlock(); }
  std::recursive_mutex& Mutex() { return FMutex; }

 private:
  std::recursive_mutex FMutex;
};

class CAutoLock {
 public:
  explicit CAutoLock(CCritSec* lock) : FLock(lock) { FLock->Lock(); }
  ~CAutoLock() { FLock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CCritSec* FLock;
};

// A manual-reset or auto-reset event that any thread may set and wait on.
class CAMEvent : public IClockSignal {
 public:
  explicit CAMEvent(bool manualReset = false) : FManualReset(manualReset) {}
  virtual ~CAMEvent() = default;
  CAMEvent(const CAMEvent&) = delete;
  CAMEvent& operator=(const CAMEvent&) = delete;

  void Set();
  void Reset();
  // True when the event was set within the time (an auto-reset event is reset again by the wait).
  bool Wait(DWORD timeoutMs = INFINITE);
  bool Check() { return Wait(0); }
  void Signal() override { Set(); }

 private:
  std::mutex FMutex;
  std::condition_variable FCondition;
  bool FManualReset;
  bool FSignalled = false;
};

// --- Objects -----------------------------------------------------------------------------------------

class INonDelegatingUnknown {
 public:
  virtual HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

// The base of every object of the kit: its own reference count, or its outer object's when it is made as
// a part of one. The count starts at 0; the creator takes the first reference.
class CUnknown : public INonDelegatingUnknown {
 public:
  CUnknown(const char16_t* name, IUnknown* outer);
  virtual ~CUnknown();
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;

  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

  // The object that answers for this one: the outer object, or this object's own IUnknown.
  IUnknown* GetOwner() const { return FOwner; }
  const std::u16string& ObjectName() const { return FName; }

  // Objects of the kit alive in this module (each module that links the kit counts its own).
  static LONG ObjectsActive();

 protected:
  std::atomic<LONG> m_cRef{0};

 private:
  // The IUnknown that NonDelegatingQueryInterface hands out for IID_IUnknown.
  class Inner : public IUnknown {
   public:
    explicit Inner(CUnknown* self) : FSelf(self) {}
    virtual ~Inner() = default;
    HRESULT QueryInterface(const IID& iid, void** object) override { return FSelf->NonDelegatingQueryInterface(iid, object); }
    ULONG AddRef() override { return FSelf->NonDelegatingAddRef(); }
    ULONG Release() override { return FSelf->NonDelegatingRelease(); }

   private:
    CUnknown* FSelf;
  };

  Inner FInner;
  IUnknown* FOwner;
  std::u16string FName;
};

// Gives an interface pointer out with a reference.
HRESULT GetInterface(IUnknown* unknown, void** object);
template <typename T>
HRESULT GetInterfaceOf(T* iface, void** object) {
  return GetInterface(static_cast<IUnknown*>(iface), object);
}

// The IUnknown methods of a class that derives from CUnknown and from interfaces: they go to the owner.
#define DECLARE_IUNKNOWN                                                                        \
  HRESULT QueryInterface(const IID& iid, void** object) override {                              \
    return GetOwner()->QueryInterface(iid, object);                                             \
  }                                                                                             \
  ULONG AddRef() override { return GetOwner()->AddRef(); }                                      \
  ULONG Release() override { return GetOwner()->Release(); }

// Releases and clears an interface pointer.
template <typename T>
void SafeRelease(T*& pointer) {
  if (pointer != nullptr) {
    pointer->Release();
    pointer = nullptr;
  }
}

// A reference to an interface that releases it when it goes.
template <typename T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* p) : FPointer(p) { if (FPointer) FPointer->AddRef(); }  // NOLINT: takes a new reference
  CComPtr(const CComPtr& other) : CComPtr(other.FPointer) {}
  CComPtr(CComPtr&& other) noexcept : FPointer(other.FPointer) { other.FPointer = nullptr; }
  ~CComPtr() { SafeRelease(FPointer); }
  CComPtr& operator=(const CComPtr& other) {
    if (other.FPointer) other.FPointer->AddRef();
    SafeRelease(FPointer);
    FPointer = other.FPointer;
    return *this;
  }
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != &other) {
      SafeRelease(FPointer);
      FPointer = other.FPointer;
      other.FPointer = nullptr;
    }
    return *this;
  }
  // Takes over a reference the caller already holds.
  static CComPtr Adopt(T* p) {
    CComPtr result;
    result.FPointer = p;
    return result;
  }
  T* operator->() const { return FPointer; }
  T* Get() const { return FPointer; }
  explicit operator bool() const { return FPointer != nullptr; }
  // The slot for an out parameter; releases what was held.
  T** Receive() {
    SafeRelease(FPointer);
    return &FPointer;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
  T* Detach() {
    T* p = FPointer;
    FPointer = nullptr;
    return p;
  }
  void Reset() { SafeRelease(FPointer); }
  // QueryInterface into another pointer type.
  template <typename U>
  CComPtr<U> As(const IID& iid) const {
    CComPtr<U> result;
    if (FPointer) FPointer->QueryInterface(iid, result.ReceiveVoid());
    return result;
  }

 private:
  T* FPointer = nullptr;
};

// --- Media types -------------------------------------------------------------------------------------

// An AM_MEDIA_TYPE that owns its format block.
class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID& major);
  CMediaType(const AM_MEDIA_TYPE& other);  // NOLINT: copies
  CMediaType(const CMediaType& other);
  CMediaType& operator=(const AM_MEDIA_TYPE& other);
  CMediaType& operator=(const CMediaType& other);
  ~CMediaType();

  // Equal majors, subtypes, format types and format blocks.
  bool operator==(const CMediaType& other) const;
  bool operator!=(const CMediaType& other) const { return !(*this == other); }
  bool IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }
  // True when every part set in the partial type (not GUID_NULL) matches this type.
  bool MatchesPartial(const CMediaType* partial) const;
  bool IsPartiallySpecified() const;

  void SetType(const GUID& major) { majortype = major; }
  void SetSubtype(const GUID& sub) { subtype = sub; }
  void SetFormatType(const GUID& format) { formattype = format; }
  void SetSampleSize(ULONG size);
  void SetVariableSize() { bFixedSizeSamples = FALSE; }
  void SetTemporalCompression(bool compressed) { bTemporalCompression = compressed ? TRUE : FALSE; }
  // Replaces the format block with a copy of the bytes; false when out of memory.
  bool SetFormat(const BYTE* format, ULONG length);
  // A new zeroed format block of the length; null when out of memory.
  BYTE* AllocFormatBuffer(ULONG length);
  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  void ResetFormatBuffer();
  void InitMediaType();
};

// Deep copy into a plain AM_MEDIA_TYPE (the target's old block is not freed); E_OUTOFMEMORY on failure.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
// A CoTaskMemAlloc'ed deep copy, for IEnumMediaTypes::Next and IMediaSample::GetMediaType.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

// --- Filters and pins --------------------------------------------------------------------------------

class CBasePin;
class IMediaEventSink;

class CBaseFilter : public CUnknown, public IBaseFilter {
 public:
  CBaseFilter(const char16_t* name, IUnknown* outer, CCritSec* lock, const CLSID& clsid);
  ~CBaseFilter() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  // IPersist
  HRESULT GetClassID(CLSID* classId) override;
  // IMediaFilter: Stop deactivates the pins, Pause activates them (from stopped), Run runs them.
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  HRESULT EnumPins(IEnumPins** pins) override;
  HRESULT FindPin(const char16_t* id, IPin** pin) override;
  HRESULT QueryFilterInfo(FILTER_INFO* info) override;
  HRESULT JoinFilterGraph(IFilterGraph* graph, const char16_t* name) override;

  virtual int GetPinCount() = 0;
  // The pin at the index, not AddRef'ed; null out of range.
  virtual CBasePin* GetPin(int index) = 0;

  // Tells the graph (with the filter as default second parameter for EC_COMPLETE).
  HRESULT NotifyEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
  bool IsActive();
  bool IsStopped();
  FILTER_STATE State() { return m_State; }
  // The stream time: the clock's time less the run start; E_FAIL without a clock.
  HRESULT StreamTime(REFERENCE_TIME* time);
  IFilterGraph* Graph() const { return m_pGraph; }
  const std::u16string& FilterName() const { return m_Name; }
  CCritSec* FilterLock() const { return m_pLock; }

 protected:
  FILTER_STATE m_State = State_Stopped;
  IReferenceClock* m_pClock = nullptr;  // with a reference
  REFERENCE_TIME m_tStart = 0;
  CLSID m_clsid;
  CCritSec* m_pLock;
  IFilterGraph* m_pGraph = nullptr;      // no reference: the graph holds the filter
  IMediaEventSink* m_pSink = nullptr;    // no reference, as the graph
  std::u16string m_Name;
};

class CBasePin : public CUnknown, public IPin {
 public:
  CBasePin(const char16_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* hr, const char16_t* pinName,
           PIN_DIRECTION direction);
  ~CBasePin() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;

  // IPin
  HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* mt) override;
  HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  HRESULT Disconnect() override;
  HRESULT ConnectedTo(IPin** pin) override;
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
  HRESULT QueryPinInfo(PIN_INFO* info) override;
  HRESULT QueryDirection(PIN_DIRECTION* direction) override;
  HRESULT QueryAccept(const AM_MEDIA_TYPE* mt) override;
  HRESULT EnumMediaTypes(IEnumMediaTypes** types) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override = 0;
  HRESULT EndFlush() override = 0;
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // What a pin decides for itself.
  virtual HRESULT CheckMediaType(const CMediaType* mt) = 0;
  virtual HRESULT SetMediaType(const CMediaType* mt);
  virtual HRESULT CheckConnect(IPin* pin);
  virtual HRESULT BreakConnect();
  virtual HRESULT CompleteConnect(IPin* receivePin);
  // The preferred type at the position; VFW_S_NO_MORE_ITEMS past the last one.
  virtual HRESULT GetMediaType(int position, CMediaType* mt);
  virtual HRESULT Active();
  virtual HRESULT Inactive();
  virtual HRESULT Run(REFERENCE_TIME start);

  bool IsConnected() const { return m_Connected != nullptr; }
  IPin* GetConnected() const { return m_Connected; }
  const CMediaType& CurrentMediaType() const { return m_mt; }
  PIN_DIRECTION Direction() const { return m_dir; }
  const std::u16string& Name() const { return m_pName; }
  CBaseFilter* Filter() const { return m_pFilter; }
  bool IsStopped() { return m_pFilter->IsStopped(); }
  REFERENCE_TIME CurrentStartTime() const { return m_tStart; }
  REFERENCE_TIME CurrentStopTime() const { return m_tStop; }
  double CurrentRate() const { return m_dRate; }

 protected:
  // The pin counts its own references and is freed by its last Release.
  void OwnReferenceCount() { m_bOwnRefCount = true; }
  HRESULT AgreeMediaType(IPin* receivePin, const CMediaType* mt);
  HRESULT TryMediaTypes(IPin* receivePin, const CMediaType* partial, IEnumMediaTypes* types);
  HRESULT AttemptConnection(IPin* receivePin, const CMediaType* mt);

  std::u16string m_pName;
  IPin* m_Connected = nullptr;  // with a reference
  PIN_DIRECTION m_dir;
  CCritSec* m_pLock;
  CBaseFilter* m_pFilter;
  CMediaType m_mt;
  REFERENCE_TIME m_tStart = 0;
  REFERENCE_TIME m_tStop = MAXLONGLONG;
  double m_dRate = 1.0;
  bool m_bOwnRefCount = false;
  bool m_bTryMyTypesFirst = false;
};

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const char16_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* hr,
                 const char16_t* pinName);
  ~CBaseOutputPin() override;

  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  // Output pins receive no stream control.
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

  // Asks the input pin's allocator first, then a memory allocator of the kit.
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT InitAllocator(IMemAllocator** allocator);
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                    DWORD flags);
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  IMemAllocator* Allocator() const { return m_pAllocator; }
  IMemInputPin* InputPin() const { return m_pInputPin; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // with a reference
  IMemInputPin* m_pInputPin = nullptr;    // with a reference
};

class CBaseInputPin : public CBasePin, public IMemInputPin {
 public:
  CBaseInputPin(const char16_t* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* hr,
                const char16_t* pinName);
  ~CBaseInputPin() override;

  // Both bases derive from IUnknown: one set of its methods for both.
  HRESULT QueryInterface(const IID& iid, void** object) override { return GetOwner()->QueryInterface(iid, object); }
  ULONG AddRef() override { return GetOwner()->AddRef(); }
  ULONG Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  // IMemInputPin
  HRESULT GetAllocator(IMemAllocator** allocator) override;
  HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
  // The base checks the streaming state (CheckStreaming); filters override it and call it first.
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) override;
  HRESULT ReceiveCanBlock() override;

  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  HRESULT BreakConnect() override;
  HRESULT Inactive() override;

  // S_OK while samples may come: connected, not stopped, not flushing, no run-time error.
  virtual HRESULT CheckStreaming();
  bool IsFlushing() const { return m_bFlushing; }
  bool IsReadOnly() const { return m_bReadOnly; }

 protected:
  IMemAllocator* m_pAllocator = nullptr;  // with a reference
  std::atomic<bool> m_bFlushing{false};
  std::atomic<bool> m_bRunTimeError{false};
  bool m_bReadOnly = false;
};

// Enumerates a snapshot of the filter's pins.
class CEnumPins : public IEnumPins {
 public:
  explicit CEnumPins(CBaseFilter* filter);
  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumPins** clone) override;

 private:
  CEnumPins() = default;
  virtual ~CEnumPins();
  std::atomic<ULONG> FRef{1};
  std::vector<IPin*> FPins;  // with references
  size_t FPosition = 0;
};

// Enumerates the pin's GetMediaType list.
class CEnumMediaTypes : public IEnumMediaTypes {
 public:
  explicit CEnumMediaTypes(CBasePin* pin);
  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  HRESULT Skip(ULONG count) override;
  HRESULT Reset() override;
  HRESULT Clone(IEnumMediaTypes** clone) override;

 private:
  virtual ~CEnumMediaTypes();
  std::atomic<ULONG> FRef{1};
  CBasePin* FPin;  // with a reference
  int FPosition = 0;
};

// --- Samples and allocators --------------------------------------------------------------------------

class CBaseAllocator;

class CMediaSample : public IMediaSample {
 public:
  CMediaSample(CBaseAllocator* allocator, BYTE* buffer, LONG size);
  virtual ~CMediaSample();

  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  // The last Release gives the sample back to its allocator.
  ULONG Release() override;

  HRESULT GetPointer(BYTE** buffer) override;
  LONG GetSize() override { return m_cbBuffer; }
  HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
  HRESULT SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) override;
  HRESULT IsSyncPoint() override { return m_bSync ? S_OK : S_FALSE; }
  HRESULT SetSyncPoint(BOOL sync) override { m_bSync = sync != FALSE; return S_OK; }
  HRESULT IsPreroll() override { return m_bPreroll ? S_OK : S_FALSE; }
  HRESULT SetPreroll(BOOL preroll) override { m_bPreroll = preroll != FALSE; return S_OK; }
  LONG GetActualDataLength() override { return m_lActual; }
  HRESULT SetActualDataLength(LONG length) override;
  HRESULT GetMediaType(AM_MEDIA_TYPE** mt) override;
  HRESULT SetMediaType(const AM_MEDIA_TYPE* mt) override;
  HRESULT IsDiscontinuity() override { return m_bDiscontinuity ? S_OK : S_FALSE; }
  HRESULT SetDiscontinuity(BOOL discontinuity) override { m_bDiscontinuity = discontinuity != FALSE; return S_OK; }
  HRESULT GetMediaTime(LONGLONG* start, LONGLONG* end) override;
  HRESULT SetMediaTime(const LONGLONG* start, const LONGLONG* end) override;

  // Clears times, flags and type for the next use.
  void ResetProperties();
  void SetBuffer(BYTE* buffer, LONG size) { m_pBuffer = buffer; m_cbBuffer = size; }
  BYTE* Buffer() const { return m_pBuffer; }

 protected:
  std::atomic<LONG> m_cRef{0};
  CBaseAllocator* m_pAllocator;
  BYTE* m_pBuffer;
  LONG m_cbBuffer;
  LONG m_lActual = 0;
  REFERENCE_TIME m_Start = 0;
  REFERENCE_TIME m_End = 0;
  LONGLONG m_MediaStart = 0;
  LONGLONG m_MediaEnd = 0;
  bool m_bTimeValid = false;
  bool m_bStopValid = false;
  bool m_bMediaTimeValid = false;
  bool m_bSync = false;
  bool m_bPreroll = false;
  bool m_bDiscontinuity = false;
  AM_MEDIA_TYPE* m_pMediaType = nullptr;  // owned, CoTaskMemAlloc'ed
};

// The allocator base: a fixed number of samples; GetBuffer waits while all are out.
class CBaseAllocator : public CUnknown, public IMemAllocator {
 public:
  CBaseAllocator(const char16_t* name, IUnknown* outer, HRESULT* hr);
  ~CBaseAllocator() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  HRESULT SetProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* props) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) override;
  HRESULT ReleaseBuffer(IMediaSample* sample) override;

  // Samples out now; the number made so far.
  int Outstanding();
  int Allocated();

 protected:
  // Makes one more sample with its buffer; null when out of memory. Called under the allocator's lock.
  virtual CMediaSample* AllocSample() = 0;
  // Frees every sample (all are back). Called under the lock.
  virtual void FreeSamples() = 0;

  std::mutex m_Lock;
  std::condition_variable m_Free;
  std::vector<CMediaSample*> m_FreeList;  // samples that are back
  std::vector<CMediaSample*> m_All;       // every sample made
  LONG m_lCount = 0;
  LONG m_lSize = 0;
  LONG m_lAlignment = 1;
  LONG m_lPrefix = 0;
  bool m_bCommitted = false;
  bool m_bChanged = false;
};

// Samples in heap buffers, each made on first use so that a large count costs nothing until it is needed.
class CMemAllocator : public CBaseAllocator {
 public:
  CMemAllocator(const char16_t* name, IUnknown* outer, HRESULT* hr);
  ~CMemAllocator() override;
  // A new allocator with one reference.
  static IMemAllocator* CreateInstance();

 protected:
  CMediaSample* AllocSample() override;
  void FreeSamples() override;
};

// --- Seeking pass-through ----------------------------------------------------------------------------

// IMediaSeeking of a filter that does not seek itself: every call goes to the pin connected to its input
// pin (upstream), which may pass it on again until a pin that seeks answers.
class CPosPassThru : public CUnknown, public IMediaSeeking {
 public:
  CPosPassThru(const char16_t* name, IUnknown* outer, HRESULT* hr, IPin* inputPin);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;

 private:
  // The upstream pin's IMediaSeeking, with a reference; E_NOTIMPL when it has none.
  HRESULT GetPeerSeeking(IMediaSeeking** seeking);
  IPin* FInputPin;  // no reference: the pin's filter owns this object
};

// --- Class factory and set-up data -------------------------------------------------------------------

constexpr DWORD MERIT_PREFERRED = 0x800000;
constexpr DWORD MERIT_NORMAL = 0x600000;
constexpr DWORD MERIT_UNLIKELY = 0x400000;
constexpr DWORD MERIT_DO_NOT_USE = 0x200000;

struct AMOVIESETUP_MEDIATYPE {
  const GUID* clsMajorType;
  const GUID* clsMinorType;  // null or GUID_NULL: any subtype
};

struct AMOVIESETUP_PIN {
  const char16_t* strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  const char16_t* strConnectsToPin;
  UINT nMediaTypes;
  const AMOVIESETUP_MEDIATYPE* lpMediaType;
};

struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const char16_t* strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

using LPFNNewCOMObject = CUnknown* (*)(IUnknown* outer, HRESULT* hr);

struct CFactoryTemplate {
  const char16_t* m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;
};

class CClassFactory : public CUnknown, public IClassFactory {
 public:
  explicit CClassFactory(const CFactoryTemplate* templ);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;
  HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

  static LONG ServerLocks();

 private:
  const CFactoryTemplate* FTemplate;
};

// The factory for the class among the templates: CLASS_E_CLASSNOTAVAILABLE for a class it does not hold.
HRESULT GetClassObjectFromTemplates(const CFactoryTemplate* templates, int count, const CLSID& clsid,
                                    const IID& iid, void** object);
// S_OK when no object of the kit lives and no lock is held in this module, S_FALSE otherwise.
HRESULT CanUnloadModuleNow();
