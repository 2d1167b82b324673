/*
 * Chooses a viewer control by a path's extension and loads the path into it. LoadFileInViewer
 * finds the control's kind by casting, so it follows the choice made in CreateFileViewer without
 * being told of it. For the browser it first turns a local path into a file address, then
 * navigates to it or wraps it in a frame page.
 */
#include "platform/activex/FileViewers.h"

#include "platform/indy/IdHTTPServer.h"

#include <QFileInfo>
#include <QUrl>

namespace {

QString ExtensionOf(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  // The dot must follow the last separator or question mark: "a.b/file" and "a.pdf?x=1" both have
  // no extension here.
  const qsizetype cut = std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u'?')});
  return dot > cut ? path.mid(dot) : QString();
}

bool IsOfficeExtension(const QString& extension) {
  static const QStringList kOffice = {QStringLiteral(".xls"), QStringLiteral(".xlsx"), QStringLiteral(".ppt"),
                                      QStringLiteral(".pptx"), QStringLiteral(".pps"), QStringLiteral(".ppsx")};
  return kOffice.contains(extension);  // exact: ".XLS" is navigated to directly
}

// An address of its own scheme, or of the web, travels as it is; anything else is a local path.
bool IsAddress(const QString& path) {
  const QString scheme = QUrl(path).scheme();
  // The content scheme counts only when one is set; otherwise a plain relative path, whose scheme
  // is empty too, would match it.
  return scheme == u"http" || scheme == u"https" || (!ViewerContentScheme().isEmpty() && scheme == ViewerContentScheme());
}

}  // namespace

std::unique_ptr<TOleControlEx> CreateFileViewer(TComponent* owner, const QString& path) {
  const QString extension = ExtensionOf(path).toLower();
  if (extension == u".pdf") return std::make_unique<TAcroPDF>(owner);
  if (extension == u".co" || extension == u".wrl" || extension == u".wrz") {
    return std::make_unique<TViewerPlaceholder>(owner, QString::fromUtf16(kNo3DViewerText), QFileInfo(path).fileName());
  }
  return std::make_unique<TCppWebBrowser>(owner);
}

QString OfficeFramePage(const QString& address) {
  // Escaping keeps a quote or ampersand in the address from ending or changing the src attribute.
  return QStringLiteral("<html><body><iframe src=\"") + address.toHtmlEscaped() +
         QStringLiteral("\" width=\"100%\" height=\"100%\"></iframe></body></html>");
}

void LoadFileInViewer(TOleControlEx* control, const QString& path) {
  if (control == nullptr || path.isEmpty()) return;
  if (auto* pdf = dynamic_cast<TAcroPDF*>(control)) {
    pdf->SetSrc(path);
    return;
  }
  auto* browser = dynamic_cast<TCppWebBrowser*>(control);
  if (browser == nullptr) return;
  // Decoding comes first because fromLocalFile takes a plain path and encodes percent signs
  // itself: "%20" would end up as "%2520".
  const QString address = IsAddress(path) ? path : QUrl::fromLocalFile(URLDecode(path)).toString();
  if (IsOfficeExtension(ExtensionOf(path))) {
    browser->LoadDocument(OfficeFramePage(address), address);
    return;
  }
  browser->Navigate(address);
}

void SetViewerParent(TWinControl* control, TWinControl* parent) {
  if (control != nullptr) control->SetParent(parent);
}
