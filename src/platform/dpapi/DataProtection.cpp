/*
 * Seals and opens short texts with an authenticated cipher under one key that the whole process
 * shares. Sealing and opening both go through AcquireKey, which returns at once while a key is
 * held and otherwise tries the keyring, then the key file, and last makes a new key. A new key
 * counts as valid only after one of the two stores has accepted it, so nothing is sealed under a
 * key that was not saved. The key, its store and the last problem text sit in one state object
 * without a lock.
 */
#include "platform/dpapi/DataProtection.h"

#include "platform/dpapi/SecretKeyring.h"

#include <sodium.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using dpapi::kKeySize;

constexpr QStringView kMark = u"{DP1}";
constexpr size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kKeySize);

// The key of this process, once read or made.
struct TKeyState {
  // Meaningful only while Valid is true; a failed AcquireKey leaves zeros here.
  std::array<unsigned char, kKeySize> Key{};
  bool Valid = false;
  TProtectionKeyStore Store = TProtectionKeyStore::None;
  QString Problem;

  void Forget() {
    sodium_memzero(Key.data(), Key.size());
    Valid = false;
    Store = TProtectionKeyStore::None;
  }
  // sodium_memzero is used because a plain fill of memory about to die may be optimised away.
  ~TKeyState() { sodium_memzero(Key.data(), Key.size()); }
};

TKeyState& State() {
  static TKeyState state;
  return state;
}

bool SodiumReady() {
  // sodium_init gives 0 on the first call, 1 when already started and -1 on failure. The outcome
  // is kept, so a failure lasts for the life of the process.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

QString ErrnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

// Creates the folders along the path that are missing, each readable by the user only.
bool MakePrivateFolders(const QString& folder) {
  const QString clean = QDir::cleanPath(folder);
  QString path;
  for (const QString& part : clean.split(u'/', Qt::SkipEmptyParts)) {
    path += u'/' + part;
    const QByteArray native = QFile::encodeName(path);
    // A folder that already exists gives EEXIST and keeps its own mode. CreateKeyFile reads errno
    // after a false return.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

enum class TFileResult { Missing, Read, Refused };

// Reads the key file: a regular file of the user's own, not open to others, holding exactly one key.
TFileResult ReadKeyFile(const QString& path, std::array<unsigned char, kKeySize>& key, QString& problem) {
  const QByteArray native = QFile::encodeName(path);
  // With O_NOFOLLOW a symbolic link in the last place fails to open and ends as Refused.
  const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // Only Missing lets AcquireKey make a new key. Any other failure is Refused, so an existing
    // but unreadable key is not passed over and the values sealed under it are not stranded.
    if (errno == ENOENT) return TFileResult::Missing;
    problem = QStringLiteral("The key file %1 cannot be read: %2").arg(path, ErrnoText(errno));
    return TFileResult::Refused;
  }
  struct stat info {};
  TFileResult result = TFileResult::Refused;
  // The checks use the open descriptor, not the path, so the file examined is the file read.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    problem = QStringLiteral("The key file %1 is not a file of this user.").arg(path);
  } else if ((info.st_mode & 077) != 0) {
    // The mask 077 covers all group and other bits: 0600 passes, while 0640 leaves 040 and is
    // refused.
    problem = QStringLiteral("The key file %1 is open to other users; it is not used.").arg(path);
  } else if (info.st_size != kKeySize) {
    problem = QStringLiteral("The key file %1 is damaged.").arg(path);
  } else {
    size_t got = 0;
    // A read may return fewer bytes than asked, so it repeats until the key is full; zero means
    // the file ended early.
    while (got < key.size()) {
      const ssize_t n = ::read(fd, key.data() + got, key.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got == key.size()) {
      result = TFileResult::Read;
    } else {
      problem = QStringLiteral("The key file %1 is damaged.").arg(path);
    }
  }
  ::close(fd);
  return result;
}

// Writes a new key file; never replaces one. EEXIST in error when another process made it meanwhile.
bool CreateKeyFile(const QString& path, const std::array<unsigned char, kKeySize>& key, int& error) {
  if (!MakePrivateFolders(QFileInfo(path).absolutePath())) {
    error = errno;
    return false;
  }
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return false;
  }
  // The umask can take bits away from the mode given to open, so the mode is set again here.
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t put = 0;
  while (ok && put < key.size()) {
    const ssize_t n = ::write(fd, key.data() + put, key.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else put += static_cast<size_t>(n);
  }
  // Success is reported only once the bytes are flushed, since losing the key would make every
  // value sealed under it unreadable.
  ok = ok && ::fsync(fd) == 0;
  // Saved before close and unlink, which may change errno.
  error = ok ? 0 : errno;
  ::close(fd);
  // A partly written file left behind would be refused as damaged on the next read.
  if (!ok) ::unlink(native.constData());
  return ok;
}

// The key of this user, read or made once per process.
bool AcquireKey() {
  TKeyState& state = State();
  if (state.Valid) return true;
  state.Problem.clear();
  if (!SodiumReady()) {
    state.Problem = QStringLiteral("The cryptographic library cannot be started.");
    return false;
  }
  const bool keyring = dpapi::KeyringAvailable();
  if (keyring) {
    QByteArray found;
    // A failed lookup or a key of the wrong size is not an error; the key file is tried next.
    if (dpapi::KeyringLookup(found) && found.size() == kKeySize) {
      std::memcpy(state.Key.data(), found.constData(), kKeySize);
      sodium_memzero(found.data(), static_cast<size_t>(found.size()));
      state.Valid = true;
      state.Store = TProtectionKeyStore::Keyring;
      return true;
    }
  }
  const QString path = ProtectionKeyFilePath();
  if (path.isEmpty()) {
    state.Problem = QStringLiteral("The user's data folder is unknown.");
    return false;
  }
  switch (ReadKeyFile(path, state.Key, state.Problem)) {
    case TFileResult::Read:
      state.Valid = true;
      state.Store = TProtectionKeyStore::KeyFile;
      return true;
    case TFileResult::Refused:
      // A read that stopped early may have left part of the key here.
      sodium_memzero(state.Key.data(), state.Key.size());
      return false;
    case TFileResult::Missing:
      break;
  }
  randombytes_buf(state.Key.data(), state.Key.size());
  if (keyring) {
    QByteArray key(reinterpret_cast<const char*>(state.Key.data()), kKeySize);
    // When the keyring declines, the same key goes on to the key file below.
    const bool stored = dpapi::KeyringStore(key);
    sodium_memzero(key.data(), static_cast<size_t>(key.size()));
    if (stored) {
      state.Valid = true;
      state.Store = TProtectionKeyStore::Keyring;
      return true;
    }
  }
  int error = 0;
  if (CreateKeyFile(path, state.Key, error)) {
    state.Valid = true;
    state.Store = TProtectionKeyStore::KeyFile;
    return true;
  }
  // Another process made the file between the read and the creation. Its key replaces the one made
  // here, so both processes seal under the same key.
  if (error == EEXIST && ReadKeyFile(path, state.Key, state.Problem) == TFileResult::Read) {
    state.Valid = true;
    state.Store = TProtectionKeyStore::KeyFile;
    return true;
  }
  sodium_memzero(state.Key.data(), state.Key.size());
  // A refused second read has already set a more exact reason, which is kept.
  if (state.Problem.isEmpty())
    state.Problem = QStringLiteral("The key file %1 cannot be created: %2").arg(path, ErrnoText(error));
  return false;
}

}  // namespace

bool IsProtectedText(const QString& text) { return text.startsWith(kMark); }

bool ProtectText(const QString& plain, const QString& name, QString& sealed) {
  if (!AcquireKey()) return false;
  QByteArray message = plain.toUtf8();
  const QByteArray associated = name.toUtf8();
  // Layout is nonce, ciphertext, tag. A 10-byte text takes 24 + 10 + 16 = 50 bytes, which is 68
  // base64 characters, or 73 with the mark.
  QByteArray out(static_cast<qsizetype>(kNonceSize + static_cast<size_t>(message.size()) + kTagSize), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  // A fresh nonce for each call, so sealing the same text twice gives different results.
  randombytes_buf(nonce, kNonceSize);
  unsigned long long length = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(
      nonce + kNonceSize, &length, reinterpret_cast<const unsigned char*>(message.constData()),
      static_cast<unsigned long long>(message.size()), reinterpret_cast<const unsigned char*>(associated.constData()),
      static_cast<unsigned long long>(associated.size()), nullptr, nonce, State().Key.data());
  sodium_memzero(message.data(), static_cast<size_t>(message.size()));
  sealed = kMark.toString() + QString::fromLatin1(out.toBase64());
  return true;
}

bool UnprotectText(const QString& sealed, const QString& name, QString& plain) {
  if (!IsProtectedText(sealed)) return false;
  const QByteArray body = sealed.mid(kMark.size()).toLatin1();
  const auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
  // The shortest valid body is 40 bytes, an empty text. Anything less would make the unsigned
  // subtractions below wrap around.
  if (!decoded || static_cast<size_t>(decoded.decoded.size()) < kNonceSize + kTagSize) return false;
  // Asked for only after the form checks, so malformed text never causes a key to be made.
  if (!AcquireKey()) return false;
  const QByteArray& data = decoded.decoded;
  const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData());
  const size_t cipherSize = static_cast<size_t>(data.size()) - kNonceSize;
  QByteArray message(static_cast<qsizetype>(cipherSize - kTagSize), '\0');
  const QByteArray associated = name.toUtf8();
  unsigned long long length = 0;
  // The tag covers the ciphertext and the name; a mismatch in either returns before plain is
  // touched.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(
          reinterpret_cast<unsigned char*>(message.data()), &length, nullptr, nonce + kNonceSize, cipherSize,
          reinterpret_cast<const unsigned char*>(associated.constData()),
          static_cast<unsigned long long>(associated.size()), nonce, State().Key.data()) != 0)
    return false;
  plain = QString::fromUtf8(message.constData(), static_cast<qsizetype>(length));
  sodium_memzero(message.data(), static_cast<size_t>(message.size()));
  return true;
}

TProtectionKeyStore ProtectionKeyStore() { return State().Store; }

QString ProtectionKeyProblem() { return State().Problem; }

QString ProtectionKeyFilePath() {
  QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
  // A relative XDG_DATA_HOME is treated like an unset one.
  if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    if (home.isEmpty()) return QString();
    data = home + QStringLiteral("/.local/share");
  }
  return data + QStringLiteral("/voziv/settings.key");
}

void ForgetProtectionKey() {
  State().Forget();
  // Forget leaves the problem text alone, so it is cleared separately.
  State().Problem.clear();
  dpapi::KeyringDisconnect();
}
