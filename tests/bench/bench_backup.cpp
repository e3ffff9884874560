// Backup and full export of a herd of 10,000 animals and 100,000 milk records: the backup's
// total time and the longest pause of the main thread while it runs (the main thread ticks a
// 1 ms timer and reads and writes its own connection, as the window does), and the time of
// export-all.
#include "TestSupport.h"
#include "core/db/BackupSchedule.h"
#include "core/db/FullExport.h"
#include "core/util/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;

namespace {

// Writes one farm, 10,000 Holstein females and ten milk records per animal, 110,001 rows in one
// transaction. Milk ids take the form m<animal>-<record>, e.g. m42-3.
void seedHerd(Database &db)
{
    db.transaction([&] {
        db.execute(
            QStringLiteral("INSERT INTO elevages(id, name, created_at, updated_at) VALUES ('farm', 'Ferme', "
                           "'2024-01-01', '2024-01-01')"));
        const QString animal = QStringLiteral("INSERT INTO animals(id, name, boucle_number, sex, status, "
                                              "race, elevage_id, is_synced, created_at, "
                                              "updated_at) VALUES (?1, ?2, ?3, 'femelle', 'ACTIVE', "
                                              "'HOLSTEIN', 'farm', 1, '2024-01-01', '2024-01-01')");
        const QString milk =
            QStringLiteral("INSERT INTO milk_productions(id, animal_id, quantity, date, session, "
                           "created_at) VALUES (?1, ?2, 12.5, ?3, 'matin', '2024-01-01')");
        for (int a = 0; a < 10000; ++a) {
            const QString id = QStringLiteral("a%1").arg(a);
            db.execute(animal, {id, QStringLiteral("Vache %1").arg(a),
                                QStringLiteral("%1").arg(a, 6, 10, QLatin1Char('0'))});
            for (int m = 0; m < 10; ++m)
                db.execute(milk, {QStringLiteral("m%1-%2").arg(a).arg(m), id,
                                  QStringLiteral("2024-02-%1").arg(m + 1, 2, 10, QLatin1Char('0'))});
        }
    });
}

// Sorts a copy and returns the upper middle value: for four values this is index 2. An empty
// vector gives -1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::TempDatabase t;
    seedHerd(t.db());
    // The truncating checkpoint moves the seeded rows from the WAL into the main file, so the size
    // printed below counts them.
    t.db().executeScript(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    // The schedule reads time from this fixed clock. Advancing it by a day after each run means
    // each run sees a later day than the one before.
    FixedClock clock(test::defaultTestNow());
    const QString folder = t.paths().dataDir + QStringLiteral("/backups");
    std::printf("database: %.1f MB\n", double(QFileInfo(t.path()).size()) / 1e6);

    std::vector<double> totals, pauses;
    for (int run = 0; run < 3; ++run) {
        BackupSchedule schedule({t.path(), {}}, folder, clock);
        QElapsedTimer total, sinceTick;
        double longest = 0;
        int ticks = 0;
        QTimer tick;
        tick.setInterval(1);
        // Each tick measures the gap since the previous tick finished. A backup that holds the
        // main thread therefore shows up as a gap far above the 1 ms interval.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
            // What a screen does meanwhile: a read, and now and then a write.
            (void)t.db().scalar(QStringLiteral("SELECT name FROM animals WHERE id = ?1"),
                                {QStringLiteral("a%1").arg(ticks % 10000)});
            // Every 20th tick (ticks 20, 40 and so on) also writes. INSERT OR REPLACE keeps a
            // single row under the key 'bench'.
            if (++ticks % 20 == 0)
                t.db().execute(
                    QStringLiteral("INSERT OR REPLACE INTO app_settings(key, value) VALUES ('bench', ?1)"),
                    {ticks});
            // Restarting after the tick's own read and write keeps that work out of the next
            // measured gap.
            sinceTick.restart();
        });
        // The spy is connected before runNow, so a success emitted from any point after that is
        // recorded.
        QSignalSpy done(&schedule, &BackupSchedule::succeeded);
        total.start();
        sinceTick.start();
        tick.start();
        schedule.runNow();
        // wait runs the event loop, so the tick keeps firing while the backup works. No success
        // within 120 s ends the program with exit code 1 and the schedule's last failure.
        if (!done.wait(120000)) {
            std::printf("backup did not finish: %s\n", qPrintable(schedule.lastFailure()));
            return 1;
        }
        tick.stop();
        totals.push_back(double(total.nsecsElapsed()) / 1e6);
        pauses.push_back(longest);
        // 86,400,000 ms is one day.
        clock.advanceMs(86400000);
    }
    // The same main-thread work for as long, without a backup: what the disk and the machine
    // cost on their own.
    {
        QElapsedTimer sinceTick;
        double longest = 0;
        int ticks = 0;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
            (void)t.db().scalar(QStringLiteral("SELECT name FROM animals WHERE id = ?1"),
                                {QStringLiteral("a%1").arg(ticks % 10000)});
            if (++ticks % 20 == 0)
                t.db().execute(
                    QStringLiteral("INSERT OR REPLACE INTO app_settings(key, value) VALUES ('bench', ?1)"),
                    {ticks});
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start();
        QElapsedTimer wait;
        wait.start();
        // The baseline lasts as long as the median backup, e.g. 800 ms when the runs took 700, 800
        // and 950 ms. WaitForMoreEvents lets the loop sleep between ticks.
        while (wait.elapsed() < qint64(median(totals)))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::printf("without a backup, same work for as long: longest main-thread pause %.1f ms\n", longest);
    }
    // The headline pause is the worst of the three runs, and the median of the per-run worsts is
    // printed beside it.
    std::printf("backup: median %.0f ms, longest main-thread pause %.1f ms (median of runs %.1f ms; target < "
                "16 ms)\n",
                median(totals), *std::max_element(pauses.begin(), pauses.end()), median(pauses));

    std::vector<double> exports;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer e;
        e.start();
        // Each run writes the same all.zip path, so the archive size printed below is that of the
        // last run. A failed export ends the program with exit code 1.
        const auto written = fullexport::write(t.path(), {}, t.paths().dataDir + QStringLiteral("/all.zip"));
        exports.push_back(double(e.nsecsElapsed()) / 1e6);
        if (!written.ok()) {
            std::printf("export failed: %s\n", qPrintable(written.error().message()));
            return 1;
        }
    }
    std::printf("export-all: median %.0f ms (target < 3000 ms), archive %.1f MB\n", median(exports),
                double(QFileInfo(t.paths().dataDir + QStringLiteral("/all.zip")).size()) / 1e6);
    return 0;
}
