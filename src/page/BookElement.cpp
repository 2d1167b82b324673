/*
 * Turns a picture held in a blob column into a GDI+ image, either straight from the blob stream or
 * through a memory copy that the caller can keep reading.
 */
#include "page/BookElement.h"

#include "common/PictureUtils.h"
#include "common/SqlUtils.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/ibx/IBBlob.h"
#include "platform/ibx/IBSQL.h"
#include "platform/rtl/Classes.h"

std::unique_ptr<Gdiplus::Image> LoadBlobImage(TIBSQL& query, const QString& column) {
  std::unique_ptr<TIBBlobStream> blob = SqlCreateBlobStream(query, SqlFieldByName(query, column), bmRead);
  return CreateImageFromStream(std::move(blob));
}

std::unique_ptr<Gdiplus::Image> LoadBlobImageStream(TIBSQL& query, const QString& column,
                                                    TMemoryStream** memoryStream) {
  if (memoryStream) *memoryStream = nullptr;
  if (SqlFieldByName(query, column)->IsNull()) return nullptr;
  auto copy = std::make_unique<TMemoryStream>();
  SqlCopyBlobToStream(query, copy.get(), column);
  if (copy->GetSize() == 0) return nullptr;
  copy->Seek(0, soBeginning);
  // The address is taken before the move empties copy, and is handed out only together with a
  // picture, since the picture owns the stream.
  TMemoryStream* raw = copy.get();
  std::unique_ptr<Gdiplus::Image> image = CreateImageFromStream(std::move(copy));
  if (image && memoryStream) *memoryStream = raw;
  return image;
}
