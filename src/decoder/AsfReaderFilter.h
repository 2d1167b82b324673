// The decoder library's filter: an ASF byte stream (WMV, WMA, ASF) on its input pin, read through the
// media reader (platform/wmf), and the compressed samples of every selected stream on one output pin per
// stream, for the graph's decoders to take.
//
// The input pin pulls nothing itself: when it connects to a source that offers IAsyncReader, the filter
// opens a reader over it (through an IStream adapter) and makes the output pins, named after the streams,
// in ascending stream number. The reader's call-back thread delivers the samples straight into the
// downstream allocators' buffers; one delivery queue per output pin hands them on. The filter paces the
// reader with its own clock in one-second steps, and one output pin (the first one asked) answers for
// seeking.
//
// Threads: the graph's thread for state changes, connections and seeking; the reader's call-back thread
// for statuses, samples, buffer requests and time; one queue thread per output pin. The filter lock
// serialises the kit's state and pin operations, the state lock the hand-shakes with the reader and its
// statuses, the position lock the start, stop, rate, duration and seeking owner. No lock is held while
// waiting for the reader, and the reader's thread never takes the filter lock.
#pragma once

#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/OutputQueue.h"
#include "platform/wmf/Wmf.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

constexpr CLSID CLSID_WMVDecoder = {0x1932C124, 0x77DA, 0x4151, {0x99, 0xAA, 0x23, 0x4F, 0xEA, 0x09, 0xF4, 0x63}};
// The library's own buffer interface: a reader buffer that wraps one of the pin's samples.
constexpr IID IID_ISampleBufferAccess = {0xD6839DF3, 0x34B3, 0x42A7, {0x92, 0x88, 0xD9, 0x4E, 0xEE, 0x37, 0x88, 0x22}};

class ISampleBufferAccess : public IUnknown {
 public:
  // Hands over the wrapped sample with its reference and forgets it; null the second time.
  virtual IMediaSample* TakeSample() = 0;

 protected:
  ~ISampleBufferAccess() = default;
};

class CAsfReaderFilter;

// "Input": takes Stream/Asf from a source that offers IAsyncReader; its connection opens the reader.
class CAsfInputPin : public CBasePin {
 public:
  CAsfInputPin(CAsfReaderFilter* filter, CCritSec* lock, HRESULT* hr);

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  // The reader pulls the bytes; nothing flows into this pin.
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }

 private:
  CAsfReaderFilter* FFilter;
};

// IStream over an upstream IAsyncReader: the reader's view of the source's bytes. The position is an
// unsigned byte offset with no range check; reads past the end give nothing.
class CAsyncReaderStream : public CUnknown, public IStream {
 public:
  CAsyncReaderStream(IAsyncReader* reader, uint64_t position);
  ~CAsyncReaderStream() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* newPosition) override;
  HRESULT SetSize(uint64_t newSize) override;
  HRESULT CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(uint64_t offset, uint64_t count, DWORD lockType) override;
  HRESULT UnlockRegion(uint64_t offset, uint64_t count, DWORD lockType) override;
  HRESULT Stat(STATSTG* statistics, DWORD flags) override;
  HRESULT Clone(IStream** clone) override;

 private:
  IAsyncReader* FReader;  // with a reference
  uint64_t FPosition;
};

// One output pin per selected stream, named after it; it offers exactly the stream's media type.
class CAsfOutputPin : public CBaseOutputPin, public IMediaSeeking, public IQualityControl {
 public:
  CAsfOutputPin(CAsfReaderFilter* filter, CCritSec* lock, HRESULT* hr, const char16_t* name);
  ~CAsfOutputPin() override;

  HRESULT QueryInterface(const IID& iid, void** object) override { return GetOwner()->QueryInterface(iid, object); }
  ULONG AddRef() override { return GetOwner()->AddRef(); }
  ULONG Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  void SetStreamType(const CMediaType& mt, DWORD maxSampleSize);
  DWORD MaxSampleSize() const { return FMaxSampleSize; }

  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  // 200 buffers of the stream's largest sample.
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  // Queued: the first sample after activation or a flush carries a NewSegment and a discontinuity.
  HRESULT Deliver(IMediaSample* sample) override;
  HRESULT DeliverEndOfStream() override;
  HRESULT DeliverBeginFlush() override;
  HRESULT DeliverEndFlush() override;
  // Sends what the queue holds now.
  void SendAnyway();

  // IMediaSeeking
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
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source, const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;
  // IQualityControl: the pin hands on what the file holds and cannot act on quality messages.
  HRESULT Notify(IBaseFilter* self, Quality quality) override;
  HRESULT SetSink(IQualityControl* sink) override;

 private:
  std::shared_ptr<COutputQueue> Queue();

  CAsfReaderFilter* FFilter;
  CMediaType FType;
  DWORD FMaxSampleSize = 0;
  std::atomic<bool> FNewSegmentPending{true};
  std::mutex FQueueLock;
  // Made when the pin becomes active; the reader's thread holds its own reference while it delivers.
  std::shared_ptr<COutputQueue> FQueue;
};

// A sample of a pin's allocator as the reader's buffer.
class CSampleBuffer : public CUnknown, public INSSBuffer, public ISampleBufferAccess {
 public:
  // Takes a reference to the sample and sets its data length to its whole size.
  explicit CSampleBuffer(IMediaSample* sample);
  ~CSampleBuffer() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  HRESULT GetLength(DWORD* length) override;
  HRESULT SetLength(DWORD length) override;
  HRESULT GetMaxLength(DWORD* length) override;
  HRESULT GetBuffer(BYTE** buffer) override;
  HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) override;
  IMediaSample* TakeSample() override;

 private:
  IMediaSample* FSample;  // with a reference, until taken
};

class CAsfReaderFilter : public CBaseFilter,
                         public IWMReaderCallback,
                         public IWMReaderCallbackAdvanced,
                         public IAMovieSetup {
 public:
  explicit CAsfReaderFilter(IUnknown* outer);
  ~CAsfReaderFilter() override;

  // The factory template's maker.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* hr);

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  // The input pin, then the output pins in ascending stream number.
  int GetPinCount() override;
  CBasePin* GetPin(int index) override;
  // Stops the reader (and waits for it) before the pins go inactive.
  HRESULT Stop() override;
  // From stopped: activates the pins and starts the reader at the start position.
  HRESULT Pause() override;

  // IAMovieSetup: the filter in the user's registry of outside filters.
  HRESULT Register() override;
  HRESULT Unregister() override;

  // IWMStatusCallback, IWMReaderCallback
  HRESULT OnStatus(WMT_STATUS status, HRESULT hr, WMT_ATTR_DATATYPE type, BYTE* value, void* context) override;
  HRESULT OnSample(DWORD output, QWORD sampleTime, QWORD sampleDuration, DWORD flags, INSSBuffer* sample,
                   void* context) override;
  // IWMReaderCallbackAdvanced
  HRESULT OnStreamSample(WORD streamNumber, QWORD sampleTime, QWORD sampleDuration, DWORD flags, INSSBuffer* sample,
                         void* context) override;
  HRESULT OnTime(QWORD currentTime, void* context) override;
  HRESULT OnStreamSelection(WORD count, WORD* streamNumbers, WMT_STREAM_SELECTION* selections, void* context) override;
  HRESULT OnOutputPropsChanged(DWORD output, WM_MEDIA_TYPE* mt, void* context) override;
  HRESULT AllocateForStream(WORD streamNumber, DWORD size, INSSBuffer** buffer, void* context) override;
  HRESULT AllocateForOutput(DWORD output, DWORD size, INSSBuffer** buffer, void* context) override;

  // The input pin's connection.
  HRESULT OpenReader(IAsyncReader* source);
  HRESULT CloseReader();

  // Seeking, on behalf of the owner pin.
  bool TakeSeekingOwnership(CAsfOutputPin* pin);
  void GiveUpSeekingOwnership(CAsfOutputPin* pin);
  void GetPositions(REFERENCE_TIME* start, REFERENCE_TIME* stop, double* rate, REFERENCE_TIME* duration);
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags);
  void SetRate(double rate);

  // The time a hand-shake with the reader waits for its status (10 s).
  static void SetHandShakeTimeout(DWORD milliseconds);

 private:
  enum : int { kAwaitNone = 0, kAwaitOpened = 1, kAwaitStopped = 2, kAwaitClosed = 3 };

  // Calls the reader and waits for the status that ends the call; the call's error, VFW_E_TIMEOUT when
  // the status does not come in time, else the status's result.
  HRESULT HandShake(int awaited, const std::function<HRESULT()>& call);
  HRESULT StartReader();
  HRESULT StopReader();
  HRESULT Seek(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  // Forgets the reader; its release (which may wait for its thread) comes after the state lock.
  void DropReader();
  void DeliverEndOfStreamOnce();
  CAsfOutputPin* OutputPin(WORD streamNumber);
  std::vector<CAsfOutputPin*> OutputPins();

  CCritSec FLock;
  CAsfInputPin FInput;

  // The reader and the output pins: made on the input connection, dropped when it breaks.
  IWMReader* FReader = nullptr;                  // with a reference
  IWMReaderAdvanced2* FReaderAdvanced = nullptr;  // with a reference
  std::mutex FPinsLock;
  std::map<WORD, CAsfOutputPin*> FPins;          // with references, by stream number
  int FPinCount = 0;

  // The hand-shake.
  CCritSec FStateLock;
  CAMEvent FEvent{true};
  HRESULT FResult = S_OK;
  int FAwaited = kAwaitNone;

  std::atomic<bool> FEndOfStream{false};
  REFERENCE_TIME FNextClockTime = 0;

  std::mutex FPositionLock;
  REFERENCE_TIME FDuration = 0;
  REFERENCE_TIME FStart = 0;
  REFERENCE_TIME FStop = -1;
  double FRate = 1.0;
  CAsfOutputPin* FSeekingOwner = nullptr;
};

// The setup data of the library's one filter class, and its factory template.
extern const AMOVIESETUP_FILTER kAsfReaderSetup;
extern const CFactoryTemplate kAsfReaderTemplates[];
extern const int kAsfReaderTemplateCount;
