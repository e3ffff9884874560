/*
 * Replays stored sensor_data rows through a new HeatPipeline per animal and reports each window
 * and each opened episode through callbacks. Rows arrive ordered by animal and reception time. A
 * change of animal number therefore finishes the previous pipeline, judging up to its last
 * reading, before the next one starts. Output is drained every 64 windows and at each finish, so a
 * long history never piles up in memory. The totals count animals, readings and opened episodes.
 */
#include "core/heat/HeatScan.h"

#include "core/db/SqlRows.h"

#include <QDateTime>

namespace hestal {

namespace {

// An empty or NULL animal number or since disables its filter. Timestamps compare as text, so
// `since` must share the stored format.
const QString kReadings = QStringLiteral(
    "SELECT animal_number, timestamp_reception, ax, ay, az, gx, gy, gz, anx, \"any\", anz, temperature, "
    "latitude, longitude FROM sensor_data WHERE (coalesce(?1, '') = '' OR animal_number = ?1) AND "
    "(coalesce(?2, '') = '' OR timestamp_reception >= ?2) ORDER BY animal_number, timestamp_reception");

qint64 secondsOf(const char *text, int size)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text, size), Qt::ISODate);
    // An unparseable timestamp gives 0, which feed then ignores.
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

} // namespace

QString heatTimeText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

HeatScanTotals scanStoredReadings(Database &db, const HeatScanOptions &options,
                                  const std::function<void(const QString &, const HeatWindow &)> &onWindow,
                                  const std::function<void(const QString &, const HeatEpisode &)> &onEpisode)
{
    HeatScanTotals totals;
    QString current;
    std::optional<HeatPipeline> pipeline;
    HeatPipeline::Output out;
    const auto drain = [&] {
        for (const HeatWindow &w : out.windows)
            onWindow(current, w);
        for (const HeatEpisode &e : out.opened) {
            ++totals.episodes;
            // onEpisode may be empty; onWindow is always called.
            if (onEpisode)
                onEpisode(current, e);
        }
        out = {};
    };
    const auto finish = [&] {
        if (!pipeline)
            return;
        // The last windows of the collar are judged up to its last reading.
        pipeline->advanceTo(pipeline->lastReadingTime(), out);
        drain();
    };
    sqlrows::forEach(db, kReadings, {options.animalNumber, options.since}, [&](Statement &st) {
        sqlite3_stmt *s = st.handle();
        const auto text = [s](int c) {
            return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)),
                                     sqlite3_column_bytes(s, c));
        };
        const QString number = text(0);
        if (!pipeline || number != current) {
            finish();
            current = number;
            // Each animal starts from empty habits; no saved state is used.
            pipeline.emplace(options.config);
            ++totals.animals;
        }
        HeatReading r;
        r.time =
            secondsOf(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)), sqlite3_column_bytes(s, 1));
        double *fields[] = {&r.ax,  &r.ay,  &r.az,  &r.gx,          &r.gy,       &r.gz,
                            &r.anx, &r.any, &r.anz, &r.temperature, &r.latitude, &r.longitude};
        // Columns 2 to 13 fill the fields in the order of the SELECT.
        for (int i = 0; i < 12; ++i)
            *fields[i] = sqlite3_column_double(s, i + 2);
        ++totals.readings;
        pipeline->feed(r, out);
        if (out.windows.size() >= 64)
            drain();
    });
    finish();
    return totals;
}

} // namespace hestal
