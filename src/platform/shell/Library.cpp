// Shared libraries loaded by absolute path.
#include "platform/shell/Shell.h"

#include <QFile>

#include <dlfcn.h>

TLibraryHandle LoadLibraryFromPath(const QString& absolutePath, QString* error) {
  if (!absolutePath.startsWith(u'/')) {
    // A bare or relative name would be resolved through the library search path or the current folder,
    // either of which can hold a file planted by someone else.
    if (error != nullptr) *error = QStringLiteral("Not an absolute library path: %1").arg(absolutePath);
    return nullptr;
  }
  dlerror();
  void* handle = ::dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr && error != nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? QString::fromLocal8Bit(reason) : QStringLiteral("Cannot load %1").arg(absolutePath);
  }
  return handle;
}

void* GetLibraryProc(TLibraryHandle library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return ::dlsym(library, name);
}

void FreeLibraryHandle(TLibraryHandle library) {
  if (library != nullptr) ::dlclose(library);
}
