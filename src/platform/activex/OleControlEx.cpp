/*
 * Hosts web pages, PDF documents and plain notices as viewers inside window controls.
 * InitViewerEngine comes first, before the application object: it registers the content scheme and
 * records the name that the shared browser profile reads when it is first made. A request for that
 * scheme goes from the handler to a protocol object, whose sink queues the result to the
 * application's thread, where a device feeds the bytes to the engine. The controls keep what they
 * were asked to show until their viewer exists, then load it. Scheme name, stream resolver,
 * profile and cache-clear state are shared by the whole process and have no locks.
 */
#include "platform/activex/OleControlEx.h"

#include "platform/urlmon/UrlMon.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Window.h"

#include <QBuffer>
#include <QList>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

// Empty until InitViewerEngine sets it. ViewerProfile reads it just once, when it makes the
// profile, so a later change does not reach an existing profile.
QString& SchemeName() {
  static QString scheme;
  return scheme;
}

std::function<std::unique_ptr<TStream>(const QString&)>& StreamResolver() {
  static std::function<std::unique_ptr<TStream>(const QString&)> resolver;
  return resolver;
}

// The reply of one request of the content scheme: the protocol object's bytes, read as the engine asks.
class TProtocolReplyDevice : public QIODevice {
 public:
  // The device shares ownership of the protocol while the sink holds it weakly, so the protocol
  // lives as long as the job that is the device's parent.
  TProtocolReplyDevice(QObject* parent, std::shared_ptr<IInternetProtocol> protocol)
      : QIODevice(parent), FProtocol(std::move(protocol)) {}
  // A request dropped before its end is aborted first; Terminate follows in both cases, so the
  // protocol gets its closing call exactly once from here.
  ~TProtocolReplyDevice() override {
    if (!FEnd) FProtocol->Abort(E_ABORT, 0);
    FProtocol->Terminate(0);
  }
  bool isSequential() const override { return true; }
  bool atEnd() const override { return FEnd && QIODevice::atEnd(); }
  // The total length is not known, so until the end 65536 more bytes are promised. Answering 0
  // here could make the engine take the stream as finished while the protocol still has data.
  qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (FEnd ? 0 : 65536); }

 protected:
  // Reads at most 1 MiB a call, which also keeps the size within 32 bits. Any result but S_OK
  // marks the end, yet bytes that came with it are still delivered: S_FALSE with 300 bytes returns
  // 300 now and -1 on the next call. S_OK with no bytes returns 0 and leaves the stream open.
  qint64 readData(char* data, qint64 maxSize) override {
    if (FEnd) return -1;
    uint32_t got = 0;
    const HRESULT hr = FProtocol->Read(data, static_cast<uint32_t>(std::min<qint64>(maxSize, 1 << 20)), &got);
    if (hr != S_OK) FEnd = true;
    if (FAILED(hr) && hr != INET_E_DATA_NOT_AVAILABLE) return got > 0 ? got : -1;
    if (FEnd && got == 0) return -1;
    return got;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  std::shared_ptr<IInternetProtocol> FProtocol;
  // Set once and never cleared; it also tells the destructor that there is nothing left to abort.
  bool FEnd = false;
};

// Carries the protocol's reports to the user-interface thread; what arrives after the request went is dropped.
class TJobSink : public IInternetProtocolSink {
 public:
  // The protocol is given this sink in Start, so a strong reference back to it would keep both
  // alive for good if the protocol holds on to its sink.
  TJobSink(QWebEngineUrlRequestJob* job, TProtocolReplyDevice* device, std::weak_ptr<IInternetProtocol> protocol)
      : FJob(job), FDevice(device), FProtocol(std::move(protocol)) {}
  // The data is copied into the queued call, because the caller's reference need not last until
  // the event loop runs it. Continue then runs on the application's thread.
  HRESULT Switch(const PROTOCOLDATA& data) override {
    QPointer<TProtocolReplyDevice> device = FDevice;
    std::weak_ptr<IInternetProtocol> weak = FProtocol;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [device, weak, data] {
          // The device is a child of the job, so a null device means that the request is gone.
          if (device.isNull()) return;
          if (auto protocol = weak.lock()) protocol->Continue(data);
        },
        Qt::QueuedConnection);
    return S_OK;
  }
  HRESULT ReportProgress(uint32_t, const QString&) override { return S_OK; }
  HRESULT ReportData(uint32_t, uint64_t, uint64_t) override { return S_OK; }
  // Nothing is sent to the engine until the final result is known: a failure, or a protocol
  // already freed, fails the job, and success starts the reply. The checks are made inside the
  // queued call, since the job can end between the report and its handling.
  HRESULT ReportResult(HRESULT result, uint32_t, const QString&) override {
    QPointer<QWebEngineUrlRequestJob> job = FJob;
    QPointer<TProtocolReplyDevice> device = FDevice;
    std::weak_ptr<IInternetProtocol> weak = FProtocol;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [job, device, weak, result] {
          if (job.isNull() || device.isNull()) return;
          auto protocol = weak.lock();
          if (FAILED(result) || !protocol) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
          }
          // The device must be open before the job gets it, as the engine reads from it. The MIME
          // type is asked for only now, after the protocol has reported success.
          device->open(QIODevice::ReadOnly);
          job->reply(protocol->MimeType().toUtf8(), device.data());
        },
        Qt::QueuedConnection);
    return S_OK;
  }

 private:
  QPointer<QWebEngineUrlRequestJob> FJob;
  QPointer<TProtocolReplyDevice> FDevice;
  std::weak_ptr<IInternetProtocol> FProtocol;
};

class TContentSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  // Finds the protocol registered for the URL's scheme and starts it. No session, no factory, no
  // instance or a method other than GET all end the same way, as a URL not found.
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    IInternetSession* session = nullptr;
    std::shared_ptr<IInternetProtocolFactory> factory;
    if (SUCCEEDED(CoInternetGetSession(&session)) && session != nullptr) {
      factory = session->FindNameSpace(job->requestUrl().scheme());
    }
    std::shared_ptr<IInternetProtocol> protocol = factory ? factory->CreateInstance() : nullptr;
    if (!protocol || job->requestMethod() != "GET") {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* device = new TProtocolReplyDevice(job, protocol);  // freed with the job
    // After this method returns, the device holds the only strong reference to the protocol made
    // here. Start may report at once; the sink queues its reports, so the job is never answered
    // from inside Start.
    auto sink = std::make_shared<TJobSink>(job, device, protocol);
    const HRESULT hr = protocol->Start(job->requestUrl().toString(QUrl::FullyEncoded), sink, PI_FORCE_ASYNC);
    if (FAILED(hr)) job->fail(QWebEngineUrlRequestJob::UrlNotFound);
  }
};

// No pop-up windows: a page that asks for one gets none.
class TViewerPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

QWebEngineProfile* ViewerProfile() {
  // The pointer turns null when the application frees the profile, so no caller is handed a
  // dangling one.
  static QPointer<QWebEngineProfile> profile;
  if (profile.isNull()) {
    // Off the record: no storage name. Freed with the application, after the windows.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // Each download is cancelled as soon as it is announced, so a page can not put files on the
    // disk this way.
    QObject::connect(profile.data(), &QWebEngineProfile::downloadRequested,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    QWebEngineSettings* settings = profile->settings();
    // The content scheme is registered as local, so this also keeps its pages from reaching remote
    // addresses.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    // The handler can only be installed under a name already registered, hence InitViewerEngine
    // must run before the first call of this function.
    if (!SchemeName().isEmpty()) {
      profile->installUrlSchemeHandler(SchemeName().toUtf8(), new TContentSchemeHandler(profile.data()));
    }
  }
  return profile.data();
}

// Marks the box that CreateControl makes around a viewer and holds the address of its
// TOleControlEx as an integer, so that the mouse filter can get from a widget to its control.
constexpr char kViewerProperty[] = "vozivViewer";

// While a viewer is disabled its mouse input goes to its parent window, at the same point of the screen.
// One filter on the application sees the events before any widget or its filters.
class TDisabledViewerMouse : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove) {
      return false;
    }
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // The event may be addressed to a widget deep inside the viewer, so the search climbs the
    // parents to the marked box. Widgets outside any viewer reach null and keep their events.
    QWidget* box = widget;
    while (box != nullptr && !box->property(kViewerProperty).isValid()) box = box->parentWidget();
    if (box == nullptr) return false;
    auto* control = reinterpret_cast<TOleControlEx*>(box->property(kViewerProperty).value<quintptr>());
    if (control == nullptr || control->Enabled() || control->Parent() == nullptr) return false;
    auto* mouse = static_cast<QMouseEvent*>(e);
    // The point goes from the inner widget to the box, and the control's position is added when
    // the message is sent. With the control at (100, 50), a press at (10, 20) in the box reaches
    // the parent as (110, 70).
    const QPoint at = widget->mapTo(box, mouse->position().toPoint());
    // Qt's list of held buttons includes the one just pressed and leaves out the one just
    // released, so a left press carries MK_LBUTTON and its release does not.
    WPARAM keys = 0;
    if (mouse->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
    if (mouse->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
    if (mouse->buttons() & Qt::MiddleButton) keys |= MK_MBUTTON;
    UINT msg = WM_MOUSEMOVE;
    const Qt::MouseButton button = mouse->button();
    if (type != QEvent::MouseMove) {
      // Index into the three tables below: 1 for right, 2 for middle, 0 for left and every other
      // button. A right double click thus gives kDouble[1], WM_RBUTTONDBLCLK.
      const int which = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
      static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
      static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
      static constexpr UINT kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
      msg = type == QEvent::MouseButtonPress ? kDown[which] : type == QEvent::MouseButtonRelease ? kUp[which] : kDouble[which];
    }
    SendMessageW(control->Parent()->Handle(), msg, keys, MAKELPARAM(at.x() + control->Left(), at.y() + control->Top()));
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    // Stops the event here, so the disabled viewer does not act on it as well.
    return true;
  }
};

// Called for each control made, but installs one filter only; a second one would be pointless work
// on every event. Without an application it does nothing and a later call tries again.
void WatchDisabledViewers() {
  static TDisabledViewerMouse* filter = nullptr;
  if (filter != nullptr || QCoreApplication::instance() == nullptr) return;
  filter = new TDisabledViewerMouse;  // lives as long as the application
  filter->setParent(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

// A notice in a viewer's place, with the name of what it stands for.
class TPlaceholderWidget : public QWidget {
 public:
  TPlaceholderWidget(QString text, QString name) : FText(std::move(text)), FName(std::move(name)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x40, 0x40, 0x40));
    painter.setPen(Qt::white);
    // The 8 pixel margin on each side leaves 184 by 84 for the text in a 200 by 100 widget; longer
    // text wraps at words.
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, FText + u'\n' + FName);
  }

 private:
  QString FText;
  QString FName;
};

// Wraps the viewer so that the window layer's key routing sees one control.
QWidget* Wrap(QWidget* viewer) {
  // The box has no parent yet, so the caller takes it over. The viewer must stay the first item of
  // the layout, because TOleControlEx::Viewer looks for it there.
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(viewer);
  return box;
}

}  // namespace

// Chromium refuses to start its sandbox for root, so root needs it switched off by one of the two
// settings. Flags are compared whole after the spaces are collapsed: "  --a   --no-sandbox" splits
// into "--a" and "--no-sandbox" and gives true, while "--no-sandbox-x" would not match.
bool ViewerEngineUsableFor(bool superuser, bool sandboxDisabled, const QByteArray& chromiumFlags) {
  if (!superuser || sandboxDisabled) return true;
  const QList<QByteArray> flags = chromiumFlags.simplified().split(' ');
  return flags.contains(QByteArrayLiteral("--no-sandbox"));
}

bool ViewerEngineUsable() {
  // Worked out once, so later changes to the environment have no effect. The sandbox variable
  // counts by being set at all, whatever its value.
  static const bool usable = ViewerEngineUsableFor(::geteuid() == 0, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                                   qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
  return usable;
}

void InitViewerEngine(const QString& scheme) {
  if (!ViewerEngineUsable()) {
    std::fprintf(stderr,
                 "voziv: run by root, web pages and Flash movies are not shown: the web engine's sandbox needs "
                 "another user (QTWEBENGINE_DISABLE_SANDBOX=1 turns the sandbox off)\n");
  }
  // The scheme is registered even when the engine is not usable; the message above is only a
  // warning, and TCppWebBrowser shows a notice in that case.
  SchemeName() = scheme;
  QWebEngineUrlScheme content(scheme.toUtf8());
  content.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Local: remote pages can not load it; secure: its pages are a secure context.
  content.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
  QWebEngineUrlScheme::registerScheme(content);
  // Qt takes this attribute, like the scheme registration, only before the application object is
  // made.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString ViewerContentScheme() { return SchemeName(); }

namespace {

// A cache clear ends, a moment later (about 2 s), by giving the profile a new network context, whose cookie
// store starts empty and reports nothing of the cookies that went with the old one. A cookie set before that
// moment is lost. The clear leaves this probe cookie (a host that never resolves) in the old store, so that
// the next cookie can tell the old store from the new one.
constexpr char kClearProbeName[] = "voziv_clear";
const QUrl& ClearProbeUrl() {
  static const QUrl url(QStringLiteral("http://clear.invalid/"));
  return url;
}
// Set by ClearViewerCache and taken back by WaitForPendingClear, so the wait is paid by the next
// cookie set and not by the clear itself.
bool& ClearPending() {
  static bool pending = false;
  return pending;
}
int& ClearCount() {
  static int count = 0;
  return count;
}

// Sets the cookie and waits for the store to take it, at most the time given. True when the store held a
// cookie of that name before (it reports that one's removal first).
bool SetCookieAndWait(QWebEngineCookieStore* store, const QNetworkCookie& cookie, const QUrl& url, int ms) {
  bool added = false;
  bool replaced = false;
  QEventLoop wait;
  const QMetaObject::Connection onAdded =
      QObject::connect(store, &QWebEngineCookieStore::cookieAdded, &wait, [&](const QNetworkCookie& c) {
        // The value is compared too, so that news of an older cookie of the same name does not end
        // the wait.
        if (c.name() == cookie.name() && c.value() == cookie.value()) {
          added = true;
          wait.quit();
        }
      });
  const QMetaObject::Connection onRemoved =
      QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, &wait, [&](const QNetworkCookie& c) {
        // Only a removal before the addition shows that the store already held the name; one that
        // comes later says nothing about that.
        if (c.name() == cookie.name() && !added) replaced = true;
      });
  QTimer::singleShot(ms, &wait, &QEventLoop::quit);
  store->setCookie(cookie, url);
  // If the store answered during setCookie, quit was called before the loop ran and would be lost,
  // leaving exec to sit out the full time. User input is held back so that no click starts other
  // work in the middle of the wait; timers and other events still run.
  if (!added) wait.exec(QEventLoop::ExcludeUserInputEvents);
  QObject::disconnect(onAdded);
  QObject::disconnect(onRemoved);
  // A time-out with no removal seen also gives false.
  return replaced;
}

// The serial number becomes the value, so each attempt can tell its own cookie from the one
// before. ClearViewerCache uses 0 and the waiting loop starts at 1.
QNetworkCookie ClearProbe(int serial) {
  QNetworkCookie probe(kClearProbeName, QByteArray::number(serial));
  probe.setDomain(ClearProbeUrl().host());
  probe.setPath(QStringLiteral("/"));
  return probe;
}

// Waits, at most 5 s, until a clear of the cache has ended: the probe is set again until it lands in a store
// that did not hold it.
void WaitForPendingClear(QWebEngineCookieStore* store) {
  if (!ClearPending()) return;
  // Cleared before waiting, because the wait runs the event loop and a nested call would otherwise
  // start a second wait.
  ClearPending() = false;
  QElapsedTimer elapsed;
  elapsed.start();
  // Probe 1 pushes out probe 0 while the old store is still there, so the loop pauses 20 ms and
  // sends probe 2, which pushes out probe 1, and so on. The first probe that pushes out nothing
  // has landed in the new, empty store. The limit is tested before each attempt, so one that has
  // begun still runs up to its own second.
  for (int serial = 1; elapsed.elapsed() < 5000; ++serial) {
    if (!SetCookieAndWait(store, ClearProbe(serial), ClearProbeUrl(), 1000)) return;
    QEventLoop pause;
    QTimer::singleShot(20, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
  }
}

}  // namespace

void SetViewerCookie(const QString& origin, const QByteArray& name, const QByteArray& value) {
  QNetworkCookie cookie(name, value);
  const QUrl url(origin);
  cookie.setDomain(url.host());
  cookie.setPath(QStringLiteral("/"));
  cookie.setHttpOnly(true);
  cookie.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
  QWebEngineCookieStore* store = ViewerProfile()->cookieStore();
  // Must come before the cookie is set; otherwise the cookie could go into the store that a
  // running clear is about to throw away.
  WaitForPendingClear(store);
  // The store takes the cookie on the engine's side a moment later; no load may start before that, or it
  // would go without (or with the last run's) secret. Bounded: a store that never answers delays 2 s once.
  SetCookieAndWait(store, cookie, url, 2000);
}

// Returns without waiting for the clear to end; the next SetViewerCookie does that.
void ClearViewerCache() {
  QWebEngineProfile* profile = ViewerProfile();
  // Queued before the clear, the probe reaches the store that the clear replaces.
  profile->cookieStore()->setCookie(ClearProbe(0), ClearProbeUrl());
  profile->clearHttpCache();
  ClearPending() = true;
  ++ClearCount();
}

int ViewerCacheClears() { return ClearCount(); }

void SetViewerStreamResolver(std::function<std::unique_ptr<TStream>(const QString& url)> resolver) {
  StreamResolver() = std::move(resolver);
}

// Null means that no resolver is set or that it gave no stream; TAcroPDF then treats the source as
// a web address or a file.
std::unique_ptr<TStream> ResolveViewerStream(const QString& url) {
  return StreamResolver() ? StreamResolver()(url) : nullptr;
}

QWebEnginePage* NewViewerPage(QObject* parent) { return new TViewerPage(ViewerProfile(), parent); }

// ----- TOleControlEx -----

TOleControlEx::TOleControlEx(TComponent* owner) : TWidgetControl(owner) {}

void TOleControlEx::WndProc(TMessage& message) {
  // The parent gets each key first, and a non-zero answer means it has used the key, so the
  // control's own handling is skipped. On zero the message carries on as usual.
  if ((message.Msg == WM_KEYDOWN || message.Msg == WM_KEYUP || message.Msg == WM_CHAR) && Parent() != nullptr) {
    const LRESULT answer = SendMessageW(Parent()->Handle(), message.Msg, message.WParam, message.LParam);
    if (answer != 0) {
      message.Result = answer;
      return;
    }
  }
  TWidgetControl::WndProc(message);
}

QWidget* TOleControlEx::CreateControl() {
  WatchDisabledViewers();
  QWidget* box = Wrap(CreateViewer());
  box->setProperty(kViewerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
  return box;
}

// Null until the control is made; afterwards the first item in the box that Wrap built.
QWidget* TOleControlEx::Viewer() const {
  QWidget* box = Control();
  if (box == nullptr || box->layout() == nullptr || box->layout()->count() == 0) return nullptr;
  return box->layout()->itemAt(0)->widget();
}

// ----- TCppWebBrowser -----

struct TCppWebBrowser::TImpl {
  // The widget tree owns the view. This pointer turns null when the view is destroyed, and the
  // methods test it before each use.
  QPointer<QWebEngineView> View;
};

TCppWebBrowser::TCppWebBrowser(TComponent* owner) : TOleControlEx(owner), FImpl(std::make_unique<TImpl>()) {}

TCppWebBrowser::~TCppWebBrowser() = default;

QWidget* TCppWebBrowser::CreateViewer() {
  // View stays null on this path, so Navigate and LoadDocument only record their input and
  // RunScript answers with an empty string.
  if (!ViewerEngineUsable()) return new TPlaceholderWidget(QString::fromUtf16(kNoWebViewerText), FUrl);
  auto* view = new QWebEngineView;
  auto* page = new TViewerPage(ViewerProfile(), view);
  view->setPage(page);
  // The view is the connection's context, so no report comes through here once the view is gone.
  QObject::connect(page, &QWebEnginePage::loadFinished, view, [this](bool ok) {
    if (OnDocumentComplete) OnDocumentComplete(ok);
  });
  FImpl->View = view;
  return view;
}

void TCppWebBrowser::ControlMade() {
  // The HTML is tested first because LoadDocument also stores its base address in FUrl; the other
  // order would navigate to that address and lose the document.
  if (FPendingHtml) LoadDocument(FHtml, FUrl);
  else if (!FUrl.isEmpty()) Navigate(FUrl);
}

void TCppWebBrowser::Navigate(const QString& url) {
  FUrl = url;
  // A navigation asked for after a document replaces it, even if neither has been shown yet.
  FPendingHtml = false;
  if (FImpl->View) FImpl->View->page()->load(QUrl(url));
}

void TCppWebBrowser::LoadDocument(const QString& html, const QString& baseUrl) {
  FUrl = baseUrl;
  FHtml = html;
  // Pending only while there is no view; ControlMade then calls this method again with the stored
  // values.
  FPendingHtml = FImpl->View.isNull();
  if (FImpl->View) FImpl->View->page()->setHtml(html, QUrl(baseUrl));
}

// Without a view the callback runs at once, inside this call; with one it runs later, when the
// engine answers. The result is passed as text, so 5 arrives as "5" and a value with no text form
// as an empty string.
void TCppWebBrowser::RunScript(const QString& script, std::function<void(const QString&)> done) {
  if (FImpl->View.isNull()) {
    if (done) done(QString());
    return;
  }
  FImpl->View->page()->runJavaScript(script, [done](const QVariant& result) {
    if (done) done(result.toString());
  });
}

// ----- TAcroPDF -----

struct TAcroPDF::TImpl {
  QPointer<QPdfView> View;
  // Not the view's child: a document freed with its view reports its closing to the half-destroyed view.
  std::unique_ptr<QPdfDocument> Document;
  QBuffer* Bytes = nullptr;  // owned by the document
  QNetworkAccessManager* Network = nullptr;
  // This body runs before the members are destroyed, so the view lets go of the document while
  // both still exist.
  ~TImpl() {
    if (!View.isNull()) View->setDocument(nullptr);
  }
};

TAcroPDF::TAcroPDF(TComponent* owner) : TOleControlEx(owner), FImpl(std::make_unique<TImpl>()) {}

TAcroPDF::~TAcroPDF() = default;

QWidget* TAcroPDF::CreateViewer() {
  auto* view = new QPdfView;
  FImpl->Document = std::make_unique<QPdfDocument>();
  view->setDocument(FImpl->Document.get());
  view->setPageMode(QPdfView::PageMode::MultiPage);
  view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  // Reports the outcome of loads from bytes, whose load call returns no error; the states in
  // between are ignored.
  QObject::connect(FImpl->Document.get(), &QPdfDocument::statusChanged, view, [this](QPdfDocument::Status status) {
    if (!OnLoaded) return;
    if (status == QPdfDocument::Status::Ready) OnLoaded(true);
    else if (status == QPdfDocument::Status::Error) OnLoaded(false);
  });
  FImpl->View = view;
  return view;
}

void TAcroPDF::ControlMade() {
  if (!FSource.isEmpty()) LoadNow();
}

int TAcroPDF::PageCount() const { return FImpl->Document != nullptr ? FImpl->Document->pageCount() : 0; }

// Before the viewer exists the source is only stored, and ControlMade loads it.
void TAcroPDF::SetSrc(const QString& source) {
  FSource = source;
  if (FImpl->View) LoadNow();
}

// Tries the source as a stream of the resolver, then as an http or https address, then as a local
// file. The old document is closed first, so its pages do not stay on show when the new source
// fails.
void TAcroPDF::LoadNow() {
  QPdfDocument* document = FImpl->Document.get();
  document->close();
  auto loadBytes = [this, document](const QByteArray& bytes) {
    // The document reads from the buffer after load returns, so the buffer must outlive this call.
    // The buffer it replaces is freed later, from the event loop.
    auto* buffer = new QBuffer(document);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    if (FImpl->Bytes) FImpl->Bytes->deleteLater();
    FImpl->Bytes = buffer;
    document->load(buffer);
  };
  if (std::unique_ptr<TStream> stream = ResolveViewerStream(FSource)) {
    // Takes only what lies after the stream's current position: size 1000 at position 200 makes
    // room for 800 bytes. If Read gives fewer, the next line cuts the array to the real count, so
    // no zero bytes trail the document.
    QByteArray bytes(static_cast<qsizetype>(stream->GetSize() - stream->GetPosition()), '\0');
    bytes.resize(static_cast<qsizetype>(stream->Read(bytes.data(), bytes.size())));
    loadBytes(bytes);
    return;
  }
  const QUrl url(FSource);
  if (url.scheme() == u"http" || url.scheme() == u"https") {
    // Made on the first download and owned by the view, which takes it and its unfinished replies
    // along when it is destroyed.
    if (FImpl->Network == nullptr) FImpl->Network = new QNetworkAccessManager(FImpl->View);
    QNetworkReply* reply = FImpl->Network->get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::finished, FImpl->View, [this, reply, loadBytes] {
      reply->deleteLater();
      if (reply->error() == QNetworkReply::NoError) loadBytes(reply->readAll());
      else if (OnLoaded) OnLoaded(false);
    });
    return;
  }
  if (document->load(FSource) != QPdfDocument::Error::None && OnLoaded) OnLoaded(false);
}

// ----- TViewerPlaceholder -----

TViewerPlaceholder::TViewerPlaceholder(TComponent* owner, const QString& text, const QString& fileName)
    : TOleControlEx(owner), FText(text), FFileName(fileName) {}

// The widget keeps its own strings and does not look back at the control when it paints.
QWidget* TViewerPlaceholder::CreateViewer() { return new TPlaceholderWidget(FText, FFileName); }
