// Pluggable protocols of the URL layer: a scheme of the program's own whose requests a factory of protocol
// objects answers inside this process.
//
// A request goes through one protocol object: Start with the address, the sink and the flags; with
// PI_FORCE_ASYNC the object asks through the sink's Switch to be continued on the user-interface thread
// (Continue), produces its data on a thread of its own and reports it (ReportData, ReportResult) while the
// user-interface thread takes the bytes with Read; Terminate ends the request (LockRequest keeps the data
// past it until UnlockRequest). The web view layer binds a scheme registered with the session to its
// engine: it makes the sink that feeds the engine's reply from Read.
//
// Objects are shared: whoever works with one holds a reference (std::shared_ptr) for as long.
#pragma once

#include "platform/win32/WinTypes.h"

#include <QString>

#include <cstdint>
#include <memory>

constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
constexpr HRESULT INET_E_INVALID_URL = static_cast<HRESULT>(0x800C0002);
constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = static_cast<HRESULT>(0x800C0007);
constexpr HRESULT INET_E_USE_DEFAULT_PROTOCOLHANDLER = static_cast<HRESULT>(0x800C0011);

// Start flags.
constexpr uint32_t PI_PARSE_URL = 1;
constexpr uint32_t PI_FORCE_ASYNC = 4;
// ReportData flags.
constexpr uint32_t BSCF_FIRSTDATANOTIFICATION = 1;
constexpr uint32_t BSCF_INTERMEDIATEDATANOTIFICATION = 2;
constexpr uint32_t BSCF_LASTDATANOTIFICATION = 4;
constexpr uint32_t BSCF_DATAFULLYAVAILABLE = 8;
// ReportProgress codes.
constexpr uint32_t BINDSTATUS_FINDINGRESOURCE = 1;
constexpr uint32_t BINDSTATUS_CONNECTING = 2;
constexpr uint32_t BINDSTATUS_USINGCACHEDCOPY = 10;
constexpr uint32_t BINDSTATUS_SENDINGREQUEST = 11;
constexpr uint32_t BINDSTATUS_CACHEFILENAMEAVAILABLE = 14;
constexpr uint32_t BINDSTATUS_VERIFIEDMIMETYPEAVAILABLE = 22;

struct PROTOCOLDATA {
  uint32_t grfFlags = 0;
  uint32_t dwState = 0;
  void* pData = nullptr;
  uint32_t cbData = 0;
};

class IInternetProtocolSink {
 public:
  virtual ~IInternetProtocolSink() = default;
  virtual HRESULT Switch(const PROTOCOLDATA& data) = 0;
  virtual HRESULT ReportProgress(uint32_t status, const QString& text) = 0;
  virtual HRESULT ReportData(uint32_t flags, uint64_t progress, uint64_t progressMax) = 0;
  virtual HRESULT ReportResult(HRESULT result, uint32_t error, const QString& text) = 0;
};

class IInternetProtocol {
 public:
  virtual ~IInternetProtocol() = default;
  virtual HRESULT Start(const QString& url, std::shared_ptr<IInternetProtocolSink> sink, uint32_t flags) = 0;
  virtual HRESULT Continue(const PROTOCOLDATA& data) = 0;
  virtual HRESULT Abort(HRESULT reason, uint32_t options) = 0;
  virtual HRESULT Terminate(uint32_t options) = 0;
  virtual HRESULT Suspend() { return E_NOTIMPL; }
  virtual HRESULT Resume() { return E_NOTIMPL; }
  virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* read) = 0;
  virtual HRESULT Seek(int64_t, uint32_t, uint64_t*) { return E_NOTIMPL; }
  virtual HRESULT LockRequest(uint32_t options) = 0;
  virtual HRESULT UnlockRequest() = 0;
  // The content type of the answer, known once Start succeeded.
  virtual QString MimeType() const = 0;
};

class IInternetProtocolFactory {
 public:
  virtual ~IInternetProtocolFactory() = default;
  virtual std::shared_ptr<IInternetProtocol> CreateInstance() = 0;
};

// The process's table of schemes answered by factories.
class IInternetSession {
 public:
  virtual ~IInternetSession() = default;
  virtual HRESULT RegisterNameSpace(std::shared_ptr<IInternetProtocolFactory> factory, const QString& scheme) = 0;
  virtual HRESULT UnregisterNameSpace(IInternetProtocolFactory* factory, const QString& scheme) = 0;
  // The factory of the scheme (letter case ignored), or null.
  virtual std::shared_ptr<IInternetProtocolFactory> FindNameSpace(const QString& scheme) = 0;
};

// The process-wide session (S_OK), made on first use.
HRESULT CoInternetGetSession(IInternetSession** session);
