// The milk and health screens on a herd of 10,000 animals, 100,000 milk records and 20,000 health
// events: navigation to the first painted frame of each screen, a search keystroke to the
// repainted history, the analytics tab, and the CSV export of every yield. Medians of several runs.
#include "../ui/UiFixture.h"
#include "ui/kit/CsvExport.h"
#include "ui/kit/SearchBox.h"
#include "ui/milk/MilkAnalytics.h"
#include "ui/milk/MilkScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace hestal;

namespace {

// Seeds one farm and 10,000 female animals in a single transaction. Every fifth animal (a % 5 ==
// 0) gets no reproduction cycle. The others calve a % 400 days before 2024-03-05. Each animal gets
// ten milk records and two health records.
void seedHerd(Database &db)
{
    db.transaction([&] {
        db.execute(
            QStringLiteral("INSERT INTO elevages(id, name, wilaya, animals_count, created_at, updated_at) "
                           "VALUES ('farm', 'Ferme', 'Blida', 10000, '2024-01-01', '2024-01-01')"));
        const QString animal = QStringLiteral(
            "INSERT INTO animals(id, name, boucle_number, sex, status, race, elevage_id, is_synced, "
            "created_at, "
            "updated_at) VALUES (?1, ?2, ?3, 'femelle', 'ACTIVE', 'HOLSTEIN', 'farm', 1, '2024-01-01', ?4)");
        const QString cycle =
            QStringLiteral("INSERT INTO reproduction_cycles(id, animal_id, calving_date, created_at) "
                           "VALUES (?1, ?2, ?3, '2024-01-01')");
        const QString milk =
            QStringLiteral("INSERT INTO milk_productions(id, animal_id, quantity, date, session, "
                           "created_at) VALUES (?1, ?2, ?3, ?4, ?5, '2024-01-01')");
        const QString sante = QStringLiteral("INSERT INTO sante_records(id, animal_id, type, date, vet_name, "
                                             "description, created_at) VALUES (?1, ?2, ?3, ?4, 'Dr Kaci', "
                                             "'Vaccin FMD', '2024-01-01')");
        // Session labels mix upper case, lower case and TOTAL. (a + m) % 5 cycles through all
        // five.
        const QString sessions[] = {QStringLiteral("MORNING"), QStringLiteral("EVENING"),
                                    QStringLiteral("matin"), QStringLiteral("soir"), QStringLiteral("TOTAL")};
        const QString types[] = {QStringLiteral("VACCINATION"), QStringLiteral("TREATMENT"),
                                 QStringLiteral("DIAGNOSIS"), QStringLiteral("DEWORMING"),
                                 QStringLiteral("OTHER")};
        const QDate today(2024, 3, 5);
        for (int a = 0; a < 10000; ++a) {
            const QString id = QStringLiteral("a%1").arg(a);
            // The tag is zero-padded to six digits, so a = 12 gives "000012". The seconds of
            // updated_at repeat every 60 animals.
            db.execute(animal,
                       {id, QStringLiteral("Vache %1").arg(a),
                        QStringLiteral("%1").arg(a, 6, 10, QLatin1Char('0')),
                        QStringLiteral("2024-01-01T00:00:%1.000Z").arg(a % 60, 2, 10, QLatin1Char('0'))});
            if (a % 5 != 0)
                db.execute(cycle, {QStringLiteral("c%1").arg(a), id,
                                   today.addDays(-(a % 400)).toString(Qt::ISODate)});
            // The quantity 8 + (a + m) % 12 ranges from 8 to 19. Dates fall within 90 days of
            // today. For example, a = 3 and m = 2 give 13 litres on 2024-02-17 (17 days back,
            // across the leap day) in the MORNING session.
            for (int m = 0; m < 10; ++m)
                db.execute(milk,
                           {QStringLiteral("m%1-%2").arg(a).arg(m), id, 8.0 + (a + m) % 12,
                            today.addDays(-((a + m * 7) % 90)).toString(Qt::ISODate), sessions[(a + m) % 5]});
            // Health dates go back (a + s × 31) % 365 days, and the type rotates with (a + s) % 5.
            for (int s = 0; s < 2; ++s)
                db.execute(sante, {QStringLiteral("s%1-%2").arg(a).arg(s), id, types[(a + s) % 5],
                                   today.addDays(-((a + s * 31) % 365)).toString(Qt::ISODate)});
        }
    });
}

// Sorts a copy and takes the upper middle, so ten values give index 5. An empty vector gives -1.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

double since(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Notes the first paint of a widget named `name` or of anything inside it.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    // -1 means no counted paint yet. Only the first counted paint is kept.
    double paintedMs = -1;
    QWidget *root = nullptr;
    QString name;
    std::function<bool()> when; // when set, only a paint once it holds counts

    // Installed on the application, so it sees every paint. It walks up the parent chain, so the
    // paint of any child of the named widget counts. The event is never consumed.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && paintedMs < 0 && (!when || when())) {
            auto *w = qobject_cast<QWidget *>(o);
            for (QWidget *p = w; p; p = p->parentWidget())
                if (p->objectName() == name) {
                    paintedMs = since(clock);
                    break;
                }
        }
        return QObject::eventFilter(o, e);
    }
    // Runs the event loop in 5 ms slices for at most 5 s. On timeout, paintedMs stays -1 and that
    // value is what the caller records.
    void waitForPaint(QApplication &app)
    {
        QElapsedTimer limit;
        limit.start();
        while (paintedMs < 0 && limit.elapsed() < 5000)
            app.processEvents(QEventLoop::AllEvents, 5);
    }
};

// Navigation from another screen to `address` until the screen named `name` paints.
double navigation(QApplication &app, ui::MainWindow &window, const QString &address, const QString &name)
{
    // Opening /sync first makes the next open a real navigation. The pending deleteLater deletions
    // are flushed before the clock starts, so they are not timed as part of the navigation.
    window.open(QStringLiteral("/sync"));
    app.processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PaintWatch watch;
    watch.name = name;
    app.installEventFilter(&watch);
    watch.clock.start();
    window.open(address);
    watch.waitForPaint(app);
    app.removeEventFilter(&watch);
    return watch.paintedMs;
}

// Starts a watch's clock when the search box's pause timer fires: the moment the keystroke is
// acted on (the pause itself is the box's, not the screen's work).
class DebounceStart : public QObject {
public:
    PaintWatch *watch = nullptr;
    int interval = 0;
    // Restarts the watch's clock only while it has seen no paint, and only for a single-shot timer
    // whose interval equals the search box's pause.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        auto *timer = qobject_cast<QTimer *>(o);
        if (e->type() == QEvent::Timer && timer && timer->isSingleShot() && timer->interval() == interval &&
            watch->paintedMs < 0)
            watch->clock.start();
        return QObject::eventFilter(o, e);
    }
};

} // namespace

int main(int argc, char **argv)
{
    // Line buffering shows each printed line at once, even when the output is piped.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    test::UiFixture f;
    std::printf("seeding 10,000 animals, 100,000 milk records and 20,000 health events...\n");
    seedHerd(f.database.db());
    // The record store's reads alone, for comparison.
    auto timed = [](const char *what, auto read) {
        std::vector<double> runs;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            read();
            runs.push_back(since(t));
        }
        std::printf("  store: %-34s %8.2f ms\n", what, median(runs));
    };
    timed("milk.boardCandidates", [&] {
        (void)f.store.milk.boardCandidates(QStringLiteral("2023-05-04"), QStringLiteral("2024-02-05"));
    });
    timed("milk.stats",
          [&] { (void)f.store.milk.stats(QStringLiteral("2024-02-28"), QStringLiteral("2024-03-05")); });
    timed("milk.list first page", [&] {
        MilkListOptions o;
        o.limit = 100;
        (void)f.store.milk.list(o);
    });
    timed("milk.count", [&] { (void)f.store.milk.count({}); });
    // A 500-row page deep in the 100,000 records.
    timed("milk.list page at 50,000", [&] {
        MilkListOptions o;
        o.limit = 500;
        o.offset = 50000;
        (void)f.store.milk.list(o);
    });
    // Times the list and the count together for the same search.
    timed("milk.list search '12'", [&] {
        MilkListOptions o;
        o.limit = 100;
        o.search = QStringLiteral("12");
        (void)f.store.milk.list(o);
        (void)f.store.milk.count(o);
    });
    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);

    std::vector<double> milkNav, santeNav, search, analytics, exports;
    // Each run times the milk screen, then the health screen, each reached from /sync. Run 0 is
    // dropped, which leaves ten values.
    for (int run = 0; run < 11; ++run) {
        const double m = navigation(app, *window, QStringLiteral("/milk"), QStringLiteral("milkScreen"));
        const double s = navigation(app, *window, QStringLiteral("/sante"), QStringLiteral("healthScreen"));
        if (run > 0) { // the first run warms caches and fonts
            milkNav.push_back(m);
            santeNav.push_back(s);
        }
    }

    window->open(QStringLiteral("/milk"));
    app.processEvents();
    auto *screen = window->findChild<ui::MilkScreen *>(QStringLiteral("milkScreen"));
    auto *historyTab = screen->findChild<QWidget *>(QStringLiteral("tab_history"));
    auto *analyticsTab = screen->findChild<QWidget *>(QStringLiteral("tab_analytics"));
    auto *entryTab = screen->findChild<QWidget *>(QStringLiteral("tab_entry"));
    auto *box = screen->findChild<ui::SearchBox *>(QStringLiteral("milkHistorySearch"));
    // Shows the history tab, where the search box and the milk table are.
    QTest::mouseClick(historyTab, Qt::LeftButton);
    app.processEvents();

    const QString keys[] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    // run % 4 == 3 clears the box on runs 3, 7 and 11. The other runs type keys[run % 3], so the
    // box holds "1", "12", "123", is cleared, then holds "2", "23", "231", is cleared, and so on.
    for (int run = 0; run < 12; ++run) {
        // Type one more character of a tag, or empty the box again.
        PaintWatch watch;
        watch.name = QStringLiteral("milkTable");
        DebounceStart start;
        start.watch = &watch;
        start.interval = box->debounceInterval();
        app.installEventFilter(&start);
        app.installEventFilter(&watch);
        // The clock starts at the keystroke. DebounceStart restarts it when the pause timer fires,
        // so the measured span begins after the pause.
        watch.clock.start();
        if (run % 4 == 3)
            box->clear();
        else
            QTest::keyClicks(box, keys[run % 3]);
        watch.waitForPaint(app);
        app.removeEventFilter(&watch);
        app.removeEventFilter(&start);
        // Run 0 is dropped, which leaves 11 values.
        if (run > 0)
            search.push_back(watch.paintedMs);
    }

    std::vector<double> figures;
    for (int run = 0; run < 11; ++run) {
        QTest::mouseClick(entryTab, Qt::LeftButton);
        screen->reload(); // the analytics read again when next shown
        // Waits for the reload to finish so that its reads are not timed with the tab click.
        while (screen->isLoading())
            app.processEvents(QEventLoop::AllEvents, 5);
        PaintWatch watch;
        watch.name = QStringLiteral("milkAnalytics");
        // And the first paint with the figures read.
        PaintWatch shown;
        shown.name = watch.name;
        // watch takes any first paint, while shown takes only the first paint after the analytics
        // stop loading. This gives two figures per click.
        shown.when = [screen] { return !screen->analytics()->isLoading(); };
        app.installEventFilter(&watch);
        app.installEventFilter(&shown);
        watch.clock.start();
        shown.clock.start();
        QTest::mouseClick(analyticsTab, Qt::LeftButton);
        watch.waitForPaint(app);
        // shown may already have fired during watch's wait. In that case this returns at once.
        shown.waitForPaint(app);
        app.removeEventFilter(&watch);
        app.removeEventFilter(&shown);
        if (run > 0) {
            analytics.push_back(watch.paintedMs);
            figures.push_back(shown.paintedMs);
        }
    }

    QTest::mouseClick(historyTab, Qt::LeftButton);
    // Empties the search left over from the keystroke runs before exporting.
    box->clearNow();
    app.processEvents();
    QTemporaryDir dir;
    qint64 rows = 0;
    for (int run = 0; run < 5; ++run) {
        // Each run writes the same lait.csv inside the temporary directory.
        ui::SaveDialogHook save(dir.filePath(QStringLiteral("lait.csv")));
        bool done = false;
        // The lambda captures the loop's locals by reference. It is disconnected at the end of
        // each run so that a later signal cannot reach them once they are gone.
        const auto connection =
            QObject::connect(screen, &ui::MilkScreen::exportFinished, [&](qint64 written, const QString &) {
                rows = written;
                done = true;
            });
        QElapsedTimer t;
        t.start();
        screen->exportCsv();
        // Waits at most 20 s. On timeout, the elapsed time is still recorded.
        while (!done && t.elapsed() < 20000)
            app.processEvents(QEventLoop::AllEvents, 5);
        exports.push_back(since(t));
        QObject::disconnect(connection);
    }

    std::printf("milk screen, navigation to first frame:   %.2f ms (target < 100 ms)\n", median(milkNav));
    std::printf("health screen, navigation to first frame: %.2f ms (target < 100 ms)\n", median(santeNav));
    std::printf(
        "milk history, keystroke to repaint:       %.2f ms (target < 50 ms; after the search pause)\n",
        median(search));
    std::printf("milk analytics tab to first frame:        %.2f ms (target < 50 ms)\n", median(analytics));
    std::printf("milk analytics tab to painted figures:    %.2f ms\n", median(figures));
    // The row count shown is the one reported by the last export.
    std::printf("milk CSV export of %lld yields:          %.2f ms (target < 1000 ms)\n",
                static_cast<long long>(rows), median(exports));
    return 0;
}
