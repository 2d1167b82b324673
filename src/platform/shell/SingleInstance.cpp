/*
 * Lets one viewer per user hold an flock on a file and passes a later start's request to it over a
 * Unix socket. Acquire() takes the lock first and sets up the socket under it; a start that gets
 * Other can call Send(), which connects, checks the peer, writes the request and waits for one
 * byte. On the first viewer's side a socket notifier accepts clients, ReadRequest() parses the
 * fields in the order Send() wrote them, and OnRequest runs before the answer goes out.
 */
#include "platform/shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'Q', 'R', 'M', 'R'};
constexpr uint32_t kMaxPayload = 65536;
constexpr uint32_t kMaxTitle = 4096;
constexpr int kAnswerWaitMs = 2000;

// A folder of the user's own, not a link, that nobody else may enter.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat st{};
  // lstat() looks at the name itself, so a link fails the directory test even when it points at a
  // good folder. The mask covers the group and other bits: mode 0700 passes, while 0750 leaves 050
  // and is refused.
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

// Makes the folder (0700) unless it exists; true when it is private afterwards.
bool EnsurePrivateFolder(const QString& folder) {
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  return IsPrivateFolder(path);
}

// The user id comes from the kernel, not from anything the peer sends; if it cannot be had, the
// peer counts as a stranger.
bool PeerIsUs(int fd) {
  struct ucred cred{};
  socklen_t length = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == ::geteuid();
}

bool FillAddress(const QString& path, sockaddr_un& address) {
  const QByteArray name = QFile::encodeName(path);
  // The name must leave room for a closing zero, which the memset supplies: on Linux sun_path has
  // 108 bytes, so 107 is the longest name.
  if (name.size() >= static_cast<int>(sizeof address.sun_path)) return false;
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
  return true;
}

// Waits for the socket to be ready (POLLIN or POLLOUT) until the deadline; false on timeout or error.
bool WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int r;
  do r = ::poll(&p, 1, timeoutMs);
  while (r < 0 && errno == EINTR);
  return r == 1 && (p.revents & events) != 0;
}

// The time limit holds for each wait, not for the whole count. A peer that closes early makes
// recv() return 0, which gives false.
bool ReadExactly(int fd, void* buffer, size_t count, int timeoutMs) {
  auto* at = static_cast<char*>(buffer);
  while (count > 0) {
    if (!WaitFor(fd, POLLIN, timeoutMs)) return false;
    const ssize_t n = ::recv(fd, at, count, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    at += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const QByteArray& bytes, int timeoutMs) {
  const char* at = bytes.constData();
  size_t count = static_cast<size_t>(bytes.size());
  while (count > 0) {
    if (!WaitFor(fd, POLLOUT, timeoutMs)) return false;
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error; without it SIGPIPE would by default
    // end the process.
    const ssize_t n = ::send(fd, at, count, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    at += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Lowest byte first: 0xF120 becomes 20 F1 00 00.
void AppendUint32(QByteArray& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool ReadUint32(int fd, uint32_t& value, int timeoutMs) {
  unsigned char b[4];
  if (!ReadExactly(fd, b, 4, timeoutMs)) return false;
  value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// One request from the socket, within the limits; false for anything else.
bool ReadRequest(int fd, TInstanceRequest& request) {
  constexpr int timeout = kAnswerWaitMs;
  char magic[4];
  uint32_t payloadSize = 0;
  uint32_t titleLength = 0;
  if (!ReadExactly(fd, magic, 4, timeout) || std::memcmp(magic, kMagic, 4) != 0) return false;
  // Sizes are checked against the limits before a buffer is made from them.
  if (!ReadUint32(fd, request.Data, timeout) || !ReadUint32(fd, payloadSize, timeout) || payloadSize > kMaxPayload)
    return false;
  request.Payload.resize(static_cast<qsizetype>(payloadSize));
  if (payloadSize > 0 && !ReadExactly(fd, request.Payload.data(), payloadSize, timeout)) return false;
  if (!ReadUint32(fd, titleLength, timeout) || titleLength > kMaxTitle) return false;
  QByteArray title(static_cast<qsizetype>(titleLength) * 2, '\0');
  if (titleLength > 0 && !ReadExactly(fd, title.data(), static_cast<size_t>(title.size()), timeout)) return false;
  request.Title = QString(static_cast<qsizetype>(titleLength), Qt::Uninitialized);
  // The uint8_t casts keep a byte above 0x7F from being sign-extended into the other half. Bytes
  // 16 04 give 0x0416.
  for (uint32_t i = 0; i < titleLength; ++i)
    request.Title[i] = QChar(static_cast<char16_t>(uint8_t(title[2 * i]) | uint8_t(title[2 * i + 1]) << 8));
  return true;
}

}  // namespace

QString InstanceFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(runtime)) {
    const QString folder = QFile::decodeName(runtime) + QStringLiteral("/voziv");
    // Once the runtime folder qualifies there is no fall-back to the temporary one: starts that
    // chose different folders would miss each other's lock.
    return EnsurePrivateFolder(folder) ? folder : QString();
  }
  const QString folder = QDir::tempPath() + QStringLiteral("/voziv-%1").arg(::geteuid());
  return EnsurePrivateFolder(folder) ? folder : QString();
}

struct TSingleInstance::TImpl {
  QString Folder;
  int LockFd = -1;
  int ListenFd = -1;
  std::unique_ptr<QSocketNotifier> Notifier;
  bool Listening = false;
};

TSingleInstance::TSingleInstance(const QString& folder) : FImpl(std::make_unique<TImpl>()) { FImpl->Folder = folder; }

// The order matters: the notifier goes before its descriptor is closed, and the socket file is
// removed while the lock is still held, so it cannot be the socket of the next first viewer. The
// lock file itself stays.
TSingleInstance::~TSingleInstance() {
  FImpl->Notifier.reset();
  if (FImpl->ListenFd >= 0) {
    ::close(FImpl->ListenFd);
    ::unlink(QFile::encodeName(SocketPath()).constData());
  }
  if (FImpl->LockFd >= 0) ::close(FImpl->LockFd);  // closing gives up the lock
}

QString TSingleInstance::LockPath() const { return FImpl->Folder + QStringLiteral("/voziv.lock"); }

QString TSingleInstance::SocketPath() const { return FImpl->Folder + QStringLiteral("/voziv.sock"); }

TSingleInstance::TResult TSingleInstance::Acquire() {
  if (FImpl->LockFd >= 0) return TResult::First;
  if (FImpl->Folder.isEmpty() || !IsPrivateFolder(QFile::encodeName(FImpl->Folder))) return TResult::Unguarded;
  const QByteArray lockPath = QFile::encodeName(LockPath());
  // O_CLOEXEC also matters for the lock: a program started from here would otherwise inherit the
  // open file and keep the flock alive after this viewer ended.
  const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return TResult::Unguarded;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept because close() may overwrite errno, which tells a lock held elsewhere from a failure.
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? TResult::Other : TResult::Unguarded;
  }
  FImpl->LockFd = fd;
  const QByteArray pid = QByteArray::number(static_cast<qlonglong>(::getpid())) + '\n';
  // Emptied first so that a shorter id leaves no digits of a longer one behind. The lock does not
  // depend on this text.
  if (::ftruncate(fd, 0) == 0) {
    ssize_t written = ::pwrite(fd, pid.constData(), static_cast<size_t>(pid.size()), 0);
    (void)written;
  }

  // The lock is ours: a socket left by a viewer that died is stale.
  sockaddr_un address{};
  const QByteArray socketPath = QFile::encodeName(SocketPath());
  // From here on a failure still gives First, since the lock is held; without a socket, Send() in
  // another process returns false.
  if (!FillAddress(SocketPath(), address)) return TResult::First;
  ::unlink(socketPath.constData());
  const int listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd < 0) return TResult::First;
  if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd, 8) != 0) {
    ::close(listenFd);
    return TResult::First;
  }
  ::chmod(socketPath.constData(), 0600);
  FImpl->ListenFd = listenFd;
  FImpl->Notifier = std::make_unique<QSocketNotifier>(listenFd, QSocketNotifier::Read);
  QObject::connect(FImpl->Notifier.get(), &QSocketNotifier::activated, FImpl->Notifier.get(), [this] {
    // The listening socket does not block, so the loop serves the waiting clients until accept4()
    // finds none left.
    for (;;) {
      const int client = ::accept4(FImpl->ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) break;
      TInstanceRequest request;
      const bool ours = PeerIsUs(client);
      if (ours && ReadRequest(client, request)) {
        // Runs before the answer, so true from Send() means the handler has returned; one that
        // takes longer than kAnswerWaitMs makes Send() give up.
        if (OnRequest) OnRequest(request);
        WriteAll(client, QByteArray(1, '\1'), kAnswerWaitMs);
      }
      ::close(client);
    }
  });
  return TResult::First;
}

bool TSingleInstance::Send(const TInstanceRequest& request) {
  sockaddr_un address{};
  if (!FillAddress(SocketPath(), address)) return false;
  // ReadRequest() would reject the same sizes, so they are refused before connecting.
  if (request.Payload.size() > static_cast<qsizetype>(kMaxPayload) || request.Title.size() > static_cast<qsizetype>(kMaxTitle))
    return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  struct TClose {
    int fd;
    ~TClose() { ::close(fd); }
  } close{fd};
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return false;
  // Only the user's own viewer hears the request.
  if (!PeerIsUs(fd)) return false;
  QByteArray bytes(kMagic, 4);
  AppendUint32(bytes, request.Data);
  AppendUint32(bytes, static_cast<uint32_t>(request.Payload.size()));
  bytes.append(request.Payload);
  AppendUint32(bytes, static_cast<uint32_t>(request.Title.size()));
  for (QChar c : request.Title) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  if (!WriteAll(fd, bytes, kAnswerWaitMs)) return false;
  char answer = 0;
  return ReadExactly(fd, &answer, 1, kAnswerWaitMs) && answer == 1;
}
