// The splitters: one filter class over libavformat, one instance per container kind. The input pin pulls
// the upstream source's bytes (IAsyncReader); on connection the demuxer opens and one output pin appears
// per sound or picture stream that a media type can describe. A streaming thread reads packets and hands
// each to its pin's output queue with its time relative to the segment start (divided by the rate).
//
// Seeking: one output pin owns it (the first one asked); a seek flushes downstream, stops the thread,
// moves the demuxer back to a key frame at or before the start, and runs again. Packets before the start
// go out as preroll with negative times, so the decoders land on the exact frame.
#include "platform/dshow/AvFormats.h"
#include "platform/dshow/AvIo.h"
#include "platform/dshow/Filters.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/OutputQueue.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Configures one kind of splitter. A filter keeps only a reference to its kind, so the value must
// outlive the filter; the constants below do. When forcedFormat is set, probedFormats is not
// looked at.
struct TSplitterKind {
  const CLSID* clsid;
  const char16_t* name;
  // The demuxer to open with; null: probe, and take only the formats listed.
  const char* forcedFormat;
  std::vector<std::string> probedFormats;
  std::vector<GUID> subtypes;
};

const TSplitterKind kAvi{&CLSID_AviSplitter, u"AVI Splitter", "avi", {}, {MEDIASUBTYPE_Avi}};
const TSplitterKind kWave{&CLSID_WaveSplitter, u"Wave Parser", "wav", {}, {MEDIASUBTYPE_WAVE}};
const TSplitterKind kMpegAudio{&CLSID_MpegAudioSplitter, u"MPEG Audio Splitter", "mp3", {}, {MEDIASUBTYPE_MPEG1Audio}};
const TSplitterKind kFlv{&CLSID_FlvSplitter, u"FLV Splitter", "flv", {}, {MEDIASUBTYPE_Flv}};
// GUID_NULL among the subtypes lets a source connect that cannot name its stream; Open then
// decides by probing whether the bytes are one of the two listed formats.
const TSplitterKind kMpeg2{&CLSID_MPEG2Splitter,
                           u"MPEG-2 Splitter",
                           nullptr,
                           {"mpeg", "mpegvideo"},
                           {MEDIASUBTYPE_MPEG1System, MEDIASUBTYPE_MPEG2_PROGRAM, MEDIASUBTYPE_MPEG1Video, GUID_NULL}};

// The current position is left out on purpose of consistency: GetCurrentPosition answers
// E_NOTIMPL, since the splitter knows where it reads but not what is being shown.
constexpr DWORD kSeekingCaps = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards |
                               AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

class CAvSplitter;

// Connecting this pin opens the file and breaking the connection closes it, so the output pins
// exist only while it is connected.
class CAvSplitterInput : public CBasePin {
 public:
  CAvSplitterInput(CAvSplitter* filter, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* mt) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  // A pulling input gets no flushes from upstream.
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }

 private:
  CAvSplitter* FSplitter;
};

// One stream of the open file. Its media type is fixed when Open makes the pin, and its queue
// exists only between Active and Inactive. Seeking calls are passed to the filter, which keeps one
// set of positions for all pins.
class CAvSplitterOutput : public CBaseOutputPin, public IMediaSeeking {
 public:
  CAvSplitterOutput(CAvSplitter* filter, CCritSec* lock, const std::u16string& name, int streamIndex,
                    const CMediaType& mt, LONG buffers, LONG bufferSize);
  ~CAvSplitterOutput() override;

  // IUnknown comes in through both base classes. These three send either path to the same owner,
  // so that the pin has one identity and one reference count whichever interface a caller holds.
  HRESULT QueryInterface(const IID& iid, void** object) override { return GetOwner()->QueryInterface(iid, object); }
  ULONG AddRef() override { return GetOwner()->AddRef(); }
  ULONG Release() override { return GetOwner()->Release(); }
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override;

  HRESULT CheckMediaType(const CMediaType* mt) override { return *mt == FType ? S_OK : S_FALSE; }
  HRESULT GetMediaType(int position, CMediaType* mt) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Active() override;
  HRESULT Inactive() override;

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

  int StreamIndex() const { return FStreamIndex; }
  bool IsVideo() const { return IsEqualGUID(FType.majortype, MEDIATYPE_Video); }
  COutputQueue* Queue() const { return FQueue.get(); }
  // The streaming thread's per-pin state.
  bool FDiscontinuity = true;
  // Set for picture pins by SeekDemuxer and cleared by the first packet let through. Until then
  // packets without the key flag are dropped, because a decoder cannot build a picture from
  // changes to one it never had.
  bool FWaitForKey = false;

 private:
  CAvSplitter* FSplitter;
  int FStreamIndex;
  CMediaType FType;
  LONG FBuffers;
  LONG FBufferSize;
  std::unique_ptr<COutputQueue> FQueue;
};

class CAvSplitter : public CBaseFilter {
 public:
  explicit CAvSplitter(const TSplitterKind& kind);
  ~CAvSplitter() override;

  int GetPinCount() override;
  CBasePin* GetPin(int index) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

  const TSplitterKind& Kind() const { return FKind; }
  HRESULT Open(IPin* peer);
  void Close();

  // Seeking, through the owner pin.
  bool TakeSeekingOwnership(CAvSplitterOutput* pin);
  void GiveUpSeekingOwnership(CAvSplitterOutput* pin);
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags);
  HRESULT SetRate(double rate);
  void GetPositions(REFERENCE_TIME* start, REFERENCE_TIME* stop, double* rate, REFERENCE_TIME* duration);

 private:
  HRESULT Seek(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  void StartThread();
  void StopThread();
  void ThreadProc();
  bool SeekDemuxer(REFERENCE_TIME target);
  void DeliverEndOfStream();
  REFERENCE_TIME PacketTime(const AVPacket* packet) const;

  const TSplitterKind& FKind;
  CCritSec FLock;
  CAvSplitterInput FInput;
  std::vector<CAvSplitterOutput*> FOutputs;  // with references
  std::unique_ptr<TAvReaderIo> FIo;
  AVFormatContext* FFormat = nullptr;
  // The time at which the container's own stamps begin. It is subtracted from packet times and
  // added back for seeks, so that position 0 is the beginning of the file for everyone outside.
  REFERENCE_TIME FFileStart = 0;

  // Guards the fields from FDuration to FSeekingOwner. It is separate from FLock because Seek
  // holds FLock while it joins the streaming thread, and that thread must still be able to read
  // the positions or the join would never end. Where both are held, FLock is taken first.
  std::mutex FPositionLock;
  REFERENCE_TIME FDuration = 0;
  REFERENCE_TIME FStart = 0;
  // Negative means no stop: packets go out to the end of the file, and the pins report the
  // duration in its place.
  REFERENCE_TIME FStop = -1;
  double FRate = 1.0;
  CAvSplitterOutput* FSeekingOwner = nullptr;

  std::thread FThread;
  std::atomic<bool> FStopThread{false};
  // Open clears it, as a freshly opened demuxer already stands at the beginning. ThreadProc sets
  // it once it gets past that point, so that a later start, such as play after stop, goes back to
  // FStart. It is a plain bool, so it may be written from outside only while no thread runs.
  bool FNeedSeek = false;
};

// --- Input pin -----------------------------------------------------------------------------------------

CAvSplitterInput::CAvSplitterInput(CAvSplitter* filter, CCritSec* lock)
    : CBasePin(u"splitter input", filter, lock, nullptr, u"Input", PINDIR_INPUT), FSplitter(filter) {}

HRESULT CAvSplitterInput::CheckMediaType(const CMediaType* mt) {
  if (!IsEqualGUID(mt->majortype, MEDIATYPE_Stream)) return S_FALSE;
  for (const GUID& subtype : FSplitter->Kind().subtypes)
    if (IsEqualGUID(subtype, mt->subtype)) return S_OK;
  return S_FALSE;
}

// Refuses a peer without IAsyncReader before anything is opened, since the demuxer pulls its bytes
// through that interface.
HRESULT CAvSplitterInput::CheckConnect(IPin* pin) {
  const HRESULT hr = CBasePin::CheckConnect(pin);
  if (FAILED(hr)) return hr;
  CComPtr<IAsyncReader> reader = CComPtr<IPin>(pin).As<IAsyncReader>(IID_IAsyncReader);
  return reader ? S_OK : E_NOINTERFACE;
}

HRESULT CAvSplitterInput::CompleteConnect(IPin* receivePin) { return FSplitter->Open(receivePin); }

HRESULT CAvSplitterInput::BreakConnect() {
  FSplitter->Close();
  return S_OK;
}

// --- Output pin ----------------------------------------------------------------------------------------

CAvSplitterOutput::CAvSplitterOutput(CAvSplitter* filter, CCritSec* lock, const std::u16string& name, int streamIndex,
                                     const CMediaType& mt, LONG buffers, LONG bufferSize)
    : CBaseOutputPin(u"splitter output", filter, lock, nullptr, name.c_str()),
      FSplitter(filter), FStreamIndex(streamIndex), FType(mt), FBuffers(buffers), FBufferSize(bufferSize) {
  OwnReferenceCount();
}

CAvSplitterOutput::~CAvSplitterOutput() = default;

HRESULT CAvSplitterOutput::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IMediaSeeking)) return GetInterfaceOf(static_cast<IMediaSeeking*>(this), object);
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT CAvSplitterOutput::GetMediaType(int position, CMediaType* mt) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  *mt = FType;
  return S_OK;
}

HRESULT CAvSplitterOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  // The larger of the peer's wish and the pin's need counts. For sound, a request for 1 buffer of
  // 4096 bytes becomes 128 buffers of 65536. An allocator that then grants smaller buffers is
  // refused, as packets might not fit; fewer buffers are accepted.
  request->cBuffers = std::max(request->cBuffers, FBuffers);
  request->cbBuffer = std::max(request->cbBuffer, FBufferSize);
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < FBufferSize ? E_FAIL : S_OK;
}

HRESULT CAvSplitterOutput::Active() {
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  HRESULT made = S_OK;
  // The queue delivers from a thread of its own, so a renderer that holds a sample on one pin does
  // not at once keep packets from the others. It needs the connected pin, hence it is made here
  // and not in the constructor.
  FQueue = std::make_unique<COutputQueue>(GetConnected(), &made, false, true, 1, false);
  FDiscontinuity = true;
  return made;
}

HRESULT CAvSplitterOutput::Inactive() {
  const HRESULT hr = CBaseOutputPin::Inactive();
  // The streaming thread uses the queue without a lock. CAvSplitter::Stop therefore joins that
  // thread before the base class makes the pins inactive.
  FQueue.reset();
  return hr;
}

HRESULT CAvSplitterOutput::GetCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  *capabilities = kSeekingCaps;
  return S_OK;
}

HRESULT CAvSplitterOutput::CheckCapabilities(DWORD* capabilities) {
  if (capabilities == nullptr) return E_POINTER;
  return (*capabilities & ~kSeekingCaps) != 0 ? S_FALSE : S_OK;
}

HRESULT CAvSplitterOutput::IsFormatSupported(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

HRESULT CAvSplitterOutput::QueryPreferredFormat(GUID* format) {
  if (format == nullptr) return E_POINTER;
  *format = TIME_FORMAT_MEDIA_TIME;
  return S_OK;
}

HRESULT CAvSplitterOutput::GetTimeFormat(GUID* format) { return QueryPreferredFormat(format); }

HRESULT CAvSplitterOutput::IsUsingTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  return IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME) ? S_OK : S_FALSE;
}

HRESULT CAvSplitterOutput::SetTimeFormat(const GUID* format) {
  if (format == nullptr) return E_POINTER;
  if (IsEqualGUID(*format, TIME_FORMAT_NONE)) {
    FSplitter->GiveUpSeekingOwnership(this);
    return S_OK;
  }
  if (!IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME)) return E_NOTIMPL;
  // Choosing the media time format counts as a claim to seeking. The first pin to ask gets it, and
  // the others are refused until the owner sets TIME_FORMAT_NONE or the file is closed.
  return FSplitter->TakeSeekingOwnership(this) ? S_OK : E_NOTIMPL;
}

HRESULT CAvSplitterOutput::GetDuration(LONGLONG* duration) {
  if (duration == nullptr) return E_POINTER;
  FSplitter->GetPositions(nullptr, nullptr, nullptr, duration);
  return S_OK;
}

HRESULT CAvSplitterOutput::GetStopPosition(LONGLONG* stop) {
  if (stop == nullptr) return E_POINTER;
  REFERENCE_TIME duration = 0;
  FSplitter->GetPositions(nullptr, stop, nullptr, &duration);
  if (*stop < 0) *stop = duration;
  return S_OK;
}

HRESULT CAvSplitterOutput::GetCurrentPosition(LONGLONG*) { return E_NOTIMPL; }

HRESULT CAvSplitterOutput::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                             const GUID* sourceFormat) {
  if (target == nullptr) return E_POINTER;
  // A null format stands for the current one, which is media time here, so each conversion that is
  // allowed is a plain copy.
  const auto isMediaTime = [](const GUID* f) { return f == nullptr || IsEqualGUID(*f, TIME_FORMAT_MEDIA_TIME); };
  if (!isMediaTime(targetFormat) || !isMediaTime(sourceFormat)) return E_INVALIDARG;
  *target = source;
  return S_OK;
}

HRESULT CAvSplitterOutput::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  // A graph passes the same seek up through each of its renderers. A pin that is not the owner
  // reports success and does nothing, so the file is moved once and not once per stream.
  if (!FSplitter->TakeSeekingOwnership(this)) return S_OK;
  return FSplitter->SetPositions(current, currentFlags, stop, stopFlags);
}

HRESULT CAvSplitterOutput::GetPositions(LONGLONG* current, LONGLONG* stop) {
  REFERENCE_TIME duration = 0;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  FSplitter->GetPositions(&start, &end, nullptr, &duration);
  if (current != nullptr) *current = start;
  if (stop != nullptr) *stop = end < 0 ? duration : end;
  return S_OK;
}

HRESULT CAvSplitterOutput::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  if (earliest != nullptr) *earliest = 0;
  if (latest != nullptr) FSplitter->GetPositions(nullptr, nullptr, nullptr, latest);
  return S_OK;
}

HRESULT CAvSplitterOutput::SetRate(double rate) {
  if (!FSplitter->TakeSeekingOwnership(this)) return S_OK;
  return FSplitter->SetRate(rate);
}

HRESULT CAvSplitterOutput::GetRate(double* rate) {
  if (rate == nullptr) return E_POINTER;
  FSplitter->GetPositions(nullptr, nullptr, rate, nullptr);
  return S_OK;
}

HRESULT CAvSplitterOutput::GetPreroll(LONGLONG* preroll) {
  if (preroll == nullptr) return E_POINTER;
  *preroll = 0;
  return S_OK;
}

// --- Filter --------------------------------------------------------------------------------------------

CAvSplitter::CAvSplitter(const TSplitterKind& kind)
    : CBaseFilter(kind.name, nullptr, &FLock, *kind.clsid), FKind(kind), FInput(this, &FLock) {}

CAvSplitter::~CAvSplitter() {
  // The thread reads FFormat and FOutputs, so it must have ended before Close frees them.
  StopThread();
  Close();
}

int CAvSplitter::GetPinCount() {
  CAutoLock lock(&FLock);
  return 1 + static_cast<int>(FOutputs.size());
}

CBasePin* CAvSplitter::GetPin(int index) {
  CAutoLock lock(&FLock);
  if (index == 0) return &FInput;
  // Outputs follow the input: index 1 is FOutputs[0], and with two outputs index 3 gives null.
  if (index > 0 && index <= static_cast<int>(FOutputs.size())) return FOutputs[static_cast<size_t>(index - 1)];
  return nullptr;
}

// Everything is built in local variables and moved into the members only at the end, so a failure
// on the way leaves the filter closed, as the first Close made it.
HRESULT CAvSplitter::Open(IPin* peer) {
  Close();
  CComPtr<IAsyncReader> reader = CComPtr<IPin>(peer).As<IAsyncReader>(IID_IAsyncReader);
  if (!reader) return E_NOINTERFACE;
  auto io = std::make_unique<TAvReaderIo>(reader.Get());
  if (io->Context() == nullptr) return E_OUTOFMEMORY;
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) return E_OUTOFMEMORY;
  format->pb = io->Context();
  // Tells libavformat that the byte context is not its own to free. The io object owns it and must
  // outlive the format context, which is why Close closes the format first and resets FIo after
  // it.
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->interrupt_callback = io->InterruptCallback();
  const AVInputFormat* forced = FKind.forcedFormat != nullptr ? av_find_input_format(FKind.forcedFormat) : nullptr;
  // On failure this call frees the context itself, so there is no close here, unlike on the later
  // error paths.
  if (avformat_open_input(&format, nullptr, forced, nullptr) < 0) return VFW_E_UNSUPPORTED_STREAM;
  if (FKind.forcedFormat == nullptr) {
    bool allowed = false;
    for (const std::string& name : FKind.probedFormats) allowed = allowed || name == format->iformat->name;
    if (!allowed) {
      avformat_close_input(&format);
      return VFW_E_UNSUPPORTED_STREAM;
    }
  }
  if (avformat_find_stream_info(format, nullptr) < 0) {
    avformat_close_input(&format);
    return VFW_E_UNSUPPORTED_STREAM;
  }

  std::vector<CAvSplitterOutput*> outputs;
  int videoCount = 0;
  int audioCount = 0;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    AVStream* stream = format->streams[i];
    // Each stream starts out discarded and is switched back on only once it has a pin, so that the
    // demuxer can skip packets nobody would take.
    stream->discard = AVDISCARD_ALL;
    // A cover picture is listed as a video stream but holds a single still image, so it gets no
    // pin.
    if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) continue;
    CMediaType mt;
    if (!MakeCompressedMediaType(stream, &mt)) continue;
    const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    const int number = video ? ++videoCount : ++audioCount;
    std::u16string name = video ? u"Video" : u"Audio";
    // The first stream of a kind has the bare name and the second becomes "Audio 2" or "Video 2".
    if (number > 1) name += u" " + std::u16string(1, static_cast<char16_t>(u'0' + std::min(number, 9)));
    // Two bytes per pixel with a floor of 512 KB: 320x240 would give 153600 and is raised to
    // 524288, while 1920x1080 gives 4147200. ThreadProc drops a packet larger than its buffer, so
    // a lower figure here can lose pictures.
    const LONG size = video ? std::max<LONG>(512 * 1024, stream->codecpar->width * stream->codecpar->height * 2)
                            : 64 * 1024;
    auto* pin = new CAvSplitterOutput(this, &FLock, name, static_cast<int>(i), mt, video ? 32 : 128, size);
    // The reference held by FOutputs; Close gives it back.
    pin->AddRef();
    outputs.push_back(pin);
    stream->discard = AVDISCARD_DEFAULT;
  }
  if (outputs.empty()) {
    avformat_close_input(&format);
    return VFW_E_UNSUPPORTED_STREAM;
  }

  CAutoLock lock(&FLock);
  FIo = std::move(io);
  FFormat = format;
  FOutputs = std::move(outputs);
  FFileStart = format->start_time != AV_NOPTS_VALUE ? ToRefTime(format->start_time, AVRational{1, AV_TIME_BASE}) : 0;
  std::lock_guard<std::mutex> positions(FPositionLock);
  // An unknown duration is stored as 0, which SetPositions takes as no upper limit for a seek.
  FDuration = format->duration != AV_NOPTS_VALUE ? ToRefTime(format->duration, AVRational{1, AV_TIME_BASE}) : 0;
  FStart = 0;
  FStop = -1;
  FRate = 1.0;
  FSeekingOwner = nullptr;
  FNeedSeek = false;
  return S_OK;
}

// Needs the streaming thread to have ended. A second call finds no pins and no format and changes
// nothing.
void CAvSplitter::Close() {
  std::vector<CAvSplitterOutput*> outputs;
  {
    CAutoLock lock(&FLock);
    // The list is taken out under the lock and worked through after it is released, so that peers
    // are not called with FLock held and GetPin no longer gives out pins that are going away.
    outputs.swap(FOutputs);
    if (FFormat != nullptr) avformat_close_input(&FFormat);
    FIo.reset();
  }
  {
    std::lock_guard<std::mutex> positions(FPositionLock);
    FSeekingOwner = nullptr;
  }
  for (CAvSplitterOutput* pin : outputs) {
    IPin* peer = pin->GetConnected();
    if (peer != nullptr) {
      // Disconnecting our pin drops its reference to the peer. This one keeps the peer alive for
      // its own Disconnect, which has to be called too because each side clears only itself.
      peer->AddRef();
      pin->Disconnect();
      peer->Disconnect();
      peer->Release();
    }
    pin->Release();
  }
}

HRESULT CAvSplitter::Pause() {
  CAutoLock lock(&FLock);
  const bool wasStopped = m_State == State_Stopped;
  const HRESULT hr = CBaseFilter::Pause();
  if (FAILED(hr)) return hr;
  // The base call comes first because it activates the pins and so makes the queues the thread
  // writes to. Going from running to paused starts nothing: the thread is still there and is held
  // back by full buffers.
  if (wasStopped && FFormat != nullptr) StartThread();
  return S_OK;
}

HRESULT CAvSplitter::Stop() {
  StopThread();
  return CBaseFilter::Stop();
}

void CAvSplitter::StartThread() {
  // A thread that has run to its end stays joinable until it is joined, so StopThread must come
  // before a new start, as Seek and Stop do. Assigning over a joinable std::thread would end the
  // program.
  if (FThread.joinable()) return;
  FStopThread = false;
  if (FIo) FIo->SetAbort(false);
  FThread = std::thread([this] { ThreadProc(); });
}

void CAvSplitter::StopThread() {
  if (!FThread.joinable()) return;
  // Set before the reads are aborted, because ThreadProc takes a failed read for the end of the
  // stream unless this flag is up.
  FStopThread = true;
  if (FIo) FIo->SetAbort(true);
  // A thread waiting for a buffer wakes with an error.
  for (CAvSplitterOutput* pin : FOutputs)
    if (pin->Allocator() != nullptr) pin->Allocator()->Decommit();
  FThread.join();
  if (FIo) FIo->SetAbort(false);
  // In a seek the filter stays active, and the next thread would get no buffer from a decommitted
  // allocator. Stop also passes here, before the state has changed; its final decommit comes when
  // the pins go inactive.
  if (!IsStopped()) {
    for (CAvSplitterOutput* pin : FOutputs)
      if (pin->Allocator() != nullptr) pin->Allocator()->Commit();
  }
}

bool CAvSplitter::TakeSeekingOwnership(CAvSplitterOutput* pin) {
  std::lock_guard<std::mutex> lock(FPositionLock);
  if (FSeekingOwner == nullptr) FSeekingOwner = pin;
  return FSeekingOwner == pin;
}

void CAvSplitter::GiveUpSeekingOwnership(CAvSplitterOutput* pin) {
  std::lock_guard<std::mutex> lock(FPositionLock);
  if (FSeekingOwner == pin) FSeekingOwner = nullptr;
}

void CAvSplitter::GetPositions(REFERENCE_TIME* start, REFERENCE_TIME* stop, double* rate, REFERENCE_TIME* duration) {
  std::lock_guard<std::mutex> lock(FPositionLock);
  if (start != nullptr) *start = FStart;
  if (stop != nullptr) *stop = FStop;
  if (rate != nullptr) *rate = FRate;
  if (duration != nullptr) *duration = FDuration;
}

HRESULT CAvSplitter::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
  const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
  if ((currentMode != 0 && current == nullptr) || (stopMode != 0 && stop == nullptr)) return E_POINTER;
  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  REFERENCE_TIME duration = 0;
  double rate = 1.0;
  GetPositions(&start, &end, &rate, &duration);
  REFERENCE_TIME newStart = start;
  if (currentMode == AM_SEEKING_AbsolutePositioning) newStart = *current;
  if (currentMode == AM_SEEKING_RelativePositioning) newStart = start + *current;
  if (currentMode == AM_SEEKING_IncrementalPositioning) newStart = start + *current;
  // Keeps the start inside the file: from 10 s, a relative move of -15 s gives 0 and not -5 s.
  // With an unknown duration only the lower bound holds.
  newStart = std::clamp<REFERENCE_TIME>(newStart, 0, duration > 0 ? duration : MAXLONGLONG);
  REFERENCE_TIME newStop = end;
  if (stopMode == AM_SEEKING_AbsolutePositioning) newStop = *stop;
  // Without a stop the offset counts from the duration: in a 60 s file, -10 s gives 50 s. The
  // incremental mode below counts from the new start instead, so a start of 20 s and a step of 5 s
  // stop at 25 s.
  if (stopMode == AM_SEEKING_RelativePositioning) newStop = (end < 0 ? duration : end) + *stop;
  if (stopMode == AM_SEEKING_IncrementalPositioning) newStop = newStart + *stop;
  if (currentMode != 0) {
    if ((currentFlags & AM_SEEKING_ReturnTime) != 0) *current = newStart;
    return Seek(newStart, newStop, rate);
  }
  // A new stop alone needs no seek, since ThreadProc reads FStop again for each packet.
  if (stopMode != 0) {
    std::lock_guard<std::mutex> lock(FPositionLock);
    FStop = newStop;
    return S_OK;
  }
  return S_FALSE;
}

HRESULT CAvSplitter::SetRate(double rate) {
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!(rate > 0.0)) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(FPositionLock);
  FRate = rate;
  return S_OK;
}

// Replaces the positions and, if the filter is active, restarts the thread on them. While stopped
// it only records them, and the next Pause starts a thread that does the move.
HRESULT CAvSplitter::Seek(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CAutoLock lock(&FLock);
  const bool active = !IsStopped() && FFormat != nullptr;
  if (active) {
    // Flushing first lets go of a thread that waits on a full queue downstream.
    for (CAvSplitterOutput* pin : FOutputs)
      if (pin->Queue() != nullptr) pin->Queue()->BeginFlush();
    // The old thread must be gone before EndFlush opens the queues again, or a packet from the old
    // position could slip in behind the flush.
    StopThread();
    for (CAvSplitterOutput* pin : FOutputs)
      if (pin->Queue() != nullptr) pin->Queue()->EndFlush();
  }
  {
    std::lock_guard<std::mutex> positions(FPositionLock);
    FStart = start;
    FStop = stop;
    FRate = rate;
  }
  FNeedSeek = true;
  if (active) StartThread();
  return S_OK;
}

REFERENCE_TIME CAvSplitter::PacketTime(const AVPacket* packet) const {
  // A picture's decoding time is not its showing time (program streams stamp only some pictures); the
  // decoder counts on from the last stamped one instead.
  const AVStream* stream = FFormat->streams[packet->stream_index];
  const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
  const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : (video ? AV_NOPTS_VALUE : packet->dts);
  if (stamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  // A stamp of 270000 in units of 1/90000 s is 3 s, or 30000000 units of 100 ns; in a file that
  // begins at 1 s this gives 20000000, the 2 s position.
  return ToRefTime(stamp, stream->time_base) - FFileStart;
}

bool CAvSplitter::SeekDemuxer(REFERENCE_TIME target) {
  int videoStream = -1;
  for (CAvSplitterOutput* pin : FOutputs) {
    if (pin->IsVideo() && videoStream < 0) videoStream = pin->StreamIndex();
    pin->FWaitForKey = pin->IsVideo();
  }
  const auto seekTo = [this](REFERENCE_TIME time) {
    const int64_t stamp = av_rescale_q(time + FFileStart, kRefTimeBase, AVRational{1, AV_TIME_BASE});
    // The upper limit equals the wanted time, so the demuxer must not land after it. The second
    // call asks for the same through the older interface, for demuxers where the first one fails.
    if (avformat_seek_file(FFormat, -1, INT64_MIN, stamp, stamp, 0) >= 0) return true;
    return av_seek_frame(FFormat, -1, stamp, AVSEEK_FLAG_BACKWARD) >= 0;
  };
  // Back off until the first key frame of the picture stream stands at or before the target, so that
  // decoding from there reaches the exact frame.
  REFERENCE_TIME backoff = 0;
  // The distance goes 0, 1, 2, 4, 8, 16 s. For a target of 5 s the tries start at 5, 4, 3, 1 and 0
  // s, stopping at the first one whose key frame is not later than 5 s.
  for (int attempt = 0; attempt < 6; ++attempt) {
    const REFERENCE_TIME from = std::max<REFERENCE_TIME>(target - backoff, 0);
    if (!seekTo(from)) {
      // A demuxer that cannot seek by time still goes back to its start.
      if (from != 0 || avio_seek(FFormat->pb, 0, SEEK_SET) < 0) return false;
      avformat_flush(FFormat);
      return true;
    }
    // Without pictures there is no key frame to look for, and from the beginning there is nowhere
    // further back to go.
    if (videoStream < 0 || from == 0) return true;
    REFERENCE_TIME keyTime = AV_NOPTS_VALUE;
    AVPacket* packet = av_packet_alloc();
    // The limit keeps a stream with few or no key frames from being read to its end on each try. A
    // key frame without a time stamp does not count, as it cannot be compared with the target.
    for (int n = 0; n < 4096 && keyTime == AV_NOPTS_VALUE; ++n) {
      if (av_read_frame(FFormat, packet) < 0) break;
      if (packet->stream_index == videoStream && (packet->flags & AV_PKT_FLAG_KEY) != 0) keyTime = PacketTime(packet);
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // The search has read packets away, so the demuxer is put back where the search began.
    if (keyTime != AV_NOPTS_VALUE && keyTime <= target) return seekTo(from);
    backoff = backoff == 0 ? UNITS : backoff * 2;
  }
  // No try found a fitting key frame, so decoding from the beginning is the remaining way to reach
  // the target.
  return seekTo(0);
}

void CAvSplitter::DeliverEndOfStream() {
  // The mark goes through the queue, so it arrives behind the samples still waiting there.
  for (CAvSplitterOutput* pin : FOutputs)
    if (pin->Queue() != nullptr) pin->Queue()->EOS();
}

// Runs from one start to the next stop or seek. Start and rate are read once and hold for the
// whole run, so they always match the segment announced to the pins; only the stop is read again
// on the way.
void CAvSplitter::ThreadProc() {
  REFERENCE_TIME start = 0;
  REFERENCE_TIME stop = -1;
  double rate = 1.0;
  GetPositions(&start, &stop, &rate, nullptr);
  if (FNeedSeek && !SeekDemuxer(start)) {
    // Even when the move fails the pins get their end of stream, so that the renderers can finish
    // instead of waiting for data.
    DeliverEndOfStream();
    return;
  }
  FNeedSeek = true;
  for (CAvSplitterOutput* pin : FOutputs) {
    pin->FDiscontinuity = true;
    if (pin->Queue() != nullptr) pin->Queue()->NewSegment(start, stop < 0 ? MAXLONGLONG : stop, rate);
  }
  AVPacket* packet = av_packet_alloc();
  while (!FStopThread) {
    const int read = av_read_frame(FFormat, packet);
    if (read == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (read < 0) {
      if (!FStopThread) DeliverEndOfStream();
      break;
    }
    CAvSplitterOutput* pin = nullptr;
    for (CAvSplitterOutput* candidate : FOutputs)
      if (candidate->StreamIndex() == packet->stream_index) pin = candidate;
    const bool key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
    // Dropped here are packets of streams without a pin, packets for a pin without a queue, and
    // those before the first key frame after a seek.
    if (pin == nullptr || pin->Queue() == nullptr || (pin->FWaitForKey && !key)) {
      av_packet_unref(packet);
      continue;
    }
    pin->FWaitForKey = false;
    const REFERENCE_TIME time = PacketTime(packet);
    {
      std::lock_guard<std::mutex> lock(FPositionLock);
      stop = FStop;
    }
    // The stop itself is excluded: with a stop of 5 s, a packet stamped exactly 5 s is not sent.
    // Packets without a time never end the run.
    if (stop >= 0 && time != AV_NOPTS_VALUE && time >= stop) {
      av_packet_unref(packet);
      DeliverEndOfStream();
      break;
    }
    IMediaSample* sample = nullptr;
    // This fails when StopThread decommits the allocator. The loop then ends without an end of
    // stream, since the data is not at its end.
    if (FAILED(pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) {
      av_packet_unref(packet);
      break;
    }
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    if (packet->size > sample->GetSize()) {
      // Larger than any buffer the pin asked for: the packet cannot be handed on.
      sample->Release();
      av_packet_unref(packet);
      continue;
    }
    std::memcpy(data, packet->data, static_cast<size_t>(packet->size));
    sample->SetActualDataLength(packet->size);
    if (time != AV_NOPTS_VALUE) {
      const AVStream* stream = FFormat->streams[packet->stream_index];
      // A packet of unknown length gets one unit of 100 ns, so that at normal rate its stop time
      // still lies after its start.
      const REFERENCE_TIME duration = packet->duration > 0 ? ToRefTime(packet->duration, stream->time_base) : 1;
      // With a start of 10 s and a rate of 2, a packet at 14 s begins at 2 s, and one at 9 s
      // begins at -0.5 s and is marked as preroll: decoded but not shown.
      REFERENCE_TIME sampleStart = static_cast<REFERENCE_TIME>(static_cast<double>(time - start) / rate);
      REFERENCE_TIME sampleStop = static_cast<REFERENCE_TIME>(static_cast<double>(time + duration - start) / rate);
      sample->SetTime(&sampleStart, &sampleStop);
      sample->SetPreroll(sampleStart < 0 ? TRUE : FALSE);
    }
    sample->SetSyncPoint(key ? TRUE : FALSE);
    // True for the first sample of each pin after a start, telling the decoder that it does not
    // continue what came before.
    sample->SetDiscontinuity(pin->FDiscontinuity ? TRUE : FALSE);
    pin->FDiscontinuity = false;
    av_packet_unref(packet);
    // The queue takes over the reference from GetDeliveryBuffer, so there is no Release here,
    // unlike on the path for a packet that is too large.
    pin->Queue()->Receive(sample);
  }
  av_packet_free(&packet);
}

// The kind is a template argument by reference, which must name an object of static storage, so
// the reference kept in the filter stays valid. The caller receives one reference and has to
// release it.
template <const TSplitterKind& Kind>
HRESULT CreateSplitter(IBaseFilter** filter) {
  if (filter == nullptr) return E_POINTER;
  auto* splitter = new CAvSplitter(Kind);
  *filter = splitter;
  splitter->AddRef();
  return S_OK;
}

}  // namespace

HRESULT CreateAviSplitter(IBaseFilter** filter) { return CreateSplitter<kAvi>(filter); }
HRESULT CreateWaveSplitter(IBaseFilter** filter) { return CreateSplitter<kWave>(filter); }
HRESULT CreateMpegAudioSplitter(IBaseFilter** filter) { return CreateSplitter<kMpegAudio>(filter); }
HRESULT CreateFlvSplitter(IBaseFilter** filter) { return CreateSplitter<kFlv>(filter); }
HRESULT CreateMpeg2Splitter(IBaseFilter** filter) { return CreateSplitter<kMpeg2>(filter); }
