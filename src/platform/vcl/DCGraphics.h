// A drawing-layer graphics over a device context: over the paint in progress (BeginPaint's context) or
// over the bitmap selected into a memory context. This is how windows draw with the drawing layer.
#pragma once

#include "platform/win32/Gdi.h"

#include <cstdint>
#include <memory>

namespace Gdiplus {
class Graphics;
}

struct TGraphicsDeleter {
  void operator()(Gdiplus::Graphics* graphics) const;
};
using TGraphicsPtr = std::unique_ptr<Gdiplus::Graphics, TGraphicsDeleter>;

// Null when the context has nothing to draw on (a paint outside a paint event).
TGraphicsPtr CreateDCGraphics(HDC dc);
// Fills the whole graphics with an ARGB colour.
void ClearGraphics(Gdiplus::Graphics* graphics, uint32_t argb);
