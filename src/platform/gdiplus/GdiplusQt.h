// The drawing layer's bridge to Qt, for the other platform layers only (windows, printing, cursors):
// a graphics over any Qt paint device or painter, and the image behind a bitmap. The rest of the
// system never includes this header.
#pragma once

#include "platform/gdiplus/Gdiplus.h"

#include <QImage>

#include <memory>

class QPaintDevice;
class QPainter;

namespace Gdiplus {

// A graphics that paints on the device (a window's back buffer, a printer). The device must outlive it.
std::unique_ptr<Graphics> CreateGraphics(QPaintDevice* device);
// A graphics over a painter someone else has begun; the painter's transform at this point is the
// device origin, and it is restored when the graphics goes.
std::unique_ptr<Graphics> CreateGraphics(QPainter* painter);
// The pixels of the image's active frame (ARGB32 premultiplied or RGB32). Null image for null.
QImage* ImagePixels(Image* image);
const QImage* ImagePixels(const Image* image);
// A bitmap holding a copy of the Qt image.
std::unique_ptr<Bitmap> BitmapFromQImage(const QImage& image);

}  // namespace Gdiplus
