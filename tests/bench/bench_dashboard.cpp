// Time from navigation to the dashboard's frames on a herd of 10,000 animals and 100,000 milk
// records: the first painted frame (placeholders, pending figure) and the first frame painted
// with the loaded figures and tables. Medians of several navigations in one window.
#include "../ui/UiFixture.h"
#include "ui/dashboard/DashboardScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;

namespace {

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

// Notes the first paint of the dashboard, and the first paint after its read.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    double firstMs = -1, loadedMs = -1;
    QWidget *window = nullptr;
    ui::DashboardScreen *screen = nullptr;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint)
            return QObject::eventFilter(o, e);
        if (!screen)
            screen = window->findChild<ui::DashboardScreen *>(QStringLiteral("dashboardScreen"));
        auto *w = qobject_cast<QWidget *>(o);
        // Any part of the screen painted: the frame carries the dashboard.
        if (screen && w && (w == screen || screen->isAncestorOf(w))) {
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (firstMs < 0)
                firstMs = ms;
            if (loadedMs < 0 && screen->phase() != ui::DashboardScreen::Phase::Waiting)
                loadedMs = ms;
        }
        return QObject::eventFilter(o, e);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::UiFixture f;
    std::printf("seeding 10,000 animals and 100,000 milk records...\n");
    seedHerd(f.database.db());
    f.state.setLastSyncedAt(QStringLiteral("2025-03-07T14:05:00.000Z"));

    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);
    std::vector<double> first, loaded;
    for (int run = 0; run < 15; ++run) {
        window->open(QStringLiteral("/sync"));
        QApplication::processEvents();
        // The dashboard left behind is deleted later; drop it so only the new one is watched.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaintWatch watch;
        app.installEventFilter(&watch);
        watch.window = window.get();
        watch.clock.start();
        window->open(QStringLiteral("/dashboard"));
        QElapsedTimer limit;
        limit.start();
        while (watch.loadedMs < 0 && limit.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        app.removeEventFilter(&watch);
        if (run == 0)
            continue; // the first run warms caches and fonts
        first.push_back(watch.firstMs);
        loaded.push_back(watch.loadedMs);
    }
    // The dashboard's reads alone, for comparison.
    std::vector<double> reads;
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
