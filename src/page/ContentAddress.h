// Addresses of book files for the embedded viewers (web pages, documents, Flash movies).
//
// An embedded viewer fetches every book file it shows by address, so each element file is handed out as
// "<base><code>/<kind>/<name>", path-encoded over UTF-8: the base names who answers (the delivery mode),
// the code is the element's ("file" for a plain file of the data folder, code 0), the kind tells how the
// stored bytes are decoded (0 as stored, 2 the program's scrambling) and the name is the file's own.
//
// The shell starts delivery (StartWebDelivery) and records here who answers; until then the in-process
// scheme answers. User-interface thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The delivery modes of the "HttpSrvrType" setting.
enum class TDeliveryMode { Scheme = 0, LocalServer = 1, FileServer = 2 };

// The in-process scheme's fixed prefix: a scheme of the program's own on a host that resolves nowhere.
inline constexpr char16_t kContentSchemeName[] = u"voziv";
inline constexpr char16_t kContentSchemePrefix[] = u"voziv://libro.invalid/";
// No address is built longer than this, before encoding.
constexpr int kMaxElementUrlLength = 299;

struct TContentDelivery {
  TDeliveryMode Mode = TDeliveryMode::Scheme;
  QString BaseUrl = QString::fromUtf16(kContentSchemePrefix);  // with its trailing "/"
  // The addresses handed out (each once, letter case ignored) while the local server delivers; null in
  // the other modes.
  std::unique_ptr<QStringList> Remembered;
  // Set by the web view layer: puts a cookie for an origin into the viewers' profile before any load, and
  // drops the profile's cached copies of the given addresses.
  std::function<void(const QString& origin, const QByteArray& name, const QByteArray& value)> SetCookie;
  std::function<void(const QStringList& urls)> ForgetCachedUrls;
};
TContentDelivery& ContentDelivery();

// The address of an element's file, or with local set the data folder's file for it (its numbered
// subfolder for a code other than 0; the bare name in the file-server mode) when it exists, else empty.
// A negative kind takes the "DecodeFiles" setting; code 0 always has kind 0. Empty for an empty name and
// for an address that would be longer than kMaxElementUrlLength. An address is remembered (RememberContentUrl).
QString BuildElementUrl(const QString& path, int code, int kind, bool local);
// Adds the address to the remembered list when that exists and does not hold it yet.
void RememberContentUrl(const QString& url);
