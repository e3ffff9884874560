#pragma once
// One request for the device's position through the system's positioning source, preferring
// satellites, answered within 10 seconds: the position, or nothing when there is no source, it
// fails or it runs out of time.
#include "ui/kit/map/WebMercator.h"

#include <QObject>
#include <functional>
#include <optional>

namespace hestal::ui::monitor {

inline constexpr int kPositionTimeoutMs = 10000;

// `done` runs once on `context`'s thread, unless `context` is destroyed first.
void requestDevicePosition(QObject *context, std::function<void(std::optional<map::GeoPoint>)> done);

} // namespace hestal::ui::monitor
