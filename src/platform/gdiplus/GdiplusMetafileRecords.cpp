// The two record decoders of the metafile player: enhanced metafile records and Windows metafile records,
// read field by field with their bounds checked, handed to the player's device context.
#include "platform/gdiplus/GdiplusMetafile.h"

#include "platform/rtl/Encoding.h"

#include <cstring>

namespace Gdiplus::metafile {

namespace {

// One record: its bytes, read little-endian. Callers check Has before they read.
class Record {
 public:
  // Keeps the pointer without copying, so the bytes must outlive the Record.
  Record(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  size_t Size() const { return FSize; }
  // The second test subtracts instead of adding offset and bytes, so huge values from a damaged
  // record can't wrap around. With a size of 20, Has(16, 8) is false because only 4 bytes remain,
  // while Has(20, 0) is true: an empty range at the very end is allowed.
  bool Has(size_t offset, size_t bytes) const { return offset <= FSize && bytes <= FSize - offset; }
  const uint8_t* At(size_t offset) const { return FData + offset; }
  // memcpy rather than a cast, because fields may lie at addresses that aren't aligned for their
  // type. The other integer readers of more than one byte work the same way.
  uint32_t U32(size_t at) const {
    uint32_t v;
    std::memcpy(&v, FData + at, 4);
    return v;
  }
  int32_t I32(size_t at) const { return int32_t(U32(at)); }
  uint16_t U16(size_t at) const {
    uint16_t v;
    std::memcpy(&v, FData + at, 2);
    return v;
  }
  int16_t I16(size_t at) const { return int16_t(U16(at)); }
  float F32(size_t at) const {
    float v;
    std::memcpy(&v, FData + at, 4);
    return v;
  }
  uint8_t U8(size_t at) const { return FData[at]; }

 private:
  const uint8_t* FData;
  size_t FSize;
};

// Red sits in the lowest byte, then green, then blue; the top byte is dropped. 0x00FF8000 gives
// red 0, green 128, blue 255.
QColor ColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// ---- Enhanced metafiles ----

enum : uint32_t {
  // The numbers are the type values stored in the records. Order matters: 85 to 89 repeat 2 to 6
  // in the same sequence for 16-bit points, and Enhanced maps one range to the other by their
  // fixed distance.
  EMR_HEADER = 1, EMR_POLYBEZIER = 2, EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYBEZIERTO = 5,
  EMR_POLYLINETO = 6, EMR_POLYPOLYLINE = 7, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETBRUSHORGEX = 13,
  EMR_EOF = 14, EMR_SETPIXELV = 15, EMR_SETMAPPERFLAGS = 16, EMR_SETMAPMODE = 17, EMR_SETBKMODE = 18,
  EMR_SETPOLYFILLMODE = 19, EMR_SETROP2 = 20, EMR_SETSTRETCHBLTMODE = 21, EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_OFFSETCLIPRGN = 26, EMR_MOVETOEX = 27, EMR_SETMETARGN = 28,
  EMR_EXCLUDECLIPRECT = 29, EMR_INTERSECTCLIPRECT = 30, EMR_SCALEVIEWPORTEXTEX = 31, EMR_SCALEWINDOWEXTEX = 32,
  EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36,
  EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
  EMR_ANGLEARC = 41, EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46,
  EMR_PIE = 47, EMR_SELECTPALETTE = 48, EMR_CREATEPALETTE = 49, EMR_REALIZEPALETTE = 52, EMR_LINETO = 54,
  EMR_ARCTO = 55, EMR_SETARCDIRECTION = 57, EMR_SETMITERLIMIT = 58, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STROKEPATH = 64,
  EMR_FLATTENPATH = 65, EMR_WIDENPATH = 66, EMR_SELECTCLIPPATH = 67, EMR_ABORTPATH = 68, EMR_COMMENT = 70,
  EMR_FILLRGN = 71, EMR_FRAMERGN = 72, EMR_PAINTRGN = 74, EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76,
  EMR_STRETCHBLT = 77, EMR_SETDIBITSTODEVICE = 80, EMR_STRETCHDIBITS = 81, EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85, EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87,
  EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89, EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91,
  EMR_CREATEMONOBRUSH = 93, EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
};

// With this option the spacing array of a text record holds an x and a y advance for each
// character, so its entries are 8 bytes wide instead of 4.
constexpr uint32_t ETO_PDY = 0x2000;

// Two corners as four 32-bit integers: left, top, right, bottom. The result isn't normalized, so
// reversed corners give a negative width or height. The caller must have checked 16 bytes.
QRectF Box(const Record& r, size_t at) {
  return QRectF(QPointF(r.I32(at), r.I32(at + 4)), QPointF(r.I32(at + 8), r.I32(at + 12)));
}

QPointF Point32(const Record& r, size_t at) { return QPointF(r.I32(at), r.I32(at + 4)); }

// Points of 8 (32-bit) or 4 (16-bit) bytes: false when the record holds fewer than it counts.
bool ReadPoints(const Record& r, size_t at, uint32_t count, bool small, QPolygonF& out) {
  const size_t each = small ? 4 : 8;
  // Has(at, 0) comes first so that Size() - at can't wrap. Dividing the remaining bytes avoids an
  // overflow in count * each, and the test precedes the resize, so a wrong count fails before it
  // allocates. A 44-byte record with 32-bit points from 28 has room for (44 - 28) / 8 = 2.
  if (!r.Has(at, 0) || count > (r.Size() - at) / each) return false;
  out.resize(qsizetype(count));
  for (uint32_t i = 0; i < count; ++i) {
    const size_t p = at + i * each;
    out[qsizetype(i)] = small ? QPointF(r.I16(p), r.I16(p + 2)) : QPointF(r.I32(p), r.I32(p + 4));
  }
  return true;
}

// Bounds, count, points: the single poly records.
bool Poly(const Record& r, bool small, QPolygonF& points) {
  // The 8-byte head and 16 bytes of bounds put the count at 24 and the points at 28. The bounds
  // are not used.
  return r.Has(24, 4) && ReadPoints(r, 28, r.U32(24), small, points);
}

// Bounds, number of polys, total points, the counts, the points.
bool PolyPoly(const Record& r, bool small, std::vector<QPolygonF>& polys) {
  // This check also makes the subtraction of 32 below valid.
  if (!r.Has(24, 8)) return false;
  const uint32_t n = r.U32(24), total = r.U32(28);
  if (n > (r.Size() - 32) / 4) return false;
  // The points start after the n counts: with n = 2 they begin at byte 40.
  const size_t pointsAt = 32 + size_t(n) * 4;
  QPolygonF all;
  if (!ReadPoints(r, pointsAt, total, small, all)) return false;
  // 64 bits wide, so that adding a 32-bit count to it can't wrap past the comparison with total.
  uint64_t used = 0;
  polys.clear();
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t count = r.U32(32 + size_t(i) * 4);
    // Each polygon takes the next slice of the shared point list. Counts 3 and 4 with a total of 7
    // give points 0 to 2 and 3 to 6; a count running past the total rejects the record. Points
    // left over after the last polygon are ignored.
    if (used + count > total) return false;
    polys.push_back(all.mid(qsizetype(used), qsizetype(count)));
    used += count;
  }
  return true;
}

// The rectangles of a region record's data, in the record's units.
bool RegionRects(const Record& r, size_t at, uint32_t bytes, QPainterPath& out) {
  // The data opens with a 32-byte header, so fewer bytes are refused before 32 is subtracted. Its
  // rectangle count sits 8 bytes in, and 64 bytes of data allow at most (64 - 32) / 16 = 2
  // rectangles.
  if (!r.Has(at, bytes) || bytes < 32) return false;
  const uint32_t count = r.U32(at + 8);
  if (count > (bytes - 32) / 16) return false;
  out = QPainterPath();
  // Winding fill keeps overlapping rectangles filled. Normalizing each one below makes them all
  // run in the same direction, so two that overlap can't cancel out.
  out.setFillRule(Qt::WindingFill);
  for (uint32_t i = 0; i < count; ++i) out.addRect(Box(r, at + 32 + size_t(i) * 16).normalized());
  return true;
}

// A DIB given by offsets from the record's start; ok is false when the offsets leave the record.
QImage RecordDib(const Record& r, uint32_t offInfo, uint32_t infoBytes, uint32_t offBits, uint32_t bitsBytes,
                 bool& ok) {
  // Two outcomes must stay apart for the callers: ok false means the record is damaged and
  // playback ends, while ok true with a null image means that there is no bitmap, or one that
  // didn't decode.
  ok = r.Has(offInfo, infoBytes) && r.Has(offBits, bitsBytes);
  if (!ok || infoBytes == 0) return QImage();
  return DecodeDib(r.At(offInfo), infoBytes, bitsBytes > 0 ? r.At(offBits) : nullptr, bitsBytes);
}

// Whether the DIB's rows run bottom-up (a positive height), which turns the source rectangle's y.
bool BottomUp(const Record& r, uint32_t offInfo, uint32_t infoBytes) {
  // The height is a 32-bit value at 8 in the long header form and a 16-bit value at 6 in the short
  // one. The reads rely on RecordDib having already accepted offInfo and infoBytes.
  if (infoBytes >= 40) return r.I32(offInfo + 8) > 0;
  if (infoBytes >= 12) return r.I16(offInfo + 6) > 0;
  return false;
}

// For a DIB call on a bottom-up image, y is turned to count from the top: with an image 100 high,
// y = 10 and h = 20, the top edge becomes 100 - 10 - 20 = 70. Without dibCall the offsets are
// never read, so callers may pass zeros.
QRectF SourceRect(const Record& r, uint32_t offInfo, uint32_t infoBytes, const QImage& image, double x, double y,
                  double w, double h, bool dibCall) {
  // The bitmap calls give the source from the picture's top; the DIB calls from the first row stored.
  if (dibCall && BottomUp(r, offInfo, infoBytes)) y = image.height() - y - h;
  return QRectF(x, y, w, h);
}

// Decodes one record and applies it to the player. False means that the record is too short for
// its fields or points outside itself, and PlayEnhanced then stops. A record that is merely
// unsupported, or names an unsuitable object, returns true so that playback goes on.
bool Enhanced(Player& p, uint32_t type, const Record& r) {
  // A reference to the live state: assignments through s take effect at once, and s.brush shows
  // what SelectObject has just changed.
  DCState& s = p.State();
  switch (type) {
    case EMR_HEADER: return true;
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: {
      // Within this group of cases only the 16-bit types are numbered 85 or higher.
      const bool small = type >= EMR_POLYBEZIER16;
      QPolygonF points;
      if (!Poly(r, small, points)) return false;
      // Folds a 16-bit type onto its 32-bit twin: 86 - 85 + 2 = 3, a polygon. The default can only
      // be the polyline-to pair, since the outer labels admit nothing else.
      switch (small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type) {
        case EMR_POLYBEZIER: p.PolyBezier(points); break;
        case EMR_POLYGON: p.Polygon(points); break;
        case EMR_POLYLINE: p.Polyline(points); break;
        case EMR_POLYBEZIERTO: p.PolyBezierTo(points); break;
        default: p.PolylineTo(points); break;
      }
      return true;
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
      std::vector<QPolygonF> polys;
      // The 16-bit pair is 90 and 91 and the 32-bit pair 7 and 8, so one comparison tells the
      // point size.
      if (!PolyPoly(r, type >= EMR_POLYPOLYLINE16, polys)) return false;
      if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16) p.PolyPolygon(polys);
      else p.PolyPolyline(polys);
      return true;
    }
    case EMR_SETWINDOWEXTEX: case EMR_SETWINDOWORGEX: case EMR_SETVIEWPORTEXTEX: case EMR_SETVIEWPORTORGEX: {
      if (!r.Has(8, 8)) return false;
      const double x = r.I32(8), y = r.I32(12);
      if (type == EMR_SETWINDOWEXTEX) p.SetWindowExt(x, y);
      else if (type == EMR_SETWINDOWORGEX) p.SetWindowOrg(x, y);
      else if (type == EMR_SETVIEWPORTEXTEX) p.SetViewportExt(x, y);
      else p.SetViewportOrg(x, y);
      return true;
    }
    case EMR_SCALEVIEWPORTEXTEX: case EMR_SCALEWINDOWEXTEX:
      if (!r.Has(8, 16)) return false;
      if (type == EMR_SCALEVIEWPORTEXTEX) p.ScaleViewportExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
      else p.ScaleWindowExt(r.I32(8), r.I32(12), r.I32(16), r.I32(20));
      return true;
    case EMR_SETWORLDTRANSFORM: case EMR_MODIFYWORLDTRANSFORM: {
      // Both carry six floats; the modifying record adds a 4-byte mode at 32, hence 28 bytes.
      if (!r.Has(8, type == EMR_SETWORLDTRANSFORM ? 24 : 28)) return false;
      // The six floats are stored in the order QTransform takes them: m11, m12, m21, m22, dx, dy.
      const QTransform t(r.F32(8), r.F32(12), r.F32(16), r.F32(20), r.F32(24), r.F32(28));
      if (type == EMR_SETWORLDTRANSFORM) p.SetWorldTransform(t);
      else p.ModifyWorldTransform(t, r.I32(32));
      return true;
    }
    case EMR_SETPIXELV:
      if (!r.Has(8, 12)) return false;
      p.SetPixel(Point32(r, 8), ColorRef(r.U32(16)));
      return true;
    case EMR_SETMAPMODE: case EMR_SETBKMODE: case EMR_SETPOLYFILLMODE: case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR: case EMR_SETBKCOLOR: case EMR_SETSTRETCHBLTMODE: case EMR_SETARCDIRECTION:
    case EMR_SETMITERLIMIT: {
      if (!r.Has(8, 4)) return false;
      const uint32_t v = r.U32(8);
      // The map mode goes through the player; the other settings are stored straight into the
      // state.
      switch (type) {
        case EMR_SETMAPMODE: p.SetMapMode(int(v)); break;
        case EMR_SETBKMODE: s.bkMode = int(v); break;
        case EMR_SETPOLYFILLMODE: s.fillMode = int(v); break;
        case EMR_SETTEXTALIGN: s.textAlign = v; break;
        case EMR_SETTEXTCOLOR: s.textColor = ColorRef(v); break;
        case EMR_SETBKCOLOR: s.bkColor = ColorRef(v); break;
        case EMR_SETSTRETCHBLTMODE: s.stretchMode = int(v); break;
        case EMR_SETARCDIRECTION: s.arcDirection = int(v); break;
        // The value is read as an integer and kept only from 1 to 1000; anything else gives 10.
        // The bits of the float 10.0 read as 1092616192 here, and so also end up as 10.
        default: s.miterLimit = v >= 1 && v <= 1000 ? double(v) : 10; break;
      }
      return true;
    }
    // Accepted without any effect and not counted as skipped. A path stays as it was built, since
    // flattening and widening do nothing here.
    case EMR_SETBRUSHORGEX: case EMR_SETMAPPERFLAGS: case EMR_SETROP2: case EMR_SETMETARGN:
    case EMR_SELECTPALETTE: case EMR_REALIZEPALETTE: case EMR_FLATTENPATH: case EMR_WIDENPATH:
      return true;
    case EMR_OFFSETCLIPRGN:
      if (!r.Has(8, 8)) return false;
      p.OffsetClip(r.I32(8), r.I32(12));
      return true;
    case EMR_MOVETOEX: case EMR_LINETO:
      if (!r.Has(8, 8)) return false;
      if (type == EMR_MOVETOEX) p.MoveTo(Point32(r, 8));
      else p.LineTo(Point32(r, 8));
      return true;
    case EMR_EXCLUDECLIPRECT: case EMR_INTERSECTCLIPRECT:
      if (!r.Has(8, 16)) return false;
      if (type == EMR_INTERSECTCLIPRECT) p.IntersectClipRect(Box(r, 8));
      else p.ExcludeClipRect(Box(r, 8));
      return true;
    case EMR_SAVEDC: p.SaveDC(); return true;
    case EMR_RESTOREDC:
      if (!r.Has(8, 4)) return false;
      // Passed signed, because GDI takes a negative level as relative: -1 is the most recent save.
      p.RestoreDC(r.I32(8));
      return true;
    case EMR_SELECTOBJECT: case EMR_DELETEOBJECT:
      if (!r.Has(8, 4)) return false;
      // The full 32-bit handle is passed on, with the high bit that marks a stock object still in
      // it.
      if (type == EMR_SELECTOBJECT) p.SelectObject(r.U32(8));
      else p.DeleteObject(r.U32(8));
      return true;
    case EMR_CREATEPEN: {
      if (!r.Has(8, 20)) return false;
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Pen;
      o->pen.style = int(r.U32(12));
      // The width is a point in the record; its x at 16 is used and its y at 20 is ignored.
      o->pen.width = r.I32(16);
      o->pen.color = ColorRef(r.U32(24));
      // Enhanced records name their own slot, and slot 0 is reserved for the metafile, so an
      // object for it is dropped. The clamp keeps an index above INT32_MAX from turning negative
      // in the cast. The other create records below do the same.
      if (r.U32(8) != 0) p.CreateObject(int(std::min<uint32_t>(r.U32(8), INT32_MAX)), std::move(o));
      return true;
    }
    case EMR_EXTCREATEPEN: {
      // The fixed part ends at 52, where the dash entries begin, so this check also covers the
      // subtraction in the entry test.
      if (!r.Has(8, 44)) return false;
      const uint32_t entries = r.U32(48);
      if (entries > (r.Size() - 52) / 4) return false;
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Pen;
      o->pen.style = int(r.U32(28));
      o->pen.width = r.U32(32);
      o->pen.color = ColorRef(r.U32(40));
      // Only the low four bits, the line style, are replaced; the rest of the style stays. 0x10002
      // becomes 0x10005.
      if (r.U32(36) == 1) o->pen.style = (o->pen.style & ~0x0F) | 5;  // a hollow brush draws nothing
      // At most 64 dashes are kept, however many the record holds.
      for (uint32_t i = 0; i < entries && i < 64; ++i) o->pen.dashes.push_back(r.U32(52 + size_t(i) * 4));
      if (r.U32(8) != 0) p.CreateObject(int(std::min<uint32_t>(r.U32(8), INT32_MAX)), std::move(o));
      return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      if (!r.Has(8, 16)) return false;
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Brush;
      o->brush.style = int(r.U32(12));
      o->brush.color = ColorRef(r.U32(16));
      o->brush.hatch = int(r.U32(20));
      // Other styles fall back to solid. Style 3 in particular is kept for the pattern records,
      // which set it together with an image.
      if (o->brush.style != 0 && o->brush.style != 1 && o->brush.style != 2) o->brush.style = 0;
      if (r.U32(8) != 0) p.CreateObject(int(std::min<uint32_t>(r.U32(8), INT32_MAX)), std::move(o));
      return true;
    }
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: {
      if (!r.Has(8, 24)) return false;
      bool ok;
      // The four values are the offset and size of the header, then the offset and size of the
      // bits. An image that fails to decode still yields a brush with a null pattern, so the slot
      // is filled and later records can refer to it.
      QImage pattern = RecordDib(r, r.U32(16), r.U32(20), r.U32(24), r.U32(28), ok);
      if (!ok) return false;
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Brush;
      o->brush.style = 3;
      o->brush.color = Qt::black;
      o->brush.pattern = std::move(pattern);
      if (r.U32(8) != 0) p.CreateObject(int(std::min<uint32_t>(r.U32(8), INT32_MAX)), std::move(o));
      return true;
    }
    case EMR_CREATEPALETTE: {
      if (!r.Has(8, 4)) return false;
      // A plain object of the default kind that only occupies the slot, so later records naming it
      // find it taken.
      if (r.U32(8) != 0) p.CreateObject(int(std::min<uint32_t>(r.U32(8), INT32_MAX)), std::make_unique<Object>());
      return true;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      // The index and the fixed font fields with the full 32-character name end at byte 104.
      if (!r.Has(8, 96)) return false;
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Font;
      FontSpec& f = o->font;
      f.height = r.I32(12);
      f.width = r.I32(16);
      f.escapement = r.I32(20);
      f.weight = r.I32(28);
      f.italic = r.U8(32) != 0;
      f.underline = r.U8(33) != 0;
      f.strikeOut = r.U8(34) != 0;
      f.charSet = r.U8(35);
      const size_t faceAt = 40;
      // The check above guarantees 64 bytes of name, so this comes to 32. A name that fills all of
      // them has no terminating zero, and the count ends the loop instead.
      const size_t chars = std::min<size_t>(32, (r.Size() - faceAt) / 2);
      QString face;
      for (size_t i = 0; i < chars; ++i) {
        const char16_t c = r.U16(faceAt + i * 2);
        if (c == 0) break;
        face.append(QChar(c));
      }
      f.face = face;
      if (r.U32(8) != 0) p.CreateObject(int(std::min<uint32_t>(r.U32(8), INT32_MAX)), std::move(o));
      return true;
    }
    case EMR_ANGLEARC:
      if (!r.Has(8, 20)) return false;
      // Centre, radius, then start angle and sweep; the radius is unsigned and the angles are
      // floats.
      p.AngleArc(Point32(r, 8), r.U32(16), r.F32(20), r.F32(24));
      return true;
    case EMR_ELLIPSE: case EMR_RECTANGLE:
      if (!r.Has(8, 16)) return false;
      if (type == EMR_ELLIPSE) p.Ellipse(Box(r, 8));
      else p.Rectangle(Box(r, 8));
      return true;
    case EMR_ROUNDRECT:
      if (!r.Has(8, 24)) return false;
      // The two values after the box are the width and height of the corner ellipse.
      p.RoundRect(Box(r, 8), r.I32(24), r.I32(28));
      return true;
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
      if (!r.Has(8, 32)) return false;
      // The codes that Player::Arc expects: 0 arc, 1 chord, 2 pie, 3 arc joined to the current
      // position. Windows passes the first three with the same meaning.
      const int kind = type == EMR_ARC ? 0 : type == EMR_CHORD ? 1 : type == EMR_PIE ? 2 : 3;
      p.Arc(Box(r, 8), Point32(r, 24), Point32(r, 32), kind);
      return true;
    }
    case EMR_BEGINPATH: p.BeginPath(); return true;
    case EMR_ENDPATH: p.EndPath(); return true;
    case EMR_CLOSEFIGURE: p.CloseFigure(); return true;
    case EMR_ABORTPATH: p.AbortPath(); return true;
    case EMR_FILLPATH: p.FillPath(); return true;
    case EMR_STROKEPATH: p.StrokePath(); return true;
    case EMR_STROKEANDFILLPATH: p.StrokeAndFillPath(); return true;
    case EMR_SELECTCLIPPATH:
      if (!r.Has(8, 4)) return false;
      p.SelectClipPath(r.I32(8));
      return true;
    case EMR_FILLRGN: case EMR_FRAMERGN: case EMR_PAINTRGN: {
      // The region size is always at 24, but what follows differs: nothing more when painting, a
      // brush handle at 28 when filling, and the handle plus a frame width and height when
      // framing. The region data starts after that.
      const size_t dataAt = type == EMR_FILLRGN ? 32 : type == EMR_FRAMERGN ? 40 : 28;
      if (!r.Has(8, dataAt - 8)) return false;
      QPainterPath region;
      if (!RegionRects(r, dataAt, r.U32(24), region)) return false;
      if (type == EMR_PAINTRGN) {
        p.FillRegion(region, s.brush);
        return true;
      }
      // Looked up for every handle, but used only when the stock bit is clear.
      const Object* brush = p.ObjectAt(r.U32(28));
      BrushSpec spec;
      // A stock brush has no entry to look up here, so SelectObject is borrowed to resolve it:
      // select it, copy the resulting brush, then put the old one back. Without that last step
      // later shapes would be painted with the region's brush.
      if ((r.U32(28) & 0x80000000u) != 0) {
        const BrushSpec current = s.brush;
        p.SelectObject(r.U32(28));
        spec = s.brush;
        s.brush = current;
      } else if (brush != nullptr && brush->kind == ObjectKind::Brush) {
        spec = brush->brush;
      } else {
        // An empty slot or an object that isn't a brush draws nothing, and the record still counts
        // as sound.
        return true;
      }
      if (type == EMR_FILLRGN) p.FillRegion(region, spec);
      else p.FrameRegion(region, spec, r.I32(32), r.I32(36));
      return true;
    }
    case EMR_EXTSELECTCLIPRGN: {
      if (!r.Has(8, 8)) return false;
      const uint32_t bytes = r.U32(8);
      const int mode = r.I32(12);
      // Zero bytes is a valid request without a region, passed on as null. It must be handled
      // before RegionRects, which refuses anything under 32 bytes.
      if (bytes == 0) {
        p.SelectClipRegion(nullptr, mode);
        return true;
      }
      QPainterPath region;
      if (!RegionRects(r, 16, bytes, region)) return false;
      p.SelectClipRegion(&region, mode);
      return true;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: {
      const bool stretch = type == EMR_STRETCHBLT;
      // The stretching record adds a source width and height at 100 and 104, hence the extra 8
      // bytes.
      if (!r.Has(8, stretch ? 100 : 92)) return false;
      const QRectF dest(r.I32(24), r.I32(28), r.I32(32), r.I32(36));
      const uint32_t rop = r.U32(40);
      bool ok;
      const QImage image = RecordDib(r, r.U32(84), r.U32(88), r.U32(92), r.U32(96), ok);
      if (!ok) return false;
      // A header was given but didn't decode, so the record is skipped. With no header at all the
      // null image goes on to DrawBitmap, because operations such as a pattern fill need no
      // source.
      if (image.isNull() && r.U32(88) != 0) {
        ++p.Stats().skipped;
        return true;
      }
      // A plain blit stores no source size; it equals the destination size.
      const double w = stretch ? r.I32(100) : dest.width(), h = stretch ? r.I32(104) : dest.height();
      p.DrawBitmap(dest, image, SourceRect(r, 0, 0, image, r.I32(44), r.I32(48), w, h, false), rop);
      return true;
    }
    case EMR_STRETCHDIBITS: case EMR_SETDIBITSTODEVICE: {
      const bool stretch = type == EMR_STRETCHDIBITS;
      if (!r.Has(8, stretch ? 72 : 68)) return false;
      const uint32_t offInfo = r.U32(48), infoBytes = r.U32(52);
      bool ok;
      const QImage image = RecordDib(r, offInfo, infoBytes, r.U32(56), r.U32(60), ok);
      if (!ok) return false;
      // Unlike the bitmap records above, these have no form without a source, so every null image
      // is skipped.
      if (image.isNull()) {
        ++p.Stats().skipped;
        return true;
      }
      const double cx = r.I32(40), cy = r.I32(44);
      // The record without stretching has no destination size of its own and draws at the source
      // size.
      const QRectF dest(r.I32(24), r.I32(28), stretch ? r.I32(72) : cx, stretch ? r.I32(76) : cy);
      // Only the stretching record stores a raster operation; the other one uses a fixed value.
      p.DrawBitmap(dest, image, SourceRect(r, offInfo, infoBytes, image, r.I32(32), r.I32(36), cx, cy, true),
                   stretch ? r.U32(68) : 0x00CC0020);
      return true;
    }
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: {
      if (!r.Has(8, 68)) return false;
      const bool wide = type == EMR_EXTTEXTOUTW;
      const QPointF reference = Point32(r, 36);
      const uint32_t chars = r.U32(44), offString = r.U32(48), options = r.U32(52), offDx = r.U32(72);
      // Testing chars against the record size first keeps the product with the character size from
      // overflowing. The string offset counts from the start of the record.
      if (chars > r.Size() || !r.Has(offString, size_t(chars) * (wide ? 2 : 1))) return false;
      QString text;
      if (wide) {
        text.resize(qsizetype(chars));
        for (uint32_t i = 0; i < chars; ++i) text[qsizetype(i)] = QChar(r.U16(offString + size_t(i) * 2));
      } else if (s.font.symbol) {
        // Latin-1 keeps each byte value as its character code, which a symbol font needs to find
        // its glyphs; decoding through the ANSI code page could change the codes.
        text = QString::fromLatin1(reinterpret_cast<const char*>(r.At(offString)), qsizetype(chars));
      } else {
        text = AnsiDecode(reinterpret_cast<const char*>(r.At(offString)), size_t(chars));
      }
      std::vector<double> dx;
      // An offset of zero means no spacing array, and TextOut then gets a null pointer.
      if (offDx != 0 && chars > 0) {
        const size_t step = (options & ETO_PDY) != 0 ? 8 : 4;
        if (!r.Has(offDx, size_t(chars) * step)) return false;
        dx.reserve(chars);
        // Only the x advance is taken. For 2 characters with ETO_PDY, 16 bytes are required and
        // the values at offDx and offDx + 8 are read.
        for (uint32_t i = 0; i < chars; ++i) dx.push_back(r.I32(offDx + size_t(i) * step));
      }
      const QRectF box = Box(r, 56);
      // The rectangle counts when either bit of 0x6 is set and 0x100 is clear: options 0x2 use it,
      // options 0x102 don't.
      const bool hasRect = (options & 0x6) != 0 && (options & 0x100) == 0;
      // Empty text is still passed on when there is a rectangle, since that rectangle can have an
      // effect of its own.
      if (!text.isEmpty() || hasRect) p.TextOut(reference, text, dx.empty() ? nullptr : &dx, options, hasRect ? &box : nullptr);
      return true;
    }
    case EMR_COMMENT:
      ++p.Stats().skipped;
      return true;
    // Unknown types are counted and passed over; their size field is enough to find the next
    // record.
    default:
      ++p.Stats().skipped;
      return true;
  }
}

// ---- Windows metafiles ----

enum : uint16_t {
  // The high byte of a function number is its nominal count of parameter words, 9 for 0x0940.
  // Windows uses it to recognize a blit without a bitmap.
  META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037, META_CREATEPALETTE = 0x00F7,
  META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104, META_SETRELABS = 0x0105,
  META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107, META_SETTEXTCHAREXTRA = 0x0108,
  META_RESTOREDC = 0x0127, META_INVERTREGION = 0x012A, META_PAINTREGION = 0x012B, META_SELECTCLIPREGION = 0x012C,
  META_SELECTOBJECT = 0x012D, META_SETTEXTALIGN = 0x012E, META_RESIZEPALETTE = 0x0139,
  META_DIBCREATEPATTERNBRUSH = 0x0142, META_SETLAYOUT = 0x0149, META_DELETEOBJECT = 0x01F0,
  META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209,
  META_SETTEXTJUSTIFICATION = 0x020A, META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C,
  META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E, META_OFFSETWINDOWORG = 0x020F,
  META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213, META_MOVETO = 0x0214, META_OFFSETCLIPRGN = 0x0220,
  META_FILLREGION = 0x0228, META_SETMAPPERFLAGS = 0x0231, META_SELECTPALETTE = 0x0234,
  META_CREATEPENINDIRECT = 0x02FA, META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC,
  META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412,
  META_EXCLUDECLIPRECT = 0x0415, META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418,
  META_FLOODFILL = 0x0419, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F, META_FRAMEREGION = 0x0429,
  META_ANIMATEPALETTE = 0x0436, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_EXTFLOODFILL = 0x0548,
  META_ROUNDRECT = 0x061C, META_PATBLT = 0x061D, META_ESCAPE = 0x0626, META_CREATEREGION = 0x06FF,
  META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830, META_BITBLT = 0x0922, META_DIBBITBLT = 0x0940,
  META_EXTTEXTOUT = 0x0A32, META_STRETCHBLT = 0x0B23, META_DIBSTRETCHBLT = 0x0B41, META_SETDIBTODEV = 0x0D33,
  META_STRETCHDIB = 0x0F43,
};

// The record's parameters as 16-bit words after its 6-byte head.
class Params {
 public:
  // Holds a reference, so the Record must outlive the Params.
  explicit Params(const Record& r) : FRecord(r) {}
  // Needs a record of at least 6 bytes, which PlayWindows ensures, or the subtraction would wrap.
  // A 14-byte record has 4 words.
  size_t Count() const { return (FRecord.Size() - 6) / 2; }
  bool Has(size_t words) const { return Count() >= words; }
  int16_t I(size_t index) const { return FRecord.I16(6 + index * 2); }
  uint16_t U(size_t index) const { return FRecord.U16(6 + index * 2); }
  // Takes two words, the low one first, so the caller must have checked index + 2 words.
  uint32_t U32(size_t index) const { return FRecord.U32(6 + index * 2); }
  const Record& R() const { return FRecord; }

 private:
  const Record& FRecord;
};

// Left, top, right, bottom given in the reversed order of the records: bottom, right, top, left.
QRectF ReversedBox(const Params& a, size_t at) {
  // The words 40, 30, 20, 10 give left 10, top 20, right 30, bottom 40.
  return QRectF(QPointF(a.I(at + 3), a.I(at + 2)), QPointF(a.I(at + 1), a.I(at)));
}

bool WmfPoints(const Params& a, size_t at, size_t count, QPolygonF& out) {
  // The inner min makes the remainder zero instead of wrapping when at lies past the end. With 9
  // words and at = 1 there is room for 4 points.
  if (count > (a.Count() - std::min(a.Count(), at)) / 2) return false;
  out.resize(qsizetype(count));
  for (size_t i = 0; i < count; ++i) out[qsizetype(i)] = QPointF(a.I(at + 2 * i), a.I(at + 2 * i + 1));
  return true;
}

// Windows create records carry no index: an object takes the first free slot, and later records
// refer to it by that number. Each create record must therefore take its slot even when its
// content is of no use, or the following numbers would shift. With no free slot the object is
// destroyed on return.
void CreateInSlot(Player& p, std::unique_ptr<Object> object) {
  const int slot = p.FirstFreeSlot();
  if (slot >= 0) p.CreateObject(slot, std::move(object));
}

// A region object: its scans, each a band of rectangles between a top and a bottom.
bool WmfRegion(const Record& r, QPainterPath& out) {
  if (!r.Has(6, 22)) return false;
  // The header is 11 words long, and the scan count is its sixth.
  const uint16_t scans = r.U16(6 + 10);
  out = QPainterPath();
  out.setFillRule(Qt::WindingFill);
  size_t at = 6 + 22;
  for (uint16_t i = 0; i < scans; ++i) {
    if (!r.Has(at, 6)) return false;
    const uint16_t count = r.U16(at);
    const double top = r.I16(at + 2), bottom = r.I16(at + 4);
    // The edge values are followed by one more word, hence the extra 2 bytes here and in the step
    // to the next scan.
    if (!r.Has(at + 6, size_t(count) * 2 + 2)) return false;
    // The values are taken in pairs of left and right; an odd one at the end is ignored.
    for (uint16_t k = 0; k + 1 < count; k += 2) {
      const double left = r.I16(at + 6 + size_t(k) * 2), right = r.I16(at + 8 + size_t(k) * 2);
      out.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
    }
    // A scan with one rectangle has count 2 and takes 6 + 4 + 2 = 12 bytes.
    at += 6 + size_t(count) * 2 + 2;
  }
  return true;
}

// A DIB record: its fixed words, then the packed DIB to the record's end.
QImage WmfDib(const Params& a, size_t words) {
  // With 11 fixed words the DIB starts at byte 28. The image is null both when nothing decodable
  // follows and when the record ends before that point.
  const size_t at = 6 + words * 2;
  if (!a.R().Has(at, 0)) return QImage();
  return DecodePackedDib(a.R().At(at), a.R().Size() - at);
}

bool WmfBottomUp(const Params& a, size_t words) {
  const size_t at = 6 + words * 2;
  const Record& r = a.R();
  if (!r.Has(at, 4)) return false;
  // The DIB's own first field tells the header form: size 12 has a 16-bit height at 6, any other a
  // 32-bit height at 8. A header cut short counts as not bottom-up.
  const uint32_t header = r.U32(at);
  if (header == 12) return r.Has(at, 8) && r.I16(at + 6) > 0;
  return r.Has(at, 12) && r.I32(at + 8) > 0;
}

// Decodes one record under the same contract as Enhanced: false ends the playback. Parameters
// mostly come in the reverse order of the GDI call, so y stands before x and a height before its
// width.
bool Windows(Player& p, uint16_t function, const Record& r) {
  DCState& s = p.State();
  const Params a(r);
  switch (function) {
    case META_SAVEDC: p.SaveDC(); return true;
    case META_RESTOREDC:
      if (!a.Has(1)) return false;
      p.RestoreDC(a.I(0));
      return true;
    case META_SETBKMODE: case META_SETMAPMODE: case META_SETPOLYFILLMODE: case META_SETSTRETCHBLTMODE:
    case META_SETTEXTALIGN: {
      if (!a.Has(1)) return false;
      // Read unsigned, so a word of 0x8000 or more doesn't become negative.
      const int v = a.U(0);
      if (function == META_SETBKMODE) s.bkMode = v;
      else if (function == META_SETMAPMODE) p.SetMapMode(v);
      else if (function == META_SETPOLYFILLMODE) s.fillMode = v;
      else if (function == META_SETSTRETCHBLTMODE) s.stretchMode = v;
      else s.textAlign = uint32_t(v);
      return true;
    }
    case META_SETBKCOLOR: case META_SETTEXTCOLOR:
      if (!a.Has(2)) return false;
      if (function == META_SETBKCOLOR) s.bkColor = ColorRef(a.U32(0));
      else s.textColor = ColorRef(a.U32(0));
      return true;
    // Accepted without effect and not counted as skipped.
    case META_SETROP2: case META_SETRELABS: case META_SETTEXTCHAREXTRA: case META_SETTEXTJUSTIFICATION:
    case META_SETMAPPERFLAGS: case META_SETLAYOUT: case META_REALIZEPALETTE: case META_SELECTPALETTE:
    case META_SETPALENTRIES: case META_RESIZEPALETTE: case META_ANIMATEPALETTE:
      return true;
    case META_SETWINDOWORG: case META_SETWINDOWEXT: case META_SETVIEWPORTORG: case META_SETVIEWPORTEXT:
    case META_OFFSETWINDOWORG: case META_OFFSETVIEWPORTORG: {
      if (!a.Has(2)) return false;
      // y is stored first.
      const double y = a.I(0), x = a.I(1);
      switch (function) {
        case META_SETWINDOWORG: p.SetWindowOrg(x, y); break;
        case META_SETWINDOWEXT: p.SetWindowExt(x, y); break;
        case META_SETVIEWPORTORG: p.SetViewportOrg(x, y); break;
        case META_SETVIEWPORTEXT: p.SetViewportExt(x, y); break;
        case META_OFFSETWINDOWORG: p.OffsetWindowOrg(x, y); break;
        default: p.OffsetViewportOrg(x, y); break;
      }
      return true;
    }
    case META_SCALEWINDOWEXT: case META_SCALEVIEWPORTEXT:
      if (!a.Has(4)) return false;
      // yDenom, yNum, xDenom, xNum.
      if (function == META_SCALEWINDOWEXT) p.ScaleWindowExt(a.I(3), a.I(2), a.I(1), a.I(0));
      else p.ScaleViewportExt(a.I(3), a.I(2), a.I(1), a.I(0));
      return true;
    case META_LINETO: case META_MOVETO:
      if (!a.Has(2)) return false;
      if (function == META_LINETO) p.LineTo(QPointF(a.I(1), a.I(0)));
      else p.MoveTo(QPointF(a.I(1), a.I(0)));
      return true;
    case META_EXCLUDECLIPRECT: case META_INTERSECTCLIPRECT:
      if (!a.Has(4)) return false;
      if (function == META_INTERSECTCLIPRECT) p.IntersectClipRect(ReversedBox(a, 0));
      else p.ExcludeClipRect(ReversedBox(a, 0));
      return true;
    case META_OFFSETCLIPRGN:
      if (!a.Has(2)) return false;
      p.OffsetClip(a.I(1), a.I(0));
      return true;
    case META_ELLIPSE: case META_RECTANGLE:
      if (!a.Has(4)) return false;
      if (function == META_ELLIPSE) p.Ellipse(ReversedBox(a, 0));
      else p.Rectangle(ReversedBox(a, 0));
      return true;
    case META_ROUNDRECT:
      if (!a.Has(6)) return false;
      // The corner height and width come first, which moves the box to word 2.
      p.RoundRect(ReversedBox(a, 2), a.I(1), a.I(0));
      return true;
    case META_ARC: case META_PIE: case META_CHORD: {
      if (!a.Has(8)) return false;
      // The end point comes before the start point, and the box follows at word 4.
      const QPointF end(a.I(1), a.I(0)), start(a.I(3), a.I(2));
      const int kind = function == META_ARC ? 0 : function == META_CHORD ? 1 : 2;
      p.Arc(ReversedBox(a, 4), start, end, kind);
      return true;
    }
    case META_SETPIXEL:
      if (!a.Has(4)) return false;
      // The colour fills words 0 and 1, then come y and x.
      p.SetPixel(QPointF(a.I(3), a.I(2)), ColorRef(a.U32(0)));
      return true;
    case META_POLYGON: case META_POLYLINE: {
      if (!a.Has(1)) return false;
      QPolygonF points;
      // A negative count is raised to 0 so that it can't become a huge size_t, and the second test
      // then rejects the record.
      if (!WmfPoints(a, 1, size_t(std::max<int16_t>(a.I(0), 0)), points) || a.I(0) < 0) return false;
      if (function == META_POLYGON) p.Polygon(points);
      else p.Polyline(points);
      return true;
    }
    case META_POLYPOLYGON: {
      if (!a.Has(1)) return false;
      const size_t n = a.U(0);
      if (!a.Has(1 + n)) return false;
      std::vector<QPolygonF> polys;
      // The counts fill words 1 to n and the points follow. With counts 3 and 4 the first polygon
      // starts at word 3 and the second at 3 + 3 * 2 = 9.
      size_t at = 1 + n;
      for (size_t i = 0; i < n; ++i) {
        QPolygonF poly;
        const size_t count = a.U(1 + i);
        if (!WmfPoints(a, at, count, poly)) return false;
        at += count * 2;
        polys.push_back(std::move(poly));
      }
      p.PolyPolygon(polys);
      return true;
    }
    case META_SELECTOBJECT: case META_DELETEOBJECT:
      if (!a.Has(1)) return false;
      if (function == META_SELECTOBJECT) p.SelectObject(a.U(0));
      else p.DeleteObject(a.U(0));
      return true;
    case META_SELECTCLIPREGION: {
      if (!a.Has(1)) return false;
      const Object* region = p.ObjectAt(a.U(0));
      // Only a region may be selected here; another kind of object would otherwise replace the
      // current pen, brush or font.
      if (region != nullptr && region->kind == ObjectKind::Region) p.SelectObject(a.U(0));
      return true;
    }
    case META_CREATEPENINDIRECT: {
      if (!a.Has(5)) return false;
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Pen;
      o->pen.style = a.U(0);
      // Word 1 is the x of a width given as a point; word 2, its y, is ignored.
      o->pen.width = a.I(1);
      o->pen.color = ColorRef(a.U32(3));
      CreateInSlot(p, std::move(o));
      return true;
    }
    case META_CREATEBRUSHINDIRECT: {
      if (!a.Has(4)) return false;
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Brush;
      o->brush.style = a.U(0);
      o->brush.color = ColorRef(a.U32(1));
      o->brush.hatch = a.U(3);
      // As in the enhanced records, a style without support here becomes solid.
      if (o->brush.style > 2) o->brush.style = 0;
      CreateInSlot(p, std::move(o));
      return true;
    }
    case META_DIBCREATEPATTERNBRUSH: case META_CREATEPATTERNBRUSH: {
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Brush;
      o->brush.style = 3;
      // Stands in as the colour when there is no pattern: the bitmap form of the record is never
      // decoded, and a DIB may fail to. The brush is created in each case to keep the slot numbers
      // in step.
      o->brush.color = QColor(0x80, 0x80, 0x80);
      if (function == META_DIBCREATEPATTERNBRUSH && a.Has(2)) o->brush.pattern = WmfDib(a, 2);
      CreateInSlot(p, std::move(o));
      return true;
    }
    // A placeholder that keeps the numbers of later objects right.
    case META_CREATEPALETTE: CreateInSlot(p, std::make_unique<Object>()); return true;
    case META_CREATEFONTINDIRECT: {
      // Nine words reach exactly to byte 24, where the face name begins, so the single-byte fields
      // at 16 to 19 are covered too.
      if (!a.Has(9)) return false;
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Font;
      FontSpec& f = o->font;
      f.height = a.I(0);
      f.width = a.I(1);
      f.escapement = a.I(2);
      f.weight = a.I(4);
      f.italic = r.U8(16) != 0;
      f.underline = r.U8(17) != 0;
      f.strikeOut = r.U8(18) != 0;
      f.charSet = r.U8(19);
      QByteArray face;
      // The name may be cut short, so the loop stops at a zero byte, after 32 bytes or at the end
      // of the record, whichever comes first.
      for (size_t i = 24; i < r.Size() && i < 24 + 32 && r.U8(i) != 0; ++i) face.append(char(r.U8(i)));
      f.face = AnsiDecode(face);
      CreateInSlot(p, std::move(o));
      return true;
    }
    case META_CREATEREGION: {
      auto o = std::make_unique<Object>();
      o->kind = ObjectKind::Region;
      // On failure the region may be partly filled, but it is destroyed with its object and takes
      // no slot.
      if (!WmfRegion(r, o->region)) return false;
      CreateInSlot(p, std::move(o));
      return true;
    }
    case META_FILLREGION: case META_FRAMEREGION: case META_PAINTREGION: {
      // Painting needs only the region, filling adds a brush, and framing adds a height and a
      // width in that order.
      if (!a.Has(function == META_FRAMEREGION ? 4 : function == META_FILLREGION ? 2 : 1)) return false;
      const Object* region = p.ObjectAt(a.U(0));
      // A missing object or one of another kind draws nothing without ending playback; the brush
      // below is treated alike.
      if (region == nullptr || region->kind != ObjectKind::Region) return true;
      if (function == META_PAINTREGION) {
        p.FillRegion(region->region, s.brush);
        return true;
      }
      const Object* brush = p.ObjectAt(a.U(1));
      if (brush == nullptr || brush->kind != ObjectKind::Brush) return true;
      if (function == META_FILLREGION) p.FillRegion(region->region, brush->brush);
      else p.FrameRegion(region->region, brush->brush, a.I(3), a.I(2));
      return true;
    }
    case META_TEXTOUT: {
      if (!a.Has(1)) return false;
      const int16_t length = a.I(0);
      if (length < 0) return false;
      // The string is padded to whole words, and y and x follow it. A length of 5 takes 3 words,
      // so y is word 4 and x is word 5, and 6 words are required.
      const size_t words = (size_t(length) + 1) / 2;
      if (!a.Has(1 + words + 2)) return false;
      const QByteArray bytes(reinterpret_cast<const char*>(r.At(8)), length);
      const QString text = s.font.symbol ? QString::fromLatin1(bytes) : AnsiDecode(bytes);
      p.TextOut(QPointF(a.I(1 + words + 1), a.I(1 + words)), text, nullptr, 0, nullptr);
      return true;
    }
    case META_EXTTEXTOUT: {
      if (!a.Has(4)) return false;
      const QPointF reference(a.I(1), a.I(0));
      const int16_t length = a.I(2);
      const uint16_t options = a.U(3);
      if (length < 0) return false;
      size_t at = 4;
      QRectF box;
      const bool hasRect = (options & 0x6) != 0;
      // The rectangle is present only with one of these option bits, and it moves the string from
      // word 4 to word 8.
      if (hasRect) {
        if (!a.Has(8)) return false;
        // Stored as left, top, right, bottom, so ReversedBox doesn't fit here.
        box = QRectF(QPointF(a.I(4), a.I(5)), QPointF(a.I(6), a.I(7)));
        at = 8;
      }
      const size_t words = (size_t(length) + 1) / 2;
      if (!a.Has(at + words)) return false;
      const QByteArray bytes(reinterpret_cast<const char*>(r.At(6 + at * 2)), length);
      const QString text = s.font.symbol ? QString::fromLatin1(bytes) : AnsiDecode(bytes);
      std::vector<double> dx;
      // The spacing is optional and used only when complete, one word for each byte of the string.
      // A length of 3 without a rectangle has its text in words 4 and 5 and its spacing in words 6
      // to 8.
      if (a.Has(at + words + size_t(length))) {
        for (int16_t i = 0; i < length; ++i) dx.push_back(a.I(at + words + size_t(i)));
      }
      p.TextOut(reference, text, dx.empty() ? nullptr : &dx, options, hasRect ? &box : nullptr);
      return true;
    }
    case META_PATBLT: {
      if (!a.Has(6)) return false;
      // rop, height, width, y, x.
      p.DrawBitmap(QRectF(a.I(5), a.I(4), a.I(3), a.I(2)), QImage(), QRectF(), a.U32(0));
      return true;
    }
    case META_DIBBITBLT: case META_DIBSTRETCHBLT: {
      const bool stretch = function == META_DIBSTRETCHBLT;
      // Without a bitmap the record is one word longer than its fixed part and fills by the operation.
      const size_t fixed = stretch ? 10 : 8;
      if (!a.Has(fixed)) return false;
      // The size is compared with the nominal parameter count plus the 3 words of the head: for
      // 0x0940 that is (9 + 3) * 2 = 24 bytes. Any other size is taken to hold a bitmap.
      const bool noBitmap = r.Size() == (size_t(function >> 8) + 3) * 2;
      const uint32_t rop = a.U32(0);
      if (noBitmap) {
        // Index of the destination height, one past the unused word; width, y and x follow it.
        const size_t d = stretch ? 7 : 5;
        if (!a.Has(d + 4)) return false;
        p.DrawBitmap(QRectF(a.I(d + 3), a.I(d + 2), a.I(d + 1), a.I(d)), QImage(), QRectF(), rop);
        return true;
      }
      const QImage image = WmfDib(a, fixed);
      if (image.isNull()) {
        ++p.Stats().skipped;
        return true;
      }
      double sx, sy, sw, sh;
      QRectF dest;
      if (stretch) {
        // In stored order: source height, width, y and x, then the destination in the same order.
        sh = a.I(2), sw = a.I(3), sy = a.I(4), sx = a.I(5);
        dest = QRectF(a.I(9), a.I(8), a.I(7), a.I(6));
      } else {
        sy = a.I(2), sx = a.I(3);
        // Without stretching one size serves for both source and destination.
        sh = a.I(4), sw = a.I(5);
        dest = QRectF(a.I(7), a.I(6), sw, sh);
      }
      // The source y is passed unturned, as these are bitmap calls that count from the top of the
      // picture.
      p.DrawBitmap(dest, image, QRectF(sx, sy, sw, sh), rop);
      return true;
    }
    case META_STRETCHDIB: {
      if (!a.Has(11)) return false;
      const QImage image = WmfDib(a, 11);
      if (image.isNull()) {
        ++p.Stats().skipped;
        return true;
      }
      // rop, usage, source height, width, y, x, destination height, width, y, x.
      const double sh = a.I(3), sw = a.I(4);
      double sy = a.I(5);
      const double sx = a.I(6);
      // With an image 50 high, sy = 0 and sh = 10, the top edge becomes 50 - 0 - 10 = 40.
      if (WmfBottomUp(a, 11)) sy = image.height() - sy - sh;
      p.DrawBitmap(QRectF(a.I(10), a.I(9), a.I(8), a.I(7)), image, QRectF(sx, sy, sw, sh), a.U32(0));
      return true;
    }
    case META_SETDIBTODEV: {
      if (!a.Has(9)) return false;
      const QImage image = WmfDib(a, 9);
      if (image.isNull()) {
        ++p.Stats().skipped;
        return true;
      }
      // usage, scan count, start scan, y, x, height, width, destination y, x.
      const double h = a.I(5), w = a.I(6);
      double sy = a.I(3);
      if (WmfBottomUp(a, 9)) sy = image.height() - sy - h;
      // The record has neither a destination size nor an operation, so the image is drawn at its
      // source size with a fixed one.
      p.DrawBitmap(QRectF(a.I(8), a.I(7), w, h), image, QRectF(a.I(4), sy, w, h), 0x00CC0020);
      return true;
    }
    case META_ESCAPE:
    default:
      ++p.Stats().skipped;
      return true;
  }
}

}  // namespace

// Walks the records in order until the end record, which is the only exit that leaves faulted
// untouched. What was drawn before a fault stays drawn.
void PlayEnhanced(Player& player) {
  const QByteArray& bytes = player.Doc().bytes;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const size_t total = size_t(bytes.size());
  PlayStats& stats = player.Stats();
  size_t at = size_t(player.Doc().firstRecord);
  while (total - at >= 8) {
    const Record head(data + at, 8);
    const uint32_t type = head.U32(0), size = head.U32(4);
    // A size below 8 can't even hold the head, and zero would repeat the same record forever. The
    // upper limit keeps at from passing total.
    if (size < 8 || size > total - at) break;
    ++stats.records;
    if (type == EMR_EOF) return;
    // The Record covers this record only, so no offset inside it can reach into the next one.
    if (!Enhanced(player, type, Record(data + at, size))) break;
    at += size;
  }
  // Damage, or the bytes ran out before the end record.
  stats.faulted = true;
}

// The same walk for Windows records, whose head is a 32-bit size in words and a 16-bit function
// number.
void PlayWindows(Player& player) {
  const QByteArray& bytes = player.Doc().bytes;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  const size_t total = size_t(bytes.size());
  PlayStats& stats = player.Stats();
  size_t at = size_t(player.Doc().firstRecord);
  while (at <= total && total - at >= 6) {
    const Record head(data + at, 6);
    const uint32_t words = head.U32(0);
    const uint16_t function = head.U16(4);
    // Three words are the head itself, and Params::Count relies on that minimum. Halving the
    // remainder avoids doubling an unchecked size; 5 words then advance at by 10 bytes.
    if (words < 3 || words > (total - at) / 2) break;
    ++stats.records;
    // Function 0 is the end record, the only exit without a fault.
    if (function == 0) return;
    if (!Windows(player, function, Record(data + at, size_t(words) * 2))) break;
    at += size_t(words) * 2;
  }
  stats.faulted = true;
}

}  // namespace Gdiplus::metafile
