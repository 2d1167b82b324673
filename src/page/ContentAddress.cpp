#include "page/ContentAddress.h"

#include "page/CtrlCommon.h"
#include "page/ElementFiles.h"
#include "page/PageSettings.h"
#include "platform/indy/IdHTTPServer.h"

#include <QFileInfo>

#include <algorithm>

TContentDelivery& ContentDelivery() {
  static TContentDelivery delivery;
  return delivery;
}

void RememberContentUrl(const QString& url) {
  QStringList* list = ContentDelivery().Remembered.get();
  if (list == nullptr) return;
  if (list->contains(url, Qt::CaseInsensitive)) return;
  list->append(url);
}

QString BuildElementUrl(const QString& path, int code, int kind, bool local) {
  const TContentDelivery& delivery = ContentDelivery();
  if (kind < 0) kind = PageSettings().DecodeFiles;
  const qsizetype cut = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
  QString name = path.mid(cut + 1);
  if (local) {
    if (name.isEmpty()) return QString();
    if (delivery.Mode == TDeliveryMode::FileServer) return QFileInfo::exists(name) ? name : QString();
    // Only a regular file inside the data folder counts, whatever links the folder holds.
    return ResolveDataFile(name, code);
  }
  if (name.isEmpty()) return QString();
  QString url = delivery.BaseUrl;
  if (code != 0) {
    url += QString::number(code);
    url += u'/';
    url += QString::number(kind);
  } else {
    url += QStringLiteral("file/0");
  }
  url += u'/';
  name.replace(u'\\', u'/');
  name.replace(u':', u'|');
  url += name;
  // A longer address would have been cut short: refuse it rather than hand out the address of another file.
  if (url.size() > kMaxElementUrlLength) return QString();
  url = PathEncode(url);
  RememberContentUrl(url);
  return url;
}
