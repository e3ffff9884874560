/*
 * Runs live heat detection collar by collar and keeps what it needs between rounds in
 * heat_pipeline_state. runHeatDetection lists the collars with their newest reception time and
 * restores each collar's pipeline from its stored JSON. It feeds the pipeline only the readings
 * after the stored last reading and advances it to the present. Then, in one transaction, it
 * closes the event left open by the previous round, turns opened episodes into heat events and
 * saves the new state. collarHeatStatuses reads that saved state back for display.
 */
#include "core/host/HeatLive.h"

#include "core/db/RecordStore.h"
#include "core/db/SqlRows.h"
#include "core/heat/HeatScan.h"
#include "core/util/Error.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

namespace hestal {

namespace {

constexpr int kTrendWindows = 32; // eight hours of windows

// The newest time is compared as text with the stored last reading, so both must use the same
// timestamp format.
const QString kCollars =
    QStringLiteral("SELECT animal_number, MAX(timestamp_reception) FROM sensor_data GROUP BY animal_number");
// Columns 1 to 12 are read by position into ax through longitude in runHeatDetection, so their
// order must match that array. A null last reading becomes the empty string, so the collar is read
// from its first reading.
const QString kReadingsAfter = QStringLiteral(
    "SELECT timestamp_reception, ax, ay, az, gx, gy, gz, anx, \"any\", anz, temperature, latitude, longitude "
    "FROM sensor_data WHERE animal_number = ?1 AND timestamp_reception > coalesce(?2, '') ORDER BY "
    "timestamp_reception");

qint64 secondsOf(const QString &text)
{
    const QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    // An empty or unparsable time gives 0.
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

QString isoOf(qint64 seconds)
{
    return Clock::toIsoMs(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC));
}

// A collar's state between rounds. pipeline is the HeatPipeline's saved JSON and scores the recent
// window scores, null where a window was not ready. ready is the flag of the latest window,
// openEventId the heat event still open, and lastReading the reception time read up to.
struct CollarState {
    QJsonObject pipeline;
    QJsonArray scores;
    bool ready = false;
    QString openEventId;
    QString lastReading;
};

CollarState loadState(Database &db, const QString &number)
{
    CollarState s;
    const auto row = db.selectOne(
        QStringLiteral(
            "SELECT state, open_event_id, last_reading FROM heat_pipeline_state WHERE animal_number = ?1"),
        {number});
    // A collar with no stored row starts with an empty pipeline and an empty last reading, so all
    // its readings are read.
    if (!row)
        return s;
    // Text that does not parse as a JSON object yields an empty object, so every field takes its
    // default.
    const QJsonObject state =
        QJsonDocument::fromJson(row->value(QLatin1String("state")).toString().toUtf8()).object();
    s.pipeline = state.value(QLatin1String("pipeline")).toObject();
    s.scores = state.value(QLatin1String("scores")).toArray();
    s.ready = state.value(QLatin1String("ready")).toBool();
    s.openEventId = row->value(QLatin1String("open_event_id")).toString();
    s.lastReading = row->value(QLatin1String("last_reading")).toString();
    return s;
}

void saveState(Database &db, const QString &number, const CollarState &s, const Clock &clock)
{
    const QJsonObject state{{QStringLiteral("pipeline"), s.pipeline},
                            {QStringLiteral("scores"), s.scores},
                            {QStringLiteral("ready"), s.ready}};
    // One row per collar, replaced each round; an empty event id is written as NULL.
    db.execute(
        QStringLiteral("INSERT OR REPLACE INTO heat_pipeline_state(animal_number, state, open_event_id, "
                       "last_reading, updated_at) VALUES (?1, ?2, ?3, ?4, ?5)"),
        {number, QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact)),
         s.openEventId.isEmpty() ? QVariant() : QVariant(s.openEventId), s.lastReading, clock.nowIso()});
}

QJsonObject eventOf(const QString &animalId, const HeatEpisode &e)
{
    const HeatWindow &peak = e.peak;
    // A fresh id on every call. Scores and features come from the episode's peak window, while
    // detected_at is the episode's onset.
    return {{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
            {QStringLiteral("animal_id"), animalId},
            {QStringLiteral("heat_score"), peak.score.heatScore},
            {QStringLiteral("delta_t"), peak.score.deltaT},
            {QStringLiteral("dt_dt"), peak.score.thermalGradient},
            {QStringLiteral("activity_index"), peak.features.activity},
            {QStringLiteral("mount_count"), peak.features.mounts},
            {QStringLiteral("posture_ratio"), peak.features.posture},
            {QStringLiteral("gps_distance"), peak.features.distance},
            {QStringLiteral("entropy"), peak.features.entropy},
            {QStringLiteral("confidence"), heatConfidenceName(peak.score.confidence)},
            {QStringLiteral("status"), QStringLiteral("DETECTED")},
            {QStringLiteral("detected_at"), isoOf(e.onset)}};
}

// The heat ended with its last alert window.
void markEnded(Database &db, const QString &eventId, const HeatEpisode &e)
{
    db.execute(QStringLiteral("UPDATE heat_events SET ended_at = ?1 WHERE id = ?2"),
               {isoOf(e.lastAlert), eventId});
}

} // namespace

QHash<QString, QString> collarAssignments(Database &db)
{
    QHash<QString, QString> out;
    for (const Row &r : db.select(QStringLiteral("SELECT animal_number, animal_id FROM collar_assignments")))
        out.insert(r.value(QLatin1String("animal_number")).toString(),
                   r.value(QLatin1String("animal_id")).toString());
    return out;
}

void assignCollar(Database &db, const QString &number, const QString &animalId, const Clock &clock)
{
    const QString collar = number.trimmed();
    if (collar.isEmpty())
        throw Error(ErrorKind::InvalidInput, QStringLiteral("a collar number is required"));
    // The delete frees both this collar and this cow, so a move is one delete plus one insert.
    // With an empty id only the delete runs.
    db.transaction([&] {
        db.execute(
            QStringLiteral("DELETE FROM collar_assignments WHERE animal_number = ?1 OR animal_id = ?2"),
            {collar, animalId});
        if (animalId.isEmpty())
            return;
        if (!db.selectOne(QStringLiteral("SELECT 1 FROM animals WHERE id = ?1"), {animalId}))
            throw Error(ErrorKind::NotFound, QStringLiteral("no animal %1").arg(animalId));
        db.execute(QStringLiteral("INSERT INTO collar_assignments(animal_number, animal_id, assigned_at) "
                                  "VALUES (?1, ?2, ?3)"),
                   {collar, animalId, clock.nowIso()});
    });
}

HeatPipelineConfig heatConfigOf(Database &db, const Clock &clock, HeatPipelineConfig base)
{
    RecordStore store(db, clock);
    const Row config = store.heat.configGet();
    const double threshold = config.value(QLatin1String("alert_threshold")).toDouble(base.alertThreshold);
    const double window = config.value(QLatin1String("window_hours")).toDouble(base.windowHours);
    if (threshold > 0 && threshold <= 1)
        base.alertThreshold = threshold;
    if (window >= 0.5 && window <= 24)
        base.windowHours = window;
    // offsetFromUtc is in seconds, so an offset of 3600 s is stored as 60 minutes.
    base.utcOffsetMinutes = clock.timeZone().offsetFromUtc(clock.now()) / 60;
    return base;
}

HeatLiveReport runHeatDetection(Database &db, const Clock &clock, const HeatPipelineConfig &config)
{
    HeatLiveReport report;
    RecordStore store(db, clock);
    const QHash<QString, QString> worn = collarAssignments(db);
    const qint64 now = clock.now().toSecsSinceEpoch();
    QList<QPair<QString, QString>> collars;
    // The list is collected in full before the loop, so this statement has finished before each
    // collar's own reads and writes.
    sqlrows::forEach(db, kCollars, {}, [&](Statement &st) {
        collars.append({st.value(0).toString(), st.value(1).toString()});
    });
    for (const auto &[number, newest] : collars) {
        CollarState state = loadState(db, number);
        HeatPipeline pipeline = HeatPipeline::restore(state.pipeline, config);
        HeatPipeline::Output out;
        // A collar with nothing newer is neither counted nor read, but it is still advanced below.
        if (newest > state.lastReading) {
            ++report.collars;
            sqlrows::forEach(db, kReadingsAfter, {number, state.lastReading}, [&](Statement &st) {
                HeatReading r;
                r.time = secondsOf(st.value(0).toString());
                double *fields[] = {&r.ax,  &r.ay,  &r.az,  &r.gx,          &r.gy,       &r.gz,
                                    &r.anx, &r.any, &r.anz, &r.temperature, &r.latitude, &r.longitude};
                // i + 1 skips the timestamp in column 0.
                for (int i = 0; i < 12; ++i)
                    *fields[i] = st.value(i + 1).toDouble();
                pipeline.feed(r, out);
                ++report.readings;
            });
            // Moves on to the newest time taken from the collar list.
            state.lastReading = newest;
        }
        // A silent collar's episode still ends: the windows up to now are judged.
        pipeline.advanceTo(now, out);
        for (const HeatWindow &w : out.windows) {
            // A window that is not ready stores null, which collarHeatStatuses skips; ready
            // follows the last window judged.
            state.scores.append(w.ready ? w.score.heatScore : QJsonValue());
            state.ready = w.ready;
        }
        // The oldest scores drop first, so at most 32 are kept.
        while (state.scores.size() > kTrendWindows)
            state.scores.removeFirst();

        const QString cow = worn.value(number);
        db.transaction([&] {
            // The episode left open by the last round is the first to close in this one.
            if (!out.closed.isEmpty() && !state.openEventId.isEmpty()) {
                const auto event = db.selectOne(
                    QStringLiteral("SELECT status FROM heat_events WHERE id = ?1"), {state.openEventId});
                if (event && event->value(QLatin1String("status")).toString() == QLatin1String("DETECTED")) {
                    store.heat.eventsUpdateStatus(state.openEventId, QString::fromLatin1(kHeatExpired));
                    ++report.eventsExpired;
                }
                markEnded(db, state.openEventId, out.closed.first());
                state.openEventId.clear();
            }
            // Episodes of a collar worn by a cow become heat events; one that already ended in this
            // round (a round catching up on hours of readings) is stored as ended.
            for (const HeatEpisode &e : out.opened) {
                // A collar on no cow creates no event, so it keeps no open event id from this
                // round.
                if (cow.isEmpty())
                    continue;
                const QJsonObject record = eventOf(cow, e);
                const QString id = record.value(QLatin1String("id")).toString();
                store.heat.eventsCreate(record);
                ++report.eventsCreated;
                // The same onset as the pipeline's still-open episode means the event stays open
                // for a later round. Otherwise the episode also closed during this round.
                if (pipeline.openEpisode() && pipeline.openEpisode()->onset == e.onset) {
                    state.openEventId = id;
                } else {
                    store.heat.eventsUpdateStatus(id, QString::fromLatin1(kHeatExpired));
                    ++report.eventsExpired;
                    for (const HeatEpisode &closed : out.closed)
                        if (closed.onset == e.onset)
                            markEnded(db, id, closed);
                }
            }
            // Saved in the same transaction as the event changes above.
            state.pipeline = pipeline.saveState();
            saveState(db, number, state, clock);
        });
    }
    return report;
}

QList<CollarHeatStatus> collarHeatStatuses(Database &db)
{
    QList<CollarHeatStatus> out;
    // Ordered by length, then text, so collar "9" comes before "10". The left joins leave the
    // animal fields empty for a collar on no cow.
    for (const Row &r : db.select(QStringLiteral(
             "SELECT s.animal_number, s.state, s.last_reading, c.animal_id, a.name, a.boucle_number "
             "FROM heat_pipeline_state s LEFT JOIN collar_assignments c ON c.animal_number = s.animal_number "
             "LEFT JOIN animals a ON a.id = c.animal_id ORDER BY length(s.animal_number), "
             "s.animal_number"))) {
        CollarHeatStatus s;
        s.animalNumber = r.value(QLatin1String("animal_number")).toString();
        s.animalId = r.value(QLatin1String("animal_id")).toString();
        s.animalName = r.value(QLatin1String("name")).toString();
        s.boucleNumber = r.value(QLatin1String("boucle_number")).toString();
        s.lastReading = secondsOf(r.value(QLatin1String("last_reading")).toString());
        const QJsonObject state =
            QJsonDocument::fromJson(r.value(QLatin1String("state")).toString().toUtf8()).object();
        s.ready = state.value(QLatin1String("ready")).toBool();
        for (const QJsonValue &v : state.value(QLatin1String("scores")).toArray())
            if (v.isDouble())
                s.trend.append(v.toDouble());
        // The latest ready score, or 0 when no window has been ready yet.
        s.score = s.trend.isEmpty() ? 0 : s.trend.last();
        // An "episode" key in the saved pipeline state marks a collar that is in heat now.
        s.inHeat = state.value(QLatin1String("pipeline")).toObject().contains(QLatin1String("episode"));
        out.append(s);
    }
    return out;
}

} // namespace hestal
