// Pull of 100,000 records (20,000 animals, 80,000 milk records, their farms) from
// hestal-refserver on loopback into an empty database, against the floor of inserting the
// same rows with one prepared statement per table in one transaction; then a push of 1,000
// pending changes (ten runs of one batch each).
#include "RefServerProcess.h"
#include "TestSupport.h"
#include "core/db/EntityTypes.h"
#include "core/db/RecordStore.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/PayloadMapping.h"
#include "core/sync/SyncEngine.h"
#include "core/util/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace hestal;
using namespace hestal::test;

namespace {

// Returns the seconds spent inserting the given records into a fresh database, and stores the
// total row count in *rows. Conversion happens before the timer starts, so only the inserts are
// measured.
double floorSeconds(const QJsonObject &records, int *rows)
{
    // The rows exactly as the pull would write them, converted before the clock starts.
    QList<QPair<QString, QList<LocalRow>>> tables;
    // One timestamp is shared by every converted row rather than read per row.
    const QString now = SystemClock::instance().nowIso();
    *rows = 0;
    // Tables are walked in kEntityTypes order. A name missing from the records yields an empty
    // array, and that table is skipped later.
    for (const EntityType &e : kEntityTypes) {
        QList<LocalRow> converted;
        for (const QJsonValue &v : records.value(QLatin1String(e.name)).toArray())
            converted << toLocalRow(QString::fromLatin1(e.name), v.toObject(), now);
        *rows += int(converted.size());
        tables.append({QString::fromLatin1(e.table), converted});
    }
    TempDatabase target;
    QElapsedTimer t;
    t.start();
    target.db().transaction([&] {
        for (const auto &[table, converted] : tables) {
            if (converted.isEmpty())
                continue;
            QString columns, marks;
            // The column list and the numbered placeholders come from the first row. Columns a, b,
            // c give "a,b,c" and "?1,?2,?3". Every row of the table must have the same columns in
            // the same order.
            for (qsizetype i = 0; i < converted.first().size(); ++i) {
                columns += (i ? QStringLiteral(",") : QString()) + converted.first().at(i).first;
                marks += (i ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(i + 1);
            }
            Statement &insert =
                target.db().prepare(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns +
                                    QStringLiteral(") VALUES (") + marks + QLatin1Char(')'));
            for (const LocalRow &row : converted) {
                insert.reset();
                // Value i is bound to placeholder i + 1, matching the ?N marks built above.
                for (qsizetype i = 0; i < row.size(); ++i)
                    insert.bind(int(i + 1), row.at(i).second);
                insert.step();
            }
        }
    });
    // The timer is read after the commit. The temporary database is destroyed only after this
    // expression, so teardown is not counted.
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::printf("bench_sync: seeding hestal-refserver with 20,000 animals and 80,000 milk records...\n");
    std::fflush(stdout);
    // 20,000 animals with 4 milk records each gives the 80,000 milk records.
    RefServerProcess server({QStringLiteral("--seed"), QStringLiteral("20000"),
                             QStringLiteral("--milk-per-animal"), QStringLiteral("4"),
                             QStringLiteral("--seed-minimal")});
    const QString token = server.login();

    // Medians of three pulls, each into a fresh database, and of three floors.
    constexpr int kRuns = 3;
    QList<double> pulls, floors;
    int pulledRecords = 0;
    // Holds the last pulled database for the push phase. Each reassignment destroys the previous
    // run's database.
    std::unique_ptr<TempDatabase> kept;
    QtHttpTransport http;
    QElapsedTimer t;
    for (int run = 0; run < kRuns; ++run) {
        auto local = std::make_unique<TempDatabase>();
        // A fresh empty database for each run, so every pull writes every record.
        SyncEngine engine(local->db(), SystemClock::instance(), &http);
        t.restart();
        const SyncResult pulled =
            engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-bench"));
        pulls << t.nsecsElapsed() / 1e9;
        // Keeps the count from the last run only.
        pulledRecords = pulled.pulled;
        if (!pulled.errors.isEmpty())
            std::printf("pull errors: %s\n", qPrintable(pulled.errors.join(QLatin1String("; "))));
        kept = std::move(local);
    }
    const QJsonObject records = server.allRecords();
    int rows = 0;
    for (int run = 0; run < kRuns; ++run)
        floors << floorSeconds(records, &rows);
    // Sorts a copy, so `pulls` keeps run order for the per-run figures printed below.
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double pullSeconds = median(pulls), floor = median(floors);
    std::printf("pull: %d records in %.2f s = %.0f records/s end to end (target >= 20000; median of %d, "
                "runs %.2f/%.2f/%.2f s)\n",
                pulledRecords, pullSeconds, pulledRecords / pullSeconds, kRuns, pulls.at(0), pulls.at(1),
                pulls.at(2));
    std::printf("floor: %d rows in %.2f s = %.0f rows/s (one prepared statement per table, one transaction; "
                "median of %d)\n",
                rows, floor, rows / floor, kRuns);
    std::printf("ratio pull/floor: %.2fx (target <= 3x)\n", pullSeconds / floor);

    TempDatabase &local = *kept;
    SyncEngine engine(local.db(), SystemClock::instance(), &http);
    // 1,000 local changes, pushed by ten runs of one batch of 100.
    RecordStore store(local.db(), SystemClock::instance());
    // All 1,000 milk records go to the first animal found, with quantities from 10 to 29.
    const QString cow = local.db().scalar(QStringLiteral("SELECT id FROM animals LIMIT 1")).toString();
    for (int i = 0; i < 1000; ++i)
        store.milk.create({{QStringLiteral("animal_id"), cow},
                           {QStringLiteral("quantity"), 10 + i % 20},
                           {QStringLiteral("date"), QStringLiteral("2024-05-01")}});
    double total = 0, slowest = 0;
    int pushed = 0;
    // The pushed counts are summed across runs. The milliseconds per run are total seconds / 10 ×
    // 1000, which is total × 100.
    for (int run = 0; run < 10; ++run) {
        t.restart();
        pushed += engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-bench")).pushed;
        const double s = t.nsecsElapsed() / 1e9;
        total += s;
        slowest = std::max(slowest, s);
    }
    std::printf(
        "push: %d changes in 10 runs, %.2f s in all (%.0f ms per run of 100, slowest %.0f ms, each run "
        "includes the six empty pulls)\n",
        pushed, total, total * 100, slowest * 1000);
    return 0;
}
