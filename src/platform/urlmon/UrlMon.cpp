/*
 * Keeps the process's table from scheme names to protocol factories behind one mutex, in a single
 * session object made on the first valid or invalid call alike. Names are lowered on storing and
 * on lookup, so ABC and abc are one entry, and registering a scheme again replaces its factory.
 */
#include "platform/urlmon/UrlMon.h"

#include <map>
#include <mutex>

namespace {

class TInternetSession : public IInternetSession {
 public:
  HRESULT RegisterNameSpace(std::shared_ptr<IInternetProtocolFactory> factory, const QString& scheme) override {
    if (!factory || scheme.isEmpty()) return E_INVALIDARG;
    std::lock_guard<std::mutex> guard(FLock);
    FSchemes[scheme.toLower()] = std::move(factory);
    return S_OK;
  }
  HRESULT UnregisterNameSpace(IInternetProtocolFactory* factory, const QString& scheme) override {
    std::lock_guard<std::mutex> guard(FLock);
    const auto it = FSchemes.find(scheme.toLower());
    // Removes the entry just for the factory it holds now: after a replacement, the earlier
    // factory gets E_INVALIDARG.
    if (it == FSchemes.end() || it->second.get() != factory) return E_INVALIDARG;
    FSchemes.erase(it);
    return S_OK;
  }
  std::shared_ptr<IInternetProtocolFactory> FindNameSpace(const QString& scheme) override {
    std::lock_guard<std::mutex> guard(FLock);
    const auto it = FSchemes.find(scheme.toLower());
    return it == FSchemes.end() ? nullptr : it->second;
  }

 private:
  std::mutex FLock;
  std::map<QString, std::shared_ptr<IInternetProtocolFactory>> FSchemes;
};

}  // namespace

HRESULT CoInternetGetSession(IInternetSession** session) {
  static TInternetSession instance;
  if (session == nullptr) return E_POINTER;
  *session = &instance;
  return S_OK;
}
