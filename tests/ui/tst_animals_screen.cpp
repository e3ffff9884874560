// The herd screen: every animal of the register reachable through the paged grid and table, the
// filters and the count over the whole result, the card and table texts, the empty state, the
// pending badge, navigation to the detail and the right-to-left layout in Arabic.
#include "UiFixture.h"
#include "ui/animals/AnimalCardDelegate.h"
#include "ui/animals/AnimalGrid.h"
#include "ui/animals/AnimalsScreen.h"
#include "ui/kit/EmptyState.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/Theme.h"
#include "ui/kit/Tone.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;
using ui::AnimalsScreen;

namespace {

// Per-test fixture: a fresh UiFixture with two farms, and the main window kept as a member so the
// screen found in it stays alive for the whole test.
struct Herd {
    UiFixture f;
    QString farm, otherFarm;
    std::unique_ptr<ui::MainWindow> window;

    // Creates both farms through the store and keeps only their generated ids. Animals default to
    // the first farm, whose name "Ferme du Lac" is what the expected card and table texts show.
    Herd()
    {
        farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme du Lac")}})
                   .value(QStringLiteral("id"))
                   .toString();
        otherFarm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme Haute")}})
                        .value(QStringLiteral("id"))
                        .toString();
    }
    // Adds one animal and returns its id, putting it on the first farm when no elevage_id is
    // given. The clock moves one second before each creation, so animals made in sequence get
    // distinct, increasing times. This keeps the newest-first order strict: in bigHerd, Vache 149
    // is the newest and Vache 0 the oldest.
    QString animal(QJsonObject fields)
    {
        if (!fields.contains(QStringLiteral("elevage_id")))
            fields.insert(QStringLiteral("elevage_id"), farm);
        f.clock.advanceMs(1000);
        return f.store.animals.create(fields).value(QStringLiteral("id")).toString();
    }
    // 150 animals; the 50 touched longest ago are the Normandes, so the 100 newest hold none.
    void bigHerd()
    {
        // Counts the filter rows rely on: i < 50 gives 50 Normandes; i % 5 == 0 gives 30 males (0,
        // 5, …, 145); odd i gives 75 dry; i % 3 == 0 puts 50 on the second farm (0, 3, …, 147).
        // The tags run from DZ-0000 to DZ-0149, and only DZ-0000 to DZ-0009 contain "DZ-000",
        // which makes 10.
        for (int i = 0; i < 150; ++i)
            animal(
                {{QStringLiteral("name"), QStringLiteral("Vache %1").arg(i)},
                 {QStringLiteral("boucle_number"), QStringLiteral("DZ-%1").arg(i, 4, 10, QLatin1Char('0'))},
                 {QStringLiteral("race"), i < 50 ? QStringLiteral("Normande") : QStringLiteral("Holstein")},
                 {QStringLiteral("sex"), i % 5 == 0 ? QStringLiteral("mâle") : QStringLiteral("femelle")},
                 {QStringLiteral("status"), i % 2 == 0 ? QStringLiteral("pregnant") : QStringLiteral("dry")},
                 {QStringLiteral("elevage_id"), i % 3 == 0 ? otherFarm : farm}});
    }
    // Opens the main window on the animals route at a fixed size and lets pending events run
    // before looking the screen up. findChild returns null when no child has that object name,
    // which each test checks with QVERIFY.
    AnimalsScreen *open()
    {
        window = f.window(QStringLiteral("/animals"));
        window->resize(1280, 800);
        QCoreApplication::processEvents();
        return window->findChild<AnimalsScreen *>(QStringLiteral("animalsScreen"));
    }
};

// Returns an ISO date the given number of months before a fixed reference day. The age texts
// expected below ("23 mois", "2 ans") assume the screen measures age from that same day.
QString birthMonthsAgo(int months)
{
    return QDate(2024, 3, 5).addMonths(-months).toString(Qt::ISODate);
}

} // namespace

class TestAnimalsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filtersAndCountCoverTheWholeRegister_data();
    void filtersAndCountCoverTheWholeRegister();
    void everyAnimalIsReachableByScrolling();
    void cardTexts_data();
    void cardTexts();
    void tableHasSevenColumns();
    void emptyStateAndReset();
    void pendingBadge();
    void cardAndRowOpenTheDetail_data();
    void cardAndRowOpenTheDetail();
    void arabicRunsRightToLeft();
};

// Each row applies one criterion to the 150-animal herd. The count column is the text the count
// label must show for the whole register, not just for the loaded page.
void TestAnimalsScreen::filtersAndCountCoverTheWholeRegister_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("count");
    QTest::newRow("none") << QString() << QString() << QStringLiteral("150 animaux");
    // The 50 Normandes are the oldest animals and none of them is among the first 100, so the text
    // "50 animaux" can only come from a count over the whole result.
    QTest::newRow("breed among the oldest")
        << QStringLiteral("animalsBreedFilter") << QStringLiteral("Normande") << QStringLiteral("50 animaux");
    QTest::newRow("sex") << QStringLiteral("animalsSexFilter") << QStringLiteral("mâle")
                         << QStringLiteral("30 animaux");
    QTest::newRow("status") << QStringLiteral("animalsStatusFilter") << QStringLiteral("dry")
                            << QStringLiteral("75 animaux");
    QTest::newRow("search") << QStringLiteral("search") << QStringLiteral("DZ-000")
                            << QStringLiteral("10 animaux");
    QTest::newRow("farm") << QStringLiteral("animalsFarmFilter") << QStringLiteral("other")
                          << QStringLiteral("50 animaux");
}

void TestAnimalsScreen::filtersAndCountCoverTheWholeRegister()
{
    QFETCH(QString, filter);
    QFETCH(QString, value);
    Herd h;
    h.bigHerd();
    AnimalsScreen *screen = h.open();
    QVERIFY(screen);
    // The search row types into the search box; every other named filter is set through its
    // FilterSelect, and the "none" row sets nothing.
    if (filter == QLatin1String("search")) {
        FIND(ui::SearchBox, search, screen, QStringLiteral("animalsSearch"));
        // Each keystroke filters at once.
        QTest::keyClicks(search, value);
    } else if (!filter.isEmpty()) {
        FIND(ui::FilterSelect, select, screen, filter);
        select->setValue(value == QLatin1String("other") ? h.otherFarm : value);
    }
    FIND(QLabel, count, screen, QStringLiteral("animalsCount"));
    QTEST(count->text(), "count");
    // Every row shown passes the filter.
    const AnimalListOptions o = screen->filters();
    for (const Row &r : screen->model()->rows()) {
        if (!o.race.isEmpty())
            QCOMPARE(r.value(QStringLiteral("race")).toString(), o.race);
        if (!o.sex.isEmpty())
            QCOMPARE(r.value(QStringLiteral("sex")).toString(), o.sex);
        if (!o.status.isEmpty())
            QCOMPARE(r.value(QStringLiteral("status")).toString(), o.status);
        if (!o.elevageId.isEmpty())
            QCOMPARE(r.value(QStringLiteral("elevage_id")).toString(), o.elevageId);
    }
    FIND(QPushButton, reset, screen, QStringLiteral("animalsReset"));
    // The reset button shows only while some criterion is set, so it stays hidden in the "none"
    // row.
    QCOMPARE(reset->isVisible(), !filter.isEmpty());
}

void TestAnimalsScreen::everyAnimalIsReachableByScrolling()
{
    Herd h;
    h.bigHerd();
    // One more animal is created last, which makes it the newest, and is removed at once; it would
    // head the list if removed animals were shown.
    h.f.store.animals.remove(h.animal({{QStringLiteral("name"), QStringLiteral("Sortie")}}));
    AnimalsScreen *screen = h.open();
    QVERIFY(screen);
    FIND(ui::AnimalGrid, grid, screen, QStringLiteral("animalsGrid"));
    ui::RecordTableModel *model = screen->model();
    // The first page in the list's order: the newest update first.
    QCOMPARE(model->rowAt(0).value(QStringLiteral("name")).toString(), QStringLiteral("Vache 149"));
    // The first page holds fewer than all 150, so reaching the rest depends on the scrolling
    // below.
    QVERIFY(model->rowCount() < 150);
    // Each scroll to the bottom is expected to load the next page. The ten-round cap makes stalled
    // paging fail the test instead of looping forever.
    for (int i = 0; i < 10 && model->rowCount() < 150; ++i) {
        grid->scrollToBottom();
        QCoreApplication::processEvents();
    }
    QCOMPARE(model->rowCount(), 150);
    // Vache 0, created first, must close the list at the last position.
    QCOMPARE(model->rowAt(149).value(QStringLiteral("name")).toString(), QStringLiteral("Vache 0"));
    QSet<QString> names;
    for (const Row &r : model->rows())
        names.insert(r.value(QStringLiteral("name")).toString());
    // 150 distinct names over 150 rows means no page boundary repeated or skipped an animal.
    QCOMPARE(names.size(), 150);
    QVERIFY(!names.contains(QStringLiteral("Sortie")));
}

void TestAnimalsScreen::cardTexts_data()
{
    QTest::addColumn<QJsonObject>("fields");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("unnamed");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("foot");
    QTest::addColumn<QString>("photo");
    QTest::addColumn<bool>("hasDrawing");
    QTest::addColumn<bool>("synced");
    // Under 24 months the age is given in months, and the foot joins the age and the farm name
    // with a bullet. A Holstein gets its breed picture and a drawing.
    QTest::newRow("23 months") << QJsonObject{{QStringLiteral("name"), QStringLiteral("Lola")},
                                              {QStringLiteral("birth_date"), birthMonthsAgo(23)},
                                              {QStringLiteral("race"), QStringLiteral("Holstein")},
                                              {QStringLiteral("status"), QStringLiteral("heifer")}}
                               << "Lola" << false << "Génisse"
                               << "23 mois • Ferme du Lac"
                               << ":/images/cows/Holstein.svg" << true << false;
    // At 24 months the age switches to years. The upper-case "SICK" still reads "Malade", and with
    // no breed the picture is Autre.svg with no drawing.
    QTest::newRow("24 months") << QJsonObject{{QStringLiteral("name"), QStringLiteral("Rita")},
                                              {QStringLiteral("birth_date"), birthMonthsAgo(24)},
                                              {QStringLiteral("status"), QStringLiteral("SICK")}}
                               << "Rita" << false << "Malade"
                               << "2 ans • Ferme du Lac"
                               << ":/images/cows/Autre.svg" << false << false;
    // No name gives "Sans nom" with the unnamed flag, no status reads "Active", and a missing
    // birth date shows as "—". The crossbred picture follows the breed name.
    QTest::newRow("crossbred, no birth date, no name")
        << QJsonObject{{QStringLiteral("boucle_number"), QStringLiteral("DZ-7")},
                       {QStringLiteral("race"), QStringLiteral("Croisée")}}
        << "Sans nom" << true << "Active"
        << "— • Ferme du Lac"
        << ":/images/cows/Croisée.svg" << false << false;
    // An unknown status is shown with its underscore as a space and each word capitalised. With
    // the farm deleted the foot keeps only the dash, and a breed with no picture gives an empty
    // photo.
    QTest::newRow("status outside the vocabulary, farm deleted")
        << QJsonObject{{QStringLiteral("name"), QStringLiteral("Zina")},
                       {QStringLiteral("status"), QStringLiteral("en_quarantaine")},
                       {QStringLiteral("race"), QStringLiteral("Jersiaise")},
                       {QStringLiteral("elevage_id"), QStringLiteral("farm-gone")}}
        << "Zina" << false << "En Quarantaine"
        << "—" << QString() << false << false;
    // Same animal as the 23-month row but marked as synchronised, so only the pending mark
    // changes.
    QTest::newRow("pulled from the server, no pending mark")
        << QJsonObject{{QStringLiteral("name"), QStringLiteral("Nora")},
                       {QStringLiteral("birth_date"), birthMonthsAgo(23)},
                       {QStringLiteral("race"), QStringLiteral("Holstein")},
                       {QStringLiteral("status"), QStringLiteral("heifer")}}
        << "Nora" << false << "Génisse"
        << "23 mois • Ferme du Lac"
        << ":/images/cows/Holstein.svg" << true << true;
}

void TestAnimalsScreen::cardTexts()
{
    QFETCH(QJsonObject, fields);
    Herd h;
    if (fields.value(QStringLiteral("elevage_id")).toString() == QLatin1String("farm-gone")) {
        // A farm the server deleted: the pull marked it, the animal still points at it.
        fields.insert(QStringLiteral("elevage_id"), h.otherFarm);
        // Written straight to the database after the animal's elevage_id has been pointed at that
        // farm. The animal itself is created afterwards.
        h.f.database.db().execute(
            QStringLiteral("UPDATE elevages SET deleted_at = '2024-03-01T00:00:00.000Z' WHERE id = ?1"),
            {h.otherFarm});
    }
    QFETCH(bool, synced);
    const QString id = h.animal(fields);
    // Sets is_synced directly; of all the card texts, only the pending mark depends on it here.
    if (synced)
        h.f.database.db().execute(QStringLiteral("UPDATE animals SET is_synced = 1 WHERE id = ?1"), {id});
    AnimalsScreen *screen = h.open();
    QVERIFY(screen);
    // Each row creates a single animal, so row 0 is the one under test.
    QCOMPARE(screen->model()->rowCount(), 1);
    const ui::AnimalCardTexts t = screen->cardDelegate()->texts(screen->model()->rowAt(0));
    QTEST(t.name, "name");
    QTEST(t.unnamed, "unnamed");
    QTEST(t.status, "status");
    QTEST(t.foot, "foot");
    QTEST(t.photo, "photo");
    QTEST(!t.drawing.isEmpty(), "hasDrawing");
    // Tag and breed are shown as stored; when a field is absent, both sides are empty strings.
    QCOMPARE(t.tag, fields.value(QStringLiteral("boucle_number")).toString());
    QCOMPARE(t.breed, fields.value(QStringLiteral("race")).toString());
    // Created here and not pushed yet, unless synchronised since.
    QCOMPARE(t.pending, synced ? QString() : QStringLiteral("⟳ en attente"));
    // No row sets a sex, so the card shows the dash.
    QCOMPARE(t.sex, QStringLiteral("—"));
    if (fields.value(QStringLiteral("status")).toString() == QLatin1String("en_quarantaine")) {
        // Column 4 is "Statut" in the column order checked by tableHasSevenColumns.
        const int statusColumn = 4;
        const QColor shown = screen->model()->index(0, statusColumn).data(Qt::ForegroundRole).value<QColor>();
        // The expected colour is the one an unknown status gets, passed through readableOn against
        // the current theme's surface.
        QCOMPARE(shown, ui::readableOn(QColor(0x6b, 0x72, 0x80), ui::Theme::current().surface));
    }
}

void TestAnimalsScreen::tableHasSevenColumns()
{
    Herd h;
    h.animal({{QStringLiteral("name"), QStringLiteral("Lola")},
              {QStringLiteral("boucle_number"), QStringLiteral("DZ-0012")},
              {QStringLiteral("sex"), QStringLiteral("femelle")},
              {QStringLiteral("race"), QStringLiteral("Montbéliarde")},
              {QStringLiteral("status"), QStringLiteral("pregnant")},
              {QStringLiteral("birth_date"), birthMonthsAgo(30)}});
    AnimalsScreen *screen = h.open();
    QVERIFY(screen);
    // The list button turns the stack from the grid to the table; the grid button further down
    // turns it back.
    FIND(QToolButton, list, screen, QStringLiteral("animalsListButton"));
    QTest::mouseClick(list, Qt::LeftButton);
    FIND(QStackedWidget, stack, screen, QStringLiteral("animalsStack"));
    FIND(ui::RecordTableView, table, screen, QStringLiteral("animalsTable"));
    QCOMPARE(stack->currentWidget(), table);
    QStringList headers, cells;
    // Reads every header and the first row's display text, so the column count and order are
    // checked together with the texts.
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        headers << table->model()->headerData(c, Qt::Horizontal).toString();
        cells << table->model()->index(0, c).data().toString();
    }
    QCOMPARE(headers, (QStringList{QStringLiteral("Animal"), QStringLiteral("N° Boucle"),
                                   QStringLiteral("Sexe"), QStringLiteral("Race"), QStringLiteral("Statut"),
                                   QStringLiteral("Âge actuel"), QStringLiteral("Élevage")}));
    // Stored values become display texts. "femelle" gains the ♀ sign and a capital, "pregnant"
    // reads "Gestante", and 30 months shows as "2 ans", in whole years only.
    QCOMPARE(cells,
             (QStringList{QStringLiteral("Lola"), QStringLiteral("DZ-0012"), QStringLiteral("♀ Femelle"),
                          QStringLiteral("Montbéliarde"), QStringLiteral("Gestante"), QStringLiteral("2 ans"),
                          QStringLiteral("Ferme du Lac")}));
    FIND(QToolButton, gridButton, screen, QStringLiteral("animalsGridButton"));
    QTest::mouseClick(gridButton, Qt::LeftButton);
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("animalsGrid"));
}

void TestAnimalsScreen::emptyStateAndReset()
{
    Herd h;
    AnimalsScreen *screen = h.open();
    QVERIFY(screen);
    FIND(QStackedWidget, stack, screen, QStringLiteral("animalsStack"));
    FIND(ui::EmptyState, empty, screen, QStringLiteral("animalsEmpty"));
    FIND(QLabel, heading, empty, QStringLiteral("emptyHeading"));
    FIND(QLabel, text, empty, QStringLiteral("emptyText"));
    // With no animals at all, the stack shows the empty state and invites adding one.
    QCOMPARE(stack->currentWidget(), empty);
    QCOMPARE(heading->text(), QStringLiteral("Aucun animal trouvé"));
    QCOMPARE(text->text(), QStringLiteral("Ajouter un animal"));
    FIND(QLabel, count, screen, QStringLiteral("animalsCount"));
    // The label says "animaux" for zero and, further down, for one as well.
    QCOMPARE(count->text(), QStringLiteral("0 animaux"));

    h.animal({{QStringLiteral("name"), QStringLiteral("Lola")},
              {QStringLiteral("race"), QStringLiteral("Brune")}});
    // reload() brings the newly created animal into the screen.
    screen->reload();
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("animalsGrid"));
    FIND(ui::SearchBox, search, screen, QStringLiteral("animalsSearch"));
    FIND(ui::FilterSelect, breed, screen, QStringLiteral("animalsBreedFilter"));
    FIND(ui::FilterSelect, sex, screen, QStringLiteral("animalsSexFilter"));
    // Lola is a Brune but has no sex, so adding the male filter leaves nothing, and the empty
    // state then suggests changing the filters.
    breed->setValue(QStringLiteral("Brune"));
    sex->setValue(QStringLiteral("mâle"));
    QCOMPARE(stack->currentWidget(), empty);
    QCOMPARE(text->text(), QStringLiteral("Essayez de modifier vos filtres."));
    // Typing a search as well means the reset must clear three kinds of criteria at once.
    QTest::keyClicks(search, QStringLiteral("Lo"));
    FIND(QPushButton, reset, screen, QStringLiteral("animalsReset"));
    QCOMPARE(reset->text(), QStringLiteral("✕ Réinitialiser les filtres"));
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QCOMPARE(breed->value(), QString());
    QCOMPARE(sex->value(), QString());
    QVERIFY(!reset->isVisible());
    // The full register is back: one animal, shown in the grid.
    QCOMPARE(count->text(), QStringLiteral("1 animaux"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("animalsGrid"));
}

void TestAnimalsScreen::pendingBadge()
{
    Herd h;
    AnimalsScreen *screen = h.open();
    QVERIFY(screen);
    FIND(QLabel, pending, screen, QStringLiteral("animalsPending"));
    // The badge follows the shared pending-sync count: hidden at zero, and shown with the count
    // otherwise.
    h.f.state.setPendingSyncCount(0);
    QVERIFY(!pending->isVisible());
    h.f.state.setPendingSyncCount(3);
    QVERIFY(pending->isVisible());
    QCOMPARE(pending->text(), QStringLiteral("3 en attente"));
}

void TestAnimalsScreen::cardAndRowOpenTheDetail_data()
{
    QTest::addColumn<bool>("grid");
    QTest::addColumn<bool>("keyboard");
    // Rows: a click and the Enter key on a card, and a click on a table row.
    QTest::newRow("card click") << true << false;
    QTest::newRow("card Enter") << true << true;
    QTest::newRow("row click") << false << false;
}

void TestAnimalsScreen::cardAndRowOpenTheDetail()
{
    QFETCH(bool, grid);
    QFETCH(bool, keyboard);
    Herd h;
    // "Ancienne" is created first, so "Lola" is newer and sits at index 0. Reaching Lola's id
    // proves that the first item was opened, not just any item.
    h.animal({{QStringLiteral("name"), QStringLiteral("Ancienne")}});
    const QString id = h.animal({{QStringLiteral("name"), QStringLiteral("Lola")}});
    AnimalsScreen *screen = h.open();
    QVERIFY(screen);
    // setGrid chooses which view is shown, so the view that gets clicked is the one on screen.
    screen->setGrid(grid);
    // The cast gives both branches of the conditional one common type, QAbstractItemView.
    QAbstractItemView *view = grid ? static_cast<QAbstractItemView *>(screen->findChild<ui::AnimalGrid *>())
                                   : screen->findChild<ui::RecordTableView *>();
    QVERIFY(view);
    const QModelIndex first = view->model()->index(0, 0);
    if (keyboard) {
        // Focus and a current index are set first so that the Return key acts on the first card.
        view->setFocus();
        view->setCurrentIndex(first);
        QTest::keyClick(view, Qt::Key_Return);
    } else {
        // visualRect is in viewport coordinates, so the click goes to the viewport at the item's
        // centre.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
    }
    // Opening an item routes to the detail path, with the animal's id as a parameter.
    QCOMPARE(h.window->router().current().path, QStringLiteral("/animals/detail"));
    QCOMPARE(h.window->router().current().param(QStringLiteral("id")), id);
}

void TestAnimalsScreen::arabicRunsRightToLeft()
{
    Herd h;
    h.animal({{QStringLiteral("name"), QStringLiteral("Lola")}});
    h.animal({{QStringLiteral("name"), QStringLiteral("Rita")}});
    // The language is set before the window opens, so the screen is built in Arabic from the
    // start.
    h.f.state.setLanguage(QStringLiteral("ar"));
    AnimalsScreen *screen = h.open();
    QVERIFY(screen);
    FIND(ui::AnimalGrid, grid, screen, QStringLiteral("animalsGrid"));
    QCOMPARE(grid->layoutDirection(), Qt::RightToLeft);
    // The first card stands on the right.
    const QRect first = grid->visualRect(grid->model()->index(0, 0));
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    // In a right-to-left layout, a larger left edge means the card sits further to the right.
    QVERIFY2(first.left() > second.left(), "the first card is not on the reading side");
    FIND(QLabel, count, screen, QStringLiteral("animalsCount"));
    // Two animals take the Arabic dual form, with no numeral.
    QCOMPARE(count->text(), QStringLiteral("حيوانان"));
    // Restores French, the language all the other expected texts are written in.
    h.f.state.setLanguage(QStringLiteral("fr"));
}

QTEST_MAIN(TestAnimalsScreen)
#include "tst_animals_screen.moc"
