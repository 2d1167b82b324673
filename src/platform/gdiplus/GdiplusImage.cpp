// Images and bitmaps: decoding from streams through Qt's image readers, frames and their delays,
// pixel formats, pixel access and encoding.
#include "platform/gdiplus/GdiplusPrivate.h"
#include "platform/gdiplus/GdiplusQt.h"
#include "platform/rtl/Classes.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>

namespace Gdiplus {

namespace {

// 96 / 0.0254 is 3779.5, rounded up because Qt stores resolution as whole dots per metre.
// Converted back, it gives about 96.01 rather than exactly 96.
constexpr int kDotsPerMeter96 = 3780;  // 96 dots per inch

// Codec ids differ only in the first field, so n = 6 gives 0x557cf406. CodecInfo and FindEncoder
// both build the id here, which is why an id taken from GetImageEncoders is recognised again by
// Save.
GUID EncoderClsid(uint32_t n) {
  return GUID{0x557cf400u + n, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

struct CodecRow {
  uint32_t n;
  // Save compares this pointer by address with &ImageFormatJPEG and &ImageFormatBMP, so a row must
  // point at the shared constant and not at a copy of it.
  const GUID* format;
  const char* name;
  const char* description;
  const char* ext;
  const char* mime;
  const char* qtFormat;
  // False keeps a row out of GetImageEncoders and makes FindEncoder reject its id, while
  // GetImageDecoders still lists it. GIF is such a row.
  bool canWrite;
};

const CodecRow kCodecs[] = {
    {0, &ImageFormatBMP, "Built-in BMP Codec", "BMP", "*.BMP;*.DIB;*.RLE", "image/bmp", "bmp", true},
    {1, &ImageFormatJPEG, "Built-in JPEG Codec", "JPEG", "*.JPG;*.JPEG;*.JPE;*.JFIF", "image/jpeg", "jpeg", true},
    {2, &ImageFormatGIF, "Built-in GIF Codec", "GIF", "*.GIF", "image/gif", "gif", false},
    {5, &ImageFormatTIFF, "Built-in TIFF Codec", "TIFF", "*.TIF;*.TIFF", "image/tiff", "tiff", true},
    {6, &ImageFormatPNG, "Built-in PNG Codec", "PNG", "*.PNG", "image/png", "png", true},
};

ImageCodecInfo CodecInfo(const CodecRow& row) {
  ImageCodecInfo info;
  info.Clsid = EncoderClsid(row.n);
  info.FormatID = *row.format;
  info.CodecName = QString::fromLatin1(row.name);
  info.FormatDescription = QString::fromLatin1(row.description);
  info.FilenameExtension = QString::fromLatin1(row.ext);
  info.MimeType = QString::fromLatin1(row.mime);
  return info;
}

const CodecRow* FindEncoder(const CLSID* clsid) {
  if (clsid == nullptr) return nullptr;
  for (const auto& row : kCodecs)
    if (row.canWrite && EncoderClsid(row.n) == *clsid) return &row;
  return nullptr;
}

// What the decoded picture is, in the interface's terms: palette pictures stay indexed, pictures with
// an alpha channel are 32-bit ARGB, everything else 24-bit RGB.
PixelFormat FormatOfDecoded(const QImage& img) {
  // This needs the picture exactly as the reader delivered it. Normalised leaves only 32-bit
  // formats, after which an indexed or 16-bit source could no longer be told apart.
  switch (img.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return PixelFormat1bppIndexed;
    case QImage::Format_Indexed8:
    case QImage::Format_Grayscale8: return PixelFormat8bppIndexed;
    case QImage::Format_Grayscale16: return PixelFormat16bppGrayScale;
    case QImage::Format_RGB16: return PixelFormat16bppRGB565;
    case QImage::Format_RGB555: return PixelFormat16bppRGB555;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: return PixelFormat64bppARGB;
    case QImage::Format_RGBX64: return PixelFormat48bppRGB;
    default: return img.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat24bppRGB;
  }
}

// Frames are kept in the two formats the raster painter is fastest on.
QImage Normalised(const QImage& img) {
  QImage out = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  return out;
}

QImage::Format StorageFormat(PixelFormat f) {
  // The storage format can differ from the one a bitmap reports: one created as 24-bit RGB is held
  // as 32-bit RGB32. LockBits therefore converts to the layout the caller asks for, and UnlockBits
  // converts back.
  return IsAlphaPixelFormat(f) ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
}

GUID RawFormatOf(const QByteArray& qtFormat) {
  if (qtFormat == "png") return ImageFormatPNG;
  if (qtFormat == "jpeg" || qtFormat == "jpg") return ImageFormatJPEG;
  if (qtFormat == "gif") return ImageFormatGIF;
  if (qtFormat == "bmp") return ImageFormatBMP;
  if (qtFormat == "tiff" || qtFormat == "tif") return ImageFormatTIFF;
  // A picture in some other format that Qt can read still decodes; it merely reports an undefined
  // raw format.
  return ImageFormatUndefined;
}

// Reads from the current position to the end and leaves the stream advanced. At position 10 of a
// 110-byte stream it asks for 100 bytes. A short read trims the array, and a negative count or a
// stream already at its end gives an empty array, which Make reports as InvalidParameter.
QByteArray ReadRest(TStream* stream) {
  QByteArray bytes;
  int64_t pos = stream->GetPosition();
  int64_t size = stream->GetSize();
  if (size > pos) {
    bytes.resize(qsizetype(size - pos));
    int64_t got = stream->Read(bytes.data(), size - pos);
    bytes.resize(qsizetype(std::max<int64_t>(got, 0)));
  }
  return bytes;
}

// The frame delays of a GIF file, in hundredths of a second, read from its graphic control extensions
// (Qt's reader replaces a delay of 0 with its own default). Empty when the file cannot be walked.
std::vector<int> GifDelays(const QByteArray& b) {
  std::vector<int> delays;
  // Reading past the end yields -1 instead of touching memory outside the array, so a truncated
  // file needs no separate length check before each access.
  auto at = [&](qsizetype i) { return i < b.size() ? int(uint8_t(b[i])) : -1; };
  // Steps over a chain of blocks that each start with their length, and returns the position after
  // the zero-length terminator. A block of length 4 moves i on by 5, the length byte included.
  auto skipSubBlocks = [&](qsizetype i) {
    while (i < b.size()) {
      int n = at(i);
      if (n <= 0) return i + 1;
      i += n + 1;
    }
    return i;
  };
  if (b.size() < 13 || !b.startsWith("GIF")) return {};
  // The 13 bytes are the signature and the logical screen descriptor. If the top bit of byte 10 is
  // set, a global colour table follows with 2^(k+1) entries of 3 bytes, k being the low three
  // bits: k = 7 means 768 bytes, so the blocks begin at 781.
  qsizetype i = 13;
  if (at(10) & 0x80) i += 3 * (1 << ((at(10) & 7) + 1));
  int pending = 0;
  while (i < b.size()) {
    int tag = at(i);
    if (tag == 0x3B) break;
    if (tag == 0x21) {
      // The delay is stored low byte first, so 0x2C 0x01 reads as 300, or three seconds. It is
      // held in pending because the control extension comes before the image it applies to.
      if (at(i + 1) == 0xF9 && at(i + 2) >= 4) pending = at(i + 4) | (at(i + 5) << 8);
      // The sub-blocks start after the tag and the label, hence i + 2. Extensions of other kinds
      // are passed over the same way and leave pending untouched.
      i = skipSubBlocks(i + 2);
    } else if (tag == 0x2C) {
      int flags = at(i + 9);
      // An image descriptor takes 10 bytes with its tag, and may be followed by a local colour
      // table sized like the global one.
      i += 10;
      if (flags & 0x80) i += 3 * (1 << ((flags & 7) + 1));
      // The extra byte is the LZW minimum code size, which stands in front of the image data and
      // is not part of the sub-block chain.
      i = skipSubBlocks(i + 1);
      delays.push_back(pending);
      // A delay applies to one image only. Without the reset, a following image that has no
      // control extension would inherit it.
      pending = 0;
    } else {
      // An unknown tag ends the walk and keeps the delays collected so far. Decode uses them only
      // if their number equals the number of frames.
      break;
    }
  }
  return delays;
}

// Fills d with each frame the reader can deliver, and returns false if there is none. Pixel format
// and palette indices come from the first frame alone; frames and delaysCs grow together, so index
// i means the same frame in both.
bool Decode(const QByteArray& bytes, Image::Data& d) {
  if (bytes.isEmpty()) return false;
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Pixels stay as stored in the file; an orientation noted in its metadata is not applied.
  reader.setAutoTransform(false);
  QByteArray fmt = reader.format();
  d.rawFormat = RawFormatOf(fmt);
  bool first = true;
  for (;;) {
    QImage img;
    if (!reader.read(&img)) break;
    if (first) {
      d.pixelFormat = FormatOfDecoded(img);
      // Indices have to be saved here, since the frame itself is converted to 32-bit below. They
      // belong to frame 0, which is why LockBits refuses indexed access while another frame is
      // active.
      if (d.pixelFormat == PixelFormat8bppIndexed) d.indices = img.convertToFormat(QImage::Format_Indexed8);
      first = false;
    }
    int delayMs = reader.nextImageDelay();
    d.frames.push_back(Normalised(img));
    // Qt gives milliseconds and the list holds hundredths of a second: 100 becomes 10 and 45
    // becomes 4. A negative or zero delay is stored as 0.
    d.delaysCs.push_back(delayMs > 0 ? delayMs / 10 : 0);
    if (!reader.supportsAnimation() && reader.imageCount() <= 1) break;
    // A failed jump does not end the loop by itself, because some handlers move on while reading
    // and can still deliver another frame. Only when reading is impossible too are the frames
    // exhausted.
    if (!reader.jumpToNextImage() && !reader.canRead()) break;
  }
  if (d.frames.empty()) return false;
  d.multiPage = d.rawFormat == ImageFormatTIFF;
  if (d.rawFormat == ImageFormatGIF) {
    // GIF is reported as 8-bit indexed whatever layout Qt decoded it to. Indices exist only if the
    // first frame really arrived in an 8-bit format; otherwise LockBits answers an indexed request
    // with NotImplemented.
    d.pixelFormat = PixelFormat8bppIndexed;
    std::vector<int> own = GifDelays(bytes);
    // The file's own delays replace Qt's only when there is one for each decoded frame; with a
    // different count they could not be matched to frames reliably.
    if (own.size() == d.frames.size()) d.delaysCs = own;
    QByteArray delays;
    for (int cs : d.delaysCs) {
      // The property value is a packed array of 32-bit numbers, one per frame, so three frames
      // take 12 bytes.
      uint32_t v = uint32_t(cs);
      delays.append(reinterpret_cast<const char*>(&v), 4);
    }
    d.properties[PropertyTagFrameDelay] = {PropertyTagTypeLong, delays};
    // Qt reports endless looping as -1. Clamping comes before the cast, which would otherwise turn
    // it into 65535.
    uint16_t loops = uint16_t(std::max(reader.loopCount(), 0));
    d.properties[PropertyTagLoopCount] = {PropertyTagTypeShort,
                                          QByteArray(reinterpret_cast<const char*>(&loops), 2)};
  }
  return true;
}

// A bitmap to decode into; the constructors of the interface all make pixels.
struct EmptyBitmap : Bitmap {};

std::unique_ptr<Bitmap> Make(const QByteArray& bytes, Status* status) {
  std::unique_ptr<Bitmap> img = std::make_unique<EmptyBitmap>();
  bool ok = Decode(bytes, *img->GetData());
  // No input at all counts as InvalidParameter, while bytes that no reader accepts give
  // UnknownImageFormat.
  if (status) *status = ok ? Ok : (bytes.isEmpty() ? InvalidParameter : UnknownImageFormat);
  if (!ok) return nullptr;
  return img;
}

}  // namespace

std::vector<ImageCodecInfo> GetImageEncoders() {
  std::vector<ImageCodecInfo> out;
  for (const auto& row : kCodecs)
    if (row.canWrite) out.push_back(CodecInfo(row));
  return out;
}

std::vector<ImageCodecInfo> GetImageDecoders() {
  std::vector<ImageCodecInfo> out;
  for (const auto& row : kCodecs) out.push_back(CodecInfo(row));
  return out;
}

// ---- Image ----

Image::Image() : FData(std::make_unique<Data>()) {}
Image::~Image() = default;

std::unique_ptr<Image> Image::FromBytes(const QByteArray& bytes, Status* status) {
  // Metafiles are picked out first, as they are handled by their own class and not by Qt's image
  // readers. The status is fetched before a failed picture is dropped, so the caller still learns
  // the reason.
  if (Metafile::IsMetafileData(bytes)) {
    auto picture = std::make_unique<Metafile>(bytes);
    const Status s = picture->GetLastStatus();
    if (status) *status = s;
    if (s != Ok) return nullptr;
    return picture;
  }
  return Make(bytes, status);
}

std::unique_ptr<Image> Image::FromStream(TStream* stream, Status* status) {
  if (stream == nullptr) {
    if (status) *status = InvalidParameter;
    return nullptr;
  }
  return FromBytes(ReadRest(stream), status);
}

std::unique_ptr<Image> Image::FromStream(std::unique_ptr<TStream> stream, Status* status) {
  std::unique_ptr<Image> img = FromStream(stream.get(), status);
  // Ownership moves only after success, so the stream then lives as long as the image. The pixels
  // do not depend on it, having been decoded from a copy of its bytes.
  if (img) img->FData->ownedStream = std::move(stream);
  return img;  // on failure the stream goes with this scope
}

std::unique_ptr<Image> Image::FromFile(const QString& path, Status* status) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (status) *status = FileNotFound;
    return nullptr;
  }
  return FromBytes(f.readAll(), status);
}

// Returns a new object that the caller must delete. It is created as a Bitmap, which the
// static_cast in Bitmap::Clone relies on.
Image* Image::Clone() const {
  auto* copy = new Bitmap();
  Data& d = *copy->FData;
  // copy() duplicates the pixels, so a clone of a bitmap that wraps caller memory no longer
  // depends on that memory. This is why externalBits and ownedStream are not carried over.
  for (const QImage& f : FData->frames) d.frames.push_back(f.copy());
  d.delaysCs = FData->delaysCs;
  d.activeFrame = FData->activeFrame;
  d.pixelFormat = FData->pixelFormat;
  d.indices = FData->indices;
  d.rawFormat = FData->rawFormat;
  d.multiPage = FData->multiPage;
  d.properties = FData->properties;
  return copy;
}

unsigned Image::GetWidth() const {
  if (FData->metafile) return unsigned(MetafileSize(*FData).width());
  return FData->Valid() ? unsigned(FData->Current().width()) : 0;
}
unsigned Image::GetHeight() const {
  if (FData->metafile) return unsigned(MetafileSize(*FData).height());
  return FData->Valid() ? unsigned(FData->Current().height()) : 0;
}
PixelFormat Image::GetPixelFormat() const { return FData->pixelFormat; }

Status Image::GetRawFormat(GUID* format) const {
  if (format == nullptr) return SetStatus(InvalidParameter);
  *format = FData->rawFormat;
  return Ok;
}

REAL Image::GetHorizontalResolution() const {
  if (FData->metafile) return MetafileDpi(*FData).first;
  // A picture without a recorded resolution counts as 96 dpi.
  if (!FData->Valid() || FData->Current().dotsPerMeterX() <= 0) return 96;
  return REAL(FData->Current().dotsPerMeterX() * 0.0254);
}

REAL Image::GetVerticalResolution() const {
  if (FData->metafile) return MetafileDpi(*FData).second;
  if (!FData->Valid() || FData->Current().dotsPerMeterY() <= 0) return 96;
  return REAL(FData->Current().dotsPerMeterY() * 0.0254);
}

Status Image::GetPhysicalDimension(SizeF* size) const {
  if (size == nullptr) return SetStatus(InvalidParameter);
  *size = SizeF(REAL(GetWidth()), REAL(GetHeight()));
  return Ok;
}

unsigned Image::GetFrameDimensionsCount() const { return FData->frames.empty() ? 0 : 1; }

Status Image::GetFrameDimensionsList(GUID* ids, unsigned count) const {
  if (ids == nullptr || count < GetFrameDimensionsCount()) return SetStatus(InvalidParameter);
  // TIFF pictures count their frames as pages and the rest as time, even a still picture with a
  // single frame. GetFrameCount and SelectActiveFrame accept only this same dimension.
  if (count > 0 && !FData->frames.empty()) ids[0] = FData->multiPage ? FrameDimensionPage : FrameDimensionTime;
  return Ok;
}

unsigned Image::GetFrameCount(const GUID* dim) const {
  if (dim == nullptr) {
    SetStatus(InvalidParameter);
    return 0;
  }
  const GUID& own = FData->multiPage ? FrameDimensionPage : FrameDimensionTime;
  if (!(*dim == own)) {
    SetStatus(InvalidParameter);
    return 0;
  }
  return unsigned(FData->frames.size());
}

Status Image::SelectActiveFrame(const GUID* dim, unsigned index) {
  // The check keeps activeFrame inside the frame list. On failure the earlier selection stays in
  // force.
  if (dim == nullptr || index >= FData->frames.size()) return SetStatus(InvalidParameter);
  const GUID& own = FData->multiPage ? FrameDimensionPage : FrameDimensionTime;
  if (!(*dim == own)) return SetStatus(InvalidParameter);
  FData->activeFrame = index;
  return Ok;
}

unsigned Image::ActiveFrame() const { return FData->activeFrame; }

unsigned Image::GetPropertyCount() const { return unsigned(FData->properties.size()); }

unsigned Image::GetPropertyItemSize(PROPID id) const {
  auto it = FData->properties.find(id);
  if (it == FData->properties.end()) {
    SetStatus(PropertyNotFound);
    return 0;
  }
  // Header and value together, the size that GetPropertyItem demands of its buffer. Callers ask
  // here first, then allocate.
  return unsigned(sizeof(PropertyItem) + it->second.second.size());
}

Status Image::GetPropertyItem(PROPID id, unsigned size, PropertyItem* buffer) const {
  auto it = FData->properties.find(id);
  if (it == FData->properties.end()) return SetStatus(PropertyNotFound);
  const QByteArray& value = it->second.second;
  if (buffer == nullptr || size < sizeof(PropertyItem) + value.size()) return SetStatus(InvalidParameter);
  buffer->id = id;
  buffer->type = it->second.first;
  buffer->length = uint32_t(value.size());
  // The value is placed right behind the header in the caller's block and the pointer refers into
  // that same block, so copying the header elsewhere leaves it pointing at the original buffer.
  buffer->value = reinterpret_cast<uint8_t*>(buffer) + sizeof(PropertyItem);
  std::memcpy(buffer->value, value.constData(), size_t(value.size()));
  return Ok;
}

Status Image::SetPropertyItem(const PropertyItem* item) {
  if (item == nullptr || (item->length > 0 && item->value == nullptr)) return SetStatus(InvalidParameter);
  // Copies the value, so the caller may release its buffer, and replaces an item with the same id.
  // Only the property table changes: setting PropertyTagFrameDelay does not alter delaysCs.
  FData->properties[item->id] = {item->type, QByteArray(static_cast<const char*>(item->value), qsizetype(item->length))};
  return Ok;
}

Status Image::RemovePropertyItem(PROPID id) {
  if (FData->properties.erase(id) == 0) return SetStatus(PropertyNotFound);
  return Ok;
}

Status Image::RotateFlip(RotateFlipType type) {
  if (type < RotateNoneFlipNone || type > Rotate270FlipX) return SetStatus(InvalidParameter);
  // The low two bits count quarter turns and the next bit asks for a horizontal mirror, so 5 means
  // 90 degrees plus a mirror.
  int rot = (type & 3) * 90;
  bool flipX = (type & 4) != 0;
  // The saved indices describe the old orientation and would no longer match the frames.
  FData->indices = QImage();
  for (QImage& f : FData->frames) {
    if (flipX) f = f.mirrored(true, false);
    if (rot != 0) {
      QTransform t;
      t.rotate(rot);
      f = f.transformed(t);
    }
  }
  return Ok;
}

// Writes the active frame only. Encoding goes to memory first, so a failure in the encoder leaves
// the stream untouched.
Status Image::Save(TStream* stream, const CLSID* clsid, int quality) {
  if (stream == nullptr || !FData->Valid()) return SetStatus(InvalidParameter);
  const CodecRow* row = FindEncoder(clsid);
  if (row == nullptr) return SetStatus(FileNotFound);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, row->qtFormat);
  // A negative quality leaves the encoder's default in place, and values above 100 are cut to 100.
  if (quality >= 0) writer.setQuality(std::min(quality, 100));
  QImage img = FData->Current();
  if (row->format == &ImageFormatJPEG || row->format == &ImageFormatBMP) {
    // These formats carry no alpha: composite over black as the 24-bit conversion does.
    if (img.hasAlphaChannel()) img = img.convertToFormat(QImage::Format_RGB32);
  }
  if (!writer.write(img)) return SetStatus(Win32Error);
  try {
    // WriteBuffer reports trouble by throwing; the exception is turned into a status here so that
    // it does not reach the caller.
    stream->WriteBuffer(bytes.constData(), bytes.size());
  } catch (...) {
    return SetStatus(Win32Error);
  }
  return Ok;
}

Status Image::Save(const QString& path, const CLSID* clsid, int quality) {
  TMemoryStream mem;
  // Encoding comes before the file is opened, since opening for writing truncates it. A bad
  // encoder id or a failed encoding thus leaves an existing file as it was.
  Status s = Save(&mem, clsid, quality);
  if (s != Ok) return s;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) ||
      f.write(static_cast<const char*>(mem.Memory()), qint64(mem.GetSize())) != qint64(mem.GetSize()))
    return SetStatus(Win32Error);
  return Ok;
}

// ---- Bitmap ----

Bitmap::Bitmap() = default;

Bitmap::Bitmap(int width, int height, PixelFormat format) {
  // On failure the bitmap is left without a frame and the reason is kept as its status, so callers
  // should check that status after construction.
  if (width <= 0 || height <= 0 || GetPixelFormatSize(format) == 0) {
    SetStatus(InvalidParameter);
    return;
  }
  QImage img(width, height, StorageFormat(format));
  if (img.isNull()) {
    SetStatus(OutOfMemory);
    return;
  }
  // A new QImage holds uninitialised memory. Formats with alpha start fully transparent, the
  // others opaque black.
  img.fill(IsAlphaPixelFormat(format) ? 0u : 0xFF000000u);
  img.setDotsPerMeterX(kDotsPerMeter96);
  img.setDotsPerMeterY(kDotsPerMeter96);
  FData->frames.push_back(img);
  FData->delaysCs.push_back(0);
  FData->pixelFormat = format;
  FData->rawFormat = ImageFormatMemoryBMP;
}

Bitmap::Bitmap(int width, int height, const Graphics* target) : Bitmap(width, height, PixelFormat32bppPARGB) {
  if (target != nullptr && FData->Valid()) SetResolution(target->GetDpiX(), target->GetDpiY());
}

// Wraps the caller's pixels without copying them, so scan0 must stay alive as long as the bitmap
// uses it.
Bitmap::Bitmap(int width, int height, int stride, PixelFormat format, uint8_t* scan0) {
  QImage::Format qf;
  switch (format) {
    // The interface's 24-bit layout has blue first in memory, which Qt calls BGR888.
    case PixelFormat24bppRGB: qf = QImage::Format_BGR888; break;
    case PixelFormat32bppRGB: qf = QImage::Format_RGB32; break;
    case PixelFormat32bppARGB: qf = QImage::Format_ARGB32; break;
    case PixelFormat32bppPARGB: qf = QImage::Format_ARGB32_Premultiplied; break;
    default: qf = QImage::Format_Invalid; break;
  }
  if (scan0 == nullptr || width <= 0 || height <= 0 || qf == QImage::Format_Invalid ||
      std::abs(stride) < width * GetPixelFormatSize(format) / 8) {
    SetStatus(InvalidParameter);
    return;
  }
  QImage img(scan0, width, height, stride, qf);
  img.setDotsPerMeterX(kDotsPerMeter96);
  img.setDotsPerMeterY(kDotsPerMeter96);
  FData->frames.push_back(img);
  FData->delaysCs.push_back(0);
  FData->pixelFormat = format;
  FData->rawFormat = ImageFormatMemoryBMP;
  FData->externalBits = scan0;
}

Bitmap* Bitmap::Clone() const { return static_cast<Bitmap*>(Image::Clone()); }

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const {
  auto* copy = new Bitmap();
  if (!FData->Valid() || rect.Width <= 0 || rect.Height <= 0 ||
      !QRect(0, 0, int(GetWidth()), int(GetHeight())).contains(QRect(rect.X, rect.Y, rect.Width, rect.Height))) {
    copy->SetStatus(InvalidParameter);
    return copy;
  }
  copy->FData->frames.push_back(FData->Current().copy(rect.X, rect.Y, rect.Width, rect.Height).convertToFormat(StorageFormat(format)));
  copy->FData->delaysCs.push_back(0);
  copy->FData->pixelFormat = format;
  copy->FData->rawFormat = ImageFormatMemoryBMP;
  return copy;
}

std::unique_ptr<Bitmap> Bitmap::FromStream(TStream* stream, Status* status) {
  if (stream == nullptr) {
    if (status) *status = InvalidParameter;
    return nullptr;
  }
  // Goes straight to the image readers, without the metafile test that Image::FromStream makes.
  return Make(ReadRest(stream), status);
}

std::unique_ptr<Bitmap> Bitmap::FromStream(std::unique_ptr<TStream> stream, Status* status) {
  std::unique_ptr<Bitmap> bmp = FromStream(stream.get(), status);
  if (bmp) bmp->FData->ownedStream = std::move(stream);
  return bmp;
}

Status Bitmap::GetPixel(int x, int y, Color* color) const {
  if (color == nullptr || !FData->Valid() || x < 0 || y < 0 || x >= int(GetWidth()) || y >= int(GetHeight()))
    return SetStatus(InvalidParameter);
  QColor c = FData->Current().pixelColor(x, y);
  *color = Color(uint8_t(c.alpha()), uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
  return Ok;
}

Status Bitmap::SetPixel(int x, int y, const Color& color) {
  if (!FData->Valid() || x < 0 || y < 0 || x >= int(GetWidth()) || y >= int(GetHeight()))
    return SetStatus(InvalidParameter);
  FData->Current().setPixelColor(x, y, ToQColor(color));
  // Saved indices would still show the old pixel, so indexed locking ends with the first write.
  FData->indices = QImage();
  return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi) {
  if (xdpi <= 0 || ydpi <= 0) return SetStatus(InvalidParameter);
  for (QImage& f : FData->frames) {
    // Rounded to whole dots per metre: 300 dpi becomes 11811 and reads back as 299.9994. All
    // frames get the same value.
    f.setDotsPerMeterX(int(std::lround(xdpi / 0.0254)));
    f.setDotsPerMeterY(int(std::lround(ydpi / 0.0254)));
  }
  return Ok;
}

namespace {
// Links one LockBits call to its UnlockBits. It owns the pixels that Scan0 points to and remembers
// where they belong.
struct LockedBits {
  QImage pixels;
  Rect rect;
  unsigned flags;
};
}  // namespace

// Hands out a converted copy of the area, never the bitmap's own memory, so changes arrive only
// when UnlockBits runs. Each successful call needs that UnlockBits, which also frees the copy.
// Error returns come before data is written, leaving it unchanged.
Status Bitmap::LockBits(const Rect* rect, unsigned flags, PixelFormat format, BitmapData* data) {
  if (data == nullptr || !FData->Valid()) return SetStatus(InvalidParameter);
  Rect r = rect ? *rect : Rect(0, 0, int(GetWidth()), int(GetHeight()));
  if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.GetRight() > int(GetWidth()) ||
      r.GetBottom() > int(GetHeight()))
    return SetStatus(InvalidParameter);
  QImage::Format qf;
  if (format == PixelFormat8bppIndexed) {
    // The palette indices themselves, read only, of a picture that was decoded as 8-bit indexed.
    if (FData->indices.isNull() || FData->activeFrame != 0 || (flags & ImageLockModeWrite) != 0)
      return SetStatus(NotImplemented);
    auto* locked = new LockedBits{FData->indices.copy(r.X, r.Y, r.Width, r.Height), r, flags};
    data->Width = unsigned(r.Width);
    data->Height = unsigned(r.Height);
    // Callers must step by this stride, since QImage pads rows to four bytes: a copy 10 pixels
    // wide has a stride of 12 at 8 bits and 32 at 24 bits.
    data->Stride = int(locked->pixels.bytesPerLine());
    data->PixelFormat = format;
    data->Scan0 = locked->pixels.bits();
    data->Reserved = reinterpret_cast<uintptr_t>(locked);
    return Ok;
  }
  switch (format) {
    case PixelFormat24bppRGB: qf = QImage::Format_BGR888; break;
    case PixelFormat32bppRGB: qf = QImage::Format_RGB32; break;
    case PixelFormat32bppARGB: qf = QImage::Format_ARGB32; break;
    case PixelFormat32bppPARGB: qf = QImage::Format_ARGB32_Premultiplied; break;
    default: return SetStatus(NotImplemented);
  }
  auto* locked = new LockedBits{FData->Current().copy(r.X, r.Y, r.Width, r.Height).convertToFormat(qf), r, flags};
  data->Width = unsigned(r.Width);
  data->Height = unsigned(r.Height);
  data->Stride = int(locked->pixels.bytesPerLine());
  data->PixelFormat = format;
  data->Scan0 = locked->pixels.bits();
  data->Reserved = reinterpret_cast<uintptr_t>(locked);
  return Ok;
}

Status Bitmap::UnlockBits(BitmapData* data) {
  if (data == nullptr || data->Reserved == 0) return SetStatus(InvalidParameter);
  std::unique_ptr<LockedBits> locked(reinterpret_cast<LockedBits*>(data->Reserved));
  // Clearing the handle makes a second unlock fail with InvalidParameter instead of freeing the
  // same block twice.
  data->Reserved = 0;
  if ((locked->flags & ImageLockModeWrite) != 0) {
    // Writes go to the frame active now, so the selection must not change between lock and unlock.
    QImage& target = FData->Current();
    QImage src = locked->pixels.convertToFormat(target.format());
    // Normally 4, but 3 for a bitmap wrapped around 24-bit caller memory. For a rectangle at (10,
    // 5) that is 20 wide, 4 bytes per pixel means 80 bytes copied at offset 40 of row 5. Rows are
    // copied one by one because the two images can have different strides.
    int bpp = target.depth() / 8;
    for (int y = 0; y < locked->rect.Height; ++y)
      std::memcpy(target.scanLine(locked->rect.Y + y) + locked->rect.X * bpp, src.constScanLine(y),
                  size_t(locked->rect.Width * bpp));
  }
  return Ok;
}

// ---- Bridge ----

QImage* ImagePixels(Image* image) {
  if (image == nullptr || !image->GetData()->Valid()) return nullptr;
  return &image->GetData()->Current();
}

const QImage* ImagePixels(const Image* image) {
  if (image == nullptr || !image->GetData()->Valid()) return nullptr;
  return &image->GetData()->Current();
}

namespace {
class QImageBitmap : public Bitmap {
 public:
  explicit QImageBitmap(const QImage& img) {
    FData->frames.push_back(Normalised(img));
    FData->delaysCs.push_back(0);
    // Taken from the source image, not the normalised frame. No indices are saved, so even a
    // bitmap reported as 8-bit indexed cannot be locked in that format.
    FData->pixelFormat = FormatOfDecoded(img);
    FData->rawFormat = ImageFormatMemoryBMP;
  }
};
}  // namespace

std::unique_ptr<Bitmap> BitmapFromQImage(const QImage& image) {
  // A null image yields no bitmap at all, so callers must test the result before using it.
  if (image.isNull()) return nullptr;
  return std::make_unique<QImageBitmap>(image);
}

}  // namespace Gdiplus
