// What the tests of the reader's tools share: the program's own skin (the package that skingen writes)
// with the Spanish interface texts, and input posted through the window layer for modal loops to take.
#pragma once

#include "TestSupport.h"

#include "page/BaseDatos.h"
#include "platform/win32/Window.h"
#include "shell/WndContainer.h"

#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TCtrlObject;
class TPageViewServices;
class TLanguage;
class TLanguageTable;
class TMainStyleList;

namespace testsupport {
struct TBookFiles;
}
namespace shelltest {
struct RecordingParent;
}

namespace readertest {

// InitControlResources, the skingen package installed as the skin (skin 0) and the built-in Spanish texts
// as the language table; everything back as it was when freed.
class TReaderSkin {
 public:
  TReaderSkin();
  ~TReaderSkin();
  TReaderSkin(const TReaderSkin&) = delete;
  TReaderSkin& operator=(const TReaderSkin&) = delete;


 private:
  std::unique_ptr<TMainStyleList> FStyles;
  std::unique_ptr<TLanguage> FLanguage;
  TLanguageTable* FSavedLanguage = nullptr;
};

// A suite on the program's skin over a book that bookgen builds once from its description. Each test
// connects the book as the data module, installs the shell's page-view services and shows a parent that
// records what it is handed (freed with its native window, the windows over it with it); the timers run
// on the manual clock. Everything goes back when the test closes the book.
class TBookToolsTest : public testing::Test {
 protected:
  static void OpenSuite(const char* bookJson);
  static void CloseSuite();
  // A failure (fatal in the caller with ASSERT_NO_FATAL_FAILURE) when the book does not connect.
  void OpenBook(int parentLeft, int parentTop, int parentWidth, int parentHeight);
  void CloseBook();

  TModuloDatos module;
  shelltest::RecordingParent* parent = nullptr;

 private:
  static inline TReaderSkin* FSkin = nullptr;
  static inline testsupport::TBookFiles* FFiles = nullptr;
  TPageViewServices* FPrevious = nullptr;
};

// The centre of a control, in its window's client pixels.
QPoint CentreOf(const TCtrlObject* control);
// Queued Qt input for the window's widget (a move, a press and a release of the left button at the
// client point; or a key press and its release), which the window layer turns into messages when the
// event loop (a modal loop) runs.
void PostClick(HWND hwnd, QPoint at);
void PostKey(HWND hwnd, int qtKey, const QString& text = QString());
// The same, delivered at once.
void Click(HWND hwnd, QPoint at);
void Key(HWND hwnd, int qtKey, const QString& text = QString());
void Type(HWND hwnd, const QString& text);

// Runs the step from the event loop (the next modal loop that runs).
void WhenLoopRuns(std::function<void()> step);

// Runs the dialog modally on the input posted before; when that input ended nothing, an Escape follows
// (so that a dialog that ignores its input fails the test instead of hanging it).
template <class TDialogGuard>
int RunModal(TDialogGuard& dialog) {
  const HWND h = dialog->GetHandle();
  auto* shown = dialog.Get();
  WhenLoopRuns([h, shown] {
    if (IsWindow(h) && shown->ModalResult() == 0) PostKey(h, Qt::Key_Escape);
  });
  return dialog.ShowModal();
}

// The visible top-level window object of the class, or null.
template <class T>
T* OpenWindow() {
  for (HWND h : GetTopLevelWindows()) {
    if (!IsWindowVisible(h) || GetClassNameString(h) != kWindowBaseClass) continue;
    if (auto* window = dynamic_cast<T*>(reinterpret_cast<TWndBase*>(GetWindowLongPtrW(h, GWLP_USERDATA))))
      return window;
  }
  return nullptr;
}

}  // namespace readertest
