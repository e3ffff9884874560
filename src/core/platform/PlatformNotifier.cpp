#include "core/platform/FreedesktopNotifier.h"
#include "core/platform/Notifier.h"

namespace hestal {

std::unique_ptr<Notifier> createPlatformNotifier() {
#ifdef HESTAL_HAVE_DBUS
    return std::make_unique<FreedesktopNotifier>();
#else
    return std::make_unique<NullNotifier>();
#endif
}

} // namespace hestal
