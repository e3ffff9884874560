#pragma once
// Heat detection over the readings already stored: each collar's readings in time order go
// through its own pipeline, and every judged window is handed to the caller.
#include "core/db/Database.h"
#include "core/heat/HeatPipeline.h"

#include <functional>

namespace hestal {

struct HeatScanOptions {
    QString animalNumber; // empty: every collar
    QString since;        // ISO date or date-time (UTC); empty: every reading
    HeatPipelineConfig config;
};

struct HeatScanTotals {
    qint64 readings = 0;
    int animals = 0;
    int episodes = 0;
};

// Calls `onWindow` for each judged window and `onEpisode` for each episode that opened, collar by
// collar (numbers in text order). Readings are streamed, never all held at once.
HeatScanTotals scanStoredReadings(
    Database &db, const HeatScanOptions &options,
    const std::function<void(const QString &animalNumber, const HeatWindow &)> &onWindow,
    const std::function<void(const QString &animalNumber, const HeatEpisode &)> &onEpisode = {});

// "2026-12-08T14:00:00Z" from seconds since the epoch.
QString heatTimeText(qint64 seconds);

} // namespace hestal
