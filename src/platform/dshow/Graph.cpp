// The graph manager: holds the filters, connects them (directly, or through filters that intelligent
// connect finds), changes their state downstream first, keeps the clock, the position and the events.
//
// Position: a seek passes to every renderer, whose seeking goes upstream to the pin that seeks (one
// splitter pin acts, the others ignore it). The current position is the segment start plus the stream
// time (the clock less the run start) times the rate; it stands still while paused and after the end.
// Frames are a time format when the video has a constant frame rate: frame n starts at n × its duration.
//
// Events: filters report through IMediaEventSink on any thread; each queued event posts the notify
// message to the notify window. EC_COMPLETE goes out once every renderer has reported its end.
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/Clock.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/Filters.h"
#include "platform/win32/Window.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// Bounds the recursion between RenderPin and ConnectThroughFilter. Depths 0 to 8 are tried, so a
// chain grows to nine filters at most; this ends a search in which an output keeps fitting another
// filter of the same kind.
constexpr int kRenderDepth = 8;

// Takes a snapshot of the filter's pins in one direction, each held by a reference. A filter that
// cannot list its pins counts as having none.
std::vector<CComPtr<IPin>> PinsOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<CComPtr<IPin>> pins;
  CComPtr<IEnumPins> enumerator;
  if (FAILED(filter->EnumPins(enumerator.Receive())) || !enumerator) return pins;
  IPin* pin = nullptr;
  while (enumerator->Next(1, &pin, nullptr) == S_OK) {
    PIN_DIRECTION d = PINDIR_INPUT;
    pin->QueryDirection(&d);
    // Next hands over a reference with each pin: a wanted pin's reference passes to the list, the
    // other is released here.
    if (d == direction) pins.push_back(CComPtr<IPin>::Adopt(pin));
    else pin->Release();
  }
  return pins;
}

bool IsConnected(IPin* pin) {
  CComPtr<IPin> peer;
  return SUCCEEDED(pin->ConnectedTo(peer.Receive())) && peer;
}

// QueryPinInfo hands out the filter with a reference, which Adopt takes over, so callers have
// nothing to release.
CComPtr<IBaseFilter> FilterOfPin(IPin* pin) {
  PIN_INFO info{};
  if (FAILED(pin->QueryPinInfo(&info))) return {};
  return CComPtr<IBaseFilter>::Adopt(info.pFilter);
}

struct TEvent {
  LONG code;
  LONG_PTR param1;
  LONG_PTR param2;
};

// Two locks divide the shared state: FLock guards the filter list, FEventLock the events, the
// notify window and the completion record. FState and the position fields are changed under
// neither, which relies on one thread driving the graph, while filters may call Notify from
// threads of their own.
class CFilterGraph : public CUnknown,
                     public IGraphBuilder,
                     public IMediaControl,
                     public IMediaEventEx,
                     public IMediaEventSink,
                     public IMediaSeeking,
                     public IMediaPosition,
                     public IBasicAudio,
                     public IBasicVideo,
                     public IVideoWindow {
 public:
  CFilterGraph() : CUnknown(u"filter graph", nullptr) {}
  ~CFilterGraph() override {
    Stop();
    std::vector<TEntry> filters;
    {
      // The list is emptied under the lock, and the filters are taken apart after it is released,
      // so no filter is called while FLock is held.
      CAutoLock lock(&FLock);
      filters.swap(FFilters);
    }
    for (TEntry& entry : filters) {
      DisconnectAll(entry.filter.Get());
      entry.filter->SetSyncSource(nullptr);
      // A null graph tells the filter that it has left. A filter may outlive the graph when others
      // hold references to it, and must not go on reporting to it.
      entry.filter->JoinFilterGraph(nullptr, nullptr);
    }
    filters.clear();
    SafeRelease(FClock);
  }

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(const IID& iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualGUID(iid, IID_IFilterGraph) || IsEqualGUID(iid, IID_IGraphBuilder))
      return GetInterfaceOf(static_cast<IGraphBuilder*>(this), object);
    if (IsEqualGUID(iid, IID_IMediaControl)) return GetInterfaceOf(static_cast<IMediaControl*>(this), object);
    if (IsEqualGUID(iid, IID_IMediaEvent) || IsEqualGUID(iid, IID_IMediaEventEx))
      return GetInterfaceOf(static_cast<IMediaEventEx*>(this), object);
    if (IsEqualGUID(iid, IID_IMediaEventSink)) return GetInterfaceOf(static_cast<IMediaEventSink*>(this), object);
    if (IsEqualGUID(iid, IID_IMediaSeeking)) return GetInterfaceOf(static_cast<IMediaSeeking*>(this), object);
    if (IsEqualGUID(iid, IID_IMediaPosition)) return GetInterfaceOf(static_cast<IMediaPosition*>(this), object);
    if (IsEqualGUID(iid, IID_IBasicAudio)) return GetInterfaceOf(static_cast<IBasicAudio*>(this), object);
    // A graph without pictures answers no video interfaces.
    if (IsEqualGUID(iid, IID_IBasicVideo) || IsEqualGUID(iid, IID_IVideoWindow)) {
      // The renderers are looked up at each request, so these two interfaces are to be asked for
      // after the file is rendered; before that the answer is E_NOINTERFACE.
      if (!VideoWindow()) {
        *object = nullptr;
        return E_NOINTERFACE;
      }
      if (IsEqualGUID(iid, IID_IBasicVideo)) return GetInterfaceOf(static_cast<IBasicVideo*>(this), object);
      return GetInterfaceOf(static_cast<IVideoWindow*>(this), object);
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
  }

  // --- IFilterGraph --------------------------------------------------------------------------------

  HRESULT AddFilter(IBaseFilter* filter, const char16_t* name) override {
    if (filter == nullptr) return E_POINTER;
    CAutoLock lock(&FLock);
    // The same object may not be listed twice, whatever name it comes with.
    for (const TEntry& entry : FFilters)
      if (entry.filter.Get() == filter) return VFW_E_DUPLICATE_NAME;
    std::u16string wanted = name != nullptr ? name : u"";
    if (wanted.empty()) wanted = u"Filter";
    std::u16string unique = wanted;
    // Numbers start at 1 and go up until the name is free: with "Decoder" already taken, the next
    // two become "Decoder 1" and "Decoder 2". The caller learns of the change through
    // VFW_S_DUPLICATE_NAME, which is a success code.
    for (int n = 1; FindEntry(unique) != nullptr; ++n) unique = wanted + u" " + ToText(n);
    // The filter joins before it is listed, so one that refuses never appears in the graph.
    HRESULT hr = filter->JoinFilterGraph(static_cast<IFilterGraph*>(static_cast<IGraphBuilder*>(this)), unique.c_str());
    if (FAILED(hr)) return hr;
    FFilters.push_back(TEntry{CComPtr<IBaseFilter>(filter), unique});
    // A filter added after the clock was chosen gets it here. Without a clock yet, the first Pause
    // hands one to all the filters.
    if (FClock != nullptr) filter->SetSyncSource(FClock);
    return unique == wanted ? S_OK : VFW_S_DUPLICATE_NAME;
  }

  HRESULT RemoveFilter(IBaseFilter* filter) override {
    if (filter == nullptr) return E_POINTER;
    CComPtr<IBaseFilter> held;
    {
      CAutoLock lock(&FLock);
      auto it = std::find_if(FFilters.begin(), FFilters.end(), [&](const TEntry& e) { return e.filter.Get() == filter; });
      if (it == FFilters.end()) return VFW_E_NOT_FOUND;
      // This reference keeps the filter alive once its entry is erased, until the steps below are
      // done.
      held = it->filter;
      FFilters.erase(it);
    }
    if (FState != State_Stopped) held->Stop();
    DisconnectAll(held.Get());
    held->SetSyncSource(nullptr);
    held->JoinFilterGraph(nullptr, nullptr);
    return S_OK;
  }

  HRESULT EnumFilters(IEnumFilters** filters) override {
    if (filters == nullptr) return E_POINTER;
    CAutoLock lock(&FLock);
    std::vector<CComPtr<IBaseFilter>> list;
    // The enumerator works on a copy of the list, so adding or removing filters meanwhile does not
    // disturb it.
    for (const TEntry& entry : FFilters) list.push_back(entry.filter);
    *filters = new CEnumFilters(std::move(list));
    return S_OK;
  }

  HRESULT FindFilterByName(const char16_t* name, IBaseFilter** filter) override {
    if (name == nullptr || filter == nullptr) return E_POINTER;
    CAutoLock lock(&FLock);
    // The name looked up is the one AddFilter settled on, number included.
    const TEntry* entry = FindEntry(name);
    *filter = entry != nullptr ? entry->filter.Get() : nullptr;
    if (*filter == nullptr) return VFW_E_NOT_FOUND;
    (*filter)->AddRef();
    return S_OK;
  }

  HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* mt) override {
    if (output == nullptr || input == nullptr) return E_POINTER;
    if (FState != State_Stopped) return VFW_E_NOT_STOPPED;
    // Both pins must belong to filters of this graph, or the graph would not drive one end of the
    // connection.
    if (!InGraph(FilterOfPin(output).Get()) || !InGraph(FilterOfPin(input).Get())) return VFW_E_NOT_FOUND;
    return output->Connect(input, mt);
  }

  HRESULT Reconnect(IPin* pin) override {
    if (pin == nullptr) return E_POINTER;
    if (FState != State_Stopped) return VFW_E_NOT_STOPPED;
    CComPtr<IPin> peer;
    if (FAILED(pin->ConnectedTo(peer.Receive()))) return VFW_E_NOT_CONNECTED;
    PIN_DIRECTION direction = PINDIR_INPUT;
    pin->QueryDirection(&direction);
    IPin* output = direction == PINDIR_OUTPUT ? pin : peer.Get();
    IPin* input = direction == PINDIR_OUTPUT ? peer.Get() : pin;
    AM_MEDIA_TYPE mt{};
    // The agreed type is copied before the pins part, because it goes with the connection.
    // Connecting with it again gives the same format; if that fails, both pins stay unconnected.
    output->ConnectionMediaType(&mt);
    output->Disconnect();
    input->Disconnect();
    const HRESULT hr = output->Connect(input, &mt);
    FreeMediaType(mt);
    return hr;
  }

  HRESULT Disconnect(IPin* pin) override {
    if (pin == nullptr) return E_POINTER;
    // Only the given end is told. The other end needs a call of its own, as DisconnectAll and
    // Reconnect make.
    return pin->Disconnect();
  }

  HRESULT SetDefaultSyncSource() override {
    CAutoLock lock(&FLock);
    IReferenceClock* clock = nullptr;
    // The first filter in the list that offers a clock provides it; the system clock is made only
    // when none does.
    for (const TEntry& entry : FFilters) {
      if (SUCCEEDED(entry.filter->QueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock))) && clock)
        break;
      clock = nullptr;
    }
    if (clock == nullptr) {
      auto* system = new CSystemClock();
      // The added reference keeps the new object alive during the query. After the release below,
      // the reference held in clock is the only one left.
      system->NonDelegatingAddRef();
      system->NonDelegatingQueryInterface(IID_IReferenceClock, reinterpret_cast<void**>(&clock));
      system->NonDelegatingRelease();
    }
    SafeRelease(FClock);
    FClock = clock;
    // Every filter gets the same clock, since Run gives them all one start time measured on it.
    for (const TEntry& entry : FFilters) entry.filter->SetSyncSource(FClock);
    return S_OK;
  }

  // --- IGraphBuilder -------------------------------------------------------------------------------

  HRESULT Connect(IPin* output, IPin* input) override {
    if (output == nullptr || input == nullptr) return E_POINTER;
    // With no type given, the pins settle on one themselves. Only when they cannot agree are
    // filters put between them.
    if (SUCCEEDED(ConnectDirect(output, input, nullptr))) return S_OK;
    return ConnectThrough(output, input, 0);
  }

  HRESULT Render(IPin* output) override {
    if (output == nullptr) return E_POINTER;
    if (FState != State_Stopped) return VFW_E_NOT_STOPPED;
    return RenderPin(output, 0);
  }

  HRESULT RenderFile(const char16_t* file, const char16_t*) override {
    if (file == nullptr) return E_POINTER;
    CComPtr<IBaseFilter> source;
    HRESULT hr = AddSourceFilter(file, file, source.Receive());
    if (FAILED(hr)) return hr;
    // Just the first output of the source is rendered; further branches come from the filters that
    // RenderPin adds behind it. A partly rendered file passes on VFW_S_PARTIAL_RENDER.
    const auto outputs = PinsOf(source.Get(), PINDIR_OUTPUT);
    if (outputs.empty()) return VFW_E_CANNOT_RENDER;
    hr = Render(outputs.front().Get());
    return hr;
  }

  HRESULT AddSourceFilter(const char16_t* file, const char16_t* filterName, IBaseFilter** filter) override {
    if (file == nullptr || filter == nullptr) return E_POINTER;
    *filter = nullptr;
    IBaseFilter* source = nullptr;
    HRESULT hr = CreateFileSource(file, &source);
    if (FAILED(hr)) return hr;
    hr = AddFilter(source, filterName != nullptr ? filterName : file);
    // The reference from the maker goes to the caller on success, beside the one the list holds.
    // On failure nobody takes it, so it is released here.
    if (FAILED(hr)) {
      source->Release();
      return hr;
    }
    *filter = source;
    return S_OK;
  }

  HRESULT Abort() override { return S_OK; }

  // --- IMediaControl -------------------------------------------------------------------------------

  HRESULT Run() override {
    if (FState == State_Running) return S_OK;
    // A stopped graph passes through the paused state first, which sets the clock, the position
    // and the renderer count that running depends on.
    if (FState == State_Stopped) {
      const HRESULT hr = Pause();
      if (FAILED(hr)) return hr;
    }
    // The start time is set back by the stream time already played. With the clock at 50 s and 3 s
    // played, the start is 47 s, so the stream goes on at 3 s and not from 0.
    const REFERENCE_TIME start = ClockNow() - FPausedStreamTime;
    HRESULT result = S_OK;
    // All filters are asked even after one fails; the last failure is returned, after the whole
    // graph has been stopped.
    for (IBaseFilter* filter : DownstreamFirst()) {
      const HRESULT hr = filter->Run(start);
      if (FAILED(hr)) result = hr;
    }
    if (FAILED(result)) {
      Stop();
      return result;
    }
    FStartTime = start;
    FState = State_Running;
    return S_OK;
  }

  HRESULT Pause() override {
    if (FState == State_Paused) return S_OK;
    if (FState == State_Stopped) {
      if (FClock == nullptr) SetDefaultSyncSource();
      // The renderers are counted anew, since connections may have changed while the graph was
      // stopped, and an earlier end must not count for this run.
      ResetCompletion();
      if (FResumeFromStop) {
        // Playback goes on from where it stopped.
        PassPositions(FStopPosition, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        FSegmentStart = FStopPosition;
        FResumeFromStop = false;
      }
      // Stream time restarts at 0 because the position is already held in FSegmentStart.
      FPausedStreamTime = 0;
    } else {
      // Freezes the stream time: a start at 47 s and a clock at 52 s give 5 s. A clock that has
      // not reached the start yet gives 0 and not a negative time.
      FPausedStreamTime = std::max<REFERENCE_TIME>(ClockNow() - FStartTime, 0);
    }
    HRESULT result = S_OK;
    for (IBaseFilter* filter : DownstreamFirst()) {
      const HRESULT hr = filter->Pause();
      if (FAILED(hr)) result = hr;
    }
    if (FAILED(result)) {
      Stop();
      return result;
    }
    FState = State_Paused;
    // Does not wait. S_FALSE says that a renderer is still getting ready, and GetState can be used
    // to wait for it.
    return RenderersReady(0) ? S_OK : S_FALSE;
  }

  HRESULT Stop() override {
    if (FState == State_Stopped) return S_OK;
    // The position must be read before the state changes, because CurrentPosition answers a
    // stopped graph from this very field.
    FStopPosition = CurrentPosition();
    // Renderers stop first, so that an upstream filter held up while delivering to them comes free
    // before it is asked to stop.
    for (IBaseFilter* filter : DownstreamFirst()) filter->Stop();
    FState = State_Stopped;
    // Tells the next Pause to send the filters back to FStopPosition; a seek made in the meantime
    // clears it.
    FResumeFromStop = true;
    return S_OK;
  }

  HRESULT GetState(LONG timeoutMs, OAFilterState* state) override {
    if (state == nullptr) return E_POINTER;
    *state = FState;
    if (FState == State_Stopped) return S_OK;
    // A negative time waits without limit. The state reported is the one asked for last, and
    // VFW_S_STATE_INTERMEDIATE marks it as not yet reached by every renderer.
    return RenderersReady(timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) ? S_OK : VFW_S_STATE_INTERMEDIATE;
  }

  HRESULT RenderFile(const char16_t* file) override { return RenderFile(file, nullptr); }

  HRESULT StopWhenReady() override {
    if (FState == State_Stopped) return S_OK;
    // Waits without a limit, so this returns only once the renderers have finished their change of
    // state.
    RenderersReady(INFINITE);
    return Stop();
  }

  // --- Events --------------------------------------------------------------------------------------

  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) override {
    if (code == nullptr || param1 == nullptr || param2 == nullptr) return E_POINTER;
    std::unique_lock<std::mutex> lock(FEventLock);
    const auto ready = [this] { return !FEvents.empty(); };
    // A negative time waits until an event comes, and 0 only polls. On a timeout the outputs are
    // zeroed and the answer is E_ABORT.
    if (timeoutMs < 0) {
      FEventReady.wait(lock, ready);
    } else if (!FEventReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready)) {
      *code = 0;
      *param1 = *param2 = 0;
      return E_ABORT;
    }
    const TEvent event = FEvents.front();
    FEvents.pop_front();
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
  }

  HRESULT WaitForCompletion(LONG timeoutMs, LONG* code) override {
    if (code == nullptr) return E_POINTER;
    *code = 0;
    std::unique_lock<std::mutex> lock(FEventLock);
    // Waits for the completion code, not for an entry in the queue, so the event itself stays
    // there for GetEvent.
    const auto done = [this] { return FCompletionCode != 0; };
    if (timeoutMs < 0) {
      FEventReady.wait(lock, done);
    } else if (!FEventReady.wait_for(lock, std::chrono::milliseconds(timeoutMs), done)) {
      return E_ABORT;
    }
    *code = FCompletionCode;
    return S_OK;
  }

  HRESULT CancelDefaultHandling(LONG code) override {
    if (code != EC_COMPLETE) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(FEventLock);
    // From now on each renderer's EC_COMPLETE is queued as it arrives and does not set the
    // completion code, so WaitForCompletion no longer returns on it.
    FDefaultCompletion = false;
    return S_OK;
  }

  HRESULT RestoreDefaultHandling(LONG code) override {
    if (code != EC_COMPLETE) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(FEventLock);
    FDefaultCompletion = true;
    return S_OK;
  }

  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

  // Sets where events are announced; a null window ends the messages while events still queue. One
  // message goes out for each event, with the instance data as its last parameter.
  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override {
    std::lock_guard<std::mutex> lock(FEventLock);
    FNotifyWindow = reinterpret_cast<HWND>(window);
    FNotifyMessage = static_cast<UINT>(message);
    FNotifyData = instanceData;
    // Events already queued are announced to the new window.
    if (FNotifyWindow != nullptr)
      for (size_t i = 0; i < FEvents.size(); ++i) PostMessageW(FNotifyWindow, FNotifyMessage, 0, FNotifyData);
    return S_OK;
  }

  HRESULT SetNotifyFlags(LONG flags) override {
    std::lock_guard<std::mutex> lock(FEventLock);
    FNotifyFlags = flags;
    return S_OK;
  }

  HRESULT GetNotifyFlags(LONG* flags) override {
    if (flags == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(FEventLock);
    *flags = FNotifyFlags;
    return S_OK;
  }

  HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override {
    std::lock_guard<std::mutex> lock(FEventLock);
    if (code == EC_COMPLETE && FDefaultCompletion) {
      // param2 tells the renderers apart, and as this is a set, one that reports its end twice is
      // counted once.
      FCompletedRenderers.insert(param2);
      // With two renderers the first report queues nothing, and the second sets the code and
      // queues a single event. Reports after that are swallowed.
      if (FCompletionCode != 0 || static_cast<int>(FCompletedRenderers.size()) < FRendererCount) return S_OK;
      FCompletionCode = EC_COMPLETE;
      QueueLocked(TEvent{EC_COMPLETE, S_OK, 0});
      return S_OK;
    }
    // The first code to end playback is kept, so an abort does not overwrite a completion or an
    // earlier abort. The event is queued either way.
    if ((code == EC_ERRORABORT || code == EC_USERABORT) && FCompletionCode == 0) FCompletionCode = code;
    QueueLocked(TEvent{code, param1, param2});
    return S_OK;
  }

  // --- IMediaSeeking -------------------------------------------------------------------------------

  HRESULT GetCapabilities(DWORD* capabilities) override {
    if (capabilities == nullptr) return E_POINTER;
    DWORD all = 0;
    bool any = false;
    for (const auto& seeking : RendererSeeking()) {
      DWORD caps = 0;
      if (FAILED(seeking->GetCapabilities(&caps))) continue;
      // The capabilities are joined, not intersected: it is enough that one renderer's chain can
      // seek. The current position is added below because the graph works it out itself.
      all = any ? (all | caps) : caps;
      any = true;
    }
    *capabilities = any ? (all | AM_SEEKING_CanGetCurrentPos) : 0;
    return any ? S_OK : E_NOTIMPL;
  }

  HRESULT CheckCapabilities(DWORD* capabilities) override {
    if (capabilities == nullptr) return E_POINTER;
    DWORD caps = 0;
    if (FAILED(GetCapabilities(&caps))) return E_NOTIMPL;
    const DWORD asked = *capabilities;
    *capabilities &= caps;
    // The caller's flags are cut down to those present: S_OK when all are there, S_FALSE when some
    // are, E_FAIL when none is. Asking for both directions where only forward works gives S_FALSE
    // with the forward flag left.
    if (*capabilities == asked) return S_OK;
    return *capabilities != 0 ? S_FALSE : E_FAIL;
  }

  HRESULT IsFormatSupported(const GUID* format) override {
    if (format == nullptr) return E_POINTER;
    if (IsEqualGUID(*format, TIME_FORMAT_MEDIA_TIME)) return S_OK;
    // Frames depend on the connected video renderer, so this answer can change as the graph is
    // built.
    if (IsEqualGUID(*format, TIME_FORMAT_FRAME)) return FrameDuration() > 0 ? S_OK : S_FALSE;
    return S_FALSE;
  }

  HRESULT QueryPreferredFormat(GUID* format) override {
    if (format == nullptr) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
  }

  HRESULT GetTimeFormat(GUID* format) override {
    if (format == nullptr) return E_POINTER;
    *format = FTimeFormat;
    return S_OK;
  }

  HRESULT IsUsingTimeFormat(const GUID* format) override {
    if (format == nullptr) return E_POINTER;
    return IsEqualGUID(*format, FTimeFormat) ? S_OK : S_FALSE;
  }

  HRESULT SetTimeFormat(const GUID* format) override {
    if (format == nullptr) return E_POINTER;
    // The test is for S_OK because an unsupported format answers S_FALSE, which does not count as
    // a failure.
    if (IsFormatSupported(format) != S_OK) return E_INVALIDARG;
    FTimeFormat = *format;
    return S_OK;
  }

  HRESULT GetDuration(LONGLONG* duration) override {
    if (duration == nullptr) return E_POINTER;
    const REFERENCE_TIME d = Duration();
    // Duration gives -1 when no renderer knows the length.
    if (d < 0) return E_NOTIMPL;
    *duration = ToFormat(d);
    return S_OK;
  }

  HRESULT GetStopPosition(LONGLONG* stop) override {
    if (stop == nullptr) return E_POINTER;
    *stop = ToFormat(StopOrDuration());
    return S_OK;
  }

  HRESULT GetCurrentPosition(LONGLONG* current) override {
    if (current == nullptr) return E_POINTER;
    *current = ToFormat(CurrentPosition());
    return S_OK;
  }

  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override {
    if (target == nullptr) return E_POINTER;
    const GUID from = sourceFormat != nullptr ? *sourceFormat : FTimeFormat;
    const GUID to = targetFormat != nullptr ? *targetFormat : FTimeFormat;
    if (IsFormatSupported(&from) != S_OK || IsFormatSupported(&to) != S_OK) return E_INVALIDARG;
    // Each conversion goes through media time in units of 100 ns. At 25 frames a second a frame
    // lasts 400000 units, so frame 10 becomes 4000000. A null format means the one in use.
    const REFERENCE_TIME time = IsEqualGUID(from, TIME_FORMAT_FRAME) ? source * FrameDuration() : source;
    *target = IsEqualGUID(to, TIME_FORMAT_FRAME) ? FramesOf(time) : time;
    return S_OK;
  }

  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override {
    const DWORD currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    // A pointer is needed only for the half that is to move; the other may be null.
    if ((currentMode != 0 && current == nullptr) || (stopMode != 0 && stop == nullptr)) return E_POINTER;
    if (currentMode == 0 && stopMode == 0) return S_OK;
    if (RendererSeeking().empty()) return E_NOTIMPL;
    REFERENCE_TIME newCurrent = 0;
    if (currentMode != 0) {
      const REFERENCE_TIME value = FromFormat(*current);
      newCurrent = currentMode == AM_SEEKING_AbsolutePositioning ? value : CurrentPosition() + value;
      // In frames, a relative move counts whole frames from the current one.
      if (currentMode != AM_SEEKING_AbsolutePositioning && IsEqualGUID(FTimeFormat, TIME_FORMAT_FRAME))
        newCurrent = (FramesOf(CurrentPosition()) + *current) * FrameDuration();
      const REFERENCE_TIME duration = Duration();
      // The target is kept within the media. When the length is unknown there is no upper bound.
      newCurrent = std::clamp<REFERENCE_TIME>(newCurrent, 0, duration > 0 ? duration : MAXLONGLONG);
    }
    REFERENCE_TIME newStop = 0;
    if (stopMode != 0) {
      const REFERENCE_TIME value = FromFormat(*stop);
      // A relative stop moves the present stop position, or the end of the media when none is set.
      newStop = stopMode == AM_SEEKING_AbsolutePositioning ? value : StopOrDuration() + value;
      // An incremental stop counts from the current position, and from the new one if this call
      // moves it: a seek to 20 s with an increment of 5 s stops at 25 s.
      if (stopMode == AM_SEEKING_IncrementalPositioning) newStop = (currentMode != 0 ? newCurrent : CurrentPosition()) + value;
    }
    const bool running = FState == State_Running;
    if (running) {
      // The stream time is saved before the filters pause. If only the stop position changes, Run
      // below picks up from exactly there.
      FPausedStreamTime = std::max<REFERENCE_TIME>(ClockNow() - FStartTime, 0);
      for (IBaseFilter* filter : DownstreamFirst()) filter->Pause();
      FState = State_Paused;
    }
    // Relative moves and frames have been resolved by now, so the renderers receive absolute media
    // times whatever format the caller uses.
    const HRESULT hr = PassPositions(newCurrent, currentMode != 0 ? DWORD{AM_SEEKING_AbsolutePositioning} : DWORD{0},
                                     stopMode != 0 ? &newStop : nullptr,
                                     stopMode != 0 ? DWORD{AM_SEEKING_AbsolutePositioning} : DWORD{AM_SEEKING_NoPositioning});
    if (stopMode != 0) FStop = newStop;
    if (currentMode != 0) {
      // A new segment begins at the target, so the stream time restarts at 0. The position is
      // stored for a stopped graph too, and as the filters already have it, the next Pause need
      // not send it again.
      FSegmentStart = newCurrent;
      FStopPosition = newCurrent;
      FResumeFromStop = false;
      FPausedStreamTime = 0;
      // Seeking back after the end must clear the completion, or CurrentPosition would go on
      // answering the end. A stopped graph gets this from Pause.
      if (FState != State_Stopped) ResetCompletion();
      // The caller gets back the position after clamping, in the format of the call.
      if ((currentFlags & AM_SEEKING_ReturnTime) != 0) *current = ToFormat(newCurrent);
    }
    // Only a graph that was running starts again; a paused one stays paused at the new position.
    if (running) Run();
    return hr;
  }

  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override {
    if (current != nullptr) *current = ToFormat(CurrentPosition());
    if (stop != nullptr) *stop = ToFormat(StopOrDuration());
    return S_OK;
  }

  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override {
    if (earliest != nullptr) *earliest = 0;
    if (latest != nullptr) *latest = ToFormat(std::max<REFERENCE_TIME>(Duration(), 0));
    return S_OK;
  }

  HRESULT SetRate(double rate) override {
    // Written as a negation so that a NaN is refused along with zero and negative rates.
    if (!(rate > 0.0)) return E_INVALIDARG;
    const auto seekings = RendererSeeking();
    if (seekings.empty()) return E_NOTIMPL;
    // The position is read before FRate changes, because the rate applies to the whole stream
    // time. After 10 s at rate 1 from the beginning, reading it with rate 2 would give 20 s.
    const REFERENCE_TIME position = CurrentPosition();
    for (const auto& seeking : seekings) seeking->SetRate(rate);
    FRate = rate;
    // The new rate applies from a new segment at the current position.
    if (FState != State_Stopped) {
      LONGLONG at = ToFormat(position);
      SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    return S_OK;
  }

  HRESULT GetRate(double* rate) override {
    if (rate == nullptr) return E_POINTER;
    *rate = FRate;
    return S_OK;
  }

  HRESULT GetPreroll(LONGLONG* preroll) override {
    if (preroll == nullptr) return E_POINTER;
    *preroll = 0;
    return S_OK;
  }

  // --- IMediaPosition ------------------------------------------------------------------------------

  HRESULT get_Duration(REFTIME* length) override {
    if (length == nullptr) return E_POINTER;
    const REFERENCE_TIME d = Duration();
    if (d < 0) return E_NOTIMPL;
    *length = static_cast<double>(d) / UNITS;
    return S_OK;
  }
  HRESULT put_CurrentPosition(REFTIME time) override {
    LONGLONG at = static_cast<LONGLONG>(std::llround(time * UNITS));
    const GUID format = FTimeFormat;
    // SetPositions reads its values in the current time format, so that is switched to media time
    // for this call and put back afterwards. A time of 2.5 s is passed as 25000000.
    FTimeFormat = TIME_FORMAT_MEDIA_TIME;
    const HRESULT hr = SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    FTimeFormat = format;
    return hr;
  }
  HRESULT get_CurrentPosition(REFTIME* time) override {
    if (time == nullptr) return E_POINTER;
    *time = static_cast<double>(CurrentPosition()) / UNITS;
    return S_OK;
  }
  HRESULT get_StopTime(REFTIME* time) override {
    if (time == nullptr) return E_POINTER;
    *time = static_cast<double>(StopOrDuration()) / UNITS;
    return S_OK;
  }
  HRESULT put_StopTime(REFTIME time) override {
    LONGLONG at = static_cast<LONGLONG>(std::llround(time * UNITS));
    const GUID format = FTimeFormat;
    // The switch to media time is needed here as well, or a graph set to frames would take the
    // stop time for a frame number.
    FTimeFormat = TIME_FORMAT_MEDIA_TIME;
    const HRESULT hr = SetPositions(nullptr, AM_SEEKING_NoPositioning, &at, AM_SEEKING_AbsolutePositioning);
    FTimeFormat = format;
    return hr;
  }
  HRESULT get_PrerollTime(REFTIME* time) override {
    if (time == nullptr) return E_POINTER;
    *time = 0;
    return S_OK;
  }
  HRESULT put_PrerollTime(REFTIME) override { return S_OK; }
  HRESULT put_Rate(double rate) override { return SetRate(rate); }
  HRESULT get_Rate(double* rate) override { return GetRate(rate); }
  HRESULT CanSeekForward(LONG* canSeek) override { return CanSeek(AM_SEEKING_CanSeekForwards, canSeek); }
  HRESULT CanSeekBackward(LONG* canSeek) override { return CanSeek(AM_SEEKING_CanSeekBackwards, canSeek); }

  // --- IBasicAudio: every sound renderer takes the volume -------------------------------------------

  HRESULT put_Volume(LONG volume) override {
    HRESULT result = E_NOTIMPL;
    // Every sound renderer gets the value and the last one's answer is returned; without any it is
    // E_NOTIMPL. Reading the volume asks only the first.
    for (const auto& audio : Renderers<IBasicAudio>(IID_IBasicAudio)) result = audio->put_Volume(volume);
    return result;
  }
  HRESULT get_Volume(LONG* volume) override {
    const auto renderers = Renderers<IBasicAudio>(IID_IBasicAudio);
    return renderers.empty() ? E_NOTIMPL : renderers.front()->get_Volume(volume);
  }
  HRESULT put_Balance(LONG balance) override {
    HRESULT result = E_NOTIMPL;
    for (const auto& audio : Renderers<IBasicAudio>(IID_IBasicAudio)) result = audio->put_Balance(balance);
    return result;
  }
  HRESULT get_Balance(LONG* balance) override {
    const auto renderers = Renderers<IBasicAudio>(IID_IBasicAudio);
    return renderers.empty() ? E_NOTIMPL : renderers.front()->get_Balance(balance);
  }

  // --- IBasicVideo and IVideoWindow: the first picture renderer -------------------------------------

#define VIDEO_CALL(Interface, iid, call)                        \
  auto target = First<Interface>(iid);                          \
  return target ? target->call : E_NOINTERFACE

  // These calls look up the first renderer with the interface each time and hold it for the length
  // of the call. They therefore follow changes in the graph, and answer E_NOINTERFACE once no such
  // renderer is connected.
  HRESULT get_AvgTimePerFrame(REFTIME* seconds) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, get_AvgTimePerFrame(seconds)); }
  HRESULT get_VideoWidth(LONG* width) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, get_VideoWidth(width)); }
  HRESULT get_VideoHeight(LONG* height) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, get_VideoHeight(height)); }
  HRESULT GetVideoSize(LONG* width, LONG* height) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, GetVideoSize(width, height)); }
  HRESULT SetSourcePosition(LONG l, LONG t, LONG w, LONG h) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, SetSourcePosition(l, t, w, h)); }
  HRESULT GetSourcePosition(LONG* l, LONG* t, LONG* w, LONG* h) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, GetSourcePosition(l, t, w, h)); }
  HRESULT SetDefaultSourcePosition() override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, SetDefaultSourcePosition()); }
  HRESULT SetDestinationPosition(LONG l, LONG t, LONG w, LONG h) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, SetDestinationPosition(l, t, w, h)); }
  HRESULT GetDestinationPosition(LONG* l, LONG* t, LONG* w, LONG* h) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, GetDestinationPosition(l, t, w, h)); }
  HRESULT SetDefaultDestinationPosition() override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, SetDefaultDestinationPosition()); }
  HRESULT GetCurrentImage(LONG* size, LONG* buffer) override { VIDEO_CALL(IBasicVideo, IID_IBasicVideo, GetCurrentImage(size, buffer)); }

  HRESULT put_Caption(const char16_t* caption) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, put_Caption(caption)); }
  HRESULT put_WindowStyle(LONG style) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, put_WindowStyle(style)); }
  HRESULT get_WindowStyle(LONG* style) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, get_WindowStyle(style)); }
  HRESULT put_AutoShow(LONG on) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, put_AutoShow(on)); }
  HRESULT get_AutoShow(LONG* on) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, get_AutoShow(on)); }
  HRESULT put_Visible(LONG visible) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, put_Visible(visible)); }
  HRESULT get_Visible(LONG* visible) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, get_Visible(visible)); }
  HRESULT put_Owner(OAHWND owner) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, put_Owner(owner)); }
  HRESULT get_Owner(OAHWND* owner) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, get_Owner(owner)); }
  HRESULT put_MessageDrain(OAHWND drain) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, put_MessageDrain(drain)); }
  HRESULT get_MessageDrain(OAHWND* drain) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, get_MessageDrain(drain)); }
  HRESULT SetWindowPosition(LONG l, LONG t, LONG w, LONG h) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, SetWindowPosition(l, t, w, h)); }
  HRESULT GetWindowPosition(LONG* l, LONG* t, LONG* w, LONG* h) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, GetWindowPosition(l, t, w, h)); }
  HRESULT put_BorderColor(LONG color) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, put_BorderColor(color)); }
  HRESULT get_BorderColor(LONG* color) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, get_BorderColor(color)); }
  HRESULT HideCursor(LONG hide) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, HideCursor(hide)); }
  HRESULT IsCursorHidden(LONG* hidden) override { VIDEO_CALL(IVideoWindow, IID_IVideoWindow, IsCursorHidden(hidden)); }

#undef VIDEO_CALL

 private:
  // The list's entry: the reference that keeps the filter in the graph, and the name made unique
  // by AddFilter.
  struct TEntry {
    CComPtr<IBaseFilter> filter;
    std::u16string name;
  };

  // Walks a snapshot of the filters and holds a reference to each, so a filter removed from the
  // graph stays valid here. It starts with one reference, the caller's, and deletes itself when
  // the last is released.
  class CEnumFilters : public IEnumFilters {
   public:
    explicit CEnumFilters(std::vector<CComPtr<IBaseFilter>> filters) : FFilters(std::move(filters)) {}
    HRESULT QueryInterface(const IID& iid, void** object) override {
      if (object == nullptr) return E_POINTER;
      if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IEnumFilters)) {
        *object = static_cast<IEnumFilters*>(this);
        AddRef();
        return S_OK;
      }
      *object = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++FRef; }
    ULONG Release() override {
      const ULONG count = --FRef;
      if (count == 0) delete this;
      return count;
    }
    HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) override {
      if (filters == nullptr) return E_POINTER;
      ULONG n = 0;
      while (n < count && FPosition < FFilters.size()) {
        filters[n] = FFilters[FPosition++].Get();
        filters[n]->AddRef();
        ++n;
      }
      if (fetched != nullptr) *fetched = n;
      // S_FALSE says that fewer filters were left than asked for. With three filters and two asked
      // at a time, the second call gives one filter and S_FALSE. The caller releases each filter
      // it receives.
      return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
      FPosition = std::min(FFilters.size(), FPosition + count);
      return FPosition < FFilters.size() ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
      FPosition = 0;
      return S_OK;
    }
    HRESULT Clone(IEnumFilters** clone) override {
      if (clone == nullptr) return E_POINTER;
      auto* copy = new CEnumFilters(FFilters);
      // The clone goes on from the same place, and the two then move independently.
      copy->FPosition = FPosition;
      *clone = copy;
      return S_OK;
    }

   private:
    virtual ~CEnumFilters() = default;
    std::atomic<ULONG> FRef{1};
    std::vector<CComPtr<IBaseFilter>> FFilters;
    size_t FPosition = 0;
  };

  static std::u16string ToText(int n) {
    std::u16string text;
    const std::string digits = std::to_string(n);
    for (char c : digits) text += static_cast<char16_t>(c);
    return text;
  }

  // The caller must hold FLock and use the result only while it does, since a change to the list
  // can invalidate the pointer.
  const TEntry* FindEntry(const std::u16string& name) const {
    for (const TEntry& entry : FFilters)
      if (entry.name == name) return &entry;
    return nullptr;
  }

  bool InGraph(IBaseFilter* filter) {
    CAutoLock lock(&FLock);
    return std::any_of(FFilters.begin(), FFilters.end(), [&](const TEntry& e) { return e.filter.Get() == filter; });
  }

  // Returns a copy with references, so callers can go through the filters without holding the
  // lock, even while RenderPin adds and removes some.
  std::vector<CComPtr<IBaseFilter>> Filters() {
    CAutoLock lock(&FLock);
    std::vector<CComPtr<IBaseFilter>> list;
    for (const TEntry& entry : FFilters) list.push_back(entry.filter);
    return list;
  }

  static void DisconnectAll(IBaseFilter* filter) {
    for (PIN_DIRECTION direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
      for (const auto& pin : PinsOf(filter, direction)) {
        CComPtr<IPin> peer;
        if (SUCCEEDED(pin->ConnectedTo(peer.Receive())) && peer) {
          // Both ends are told. The peer is fetched first, because a pin that has been
          // disconnected can no longer name it.
          peer->Disconnect();
          pin->Disconnect();
        }
      }
    }
  }

  // --- Intelligent connect ---

  // Connects the output to an unconnected input of the filter, then renders the filter's outputs.
  HRESULT ConnectThroughFilter(IPin* output, IBaseFilter* filter, int depth) {
    for (const auto& input : PinsOf(filter, PINDIR_INPUT)) {
      if (IsConnected(input.Get())) continue;
      if (FAILED(output->Connect(input.Get(), nullptr))) continue;
      // The outputs are listed only after the input is connected, as a filter may create them once
      // it knows what it receives.
      const auto outputs = PinsOf(filter, PINDIR_OUTPUT);
      // A filter without outputs is a renderer, so the chain is complete.
      if (outputs.empty()) return S_OK;
      int rendered = 0;
      int tried = 0;
      for (const auto& next : outputs) {
        if (IsConnected(next.Get())) continue;
        ++tried;
        if (SUCCEEDED(RenderPin(next.Get(), depth + 1))) ++rendered;
      }
      // One rendered output is enough to keep the filter. If a splitter's video finds a chain and
      // its audio does not, that is one of two, and the answer is VFW_S_PARTIAL_RENDER. With none,
      // the connection is undone and the next input is tried.
      if (rendered > 0) return rendered == tried ? S_OK : VFW_S_PARTIAL_RENDER;
      output->Disconnect();
      input->Disconnect();
    }
    return VFW_E_CANNOT_CONNECT;
  }

  static std::vector<CMediaType> MediaTypesOf(IPin* pin) {
    std::vector<CMediaType> types;
    CComPtr<IEnumMediaTypes> enumerator;
    if (FAILED(pin->EnumMediaTypes(enumerator.Receive())) || !enumerator) return types;
    AM_MEDIA_TYPE* mt = nullptr;
    // At most 16 types are read, so an enumerator that never ends cannot hang the search.
    while (types.size() < 16 && enumerator->Next(1, &mt, nullptr) == S_OK) {
      types.emplace_back(*mt);
      DeleteMediaType(mt);
    }
    return types;
  }

  // Sorts out classes before any filter is made, which matters for those that live in outside
  // libraries. One matching type suffices, and a pin that lists no types rules nothing out.
  static bool ClassTakes(const TFilterClass& filterClass, const std::vector<CMediaType>& types) {
    if (types.empty()) return true;
    for (const CMediaType& mt : types)
      for (const auto& [major, sub] : filterClass.inputTypes)
        if (IsEqualGUID(major, mt.majortype) && (IsEqualGUID(sub, GUID_NULL) || IsEqualGUID(sub, mt.subtype))) return true;
    return false;
  }

  // Finds a chain down to a renderer for one output, calling itself through ConnectThroughFilter
  // for every filter on the way. The first candidate that succeeds is kept, even if only in part;
  // no search is made for a fuller one.
  HRESULT RenderPin(IPin* output, int depth) {
    if (depth > kRenderDepth) return VFW_E_CANNOT_RENDER;
    if (IsConnected(output)) return VFW_E_ALREADY_CONNECTED;
    const CComPtr<IBaseFilter> own = FilterOfPin(output);
    // The graph's own filters first.
    for (const auto& filter : Filters()) {
      // The pin's own filter is left out, so that a filter is not connected to itself.
      if (filter.Get() == own.Get()) continue;
      const HRESULT hr = ConnectThroughFilter(output, filter.Get(), depth);
      if (SUCCEEDED(hr)) return hr;
    }
    // Then the known classes, by merit.
    const auto types = MediaTypesOf(output);
    for (const TFilterClass& filterClass : FilterClasses()) {
      // Classes at or below this merit are never picked automatically, and those without a maker
      // cannot be.
      if (filterClass.merit <= MERIT_DO_NOT_USE || !filterClass.create || !ClassTakes(filterClass, types)) continue;
      CComPtr<IBaseFilter> filter;
      if (FAILED(filterClass.create(filter.Receive())) || !filter) continue;
      // The filter must be in the graph before its outputs are rendered, because the deeper steps
      // work on the graph's list.
      if (FAILED(AddFilter(filter.Get(), filterClass.name.c_str()))) continue;
      const HRESULT hr = ConnectThroughFilter(output, filter.Get(), depth);
      if (SUCCEEDED(hr)) return hr;
      // A candidate that leads nowhere is taken out again, so failed attempts do not pile up in
      // the graph.
      RemoveFilter(filter.Get());
    }
    return VFW_E_CANNOT_RENDER;
  }

  HRESULT ConnectThrough(IPin* output, IPin* input, int depth) {
    // Depths 0 to 2 are tried and each adds one filter, so no more than three filters come between
    // the two pins.
    if (depth > 2) return VFW_E_CANNOT_CONNECT;
    const auto types = MediaTypesOf(output);
    for (const TFilterClass& filterClass : FilterClasses()) {
      if (filterClass.merit <= MERIT_DO_NOT_USE || !filterClass.create || !ClassTakes(filterClass, types)) continue;
      CComPtr<IBaseFilter> filter;
      if (FAILED(filterClass.create(filter.Receive())) || !filter) continue;
      if (FAILED(AddFilter(filter.Get(), filterClass.name.c_str()))) continue;
      bool connected = false;
      for (const auto& in : PinsOf(filter.Get(), PINDIR_INPUT)) {
        if (FAILED(output->Connect(in.Get(), nullptr))) continue;
        for (const auto& out : PinsOf(filter.Get(), PINDIR_OUTPUT)) {
          if (IsConnected(out.Get())) continue;
          // The wanted input is tried directly first, and only if that fails is one more filter
          // put in between.
          if (SUCCEEDED(out->Connect(input, nullptr)) || SUCCEEDED(ConnectThrough(out.Get(), input, depth + 1))) {
            connected = true;
            break;
          }
        }
        if (connected) break;
        // This input led nowhere, so it is freed before the filter's next input is tried; the
        // output can hold only one connection.
        output->Disconnect();
        in->Disconnect();
      }
      if (connected) return S_OK;
      RemoveFilter(filter.Get());
    }
    return VFW_E_CANNOT_CONNECT;
  }

  // --- State ---

  // Filters ordered so that each comes before every filter upstream of it: renderers first.
  std::vector<IBaseFilter*> DownstreamFirst() {
    std::vector<CComPtr<IBaseFilter>> all = Filters();
    std::vector<IBaseFilter*> ordered;
    std::set<IBaseFilter*> placed;
    // Each pass places the filters whose connected outputs all lead to filters already placed.
    // Source, splitter, decoder and renderer listed in that order take four passes and come out
    // reversed.
    while (ordered.size() < all.size()) {
      bool progress = false;
      for (const auto& filter : all) {
        if (placed.count(filter.Get()) != 0) continue;
        bool ready = true;
        for (const auto& out : PinsOf(filter.Get(), PINDIR_OUTPUT)) {
          CComPtr<IPin> peer;
          if (FAILED(out->ConnectedTo(peer.Receive())) || !peer) continue;
          const auto next = FilterOfPin(peer.Get());
          // A neighbour outside the graph is not waited for, because it would never be placed.
          if (next && placed.count(next.Get()) == 0 && InGraph(next.Get())) ready = false;
        }
        if (!ready) continue;
        ordered.push_back(filter.Get());
        placed.insert(filter.Get());
        progress = true;
      }
      // A pass that places nothing means the connections form a loop. The rest are then taken in
      // list order, so that this always ends.
      if (!progress) {
        for (const auto& filter : all)
          if (placed.insert(filter.Get()).second) ordered.push_back(filter.Get());
      }
    }
    // These pointers carry no references; the graph's list keeps the filters alive, so none may be
    // removed while a caller goes through them.
    return ordered;
  }

  // Filters at the end of a chain: a connected input and no output pins.
  std::vector<CComPtr<IBaseFilter>> RendererFilters() {
    std::vector<CComPtr<IBaseFilter>> renderers;
    for (const auto& filter : Filters()) {
      // Worked out afresh on every call from the present connections. A renderer that is not
      // connected does not count, so the end of playback never waits for it.
      if (!PinsOf(filter.Get(), PINDIR_OUTPUT).empty()) continue;
      const auto inputs = PinsOf(filter.Get(), PINDIR_INPUT);
      if (std::any_of(inputs.begin(), inputs.end(), [](const CComPtr<IPin>& p) { return IsConnected(p.Get()); }))
        renderers.push_back(filter);
    }
    return renderers;
  }

  // Collects the interface from the renderers that have it and passes over the others. T must be
  // the type that iid names, since the pointer is taken as a T without a check.
  template <typename T>
  std::vector<CComPtr<T>> Renderers(const IID& iid) {
    std::vector<CComPtr<T>> found;
    for (const auto& filter : RendererFilters()) {
      CComPtr<T> iface = filter.template As<T>(iid);
      if (iface) found.push_back(iface);
    }
    return found;
  }

  template <typename T>
  CComPtr<T> First(const IID& iid) {
    auto found = Renderers<T>(iid);
    return found.empty() ? CComPtr<T>() : found.front();
  }

  CComPtr<IVideoWindow> VideoWindow() { return First<IVideoWindow>(IID_IVideoWindow); }

  std::vector<CComPtr<IMediaSeeking>> RendererSeeking() { return Renderers<IMediaSeeking>(IID_IMediaSeeking); }

  bool RenderersReady(DWORD timeoutMs) {
    // One deadline serves all the renderers together: of 1000 ms, if the first takes 700, the
    // second has 300 left. Past the deadline the rest are still asked, with no wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs == INFINITE ? 0 : timeoutMs);
    for (const auto& filter : RendererFilters()) {
      DWORD left = 0;
      if (timeoutMs == INFINITE) {
        left = INFINITE;
      } else {
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        left = remaining > 0 ? static_cast<DWORD>(remaining) : 0;
      }
      FILTER_STATE state = State_Stopped;
      // Only this answer means not ready; other results count as ready, and so does a graph
      // without renderers.
      if (filter->GetState(left, &state) == VFW_S_STATE_INTERMEDIATE) return false;
    }
    return true;
  }

  void ResetCompletion() {
    // The renderers are counted before FEventLock is taken, so that no filter is called while
    // holding a lock that its own Notify would need.
    const int count = static_cast<int>(RendererFilters().size());
    std::lock_guard<std::mutex> lock(FEventLock);
    FRendererCount = count;
    FCompletedRenderers.clear();
    FCompletionCode = 0;
  }

  // The caller must hold FEventLock. All waiters are woken because GetEvent and WaitForCompletion
  // share the condition variable but wait for different things.
  void QueueLocked(const TEvent& event) {
    FEvents.push_back(event);
    FEventReady.notify_all();
    if (FNotifyWindow != nullptr) PostMessageW(FNotifyWindow, FNotifyMessage, 0, FNotifyData);
  }

  REFERENCE_TIME ClockNow() {
    if (FClock == nullptr) return 0;
    REFERENCE_TIME now = 0;
    FClock->GetTime(&now);
    return now;
  }

  // --- Positions ---

  HRESULT PassPositions(REFERENCE_TIME current, DWORD currentFlags, REFERENCE_TIME* stop, DWORD stopFlags) {
    HRESULT result = E_NOTIMPL;
    for (const auto& seeking : RendererSeeking()) {
      // Each renderer gets its own copies, since SetPositions may write through its pointers and
      // would change what the next one receives.
      LONGLONG at = current;
      LONGLONG end = stop != nullptr ? *stop : 0;
      const HRESULT hr = seeking->SetPositions(&at, currentFlags, stop != nullptr ? &end : nullptr, stopFlags);
      // One success makes the whole call succeed, whatever the others answer: E_FAIL followed by
      // S_OK gives S_OK. E_NOTIMPL remains only when nobody could take the position.
      if (SUCCEEDED(hr) || result == E_NOTIMPL) result = hr;
    }
    return result;
  }

  // The longest length among the renderers, so that sound running on after the picture is
  // included, or -1 when none can tell.
  REFERENCE_TIME Duration() {
    REFERENCE_TIME longest = -1;
    for (const auto& seeking : RendererSeeking()) {
      LONGLONG d = 0;
      if (SUCCEEDED(seeking->GetDuration(&d))) longest = std::max<REFERENCE_TIME>(longest, d);
    }
    return longest;
  }

  REFERENCE_TIME StopOrDuration() {
    if (FStop >= 0) return FStop;
    return std::max<REFERENCE_TIME>(Duration(), 0);
  }

  REFERENCE_TIME CurrentPosition() {
    // Fetched before FEventLock is taken, as it may have to ask the renderers.
    const REFERENCE_TIME end = StopOrDuration();
    if (FState == State_Stopped) return std::clamp<REFERENCE_TIME>(FStopPosition, 0, std::max<REFERENCE_TIME>(end, 0));
    {
      std::lock_guard<std::mutex> lock(FEventLock);
      // After a full completion the clock runs on, so the end is answered instead of a computed
      // position. Abort codes do not count here.
      if (FCompletionCode == EC_COMPLETE) return end;
    }
    const REFERENCE_TIME streamTime = FState == State_Running ? std::max<REFERENCE_TIME>(ClockNow() - FStartTime, 0)
                                                              : FPausedStreamTime;
    // After a seek to 60 s at rate 2, 5 s on the clock give 60 + 5 × 2 = 70 s.
    const auto position = FSegmentStart + static_cast<REFERENCE_TIME>(static_cast<double>(streamTime) * FRate);
    return std::clamp<REFERENCE_TIME>(position, 0, std::max<REFERENCE_TIME>(end, 0));
  }

  // From the video renderer's average time per frame: 0.04 s gives 400000 units. 0 means there is
  // no frame time, and IsFormatSupported then refuses frames.
  REFERENCE_TIME FrameDuration() {
    auto video = First<IBasicVideo>(IID_IBasicVideo);
    REFTIME seconds = 0;
    if (!video || FAILED(video->get_AvgTimePerFrame(&seconds)) || seconds <= 0) return 0;
    return static_cast<REFERENCE_TIME>(std::llround(seconds * UNITS));
  }

  // The margin is a hundredth of a frame. At 333667 units a frame, a time of 333666 would divide
  // to frame 0; with 3336 added it counts as frame 1.
  LONGLONG FramesOf(REFERENCE_TIME time) {
    const REFERENCE_TIME frame = FrameDuration();
    // A time inside a frame counts as that frame; the small margin absorbs rounding of the duration.
    return frame > 0 ? (time + frame / 100) / frame : 0;
  }

  LONGLONG ToFormat(REFERENCE_TIME time) { return IsEqualGUID(FTimeFormat, TIME_FORMAT_FRAME) ? FramesOf(time) : time; }

  // A frame number becomes the start of that frame, so converting a time to frames and back moves
  // it to the start of its frame.
  REFERENCE_TIME FromFormat(LONGLONG value) {
    return IsEqualGUID(FTimeFormat, TIME_FORMAT_FRAME) ? value * FrameDuration() : value;
  }

  // A graph that cannot seek is not an error here: the answer is S_OK with OAFALSE.
  HRESULT CanSeek(DWORD capability, LONG* canSeek) {
    if (canSeek == nullptr) return E_POINTER;
    DWORD caps = 0;
    const HRESULT hr = GetCapabilities(&caps);
    *canSeek = SUCCEEDED(hr) && (caps & capability) != 0 ? OATRUE : OAFALSE;
    return S_OK;
  }

  CCritSec FLock;
  std::vector<TEntry> FFilters;
  FILTER_STATE FState = State_Stopped;
  IReferenceClock* FClock = nullptr;  // with a reference
  // The clock time at which the stream time was 0, valid while running.
  REFERENCE_TIME FStartTime = 0;
  // The stream time kept while paused, from which Run works out the next start time.
  REFERENCE_TIME FPausedStreamTime = 0;
  // The media time that belongs to stream time 0, set by each seek and when playback resumes after
  // a stop.
  REFERENCE_TIME FSegmentStart = 0;
  REFERENCE_TIME FStopPosition = 0;
  // Media time of the stop position; -1 means none was set, and the duration stands in for it.
  REFERENCE_TIME FStop = -1;
  bool FResumeFromStop = false;
  double FRate = 1.0;
  GUID FTimeFormat = TIME_FORMAT_MEDIA_TIME;

  // Guards the fields from here to the end. Filters may take it on their own threads through
  // Notify.
  std::mutex FEventLock;
  std::condition_variable FEventReady;
  std::deque<TEvent> FEvents;
  HWND FNotifyWindow = nullptr;
  UINT FNotifyMessage = 0;
  LONG_PTR FNotifyData = 0;
  LONG FNotifyFlags = 0;
  bool FDefaultCompletion = true;
  std::set<LONG_PTR> FCompletedRenderers;
  int FRendererCount = 0;
  // 0 until playback ends, then EC_COMPLETE or the abort code that came first; ResetCompletion
  // sets it back.
  LONG FCompletionCode = 0;
};

}  // namespace

HRESULT CreateFilterGraph(const IID& iid, void** object) {
  // Damaged media shows in what plays; FFmpeg's reports about it are not for the reader's terminal.
  static const bool quiet = [] {
    // The log level is one setting for the whole process, so it is made only once, when the first
    // graph is created.
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)quiet;
  auto* graph = new CFilterGraph();
  // Holds the graph during the query. If the interface is refused, the release below drops the
  // last reference and the graph is destroyed; otherwise the caller's reference remains.
  graph->NonDelegatingAddRef();
  const HRESULT hr = graph->NonDelegatingQueryInterface(iid, object);
  graph->NonDelegatingRelease();
  return hr;
}
