// Calendar and alert-generator cost on a large farm: 2,000 animals, 6,000 inseminations, 2,000
// active cycles, 500 detected heats and 1,000 stored notifications. Prints medians; never fails.
#include "RecordingNotifier.h"
#include "TestSupport.h"

#include "core/reproduction/AlertGenerator.h"
#include "core/reproduction/CalendarEngine.h"
#include "core/util/DayMath.h"
#include "core/util/Ids.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace hestal;

namespace {

// kAnimals also sets the number of cycles, one per animal, and bounds the rotation that assigns
// notifications and heats to animals.
constexpr int kAnimals = 2000;
constexpr int kInseminationsPerAnimal = 3;
constexpr int kHeatEvents = 500;
constexpr int kNotifications = 1000;
// With nine runs, each median is the fifth smallest sample (index 4).
constexpr int kRuns = 9;

// Returns the ISO date n days before today. A negative n gives a future date, e.g. n = -3 is three
// days ahead.
QString daysAgo(const QDate &today, int n)
{
    return today.addDays(-n).toString(Qt::ISODate);
}

// Clears the table, then writes kNotifications rows over the animals in turn, with read
// alternating 0 and 1 by i % 2. Each call therefore restores the same 1,000 rows, 500 of them
// unread.
void seedNotifications(Database &db, const QStringList &animals, const QString &now)
{
    db.transaction([&] {
        db.execute(QStringLiteral("DELETE FROM notifications"));
        for (int i = 0; i < kNotifications; ++i)
            db.execute(QStringLiteral(
                           "INSERT INTO notifications (id, type, title, message, animal_id, read, "
                           "created_at) VALUES (?1, 'reproduction_alert', 'Ancienne alerte', 'Texte', ?2, "
                           "?3, ?4)"),
                       {QStringLiteral("old-%1").arg(i), animals.at(i % animals.size()), i % 2, now});
    });
}

// Appends each new animal id to `animals` in insert order. seedNotifications and the heat events
// below pick animals by position in that list. Returns the farm's id.
QString seedFarm(Database &db, const QDate &today, const QString &now, QStringList &animals)
{
    const QString farm = newUuid();
    db.transaction([&] {
        db.execute(QStringLiteral(
                       "INSERT INTO elevages (id, name, created_at, updated_at) VALUES (?1, 'Grande ferme', "
                       "?2, ?2)"),
                   {farm, now});
        const QStringList statuses{QStringLiteral("en_attente"), QStringLiteral("réussie"),
                                   QStringLiteral("échouée")};
        for (int a = 0; a < kAnimals; ++a) {
            const QString animal = newUuid();
            animals << animal;
            db.execute(QStringLiteral(
                           "INSERT INTO animals (id, name, boucle_number, sex, status, elevage_id, "
                           "created_at, updated_at) VALUES (?1, ?2, ?3, 'femelle', 'ACTIVE', ?4, ?5, ?5)"),
                       {animal, QStringLiteral("Vache %1").arg(a),
                        QStringLiteral("%1").arg(a, 5, 10, QLatin1Char('0')), farm, now});
            // Calving was (a * 7) % 400 days ago, e.g. a = 60 calved 20 days ago. Every tenth
            // animal is flagged as initial without calving. next_ia_date falls 0 to 11 days ahead
            // through a negative daysAgo. The status is 'ACTIVE' for odd a and 'actif' for even a.
            const int calvedAgo = (a * 7) % 400;
            db.execute(QStringLiteral("INSERT INTO reproduction_cycles (id, animal_id, calving_date, "
                                      "is_initial_without_calving, next_ia_date, status, created_at) "
                                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
                       {newUuid(), animal, daysAgo(today, calvedAgo), a % 10 == 0 ? 1 : 0,
                        daysAgo(today, -(a % 12)), a % 2 ? QStringLiteral("ACTIVE") : QStringLiteral("actif"),
                        now});
            for (int i = 0; i < kInseminationsPerAnimal; ++i) {
                // The three inseminations fall 0 to 319 days ago, each 50 days earlier than the
                // last, wrapping at 320: a = 1 gives 13, 63 and 113 days ago. Statuses rotate by
                // (a + i) % 3. Expected calving is 280 days after each date.
                const QString date = daysAgo(today, (a * 13 + i * 50) % 320);
                db.execute(
                    QStringLiteral("INSERT INTO inseminations (id, animal_id, date, status, "
                                   "expected_calving_date, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                    {newUuid(), animal, date, statuses.at((a + i) % 3),
                     QDate::fromString(date, Qt::ISODate).addDays(280).toString(Qt::ISODate), now});
            }
        }
        // Heats go on every fourth animal; h = 499 reaches index 1996. heat_score runs from 0.60
        // to 0.99 by h % 40, and delta_t is null when h % 3 == 0 and 0.4 otherwise.
        for (int h = 0; h < kHeatEvents; ++h)
            db.execute(
                QStringLiteral("INSERT INTO heat_events (id, animal_id, heat_score, delta_t, confidence, "
                               "status, detected_at) VALUES (?1, ?2, ?3, ?4, 'HIGH', 'DETECTED', ?5)"),
                {newUuid(), animals.at(h * 4), 0.6 + (h % 40) / 100.0, (h % 3) ? QVariant(0.4) : QVariant(),
                 now});
    });
    return farm;
}

// Returns the upper middle of a sorted copy; every caller passes kRuns samples.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

struct Sample {
    double wallMs;
    double cpuMs; // this process's CPU time: what the run costs on a machine shared with others
};

// CLOCK_PROCESS_CPUTIME_ID counts CPU time across all of this process's threads; the value is
// converted to milliseconds.
double cpuNowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The CPU reading is taken before the wall timer starts and after fn returns, so both figures
// bracket fn.
Sample timeMs(const std::function<void()> &fn)
{
    QElapsedTimer t;
    const double cpu = cpuNowMs();
    t.start();
    fn();
    return {double(t.nsecsElapsed()) / 1e6, cpuNowMs() - cpu};
}

// Wall and CPU medians are taken separately, so the two may come from different runs.
QString medians(const QList<Sample> &samples)
{
    QList<double> wall, cpu;
    for (const Sample &s : samples) {
        wall << s.wallMs;
        cpu << s.cpuMs;
    }
    return QStringLiteral("median %1 ms wall, %2 ms CPU over %3 runs")
        .arg(median(wall), 0, 'f', 1)
        .arg(median(cpu), 0, 'f', 1)
        .arg(samples.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::TempDatabase temp;
    Database &db = temp.db();
    // The engines, the seeded dates and every created_at share this fixed clock, so each run sees
    // the same "today".
    const FixedClock clock(test::defaultTestNow());
    const QString now = clock.nowIso();
    QStringList animals;
    const QString farm = seedFarm(db, clock.now().date(), now, animals);
    seedNotifications(db, animals, now);

    QList<Sample> calendarRuns;
    qsizetype events = 0;
    // The calendar covers the whole range from 0 to days::kMaxInstantMs. `events` keeps the count
    // from the last run.
    for (int i = 0; i < kRuns; ++i)
        calendarRuns << timeMs(
            [&] { events = computeCalendarEvents(db, farm, 0, days::kMaxInstantMs, clock).size(); });

    // A pass that inserts every alert and removes the stale unread rows (the table is reset
    // between runs, outside the timing), then passes with nothing to change.
    QList<Sample> firstPasses, steadyPasses;
    AlertSyncReport report;
    test::RecordingNotifier notifier;
    // Reseeding before each pass restores the 1,000 old rows, so every inserting pass starts from
    // the same table. `report` keeps the last pass's figures.
    for (int i = 0; i < kRuns; ++i) {
        seedNotifications(db, animals, now);
        firstPasses << timeMs([&] { report = syncNotificationsToDb(db, clock, &notifier); });
    }
    // Steady passes run on the table the last inserting pass left behind.
    for (int i = 0; i < kRuns; ++i)
        steadyPasses << timeMs([&] { syncNotificationsToDb(db, clock, &notifier); });

    // These counts come from the constants, not from queries: 2,000 × 3 = 6,000 inseminations, and
    // one cycle per animal.
    std::printf("farm: %d animals, %d inseminations, %d active cycles, %d heat events, %d notifications\n",
                kAnimals, kAnimals * kInseminationsPerAnimal, kAnimals, kHeatEvents, kNotifications);
    std::printf("computeCalendarEvents: %s (%lld events)\n", qPrintable(medians(calendarRuns)),
                static_cast<long long>(events));
    std::printf(
        "syncNotificationsToDb, inserting pass: %s (%d candidates, %lld inserted, %d stale removed)\n",
        qPrintable(medians(firstPasses)), report.candidates,
        static_cast<long long>(report.insertedIds.size()), report.removed);
    std::printf("syncNotificationsToDb, steady pass: %s\n", qPrintable(medians(steadyPasses)));
    std::printf("target: under 100 ms each\n");
    return 0;
}
