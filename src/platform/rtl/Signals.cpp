#include "platform/rtl/Signals.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The signal handler hands the signal number to the watcher thread through this pipe: writing to a pipe is
// one of the few things a signal handler may do.
int gPipe[2] = {-1, -1};
std::atomic<void (*)(int)> gForwarder{nullptr};

std::mutex gMutex;  // guards the hooks
std::vector<void (*)()> gHooks;

void OnSignal(int signal) {
  const int saved = errno;
  if (void (*forward)(int) = gForwarder.load()) {
    forward(signal);
  } else {
    const unsigned char number = static_cast<unsigned char>(signal);
    ssize_t written;
    do {
      written = write(gPipe[1], &number, 1);
    } while (written < 0 && errno == EINTR);
  }
  errno = saved;
}

void Watch() {
  for (;;) {
    unsigned char number = 0;
    const ssize_t n = read(gPipe[0], &number, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    ExitOnTerminationSignal(number);
  }
}

}  // namespace

void WatchTerminationSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (pipe2(gPipe, O_CLOEXEC) != 0) return;
    std::thread(&Watch).detach();
  });
  if (gPipe[1] < 0) return;
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

void SetTerminationSignalForwarder(void (*forward)(int signal)) { gForwarder.store(forward); }

void AddTerminationExitHook(void (*hook)()) {
  std::lock_guard<std::mutex> lock(gMutex);
  gHooks.push_back(hook);
}

void ExitOnTerminationSignal(int signal) {
  std::vector<void (*)()> hooks;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    hooks = gHooks;
  }
  // A hook may wait for another thread that is stuck (a database call waiting for a lock): the process
  // ends after a few seconds whatever the hooks are doing.
  std::thread([signal] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    _exit(128 + signal);
  }).detach();
  for (void (*hook)() : hooks) hook();
  _exit(128 + signal);
}
