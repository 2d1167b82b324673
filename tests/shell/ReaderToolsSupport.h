// What the tests of the reader's tools share: the program's own skin (the package that skingen writes)
// with the Spanish interface texts, and input posted through the window layer for modal loops to take.
#pragma once

#include "TestSupport.h"

#include "platform/win32/Window.h"
#include "shell/WndContainer.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class TCtrlObject;
class TLanguage;
class TLanguageTable;
class TMainStyleList;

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
