// Time from navigation to the dashboard's frames on a herd of 10,000 animals and 100,000 milk
// records: the first painted frame (placeholders, pending figure) and the first frame painted
// with the loaded figures and tables. Medians of several navigations in one window.
#include "../ui/UiFixture.h"
#include "NavigationTiming.h"
#include "ui/dashboard/DashboardScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;
using bench::median;

namespace {

// The farm row carries wilaya and animals_count = 10,000. Every seventh animal (a % 7 == 0) is
// stored with is_synced 0. The seconds of updated_at cycle through a % 60, e.g. a = 75 gives
// 2024-01-01T00:00:15.000Z.
void seedHerd(Database &db)
{
    db.transaction([&] {
        db.execute(
            QStringLiteral("INSERT INTO elevages(id, name, wilaya, animals_count, created_at, updated_at) "
                           "VALUES ('farm', 'Ferme', 'Blida', 10000, '2024-01-01', '2024-01-01')"));
        const QString animal = QStringLiteral(
            "INSERT INTO animals(id, name, boucle_number, sex, status, race, elevage_id, is_synced, "
            "created_at, "
            "updated_at) VALUES (?1, ?2, ?3, 'femelle', 'ACTIVE', 'HOLSTEIN', 'farm', ?4, '2024-01-01', ?5)");
        const QString milk =
            QStringLiteral("INSERT INTO milk_productions(id, animal_id, quantity, date, session, "
                           "created_at) VALUES (?1, ?2, 12.5, ?3, 'matin', '2024-01-01')");
        for (int a = 0; a < 10000; ++a) {
            const QString id = QStringLiteral("a%1").arg(a);
            db.execute(animal,
                       {id, QStringLiteral("Vache %1").arg(a),
                        QStringLiteral("%1").arg(a, 6, 10, QLatin1Char('0')), a % 7 == 0 ? 0 : 1,
                        QStringLiteral("2024-01-01T00:00:%1.000Z").arg(a % 60, 2, 10, QLatin1Char('0'))});
            for (int m = 0; m < 10; ++m)
                db.execute(milk, {QStringLiteral("m%1-%2").arg(a).arg(m), id,
                                  QStringLiteral("2024-02-%1").arg(m + 1, 2, 10, QLatin1Char('0'))});
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    // A QApplication, not a QCoreApplication, is required because the benchmark builds and paints
    // widgets.
    QApplication app(argc, argv);
    test::UiFixture f;
    std::printf("seeding 10,000 animals and 100,000 milk records...\n");
    seedHerd(f.database.db());
    f.state.setLastSyncedAt(QStringLiteral("2025-03-07T14:05:00.000Z"));

    // The window starts on /sync, the route that each timed navigation leaves from.
    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);
    // timeNavigation drops its first run as a warm-up, so 15 navigations leave 14 samples. Each
    // median is then index 7 of the sorted list.
    const bench::NavigationTimes times = bench::timeNavigation(
        *window, QStringLiteral("/sync"), QStringLiteral("/dashboard"), QStringLiteral("dashboardScreen"),
        [](QWidget &w) {
            // The loaded frame is the first paint after the screen's phase leaves Waiting. The
            // static_cast relies on the widget named dashboardScreen being a DashboardScreen.
            return static_cast<ui::DashboardScreen &>(w).phase() != ui::DashboardScreen::Phase::Waiting;
        },
        15);
    const std::vector<double> &first = times.first, &loaded = times.loaded;
    // The dashboard's reads alone, for comparison.
    std::vector<double> reads;
    // Runs the three store reads back to back, with no widget involved. The first asks for only
    // ten animals. The results are discarded; only the time is kept.
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer t;
        t.start();
        AnimalListOptions recent;
        recent.limit = 10;
        (void)f.store.animals.list(recent);
        (void)f.store.animals.counts();
        (void)f.store.elevages.list();
        reads.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("dashboard reads (store only):           %.2f ms\n", median(reads));
    std::printf("dashboard first frame after navigation: %.2f ms (median of %zu)\n", median(first),
                first.size());
    std::printf("dashboard frame with loaded figures:    %.2f ms (target < 50 ms)\n", median(loaded));
    return 0;
}
