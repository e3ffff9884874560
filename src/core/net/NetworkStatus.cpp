/*
 * Tracks whether the platform considers the machine online, using QNetworkInformation with a
 * reachability backend loaded on first use. When no backend loads, it reports online. The
 * constructor reads the current state once, then follows reachabilityChanged and emits
 * onlineChanged only when the state actually flips.
 */
#include "core/net/NetworkStatus.h"

#include <QNetworkInformation>

namespace hestal {

namespace {

QNetworkInformation *platformInfo()
{
    // Loading may fail on a platform without a backend; instance() then stays null and callers
    // treat that as online.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    return QNetworkInformation::instance();
}

bool isReachable(QNetworkInformation::Reachability r)
{
    // Loopback servers stay usable with a local-only network.
    return r != QNetworkInformation::Reachability::Disconnected;
}

} // namespace

bool NetworkStatus::platformOnline()
{
    QNetworkInformation *info = platformInfo();
    return !info || isReachable(info->reachability());
}

NetworkStatus::NetworkStatus(QObject *parent) : QObject(parent), m_online(platformOnline())
{
    if (QNetworkInformation *info = platformInfo())
        connect(info, &QNetworkInformation::reachabilityChanged, this,
                [this](QNetworkInformation::Reachability r) {
                    const bool online = isReachable(r);
                    // Moves between reachable states, such as Local to Online, emit nothing.
                    if (online == m_online)
                        return;
                    m_online = online;
                    Q_EMIT onlineChanged(online);
                });
}

} // namespace hestal
