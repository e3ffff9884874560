#pragma once
#include "core/platform/Notifier.h"

#include <QSystemTrayIcon>
#include <functional>

namespace hestal::ui {

// Desktop notifications as messages of an icon in the system tray: the way on Windows, where
// they appear as the system's toasts. The icon appears when permission is first asked for and
// stays while the application runs; clicking it or one of its messages calls the activation
// handler (the window comes to the front).
class TrayNotifier final : public Notifier {
public:
    TrayNotifier(const QIcon &icon, const QString &toolTip, std::function<void()> onActivated = {});

    bool isPermissionGranted() override;
    // Granted when the desktop has a tray to show the icon in.
    NotificationPermission requestPermission() override;
    void show(const QString &title, const QString &body) override;

private:
    QSystemTrayIcon m_tray;
};

} // namespace hestal::ui
