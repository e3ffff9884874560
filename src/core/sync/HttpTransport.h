#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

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

// Every request of the app goes through one of these. send() blocks until the answer (or the
// time-out) and throws hestal::Error: for a URL outside the allowed servers (before anything
// is sent), and for a network failure, refused connection or time-out with a text containing
// "Failed to fetch". A non-2xx status is an answer, not an error.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest &request) = 0;
};

} // namespace hestal
