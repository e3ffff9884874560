// The herd screen on 10,000 animals: navigation to the first painted frame of the cards, one
// keystroke of search to the repainted result, and the switch from the cards to the table.
// Then one cow's detail page (5 cycles, 40 inseminations, 300 health events, 3,000 yields): from
// navigation to the first painted frame of its loaded overview. Medians of several runs in one
// window. Then the table scrolled page by page from its top to its last row: every frame, the
// worst and the 95th percentile. Last, the peak memory of a window on the herd screen (cards,
// then the table scrolled to its end) against one on the dashboard, each in a process of its own.
#include "../ui/UiFixture.h"
#include "ChildProcess.h"
#include "NavigationTiming.h"
#include "core/host/Startup.h"
#include "ui/animals/AnimalsScreen.h"
#include "ui/dashboard/DashboardScreen.h"
#include "ui/kit/SearchBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace hestal;
using bench::median;

namespace {

void seedHerd(Database &db)
{
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO elevages(id, name, created_at, updated_at) "
                                  "VALUES ('farm', 'Ferme', '2024-01-01', '2024-01-01')"));
        const QString animal = QStringLiteral("INSERT INTO animals(id, name, boucle_number, birth_date, sex, "
                                              "status, race, elevage_id, is_synced, "
                                              "created_at, updated_at) VALUES (?1, ?2, ?3, '2021-05-04', ?4, "
                                              "?5, ?6, 'farm', ?7, '2024-01-01', ?8)");
        const QStringList races{QStringLiteral("Holstein"), QStringLiteral("Montbéliarde"),
                                QStringLiteral("Normande"), QStringLiteral("Croisée")};
        const QStringList statuses{QStringLiteral("pregnant"), QStringLiteral("dry"),
                                   QStringLiteral("heifer")};
        for (int a = 0; a < 10000; ++a)
            db.execute(animal, {QStringLiteral("a%1").arg(a), QStringLiteral("Vache %1").arg(a),
                                QStringLiteral("DZ-%1").arg(a, 6, 10, QLatin1Char('0')),
                                a % 9 == 0 ? QStringLiteral("mâle") : QStringLiteral("femelle"),
                                statuses.at(a % 3), races.at(a % 4), a % 7 == 0 ? 0 : 1,
                                QStringLiteral("2024-01-01T00:%1:%2.000Z")
                                    .arg(a / 60 % 60, 2, 10, QLatin1Char('0'))
                                    .arg(a % 60, 2, 10, QLatin1Char('0'))});
    });
}

// One cow with a long past, among the herd: its cycles, inseminations, health events and yields.
void seedCowHistory(Database &db)
{
    db.transaction([&] {
        db.execute(QStringLiteral("UPDATE animals SET father_id = 'a9', mother_id = 'a10' WHERE id = 'a1'"));
        const QDate base(2019, 1, 1);
        for (int c = 0; c < 5; ++c)
            db.execute(QStringLiteral(
                           "INSERT INTO reproduction_cycles(id, animal_id, calving_date, calving_type, "
                           "status, is_synced, created_at) VALUES (?1, 'a1', ?2, 'eutocique', ?3, 1, ?2)"),
                       {QStringLiteral("c%1").arg(c), base.addDays(365 * c).toString(Qt::ISODate),
                        c == 4 ? QStringLiteral("ACTIVE") : QStringLiteral("termine")});
        for (int i = 0; i < 40; ++i)
            db.execute(QStringLiteral("INSERT INTO inseminations(id, animal_id, date, status, is_synced, "
                                      "created_at) VALUES (?1, 'a1', ?2, 'en_attente', 1, '2024-01-01')"),
                       {QStringLiteral("i%1").arg(i), base.addDays(40 * i).toString(Qt::ISODate)});
        for (int h = 0; h < 300; ++h)
            db.execute(
                QStringLiteral("INSERT INTO sante_records(id, animal_id, type, description, date, status, "
                               "is_synced, created_at) VALUES (?1, 'a1', 'visite', 'Contrôle', ?2, "
                               "'closed', 1, '2024-01-01')"),
                {QStringLiteral("h%1").arg(h), base.addDays(6 * h).toString(Qt::ISODate)});
        for (int m = 0; m < 3000; ++m)
            db.execute(
                QStringLiteral("INSERT INTO milk_productions(id, animal_id, quantity, date, session, "
                               "is_synced, created_at) VALUES (?1, 'a1', ?2, ?3, ?4, 1, '2024-01-01')"),
                {QStringLiteral("m%1").arg(m), 10 + m % 9, base.addDays(m / 2).toString(Qt::ISODate),
                 m % 2 ? QStringLiteral("EVENING") : QStringLiteral("MORNING")});
    });
}

// Times `change` to the first paint of the widget named `name` (or of a child of it); waits up to
// five seconds.
double timeToPaint(QWidget &window, const QString &name, const std::function<void()> &change)
{
    bench::PaintWatch watch(window, name, [](QWidget &) { return true; });
    qApp->installEventFilter(&watch);
    change();
    QElapsedTimer limit;
    limit.start();
    while (watch.firstMs < 0 && limit.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    qApp->removeEventFilter(&watch);
    return watch.firstMs;
}

// Notes that the widget it watches was painted.
class PaintFlag : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(o, e);
    }
};

struct ScrollFrames {
    std::vector<double> ms; // each step to its painted viewport
    int rows = 0;           // rows the table holds at the end
};

// Pages down the table from its top to its last row through its vertical scroll bar, as the Page
// Down key does, and times each step to the end of the frame that paints it. The pages the model
// reads as the end of the loaded rows comes into view are part of the step that brings it.
ScrollFrames scrollToEnd(QTableView &table)
{
    QScrollBar *bar = table.verticalScrollBar();
    QAbstractItemModel *model = table.model();
    PaintFlag flag;
    table.viewport()->installEventFilter(&flag);
    ScrollFrames out;
    QElapsedTimer clock, limit;
    while (bar->value() < bar->maximum() || model->canFetchMore({})) {
        flag.painted = false;
        clock.start();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // processEvents() returns once the window's update request, which paints the viewport
        // and flushes the frame, has been handled.
        limit.start();
        while (!flag.painted && limit.elapsed() < 5000)
            QApplication::processEvents();
        if (!flag.painted)
            break; // the step moved nothing: stuck short of the end, which `rows` shows
        out.ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    table.viewport()->removeEventFilter(&flag);
    out.rows = model->rowCount();
    return out;
}

// Lets timers and deferred work run for `ms`.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Opens the herd screen on its cards, switches to the table and scrolls it to its last row.
// Returns the table's frames, or nothing when the screen did not show.
std::optional<ScrollFrames> openAndScrollTable(ui::MainWindow &window)
{
    if (timeToPaint(window, QStringLiteral("animalsGrid"), [&] { window.open(QStringLiteral("/animals")); }) <
        0)
        return std::nullopt;
    auto *screen = window.findChild<ui::AnimalsScreen *>(QStringLiteral("animalsScreen"));
    auto *table = screen ? screen->findChild<QTableView *>(QStringLiteral("animalsTable")) : nullptr;
    if (!table || timeToPaint(window, QStringLiteral("animalsTable"), [&] { screen->setGrid(false); }) < 0)
        return std::nullopt;
    settle(100);
    return scrollToEnd(*table);
}

// The window's state on the data folder the benchmark seeded, for a child process of its own.
struct ChildWindow {
    explicit ChildWindow(const QString &dataDir) : paths{dataDir}, db(openLocalDatabase(paths)) {}
    AppPaths paths;
    std::unique_ptr<Database> db;
    LocalStorage storage{paths.localStorage()};
    MemorySecretStore secrets;
    AppState state{storage, secrets, QStringLiteral("https://api-qa.mevra.dz/api/v1")};
    LanguageState lang{state};
    FixedClock clock{test::defaultTestNow()};
    RecordStore store{*db, clock};
    test::FakeBackend backend;
    ui::UiContext ctx{state,
                      lang,
                      store,
                      clock,
                      storage,
                      paths,
                      QStringLiteral("https://api-qa.mevra.dz/api/v1"),
                      &backend,
                      test::UiFixture::fastTimings(),
                      {}};
};

// A child process: a window opened on the dashboard, or on the herd screen whose table is then
// scrolled to its end; prints its peak resident memory ("rss <KiB>") and the rows the herd
// screen holds ("rows <n>").
int runChild(int argc, char **argv, const QString &route, const QString &dataDir)
{
    QApplication app(argc, argv);
    ChildWindow c(dataDir);
    ui::MainWindow window(c.ctx);
    window.markRestored();
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    int rows = 0;
    if (route == QLatin1String("/animals")) {
        const std::optional<ScrollFrames> frames = openAndScrollTable(window);
        if (!frames)
            return 1;
        rows = frames->rows;
    } else {
        bench::PaintWatch watch(window, QStringLiteral("dashboardScreen"), [](QWidget &w) {
            return static_cast<ui::DashboardScreen &>(w).phase() != ui::DashboardScreen::Phase::Waiting;
        });
        qApp->installEventFilter(&watch);
        window.open(route);
        QElapsedTimer limit;
        limit.start();
        while (watch.loadedMs < 0 && limit.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        qApp->removeEventFilter(&watch);
        if (watch.loadedMs < 0)
            return 1;
    }
    settle(300);
    std::printf("rss %ld\nrows %d\n", bench::peakRssKb(), rows);
    std::fflush(stdout);
    return 0;
}

struct Memory {
    double kb = -1;
    int rows = -1;
};

// The median peak memory of `runs` child processes opening `route`.
Memory peakMemory(const QString &route, const QString &dataDir, int runs)
{
    std::vector<double> kb;
    Memory out;
    for (int run = 0; run < runs; ++run) {
        const QHash<QByteArray, QByteArray> figures =
            bench::runChild({QStringLiteral("--child"), route, dataDir}, 120000);
        kb.push_back(figures.value("rss", "-1").toDouble());
        out.rows = figures.value("rows", "-1").toInt();
    }
    out.kb = median(kb);
    return out;
}

// The time 95 % of the frames take at most.
double p95(std::vector<double> ms)
{
    if (ms.empty())
        return -1;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, (ms.size() * 95 + 99) / 100 - 1)];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return runChild(argc, argv, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    test::UiFixture f;
    std::printf("seeding 10,000 animals...\n");
    seedHerd(f.database.db());
    seedCowHistory(f.database.db());

    auto window = f.window(QStringLiteral("/sync"));
    window->resize(1280, 800);
    std::vector<double> open, keystroke, table;
    for (int run = 0; run < 11; ++run) {
        window->open(QStringLiteral("/sync"));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        open.push_back(timeToPaint(*window, QStringLiteral("animalsGrid"),
                                   [&] { window->open(QStringLiteral("/animals")); }));
        auto *screen = window->findChild<ui::AnimalsScreen *>(QStringLiteral("animalsScreen"));
        if (!screen)
            return 1;
        auto *search = screen->findChild<ui::SearchBox *>(QStringLiteral("animalsSearch"));
        // One more digit of a tag: "DZ-00012" after "DZ-0001".
        keystroke.push_back(timeToPaint(*window, QStringLiteral("animalsGrid"), [&] {
            search->setText(run % 2 ? QStringLiteral("DZ-00012") : QStringLiteral("Vache 12"));
        }));
        search->clear();
        QApplication::processEvents();
        table.push_back(
            timeToPaint(*window, QStringLiteral("animalsTable"), [&] { screen->setGrid(false); }));
    }
    std::vector<double> detail;
    for (int run = 0; run < 11; ++run) {
        window->open(QStringLiteral("/sync"));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The overview is painted once the page shows the loaded animal, not while grey blocks stand in.
        detail.push_back(timeToPaint(*window, QStringLiteral("animalDetailOverview"),
                                     [&] { window->open(QStringLiteral("/animals/detail?id=a1")); }));
    }
    // The whole table, page after page, on a screen opened afresh each time.
    std::vector<double> frames;
    int passes = 0, rows = -1;
    for (int run = 0; run < 3; ++run) {
        window->open(QStringLiteral("/sync"));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::optional<ScrollFrames> pass = openAndScrollTable(*window);
        if (!pass)
            return 1;
        rows = pass->rows;
        if (run == 0)
            continue;
        frames.insert(frames.end(), pass->ms.begin(), pass->ms.end());
        ++passes;
    }
    window.reset();
    // The first run warms caches and fonts.
    for (auto *v : {&open, &keystroke, &table, &detail})
        v->erase(v->begin());
    std::printf("animals: navigation to first painted cards: %.2f ms (target < 100 ms)\n", median(open));
    std::printf("animals: search keystroke to repainted cards: %.2f ms (target < 30 ms)\n",
                median(keystroke));
    std::printf("animals: switch to the table, first frame:  %.2f ms (target < 50 ms)\n", median(table));
    const auto over = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16; });
    std::printf("animals: table scrolled page by page to row %d: %zu frames in %d passes, worst %.2f ms, "
                "p95 %.2f ms, %td over 16 ms (target: none over 16 ms)\n",
                rows, frames.size(), passes,
                frames.empty() ? -1 : *std::max_element(frames.begin(), frames.end()), p95(frames), over);
    std::printf("animal detail: navigation to first painted loaded frame: %.2f ms (target < 60 ms)\n",
                median(detail));
    std::fflush(stdout);
    // Peak memory of a window of its own: the dashboard, then the herd screen with its cards, its
    // table and every row read.
    const Memory dashboard = peakMemory(QStringLiteral("/dashboard"), f.database.paths().dataDir, 3);
    const Memory animals = peakMemory(QStringLiteral("/animals"), f.database.paths().dataDir, 3);
    std::printf("animals: peak RSS, dashboard %.1f MB, herd screen with the table scrolled to row %d %.1f MB "
                "(%.2fx dashboard; target < 1.5x dashboard)\n",
                dashboard.kb / 1024, animals.rows, animals.kb / 1024, animals.kb / dashboard.kb);
    return 0;
}
