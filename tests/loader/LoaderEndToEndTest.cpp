// The real loader beside the real viewer on the sample book: the loader starts the viewer, waits for it
// "SleepTime" without input and ends, and the viewer runs on. The test process takes in the orphaned
// viewer (it is a subreaper), so that it can end and reap it.
#include "LoaderSupport.h"
#include "TestSupport.h"

#include "common/ConfigFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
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

// True while the process runs (ended but not reaped counts as ended).
bool Running(int pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return ::kill(pid, 0) == 0;
  return info.si_pid == 0;
}

TEST(LoaderEndToEnd, TheLoaderStartsTheViewerWaitsAndEndsWhileTheViewerRunsOn) {
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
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
  QProcess kestrun;
  kestrun.setProcessEnvironment(env);
  kestrun.setWorkingDirectory(home.Path());
  kestrun.setProcessChannelMode(QProcess::ForwardedChannels);
  QElapsedTimer clock;
  clock.start();
  kestrun.start(loader, {});
  ASSERT_TRUE(kestrun.waitForStarted(10000));

  // The viewer is up once its instance socket exists; its lock names it.
  const bool viewerUp = WaitForFile(instance + QStringLiteral("/voziv.sock"), 120000);
  ASSERT_TRUE(kestrun.waitForFinished(60000)) << "the loader did not end";
  const qint64 loaderRan = clock.elapsed();
  EXPECT_EQ(kestrun.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(kestrun.exitCode(), 0);
  EXPECT_GE(loaderRan, 300) << "the loader ended before its wait";
  EXPECT_LT(loaderRan, 12000) << "the loader waited for the viewer's end, or 15 s";
  ASSERT_TRUE(viewerUp) << "the viewer did not start";

  QFile lock(instance + QStringLiteral("/voziv.lock"));
  ASSERT_TRUE(lock.open(QIODevice::ReadOnly));
  const int pid = QString::fromLatin1(lock.readAll()).trimmed().toInt();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(Running(pid)) << "the viewer ended with the loader";
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_TRUE(WaitForEnd(pid, 60000)) << "the viewer did not end on its signal";
}

}  // namespace
