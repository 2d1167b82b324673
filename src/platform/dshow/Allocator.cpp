/*
 * Hands out reference-counted media buffers from a pool of limited size and takes them back for
 * reuse. After SetProperties and Commit, GetBuffer pops a free sample, has AllocSample make one
 * while the pool is below its count, or waits. The last Release of a sample does not delete it but
 * puts it back on the free list through ReleaseBuffer, which wakes a waiter. One mutex guards the
 * properties, the committed flag and both lists: m_All holds the samples made so far, m_FreeList
 * those not handed out. The memory allocator derives from this pool and supplies the heap blocks.
 */
#include "platform/dshow/BaseClasses.h"

#include <cstring>
#include <memory>

// --- CMediaSample --------------------------------------------------------------------------------------

CMediaSample::CMediaSample(CBaseAllocator* allocator, BYTE* buffer, LONG size)
    : m_pAllocator(allocator), m_pBuffer(buffer), m_cbBuffer(size) {}

CMediaSample::~CMediaSample() { DeleteMediaType(m_pMediaType); }

HRESULT CMediaSample::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMediaSample)) {
    *object = static_cast<IMediaSample*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return static_cast<ULONG>(++m_cRef); }

// A count of zero means back to the pool, not destruction: the object lives on at 0 and
// GetBuffer's AddRef makes it 1 again.
ULONG CMediaSample::Release() {
  const LONG count = --m_cRef;
  if (count == 0) {
    // Copied to a local because once ReleaseBuffer has run, another thread may already hold this
    // sample, and the allocator's own Release may destroy it.
    CBaseAllocator* allocator = m_pAllocator;
    // The allocator was AddRef'ed when it handed the sample out; it may go with this release.
    allocator->ReleaseBuffer(this);
    allocator->Release();
  }
  return static_cast<ULONG>(count);
}

// Wipes what the previous holder left, so that a reused sample carries no old times, flags or
// type. The data length starts at full capacity.
void CMediaSample::ResetProperties() {
  m_lActual = m_cbBuffer;
  m_bTimeValid = m_bStopValid = m_bMediaTimeValid = false;
  m_bSync = m_bPreroll = m_bDiscontinuity = false;
  m_Start = m_End = 0;
  m_MediaStart = m_MediaEnd = 0;
  DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
}

HRESULT CMediaSample::GetPointer(BYTE** buffer) {
  if (buffer == nullptr) return E_POINTER;
  *buffer = m_pBuffer;
  return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) {
  if (!m_bTimeValid) return VFW_E_SAMPLE_TIME_NOT_SET;
  if (start != nullptr) *start = m_Start;
  // A start without an end is reported as one unit long: start 500 gives end 501.
  if (end != nullptr) *end = m_bStopValid ? m_End : m_Start + 1;
  return S_OK;
}

HRESULT CMediaSample::SetTime(const REFERENCE_TIME* start, const REFERENCE_TIME* end) {
  if (start == nullptr) {
    m_bTimeValid = m_bStopValid = false;
    return S_OK;
  }
  m_Start = *start;
  m_bTimeValid = true;
  m_bStopValid = end != nullptr;
  m_End = end != nullptr ? *end : *start;
  return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG length) {
  if (length < 0 || length > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
  m_lActual = length;
  return S_OK;
}

// The caller gets a copy of its own to free; S_FALSE with null means that the sample carries no
// type.
HRESULT CMediaSample::GetMediaType(AM_MEDIA_TYPE** mt) {
  if (mt == nullptr) return E_POINTER;
  if (m_pMediaType == nullptr) {
    *mt = nullptr;
    return S_FALSE;
  }
  *mt = CreateMediaType(m_pMediaType);
  return *mt != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::SetMediaType(const AM_MEDIA_TYPE* mt) {
  DeleteMediaType(m_pMediaType);
  m_pMediaType = nullptr;
  if (mt == nullptr) return S_OK;
  m_pMediaType = CreateMediaType(mt);
  return m_pMediaType != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CMediaSample::GetMediaTime(LONGLONG* start, LONGLONG* end) {
  if (!m_bMediaTimeValid) return VFW_E_MEDIA_TIME_NOT_SET;
  if (start != nullptr) *start = m_MediaStart;
  if (end != nullptr) *end = m_MediaEnd;
  return S_OK;
}

HRESULT CMediaSample::SetMediaTime(const LONGLONG* start, const LONGLONG* end) {
  if (start == nullptr || end == nullptr) {
    m_bMediaTimeValid = false;
    return S_OK;
  }
  m_MediaStart = *start;
  m_MediaEnd = *end;
  m_bMediaTimeValid = true;
  return S_OK;
}

// --- CBaseAllocator ------------------------------------------------------------------------------------

CBaseAllocator::CBaseAllocator(const char16_t* name, IUnknown* outer, HRESULT*) : CUnknown(name, outer) {}

CBaseAllocator::~CBaseAllocator() = default;

HRESULT CBaseAllocator::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IMemAllocator)) return GetInterfaceOf(static_cast<IMemAllocator*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

HRESULT CBaseAllocator::SetProperties(const ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (request == nullptr || actual == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_bCommitted) return VFW_E_ALREADY_COMMITTED;
  if (static_cast<size_t>(m_All.size()) != m_FreeList.size()) return VFW_E_BUFFERS_OUTSTANDING;
  const LONG align = request->cbAlign <= 0 ? 1 : request->cbAlign;
  // A power of two shares no bit with itself minus one: 16 & 15 is 0 and passes, 12 & 11 is 8 and
  // fails. The rounding mask in AllocSample depends on this.
  if ((align & (align - 1)) != 0) return VFW_E_BADALIGN;
  if (request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;
  m_lCount = request->cBuffers <= 0 ? 1 : request->cBuffers;
  m_lSize = request->cbBuffer;
  m_lAlignment = align;
  m_lPrefix = request->cbPrefix;
  m_bChanged = true;
  *actual = ALLOCATOR_PROPERTIES{m_lCount, m_lSize, m_lAlignment, m_lPrefix};
  return S_OK;
}

HRESULT CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* props) {
  if (props == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(m_Lock);
  *props = ALLOCATOR_PROPERTIES{m_lCount, m_lSize, m_lAlignment, m_lPrefix};
  return S_OK;
}

HRESULT CBaseAllocator::Commit() {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (m_lCount <= 0 && m_lSize <= 0) return VFW_E_SIZENOTSET;
  if (m_bChanged && m_All.size() == m_FreeList.size()) {
    // New properties: the samples of the old size go; new ones are made as they are needed.
    FreeSamples();
    m_bChanged = false;
  }
  m_bCommitted = true;
  return S_OK;
}

// Samples that are out stay valid and come home through ReleaseBuffer. The free ones are kept, so
// a later Commit with unchanged properties reuses them.
HRESULT CBaseAllocator::Decommit() {
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_bCommitted) return S_OK;
    m_bCommitted = false;
  }
  m_Free.notify_all();
  return S_OK;
}

HRESULT CBaseAllocator::GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* end, DWORD flags) {
  if (sample == nullptr) return E_POINTER;
  *sample = nullptr;
  std::unique_lock<std::mutex> lock(m_Lock);
  CMediaSample* taken = nullptr;
  // Each wake-up starts over from the committed test, which covers spurious wake-ups, a buffer
  // taken first by another thread and a Decommit during the wait.
  for (;;) {
    if (!m_bCommitted) return VFW_E_NOT_COMMITTED;
    if (!m_FreeList.empty()) {
      taken = m_FreeList.back();
      m_FreeList.pop_back();
      break;
    }
    if (static_cast<LONG>(m_All.size()) < m_lCount) {
      taken = AllocSample();
      if (taken == nullptr) return E_OUTOFMEMORY;
      m_All.push_back(taken);
      break;
    }
    if ((flags & AM_GBF_NOWAIT) != 0) return VFW_E_TIMEOUT;
    m_Free.wait(lock);
  }
  lock.unlock();
  taken->ResetProperties();
  if (start != nullptr) taken->SetTime(start, end);
  // The sample keeps its allocator alive while it is out.
  GetOwner()->AddRef();
  taken->AddRef();
  *sample = taken;
  return S_OK;
}

HRESULT CBaseAllocator::ReleaseBuffer(IMediaSample* sample) {
  if (sample == nullptr) return E_POINTER;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_FreeList.push_back(static_cast<CMediaSample*>(sample));
  }
  m_Free.notify_one();
  return S_OK;
}

int CBaseAllocator::Outstanding() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return static_cast<int>(m_All.size() - m_FreeList.size());
}

int CBaseAllocator::Allocated() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return static_cast<int>(m_All.size());
}

// --- CMemAllocator -------------------------------------------------------------------------------------

namespace {

// A sample over a heap block of its own, aligned as the allocator was asked.
class CMemSample : public CMediaSample {
 public:
  CMemSample(CBaseAllocator* allocator, std::unique_ptr<BYTE[]> block, BYTE* buffer, LONG size)
      : CMediaSample(allocator, buffer, size), FBlock(std::move(block)) {}

 private:
  // Kept for ownership: the buffer given to the base class points into this block, which is freed
  // with the sample.
  std::unique_ptr<BYTE[]> FBlock;
};

}  // namespace

CMemAllocator::CMemAllocator(const char16_t* name, IUnknown* outer, HRESULT* hr) : CBaseAllocator(name, outer, hr) {}

// Done here because the base destructor can no longer reach this class's FreeSamples. A sample
// that is out holds a reference on the allocator, so none is out by now.
CMemAllocator::~CMemAllocator() {
  std::lock_guard<std::mutex> lock(m_Lock);
  FreeSamples();
}

IMemAllocator* CMemAllocator::CreateInstance() {
  HRESULT hr = S_OK;
  auto* allocator = new CMemAllocator(u"memory allocator", nullptr, &hr);
  IMemAllocator* result = allocator;
  result->AddRef();
  return result;
}

CMediaSample* CMemAllocator::AllocSample() {
  // The extra m_lAlignment bytes leave room to round up. With size 100, no prefix and alignment
  // 64, 164 bytes are taken; a block at 1008 gives 1071 & ~63 = 1024, and the data ends at 1124,
  // before the block's end at 1172. A prefix is added before the rounding, so at least that many
  // bytes lie ahead of the buffer.
  const size_t total = static_cast<size_t>(m_lSize) + static_cast<size_t>(m_lPrefix) +
                       static_cast<size_t>(m_lAlignment);
  std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[total]);
  if (block == nullptr) return nullptr;
  const auto base = reinterpret_cast<uintptr_t>(block.get()) + static_cast<uintptr_t>(m_lPrefix);
  const auto align = static_cast<uintptr_t>(m_lAlignment);
  BYTE* buffer = reinterpret_cast<BYTE*>((base + align - 1) & ~(align - 1));
  return new CMemSample(this, std::move(block), buffer, m_lSize);
}

// The caller holds m_Lock and no sample may be out. m_FreeList points to samples that m_All also
// lists, so deleting over m_All alone frees each one once.
void CMemAllocator::FreeSamples() {
  for (CMediaSample* sample : m_All) delete sample;
  m_All.clear();
  m_FreeList.clear();
}
