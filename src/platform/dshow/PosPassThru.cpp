/*
 * Answers seeking calls made on a renderer by handing them to the output pin its input pin is
 * connected to. Each IMediaSeeking method looks up that peer's own interface, makes the same call
 * on it and returns its result. No position, rate or format is stored here, so the answers are
 * those of the upstream filter.
 */
#include "platform/dshow/BaseClasses.h"

// The result parameter is not written to, so a caller must set its variable beforehand.
CPosPassThru::CPosPassThru(const char16_t* name, IUnknown* outer, HRESULT*, IPin* inputPin)
    : CUnknown(name, outer), FInputPin(inputPin) {}

HRESULT CPosPassThru::NonDelegatingQueryInterface(const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualGUID(iid, IID_IMediaSeeking)) return GetInterfaceOf(static_cast<IMediaSeeking*>(this), object);
  return CUnknown::NonDelegatingQueryInterface(iid, object);
}

// Looks the peer up on each call, so a new connection counts at once. On success the caller must
// release the interface, which holds its own reference and so outlasts the release of the pin. A
// peer without the interface gives E_NOTIMPL.
HRESULT CPosPassThru::GetPeerSeeking(IMediaSeeking** seeking) {
  *seeking = nullptr;
  IPin* peer = nullptr;
  if (FAILED(FInputPin->ConnectedTo(&peer)) || peer == nullptr) return VFW_E_NOT_CONNECTED;
  const HRESULT hr = peer->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking));
  peer->Release();
  return FAILED(hr) ? E_NOTIMPL : S_OK;
}

// Forms a whole method body, as it declares locals and returns. When the lookup fails, the
// method's output arguments stay untouched.
#define PASS_THROUGH(call)                      \
  IMediaSeeking* seeking = nullptr;             \
  HRESULT hr = GetPeerSeeking(&seeking);        \
  if (FAILED(hr)) return hr;                    \
  hr = seeking->call;                           \
  seeking->Release();                           \
  return hr

HRESULT CPosPassThru::GetCapabilities(DWORD* capabilities) { PASS_THROUGH(GetCapabilities(capabilities)); }
HRESULT CPosPassThru::CheckCapabilities(DWORD* capabilities) { PASS_THROUGH(CheckCapabilities(capabilities)); }
HRESULT CPosPassThru::IsFormatSupported(const GUID* format) { PASS_THROUGH(IsFormatSupported(format)); }
HRESULT CPosPassThru::QueryPreferredFormat(GUID* format) { PASS_THROUGH(QueryPreferredFormat(format)); }
HRESULT CPosPassThru::GetTimeFormat(GUID* format) { PASS_THROUGH(GetTimeFormat(format)); }
HRESULT CPosPassThru::IsUsingTimeFormat(const GUID* format) { PASS_THROUGH(IsUsingTimeFormat(format)); }
// The format is set on the peer, so it also governs later positions asked for by others that use
// the same pin.
HRESULT CPosPassThru::SetTimeFormat(const GUID* format) { PASS_THROUGH(SetTimeFormat(format)); }
HRESULT CPosPassThru::GetDuration(LONGLONG* duration) { PASS_THROUGH(GetDuration(duration)); }
HRESULT CPosPassThru::GetStopPosition(LONGLONG* stop) { PASS_THROUGH(GetStopPosition(stop)); }
HRESULT CPosPassThru::GetCurrentPosition(LONGLONG* current) { PASS_THROUGH(GetCurrentPosition(current)); }
HRESULT CPosPassThru::ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                        const GUID* sourceFormat) {
  PASS_THROUGH(ConvertTimeFormat(target, targetFormat, source, sourceFormat));
}
HRESULT CPosPassThru::SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) {
  PASS_THROUGH(SetPositions(current, currentFlags, stop, stopFlags));
}
HRESULT CPosPassThru::GetPositions(LONGLONG* current, LONGLONG* stop) { PASS_THROUGH(GetPositions(current, stop)); }
HRESULT CPosPassThru::GetAvailable(LONGLONG* earliest, LONGLONG* latest) {
  PASS_THROUGH(GetAvailable(earliest, latest));
}
HRESULT CPosPassThru::SetRate(double rate) { PASS_THROUGH(SetRate(rate)); }
HRESULT CPosPassThru::GetRate(double* rate) { PASS_THROUGH(GetRate(rate)); }
HRESULT CPosPassThru::GetPreroll(LONGLONG* preroll) { PASS_THROUGH(GetPreroll(preroll)); }

#undef PASS_THROUGH
