// The asynchronous source kit: a filter with one output pin "Output" that offers a byte stream
// (IAsyncReader) of one media type, read from a CAsyncStream. Parsers downstream pull the bytes, either
// synchronously (SyncRead) or by queued requests that the I/O object's worker thread serves.
#pragma once

#include "platform/dshow/BaseClasses.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// The byte stream a source reads. The I/O object calls SetPointer and Read between Lock and Unlock, from
// the parser's threads and its own worker thread.
class CAsyncStream {
 public:
  virtual ~CAsyncStream() = default;
  // S_OK when the stream now stands at the position, E_FAIL otherwise.
  virtual HRESULT SetPointer(LONGLONG position) = 0;
  // S_OK with the bytes read (fewer at the end), E_PENDING when the data is not there yet, E_FAIL on error.
  virtual HRESULT Read(BYTE* buffer, DWORD count, BOOL align, DWORD* bytesRead) = 0;
  // The total length; available receives the length that can be read now.
  virtual LONGLONG Size(LONGLONG* available = nullptr) = 0;
  virtual DWORD Alignment() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

// Serves reads of a stream it owns: at once, or queued for a worker thread started on first use.
class CAsyncIo {
 public:
  explicit CAsyncIo(CAsyncStream* stream);
  ~CAsyncIo();
  CAsyncIo(const CAsyncIo&) = delete;
  CAsyncIo& operator=(const CAsyncIo&) = delete;

  HRESULT Request(LONGLONG position, LONG length, BOOL aligned, BYTE* buffer, void* context, DWORD_PTR user);
  // The next finished request: its context, user value and bytes read; VFW_E_TIMEOUT when none finished in
  // time, VFW_E_WRONG_STATE while flushing and nothing is left.
  HRESULT WaitForNext(DWORD timeoutMs, void** context, DWORD_PTR* user, LONG* actual);
  HRESULT SyncReadAligned(LONGLONG position, LONG length, BYTE* buffer, LONG* actual);
  // S_OK for all bytes, S_FALSE when the end came first, E_PENDING or E_FAIL from the stream.
  HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer);
  HRESULT Length(LONGLONG* total, LONGLONG* available);
  // Queued requests finish at once with E_ABORT; WaitForNext stops waiting.
  HRESULT BeginFlush();
  HRESULT EndFlush();
  LONG Alignment();
  bool IsAligned(LONG value) const;
  CAsyncStream* Stream() const { return FStream.get(); }

 private:
  struct Request_ {
    LONGLONG position;
    LONG length;
    BOOL aligned;
    BYTE* buffer;
    void* context;
    DWORD_PTR user;
    HRESULT result;
    LONG actual;
  };
  void ThreadProc();
  HRESULT ReadLocked(LONGLONG position, LONG length, BOOL aligned, BYTE* buffer, LONG* actual);

  std::unique_ptr<CAsyncStream> FStream;
  std::mutex FLock;
  std::condition_variable FWork;
  std::condition_variable FDone;
  std::deque<Request_> FPending;
  std::deque<Request_> FFinished;
  bool FFlushing = false;
  bool FTerminate = false;
  std::thread FThread;
};

class CAsyncReader;

class CAsyncOutputPin : public CBasePin, public IAsyncReader {
 public:
  CAsyncOutputPin(HRESULT* hr, CAsyncReader* reader, CAsyncIo* io, CCritSec* lock);

  HRESULT QueryInterface(const IID& iid, void** object) override { return GetOwner()->QueryInterface(iid, object); }
  ULONG AddRef() override { return GetOwner()->AddRef(); }
  ULONG Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  // Exactly the reader's media type.
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;

  // IAsyncReader (its BeginFlush and EndFlush also stand for the pin's: an output pin gets no flush).
  HRESULT RequestAllocator(IMemAllocator* preferred, const ALLOCATOR_PROPERTIES* props,
                           IMemAllocator** actual) override;
  HRESULT Request(IMediaSample* sample, DWORD_PTR user) override;
  HRESULT WaitForNext(DWORD timeoutMs, IMediaSample** sample, DWORD_PTR* user) override;
  HRESULT SyncReadAligned(IMediaSample* sample) override;
  HRESULT SyncRead(LONGLONG position, LONG length, BYTE* buffer) override;
  HRESULT Length(LONGLONG* total, LONGLONG* available) override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

 private:
  CAsyncReader* FReader;
  CAsyncIo* FIo;
};

// The source filter. It owns the I/O object, which owns the stream.
class CAsyncReader : public CBaseFilter {
 public:
  CAsyncReader(const char16_t* name, IUnknown* outer, CAsyncStream* stream, HRESULT* hr, const CLSID& clsid);
  ~CAsyncReader() override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? &FOutputPin : nullptr; }
  const CMediaType* LoadedMediaType() const { return &m_mt; }

 protected:
  CCritSec m_csFilter;
  CMediaType m_mt;

 private:
  CAsyncIo FIo;
  CAsyncOutputPin FOutputPin;
};
