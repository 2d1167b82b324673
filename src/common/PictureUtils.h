// Picture and colour helpers of the drawing code: start-up of the drawing layer, class-library colours
// to ARGB, and loading and saving pictures through streams.
#pragma once

#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Types.h"

#include <QString>

#include <memory>

class TStream;
class TMemoryStream;

void GdiplusStart();
void GdiplusStop();

// A class-library colour (system colours resolved) and an alpha 0-255 as an ARGB value.
Gdiplus::ARGB ColorToArgb(TColor color, int alpha);

// Decodes the stream, which the picture takes over: it lives as long as the picture, or is freed at
// once when the bytes do not decode. Null for a null stream or an undecodable one.
std::unique_ptr<Gdiplus::Image> CreateImageFromStream(std::unique_ptr<TStream> stream);
// Reads the file whole (writes denied to others while it is read) and decodes it. Null when the file
// does not exist or does not decode. memoryStream, when given, receives the bytes' stream, owned by the
// returned picture (null without a picture).
std::unique_ptr<Gdiplus::Image> LoadImageFromFile(const QString& path, TMemoryStream** memoryStream = nullptr);
// A picture from the program's built-in resources (FindResourceData); module is unused (the program
// itself). stream, when given, receives the resource's stream, owned by the picture.
std::unique_ptr<Gdiplus::Image> LoadImageFromResource(void* module, int resourceId, int resourceType,
                                                      TStream** stream = nullptr);
// Encodes the picture's active frame into the stream at its position with the encoder of the MIME type.
// A failure is kept as the picture's last status; nothing is raised.
void SaveImageToStream(Gdiplus::Image* image, TStream* target, const QString& mimeType);
// The index of the first encoder whose MIME type equals mimeType exactly (a null text means
// "image/jpeg"), with its class id; -1 when there is none.
int GetEncoderClsid(const QString& mimeType, Gdiplus::CLSID* clsid);

class TFileList;
// The named picture of an image package (null package, empty name, missing entry or undecodable bytes:
// null). The picture owns its bytes.
std::unique_ptr<Gdiplus::Image> LoadImageFromPackage(TFileList* package, const QString& name);
