/*
 * Keeps each sample from the input pin until the filter's state and the clock allow it, then
 * passes it to the subclass through Render; the end of the stream waits in the same way for
 * EndReached. DoReceive and DoEndOfStream block the pin's caller, while Stop, Pause, Run and the
 * flush methods change atomic flags from the controlling side. Two events join both sides: FWake
 * ends sleeps, FReady tells GetState that a pause is complete. A flag must be written before FWake
 * is set, because a woken wait tests the flags at once and may sleep again.
 */
#include "platform/dshow/Renderer.h"

// --- Input pin -----------------------------------------------------------------------------------------

CAvRendererInput::CAvRendererInput(CAvRenderer* renderer, CCritSec* lock, const char16_t* name)
    : CBaseInputPin(u"renderer input", renderer, lock, nullptr, name), FRenderer(renderer) {}

HRESULT CAvRendererInput::CheckMediaType(const CMediaType* mt) { return FRenderer->CheckMediaType(mt); }

HRESULT CAvRendererInput::SetMediaType(const CMediaType* mt) { return CBasePin::SetMediaType(mt); }

HRESULT CAvRendererInput::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = CBaseInputPin::CompleteConnect(receivePin);
  if (FAILED(hr)) return hr;
  return FRenderer->OnConnect(CurrentMediaType());
}

HRESULT CAvRendererInput::BreakConnect() {
  FRenderer->OnDisconnect();
  return CBaseInputPin::BreakConnect();
}

HRESULT CAvRendererInput::Receive(IMediaSample* sample) {
  const HRESULT hr = CBaseInputPin::Receive(sample);
  // S_FALSE counts as success for FAILED, so the test is against S_OK: a sample the base pin turns
  // away must not reach the renderer.
  if (hr != S_OK) return hr;
  return FRenderer->DoReceive(sample);
}

HRESULT CAvRendererInput::EndOfStream() {
  if (!IsConnected()) return VFW_E_NOT_CONNECTED;
  if (IsFlushing()) return S_OK;
  return FRenderer->DoEndOfStream();
}

HRESULT CAvRendererInput::BeginFlush() {
  // The base pin is marked first, so that no further sample gets in once the renderer's wait is
  // broken. EndFlush goes the other way round and clears FFlushing before the pin takes samples
  // again.
  CBaseInputPin::BeginFlush();
  FRenderer->DoBeginFlush();
  return S_OK;
}

HRESULT CAvRendererInput::EndFlush() {
  FRenderer->DoEndFlush();
  return CBaseInputPin::EndFlush();
}

HRESULT CAvRendererInput::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  FRenderer->OnNewSegment(start, stop, rate);
  return S_OK;
}

// --- Renderer ------------------------------------------------------------------------------------------

CAvRenderer::CAvRenderer(const char16_t* name, const CLSID& clsid, const char16_t* pinName)
    : CBaseFilter(name, nullptr, &FLock, clsid), FInput(this, &FLock, pinName) {}

CAvRenderer::~CAvRenderer() {
  if (FSeeking != nullptr) FSeeking->NonDelegatingRelease();
}

HRESULT CAvRenderer::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IMediaSeeking)) {
    CAutoLock lock(&FLock);
    if (FSeeking == nullptr) {
      HRESULT hr = S_OK;
      FSeeking = new CPosPassThru(u"renderer seeking", GetOwner(), &hr, &FInput);
      // This reference belongs to the filter and is given back in the destructor.
      FSeeking->NonDelegatingAddRef();
    }
    return FSeeking->NonDelegatingQueryInterface(iid, object);
  }
  return CBaseFilter::NonDelegatingQueryInterface(iid, object);
}

HRESULT CAvRenderer::Stop() {
  CAutoLock lock(&FLock);
  const FILTER_STATE from = m_State;
  // Written before the wake, so that a DoReceive or DoEndOfStream asleep on FWake finds
  // Streaming() false and lets its thread go.
  FStreamState = State_Stopped;
  FWake.Set();
  const HRESULT hr = CBaseFilter::Stop();
  FHaveSample = false;
  FEndOfStream = false;
  FReady.Reset();
  if (from != State_Stopped) OnStateChange(from, State_Stopped);
  return hr;
}

HRESULT CAvRenderer::Pause() {
  CAutoLock lock(&FLock);
  const FILTER_STATE from = m_State;
  if (from == State_Stopped) {
    FHaveSample = false;
    FEndOfStream = false;
    FReady.Reset();
    // Nothing comes to an unconnected renderer; its pause is complete at once.
    if (!FInput.IsConnected()) FReady.Set();
  }
  const HRESULT hr = CBaseFilter::Pause();
  if (FAILED(hr)) return hr;
  FStreamState = State_Paused;
  FWake.Set();
  if (from != State_Paused) OnStateChange(from, State_Paused);
  return S_OK;
}

HRESULT CAvRenderer::Run(REFERENCE_TIME start) {
  CAutoLock lock(&FLock);
  const FILTER_STATE from = m_State;
  const HRESULT hr = CBaseFilter::Run(start);
  if (FAILED(hr)) return hr;
  // A pause and a new run may both pass between two looks of a sleeper, and the state then reads
  // running again. The changed number tells it that its advise was made for an older m_tStart.
  ++FRunGeneration;
  FStreamState = State_Running;
  FWake.Set();
  // A run from stopped is reported as paused to running, so a subclass gets no direct step from
  // stopped to running.
  if (from != State_Running) OnStateChange(from == State_Stopped ? State_Paused : from, State_Running);
  return S_OK;
}

HRESULT CAvRenderer::GetState(DWORD timeoutMs, FILTER_STATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = m_State;
  if (m_State != State_Paused) return S_OK;
  if (FReady.Wait(timeoutMs)) return S_OK;
  return VFW_S_STATE_INTERMEDIATE;
}

REFERENCE_TIME CAvRenderer::CurrentStreamTime() {
  if (m_pClock == nullptr || FStreamState != State_Running) return 0;
  REFERENCE_TIME now = 0;
  m_pClock->GetTime(&now);
  return now - m_tStart;
}

bool CAvRenderer::SleepUntil(REFERENCE_TIME streamTime) {
  IReferenceClock* clock = m_pClock;
  if (clock == nullptr || FStreamState != State_Running) {
    SleepForChange();
    return false;
  }
  const int generation = FRunGeneration;
  // The clock's advise and every state change set the same event.
  DWORD_PTR cookie = 0;
  clock->AdviseTime(m_tStart, streamTime, &FWake, &cookie);
  for (;;) {
    // The wait may also end by an older signal or after a second, so state, run number and stream
    // time are tested on each round.
    FWake.Wait(1000);
    if (!Streaming() || FStreamState != State_Running || generation != FRunGeneration) {
      clock->Unadvise(cookie);
      return false;
    }
    if (CurrentStreamTime() >= streamTime) {
      clock->Unadvise(cookie);
      return true;
    }
  }
}

// Also returns after 50 ms with nothing changed, so callers test their condition in a loop.
void CAvRenderer::SleepForChange() { FWake.Wait(50); }

HRESULT CAvRenderer::DoReceive(IMediaSample* sample) {
  for (;;) {
    if (!Streaming()) return FFlushing ? S_FALSE : VFW_E_WRONG_STATE;
    if (FStreamState == State_Paused) {
      if (!FHaveSample) {
        FHaveSample = true;
        const HRESULT hr = Render(sample, false);
        FReady.Set();
        // Cued: it stays the paused picture until the graph runs or flushes.
        const int generation = FRunGeneration;
        while (Streaming() && FStreamState == State_Paused && generation == FRunGeneration) SleepForChange();
        return FAILED(hr) ? hr : S_OK;
      }
      SleepForChange();
      continue;
    }
    FHaveSample = true;
    FReady.Set();
    const REFERENCE_TIME due = DueTime(sample);
    if (due >= 0 && CurrentStreamTime() < due) {
      // With a due time of 5 s and a pause at 4 s this gives false, and the sample waits in the
      // paused branch; after the next Run its due time is asked for again.
      if (!SleepUntil(due)) continue;
    }
    const HRESULT hr = Render(sample, true);
    return FAILED(hr) ? hr : S_OK;
  }
}

HRESULT CAvRenderer::DoEndOfStream() {
  FEndOfStream = true;
  FReady.Set();
  for (;;) {
    if (!Streaming()) return S_OK;
    if (FStreamState != State_Running) {
      SleepForChange();
      continue;
    }
    REFERENCE_TIME lookAgainAt = 0;
    if (EndReached(&lookAgainAt)) {
      NotifyEvent(EC_COMPLETE, S_OK, 0);
      return S_OK;
    }
    SleepUntil(lookAgainAt);
  }
}

void CAvRenderer::DoBeginFlush() {
  FFlushing = true;
  FHaveSample = false;
  FEndOfStream = false;
  FReady.Reset();
  FWake.Set();
  OnBeginFlush();
}

void CAvRenderer::DoEndFlush() {
  FFlushing = false;
  FWake.Set();
}
