// The real loader beside the real viewer on the sample book: the loader starts the viewer, waits for it
// "SleepTime" without input and ends, and the viewer runs on. The test process takes in the orphaned
// viewer (it is a subreaper), so that it can end and reap it, and ends whatever is left of it on any way
// out. Both programs run with a home, runtime folder and instance of their own and no desktop session, so
// that the test may run beside others.
#include "LoaderSupport.h"
#include "TestSupport.h"

#include "common/ConfigFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <sys/pidfd.h>
}

using namespace loadertest;

namespace {

const QString kProgram = QStringLiteral(VOZIV_PROGRAM_DIR);

// Waits until the process (a child of this one) ends, and reaps it; false after the time.
bool WaitForEnd(int pid, int timeoutMs) {
  const int fd = ::pidfd_open(pid, 0);
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  const bool ended = ::poll(&p, 1, timeoutMs) == 1;
  ::close(fd);
  if (ended) ::waitpid(pid, nullptr, 0);
  return ended;
}

// Ends and reaps every child this process has left (the viewer, once the loader has ended), however the
// test ends.
class TChildrenEnder {
 public:
  TChildrenEnder() = default;
  TChildrenEnder(const TChildrenEnder&) = delete;
  TChildrenEnder& operator=(const TChildrenEnder&) = delete;
  ~TChildrenEnder() {
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile children(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/children"));
      if (!children.open(QIODevice::ReadOnly)) continue;
      for (const QByteArray& pid : children.readAll().split(' ')) {
        const int n = pid.trimmed().toInt();
        if (n > 0 && ::kill(n, SIGKILL) == 0) ::waitpid(n, nullptr, 0);
      }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
};

// When the process started, in ms of the boot clock; -1 when unknown.
qint64 StartedAtMs(int pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.readAll();
  // The fields after the name (which may hold blanks), from the third on; the start time is the 22nd.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 20) return -1;
  return fields[19].toLongLong() * 1000 / ::sysconf(_SC_CLK_TCK);
}

qint64 BootClockMs() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// True while the process runs (ended but not reaped counts as ended).
bool Running(int pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return ::kill(pid, 0) == 0;
  return info.si_pid == 0;
}

TEST(LoaderEndToEnd, TheLoaderStartsTheViewerWaitsAndEndsWhileTheViewerRunsOn) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const TChildrenEnder ender;
  testsupport::TempDir home;
  ::chmod(QFile::encodeName(home.Path()).constData(), 0700);
  const QString runtime = home.File(QStringLiteral("run"));
  const QString instance = runtime + QStringLiteral("/voziv");
  QDir().mkpath(instance);
  ::chmod(QFile::encodeName(runtime).constData(), 0700);
  ::chmod(QFile::encodeName(instance).constData(), 0700);

  // The reader's home: the sample book and an empty reader database of its own, and the configuration.
  const QString data = home.File(QStringLiteral("data/voziv/ciencias"));
  QDir().mkpath(data);
  ASSERT_TRUE(QFile::copy(kProgram + QStringLiteral("/ciencias/libro.fdb"), data + QStringLiteral("/libro.fdb")));
  ASSERT_TRUE(QFile::copy(kProgram + QStringLiteral("/ciencias/usuarios.fdb"), data + QStringLiteral("/usuarios.fdb")));
  const QString configFolder = home.File(QStringLiteral("config/voziv"));
  QDir().mkpath(configFolder);
  {
    TConfigFile config;
    config.LoadConfig(kProgram + QStringLiteral("/voziv.cfg"));
    config.WriteString(QStringLiteral("Database.FileName"), data + QStringLiteral("/libro.fdb"));
    config.WriteString(QStringLiteral("Usuarios.FileName"), data + QStringLiteral("/usuarios.fdb"));
    config.WriteString(QStringLiteral("DataFolder"), kProgram + QStringLiteral("/ciencias/datos"));
    config.SaveConfig(configFolder + QStringLiteral("/voziv.cfg"));
  }

  // The loader's folder: the loader, its settings, and the viewer under its own name.
  const QString folder = home.File(QStringLiteral("programa con blancos"));
  QDir().mkpath(folder);
  const QString loader = folder + QStringLiteral("/kestrun");
  ASSERT_TRUE(QFile::copy(kProgram + QStringLiteral("/kestrun"), loader));
  ::chmod(QFile::encodeName(loader).constData(), 0755);
  ASSERT_EQ(::symlink(QFile::encodeName(kProgram + QStringLiteral("/voziv")).constData(),
                      QFile::encodeName(folder + QStringLiteral("/voziv")).constData()),
            0);
  {
    TConfigFile config;
    config.WriteInteger(QStringLiteral("SleepTime"), 300);
    config.SaveConfig(folder + QStringLiteral("/kestrun.cfg"));
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), home.Path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.File(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), home.File(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  for (const char* desktop : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
    env.remove(QString::fromLatin1(desktop));
  QProcess kestrun;
  kestrun.setProcessEnvironment(env);
  kestrun.setWorkingDirectory(home.Path());
  kestrun.setProcessChannelMode(QProcess::ForwardedChannels);
  kestrun.start(loader, {});
  ASSERT_TRUE(kestrun.waitForStarted(10000));

  // The viewer is up once its instance socket exists; its lock names it.
  const bool viewerUp = WaitForFile(instance + QStringLiteral("/voziv.sock"), 120000);
  ASSERT_TRUE(kestrun.waitForFinished(60000)) << "the loader did not end";
  const qint64 loaderEnded = BootClockMs();
  EXPECT_EQ(kestrun.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(kestrun.exitCode(), 0);
  ASSERT_TRUE(viewerUp) << "the viewer did not start";

  QFile lock(instance + QStringLiteral("/voziv.lock"));
  ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
  const int pid = QString::fromLatin1(lock.readAll()).trimmed().toInt();
  ASSERT_GT(pid, 0);
  // The wait is timed from the viewer's start, so that a slow start of the loader under load does not
  // count; the start time has the kernel's tick as its unit, and a coarse timer may fire a little early.
  const qint64 viewerStarted = StartedAtMs(pid);
  ASSERT_GE(viewerStarted, 0);
  const qint64 waited = loaderEnded - viewerStarted;
  EXPECT_GE(waited, 300 - 20) << "the loader ended before its wait";
  EXPECT_LT(waited, 12000) << "the loader waited for the viewer's end, or 15 s";
  EXPECT_TRUE(Running(pid)) << "the viewer ended with the loader";
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_TRUE(WaitForEnd(pid, 60000)) << "the viewer did not end on its signal";
}

}  // namespace
