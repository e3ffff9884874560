#pragma once
#include "core/platform/Notifier.h"

#ifdef HESTAL_HAVE_DBUS
#include <QDBusConnection>

namespace hestal {

// Notifications through org.freedesktop.Notifications on the session bus. There is no
// permission prompt in that protocol: permission counts as granted once the notification
// service has answered on the bus, and is dropped again when a Notify call fails.
class FreedesktopNotifier final : public Notifier {
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QString appName = QStringLiteral("Hestal Desktop"), int timeoutMs = 3000);

    bool isPermissionGranted() override { return m_granted; }
    NotificationPermission requestPermission() override;
    void show(const QString &title, const QString &body) override;

    static constexpr const char *kService = "org.freedesktop.Notifications";
    static constexpr const char *kPath = "/org/freedesktop/Notifications";

private:
    QDBusConnection m_bus;
    QString m_appName;
    int m_timeoutMs;
    bool m_granted = false;
};

} // namespace hestal
#endif
