/*
 * Talks to the sync server over an injected HttpTransport. ApiClient builds requests against a
 * normalized base URL, adds the bearer token where asked, and turns answers into objects or
 * Errors. signIn drives the login flow and writes its outcome into AppState. Most calls block in
 * send(); a pull page can instead be started with startPullPage and collected later through
 * PendingPage::take(). Answers may wrap their record in a "data" object, which responseRecord
 * unwraps.
 */
#include "core/sync/ApiClient.h"

#include "core/state/AppState.h"
#include "core/util/Error.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtDebug>

namespace hestal {

ApiClient::ApiClient(HttpTransport &http, QString baseUrl, QString token)
    : m_http(http), m_baseUrl(normalizeBaseUrl(baseUrl)), m_token(std::move(token))
{
}

QString ApiClient::normalizeBaseUrl(const QString &url)
{
    // Strips one trailing slash so paths starting with "/" can be appended directly.
    return url.endsWith(QLatin1Char('/')) ? url.chopped(1) : url;
}

bool ApiClient::isAcceptableBaseUrl(const QString &url)
{
    static const QRegularExpression https(QStringLiteral("^https://"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression loopback(
        QStringLiteral("^http://(localhost|127\\.0\\.0\\.1)(:\\d+)?(/|$)"));
    const QString u = normalizeBaseUrl(url);
    return https.match(u).hasMatch() || loopback.match(u).hasMatch();
}

Result<void> ApiClient::checkAcceptableBaseUrl(const QString &url)
{
    if (!isAcceptableBaseUrl(url))
        return Error(ErrorKind::InvalidInput, QStringLiteral("L'URL de l'API doit utiliser HTTPS."));
    return {};
}

QUrl ApiClient::url(const QString &path) const
{
    // Plain concatenation: path must start with "/" and carry any query already encoded.
    return QUrl(m_baseUrl + path);
}

HttpRequest ApiClient::request(const QByteArray &method, const QString &path, bool auth) const
{
    HttpRequest r;
    r.method = method;
    r.url = url(path);
    r.timeoutMs = m_timeoutMs;
    // The header is added whenever auth is set, even when the token is empty.
    if (auth)
        r.headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer ") + m_token.toUtf8()));
    return r;
}

Result<QJsonObject> ApiClient::parseObject(const QByteArray &body, const char *what)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Both a syntax error and a valid non-object answer, such as an array, give a Protocol error
    // naming the call.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Error(ErrorKind::Protocol,
                     QStringLiteral("%1: unreadable JSON answer (%2)")
                         .arg(QLatin1String(what), error.error != QJsonParseError::NoError
                                                       ? error.errorString()
                                                       : QStringLiteral("not an object")));
    return doc.object();
}

QJsonObject ApiClient::responseRecord(const QJsonObject &body)
{
    const QJsonValue data = body.value(QLatin1String("data"));
    // Unwraps a data envelope; any other body, including one whose data is not an object, is
    // returned whole.
    return data.isObject() ? data.toObject() : body;
}

Result<QJsonObject> PendingPage::take()
{
    // Blocks until the started request ends; a transport error is returned unchanged.
    const Result<HttpResponse> answer = m_response->wait();
    if (!answer.ok())
        return answer.error();
    const HttpResponse &response = answer.value();
    if (!response.ok())
        return Error::fromHttpStatus(response.status, QStringLiteral("Pull HTTP %1").arg(response.status));
    return ApiClient::parseObject(response.body, "Pull");
}

PendingPage ApiClient::startPullPage(const QString &entity, const QString &since, const QString &sinceId,
                                     int limit)
{
    // Each value is percent-encoded as a URI component ("+" and "|" included).
    const auto enc = [](const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
    // Concatenated, not .arg(): an encoded value holds "%3A", which .arg() would take for a marker.
    const QString path = QStringLiteral("/sync/pull?entity=") + enc(entity) + QStringLiteral("&since=") +
                         enc(since) + QStringLiteral("&sinceId=") + enc(sinceId) + QStringLiteral("&limit=") +
                         QString::number(limit);
    // Returns without waiting, so the caller can start the next page before taking this one; e.g.
    // a sinceId of "a+b|c" is sent as "a%2Bb%7Cc".
    return PendingPage(m_http.start(request("GET", path, true)));
}

Result<QJsonObject> ApiClient::pullPage(const QString &entity, const QString &since, const QString &sinceId,
                                        int limit)
{
    return startPullPage(entity, since, sinceId, limit).take();
}

Result<QJsonObject> ApiClient::push(const QString &deviceId, const QJsonArray &changes)
{
    HttpRequest r = request("POST", QStringLiteral("/sync/push"), true);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = QJsonDocument(
                 QJsonObject{{QStringLiteral("deviceId"), deviceId}, {QStringLiteral("changes"), changes}})
                 .toJson(QJsonDocument::Compact);
    const Result<HttpResponse> answer = m_http.send(r);
    if (!answer.ok())
        return answer.error();
    const HttpResponse &response = answer.value();
    // The response body goes into the error text as received.
    if (!response.ok())
        return Error::fromHttpStatus(
            response.status,
            QStringLiteral("Push HTTP %1: %2").arg(response.status).arg(QString::fromUtf8(response.body)));
    return parseObject(response.body, "Push");
}

Result<HttpResponse> ApiClient::login(const QString &phone, const QString &password)
{
    // No Authorization header: login runs before any token exists.
    HttpRequest r = request("POST", QStringLiteral("/auth/login"), false);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    r.body = QJsonDocument(
                 QJsonObject{{QStringLiteral("phoneNumber"), phone}, {QStringLiteral("password"), password}})
                 .toJson(QJsonDocument::Compact);
    return m_http.send(r);
}

Result<HttpResponse> ApiClient::me()
{
    HttpRequest r = request("GET", QStringLiteral("/auth/me"), true);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return m_http.send(r);
}

bool ApiClient::health()
{
    HttpRequest r = request("GET", QStringLiteral("/health"), false);
    // Uses its own time-out, kHealthTimeoutMs; any transport failure or a response that is not
    // ok() reads as unhealthy.
    r.timeoutMs = kHealthTimeoutMs;
    const Result<HttpResponse> answer = m_http.send(r);
    return answer.ok() && answer.value().ok();
}

Result<HttpResponse> ApiClient::get(const QString &path, int timeoutMs)
{
    HttpRequest r = request("GET", path, true);
    // A zero or negative time-out keeps the client's default.
    if (timeoutMs > 0)
        r.timeoutMs = timeoutMs;
    return m_http.send(r);
}

namespace {

// Empty object on any parse failure, so later lookups just find nothing.
QJsonObject readObjectLeniently(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

// First non-empty string in the given order; non-strings are skipped.
QString firstText(std::initializer_list<QJsonValue> values)
{
    for (const QJsonValue &v : values)
        if (v.isString() && !v.toString().isEmpty())
            return v.toString();
    return {};
}

} // namespace

QString ApiClient::signInReason(const QString &serverMessage)
{
    static const char *const reasons[] = {"invalid_credentials", "user_not_found",    "account_disabled",
                                          "account_locked",      "too_many_attempts", "invalid_token",
                                          "unauthorized"};
    // The first listed code found as a substring wins, so a message holding both
    // "invalid_credentials" and "unauthorized" gives "invalid_credentials".
    for (const char *reason : reasons)
        if (serverMessage.contains(QLatin1String(reason)))
            return QLatin1String(reason);
    return {};
}

Result<SignInResult> signIn(HttpTransport &http, AppState &state, const QString &baseUrl,
                            const QString &phone, const QString &password)
{
    const QString base = ApiClient::normalizeBaseUrl(baseUrl);
    // The URL is checked before any request, so a plain-HTTP remote address never receives the
    // password.
    if (Result<void> acceptable = ApiClient::checkAcceptableBaseUrl(base); !acceptable.ok())
        return acceptable.error();

    ApiClient api(http, base);
    const Result<HttpResponse> sent = api.login(phone, password);
    if (!sent.ok())
        return sent.error();
    const HttpResponse &answer = sent.value();
    if (!answer.ok()) {
        const QJsonObject body = readObjectLeniently(answer.body);
        // The top-level message wins over data.message; with neither, the text falls back to the
        // HTTP status.
        QString message =
            firstText({body.value(QLatin1String("message")),
                       body.value(QLatin1String("data")).toObject().value(QLatin1String("message"))});
        if (message.isEmpty())
            message = QStringLiteral("Erreur HTTP %1").arg(answer.status);
        return Error::fromHttpStatus(answer.status, message).setReason(ApiClient::signInReason(message));
    }
    const QJsonObject record = ApiClient::responseRecord(readObjectLeniently(answer.body));
    // accessToken is preferred over access_token, both looked up inside the data envelope when
    // present.
    const QString token =
        firstText({record.value(QLatin1String("accessToken")), record.value(QLatin1String("access_token"))});
    if (token.isEmpty())
        return Error(ErrorKind::Protocol, QStringLiteral("Aucun token reçu du serveur"));
    QString name = firstText({record.value(QLatin1String("user")).toObject().value(QLatin1String("name")),
                              record.value(QLatin1String("name"))});
    if (name.isEmpty())
        name = phone;

    // State is committed before the profile request, so a failed /auth/me still leaves the user
    // signed in, with profileLoaded false.
    state.setApiUrl(base);
    state.setToken(token);
    state.setUserName(name);
    state.setLastApiUrl(base);

    SignInResult result{name, false};
    ApiClient authed(http, base, token);
    const Result<HttpResponse> me = authed.me();
    if (!me.ok()) {
        // A transport failure is only logged; a response that is not ok() returns the same result
        // silently.
        qWarning().noquote() << "Failed to fetch user profile" << me.error().message();
        return result;
    }
    if (me.value().ok()) {
        const QJsonObject p = ApiClient::responseRecord(readObjectLeniently(me.value().body));
        const QString meName = firstText({p.value(QLatin1String("name"))});
        if (!meName.isEmpty()) {
            state.setUserName(meName);
            result.userName = meName;
        }
        const auto orDefault = [&](const char *key, const QString &fallback) {
            const QString v = firstText({p.value(QLatin1String(key))});
            return v.isEmpty() ? fallback : v;
        };
        // Every key is sent with a default, so fields missing from the profile overwrite earlier
        // values; e.g. an absent email becomes empty and is stored as null.
        state.setUserProfile(QJsonObject{
            {QStringLiteral("email"), orDefault("email", QString())},
            {QStringLiteral("phoneNumber"), orDefault("phoneNumber", phone)},
            {QStringLiteral("role"), orDefault("role", QStringLiteral("Eleveur"))},
            {QStringLiteral("status"), orDefault("status", QStringLiteral("granted"))},
        });
        result.profileLoaded = true;
    }
    return result;
}

} // namespace hestal
