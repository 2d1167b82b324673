/*
 * Loads the optional plug-in on demand and passes its answers for a page to a callback. One global
 * record holds the library and both entry points, and its destructor frees the library at exit.
 */
#include "common/ExamResult.h"

#include "common/Utils.h"
#include "platform/shell/Shell.h"

namespace {

struct TExamPlugin {
  TLibraryHandle Library = nullptr;
  TCreateResultProc Create = nullptr;
  TDeleteResultProc Delete = nullptr;

  ~TExamPlugin() { Unload(); }  // program exit

  void Unload() {
    // The entry points are cleared along with the library, so no pointer into unloaded code
    // remains; a repeated call does nothing.
    Create = nullptr;
    Delete = nullptr;
    if (Library != nullptr) FreeLibraryHandle(Library);
    Library = nullptr;
  }
};

TExamPlugin gPlugin;

}  // namespace

QString ExamResultPluginPath() { return JoinPath(ExeFolder(), QStringLiteral("plugins/ExamResult.so")); }

bool LoadExamResultPlugin() { return LoadExamResultPluginFrom(ExamResultPluginPath()); }

bool LoadExamResultPluginFrom(const QString& absolutePath) {
  // Once a library is loaded, the path is ignored until UnloadExamResultPlugin is called.
  if (gPlugin.Library == nullptr) {
    gPlugin.Library = LoadLibraryFromPath(absolutePath);
    if (gPlugin.Library == nullptr) return false;
    gPlugin.Create = reinterpret_cast<TCreateResultProc>(GetLibraryProc(gPlugin.Library, "CreateResultProc"));
    gPlugin.Delete = reinterpret_cast<TDeleteResultProc>(GetLibraryProc(gPlugin.Library, "DeleteResultProc"));
    if (gPlugin.Create == nullptr || gPlugin.Delete == nullptr) gPlugin.Unload();
  }
  return gPlugin.Create != nullptr && gPlugin.Delete != nullptr;
}

void UnloadExamResultPlugin() { gPlugin.Unload(); }

TCreateResultProc ExamCreateResultProc() { return gPlugin.Create; }
TDeleteResultProc ExamDeleteResultProc() { return gPlugin.Delete; }

bool RestoreExamResult(void* mainForm, int32_t pageCode, const std::function<void(const char16_t* answers)>& restore) {
  if (!LoadExamResultPlugin()) return false;
  const TDeleteResultProc release = gPlugin.Delete;
  const char16_t* result = gPlugin.Create(mainForm, pageCode);
  if (result != nullptr && restore) {
    // Catching everything here lets the release below run even when restore throws. The text
    // belongs to the plug-in, so restore must copy what it wants to keep.
    try {
      restore(result);
    } catch (...) {
      // Answers that cannot be restored leave the page as it is.
    }
  }
  release(result);
  return true;
}
