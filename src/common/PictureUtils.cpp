/*
 * Guards the start and stop of the drawing layer, converts colours, and moves pictures between
 * streams and Image objects. All the loaders end in CreateImageFromStream, which gives the stream
 * to the picture; the file and resource loaders therefore first copy their bytes into a memory
 * stream that can live as long as the picture. Missing input gives null before any decoding is
 * tried.
 */
#include "common/PictureUtils.h"

#include "common/FileListItem.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

using namespace Gdiplus;

// Starts are not counted: a second call does nothing, and a single GdiplusStop ends the layer for
// all callers.
void GdiplusStart() {
  if (!GdiplusStarted()) GdiplusStartup();
}

void GdiplusStop() {
  if (GdiplusStarted()) GdiplusShutdown();
}

ARGB ColorToArgb(TColor color, int alpha) {
  auto rgb = uint32_t(ColorToRGB(color));
  uint32_t r = rgb & 0xff, g = (rgb >> 8) & 0xff, b = (rgb >> 16) & 0xff;
  // TColor keeps red in its low byte where ARGB keeps blue, so the two change places: 0x0000FF
  // with alpha 255 gives 0xFFFF0000. Alpha is masked, not clamped, so 256 becomes 0.
  return (uint32_t(alpha & 0xff) << 24) | (r << 16) | (g << 8) | b;
}

std::unique_ptr<Image> CreateImageFromStream(std::unique_ptr<TStream> stream) {
  if (!stream) return nullptr;
  return Image::FromStream(std::move(stream));
}

std::unique_ptr<Image> LoadImageFromFile(const QString& path, TMemoryStream** memoryStream) {
  if (memoryStream != nullptr) *memoryStream = nullptr;
  if (!FileExists(path)) return nullptr;
  auto mem = std::make_unique<TMemoryStream>();
  try {
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    // A count of 0 copies the whole source from its beginning.
    mem->CopyFrom(&file, 0);
  } catch (const Exception&) {
    return nullptr;
  }
  mem->SetPosition(0);
  // Taken before the move empties mem, and handed out only with a picture, because without one the
  // stream is already freed.
  TMemoryStream* raw = mem.get();
  std::unique_ptr<Image> image = CreateImageFromStream(std::move(mem));
  if (image && memoryStream != nullptr) *memoryStream = raw;
  return image;
}

std::unique_ptr<Image> LoadImageFromResource(void*, int resourceId, int resourceType, TStream** stream) {
  if (stream != nullptr) *stream = nullptr;
  QByteArray bytes = FindResourceData(resourceId, resourceType);
  if (bytes.isEmpty()) return nullptr;
  auto mem = std::make_unique<TMemoryStream>();
  mem->WriteBuffer(bytes.constData(), bytes.size());
  mem->SetPosition(0);
  TStream* raw = mem.get();
  std::unique_ptr<Image> image = CreateImageFromStream(std::move(mem));
  if (image && stream != nullptr) *stream = raw;
  return image;
}

void SaveImageToStream(Image* image, TStream* target, const QString& mimeType) {
  if (image == nullptr) return;
  CLSID clsid;
  if (GetEncoderClsid(mimeType, &clsid) < 0) {
    image->Save(target, nullptr);  // records the failure as the picture's last status
    return;
  }
  image->Save(target, &clsid);
}

int GetEncoderClsid(const QString& mimeType, CLSID* clsid) {
  const QString wanted = mimeType.isNull() ? QStringLiteral("image/jpeg") : mimeType;
  std::vector<ImageCodecInfo> encoders = GetImageEncoders();
  for (size_t i = 0; i < encoders.size(); ++i) {
    if (encoders[i].MimeType == wanted) {
      if (clsid != nullptr) *clsid = encoders[i].Clsid;
      return int(i);
    }
  }
  return -1;
}

std::unique_ptr<Image> LoadImageFromPackage(TFileList* package, const QString& name) {
  if (package == nullptr || name.isEmpty() || !package->FindEntry(name)) return nullptr;
  return CreateImageFromStream(package->ExtractStream(name));
}
