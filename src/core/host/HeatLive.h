#pragma once
// Live heat detection over the readings the pollers store: each round reads every collar on from
// where its last round stopped, keeps each collar's habits and open episode in the database, and
// turns a heat episode of a collar worn by a cow into one heat event. Runs on any thread with its
// own connection.
#include "core/db/Database.h"
#include "core/heat/HeatPipeline.h"
#include "core/util/Clock.h"

#include <QHash>

namespace hestal {

// The collars the breeder put on cows: collar number on the wire → animal id.
[[nodiscard]] QHash<QString, QString> collarAssignments(Database &db);
// Puts collar `number` on cow `animalId` (an empty id takes it off). A collar is on one cow at a
// time and a cow wears one collar: putting it on another cow moves it. Throws on an unknown cow.
void assignCollar(Database &db, const QString &number, const QString &animalId, const Clock &clock);

// Stored value of a heat event that ended without the breeder confirming or dismissing it.
inline constexpr const char *kHeatExpired = "EXPIRED";

struct HeatLiveReport {
    int collars = 0;     // collars read on
    qint64 readings = 0; // readings folded in
    int eventsCreated = 0;
    int eventsExpired = 0;
};

// The heat model's settings of the farm (threshold, window) on top of `base`.
[[nodiscard]] HeatPipelineConfig heatConfigOf(Database &db, const Clock &clock, HeatPipelineConfig base = {});

// One round. Readings of a collar worn by no cow are scored but raise nothing.
HeatLiveReport runHeatDetection(Database &db, const Clock &clock, const HeatPipelineConfig &config);

// What the heat screen shows of each collar: its cow, last reading, whether its habits are
// known, its latest score and the scores of its last hours (oldest first), and whether it is in
// an episode now.
struct CollarHeatStatus {
    QString animalNumber;
    QString animalId;
    QString animalName, boucleNumber;
    qint64 lastReading = 0;
    bool ready = false;
    double score = 0;
    QList<double> trend;
    bool inHeat = false;
};
[[nodiscard]] QList<CollarHeatStatus> collarHeatStatuses(Database &db);

} // namespace hestal
