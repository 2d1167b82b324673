/*
 * Takes the single-instance lock in a private temporary folder, sends requests to its holder over
 * a local socket, and checks that termination signals are delivered later, from the event loop. In
 * the fixture's tests one TSingleInstance becomes the listener, then a second one or a bare socket
 * talks to it, and accepted requests come out through OnRequest. Both ends live in one process, so
 * the sending side has to run on another thread while the test thread keeps the event loop
 * turning.
 */
#include "platform/shell/Shell.h"
#include "platform/shell/SingleInstance.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::EnvVar;
using testsupport::TempDir;

// The instance folder as the viewer makes it: private, in a fresh runtime folder.
class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    ::chmod(QFile::encodeName(runtime.Path()).constData(), 0700);
    // The variable has to be set before InstanceFolder() is called, since the folder is derived
    // from it.
    env = std::make_unique<EnvVar>("XDG_RUNTIME_DIR", runtime.Path());
    folder = InstanceFolder();
    ASSERT_EQ(folder, runtime.File(QStringLiteral("voziv")));
  }
  // Runs the call on a thread while this thread serves the event loop, as two processes would.
  template <typename F>
  static auto AcrossTheLoop(F call) {
    // The async policy forces a real thread. With a deferred call wait_for would report deferred
    // and not ready, and the loop below would not end.
    auto result = std::async(std::launch::async, call);
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) QCoreApplication::processEvents();
    return result.get();
  }
  // Members are destroyed in reverse order, so the environment variable is let go before the
  // folder it names.
  TempDir runtime;
  std::unique_ptr<EnvVar> env;
  QString folder;
};

TEST_F(SingleInstanceTest, TheFirstHoldsTheLockAndHearsTheSecond) {
  TSingleInstance first(folder);
  std::vector<TInstanceRequest> heard;
  first.OnRequest = [&](const TInstanceRequest& r) { heard.push_back(r); };
  ASSERT_EQ(first.Acquire(), TSingleInstance::TResult::First);
  // The lock file holds the process number in decimal and a newline, nothing else.
  EXPECT_EQ(testsupport::ReadFileBytes(first.LockPath()), QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n');
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(QFile::encodeName(first.SocketPath()).constData(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  TSingleInstance second(folder);
  // The lock has to conflict even inside one process. A POSIX record lock taken with fcntl belongs
  // to the process and would let the second one in.
  EXPECT_EQ(second.Acquire(), TSingleInstance::TResult::Other);
  TInstanceRequest request;
  // Only the title is filled in, so this request shows the defaults: it arrives with
  // kRestoreRequestData and an empty payload. The accented letter checks that the title survives
  // its encoding.
  request.Title = QStringLiteral("Voziv electrónico");
  EXPECT_TRUE(AcrossTheLoop([&] { return second.Send(request); }));
  request.Payload = QByteArray("datos");
  request.Data = 7;
  EXPECT_TRUE(AcrossTheLoop([&] { return second.Send(request); }));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].Data, kRestoreRequestData);
  EXPECT_TRUE(heard[0].Payload.isEmpty());
  EXPECT_EQ(heard[0].Title, QStringLiteral("Voziv electrónico"));
  EXPECT_EQ(heard[1].Data, 7u);
  EXPECT_EQ(heard[1].Payload, QByteArray("datos"));
}

TEST_F(SingleInstanceTest, ALockWhoseViewerIsGoneIsTakenAndItsSocketReplaced) {
  {
    // This instance makes the folder and gives up the lock at the end of the block. The bind below
    // succeeds only on a free path, so leaving must also have removed the socket file.
    TSingleInstance gone(folder);
    ASSERT_EQ(gone.Acquire(), TSingleInstance::TResult::First);
  }
  // What a viewer that died leaves: a lock file with its number, nobody holding it, and a dead socket.
  testsupport::WriteFileBytes(folder + QStringLiteral("/voziv.lock"), "999999\n");
  // Closing a bound Unix socket leaves its file behind, so the path exists but nobody answers on
  // it.
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(folder + QStringLiteral("/voziv.sock"));
  // The path must be shorter than sun_path. The zeroed structure supplies the ending null.
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(stale);

  TSingleInstance next(folder);
  int heard = 0;
  next.OnRequest = [&](const TInstanceRequest&) { ++heard; };
  ASSERT_EQ(next.Acquire(), TSingleInstance::TResult::First);
  // The whole file is compared, so nothing of the old number may remain.
  EXPECT_EQ(testsupport::ReadFileBytes(next.LockPath()), QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n');
  TSingleInstance other(folder);
  EXPECT_EQ(other.Acquire(), TSingleInstance::TResult::Other);
  EXPECT_TRUE(AcrossTheLoop([&] { return other.Send(TInstanceRequest{}); }));
  EXPECT_EQ(heard, 1);
}

TEST_F(SingleInstanceTest, MalformedRequestsAndOpenFoldersAreRefused) {
  TSingleInstance first(folder);
  int heard = 0;
  first.OnRequest = [&](const TInstanceRequest&) { ++heard; };
  ASSERT_EQ(first.Acquire(), TSingleInstance::TResult::First);
  // A client that speaks anything else, or announces more than the limits, gets no answer.
  for (QByteArray bytes : {QByteArray("HELO\0\0\0\0\0\0\0\0\0\0\0\0", 16),
                           QByteArray("QRMR\x20\xF1\0\0\0\0\x10\0", 12)}) {
    // True only when a byte comes back. The recv blocks until the listener answers or closes,
    // which is why this runs beside the event loop. The byte strings carry explicit lengths, 16
    // and 12, because their embedded nulls would otherwise cut them short.
    const bool answered = AcrossTheLoop([&] {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const QByteArray path = QFile::encodeName(first.SocketPath());
      std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
      bool got = false;
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size()) {
        char c = 0;
        got = ::recv(fd, &c, 1, 0) == 1;
      }
      ::close(fd);
      return got;
    });
    EXPECT_FALSE(answered);
  }
  EXPECT_EQ(heard, 0);

  // A folder that others may enter is never used.
  TempDir open;
  ::chmod(QFile::encodeName(open.Path()).constData(), 0755);
  TSingleInstance unguarded(open.Path());
  // The refusal comes before anything is written: no lock file appears in the folder.
  EXPECT_EQ(unguarded.Acquire(), TSingleInstance::TResult::Unguarded);
  EXPECT_FALSE(QFileInfo::exists(open.File(QStringLiteral("voziv.lock"))));
}

TEST(TerminationHandler, SignalsArriveFromTheEventLoop) {
  std::vector<int> arrived;
  SetTerminationHandler([&](int s) { arrived.push_back(s); });
  ::raise(SIGTERM);
  // By now raise() has returned, and the installed signal handler ran before it did. The still
  // empty list shows that the callback was put off.
  RaiseTerminationSignal(SIGHUP);
  EXPECT_TRUE(arrived.empty());  // nothing runs inside the signal handler
  // At most 50 rounds of up to 10 ms, so a signal that does not arrive fails the comparison below
  // instead of hanging the test.
  for (int i = 0; i < 50 && arrived.size() < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(arrived, (std::vector<int>{SIGTERM, SIGHUP}));
  // The callback refers to the local vector and must be removed before that goes out of scope.
  SetTerminationHandler(nullptr);
}

}  // namespace
