// The reproduction screens on a herd of 2,000 animals with 5,000 cycles and 6,000
// inseminations: navigation to the inseminations screen's first painted frame and to its frame
// with the loaded list; the calendar month of the farm from the farm's choice to the painted grid
// (engine included); a month switch to the painted grid. Medians of several runs.
#include "../ui/UiFixture.h"
#include "ui/calendar/CalendarGrid.h"
#include "ui/calendar/CalendarScreen.h"
#include "ui/inseminations/InseminationsScreen.h"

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
        db.execute(QStringLiteral("INSERT INTO elevages(id, name, created_at, updated_at) "
                                  "VALUES ('farm', 'Ferme', '2024-01-01', '2024-01-01')"));
        const QString animal =
            QStringLiteral("INSERT INTO animals(id, name, boucle_number, sex, status, elevage_id, is_synced, "
                           "created_at, updated_at) VALUES (?1, ?2, ?3, 'femelle', 'ACTIVE', 'farm', 1, "
                           "'2024-01-01', '2024-01-01')");
        const QString cycle = QStringLiteral(
            "INSERT INTO reproduction_cycles(id, animal_id, calving_date, calving_type, status, "
            "next_ia_date, "
            "lactation_start, is_synced, created_at) VALUES (?1, ?2, ?3, 'eutocique', ?4, ?5, ?3, 1, ?6)");
        const QString insemination =
            QStringLiteral("INSERT INTO inseminations(id, animal_id, date, status, expected_calving_date, "
                           "is_synced, created_at) VALUES (?1, ?2, ?3, ?4, ?5, 1, '2024-01-01')");
        for (int a = 0; a < 2000; ++a)
            db.execute(animal, {QStringLiteral("a%1").arg(a), QStringLiteral("Vache %1").arg(a),
                                QStringLiteral("DZ-%1").arg(a, 5, 10, QLatin1Char('0'))});
        const QDate base(2022, 1, 1);
        for (int c = 0; c < 5000; ++c) {
            const QDate calving = base.addDays(c % 700);
            db.execute(cycle,
                       {QStringLiteral("c%1").arg(c), QStringLiteral("a%1").arg(c % 2000),
                        calving.toString(Qt::ISODate),
                        c % 3 == 0 ? QStringLiteral("actif") : QStringLiteral("ACTIVE"),
                        calving.addDays(60).toString(Qt::ISODate),
                        QDateTime(calving, QTime(8, 0), Qt::UTC).addSecs(c).toString(Qt::ISODateWithMs)});
        }
        for (int i = 0; i < 6000; ++i) {
            const QDate date = base.addDays(40 + i % 700);
            db.execute(insemination, {QStringLiteral("i%1").arg(i), QStringLiteral("a%1").arg(i % 2000),
                                      date.toString(Qt::ISODate),
                                      i % 4 == 0 ? QStringLiteral("réussie") : QStringLiteral("en_attente"),
                                      date.addDays(280).toString(Qt::ISODate)});
        }
    });
}

// Notes the first paint of the inseminations screen, and the first paint after its read.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    double firstMs = -1, loadedMs = -1;
    QWidget *window = nullptr;
    ui::InseminationsScreen *screen = nullptr;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint)
            return QObject::eventFilter(o, e);
        if (!screen)
            screen = window->findChild<ui::InseminationsScreen *>(QStringLiteral("inseminationsScreen"));
        auto *w = qobject_cast<QWidget *>(o);
        if (screen && w && (w == screen || screen->isAncestorOf(w))) {
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (firstMs < 0)
                firstMs = ms;
            if (loadedMs < 0 && screen->isLoaded())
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
    std::printf("seeding 2,000 animals, 5,000 cycles and 6,000 inseminations...\n");
    seedHerd(f.database.db());
    f.database.db().execute(QStringLiteral("INSERT INTO elevages(id, name, created_at, updated_at) "
                                           "VALUES ('other', 'Autre', '2024-01-01', '2024-01-01')"));

    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);
    std::vector<double> first, loaded;
    for (int run = 0; run < 15; ++run) {
        window->open(QStringLiteral("/sync"));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaintWatch watch;
        app.installEventFilter(&watch);
        watch.window = window.get();
        watch.clock.start();
        window->open(QStringLiteral("/inseminations"));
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
