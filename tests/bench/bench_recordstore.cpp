// Record-store latency on a large herd, and create throughput with synchronous=FULL.
// Prints medians; never fails.
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/util/Ids.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace hestal;

namespace {

// Returns the CPU time used by the calling thread alone, in milliseconds, read from the POSIX
// thread CPU clock. For example, 2 s and 500,000,000 ns give 2000 + 500 = 2500 ms.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The pair of medians that medianMs returns, both in milliseconds.
struct Timing {
    double wallMs, cpuMs;
};

// Median wall time, and median CPU time of this thread (less disturbed by other work on the machine).
Timing medianMs(int runs, const std::function<void()> &fn)
{
    // Each run records its wall time and CPU time in separate vectors, and the two are sorted on
    // their own, so the two medians may come from different runs. Index size/2 picks the middle
    // element: with 31 runs that is element 15. `runs` must be at least 1, because the result
    // indexes the sorted vectors.
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        const double c0 = threadCpuMs();
        t.start();
        fn();
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - c0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

// Pads the label to 34 columns so the figures line up. The 10 ms flag is judged on wall time only,
// not CPU time.
void report(const char *what, Timing t)
{
    std::printf("%-34s median %8.3f ms wall, %8.3f ms cpu  %s\n", what, t.wallMs, t.cpuMs,
                t.wallMs < 10.0 ? "(< 10 ms)" : "(over 10 ms)");
}

// Ids of seeded rows, kept so the timed writes can target records that exist. It holds all 20
// farms, all 10,000 animals and only the first 1,000 milk ids.
struct Herd {
    QStringList farms, animals, milk;
};

// Writes the whole data set inside one transaction, so it commits once rather than once per row.
// Farms go through execute; the bulk tables reuse one prepared statement each. Every row is marked
// is_synced = 1.
Herd seed(Database &db)
{
    Herd h;
    db.transaction([&] {
        for (int f = 0; f < 20; ++f) {
            h.farms << newUuid();
            db.execute(
                QStringLiteral(
                    "INSERT INTO elevages (id, name, wilaya, created_at, updated_at, is_synced) VALUES "
                    "(?1, ?2, 'Blida', ?3, ?3, 1)"),
                {h.farms.last(), QStringLiteral("Ferme %1").arg(f),
                 QStringLiteral("2024-01-01T00:00:00.000Z")});
        }
        // Animal i belongs to farm i % 20, so each farm gets every 20th animal. Timestamps are one
        // minute apart from 2023-01-01: i = 90 gives 01:30. The tag is padded to six digits: i =
        // 42 gives DZ-000042.
        Statement &animal = db.prepare(
            QStringLiteral("INSERT INTO animals (id, name, boucle_number, birth_date, sex, status, "
                           "elevage_id, created_at, updated_at, is_synced) VALUES "
                           "(?1, ?2, ?3, '2020-05-01', 'femelle', 'ACTIVE', ?4, ?5, ?5, 1)"));
        for (int i = 0; i < 10000; ++i) {
            h.animals << newUuid();
            const QString ts = QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC)
                                   .addSecs(i * 60)
                                   .toString(Qt::ISODateWithMs);
            // The statement is reset before it is rebound so it can be reused for the next row.
            // The empty step loop runs until step returns false.
            animal.reset();
            animal.bindAll({h.animals.last(), QStringLiteral("Vache %1").arg(i),
                            QStringLiteral("DZ-%1").arg(i, 6, 10, QLatin1Char('0')), h.farms.at(i % 20), ts});
            while (animal.step()) {
            }
        }
        Statement &milk = db.prepare(QStringLiteral(
            "INSERT INTO milk_productions (id, animal_id, quantity, date, session, created_at, "
            "is_synced) VALUES (?1, ?2, ?3, ?4, 'AM', ?5, 1)"));
        // Milk record i goes to animal i % 10000, so each cow gets 10 records. Dates cycle over
        // 700 days. Quantity runs from 8.0 to 16.0 in 0.5 steps, since i % 17 ranges over 0..16.
        // Only the first 1,000 ids are kept, for milk.update.
        for (int i = 0; i < 100000; ++i) {
            const QString id = newUuid();
            if (i < 1000)
                h.milk << id;
            const QDate d = QDate(2023, 1, 1).addDays(i % 700);
            milk.reset();
            milk.bindAll({id, h.animals.at(i % 10000), 8.0 + (i % 17) * 0.5, d.toString(Qt::ISODate),
                          QString(d.toString(Qt::ISODate) + QLatin1String("T06:00:00.000Z"))});
            while (milk.step()) {
            }
        }
        Statement &ins = db.prepare(
            QStringLiteral("INSERT INTO inseminations (id, animal_id, date, status, type, created_at, "
                           "is_synced) VALUES (?1, ?2, ?3, 'en_attente', 'artificielle', ?4, 1)"));
        // Two inseminations per animal (i % 10000 over 20,000 rows), with dates cycling over 600
        // days.
        for (int i = 0; i < 20000; ++i) {
            ins.reset();
            ins.bindAll({newUuid(), h.animals.at(i % 10000),
                         QDate(2023, 1, 1).addDays(i % 600).toString(Qt::ISODate),
                         QStringLiteral("2024-01-01T00:00:00.000Z")});
            while (ins.step()) {
            }
        }
        Statement &cycle =
            db.prepare(QStringLiteral("INSERT INTO reproduction_cycles (id, animal_id, calving_date, status, "
                                      "created_at, is_synced) VALUES (?1, ?2, ?3, 'ACTIVE', ?4, 1)"));
        // Cycles go only to even-indexed animals: i * 2 runs up to 9,998. Their created_at values
        // are one second apart.
        for (int i = 0; i < 5000; ++i) {
            cycle.reset();
            cycle.bindAll(
                {newUuid(), h.animals.at(i * 2), QDate(2023, 1, 1).addDays(i % 365).toString(Qt::ISODate),
                 QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i).toString(Qt::ISODateWithMs)});
            while (cycle.step()) {
            }
        }
    });
    return h;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::TempDatabase t;
    QElapsedTimer seedTimer;
    seedTimer.start();
    // Seeding is timed on its own, outside every median.
    const Herd herd = seed(t.db());
    std::printf("seeded 10,000 animals, 100,000 milk records, 20,000 inseminations, 5,000 cycles in %.1f s\n",
                double(seedTimer.elapsed()) / 1000.0);
    RecordStore store(t.db(), SystemClock::instance());
    // An odd run count makes index 15 the true middle of the sorted results.
    const int runs = 31;

    // The reads run before any timed write, so they see exactly the seeded rows.
    report("animals.list (default page)", medianMs(runs, [&] { store.animals.list(); }));
    report("animals.list (search 'DZ-0042')", medianMs(runs, [&] {
               AnimalListOptions o;
               o.search = QStringLiteral("DZ-0042");
               store.animals.list(o);
           }));
    report("milk.list (page of 500)", medianMs(runs, [&] {
               MilkListOptions o;
               o.limit = 500;
               store.milk.list(o);
           }));
    report("cycles.list (300)", medianMs(runs, [&] { store.cycles.list(); }));

    // One counter is shared by every write lambda and pre-incremented on each call, so successive
    // calls name different rows. The modulo keeps the index inside the lists. The counter carries
    // over between benchmarks: after 31 creates, animals.update starts at index 32.
    int i = 0;
    report("animals.create", medianMs(runs, [&] {
               store.animals.create({{QStringLiteral("elevage_id"), herd.farms.first()},
                                     {QStringLiteral("name"), QStringLiteral("Bench %1").arg(++i)}});
           }));
    report("animals.update", medianMs(runs, [&] {
               store.animals.update({{QStringLiteral("id"), herd.animals.at(++i % 10000)},
                                     {QStringLiteral("status"), QStringLiteral("breeding")}});
           }));
    report("elevages.create", medianMs(runs, [&] {
               store.elevages.create({{QStringLiteral("name"), QStringLiteral("Nouvelle ferme")}});
           }));
    report("elevages.update", medianMs(runs, [&] {
               store.elevages.update(herd.farms.at(++i % 20),
                                     {{QStringLiteral("name"), QStringLiteral("Ferme")}});
           }));
    report("milk.create", medianMs(runs, [&] {
               store.milk.create({{QStringLiteral("animal_id"), herd.animals.at(++i % 10000)},
                                  {QStringLiteral("quantity"), 12},
                                  {QStringLiteral("date"), QStringLiteral("2024-03-01")}});
           }));
    // Through ++i % 1000, updates touch only the first 1,000 seeded milk ids, which are the only
    // ones kept.
    report("milk.update", medianMs(runs, [&] {
               store.milk.update(herd.milk.at(++i % 1000), {{QStringLiteral("quantity"), 13}});
           }));
    report("sante.create", medianMs(runs, [&] {
               store.sante.create({{QStringLiteral("animal_id"), herd.animals.at(++i % 10000)},
                                   {QStringLiteral("type"), QStringLiteral("vaccination")},
                                   {QStringLiteral("date"), QStringLiteral("2024-03-01")}});
           }));
    report("inseminations.create", medianMs(runs, [&] {
               store.inseminations.create({{QStringLiteral("animal_id"), herd.animals.at(++i % 10000)},
                                           {QStringLiteral("date"), QStringLiteral("2024-03-01")}});
           }));
    report("cycles.create", medianMs(runs, [&] {
               store.cycles.create({{QStringLiteral("animal_id"), herd.animals.at(++i % 10000)},
                                    {QStringLiteral("calving_date"), QStringLiteral("2024-03-01")}});
           }));
    report("animals.onboard (pregnant)", medianMs(runs, [&] {
               store.animals.onboard({{QStringLiteral("elevage_id"), herd.farms.first()},
                                      {QStringLiteral("name"), QStringLiteral("Onboard")},
                                      {QStringLiteral("onboarding_status"), QStringLiteral("pregnant")},
                                      {QStringLiteral("estimated_due_date"), QStringLiteral("2024-09-01")}});
           }));

    // 300 sequential creates on animals 0..299, timed as one block. The rate is n divided by the
    // elapsed seconds: 300 creates in 1.5 s print 200 operations/s.
    const int n = 300;
    QElapsedTimer tp;
    tp.start();
    for (int k = 0; k < n; ++k)
        store.milk.create({{QStringLiteral("animal_id"), herd.animals.at(k)},
                           {QStringLiteral("quantity"), 10},
                           {QStringLiteral("date"), QStringLiteral("2024-03-02")}});
    std::printf("create throughput (milk.create, synchronous=FULL): %.0f operations/s\n",
                n / (double(tp.nsecsElapsed()) / 1e9));
    // Always returns 0, whatever the timings; the results are only printed.
    return 0;
}
