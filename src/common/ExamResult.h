// The optional exam-result plug-in: a shared library that hands the answers of a page's exercises back to
// the viewer. It lives at "plugins/ExamResult.so" under the program's folder and is loaded by that
// absolute path only. Its two entry points, exported by name with C linkage:
//
//   const char16_t* CreateResultProc(void* mainForm, int32_t pageCode);
//       the answers of the page in the page view's answer format, NUL-terminated UTF-16, or null;
//   void DeleteResultProc(const char16_t* result);
//       releases a result; called for every result, null included.
//
// All of it runs on the user-interface thread.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

using TCreateResultProc = const char16_t* (*)(void* mainForm, int32_t pageCode);
using TDeleteResultProc = void (*)(const char16_t* result);

// The absolute path the plug-in is looked up at: <program folder>/plugins/ExamResult.so.
QString ExamResultPluginPath();

// True when both entry points are bound. When no plug-in is loaded yet, loads the one at
// ExamResultPluginPath() and binds its entry points; a library without both is unloaded at once. A load
// that failed is tried again on the next call; a loaded plug-in is not loaded again.
bool LoadExamResultPlugin();
// As LoadExamResultPlugin, with the plug-in at the given absolute path (a relative path is refused).
bool LoadExamResultPluginFrom(const QString& absolutePath);
// Frees the plug-in when one is loaded and forgets both entry points. Also runs at program exit.
void UnloadExamResultPlugin();

// The bound entry points; null while no plug-in is loaded.
TCreateResultProc ExamCreateResultProc();
TDeleteResultProc ExamDeleteResultProc();

// Asks the loaded plug-in for the page's answers: a non-null result is handed to restore (an exception
// raised there is swallowed, as the answers are only a convenience), and every result, null included, is
// then released through the plug-in. False when no plug-in is bound, and nothing is called.
bool RestoreExamResult(void* mainForm, int32_t pageCode, const std::function<void(const char16_t* answers)>& restore);
