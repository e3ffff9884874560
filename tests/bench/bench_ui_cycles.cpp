// Time from navigation to the cycles screen's frames on a herd of 2,000 animals with 5,000
// cycles and 6,000 inseminations: the first painted frame (placeholders) and the first frame
// painted with the loaded list and figures. Medians of several navigations in one window.
#include "../ui/UiFixture.h"
#include "ReproductionHerd.h"
#include "ui/cycles/CyclesScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;

using bench::median;
using bench::PaintWatch;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::UiFixture f;
    std::printf("seeding 2,000 animals, 5,000 cycles and 6,000 inseminations...\n");
    bench::seedReproductionHerd(f.database.db());

    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);
    std::vector<double> first, loaded;
    for (int run = 0; run < 15; ++run) {
        window->open(QStringLiteral("/sync"));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaintWatch<ui::CyclesScreen> watch(QStringLiteral("cyclesScreen"));
        app.installEventFilter(&watch);
        watch.window = window.get();
        watch.clock.start();
        window->open(QStringLiteral("/cycles"));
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
    std::vector<double> page, stats;
    for (int run = 0; run < 15; ++run) {
        QElapsedTimer t;
        t.start();
        (void)f.store.cycles.list();
        page.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        (void)f.store.cycles.stats();
        stats.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("cycles first page of 300 (store only):  %.2f ms\n", median(page));
    std::printf("cycles figures over all (store only):   %.2f ms\n", median(stats));
    std::printf("cycles first frame after navigation:    %.2f ms (target < 100 ms, median of %zu)\n",
                median(first), first.size());
    std::printf("cycles frame with loaded list:          %.2f ms\n", median(loaded));
    return 0;
}
