// The reader over libavformat's "asf" demuxer. One call-back thread runs the commands (open, start, stop,
// close) in the order they were given and, while started, delivers the demuxer's packets: each one
// copied once, from the demuxer's packet into the buffer that the callback allocates for its stream.
#include "platform/wmf/Wmf.h"

#include "platform/dshow/AvFormats.h"
#include "platform/dshow/BaseClasses.h"
#include "platform/wmf/AsfHeader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Counts the readers made so far; it does not go down when one is destroyed.
std::atomic<LONG> ReadersCreated{0};

// A sample buffer is at most this large, whatever a header claims.
constexpr uint64_t kMaxSampleSize = 64 * 1024 * 1024;
constexpr DWORD kAudioSampleBound = 64 * 1024;
constexpr int kIoBufferSize = 64 * 1024;
// How long a read waits for bytes that the stream does not have yet.
constexpr auto kPendingLimit = std::chrono::seconds(10);

// One stream of the profile.
struct TStreamEntry {
  WORD number = 0;
  int index = -1;  // the demuxer's stream index
  std::u16string name;
  CMediaType type;
  DWORD bitrate = 0;
  DWORD maxSampleSize = 0;
  bool selected = true;
  bool receiveStreamSamples = false;
  bool allocateForStream = false;
};

// --- Stream configuration ------------------------------------------------------------------------------

class CWMStreamConfig : public CUnknown, public IWMStreamConfig, public IWMMediaProps {
 public:
  // Works on a copy of the entry, so the object stays usable, with the values of that moment,
  // after the reader closes or opens another file.
  explicit CWMStreamConfig(const TStreamEntry& entry) : CUnknown(u"stream config", nullptr), FEntry(entry) {}

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, IID_IWMStreamConfig)) return GetInterfaceOf(static_cast<IWMStreamConfig*>(this), object);
    if (IsEqualGUID(iid, IID_IWMMediaProps)) return GetInterfaceOf(static_cast<IWMMediaProps*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }

  HRESULT GetStreamType(GUID* majorType) override { return GetType(majorType); }
  HRESULT GetType(GUID* majorType) override {
    if (majorType == nullptr) return E_POINTER;
    *majorType = FEntry.type.majortype;
    return S_OK;
  }
  HRESULT GetStreamNumber(WORD* streamNumber) override {
    if (streamNumber == nullptr) return E_POINTER;
    *streamNumber = FEntry.number;
    return S_OK;
  }
  HRESULT GetStreamName(char16_t* name, WORD* length) override {
    if (length == nullptr) return E_POINTER;
    // Lengths count characters with the terminating null: "Stream 1" needs 9. A call without a
    // name buffer asks for the length, and a buffer that is too short gets it along with the
    // error.
    const size_t needed = FEntry.name.size() + 1;
    if (needed > 0xFFFF) return E_UNEXPECTED;
    if (name == nullptr) {
      *length = static_cast<WORD>(needed);
      return S_OK;
    }
    if (*length < needed) {
      *length = static_cast<WORD>(needed);
      return ASF_E_BUFFERTOOSMALL;
    }
    std::copy(FEntry.name.begin(), FEntry.name.end(), name);
    name[FEntry.name.size()] = u'\0';
    *length = static_cast<WORD>(needed);
    return S_OK;
  }
  HRESULT GetBitrate(DWORD* bitrate) override {
    if (bitrate == nullptr) return E_POINTER;
    *bitrate = FEntry.bitrate;
    return S_OK;
  }
  HRESULT GetMediaType(WM_MEDIA_TYPE* mt, DWORD* size) override {
    if (size == nullptr) return E_POINTER;
    // The structure and its format block go into one piece of the caller's memory, the block
    // directly behind the structure.
    const DWORD needed = static_cast<DWORD>(sizeof(WM_MEDIA_TYPE)) + FEntry.type.cbFormat;
    if (mt == nullptr) {
      *size = needed;
      return S_OK;
    }
    if (*size < needed) {
      *size = needed;
      return ASF_E_BUFFERTOOSMALL;
    }
    *mt = FEntry.type;
    // The copied structure still holds the entry's own pointers. They are replaced so that the
    // caller's copy refers to nothing but its own memory, and pbFormat must not be freed
    // separately.
    mt->pUnk = nullptr;
    mt->pbFormat = FEntry.type.cbFormat != 0 ? reinterpret_cast<BYTE*>(mt + 1) : nullptr;
    if (mt->pbFormat != nullptr) std::memcpy(mt->pbFormat, FEntry.type.pbFormat, FEntry.type.cbFormat);
    *size = needed;
    return S_OK;
  }

 private:
  TStreamEntry FEntry;
};

// --- The reader's own sample buffer (streams without allocate-for-stream) ------------------------------

class CReaderBuffer : public CUnknown, public INSSBuffer {
 public:
  explicit CReaderBuffer(size_t size) : CUnknown(u"reader buffer", nullptr), FData(size) {}

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, IID_INSSBuffer)) return GetInterfaceOf(static_cast<INSSBuffer*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }
  HRESULT GetLength(DWORD* length) override {
    if (length == nullptr) return E_POINTER;
    *length = FLength;
    return S_OK;
  }
  HRESULT SetLength(DWORD length) override {
    // The length can never pass the allocated size, so a reader of GetBufferAndLength stays inside
    // the data.
    if (length > FData.size()) return E_INVALIDARG;
    FLength = length;
    return S_OK;
  }
  HRESULT GetMaxLength(DWORD* length) override {
    if (length == nullptr) return E_POINTER;
    *length = static_cast<DWORD>(FData.size());
    return S_OK;
  }
  HRESULT GetBuffer(BYTE** buffer) override {
    if (buffer == nullptr) return E_POINTER;
    *buffer = FData.data();
    return S_OK;
  }
  HRESULT GetBufferAndLength(BYTE** buffer, DWORD* length) override {
    if (buffer == nullptr || length == nullptr) return E_POINTER;
    *buffer = FData.data();
    *length = FLength;
    return S_OK;
  }

 private:
  std::vector<BYTE> FData;
  DWORD FLength = 0;
};

// --- The reader ----------------------------------------------------------------------------------------

class CWMReader : public CUnknown, public IWMReader, public IWMReaderAdvanced2, public IWMProfile, public IWMHeaderInfo {
 public:
  CWMReader();
  ~CWMReader() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  // IWMReader
  HRESULT Close() override;
  HRESULT Start(QWORD start, QWORD duration, float rate, void* context) override;
  HRESULT Stop() override;
  // IWMReaderAdvanced, IWMReaderAdvanced2
  HRESULT SetUserProvidedClock(BOOL userClock) override;
  HRESULT GetUserProvidedClock(BOOL* userClock) override;
  HRESULT DeliverTime(QWORD time) override;
  HRESULT GetStreamSelected(WORD streamNumber, WMT_STREAM_SELECTION* selection) override;
  HRESULT SetReceiveStreamSamples(WORD streamNumber, BOOL receive) override;
  HRESULT GetReceiveStreamSamples(WORD streamNumber, BOOL* receive) override;
  HRESULT SetAllocateForStream(WORD streamNumber, BOOL allocate) override;
  HRESULT GetAllocateForStream(WORD streamNumber, BOOL* allocate) override;
  HRESULT GetMaxStreamSampleSize(WORD streamNumber, DWORD* maxSize) override;
  HRESULT OpenStream(IStream* stream, IWMReaderCallback* callback, void* context) override;
  // IWMProfile
  HRESULT GetStreamCount(DWORD* count) override;
  HRESULT GetStream(DWORD index, IWMStreamConfig** config) override;
  HRESULT GetStreamByNumber(WORD streamNumber, IWMStreamConfig** config) override;
  // IWMHeaderInfo
  HRESULT GetAttributeByName(WORD* streamNumber, const char16_t* name, WMT_ATTR_DATATYPE* type, BYTE* value,
                             WORD* length) override;

 private:
  enum class TCommand { Open, Start, Stop, Close };
  enum class TState { Closed, Opening, Open };
  struct TRequest {
    TCommand command;
    int64_t start = 0;
    int64_t duration = 0;
  };

  // Expects FLock held, so that the state change and its request become visible together.
  void Post(TRequest request);
  void ThreadProc();
  bool CanDeliver() const;
  void Run(const TRequest& request);
  HRESULT DoOpen();
  // The demuxer over FIo from the stream's first byte.
  bool OpenDemuxer();
  void DoStart(const TRequest& request);
  void DoClose();
  bool SeekTo(int64_t start);
  void DeliverNext();
  void DeliverPacket(IWMReaderCallbackAdvanced* callback, void* context, WORD streamNumber, bool allocate,
                     const AVPacket* packet, int64_t time);
  TStreamEntry* Entry(WORD streamNumber);  // under FLock
  void Status(WMT_STATUS status, HRESULT hr);
  void CloseDemuxer();

  // AVIO over the IStream.
  static int IoRead(void* opaque, uint8_t* buffer, int size);
  static int64_t IoSeek(void* opaque, int64_t offset, int whence);
  HRESULT ReadExactly(uint8_t* buffer, size_t size);

  // Guards the fields down to FDemuxerClosed. The thread uses FStream without it, which works
  // because OpenStream replaces the stream only while FDemuxerClosed is set. It is not recursive
  // and must be free while the callback is called, since the callback may call the reader.
  std::mutex FLock;
  std::condition_variable FWake;
  std::deque<TRequest> FRequests;
  bool FTerminate = false;
  TState FState = TState::Closed;
  bool FStarted = false;       // Start accepted, until Stop or Close
  bool FDelivering = false;    // the thread delivers samples
  bool FUserClock = false;
  int64_t FDeliverUntil = 0;
  bool FTimeReported = true;   // OnTime went out for FDeliverUntil: wait for the next DeliverTime
  std::vector<TStreamEntry> FStreams;
  int64_t FDuration = 0;
  void* FOpenContext = nullptr;
  void* FStartContext = nullptr;
  // Atomic because reads and the demuxer's interrupt callback look at it without the lock.
  std::atomic<bool> FInterrupt{false};
  bool FDemuxerClosed = true;  // the call-back thread holds no demuxer over FStream

  IStream* FStream = nullptr;                       // with a reference, from OpenStream
  IWMReaderCallback* FCallback = nullptr;           // with a reference, until the reader goes
  IWMReaderCallbackAdvanced* FAdvanced = nullptr;   // with a reference, or null

  // The call-back thread's own.
  AVIOContext* FIo = nullptr;
  AVFormatContext* FFormat = nullptr;
  AVPacket* FPending = nullptr;  // read, not yet delivered
  bool FHavePending = false;
  int64_t FEndTime = -1;         // a sample at or after it ends the run; -1: to the end of the file
  // Indexed by the demuxer's stream index, not by stream number; true until a sample of that
  // stream has gone out in the current run.
  std::vector<bool> FDiscontinuity;
  bool FAtStart = true;          // the demuxer stands at its first packet

  std::thread FThread;
};

CWMReader::CWMReader() : CUnknown(u"media reader", nullptr) {
  ++ReadersCreated;
  FPending = av_packet_alloc();
  // Started last, because the thread uses the packet and the other members right away.
  FThread = std::thread([this] { ThreadProc(); });
}

CWMReader::~CWMReader() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Set under the lock so that the thread cannot miss it between testing its condition and
    // falling asleep. The interrupt ends a read that waits for bytes, which could otherwise delay
    // the join by up to ten seconds.
    FTerminate = true;
    FInterrupt = true;
  }
  FWake.notify_all();
  FThread.join();
  // After the join nobody else uses the demuxer. It must go before the stream is released, as it
  // reads through it.
  CloseDemuxer();
  av_packet_free(&FPending);
  SafeRelease(FStream);
  SafeRelease(FAdvanced);
  SafeRelease(FCallback);
}

HRESULT CWMReader::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IWMReader)) return GetInterfaceOf(static_cast<IWMReader*>(this), object);
  if (IsEqualGUID(iid, IID_IWMReaderAdvanced) || IsEqualGUID(iid, IID_IWMReaderAdvanced2))
    return GetInterfaceOf(static_cast<IWMReaderAdvanced2*>(this), object);
  if (IsEqualGUID(iid, IID_IWMProfile)) return GetInterfaceOf(static_cast<IWMProfile*>(this), object);
  if (IsEqualGUID(iid, IID_IWMHeaderInfo)) return GetInterfaceOf(static_cast<IWMHeaderInfo*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

void CWMReader::Post(TRequest request) {
  FRequests.push_back(request);
  FWake.notify_all();
}

// --- Commands ------------------------------------------------------------------------------------------

HRESULT CWMReader::OpenStream(IStream* stream, IWMReaderCallback* callback, void* context) {
  if (stream == nullptr || callback == nullptr) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(FLock);
  // Close sets the state at once, while the thread may still hold a demuxer over the old stream;
  // the second test refuses a new stream until that is gone.
  if (FState != TState::Closed || !FDemuxerClosed) return NS_E_INVALID_REQUEST;
  FDemuxerClosed = false;
  // The new reference is taken before the old one is dropped, so passing the same object again
  // cannot destroy it in between.
  stream->AddRef();
  SafeRelease(FStream);
  FStream = stream;
  callback->AddRef();
  SafeRelease(FCallback);
  FCallback = callback;
  SafeRelease(FAdvanced);
  // A callback without this interface still gets its statuses, but no samples or times.
  callback->QueryInterface(IID_IWMReaderCallbackAdvanced, reinterpret_cast<void**>(&FAdvanced));
  FOpenContext = context;
  FState = TState::Opening;
  Post({TCommand::Open});
  return S_OK;
}

HRESULT CWMReader::Start(QWORD start, QWORD duration, float rate, void* context) {
  // Forward only, at the rates the reader's clock steps allow.
  if (!(rate >= 1.0f && rate <= 10.0f)) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(FLock);
  if (FState != TState::Open) return NS_E_INVALID_REQUEST;
  FStarted = true;
  FStartContext = context;
  // Breaks off the read or seek that runs now, so that the thread soon comes to the queue.
  FInterrupt = true;
  // Times are signed inside the reader; a larger value, such as a duration of all ones, becomes
  // INT64_MAX instead of negative.
  const auto toSigned = [](QWORD value) { return static_cast<int64_t>(std::min<QWORD>(value, INT64_MAX)); };
  Post({TCommand::Start, toSigned(start), toSigned(duration)});
  return S_OK;
}

HRESULT CWMReader::Stop() {
  std::lock_guard<std::mutex> lock(FLock);
  if (FState != TState::Open) return NS_E_INVALID_REQUEST;
  FStarted = false;
  FInterrupt = true;
  Post({TCommand::Stop});
  return S_OK;
}

HRESULT CWMReader::Close() {
  std::lock_guard<std::mutex> lock(FLock);
  if (FState == TState::Closed) return NS_E_INVALID_REQUEST;
  FStarted = false;
  FInterrupt = true;
  // Changed here and not on the thread, so calls that need an open reader fail from now on, even
  // before WMT_CLOSED.
  FState = TState::Closed;
  Post({TCommand::Close});
  return S_OK;
}

HRESULT CWMReader::SetUserProvidedClock(BOOL userClock) {
  std::lock_guard<std::mutex> lock(FLock);
  FUserClock = userClock != FALSE;
  // Leaving the user clock can make a waiting run deliverable again, so the thread has to test its
  // condition anew.
  FWake.notify_all();
  return S_OK;
}

HRESULT CWMReader::GetUserProvidedClock(BOOL* userClock) {
  if (userClock == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(FLock);
  *userClock = FUserClock ? TRUE : FALSE;
  return S_OK;
}

HRESULT CWMReader::DeliverTime(QWORD time) {
  std::lock_guard<std::mutex> lock(FLock);
  if (!FUserClock) return NS_E_INVALID_REQUEST;
  FDeliverUntil = static_cast<int64_t>(std::min<QWORD>(time, INT64_MAX));
  // Arms the thread again: it delivers up to the new time, reports it once with OnTime and then
  // waits for the next call.
  FTimeReported = false;
  FWake.notify_all();
  return S_OK;
}

// --- Profile and stream settings -----------------------------------------------------------------------

TStreamEntry* CWMReader::Entry(WORD streamNumber) {
  // The pointer leads into FStreams and is good only while the caller keeps FLock, since an open
  // or a close replaces the list.
  for (TStreamEntry& entry : FStreams)
    if (entry.number == streamNumber) return &entry;
  return nullptr;
}

HRESULT CWMReader::GetStreamSelected(WORD streamNumber, WMT_STREAM_SELECTION* selection) {
  if (selection == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(FLock);
  const TStreamEntry* entry = Entry(streamNumber);
  if (entry == nullptr) return E_INVALIDARG;
  *selection = entry->selected ? WMT_ON : WMT_OFF;
  return S_OK;
}

HRESULT CWMReader::SetReceiveStreamSamples(WORD streamNumber, BOOL receive) {
  std::lock_guard<std::mutex> lock(FLock);
  TStreamEntry* entry = Entry(streamNumber);
  if (entry == nullptr) return E_INVALIDARG;
  // Turning a stream off works from the next packet that DeliverNext looks at. Turning one on
  // needs another Start, because DoStart decides which streams are demuxed.
  entry->receiveStreamSamples = receive != FALSE;
  return S_OK;
}

HRESULT CWMReader::GetReceiveStreamSamples(WORD streamNumber, BOOL* receive) {
  if (receive == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(FLock);
  const TStreamEntry* entry = Entry(streamNumber);
  if (entry == nullptr) return E_INVALIDARG;
  *receive = entry->receiveStreamSamples ? TRUE : FALSE;
  return S_OK;
}

HRESULT CWMReader::SetAllocateForStream(WORD streamNumber, BOOL allocate) {
  std::lock_guard<std::mutex> lock(FLock);
  TStreamEntry* entry = Entry(streamNumber);
  if (entry == nullptr) return E_INVALIDARG;
  // DeliverNext reads the setting for each packet, so a change applies to the next sample.
  entry->allocateForStream = allocate != FALSE;
  return S_OK;
}

HRESULT CWMReader::GetAllocateForStream(WORD streamNumber, BOOL* allocate) {
  if (allocate == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(FLock);
  const TStreamEntry* entry = Entry(streamNumber);
  if (entry == nullptr) return E_INVALIDARG;
  *allocate = entry->allocateForStream ? TRUE : FALSE;
  return S_OK;
}

HRESULT CWMReader::GetMaxStreamSampleSize(WORD streamNumber, DWORD* maxSize) {
  if (maxSize == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(FLock);
  const TStreamEntry* entry = Entry(streamNumber);
  if (entry == nullptr) return E_INVALIDARG;
  *maxSize = entry->maxSampleSize;
  return S_OK;
}

HRESULT CWMReader::GetStreamCount(DWORD* count) {
  if (count == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(FLock);
  if (FState != TState::Open) return NS_E_INVALID_REQUEST;
  *count = static_cast<DWORD>(FStreams.size());
  return S_OK;
}

HRESULT CWMReader::GetStream(DWORD index, IWMStreamConfig** config) {
  if (config == nullptr) return E_POINTER;
  *config = nullptr;
  std::lock_guard<std::mutex> lock(FLock);
  // Before an open has finished and after a close has run the list is empty, so any index is
  // refused.
  if (index >= FStreams.size()) return E_INVALIDARG;
  auto* made = new CWMStreamConfig(FStreams[index]);
  return GetInterfaceOf(static_cast<IWMStreamConfig*>(made), reinterpret_cast<void**>(config));
}

HRESULT CWMReader::GetStreamByNumber(WORD streamNumber, IWMStreamConfig** config) {
  if (config == nullptr) return E_POINTER;
  *config = nullptr;
  std::lock_guard<std::mutex> lock(FLock);
  const TStreamEntry* entry = Entry(streamNumber);
  if (entry == nullptr) return E_INVALIDARG;
  auto* made = new CWMStreamConfig(*entry);
  return GetInterfaceOf(static_cast<IWMStreamConfig*>(made), reinterpret_cast<void**>(config));
}

HRESULT CWMReader::GetAttributeByName(WORD* streamNumber, const char16_t* name, WMT_ATTR_DATATYPE* type, BYTE* value,
                                      WORD* length) {
  if (streamNumber == nullptr || name == nullptr || type == nullptr || length == nullptr) return E_POINTER;
  std::lock_guard<std::mutex> lock(FLock);
  if (FState != TState::Open) return NS_E_INVALID_REQUEST;
  // The one attribute offered is the file's duration, asked for under stream number 0.
  if (*streamNumber != 0 || std::u16string_view(name) != u"Duration") return ASF_E_NOTFOUND;
  *type = WMT_TYPE_QWORD;
  if (value == nullptr) {
    *length = sizeof(QWORD);
    return S_OK;
  }
  if (*length < sizeof(QWORD)) {
    *length = sizeof(QWORD);
    return ASF_E_BUFFERTOOSMALL;
  }
  const QWORD duration = static_cast<QWORD>(FDuration);
  // Copied bytewise because the caller's byte buffer need not be aligned for a QWORD.
  std::memcpy(value, &duration, sizeof(duration));
  *length = sizeof(QWORD);
  return S_OK;
}

// --- The call-back thread ------------------------------------------------------------------------------

bool CWMReader::CanDeliver() const { return FDelivering && (!FUserClock || !FTimeReported); }

void CWMReader::ThreadProc() {
  std::unique_lock<std::mutex> lock(FLock);
  for (;;) {
    // Three things wake the thread: the end of the reader, a command, or a sample that may go out.
    // With the user clock, a time already reported keeps it asleep until DeliverTime.
    FWake.wait(lock, [this] { return FTerminate || !FRequests.empty() || CanDeliver(); });
    // Termination comes first, so commands still queued are dropped without a status.
    if (FTerminate) break;
    // Commands go before samples, so after a Stop at most the packet in hand is still delivered.
    if (!FRequests.empty()) {
      const TRequest request = FRequests.front();
      FRequests.pop_front();
      // A command that follows in the queue still interrupts the one that runs now.
      FInterrupt = !FRequests.empty();
      // Commands read from the stream and call the callback, and both can take long. The lock is
      // free meanwhile, so other threads can queue commands that interrupt them.
      lock.unlock();
      Run(request);
      lock.lock();
      continue;
    }
    // DeliverNext takes the lock itself where it needs it.
    lock.unlock();
    DeliverNext();
    lock.lock();
  }
}

void CWMReader::Status(WMT_STATUS status, HRESULT hr) {
  CComPtr<IWMReaderCallback> callback;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(FLock);
    // The copy holds a reference of its own, so the callback outlives the call even if OpenStream
    // replaces it meanwhile.
    callback = FCallback;
    // WMT_OPENED goes with the context given to OpenStream, the other statuses with that of the
    // last Start.
    context = status == WMT_OPENED ? FOpenContext : FStartContext;
  }
  if (callback) callback->OnStatus(status, hr, WMT_TYPE_DWORD, nullptr, context);
}

void CWMReader::Run(const TRequest& request) {
  switch (request.command) {
    case TCommand::Open: {
      const HRESULT hr = DoOpen();
      {
        std::lock_guard<std::mutex> lock(FLock);
        // A Close given while opening has already set the state.
        if (FState == TState::Opening) FState = SUCCEEDED(hr) ? TState::Open : TState::Closed;
      }
      if (FAILED(hr)) {
        // The demuxer goes and the flag is set before the status is sent, so the callback may call
        // OpenStream again from inside its WMT_OPENED failure.
        CloseDemuxer();
        std::lock_guard<std::mutex> lock(FLock);
        FDemuxerClosed = true;
      }
      Status(WMT_OPENED, hr);
      break;
    }
    case TCommand::Start:
      DoStart(request);
      break;
    case TCommand::Stop: {
      std::lock_guard<std::mutex> lock(FLock);
      FDelivering = false;
    }
      // The braces above have released the lock, which Status takes again.
      Status(WMT_STOPPED, S_OK);
      break;
    case TCommand::Close:
      DoClose();
      Status(WMT_CLOSED, S_OK);
      break;
  }
}

// --- Opening -------------------------------------------------------------------------------------------

int CWMReader::IoRead(void* opaque, uint8_t* buffer, int size) {
  auto* self = static_cast<CWMReader*>(opaque);
  const auto deadline = std::chrono::steady_clock::now() + kPendingLimit;
  for (;;) {
    // Looked at before each try, so a waiting read ends within about 10 ms of an interrupt.
    if (self->FInterrupt) return AVERROR_EXIT;
    ULONG read = 0;
    const HRESULT hr = self->FStream->Read(buffer, static_cast<ULONG>(size), &read);
    // Bytes that arrived count even if the result is an error or E_PENDING; the next read will
    // meet that result again.
    if (read > 0) return static_cast<int>(read);
    // Success without bytes is the end of the stream. E_PENDING alone leads to another try.
    if (hr != E_PENDING) return SUCCEEDED(hr) ? AVERROR_EOF : AVERROR(EIO);
    // Not there yet: the source is still receiving it.
    if (std::chrono::steady_clock::now() >= deadline) return AVERROR(EIO);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int64_t CWMReader::IoSeek(void* opaque, int64_t offset, int whence) {
  auto* self = static_cast<CWMReader*>(opaque);
  // The library asks for the total size through the same call; the answer must not move the
  // position. AVSEEK_FORCE may be added to any request and is masked off.
  if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) {
    STATSTG stat{};
    if (FAILED(self->FStream->Stat(&stat, STATFLAG_NONAME))) return AVERROR(EIO);
    return static_cast<int64_t>(std::min<uint64_t>(stat.cbSize, INT64_MAX));
  }
  DWORD origin = STREAM_SEEK_SET;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: origin = STREAM_SEEK_SET; break;
    case SEEK_CUR: origin = STREAM_SEEK_CUR; break;
    case SEEK_END: origin = STREAM_SEEK_END; break;
    default: return AVERROR(EINVAL);
  }
  uint64_t position = 0;
  // A position above INT64_MAX would come back negative and be taken for an error code, so it is
  // reported as an error here.
  if (FAILED(self->FStream->Seek(offset, origin, &position)) || position > INT64_MAX) return AVERROR(EIO);
  return static_cast<int64_t>(position);
}

HRESULT CWMReader::ReadExactly(uint8_t* buffer, size_t size) {
  size_t done = 0;
  while (done < size) {
    // One read may return less than asked, hence the loop; the cap of 1 MiB keeps the count within
    // an int. An interrupt, an error and an early end all give NS_E_INVALID_DATA.
    const int got = IoRead(this, buffer + done, static_cast<int>(std::min<size_t>(size - done, 1 << 20)));
    if (got <= 0) return NS_E_INVALID_DATA;
    done += static_cast<size_t>(got);
  }
  return S_OK;
}

HRESULT CWMReader::DoOpen() {
  // The header, walked by us for what the demuxer skips.
  if (FAILED(FStream->Seek(0, STREAM_SEEK_SET, nullptr))) return NS_E_INVALID_DATA;
  uint8_t prefix[kAsfHeaderPrefix];
  if (FAILED(ReadExactly(prefix, sizeof(prefix)))) return NS_E_INVALID_DATA;
  const uint64_t headerSize = AsfHeaderSize(prefix, sizeof(prefix));
  STATSTG stat{};
  if (FAILED(FStream->Stat(&stat, STATFLAG_NONAME))) return NS_E_INVALID_DATA;
  // Checked before the allocation, so a false size can cost no more than 16 MiB. AsfHeaderSize
  // returns either 0 or at least the prefix's 30 bytes, so the copy of the prefix fits and the
  // remainder below cannot wrap.
  if (headerSize == 0 || headerSize > kAsfMaxHeaderSize || headerSize > stat.cbSize) return NS_E_INVALID_DATA;
  std::vector<uint8_t> header(static_cast<size_t>(headerSize));
  std::memcpy(header.data(), prefix, sizeof(prefix));
  if (FAILED(ReadExactly(header.data() + sizeof(prefix), header.size() - sizeof(prefix)))) return NS_E_INVALID_DATA;
  TAsfHeaderInfo info;
  if (!ParseAsfHeader(header.data(), header.size(), &info)) return NS_E_INVALID_DATA;

  // The demuxer reads the same stream from its start.
  if (FAILED(FStream->Seek(0, STREAM_SEEK_SET, nullptr))) return NS_E_INVALID_DATA;
  // Has to come from av_malloc, because the library may free the buffer and put another in its
  // place. Once the context exists, the buffer belongs to it and goes in CloseDemuxer.
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return E_OUTOFMEMORY;
  FIo = avio_alloc_context(buffer, kIoBufferSize, 0, this, &IoRead, nullptr, &IoSeek);
  if (FIo == nullptr) {
    av_free(buffer);
    return E_OUTOFMEMORY;
  }
  FIo->seekable = AVIO_SEEKABLE_NORMAL;
  if (!OpenDemuxer()) return NS_E_INVALID_DATA;

  std::vector<TStreamEntry> streams;
  for (unsigned i = 0; i < FFormat->nb_streams; ++i) {
    AVStream* stream = FFormat->streams[i];
    // Nothing is demuxed until DoStart picks the streams.
    stream->discard = AVDISCARD_ALL;
    const AVCodecParameters* par = stream->codecpar;
    // Stream numbers outside 1 to 127 have no place in the profile, and of two streams with one
    // number the first is kept.
    if (stream->id <= 0 || stream->id > 127) continue;
    const auto number = static_cast<WORD>(stream->id);
    if (std::any_of(streams.begin(), streams.end(), [&](const TStreamEntry& e) { return e.number == number; })) continue;
    TStreamEntry entry;
    // A stream whose format has no media type is left out, so the profile can be shorter than the
    // demuxer's list; that is why the index is stored with the entry.
    if (!MakeCompressedMediaType(stream, &entry.type)) continue;
    entry.number = number;
    entry.index = static_cast<int>(i);
    const TAsfStreamInfo* walked = info.Stream(number);
    // A stream without a name gets one from its number. The digits are put in front one by one: 12
    // gives 2, then 12, and so "Stream 12".
    entry.name = walked != nullptr && !walked->name.empty() ? walked->name : u"Stream " + [&] {
      std::u16string digits;
      for (WORD n = number; n > 0; n /= 10) digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
      return digits;
    }();
    entry.bitrate = walked != nullptr && walked->bitrate != 0 ? walked->bitrate
                                                              : static_cast<DWORD>(std::clamp<int64_t>(par->bit_rate, 0, UINT32_MAX));
    const bool video = par->codec_type == AVMEDIA_TYPE_VIDEO;
    // The header's frame time replaces what the media type holds. The size test guards the write
    // through the cast, as a shorter format block has no room for the field.
    if (video && walked != nullptr && walked->avgTimePerFrame > 0 && entry.type.cbFormat >= sizeof(VIDEOINFOHEADER))
      reinterpret_cast<VIDEOINFOHEADER*>(entry.type.pbFormat)->AvgTimePerFrame = walked->avgTimePerFrame;
    // Without a maximum in the header: an uncompressed 32-bit picture, or 64 KiB of sound.
    uint64_t maxSize = walked != nullptr ? walked->maxObjectSize : 0;
    if (maxSize == 0 || maxSize > kMaxSampleSize) {
      // A picture of 640 by 480 gives 1,228,800 bytes. Missing dimensions count as 1, so the
      // result is never 0.
      maxSize = video ? static_cast<uint64_t>(std::max(par->width, 1)) * static_cast<uint64_t>(std::max(par->height, 1)) * 4
                      : kAudioSampleBound;
    }
    // A computed size needs the limit too: 16384 by 16384 pixels would ask for 1 GiB.
    entry.maxSampleSize = static_cast<DWORD>(std::min(maxSize, kMaxSampleSize));
    entry.selected = info.IsSelected(number);
    streams.push_back(std::move(entry));
  }
  // Published in one step at the end, so the other threads see either no streams or the complete
  // list.
  std::lock_guard<std::mutex> lock(FLock);
  FStreams = std::move(streams);
  FDuration = info.Duration();
  FAtStart = true;
  FDiscontinuity.assign(FFormat->nb_streams, true);
  return S_OK;
}

bool CWMReader::OpenDemuxer() {
  // The old demuxer is dropped first, along with a packet read from it; AVFMT_FLAG_CUSTOM_IO keeps
  // FIo alive through that, so it can serve the next one.
  if (FFormat != nullptr) avformat_close_input(&FFormat);
  av_packet_unref(FPending);
  FHavePending = false;
  // Done through the AVIO layer and not on the stream itself, so that bytes buffered from another
  // position are not taken for the file's start.
  if (avio_seek(FIo, 0, SEEK_SET) < 0) return false;
  FFormat = avformat_alloc_context();
  if (FFormat == nullptr) return false;
  FFormat->pb = FIo;
  FFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Lets a command break off work inside the library as well, not just a read in IoRead.
  FFormat->interrupt_callback.callback = [](void* opaque) -> int { return static_cast<CWMReader*>(opaque)->FInterrupt ? 1 : 0; };
  FFormat->interrupt_callback.opaque = this;
  // The format is named, so the library does not probe for another one.
  if (avformat_open_input(&FFormat, nullptr, av_find_input_format("asf"), nullptr) < 0) {
    FFormat = nullptr;  // freed by the failed open
    return false;
  }
  FAtStart = true;
  return true;
}

void CWMReader::CloseDemuxer() {
  // The demuxer reads through FIo and has to go first. The function can be called again, or after
  // an open that failed halfway, since it tests each part.
  if (FFormat != nullptr) avformat_close_input(&FFormat);
  if (FIo != nullptr) {
    // Freed through the context's field, because the library may have replaced the buffer
    // allocated in DoOpen. Freeing the context does not free it.
    av_freep(&FIo->buffer);
    avio_context_free(&FIo);
  }
  if (FPending != nullptr) av_packet_unref(FPending);
  FHavePending = false;
}

void CWMReader::DoClose() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FDelivering = false;
    FStreams.clear();
    FDuration = 0;
  }
  // Runs without the lock, as the demuxer belongs to this thread. Only then does the flag admit a
  // new OpenStream, so WMT_CLOSED arrives when the reader can be opened again.
  CloseDemuxer();
  std::lock_guard<std::mutex> lock(FLock);
  FDemuxerClosed = true;
}

// --- Starting and delivering ---------------------------------------------------------------------------

bool CWMReader::SeekTo(int64_t start) {
  av_packet_unref(FPending);
  FHavePending = false;
  if (FFormat == nullptr) return OpenDemuxer();
  // A fresh demuxer already stands at the first packet, so a start from the beginning needs no
  // second open.
  if (start <= 0 && FAtStart) return true;
  // From 100 ns units to the library's microseconds: 25,000,000 becomes 2,500,000, which is 2.5
  // seconds.
  const int64_t stamp = av_rescale(start, AV_TIME_BASE, UNITS);
  // Goes to a point at or before the start, so that decoding can begin there; samples earlier than
  // the start may therefore go out.
  if (start > 0 && av_seek_frame(FFormat, -1, stamp, AVSEEK_FLAG_BACKWARD) >= 0) {
    FAtStart = false;
    return true;
  }
  // The start, or a file the demuxer cannot seek in (no index): from the first packet again, the samples
  // before the start going out ahead of it.
  return OpenDemuxer();
}

void CWMReader::DoStart(const TRequest& request) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // The old run ends here. If the seek fails, delivery stays off and WMT_ERROR is the answer to
    // this Start.
    FDelivering = false;
  }
  FInterrupt = false;
  if (!SeekTo(request.start)) {
    Status(WMT_ERROR, NS_E_INVALID_DATA);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(FLock);
    // Only the streams that go out are demuxed.
    for (unsigned i = 0; i < FFormat->nb_streams; ++i) FFormat->streams[i]->discard = AVDISCARD_ALL;
    for (const TStreamEntry& entry : FStreams)
      if (entry.selected && entry.receiveStreamSamples) FFormat->streams[entry.index]->discard = AVDISCARD_DEFAULT;
  }
  // A start of 20,000,000 with a duration of 50,000,000 ends at 70,000,000. A duration of 0, or a
  // sum that would overflow, means the end of the file.
  FEndTime = request.duration > 0 && request.start <= INT64_MAX - request.duration ? request.start + request.duration : -1;
  // After a seek the first sample of a stream does not continue the one delivered before it, and
  // DeliverPacket marks it so.
  std::fill(FDiscontinuity.begin(), FDiscontinuity.end(), true);
  {
    std::lock_guard<std::mutex> lock(FLock);
    // A Stop or Close given since leaves the run unstarted.
    if (!FStarted || !FRequests.empty()) return;
    FDelivering = true;
    // With the user clock, nothing goes out before the first DeliverTime.
    FDeliverUntil = INT64_MIN;
    FTimeReported = true;
  }
  // Sent after the clock fields are reset, so a DeliverTime made from inside this status counts;
  // one made earlier is forgotten. Samples follow from this same thread once the callback returns.
  Status(WMT_STARTED, S_OK);
}

void CWMReader::DeliverNext() {
  // A packet held back for the user clock is still here and is taken up again without another
  // read.
  if (!FHavePending) {
    const int read = av_read_frame(FFormat, FPending);
    FAtStart = false;
    // Nothing was read and the run stays on, so ThreadProc calls again after looking at the queue.
    if (read == AVERROR(EAGAIN)) return;
    if (read < 0) {
      bool interrupted = false;
      {
        std::lock_guard<std::mutex> lock(FLock);
        FDelivering = false;
        // A read that a command or the destructor broke off looks like an error. It gets no status
        // of its own; the command reports instead.
        interrupted = !FRequests.empty() || FTerminate;
      }
      if (!interrupted) Status(read == AVERROR_EOF ? WMT_EOF : WMT_ERROR, read == AVERROR_EOF ? S_OK : NS_E_INVALID_DATA);
      return;
    }
    FHavePending = true;
  }
  const AVStream* stream = FFormat->streams[FPending->stream_index];
  // The presentation time, or the decoding time where there is none. A packet with neither counts
  // as time 0.
  const int64_t stamp = FPending->pts != AV_NOPTS_VALUE ? FPending->pts : FPending->dts;
  const int64_t time = stamp != AV_NOPTS_VALUE ? ToRefTime(stamp, stream->time_base) : 0;
  // The first sample at or past the end, of whichever demuxed stream, ends the run for all of
  // them, and it is not delivered.
  if (FEndTime >= 0 && time >= FEndTime) {
    av_packet_unref(FPending);
    FHavePending = false;
    {
      std::lock_guard<std::mutex> lock(FLock);
      FDelivering = false;
    }
    Status(WMT_EOF, S_OK);
    return;
  }
  CComPtr<IWMReaderCallbackAdvanced> callback;
  WORD number = 0;
  bool allocate = false;
  bool found = false;
  bool report = false;
  int64_t until = 0;
  void* context = nullptr;
  {
    std::lock_guard<std::mutex> lock(FLock);
    callback = FAdvanced;
    context = FStartContext;
    for (const TStreamEntry& entry : FStreams) {
      // Tested again for each packet, since the settings may have changed after DoStart chose the
      // streams. A packet without a match is read and dropped.
      if (entry.index != FPending->stream_index || !entry.selected || !entry.receiveStreamSamples) continue;
      found = true;
      number = entry.number;
      allocate = entry.allocateForStream;
    }
    // After DeliverTime(10,000,000) samples up to and including that time go out. The first later
    // one causes OnTime(10,000,000) and stays in FPending until the clock moves on.
    if (found && FUserClock && time > FDeliverUntil) {
      // Everything up to the clock's time is out: report it, and hold this sample for the next step.
      report = true;
      until = FDeliverUntil;
      FTimeReported = true;
    }
  }
  if (report) {
    // Called without the lock, so the callback may answer with DeliverTime at once; FTimeReported
    // was set before and is cleared by that call.
    if (callback) callback->OnTime(static_cast<QWORD>(until), context);
    return;
  }
  if (found && callback) DeliverPacket(callback.Get(), context, number, allocate, FPending, time);
  av_packet_unref(FPending);
  FHavePending = false;
}

void CWMReader::DeliverPacket(IWMReaderCallbackAdvanced* callback, void* context, WORD streamNumber, bool allocate,
                              const AVPacket* packet, int64_t time) {
  if (packet->size <= 0) return;
  const auto size = static_cast<DWORD>(packet->size);
  INSSBuffer* buffer = nullptr;
  if (allocate) {
    // A callback that gives no buffer loses this sample, but the run goes on.
    if (FAILED(callback->AllocateForStream(streamNumber, size, &buffer, context)) || buffer == nullptr) return;
  } else {
    auto* own = new CReaderBuffer(size);
    GetInterfaceOf(static_cast<INSSBuffer*>(own), reinterpret_cast<void**>(&buffer));
  }
  BYTE* data = nullptr;
  DWORD capacity = 0;
  // A buffer smaller than the sample cannot carry it: the sample is dropped.
  if (SUCCEEDED(buffer->GetMaxLength(&capacity)) && capacity >= size && SUCCEEDED(buffer->GetBuffer(&data)) &&
      data != nullptr) {
    std::memcpy(data, packet->data, size);
    // The buffer may be larger than the sample, so the receiver has to go by this length and not
    // by the maximum.
    buffer->SetLength(size);
    const AVStream* stream = FFormat->streams[packet->stream_index];
    const int64_t duration = packet->duration > 0 ? ToRefTime(packet->duration, stream->time_base) : 0;
    DWORD flags = 0;
    if ((packet->flags & AV_PKT_FLAG_KEY) != 0) flags |= WM_SF_CLEANPOINT;
    if ((packet->flags & AV_PKT_FLAG_CORRUPT) != 0) flags |= WM_SF_DATALOSS;
    const auto index = static_cast<size_t>(packet->stream_index);
    if (index < FDiscontinuity.size() && FDiscontinuity[index]) flags |= WM_SF_DISCONTINUITY;
    // Cleared only for a sample that goes out; when one is dropped, the next of that stream still
    // carries the mark.
    if (index < FDiscontinuity.size()) FDiscontinuity[index] = false;
    // A time before the file's start travels as its two's complement.
    callback->OnStreamSample(streamNumber, static_cast<QWORD>(time), static_cast<QWORD>(duration), flags, buffer,
                             context);
  }
  // Drops the reader's own reference. A callback that uses the buffer after returning has to hold
  // one itself.
  buffer->Release();
}

}  // namespace

HRESULT WMCreateReader(IUnknown* certificate, DWORD, IWMReader** reader) {
  if (reader == nullptr) return E_POINTER;
  *reader = nullptr;
  // Certificates are not supported, so anything but null is refused before a reader and its thread
  // are made.
  if (certificate != nullptr) return E_INVALIDARG;
  auto* made = new CWMReader();
  return GetInterfaceOf(static_cast<IWMReader*>(made), reinterpret_cast<void**>(reader));
}

LONG WMReadersCreated() { return ReadersCreated.load(); }
