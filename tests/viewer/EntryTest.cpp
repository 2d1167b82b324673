// A second start of the real viewer program against the viewer running in this process: the running one
// comes back from the task bar, the second ends at once and touches nothing.
#include "ViewerFixture.h"

#include "MessageBoxSupport.h"
#include "common/ConfigFile.h"
#include "common/Utils.h"
#include "page/CtrlCommon.h"
#include "platform/shell/SingleInstance.h"
#include "platform/vcl/Forms.h"
#include "shell/BookSettings.h"
#include "shell/ProgramEntry.h"
#include "shell/WndLibro.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace viewertest;
using testsupport::EnvVar;
using testsupport::TempDir;

// A box still recorded at the end of a test counts as a failure: SetUp starts with an empty list,
// these tests never clear it, and TearDown reports what is left. The home is a member, so its
// environment and configuration are in place before SetUp and the test body run.
class EntryTest : public TViewerSuite {
 protected:
  void SetUp() override {
    testsupport::gBoxes.clear();
    SetMessageBoxProc(&testsupport::RecordBox);
  }
  void TearDown() override {
    SetMessageBoxProc(nullptr);
    for (const auto& box : testsupport::gBoxes) ADD_FAILURE() << "box: " << box.text.toStdString();
  }
  // The real program, started in the reader's home; configHome replaces the configuration folder.
  static void StartSecond(QProcess& process, const QString& configHome = QString()) {
    // The copy is taken at the moment of the start, so the variables TReaderHome has set go to the
    // child too. A different configHome replaces just the configuration folder; XDG_RUNTIME_DIR
    // stays the one of the running viewer.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    if (!configHome.isEmpty()) env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // Returns without waiting. The running viewer lives in this thread's message loop, and a wait
    // here would stop it from answering.
    process.start(QStringLiteral(VOZIV_PROGRAM_DIR "/voziv"), {});
  }
  static bool Minimized() { return Application()->MainForm()->WindowState() == TWindowState::wsMinimized; }

  TReaderHome home;
};

TEST_F(EntryTest, ASecondStartBringsTheViewerBackAndEndsAtOnce) {
  const QByteArray config = testsupport::ReadFileBytes(home.ConfigPath());
  // Declared before the script because its steps hold references to them.
  QProcess second;
  QProcess stranger;
  std::future<bool> withData;
  // A configuration of its own whose title names another viewer.
  TempDir otherConfig;
  QDir().mkpath(otherConfig.File(QStringLiteral("voziv")));
  {
    // A copy of the reader's configuration with just the title changed, so a different outcome can
    // come from the title alone.
    TConfigFile other;
    other.LoadConfig(home.ConfigPath());
    other.WriteString(QStringLiteral("AppTitle"), QStringLiteral("Otro visor"));
    other.SaveConfig(otherConfig.File(QStringLiteral("voziv/voziv.cfg")));
  }
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; })
      .Do([&] {
        // Minimized first, so that a restore would show.
        Application()->Minimize();
        EXPECT_TRUE(Minimized());
        StartSecond(stranger, otherConfig.Path());
      })
      .Then([&] { return stranger.state() == QProcess::NotRunning; })
      .Do([&] {
        EXPECT_EQ(stranger.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(stranger.exitCode(), 0);
        EXPECT_TRUE(Minimized());  // another title: nothing
        // A request with data is no restore request either.
        const QString folder = InstanceFolder();
        const QString title = BookSettings().AppTitle;
        // Sent from another thread, as the answer has to come from the viewer's loop in this one.
        // Folder and title are captured by value because this step returns while the thread may
        // still be running.
        withData = std::async(std::launch::async, [folder, title] {
          TSingleInstance peer(folder);
          TInstanceRequest request;
          // The title matches this time, which leaves the payload as the reason for staying
          // minimized.
          request.Title = title;
          request.Payload = QByteArray("datos");
          return peer.Send(request);
        });
      })
      .Then([&] { return withData.wait_for(std::chrono::seconds(0)) == std::future_status::ready; })
      .Do([&] {
        EXPECT_TRUE(withData.get());  // heard, and answered
        EXPECT_TRUE(Minimized());
        StartSecond(second);
      })
      .Then([&] { return second.state() == QProcess::NotRunning && !Minimized(); })
      .Do([&] {
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_TRUE(Application()->MainForm()->Active());
        // The second start wrote nothing.
        EXPECT_EQ(testsupport::ReadFileBytes(home.ConfigPath()), config);
        Book()->SendCommand(cmdClose, 0);
      });
  EXPECT_EQ(script.Run(), 0);
  // Exit code 0 alone would also fit a viewer that closed before the last step.
  EXPECT_TRUE(script.Finished());
}

TEST_F(EntryTest, ALockLeftByAViewerThatDiedIsTaken) {
  const QString folder = InstanceFolder();
  // An empty folder would turn the paths below into files in the root directory.
  ASSERT_FALSE(folder.isEmpty());
  // Same form as the lock checked below: the process number in digits and a newline.
  testsupport::WriteFileBytes(folder + QStringLiteral("/voziv.lock"), "999999\n");
  // Binding creates the socket file and closing does not remove it. What remains is a path where
  // nobody listens, and a new bind to it fails until the file is unlinked.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(folder + QStringLiteral("/voziv.sock"));
  // The braces above zero the address, so the copied path ends with a zero as long as it is
  // shorter than sun_path.
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(stale);
  TViewerScript script;
  script.Then([] { return ShownPage() == 101; }).Do([&] {
    // The viewer runs in this process, so its lock must hold our own process number in place of
    // 999999.
    EXPECT_EQ(testsupport::ReadFileBytes(folder + QStringLiteral("/voziv.lock")),
              QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n');
    Book()->SendCommand(cmdClose, 0);
  });
  EXPECT_EQ(script.Run(), 0);
  EXPECT_TRUE(script.Finished());
}

}  // namespace
