/*
 * Exercises sealing and opening of texts, and the choice of where the protection key is kept: a
 * private key file or the session keyring. Tests run inside a TUserFolders, which points the home
 * and bus variables at a temporary user and drops the key held in memory at both ends. The keyring
 * test adds a TPrivateKeyring on top and runs the probe program for each step, so each seal or
 * open starts without a cached key. The environment is shared by the whole process, so the order
 * in which these objects are built and destroyed matters.
 */
#include "platform/dpapi/DataProtection.h"

#include "platform/dpapi/SecretKeyring.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::EnvVar;
using testsupport::TempDir;

// Uses lstat so that a symbolic link reports its own mode and not its target's. The mask keeps the
// permission bits with set-id and sticky, so a comparison with 0600 also fails if one of those is
// set. Returns -1 when the path can't be examined.
int FileMode(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 07777);
}

// A user with folders of its own and no session bus: the key lives in the key file.
struct TUserFolders {
  // Declared first because HomeVar's initialiser reads its path. Members are destroyed in reverse
  // order, so the variables go before the folder they name.
  TempDir Home;
  EnvVar HomeVar{"HOME", Home.Path()};
  // No data folder is given, so the key path has to come from HOME, which is what KeyFile() spells
  // out.
  EnvVar DataVar{"XDG_DATA_HOME", static_cast<const char*>(nullptr)};
  EnvVar BusVar{"DBUS_SESSION_BUS_ADDRESS", static_cast<const char*>(nullptr)};
  EnvVar RuntimeVar{"XDG_RUNTIME_DIR", static_cast<const char*>(nullptr)};
  // Runs after the member initialisers, so the next use of the key looks it up in the new
  // environment and not in that of an earlier test.
  TUserFolders() { ForgetProtectionKey(); }
  ~TUserFolders() { ForgetProtectionKey(); }
  QString KeyFile() const { return Home.File(QStringLiteral(".local/share/voziv/settings.key")); }
};

TEST(DataProtectionTest, SealedTextOpensOnlyUnderItsOwnNameAndKey) {
  TUserFolders user;
  const QString secret = QStringLiteral("quillfern");
  QString sealed;
  // The name given here is bound to the sealed text: the same text offered under another name must
  // fail to open further down.
  ASSERT_TRUE(ProtectText(secret, QStringLiteral("Database.Password"), sealed));
  EXPECT_TRUE(sealed.startsWith(QStringLiteral("{DP1}")));
  EXPECT_FALSE(sealed.contains(secret));
  EXPECT_EQ(ProtectionKeyStore(), TProtectionKeyStore::KeyFile);
  EXPECT_EQ(ProtectionKeyFilePath(), user.KeyFile());
  EXPECT_EQ(FileMode(user.KeyFile()), 0600);
  EXPECT_EQ(QFileInfo(user.KeyFile()).size(), 32);

  // A new nonce every time: two seals of one text differ.
  QString again;
  ASSERT_TRUE(ProtectText(secret, QStringLiteral("Database.Password"), again));
  EXPECT_NE(again, sealed);

  // A marker value, to show that a failed call leaves the output argument untouched.
  QString plain = QStringLiteral("unchanged");
  EXPECT_FALSE(UnprotectText(sealed, QStringLiteral("Usuarios.Password"), plain));  // moved under another key
  EXPECT_EQ(plain, QStringLiteral("unchanged"));

  // A later run of the program reads the same key file.
  ForgetProtectionKey();
  ASSERT_TRUE(UnprotectText(sealed, QStringLiteral("Database.Password"), plain));
  EXPECT_EQ(plain, secret);

  // Another user (other folders, other key) cannot open it.
  TUserFolders other;
  // The second TUserFolders has switched the environment and dropped the key, so this lookup
  // happens in the other user's folder. plain still holds the secret from the earlier success, and
  // the next line checks that the failure didn't clear it.
  EXPECT_FALSE(UnprotectText(sealed, QStringLiteral("Database.Password"), plain));
  EXPECT_EQ(plain, secret);
}

TEST(DataProtectionTest, DamagedOrForeignTextsDoNotOpen) {
  TUserFolders user;
  QString sealed;
  // Text outside ASCII, to check that the round trip keeps characters that take several bytes in
  // UTF-8.
  ASSERT_TRUE(ProtectText(QStringLiteral("ñandú €"), QStringLiteral("k"), sealed));
  QString plain;
  ASSERT_TRUE(UnprotectText(sealed, QStringLiteral("k"), plain));
  EXPECT_EQ(plain, QStringLiteral("ñandú €"));

  QString flipped = sealed;
  // Base64 padding can only sit in the last group of four characters. Five from the end is just
  // before that group, so the change hits real data.
  const qsizetype at = flipped.size() - 5;
  // Picks B when the character is already A, so the text differs whatever was there.
  flipped[at] = flipped[at] == u'A' ? u'B' : u'A';
  const struct {
    const char* what;
    QString text;
  } cases[] = {
      {"flipped", flipped},
      {"truncated", sealed.left(sealed.size() - 4)},
      {"too short", QStringLiteral("{DP1}AAAA")},
      {"not base64", QStringLiteral("{DP1}@@@@!!!!")},
      {"no mark", sealed.mid(5)},
      {"plain", QStringLiteral("quillfern")},
  };
  for (const auto& c : cases) {
    // Set again for each case, so that a value left by one case can't hide a write in the next.
    plain = QStringLiteral("kept");
    EXPECT_FALSE(UnprotectText(c.text, QStringLiteral("k"), plain)) << c.what;
    EXPECT_EQ(plain, QStringLiteral("kept")) << c.what;
  }
  EXPECT_FALSE(IsProtectedText(QStringLiteral("quillfern")));
  EXPECT_TRUE(IsProtectedText(sealed));
}

TEST(DataProtectionTest, KeyFilesOthersCouldReadOrReplaceAreRefused) {
  const struct {
    const char* what;
    int mode;  // -1: a symbolic link to a private key file
    qsizetype size;
  } cases[] = {
      {"readable by the group", 0640, 32},
      {"readable by everyone", 0644, 32},
      {"writable by others", 0602, 32},
      {"a link", -1, 32},
      {"short", 0600, 31},
  };
  for (const auto& c : cases) {
    // New folders for each case, so the only key file found is the one written below.
    TUserFolders user;
    // Nothing has used the key yet, so the folder for it doesn't exist and the write would fail.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(user.KeyFile()).absolutePath()));
    const QByteArray key(c.size, '\x5a');
    if (c.mode < 0) {
      // The target has the right size and mode 0600, which leaves the link itself as the only
      // reason for a refusal.
      const QString target = user.Home.File(QStringLiteral("elsewhere.key"));
      testsupport::WriteFileBytes(target, key);
      ::chmod(QFile::encodeName(target).constData(), 0600);
      ASSERT_TRUE(QFile::link(target, user.KeyFile()));
    } else {
      testsupport::WriteFileBytes(user.KeyFile(), key);
      ::chmod(QFile::encodeName(user.KeyFile()).constData(), static_cast<mode_t>(c.mode));
    }
    QString sealed;
    EXPECT_FALSE(ProtectText(QStringLiteral("x"), QStringLiteral("k"), sealed)) << c.what;
    // A refused key must give no sealed text at all, so a caller can't store something that was
    // never protected.
    EXPECT_TRUE(sealed.isEmpty()) << c.what;
    EXPECT_FALSE(ProtectionKeyProblem().isEmpty()) << c.what;
    EXPECT_EQ(ProtectionKeyStore(), TProtectionKeyStore::None) << c.what;
    // The refused file is left as it was.
    EXPECT_EQ(testsupport::ReadFileBytes(user.KeyFile()), key) << c.what;
  }
}

// A session bus of the test's own with a keyring daemon on it, both ended by their process ids.
class TPrivateKeyring {
 public:
  // Starts the bus, then the keyring daemon, then waits until the keyring answers. Any early
  // return leaves FReady false, and the test reports that through Ready() and Diagnostics().
  explicit TPrivateKeyring(const TempDir& home)
      : FRuntime(home.File(QStringLiteral("run"))),
        FCacheVar("XDG_CACHE_HOME", home.File(QStringLiteral(".cache"))),
        FDataVar("XDG_DATA_HOME", home.File(QStringLiteral(".local/share"))) {
    // The folder has to exist before the bus starts, because the bus creates its socket inside it.
    QDir().mkpath(FRuntime);
    ::chmod(QFile::encodeName(FRuntime).constData(), 0700);
    FRuntimeVar = std::make_unique<EnvVar>("XDG_RUNTIME_DIR", FRuntime);
    // Ended with the test program even when it dies.
    const pid_t parent = ::getpid();
    for (QProcess* p : {&FBus, &FKeyring}) {
      // Runs in the child between fork and exec. The death signal only covers a parent that dies
      // after the prctl call, so the parent id is compared afterwards: if it has changed, the
      // parent was already gone and the child leaves by itself. _exit skips the exit handlers
      // copied from the test program.
      p->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);
      });
    }
    FBus.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1"),
                QStringLiteral("--address=unix:path=%1/bus").arg(FRuntime)});
    if (!FBus.waitForStarted(5000) || !FBus.waitForReadyRead(5000)) return;
    // The bus prints its address as one line on standard output (--print-address=1). The trim
    // removes the line end, which would otherwise become part of the variable.
    const QByteArray address = FBus.readLine().trimmed();
    // Must be set before the daemon starts, since the daemon inherits its environment and finds
    // the bus through this variable.
    FBusVar = std::make_unique<EnvVar>("DBUS_SESSION_BUS_ADDRESS", address.constData());
    FKeyring.start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                    QStringLiteral("--components=secrets")});
    if (!FKeyring.waitForStarted(5000)) return;
    // With --unlock the daemon reads the password from standard input up to its end, so the
    // channel is closed after the write. Left open, the daemon would keep waiting.
    FKeyring.write("test-login-password");
    FKeyring.waitForBytesWritten(5000);
    FKeyring.closeWriteChannel();
    const QDeadlineTimer deadline(10000);
    // A started process isn't yet a keyring that answers on the bus, so it is polled every 50 ms
    // for up to 10 s.
    while (!deadline.hasExpired()) {
      if (dpapi::KeyringAvailable()) {
        FReady = true;
        return;
      }
      QThread::msleep(50);
    }
  }
  ~TPrivateKeyring() {
    ForgetProtectionKey();
    // The keyring goes first, while its bus is still up. Each process gets 3 s to end by itself
    // and is then killed, with up to 3 s more to be collected.
    for (QProcess* p : {&FKeyring, &FBus}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished(3000);
      }
    }
  }
  bool Ready() const { return FReady; }
  // Reading takes the output out of the process buffers, so a second call shows only what arrived
  // since. That is also why the method isn't const.
  QString Diagnostics() {
    return QStringLiteral("bus: %1 %2; keyring: state %3 exit %4 %5 %6")
        .arg(QString::fromLocal8Bit(FBus.readAllStandardError()), FBus.errorString())
        .arg(FKeyring.state())
        .arg(FKeyring.exitCode())
        .arg(QString::fromLocal8Bit(FKeyring.readAllStandardOutput() + FKeyring.readAllStandardError()),
             FKeyring.errorString());
  }

 private:
  QString FRuntime;
  EnvVar FCacheVar;
  EnvVar FDataVar;
  std::unique_ptr<EnvVar> FRuntimeVar;
  std::unique_ptr<EnvVar> FBusVar;
  QProcess FBus;
  QProcess FKeyring;
  bool FReady = false;
};

// One run of the program, in a process of its own: the output lines of the probe, empty on failure.
QStringList RunProbe(const char* mode, const QString& name, const QString& text, QString& problem) {
  QProcess probe;
  // KEYRING_PROBE is a string literal with the probe's path, supplied from outside this source.
  // The arguments go as a list without a shell, so the text needs no quoting.
  probe.start(QStringLiteral(KEYRING_PROBE), {QString::fromLatin1(mode), name, text});
  // A run that takes over 20 s counts as a failure like a nonzero exit code, and the QProcess
  // destructor then ends it.
  if (!probe.waitForFinished(20000) || probe.exitCode() != 0) {
    problem = QString::fromLocal8Bit(probe.readAllStandardError());
    return {};
  }
  // The probe ends each line with a newline, so a plain split would add an empty third part.
  // Skipping empty parts gives exactly the text and the store.
  return QString::fromLocal8Bit(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(DataProtectionTest, TheKeyGoesIntoARunningKeyringAndNoKeyFileIsMade) {
  // A missing daemon program fails the test here by name, before the less clear failure of
  // starting it.
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty());
  ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty());
  TUserFolders user;
  // Declared after user, so its variables replace the empty ones set there, and it is shut down
  // before the temporary home goes away.
  TPrivateKeyring keyring(user.Home);
  ASSERT_TRUE(keyring.Ready()) << keyring.Diagnostics().toStdString();

  QString problem;
  const QStringList sealed = RunProbe("seal", QStringLiteral("Usuarios.Password"), QStringLiteral("quillfern"), problem);
  ASSERT_EQ(sealed.size(), 2) << problem.toStdString();
  EXPECT_TRUE(IsProtectedText(sealed[0]));
  EXPECT_EQ(sealed[1], QStringLiteral("keyring"));
  // The file path is worked out in this process, which shares the same HOME and data folder as the
  // probe, so it is the place the probe would have used.
  EXPECT_FALSE(QFileInfo::exists(ProtectionKeyFilePath()));

  // The next run finds the key in the keyring.
  const QStringList opened = RunProbe("open", QStringLiteral("Usuarios.Password"), sealed[0], problem);
  ASSERT_EQ(opened.size(), 2) << problem.toStdString();
  EXPECT_EQ(opened[0], QStringLiteral("quillfern"));
  EXPECT_EQ(opened[1], QStringLiteral("keyring"));
  EXPECT_FALSE(QFileInfo::exists(ProtectionKeyFilePath()));
}

TEST(DataProtectionTest, ABusThatIsNotThereIsNotWaitedFor) {
  TUserFolders user;
  // A bus address whose socket nobody listens on: refused at once, and the key goes to the key file.
  EnvVar bus("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=%1").arg(user.Home.File(QStringLiteral("nobus"))));
  QString sealed;
  // Success here shows that an unusable bus address isn't an error for the caller: the key file
  // takes over.
  ASSERT_TRUE(ProtectText(QStringLiteral("x"), QStringLiteral("k"), sealed));
  EXPECT_EQ(ProtectionKeyStore(), TProtectionKeyStore::KeyFile);
}

}  // namespace
