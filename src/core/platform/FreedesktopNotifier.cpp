#include "core/platform/FreedesktopNotifier.h"

#include "core/util/BuildConfig.h"

#ifdef HESTAL_HAVE_DBUS
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace hestal {

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, QString appName, int timeoutMs)
    : m_bus(std::move(bus)), m_appName(std::move(appName)), m_timeoutMs(timeoutMs)
{
}

NotificationPermission FreedesktopNotifier::requestPermission()
{
    m_granted = false;
    if (!m_bus.isConnected())
        return NotificationPermission::Denied;
    // A service that answers GetServerInformation is running and will show what we send.
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kService),
                                       QStringLiteral("GetServerInformation"));
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    m_granted = reply.type() == QDBusMessage::ReplyMessage;
    return m_granted ? NotificationPermission::Granted : NotificationPermission::Denied;
}

void FreedesktopNotifier::show(const QString &title, const QString &body)
{
    if (!m_granted)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kService), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: server default)
    // The icon and the launcher are named by the application id, as installed on Linux.
    const QString id = QString::fromLatin1(build::identifier);
    call << m_appName << quint32(0) << id << title << body << QStringList()
         << QVariantMap{{QStringLiteral("desktop-entry"), id}} << qint32(-1);
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        m_granted = false; // the service went away; ask again on the next run
}

} // namespace hestal
#endif
