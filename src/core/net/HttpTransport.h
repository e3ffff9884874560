#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>
#include <exception>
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
    bool ok() const { return status >= 200 && status <= 299; }
};

// A request on its way. wait() gives its answer, or throws what send() would have thrown.
class PendingResponse {
public:
    virtual ~PendingResponse() = default;
    virtual HttpResponse wait() = 0;
    // Waits at most `ms` for the answer; true once wait() would return (or throw) at once.
    virtual bool waitFor(int ms) = 0;
};

// An answer (or failure) that is already known.
class SettledResponse final : public PendingResponse {
public:
    explicit SettledResponse(HttpResponse response) : m_response(std::move(response)) {}
    explicit SettledResponse(std::exception_ptr failure) : m_failure(std::move(failure)) {}
    HttpResponse wait() override
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
        return m_response;
    }
    bool waitFor(int) override { return true; }

private:
    HttpResponse m_response;
    std::exception_ptr m_failure;
};

// Every request of the app goes through one of these. send() blocks until the answer (or the
// time-out) and throws hestal::Error: for a URL outside the allowed servers (before anything
// is sent), and for a network failure, refused connection or time-out with a text containing
// "Failed to fetch". A non-2xx status is an answer, not an error.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest &request) = 0;

    // Sends a request whose answer is awaited later, so it travels while the caller works. A
    // pending answer is awaited or dropped before its transport goes. By default the request
    // is answered at once.
    virtual std::unique_ptr<PendingResponse> start(const HttpRequest &request)
    {
        try {
            return std::make_unique<SettledResponse>(send(request));
        } catch (...) {
            return std::make_unique<SettledResponse>(std::current_exception());
        }
    }
};

} // namespace hestal
