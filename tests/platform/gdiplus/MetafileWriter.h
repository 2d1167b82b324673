// Metafiles written byte by byte for tests and benchmarks, following the record layouts of the public
// format documentation of enhanced and Windows metafiles: each record is its type (or function), its size
// and its fields, little-endian. The writers add only what a caller asks for, so a test can also write
// damaged records (a wrong size, too many points, a cut file).
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace testsupport {

class TBytes {
 public:
  TBytes& I32(int32_t v) { return Put(&v, 4); }
  TBytes& U32(uint32_t v) { return Put(&v, 4); }
  TBytes& I16(int16_t v) { return Put(&v, 2); }
  TBytes& U16(uint16_t v) { return Put(&v, 2); }
  TBytes& U8(uint8_t v) { return Put(&v, 1); }
  TBytes& F32(float v) { return Put(&v, 4); }
  TBytes& Ints(std::initializer_list<int32_t> values) {
    for (int32_t v : values) I32(v);
    return *this;
  }
  TBytes& Words(std::initializer_list<int16_t> values) {
    for (int16_t v : values) I16(v);
    return *this;
  }
  TBytes& Raw(const QByteArray& bytes) {
    Data.append(bytes);
    return *this;
  }
  TBytes& Pad4() {
    while (Data.size() % 4 != 0) Data.append('\0');
    return *this;
  }
  TBytes& Pad2() {
    if (Data.size() % 2 != 0) Data.append('\0');
    return *this;
  }
  qsizetype Size() const { return Data.size(); }
  QByteArray Data;

 private:
  TBytes& Put(const void* p, int n) {
    Data.append(static_cast<const char*>(p), n);
    return *this;
  }
};

// A COLORREF: 0x00BBGGRR.
constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

// A bottom-up 24-bit DIB: its 40-byte header and its rows (pixels given top row first, as 0xRRGGBB).
inline TBytes DibInfo(int width, int height) {
  TBytes info;
  const int stride = ((width * 24 + 31) / 32) * 4;
  info.U32(40).I32(width).I32(height).U16(1).U16(24).U32(0).U32(uint32_t(stride * height)).I32(3780).I32(3780)
      .U32(0).U32(0);
  return info;
}
inline TBytes DibBits(int width, int height, const std::vector<uint32_t>& topDownRgb) {
  TBytes bits;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = topDownRgb[size_t(y * width + x)];
      bits.U8(uint8_t(c & 0xFF)).U8(uint8_t((c >> 8) & 0xFF)).U8(uint8_t((c >> 16) & 0xFF));
    }
    bits.Pad4();
  }
  return bits;
}

// An enhanced metafile whose frame is width x height device pixels of a reference device of 96 dots per
// inch (the frame is stored in whole hundredths of a millimetre, exact for multiples of 48 pixels).
class TEmfWriter {
 public:
  explicit TEmfWriter(int width = 96, int height = 48, uint16_t handles = 8) : FHandles(handles) {
    TBytes h;
    h.U32(1).U32(88);
    h.Ints({0, 0, width - 1, height - 1});                                      // bounds, device pixels
    h.Ints({0, 0, width * 2540 / 96, height * 2540 / 96});                      // frame, 0.01 mm
    h.U32(0x464D4520).U32(0x10000).U32(0).U32(0).U16(handles).U16(0);          // signature, version, sizes
    h.U32(0).U32(0).U32(0);                                                     // description, palette
    h.I32(960).I32(960).I32(254).I32(254);                                      // device: 96 per inch
    FBytes = h;
    FRecords = 1;
  }

  // One record: type, size (8 + the payload, or a given size), payload.
  TEmfWriter& Rec(uint32_t type, const TBytes& payload, int64_t sizeOverride = -1) {
    FBytes.U32(type).U32(uint32_t(sizeOverride >= 0 ? sizeOverride : 8 + payload.Size())).Raw(payload.Data);
    ++FRecords;
    return *this;
  }
  TEmfWriter& Ints(uint32_t type, std::initializer_list<int32_t> values) {
    TBytes b;
    b.Ints(values);
    return Rec(type, b);
  }

  TEmfWriter& CreateBrush(uint32_t index, uint32_t colour, uint32_t style = 0, uint32_t hatch = 0) {
    return Ints(39, {int32_t(index), int32_t(style), int32_t(colour), int32_t(hatch)});
  }
  TEmfWriter& CreatePen(uint32_t index, int width, uint32_t colour, uint32_t style = 0) {
    return Ints(38, {int32_t(index), int32_t(style), width, 0, int32_t(colour)});
  }
  TEmfWriter& Select(uint32_t index) { return Ints(37, {int32_t(index)}); }
  TEmfWriter& Delete(uint32_t index) { return Ints(40, {int32_t(index)}); }
  static constexpr uint32_t kNullPen = 0x80000008;
  static constexpr uint32_t kNullBrush = 0x80000005;
  TEmfWriter& Rectangle(int l, int t, int r, int b) { return Ints(43, {l, t, r, b}); }
  TEmfWriter& Ellipse(int l, int t, int r, int b) { return Ints(42, {l, t, r, b}); }
  TEmfWriter& MoveTo(int x, int y) { return Ints(27, {x, y}); }
  TEmfWriter& LineTo(int x, int y) { return Ints(54, {x, y}); }
  // 16-bit points; count, when given, is what the record claims.
  TEmfWriter& Poly16(uint32_t type, const std::vector<QPoint>& points, int64_t count = -1) {
    TBytes b;
    b.Ints({0, 0, 0, 0}).U32(uint32_t(count >= 0 ? count : int64_t(points.size())));
    for (const QPoint& p : points) b.I16(int16_t(p.x())).I16(int16_t(p.y()));
    return Rec(type, b);
  }
  TEmfWriter& Polyline16(const std::vector<QPoint>& points, int64_t count = -1) { return Poly16(87, points, count); }
  TEmfWriter& Polygon16(const std::vector<QPoint>& points) { return Poly16(86, points); }
  TEmfWriter& Polygon(const std::vector<QPoint>& points) {
    TBytes b;
    b.Ints({0, 0, 0, 0}).U32(uint32_t(points.size()));
    for (const QPoint& p : points) b.I32(p.x()).I32(p.y());
    return Rec(3, b);
  }
  TEmfWriter& SaveDC() { return Rec(33, TBytes()); }
  TEmfWriter& RestoreDC(int which = -1) { return Ints(34, {which}); }
  TEmfWriter& IntersectClip(int l, int t, int r, int b) { return Ints(30, {l, t, r, b}); }
  TEmfWriter& MapMode(int mode) { return Ints(17, {mode}); }
  TEmfWriter& WindowExt(int x, int y) { return Ints(9, {x, y}); }
  TEmfWriter& WindowOrg(int x, int y) { return Ints(10, {x, y}); }
  TEmfWriter& ViewportExt(int x, int y) { return Ints(11, {x, y}); }
  TEmfWriter& TextColour(uint32_t colour) { return Ints(24, {int32_t(colour)}); }
  TEmfWriter& BkMode(int mode) { return Ints(18, {mode}); }
  TEmfWriter& TextAlign(uint32_t align) { return Ints(22, {int32_t(align)}); }
  TEmfWriter& Font(uint32_t index, int height, const QString& face, int weight = 400) {
    TBytes b;
    b.U32(index).I32(height).I32(0).I32(0).I32(0).I32(weight);
    b.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    for (int i = 0; i < 32; ++i) b.U16(i < face.size() ? face[i].unicode() : 0);
    return Rec(82, b);
  }
  // ExtTextOutW at the reference point, without advances.
  TEmfWriter& Text(int x, int y, const QString& text) {
    TBytes b;
    b.Ints({0, 0, 0, 0}).U32(1).F32(0).F32(0);  // bounds, graphics mode, scales
    const uint32_t offString = 8 + 68 + 4;  // record head, fields, padding
    b.I32(x).I32(y).U32(uint32_t(text.size())).U32(offString).U32(0).Ints({0, 0, 0, 0}).U32(0);
    b.U32(0);  // padding up to the string
    for (QChar c : text) b.U16(c.unicode());
    b.Pad4();
    return Rec(84, b);
  }
  // StretchDIBits of a whole DIB onto the destination.
  TEmfWriter& StretchDib(int x, int y, int cx, int cy, int width, int height, const std::vector<uint32_t>& rgb) {
    const TBytes info = DibInfo(width, height), bits = DibBits(width, height, rgb);
    TBytes b;
    const uint32_t offInfo = 80, offBits = offInfo + uint32_t(info.Size());
    b.Ints({0, 0, 0, 0}).I32(x).I32(y).I32(0).I32(0).I32(width).I32(height);
    b.U32(offInfo).U32(uint32_t(info.Size())).U32(offBits).U32(uint32_t(bits.Size())).U32(0).U32(0x00CC0020);
    b.I32(cx).I32(cy).Raw(info.Data).Raw(bits.Data);
    return Rec(81, b);
  }
  TEmfWriter& Comment(const QByteArray& data) {
    TBytes b;
    b.U32(uint32_t(data.size())).Raw(data).Pad4();
    return Rec(70, b);
  }

  // The bytes with the end record and the header's byte and record counts.
  QByteArray Finish(bool endRecord = true) {
    if (endRecord) Ints(14, {0, 16, 20});
    QByteArray out = FBytes.Data;
    const uint32_t bytes = uint32_t(out.size()), records = uint32_t(FRecords);
    std::memcpy(out.data() + 48, &bytes, 4);
    std::memcpy(out.data() + 52, &records, 4);
    return out;
  }

 private:
  TBytes FBytes;
  int FRecords = 0;
  uint16_t FHandles;
};

// A Windows metafile, with a placeable header whose box is width x height units at 96 units per inch, or
// without one.
class TWmfWriter {
 public:
  explicit TWmfWriter(int width = 96, int height = 48, bool placeable = true, uint16_t objects = 8)
      : FPlaceable(placeable), FObjects(objects) {
    if (placeable) {
      TBytes p;
      p.U32(0x9AC6CDD7).U16(0).I16(0).I16(0).I16(int16_t(width)).I16(int16_t(height)).U16(96).U32(0);
      uint16_t sum = 0;
      for (int i = 0; i < 10; ++i) {
        uint16_t w;
        std::memcpy(&w, p.Data.constData() + i * 2, 2);
        sum ^= w;
      }
      p.U16(sum);
      FBytes = p;
    }
    FHeaderAt = FBytes.Size();
    FBytes.U16(1).U16(9).U16(0x0300).U32(0).U16(objects).U32(0).U16(0);
  }

  // One record: size in words (6-byte head plus the parameters, or a given size), function, parameters.
  TWmfWriter& Rec(uint16_t function, const TBytes& params, int64_t wordsOverride = -1) {
    TBytes p = params;
    p.Pad2();
    const uint32_t words = uint32_t(wordsOverride >= 0 ? wordsOverride : 3 + p.Size() / 2);
    FBytes.U32(words).U16(function).Raw(p.Data);
    FMaxRecord = std::max<uint32_t>(FMaxRecord, words);
    return *this;
  }
  TWmfWriter& Words(uint16_t function, std::initializer_list<int16_t> values) {
    TBytes b;
    b.Words(values);
    return Rec(function, b);
  }
  TWmfWriter& MapMode(int mode) { return Words(0x0103, {int16_t(mode)}); }
  TWmfWriter& WindowOrg(int x, int y) { return Words(0x020B, {int16_t(y), int16_t(x)}); }
  TWmfWriter& WindowExt(int x, int y) { return Words(0x020C, {int16_t(y), int16_t(x)}); }
  TWmfWriter& CreateBrush(uint32_t colour, uint16_t style = 0) {
    TBytes b;
    b.U16(style).U32(colour).U16(0);
    return Rec(0x02FC, b);
  }
  TWmfWriter& CreatePen(int width, uint32_t colour, uint16_t style = 0) {
    TBytes b;
    b.U16(style).I16(int16_t(width)).I16(0).U32(colour);
    return Rec(0x02FA, b);
  }
  TWmfWriter& Select(uint16_t index) { return Words(0x012D, {int16_t(index)}); }
  TWmfWriter& Delete(uint16_t index) { return Words(0x01F0, {int16_t(index)}); }
  TWmfWriter& Rectangle(int l, int t, int r, int b) {
    return Words(0x041B, {int16_t(b), int16_t(r), int16_t(t), int16_t(l)});
  }
  TWmfWriter& Ellipse(int l, int t, int r, int b) {
    return Words(0x0418, {int16_t(b), int16_t(r), int16_t(t), int16_t(l)});
  }
  TWmfWriter& Polyline(const std::vector<QPoint>& points, int count = -1) {
    TBytes b;
    b.I16(int16_t(count >= 0 ? count : int(points.size())));
    for (const QPoint& p : points) b.I16(int16_t(p.x())).I16(int16_t(p.y()));
    return Rec(0x0325, b);
  }
  TWmfWriter& TextColour(uint32_t colour) {
    TBytes b;
    b.U32(colour);
    return Rec(0x0209, b);
  }
  TWmfWriter& BkMode(int mode) { return Words(0x0102, {int16_t(mode)}); }
  TWmfWriter& Font(int height, const QByteArray& face) {
    TBytes b;
    b.I16(int16_t(height)).I16(0).I16(0).I16(0).I16(400);
    b.U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
    b.Raw(face).U8(0);
    return Rec(0x02FB, b);
  }
  TWmfWriter& TextOut(int x, int y, const QByteArray& text) {
    TBytes b;
    b.I16(int16_t(text.size())).Raw(text).Pad2().I16(int16_t(y)).I16(int16_t(x));
    return Rec(0x0521, b);
  }
  // StretchDIB of a whole packed DIB onto the destination.
  TWmfWriter& StretchDib(int x, int y, int cx, int cy, int width, int height, const std::vector<uint32_t>& rgb) {
    TBytes b;
    b.U32(0x00CC0020).U16(0).I16(int16_t(height)).I16(int16_t(width)).I16(0).I16(0);
    b.I16(int16_t(cy)).I16(int16_t(cx)).I16(int16_t(y)).I16(int16_t(x));
    b.Raw(DibInfo(width, height).Data).Raw(DibBits(width, height, rgb).Data);
    return Rec(0x0F43, b);
  }

  QByteArray Finish(bool endRecord = true) {
    if (endRecord) Rec(0x0000, TBytes());
    QByteArray out = FBytes.Data;
    const uint32_t words = uint32_t((out.size() - FHeaderAt) / 2);
    std::memcpy(out.data() + FHeaderAt + 6, &words, 4);
    std::memcpy(out.data() + FHeaderAt + 12, &FMaxRecord, 4);
    return out;
  }

 private:
  TBytes FBytes;
  qsizetype FHeaderAt = 0;
  bool FPlaceable;
  uint16_t FObjects;
  uint32_t FMaxRecord = 0;
};

}  // namespace testsupport
