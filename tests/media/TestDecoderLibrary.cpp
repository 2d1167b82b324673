// A decoder library for the graph builder's tests: its exports make kit filters without pins whose class
// ids say which library made them. Built twice, once under each library name the builder looks for.
#include "platform/dshow/BaseClasses.h"

namespace {

constexpr CLSID kLibraryVideo = {0x7E57DEC0, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};
constexpr CLSID kLibraryAudio = {0x7E57DEC0, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};
constexpr CLSID kLibraryAsf = {0x7E57DEC0, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}};

class CPinlessFilter : public CBaseFilter {
 public:
  explicit CPinlessFilter(const CLSID& clsid) : CBaseFilter(u"test decoder", nullptr, &FLock, clsid) {}
  int GetPinCount() override { return 0; }
  CBasePin* GetPin(int) override { return nullptr; }

 private:
  CCritSec FLock;
};

IBaseFilter* Make(const CLSID& clsid) {
  IBaseFilter* filter = new CPinlessFilter(clsid);
  filter->AddRef();
  return filter;
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) IBaseFilter* CreateVideoDecoder() { return Make(kLibraryVideo); }
__attribute__((visibility("default"))) IBaseFilter* CreateAudioDecoder() { return Make(kLibraryAudio); }
__attribute__((visibility("default"))) IBaseFilter* QarvCreateDecoder() { return Make(kLibraryAsf); }
}
