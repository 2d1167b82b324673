/*
 * Routes pin calls on a one-in, one-out filter to overridable filter methods, and wraps them in
 * the base pin behaviour and the locking. A sample enters at the input pin, passes the base checks
 * under the receive lock and reaches the subclass, which delivers its results through the output
 * pin. Stream control takes the same way down. The input has to be connected first, since output
 * types are judged against its type. Where both locks are held, m_csFilter is taken before
 * m_csReceive; the reverse order could deadlock.
 */
#include "platform/dshow/Transform.h"

// --- Input pin -----------------------------------------------------------------------------------------

CTransformInputPin::CTransformInputPin(CTransformFilter* filter, HRESULT* hr, const char16_t* name)
    : CBaseInputPin(u"transform input pin", filter, filter->FilterLock(), hr, name), FTransform(filter) {}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* mt) {
  const HRESULT hr = FTransform->CheckInputType(mt);
  // A refusal may be S_FALSE, which FAILED would let through, so anything but S_OK ends the check.
  if (hr != S_OK) return hr;
  // A connected output must still take what comes out of the new input type.
  CTransformOutputPin* output = FTransform->OutputPin();
  if (output->IsConnected()) return FTransform->CheckTransform(mt, &output->CurrentMediaType());
  return S_OK;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* mt) {
  HRESULT hr = CBasePin::SetMediaType(mt);
  if (FAILED(hr)) return hr;
  return FTransform->SetMediaType(PINDIR_INPUT, mt);
}

HRESULT CTransformInputPin::CheckConnect(IPin* pin) {
  // The filter can veto before the base pin does its own checks; the same order holds in
  // CompleteConnect and on the output pin.
  const HRESULT hr = FTransform->CheckConnect(PINDIR_INPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CheckConnect(pin);
}

HRESULT CTransformInputPin::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = FTransform->CompleteConnect(PINDIR_INPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseInputPin::CompleteConnect(receivePin);
}

HRESULT CTransformInputPin::BreakConnect() {
  // The filter's result is dropped, so the base pin breaks the connection whatever the filter
  // says.
  FTransform->BreakConnect(PINDIR_INPUT);
  return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::Receive(IMediaSample* sample) {
  // Held for the whole transform, delivery included, so stopping, starting and the end of a flush
  // cannot change the decoder state in the middle of a sample.
  CAutoLock lock(&FTransform->m_csReceive);
  HRESULT hr = CBaseInputPin::Receive(sample);
  // S_FALSE from the base also ends here and goes back upstream without the sample reaching the
  // transform.
  if (hr != S_OK) return hr;
  hr = FTransform->Receive(sample);
  // Only failures mark the pin. S_FALSE from the transform is passed back without setting the
  // flag.
  if (FAILED(hr)) m_bRunTimeError = true;
  return hr;
}

HRESULT CTransformInputPin::EndOfStream() {
  CAutoLock lock(&FTransform->m_csReceive);
  const HRESULT hr = CheckStreaming();
  // When the pin is not taking data (S_FALSE), the end of the stream is swallowed and reported as
  // success.
  if (hr != S_OK) return hr == S_FALSE ? S_OK : hr;
  return FTransform->EndOfStream();
}

HRESULT CTransformInputPin::BeginFlush() {
  // Only the filter lock is taken. A Receive blocked downstream holds m_csReceive, and the flush
  // passed on below is what frees it; waiting for that lock here would deadlock.
  CAutoLock lock(&FTransform->m_csFilter);
  if (!IsConnected() || !FTransform->OutputPin()->IsConnected()) return VFW_E_NOT_CONNECTED;
  const HRESULT hr = CBaseInputPin::BeginFlush();
  if (FAILED(hr)) return hr;
  return FTransform->BeginFlush();
}

HRESULT CTransformInputPin::EndFlush() {
  CAutoLock lock(&FTransform->m_csFilter);
  if (!IsConnected() || !FTransform->OutputPin()->IsConnected()) return VFW_E_NOT_CONNECTED;
  // The streaming thread has left Receive once downstream let go of it; this waits for that.
  CAutoLock receive(&FTransform->m_csReceive);
  // The reverse of BeginFlush: downstream ends its flush first, and this pin follows last.
  const HRESULT hr = FTransform->EndFlush();
  if (FAILED(hr)) return hr;
  return CBaseInputPin::EndFlush();
}

HRESULT CTransformInputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  CBasePin::NewSegment(start, stop, rate);
  return FTransform->NewSegment(start, stop, rate);
}

// --- Output pin ----------------------------------------------------------------------------------------

CTransformOutputPin::CTransformOutputPin(CTransformFilter* filter, HRESULT* hr, const char16_t* name)
    : CBaseOutputPin(u"transform output pin", filter, filter->FilterLock(), hr, name), FTransform(filter) {}

CTransformOutputPin::~CTransformOutputPin() {
  // Matches the NonDelegatingAddRef made at creation. A plain Release would go to the owner
  // instead of to the object itself.
  if (FPosition != nullptr) FPosition->NonDelegatingRelease();
}

HRESULT CTransformOutputPin::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IMediaSeeking)) {
    // Seeking calls enter at the output pin and are handed upstream through the input pin. The
    // helper is made once and kept, so later queries get the same object.
    if (FPosition == nullptr) {
      HRESULT hr = S_OK;
      FPosition = new CPosPassThru(u"transform seeking", GetOwner(), &hr, FTransform->InputPin());
      FPosition->NonDelegatingAddRef();
    }
    return FPosition->NonDelegatingQueryInterface(iid, object);
  }
  return CBaseOutputPin::NonDelegatingQueryInterface(iid, object);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* mt) {
  CTransformInputPin* input = FTransform->InputPin();
  // Without an input type there is nothing to compare an output type with, so the output is
  // refused until the input is connected.
  if (!input->IsConnected()) return E_INVALIDARG;
  return FTransform->CheckTransform(&input->CurrentMediaType(), mt);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* mt) {
  HRESULT hr = CBasePin::SetMediaType(mt);
  if (FAILED(hr)) return hr;
  return FTransform->SetMediaType(PINDIR_OUTPUT, mt);
}

HRESULT CTransformOutputPin::CheckConnect(IPin* pin) {
  if (!FTransform->InputPin()->IsConnected()) return E_UNEXPECTED;
  const HRESULT hr = FTransform->CheckConnect(PINDIR_OUTPUT, pin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CheckConnect(pin);
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* receivePin) {
  const HRESULT hr = FTransform->CompleteConnect(PINDIR_OUTPUT, receivePin);
  if (FAILED(hr)) return hr;
  return CBaseOutputPin::CompleteConnect(receivePin);
}

HRESULT CTransformOutputPin::BreakConnect() {
  FTransform->BreakConnect(PINDIR_OUTPUT);
  return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::GetMediaType(int position, CMediaType* mt) {
  if (!FTransform->InputPin()->IsConnected()) return E_UNEXPECTED;
  return FTransform->GetMediaType(position, mt);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  return FTransform->DecideBufferSize(allocator, request);
}

// --- Filter --------------------------------------------------------------------------------------------

CTransformFilter::CTransformFilter(const char16_t* name, IUnknown* outer, const CLSID& clsid)
    : CBaseFilter(name, outer, &m_csFilter, clsid) {
  HRESULT hr = S_OK;
  // A subclass's overrides are not in force until this constructor has returned, so nothing called
  // while the pins are built may ask for a transform decision.
  FInput = std::make_unique<CTransformInputPin>(this, &hr, u"Input");
  FOutput = std::make_unique<CTransformOutputPin>(this, &hr, u"Output");
}

CTransformFilter::~CTransformFilter() {
  // The output pin's connection goes first: its seeking pass-through reads the input pin.
  FOutput.reset();
  FInput.reset();
}

CBasePin* CTransformFilter::GetPin(int index) {
  if (index == 0) return FInput.get();
  if (index == 1) return FOutput.get();
  return nullptr;
}

CTransformInputPin* CTransformFilter::InputPin() { return FInput.get(); }
CTransformOutputPin* CTransformFilter::OutputPin() { return FOutput.get(); }

HRESULT CTransformFilter::Stop() {
  CAutoLock lock(&m_csFilter);
  if (m_State == State_Stopped) return S_OK;
  // With a pin unconnected, Pause has skipped StartStreaming, so no StopStreaming is owed and only
  // the state and the flag are reset.
  if (!FInput->IsConnected() || !FOutput->IsConnected()) {
    m_State = State_Stopped;
    m_bEOSDelivered = false;
    return S_OK;
  }
  // Comes before the receive lock is taken: a streaming thread still inside Receive holds that
  // lock.
  FInput->Inactive();
  // Waits for a sample in progress: downstream was stopped first and let go of it.
  CAutoLock receive(&m_csReceive);
  FOutput->Inactive();
  // Runs with both locks held, so a subclass can free what its Receive uses.
  const HRESULT hr = StopStreaming();
  if (SUCCEEDED(hr)) {
    m_State = State_Stopped;
    m_bEOSDelivered = false;
  }
  return hr;
}

HRESULT CTransformFilter::Pause() {
  CAutoLock lock(&m_csFilter);
  // Only a pause from the stopped state starts streaming; one from running goes straight to the
  // base class and keeps the decoder's state.
  if (m_State == State_Paused) return S_OK;
  if (!FInput->IsConnected()) {
    // Nothing will come: the end of the stream is reported downstream at once.
    if (FOutput->IsConnected() && !m_bEOSDelivered) {
      // The flag keeps a second pause from sending another end of stream; Stop clears it for the
      // next run.
      FOutput->DeliverEndOfStream();
      m_bEOSDelivered = true;
    }
    m_State = State_Paused;
    return S_OK;
  }
  if (!FOutput->IsConnected()) {
    m_State = State_Paused;
    return S_OK;
  }
  if (m_State == State_Stopped) {
    CAutoLock receive(&m_csReceive);
    // Must succeed before the base class changes the state. On failure the filter stays stopped,
    // and no sample meets a half-prepared transform.
    const HRESULT hr = StartStreaming();
    if (FAILED(hr)) return hr;
  }
  return CBaseFilter::Pause();
}

// These defaults agree to everything, so a subclass overrides just the steps it cares about.
HRESULT CTransformFilter::StartStreaming() { return S_OK; }
HRESULT CTransformFilter::StopStreaming() { return S_OK; }
HRESULT CTransformFilter::SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }
HRESULT CTransformFilter::CheckConnect(PIN_DIRECTION, IPin*) { return S_OK; }
HRESULT CTransformFilter::BreakConnect(PIN_DIRECTION) { return S_OK; }
HRESULT CTransformFilter::CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }

HRESULT CTransformFilter::EndOfStream() {
  if (!FOutput->IsConnected()) return S_OK;
  // Set before delivery, so it stays set even when downstream returns an error.
  m_bEOSDelivered = true;
  return FOutput->DeliverEndOfStream();
}

HRESULT CTransformFilter::BeginFlush() { return FOutput->DeliverBeginFlush(); }
HRESULT CTransformFilter::EndFlush() { return FOutput->DeliverEndFlush(); }

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  if (!FOutput->IsConnected()) return S_OK;
  return FOutput->DeliverNewSegment(start, stop, rate);
}
