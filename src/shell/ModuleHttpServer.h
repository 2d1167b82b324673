// The local content server: in delivery mode 1 the embedded viewers fetch every book file from an HTTP
// server of the viewer's own on the loopback address.
//
// Request paths are the element addresses of page/ContentAddress.h: "/<code>/<kind>/<name>" answers the
// element's file from the book database, "/file/<kind>/<path>" a plain file of the book's data folder and
// "/file/0/__VideoPlayer__.swf" the program folder's video player movie.
//
// Only the viewer's own web views may read: the server listens on 127.0.0.1 alone, and every request must
// carry the run's secret cookie (kContentCookieName, 32 random bytes in hexadecimal, put into the viewers'
// profile before any load) and the Host "127.0.0.1:<port>"; anything else gets 403 and no content. Plain
// files resolve (links included) to regular files inside the data folder. An element file is copied out
// of the database under the content lock, which is given back before sending, so a slow client never
// holds up the database.
//
// Start and Stop run on the user-interface thread; requests are answered on the server's threads.
#pragma once

#include "common/ConnectionIBX.h"

#include <QByteArray>
#include <QString>

#include <memory>

class TIdHTTPServer;
struct TIdHTTPRequestInfo;
struct TIdHTTPResponseInfo;

inline constexpr char kContentCookieName[] = "voziv_content";
// Base port range tried: the base and the next 21.
constexpr int kHttpPortTries = 22;

class TModuleHttpServer {
 public:
  TModuleHttpServer();
  ~TModuleHttpServer();
  TModuleHttpServer(const TModuleHttpServer&) = delete;
  TModuleHttpServer& operator=(const TModuleHttpServer&) = delete;

  // Stops what runs, notes which content types this machine shows, and starts the server on the first
  // free port from port on (BindPort). The data folder and program folder are taken from the settings now.
  bool Start(int port, const TConnectionSettings& database);
  void Stop();
  bool Active() const;
  // "http://127.0.0.1:<port>/" with the port bound, or the last one tried.
  QString GetBaseUrl() const;
  int Port() const { return FPort; }
  // The run's secret, the value of the content cookie (new at every Start).
  QByteArray Secret() const { return FSecret; }
  // Tries base, base + 1, ... base + 21; when none binds, shows "Can not start the HTTP server on port
  // base-(base+21)." in an error box. Any other failure shows its message. True when the server runs.
  bool BindPort(int basePort);

  // The request handler (on a server thread).
  void ServerCommandGet(const TIdHTTPRequestInfo& request, TIdHTTPResponseInfo& response);

 private:
  std::unique_ptr<TIdHTTPServer> FServer;
  std::unique_ptr<TConnection> FConnection;
  TConnectionSettings FDatabase;
  QByteArray FSecret;
  QString FDataFolder;     // canonical, empty when it does not exist
  QString FProgramFolder;  // with a trailing separator
  int FPort = 0;
};

// The process-wide server module, made on first use; FreeHttpServerModule frees it (stopping the server).
TModuleHttpServer* GetHttpServerModule();
TModuleHttpServer* HttpServerModule();  // null when none is made
void FreeHttpServerModule();
