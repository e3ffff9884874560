#include "core/platform/FreedesktopNotifier.h"
#include "core/platform/Notifier.h"
#include "core/platform/NotifierChoice.h"

namespace hestal {

std::unique_ptr<Notifier> createPlatformNotifier()
{
    // Without a window there is no tray icon to fall back on.
#ifdef HESTAL_HAVE_DBUS
    if (chooseNotifier(notificationServiceOffered(), false) == NotifierKind::Freedesktop)
        return std::make_unique<FreedesktopNotifier>();
#endif
    return std::make_unique<NullNotifier>();
}

} // namespace hestal
