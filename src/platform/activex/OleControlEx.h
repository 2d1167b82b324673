// Embedded viewers: the controls that show web pages, PDF documents and Flash movies inside a page or a
// viewer window, on the web engine and PDF libraries of the toolkit.
//
// `TOleControlEx` makes a hosted viewer behave as a part of its page: a key pressed in it goes to the
// parent window first (WM_KEYDOWN, WM_KEYUP, WM_CHAR by SendMessage), and only an unanswered key reaches
// the viewer; while the control is disabled its mouse input lands on the parent at the same screen point.
//
// Every web view uses the viewers' own profile: off the record (cache in memory, no cookies kept), no
// downloads, no pop-up windows, and pages of the program's content scheme kept from remote addresses. The
// content scheme is answered by the factory registered for it with the URL session (platform/urlmon), and
// must be declared before the application object exists (InitViewerEngine).
//
// User-interface thread only.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/vcl/StdCtrls.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Declares the content scheme to the web engine and sets what the engine needs of the application; call
// once, before the application object is made.
void InitViewerEngine(const QString& scheme);
// The scheme declared (empty before InitViewerEngine).
QString ViewerContentScheme();
// Whether web views can be made. The web engine refuses to start its sandbox for the superuser and then ends
// the whole process; so a viewer run by root, without the sandbox turned off on purpose
// (QTWEBENGINE_DISABLE_SANDBOX set, or --no-sandbox among QTWEBENGINE_CHROMIUM_FLAGS), shows notices in
// place of web views and Flash movies. InitViewerEngine says so once on the error output.
bool ViewerEngineUsable();
// The rule itself, for the values given.
bool ViewerEngineUsableFor(bool superuser, bool sandboxDisabled, const QByteArray& chromiumFlags);
// What a web view's place shows when web views can not be made.
inline constexpr char16_t kNoWebViewerText[] = u"Este sistema no puede mostrar páginas web";

// The viewers' profile: puts a cookie (HttpOnly, SameSite=Strict) for an origin into it; drops its cache.
void SetViewerCookie(const QString& origin, const QByteArray& name, const QByteArray& value);
void ClearViewerCache();
// How many times the cache was dropped: each drop also loses the profile's cookies, which their owners set
// again.
int ViewerCacheClears();
// Gives the stream of a content address of the program's own (for the PDF view, which reads the bytes
// itself); null for an address that is not the program's or names nothing.
void SetViewerStreamResolver(std::function<std::unique_ptr<TStream>(const QString& url)> resolver);
std::unique_ptr<TStream> ResolveViewerStream(const QString& url);

class QObject;
class QWebEnginePage;
// A page of the viewers' profile, with its restrictions (no pop-ups), for a web view of the viewers' own.
QWebEnginePage* NewViewerPage(QObject* parent);

class TOleControlEx : public TWidgetControl {
 public:
  explicit TOleControlEx(TComponent* owner);
  // Does nothing: the toolkit clips a child window itself.
  virtual void SetClipRect(const TRect& bounds, const TRect& clip) {}

 protected:
  // Keys go to the parent's window first; a non-zero answer there keeps them from the viewer.
  void WndProc(TMessage& message) override;
  // The toolkit control of the subclass; the base wraps it so that keys go to the parent first.
  virtual QWidget* CreateViewer() = 0;
  QWidget* CreateControl() final;
  QWidget* Viewer() const;
};

// The web browser control.
class TCppWebBrowser : public TOleControlEx {
 public:
  explicit TCppWebBrowser(TComponent* owner);
  ~TCppWebBrowser() override;
  void Navigate(const QString& url);
  // Loads the document text as the current page, with relative addresses against baseUrl.
  void LoadDocument(const QString& html, const QString& baseUrl);
  QString LocationURL() const { return FUrl; }
  // Runs a script in the page and hands its result, as text, to done (tests and the Flash bridge).
  void RunScript(const QString& script, std::function<void(const QString& result)> done);
  // Called when a load ends, with its success.
  std::function<void(bool ok)> OnDocumentComplete;

 protected:
  QWidget* CreateViewer() override;
  void ControlMade() override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  QString FUrl;
  QString FHtml;
  bool FPendingHtml = false;
};

// The PDF reader control: shows the document named by its source (a content address, a local path, or
// another web address).
class TAcroPDF : public TOleControlEx {
 public:
  explicit TAcroPDF(TComponent* owner);
  ~TAcroPDF() override;
  void SetSrc(const QString& source);
  QString Src() const { return FSource; }
  int PageCount() const;
  // Called when a document is ready (true) or failed to load (false).
  std::function<void(bool ok)> OnLoaded;

 protected:
  QWidget* CreateViewer() override;
  void ControlMade() override;

 private:
  void LoadNow();
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  QString FSource;
};

// Stands where no viewer exists for the content (3D scenes, a movie the player cannot play): a dark panel
// with the text and the file name.
class TViewerPlaceholder : public TOleControlEx {
 public:
  TViewerPlaceholder(TComponent* owner, const QString& text, const QString& fileName);
  const QString& Text() const { return FText; }
  const QString& FileName() const { return FFileName; }

 protected:
  QWidget* CreateViewer() override;

 private:
  QString FText;
  QString FFileName;
};
