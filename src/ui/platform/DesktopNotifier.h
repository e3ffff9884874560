#pragma once
#include "core/platform/Notifier.h"

#include <functional>
#include <memory>

namespace hestal::ui {

// The window's desktop notifier, chosen once at start (chooseNotifier): the freedesktop service
// where the session bus offers it, else a tray icon where the desktop has a tray, else none.
// `onActivated` brings the window forward when the tray icon or one of its messages is clicked.
[[nodiscard]] std::unique_ptr<Notifier> createDesktopNotifier(std::function<void()> onActivated);

} // namespace hestal::ui
