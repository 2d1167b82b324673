/*
 * Answers HTTP requests for book content on the loopback address. Start stops a running server,
 * resolves the folders, draws a new secret, and prepares the server and its own database
 * connection before BindPort looks for a free port. ServerCommandGet then checks host and cookie,
 * splits the path and picks one of three sources: the player file, a database element or a plain
 * file in the data folder. FPort and FSecret link the two halves, as each request is compared with
 * them.
 */
#include "shell/ModuleHttpServer.h"

#include "common/DBaseStream.h"
#include "common/DecCrcStream.h"
#include "common/ResStrings.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "page/PageSettings.h"
#include "platform/indy/IdHTTPServer.h"
#include "platform/win32/WinTypes.h"
#include "shell/WebDelivery.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <unistd.h>

namespace {

constexpr int kResCannotStartServer = 32871;
constexpr int kConnectionTimeoutMs = 10000;

std::unique_ptr<TModuleHttpServer>& ModuleInstance() {
  static std::unique_ptr<TModuleHttpServer> module;
  return module;
}

// Equal texts, in a time that does not depend on where they differ.
bool SameSecret(const QByteArray& a, const QByteArray& b) {
  // Two empty texts count as different, so a request without a cookie does not match a secret that
  // was never set.
  if (a.size() != b.size() || a.isEmpty()) return false;
  unsigned char diff = 0;
  // Collects the differing bits of all bytes without leaving early; diff stays 0 only if each pair
  // is equal.
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

TModuleHttpServer::TModuleHttpServer() = default;

TModuleHttpServer::~TModuleHttpServer() { Stop(); }

bool TModuleHttpServer::Active() const { return FServer != nullptr && FServer->Active(); }

QString TModuleHttpServer::GetBaseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FPort); }

bool TModuleHttpServer::Start(int port, const TConnectionSettings& database) {
  FDatabase = database;
  // Answers under way read the folders, the secret and the connection, so they have to end before
  // these are replaced below.
  Stop();
  DetectContentHandlers();
  FDataFolder = QFileInfo(ExpandExeRelativePath(PageSettings().DataFolder)).canonicalFilePath();
  FProgramFolder = ExeFolder();
  if (!FProgramFolder.endsWith(u'/')) FProgramFolder += u'/';
  ContentCopyFolder();
  QByteArray secret(32, '\0');
  // Fills the 32 bytes as eight 32-bit numbers; toHex then gives 64 characters that can stand in a
  // cookie as they are.
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(secret.data()),
                                       reinterpret_cast<quint32*>(secret.data() + secret.size()));
  FSecret = secret.toHex();
  FServer = std::make_unique<TIdHTTPServer>();
  FServer->SetBoundIP(QStringLiteral("127.0.0.1"));
  FServer->SetTimeouts(kConnectionTimeoutMs, kConnectionTimeoutMs);
  FServer->OnCommandGet = [this](const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
    ServerCommandGet(request, response);
  };
  // Must exist before BindPort activates the server, because a request can arrive at once and uses
  // it.
  FConnection = std::make_unique<TConnection>();
  FConnection->Configure(FDatabase);
  return BindPort(port);
}

void TModuleHttpServer::Stop() {
  FServer.reset();  // waits for the answers under way
  // Goes after the server, whose handlers hold a plain pointer to it.
  FConnection.reset();
}

bool TModuleHttpServer::BindPort(int basePort) {
  if (FServer == nullptr) return false;
  FServer->SetActive(false);
  try {
    for (int n = 0; n < kHttpPortTries; ++n) {
      FPort = basePort + n;
      // With a base port of 65535 the first try is valid and the later ones are skipped.
      if (FPort <= 0 || FPort > 65535) continue;  // no such port: as if taken
      FServer->SetDefaultPort(FPort);
      try {
        FServer->SetActive(true);
        // Leaves FPort at the port that was bound; GetBaseUrl and the host check depend on it.
        break;
      } catch (const EIdCouldNotBindSocket&) {
        FServer->SetActive(false);
      }
    }
    if (!FServer->Active()) {
      const QString range = QStringLiteral("%1-%2").arg(basePort).arg(basePort + kHttpPortTries - 1);
      ShowMessageBoxResCaption(LoadResString(kResCannotStartServer).replace(QStringLiteral("%s"), range), SResError,
                               MB_ICONERROR);
    }
  } catch (const Exception& e) {
    ShowMessageBoxResCaption(e.Message(), SResError, MB_ICONERROR);
  }
  return FServer->Active();
}

void TModuleHttpServer::ServerCommandGet(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
  // Only the viewer's own views, which hold the cookie and name this exact origin.
  if (request.Host != QStringLiteral("127.0.0.1:%1").arg(FPort) ||
      !SameSecret(request.CookieValue(QString::fromLatin1(kContentCookieName)).toLatin1(), FSecret)) {
    response.ResponseNo = 403;
    return;
  }
  // The answer for each early return below; it becomes 200 only once a source stream is ready.
  response.ResponseNo = 400;
  const TContentRequestPath path = SplitContentPath(request.Document);
  if (!path.Valid) return;
  // "clip.mp4" gives ".mp4"; a name without a dot is looked up whole.
  const qsizetype dot = path.File.lastIndexOf(u'.');
  const QString extension = dot < 0 ? path.File : path.File.mid(dot);
  const TContentType* row = FindContentType(extension);

  std::unique_ptr<TStream> source;
  int kind = path.Kind;
  if (path.File == u"__VideoPlayer__.swf") {
    const QString player = FProgramFolder + QStringLiteral("VideoPlayer.swf");
    if (QFileInfo(player).isFile()) source = std::make_unique<TFileStream>(player, fmOpenRead | fmShareDenyWrite);
    kind = 0;
  } else if (row != nullptr && !row->Available) {
    return;
  } else {
    bool isNumber = false;
    const int code = path.Code.toInt(&isNumber);
    // A numeric code such as "12" selects a database element; any other code, an empty one
    // included, leads to a plain file.
    if (isNumber) {
      // The copy is made, and the lock given back, on this thread before anything is sent.
      auto element = std::make_unique<TDBaseStream>();
      if (!element->Open(code, path.File, FConnection.get())) return;
      std::unique_ptr<TStream> wrapped = WrapContentStream(std::move(element), kind);
      source = CopyOutContent(*wrapped);
      // The wrapping for this kind is already done, so the shared WrapContentStream call below
      // must not apply it again.
      kind = 0;
    } else {
      const QString file = ResolveContentPlainFile(FDataFolder, path.File);
      if (file.isEmpty()) return;
      try {
        source = std::make_unique<TFileStream>(file, fmOpenRead | fmShareDenyWrite);
      } catch (const Exception&) {
        return;
      }
    }
  }
  if (source == nullptr) return;
  source = WrapContentStream(std::move(source), kind);
  const QDateTime now = QDateTime::currentDateTimeUtc();
  response.ResponseNo = 200;
  response.LastModified = now;
  // Expiring at the moment of the answer, together with "no-cache", makes a view ask again instead
  // of reusing a stored copy.
  response.Expires = now;
  response.CacheControl = QStringLiteral("no-cache");
  response.ContentType = row != nullptr ? QString::fromUtf16(row->MimeType) : GetMIMETypeFromFile(path.File);
  response.ContentStream = std::move(source);
}

TModuleHttpServer* GetHttpServerModule() {
  if (!ModuleInstance()) ModuleInstance() = std::make_unique<TModuleHttpServer>();
  return ModuleInstance().get();
}

// Unlike GetHttpServerModule this creates nothing: it returns null before the first creation and
// after FreeHttpServerModule.
TModuleHttpServer* HttpServerModule() { return ModuleInstance().get(); }

// Destroying the module also stops the server, through its destructor.
void FreeHttpServerModule() { ModuleInstance().reset(); }
