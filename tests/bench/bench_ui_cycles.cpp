// Time from navigation to the cycles screen's frames on a herd of 2,000 animals with 5,000
// cycles and 6,000 inseminations: the first painted frame (placeholders) and the first frame
// painted with the loaded list and figures. Medians of several navigations in one window.
#include "../ui/UiFixture.h"
#include "NavigationTiming.h"
#include "ReproductionHerd.h"
#include "ui/cycles/CyclesScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;

using bench::median;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    test::UiFixture f;
    std::printf("seeding 2,000 animals, 5,000 cycles and 6,000 inseminations...\n");
    bench::seedReproductionHerd(f.database.db());

    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);
    const bench::NavigationTimes times = bench::timeNavigation(
        *window, QStringLiteral("/sync"), QStringLiteral("/cycles"), QStringLiteral("cyclesScreen"),
        [](QWidget &w) { return static_cast<ui::CyclesScreen &>(w).isLoaded(); }, 15);
    const std::vector<double> &first = times.first, &loaded = times.loaded;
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
