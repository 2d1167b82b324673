// Helpers shared by the page-model tests: a recording owner window and pixel access.
#pragma once

#include "page/CtrlOwner.h"
#include "platform/gdiplus/Gdiplus.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testpage {

// An owner window that records what drawn controls ask of it.
class TRecordingWindow : public TCtrlOwnerWindow {
 public:
  struct TCommand {
    void* Sender;
    int Code;
    intptr_t Parameter;
    int Value;
    bool Posted;
  };

  int InsertControl(TCtrlObject* /*control*/) override {
    Log.push_back("insert");
    return 0;
  }
  void RemoveControl(TCtrlObject* /*control*/, bool /*free*/) override { Log.push_back("remove"); }
  void DispatchControlCommand(void* sender, int code, intptr_t parameter, int value) override {
    Commands.push_back({sender, code, parameter, value, false});
  }
  void PostControlCommand(void* sender, int code, intptr_t parameter, int value) override {
    Commands.push_back({sender, code, parameter, value, true});
  }

  std::vector<std::string> Log;
  std::vector<TCommand> Commands;
};

inline uint32_t PixelAt(const Gdiplus::Bitmap& bmp, int x, int y) {
  Gdiplus::Color c;
  bmp.GetPixel(x, y, &c);
  return c.GetValue();
}

}  // namespace testpage
