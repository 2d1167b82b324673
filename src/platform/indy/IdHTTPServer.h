// The HTTP server component and the address helpers of the networking library, over cpp-httplib.
//
// `TIdHTTPServer` answers GET and HEAD requests on one address and port, each connection on a thread of the
// server's own pool, through the `OnCommandGet` handler; every other method gets 405 and no content. A
// response's content is either a block of bytes or a stream that the server reads from its position to its
// end while sending and frees afterwards. The handler runs on a connection thread: it must not touch the
// user interface.
//
// `PathEncode` and `URLDecode` write and read percent-encoded paths over UTF-8; `GetMIMETypeFromFile` names
// a file's type by its extension.
#pragma once

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

// Activation failed because no socket could be bound to the address and port.
class EIdCouldNotBindSocket : public Exception {
  using Exception::Exception;
};

struct TIdHTTPRequestInfo {
  QString Command;   // "GET" or "HEAD"
  QString Document;  // the request's path, percent-decoded over UTF-8
  QString Host;      // the Host header as sent; empty without one
  QString RawCookies;  // the Cookie header as sent
  // The value of the named cookie of the Cookie header; empty when it is not there.
  QString CookieValue(const QString& name) const;
};

struct TIdHTTPResponseInfo {
  int ResponseNo = 200;
  QString ContentType;
  QString CacheControl;   // not sent when empty
  QDateTime LastModified;  // not sent when invalid
  QDateTime Expires;       // not sent when invalid
  // Sent when set, from its position to its end; the server frees it once the answer is sent or abandoned.
  std::unique_ptr<TStream> ContentStream;
  QByteArray ContentText;  // sent when there is no stream
};

class TIdHTTPServer {
 public:
  using TCommandGetEvent = std::function<void(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response)>;

  TIdHTTPServer();
  // Stops the server: waits for the connection threads to end.
  ~TIdHTTPServer();
  TIdHTTPServer(const TIdHTTPServer&) = delete;
  TIdHTTPServer& operator=(const TIdHTTPServer&) = delete;

  // Set before activation.
  TCommandGetEvent OnCommandGet;
  void SetBoundIP(const QString& address) { FBoundIP = address; }
  QString BoundIP() const { return FBoundIP; }
  // Port 0 takes a free port at activation; DefaultPort then tells which.
  void SetDefaultPort(int port) { FDefaultPort = port; }
  int DefaultPort() const { return FDefaultPort; }
  // Time limits of a connection's reads and writes, in milliseconds.
  void SetTimeouts(int readMs, int writeMs) {
    FReadTimeoutMs = readMs;
    FWriteTimeoutMs = writeMs;
  }

  // Activation binds the address and port and starts answering; EIdCouldNotBindSocket when the socket
  // cannot be bound (the server stays inactive). Deactivation stops answering and waits for the threads.
  void SetActive(bool active);
  bool Active() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  QString FBoundIP = QStringLiteral("127.0.0.1");
  int FDefaultPort = 80;
  int FReadTimeoutMs = 5000;
  int FWriteTimeoutMs = 5000;
};

// Percent-encodes a path over UTF-8: every byte of a character of code 32 or less or 128 or more, and each of
// the characters * < > # % " { } | \ ^ [ ] ` + as "%" and two upper-case hexadecimal digits; all others stay.
QString PathEncode(const QString& path);
// Reads "%" and two hexadecimal digits as one byte and the result as UTF-8; any other character, a "%" not
// followed by two hexadecimal digits and "+" stay as they are.
QString URLDecode(const QString& text);
// The MIME type of a file by its name's extension; "application/octet-stream" when it is not known.
QString GetMIMETypeFromFile(const QString& fileName);
