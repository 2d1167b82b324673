/*
 * Plays Flash movies with the Ruffle emulator inside a web view, and shows a notice in its place
 * when that cannot be done. A process-wide loopback server delivers the player page; once the
 * page's web channel connects, PageReady lets LoadMovie fetch the movie's bytes and SendMovie pass
 * them to the page as script. Calls from the movie come back through TFlashBridge as invoke
 * requests in XML, and CallFunction sends such requests the other way and waits for the answer.
 * The notice also reports ready state 4, so a host that waits for the movie continues.
 */
#include "platform/activex/FlashPlayer.h"

#include "platform/indy/IdHTTPServer.h"
#include "platform/shell/Shell.h"
#include "platform/xml/XmlDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

namespace {

constexpr char kPlayerCookieName[] = "voziv_player";
constexpr int kCallTimeoutMs = 5000;
constexpr int kConnectionTimeoutMs = 10000;

// The functions of the movie's external calls that reach the player (those its callers answer).
constexpr const char* kExternalCalls[] = {"BookCommand", "getVideoData"};

// A function-local static exists from the first call on, whatever the order in which other globals
// are initialised. While it is empty, CreateFlashPlayer makes a plain TFlashPlayer.
std::function<std::unique_ptr<TFlashPlayer>(TComponent*)>& PlayerFactory() {
  static std::function<std::unique_ptr<TFlashPlayer>(TComponent*)> factory;
  return factory;
}

// The player page: the emulator set up for movies given as bytes, the web channel back to the control.
QByteArray PlayerPage() {
  // Becomes the quoted names of a script array, each followed by a comma; JavaScript accepts the
  // last one. The page defines a window function for each name that forwards to the bridge, so a
  // further external call needs its name in kExternalCalls.
  QByteArray calls;
  for (const char* name : kExternalCalls) calls += QByteArray("\"") + name + "\",";
  // In the page, vozivLoad removes the former player and makes a new one for each movie; comparing
  // current with player drops late events of a replaced movie. A load that resolves but brings no
  // metadata within 5 seconds counts as failed. vozivCall answers with JSON text whose ok is false
  // when there is no player, the function does not exist or it throws. Nothing may call the bridge
  // before pageReady, because the variable is null until the channel connects.
  return QByteArrayLiteral(R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;width:100%;height:100%;overflow:hidden}
#stage,ruffle-player{display:block;width:100%;height:100%}</style>
<script>
"use strict";
window.RufflePlayer = {config: {publicPath: "/ruffle/", polyfills: false, autoplay: "on", unmuteOverlay: "hidden",
  splashScreen: false, warnOnUnsupportedContent: false, showSwfDownload: false, openUrlMode: "deny",
  allowFullscreen: false, letterbox: "on", logLevel: "error"}};
</script>
<script src="/qwebchannel.js"></script>
<script src="/ruffle/ruffle.js"></script>
<script>
"use strict";
let bridge = null, player = null, waiting = 0;
for (const name of [)") + calls + QByteArrayLiteral(R"(])
  window[name] = (...args) => { if (bridge) bridge.externalCall(name, JSON.stringify(args)); };
function bytesOf(text) {
  const raw = atob(text), bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
  return bytes;
}
function vozivLoad(o) {
  clearTimeout(waiting);
  if (player) player.remove();
  const current = player = window.RufflePlayer.newest().createPlayer();
  document.getElementById("stage").appendChild(current);
  let known = false;
  current.onFSCommand = (command, args) => { bridge.fsCommand(String(command), args == null ? "" : String(args)); return true; };
  current.addEventListener("loadedmetadata", () => { known = true; clearTimeout(waiting); });
  current.addEventListener("loadeddata", () => { if (current === player) bridge.readyState(4); });
  const config = {data: bytesOf(o.data), swfFileName: o.name, allowScriptAccess: true, scale: o.scale,
    contextMenu: o.menu ? "on" : "off", menu: o.menu};
  if (o.base) config.base = o.base;
  if (o.background) config.backgroundColor = o.background;
  const failed = (why) => { if (current === player) bridge.failed(String(why)); };
  current.ruffle().load(config).then(() => {
    if (!known) waiting = setTimeout(() => { if (!known) failed("no movie"); }, 5000);
  }, failed);
}
function vozivCall(name, args) {
  if (!player || typeof player[name] !== "function") return JSON.stringify({ok: false});
  try {
    const value = player[name](...args);
    return JSON.stringify(value === undefined ? {ok: true} : {ok: true, value: value});
  } catch (e) {
    return JSON.stringify({ok: false});
  }
}
function vozivPlay(on) { if (player) { if (on) player.play(); else player.pause(); } }
new QWebChannel(qt.webChannelTransport, (channel) => { bridge = channel.objects.player; bridge.pageReady(); });
</script></head><body><div id="stage"></div></body></html>
)");
}

// Collects the differences of all bytes instead of stopping at the first, so the time taken does
// not tell where two values differ. An empty value matches nothing, not even another empty one.
bool SameSecret(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size() || a.isEmpty()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The player's own loopback server: the page, the web channel's script and the emulator's files, by exact
// name, to the views that hold the run's cookie and name this origin. Its tables are fixed before it starts
// and only read by the connection threads.
class TFlashRuntime {
 public:
  struct TState {
    QString Folder;
    bool Tried = false;
    std::unique_ptr<TFlashRuntime> Runtime;
    // Runtimes of an earlier folder: views may still hold connections to them, which a stop would wait for.
    std::vector<std::unique_ptr<TFlashRuntime>> Retired;
  };
  static TState& State() {
    static TState state;
    return state;
  }
  // Started on first need; null when the emulator is missing or the server cannot start.
  static TFlashRuntime* Get() {
    TState& state = State();
    if (!state.Tried) {
      // Set before the attempt, so a failed start is not repeated for each new viewer. SetFolder
      // clears it, and the next Get tries again with the other folder.
      state.Tried = true;
      // Without web views (see ViewerEngineUsable) there is nothing to run the emulator in.
      auto made = std::make_unique<TFlashRuntime>();
      if (ViewerEngineUsable() && made->Start(state.Folder)) state.Runtime = std::move(made);
    }
    return state.Runtime.get();
  }
  static void SetFolder(const QString& folder) {
    TState& state = State();
    if (folder == state.Folder) return;
    state.Folder = folder;
    // Moved rather than destroyed, which also keeps the old server answering views that were
    // opened on its page.
    if (state.Runtime) state.Retired.push_back(std::move(state.Runtime));
    state.Tried = false;
  }

  QString Origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
  QUrl PageUrl() const { return QUrl(Origin() + QStringLiteral("/player.html")); }

  static QDir FolderOf(const QString& folder) {
    return QDir(folder.isEmpty() ? ProgramFolder() + QStringLiteral("/ruffle") : folder);
  }
  static bool Installed(const QString& folder) {
    return QFileInfo(FolderOf(folder).filePath(QStringLiteral("ruffle.js"))).isFile();
  }

  // Fills the file table, the script, the page and the secret before the server goes active,
  // because the connection threads read them without a lock. Any false return leaves an object
  // that Get discards.
  bool Start(const QString& folder) {
    const QDir dir = FolderOf(folder);
    if (!Installed(folder)) return false;
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.js"), QStringLiteral("*.wasm")}, QDir::Files)) {
      FFiles.insert(QStringLiteral("/ruffle/") + file.fileName(), file.absoluteFilePath());
    }
    QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channel.open(QIODevice::ReadOnly)) return false;
    FChannelScript = channel.readAll();
    FPage = PlayerPage();
    QByteArray secret(32, '\0');
    // The range is filled as eight 32-bit values, 32 random bytes in all. Hex turns them into 64
    // plain characters that can stand in a cookie.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(secret.data()),
                                         reinterpret_cast<quint32*>(secret.data() + secret.size()));
    FSecret = secret.toHex();
    FServer.SetBoundIP(QStringLiteral("127.0.0.1"));
    // Port 0 lets the system pick a free port. The chosen one is read back once the server is
    // active, and the cookie is set last because its origin contains that port.
    FServer.SetDefaultPort(0);
    FServer.SetTimeouts(kConnectionTimeoutMs, kConnectionTimeoutMs);
    FServer.OnCommandGet = [this](const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) {
      Answer(request, response);
    };
    try {
      FServer.SetActive(true);
    } catch (const Exception&) {
      return false;
    }
    FPort = FServer.DefaultPort();
    SetCookie();
    return true;
  }

  // The cookie goes with every drop of the profile's cache: set it again before the next page loads.
  void KeepCookie() {
    // Compares the count of cache clears with the one noted when the cookie was last set, so an
    // unchanged profile costs nothing.
    if (FCookieClears != ViewerCacheClears()) SetCookie();
  }

 private:
  void Answer(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response) const {
    // Both conditions must hold: a request that names the host as localhost gets 403 even with the
    // right cookie.
    if (request.Host != QStringLiteral("127.0.0.1:%1").arg(FPort) ||
        !SameSecret(request.CookieValue(QString::fromLatin1(kPlayerCookieName)).toLatin1(), FSecret)) {
      response.ResponseNo = 403;
      return;
    }
    response.CacheControl = QStringLiteral("no-store");
    if (request.Document == u"/player.html") {
      response.ContentType = QStringLiteral("text/html; charset=utf-8");
      response.ContentText = FPage;
      return;
    }
    if (request.Document == u"/qwebchannel.js") {
      response.ContentType = QStringLiteral("text/javascript");
      response.ContentText = FChannelScript;
      return;
    }
    // The requested path serves only as a key into the table made at start, so it never becomes
    // part of a file name. A file added to the folder later is not found.
    const auto file = FFiles.constFind(request.Document);
    if (file == FFiles.constEnd()) {
      response.ResponseNo = 404;
      return;
    }
    try {
      // A listed file may have been removed or locked since the start; that too answers 404
      // instead of letting the exception out into the connection thread.
      response.ContentStream = std::make_unique<TFileStream>(file.value(), fmOpenRead | fmShareDenyWrite);
    } catch (const Exception&) {
      response.ResponseNo = 404;
      return;
    }
    // The emulator's files keep their names across runs only with the same contents: they may be kept.
    response.CacheControl = QStringLiteral("max-age=86400");
    response.ContentType = file.value().endsWith(QStringLiteral(".wasm")) ? QStringLiteral("application/wasm")
                                                                          : QStringLiteral("text/javascript");
  }

  void SetCookie() {
    FCookieClears = ViewerCacheClears();
    SetViewerCookie(Origin(), kPlayerCookieName, FSecret);
  }

  TIdHTTPServer FServer;
  int FCookieClears = 0;
  QHash<QString, QString> FFiles;
  QByteArray FPage;
  QByteArray FChannelScript;
  QByteArray FSecret;
  int FPort = 0;
};

class TNoPlayerWidget : public QWidget {
 public:
  explicit TNoPlayerWidget(const TFlashPlayer* player) : FPlayer(player) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x40, 0x40, 0x40));
    painter.setPen(Qt::white);
    const QString name = QUrl::fromPercentEncoding(FPlayer->Movie().section(u'/', -1).toUtf8());
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     QString::fromUtf16(kNoFlashPlayerText) + u'\n' + name);
  }

 private:
  // Not owned. The widget reads the player at each paint, so it must not be painted once the
  // player is gone.
  const TFlashPlayer* FPlayer;
};

QString XmlText(const QString& text) { return text.toHtmlEscaped(); }

// The value of an argument of an invoke request, as the page's script takes it.
QJsonValue JsonOfXml(const TXmlElement& e) {
  if (e.Name == u"string") return e.Text;
  if (e.Name == u"number") return e.Text.toDouble();
  if (e.Name == u"true") return true;
  if (e.Name == u"false") return false;
  if (e.Name == u"array") {
    // Elements are taken in document order and their ids are ignored, so a gap in the ids closes
    // up. Properties without a value are skipped, here and for objects.
    QJsonArray array;
    for (const TXmlElement& p : e.Children)
      if (p.Name == u"property" && !p.Children.empty()) array.append(JsonOfXml(p.Children[0]));
    return array;
  }
  if (e.Name == u"object") {
    QJsonObject object;
    for (const TXmlElement& p : e.Children)
      if (p.Name == u"property" && !p.Children.empty()) object.insert(p.Attribute(QStringLiteral("id")), JsonOfXml(p.Children[0]));
    return object;
  }
  return QJsonValue::Null;  // null, undefined
}

// The counterpart of JsonOfXml, used for the arguments of the movie's calls and for the results of
// CallFunction. Nested arrays and objects are written by recursion, and array items get their
// index as id.
QString XmlOfJson(const QJsonValue& v) {
  switch (v.type()) {
    case QJsonValue::String:
      return QStringLiteral("<string>") + XmlText(v.toString()) + QStringLiteral("</string>");
    // Seventeen significant digits let a double be read back unchanged; 0.1 is written as
    // 0.10000000000000001.
    case QJsonValue::Double:
      return QStringLiteral("<number>") + QString::number(v.toDouble(), 'g', 17) + QStringLiteral("</number>");
    case QJsonValue::Bool:
      return v.toBool() ? QStringLiteral("<true/>") : QStringLiteral("<false/>");
    case QJsonValue::Array: {
      QString out = QStringLiteral("<array>");
      const QJsonArray array = v.toArray();
      for (qsizetype i = 0; i < array.size(); ++i)
        out += QStringLiteral("<property id=\"%1\">").arg(i) + XmlOfJson(array[i]) + QStringLiteral("</property>");
      return out + QStringLiteral("</array>");
    }
    case QJsonValue::Object: {
      QString out = QStringLiteral("<object>");
      const QJsonObject object = v.toObject();
      for (auto it = object.begin(); it != object.end(); ++it)
        out += QStringLiteral("<property id=\"") + XmlText(it.key()) + QStringLiteral("\">") + XmlOfJson(it.value()) +
               QStringLiteral("</property>");
      return out + QStringLiteral("</object>");
    }
    // A key that is absent from a JSON object reads as Undefined, which is how a function without
    // a return value arrives from CallFunction.
    case QJsonValue::Undefined:
      return QStringLiteral("<undefined/>");
    default:
      return QStringLiteral("<null/>");
  }
}

QString ScaleName(int mode) {
  switch (mode) {
    case kFlashExactFit:
      return QStringLiteral("exactFit");
    case kFlashNoScale:
      return QStringLiteral("noScale");
    default:
      return QStringLiteral("showAll");
  }
}

// The three signatures mark uncompressed, zlib and LZMA movies, and 8 bytes is the length of the
// leading header fields. The test also stops an HTML page that a server returned with a success
// status in place of the movie.
bool IsSwf(const QByteArray& bytes) {
  return bytes.size() >= 8 && (bytes.startsWith("FWS") || bytes.startsWith("CWS") || bytes.startsWith("ZWS"));
}

}  // namespace

// The page's calls into the control, through the web channel.
class TFlashBridge : public QObject {
  Q_OBJECT
 public:
  // The player owns the bridge through its TImpl, so the plain pointer is enough.
  explicit TFlashBridge(TFlashPlayer* player) : FPlayer(player) {}
  Q_INVOKABLE void pageReady() { FPlayer->PageReady(); }
  Q_INVOKABLE void fsCommand(const QString& command, const QString& arguments) {
    if (FPlayer->OnFSCommand) FPlayer->OnFSCommand(command, arguments);
  }
  Q_INVOKABLE void externalCall(const QString& name, const QString& arguments) {
    // Rebuilds the page's JSON as an invoke request: a call of BookCommand with "next" and 3
    // carries a string element and a number element, in that order. Arguments that do not parse as
    // a JSON array give an empty list, and the call is still made.
    QString request = QStringLiteral("<invoke name=\"") + XmlText(name) + QStringLiteral("\" returntype=\"xml\"><arguments>");
    for (const QJsonValue& v : QJsonDocument::fromJson(arguments.toUtf8()).array()) request += XmlOfJson(v);
    FPlayer->DoFlashCall(request + QStringLiteral("</arguments></invoke>"));
  }
  Q_INVOKABLE void readyState(int state) { FPlayer->SetReadyState(state); }
  Q_INVOKABLE void failed(const QString&) { FPlayer->ShowNotice(); }

 private:
  TFlashPlayer* FPlayer;
};

struct TFlashPlayer::TImpl {
  // The widgets belong to their Qt parents, not to this struct. QPointer turns null when one is
  // destroyed, and the methods test for that before use.
  QPointer<QStackedWidget> Stack;
  QPointer<QWebEngineView> View;
  std::unique_ptr<TFlashBridge> Bridge;
  QPointer<QNetworkAccessManager> Network;
  QPointer<QNetworkReply> Reply;
  // True once the web channel has connected. Until then SetMovie only stores the address, and
  // PageReady picks it up.
  bool PageReady = false;
  bool Loaded = false;     // a movie went to the page
  bool NoRuntime = false;  // the control is the notice alone
};

TFlashPlayer::TFlashPlayer(TComponent* owner) : TOleControlEx(owner), FImpl(std::make_unique<TImpl>()) {}

TFlashPlayer::~TFlashPlayer() {
  // Aborting emits finished at once; its handler sees the cancel error and returns without using
  // the player.
  if (FImpl->Reply) FImpl->Reply->abort();
  if (FImpl->View) {
    // The page may still call in while the widgets go: it calls nothing any more.
    if (QWebChannel* channel = FImpl->View->page()->webChannel()) channel->deregisterObject(FImpl->Bridge.get());
  }
}

// Builds either the notice alone or a stack of web view and notice. The bridge and channel must be
// in place before the page loads, because its script looks for an object named "player" as soon as
// the channel opens.
QWidget* TFlashPlayer::CreateViewer() {
  TFlashRuntime* runtime = TFlashRuntime::Get();
  if (runtime == nullptr) {
    FImpl->NoRuntime = true;
    // A movie set before the viewer existed is reported as finished now, since no page will do it
    // later.
    if (!FMovie.isEmpty()) SetReadyState(4);
    return new TNoPlayerWidget(this);
  }
  auto* stack = new QStackedWidget;
  auto* view = new QWebEngineView;
  QWebEnginePage* page = NewViewerPage(view);
  view->setPage(page);
  FImpl->Bridge = std::make_unique<TFlashBridge>(this);
  auto* channel = new QWebChannel(page);
  channel->registerObject(QStringLiteral("player"), FImpl->Bridge.get());
  page->setWebChannel(channel);
  // The order fixes the indexes: 0 is the web view and 1 the notice. LoadMovie, ShowNotice and
  // ShowsNotice rely on these numbers.
  stack->addWidget(view);
  stack->addWidget(new TNoPlayerWidget(this));
  FImpl->Stack = stack;
  FImpl->View = view;
  FImpl->PageReady = false;
  // A page that does not load (its server gone, no cookie) leaves the notice, which stands for a movie.
  QObject::connect(page, &QWebEnginePage::loadFinished, stack, [this](bool ok) {
    if (!ok && !FImpl->PageReady) ShowNotice();
  });
  runtime->KeepCookie();
  page->load(runtime->PageUrl());
  return stack;
}

// What follows depends on the viewer: a connected page loads the movie at once, an unconnected one
// leaves it to PageReady, and a control that has only the notice repaints it with the new name.
// Before any viewer exists the address is just kept. An empty address stops the present movie's
// load but reports no ready state.
void TFlashPlayer::SetMovie(const QString& url) {
  FMovie = url;
  FReadyState = 0;
  if (FImpl->Stack) {
    if (FImpl->PageReady) LoadMovie();
  } else if (FImpl->NoRuntime) {
    // No emulator: the notice is all there is.
    if (QWidget* viewer = Viewer()) viewer->update();
    if (!FMovie.isEmpty()) SetReadyState(4);
  }
}

void TFlashPlayer::PageReady() {
  FImpl->PageReady = true;
  if (!FMovie.isEmpty()) LoadMovie();
}

void TFlashPlayer::LoadMovie() {
  // A download still running belongs to the former movie. Its handler ignores the cancel, so it
  // neither sends old bytes nor brings up the notice over the new movie.
  if (FImpl->Reply) FImpl->Reply->abort();
  // Keeps Play, StopPlay and CallFunction from reaching the page until SendMovie has passed it the
  // new movie.
  FImpl->Loaded = false;
  FImpl->Stack->setCurrentIndex(0);
  if (FMovie.isEmpty()) return;
  // A stream from the resolver is tried before the network, whatever scheme the address has.
  if (std::unique_ptr<TStream> stream = ResolveViewerStream(FMovie)) {
    // Covers the bytes from the stream's position to its end, never a negative count, and is then
    // cut to what Read delivered.
    QByteArray bytes(static_cast<qsizetype>(std::max<int64_t>(0, stream->GetSize() - stream->GetPosition())), '\0');
    bytes.resize(static_cast<qsizetype>(stream->Read(bytes.data(), bytes.size())));
    SendMovie(bytes, QString());
    return;
  }
  const QUrl url(FMovie);
  if (url.scheme() != u"http" && url.scheme() != u"https") {
    ShowNotice();
    return;
  }
  // Made on first need as a child of the stack, so it goes with the widgets and the QPointer shows
  // it.
  if (FImpl->Network.isNull()) FImpl->Network = new QNetworkAccessManager(FImpl->Stack);
  QNetworkReply* reply = FImpl->Network->get(QNetworkRequest(url));
  FImpl->Reply = reply;
  // The stack is the context object: once it is destroyed, the handler is no longer called.
  QObject::connect(reply, &QNetworkReply::finished, FImpl->Stack, [this, reply] {
    // Deletion is put off to the event loop, because the reply is still emitting its signal.
    reply->deleteLater();
    if (reply->error() == QNetworkReply::OperationCanceledError) return;
    // The reply's own address, after any redirect followed, becomes the base against which the
    // movie's relative addresses are resolved. A movie from a stream has none, and the page then
    // leaves the base out.
    if (reply->error() == QNetworkReply::NoError) SendMovie(reply->readAll(), reply->url().toString());
    else ShowNotice();
  });
}

void TFlashPlayer::SendMovie(const QByteArray& bytes, const QString& base) {
  if (!IsSwf(bytes)) {
    ShowNotice();
    return;
  }
  QJsonObject options;
  // JSON text cannot carry raw bytes, so they travel as base64, and bytesOf in the page turns them
  // back.
  options.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
  options.insert(QStringLiteral("name"), QUrl::fromPercentEncoding(FMovie.section(u'/', -1).toUtf8()));
  options.insert(QStringLiteral("base"), base);
  options.insert(QStringLiteral("scale"), ScaleName(FScaleMode));
  options.insert(QStringLiteral("menu"), FMenu);
  // A negative colour means none was set, and the page then keeps the movie's own background.
  if (FBackgroundColor >= 0) {
    // A window colour: blue in the high byte, red in the low one.
    const int c = FBackgroundColor;
    // 0x00FF8000 has red 0x00, green 0x80 and blue 0xFF, which gives "#0080ff".
    options.insert(QStringLiteral("background"),
                   QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF).name(QColor::HexRgb));
  }
  FImpl->Loaded = true;
  // Compact JSON is also a valid JavaScript expression, so the options go in as the argument
  // itself, with quotes in names already escaped.
  RunScript(QStringLiteral("vozivLoad(") + QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)) +
            QStringLiteral(")"));
}

void TFlashPlayer::ShowNotice() {
  FImpl->Loaded = false;
  if (FImpl->Stack) {
    FImpl->Stack->setCurrentIndex(1);
    FImpl->Stack->currentWidget()->update();
  }
  SetReadyState(4);
}

bool TFlashPlayer::ShowsNotice() const {
  // Without a stack there is either the lone notice or no viewer yet, and NoRuntime tells the two
  // apart.
  return FImpl->Stack ? FImpl->Stack->currentIndex() == 1 : FImpl->NoRuntime;
}

void TFlashPlayer::SetReadyState(int state) {
  // Stored before the callback runs, so a handler that asks for the state gets the new one.
  FReadyState = state;
  if (OnReadyStateChange) OnReadyStateChange(state);
}

void TFlashPlayer::RunScript(const QString& script) {
  if (FImpl->View) FImpl->View->page()->runJavaScript(script);
}

void TFlashPlayer::Play() {
  if (FImpl->Loaded) RunScript(QStringLiteral("vozivPlay(true)"));
}

void TFlashPlayer::StopPlay() {
  if (FImpl->Loaded) RunScript(QStringLiteral("vozivPlay(false)"));
}

// Turns the XML request into a script call, runs it in the page and converts the JSON answer back
// to XML. An empty string means failure: no movie loaded, a request that does not parse, no answer
// in time, or a function that is missing or threw. A function that returns nothing gives an
// undefined element instead.
QString TFlashPlayer::CallFunction(const QString& request) {
  if (!FImpl->Loaded || FImpl->View.isNull()) return QString();
  TXmlDocument document;
  if (!document.LoadFromBytes(request.toUtf8()) || document.Root().Name != u"invoke") return QString();
  QJsonArray arguments;
  for (const TXmlElement& child : document.Root().Children) {
    if (child.Name != u"arguments") continue;
    for (const TXmlElement& argument : child.Children) arguments.append(JsonOfXml(argument));
  }
  // A pair of function name and argument list, which apply spreads over the two parameters of
  // vozivCall. Writing it as JSON escapes quotes in the name and in the texts.
  const QJsonArray call{document.Root().Attribute(QStringLiteral("name")), arguments};
  const QString script = QStringLiteral("vozivCall.apply(null, ") +
                         QString::fromUtf8(QJsonDocument(call).toJson(QJsonDocument::Compact)) + u')';
  // The page answers on the event loop: wait for it, for a bounded time.
  auto answer = std::make_shared<QString>();
  // Shared ownership lets an answer that arrives after the timeout write to live memory, although
  // this call has long returned. The guarded loop pointer is null by then.
  auto done = std::make_shared<bool>(false);
  QEventLoop wait;
  QPointer<QEventLoop> loop(&wait);
  FImpl->View->page()->runJavaScript(script, [answer, done, loop](const QVariant& result) {
    *answer = result.toString();
    *done = true;
    if (loop) loop->quit();
  });
  QTimer::singleShot(kCallTimeoutMs, &wait, &QEventLoop::quit);
  // The test skips the wait if the answer has already come. User input is held back, but timers,
  // network and channel events still run, so handlers can be entered during this call and could
  // even destroy the player. The code after the wait uses only local values for that reason; keep
  // it so.
  if (!*done) wait.exec(QEventLoop::ExcludeUserInputEvents);
  if (!*done) return QString();
  const QJsonObject reply = QJsonDocument::fromJson(answer->toUtf8()).object();
  if (!reply.value(QStringLiteral("ok")).toBool()) return QString();
  return XmlOfJson(reply.value(QStringLiteral("value")));
}

QImage TFlashPlayer::Snapshot() const {
  QWidget* viewer = Viewer();
  return viewer != nullptr ? viewer->grab().toImage() : QImage();
}

// Unpacks a request for the host's handler: the function's name and the arguments element, whose
// children the handler reads itself. Only the first arguments element counts, and a request
// without one, or one that does not parse, calls nothing.
void TFlashPlayer::DoFlashCall(const QString& request) {
  if (!OnInvoke) return;
  TXmlDocument document;
  if (!document.LoadFromBytes(request.toUtf8())) return;
  const TXmlElement& root = document.Root();
  if (root.Name != u"invoke") return;
  for (const TXmlElement& child : root.Children) {
    if (child.Name == u"arguments") {
      OnInvoke(root.Attribute(QStringLiteral("name")), child);
      return;
    }
  }
}

void SetFlashRuntimeFolder(const QString& folder) { TFlashRuntime::SetFolder(folder); }

// Looks only for the emulator's script in the chosen folder and starts nothing, unlike
// FlashRuntimeAvailable, which starts the server on first use.
bool FlashRuntimeInstalled() { return TFlashRuntime::Installed(TFlashRuntime::State().Folder); }

bool FlashRuntimeAvailable() { return TFlashRuntime::Get() != nullptr; }

// Also starts the server if needed. The port differs between runtimes, so the result must not be
// kept across a change of folder.
QString FlashRuntimeOrigin() {
  TFlashRuntime* runtime = TFlashRuntime::Get();
  return runtime != nullptr ? runtime->Origin() : QString();
}

void SetFlashPlayerFactory(std::function<std::unique_ptr<TFlashPlayer>(TComponent*)> factory) {
  PlayerFactory() = std::move(factory);
}

std::unique_ptr<TFlashPlayer> CreateFlashPlayer(TComponent* owner) {
  return PlayerFactory() ? PlayerFactory()(owner) : std::make_unique<TFlashPlayer>(owner);
}

// The arguments must already be XML elements with their text escaped, because they are inserted as
// they stand. A stray ampersand would make the request unparsable and the result empty.
QString FlashCallFunction(TFlashPlayer* player, const QString& name, const QString& arguments) {
  if (player == nullptr) return QString();
  return player->CallFunction(QStringLiteral("<invoke name=\"") + name + QStringLiteral("\" returntype=\"xml\"><arguments>") +
                              arguments + QStringLiteral("</arguments></invoke>"));
}

void FlashSetVideoData(TFlashPlayer* player, const QString& text1, const QString& text2, bool flag1, bool flag2,
                       const QString& text3) {
  auto flag = [](bool value) { return value ? QStringLiteral("<true/>") : QStringLiteral("<false/>"); };
  // The movie's function receives its arguments by position: two strings, two flags, then the
  // third string. The result is dropped, so a failed call goes unnoticed by the caller.
  FlashCallFunction(player, QStringLiteral("setVideoData"),
                    QStringLiteral("<string>") + XmlText(text1) + QStringLiteral("</string><string>") + XmlText(text2) +
                        QStringLiteral("</string>") + flag(flag1) + flag(flag2) + QStringLiteral("<string>") +
                        XmlText(text3) + QStringLiteral("</string>"));
}

#include "FlashPlayer.moc"
