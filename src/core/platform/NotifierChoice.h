#pragma once
// Which desktop notifier a process uses, decided once at start. The desktop's own notification
// service is preferred where the session bus offers it: it shows alerts the desktop's way and
// needs no icon in the tray. Otherwise a tray icon's message does (Windows, or a desktop with a
// tray but no notification service). Without either, alerts stay inside the window.
class QDBusConnection;

namespace hestal {

enum class NotifierKind { Freedesktop, Tray, None };

[[nodiscard]] NotifierKind chooseNotifier(bool hasNotificationService, bool hasTray);

// True when the freedesktop notification service runs on the session bus or the bus can start
// it. Always false in a build without D-Bus.
[[nodiscard]] bool notificationServiceOffered();
#ifdef HESTAL_HAVE_DBUS
[[nodiscard]] bool notificationServiceOffered(const QDBusConnection &bus);
#endif

} // namespace hestal
