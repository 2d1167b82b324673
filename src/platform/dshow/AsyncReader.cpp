/*
 * Serves reads of a byte stream to a downstream parser, either on the caller's thread or from a
 * queue. A queued read goes from the pin's Request into FPending, is performed by one worker
 * thread and lands in FFinished, where WaitForNext picks it up. The pin translates sample times
 * into byte positions, UNITS of time standing for one byte. FLock guards the queues and flags,
 * while the stream's own lock covers the reading. Between BeginFlush and EndFlush new requests are
 * refused.
 */
#include "platform/dshow/AsyncReader.h"

#include <chrono>

// --- CAsyncIo ------------------------------------------------------------------------------------------

CAsyncIo::CAsyncIo(CAsyncStream* stream) : FStream(stream) {}

// The worker uses the stream and the queues, so it is joined before any member goes. A read in
// progress is waited for; requests still queued are not read.
CAsyncIo::~CAsyncIo() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FTerminate = true;
  }
  FWork.notify_all();
  FDone.notify_all();
  if (FThread.joinable()) FThread.join();
}

LONG CAsyncIo::Alignment() { return FStream != nullptr ? static_cast<LONG>(FStream->Alignment()) : 1; }

// The mask works for power-of-two alignments: with 512, 1536 & 511 is 0, while 1000 & 511 is 488.
// Callers may cut a position to 32 bits because only its low bits count.
bool CAsyncIo::IsAligned(LONG value) const {
  const LONG align = FStream != nullptr ? static_cast<LONG>(FStream->Alignment()) : 1;
  return align <= 1 || (value & (align - 1)) == 0;
}

HRESULT CAsyncIo::ReadLocked(LONGLONG position, LONG length, BOOL aligned, BYTE* buffer, LONG* actual) {
  *actual = 0;
  if (FStream == nullptr) return E_FAIL;
  // Seek and read must be one step, or a synchronous read and the worker would move each other's
  // position.
  FStream->Lock();
  HRESULT hr = FStream->SetPointer(position);
  DWORD read = 0;
  if (SUCCEEDED(hr)) hr = FStream->Read(buffer, static_cast<DWORD>(length), aligned, &read);
  FStream->Unlock();
  *actual = static_cast<LONG>(read);
  if (FAILED(hr)) return hr;
  return *actual == length ? S_OK : S_FALSE;
}

HRESULT CAsyncIo::Request(LONGLONG position, LONG length, BOOL aligned, BYTE* buffer, void* context,
                          DWORD_PTR user) {
  if (aligned && (!IsAligned(static_cast<LONG>(position)) || !IsAligned(length))) return VFW_E_BADALIGN;
  std::lock_guard<std::mutex> lock(FLock);
  if (FFlushing) return VFW_E_WRONG_STATE;
  FPending.push_back(Request_{position, length, aligned, buffer, context, user, S_OK, 0});
  // Started under FLock on first use, so two callers cannot start two workers. The new thread
  // cannot pass its own lock until this call lets go.
  if (!FThread.joinable()) FThread = std::thread([this] { ThreadProc(); });
  FWork.notify_one();
  return S_OK;
}

void CAsyncIo::ThreadProc() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    FWork.wait(lock, [this] { return FTerminate || (!FPending.empty() && !FFlushing); });
    if (FTerminate) return;
    Request_ request = FPending.front();
    FPending.pop_front();
    // FLock is free during the read, so requests, waits and a flush go on meanwhile. A flush does
    // not stop this read: its result is queued behind the aborted ones.
    lock.unlock();
    request.result = ReadLocked(request.position, request.length, request.aligned, request.buffer, &request.actual);
    lock.lock();
    FFinished.push_back(request);
    FDone.notify_all();
  }
}

HRESULT CAsyncIo::WaitForNext(DWORD timeoutMs, void** context, DWORD_PTR* user, LONG* actual) {
  *context = nullptr;
  *user = 0;
  *actual = 0;
  std::unique_lock<std::mutex> lock(FLock);
  const auto ready = [this] { return !FFinished.empty() || FFlushing || FTerminate; };
  if (timeoutMs == INFINITE) {
    FDone.wait(lock, ready);
  } else if (!FDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
    return VFW_E_TIMEOUT;
  }
  if (FFinished.empty()) return VFW_E_WRONG_STATE;
  const Request_ request = FFinished.front();
  FFinished.pop_front();
  *context = request.context;
  *user = request.user;
  *actual = request.actual;
  return request.result;
}

HRESULT CAsyncIo::SyncReadAligned(LONGLONG position, LONG length, BYTE* buffer, LONG* actual) {
  if (!IsAligned(static_cast<LONG>(position)) || !IsAligned(length)) return VFW_E_BADALIGN;
  return ReadLocked(position, length, TRUE, buffer, actual);
}

HRESULT CAsyncIo::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
  LONG actual = 0;
  return ReadLocked(position, length, FALSE, buffer, &actual);
}

HRESULT CAsyncIo::Length(LONGLONG* total, LONGLONG* available) {
  if (total == nullptr || available == nullptr) return E_POINTER;
  if (FStream == nullptr) {
    *total = *available = 0;
    return E_FAIL;
  }
  *total = FStream->Size(available);
  return S_OK;
}

HRESULT CAsyncIo::BeginFlush() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FFlushing = true;
    // Moved rather than dropped, so that the caller gets each sample back from WaitForNext, with
    // E_ABORT.
    while (!FPending.empty()) {
      Request_ request = FPending.front();
      FPending.pop_front();
      request.result = E_ABORT;
      FFinished.push_back(request);
    }
  }
  FDone.notify_all();
  return S_OK;
}

HRESULT CAsyncIo::EndFlush() {
  std::lock_guard<std::mutex> lock(FLock);
  FFlushing = false;
  if (!FPending.empty()) FWork.notify_one();
  return S_OK;
}

// --- CAsyncOutputPin -----------------------------------------------------------------------------------

CAsyncOutputPin::CAsyncOutputPin(HRESULT* hr, CAsyncReader* reader, CAsyncIo* io, CCritSec* lock)
    : CBasePin(u"async output pin", reader, lock, hr, u"Output", PINDIR_OUTPUT), FReader(reader), FIo(io) {}

HRESULT CAsyncOutputPin::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IAsyncReader)) return GetInterfaceOf(static_cast<IAsyncReader*>(this), object);
  return CBasePin::NonDelegatingQueryInterface(iid, object);
}

// Only the major type and subtype count; the format block is not compared.
HRESULT CAsyncOutputPin::CheckMediaType(const CMediaType* mt) {
  const CMediaType* own = FReader->LoadedMediaType();
  return IsEqualGUID(mt->majortype, own->majortype) && IsEqualGUID(mt->subtype, own->subtype) ? S_OK : S_FALSE;
}

HRESULT CAsyncOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *mt = *FReader->LoadedMediaType();
  return S_OK;
}

HRESULT CAsyncOutputPin::RequestAllocator(IMemAllocator* preferred, const ALLOCATOR_PROPERTIES* props,
                                          IMemAllocator** actual) {
  if (props == nullptr || actual == nullptr) return E_POINTER;
  *actual = nullptr;
  ALLOCATOR_PROPERTIES request = *props;
  // With a stream alignment of 512, a request for 16 or 0 is raised to 512, while 1024 is kept.
  if (request.cbAlign == 0 || !FIo->IsAligned(request.cbAlign)) request.cbAlign = FIo->Alignment();
  if (preferred != nullptr) {
    ALLOCATOR_PROPERTIES got{};
    // The preferred allocator can refuse, for example while it is committed, or grant another
    // alignment; then a new memory allocator takes its place. Either way the caller receives one
    // reference.
    if (SUCCEEDED(preferred->SetProperties(&request, &got)) && FIo->IsAligned(got.cbAlign)) {
      preferred->AddRef();
      *actual = preferred;
      return S_OK;
    }
  }
  IMemAllocator* allocator = CMemAllocator::CreateInstance();
  if (allocator == nullptr) return E_OUTOFMEMORY;
  ALLOCATOR_PROPERTIES got{};
  const HRESULT hr = allocator->SetProperties(&request, &got);
  if (FAILED(hr)) {
    allocator->Release();
    return hr;
  }
  *actual = allocator;
  return S_OK;
}

// The sample is queued as a bare pointer with no AddRef, so the caller must keep its reference
// until WaitForNext returns it.
HRESULT CAsyncOutputPin::Request(IMediaSample* sample, DWORD_PTR user) {
  if (sample == nullptr) return E_POINTER;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  HRESULT hr = sample->GetTime(&start, &stop);
  if (FAILED(hr)) return hr;
  const LONGLONG position = start / UNITS;
  LONG length = static_cast<LONG>((stop - start) / UNITS);
  LONGLONG total = 0;
  LONGLONG available = 0;
  FIo->Length(&total, &available);
  // A read across the end is cut to the end rounded up to the alignment. With total 1000,
  // alignment 512, position 512 and length 1024, end becomes 1024 and length 512; the stream can
  // then deliver only 488 bytes, which finishes as S_FALSE. A start past that end leaves length 0.
  // The sample's stop time is moved to match.
  if (position + length > total) {
    const LONG align = FIo->Alignment();
    const LONGLONG end = align > 1 ? ((total + align - 1) / align) * align : total;
    length = static_cast<LONG>(end > position ? end - position : 0);
    const REFERENCE_TIME newStop = (position + length) * UNITS;
    sample->SetTime(&start, &newStop);
  }
  if (length > sample->GetSize()) return E_INVALIDARG;
  BYTE* buffer = nullptr;
  hr = sample->GetPointer(&buffer);
  if (FAILED(hr)) return hr;
  return FIo->Request(position, length, TRUE, buffer, sample, user);
}

HRESULT CAsyncOutputPin::WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) {
  if (sample == nullptr || user == nullptr) return E_POINTER;
  void* context = nullptr;
  LONG actual = 0;
  const HRESULT hr = FIo->WaitForNext(timeoutMs, &context, user, &actual);
  *sample = static_cast<IMediaSample*>(context);
  // An aborted or failed request also returns its sample, so callers must look at the sample and
  // not only at the result. After an abort the length is 0.
  if (*sample != nullptr) (*sample)->SetActualDataLength(actual);
  return hr;
}

HRESULT CAsyncOutputPin::SyncReadAligned(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = 0;
  HRESULT hr = sample->GetTime(&start, &stop);
  if (FAILED(hr)) return hr;
  BYTE* buffer = nullptr;
  hr = sample->GetPointer(&buffer);
  if (FAILED(hr)) return hr;
  LONG actual = 0;
  hr = FIo->SyncReadAligned(start / UNITS, static_cast<LONG>((stop - start) / UNITS), buffer, &actual);
  sample->SetActualDataLength(actual);
  return hr;
}

HRESULT CAsyncOutputPin::SyncRead(LONGLONG position, LONG length, BYTE* buffer) {
  if (buffer == nullptr && length > 0) return E_POINTER;
  if (position < 0 || length < 0) return E_INVALIDARG;
  return FIo->SyncRead(position, length, buffer);
}

HRESULT CAsyncOutputPin::Length(LONGLONG* total, LONGLONG* available) { return FIo->Length(total, available); }
HRESULT CAsyncOutputPin::BeginFlush() { return FIo->BeginFlush(); }
HRESULT CAsyncOutputPin::EndFlush() { return FIo->EndFlush(); }

// --- CAsyncReader --------------------------------------------------------------------------------------

CAsyncReader::CAsyncReader(const char16_t* name, IUnknown* outer, CAsyncStream* stream, HRESULT* hr,
                           const CLSID& clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid), FIo(stream), FOutputPin(hr, this, &FIo, &m_csFilter) {}

// Members are destroyed in reverse order of declaration: the pin first, then the I/O object, which
// joins its worker before the stream is freed.
CAsyncReader::~CAsyncReader() = default;
