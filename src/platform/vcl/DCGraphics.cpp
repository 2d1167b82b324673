/*
 * Builds a drawing-layer graphics on the painter behind a context, else on its bitmap image, else
 * returns null.
 */
#include "platform/vcl/DCGraphics.h"

#include "platform/gdiplus/GdiplusQt.h"
#include "platform/win32/WindowQt.h"

#include <QImage>
#include <QPainter>

std::unique_ptr<Gdiplus::Graphics> CreateDCGraphics(HDC dc) {
  if (QPainter* painter = PainterOfDC(dc)) return Gdiplus::CreateGraphics(painter);
  if (QImage* image = ImageOfDC(dc)) return Gdiplus::CreateGraphics(image);
  return nullptr;
}
