// The reproduction screens on a herd of 2,000 animals with 5,000 cycles and 6,000
// inseminations: navigation to the inseminations screen's first painted frame and to its frame
// with the loaded list; the calendar month of the farm from the farm's choice to the painted grid
// (engine included); a month switch to the painted grid. Medians of several runs.
#include "../ui/UiFixture.h"
#include "NavigationTiming.h"
#include "ReproductionHerd.h"
#include "ui/calendar/CalendarGrid.h"
#include "ui/calendar/CalendarScreen.h"
#include "ui/inseminations/InseminationsScreen.h"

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
    f.database.db().execute(QStringLiteral("INSERT INTO elevages(id, name, created_at, updated_at) "
                                           "VALUES ('other', 'Autre', '2024-01-01', '2024-01-01')"));

    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);
    const bench::NavigationTimes times = bench::timeNavigation(
        *window, QStringLiteral("/sync"), QStringLiteral("/inseminations"),
        QStringLiteral("inseminationsScreen"),
        [](QWidget &w) { return static_cast<ui::InseminationsScreen &>(w).isLoaded(); }, 15);
    const std::vector<double> &first = times.first, &loaded = times.loaded;
    std::printf("inseminations first frame after navigation: %.2f ms (target < 100 ms, median of %zu)\n",
                median(first), first.size());
    std::printf("inseminations frame with loaded list:       %.2f ms\n", median(loaded));

    window->open(QStringLiteral("/calendar"));
    auto *calendar = window->findChild<ui::CalendarScreen *>(QStringLiteral("calendarScreen"));
    QElapsedTimer limit;
    limit.start();
    while (calendar && calendar->farmId().isEmpty() && limit.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!calendar)
        return 1;
    std::vector<double> choice, step;
    for (int run = 0; run < 11; ++run) {
        calendar->chooseFarm(QStringLiteral("other"));
        calendar->showMonth(2023, 6);
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        calendar->chooseFarm(QStringLiteral("farm"));
        calendar->grid()->repaint();
        choice.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        calendar->step(+1);
        calendar->grid()->repaint();
        step.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("calendar farm choice to painted month:      %.2f ms (target < 80 ms, %lld events)\n",
                median(choice), qlonglong(calendar->events().size()));
    std::printf("calendar month switch to painted grid:      %.2f ms (target < 30 ms)\n", median(step));
    return 0;
}
