// The cycles screen: figures over every selected cycle, the chips and the search, paging past the
// first page, the list's cells, deleting, a failing read, and the new-cycle form with its
// mother choice over the whole herd.
#include "FarmFixture.h"
#include "UiFixture.h"
#include "core/reproduction/CycleRules.h"
#include "ui/cycles/CycleColumns.h"
#include "ui/cycles/CyclesScreen.h"
#include "ui/cycles/NewCycleDialog.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/DateField.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/SemanticPalette.h"
#include "ui/kit/Theme.h"
#include "ui/reproduction/CycleDetailDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;
using ui::CyclesScreen;

class TestCyclesScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figuresAndCells();
    void chipFilters_data();
    void chipFilters();
    void alertCellsAgreeWithFigures_data();
    void alertCellsAgreeWithFigures();
    void pagesPastTheFirstPage();
    void deleteAsksThenRemoves();
    void failingReadShowsEmptyList();
    void rowOpensDetail();
    void newCycleSaves_data();
    void newCycleSaves();
    void newCycleRefusesMissingEntries();
    void newCycleIntervalLine_data();
    void newCycleIntervalLine();
    void motherChoiceCoversWholeHerd();
};

namespace {
// Now: 2024-03-05 08:15 UTC.
struct Herd {
    // The fixture comes first because farm and farmId are initialised from it in declaration
    // order. Moving it below them would hand FarmFixture a database that is not built yet.
    UiFixture f;
    FarmFixture farm{f.database.db(), f.clock};
    QString farmId = farm.farm();
    // Holds the main window that open() creates. The screen lives inside it, so the pointer that
    // open() returns stays valid as long as this Herd does.
    std::unique_ptr<ui::MainWindow> window;

    // Opens the main window on "/cycles", finds the screen by object name and waits until it
    // reports its first load. A missing screen comes back as null for the caller's QVERIFY. A load
    // that never finishes only ends the wait, and the checks that follow then fail.
    CyclesScreen *open()
    {
        window = f.window(QStringLiteral("/cycles"));
        auto *screen = window->findChild<CyclesScreen *>(QStringLiteral("cyclesScreen"));
        if (screen)
            (void)QTest::qWaitFor([screen] { return screen->isLoaded(); });
        return screen;
    }
};

QString figure(QWidget *screen, const char *name)
{
    // Reads a FigureCard's value by object name, or "<missing>" when there is no such card.
    auto *card = screen->findChild<ui::FigureCard *>(QLatin1String(name));
    return card ? card->value() : QStringLiteral("<missing>");
}

QString subtitle(QWidget *screen)
{
    auto *l = screen->findChild<QLabel *>(QStringLiteral("cyclesSubtitle"));
    return l ? l->text() : QStringLiteral("<missing>");
}

// Reads one cell as text for the given role, DisplayRole by default, so the same helper also reads
// tooltips.
QString cell(CyclesScreen *screen, int row, int column, int role = Qt::DisplayRole)
{
    return screen->model()->index(row, column).data(role).toString();
}

// The mothers listed, in list order.
QStringList mothers(CyclesScreen *screen)
{
    // Walks the model's current rowCount, so it lists only the rows fetched so far, in list order.
    QStringList out;
    for (int r = 0; r < screen->model()->rowCount(); ++r)
        out << cell(screen, r, ui::Mother);
    return out;
}

void setCycle(Database &db, const QString &id, const char *column, const QVariant &value)
{
    // A column name cannot be a bound parameter, so it is spliced into the statement text while
    // the value and the id go through ?1 and ?2. The tests use it to set cycle fields directly in
    // the table.
    db.execute(
        QStringLiteral("UPDATE reproduction_cycles SET %1 = ?1 WHERE id = ?2").arg(QLatin1String(column)),
        {value, id});
}
} // namespace

void TestCyclesScreen::figuresAndCells()
{
    Herd h;
    // Three animals: Bella with a name and a tag, Nour with a name only, and one with a tag but an
    // empty name. The Mother column shows that last one as a dash, with its tag in the tooltip.
    const QString bella = h.farm.animal(h.farmId, QStringLiteral("Bella"), QStringLiteral("DZ-01"));
    const QString nour = h.farm.animal(h.farmId, QStringLiteral("Nour"));
    const QString onboarded = h.farm.animal(h.farmId, QString(), QStringLiteral("DZ-03"));
    // Bella: two cycles and one successful insemination: both cycles count as pregnant.
    const QString c1 = h.farm.cycle(bella, QStringLiteral("2023-05-01"), false, QStringLiteral("INACTIVE"));
    // c2 keeps the fixture's default status. With c1 INACTIVE and the active figure at 3, c2, c3
    // and c4 are the three active cycles.
    const QString c2 = h.farm.cycle(bella, QStringLiteral("2024-01-05"));
    h.farm.insemination(bella, QStringLiteral("2023-07-01"), QStringLiteral("échouée"));
    h.farm.insemination(bella, QStringLiteral("2024-02-20"), QStringLiteral("réussie"));
    // c3 is an initial cycle with no calving date, and its planned insemination falls on today,
    // 2024-03-05.
    const QString c3 =
        h.farm.cycle(nour, QString(), true, QStringLiteral("ACTIVE"), QStringLiteral("2024-03-05"));
    const QString c4 = h.farm.cycle(onboarded, QStringLiteral("2023-10-01"), false, QStringLiteral("actif"));
    setCycle(h.f.database.db(), c2, "calving_type", QStringLiteral("dystocie"));
    setCycle(h.f.database.db(), c2, "calf_name", QStringLiteral("Lina"));
    setCycle(h.f.database.db(), c2, "calf_sex", QStringLiteral("femelle"));
    setCycle(h.f.database.db(), c2, "is_twins", 1);
    setCycle(h.f.database.db(), c2, "calf2_name", QStringLiteral("Max"));
    // Newest first: c4, c3, c2, c1.
    int minute = 0;
    // created_at gets minutes 00 to 03 in the order c1 to c4, so the list, newest first, reads c4,
    // c3, c2, c1.
    for (const QString &id : {c1, c2, c3, c4})
        setCycle(h.f.database.db(), id, "created_at",
                 QStringLiteral("2024-03-01T08:%1:00.000Z").arg(minute++, 2, 10, QLatin1Char('0')));
    // The pending badge shows the shared state's count of unsent changes, 3 here.
    h.f.state.setPendingSyncCount(3);

    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    QCOMPARE(subtitle(screen), QStringLiteral("4 cycles gérés"));
    QCOMPARE(figure(screen, "figureActive"), QStringLiteral("3")); // "actif" counts as active
    // Pregnant counts Bella's two cycles, both tied to her one successful insemination. IA due
    // counts c3 alone.
    QCOMPARE(figure(screen, "figurePregnant"), QStringLiteral("2"));
    QCOMPARE(figure(screen, "figureIaDue"), QStringLiteral("1"));
    FIND(QLabel, pending, screen, QStringLiteral("pendingBadge"));
    QVERIFY(pending->isVisible());
    QCOMPARE(pending->text(), QStringLiteral("3 en attente"));

    // Row 0 is c4, whose animal has no name and so shows a dash. Row 1 is Nour's c3, and rows 2
    // and 3 are Bella's c2 and c1.
    QCOMPARE(mothers(screen), (QStringList{QStringLiteral("\u2014"), QStringLiteral("Nour"),
                                           QStringLiteral("Bella"), QStringLiteral("Bella")}));
    QCOMPARE(cell(screen, 0, ui::Status), QStringLiteral("Actif"));
    QCOMPARE(cell(screen, 0, ui::Mother, Qt::ToolTipRole), QStringLiteral("DZ-03"));
    QCOMPARE(cell(screen, 3, ui::Status), QStringLiteral("Inactif"));
    // For c2, a calving on 2024-01-05 gives 26 + 29 + 5 = 60 days in milk to 2024-03-05. The
    // stored "dystocie" is shown as "Assisté", and with is_twins set the two calf names are joined
    // by " & ".
    QCOMPARE(cell(screen, 2, ui::Calving), QStringLiteral("05 janv. 2024"));
    QCOMPARE(cell(screen, 2, ui::Dim), QStringLiteral("60j"));
    QCOMPARE(cell(screen, 2, ui::CalvingType), QStringLiteral("Assisté"));
    QCOMPARE(cell(screen, 2, ui::Calves), QStringLiteral("Lina & Max"));
    // The calves cell of c2, whose first calf is stored as "femelle", must carry this fixed
    // foreground colour.
    QCOMPARE(screen->model()->index(2, ui::Calves).data(Qt::ForegroundRole).value<QColor>(),
             QColor(QStringLiteral("#ec4899")));
    // Both Bella cycles show the same two numbers, the failed insemination and the successful one.
    QCOMPARE(cell(screen, 2, ui::Marks), QStringLiteral("#1 #2"));
    QCOMPARE(cell(screen, 3, ui::Marks),
             QStringLiteral("#1 #2")); // the animal's inseminations under each cycle
    // The initial cycle: no calving, no days in milk, its planned insemination due today.
    QCOMPARE(cell(screen, 1, ui::Calving), QStringLiteral("\u2014"));
    QCOMPARE(cell(screen, 1, ui::Dim), QStringLiteral("\u2014"));
    QCOMPARE(cell(screen, 1, ui::CalvingType), QStringLiteral("\u2014"));
    QCOMPARE(cell(screen, 1, ui::Calves), QStringLiteral("\u2014"));
    // The initial cycle shows the due flag in its marks column, because its planned date is today.
    QCOMPARE(cell(screen, 1, ui::Marks), QStringLiteral("⚡ IA prévue"));
}

void TestCyclesScreen::chipFilters_data()
{
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected"); // mothers, newest first
    QTest::addColumn<QString>("active");

    // Stored: Alma ACTIVE eutocique, Bahia actif dystocie, Cyra INACTIVE césarienne, Dina ACTIVE initial.
    QTest::newRow("nothing chosen") << QStringList() << QString()
                                    << QStringList{QStringLiteral("Dina"), QStringLiteral("Cyra"),
                                                   QStringLiteral("Bahia"), QStringLiteral("Alma")}
                                    << QStringLiteral("3");
    // Onboarding's "actif" cycles are active cycles: the active chip returns them too.
    QTest::newRow("Actif") << QStringList{QStringLiteral("chipStatus_ACTIVE")} << QString()
                           << QStringList{QStringLiteral("Dina"), QStringLiteral("Bahia"),
                                          QStringLiteral("Alma")}
                           << QStringLiteral("3");
    // The INACTIVE chip keeps Cyra alone. The active figure follows the filtered set, so it drops
    // to 0.
    QTest::newRow("Historique") << QStringList{QStringLiteral("chipStatus_INACTIVE")} << QString()
                                << QStringList{QStringLiteral("Cyra")} << QStringLiteral("0");
    // Two status chips together match either status: chips in one group combine as alternatives.
    QTest::newRow("Actif and Historique")
        << QStringList{QStringLiteral("chipStatus_ACTIVE"), QStringLiteral("chipStatus_INACTIVE")}
        << QString()
        << QStringList{QStringLiteral("Dina"), QStringLiteral("Cyra"), QStringLiteral("Bahia"),
                       QStringLiteral("Alma")}
        << QStringLiteral("3");
    // The chip named after the stored value "dystocie" keeps Bahia. Her "actif" status still makes
    // the active figure 1.
    QTest::newRow("Assisté") << QStringList{QStringLiteral("chipCalving_dystocie")} << QString()
                             << QStringList{QStringLiteral("Bahia")} << QStringLiteral("1");
    // Two calving chips also match either type, giving Alma and Cyra. Only Alma is active, so the
    // figure is 1.
    QTest::newRow("Normal or Césarienne")
        << QStringList{QStringLiteral("chipCalving_eutocique"), QStringLiteral("chipCalving_césarienne")}
        << QString() << QStringList{QStringLiteral("Cyra"), QStringLiteral("Alma")} << QStringLiteral("1");
    // Chips from different groups must all hold: Alma is the one cycle that is both active and
    // "eutocique".
    QTest::newRow("Actif and Normal")
        << QStringList{QStringLiteral("chipStatus_ACTIVE"), QStringLiteral("chipCalving_eutocique")}
        << QString() << QStringList{QStringLiteral("Alma")} << QStringLiteral("1");
    // Tags run DZ-1 to DZ-4 in name order, so searching "DZ-2" finds Bahia by her tag.
    QTest::newRow("search by tag") << QStringList() << QStringLiteral("DZ-2")
                                   << QStringList{QStringLiteral("Bahia")} << QStringLiteral("1");
    // The search and the INACTIVE chip together leave no cycle. The stack must then show its empty
    // page and the active figure reads 0.
    QTest::newRow("search and chip, nothing left")
        << QStringList{QStringLiteral("chipStatus_INACTIVE")} << QStringLiteral("alm") << QStringList()
        << QStringLiteral("0");
}

void TestCyclesScreen::chipFilters()
{
    QFETCH(QStringList, chips);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    QFETCH(QString, active);
    Herd h;
    // One cycle per animal. Dina has no type, so her cycle is initial, with no calving date and a
    // NULL calving_type. created_at on 2024-03-01 to 04 makes the order, newest first, Dina, Cyra,
    // Bahia, Alma.
    const char *names[] = {"Alma", "Bahia", "Cyra", "Dina"};
    const char *statuses[] = {"ACTIVE", "actif", "INACTIVE", "ACTIVE"};
    const char *types[] = {"eutocique", "dystocie", "césarienne", nullptr};
    for (int i = 0; i < 4; ++i) {
        const QString animal =
            h.farm.animal(h.farmId, QLatin1String(names[i]), QStringLiteral("DZ-%1").arg(i + 1));
        const QString id = h.farm.cycle(animal, types[i] ? QStringLiteral("2024-01-10") : QString(),
                                        !types[i], QString::fromUtf8(statuses[i]));
        setCycle(h.f.database.db(), id, "calving_type",
                 types[i] ? QVariant(QString::fromUtf8(types[i])) : QVariant());
        setCycle(h.f.database.db(), id, "created_at", QStringLiteral("2024-03-0%1T10:00:00.000Z").arg(i + 1));
    }
    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    FIND(QPushButton, filters, screen, QStringLiteral("filtersButton"));
    FIND(QWidget, panel, screen, QStringLiteral("filterPanel"));
    FIND(QPushButton, clear, screen, QStringLiteral("clearFilters"));
    // With no chip chosen and no search, the clear button starts hidden.
    QVERIFY(!clear->isVisible());
    // The filters button opens the panel, so the chips become visible and can be clicked.
    QTest::mouseClick(filters, Qt::LeftButton);
    QVERIFY(panel->isVisible());
    for (const QString &name : chips) {
        FIND(QToolButton, chip, screen, name);
        QTest::mouseClick(chip, Qt::LeftButton);
    }
    if (!search.isEmpty()) {
        FIND(ui::SearchBox, box, screen, QStringLiteral("cycleSearch"));
        QTest::keyClicks(box, search);
        // The SearchBox applies typed text after a delay. Waiting until it stops lagging makes the
        // list reflect the whole search string.
        QVERIFY(QTest::qWaitFor([box] { return !box->isLagging(); }));
    }
    QCOMPARE(mothers(screen), expected);
    QCOMPARE(figure(screen, "figureActive"), active);
    FIND(QLabel, count, screen, QStringLiteral("filtersCount"));
    // The count badge appears only when chips are chosen and shows how many. A search alone does
    // not show it.
    QCOMPARE(count->isVisible(), !chips.isEmpty());
    if (!chips.isEmpty())
        QCOMPARE(count->text(), QString::number(chips.size()));
    FIND(QStackedWidget, stack, screen, QStringLiteral("cyclesStack"));
    // An empty result switches the stack to the "cyclesEmpty" page instead of the table.
    QCOMPARE(stack->currentWidget()->objectName(),
             expected.isEmpty() ? QStringLiteral("cyclesEmpty") : QStringLiteral("cyclesTable"));

    // The clear button shows when any chip or any search text is set. One click drops both, so all
    // four cycles return and the button hides.
    QCOMPARE(clear->isVisible(), !chips.isEmpty() || !search.isEmpty());
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(mothers(screen).size(), 4);
    QVERIFY(!clear->isVisible());
}

void TestCyclesScreen::alertCellsAgreeWithFigures_data()
{
    QTest::addColumn<QString>("calving");
    QTest::addColumn<QString>("nextIa");
    QTest::addColumn<QString>("dim");
    QTest::addColumn<int>("band");
    QTest::addColumn<bool>("due");

    // Days in milk from 2024-03-05 08:15: the calving day at midnight UTC, rounded down.
    QTest::newRow("DIM 200 green") << QStringLiteral("2023-08-18") << QString() << QStringLiteral("200j")
                                   << int(cycles::DimBand::Normal) << false;
    // The row above counts 13 + 30 + 31 + 30 + 31 + 31 + 29 + 5 = 200 days from 2023-08-18, which
    // is still Normal. A day earlier gives 201, which is Long. Long holds through 305, and 306 is
    // Overdue.
    QTest::newRow("DIM 201 amber") << QStringLiteral("2023-08-17") << QString() << QStringLiteral("201j")
                                   << int(cycles::DimBand::Long) << false;
    QTest::newRow("DIM 305 amber") << QStringLiteral("2023-05-05") << QString() << QStringLiteral("305j")
                                   << int(cycles::DimBand::Long) << false;
    QTest::newRow("DIM 306 red") << QStringLiteral("2023-05-04") << QString() << QStringLiteral("306j")
                                 << int(cycles::DimBand::Overdue) << false;
    // The calving on 2024-03-01 gives 4 days. A planned date from today through seven days ahead
    // counts as due; yesterday, or eight days ahead, does not.
    QTest::newRow("IA planned today") << QStringLiteral("2024-03-01") << QStringLiteral("2024-03-05")
                                      << QStringLiteral("4j") << int(cycles::DimBand::Normal) << true;
    QTest::newRow("IA planned yesterday") << QStringLiteral("2024-03-01") << QStringLiteral("2024-03-04")
                                          << QStringLiteral("4j") << int(cycles::DimBand::Normal) << false;
    QTest::newRow("IA in seven days") << QStringLiteral("2024-03-01") << QStringLiteral("2024-03-12")
                                      << QStringLiteral("4j") << int(cycles::DimBand::Normal) << true;
    QTest::newRow("IA in eight days") << QStringLiteral("2024-03-01") << QStringLiteral("2024-03-13")
                                      << QStringLiteral("4j") << int(cycles::DimBand::Normal) << false;
}

void TestCyclesScreen::alertCellsAgreeWithFigures()
{
    QFETCH(QString, calving);
    QFETCH(QString, nextIa);
    QFETCH(QString, dim);
    QFETCH(int, band);
    QFETCH(bool, due);
    Herd h;
    const QString animal = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    // Each row stores one active cycle with its own calving date and planned date, so row 0 is
    // that cycle.
    h.farm.cycle(animal, calving, false, QStringLiteral("ACTIVE"), nextIa);
    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    QCOMPARE(cell(screen, 0, ui::Dim), dim);
    // The days-in-milk colour must be the current theme's palette colour for the expected band.
    QCOMPARE(screen->model()->index(0, ui::Dim).data(Qt::ForegroundRole).value<QColor>(),
             ui::SemanticPalette::forTheme(ui::Theme::current().name).daysInMilk(cycles::DimBand(band)));
    // The marks cell shows "IA prévue" exactly when the row is due.
    QCOMPARE(cell(screen, 0, ui::Marks).contains(QStringLiteral("IA prévue")), due);
    // The figure is counted in SQL: it must agree with the row's own rule.
    QCOMPARE(figure(screen, "figureIaDue"), due ? QStringLiteral("1") : QStringLiteral("0"));
}

void TestCyclesScreen::pagesPastTheFirstPage()
{
    Herd h;
    const QString animal = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    Database &db = h.f.database.db();
    {
        // Creates 305 cycles for one animal, one minute apart from 2024-01-01 00:00 UTC, each with
        // its index as a note. Newest first, the notes count down from 304.
        for (int i = 0; i < 305; ++i) {
            const QString id = h.farm.cycle(animal, QStringLiteral("2024-01-10"));
            setCycle(db, id, "created_at",
                     QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)
                         .addSecs(60 * i)
                         .toString(Qt::ISODateWithMs));
            setCycle(db, id, "notes", QString::number(i));
        }
    }
    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    ui::RecordTableModel *model = screen->model();
    // The first fetch holds 300 rows while totalCount reports all 305. The subtitle and the active
    // figure use the total, not the loaded rows.
    QCOMPARE(model->rowCount(), 300);
    QCOMPARE(model->totalCount(), qint64(305));
    QCOMPARE(subtitle(screen), QStringLiteral("305 cycles gérés"));
    QCOMPARE(figure(screen, "figureActive"), QStringLiteral("305"));
    // Newest first on the first page; the rest follow as the view scrolls.
    QCOMPARE(model->rowAt(0).value(QStringLiteral("notes")).toString(), QStringLiteral("304"));
    QVERIFY(model->canFetchMore({}));
    FIND(ui::RecordTableView, table, screen, QStringLiteral("cyclesTable"));
    // Scrolling to the bottom lets the view ask the model for more rows. The wait ends once the
    // remaining five are in.
    table->scrollToBottom();
    QVERIFY(QTest::qWaitFor([model] { return model->rowCount() == 305; }));
    // The last row is the oldest cycle, note 0, and nothing remains to fetch.
    QCOMPARE(model->rowAt(304).value(QStringLiteral("notes")).toString(), QStringLiteral("0"));
    QVERIFY(!model->canFetchMore({}));
}

void TestCyclesScreen::deleteAsksThenRemoves()
{
    Herd h;
    const QString animal = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    const QString id = h.farm.cycle(animal, QStringLiteral("2024-01-10"));
    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    FIND(ui::RecordTableView, table, screen, QStringLiteral("cyclesTable"));
    // The centre of row 0's delete cell, in viewport coordinates. It is clicked three times below.
    const QPoint bin = table->visualRect(screen->model()->index(0, ui::Delete)).center();

    // ConfirmHook records each confirmation the screen asks and supplies the queued answer.
    // answerNext(false) declines the first one.
    ui::ConfirmHook hook;
    hook.answerNext(false);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, bin);
    QCOMPARE(hook.asked().size(), 1);
    QCOMPARE(hook.asked().first().text, QStringLiteral("Voulez-vous vraiment supprimer ce cycle ?"));
    QCOMPARE(screen->model()->rowCount(), 1);
    QVERIFY(!screen->detailDialog()); // the bin does not open the cycle

    // A delete the store refuses leaves the cycle listed.
    h.f.database.db().execute(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON reproduction_cycles "
                                             "BEGIN SELECT RAISE(ABORT, 'locked'); END"));
    // The trigger aborts every delete on reproduction_cycles, so the store's delete fails. The row
    // stays, and the subtitle keeps its singular form for one cycle.
    hook.answerNext(true);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, bin);
    QCOMPARE(screen->model()->rowCount(), 1);
    QCOMPARE(subtitle(screen), QStringLiteral("1 cycle géré"));

    h.f.database.db().execute(QStringLiteral("DROP TRIGGER keep"));
    // Counts the backend calls named refreshCount. The count before the delete is compared with
    // the count after, so earlier calls do not matter.
    auto countRefreshes = [&h] {
        return std::count_if(h.f.backend.calls.begin(), h.f.backend.calls.end(),
                             [](const auto &c) { return c.what == QLatin1String("refreshCount"); });
    };
    const auto refreshesBefore = countRefreshes();
    hook.answerNext(true);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, bin);
    QCOMPARE(screen->model()->rowCount(), 0);
    // The change waits to be sent: the pending count is asked to follow.
    QCOMPARE(countRefreshes(), refreshesBefore + 1);
    QCOMPARE(subtitle(screen), QStringLiteral("0 cycles gérés"));
    FIND(QStackedWidget, stack, screen, QStringLiteral("cyclesStack"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("cyclesEmpty"));
    // The newest change_log entry for this cycle, by rowid, must be the DELETE operation.
    const auto logged = h.f.database.db().selectOne(
        QStringLiteral("SELECT operation FROM change_log WHERE entity_type = 'cycle' AND entity_id = ?1 "
                       "ORDER BY rowid DESC LIMIT 1"),
        {id});
    QVERIFY(logged);
    QCOMPARE(logged->value(QStringLiteral("operation")).toString(), QStringLiteral("DELETE"));
}

void TestCyclesScreen::failingReadShowsEmptyList()
{
    Herd h;
    const QString animal = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    h.farm.cycle(animal, QStringLiteral("2024-01-10"));
    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    QCOMPARE(screen->model()->rowCount(), 1);
    h.f.database.db().execute(QStringLiteral("ALTER TABLE reproduction_cycles RENAME TO cycles_away"));
    // After the rename the read fails. The screen shows its empty page, a zero subtitle and a zero
    // active figure rather than stale rows.
    screen->reload();
    FIND(QStackedWidget, stack, screen, QStringLiteral("cyclesStack"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("cyclesEmpty"));
    QCOMPARE(subtitle(screen), QStringLiteral("0 cycles gérés"));
    QCOMPARE(figure(screen, "figureActive"), QStringLiteral("0"));
}

void TestCyclesScreen::rowOpensDetail()
{
    Herd h;
    const QString animal = h.farm.animal(h.farmId, QStringLiteral("Alma"), QStringLiteral("DZ-7"));
    h.farm.cycle(animal, QStringLiteral("2024-01-10"));
    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    FIND(ui::RecordTableView, table, screen, QStringLiteral("cyclesTable"));
    // A click on the Calving cell, unlike the delete cell, opens the detail dialog.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(screen->model()->index(0, ui::Calving)).center());
    QVERIFY(screen->detailDialog());
    FIND(QLabel, pill, screen->detailDialog(), QStringLiteral("cycleAnimalPill"));
    // The dialog's pill shows the name followed by the tag in parentheses.
    QCOMPARE(pill->text(), QStringLiteral("Alma (DZ-7)"));
    // Deleting the shown cycle closes its dialog.
    ui::ConfirmHook hook;
    hook.answerNext(true);
    // deleteCycle is called directly with row 0's record, and the queued confirmation accepts it.
    // The wait passes once the dialog is gone or hidden.
    screen->deleteCycle(screen->model()->rowAt(0));
    QVERIFY(QTest::qWaitFor(
        [screen] { return !screen->detailDialog() || !screen->detailDialog()->isVisible(); }));
}

void TestCyclesScreen::newCycleSaves_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("twins");
    QTest::addColumn<QString>("expected"); // the stored row's fields

    // The event date is never set in the form, so calving_date and lactation_start both hold the
    // dialog's starting date, today. The second calf's sex, "mâle", is not set by the test either.
    QTest::newRow("normal calving, twins")
        << QStringLiteral("eventNormal") << true
        << QStringLiteral("calving=2024-03-05 lactation=2024-03-05 type=dystocie calf=Lina/femelle "
                          "calf2=Max/mâle twins=1 abortion=0 initial=0 reason= status=ACTIVE");
    // "Max" is typed, but without twins the second calf's fields are stored empty and is_twins is
    // 0.
    QTest::newRow("normal calving, single")
        << QStringLiteral("eventNormal") << false
        << QStringLiteral("calving=2024-03-05 lactation=2024-03-05 type=dystocie calf=Lina/femelle "
                          "calf2=/ twins=0 abortion=0 initial=0 reason= status=ACTIVE");
    // An abortion stores only its reason. The calving type, the calves and the twins are dropped
    // even though the form had them set.
    QTest::newRow("abortion") << QStringLiteral("eventAbortion") << true
                              << QStringLiteral(
                                     "calving=2024-03-05 lactation=2024-03-05 type= calf=/ "
                                     "calf2=/ twins=0 abortion=1 initial=0 reason=Infection status=ACTIVE");
    // An initial cycle stores no dates and no reason and sets is_initial_without_calving to 1.
    QTest::newRow("initial cycle") << QStringLiteral("eventInitial") << true
                                   << QStringLiteral(
                                          "calving= lactation= type= calf=/ calf2=/ twins=0 abortion=0 "
                                          "initial=1 reason= status=ACTIVE");
}

void TestCyclesScreen::newCycleSaves()
{
    QFETCH(QString, event);
    QFETCH(bool, twins);
    QFETCH(QString, expected);
    Herd h;
    const QString animal = h.farm.animal(h.farmId, QStringLiteral("Alma"), QStringLiteral("DZ-1"));
    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    ui::EditorHook hook;
    // The callback runs on the editor dialog once it is shown. It fills every field whatever the
    // event, so the stored row shows which fields each event keeps.
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *filter = d.findChild<QLineEdit *>(QStringLiteral("animalFilter"));
        QVERIFY(filter);
        // The lowercase filter "dz-1" matches the tag DZ-1, and the combo box moves to Alma.
        QTest::keyClicks(filter, QStringLiteral("dz-1"));
        QCOMPARE(d.findChild<QComboBox *>(QStringLiteral("animalChoice"))->currentText(),
                 QStringLiteral("Alma (DZ-1)"));
        QTest::mouseClick(d.findChild<QPushButton *>(event), Qt::LeftButton);
        auto *type = d.findChild<QComboBox *>(QStringLiteral("calvingType"));
        type->setCurrentIndex(type->findData(QStringLiteral("dystocie")));
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("abortionReason")),
                         QStringLiteral("Infection"));
        if (twins)
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("birthTwins")), Qt::LeftButton);
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("calf1Name")), QStringLiteral("Lina"));
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("calf2Name")), QStringLiteral("Max"));
        d.submit();
    });
    screen->openNewCycleForm();
    // shown() lists the title of each editor dialog opened, so exactly one form was shown.
    QCOMPARE(hook.shown(), QStringList{QStringLiteral("Nouveau cycle reproducteur")});
    QCOMPARE(screen->model()->rowCount(), 1);

    const auto row = h.f.database.db().selectOne(
        QStringLiteral("SELECT * FROM reproduction_cycles WHERE animal_id = ?1"), {animal});
    QVERIFY(row);
    // Reads a column as a string. A NULL gives an empty string, which is what the "type=" and
    // "calf2=/" parts of the expected text rely on.
    const auto v = [&](const char *c) { return row->value(QLatin1String(c)).toVariant().toString(); };
    QCOMPARE(QStringLiteral("calving=%1 lactation=%2 type=%3 calf=%4/%5 calf2=%6/%7 twins=%8 abortion=%9 ")
                     .arg(v("calving_date"), v("lactation_start"), v("calving_type"), v("calf_name"),
                          v("calf_sex"), v("calf2_name"), v("calf2_sex"), v("is_twins"), v("abortion")) +
                 QStringLiteral("initial=%1 reason=%2 status=%3")
                     .arg(v("is_initial_without_calving"), v("abortion_reason"), v("status")),
             expected);
    // The write went through the record store: one change to push.
    const auto logged = h.f.database.db().selectOne(
        QStringLiteral(
            "SELECT COUNT(*) AS n FROM change_log WHERE entity_type = 'cycle' AND operation = 'CREATE' "
            "AND entity_id = ?1"),
        {row->value(QStringLiteral("id")).toString()});
    // Saving through the store logs exactly one CREATE for the new cycle's id.
    QCOMPARE(logged->value(QStringLiteral("n")).toInt(), 1);
}

void TestCyclesScreen::newCycleRefusesMissingEntries()
{
    Herd h;
    h.farm.animal(h.farmId, QStringLiteral("Alma"));
    CyclesScreen *screen = h.open();
    QVERIFY(screen);
    ui::EditorHook hook;
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *date = d.findChild<ui::DateField *>(QStringLiteral("eventDate"));
        // Clearing the date is accepted by the field, which leaves the abortion event with no
        // date.
        QVERIFY(date->setValue(QString()));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("eventAbortion")), Qt::LeftButton);
        d.submit();
        QVERIFY(d.isVisible());
        // One submit reports both missing entries at once, and the dialog stays open.
        QCOMPARE(d.fieldError(QStringLiteral("animal")), QStringLiteral("Sélectionnez un animal."));
        QCOMPARE(d.fieldError(QStringLiteral("eventDate")), QStringLiteral("Date de l'événement requise."));
        // An initial cycle needs no date: only the animal is missing.
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("eventInitial")), Qt::LeftButton);
        d.submit();
        QCOMPARE(d.fieldError(QStringLiteral("eventDate")), QString());
        QCOMPARE(d.fieldError(QStringLiteral("animal")), QStringLiteral("Sélectionnez un animal."));
        // A store failure is shown in the dialog, which stays open.
        h.f.database.db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON reproduction_cycles "
                                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        // Index 1 is the first animal after the empty entry at index 0, so the animal error no
        // longer applies and the insert reaches the trigger.
        d.findChild<QComboBox *>(QStringLiteral("animalChoice"))->setCurrentIndex(1);
        d.submit();
        QVERIFY(d.isVisible());
        // The save error carries the trigger's abort message, and the dialog stays open with it.
        QVERIFY2(d.saveError().contains(QStringLiteral("disk full")), qPrintable(d.saveError()));
    });
    screen->openNewCycleForm();
    // After the callback returns, no cycle has been stored.
    QCOMPARE(h.f.database.db()
                 .selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM reproduction_cycles"))
                 ->value(QStringLiteral("n"))
                 .toInt(),
             0);
}

void TestCyclesScreen::newCycleIntervalLine_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("nextIa");
    QTest::addColumn<QString>("text"); // empty: no line
    QTest::addColumn<QString>("role");
    // From 2024-03-05 to 2024-05-04 is 26 + 30 + 4 = 60 days, which is accepted. One day less
    // gives 59 and the error role. An abortion's date counts as the calving for this interval.
    QTest::newRow("60 days") << QStringLiteral("eventNormal") << QStringLiteral("2024-05-04")
                             << QStringLiteral("✓ Intervalle vêlage-IA : 60 jours")
                             << QStringLiteral("intervalOk");
    QTest::newRow("59 days") << QStringLiteral("eventAbortion") << QStringLiteral("2024-05-03")
                             << QStringLiteral("⚠ Intervalle vêlage-IA : 59 jours (< 60j !)")
                             << QStringLiteral("error");
    // An initial cycle has no calving date to measure from, and an empty planned date gives
    // nothing to measure to: neither shows the line.
    QTest::newRow("initial cycle") << QStringLiteral("eventInitial") << QStringLiteral("2024-05-03")
                                   << QString() << QString();
    QTest::newRow("no planned IA") << QStringLiteral("eventNormal") << QString() << QString() << QString();
}

void TestCyclesScreen::newCycleIntervalLine()
{
    QFETCH(QString, event);
    QFETCH(QString, nextIa);
    QFETCH(QString, text);
    QFETCH(QString, role);
    UiFixture f;
    ui::NewCycleDialog d(f.store, f.clock);
    d.show();
    QTest::mouseClick(d.findChild<QPushButton *>(event), Qt::LeftButton);
    // An empty nextIa clears the planned date field.
    d.findChild<ui::DateField *>(QStringLiteral("nextIaDate"))->setValue(nextIa);
    FIND(QLabel, line, &d, QStringLiteral("iaInterval"));
    // The line is visible exactly when a text is expected, and then its role property must match
    // too.
    QCOMPARE(line->isVisible(), !text.isEmpty());
    if (!text.isEmpty()) {
        QCOMPARE(line->text(), text);
        QCOMPARE(line->property("role").toString(), role);
    }
    // Advisory only: the planned date is saved either way.
    QCOMPARE(d.payload().value(QStringLiteral("next_ia_date")).toString(), nextIa);
}

void TestCyclesScreen::motherChoiceCoversWholeHerd()
{
    Herd h;
    // Adds 620 females named "Vache 000" to "Vache 619", with the number padded to three digits.
    for (int i = 0; i < 620; ++i)
        h.farm.animal(h.farmId, QStringLiteral("Vache %1").arg(i, 3, 10, QLatin1Char('0')));
    const QString bull = h.farm.animal(h.farmId, QStringLiteral("Vache taureau"));
    // The bull is made male and the unsexed animal gets a NULL sex. The third animal leaves the
    // herd. Only the unsexed one must stay among the choices.
    h.f.database.db().execute(QStringLiteral("UPDATE animals SET sex = 'mâle' WHERE id = ?1"), {bull});
    const QString unsexed = h.farm.animal(h.farmId, QStringLiteral("Vache sans sexe"));
    h.f.database.db().execute(QStringLiteral("UPDATE animals SET sex = NULL WHERE id = ?1"), {unsexed});
    const QString gone = h.farm.animal(h.farmId, QStringLiteral("Vache partie"));
    h.farm.leaveHerd(gone);

    ui::NewCycleDialog d(h.f.store, h.f.clock);
    FIND(QComboBox, choice, &d, QStringLiteral("animalChoice"));
    QCOMPARE(choice->count(), 1 + 620 + 1); // the empty entry, every female, the unsexed one
    QCOMPARE(choice->itemText(0), QStringLiteral("Sélectionner un animal…"));
    // chooseAnimal reports whether the animal is among the choices: the unsexed one is, the bull
    // and the departed cow are not.
    QVERIFY(d.chooseAnimal(unsexed));
    QVERIFY(!d.chooseAnimal(bull));
    QVERIFY(!d.chooseAnimal(gone));
    FIND(QLineEdit, filter, &d, QStringLiteral("animalFilter"));
    // "vache 61" matches "Vache 610" to "Vache 619": ten entries plus the empty one.
    QTest::keyClicks(filter, QStringLiteral("vache 61"));
    QCOMPARE(choice->count(), 1 + 10);
    // The added "9" narrows the filter to "vache 619", leaving one match besides the empty entry.
    QTest::keyClicks(filter, QStringLiteral("9"));
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->currentText(), QStringLiteral("Vache 619")); // the only match is chosen
}

QTEST_MAIN(TestCyclesScreen)
#include "tst_cycles_screen.moc"
