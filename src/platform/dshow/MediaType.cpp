/*
 * Copies, compares and frees media types, whose format block is a separate CoTaskMemAlloc
 * allocation owned by the type that points to it. CopyMediaType does the deep copy for the
 * constructors, the assignments and CreateMediaType. The size and the pointer of the block change
 * together, so that a type without a block has zero and null, also after a failed allocation.
 */
#include "platform/dshow/BaseClasses.h"

#include <cstring>

// Overwrites the target without freeing anything, so a block it already owns must be released
// first, as operator= does.
HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source) {
  *target = *source;
  // The plain copy above took no reference for this pointer, so the target must not keep it.
  target->pUnk = nullptr;
  if (source->cbFormat != 0 && source->pbFormat != nullptr) {
    target->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(source->cbFormat));
    if (target->pbFormat == nullptr) {
      target->cbFormat = 0;
      return E_OUTOFMEMORY;
    }
    std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
  } else {
    target->pbFormat = nullptr;
    target->cbFormat = 0;
  }
  return S_OK;
}

// The caller owns two allocations, the structure and its format block, and must free both.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source) {
  auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (mt == nullptr) return nullptr;
  if (FAILED(CopyMediaType(mt, source))) {
    CoTaskMemFree(mt);
    return nullptr;
  }
  return mt;
}

CMediaType::CMediaType() : AM_MEDIA_TYPE() { InitMediaType(); }

CMediaType::CMediaType(const GUID& major) : AM_MEDIA_TYPE() {
  InitMediaType();
  majortype = major;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& other) : AM_MEDIA_TYPE() {
  InitMediaType();
  // A constructor has no result to return, so a failed copy shows as an empty type. Resetting
  // leaks nothing, as CopyMediaType left no block behind.
  if (FAILED(CopyMediaType(this, &other))) InitMediaType();
}

CMediaType::CMediaType(const CMediaType& other) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(other)) {}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
  // Without this check, assigning a type to itself would free the format block before copying it.
  if (&other == this) return *this;
  ResetFormatBuffer();
  if (FAILED(CopyMediaType(this, &other))) InitMediaType();
  return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
  // The cast selects the other overload; without it this operator would call itself for ever.
  return *this = static_cast<const AM_MEDIA_TYPE&>(other);
}

CMediaType::~CMediaType() { ResetFormatBuffer(); }

void CMediaType::InitMediaType() {
  majortype = GUID_NULL;
  subtype = GUID_NULL;
  formattype = GUID_NULL;
  bFixedSizeSamples = TRUE;
  bTemporalCompression = FALSE;
  lSampleSize = 1;
  pUnk = nullptr;
  cbFormat = 0;
  pbFormat = nullptr;
}

void CMediaType::ResetFormatBuffer() {
  if (pbFormat != nullptr) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

// The sample size and the two flags take no part: types that differ only there are equal.
bool CMediaType::operator==(const CMediaType& other) const {
  return IsEqualGUID(majortype, other.majortype) && IsEqualGUID(subtype, other.subtype) &&
         IsEqualGUID(formattype, other.formattype) && cbFormat == other.cbFormat &&
         (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

// A null GUID in the partial type accepts anything in that place. With a null format type the
// format block is not compared either.
bool CMediaType::MatchesPartial(const CMediaType* partial) const {
  if (!IsEqualGUID(partial->majortype, GUID_NULL) && !IsEqualGUID(partial->majortype, majortype)) return false;
  if (!IsEqualGUID(partial->subtype, GUID_NULL) && !IsEqualGUID(partial->subtype, subtype)) return false;
  if (!IsEqualGUID(partial->formattype, GUID_NULL)) {
    if (!IsEqualGUID(partial->formattype, formattype)) return false;
    if (partial->cbFormat != cbFormat) return false;
    if (cbFormat != 0 && std::memcmp(partial->pbFormat, pbFormat, cbFormat) != 0) return false;
  }
  return true;
}

// A null subtype alone does not make a type partial.
bool CMediaType::IsPartiallySpecified() const {
  return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

bool CMediaType::SetFormat(const BYTE* format, ULONG length) {
  // This frees the old block first, so the source bytes must not lie in this object's own format.
  BYTE* block = AllocFormatBuffer(length);
  if (block == nullptr && length != 0) return false;
  if (length != 0) std::memcpy(block, format, length);
  return true;
}

// Null means either a length of zero or a failed allocation; SetFormat tells them apart by the
// length. The old block is gone in both cases.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  ResetFormatBuffer();
  if (length == 0) return nullptr;
  pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (pbFormat == nullptr) return nullptr;
  std::memset(pbFormat, 0, length);
  cbFormat = length;
  return pbFormat;
}
