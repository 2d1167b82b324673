// The image package reader over an arbitrary file: the table is loaded, a few names are looked up and
// extracted, and the first entries are selected by index.
#include "FuzzSupport.h"

#include "common/FileListItem.h"
#include "platform/rtl/SysUtils.h"

#include <QDir>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

QString PackagePath() {
  static const QString path = QDir::tempPath() + QStringLiteral("/voziv-fuzz-package-%1.dat").arg(getpid());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray path = PackagePath().toLocal8Bit();
  FILE* file = std::fopen(path.constData(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  try {
    TFileList package(PackagePath());
    static const char* const kNames[] = {"fondo.png", "FONDO.PNG", "a", "", "skin.ini"};
    for (const char* name : kNames) {
      const QString entry = QString::fromLatin1(name);
      try {
        if (package.FindEntry(entry)) (void)package.ExtractStream(entry);
      } catch (const EReadError&) {
        // An entry outside the file: the documented refusal.
      }
    }
    for (int i = 0; i < package.Count() && i < 8; ++i) {
      try {
        if (package.SelectEntry(i)) (void)package.ExtractStream(package.Entry(i).Name);
      } catch (const EReadError&) {
      }
    }
  } catch (const Exception&) {
  }
  std::remove(path.constData());
  return 0;
}
