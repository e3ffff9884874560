// The dashboard: figures over the whole register, the recent animals, the farms, the sync pill
// and the pending figure following AppState, a failing read, the links.
#include "FarmFixture.h"
#include "UiFixture.h"
#include "ui/dashboard/DashboardScreen.h"
#include "ui/kit/Badge.h"
#include "ui/kit/BadgeDelegate.h"
#include "ui/kit/Card.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/Tone.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

using namespace hestal;
using namespace hestal::test;
using ui::DashboardScreen;
using ui::Tone;

class TestDashboard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void whileLoading();
    void figuresAndRecentTable_data();
    void figuresAndRecentTable();
    void statusAndBreedCells_data();
    void statusAndBreedCells();
    void firstSixFarms();
    void pillAndPendingFollowState();
    void failingReadShowsZeros();
    void linksNavigate_data();
    void linksNavigate();
};

namespace {
// The screen as the window shows it, after its one read.
DashboardScreen *openDashboard(UiFixture &f, std::unique_ptr<ui::MainWindow> &window)
{
    // The window is handed back through the reference so the caller keeps it alive as long as the
    // returned screen pointer. The wait's result is ignored, so callers check phase() themselves.
    // A missing screen gives null.
    window = f.window(QStringLiteral("/dashboard"));
    auto *screen = window->findChild<DashboardScreen *>(QStringLiteral("dashboardScreen"));
    if (screen)
        (void)QTest::qWaitFor([screen] { return screen->phase() != DashboardScreen::Phase::Waiting; });
    return screen;
}

QString figure(QWidget *screen, const QString &name)
{
    // A missing card yields a text naming it, so a comparison fails with that name instead of
    // dereferencing null.
    auto *card = screen->findChild<ui::FigureCard *>(name);
    return card ? card->value() : QStringLiteral("<missing %1>").arg(name);
}

QString cell(QTableView *table, int row, int col, int role = Qt::DisplayRole)
{
    return table->model()->index(row, col).data(role).toString();
}

QVariant tone(QTableView *table, int row, int col)
{
    // The badge tone sits under BadgeDelegate::ToneRole. A cell without a badge gives an invalid
    // QVariant.
    return table->model()->index(row, col).data(ui::BadgeDelegate::ToneRole);
}

void setStatus(Database &db, const QString &id, const QString &status, const QString &race)
{
    // Empty strings are written as NULL, so the "empty" data row tests NULL columns rather than
    // empty text.
    db.execute(QStringLiteral("UPDATE animals SET status = ?1, race = ?2 WHERE id = ?3"),
               {status.isEmpty() ? QVariant() : status, race.isEmpty() ? QVariant() : race, id});
}
} // namespace

void TestDashboard::whileLoading()
{
    UiFixture f;
    f.state.setPendingSyncCount(4);
    // With the read not yet run, the three register figures show a dash. Pending comes straight
    // from AppState, so it already reads 4.
    DashboardScreen screen(f.ctx); // never shown: the read has not run
    QCOMPARE(screen.phase(), DashboardScreen::Phase::Waiting);
    for (const char *name : {"figureAnimals", "figureFarms", "figureUnsynced"})
        QCOMPARE(figure(&screen, QLatin1String(name)), QStringLiteral("\u2014"));
    QCOMPARE(figure(&screen, QStringLiteral("figurePending")), QStringLiteral("4"));
    FIND(QWidget, loading, &screen, QStringLiteral("recentLoading"));
    // While loading, the recent-animals area shows five placeholder rows, and that loading page is
    // the stack's current page.
    QCOMPARE(loading->findChildren<QWidget *>(QStringLiteral("placeholderRow")).size(), 5);
    auto *stack = qobject_cast<QStackedWidget *>(loading->parentWidget());
    QVERIFY(stack);
    QCOMPARE(stack->currentWidget(), loading);
}

// The first `synced` animals are marked synced and the last `exited` ones leave, so exits always
// come from unsynchronised animals. For example, 26 animals, 20 synced and 1 exited gives a total
// of 25 and 26 − 20 − 1 = 5 unsynced. The table is capped at 10 rows. The unsynced tone is Red
// when the count is non-zero and Green at zero.
void TestDashboard::figuresAndRecentTable_data()
{
    QTest::addColumn<int>("animals");
    QTest::addColumn<int>("synced");
    QTest::addColumn<int>("exited"); // taken from the unsynchronised ones
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("unsynced");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("unsyncedTone");

    QTest::newRow("25 animals, 10 rows") << 25 << 25 << 0 << "25"
                                         << "0" << 10 << int(Tone::Green);
    QTest::newRow("exited counted nowhere") << 26 << 20 << 1 << "25"
                                            << "5" << 10 << int(Tone::Red);
    QTest::newRow("few animals") << 3 << 1 << 1 << "2"
                                 << "1" << 2 << int(Tone::Red);
    QTest::newRow("none") << 0 << 0 << 0 << "0"
                          << "0" << 0 << int(Tone::Green);
}

void TestDashboard::figuresAndRecentTable()
{
    QFETCH(int, animals);
    QFETCH(int, synced);
    QFETCH(int, exited);
    UiFixture f;
    FarmFixture farms(f.database.db(), f.clock);
    const QString farm = farms.farm();
    QStringList ids;
    for (int i = 0; i < animals; ++i)
        ids << farms.animal(farm, QStringLiteral("Vache %1").arg(i), QStringLiteral("DZ%1").arg(i));
    for (int i = 0; i < synced; ++i)
        f.database.db().execute(QStringLiteral("UPDATE animals SET is_synced = 1 WHERE id = ?1"), {ids[i]});
    QStringList gone;
    for (int i = 0; i < exited; ++i) {
        farms.leaveHerd(ids[animals - 1 - i]);
        // Most recently updated of all: it would head the table if it were listed.
        f.database.db().execute(QStringLiteral("UPDATE animals SET updated_at = '2099-01-01' WHERE id = ?1"),
                                {ids[animals - 1 - i]});
        // Each name collected here must not appear anywhere in the recent table.
        gone << QStringLiteral("Vache %1").arg(animals - 1 - i);
    }

    std::unique_ptr<ui::MainWindow> window;
    DashboardScreen *screen = openDashboard(f, window);
    QVERIFY(screen);
    QCOMPARE(screen->phase(), DashboardScreen::Phase::Loaded);
    QTEST(figure(screen, QStringLiteral("figureAnimals")), "total");
    QCOMPARE(figure(screen, QStringLiteral("figureFarms")), QStringLiteral("1"));
    QTEST(figure(screen, QStringLiteral("figureUnsynced")), "unsynced");
    FIND(ui::FigureCard, unsyncedCard, screen, QStringLiteral("figureUnsynced"));
    QTEST(int(unsyncedCard->tone()), "unsyncedTone");

    FIND(QTableView, table, screen, QStringLiteral("recentTable"));
    FIND(QWidget, empty, screen, QStringLiteral("recentEmpty"));
    QFETCH(int, rows);
    QCOMPARE(table->model()->rowCount(), rows);
    // The window is shown, so isVisible is real. The table shows only when it has rows, and the
    // empty-state widget only when it has none.
    QCOMPARE(table->isVisible(), rows > 0);
    QCOMPARE(empty->isVisible(), rows == 0);
    for (int r = 0; r < rows; ++r)
        QVERIFY2(!gone.contains(cell(table, r, 0)), qPrintable(cell(table, r, 0)));
}

// Upper-case status codes map to a label and a tone. A lower-case "pregnant" is not recognised, so
// it is shown as stored with the Muted tone. Breed codes map to display names. Empty columns give
// a dash and no tone at all.
void TestDashboard::statusAndBreedCells_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("race");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<QVariant>("statusTone");
    QTest::addColumn<QString>("breedText");

    const auto t = [](Tone tone) { return QVariant(int(tone)); };
    QTest::newRow("PREGNANT gold") << "PREGNANT"
                                   << "HOLSTEIN"
                                   << "Gestante" << t(Tone::Gold) << "Holstein";
    QTest::newRow("pregnant as stored, muted") << "pregnant"
                                               << "Jersey"
                                               << "pregnant" << t(Tone::Muted) << "Jersey";
    QTest::newRow("ACTIVE green") << "ACTIVE"
                                  << "MONTBELIARDE"
                                  << "Actif" << t(Tone::Green) << "Montbéliarde";
    QTest::newRow("DRY blue") << "DRY"
                              << "FRISONNE_PIE_NOIRE"
                              << "Tarie" << t(Tone::Blue) << "Frisonne";
    QTest::newRow("SICK red") << "SICK"
                              << "CROISEE"
                              << "Malade" << t(Tone::Red) << "Croisée";
    QTest::newRow("empty: dash, no badge") << ""
                                           << ""
                                           << "—" << QVariant() << "—";
}

void TestDashboard::statusAndBreedCells()
{
    QFETCH(QString, status);
    QFETCH(QString, race);
    UiFixture f;
    FarmFixture farms(f.database.db(), f.clock);
    // The animal has no name and no tag. Its created_at is fixed so the date column reads a known
    // day.
    const QString id = farms.animal(farms.farm(), {}, {});
    setStatus(f.database.db(), id, status, race);
    f.database.db().execute(
        QStringLiteral("UPDATE animals SET created_at = '2025-03-07 09:00:00' WHERE id = ?1"), {id});

    std::unique_ptr<ui::MainWindow> window;
    DashboardScreen *screen = openDashboard(f, window);
    QVERIFY(screen);
    FIND(QTableView, table, screen, QStringLiteral("recentTable"));
    QCOMPARE(table->model()->rowCount(), 1);
    // Columns used here: 0 name, 1 tag, 2 breed, 3 status, 4 creation date, 5 sync state.
    QTEST(cell(table, 0, 3), "statusText");
    QTEST(tone(table, 0, 3), "statusTone");
    QTEST(cell(table, 0, 2), "breedText");
    // Without a name or tag; not synchronised yet.
    QCOMPARE(cell(table, 0, 0), QStringLiteral("Sans nom"));
    QCOMPARE(cell(table, 0, 1), QStringLiteral("—"));
    QCOMPARE(cell(table, 0, 4), QStringLiteral("07 mars 2025"));
    QCOMPARE(cell(table, 0, 5), QStringLiteral("En attente"));
    QCOMPARE(tone(table, 0, 5), QVariant(int(Tone::Gold)));
}

void TestDashboard::firstSixFarms()
{
    UiFixture f;
    FarmFixture farms(f.database.db(), f.clock);
    // Days are zero-padded to two digits, so i = 8 gives "2025-01-08T08:00:00.000Z". animals_count
    // is i × 10, so Ferme 8 stores 80.
    for (int i = 1; i <= 8; ++i) {
        const QString id = farms.farm(QStringLiteral("Ferme %1").arg(i));
        // Farm 8 was updated last; farm 1 first.
        f.database.db().execute(
            QStringLiteral("UPDATE elevages SET updated_at = ?1, animals_count = ?2 WHERE id = ?3"),
            {QStringLiteral("2025-01-%1T08:00:00.000Z").arg(i, 2, 10, QLatin1Char('0')), i * 10, id});
    }
    // Ferme 8 has an empty daira, and its expected location "Ouled Fayet, Alger" shows that empty
    // parts are skipped. Ferme 7 has every part NULL and shows a dash.
    f.database.db().execute(QStringLiteral(
        "UPDATE elevages SET baladiya = 'Ouled Fayet', daira = '', wilaya = 'Alger' WHERE name = 'Ferme 8'"));
    f.database.db().execute(QStringLiteral(
        "UPDATE elevages SET baladiya = NULL, daira = NULL, wilaya = NULL WHERE name = 'Ferme 7'"));
    // The badge counts the farm's animals held here (no exit), not the stored counter (80).
    for (const auto &[animal, sortie] : {std::pair{"c1", ""}, {"c2", ""}, {"c3", ""}, {"sold", "VENTE"}})
        f.database.db().execute(
            QStringLiteral(
                "INSERT INTO animals(id, name, elevage_id, sortie, created_at, updated_at) SELECT ?1, ?1, "
                "id, NULLIF(?2, ''), '2024-01-01', '2024-01-01' FROM elevages WHERE name = 'Ferme 8'"),
            {QString::fromLatin1(animal), QString::fromLatin1(sortie)});

    std::unique_ptr<ui::MainWindow> window;
    DashboardScreen *screen = openDashboard(f, window);
    QVERIFY(screen);
    QCOMPARE(figure(screen, QStringLiteral("figureFarms")), QStringLiteral("8"));
    FIND(ui::Card, card, screen, QStringLiteral("farmsCard"));
    QVERIFY(card->isVisible());
    const auto rows = card->findChildren<QWidget *>(QStringLiteral("farmRow"));
    // Eight farms but only six rows, ordered by most recent updated_at, so Ferme 2 and Ferme 1 are
    // left out.
    QCOMPARE(rows.size(), 6);
    QStringList names;
    for (QWidget *row : rows)
        names << row->findChild<QLabel *>(QStringLiteral("farmName"))->text();
    QCOMPARE(names,
             (QStringList{QStringLiteral("Ferme 8"), QStringLiteral("Ferme 7"), QStringLiteral("Ferme 6"),
                          QStringLiteral("Ferme 5"), QStringLiteral("Ferme 4"), QStringLiteral("Ferme 3")}));
    QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("farmLocation"))->text(),
             QStringLiteral("Ouled Fayet, Alger"));
    QCOMPARE(rows[1]->findChild<QLabel *>(QStringLiteral("farmLocation"))->text(), QStringLiteral("—"));
    FIND(ui::Badge, badge, rows[0], QStringLiteral("farmBadge"));
    // NULLIF turns the empty sortie into NULL. That leaves c1, c2 and c3 with no exit, while
    // "sold" has VENTE and is not counted. That makes 3 rather than the stored 80.
    QCOMPARE(badge->text(), QStringLiteral("3 animaux"));
    QCOMPARE(badge->tone(), Tone::Green);
}

void TestDashboard::pillAndPendingFollowState()
{
    UiFixture f;
    std::unique_ptr<ui::MainWindow> window;
    DashboardScreen *screen = openDashboard(f, window);
    QVERIFY(screen);
    FIND(ui::StatusChip, pill, screen, QStringLiteral("syncPill"));
    // Never synchronised: no pill.
    QVERIFY(!pill->isVisible());
    QCOMPARE(figure(screen, QStringLiteral("figurePending")), QStringLiteral("0"));

    // Setting a last sync time makes the pill appear. The time is shown as hours and minutes of
    // that instant in local time.
    f.state.setLastSyncedAt(QStringLiteral("2025-03-07T14:05:09.000Z"));
    QVERIFY(pill->isVisible());
    QCOMPARE(pill->text(), QStringLiteral("À jour (14:05)"));
    const QColor calm = pill->color();

    // A pending count above zero changes the pill text, the pending figure and the pill colour.
    // Going back to zero later restores the first colour.
    f.state.setPendingSyncCount(3);
    QCOMPARE(pill->text(), QStringLiteral("3 en attente (14:05)"));
    QCOMPARE(figure(screen, QStringLiteral("figurePending")), QStringLiteral("3"));
    QVERIFY(pill->color() != calm);

    // Changing the language alone retranslates the pill, with no state change.
    f.lang.setLanguage(QStringLiteral("en"));
    QCOMPARE(pill->text(), QStringLiteral("3 pending (14:05)"));

    f.state.setPendingSyncCount(0);
    QCOMPARE(figure(screen, QStringLiteral("figurePending")), QStringLiteral("0"));
    QCOMPARE(pill->color(), calm);
}

void TestDashboard::failingReadShowsZeros()
{
    UiFixture f;
    FarmFixture farms(f.database.db(), f.clock);
    farms.animal(farms.farm(), QStringLiteral("Blanche"));
    f.state.setPendingSyncCount(2);
    // Renaming the table makes the dashboard's read fail. Failure shows 0 rather than the loading
    // dash. Pending still comes from AppState, the empty state shows, and the farms card stays
    // hidden even though a farm exists.
    f.database.db().execute(QStringLiteral("ALTER TABLE animals RENAME TO animals_elsewhere"));

    std::unique_ptr<ui::MainWindow> window;
    DashboardScreen *screen = openDashboard(f, window);
    QVERIFY(screen);
    QCOMPARE(screen->phase(), DashboardScreen::Phase::Failed);
    for (const char *name : {"figureAnimals", "figureFarms", "figureUnsynced"})
        QCOMPARE(figure(screen, QLatin1String(name)), QStringLiteral("0"));
    QCOMPARE(figure(screen, QStringLiteral("figurePending")), QStringLiteral("2"));
    FIND(QWidget, empty, screen, QStringLiteral("recentEmpty"));
    QVERIFY(empty->isVisible());
    FIND(QLabel, heading, empty, QStringLiteral("emptyHeading"));
    QCOMPARE(heading->text(), QStringLiteral("Aucun animal enregistré"));
    FIND(ui::Card, card, screen, QStringLiteral("farmsCard"));
    QVERIFY(!card->isVisible());
}

void TestDashboard::linksNavigate_data()
{
    // Each row names a card by object name, the label of its link, and the route path the click
    // must reach.
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<QString>("path");
    QTest::newRow("view all") << "recentCard"
                              << "Voir tout"
                              << "/animals";
    QTest::newRow("manage") << "farmsCard"
                            << "Gérer"
                            << "/elevages";
}

void TestDashboard::linksNavigate()
{
    QFETCH(QString, card);
    UiFixture f;
    FarmFixture farms(f.database.db(), f.clock);
    farms.farm(); // the farms card shows only with a farm
    std::unique_ptr<ui::MainWindow> window;
    DashboardScreen *screen = openDashboard(f, window);
    QVERIFY(screen);
    FIND(ui::Card, c, screen, card);
    FIND(QPushButton, link, c, QStringLiteral("cardLink"));
    QTEST(link->text(), "linkText");
    QTest::mouseClick(link, Qt::LeftButton);
    // Clicking the link moves the router, so the current route path is checked on the window.
    QTEST(window->router().current().path, "path");
}

QTEST_MAIN(TestDashboard)
#include "tst_dashboard.moc"
