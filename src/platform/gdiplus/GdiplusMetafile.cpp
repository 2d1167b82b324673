// Metafiles as images: the headers of the three file forms, the picture's size, and drawing one into the
// graphics through the player.
#include "platform/gdiplus/GdiplusMetafile.h"

#include "platform/gdiplus/GdiplusPrivate.h"
#include "platform/rtl/Classes.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Gdiplus {

namespace metafile {

namespace {

// Recognises a metafile by its leading bytes, turns its headers into a Document and plays that
// document into a Graphics. ParseDocument hands enhanced files to one parser and other bytes to
// the Windows parser; both work out a frame in device units and the device density, then derive
// the picture's pixel size from the two. Load keeps the document in the image's shared data only
// after a successful parse, so a null document marks an image that cannot be measured or drawn.
// Drawing chains frame, picture, world and painter coordinates, and leaves its playback counts on
// the image.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kEmfPlusSignature = 0x2B464D45;  // "EMF+"
constexpr size_t kEmfHeaderSize = 88;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;

// No bounds check here: callers must know that four bytes exist at the offset. The copy lets the
// offset be unaligned.
uint32_t U32(const QByteArray& b, qsizetype at) {
  uint32_t v;
  std::memcpy(&v, b.constData() + at, 4);
  return v;
}
int32_t I32(const QByteArray& b, qsizetype at) { return int32_t(U32(b, at)); }
uint16_t U16(const QByteArray& b, qsizetype at) {
  uint16_t v;
  std::memcpy(&v, b.constData() + at, 2);
  return v;
}
int16_t I16(const QByteArray& b, qsizetype at) { return int16_t(U16(b, at)); }

// The size test comes first and also covers the fixed fields ParseEnhanced reads, the last of
// which ends at byte 88.
bool IsEmf(const QByteArray& b) {
  return size_t(b.size()) >= kEmfHeaderSize && U32(b, 0) == 1 && U32(b, 40) == kEmfSignature;
}
bool IsPlaceable(const QByteArray& b) {
  return size_t(b.size()) >= kPlaceableSize + kWmfHeaderSize && U32(b, 0) == kPlaceableKey;
}
// Nine header words are 18 bytes, so in an accepted file the first record starts 18 bytes after
// this offset.
bool IsPlainWmfAt(const QByteArray& b, qsizetype at) {
  if (b.size() - at < qsizetype(kWmfHeaderSize)) return false;
  const uint16_t type = U16(b, at), headerWords = U16(b, at + 2), version = U16(b, at + 4);
  return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

// Frames beyond this many pixels a side (at 96 dots per inch, some 270 metres) are taken for damage.
constexpr double kMaxPixels = 1 << 20;

// Goes through millimetres: 2880 units at 1440 per inch are 50.8 mm, hence 192 pixels. The limit
// is tested before rounding so the result fits an int; a larger size, or a NaN, gives -1, which
// Drawable rejects.
int PixelsAt96(double deviceUnits, double devicePerMm) {
  const double pixels = std::abs(deviceUnits) / devicePerMm * 96 / 25.4;
  return pixels <= kMaxPixels ? int(std::lround(pixels)) : -1;
}

// The document is drawable: a frame of some size, not too big.
bool Drawable(const Document& doc) {
  // A frame under half a pixel has rounded to 0 and fails here. The origin has its own limit
  // because the pixel size says nothing about how far off the frame lies.
  return doc.width > 0 && doc.height > 0 && std::abs(doc.frame.left()) <= kMaxPixels * 100 &&
         std::abs(doc.frame.top()) <= kMaxPixels * 100;
}

bool ParseEnhanced(const QByteArray& b, Document& doc) {
  const uint32_t headerSize = U32(b, 4);
  // The lower bound protects the fixed fields; the upper one keeps the offsets counted from the
  // header's end, used below, meaningful.
  if (headerSize < kEmfHeaderSize || headerSize > uint32_t(b.size())) return false;
  // Inclusive device pixels.
  const QRectF bounds(QPointF(I32(b, 8), I32(b, 12)), QPointF(double(I32(b, 16)) + 1, double(I32(b, 20)) + 1));
  const double frameL = I32(b, 24), frameT = I32(b, 28), frameR = I32(b, 32), frameB = I32(b, 36);
  const int32_t devX = I32(b, 72), devY = I32(b, 76), mmX = I32(b, 80), mmY = I32(b, 84);
  // One bad value leaves both axes at the default 96 dots per inch and avoids a division by zero.
  // With 1920 pixels over 508 mm the density is about 3.78, so a frame edge at 10000 (100 mm)
  // lands near 378.
  if (devX > 0 && devY > 0 && mmX > 0 && mmY > 0) {
    doc.devicePerMmX = double(devX) / mmX;
    doc.devicePerMmY = double(devY) / mmY;
  }
  // The frame is in hundredths of a millimetre; the bounds (inclusive) serve when it is empty.
  doc.frame = QRectF(QPointF(frameL * doc.devicePerMmX / 100, frameT * doc.devicePerMmY / 100),
                     QPointF(frameR * doc.devicePerMmX / 100, frameB * doc.devicePerMmY / 100))
                  .normalized();
  if (doc.frame.width() <= 0 || doc.frame.height() <= 0) doc.frame = bounds.normalized();
  if (doc.frame.width() <= 0 || doc.frame.height() <= 0 || !std::isfinite(doc.frame.width()) ||
      !std::isfinite(doc.frame.height()))
    return false;
  doc.objects = std::min<int>(U16(b, 56), kMaxObjects);
  // The enhanced header is itself a record, so playback starts at offset 0.
  doc.firstRecord = 0;
  doc.type = MetafileTypeEmf;
  // A dual file starts its records with a comment that holds its own-format header.
  if (b.size() >= qsizetype(headerSize) + 20 && U32(b, headerSize) == 70 && U32(b, headerSize + 12) == kEmfPlusSignature) {
    const uint16_t plusFlags = U16(b, headerSize + 18);
    doc.type = (plusFlags & 1) != 0 ? MetafileTypeEmfPlusDual : MetafileTypeEmfPlusOnly;
  }
  doc.dpiX = REAL(doc.devicePerMmX * 25.4);
  doc.dpiY = REAL(doc.devicePerMmY * 25.4);
  doc.width = PixelsAt96(doc.frame.width(), doc.devicePerMmX);
  doc.height = PixelsAt96(doc.frame.height(), doc.devicePerMmY);
  return Drawable(doc);
}

// The window that a plain Windows metafile sets first, as its frame.
bool FindWindow(const Document& doc, QRectF& frame) {
  // Returns the first window extent with two non-zero sides, placed at the first origin set before
  // it, or at (0, 0) if none was. Needs the document's bytes and firstRecord to be set already.
  const QByteArray& b = doc.bytes;
  qsizetype at = doc.firstRecord;
  QPointF org;
  bool haveOrg = false;
  while (b.size() - at >= 6) {
    const uint32_t words = U32(b, at);
    const uint16_t function = U16(b, at + 4);
    // Sizes count 16-bit words, and three words hold just the size and function. A size of 0 would
    // never advance the loop, a size beyond the remaining bytes would leave the buffer, and
    // function 0 ends the records.
    if (words < 3 || words > uint32_t((b.size() - at) / 2) || function == 0) break;
    if (words >= 5 && function == 0x020B && !haveOrg) {
      // Parameters are stored y first, then x; five words guarantee both are present.
      org = QPointF(I16(b, at + 8), I16(b, at + 6));
      haveOrg = true;
    } else if (words >= 5 && function == 0x020C) {
      const QSizeF ext(I16(b, at + 8), I16(b, at + 6));
      if (ext.width() != 0 && ext.height() != 0) {
        // Extents may be negative: origin (0, 1000) with extent (2000, -1000) becomes a frame from
        // (0, 0) to (2000, 1000).
        frame = QRectF(org, ext).normalized();
        return true;
      }
    }
    at += qsizetype(words) * 2;
  }
  return false;
}

bool ParseWindows(const QByteArray& b, Document& doc) {
  qsizetype header = 0;
  if (IsPlaceable(b)) {
    header = qsizetype(kPlaceableSize);
    const QRectF box(QPointF(I16(b, 6), I16(b, 8)), QPointF(I16(b, 10), I16(b, 12)));
    doc.frame = box.normalized();
    const int inch = U16(b, 14) != 0 ? U16(b, 14) : 1440;
    doc.devicePerMmX = doc.devicePerMmY = inch / 25.4;
    doc.type = MetafileTypeWmfPlaceable;
  } else {
    doc.type = MetafileTypeWmf;
  }
  // For a placeable file the plain header must follow at byte 22. Nothing has vouched for other
  // bytes before this point, so the header reads below depend on this test.
  if (!IsPlainWmfAt(b, header)) return false;
  doc.firstRecord = header + qsizetype(U16(b, header + 2)) * 2;
  doc.objects = std::min<int>(U16(b, header + 10), kMaxObjects);
  if (doc.type == MetafileTypeWmf && !FindWindow(doc, doc.frame)) {
    // No window named: the frame is what the records draw.
    doc.frame = QRectF(0, 0, 1, 1);
    // Playback without a painter only gathers bounds, and the identity transform keeps them in
    // device units. If nothing is drawn the bounds are empty and parsing fails below.
    Player measure(doc, nullptr, QTransform());
    PlayWindows(measure);
    doc.frame = measure.Bounds();
  }
  if (doc.frame.width() <= 0 || doc.frame.height() <= 0) return false;
  doc.dpiX = REAL(doc.devicePerMmX * 25.4);
  doc.dpiY = REAL(doc.devicePerMmY * 25.4);
  doc.width = PixelsAt96(doc.frame.width(), doc.devicePerMmX);
  doc.height = PixelsAt96(doc.frame.height(), doc.devicePerMmY);
  return Drawable(doc);
}

}  // namespace

bool LooksLikeMetafile(const QByteArray& bytes) {
  return IsEmf(bytes) || IsPlaceable(bytes) || IsPlainWmfAt(bytes, 0);
}

// The bytes are stored first because the window search and the measuring playback read them from
// the document. On failure only the type is reset; other fields may be half filled.
bool ParseDocument(const QByteArray& bytes, Document& doc) {
  doc.bytes = bytes;
  const bool ok = IsEmf(bytes) ? ParseEnhanced(bytes, doc) : ParseWindows(bytes, doc);
  if (!ok) doc.type = MetafileTypeInvalid;
  return ok;
}

}  // namespace metafile

// ---- Metafile ----

namespace {

// Reads from the current position, not the start. A null stream, nothing left or more than
// INT32_MAX bytes gives an empty array, which Load reports as InvalidParameter; a short read is
// trimmed to what arrived.
QByteArray ReadToEnd(TStream* stream) {
  QByteArray bytes;
  if (stream == nullptr) return bytes;
  const int64_t left = stream->GetSize() - stream->GetPosition();
  if (left <= 0 || left > int64_t(INT32_MAX)) return bytes;
  bytes.resize(qsizetype(left));
  const int64_t got = stream->Read(bytes.data(), left);
  bytes.resize(qsizetype(std::max<int64_t>(got, 0)));
  return bytes;
}

}  // namespace

Metafile::Metafile(TStream* stream) { Load(ReadToEnd(stream)); }

Metafile::Metafile(const QByteArray& bytes) { Load(bytes); }

Metafile::~Metafile() = default;

void Metafile::Load(const QByteArray& bytes) {
  auto doc = std::make_shared<metafile::Document>();
  if (bytes.isEmpty()) {
    SetStatus(InvalidParameter);
    return;
  }
  if (!metafile::ParseDocument(bytes, *doc)) {
    SetStatus(UnknownImageFormat);
    return;
  }
  FData->rawFormat = doc->type == MetafileTypeWmf || doc->type == MetafileTypeWmfPlaceable ? ImageFormatWMF
                                                                                           : ImageFormatEMF;
  FData->pixelFormat = PixelFormat32bppARGB;
  FData->metafile = std::move(doc);
}

// Building from empty bytes makes Load set InvalidParameter, so the status is put back to Ok. The
// parsed document is shared rather than parsed again, and the last playback's counts are not
// carried over.
Image* Metafile::Clone() const {
  auto* copy = new Metafile(QByteArray());
  copy->FLastStatus = Ok;
  copy->FData->metafile = FData->metafile;
  copy->FData->rawFormat = FData->rawFormat;
  copy->FData->pixelFormat = FData->pixelFormat;
  return copy;
}

Status Metafile::GetMetafileHeader(MetafileHeader* header) const {
  if (header == nullptr || !FData->metafile) return SetStatus(InvalidParameter);
  const metafile::Document& doc = *FData->metafile;
  header->Type = doc.type;
  header->Size = unsigned(doc.bytes.size());
  header->DpiX = doc.dpiX;
  header->DpiY = doc.dpiY;
  // Device units may be finer than pixels: a frame can be wider than an int holds.
  const auto whole = [](double v) { return int(std::clamp(std::round(v), double(INT32_MIN), double(INT32_MAX))); };
  header->X = whole(doc.frame.x());
  header->Y = whole(doc.frame.y());
  header->Width = whole(doc.frame.width());
  header->Height = whole(doc.frame.height());
  return Ok;
}

// Holds the counts of the latest PlayMetafile call that reached playback.
MetafilePlayInfo Metafile::LastPlayInfo() const { return FData->lastPlay; }

bool Metafile::IsMetafileData(const QByteArray& bytes) { return metafile::LooksLikeMetafile(bytes); }

QSize MetafileSize(const Image::Data& d) {
  return d.metafile ? QSize(d.metafile->width, d.metafile->height) : QSize();
}

std::pair<REAL, REAL> MetafileDpi(const Image::Data& d) {
  return d.metafile ? std::make_pair(d.metafile->dpiX, d.metafile->dpiY) : std::make_pair(REAL(96), REAL(96));
}

// The clip polygon is in world units. A damaged record still yields Ok, since the fault is
// reported only through the playback info.
Status PlayMetafile(Graphics::Data& g, Image* image, const QTransform& pictureToWorld, const QPolygonF& clip) {
  if (!g.Valid() || image == nullptr || !image->GetData()->metafile) return InvalidParameter;
  const metafile::Document& doc = *image->GetData()->metafile;
  if (doc.width <= 0 || doc.height <= 0) return Ok;
  // Products apply left to right: the frame's corner moves to the origin, then scales to pixels.
  // With a frame at x = -100, 2000 wide, and a 500 pixel picture, x = 900 becomes 250.
  const QTransform frameToPicture = QTransform::fromTranslate(-doc.frame.x(), -doc.frame.y()) *
                                    QTransform::fromScale(doc.width / doc.frame.width(), doc.height / doc.frame.height());
  const QTransform worldToPainter = g.WorldToDevice() * g.baseTransform;
  const QTransform deviceToPainter = frameToPicture * pictureToWorld * worldToPainter;
  // A collapsed transform has no area to draw on; returning before the save keeps save and restore
  // paired.
  if (!deviceToPainter.isInvertible()) return Ok;
  QPainter* painter = g.painter;
  painter->save();
  // Set before the clip so that the polygon is read in world units; intersecting keeps the clip
  // the painter already had.
  painter->setTransform(worldToPainter);
  QPainterPath box;
  box.addPolygon(clip);
  painter->setClipPath(box, Qt::IntersectClip);
  metafile::PlayStats stats;
  {
    // The inner block ends the player before the painter is restored, so its counts are copied out
    // first.
    metafile::Player player(doc, painter, deviceToPainter);
    if (doc.type == MetafileTypeWmf || doc.type == MetafileTypeWmfPlaceable) metafile::PlayWindows(player);
    else metafile::PlayEnhanced(player);
    stats = player.Stats();
  }
  painter->restore();
  image->GetData()->lastPlay = MetafilePlayInfo{stats.records, stats.skipped, stats.faulted};
  return Ok;
}

}  // namespace Gdiplus
