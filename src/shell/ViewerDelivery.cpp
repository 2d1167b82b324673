/*
 * Turns a content address into a stream inside the process and hands that resolver, with the
 * cookie and cache callbacks, to the viewers and the shared delivery record. The content scheme is
 * tried first and read through a protocol object; otherwise the address must begin with the
 * running local server's base URL, and its GET handler is called directly. ConnectViewerDelivery
 * only stores callbacks, so it belongs before the first start of delivery, which sets the cookie
 * through one of them.
 */
#include "shell/ViewerDelivery.h"

#include "common/SqlUtils.h"
#include "page/ContentAddress.h"
#include "platform/activex/FlashPlayer.h"
#include "platform/activex/OleControlEx.h"
#include "platform/indy/IdHTTPServer.h"
#include "shell/HttpProtocol.h"
#include "shell/ModuleHttpServer.h"

std::unique_ptr<TStream> OpenContentAddress(const QString& url) {
  if (url.startsWith(QString::fromUtf16(kContentSchemePrefix), Qt::CaseInsensitive)) {
    const std::shared_ptr<TProtocolFactory> factory = ContentProtocolFactory();
    if (!factory) return nullptr;
    // A synchronous request of the scheme, read to the end: it leaves its copy as any other would.
    struct TNullSink : IInternetProtocolSink {
      HRESULT Switch(const PROTOCOLDATA&) override { return S_OK; }
      HRESULT ReportProgress(uint32_t, const QString&) override { return S_OK; }
      HRESULT ReportData(uint32_t, uint64_t, uint64_t) override { return S_OK; }
      HRESULT ReportResult(HRESULT, uint32_t, const QString&) override { return S_OK; }
    };
    const std::shared_ptr<IInternetProtocol> protocol = factory->CreateInstance();
    if (FAILED(protocol->Start(url, std::make_shared<TNullSink>(), 0))) {
      protocol->Terminate(0);
      return nullptr;
    }
    auto bytes = std::make_unique<TMemoryStream>();
    char block[65536];
    for (;;) {
      uint32_t got = 0;
      const HRESULT hr = protocol->Read(block, sizeof block, &got);
      // Written before the result is tested, because the last read may bring bytes together with a
      // code other than S_OK. As got starts at 0 each round, a read that fills nothing adds
      // nothing.
      bytes->WriteBuffer(block, got);
      if (hr != S_OK) break;
    }
    protocol->Terminate(0);
    // Writing left the position at the end; the caller expects to read from the start.
    bytes->SetPosition(0);
    return bytes;
  }
  TModuleHttpServer* module = HttpServerModule();
  if (module == nullptr || !module->Active() || !url.startsWith(module->GetBaseUrl())) return nullptr;
  // The server's own answer to the address, without the round trip.
  TIdHTTPRequestInfo request;
  request.Command = QStringLiteral("GET");
  request.Document = URLDecode(url.mid(module->GetBaseUrl().size() - 1));
  request.Host = QStringLiteral("127.0.0.1:%1").arg(module->Port());
  // No viewer sends this request, so the cookie is put in by hand as name=secret.
  request.RawCookies = QString::fromLatin1(kContentCookieName) + u'=' + QString::fromLatin1(module->Secret());
  TIdHTTPResponseInfo response;
  module->ServerCommandGet(request, response);
  return response.ResponseNo == 200 ? std::move(response.ContentStream) : nullptr;
}

void ConnectViewerDelivery() {
  TContentDelivery& delivery = ContentDelivery();
  delivery.SetCookie = &SetViewerCookie;
  // The list of addresses is not used; the viewers' whole cache is cleared.
  delivery.ForgetCachedUrls = [](const QStringList&) { ClearViewerCache(); };
  SetViewerStreamResolver(&OpenContentAddress);
  SetEmbeddedViewerQuery([](const QString& mimeType, const QString&) {
    // The Flash runtime is looked up at each query, not once when the callback is installed.
    return mimeType == u"text/html" || mimeType == u"application/pdf" ||
           (mimeType == u"application/x-shockwave-flash" && FlashRuntimeInstalled());
  });
}
