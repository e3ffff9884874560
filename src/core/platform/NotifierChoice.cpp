#include "core/platform/NotifierChoice.h"

#ifdef HESTAL_HAVE_DBUS
#include "core/platform/FreedesktopNotifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif

namespace hestal {

NotifierKind chooseNotifier(bool hasNotificationService, bool hasTray)
{
    if (hasNotificationService)
        return NotifierKind::Freedesktop;
    return hasTray ? NotifierKind::Tray : NotifierKind::None;
}

#ifdef HESTAL_HAVE_DBUS
bool notificationServiceOffered(const QDBusConnection &bus)
{
    QDBusConnectionInterface *daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    const QString service = QLatin1String(FreedesktopNotifier::kService);
    // Most notification daemons are started by the bus on the first call, so an activatable
    // service counts as much as a running one.
    if (daemon->isServiceRegistered(service).value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

bool notificationServiceOffered()
{
    return notificationServiceOffered(QDBusConnection::sessionBus());
}
#else
bool notificationServiceOffered()
{
    return false;
}
#endif

} // namespace hestal
