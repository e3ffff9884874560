#pragma once
#include "core/util/Result.h"

#include <QJsonArray>
#include <QMutex>
#include <QString>
#include <atomic>

namespace hestal {

class AppState;
class HttpTransport;

// The wilaya → daïra → commune choice lists of the farm dialogs. Serves the built-in
// RegionTable rows and, when online and signed in, the server's own lists instead; any server
// failure is logged and answered with the built-in rows, so no failure reaches the user.
//
// Calls block on the HTTP transport: run them off the GUI thread. wilayas(), loadingWilayas()
// and isOnline() may be read from another thread while a call runs.
class RegionDirectory {
public:
    RegionDirectory(const AppState &state, HttpTransport &transport);

    // Current wilaya choices; empty until fetchWilayas() is first called.
    QJsonArray wilayas() const;
    // True while the server request started by fetchWilayas() runs.
    bool loadingWilayas() const { return m_loadingWilayas.load(); }
    bool isOnline() const;

    // Fills wilayas(): the built-in rows at once, then the server's list when it has one.
    void fetchWilayas();
    // The daïras of one wilaya / the communes of one daïra; an unknown id gives an empty list.
    QJsonArray loadDairas(const QString &wilayaId);
    QJsonArray loadBaladiyas(const QString &dairaId);

private:
    struct Server {
        QString baseUrl;
        QString token;
    };
    // The server to ask, or an empty base URL when offline, signed out or without address.
    Server usableServer() const;
    // GETs <base><path><encoded id>: the list named `key`, or why the server could not give it.
    Result<QJsonArray> requestList(const Server &server, const QString &path, const QString &id,
                                   const QString &key);
    void setWilayas(const QJsonArray &rows);

    const AppState &m_state;
    HttpTransport &m_transport;
    mutable QMutex m_mutex;
    QJsonArray m_wilayas;
    std::atomic<bool> m_loadingWilayas{false};
};

} // namespace hestal
