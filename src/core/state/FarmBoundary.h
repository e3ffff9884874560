#pragma once
#include "core/state/KeyValueFile.h"

#include <QJsonArray>

namespace hestal {

inline constexpr const char *kFarmBoundaryKey = "farm_boundary";

// The stored list of {lat, lng} points, or an empty list when missing or unreadable.
inline QJsonArray readFarmBoundary(KeyValueFile &store)
{
    const QJsonValue v = store.get(QLatin1String(kFarmBoundaryKey));
    return v.isArray() ? v.toArray() : QJsonArray();
}

// Failures are dropped: the boundary is a convenience, never worth an error dialog.
inline void writeFarmBoundary(KeyValueFile &store, const QJsonArray &points)
{
    store.set(QLatin1String(kFarmBoundaryKey), points);
    store.save();
}

} // namespace hestal
