/*
 * Turns the kind that chooseNotifier picks into a concrete notifier. The choice depends on whether
 * the notification service is offered and whether a tray is available. Any case that builds
 * nothing falls through to a NullNotifier, so the caller always gets a non-null pointer.
 */
#include "ui/platform/DesktopNotifier.h"

#include "core/platform/FreedesktopNotifier.h"
#include "core/platform/NotifierChoice.h"
#include "core/util/BuildConfig.h"
#include "ui/platform/AppIcon.h"
#include "ui/platform/TrayNotifier.h"

namespace hestal::ui {

std::unique_ptr<Notifier> createDesktopNotifier(std::function<void()> onActivated)
{
    switch (chooseNotifier(notificationServiceOffered(), QSystemTrayIcon::isSystemTrayAvailable())) {
    case NotifierKind::Freedesktop:
#ifdef HESTAL_HAVE_DBUS
        return std::make_unique<FreedesktopNotifier>();
#else
        break; // never offered without D-Bus
#endif
    case NotifierKind::Tray:
        // The tray icon gets the application icon and the product name as its tooltip, and it
        // takes over the activation callback.
        return std::make_unique<TrayNotifier>(applicationIcon(), QString::fromUtf8(build::productName),
                                              std::move(onActivated));
    case NotifierKind::None:
        break;
    }
    return std::make_unique<NullNotifier>();
}

} // namespace hestal::ui
