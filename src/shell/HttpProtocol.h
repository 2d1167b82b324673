// The in-process content scheme (delivery mode 0): the viewers' requests for "voziv://libro.invalid/..."
// addresses are answered by protocol objects of this unit, from the book database or the data folder,
// without opening a port.
//
// Each file answered completely is kept as a private copy (ContentCopyFolder); a later request for the same
// address, letter case ignored, is answered from the copy without the database. At most 76 copies are
// kept; a newer one pushes out the oldest. Asynchronous requests are served on one worker thread, which
// copies an element file out under the content lock and gives the lock back before it reports data.
#pragma once

#include "common/ConnectionIBX.h"
#include "platform/urlmon/UrlMon.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

constexpr int kProtocolCacheSize = 76;
constexpr uint64_t kProtocolDataStep = 65536;

class THttpProtocol;

class THttpRequestThread {
 public:
  THttpRequestThread();
  // Stops and waits.
  ~THttpRequestThread();
  void Enqueue(std::shared_ptr<THttpProtocol> protocol);
  void Stop();

 private:
  void Execute();
  std::mutex FLock;
  std::condition_variable FEvent;
  std::deque<std::shared_ptr<THttpProtocol>> FWaiting;
  bool FTerminated = false;
  std::thread FThread;
};

class TProtocolFactory : public IInternetProtocolFactory, public std::enable_shared_from_this<TProtocolFactory> {
 public:
  TProtocolFactory();
  ~TProtocolFactory() override;

  std::shared_ptr<IInternetProtocol> CreateInstance() override;
  // Copies the settings, takes the data and program folders from the settings and makes the connection.
  void Configure(const TConnectionSettings& database);
  // Ends the worker, deletes every copy, frees the connection.
  void Shutdown();
  THttpRequestThread* GetWorker();

  int FindCachedUrl(const QString& url);
  std::unique_ptr<TStream> OpenCachedCopy(int index);
  void AddCacheEntry(const QString& url, const QString& file);
  int CachedCount();

  TConnection* Connection() { return FConnection.get(); }
  const QString& DataFolder() const { return FDataFolder; }
  const QString& ProgramFolder() const { return FProgramFolder; }

 private:
  TConnectionSettings FDatabase;
  std::unique_ptr<TConnection> FConnection;
  QString FDataFolder;
  QString FProgramFolder;
  std::mutex FLock;  // guards the two lists
  QStringList FCacheUrls;
  QStringList FCacheFiles;
  std::mutex FWorkerLock;
  std::unique_ptr<THttpRequestThread> FWorker;
};

class THttpProtocol : public IInternetProtocol, public std::enable_shared_from_this<THttpProtocol> {
 public:
  explicit THttpProtocol(std::shared_ptr<TProtocolFactory> factory);
  ~THttpProtocol() override;

  HRESULT Start(const QString& url, std::shared_ptr<IInternetProtocolSink> sink, uint32_t flags) override;
  HRESULT Continue(const PROTOCOLDATA& data) override;
  HRESULT Abort(HRESULT reason, uint32_t options) override;
  HRESULT Terminate(uint32_t options) override;
  HRESULT Read(void* buffer, uint32_t size, uint32_t* read) override;
  HRESULT LockRequest(uint32_t options) override;
  HRESULT UnlockRequest() override;
  QString MimeType() const override { return FMimeType; }

  // Produces the data and reports it to the sink; on the worker when asynchronous.
  HRESULT ServeRequest(bool async);

 private:
  HRESULT ParseUrl();
  std::unique_ptr<TStream> OpenSource();
  void CloseStreams();
  std::shared_ptr<IInternetProtocolSink> Sink();

  std::shared_ptr<TProtocolFactory> FFactory;
  std::mutex FSinkLock;
  std::shared_ptr<IInternetProtocolSink> FSink;
  uint32_t FFlags = 0;
  QString FUrl;
  int FCode = 0;
  int FKind = 0;
  QString FFilePath;
  bool FVideoPlayer = false;
  QString FExtension;
  QString FMimeType;
  std::mutex FStreamLock;  // guards the source, the copy writer and the copy's name
  std::unique_ptr<TStream> FSource;
  std::unique_ptr<TStream> FCopyWriter;
  QString FTempFile;
  uint64_t FReadPosition = 0;
  std::atomic<uint64_t> FAnnounced{0};
  uint64_t FTotal = 0;
  bool FLocked = false;
  bool FTerminated = false;
  std::atomic<bool> FAborted{false};
};

// Registers the factory of the content scheme with the session; false when that fails (nothing is shown).
bool RegisterContentProtocol(const TConnectionSettings& database);
void UnregisterContentProtocol();
// The registered factory, or null.
std::shared_ptr<TProtocolFactory> ContentProtocolFactory();
