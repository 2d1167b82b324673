// A drawing-layer graphics over a device context: over the paint in progress (BeginPaint's context) or
// over the bitmap selected into a memory context. This is how windows draw with the drawing layer.
#pragma once

#include "platform/gdiplus/Gdiplus.h"
#include "platform/win32/Gdi.h"

#include <memory>

// The caller owns the graphics; it must go before the context does. Null when the context has nothing to
// draw on (a paint outside a paint event, a memory context without a bitmap).
std::unique_ptr<Gdiplus::Graphics> CreateDCGraphics(HDC dc);
