/*
 * Answers one address per protocol object: Start parses it, ServeRequest finds the bytes and
 * announces them to the sink, and Read hands them over while writing them to a copy. When the
 * streams close, a copy that was read to its end enters the factory's cache and any other is
 * deleted. Requests that must be asynchronous go from Start through the sink's Switch to Continue,
 * which queues them on the factory's worker. The factory shares the connection, folders, cache and
 * worker among its protocols. CloseStreams enters the factory's cache lock while holding the
 * stream lock, so the two must not be taken in the opposite order.
 */
#include "shell/HttpProtocol.h"

#include "common/DBaseStream.h"
#include "common/DecCrcStream.h"
#include "common/SqlUtils.h"
#include "common/Utils.h"
#include "page/ContentAddress.h"
#include "page/PageSettings.h"
#include "platform/indy/IdHTTPServer.h"
#include "shell/WebDelivery.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// Returned by reference so that registering and unregistering can replace the one shared pointer,
// which is made empty on first use.
std::shared_ptr<TProtocolFactory>& FactoryInstance() {
  static std::shared_ptr<TProtocolFactory> factory;
  return factory;
}

}  // namespace

// ----- THttpRequestThread -----

THttpRequestThread::THttpRequestThread() : FThread([this] { Execute(); }) {}

// The join waits for a request already being served; only those still queued are dropped by Stop.
THttpRequestThread::~THttpRequestThread() {
  Stop();
  if (FThread.joinable()) FThread.join();
}

void THttpRequestThread::Enqueue(std::shared_ptr<THttpProtocol> protocol) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    // After Stop nothing is queued, and the protocol passed in is simply released.
    if (FTerminated) return;
    FWaiting.push_back(std::move(protocol));
  }
  FEvent.notify_one();
}

void THttpRequestThread::Stop() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FTerminated = true;
    FWaiting.clear();
  }
  FEvent.notify_one();
}

// Serves one protocol at a time with FLock released, so Enqueue and Stop do not wait for a long
// request. The local pointer keeps the protocol alive until its turn is over, even if its client
// has let go of it.
void THttpRequestThread::Execute() {
  for (;;) {
    std::shared_ptr<THttpProtocol> protocol;
    {
      std::unique_lock<std::mutex> guard(FLock);
      // The condition is tested under the lock before sleeping, so a request queued before the
      // thread got here is not missed, and a spurious wake goes back to waiting.
      FEvent.wait(guard, [this] { return FTerminated || !FWaiting.empty(); });
      if (FTerminated) return;
      protocol = std::move(FWaiting.front());
      FWaiting.pop_front();
    }
    protocol->ServeRequest(true);
  }
}

// ----- TProtocolFactory -----

TProtocolFactory::TProtocolFactory() = default;

TProtocolFactory::~TProtocolFactory() { Shutdown(); }

// The factory must already be held by a shared pointer, or shared_from_this throws. Each protocol
// then keeps the factory alive.
std::shared_ptr<IInternetProtocol> TProtocolFactory::CreateInstance() {
  return std::make_shared<THttpProtocol>(shared_from_this());
}

void TProtocolFactory::Configure(const TConnectionSettings& database) {
  FDatabase = database;
  FConnection = std::make_unique<TConnection>();
  FConnection->Configure(FDatabase);
  // For a folder that does not exist, canonicalFilePath gives an empty string.
  FDataFolder = QFileInfo(ExpandExeRelativePath(PageSettings().DataFolder)).canonicalFilePath();
  FProgramFolder = ExeFolder();
  if (!FProgramFolder.endsWith(u'/')) FProgramFolder += u'/';
  std::lock_guard<std::mutex> guard(FLock);
  FCacheUrls.clear();
  FCacheFiles.clear();
}

// The order matters: the worker may be using the connection and adding copies, so it ends first,
// then the copies go, and the connection last. The worker is moved out under its lock but awaited
// outside it, since a request in progress could need that lock through GetWorker.
void TProtocolFactory::Shutdown() {
  std::unique_ptr<THttpRequestThread> worker;
  {
    std::lock_guard<std::mutex> guard(FWorkerLock);
    worker = std::move(FWorker);
  }
  worker.reset();  // stops it and waits
  {
    std::lock_guard<std::mutex> guard(FLock);
    for (const QString& file : FCacheFiles) QFile::remove(file);
    FCacheUrls.clear();
    FCacheFiles.clear();
  }
  FConnection.reset();
}

// Creates the thread on the first asynchronous request. The factory keeps ownership, and the
// pointer is good until Shutdown.
THttpRequestThread* TProtocolFactory::GetWorker() {
  std::lock_guard<std::mutex> guard(FWorkerLock);
  if (!FWorker) FWorker = std::make_unique<THttpRequestThread>();
  return FWorker.get();
}

int TProtocolFactory::FindCachedUrl(const QString& url) {
  std::lock_guard<std::mutex> guard(FLock);
  for (int i = 0; i < FCacheUrls.size(); ++i) {
    if (FCacheUrls[i].compare(url, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

std::unique_ptr<TStream> TProtocolFactory::OpenCachedCopy(int index) {
  QString file;
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (index < 0 || index >= FCacheFiles.size()) return nullptr;
    // Only the name is taken under the lock; opening the file, which can be slow, happens after it
    // is released.
    file = FCacheFiles[index];
  }
  try {
    return std::make_unique<TFileStream>(file, fmOpenRead | fmShareDenyWrite);
  } catch (const Exception&) {
    return nullptr;
  }
}

// The two lists run in parallel with the oldest entry first, so both must change together. With 76
// entries, the new one removes index 0 with its file and lands at index 75. From here on the
// factory is responsible for deleting the file.
void TProtocolFactory::AddCacheEntry(const QString& url, const QString& file) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FCacheUrls.size() >= kProtocolCacheSize) {
    QFile::remove(FCacheFiles.takeFirst());
    FCacheUrls.removeFirst();
  }
  FCacheUrls.append(url);
  FCacheFiles.append(file);
}

int TProtocolFactory::CachedCount() {
  std::lock_guard<std::mutex> guard(FLock);
  return static_cast<int>(FCacheUrls.size());
}

// ----- THttpProtocol -----

THttpProtocol::THttpProtocol(std::shared_ptr<TProtocolFactory> factory) : FFactory(std::move(factory)) {}

THttpProtocol::~THttpProtocol() { CloseStreams(); }

// Hands out a counted copy, so a sink in use survives a Terminate that clears FSink on another
// thread.
std::shared_ptr<IInternetProtocolSink> THttpProtocol::Sink() {
  std::lock_guard<std::mutex> guard(FSinkLock);
  return FSink;
}

// An address outside the content scheme is turned away before the object's streams and counters
// are touched. The decoded address kept in FUrl is also the cache key.
HRESULT THttpProtocol::Start(const QString& url, std::shared_ptr<IInternetProtocolSink> sink, uint32_t flags) {
  FUrl = URLDecode(url);
  if (!FUrl.startsWith(QString::fromUtf16(kContentSchemePrefix), Qt::CaseInsensitive)) {
    return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  }
  FFlags = flags;
  CloseStreams();
  FReadPosition = 0;
  FAnnounced = 0;
  FTotal = 0;
  FLocked = false;
  FTerminated = false;
  FAborted = false;
  {
    std::lock_guard<std::mutex> guard(FSinkLock);
    FSink = std::move(sink);
  }
  const HRESULT parsed = ParseUrl();
  // ParseUrl uses E_FAIL only for a known type marked unavailable, which goes to the default
  // handler; a malformed address keeps its own error.
  if (parsed == E_FAIL) return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
  if (FAILED(parsed)) return parsed;
  if (flags & PI_PARSE_URL) return S_OK;
  if (!(flags & PI_FORCE_ASYNC)) return ServeRequest(false);
  PROTOCOLDATA data;
  data.grfFlags = PI_FORCE_ASYNC;
  // No data is produced yet: serving starts when Continue is called with state 0.
  if (auto s = Sink()) s->Switch(data);
  return S_OK;
}

HRESULT THttpProtocol::ParseUrl() {
  const QString rest = FUrl.mid(QString::fromUtf16(kContentSchemePrefix).size());
  const TContentRequestPath path = SplitContentPath(rest);
  if (!path.Valid) return INET_E_INVALID_URL;
  FFilePath = path.File;
  FKind = path.Kind;
  const qsizetype dot = FFilePath.lastIndexOf(u'.');
  // The dot stays in the extension: "a/b.swf" gives ".swf", and a name without a dot is looked up
  // whole.
  FExtension = dot < 0 ? FFilePath : FFilePath.mid(dot);
  const TContentType* row = FindContentType(FExtension);
  if (row != nullptr && !row->Available) return E_FAIL;
  bool isNumber = false;
  FCode = path.Code.toInt(&isNumber);
  // Code 0 makes OpenSource look for a plain file instead of a database element.
  if (!isNumber) FCode = 0;
  FMimeType = row != nullptr ? QString::fromUtf16(row->MimeType) : GetMIMETypeFromFile(FFilePath);
  FVideoPlayer = FFilePath.compare(QStringLiteral("__VideoPlayer__.swf"), Qt::CaseInsensitive) == 0;
  if (FVideoPlayer) {
    FCode = 0;
    FKind = 0;
  }
  return S_OK;
}

// Chooses among the player file in the program folder, a database element for a positive code, and
// a file of the data folder. A missing file and an exception both give null, which ServeRequest
// reports as an invalid address.
std::unique_ptr<TStream> THttpProtocol::OpenSource() {
  try {
    if (FVideoPlayer) {
      const QString player = FFactory->ProgramFolder() + QStringLiteral("VideoPlayer.swf");
      if (!QFileInfo(player).isFile()) return nullptr;
      return std::make_unique<TFileStream>(player, fmOpenRead | fmShareDenyWrite);
    }
    if (FCode > 0) {
      // Copied out, and the content lock given back, on this same thread.
      auto element = std::make_unique<TDBaseStream>();
      if (!element->Open(FCode, FFilePath, FFactory->Connection())) return nullptr;
      std::unique_ptr<TStream> wrapped = WrapContentStream(std::move(element), FKind);
      return CopyOutContent(*wrapped);
    }
    const QString file = ResolveContentPlainFile(FFactory->DataFolder(), FFilePath);
    if (file.isEmpty()) return nullptr;
    return WrapContentStream(std::make_unique<TFileStream>(file, fmOpenRead | fmShareDenyWrite), FKind);
  } catch (const Exception&) {
    return nullptr;
  }
}

HRESULT THttpProtocol::ServeRequest(bool async) {
  const std::shared_ptr<IInternetProtocolSink> sink = Sink();
  if (!sink) return E_ABORT;  // terminated before it was served
  HRESULT result = INET_E_INVALID_URL;
  const int index = FFactory->FindCachedUrl(FUrl);
  if (index >= 0) {
    std::unique_ptr<TStream> copy = FFactory->OpenCachedCopy(index);
    if (copy) {
      std::lock_guard<std::mutex> guard(FStreamLock);
      FTotal = static_cast<uint64_t>(copy->GetSize());
      FSource = std::move(copy);
      FAnnounced = FTotal;
    }
    // The sink is called without the stream lock, because it may call Read from inside the
    // notification and Read takes that same lock.
    if (FSource) result = sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, FTotal, FTotal);
  } else if (std::unique_ptr<TStream> source = OpenSource()) {
    {
      std::lock_guard<std::mutex> guard(FStreamLock);
      // Failing to create the copy does not fail the request: the name is cleared, and the file is
      // served without being cached.
      FTempFile = NewContentCopyFile();
      if (!FTempFile.isEmpty()) {
        try {
          FCopyWriter = std::make_unique<TFileStream>(FTempFile, fmOpenWrite | fmShareExclusive);
        } catch (const Exception&) {
          QFile::remove(FTempFile);
          FTempFile.clear();
        }
      }
      // Only what lies past the current position counts: a size of 1000 at position 200 gives 200
      // fewer, 800. A negative result becomes 0.
      FTotal = static_cast<uint64_t>(std::max<int64_t>(0, source->GetSize() - source->GetPosition()));
      FSource = std::move(source);
      FAnnounced = 0;
    }
    if (async) {
      bool first = true;
      // A total of 150000 is announced as 65536, 131072 and 150000, followed by the closing
      // notification. An empty file skips the loop and gets only the closing one.
      while (FAnnounced < FTotal && !FAborted) {
        FAnnounced = std::min(FTotal, FAnnounced + kProtocolDataStep);
        sink->ReportData(first ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION, FAnnounced, FTotal);
        first = false;
        std::this_thread::yield();
      }
      result = sink->ReportData(BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, FAnnounced, FTotal);
    } else {
      FAnnounced = FTotal;
      result = sink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE, FTotal, FTotal);
    }
  }
  sink->ReportResult(result, 0, QString());
  return result;
}

HRESULT THttpProtocol::Continue(const PROTOCOLDATA& data) {
  if (data.dwState == 0) FFactory->GetWorker()->Enqueue(shared_from_this());
  return S_OK;
}

HRESULT THttpProtocol::Abort(HRESULT reason, uint32_t) {
  FAborted = true;
  // A success code passed as the reason is replaced, so the sink is not told that an aborted
  // request succeeded.
  if (SUCCEEDED(reason)) reason = E_ABORT;
  if (auto sink = Sink()) return sink->ReportResult(reason, 0, QString());
  return S_OK;
}

HRESULT THttpProtocol::Terminate(uint32_t) {
  FTerminated = true;
  {
    std::lock_guard<std::mutex> guard(FSinkLock);
    FSink.reset();
  }
  // While the request is locked the data must stay readable, so closing is left to UnlockRequest.
  if (!FLocked) CloseStreams();
  return S_OK;
}

HRESULT THttpProtocol::Read(void* buffer, uint32_t size, uint32_t* read) {
  uint32_t dummy = 0;
  if (read == nullptr) read = &dummy;
  *read = 0;
  std::lock_guard<std::mutex> guard(FStreamLock);
  if (!FSource || FReadPosition >= FTotal) return S_FALSE;
  const uint64_t announced = FAnnounced;
  const uint64_t available = announced > FReadPosition ? announced - FReadPosition : 0;
  // Refuses a partial answer while more is to come. With 65536 of 100000 announced and 60000 read,
  // 5536 are available, so a request for 8192 reads nothing; once all 100000 are announced it
  // succeeds.
  if (available < size && announced < FTotal) return INET_E_DATA_NOT_AVAILABLE;
  const auto count = static_cast<int64_t>(std::min<uint64_t>(size, available));
  const int64_t got = FSource->Read(buffer, count);
  if (got <= 0) {
    FTotal = FReadPosition;  // the source ended short: what was read is not the whole file
    FCopyWriter.reset();
    if (!FTempFile.isEmpty()) QFile::remove(FTempFile);
    FTempFile.clear();
    return S_FALSE;
  }
  if (FCopyWriter) FCopyWriter->WriteBuffer(buffer, got);
  FReadPosition += static_cast<uint64_t>(got);
  *read = static_cast<uint32_t>(got);
  // The call that delivers the last bytes already returns S_FALSE, so the caller must go by the
  // count and not treat this result as empty.
  return FReadPosition >= FTotal ? S_FALSE : S_OK;
}

HRESULT THttpProtocol::LockRequest(uint32_t) {
  FLocked = true;
  return S_OK;
}

HRESULT THttpProtocol::UnlockRequest() {
  // Closes only after Terminate; an unlock that comes earlier leaves the streams for Terminate to
  // close.
  if (FLocked && FTerminated) {
    FLocked = false;
    CloseStreams();
  }
  FLocked = false;
  return S_OK;
}

void THttpProtocol::CloseStreams() {
  std::lock_guard<std::mutex> guard(FStreamLock);
  FSource.reset();
  // The writer must be closed before the copy is cached or deleted, as it holds the file open
  // exclusively.
  FCopyWriter.reset();
  // The name is empty when the answer came from the cache, so the same copy is not entered twice.
  if (FTempFile.isEmpty()) return;
  if (FReadPosition > 0 && FReadPosition == FTotal) FFactory->AddCacheEntry(FUrl, FTempFile);
  else QFile::remove(FTempFile);
  FTempFile.clear();
}

// ----- registration -----

bool RegisterContentProtocol(const TConnectionSettings& database) {
  // Registering again first withdraws the previous factory, ending its worker and deleting its
  // copies.
  UnregisterContentProtocol();
  IInternetSession* session = nullptr;
  if (FAILED(CoInternetGetSession(&session)) || session == nullptr) return false;
  auto factory = std::make_shared<TProtocolFactory>();
  factory->Configure(database);
  FactoryInstance() = factory;
  if (FAILED(session->RegisterNameSpace(factory, QString::fromUtf16(kContentSchemeName)))) return false;
  DetectContentHandlers();
  return true;
}

void UnregisterContentProtocol() {
  std::shared_ptr<TProtocolFactory>& factory = FactoryInstance();
  if (!factory) return;
  IInternetSession* session = nullptr;
  if (SUCCEEDED(CoInternetGetSession(&session)) && session != nullptr) {
    // The scheme is withdrawn before Shutdown, so the session stops using this factory for new
    // requests before its connection goes.
    session->UnregisterNameSpace(factory.get(), QString::fromUtf16(kContentSchemeName));
  }
  factory->Shutdown();
  factory.reset();
}

std::shared_ptr<TProtocolFactory> ContentProtocolFactory() { return FactoryInstance(); }
