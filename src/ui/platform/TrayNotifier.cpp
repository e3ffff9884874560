#include "ui/platform/TrayNotifier.h"

namespace hestal::ui {

namespace {
// Long enough to be read; the system may keep the message in its notification centre after.
constexpr int kMessageMs = 10000;
} // namespace

TrayNotifier::TrayNotifier(const QIcon &icon, const QString &toolTip, std::function<void()> onActivated)
{
    m_tray.setIcon(icon);
    m_tray.setToolTip(toolTip);
    if (onActivated) {
        QObject::connect(&m_tray, &QSystemTrayIcon::messageClicked, &m_tray, onActivated);
        QObject::connect(&m_tray, &QSystemTrayIcon::activated, &m_tray,
                         [onActivated](QSystemTrayIcon::ActivationReason reason) {
                             if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                                 onActivated();
                         });
    }
}

bool TrayNotifier::isPermissionGranted()
{
    return m_tray.isVisible();
}

NotificationPermission TrayNotifier::requestPermission()
{
    // The tray can come and go (a restarted task bar, a changed desktop): ask each time.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray.hide();
        return NotificationPermission::Denied;
    }
    m_tray.show();
    return m_tray.isVisible() ? NotificationPermission::Granted : NotificationPermission::Denied;
}

void TrayNotifier::show(const QString &title, const QString &body)
{
    if (m_tray.isVisible())
        m_tray.showMessage(title, body, m_tray.icon(), kMessageMs);
}

} // namespace hestal::ui
