#include "platform/shell/Shell.h"

#include "platform/rtl/Signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// The self-pipe: the signal handler writes the signal's number, the event loop reads it.
int gPipe[2] = {-1, -1};
std::unique_ptr<QSocketNotifier> gNotifier;
TTerminationHandler gHandler;
void Drain() {
  unsigned char number = 0;
  for (;;) {
    const ssize_t n = ::read(gPipe[0], &number, 1);
    if (n != 1) break;
    // The handler may replace itself: call a copy.
    if (const TTerminationHandler handler = gHandler) handler(number);
  }
}

}  // namespace

void RaiseTerminationSignal(int signal) {
  const int saved = errno;
  if (gPipe[1] >= 0) {
    const auto number = static_cast<unsigned char>(signal);
    ssize_t written = ::write(gPipe[1], &number, 1);
    (void)written;
  }
  errno = saved;
}

void SetTerminationHandler(TTerminationHandler handler) {
  gHandler = std::move(handler);
  if (!gHandler) {
    SetTerminationSignalForwarder(nullptr);
    return;
  }
  if (gPipe[0] < 0) {
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      gPipe[0] = gPipe[1] = -1;
      return;
    }
    gNotifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
    QObject::connect(gNotifier.get(), &QSocketNotifier::activated, gNotifier.get(), [] { Drain(); });
  }
  // The signals themselves are caught by the class library's layer, which the database layer shares: it
  // hands them on here.
  WatchTerminationSignals();
  SetTerminationSignalForwarder(&RaiseTerminationSignal);
}
