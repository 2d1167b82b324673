// The metafile player against files written byte by byte: each is drawn stretched (twice its size) into a
// bitmap and checked at chosen points; damaged files keep what was drawn before the damage.
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"

#include "MetafileWriter.h"
#include "PixelCheck.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Gdiplus;
using pixelcheck::Near;
using testsupport::Rgb;
using testsupport::TBytes;
using testsupport::TEmfWriter;
using testsupport::TWmfWriter;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A point of the metafile's 96 x 48 device area and the colour expected there.
struct Probe {
  int x, y;
  uint32_t rgb;
};

struct Drawn {
  std::unique_ptr<Bitmap> bitmap;
  MetafilePlayInfo info;
};

// Draws the file into (4, 2, 192, 96) of a white 200 x 100 bitmap.
Drawn Draw(const QByteArray& bytes) {
  Drawn d;
  d.bitmap = std::make_unique<Bitmap>(200, 100, PixelFormat32bppARGB);
  Graphics g(d.bitmap.get());
  g.Clear(Color(0xFFFFFFFF));
  Metafile picture(bytes);
  EXPECT_EQ(picture.GetLastStatus(), Ok);
  EXPECT_EQ(g.DrawImage(&picture, Rect(4, 2, 192, 96)), Ok);
  d.info = picture.LastPlayInfo();
  return d;
}

::testing::AssertionResult At(Bitmap& bmp, const Probe& p) { return Near(bmp, 4 + 2 * p.x, 2 + 2 * p.y, p.rgb, 8); }

const std::vector<uint32_t> kQuadrants = {kRed, kGreen, kBlue, kWhite};

struct PictureCase {
  const char* name;
  std::function<QByteArray()> make;
  std::vector<Probe> probes;
};

const PictureCase kPictures[] = {
    {"enhanced filled rectangle",
     [] {
       return TEmfWriter().CreateBrush(1, Rgb(255, 0, 0)).Select(1).Select(TEmfWriter::kNullPen)
           .Rectangle(10, 10, 40, 30).Finish();
     },
     {{20, 20, kRed}, {38, 28, kRed}, {50, 20, kWhite}, {5, 5, kWhite}}},
    {"enhanced 3-pixel polyline",
     [] { return TEmfWriter().CreatePen(1, 3, Rgb(0, 0, 255)).Select(1).Polyline16({{10, 24}, {86, 24}}).Finish(); },
     {{48, 24, kBlue}, {30, 23, kBlue}, {60, 25, kBlue}, {48, 27, kWhite}, {48, 20, kWhite}, {5, 24, kWhite}}},
    {"enhanced ellipse",
     [] {
       return TEmfWriter().CreateBrush(1, Rgb(0, 255, 0)).Select(1).Select(TEmfWriter::kNullPen)
           .Ellipse(20, 4, 76, 44).Finish();
     },
     {{48, 24, kGreen}, {25, 24, kGreen}, {22, 6, kWhite}, {74, 42, kWhite}}},
    {"enhanced clip rectangle inside SaveDC and RestoreDC",
     [] {
       return TEmfWriter().Select(TEmfWriter::kNullPen).SaveDC().IntersectClip(0, 0, 48, 48)
           .CreateBrush(1, Rgb(255, 0, 0)).Select(1).Rectangle(0, 0, 96, 24).RestoreDC(-1)
           .CreateBrush(2, Rgb(0, 255, 0)).Select(2).Select(TEmfWriter::kNullPen).Rectangle(0, 24, 96, 48).Finish();
     },
     {{20, 10, kRed}, {70, 10, kWhite}, {20, 36, kGreen}, {70, 36, kGreen}}},
    {"enhanced anisotropic mapping",
     [] {
       return TEmfWriter().MapMode(8).WindowExt(10, 10).ViewportExt(96, 48).CreateBrush(1, Rgb(255, 0, 0))
           .Select(1).Select(TEmfWriter::kNullPen).Rectangle(5, 0, 10, 10).Finish();
     },
     {{70, 24, kRed}, {50, 4, kRed}, {30, 24, kWhite}}},
    {"enhanced small DIB stretched",
     [] { return TEmfWriter().StretchDib(48, 0, 48, 48, 2, 2, kQuadrants).Finish(); },
     {{60, 12, kRed}, {84, 12, kGreen}, {60, 36, kBlue}, {84, 36, kWhite}, {20, 24, kWhite}}},
    {"placeable Windows metafile shapes",
     [] {
       return TWmfWriter().CreatePen(0, 0, 5).CreateBrush(Rgb(255, 0, 0)).Select(0).Select(1)
           .Rectangle(10, 10, 40, 30).CreateBrush(Rgb(0, 255, 0)).Select(2).Ellipse(50, 4, 90, 44).Finish();
     },
     {{20, 20, kRed}, {50, 20, kWhite}, {70, 24, kGreen}, {52, 6, kWhite}}},
    {"plain Windows metafile with its own window",
     [] {
       return TWmfWriter(96, 48, false).MapMode(8).WindowOrg(0, 0).WindowExt(960, 480).CreatePen(0, 0, 5)
           .CreateBrush(Rgb(255, 0, 0)).Select(0).Select(1).Rectangle(480, 240, 960, 480).Finish();
     },
     {{70, 36, kRed}, {20, 10, kWhite}, {70, 10, kWhite}}},
    {"Windows metafile 3-pixel polyline",
     [] { return TWmfWriter().CreatePen(3, Rgb(0, 0, 255)).Select(0).Polyline({{10, 24}, {86, 24}}).Finish(); },
     {{48, 24, kBlue}, {48, 27, kWhite}, {48, 20, kWhite}}},
    {"Windows metafile small DIB stretched",
     [] { return TWmfWriter().StretchDib(48, 0, 48, 48, 2, 2, kQuadrants).Finish(); },
     {{60, 12, kRed}, {84, 12, kGreen}, {60, 36, kBlue}, {84, 36, kWhite}}},
};

TEST(MetafileTest, PicturesDrawStretchedIntoTheirRectangle) {
  for (const PictureCase& c : kPictures) {
    SCOPED_TRACE(c.name);
    Drawn d = Draw(c.make());
    EXPECT_FALSE(d.info.Faulted);
    for (const Probe& p : c.probes) EXPECT_TRUE(At(*d.bitmap, p)) << "at " << p.x << "," << p.y;
    // Nothing is drawn outside the destination.
    EXPECT_TRUE(Near(*d.bitmap, 1, 50, kWhite));
    EXPECT_TRUE(Near(*d.bitmap, 198, 50, kWhite));
  }
}

int DarkPixels(Bitmap& bmp, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += pixelcheck::At(bmp, x, y).GetR() < 100;
  return n;
}

TEST(MetafileTest, TextIsDrawnAtItsReferencePointInTheSelectedFont) {
  // Top-left alignment: the text hangs below its reference point (10, 10) of the device area.
  const QByteArray emf = TEmfWriter().Font(1, -16, QStringLiteral("Arial"), 700).Select(1).TextColour(0)
                             .BkMode(1).Text(10, 10, QStringLiteral("HHHH")).Finish();
  const QByteArray wmf = TWmfWriter().Font(-16, "Arial").Select(0).TextColour(0).BkMode(1)
                             .TextOut(10, 10, "HHHH").Finish();
  for (const QByteArray& bytes : {emf, wmf}) {
    Drawn d = Draw(bytes);
    EXPECT_FALSE(d.info.Faulted);
    Bitmap& bmp = *d.bitmap;
    // 16 units high at twice the size: the letters fill rows 24..56 of the bitmap from x = 24 on.
    EXPECT_GT(DarkPixels(bmp, 24, 22, 24 + 4 * 24, 22 + 32), 300);
    EXPECT_EQ(DarkPixels(bmp, 0, 0, 200, 20), 0);   // above the reference point
    EXPECT_EQ(DarkPixels(bmp, 0, 64, 200, 100), 0);  // below the line
    EXPECT_EQ(DarkPixels(bmp, 0, 0, 22, 100), 0);   // left of it
  }
}

TEST(MetafileTest, MetafileBytesBecomeAMetafileImageOfTheFramesSize) {
  const QByteArray bytes = TEmfWriter(96, 48).Rectangle(0, 0, 10, 10).Finish();
  TMemoryStream stream;
  stream.WriteBuffer(bytes.constData(), bytes.size());
  stream.SetPosition(0);
  Status status = GenericError;
  std::unique_ptr<Image> image = Image::FromStream(&stream, &status);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(status, Ok);
  auto* picture = dynamic_cast<Metafile*>(image.get());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(image->GetWidth(), 96u);
  EXPECT_EQ(image->GetHeight(), 48u);
  GUID format;
  image->GetRawFormat(&format);
  EXPECT_TRUE(format == ImageFormatEMF);
  MetafileHeader header;
  ASSERT_EQ(picture->GetMetafileHeader(&header), Ok);
  EXPECT_EQ(header.Type, MetafileTypeEmf);
  EXPECT_NEAR(header.DpiX, 96, 0.01);
  EXPECT_EQ(header.Width, 96);

  const QByteArray wmf = TWmfWriter(96, 48).Finish();
  std::unique_ptr<Image> windows = Image::FromBytes(wmf);
  ASSERT_NE(windows, nullptr);
  windows->GetRawFormat(&format);
  EXPECT_TRUE(format == ImageFormatWMF);
  EXPECT_EQ(windows->GetWidth(), 96u);

  // The picture keeps its own copy: the stream may go, and a clone draws the same.
  std::unique_ptr<Image> clone(image->Clone());
  image.reset();
  Bitmap bmp(100, 50, PixelFormat32bppARGB);
  Graphics g(&bmp);
  g.Clear(Color(0xFFFFFFFF));
  EXPECT_EQ(g.DrawImage(clone.get(), 0, 0), Ok);
  EXPECT_TRUE(Near(bmp, 0, 5, 0x000000));  // the default black pen
  EXPECT_TRUE(Near(bmp, 5, 5, kWhite));     // the default white brush
}

TEST(MetafileTest, DualFilesPlayTheirEnhancedRecordsAndSkipTheirOwnComments) {
  TBytes plus;
  plus.U32(0x2B464D45).U16(0x4001).U16(1).U32(28).U32(16).U32(0xDBC01002).U32(0).U32(96).U32(96);
  const QByteArray bytes = TEmfWriter().Comment(plus.Data).CreateBrush(1, Rgb(255, 0, 0)).Select(1)
                               .Select(TEmfWriter::kNullPen).Rectangle(10, 10, 40, 30).Comment("private").Finish();
  Metafile picture(bytes);
  MetafileHeader header;
  ASSERT_EQ(picture.GetMetafileHeader(&header), Ok);
  EXPECT_EQ(header.Type, MetafileTypeEmfPlusDual);
  Drawn d = Draw(bytes);
  EXPECT_TRUE(At(*d.bitmap, {20, 20, kRed}));
  EXPECT_EQ(d.info.Skipped, 2);
  EXPECT_EQ(d.info.Records, 8);  // header, two comments, four records, end
}

// Each damaged file starts with a red rectangle at (10, 10)-(40, 30) and then goes wrong.
struct DamageCase {
  const char* name;
  std::function<QByteArray()> make;
};

TEmfWriter RedStart() {
  TEmfWriter w(96, 48, 8);
  w.CreateBrush(1, Rgb(255, 0, 0)).Select(1).Select(TEmfWriter::kNullPen).Rectangle(10, 10, 40, 30);
  return w;
}

TWmfWriter RedStartWindows() {
  TWmfWriter w;
  w.CreatePen(0, 0, 5).CreateBrush(Rgb(255, 0, 0)).Select(0).Select(1).Rectangle(10, 10, 40, 30);
  return w;
}

const DamageCase kDamage[] = {
    {"cut inside a record",
     [] {
       QByteArray b = RedStart().Polyline16({{0, 40}, {96, 40}}).Finish(false);
       return b.left(b.size() - 6);
     }},
    {"more points counted than held",
     [] { return RedStart().Polyline16({{0, 40}, {96, 40}}, 100000).Rectangle(50, 10, 90, 30).Finish(); }},
    {"record shorter than its fields", [] { return RedStart().Rec(27, TBytes().I32(50)).Finish(); }},
    {"record size below the head", [] { return RedStart().Rec(43, TBytes().Ints({50, 10, 90, 30}), 4).Finish(); }},
    {"record size past the end", [] { return RedStart().Rec(43, TBytes().Ints({50, 10, 90, 30}), 1 << 30).Finish(); }},
    {"text offset past the record",
     [] {
       TBytes b;
       b.Ints({0, 0, 0, 0}).U32(1).F32(0).F32(0).I32(50).I32(10).U32(1000).U32(80).U32(0).Ints({0, 0, 0, 0}).U32(0);
       return RedStart().Rec(84, b).Finish();
     }},
    {"no end record", [] { return RedStart().Finish(false); }},
    {"Windows metafile polyline counting too many",
     [] { return RedStartWindows().Polyline({{0, 40}, {96, 40}}, 30000).Rectangle(50, 10, 90, 30).Finish(); }},
    {"Windows metafile record size past the end",
     [] { return RedStartWindows().Rec(0x041B, TBytes().Words({30, 90, 10, 50}), 100000).Finish(); }},
    {"Windows metafile cut", [] {
       QByteArray b = RedStartWindows().Rectangle(50, 10, 90, 30).Finish(false);
       return b.left(b.size() - 3);
     }},
};

TEST(MetafileTest, DamagedRecordsEndPlaybackAndKeepWhatWasDrawn) {
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.name);
    Drawn d = Draw(c.make());
    EXPECT_TRUE(d.info.Faulted);
    EXPECT_TRUE(At(*d.bitmap, {20, 20, kRed}));
    // Nothing of what followed the damage.
    EXPECT_TRUE(At(*d.bitmap, {70, 20, kWhite}));
    EXPECT_TRUE(At(*d.bitmap, {48, 40, kWhite}));
  }
}

TEST(MetafileTest, BadObjectIndexesSelectNothing) {
  // The table holds 8 handles: index 6 was never made, 9 and 0x7FFF are outside it.
  const QByteArray bytes = RedStart().Select(6).Select(9).Select(0x7FFF).CreateBrush(9, Rgb(0, 0, 255)).Select(9)
                               .Delete(1).Rectangle(50, 10, 90, 30).Finish();
  Drawn d = Draw(bytes);
  EXPECT_FALSE(d.info.Faulted);
  EXPECT_TRUE(At(*d.bitmap, {70, 20, kRed}));  // the red brush stays selected, also once deleted

  // A header asking for a huge table is cut to the player's limit.
  TEmfWriter huge(96, 48, 0xFFFF);
  huge.CreateBrush(1, Rgb(255, 0, 0)).Select(1).CreateBrush(60000, Rgb(0, 0, 255)).Select(60000)
      .Select(TEmfWriter::kNullPen).Rectangle(10, 10, 40, 30);
  Drawn h = Draw(huge.Finish());
  EXPECT_TRUE(At(*h.bitmap, {20, 20, kRed}));
}

TEST(MetafileTest, BytesThatAreNoMetafileGiveNoPicture) {
  const std::vector<QByteArray> cases = {QByteArray(), QByteArray("\x01\x00\x00\x00", 4),
                                         QByteArray(7, '\x01'), QByteArray(200, '\0')};
  for (const QByteArray& bytes : cases) {
    Metafile picture(bytes);
    EXPECT_NE(picture.GetLastStatus(), Ok) << bytes.size();
    EXPECT_EQ(picture.GetWidth(), 0u);
    Bitmap bmp(10, 10, PixelFormat32bppARGB);
    Graphics g(&bmp);
    EXPECT_NE(g.DrawImage(&picture, Rect(0, 0, 10, 10)), Ok);
    EXPECT_EQ(Image::FromBytes(bytes), nullptr);
  }
  // A header that claims more than the file holds, and an empty frame.
  QByteArray cut = TEmfWriter().Finish();
  EXPECT_NE(Metafile(cut.left(60)).GetLastStatus(), Ok);
  EXPECT_NE(Metafile(TEmfWriter(0, 0).Finish()).GetLastStatus(), Ok);
}

// Headers from damaged files: frames and bounds at the ends of the 32-bit range, and a device finer than
// any real one, neither overflow nor give a picture of absurd size.
TEST(MetafileTest, ExtremeFramesAreRefusedOrKeptInRange) {
  const auto withHeader = [](int32_t frameLeft, int32_t frameRight, int32_t deviceX, int32_t mmX) {
    QByteArray b = TEmfWriter().Rectangle(0, 0, 10, 10).Finish();
    const int32_t bounds[4] = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    std::memcpy(b.data() + 8, bounds, 16);
    std::memcpy(b.data() + 24, &frameLeft, 4);
    std::memcpy(b.data() + 32, &frameRight, 4);
    std::memcpy(b.data() + 72, &deviceX, 4);
    std::memcpy(b.data() + 80, &mmX, 4);
    return b;
  };
  // Huge in pixels: refused.
  EXPECT_NE(Metafile(withHeader(INT32_MIN, INT32_MAX, 960, 254)).GetLastStatus(), Ok);
  // An empty frame falls back to bounds of the whole range: refused too.
  EXPECT_NE(Metafile(withHeader(0, 0, 960, 254)).GetLastStatus(), Ok);
  // A wide frame on a very fine device is a small picture whose header still fits its fields.
  Metafile fine(withHeader(0, 100000, INT32_MAX, 1));  // a metre wide
  ASSERT_EQ(fine.GetLastStatus(), Ok);
  MetafileHeader header;
  ASSERT_EQ(fine.GetMetafileHeader(&header), Ok);
  EXPECT_EQ(header.Width, INT32_MAX);
  EXPECT_EQ(fine.GetWidth(), 3780u);
}

}  // namespace
