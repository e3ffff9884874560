// The record table over 100,000 milk records (10,000 animals) read through the record store:
// time from building the table to its first painted frame, and peak resident memory, against
// the same window holding an empty table. Each figure is the median of several runs; each run
// is a child process of its own so peak memory is that of one window.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/host/Startup.h"
#include "core/util/Clock.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/Theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hestal;
using namespace hestal::ui;

namespace {

// Seeds through openLocalDatabase at dataDir, the same call each child uses, so every child reads
// these rows. Animal status here is lowercase 'active'.
void seedHerd(const QString &dataDir)
{
    AppPaths paths{dataDir};
    std::unique_ptr<Database> db = openLocalDatabase(paths);
    db->transaction([&] {
        db->execute(QStringLiteral("INSERT INTO elevages(id, name, created_at, updated_at) VALUES "
                                   "('farm', 'Ferme', '2024-01-01', '2024-01-01')"));
        const QString animal = QStringLiteral(
            "INSERT INTO animals(id, name, boucle_number, sex, status, elevage_id, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, 'femelle', 'active', 'farm', '2024-01-01', '2024-01-01')");
        const QString milk =
            QStringLiteral("INSERT INTO milk_productions(id, animal_id, quantity, date, session, "
                           "notes, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '2024-01-01')");
        for (int a = 0; a < 10000; ++a) {
            const QString id = QStringLiteral("a%1").arg(a);
            db->execute(animal, {id, QStringLiteral("Vache %1").arg(a),
                                 QStringLiteral("%1").arg(a, 6, 10, QLatin1Char('0'))});
            // Quantity is 8 + (a + m) % 17 litres, ranging from 8 to 24; e.g. a = 20, m = 3 gives
            // 14. Sessions alternate 'matin' and 'soir'. Notes are set on m = 0, 3, 6 and 9, so
            // four of every ten records have them.
            for (int m = 0; m < 10; ++m)
                db->execute(milk, {QStringLiteral("m%1-%2").arg(a).arg(m), id, 8.0 + (a + m) % 17,
                                   QStringLiteral("2024-02-%1").arg(m + 1, 2, 10, QLatin1Char('0')),
                                   m % 2 ? QStringLiteral("soir") : QStringLiteral("matin"),
                                   m % 3 ? QString() : QStringLiteral("contrôle mensuel")});
        }
    });
}

QList<TableColumn> milkColumns()
{
    // text(key) builds a cell reader that captures only the pointer, so key must outlive the
    // column; each caller passes a string literal.
    auto text = [](const char *key) {
        return [key](const Row &r) { return r.value(QLatin1String(key)).toVariant().toString(); };
    };
    auto animal = TableColumn::fixed(QStringLiteral("Animal"), text("animal_name"));
    auto tag = TableColumn::fixed(QStringLiteral("Boucle"), text("boucle_number"));
    tag.kind = CellKind::Mono;
    auto date = TableColumn::fixed(QStringLiteral("Date"), text("date"));
    auto session = TableColumn::fixed(QStringLiteral("Session"), text("session"));
    session.kind = CellKind::Badge;
    // 'matin' gets one badge color, and every other session value gets the other.
    session.color = [](const Row &r) {
        return r.value(QLatin1String("session")).toString() == QLatin1String("matin") ? QColor("#3b82f6")
                                                                                      : QColor("#f59e0b");
    };
    // Formats one decimal and a litre suffix, e.g. 14 becomes "14.0 L".
    auto quantity = TableColumn::fixed(QStringLiteral("Quantité"), [](const Row &r) -> QString {
        return QString::number(r.value(QLatin1String("quantity")).toDouble(), 'f', 1) + QStringLiteral(" L");
    });
    quantity.alignment = Qt::AlignTrailing | Qt::AlignVCenter;
    auto notes = TableColumn::fixed(QStringLiteral("Notes"), text("notes"));
    return {animal, tag, date, session, quantity, notes};
}

// Prints "painted <ms>" on the first paint of the table's rows.
class FirstPaint : public QObject {
public:
    // Holds a reference to t, so the timer must outlive the watcher. In runChild, t is declared
    // first.
    explicit FirstPaint(const QElapsedTimer &t) : m_t(t) {}
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Only the first paint is reported, under the key "painted" that measure() reads back;
        // later paints are ignored.
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::printf("painted %.3f\n", double(m_t.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
        }
        return QObject::eventFilter(o, e);
    }

private:
    const QElapsedTimer &m_t;
    bool m_done = false;
};

// Runs in its own process and prints "painted", "rows" and "rss" lines for the parent. In empty
// mode, both readers return nothing, so the same widgets paint with zero rows.
int runChild(int argc, char **argv, bool full, const QString &dataDir)
{
    QApplication app(argc, argv);
    Theme::apply(QStringLiteral("dark"));
    AppPaths paths{dataDir};
    std::unique_ptr<Database> db = openLocalDatabase(paths);
    RecordStore store(*db, SystemClock::instance());

    QElapsedTimer t;
    // The clock starts before the view and model are built, so the painted time includes their
    // construction and the first reload.
    t.start();
    FirstPaint watcher(t); // outlives the window it watches
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new RecordTableView(&window);
    PageRead read = [&](const PageRequest &page) -> Result<Rows> {
        if (!full)
            return Rows{};
        MilkListOptions o;
        o.limit = page.limit;
        o.offset = page.offset;
        return store.milk.list(o);
    };
    // The count query goes straight to the database rather than through the record store.
    CountRead count = [&]() -> Result<qint64> {
        return full ? db->scalar(QStringLiteral("SELECT COUNT(*) FROM milk_productions")).toLongLong() : 0;
    };
    auto *model = new RecordTableModel(milkColumns(), read, count, view);
    view->setRecordModel(model);
    model->reload();
    layout->addWidget(view);
    // The filter goes on the viewport, where the rows are drawn, not on the view's frame.
    view->viewport()->installEventFilter(&watcher);
    window.resize(1280, 800);
    window.show();
    // After 300 ms, the child prints how many rows the model holds at that moment, along with the
    // peak RSS, then quits the event loop.
    QTimer::singleShot(300, &app, [&] {
        std::printf("rows %d\nrss %ld\n", model->rowCount(), bench::peakRssKb());
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}

struct ChildFigures {
    double paintedMs = -1;
    long rssKb = -1;
    int rows = -1;
};

// Missing keys in the child's output default to -1.
ChildFigures measure(const QString &mode, const QString &dataDir)
{
    const QHash<QByteArray, QByteArray> figures = bench::runChild({QStringLiteral("--child"), mode, dataDir});
    ChildFigures out;
    out.paintedMs = figures.value("painted", "-1").toDouble();
    out.rssKb = figures.value("rss", "-1").toLong();
    out.rows = figures.value("rows", "-1").toInt();
    return out;
}

// Sorts a copy and returns the upper middle value, or -1 for an empty vector; with five runs this
// is index 2.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Child mode: argv[2] selects the mode and argv[3] the data directory. Only "full" reads rows;
    // any other mode behaves as empty.
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        // Uses the offscreen platform unless one is already set, so the child can paint without a
        // display.
        qputenv("QT_QPA_PLATFORM",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
        return runChild(argc, argv, qstrcmp(argv[2], "full") == 0, QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    test::TempDataDir dir;
    std::printf("seeding 10,000 animals and 100,000 milk records...\n");
    seedHerd(dir.path());
    std::vector<double> emptyMs, fullMs, emptyRss, fullRss;
    int rows = -1;
    // Empty and full children alternate within each pass, so both see similar machine conditions
    // across the five passes.
    for (int i = 0; i < 5; ++i) {
        const ChildFigures empty = measure(QStringLiteral("empty"), dir.path());
        const ChildFigures full = measure(QStringLiteral("full"), dir.path());
        emptyMs.push_back(empty.paintedMs);
        fullMs.push_back(full.paintedMs);
        emptyRss.push_back(double(empty.rssKb));
        fullRss.push_back(double(full.rssKb));
        // The row count reported is the one from the last full child.
        rows = full.rows;
    }
    const double e = median(emptyMs), f = median(fullMs), er = median(emptyRss), fr = median(fullRss);
    std::printf("record table, open to first paint: empty %.1f ms, 100,000 milk records %.1f ms "
                "(%d rows read; target < 100 ms)\n",
                e, f, rows);
    // Peak RSS is in kB, so dividing by 1024 gives MB. The ratio is taken between the medians:
    // 80,000 kB empty and 120,000 kB full give 1.50x.
    std::printf("peak RSS: empty table %.1f MB, 100,000 milk records %.1f MB (%.2fx; target < 2x)\n",
                er / 1024, fr / 1024, fr / er);
    return 0;
}
