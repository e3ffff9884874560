#pragma once
#include <QIcon>

namespace hestal::ui {

// The application's icon at every rendered size up to 256 pixels, for the windows and the tray.
[[nodiscard]] QIcon applicationIcon();

} // namespace hestal::ui
