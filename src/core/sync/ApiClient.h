#pragma once
#include "core/net/HttpTransport.h"
#include "core/util/Result.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace hestal {

class AppState;

// A pull page on its way (see ApiClient::startPullPage).
class PendingPage {
public:
    explicit PendingPage(std::unique_ptr<PendingResponse> response) : m_response(std::move(response)) {}
    // The page's body; "Pull HTTP <status>" (kind by status), a transport error or Protocol.
    Result<QJsonObject> take();
    // Waits at most `ms`; true once take() would not wait.
    bool ready(int ms) { return m_response->waitFor(ms); }

private:
    std::unique_ptr<PendingResponse> m_response;
};

// The app's access to the server API: base URL, bearer token and the calls the app makes.
// No call is retried here; retry policy belongs to the automatic sync. Calls return their
// answer or the Error that stood in its way: a transport error (Network, Timeout,
// InvalidInput), an error status (Unauthorised, Forbidden, NotFound, Rejected, with the
// status) or an unreadable answer (Protocol).
class ApiClient {
public:
    static constexpr int kDefaultTimeoutMs = 30000;
    static constexpr int kHealthTimeoutMs = 5000;
    static constexpr int kPageSize = 500;

    ApiClient(HttpTransport &http, QString baseUrl, QString token = {});

    // The base URL without one trailing slash.
    static QString normalizeBaseUrl(const QString &url);
    // https:// (any case), or http:// to localhost / 127.0.0.1 with an optional port.
    static bool isAcceptableBaseUrl(const QString &url);
    // InvalidInput "L'URL de l'API doit utiliser HTTPS." when the URL is not acceptable.
    static Result<void> checkAcceptableBaseUrl(const QString &url);

    const QString &baseUrl() const { return m_baseUrl; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // GET /sync/pull for one page; an error status gives "Pull HTTP <status>".
    Result<QJsonObject> pullPage(const QString &entity, const QString &since, const QString &sinceId,
                                 int limit = kPageSize);
    // The same request, sent now and read later: the next page travels while one is applied.
    PendingPage startPullPage(const QString &entity, const QString &since, const QString &sinceId,
                              int limit = kPageSize);
    // POST /sync/push; an error status gives "Push HTTP <status>: <body>".
    Result<QJsonObject> push(const QString &deviceId, const QJsonArray &changes);
    // POST /auth/login and GET /auth/me: any status is an answer here.
    Result<HttpResponse> login(const QString &phone, const QString &password);
    Result<HttpResponse> me();
    // GET /health, abandoned after 5 s; true when the answer is 2xx.
    bool health();
    Result<HttpResponse> get(const QString &path, int timeoutMs = 0);

    // The record of an auth answer: its `data` when present, otherwise the body itself.
    static QJsonObject responseRecord(const QJsonObject &body);
    // A JSON object, or Protocol "<what>: unreadable JSON answer (…)".
    static Result<QJsonObject> parseObject(const QByteArray &body, const char *what);
    // The reason code a refused sign-in's message names, looked for in a fixed order
    // (invalid_credentials first, unauthorized last); empty when it names none.
    static QString signInReason(const QString &serverMessage);

private:
    QUrl url(const QString &path) const;
    HttpRequest request(const QByteArray &method, const QString &path, bool auth) const;

    HttpTransport &m_http;
    QString m_baseUrl;
    QString m_token;
    int m_timeoutMs = kDefaultTimeoutMs;
};

struct SignInResult {
    QString userName;
    bool profileLoaded = false;
};

// Signs in with a phone number and password: checks the base URL, logs in, stores the URL,
// token, user name and mevra_last_api_url through AppState, then loads the profile. The
// password is sent once and kept nowhere. A refusal carries the server's message (or "Erreur
// HTTP <status>"), its status and the reason code it names.
Result<SignInResult> signIn(HttpTransport &http, AppState &state, const QString &baseUrl,
                            const QString &phone, const QString &password);

} // namespace hestal
