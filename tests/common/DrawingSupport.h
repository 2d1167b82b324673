// Helpers of the drawing tests of this folder: pixel checks, pictures made in code, image packages and
// project text.
#pragma once

#include "common/ListObject.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Encoding.h"
#include "platform/gdiplus/PixelCheck.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace drawing {

using pixelcheck::At;
using pixelcheck::Near;

// A white 24-bit canvas and a graphics over it.
struct Canvas {
  Canvas(int w, int h) : bmp(w, h, Gdiplus::PixelFormat24bppRGB), g(&bmp) { g.Clear(Gdiplus::Color(255, 255, 255)); }
  Gdiplus::Bitmap bmp;
  Gdiplus::Graphics g;
};

// A picture filled with rectangles of colours (ARGB), later ones over earlier ones.
inline std::unique_ptr<Gdiplus::Bitmap> Picture(int w, int h,
                                                const std::vector<std::pair<Gdiplus::Rect, Gdiplus::ARGB>>& fills) {
  auto bmp = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(bmp.get());
  g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
  for (const auto& [r, c] : fills) {
    Gdiplus::SolidBrush b{Gdiplus::Color(c)};
    g.FillRectangle(&b, r);
  }
  return bmp;
}

inline QByteArray PngOf(Gdiplus::Image& image) {
  TMemoryStream s;
  for (const auto& e : Gdiplus::GetImageEncoders())
    if (e.MimeType == QLatin1String("image/png")) image.Save(&s, &e.Clsid);
  return QByteArray(static_cast<const char*>(s.Memory()), qsizetype(s.GetSize()));
}

// An image package (ANSI entries) with the named entries.
inline QByteArray Package(const std::vector<std::pair<QString, QByteArray>>& entries) {
  auto u32 = [](QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.append(char((v >> (8 * i)) & 0xFF));
  };
  QByteArray out("QRM@");
  u32(out, 0x10000);
  u32(out, uint32_t(entries.size()));
  uint32_t offset = 12 + 72 * uint32_t(entries.size());
  QByteArray data;
  for (const auto& [name, bytes] : entries) {
    u32(out, offset);
    u32(out, uint32_t(bytes.size()));
    QByteArray n = AnsiEncode(name).left(64);
    n.append(QByteArray(64 - n.size(), '\0'));
    out.append(n);
    data.append(bytes);
    offset += uint32_t(bytes.size());
  }
  return out + data;
}

// The object's block as project text.
inline QString BlockText(TBaseObject& object) {
  TProjectStream writer;
  object.WriteBlock(&writer);
  return QString::fromUtf16(static_cast<const char16_t*>(writer.Memory()), qsizetype(writer.GetSize() / 2));
}

// Reads project text into the object as the top-level loader does.
inline void LoadBlock(TBaseObject& target, const QString& text) {
  TMemoryStream stream;
  stream.WriteBuffer(text.utf16(), text.size() * 2);
  stream.SetPosition(0);
  TLoadObject loader;
  loader.SetTarget(&target);
  loader.ReadBlock(&stream);
}

}  // namespace drawing
