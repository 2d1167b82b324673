// The library's exports, by name: the viewer's way in (QarvCreateDecoder) and the component-object
// server's four. Everything else in the library is hidden (quarnel.map).
#include "decoder/AsfReaderFilter.h"

#include "platform/dshow/FilterRegistry.h"

#define QUARNEL_EXPORT extern "C" __attribute__((visibility("default")))

// A new filter with one reference, owned by the caller; null only when it cannot be allocated.
QUARNEL_EXPORT IBaseFilter* QarvCreateDecoder() {
  HRESULT hr = S_OK;
  CUnknown* created = CAsfReaderFilter::CreateInstance(nullptr, &hr);
  if (created == nullptr) return nullptr;
  IBaseFilter* filter = static_cast<CAsfReaderFilter*>(created);
  filter->AddRef();
  return filter;
}

QUARNEL_EXPORT HRESULT DllCanUnloadNow() { return CanUnloadModuleNow(); }

QUARNEL_EXPORT HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  return GetClassObjectFromTemplates(kAsfReaderTemplates, kAsfReaderTemplateCount, clsid, iid, object);
}

QUARNEL_EXPORT HRESULT DllRegisterServer() {
  return AMovieDllRegisterServer2(kAsfReaderTemplates, kAsfReaderTemplateCount, TRUE);
}

QUARNEL_EXPORT HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(kAsfReaderTemplates, kAsfReaderTemplateCount, FALSE);
}
