// Programs started from their file and watched until they end.
#include "platform/shell/Shell.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// This C library's <sys/pidfd.h> lacks the C linkage block.
extern "C" {
#include <sys/pidfd.h>
}

extern char** environ;

struct TChildProcess::TWatch {
  int Fd = -1;  // the process descriptor, owned
  std::unique_ptr<QSocketNotifier> Notifier;

  ~TWatch() {
    Notifier.reset();
    if (Fd >= 0) ::close(Fd);
  }
};

namespace {

// What a spawned program must not inherit from this one: blocked signals and the handlers of the signals
// that the toolkit or the program catch (a caught signal goes back to its default at exec anyway; an
// ignored one would stay ignored).
void PrepareAttributes(posix_spawnattr_t& attr) {
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

std::unique_ptr<TChildProcess> TChildProcess::Start(const QString& path, const QString& workingFolder,
                                                     int& error) {
  error = 0;
  if (!path.startsWith(u'/')) {
    // A bare name would be looked for along PATH, a relative one from the current folder.
    error = ENOENT;
    return nullptr;
  }
  const QByteArray file = QFile::encodeName(path);
  const QByteArray folder = QFile::encodeName(workingFolder);
  char* argv[] = {const_cast<char*>(file.constData()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingFolder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attr;
  PrepareAttributes(attr);
  pid_t pid = 0;
  // posix_spawn reports a failed chdir or exec as its result: the child it made has then already ended
  // and been reaped.
  const int spawned = ::posix_spawn(&pid, file.constData(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = spawned;
    return nullptr;
  }

  std::unique_ptr<TChildProcess> child(new TChildProcess);
  child->FPid = pid;
  // The process stays ours until it is reaped, so its number cannot be reused before pidfd_open.
  const int fd = ::pidfd_open(pid, 0);
  if (fd >= 0) {
    child->FWatch = std::make_unique<TWatch>();
    child->FWatch->Fd = fd;
    child->FWatch->Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    TChildProcess* self = child.get();
    QObject::connect(child->FWatch->Notifier.get(), &QSocketNotifier::activated, child->FWatch->Notifier.get(),
                     [self] { self->Reap(); });
  }
  return child;
}

TChildProcess::~TChildProcess() = default;

bool TChildProcess::Watched() const { return FWatch != nullptr; }

void TChildProcess::Reap() {
  if (FEnded || !FWatch) return;
  siginfo_t info{};
  int r;
  do r = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(FWatch->Fd), &info, WEXITED | WNOHANG);
  while (r < 0 && errno == EINTR);
  // The descriptor turns readable only once the process has ended; a failed waitid means someone else
  // reaped it, and it has ended all the same.
  if (r == 0 && info.si_pid == 0) return;
  FEnded = true;
  FWatch->Notifier->setEnabled(false);
  if (FOnEnded) FOnEnded();
}
