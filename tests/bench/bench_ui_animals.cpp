// The herd screen on 10,000 animals: navigation to the first painted frame of the cards, one
// keystroke of search to the repainted result, and the switch from the cards to the table.
// Then one cow's detail page (5 cycles, 40 inseminations, 300 health events, 3,000 yields): from
// navigation to the first painted frame of its loaded overview. Medians of several runs in one
// window.
#include "../ui/UiFixture.h"
#include "ui/animals/AnimalDetailScreen.h"
#include "ui/animals/AnimalsScreen.h"
#include "ui/kit/SearchBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QTableView>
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

// The time of the first paint of `target` (or of a child of it) after `clock` started.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    double ms = -1;
    std::function<QWidget *()> target;

    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && ms < 0) {
            auto *w = qobject_cast<QWidget *>(o);
            QWidget *t = target();
            if (t && w && (w == t || t->isAncestorOf(w)))
                ms = double(clock.nsecsElapsed()) / 1e6;
        }
        return QObject::eventFilter(o, e);
    }
    double wait()
    {
        QElapsedTimer limit;
        limit.start();
        while (ms < 0 && limit.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return ms;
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
        ui::AnimalsScreen *screen = nullptr;
        auto grid = [&]() -> QWidget * {
            if (!screen)
                screen = window->findChild<ui::AnimalsScreen *>(QStringLiteral("animalsScreen"));
            return screen ? screen->findChild<QListView *>(QStringLiteral("animalsGrid")) : nullptr;
        };
        {
            PaintWatch watch;
            watch.target = grid;
            app.installEventFilter(&watch);
            watch.clock.start();
            window->open(QStringLiteral("/animals"));
            open.push_back(watch.wait());
            app.removeEventFilter(&watch);
        }
        if (!screen)
            return 1;
        auto *search = screen->findChild<ui::SearchBox *>(QStringLiteral("animalsSearch"));
        {
            PaintWatch watch;
            watch.target = grid;
            app.installEventFilter(&watch);
            watch.clock.start();
            // One more digit of a tag: "DZ-00012" after "DZ-0001".
            search->setText(run % 2 ? QStringLiteral("DZ-00012") : QStringLiteral("Vache 12"));
            keystroke.push_back(watch.wait());
            app.removeEventFilter(&watch);
        }
        search->clear();
        QApplication::processEvents();
        {
            PaintWatch watch;
            watch.target = [&]() -> QWidget * {
                return screen->findChild<QTableView *>(QStringLiteral("animalsTable"));
            };
            app.installEventFilter(&watch);
            watch.clock.start();
            screen->setGrid(false);
            table.push_back(watch.wait());
            app.removeEventFilter(&watch);
        }
    }
    std::vector<double> detail;
    for (int run = 0; run < 11; ++run) {
        window->open(QStringLiteral("/sync"));
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PaintWatch watch;
        // The overview is painted once the page shows the loaded animal, not while grey blocks stand in.
        watch.target = [&]() -> QWidget * {
            auto *screen = window->findChild<ui::AnimalDetailScreen *>(QStringLiteral("animalDetailScreen"));
            return screen ? screen->findChild<QWidget *>(QStringLiteral("animalDetailOverview")) : nullptr;
        };
        app.installEventFilter(&watch);
        watch.clock.start();
        window->open(QStringLiteral("/animals/detail?id=a1"));
        detail.push_back(watch.wait());
        app.removeEventFilter(&watch);
    }
    // The first run warms caches and fonts.
    for (auto *v : {&open, &keystroke, &table, &detail})
        v->erase(v->begin());
    std::printf("animals: navigation to first painted cards: %.2f ms (target < 100 ms)\n", median(open));
    std::printf("animals: search keystroke to repainted cards: %.2f ms (target < 30 ms)\n",
                median(keystroke));
    std::printf("animals: switch to the table, first frame:  %.2f ms (target < 50 ms)\n", median(table));
    std::printf("animal detail: navigation to first painted loaded frame: %.2f ms (target < 60 ms)\n",
                median(detail));
    return 0;
}
