// Helpers of the drawn-control tests: image packages written at test time, synthetic pictures, and a
// window that records the commands its controls raise.
#pragma once

#include "TestSupport.h"
#include "common/FileListItem.h"
#include "common/ListObject.h"
#include "common/PictureUtils.h"
#include "page/CtrlCommon.h"
#include "platform/gdiplus/Gdiplus.h"
#include "platform/rtl/Classes.h"
#include "common/ActionBase.h"
#include "shell/WndContainer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace ctrltest {

// A picture filled band by band: each band is {length, ARGB}, along y (vertical) or x (horizontal).
inline std::unique_ptr<Gdiplus::Bitmap> Bands(int thickness, const std::vector<std::pair<int, uint32_t>>& bands,
                                              bool horizontal = false) {
  int length = 0;
  for (const auto& b : bands) length += b.first;
  auto bmp = std::make_unique<Gdiplus::Bitmap>(horizontal ? length : thickness, horizontal ? thickness : length);
  int at = 0;
  for (const auto& b : bands) {
    for (int i = 0; i < b.first; ++i)
      for (int j = 0; j < thickness; ++j)
        horizontal ? bmp->SetPixel(at + i, j, Gdiplus::Color(b.second)) : bmp->SetPixel(j, at + i, Gdiplus::Color(b.second));
    at += b.first;
  }
  return bmp;
}

// The picture encoded as PNG.
inline QByteArray EncodePng(Gdiplus::Image* image) {
  Gdiplus::CLSID png;
  EXPECT_GE(GetEncoderClsid(QStringLiteral("image/png"), &png), 0);
  TMemoryStream stream;
  EXPECT_EQ(image->Save(&stream, &png), Gdiplus::Ok);
  return QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.GetSize()));
}

// The lines as project text in a compressed text container (a skin's "Estilos.prj").
inline QByteArray StyleText(const QStringList& lines) {
  TMemoryStream stream;
  {
    std::unique_ptr<TProjectSave> writer = TProjectSave::CreateForStream(&stream, false);
    for (const QString& line : lines) {
      writer->WriteText(line);
      writer->WriteNewLine();
    }
    writer->Finish();
  }
  return QByteArray(static_cast<const char*>(stream.Memory()), static_cast<qsizetype>(stream.GetSize()));
}

// An image package file (the 72-byte entry version) holding the named pictures, opened for reading.
class TestPackage {
 public:
  void Add(const QString& name, Gdiplus::Image* image) { FEntries.emplace_back(name, EncodePng(image)); }
  void AddBytes(const QString& name, const QByteArray& bytes) { FEntries.emplace_back(name, bytes); }

  std::unique_ptr<TFileList> Open() {
    const QString path = FDir.File(QStringLiteral("skin.dat"));
    Write(path);
    return std::make_unique<TFileList>(path);
  }

  // Writes the package file at the path.
  void Write(const QString& path) const {
    QByteArray file(12 + 72 * int(FEntries.size()), '\0');
    std::memcpy(file.data(), "QRM@", 4);
    const uint32_t version = 0x10000;
    const uint32_t count = uint32_t(FEntries.size());
    std::memcpy(file.data() + 4, &version, 4);
    std::memcpy(file.data() + 8, &count, 4);
    for (size_t i = 0; i < FEntries.size(); ++i) {
      char* entry = file.data() + 12 + 72 * int(i);
      const uint32_t offset = uint32_t(file.size());
      const uint32_t size = uint32_t(FEntries[i].second.size());
      std::memcpy(entry, &offset, 4);
      std::memcpy(entry + 4, &size, 4);
      const QByteArray name = FEntries[i].first.toLatin1();
      std::memcpy(entry + 8, name.constData(), size_t(std::min<qsizetype>(name.size(), 63)));
      file += FEntries[i].second;
    }
    testsupport::WriteFileBytes(path, file);
  }

 private:
  testsupport::TempDir FDir;
  std::vector<std::pair<QString, QByteArray>> FEntries;
};

// The object's block in the project text format.
inline QString BlockText(TBaseObject* object) {
  TProjectStream writer;
  object->WriteBlock(&writer);
  return QString(static_cast<const QChar*>(writer.Memory()), qsizetype(writer.GetSize() / 2));
}

// Reads a block written by BlockText into the object.
inline void ReadBlockText(TBaseObject* object, const QString& text) {
  TProjectStream stream;
  stream.Write(text.utf16(), text.size() * 2);
  stream.SetPosition(0);
  QString header;
  ReadStreamLine(&stream, header);
  object->ReadBlock(&stream);
}

// Installs a skin package as the process-wide one for the life of the object.
struct SkinScope {
  explicit SkinScope(TFileList* package) : FSaved(SkinPackage) { SkinPackage = package; }
  ~SkinScope() { SkinPackage = FSaved; }
  TFileList* FSaved;
};

// A window without a native window that keeps every command record it is handed.
struct Recorded {
  void* Sender;
  int32_t Code;
  intptr_t Param;
  int32_t Value;
};
class RecordingWindow : public TWndBase {
 public:
  void HandleCommand(TActionBase* action) override {
    Commands.push_back({action->Sender, action->Code, action->Param, action->Value});
  }
  std::vector<Recorded> Commands;
};

// A white canvas with a graphics over it that does not blend when it stretches.
struct Canvas {
  Canvas(int width, int height) : Bitmap(width, height, Gdiplus::PixelFormat32bppARGB), Graphics(&Bitmap) {
    Graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
    Graphics.SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor);
    Graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  }
  uint32_t At(int x, int y) {
    Gdiplus::Color c;
    Bitmap.GetPixel(x, y, &c);
    return c.GetValue();
  }
  Gdiplus::Bitmap Bitmap;
  Gdiplus::Graphics Graphics;
};

}  // namespace ctrltest
