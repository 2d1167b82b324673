// Opening documents and addresses with the desktop's opener.
#include "platform/shell/Shell.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// How long the caller waits for the opener's verdict. Openers hand the document to the desktop and end at
// once; a fallback opener that runs the application in the foreground would block the user interface.
constexpr auto kOpenerWait = std::chrono::milliseconds(3000);
constexpr auto kPollStep = std::chrono::milliseconds(10);

bool IsAddress(const QString& target) {
  // A URL scheme of two letters or more ("http:", "mailto:"); "file:" addresses are checked as files by
  // the opener itself.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return scheme.match(target).hasMatch();
}

// The opener's exit codes: 0 done, 1 bad arguments, 2 no such file, 3 no tool found, 4 the action failed.
int ErrorFromExitCode(int code) {
  switch (code) {
    case 0: return 0;
    case 1: return EINVAL;
    case 2:
    case 3: return ENOENT;
    default: return EIO;
  }
}

QString CurrentFolder() {
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return QStringLiteral(".");
  return QFile::decodeName(buffer);
}

}  // namespace

int ShellOpenTarget(const QString& target, const QString& workingFolder) {
  if (target.isEmpty()) return ENOENT;
  QString argument = target;
  if (!IsAddress(target)) {
    // A local path: it must exist, and it is made absolute so that a name starting with "-" can never be
    // taken for an option of the opener.
    if (!argument.startsWith(u'/')) {
      const QString base = workingFolder.isEmpty() ? CurrentFolder() : workingFolder;
      argument = base + u'/' + argument;
    }
    struct stat st {};
    if (::stat(QFile::encodeName(argument).constData(), &st) != 0) return errno;
  }

  const QByteArray program = "xdg-open";
  const QByteArray arg = QFile::encodeName(argument);
  char* argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(arg.constData()), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray folder = QFile::encodeName(workingFolder);
  if (!workingFolder.isEmpty()) posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.constData(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return spawned;

  const auto deadline = std::chrono::steady_clock::now() + kOpenerWait;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status)) return ErrorFromExitCode(WEXITSTATUS(status));
      return EIO;
    }
    if (done < 0 && errno != EINTR) return 0;  // reaped elsewhere: nothing more to learn
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kPollStep);
  }
  // Still running: let it finish on its own and reap it then, so that it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}
