// The HTTP layer's allowed servers and failures, the base-URL rule and sign-in.
#include "RefServerProcess.h"
#include "TestSupport.h"
#include "core/net/HttpScope.h"
#include "core/net/QtHttpTransport.h"
#include "core/state/AppState.h"
#include "core/state/KeyValueFile.h"
#include "core/state/SecretStore.h"
#include "core/sync/ApiClient.h"
#include "core/sync/SyncEngine.h"
#include "core/util/BuildConfig.h"
#include "core/util/Error.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// Answers every request with one scripted response per path, recording what was asked.
class ScriptedTransport : public HttpTransport {
public:
    // Scripted answers keyed by the path that follows "/api/v1", e.g. "/auth/login".
    QHash<QString, HttpResponse> answers;
    QHash<QString, QString> failures; // network failures per path
    // Every request in order, failed ones included; the tests read the login body from it and
    // check later requests for the password.
    QList<HttpRequest> sent;
    Result<HttpResponse> send(const HttpRequest &request) override
    {
        sent << request;
        const QString path = request.url.path().section(QStringLiteral("/api/v1"), 1);
        // A scripted failure wins over an answer scripted for the same path.
        if (failures.contains(path))
            return Error(ErrorKind::Network, failures.value(path));
        // A path with nothing scripted gets a 404 with an empty body.
        return answers.value(path, HttpResponse{404, {}});
    }
};

// Wraps a status and a JSON text into a response.
HttpResponse answer(int status, const char *json)
{
    return {status, QByteArray(json)};
}

// Members are built in declaration order: dir comes first so storage can take a file inside it,
// then storage and secrets, then the state that is given both.
struct SignInFixture {
    SignInFixture()
        : storage(dir.file(QStringLiteral("local.json"))),
          state(storage, secrets, QStringLiteral("https://x"))
    {
    }
    TempDataDir dir;
    LocalStorage storage;
    MemorySecretStore secrets;
    AppState state;
    ScriptedTransport http;
};

// The message of a failed result, empty for a good one.
template <typename T> QString failureOf(const Result<T> &result)
{
    // Success gives an empty string, so rows can expect "" for a good outcome and be compared the
    // same way as failures.
    return result.ok() ? QString() : result.error().message();
}

// A port nothing listens on.
quint16 closedPort()
{
    // Listening without a port number lets the system pick a free port; closing it again leaves a
    // port that nothing listens on.
    QTcpServer unused;
    // Aborts the whole run when the loopback cannot be bound, because no port can be found then.
    if (!unused.listen(QHostAddress::LocalHost))
        qFatal("cannot listen on the loopback");
    const quint16 port = unused.serverPort();
    unused.close();
    return port;
}

} // namespace

class TestHttpApi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a full URL and whether the transport may contact it.
    void allowedServers_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        const QString prod = QString::fromUtf8(build::prodApiHost);
        const QString test = QString::fromUtf8(build::testApiHost);
        const QString domain = QString::fromUtf8(build::testDomain);
        // The production API host is allowed only over HTTPS.
        QTest::newRow("production API over HTTPS") << QStringLiteral("https://%1/api/v1/x").arg(prod) << true;
        QTest::newRow("production API over HTTP") << QStringLiteral("http://%1/api/v1/x").arg(prod) << false;
        QTest::newRow("test API") << QStringLiteral("https://%1/api/v1").arg(test) << true;
        // Any host under the test domain is allowed, here a branch subdomain.
        QTest::newRow("host under the test domain")
            << QStringLiteral("https://branch-7.%1/api").arg(domain) << true;
        // A name that merely ends with the test domain's text, with no dot before it, is refused.
        QTest::newRow("look-alike of the test domain")
            << QStringLiteral("https://evil%1/api").arg(domain) << false;
        QTest::newRow("place search")
            << QStringLiteral("https://%1/search?q=Blida").arg(QString::fromUtf8(build::placeSearchHost))
            << true;
        QTest::newRow("map tiles over HTTPS")
            << QStringLiteral("https://%1/7/63/50.png").arg(QString::fromUtf8(build::tileHost)) << true;
        QTest::newRow("map tiles over HTTP")
            << QStringLiteral("http://%1/7/63/50.png").arg(QString::fromUtf8(build::tileHost)) << false;
        // Plain HTTP is allowed on the loopback, on any port.
        QTest::newRow("loopback any port") << QStringLiteral("http://127.0.0.1:54321/api/v1") << true;
        QTest::newRow("localhost") << QStringLiteral("http://localhost/api/v1") << true;
        // A private LAN address is refused.
        QTest::newRow("LAN address") << QStringLiteral("http://192.168.1.20/api/v1") << false;
        QTest::newRow("other HTTPS host") << QStringLiteral("https://example.org/") << false;
        QTest::newRow("user info hiding the host")
            << QStringLiteral("http://127.0.0.1@example.org/") << false;
        // Non-web schemes are refused.
        QTest::newRow("file scheme") << QStringLiteral("file:///etc/passwd") << false;
    }
    void allowedServers()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(isUrlAllowed(QUrl(url)), allowed);
    }

    void refusedBeforeAnythingIsSent()
    {
        // A listening socket that must never see a connection; its address is not allowed.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        QtHttpTransport http;
        HttpRequest r;
        r.url = QUrl(QStringLiteral("http://127.0.0.2:%1/").arg(listener.serverPort()));
        const Result<HttpResponse> answer = http.send(r);
        const QString error = failureOf(answer);
        // A refusal reads "Refused:" and has the InvalidInput kind, unlike a network failure.
        QVERIFY2(error.startsWith(QLatin1String("Refused:")), qPrintable(error));
        QVERIFY(!error.contains(QLatin1String("Failed to fetch")));
        QCOMPARE(answer.error().kind(), ErrorKind::InvalidInput);
        // Gives 200 ms for a connection that must never come.
        QVERIFY(!listener.waitForNewConnection(200));
    }

    void networkFailuresSayFailedToFetch()
    {
        QtHttpTransport http;
        HttpRequest r;
        // Nothing listens on this port, so the connection fails with the Network kind and "Failed
        // to fetch" in the text.
        r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/health").arg(closedPort()));
        const Result<HttpResponse> refused = http.send(r);
        QVERIFY(failureOf(refused).contains(QLatin1String("Failed to fetch")));
        QCOMPARE(refused.error().kind(), ErrorKind::Network);

        // A server that accepts and never answers: the time-out ends the wait.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        r.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/health").arg(silent.serverPort()));
        // With a 300 ms time-out the silent server ends the wait quickly, and the message quotes
        // the time-out in milliseconds.
        r.timeoutMs = 300;
        const Result<HttpResponse> silence = http.send(r);
        QCOMPARE(failureOf(silence), QStringLiteral("Failed to fetch (no answer within 300 ms)"));
        // A time-out has its own kind, separate from Network.
        QCOMPARE(silence.error().kind(), ErrorKind::Timeout);
    }

    void statusIsAnAnswerAndHealthWorks()
    {
        // A running reference server; the token passed below is one it does not know.
        RefServerProcess server;
        QtHttpTransport http;
        ApiClient api(http, server.apiUrl(), QStringLiteral("not-a-session"));
        // The health check needs no valid token.
        QVERIFY(api.health());
        // A 401 on the profile call comes back as a value carrying its status, not as a failure.
        QCOMPARE(api.me().value().status, 401);
        // Pull and push turn a 401 into failures; the push message adds the server's body, and the
        // pull message does not.
        QCOMPARE(
            failureOf(api.pullPage(QStringLiteral("animal"), QStringLiteral("1970-01-01T00:00:00.000Z"), {})),
            QStringLiteral("Pull HTTP 401"));
        QCOMPARE(failureOf(api.push(QStringLiteral("d"), {})),
                 QStringLiteral("Push HTTP 401: {\"message\":\"invalid_token\"}"));
        // With the server gone, the health check fails.
        server.kill();
        QVERIFY(!api.health());
    }

    // What each way a server can fail looks like to the app, through the real transport and
    // API client: the kind, and the status when the server answered.
    void faultsGiveKinds_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QJsonObject>("fault"); // a rule for hestal-refserver; empty: a closed port
        QTest::addColumn<ErrorKind>("kind");
        QTest::addColumn<int>("status"); // 0: no answer
        // Every rule carries delayMs 5000; the client's 500 ms time-out set below ends the "delay"
        // row first. The status defaults to 500.
        const auto fault = [](const char *path, const char *action, int status = 500) {
            return QJsonObject{{QStringLiteral("path"), QLatin1String(path)},
                               {QStringLiteral("action"), QLatin1String(action)},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("delayMs"), 5000}};
        };
        // A dropped connection is a network failure with no status.
        QTest::newRow("dropped connection")
            << "pull" << fault("/sync/pull", "drop") << ErrorKind::Network << 0;
        QTest::newRow("hang past the time-out")
            << "pull" << fault("/sync/pull", "delay") << ErrorKind::Timeout << 0;
        // A 401 is Unauthorised with its status, and so is the server's refused-token rule on
        // push.
        QTest::newRow("401") << "pull" << fault("/sync/pull", "status", 401) << ErrorKind::Unauthorised
                             << 401;
        QTest::newRow("refused token on push")
            << "push" << fault("/sync/push", "unauthorized") << ErrorKind::Unauthorised << 401;
        QTest::newRow("403") << "push" << fault("/sync/push", "status", 403) << ErrorKind::Forbidden << 403;
        QTest::newRow("404") << "pull" << fault("/sync/pull", "status", 404) << ErrorKind::NotFound << 404;
        QTest::newRow("422") << "push" << fault("/sync/push", "status", 422) << ErrorKind::Rejected << 422;
        // A 500 gets the same Rejected kind as a 422.
        QTest::newRow("500") << "pull" << fault("/sync/pull", "status", 500) << ErrorKind::Rejected << 500;
        // A corrupt body is a Protocol failure, and no status is reported for it.
        QTest::newRow("truncated JSON")
            << "pull" << fault("/sync/pull", "corrupt") << ErrorKind::Protocol << 0;
        QTest::newRow("truncated push answer")
            << "push" << fault("/sync/push", "corrupt") << ErrorKind::Protocol << 0;
        // An empty rule sends the call to a closed port instead.
        QTest::newRow("refused host") << "pull" << QJsonObject() << ErrorKind::Network << 0;
    }
    void faultsGiveKinds()
    {
        QFETCH(QString, call);
        QFETCH(QJsonObject, fault);
        QFETCH(ErrorKind, kind);
        QFETCH(int, status);
        // The server runs for every row, even the closed-port one, because the login token comes
        // from it.
        RefServerProcess server;
        QString apiUrl = server.apiUrl();
        if (fault.isEmpty())
            apiUrl = QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort());
        else
            server.setFaults({fault});
        QtHttpTransport http;
        ApiClient api(http, apiUrl, server.login());
        // 500 ms is far below the rule's 5000 ms delay, so the "delay" row ends in a time-out.
        api.setTimeoutMs(500);
        // The row picks the call; both go through the same transport and the same time-out.
        const Result<QJsonObject> answer =
            call == QLatin1String("pull")
                ? api.pullPage(QStringLiteral("animal"), QLatin1String(SyncEngine::kEpoch), {})
                : api.push(QStringLiteral("desktop-test"), {});
        QVERIFY(!answer.ok());
        QCOMPARE(answer.error().kind(), kind);
        // A status of 0 in the table means the error reports no HTTP status.
        QCOMPARE(answer.error().httpStatus(), status ? std::optional<int>(status) : std::nullopt);
    }

    void acceptableBaseUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("acceptable");
        // The scheme is compared regardless of case.
        QTest::newRow("https any case") << "HTTPS://api.example/api/v1" << true;
        QTest::newRow("localhost with port and slash") << "http://localhost:3000/" << true;
        QTest::newRow("loopback with path") << "http://127.0.0.1:8080/api/v1" << true;
        QTest::newRow("LAN over http") << "http://192.168.1.5:3000/api/v1" << false;
        // Starting with localhost is not enough; the host must be localhost itself.
        QTest::newRow("localhost look-alike") << "http://localhost.evil.org/api" << false;
        QTest::newRow("no scheme") << "api.example/api/v1" << false;
    }
    void acceptableBaseUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, acceptable);
        QCOMPARE(ApiClient::isAcceptableBaseUrl(url), acceptable);
        // Normalising drops the trailing slash; this check is the same for every row.
        QCOMPARE(ApiClient::normalizeBaseUrl(QStringLiteral("http://localhost:3000/")),
                 QStringLiteral("http://localhost:3000"));
    }

    void signInAnswers_data()
    {
        // The columns are the login reply's body and status, whether the profile call fails, the
        // expected error and reason, and the resulting user name and role.
        QTest::addColumn<QByteArray>("loginBody");
        QTest::addColumn<int>("loginStatus");
        QTest::addColumn<bool>("meFails");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("role");
        // The token sits under data.access_token and the name is in the login body; as the profile
        // call fails, the name comes from the login reply and the role keeps its default.
        QTest::newRow("data with snake token and name")
            << QByteArray(R"({"data":{"access_token":"tok","name":"Amine"}})") << 200 << true << ""
            << ""
            << "Amine"
            << "Eleveur";
        // The token sits under accessToken at the top level; the profile answer then sets the name
        // and role, so the name given under user is not what ends up in the state.
        QTest::newRow("profile completes the sign-in")
            << QByteArray(R"({"accessToken":"tok","user":{"name":"A"}})") << 200 << false << ""
            << ""
            << "Nadia"
            << "Veterinaire";
        // A successful status without any token still fails, with a fixed message and no reason.
        QTest::newRow("no token") << QByteArray(R"({"data":{"name":"x"}})") << 200 << false
                                  << "Aucun token reçu du serveur"
                                  << ""
                                  << ""
                                  << "";
        // The server's message becomes both the error text and the reason.
        QTest::newRow("server message")
            << QByteArray(R"({"message":"invalid_credentials"})") << 401 << false << "invalid_credentials"
            << "invalid_credentials"
            << ""
            << "";
        // A message nested under data is found too, and the 423 status is kept on the error.
        QTest::newRow("nested message")
            << QByteArray(R"({"data":{"message":"account_locked"}})") << 423 << false << "account_locked"
            << "account_locked"
            << ""
            << "";
        // The reason codes are looked for in a fixed order, wherever they stand in the message.
        QTest::newRow("credentials named after unauthorized")
            << QByteArray(R"({"message":"unauthorized: invalid_credentials, code 7"
    })") << 401
            << false << "unauthorized: invalid_credentials, code 7"
            << "invalid_credentials"
            << ""
            << "";
        // A body that is not JSON gives a generic message built from the status, with no reason.
        QTest::newRow("unreadable body") << QByteArray("<html>") << 502 << false << "Erreur HTTP 502"
                                         << ""
                                         << ""
                                         << "";
    }
    void signInAnswers()
    {
        QFETCH(QByteArray, loginBody);
        QFETCH(int, loginStatus);
        QFETCH(bool, meFails);
        QFETCH(QString, error);
        QFETCH(QString, reason);
        QFETCH(QString, userName);
        QFETCH(QString, role);
        SignInFixture f;
        // Scripts the login reply from the row.
        f.http.answers.insert(QStringLiteral("/auth/login"), {loginStatus, loginBody});
        // Either a network failure on the profile call, or a profile holding a name, a role and an
        // email.
        if (meFails)
            f.http.failures.insert(QStringLiteral("/auth/me"), QStringLiteral("Failed to fetch (reset)"));
        else
            f.http.answers.insert(
                QStringLiteral("/auth/me"),
                answer(200, R"({"data":{"name":"Nadia","role":"Veterinaire","email":"n@x"}})"));
        // The base URL has a trailing slash, which the state stores without.
        const Result<SignInResult> outcome =
            signIn(f.http, f.state, QStringLiteral("http://localhost:3000/api/v1/"), QStringLiteral("0661"),
                   QStringLiteral("s3cret"));
        QCOMPARE(failureOf(outcome), error);
        if (!error.isEmpty()) {
            QCOMPARE(outcome.error().reason(), reason);
            // Rows with status 200 have no HTTP status on their error to check.
            if (loginStatus != 200)
                QCOMPARE(outcome.error().httpStatus(), std::optional<int>(loginStatus));
            // A failed sign-in leaves the user signed out and records no API URL.
            QVERIFY(!f.state.isSignedIn());
            QVERIFY(f.state.lastApiUrl().isEmpty());
            return;
        }
        QCOMPARE(f.state.token(), QStringLiteral("tok"));
        // The token is kept in the secret store under AppState::kTokenKey.
        QCOMPARE(f.secrets.read(QString::fromLatin1(AppState::kTokenKey)),
                 std::optional<QString>(QStringLiteral("tok")));
        QCOMPARE(f.state.apiUrl(), QStringLiteral("http://localhost:3000/api/v1"));
        QCOMPARE(f.state.lastApiUrl(), QStringLiteral("http://localhost:3000/api/v1"));
        QCOMPARE(f.state.userName(), userName);
        QCOMPARE(f.state.role(), role);
        // Without a profile answer the profile keeps its defaults.
        QCOMPARE(f.state.phoneNumber(), meFails ? QString() : QStringLiteral("0661"));
        // The password went out once, in the login body, and is kept nowhere.
        QCOMPARE(f.http.sent.first().body, QByteArray(R"({"password":"s3cret","phoneNumber":"0661"})"));
        // The later profile request must not carry the password.
        for (const HttpRequest &r : f.http.sent.mid(1))
            QVERIFY(!r.body.contains("s3cret"));
        // Neither the password nor the token appears in what the state persists; searching for tok
        // followed by a quote matches the token as a JSON string without matching a key such as
        // "token".
        QVERIFY(!QJsonDocument(f.state.persistedState()).toJson().contains("s3cret"));
        QVERIFY(!QJsonDocument(f.state.persistedState()).toJson().contains("tok\""));
    }

    void plainHttpOnLanIsRefusedWithoutRequest()
    {
        SignInFixture f;
        // Plain HTTP to a LAN address is refused with a message asking for HTTPS.
        QCOMPARE(failureOf(signIn(f.http, f.state, QStringLiteral("http://10.0.0.4:3000/api/v1"),
                                  QStringLiteral("1"), QStringLiteral("p"))),
                 QStringLiteral("L'URL de l'API doit utiliser HTTPS."));
        // The refusal happens before any request is sent.
        QVERIFY(f.http.sent.isEmpty());
    }

    void signInAgainstReferenceServer()
    {
        // The real reference server, signed into with its demo credentials.
        RefServerProcess server;
        SignInFixture f;
        QtHttpTransport http;
        const SignInResult r = signIn(http, f.state, server.apiUrl(), QLatin1String(RefServerProcess::kPhone),
                                      QLatin1String(RefServerProcess::kPassword))
                                   .value();
        // The profile call succeeded against the real server.
        QVERIFY(r.profileLoaded);
        QVERIFY(f.state.isSignedIn());
        QCOMPARE(f.state.userName(), QStringLiteral("Éleveur Démo"));
        // The stored URL and token work for an authenticated call: the profile now answers 200
        // instead of 401.
        ApiClient api(http, f.state.apiUrl(), f.state.token());
        QCOMPARE(api.me().value().status, 200);
    }
};

QTEST_GUILESS_MAIN(TestHttpApi)
#include "tst_http_api.moc"
