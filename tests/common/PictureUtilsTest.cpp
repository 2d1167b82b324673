/*
 * Checks colour conversion, image loading from files, streams and resources, and encoder lookup
 * with saving. PngBytes encodes a small bitmap in memory, and the loading tests feed those bytes
 * back, so size and pixel values are known in advance. Failed loads are expected to return null
 * and to clear the stream pointer they were given.
 */
#include "common/PictureUtils.h"
#include "platform/rtl/Classes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

QByteArray PngBytes() {
  Bitmap bmp(5, 3, PixelFormat32bppARGB);
  // The tests rely on the 5 by 3 size and on this one opaque pixel.
  bmp.SetPixel(1, 1, Color(255, 10, 20, 30));
  TMemoryStream s;
  SaveImageToStream(&bmp, &s, QStringLiteral("image/png"));
  return QByteArray(static_cast<const char*>(s.Memory()), qsizetype(s.GetSize()));
}

TEST(PictureUtilsTest, ColorToArgbSwapsRedAndBlueAndResolvesSystemColours) {
  EXPECT_EQ(ColorToArgb(clRed, 128), 0x80FF0000u);
  // The input holds blue 0x12, green 0x34 and red 0x56 from the high byte down; the result puts
  // alpha first, then red, green and blue.
  EXPECT_EQ(ColorToArgb(0x123456, 255), 0xFF563412u);
  EXPECT_EQ(ColorToArgb(clWindow, 255), 0xFF000000u | uint32_t(ColorToArgb(ColorToRGB(clWindow), 0)));
  EXPECT_EQ(ColorToArgb(clBlack, 0), 0x00000000u);
}

TEST(PictureUtilsTest, LoadImageFromFile) {
  testsupport::TempDir dir;
  EXPECT_EQ(LoadImageFromFile(dir.File(QStringLiteral("missing.png"))), nullptr);

  QByteArray png = PngBytes();
  ASSERT_TRUE(png.startsWith("\x89PNG"));
  testsupport::WriteFileBytes(dir.File(QStringLiteral("a.png")), png);
  TMemoryStream* mem = nullptr;
  auto img = LoadImageFromFile(dir.File(QStringLiteral("a.png")), &mem);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->GetWidth(), 5u);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(mem->GetSize(), png.size());

  testsupport::WriteFileBytes(dir.File(QStringLiteral("bad.png")), QByteArray("no picture"));
  mem = reinterpret_cast<TMemoryStream*>(&dir);  // must be reset
  EXPECT_EQ(LoadImageFromFile(dir.File(QStringLiteral("bad.png")), &mem), nullptr);
  EXPECT_EQ(mem, nullptr);
}

TEST(PictureUtilsTest, CreateImageFromStreamTakesTheStream) {
  EXPECT_EQ(CreateImageFromStream(nullptr), nullptr);
  auto s = std::make_unique<TMemoryStream>();
  QByteArray png = PngBytes();
  s->WriteBuffer(png.constData(), png.size());
  // Writing left the position at the end, where a decoder would find no data.
  s->SetPosition(0);
  auto img = CreateImageFromStream(std::move(s));
  ASSERT_TRUE(img);
  Color c;
  dynamic_cast<Bitmap*>(img.get())->GetPixel(1, 1, &c);
  // Alpha 255, then 10, 20 and 30 in hexadecimal.
  EXPECT_EQ(c.GetValue(), 0xFF0A141Eu);
}

TEST(PictureUtilsTest, ResourcesAndEncoders) {
  TStream* stream = nullptr;
  auto dot = LoadImageFromResource(nullptr, 2005, RT_RCDATA_RES, &stream);
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->GetWidth(), 12u);
  EXPECT_NE(stream, nullptr);
  EXPECT_EQ(LoadImageFromResource(nullptr, 1999, RT_RCDATA_RES, &stream), nullptr);
  EXPECT_EQ(stream, nullptr);

  CLSID jpeg, byName;
  // An empty type selects the same encoder as "image/jpeg"; names are matched with letter case.
  int idx = GetEncoderClsid(QString(), &jpeg);
  EXPECT_GE(idx, 0);
  EXPECT_EQ(GetEncoderClsid(QStringLiteral("image/jpeg"), &byName), idx);
  EXPECT_EQ(jpeg, byName);
  EXPECT_EQ(GetEncoderClsid(QStringLiteral("image/JPEG"), &byName), -1);
  EXPECT_GE(GetEncoderClsid(QStringLiteral("image/bmp"), &byName), 0);

  Bitmap bmp(4, 4, PixelFormat24bppRGB);
  TMemoryStream out;
  SaveImageToStream(&bmp, &out, QStringLiteral("image/bmp"));
  // A BMP file header takes 14 bytes and its info header 40, so more than 54 means pixel data
  // followed.
  EXPECT_GT(out.GetSize(), 54);
  EXPECT_EQ(static_cast<const char*>(out.Memory())[0], 'B');
  TMemoryStream none;
  SaveImageToStream(&bmp, &none, QStringLiteral("image/x-none"));
  EXPECT_EQ(none.GetSize(), 0);
  EXPECT_NE(bmp.GetLastStatus(), Ok);
}

}  // namespace
