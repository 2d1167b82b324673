// The filter classes that intelligent connect and CoCreateInstance know: the built-ins over FFmpeg and
// those registered at run time.
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/Clock.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/Filters.h"

#include <algorithm>
#include <mutex>

// Defined in Graph.cpp.
HRESULT CreateFilterGraph(const IID& iid, void** object);

namespace {

std::vector<TFilterClass> BuiltInClasses() {
  const GUID any = GUID_NULL;
  return {
      {CLSID_VideoRenderer, u"Video Renderer", MERIT_PREFERRED,
       {{MEDIATYPE_Video, MEDIASUBTYPE_I420}, {MEDIATYPE_Video, MEDIASUBTYPE_YV12}, {MEDIATYPE_Video, MEDIASUBTYPE_NV12},
        {MEDIATYPE_Video, MEDIASUBTYPE_YUY2}, {MEDIATYPE_Video, MEDIASUBTYPE_RGB32}},
       &CreateVideoRenderer},
      {CLSID_AudioRenderer, u"Audio Renderer", MERIT_PREFERRED,
       {{MEDIATYPE_Audio, MEDIASUBTYPE_PCM}, {MEDIATYPE_Audio, MEDIASUBTYPE_IEEE_FLOAT}}, &CreateAudioRenderer},
      {CLSID_AviSplitter, u"AVI Splitter", MERIT_NORMAL, {{MEDIATYPE_Stream, MEDIASUBTYPE_Avi}}, &CreateAviSplitter},
      {CLSID_WaveSplitter, u"Wave Parser", MERIT_NORMAL, {{MEDIATYPE_Stream, MEDIASUBTYPE_WAVE}}, &CreateWaveSplitter},
      {CLSID_MpegAudioSplitter, u"MPEG Audio Splitter", MERIT_NORMAL, {{MEDIATYPE_Stream, MEDIASUBTYPE_MPEG1Audio}},
       &CreateMpegAudioSplitter},
      {CLSID_FlvSplitter, u"FLV Splitter", MERIT_NORMAL, {{MEDIATYPE_Stream, MEDIASUBTYPE_Flv}}, &CreateFlvSplitter},
      // Takes program streams and elementary MPEG video, and a stream of no named subtype after a probe.
      {CLSID_MPEG2Splitter, u"MPEG-2 Splitter", MERIT_NORMAL - 1, {{MEDIATYPE_Stream, any}}, &CreateMpeg2Splitter},
      {CLSID_VideoDecoder, u"Video Decoder", MERIT_NORMAL - 2, {{MEDIATYPE_Video, any}}, &CreateVideoDecoder},
      {CLSID_AudioDecoder, u"Audio Decoder", MERIT_NORMAL - 2, {{MEDIATYPE_Audio, any}}, &CreateAudioDecoder},
  };
}

std::mutex RegistryLock;
std::vector<TFilterClass>& Registered() {
  static std::vector<TFilterClass> classes;
  return classes;
}

}  // namespace

std::vector<TFilterClass> FilterClasses() {
  std::vector<TFilterClass> classes = BuiltInClasses();
  std::lock_guard<std::mutex> lock(RegistryLock);
  for (const TFilterClass& extra : Registered()) {
    classes.erase(std::remove_if(classes.begin(), classes.end(),
                                 [&](const TFilterClass& c) { return IsEqualGUID(c.clsid, extra.clsid); }),
                  classes.end());
    classes.push_back(extra);
  }
  std::stable_sort(classes.begin(), classes.end(), [](const TFilterClass& a, const TFilterClass& b) { return a.merit > b.merit; });
  return classes;
}

void RegisterFilterClass(TFilterClass filterClass) {
  std::lock_guard<std::mutex> lock(RegistryLock);
  auto& classes = Registered();
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [&](const TFilterClass& c) { return IsEqualGUID(c.clsid, filterClass.clsid); }),
                classes.end());
  classes.push_back(std::move(filterClass));
}

void UnregisterFilterClass(const CLSID& clsid) {
  std::lock_guard<std::mutex> lock(RegistryLock);
  auto& classes = Registered();
  classes.erase(std::remove_if(classes.begin(), classes.end(), [&](const TFilterClass& c) { return IsEqualGUID(c.clsid, clsid); }),
                classes.end());
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (IsEqualGUID(clsid, CLSID_FilterGraph)) return CreateFilterGraph(iid, object);
  if (IsEqualGUID(clsid, CLSID_SystemClock)) {
    auto* clock = new CSystemClock();
    clock->NonDelegatingAddRef();
    const HRESULT hr = clock->NonDelegatingQueryInterface(iid, object);
    clock->NonDelegatingRelease();
    return hr;
  }
  for (const TFilterClass& filterClass : FilterClasses()) {
    if (!IsEqualGUID(filterClass.clsid, clsid) || !filterClass.create) continue;
    IBaseFilter* filter = nullptr;
    const HRESULT made = filterClass.create(&filter);
    if (FAILED(made) || filter == nullptr) return FAILED(made) ? made : E_FAIL;
    const HRESULT hr = filter->QueryInterface(iid, object);
    filter->Release();
    return hr;
  }
  return REGDB_E_CLASSNOTREG;
}
