// The filter classes that intelligent connect and CoCreateInstance know: the built-ins over FFmpeg, those
// registered at run time, and after them the outside filters of the user's registry, each made by the
// library its entry names.
#include "platform/dshow/BaseClasses.h"
#include "platform/dshow/Clock.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/FilterRegistry.h"
#include "platform/dshow/Filters.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>

// Defined in Graph.cpp.
HRESULT CreateFilterGraph(const IID& iid, void** object);

namespace {

// Builds the table afresh at each call, so the caller may change its copy. The merits set the
// order of trial: the splitters for a named stream type stand one above the MPEG-2 splitter with
// its open subtype, and the decoders come one below that.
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

// Guards the list in Registered; hold it for as long as the reference is in use.
std::mutex RegistryLock;
std::vector<TFilterClass>& Registered() {
  // Made on first use, so that a class registered while the program's static objects are still
  // being set up finds the list ready.
  static std::vector<TFilterClass> classes;
  return classes;
}

using TDllGetClassObject = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);

// Loads the outside library by its absolute path, once per process; it stays loaded, since filters it
// made may live anywhere in the program.
TDllGetClassObject OutsideLibraryEntry(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, void*> loaded;
  std::lock_guard<std::mutex> guard(lock);
  // A reference to the map's own slot, so the handle stored below is kept. A failed load leaves
  // null there, and the next call tries again.
  void*& handle = loaded[path];
  // Only absolute paths are loaded, since dlopen would look for a bare name along the library
  // search path. RTLD_NOW makes unresolved symbols fail here rather than in a later call, and
  // RTLD_LOCAL keeps the library's symbols from serving others.
  if (handle == nullptr && !path.empty() && path[0] == '/') handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  // Null when the library has no such function, which the caller reports as a class that is not
  // registered.
  return reinterpret_cast<TDllGetClassObject>(dlsym(handle, "DllGetClassObject"));
}

// Goes the COM way: the library's entry function gives a class factory, and the factory makes the
// filter. The library is loaded at this point, not when the classes are listed.
HRESULT CreateOutsideFilter(const CLSID& clsid, const std::string& path, IBaseFilter** filter) {
  if (filter == nullptr) return E_POINTER;
  *filter = nullptr;
  const TDllGetClassObject entry = OutsideLibraryEntry(path);
  if (entry == nullptr) return REGDB_E_CLASSNOTREG;
  CComPtr<IClassFactory> factory;
  HRESULT hr = entry(clsid, IID_IClassFactory, factory.ReceiveVoid());
  if (FAILED(hr)) return hr;
  // Outside code may report success and still give no object; this check and the last line turn
  // that into an error.
  if (!factory) return E_UNEXPECTED;
  hr = factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
  return FAILED(hr) || *filter != nullptr ? hr : E_UNEXPECTED;
}

// The registry's entries as classes: what their input pins take, made through their libraries.
std::vector<TFilterClass> OutsideClasses() {
  std::vector<TFilterClass> classes;
  for (const TOutsideFilter& entry : ReadOutsideFilters()) {
    TFilterClass filterClass;
    filterClass.clsid = entry.clsid;
    filterClass.name = entry.name;
    filterClass.merit = entry.merit;
    // Output pins are left out, as a class is described by what it takes in.
    for (const TOutsideFilterPin& pin : entry.pins)
      if (!pin.output) filterClass.inputTypes.insert(filterClass.inputTypes.end(), pin.mediaTypes.begin(), pin.mediaTypes.end());
    // The class id and path are captured by value, because the entry is gone by the time the
    // filter is made.
    filterClass.create = [clsid = entry.clsid, path = entry.libraryPath](IBaseFilter** filter) {
      return CreateOutsideFilter(clsid, path, filter);
    };
    classes.push_back(std::move(filterClass));
  }
  return classes;
}

void SortByMerit(std::vector<TFilterClass>& classes) {
  // Highest merit first. The stable sort keeps classes of equal merit in list order, so a
  // registered class, added at the end, follows the built-ins of its merit.
  std::stable_sort(classes.begin(), classes.end(), [](const TFilterClass& a, const TFilterClass& b) { return a.merit > b.merit; });
}

}  // namespace

std::vector<TFilterClass> FilterClasses() {
  std::vector<TFilterClass> classes = BuiltInClasses();
  {
    std::lock_guard<std::mutex> lock(RegistryLock);
    for (const TFilterClass& extra : Registered()) {
      // A registered class replaces the built-in with the same id instead of standing beside it.
      classes.erase(std::remove_if(classes.begin(), classes.end(),
                                   [&](const TFilterClass& c) { return IsEqualGUID(c.clsid, extra.clsid); }),
                    classes.end());
      classes.push_back(extra);
    }
  }
  SortByMerit(classes);
  // The user's outside filters come after every class of the program's own; one that names a class id the
  // program knows is not used.
  std::vector<TFilterClass> outside = OutsideClasses();
  std::erase_if(outside, [&](const TFilterClass& o) {
    return std::any_of(classes.begin(), classes.end(), [&](const TFilterClass& c) { return IsEqualGUID(c.clsid, o.clsid); });
  });
  // Sorted apart from the others, so even a very high merit cannot lift an outside filter above
  // the program's own classes.
  SortByMerit(outside);
  classes.insert(classes.end(), std::make_move_iterator(outside.begin()), std::make_move_iterator(outside.end()));
  return classes;
}

void RegisterFilterClass(TFilterClass filterClass) {
  std::lock_guard<std::mutex> lock(RegistryLock);
  auto& classes = Registered();
  // Registering an id again replaces the earlier entry, so each id is in the list at most once.
  classes.erase(std::remove_if(classes.begin(), classes.end(),
                               [&](const TFilterClass& c) { return IsEqualGUID(c.clsid, filterClass.clsid); }),
                classes.end());
  classes.push_back(std::move(filterClass));
}

// Does nothing for an id that was not registered. A built-in that the entry had replaced appears
// again in the next FilterClasses.
void UnregisterFilterClass(const CLSID& clsid) {
  std::lock_guard<std::mutex> lock(RegistryLock);
  auto& classes = Registered();
  classes.erase(std::remove_if(classes.begin(), classes.end(), [&](const TFilterClass& c) { return IsEqualGUID(c.clsid, clsid); }),
                classes.end());
}

// Tries the graph and the clock first, then the filter classes. The context argument is ignored,
// and an outer object is refused.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if (IsEqualGUID(clsid, CLSID_FilterGraph)) return CreateFilterGraph(iid, object);
  if (IsEqualGUID(clsid, CLSID_SystemClock)) {
    auto* clock = new CSystemClock();
    // This reference holds the clock during the query. Releasing it afterwards frees the clock if
    // the interface was refused, and otherwise leaves it to the caller's reference.
    clock->NonDelegatingAddRef();
    const HRESULT hr = clock->NonDelegatingQueryInterface(iid, object);
    clock->NonDelegatingRelease();
    return hr;
  }
  for (const TFilterClass& filterClass : FilterClasses()) {
    // An entry without a maker is passed over. The first one with a maker decides: if it fails,
    // its error is returned and the search ends.
    if (!IsEqualGUID(filterClass.clsid, clsid) || !filterClass.create) continue;
    IBaseFilter* filter = nullptr;
    const HRESULT made = filterClass.create(&filter);
    if (FAILED(made) || filter == nullptr) return FAILED(made) ? made : E_FAIL;
    const HRESULT hr = filter->QueryInterface(iid, object);
    // Drops the reference from creation, so the caller holds only the one from the query, and the
    // filter goes away if the query failed.
    filter->Release();
    return hr;
  }
  return REGDB_E_CLASSNOTREG;
}
