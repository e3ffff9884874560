#pragma once
#include "core/util/Result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <memory>

namespace hestal {

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int timeoutMs = 30000;
};

struct HttpResponse {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers = {};
    bool ok() const { return status >= 200 && status <= 299; }
    // The first header of that name (compared without regard to case); empty when there is none.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

// A request on its way. wait() gives its answer, or what stood in its way.
class PendingResponse {
public:
    virtual ~PendingResponse() = default;
    virtual Result<HttpResponse> wait() = 0;
    // Waits at most `ms` for the answer; true once wait() would return at once.
    virtual bool waitFor(int ms) = 0;
};

// An answer (or failure) that is already known.
class SettledResponse final : public PendingResponse {
public:
    explicit SettledResponse(Result<HttpResponse> outcome) : m_outcome(std::move(outcome)) {}
    Result<HttpResponse> wait() override { return m_outcome; }
    bool waitFor(int) override { return true; }

private:
    Result<HttpResponse> m_outcome;
};

// Every request of the app goes through one of these. send() blocks until the answer (or the
// time-out). A non-2xx status is an answer, not an error. The errors: InvalidInput for a URL
// outside the allowed servers (before anything is sent); Network for a refused or dropped
// connection, an unknown host or a TLS failure; Timeout when no answer came in time. Network
// and time-out texts start with "Failed to fetch".
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual Result<HttpResponse> send(const HttpRequest &request) = 0;

    // Sends a request whose answer is awaited later, so it travels while the caller works. A
    // pending answer is awaited or dropped before its transport goes. By default the request
    // is answered at once.
    virtual std::unique_ptr<PendingResponse> start(const HttpRequest &request)
    {
        return std::make_unique<SettledResponse>(send(request));
    }
};

} // namespace hestal
