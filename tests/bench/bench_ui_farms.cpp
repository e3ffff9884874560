// Time from navigation to the farms screen's frames with 2,000 farms (and 20,000 animals whose
// figures the cards show): the first painted frame (grey cards) and the first frame painted with
// the loaded cards. Medians of several navigations in one window.
#include "../ui/UiFixture.h"
#include "NavigationTiming.h"
#include "ui/farms/FarmListModel.h"
#include "ui/farms/FarmsScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;
using bench::median;

namespace {

// Inserts 2,000 farms with ten animals each inside one transaction. Farm ids are zero-padded to
// four digits, so i = 7 gives "farm-0007". Latitude steps 0.02 over i % 100 and longitude steps
// 0.2 over i / 100, which lays the farms on a 100 × 20 grid from (35.0, 1.0) to (36.98, 4.8). The
// farm's created_at day cycles from 01 to 28.
void seedFarms(Database &db)
{
    db.transaction([&] {
        const QString farm = QStringLiteral("INSERT INTO elevages(id, name, code, wilaya, daira, baladiya, "
                                            "owner_name, owner_phone, latitude, "
                                            "longitude, synced_at, created_at, updated_at) VALUES (?1, ?2, "
                                            "?3, 'Blida', 'Boufarik', 'Soumaa', "
                                            "'Karim', '0550', ?4, ?5, ?6, '2024-01-01T00:00:00.000Z', ?7)");
        const QString animal =
            QStringLiteral("INSERT INTO animals(id, name, elevage_id, sortie, created_at, "
                           "updated_at) VALUES (?1, ?1, ?2, ?3, '2024-01-01', '2024-01-01')");
        for (int i = 0; i < 2000; ++i) {
            const QString id = QStringLiteral("farm-%1").arg(i, 4, 10, QLatin1Char('0'));
            // synced_at is null when i % 3 == 0 (farms 0, 3, 6 and so on), so about a third of the
            // farms have no sync date.
            db.execute(farm,
                       {id, QStringLiteral("Ferme %1").arg(i), QStringLiteral("EXP-%1").arg(i),
                        35.0 + (i % 100) * 0.02, 1.0 + (i / 100) * 0.2,
                        i % 3 ? QVariant(QStringLiteral("2024-02-01T00:00:00.000Z")) : QVariant(),
                        QStringLiteral("2024-01-%1T00:00:00.000Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'))});
            // Only animal a == 0 of each farm gets sortie 'VENTE' and the other nine get null, so
            // each farm has one animal out of ten with that value. Animal ids look like
            // "farm-0007-a3".
            for (int a = 0; a < 10; ++a)
                db.execute(animal, {QStringLiteral("%1-a%2").arg(id).arg(a), id,
                                    a == 0 ? QVariant(QStringLiteral("VENTE")) : QVariant()});
        }
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::UiFixture f;
    std::printf("seeding 2,000 farms and 20,000 animals...\n");
    seedFarms(f.database.db());

    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);
    // Runs 11 navigations from /sync to /elevages, watching the widget named farmsScreen. The
    // loaded frame counts only once loading has ended and the model holds at least one row, so an
    // empty list never counts as the loaded cards.
    const bench::NavigationTimes times = bench::timeNavigation(
        *window, QStringLiteral("/sync"), QStringLiteral("/elevages"), QStringLiteral("farmsScreen"),
        [](QWidget &w) {
            auto &s = static_cast<ui::FarmsScreen &>(w);
            return !s.isLoading() && s.model()->rowCount() > 0;
        },
        11);
    const std::vector<double> &first = times.first, &loaded = times.loaded;
    std::vector<double> reads;
    // Times the store read alone, with default options and 11 runs, so the query cost can be set
    // against the painted frames. Nanoseconds are turned into milliseconds.
    for (int run = 0; run < 11; ++run) {
        QElapsedTimer t;
        t.start();
        (void)f.store.elevages.list(ElevageListOptions{});
        reads.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("farms read (store only, 2,000 farms):     %.2f ms\n", median(reads));
    std::printf("farms first frame after navigation:       %.2f ms (target < 100 ms, median of %zu)\n",
                median(first), first.size());
    std::printf("farms frame with the loaded cards:        %.2f ms\n", median(loaded));
    return 0;
}
