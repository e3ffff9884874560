#include "core/regions/RegionDirectory.h"

#include "core/state/AppState.h"
#include "core/regions/RegionTable.h"
#include "core/net/HttpTransport.h"
#include "core/util/Error.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutexLocker>
#include <QUrl>

#include <exception>

namespace hestal {

namespace {

void logFallback(const char *operation, const std::exception &error)
{
    qWarning().noquote() << QStringLiteral("[use-regions] %1: falling back to offline data.")
                                .arg(QLatin1String(operation))
                         << QString::fromUtf8(error.what());
}

// The list is data.<key> when that is an array, else the top-level <key>, else empty.
QJsonArray listFromAnswer(const QJsonObject &answer, const QString &key)
{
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
    if (!m_state.isOnline() || m_state.apiUrl().isEmpty() || m_state.token().isEmpty())
        return {};
    return {m_state.apiUrl(), m_state.token()};
}

void RegionDirectory::setWilayas(const QJsonArray &rows)
{
    QMutexLocker lock(&m_mutex);
    m_wilayas = rows;
}

QJsonArray RegionDirectory::requestList(const Server &server, const QString &path, const QString &id,
                                        const QString &key)
{
    HttpRequest request;
    // The id is one path segment: spaces, apostrophes and any slash or '?' travel encoded.
    request.url = QUrl(server.baseUrl + path + QString::fromLatin1(QUrl::toPercentEncoding(id)));
    request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + server.token.toUtf8()});
    const HttpResponse response = m_transport.send(request);
    if (!response.ok())
        throw Error(QStringLiteral("HTTP %1").arg(response.status));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Error(QStringLiteral("Invalid JSON in answer: %1").arg(parseError.errorString()));
    return listFromAnswer(doc.object(), key);
}

void RegionDirectory::fetchWilayas()
{
    setWilayas(RegionTable::instance().wilayas());
    const Server server = usableServer();
    if (server.baseUrl.isEmpty())
        return;
    m_loadingWilayas = true;
    try {
        const QJsonArray rows = requestList(server, QStringLiteral("/regions/wilayas"), {}, QStringLiteral("wilayas"));
        if (!rows.isEmpty())
            setWilayas(rows);
    } catch (const std::exception &error) {
        logFallback("fetchWilayas", error);
    }
    m_loadingWilayas = false;
}

QJsonArray RegionDirectory::loadDairas(const QString &wilayaId)
{
    const QJsonArray offline = RegionTable::instance().dairasOf(wilayaId);
    const Server server = usableServer();
    if (server.baseUrl.isEmpty())
        return offline;
    try {
        const QJsonArray rows = requestList(server, QStringLiteral("/regions/dairas/"), wilayaId, QStringLiteral("dairas"));
        return rows.isEmpty() ? offline : rows;
    } catch (const std::exception &error) {
        logFallback("loadDairas", error);
        return offline;
    }
}

QJsonArray RegionDirectory::loadBaladiyas(const QString &dairaId)
{
    const QJsonArray offline = RegionTable::instance().baladiyasOf(dairaId);
    const Server server = usableServer();
    if (server.baseUrl.isEmpty())
        return offline;
    try {
        const QJsonArray rows =
            requestList(server, QStringLiteral("/regions/baladiyas/"), dairaId, QStringLiteral("baladiyas"));
        return rows.isEmpty() ? offline : rows;
    } catch (const std::exception &error) {
        logFallback("loadBaladiyas", error);
        return offline;
    }
}

} // namespace hestal
