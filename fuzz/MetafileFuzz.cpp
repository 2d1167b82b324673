// The metafile player over arbitrary bytes: the headers are parsed, and a metafile that parses is drawn
// whole, through a source rectangle and through three points into a small bitmap.
#include "platform/gdiplus/Gdiplus.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Fonts of the text records need the application object.
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  std::unique_ptr<Gdiplus::Image> image = Gdiplus::Image::FromBytes(bytes);
  auto* picture = dynamic_cast<Gdiplus::Metafile*>(image.get());
  if (picture == nullptr) return 0;
  Gdiplus::MetafileHeader header;
  if (picture->GetMetafileHeader(&header) != Gdiplus::Ok) std::abort();  // a parsed metafile has its header
  Gdiplus::Bitmap bitmap(64, 48, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(&bitmap);
  g.DrawImage(picture, Gdiplus::Rect(0, 0, 64, 48));
  const float w = float(picture->GetWidth()), h = float(picture->GetHeight());
  g.DrawImage(picture, Gdiplus::RectF(2, 2, 40, 30), w / 4, h / 4, w / 2, h / 2, Gdiplus::UnitPixel);
  const Gdiplus::PointF turned[3] = {{48, 0}, {48, 40}, {0, 0}};
  g.DrawImage(picture, turned, 3);
  return 0;
}
