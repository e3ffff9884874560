#pragma once
#include "core/net/HttpTransport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace hestal {

class AppState;

// A pull page on its way (see ApiClient::startPullPage).
class PendingPage {
public:
    explicit PendingPage(std::unique_ptr<PendingResponse> response) : m_response(std::move(response)) {}
    // The page's body; throws "Pull HTTP <status>" or a transport/JSON error.
    QJsonObject take();
    // Waits at most `ms`; true once take() would not wait.
    bool ready(int ms) { return m_response->waitFor(ms); }

private:
    std::unique_ptr<PendingResponse> m_response;
};

// The app's access to the server API: base URL, bearer token and the calls the app makes.
// No call is retried here; retry policy belongs to the automatic sync.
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
    // Throws "L'URL de l'API doit utiliser HTTPS." when the URL is not acceptable.
    static void requireAcceptableBaseUrl(const QString &url);

    const QString &baseUrl() const { return m_baseUrl; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    // GET /sync/pull for one page; throws "Pull HTTP <status>" or a transport/JSON error.
    QJsonObject pullPage(const QString &entity, const QString &since, const QString &sinceId,
                         int limit = kPageSize);
    // The same request, sent now and read later: the next page travels while one is applied.
    PendingPage startPullPage(const QString &entity, const QString &since, const QString &sinceId,
                              int limit = kPageSize);
    // POST /sync/push; throws "Push HTTP <status>: <body>" or a transport/JSON error.
    QJsonObject push(const QString &deviceId, const QJsonArray &changes);
    // POST /auth/login; returns the status and the parsed body (an empty record when unreadable).
    HttpResponse login(const QString &phone, const QString &password);
    HttpResponse me();
    // GET /health, abandoned after 5 s; true when the answer is 2xx.
    bool health();
    HttpResponse get(const QString &path, int timeoutMs = 0);

    // The record of an auth answer: its `data` when present, otherwise the body itself.
    static QJsonObject responseRecord(const QJsonObject &body);
    static QJsonObject parseObject(const QByteArray &body, const char *what);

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
// password is sent once and kept nowhere.
SignInResult signIn(HttpTransport &http, AppState &state, const QString &baseUrl, const QString &phone,
                    const QString &password);

} // namespace hestal
