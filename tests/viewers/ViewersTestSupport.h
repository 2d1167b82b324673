// Waiting helpers of the embedded-viewer tests: the web engine answers on the event loop.
#pragma once

#include "platform/win32/Window.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace viewertest {

// Frees what waits for deletion (windows, web pages) before the next test, and before the profile goes.
inline void FlushDeletes() {
  for (int i = 0; i < 3; ++i) {
    FlushDestroyedWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// Runs the event loop until the condition holds, for at most the bound.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace viewertest
