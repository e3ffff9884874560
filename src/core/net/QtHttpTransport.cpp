/*
 * Sends one HTTP request through a QNetworkAccessManager that never follows redirects, and returns
 * a pending answer that owns the QNetworkReply and starts its deadline when it is created. wait()
 * runs short local event loops until the reply finishes or the deadline passes, aborting the
 * request when the deadline wins. A transport failure becomes a Timeout or Network error; any
 * reply with a status line becomes an HttpResponse. A URL refused by checkUrlAllowed gets an
 * already settled error and never reaches the network.
 */
#include "core/net/QtHttpTransport.h"

#include "core/net/HttpScope.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace hestal {

namespace {

class QtPendingResponse final : public PendingResponse {
public:
    QtPendingResponse(QNetworkReply *reply, int timeoutMs) : m_reply(reply), m_timeoutMs(timeoutMs)
    {
        m_started.start();
    }

    // Returns true once there is nothing left to wait for: the reply has finished or the deadline
    // is spent. The timer is capped at the remaining time, so with ms 5000 and 1200 ms left the
    // loop quits after at most 1200 ms.
    bool waitFor(int ms) override
    {
        if (m_reply->isFinished() || remainingMs() == 0)
            return true;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(m_reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(int(std::min<qint64>(ms, remainingMs())));
        // A reply that finished before the connections were made has already sent its finished
        // signal, so entering the loop for it would wait for the full timer.
        if (!m_reply->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return m_reply->isFinished() || remainingMs() == 0;
    }

    Result<HttpResponse> wait() override
    {
        QNetworkReply *reply = m_reply.get();
        // A timer may fire a little early: wait again until the answer or the deadline.
        while (!waitFor(int(remainingMs()))) {
        }
        if (!reply->isFinished()) {
            reply->abort();
            return Error(ErrorKind::Timeout,
                         QStringLiteral("Failed to fetch (no answer within %1 ms)").arg(m_timeoutMs));
        }

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = reply->error();
        // Errors below 200 are transport failures (refused, reset, TLS, time-out, proxy): even
        // when a status line arrived, the answer is incomplete and must not be trusted.
        const bool transportFailure = error != QNetworkReply::NoError && int(error) < 200;
        // Server errors such as 404 carry a status and no code below 200, so they pass through as
        // a response whose status the caller checks.
        if (transportFailure || !status.isValid())
            return Error(error == QNetworkReply::TimeoutError ? ErrorKind::Timeout : ErrorKind::Network,
                         QStringLiteral("Failed to fetch (%1)").arg(reply->errorString()));

        HttpResponse response;
        response.status = status.toInt();
        response.body = reply->readAll();
        response.headers = reply->rawHeaderPairs();
        return response;
    }

private:
    // Clamped at zero: with a 30000 ms time-out and 30250 ms elapsed it gives 0, which makes
    // waitFor() return at once.
    qint64 remainingMs() const { return std::max<qint64>(0, m_timeoutMs - m_started.elapsed()); }

    std::unique_ptr<QNetworkReply> m_reply;
    int m_timeoutMs;
    QElapsedTimer m_started;
};

} // namespace

QtHttpTransport::QtHttpTransport() : m_nam(std::make_unique<QNetworkAccessManager>())
{
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpTransport::~QtHttpTransport() = default;

Result<HttpResponse> QtHttpTransport::send(const HttpRequest &request)
{
    return start(request)->wait();
}

std::unique_ptr<PendingResponse> QtHttpTransport::start(const HttpRequest &request)
{
    // Refused before anything is sent.
    if (Result<void> allowed = checkUrlAllowed(request.url); !allowed.ok())
        return std::make_unique<SettledResponse>(allowed.error());

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    // Only a body-less GET or DELETE goes out without a body argument; every other method passes
    // the body, even when it is empty.
    if (request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE"))
        reply = m_nam->sendCustomRequest(req, request.method);
    else
        reply = m_nam->sendCustomRequest(req, request.method, request.body);
    // A time-out of zero or less falls back to 30000 ms.
    return std::make_unique<QtPendingResponse>(reply, request.timeoutMs > 0 ? request.timeoutMs : 30000);
}

} // namespace hestal
