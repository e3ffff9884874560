/*
 * Answers the region choice lists by reading the built-in RegionTable first and, when a server is
 * usable, replacing those rows with a list fetched over the transport using a bearer token. Every
 * failure path (transport, HTTP status, bad JSON) is logged and ends in the built-in rows. An
 * empty server list ends in the built-in rows too. Only the wilaya list is kept, behind a mutex,
 * so other threads can read it during a fetch. Daïras and communes are returned directly to the
 * caller.
 */
#include "core/regions/RegionDirectory.h"

#include "core/net/HttpTransport.h"
#include "core/regions/RegionTable.h"
#include "core/state/AppState.h"
#include "core/util/Error.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QUrl>

namespace hestal {

namespace {

void logFallback(const char *operation, const Error &error)
{
    // One warning per failed request, naming the operation so the log shows which list fell back.
    qWarning().noquote()
        << QStringLiteral("[use-regions] %1: falling back to offline data.").arg(QLatin1String(operation))
        << error.message();
}

// The list is data.<key> when that is an array, else the top-level <key>, else empty.
QJsonArray listFromAnswer(const QJsonObject &answer, const QString &key)
{
    // A missing "data" or one that is not an object reads as an empty object, so the lookup falls
    // through. {"data":{"dairas":[…]}} and {"dairas":[…]} both give the array. An answer with
    // neither gives an empty list.
    const QJsonValue nested = answer.value(QLatin1String("data")).toObject().value(key);
    if (nested.isArray())
        return nested.toArray();
    return answer.value(key).toArray();
}

} // namespace

RegionDirectory::RegionDirectory(const AppState &state, HttpTransport &transport)
    : m_state(state), m_transport(transport)
{
}

QJsonArray RegionDirectory::wilayas() const
{
    QMutexLocker lock(&m_mutex);
    return m_wilayas;
}

bool RegionDirectory::isOnline() const
{
    return m_state.isOnline();
}

RegionDirectory::Server RegionDirectory::usableServer() const
{
    // All three are needed; a missing token or address counts the same as being offline.
    if (!m_state.isOnline() || m_state.apiUrl().isEmpty() || m_state.token().isEmpty())
        return {};
    return {m_state.apiUrl(), m_state.token()};
}

void RegionDirectory::setWilayas(const QJsonArray &rows)
{
    QMutexLocker lock(&m_mutex);
    m_wilayas = rows;
}

Result<QJsonArray> RegionDirectory::requestList(const Server &server, const QString &path, const QString &id,
                                                const QString &key)
{
    HttpRequest request;
    // The id is one path segment: spaces, apostrophes and any slash or '?' travel encoded.
    request.url = QUrl(server.baseUrl + path + QString::fromLatin1(QUrl::toPercentEncoding(id)));
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + server.token.toUtf8()});
    const Result<HttpResponse> answer = m_transport.send(request);
    if (!answer.ok())
        return answer.error();
    const HttpResponse &response = answer.value();
    // A non-success status becomes an error before the body is read, so an error page is never
    // parsed as a list.
    if (!response.ok())
        return Error::fromHttpStatus(response.status, QStringLiteral("HTTP %1").arg(response.status));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Error(ErrorKind::Protocol,
                     QStringLiteral("Invalid JSON in answer: %1").arg(parseError.errorString()));
    // A JSON array at the top level gives an empty object here, hence an empty list and the
    // offline rows.
    return listFromAnswer(doc.object(), key);
}

void RegionDirectory::fetchWilayas()
{
    // The built-in rows are published before any request, so readers never see an empty list while
    // the server is asked.
    setWilayas(RegionTable::instance().wilayas());
    const Server server = usableServer();
    if (server.baseUrl.isEmpty())
        return;
    // Raised only around the request; a call with no usable server returns without raising it.
    m_loadingWilayas = true;
    const Result<QJsonArray> rows =
        requestList(server, QStringLiteral("/regions/wilayas"), {}, QStringLiteral("wilayas"));
    if (!rows.ok())
        logFallback("fetchWilayas", rows.error());
    else if (!rows.value().isEmpty())
        setWilayas(rows.value());
    m_loadingWilayas = false;
}

QJsonArray RegionDirectory::loadDairas(const QString &wilayaId)
{
    // Computed before the server is asked, so every failure branch has its answer ready.
    const QJsonArray offline = RegionTable::instance().dairasOf(wilayaId);
    const Server server = usableServer();
    if (server.baseUrl.isEmpty())
        return offline;
    const Result<QJsonArray> rows =
        requestList(server, QStringLiteral("/regions/dairas/"), wilayaId, QStringLiteral("dairas"));
    if (!rows.ok()) {
        logFallback("loadDairas", rows.error());
        return offline;
    }
    return rows.value().isEmpty() ? offline : rows.value();
}

QJsonArray RegionDirectory::loadBaladiyas(const QString &dairaId)
{
    // The commune list follows the same path as loadDairas, keyed by daïra id.
    const QJsonArray offline = RegionTable::instance().baladiyasOf(dairaId);
    const Server server = usableServer();
    if (server.baseUrl.isEmpty())
        return offline;
    const Result<QJsonArray> rows =
        requestList(server, QStringLiteral("/regions/baladiyas/"), dairaId, QStringLiteral("baladiyas"));
    if (!rows.ok()) {
        logFallback("loadBaladiyas", rows.error());
        return offline;
    }
    return rows.value().isEmpty() ? offline : rows.value();
}

} // namespace hestal
