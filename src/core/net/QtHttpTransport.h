#pragma once
#include "core/net/HttpTransport.h"

#include <memory>

class QNetworkAccessManager;

namespace hestal {

// The real transport: a QNetworkAccessManager owned by, and used only from, the thread that
// created this object. send() waits in a local event loop, so it must not be called on the
// GUI thread. Redirects are not followed (a redirect could leave the allowed servers) and TLS
// errors are never ignored.
class QtHttpTransport final : public HttpTransport {
public:
    QtHttpTransport();
    ~QtHttpTransport() override;
    Result<HttpResponse> send(const HttpRequest &request) override;
    // The time-out counts from here; the answer arrives while the caller works and is read in
    // wait(). Dropping the pending answer aborts the request.
    std::unique_ptr<PendingResponse> start(const HttpRequest &request) override;

private:
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

} // namespace hestal
