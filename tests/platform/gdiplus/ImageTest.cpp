/*
 * Checks how pictures are encoded, decoded, copied, locked and transformed in memory, and how
 * built-in pictures and cursors load. Many tests start from a small two-coloured bitmap, save it
 * through an encoder looked up by MIME type, rewind the stream and hand it to the decoding
 * factories; others feed bytes from a GIF builder, Qt or the resources. The factories return a
 * base Image, so a test that needs pixels casts it to Bitmap first. Tests share no state, and the
 * order of calls matters only within a test: select a frame before reading it, unlock before
 * checking written pixels.
 */
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"
#include "GifBuilder.h"
#include "PixelCheck.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstring>

using namespace Gdiplus;
using pixelcheck::Near;

namespace {

CLSID EncoderFor(const char* mime) {
  for (const auto& e : GetImageEncoders())
    if (e.MimeType == QLatin1String(mime)) return e.Clsid;
  // ADD_FAILURE marks the test as failed but lets it run on, because the fatal gtest macros only
  // work in functions returning void. The caller still gets a CLSID back.
  ADD_FAILURE() << "no encoder for " << mime;
  return CLSID{};
}

std::unique_ptr<TMemoryStream> Encode(Bitmap& bmp, const char* mime) {
  auto stream = std::make_unique<TMemoryStream>();
  CLSID clsid = EncoderFor(mime);
  EXPECT_EQ(bmp.Save(stream.get(), &clsid), Ok);
  // Saving leaves the position behind the written bytes, and decoding starts at the current
  // position, so without the rewind the decoder would find nothing to read.
  stream->SetPosition(0);
  return stream;
}

// The left half (x 0 to 3) is opaque red, the right half (x 4 to 7) blue with alpha 128. Tests
// rely on these columns, for example (1, 1) for red and (6, 1) for blue.
std::unique_ptr<Bitmap> MakeTwoColours(PixelFormat format) {
  auto bmp = std::make_unique<Bitmap>(8, 4, format);
  Graphics g(bmp.get());
  // Source copy stores the brush colour with its alpha as given instead of blending it with what
  // the bitmap already holds.
  g.SetCompositingMode(CompositingModeSourceCopy);
  SolidBrush red(Color(255, 255, 0, 0)), half(Color(128, 0, 0, 255));
  g.FillRectangle(&red, 0, 0, 4, 4);
  g.FillRectangle(&half, 4, 0, 4, 4);
  return bmp;
}

TEST(ImageTest, PngRoundTripKeepsPixelsAlphaAndFormat) {
  auto bmp = MakeTwoColours(PixelFormat32bppARGB);
  auto stream = Encode(*bmp, "image/png");
  Status st;
  std::unique_ptr<Image> img = Image::FromStream(std::move(stream), &st);
  ASSERT_TRUE(img);
  EXPECT_EQ(st, Ok);
  EXPECT_EQ(img->GetWidth(), 8u);
  EXPECT_EQ(img->GetHeight(), 4u);
  EXPECT_EQ(img->GetPixelFormat(), PixelFormat32bppARGB);
  GUID raw;
  img->GetRawFormat(&raw);
  EXPECT_EQ(raw, ImageFormatPNG);
  auto* decoded = dynamic_cast<Bitmap*>(img.get());
  ASSERT_NE(decoded, nullptr);
  Color c;
  decoded->GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
  decoded->GetPixel(6, 1, &c);
  EXPECT_EQ(c.GetA(), 128);
  // Alpha must survive exactly, while blue may be off by 2, which leaves room for rounding when
  // half-transparent colours are converted.
  EXPECT_NEAR(c.GetB(), 255, 2);
}

TEST(ImageTest, OpaqueAndPaletteFormatsAreReported) {
  auto bmp = MakeTwoColours(PixelFormat24bppRGB);
  auto jpeg = Image::FromStream(Encode(*bmp, "image/jpeg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->GetPixelFormat(), PixelFormat24bppRGB);
  auto bmpFile = Image::FromStream(Encode(*bmp, "image/bmp"));
  ASSERT_TRUE(bmpFile);
  GUID raw;
  bmpFile->GetRawFormat(&raw);
  EXPECT_EQ(raw, ImageFormatBMP);
  auto tiff = Image::FromStream(Encode(*bmp, "image/tiff"));
  ASSERT_TRUE(tiff);
  EXPECT_EQ(tiff->GetWidth(), 8u);
  // A single 2 x 2 frame is enough here: the point is that a GIF reports its palette format and
  // not the format of converted pixels.
  auto gif = Image::FromBytes(gifbuilder::Animated({0}, 2, 2));
  ASSERT_TRUE(gif);
  EXPECT_EQ(gif->GetPixelFormat(), PixelFormat8bppIndexed);
}

// A palette picture keeps its indices for reading: a mask compares indices, not colours (here the palette
// runs from white at index 0 to black at 255, so a colour would say the opposite). Anything that was drawn
// on, and any picture without a palette, has none.
TEST(ImageTest, PalettePicturesGiveTheirIndicesForReading) {
  QImage indexed(5, 3, QImage::Format_Indexed8);
  QList<QRgb> palette;
  for (int i = 0; i < 256; ++i) palette.push_back(qRgb(255 - i, 255 - i, 255 - i));
  indexed.setColorTable(palette);
  // The index x * 60 + y differs for every pixel and peaks at 4 * 60 + 2 = 242, so it fits in a
  // byte and a wrong row or column shows up as a wrong number.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) indexed.setPixel(x, y, static_cast<uint>(x * 60 + y));
  for (const char* format : {"PNG", "BMP"}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(indexed.save(&buffer, format));
    std::unique_ptr<Image> img = Image::FromBytes(bytes);
    ASSERT_TRUE(img) << format;
    auto* bitmap = dynamic_cast<Bitmap*>(img.get());
    ASSERT_EQ(img->GetPixelFormat(), PixelFormat8bppIndexed) << format;
    BitmapData data;
    // The locked part starts at (1, 1), so Scan0 points at that pixel and offsets count from
    // there: rows[2] is x = 3, and one Stride further plus 1 is (2, 2) = 2 * 60 + 2 = 122.
    const Rect part(1, 1, 3, 2);
    ASSERT_EQ(bitmap->LockBits(&part, ImageLockModeRead, PixelFormat8bppIndexed, &data), Ok) << format;
    const auto* rows = static_cast<const uint8_t*>(data.Scan0);
    EXPECT_EQ(rows[0], 61) << format;                 // (1, 1)
    EXPECT_EQ(rows[2], 181) << format;                // (3, 1)
    EXPECT_EQ(rows[data.Stride + 1], 122) << format;  // (2, 2)
    bitmap->UnlockBits(&data);
    // Indices can be read but not written.
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeWrite, PixelFormat8bppIndexed, &data), NotImplemented);
    // A copy keeps them; drawing on the picture ends them.
    std::unique_ptr<Image> copy(img->Clone());
    EXPECT_EQ(static_cast<Bitmap*>(copy.get())->LockBits(nullptr, ImageLockModeRead, PixelFormat8bppIndexed, &data), Ok);
    static_cast<Bitmap*>(copy.get())->UnlockBits(&data);
    { Graphics g(img.get()); }
    // Creating a Graphics on the picture is enough to end index reading, even though nothing was
    // painted. The copy was taken before that, so it still had its indices.
    EXPECT_EQ(bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormat8bppIndexed, &data), NotImplemented);
  }
  auto colours = MakeTwoColours(PixelFormat32bppARGB);
  BitmapData data;
  EXPECT_EQ(colours->LockBits(nullptr, ImageLockModeRead, PixelFormat8bppIndexed, &data), NotImplemented);
}

TEST(ImageTest, UndecodableBytesGiveNullAndAStatus) {
  Status st = Ok;
  EXPECT_EQ(Image::FromBytes(QByteArray("not a picture at all"), &st), nullptr);
  EXPECT_EQ(st, UnknownImageFormat);
  auto stream = std::make_unique<TMemoryStream>();
  // The bytes begin like a PNG signature and then break off, so a decoder may recognise the start
  // and must still fail cleanly.
  stream->WriteBuffer("\x89PNG broken", 11);
  stream->SetPosition(0);
  // The owning form frees the stream with the failed image (the leak checker watches this).
  EXPECT_EQ(Image::FromStream(std::move(stream), &st), nullptr);
  // A bare nullptr would fit both the raw pointer and the owning form; the cast picks the raw one.
  EXPECT_EQ(Image::FromStream(static_cast<TStream*>(nullptr), &st), nullptr);
  EXPECT_EQ(st, InvalidParameter);
  EXPECT_EQ(Image::FromFile(QStringLiteral("/nonexistent/x.png"), &st), nullptr);
  EXPECT_EQ(st, FileNotFound);
}

TEST(ImageTest, DecodingStartsAtTheStreamPosition) {
  auto bmp = MakeTwoColours(PixelFormat32bppARGB);
  auto png = Encode(*bmp, "image/png");
  TMemoryStream prefixed;
  prefixed.WriteBuffer("JUNK", 4);
  prefixed.CopyFrom(png.get(), 0);
  // Copying leaves the position at the end. Position 4 is the first PNG byte, just past the four
  // bytes of junk, which would make decoding from 0 fail.
  prefixed.SetPosition(4);
  EXPECT_TRUE(Image::FromStream(&prefixed));
}

TEST(ImageTest, GifFramesAndDelays) {
  auto img = Image::FromBytes(gifbuilder::Animated({10, 20, 0}));
  ASSERT_TRUE(img);
  ASSERT_EQ(img->GetFrameDimensionsCount(), 1u);
  GUID dim;
  img->GetFrameDimensionsList(&dim, 1);
  EXPECT_EQ(dim, FrameDimensionTime);
  EXPECT_EQ(img->GetFrameCount(&dim), 3u);
  unsigned size = img->GetPropertyItemSize(PropertyTagFrameDelay);
  // The item is one block, the structure followed by its values: three frames with a 4-byte delay
  // make the extra 12 bytes.
  ASSERT_EQ(size, sizeof(PropertyItem) + 12);
  std::vector<uint8_t> buf(size);
  auto* item = reinterpret_cast<PropertyItem*>(buf.data());
  ASSERT_EQ(img->GetPropertyItem(PropertyTagFrameDelay, size, item), Ok);
  EXPECT_EQ(item->type, PropertyTagTypeLong);
  uint32_t delays[3];
  std::memcpy(delays, item->value, 12);
  EXPECT_EQ(delays[0], 10u);
  EXPECT_EQ(delays[1], 20u);
  // A delay of zero is reported as stored, not replaced by a default.
  EXPECT_EQ(delays[2], 0u);

  auto* bmp = dynamic_cast<Bitmap*>(img.get());
  ASSERT_NE(bmp, nullptr);
  EXPECT_TRUE(Near(*bmp, 0, 0, 0x000000));
  EXPECT_EQ(img->SelectActiveFrame(&dim, 1), Ok);
  EXPECT_TRUE(Near(*bmp, 0, 0, 0xFFFFFF));
  // Three frames have indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(img->SelectActiveFrame(&dim, 3), InvalidParameter);
  EXPECT_EQ(img->SelectActiveFrame(&FrameDimensionPage, 0), InvalidParameter);
  EXPECT_EQ(img->GetPropertyItemSize(0x1234), 0u);
  // The size call returns a number, so a missing property shows as 0 and the reason has to be
  // fetched from the last status.
  EXPECT_EQ(img->GetLastStatus(), PropertyNotFound);
}

TEST(ImageTest, EncodersAreMatchedByExactMimeType) {
  std::vector<ImageCodecInfo> enc = GetImageEncoders();
  QStringList mimes;
  for (const auto& e : enc) mimes << e.MimeType;
  EXPECT_TRUE(mimes.contains(QStringLiteral("image/bmp")));
  EXPECT_TRUE(mimes.contains(QStringLiteral("image/jpeg")));
  EXPECT_TRUE(mimes.contains(QStringLiteral("image/png")));
  EXPECT_FALSE(mimes.contains(QStringLiteral("image/JPEG")));
  auto bmp = MakeTwoColours(PixelFormat24bppRGB);
  TMemoryStream out;
  CLSID bogus{};
  EXPECT_EQ(bmp->Save(&out, &bogus), FileNotFound);
  // A refused save must not have written anything to the stream.
  EXPECT_EQ(out.GetSize(), 0);
}

TEST(ImageTest, BitmapFormatsInitialPixelsAndLockBits) {
  Bitmap argb(3, 3, PixelFormat32bppARGB), rgb(3, 3, PixelFormat24bppRGB);
  // A new bitmap with alpha starts fully transparent; one without alpha has no way to store that
  // and reads as opaque black.
  EXPECT_EQ(pixelcheck::At(argb, 1, 1).GetValue(), 0x00000000u);
  EXPECT_EQ(pixelcheck::At(rgb, 1, 1).GetValue(), 0xFF000000u);
  EXPECT_EQ(rgb.GetPixelFormat(), PixelFormat24bppRGB);
  Bitmap bad(0, 5);
  EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(bad.GetWidth(), 0u);

  BitmapData data;
  // Covers (1, 1) and (2, 1) only. The first three bytes belong to (1, 1), and (0, 1) must stay
  // black, which proves the offset was applied.
  Rect r(1, 1, 2, 1);
  ASSERT_EQ(rgb.LockBits(&r, ImageLockModeWrite, PixelFormat24bppRGB, &data), Ok);
  auto* p = static_cast<uint8_t*>(data.Scan0);
  p[0] = 0x11; p[1] = 0x22; p[2] = 0x33;  // blue, green, red
  ASSERT_EQ(rgb.UnlockBits(&data), Ok);
  // Read after unlocking, since a lock may hand out a separate buffer that is written back only
  // then. Bytes 11 22 33 in blue, green, red order read as 0xFF332211.
  EXPECT_EQ(pixelcheck::At(rgb, 1, 1).GetValue(), 0xFF332211u);
  EXPECT_EQ(pixelcheck::At(rgb, 0, 1).GetValue(), 0xFF000000u);
}

TEST(ImageTest, CloneAndRotateFlip) {
  auto bmp = MakeTwoColours(PixelFormat32bppARGB);
  std::unique_ptr<Image> copy(bmp->Clone());
  bmp->SetPixel(0, 0, Color(255, 0, 255, 0));
  auto* c = dynamic_cast<Bitmap*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(Near(*c, 0, 0, 0xFF0000));  // the copy is independent
  c->RotateFlip(RotateNoneFlipX);
  // Mirroring moves x to 7 - x, so the red of column 0 lands in column 7. The quarter turn that
  // follows swaps 8 x 4 into 4 x 8.
  EXPECT_TRUE(Near(*c, 7, 0, 0xFF0000));
  c->RotateFlip(Rotate90FlipNone);
  EXPECT_EQ(c->GetWidth(), 4u);
  EXPECT_EQ(c->GetHeight(), 8u);
}

TEST(ImageTest, BuiltInDotPicturesAndCursors) {
  for (int id : {2004, 2005}) {
    auto img = Image::FromBytes(FindResourceData(id));
    ASSERT_TRUE(img) << id;
    EXPECT_EQ(img->GetWidth(), 12u);
    EXPECT_EQ(img->GetHeight(), 12u);
    auto* b = dynamic_cast<Bitmap*>(img.get());
    EXPECT_EQ(pixelcheck::At(*b, 0, 0).GetA(), 0) << id;   // transparent corner
    EXPECT_EQ(pixelcheck::At(*b, 6, 6).GetA(), 255) << id;  // opaque middle
  }
  EXPECT_TRUE(FindResourceData(2006).isEmpty());
  struct { int id, x, y; } cursors[] = {{2010, 6, 2}, {2012, 9, 22}, {2013, 9, 22}, {2014, 15, 15}, {2015, 15, 15}};
  for (const auto& cc : cursors) {
    CursorPicture cur;
    ASSERT_TRUE(LoadCursorPicture(cc.id, &cur)) << cc.id;
    EXPECT_EQ(cur.image->GetWidth(), 32u);
    EXPECT_EQ(cur.hotX, cc.x);
    EXPECT_EQ(cur.hotY, cc.y);
    // Something is drawn at or right next to the hot spot.
    int ink = 0;
    // Counts visible pixels in the 3 x 3 square around the hot spot. The listed hot spots lie well
    // inside the 32-pixel picture, so x - 1 and y + 1 stay in range.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) ink += pixelcheck::At(*cur.image, cc.x + dx, cc.y + dy).GetA() > 0;
    EXPECT_GT(ink, 0) << cc.id;
  }
  CursorPicture none;
  EXPECT_FALSE(LoadCursorPicture(2011, &none));
}

}  // namespace
