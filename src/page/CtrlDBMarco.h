// The frame cache: element frames (rows of the table `marco`) shared by every element that names them.
//
// A frame is read from the book database the first time its code is asked for and then kept until the
// cache is emptied or freed; a code without a row is not cached, so it is asked for again next time. The
// cache owns its frames; elements only point at them. User-interface thread only.
#pragma once

#include "page/CtrlMarco.h"

#include <cstdint>

class TCtrlDBMarco : public TCtrlMarco {
 public:
  TCtrlDBMarco() = default;
  // The class of the frame blocks stored in the table marco.
  QString GetClassName() const override { return QStringLiteral("TCtrlDBMarco"); }
  int GetFrameCode() const { return FFrameCode; }
  void SetFrameCode(int code) { FFrameCode = code; }

 private:
  int32_t FFrameCode = 0;
};

// The cached frame of the code, read on first use with the data module's first query statement; null for a
// code without a row. Database errors pass through; a damaged frame block leaves no frame cached.
TCtrlMarco* GetCachedFrame(int code);
// Creates the cache on its first call and empties it (freeing its frames) on later calls.
void ClearFrameCache();
// Frees the cache; nothing when there is none.
void FreeFrameCache();
// The number of frames cached (0 without a cache).
int FrameCacheCount();
