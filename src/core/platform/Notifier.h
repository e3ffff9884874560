#pragma once
// Desktop notifications: a permission check, a permission request and showing one notification.
// The alert generator only talks to this interface. On Linux the real one speaks the
// freedesktop notification protocol over D-Bus (FreedesktopNotifier). On Windows the tray
// balloon/toast needs QSystemTrayIcon, i.e. Qt Widgets, which the core never links: the shell
// provides that implementation and hands it to the record store.
#include <QString>
#include <memory>

namespace hestal {

enum class NotificationPermission { Granted, Denied };

class Notifier {
public:
    virtual ~Notifier() = default;
    // True once the platform has said it can show notifications.
    virtual bool isPermissionGranted() = 0;
    // Asks the platform; Granted only when it can really show them.
    virtual NotificationPermission requestPermission() = 0;
    virtual void show(const QString &title, const QString &body) = 0;
};

// No desktop notifications at all: never granted, shows nothing.
class NullNotifier final : public Notifier {
public:
    bool isPermissionGranted() override { return false; }
    NotificationPermission requestPermission() override { return NotificationPermission::Denied; }
    void show(const QString &, const QString &) override {}
};

// The best notifier this platform offers without a window: freedesktop notifications over D-Bus
// where available, else the null notifier.
std::unique_ptr<Notifier> createPlatformNotifier();

} // namespace hestal
