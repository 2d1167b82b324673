// The component-object stream interfaces through which picture decoders, embedded viewers and the media
// layer read data that the program keeps in its own streams.
//
// What it stands in for: the platform's reference-counted interface model (interface ids, QueryInterface,
// AddRef, Release) with its sequential and seekable stream interfaces and the picture decoder's byte-block
// interface. What it promises: the operations, argument orders, flag values and result codes that callers
// of these interfaces rely on; there is no registry, no marshalling and no apartment model. Objects are
// freed by their last Release.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

using ULONG = uint32_t;

// A 128-bit interface or class id.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;

constexpr bool IsEqualGUID(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool operator==(const GUID& a, const GUID& b) { return IsEqualGUID(a, b); }

constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr IID IID_IImageBytes = {0x025D1823, 0x6C7D, 0x447B, {0xBB, 0xDB, 0xA3, 0xCB, 0xC3, 0xDF, 0xA2, 0xFC}};

// Result codes of the interface model and of the storage interfaces.
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009);
constexpr HRESULT STG_E_CANTSAVE = static_cast<HRESULT>(0x80030103);
constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102);

// Seek origins.
constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

// Storage element types and lock types reported by Stat.
constexpr DWORD STGTY_STORAGE = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr DWORD LOCK_WRITE = 1;
constexpr DWORD LOCK_EXCLUSIVE = 2;
constexpr DWORD LOCK_ONLYONCE = 4;

// Stat flags: whether the callee fills in the name.
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;

// A time stamp in 100 ns units since 1601; the stream interfaces here report 0.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct STATSTG {
  char16_t* pwcsName;  // owned by the caller when the callee fills it (never here)
  DWORD type;
  uint64_t cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

// The base of every interface. An object hands out interface pointers from QueryInterface, each with a
// reference added; the holder gives the reference back with Release, and the last Release frees the object.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects are freed by Release, never through an interface pointer
};

class ISequentialStream : public IUnknown {
 public:
  // Reads up to count bytes; *read (when given) receives the number read, 0 at the end.
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;

 protected:
  ~ISequentialStream() = default;
};

// A seekable stream. Positions and sizes are byte counts from the stream's start.
class IStream : public ISequentialStream {
 public:
  virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) = 0;
  virtual HRESULT SetSize(uint64_t newSize) = 0;
  virtual HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(uint64_t offset, uint64_t count, DWORD lockType) = 0;
  virtual HRESULT UnlockRegion(uint64_t offset, uint64_t count, DWORD lockType) = 0;
  virtual HRESULT Stat(STATSTG* statistics, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** clone) = 0;

 protected:
  ~IStream() = default;
};

// Random access to a picture's bytes, offered by a data source to the picture decoder.
class IImageBytes : public IUnknown {
 public:
  // The number of bytes the source holds.
  virtual HRESULT CountBytes(UINT* count) = 0;
  // A block of count bytes from offset; the buffer stays valid until UnlockBytes gives it back.
  virtual HRESULT LockBytes(UINT count, ULONG offset, const void** buffer) = 0;
  virtual HRESULT UnlockBytes(const void* buffer, UINT count, ULONG offset) = 0;

 protected:
  ~IImageBytes() = default;
};
