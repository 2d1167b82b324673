/*
 * Passes stream calls through to a TStream and turns its Exception errors into result codes. Read,
 * Write, Seek and the byte-block calls all move the one position of that stream, so code using the
 * TStream directly affects the adapter and the reverse. The origin taken in the constructor is
 * added to absolute positions going in and subtracted from positions coming out. LockBytes and
 * UnlockBytes work as a pair around a heap copy, so a locked block doesn't follow later writes to
 * the stream.
 */
#include "common/StreamAdapter.h"

#include "platform/rtl/Classes.h"

#include <cstring>
#include <new>

TComStreamAdapter::TComStreamAdapter(TStream* stream, TStreamOwnership ownership)
    : FStream(stream), FOwnsStream(ownership == TStreamOwnership::soOwned) {
  if (FStream == nullptr) return;
  // A stream that can't tell its position doesn't stop the construction: the origin falls back to
  // 0 and positions then count from the stream's own start.
  try {
    FOrigin = FStream->GetPosition();
  } catch (const Exception&) {
    FOrigin = 0;
  }
}

TComStreamAdapter::~TComStreamAdapter() {
  // A stream passed as soReference is left alone here, so its owner must keep it until the last
  // Release.
  if (FOwnsStream) delete FStream;
}

HRESULT TComStreamAdapter::QueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // The two interface bases are separate subobjects with different addresses, so each id needs its
  // own cast; handing out a plain this pointer would give the caller the wrong method table.
  if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream) {
    *object = static_cast<IStream*>(this);
  } else if (iid == IID_IImageBytes) {
    *object = static_cast<IImageBytes*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The reference belongs to the caller, who must balance it with a Release.
  AddRef();
  return S_OK;
}

ULONG TComStreamAdapter::AddRef() { return ++FRefCount; }

ULONG TComStreamAdapter::Release() {
  // The decremented value is kept in a local because no member may be touched after delete this;
  // the atomic decrement lets just one thread see 0.
  const ULONG count = --FRefCount;
  if (count == 0) delete this;
  return count;
}

HRESULT TComStreamAdapter::Read(void* buffer, ULONG count, ULONG* read) {
  if (buffer == nullptr || FStream == nullptr) return STG_E_INVALIDPOINTER;
  try {
    const int64_t n = FStream->Read(buffer, count);
    // A negative result is reported as 0, since the cast to an unsigned type would make it a huge
    // count. A short read still gives S_OK, so callers learn of it from this number.
    if (read != nullptr) *read = static_cast<ULONG>(n < 0 ? 0 : n);
    return S_OK;
  } catch (const Exception&) {
    return S_FALSE;
  }
}

HRESULT TComStreamAdapter::Write(const void* buffer, ULONG count, ULONG* written) {
  if (buffer == nullptr || FStream == nullptr) return STG_E_INVALIDPOINTER;
  try {
    const int64_t n = FStream->Write(buffer, count);
    if (written != nullptr) *written = static_cast<ULONG>(n < 0 ? 0 : n);
    return S_OK;
  } catch (const Exception&) {
    return STG_E_CANTSAVE;
  }
}

HRESULT TComStreamAdapter::Seek(int64_t move, DWORD origin, uint64_t* newPosition) {
  if (origin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
  if (FStream == nullptr) return STG_E_INVALIDPOINTER;
  try {
    int64_t position = 0;
    switch (origin) {
      // With an origin of 100, a move of 20 seeks the stream to 120, and the position reported
      // below is 120 - 100 = 20.
      case STREAM_SEEK_SET: position = FStream->Seek(FOrigin + move, soBeginning); break;
      case STREAM_SEEK_CUR: position = FStream->Seek(move, soCurrent); break;
      default: position = FStream->Seek(move, soEnd); break;
    }
    if (newPosition != nullptr) *newPosition = static_cast<uint64_t>(position - FOrigin);
    return S_OK;
  } catch (const Exception&) {
    return STG_E_INVALIDPOINTER;
  }
}

HRESULT TComStreamAdapter::SetSize(uint64_t newSize) {
  if (FStream == nullptr) return E_UNEXPECTED;
  try {
    const auto size = static_cast<int64_t>(newSize);
    FStream->SetSize(size);
    // The size is read back because a stream may ignore the request without raising.
    return FStream->GetSize() == size ? S_OK : E_FAIL;
  } catch (const Exception&) {
    return E_UNEXPECTED;
  }
}

HRESULT TComStreamAdapter::CopyTo(IStream*, uint64_t, uint64_t*, uint64_t*) { return E_NOTIMPL; }

HRESULT TComStreamAdapter::Commit(DWORD) { return S_OK; }

HRESULT TComStreamAdapter::Revert() { return STG_E_REVERTED; }

HRESULT TComStreamAdapter::LockRegion(uint64_t, uint64_t, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT TComStreamAdapter::UnlockRegion(uint64_t, uint64_t, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT TComStreamAdapter::Stat(STATSTG* statistics, DWORD) {
  if (statistics == nullptr) return S_OK;
  if (FStream == nullptr) return E_UNEXPECTED;
  try {
    // Asked for before any field is filled, so a stream that raises leaves the caller's structure
    // untouched.
    const int64_t size = FStream->GetSize();
    statistics->type = STGTY_STREAM;
    statistics->cbSize = static_cast<uint64_t>(size < 0 ? 0 : size);
    statistics->mtime = {};
    statistics->ctime = {};
    statistics->atime = {};
    statistics->grfLocksSupported = LOCK_WRITE;
    return S_OK;
  } catch (const Exception&) {
    return E_UNEXPECTED;
  }
}

HRESULT TComStreamAdapter::Clone(IStream** clone) {
  // The output is cleared so that a caller who ignores the result doesn't release a stray pointer.
  if (clone != nullptr) *clone = nullptr;
  return E_NOTIMPL;
}

HRESULT TComStreamAdapter::CountBytes(UINT* count) {
  if (count == nullptr) return STG_E_INVALIDPOINTER;
  *count = 0;
  if (FStream == nullptr) return S_OK;
  try {
    *count = static_cast<UINT>(FStream->GetSize());
    return S_OK;
  } catch (const Exception&) {
    return E_UNEXPECTED;
  }
}

HRESULT TComStreamAdapter::LockBytes(UINT count, ULONG offset, const void** buffer) {
  if (FStream == nullptr || buffer == nullptr) return STG_E_INVALIDPOINTER;
  *buffer = nullptr;
  // Zero-filled, so that a block that runs past the stream's end hands out no stale memory.
  uint8_t* block = new (std::nothrow) uint8_t[count == 0 ? 1 : count]();
  if (block == nullptr) return E_OUTOFMEMORY;
  try {
    // The saved position is the stream's own, not relative to the origin, so it is put back
    // without adding FOrigin. With an origin of 100 and an offset of 8, the block is read from
    // 108.
    const int64_t saved = FStream->GetPosition();
    FStream->Seek(FOrigin + static_cast<int64_t>(offset), soBeginning);
    FStream->Read(block, count);
    FStream->Seek(saved, soBeginning);
  } catch (const Exception&) {
    // The caller's pointer is still null here, so nobody else could free the block.
    delete[] block;
    return E_UNEXPECTED;
  }
  *buffer = block;
  return S_OK;
}

HRESULT TComStreamAdapter::UnlockBytes(const void* buffer, UINT, ULONG) {
  // Must stay the array form to match the new[] in LockBytes. The count and offset aren't needed,
  // and a null buffer does nothing.
  delete[] static_cast<const uint8_t*>(buffer);
  return S_OK;
}
