// A class-library stream presented as a component-object stream, so that picture decoders, embedded
// viewers and the media layer read (and the picture encoders write) the program's own streams: memory
// streams, files, database blobs and image-package entries.
//
// The adapter shows the stream's data from an origin onward as a stream of its own: the origin is the
// stream's position when the adapter is made, and every position the adapter reports or accepts is relative
// to it. Sizes are the underlying stream's whole size (Stat, CountBytes, SetSize are not adjusted).
// Errors the stream raises never leave the adapter; they become the result codes below.
//
// Lifetime: the adapter is reference counted and must be made with new; the count starts at 0, so the
// first AddRef (the creator's or the consumer's) makes it 1, and the last Release frees the adapter, and
// with it the stream when the adapter owns it. Both interface faces share the one count.
#pragma once

#include "platform/win32/ObjIdl.h"

#include <atomic>
#include <cstdint>

class TStream;

enum class TStreamOwnership { soReference, soOwned };

class TComStreamAdapter final : public IStream, public IImageBytes {
 public:
  TComStreamAdapter(TStream* stream, TStreamOwnership ownership);
  TComStreamAdapter(const TComStreamAdapter&) = delete;
  TComStreamAdapter& operator=(const TComStreamAdapter&) = delete;

  // IUnknown, ISequentialStream and IStream give the stream face, IImageBytes the byte-block face; any
  // other id gives E_NOINTERFACE and a null result.
  HRESULT QueryInterface(const IID& iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // Read: S_OK with the number read (0 at the end); STG_E_INVALIDPOINTER for a null buffer or no stream;
  // S_FALSE when the stream raises.
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  // Write: S_OK; STG_E_INVALIDPOINTER for a null buffer or no stream; STG_E_CANTSAVE when the stream raises.
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
  // Seek from the start moves to origin + move; from the current position and from the end the move is
  // passed on unchanged. The new position is reported relative to the origin. STG_E_INVALIDFUNCTION for an
  // origin above 2, STG_E_INVALIDPOINTER when there is no stream or it raises.
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) override;
  // Sets the underlying stream's size to the value (not added to the origin): S_OK when the size then
  // equals it, E_FAIL otherwise, E_UNEXPECTED when the stream raises.
  HRESULT SetSize(uint64_t newSize) override;
  HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) override;  // E_NOTIMPL
  HRESULT Commit(DWORD flags) override;                                                        // S_OK
  HRESULT Revert() override;  // STG_E_REVERTED
  HRESULT LockRegion(uint64_t offset, uint64_t count, DWORD lockType) override;    // STG_E_INVALIDFUNCTION
  HRESULT UnlockRegion(uint64_t offset, uint64_t count, DWORD lockType) override;  // STG_E_INVALIDFUNCTION
  // Fills type (stream), size (the underlying stream's whole size), zero time stamps and the lock types
  // (LOCK_WRITE); the name and the access mode stay as the caller had them. A null output does nothing.
  HRESULT Stat(STATSTG* statistics, DWORD flags) override;
  HRESULT Clone(IStream** clone) override;  // E_NOTIMPL

  // The underlying stream's size as a 32-bit value; 0 when there is no stream.
  HRESULT CountBytes(UINT* count) override;
  // A new buffer of count bytes read from origin + offset (bytes past the stream's end are zero); the
  // stream's position is put back. STG_E_INVALIDPOINTER when there is no stream or the output is null.
  HRESULT LockBytes(UINT count, ULONG offset, const void** buffer) override;
  // Frees a buffer handed out by LockBytes.
  HRESULT UnlockBytes(const void* buffer, UINT count, ULONG offset) override;

  TStream* Stream() const { return FStream; }
  int64_t Origin() const { return FOrigin; }

 private:
  ~TComStreamAdapter();  // only the last Release frees the adapter

  std::atomic<ULONG> FRefCount{0};
  TStream* FStream;
  bool FOwnsStream;
  int64_t FOrigin = 0;
};
