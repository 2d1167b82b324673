// Shared pieces of the fuzzing harnesses: a silent message box (readers report some damage through an
// error box, which must not wait for a click) and the bytes of the input as a memory stream.
#pragma once

#include "common/Utils.h"
#include "platform/rtl/Classes.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {

inline int SilentBox(HWND, const QString&, const QString&, UINT) { return IDOK; }

inline void SilenceMessageBoxes() { SetMessageBoxProc(&SilentBox); }

inline std::unique_ptr<TMemoryStream> StreamOf(const uint8_t* data, size_t size) {
  auto stream = std::make_unique<TMemoryStream>();
  if (size > 0) stream->Write(data, static_cast<int>(size));
  stream->SetPosition(0);
  return stream;
}

}  // namespace fuzz
