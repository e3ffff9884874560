/*
 * Sends one HTTP request and blocks until it ends: the URL is checked first, redirects are never
 * followed, a local event loop waits for the reply or a time-out, and the reply becomes a status
 * and body or an Error is thrown.
 */
#include "sync/QtHttpTransport.h"

#include "sync/HttpScope.h"
#include "util/Error.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace hestal {

QtHttpTransport::QtHttpTransport() : m_nam(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are set to manual here and again on each request, so a 3xx answer comes back as
    // its own status.
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtHttpTransport::~QtHttpTransport() = default;

HttpResponse QtHttpTransport::send(const HttpRequest &request)
{
    requireUrlAllowed(request.url);

    QNetworkRequest req(request.url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);

    QNetworkReply *reply = nullptr;
    if (request.body.isEmpty() && (request.method == "GET" || request.method == "DELETE"))
        reply = m_nam->sendCustomRequest(req, request.method);
    else
        reply = m_nam->sendCustomRequest(req, request.method, request.body);
    // The reply is deleted when send returns or throws.
    std::unique_ptr<QNetworkReply> guard(reply);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    // A zero or negative time-out falls back to 30000 ms.
    const int timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : 30000;
    timer.start(timeoutMs);
    // A reply that is already finished would never quit the loop, so it is not entered.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    // This is checked before the reply's error, because abort also sets an error.
    if (timedOut)
        throw Error(QStringLiteral("Failed to fetch (no answer within %1 ms)").arg(timeoutMs));

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // Errors below 200 are transport failures (refused, reset, TLS, time-out, proxy): even when
    // a status line arrived, the answer is incomplete and must not be trusted.
    const bool transportFailure = error != QNetworkReply::NoError && int(error) < 200;
    // Without a status attribute, no HTTP answer arrived at all.
    if (transportFailure || !status.isValid())
        throw Error(QStringLiteral("Failed to fetch (%1)").arg(reply->errorString()));

    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    return response;
}

} // namespace hestal
