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

TLibraryHandle LoadSystemLibrary(const QString& soname, QString* error) {
  if (soname.isEmpty() || soname.contains(u'/')) {
    // A name with a folder in it would be opened from that folder, not found where the system keeps its
    // libraries.
    if (error != nullptr) *error = QStringLiteral("Not a library name: %1").arg(soname);
    return nullptr;
  }
  dlerror();
  // A system library stays mapped once loaded (RTLD_NODELETE): such libraries and the ones they pull in
  // keep state of their own (thread-local data, exit handlers) that unmapping would leave dangling.
  void* handle = ::dlopen(QFile::encodeName(soname).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr && error != nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? QString::fromLocal8Bit(reason) : QStringLiteral("Cannot load %1").arg(soname);
  }
  return handle;
}
