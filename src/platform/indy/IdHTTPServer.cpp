/*
 * Runs an HTTP server on a background thread and converts between the library's requests and
 * responses and the plain structs given to OnCommandGet. SetActive does the main work: it
 * configures the server, registers one route for all paths, binds the socket, starts the listener
 * and stores FImpl last, so a non-null FImpl means active. Settings are read during activation, so
 * changes made later wait for the next one. The address helpers at the end share no state with the
 * server.
 */
#include "platform/indy/IdHTTPServer.h"

#include <QMimeDatabase>
#include <QMimeType>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Upper limit of one read from a content stream, and so of the buffer allocated for it.
constexpr size_t kSendBlock = 64 * 1024;
constexpr size_t kPoolThreads = 48;

std::string ToStd(const QString& text) { return text.toStdString(); }
QString FromStd(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The time is converted to UTC first because "GMT" is literal text in the format.
std::string HttpDate(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toStdString();
}

}  // namespace

QString TIdHTTPRequestInfo::CookieValue(const QString& name) const {
  for (const QString& part : RawCookies.split(u';')) {
    const QString item = part.trimmed();
    const qsizetype equal = item.indexOf(u'=');
    // The first match wins and names are compared with case. The value is cut at the first "=", so
    // in "a=1; b=x=y" the cookie b is "x=y"; an item without a name is passed over.
    if (equal > 0 && item.left(equal) == name) return item.mid(equal + 1);
  }
  return QString();
}

struct TIdHTTPServer::TImpl {
  httplib::Server Server;
  std::thread Listener;
};

TIdHTTPServer::TIdHTTPServer() = default;

TIdHTTPServer::~TIdHTTPServer() { SetActive(false); }

bool TIdHTTPServer::Active() const { return FImpl != nullptr; }

void TIdHTTPServer::SetActive(bool active) {
  if (active == Active()) return;
  if (!active) {
    // The order matters: stop makes the listener's loop return, join waits for it, and only then
    // may the server object that the thread uses be destroyed.
    FImpl->Server.stop();
    if (FImpl->Listener.joinable()) FImpl->Listener.join();
    FImpl.reset();
    return;
  }
  auto impl = std::make_unique<TImpl>();
  httplib::Server& server = impl->Server;
  server.set_read_timeout(std::chrono::milliseconds(FReadTimeoutMs));
  server.set_write_timeout(std::chrono::milliseconds(FWriteTimeoutMs));
  // Limits the body of a request, not that of an answer.
  server.set_payload_max_length(64 * 1024);
  // Each kept-alive connection holds a thread of the pool while it waits for its next request: a pool the
  // size of the views' usual connection count (a page and its files) keeps them from queueing, and a
  // connection serves many requests before it is closed.
  server.new_task_queue = [] { return new httplib::ThreadPool(kPoolThreads); };
  server.set_keep_alive_max_count(1000);
  server.set_keep_alive_timeout(5);
  // Headers and content leave in separate writes: without this the content waits for the headers' delayed
  // acknowledgement (some 40 ms a request).
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler([](const httplib::Request& request, httplib::Response& response) {
    // Unhandled passes the request on to the routes; Handled ends it here, so other methods never
    // reach the handler. The library serves HEAD through the Get routes as well.
    if (request.method == "GET" || request.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;
    response.status = 405;
    response.set_header("Allow", "GET, HEAD");
    return httplib::Server::HandlerResponse::Handled;
  });
  // The route keeps its own copy, so assigning OnCommandGet while the server is active has no
  // effect on it. Connection threads may call this copy at the same time.
  const TCommandGetEvent handler = OnCommandGet;
  server.Get(".*", [handler](const httplib::Request& request, httplib::Response& response) {
    TIdHTTPRequestInfo info;
    info.Command = FromStd(request.method);
    info.Document = FromStd(request.path);  // decoded by the library, "+" kept
    info.Host = FromStd(request.get_header_value("Host"));
    info.RawCookies = FromStd(request.get_header_value("Cookie"));
    TIdHTTPResponseInfo answer;
    if (handler) {
      try {
        handler(info, answer);
      } catch (...) {
        // Starts from an empty answer so that headers, text or a stream set before the exception
        // are not sent with the 500.
        answer = TIdHTTPResponseInfo();
        answer.ResponseNo = 500;
      }
    } else {
      answer.ResponseNo = 404;
    }
    response.status = answer.ResponseNo;
    if (!answer.CacheControl.isEmpty()) response.set_header("Cache-Control", ToStd(answer.CacheControl));
    if (answer.LastModified.isValid()) response.set_header("Last-Modified", HttpDate(answer.LastModified));
    if (answer.Expires.isValid()) response.set_header("Expires", HttpDate(answer.Expires));
    const std::string type = answer.ContentType.isEmpty() ? std::string("text/html") : ToStd(answer.ContentType);
    if (answer.ContentStream) {
      // The library stores the callbacks in std::function, which needs copyable captures, so the
      // unique pointer becomes a shared one. The stream is freed when the last callback holding it
      // is gone.
      std::shared_ptr<TStream> stream(std::move(answer.ContentStream));
      // Sending begins at the position the handler left: a stream of 100 bytes standing at 30
      // gives a length of 70, and offset 0 means position 30. A position past the end gives length
      // 0.
      const int64_t start = stream->GetPosition();
      const int64_t length = std::max<int64_t>(0, stream->GetSize() - start);
      response.set_content_provider(
          static_cast<size_t>(length), type,
          [stream, start](size_t offset, size_t count, httplib::DataSink& sink) {
            // The library calls this again with a higher offset until the length is reached. If
            // reads fill their blocks, 150000 bytes go out as 65536, 65536 and 18928.
            std::vector<char> block(std::min(count, kSendBlock));
            stream->SetPosition(start + static_cast<int64_t>(offset));
            const int64_t got = stream->Read(block.data(), static_cast<int64_t>(block.size()));
            if (got <= 0) return false;  // the stream ended short of its size: drop the connection
            return sink.write(block.data(), static_cast<size_t>(got));
          },
          [stream](bool) mutable { stream.reset(); });
    } else if (!answer.ContentText.isEmpty()) {
      response.set_content(answer.ContentText.constData(), static_cast<size_t>(answer.ContentText.size()), type);
    }
  });
  if (FDefaultPort == 0) {
    const int port = server.bind_to_any_port(ToStd(FBoundIP));
    if (port <= 0) throw EIdCouldNotBindSocket(QStringLiteral("Could not bind socket to any port."));
    // The chosen port replaces the 0, so a later activation asks for this same port.
    FDefaultPort = port;
  } else if (!server.bind_to_port(ToStd(FBoundIP), FDefaultPort)) {
    // FImpl is still empty and no thread has been started, so the exception just discards the
    // local server.
    throw EIdCouldNotBindSocket(QStringLiteral("Could not bind socket. Address and port are already in use."));
  }
  impl->Listener = std::thread([server = &impl->Server] { server->listen_after_bind(); });
  // A stop before the listener runs would be lost and leave it running: wait until it does.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server.is_running() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  FImpl = std::move(impl);
}

// ----- addresses -----

QString PathEncode(const QString& path) {
  static const QByteArray kUnsafe = QByteArrayLiteral("*<>#%\"{}|\\^[]`+");
  static const char kHex[] = "0123456789ABCDEF";
  const QByteArray bytes = path.toUtf8();
  QString out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // The test works on UTF-8 bytes: a space becomes "%20" and "é" becomes "%C3%A9". "/", "?" and
    // "&" are kept, so separators survive; "%" is encoded, so a literal one is not taken for an
    // escape.
    if (b <= 32 || b >= 128 || kUnsafe.contains(c)) {
      out += u'%';
      out += QChar(kHex[b >> 4]);
      out += QChar(kHex[b & 15]);
    } else {
      out += QChar(b);
    }
  }
  return out;
}

QString URLDecode(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  // Bytes are collected first and read as UTF-8 at the end, because one character may span several
  // escapes: "%C3%A9" gives the bytes 195 and 169, which together are "é".
  QByteArray out;
  out.reserve(bytes.size());
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    // The bounds test comes before the digits are read, so a "%" or "%4" at the end of the text is
    // copied unchanged.
    if (bytes[i] == '%' && i + 2 < bytes.size() && hex(bytes[i + 1]) >= 0 && hex(bytes[i + 2]) >= 0) {
      out += static_cast<char>(hex(bytes[i + 1]) * 16 + hex(bytes[i + 2]));
      i += 2;
    } else {
      out += bytes[i];
    }
  }
  return QString::fromUtf8(out);
}

QString GetMIMETypeFromFile(const QString& fileName) {
  static const QMimeDatabase database;
  // Matching by extension does not open the file, so it need not exist.
  const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return QStringLiteral("application/octet-stream");
  return type.name();
}
