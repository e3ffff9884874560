/*
 * Runs the reference server as a child process and talks to it over HTTP. The constructor launches
 * it and blocks until it prints the address it bound. Every helper then goes through request(),
 * which sends JSON to the API or admin routes and throws Error on a status that is not ok.
 * record() and allRecords() build on records(), which reads the admin listing.
 */
#include "RefServerProcess.h"

#include "TestSupport.h"
#include "core/db/EntityTypes.h"
#include "core/util/Error.h"

#include <QJsonDocument>
#include <QUrlQuery>

namespace hestal::test {

RefServerProcess::RefServerProcess(const QStringList &extraArgs) : m_http(std::make_unique<QtHttpTransport>())
{
    m_process.setProgram(binPath(QStringLiteral("hestal-refserver")));
    m_process.setArguments(
        QStringList{QStringLiteral("--admin"), QStringLiteral("--port"), QStringLiteral("0")} + extraArgs);
    // Only stderr is forwarded to the test's output; stdout stays readable here for the address
    // line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000))
        qFatal("hestal-refserver did not start");
    while (m_apiUrl.isEmpty()) {
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(30000))
            qFatal("hestal-refserver printed no address");
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(QLatin1String("listening ")))
                m_apiUrl = line.mid(10);
        }
    }
}

RefServerProcess::~RefServerProcess()
{
    kill();
}

void RefServerProcess::kill()
{
    // Returns at once when already stopped, so an explicit kill() followed by the destructor's
    // call is harmless.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The test server keeps nothing on disk: no need to wait for its keep-alive connections.
    m_process.kill();
    m_process.waitForFinished(5000);
}

QJsonObject RefServerProcess::request(const QByteArray &method, const QString &path, const QJsonObject &body)
{
    HttpRequest r;
    r.method = method;
    // baseUrl() drops the trailing /api/v1, so API paths carry that prefix themselves and /__admin
    // paths do not.
    r.url = QUrl(baseUrl() + path);
    // Only POST sends a body and a JSON content type; a GET goes out empty.
    if (method == "POST") {
        r.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    }
    const HttpResponse response = m_http->send(r).value();
    if (!response.ok())
        throw Error(QStringLiteral("refserver %1 answered %2").arg(path).arg(response.status));
    // A body that is not a JSON object yields an empty object.
    return QJsonDocument::fromJson(response.body).object();
}

QString RefServerProcess::login()
{
    const QJsonObject answer = request("POST", QStringLiteral("/api/v1/auth/login"),
                                       {{QStringLiteral("phoneNumber"), QLatin1String(kPhone)},
                                        {QStringLiteral("password"), QLatin1String(kPassword)}});
    // Reads data.accessToken; an answer without it gives an empty token.
    return answer.value(QLatin1String("data")).toObject().value(QLatin1String("accessToken")).toString();
}

QJsonArray RefServerProcess::records(const QString &entity)
{
    return request("GET", QStringLiteral("/__admin/records?entity=") + entity)
        .value(QLatin1String("data"))
        .toArray();
}

QJsonObject RefServerProcess::record(const QString &entity, const QString &id)
{
    // Fetches the whole listing on every call and returns the first record with that id.
    for (const QJsonValue &v : records(entity))
        if (v.toObject().value(QLatin1String("id")).toString() == id)
            return v.toObject();
    return {};
}

QJsonObject RefServerProcess::allRecords()
{
    QJsonObject out;
    // Makes one admin request per entity type.
    for (const QString &type : entityTypeNames())
        out.insert(type, records(type));
    return out;
}

QJsonObject RefServerProcess::upsert(const QString &entity, const QJsonObject &record, bool deleted,
                                     const QJsonValue &version)
{
    QJsonObject body{{QStringLiteral("entity"), entity},
                     {QStringLiteral("record"), record},
                     {QStringLiteral("deleted"), deleted}};
    // With version undefined the field is left out, which lets the server bump the version itself.
    if (!version.isUndefined())
        body.insert(QStringLiteral("version"), version);
    return request("POST", QStringLiteral("/__admin/records"), body).value(QLatin1String("data")).toObject();
}

void RefServerProcess::setFaults(const QJsonArray &rules)
{
    // The reply is discarded, but a failing status still throws from request().
    request("POST", QStringLiteral("/__admin/faults"), {{QStringLiteral("rules"), rules}});
}

QJsonObject RefServerProcess::stats()
{
    return request("GET", QStringLiteral("/__admin/stats"));
}

} // namespace hestal::test
