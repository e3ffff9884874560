// The milk screen: the entry board's cows in lactation (DIM and stage limits, males, recent
// yields), the history over every yield with its search and session chips, the analytics, the
// form (comma decimals, future dates, large yields, a failing edit), delete with confirmation, a
// failing read, the CSV export (the command line's bytes, an empty filter, Arabic names), and
// yields entered here reaching the reference server.
#include "RefServerProcess.h"
#include "UiFixture.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "ui/kit/BarChart.h"
#include "ui/kit/ChoiceChips.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/CsvExport.h"
#include "ui/kit/DateField.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/kit/ShareBar.h"
#include "ui/kit/TabStrip.h"
#include "ui/milk/MilkAnalytics.h"
#include "ui/milk/MilkBoard.h"
#include "ui/milk/MilkBoardModel.h"
#include "ui/milk/MilkCardDelegate.h"
#include "ui/milk/MilkHistory.h"
#include "ui/milk/MilkScreen.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

using namespace hestal;
using namespace hestal::test;
using ui::MilkScreen;

namespace {
// The fixture's clock reads 2024-03-05T08:15:30Z (UTC zone): today is 2024-03-05.
QString daysAgo(int n)
{
    // Negative n gives a future date: daysAgo(-1) is 2024-03-06 and daysAgo(-3) is 2024-03-08.
    return QDate(2024, 3, 5).addDays(-n).toString(Qt::ISODate);
}

// Test herd with one farm and two females: Lola (DZ-01) and an Arabic-named cow (DZ-02). The f
// fixture supplies the store, database, clock and state.
struct Herd {
    UiFixture f;
    QString farm, lola, bent;
    Herd()
    {
        // The farm is created first because animal() attaches every new animal to it through farm.
        farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme")}})
                   .value(QStringLiteral("id"))
                   .toString();
        lola = animal(QStringLiteral("Lola"), QStringLiteral("DZ-01"));
        bent = animal(QStringLiteral("بنت الريف"), QStringLiteral("DZ-02"));
    }
    // An empty tag is allowed (Nour in the chips test has none). sex defaults to "femelle", which
    // the board needs for a cow to be in lactation.
    QString animal(const QString &name, const QString &tag, const QString &sex = QStringLiteral("femelle"))
    {
        return f.store.animals
            .create({{QStringLiteral("name"), name},
                     {QStringLiteral("boucle_number"), tag},
                     {QStringLiteral("sex"), sex},
                     {QStringLiteral("elevage_id"), farm}})
            .value(QStringLiteral("id"))
            .toString();
    }
    void calving(const QString &animalId, const QString &date, bool initial = false)
    {
        // Writes the cycle straight into reproduction_cycles, with created_at from the fixture
        // clock. initial stores 1 for a cycle that has no calving.
        f.database.db().execute(
            QStringLiteral("INSERT INTO reproduction_cycles (id, animal_id, calving_date, "
                           "is_initial_without_calving, created_at) VALUES (?1, ?2, ?3, ?4, ?5)"),
            {QUuid::createUuid().toString(QUuid::WithoutBraces), animalId, date, initial ? 1 : 0,
             f.clock.nowIso()});
    }
    QString yield(const QString &animalId, const QString &date, const QString &session, double quantity,
                  const QString &notes = {})
    {
        QJsonObject r{{QStringLiteral("animal_id"), animalId},
                      {QStringLiteral("date"), date},
                      {QStringLiteral("session"), session},
                      {QStringLiteral("quantity"), quantity}};
        // The notes key is left out entirely when empty, so the record has no notes rather than an
        // empty string.
        if (!notes.isEmpty())
            r.insert(QStringLiteral("notes"), notes);
        return f.store.milk.create(r).value(QStringLiteral("id")).toString();
    }
    // Held by the Herd so the MilkScreen pointer returned by open() stays valid while the Herd
    // lives. A later open() replaces the window.
    std::unique_ptr<ui::MainWindow> window;
    MilkScreen *open()
    {
        // Opens the window on the /milk route and fixes its size before events are processed, so
        // the layout is the same in every run.
        window = f.window(QStringLiteral("/milk"));
        window->resize(1280, 800);
        QCoreApplication::processEvents();
        auto *screen = window->findChild<MilkScreen *>(QStringLiteral("milkScreen"));
        // The board's cows are read off the GUI thread; a read that never ends fails the test.
        if (screen && !QTest::qWaitFor([screen] { return !screen->isLoading(); }))
            return nullptr;
        // nullptr when the screen is missing or its first load never finished; callers QVERIFY the
        // result.
        return screen;
    }
};

// Clicks the tab button named "tab_" plus key. A missing tab fails inside this helper, and the
// caller then goes on.
void showTab(MilkScreen *screen, const char *key)
{
    auto *tab = screen->findChild<QPushButton *>(QStringLiteral("tab_") + QLatin1String(key));
    QVERIFY(tab);
    QTest::mouseClick(tab, Qt::LeftButton);
}

QString cell(ui::RecordTableModel *m, int row, int column)
{
    // Display-role text of one cell, as the user sees it.
    return m->data(m->index(row, column)).toString();
}

// Linear search over the board rows. The returned pointer points into the model, so it is valid
// only until the model changes.
const ui::MilkCow *cowOnBoard(ui::MilkBoardModel *m, const QString &id)
{
    for (int i = 0; i < m->rowCount(); ++i)
        if (m->cowAt(i).id == id)
            return &m->cowAt(i);
    return nullptr;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields a marker, so byte comparisons fail instead of matching
    // an empty expected value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
} // namespace

// Widget tests for the milk screen. Each test builds its own Herd, so no database or window is
// shared between tests.
class TestMilkScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boardLimits_data();
    void boardLimits();
    void boardChipsSearchAndCardButton();
    void historyOverEveryYield_data();
    void historyOverEveryYield();
    void historyTexts();
    void analytics();
    void analyticsWithoutRecentYields();
    void formRules_data();
    void formRules();
    void largeYieldAsksFirst();
    void editAndFailingEdit();
    void deleteAsksFirst();
    void failingReadShowsEmptyStates();
    void exportSameBytesAsTheCommandLine();
    void exportOfAnEmptyFilter();
    void exportReadsEveryPage();
    void enteredYieldsReachTheServer();
};

// Boundaries the rows pin: under 100 days is early, 100–199 is mid, and 200–305 is late. At 306 a
// cow leaves the board unless she is postpartum or has a yield under 30 days old; then she stays
// with unknown stage and DIM. Future calvings, initial cycles and males never appear.
void TestMilkScreen::boardLimits_data()
{
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("calvedDaysAgo"); // -1: no calving
    QTest::addColumn<bool>("initialCycle");
    QTest::addColumn<int>("yieldDaysAgo"); // -1: no yield
    QTest::addColumn<bool>("onBoard");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<int>("dim"); // -1: unknown
    QTest::newRow("99 days: early") << "femelle"
                                    << "" << 99 << false << -1 << true << "early" << 99;
    QTest::newRow("100 days: mid") << "femelle"
                                   << "" << 100 << false << -1 << true << "mid" << 100;
    QTest::newRow("199 days: mid") << "femelle"
                                   << "" << 199 << false << -1 << true << "mid" << 199;
    QTest::newRow("200 days: late") << "femelle"
                                    << "" << 200 << false << -1 << true << "late" << 200;
    QTest::newRow("305 days: late") << "femelle"
                                    << "" << 305 << false << -1 << true << "late" << 305;
    QTest::newRow("calved today") << "femelle"
                                  << "" << 0 << false << -1 << true << "early" << 0;
    QTest::newRow("306 days: off") << "femelle"
                                   << "" << 306 << false << -1 << false << "" << -1;
    QTest::newRow("306 days, postpartum") << "femelle"
                                          << "postpartum" << 306 << false << -1 << true << "unknown" << -1;
    QTest::newRow("306 days, yield 29 days ago") << "femelle"
                                                 << "" << 306 << false << 29 << true << "unknown" << -1;
    QTest::newRow("yield 30 days ago is too old") << "femelle"
                                                  << "" << -1 << false << 30 << false << "" << -1;
    QTest::newRow("calving due in the future") << "femelle"
                                               << "" << -3 << false << -1 << false << "" << -1;
    QTest::newRow("initial cycle has no calving") << "femelle"
                                                  << "" << 20 << true << -1 << false << "" << -1;
    QTest::newRow("male with yields and calving") << "male"
                                                  << "postpartum" << 20 << false << 1 << false << "" << -1;
}

void TestMilkScreen::boardLimits()
{
    QFETCH(QString, sex);
    QFETCH(QString, status);
    QFETCH(int, calvedDaysAgo);
    QFETCH(bool, initialCycle);
    QFETCH(int, yieldDaysAgo);
    QFETCH(bool, onBoard);
    QFETCH(QString, stage);
    QFETCH(int, dim);
    Herd h;
    const QString cow = h.animal(QStringLiteral("Vache"), QStringLiteral("DZ-09"), sex);
    // Status is set by SQL since the store call in animal() does not take it.
    if (!status.isEmpty())
        h.f.database.db().execute(QStringLiteral("UPDATE animals SET status = ?1 WHERE id = ?2"),
                                  {status, cow});
    if (calvedDaysAgo != -1)
        h.calving(cow, daysAgo(calvedDaysAgo), initialCycle);
    // An older calving never hides the latest one.
    if (calvedDaysAgo != -1 && !initialCycle)
        h.calving(cow, daysAgo(calvedDaysAgo + 400));
    if (yieldDaysAgo != -1)
        h.yield(cow, daysAgo(yieldDaysAgo), QStringLiteral("MORNING"), 11.0);
    MilkScreen *screen = h.open();
    QVERIFY(screen);
    ui::MilkBoardModel *m = screen->board()->model();
    const ui::MilkCow *shown = cowOnBoard(m, cow);
    // Presence must match onBoard. Stage and DIM are only meaningful for a cow shown.
    QCOMPARE(shown != nullptr, onBoard);
    if (!shown)
        return;
    QCOMPARE(cycles::lactationStageName(shown->stage), stage);
    // A missing DIM becomes -1 to match the data column.
    QCOMPARE(shown->dim.value_or(-1), qint64(dim));
}

// Lola is at 40 days (early), the Arabic-named cow at 150 (mid) and Rose at 250 (late). Nour is
// postpartum with no calving. So "all" counts 4, while each stage chip counts 1 and Nour falls in
// none.
void TestMilkScreen::boardChipsSearchAndCardButton()
{
    Herd h;
    h.calving(h.lola, daysAgo(40));
    h.calving(h.bent, daysAgo(150));
    const QString rose = h.animal(QStringLiteral("Rose"), QStringLiteral("FR-77"));
    h.calving(rose, daysAgo(250));
    h.yield(rose, daysAgo(3), QStringLiteral("EVENING"), 14.26);
    // The clock moves one minute so the MORNING yield has a later creation time on the same date.
    // The board must show 9.0 from it, not 14.26.
    h.f.clock.advanceMs(60000);
    h.yield(rose, daysAgo(3), QStringLiteral("MORNING"), 9.0); // same day, created later: the latest
    const QString none = h.animal(QStringLiteral("Nour"), QString());
    h.f.database.db().execute(QStringLiteral("UPDATE animals SET status = 'postpartum' WHERE id = ?1"),
                              {none});
    MilkScreen *screen = h.open();
    FIND(ui::ChoiceChips, stages, screen, QStringLiteral("milkStageChips"));
    // Chip texts are the label, two spaces, then the count.
    QCOMPARE(stages->text(QStringLiteral("all")), QStringLiteral("Toutes  4"));
    QCOMPARE(stages->text(QStringLiteral("early")), QStringLiteral("Début (<100J)  1"));
    QCOMPARE(stages->text(QStringLiteral("mid")), QStringLiteral("Milieu (100-200J)  1"));
    QCOMPARE(stages->text(QStringLiteral("late")), QStringLiteral("Fin (>200J)  1"));
    ui::MilkBoardModel *m = screen->board()->model();
    const ui::MilkCow *roseCow = cowOnBoard(m, rose);
    QVERIFY(roseCow);
    QCOMPARE(roseCow->lastQuantity.value_or(-1), 9.0);

    FIND(QPushButton, late, stages, QStringLiteral("choiceChip_late"));
    QTest::mouseClick(late, Qt::LeftButton);
    QCOMPARE(m->rowCount(), 1);
    QCOMPARE(m->cowAt(0).id, rose);
    // The counts stay those of every cow in lactation.
    QCOMPARE(stages->text(QStringLiteral("all")), QStringLiteral("Toutes  4"));
    FIND(QPushButton, all, stages, QStringLiteral("choiceChip_all"));
    QTest::mouseClick(all, Qt::LeftButton);
    FIND(ui::SearchBox, search, screen, QStringLiteral("milkBoardSearch"));
    // "dz-0" matches DZ-01 and DZ-02 regardless of case, but not FR-77 or Nour's empty tag. QTRY
    // waits out the search box's debounce.
    search->setText(QStringLiteral("dz-0"));
    QTRY_COMPARE(m->rowCount(), 2);
    search->setText(QStringLiteral("zzz"));
    QTRY_COMPARE(m->rowCount(), 0);
    FIND(QWidget, empty, screen, QStringLiteral("milkBoardEmpty"));
    QVERIFY(empty->isVisible());
    search->setText(QStringLiteral("rose"));
    QTRY_COMPARE(m->rowCount(), 1);

    // The card's button opens the form with that cow chosen.
    FIND(QListView, grid, screen, QStringLiteral("milkBoardGrid"));
    // The hook answers the next editor dialog with the lambda instead of showing it, and records
    // each dialog's title.
    ui::EditorHook hook;
    QString chosen;
    hook.answerNext([&](ui::EditorDialog &d) {
        chosen = d.findChild<ui::SearchableChoice *>(QStringLiteral("milkAnimal"))->currentId();
    });
    // Card button geometry comes from the delegate, applied to the visual rect of the only
    // remaining card (Rose).
    const QRect button = ui::MilkCardDelegate::buttonRect(grid->visualRect(m->index(0)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button.center());
    // Exactly one dialog opened: the entry form, with the clicked card's cow preselected.
    QCOMPARE(hook.shown(), QStringList{QStringLiteral("Saisir une production")});
    QCOMPARE(chosen, rose);
}

// 133 yields in total. The four sessions cycle MORNING, soir, matin, EVENING, so morning (MORNING
// + matin) and evening (soir + EVENING) get 66 each. The one TOTAL is the rest. Even i goes to the
// Arabic-named cow and gets only MORNING and matin, so her tag and the morning chip both give 66.
void TestMilkScreen::historyOverEveryYield_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("shown");
    QTest::newRow("everything") << ""
                                << "all" << 133;
    QTest::newRow("morning takes matin too") << ""
                                             << "morning" << 66;
    QTest::newRow("evening takes soir too") << ""
                                            << "evening" << 66;
    QTest::newRow("total takes the rest") << ""
                                          << "total" << 1;
    QTest::newRow("tag, any case") << "dz-02"
                                   << "all" << 66;
    QTest::newRow("Arabic name and chip") << "الريف"
                                          << "morning" << 66;
    QTest::newRow("nothing") << "zzz"
                             << "all" << 0;
}

void TestMilkScreen::historyOverEveryYield()
{
    QFETCH(QString, search);
    QFETCH(QString, chip);
    QFETCH(int, shown);
    Herd h;
    // More yields than one page of the table: counts and filters cover them all.
    h.f.database.db().transaction([&] {
        for (int i = 0; i < 132; ++i) {
            static const QString sessions[] = {QStringLiteral("MORNING"), QStringLiteral("soir"),
                                               QStringLiteral("matin"), QStringLiteral("EVENING")};
            // Odd i goes to Lola, even i to the Arabic-named cow. i / 2 spreads the yields over
            // the last 66 days, two per day.
            h.yield(i % 2 ? h.lola : h.bent, daysAgo(i / 2), sessions[i % 4], 10.0);
        }
    });
    h.yield(h.lola, daysAgo(200), QStringLiteral("TOTAL"), 20.0);
    MilkScreen *screen = h.open();
    showTab(screen, "history");
    FIND(ui::SearchBox, box, screen, QStringLiteral("milkHistorySearch"));
    box->setText(search);
    // Waiting for the debounced text makes the filter apply before the chip click.
    QTRY_COMPARE(box->debouncedText(), search);
    FIND(QPushButton, button, screen->history(), QStringLiteral("choiceChip_") + chip);
    QTest::mouseClick(button, Qt::LeftButton);
    FIND(ui::RecordTableView, table, screen, QStringLiteral("milkTable"));
    ui::RecordTableModel *m = table->recordModel();
    // Every matching yield is counted off the GUI thread once the first page shows.
    QTRY_COMPARE(screen->history()->matching(), qint64(shown));
    // The table holds at most 100 rows per page, so 133 matches show 100 rows while the count
    // label still says 133.
    QCOMPARE(m->rowCount(), qMin(shown, 100));
    FIND(QLabel, count, screen, QStringLiteral("milkHistoryCount"));
    QCOMPARE(count->text(), QStringLiteral("%1 enregistrements locaux").arg(shown));
    FIND(QPushButton, exportButton, screen, QStringLiteral("milkExport"));
    // Export is offered only when at least one yield matches.
    QCOMPARE(exportButton->isEnabled(), shown > 0);
    FIND(QWidget, empty, screen, QStringLiteral("milkHistoryEmpty"));
    QCOMPARE(empty->isVisible(), shown == 0);
    // Newest first.
    for (int i = 1; i < m->rowCount(); ++i)
        QVERIFY(m->rowAt(i - 1).value(QStringLiteral("date")).toString() >=
                m->rowAt(i).value(QStringLiteral("date")).toString());
}

void TestMilkScreen::historyTexts()
{
    // The Arabic-named cow's TOTAL on 2024-03-05 is newer, so it is row 0. Lola's matin on
    // 2024-03-04 is row 1.
    Herd h;
    h.yield(h.lola, QStringLiteral("2024-03-04"), QStringLiteral("matin"), 12.46);
    h.yield(h.bent, QStringLiteral("2024-03-05"), QStringLiteral("TOTAL"), 30, QStringLiteral("Mammite ?"));
    h.f.database.db().execute(
        QStringLiteral("UPDATE milk_productions SET is_synced = 1 WHERE session = 'TOTAL'"));
    MilkScreen *screen = h.open();
    showTab(screen, "history");
    FIND(ui::RecordTableView, table, screen, QStringLiteral("milkTable"));
    ui::RecordTableModel *m = table->recordModel();
    QCOMPARE(cell(m, 0, 0), QStringLiteral("بنت الريف"));
    QCOMPARE(cell(m, 0, 2), QStringLiteral("Total (24h)"));
    QCOMPARE(cell(m, 0, 4), QStringLiteral("Mammite ?"));
    QCOMPARE(cell(m, 0, 5), QStringLiteral("✓"));
    QCOMPARE(cell(m, 1, 0), QStringLiteral("Lola"));
    // The tag travels in DetailRole under the name, not in its own column.
    QCOMPARE(m->data(m->index(1, 0), ui::RecordTableModel::DetailRole).toString(), QStringLiteral("DZ-01"));
    QCOMPARE(cell(m, 1, 1), QStringLiteral("04 mars 2024"));
    // A record received from the server with "matin" is a morning yield.
    QCOMPARE(cell(m, 1, 2), QStringLiteral("Matin"));
    // 12.46 is shown with one decimal as 12.5 L.
    QCOMPARE(cell(m, 1, 3), QStringLiteral("12.5 L"));
    // A yield without notes shows a dash.
    QCOMPARE(cell(m, 1, 4), QStringLiteral("—"));
    QCOMPARE(cell(m, 1, 5), QStringLiteral("En attente"));
    // Switching the language relabels the existing rows without reopening the screen.
    h.f.state.setLanguage(QStringLiteral("en"));
    QCOMPARE(cell(m, 1, 2), QStringLiteral("Morning"));
}

void TestMilkScreen::analytics()
{
    // Today gives 12.3 + 8.0 = 20.3. Days 0–6 hold 12.3, 8, 10 and 30, which is 60.3, shown as 60
    // L. The average covers all five records: 160.3 / 5 = 32.06, shown as 32.1 L.
    Herd h;
    h.yield(h.lola, daysAgo(0), QStringLiteral("MORNING"), 12.3);
    h.yield(h.bent, daysAgo(0), QStringLiteral("soir"), 8.0);
    h.yield(h.lola, daysAgo(6), QStringLiteral("matin"), 10.0);
    h.yield(h.lola, daysAgo(7), QStringLiteral("EVENING"), 100.0); // out of the seven days
    h.yield(h.bent, daysAgo(2), QStringLiteral("TOTAL"), 30.0);    // not in the split
    MilkScreen *screen = h.open();
    showTab(screen, "analytics");
    // The figures are read off the GUI thread: grey cards stand in for them meanwhile.
    FIND(QWidget, loading, screen, QStringLiteral("milkAnalyticsLoading"));
    // Checked right after the tab opens, before the background read has finished.
    QVERIFY(screen->analytics()->isLoading());
    QVERIFY(loading->isVisible());
    QTRY_VERIFY(!screen->analytics()->isLoading());
    QVERIFY(!loading->isVisible());
    FIND(ui::FigureCard, today, screen, QStringLiteral("milkFigureToday"));
    QCOMPARE(today->value(), QStringLiteral("20.3 L"));
    FIND(ui::FigureCard, week, screen, QStringLiteral("milkFigureWeek"));
    QCOMPARE(week->value(), QStringLiteral("60 L"));
    FIND(ui::FigureCard, average, screen, QStringLiteral("milkFigureAverage"));
    QCOMPARE(average->value(), QStringLiteral("32.1 L"));
    QCOMPARE(average->subText()->text(), QStringLiteral("5 enregistrements locaux"));
    FIND(ui::BarChart, chart, screen, QStringLiteral("milkWeekChart"));
    QVERIFY(!chart->isEmpty());
    // The chart is expected to highlight bar index 6.
    QCOMPARE(chart->highlighted(), 6);
    FIND(ui::ShareBar, split, screen, QStringLiteral("milkSplitBar"));
    QVERIFY(split->isVisible());
    // Morning 22.25, evening 108: 17 % in the morning.
    QCOMPARE(split->parts().at(0).value, 17.0);
    QCOMPARE(split->parts().at(1).value, 83.0);
    FIND(QLabel, morning, screen, QStringLiteral("milkSplitMorning"));
    QCOMPARE(morning->text(), QStringLiteral("Matin 22.3 L"));
    FIND(QLabel, evening, screen, QStringLiteral("milkSplitEvening"));
    QCOMPARE(evening->text(), QStringLiteral("Soir 108.0 L"));

    // A yield saved from the form shows in the figures at once.
    ui::EditorHook hook;
    // Only the quantity is typed; the form's defaults fill the rest, and the saved yield lands
    // today.
    hook.answerNext([&](ui::EditorDialog &d) {
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("milkQuantity")), QStringLiteral("4"));
        d.submit();
    });
    FIND(QPushButton, add, screen, QStringLiteral("milkAdd"));
    QTest::mouseClick(add, Qt::LeftButton);
    // 20.3 + 4 = 24.3 once the figures are reread after the save.
    QTRY_COMPARE(today->value(), QStringLiteral("24.3 L"));
}

void TestMilkScreen::analyticsWithoutRecentYields()
{
    Herd h;
    // Only older whole-day totals: no bar to draw and no split.
    h.yield(h.lola, daysAgo(7), QStringLiteral("TOTAL"), 25.0);
    h.yield(h.bent, daysAgo(40), QStringLiteral("TOTAL"), 15.0);
    MilkScreen *screen = h.open();
    showTab(screen, "analytics");
    QTRY_VERIFY(!screen->analytics()->isLoading());
    FIND(ui::BarChart, chart, screen, QStringLiteral("milkWeekChart"));
    QVERIFY(chart->isEmpty());
    QCOMPARE(chart->emptyText(), QStringLiteral("Pas assez de données"));
    FIND(ui::FigureCard, week, screen, QStringLiteral("milkFigureWeek"));
    QCOMPARE(week->value(), QStringLiteral("0 L"));
    FIND(ui::FigureCard, average, screen, QStringLiteral("milkFigureAverage"));
    QCOMPARE(average->value(), QStringLiteral("20.0 L"));
    FIND(QWidget, splitCard, screen, QStringLiteral("milkSplitCard"));
    // Whole-day totals have no morning or evening part, so the split card stays hidden.
    QVERIFY(!splitCard->isVisible());
}

// saved is read only when field is empty. A refused row names the field and the French message,
// and nothing is stored. "١٢٫٥" uses Arabic-Indic digits and the Arabic decimal separator and
// parses as 12.5. daysAgo(-1) is tomorrow, 2024-03-06.
void TestMilkScreen::formRules_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("field"); // the field refused, empty when saved
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("saved");
    QTest::newRow("point") << "fr" << daysAgo(1) << "18.5"
                           << ""
                           << "" << 18.5;
    QTest::newRow("comma in French") << "fr" << daysAgo(1) << "12,5"
                                     << ""
                                     << "" << 12.5;
    QTest::newRow("comma in Arabic") << "ar" << daysAgo(1) << "12,5"
                                     << ""
                                     << "" << 12.5;
    QTest::newRow("Arabic digits and separator") << "ar" << daysAgo(1) << "١٢٫٥"
                                                 << ""
                                                 << "" << 12.5;
    QTest::newRow("today") << "fr" << daysAgo(0) << "7"
                           << ""
                           << "" << 7.0;
    QTest::newRow("zero") << "fr" << daysAgo(1) << "0"
                          << "milkQuantity"
                          << "La quantité doit être un nombre positif" << 0.0;
    QTest::newRow("negative") << "fr" << daysAgo(1) << "-3"
                              << "milkQuantity"
                              << "La quantité doit être un nombre positif" << 0.0;
    QTest::newRow("not a number") << "fr" << daysAgo(1) << "douze"
                                  << "milkQuantity"
                                  << "La quantité doit être un nombre positif" << 0.0;
    QTest::newRow("empty") << "fr" << daysAgo(1) << ""
                           << "milkQuantity"
                           << "La quantité doit être un nombre positif" << 0.0;
    QTest::newRow("tomorrow") << "fr" << daysAgo(-1) << "12"
                              << "milkDate"
                              << "La date ne peut pas être dans le futur." << 0.0;
    QTest::newRow("no date") << "fr"
                             << ""
                             << "12"
                             << "milkDate"
                             << "La date est requise." << 0.0;
}

void TestMilkScreen::formRules()
{
    QFETCH(QString, language);
    QFETCH(QString, date);
    QFETCH(QString, quantity);
    QFETCH(QString, field);
    QFETCH(QString, error);
    QFETCH(double, saved);
    Herd h;
    // Language is set before opening so the form parses quantities in that locale.
    h.f.state.setLanguage(language);
    MilkScreen *screen = h.open();
    ui::EditorHook hook;
    QString shownError;
    bool stillOpen = false;
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *animal = d.findChild<ui::SearchableChoice *>(QStringLiteral("milkAnimal"));
        // setCurrentId reports whether the id was among the choices.
        QVERIFY(animal->setCurrentId(h.bent));
        auto *dateField = d.findChild<ui::DateField *>(QStringLiteral("milkDate"));
        // Today's local date to start with.
        QCOMPARE(dateField->value(), daysAgo(0));
        dateField->setValue(date);
        d.findChild<QLineEdit *>(QStringLiteral("milkQuantity"))->insert(quantity);
        d.submit();
        // The error is read while the dialog is still open inside the hook.
        if (!field.isEmpty())
            shownError = d.fieldError(field);
        stillOpen = d.isVisible();
    });
    FIND(QPushButton, add, screen, QStringLiteral("milkAdd"));
    QTest::mouseClick(add, Qt::LeftButton);
    const Rows rows = h.f.store.milk.list();
    if (field.isEmpty()) {
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(QStringLiteral("quantity")).toDouble(), saved);
        QCOMPARE(rows.first().value(QStringLiteral("date")).toString(), date);
        // The session is never touched, so the form's default is MORNING.
        QCOMPARE(rows.first().value(QStringLiteral("session")).toString(), QStringLiteral("MORNING"));
        QCOMPARE(rows.first().value(QStringLiteral("animal_id")).toString(), h.bent);
        return;
    }
    QVERIFY(stillOpen);
    // Only French rows are compared, since the expected texts are French.
    if (language == QLatin1String("fr"))
        QCOMPARE(shownError, error);
    QVERIFY(rows.isEmpty());
}

void TestMilkScreen::largeYieldAsksFirst()
{
    Herd h;
    MilkScreen *screen = h.open();
    ui::EditorHook hook;
    ui::ConfirmHook confirm;
    // Answers are consumed in order: the first large-yield prompt is refused and the second
    // accepted.
    confirm.answerNext(false);
    confirm.answerNext(true);
    int savedAfterRefusal = -1;
    hook.answerNext([&](ui::EditorDialog &d) {
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("milkQuantity")), QStringLiteral("185"));
        // 185 L is above the 100 L limit, so saving first asks for confirmation.
        d.submit();
        // Refused: nothing saved, the form still open to put 18.5.
        savedAfterRefusal = int(h.f.store.milk.list().size());
        QVERIFY(d.isVisible());
        d.submit();
    });
    FIND(QPushButton, add, screen, QStringLiteral("milkAdd"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(savedAfterRefusal, 0);
    // One prompt per submit: two submits, two prompts. The title repeats the amount with one
    // decimal.
    QCOMPARE(confirm.asked().size(), 2);
    QCOMPARE(confirm.asked().first().title,
             QStringLiteral("Quantité inhabituelle : 185.0 L pour une traite. Enregistrer quand même ?"));
    QCOMPARE(h.f.store.milk.list().size(), 1);
    QCOMPARE(h.f.store.milk.list().first().value(QStringLiteral("quantity")).toDouble(), 185.0);

    // 100 litres exactly is not asked about.
    hook.answerNext([&](ui::EditorDialog &d) {
        QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("milkQuantity")), QStringLiteral("100"));
        d.submit();
    });
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(confirm.asked().size(), 2);
    QCOMPARE(h.f.store.milk.list().size(), 2);
}

void TestMilkScreen::editAndFailingEdit()
{
    Herd h;
    // Stored with "soir", which the edit form must show as EVENING.
    const QString id = h.yield(h.lola, daysAgo(2), QStringLiteral("soir"), 12.5, QStringLiteral("ok"));
    MilkScreen *screen = h.open();
    showTab(screen, "history");
    FIND(ui::RecordTableView, table, screen, QStringLiteral("milkTable"));
    ui::EditorHook hook;
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *animal = d.findChild<ui::SearchableChoice *>(QStringLiteral("milkAnimal"));
        QCOMPARE(animal->currentId(), h.lola);
        // An existing yield cannot be moved to another animal.
        QVERIFY(!animal->isEnabled());
        auto *quantity = d.findChild<QLineEdit *>(QStringLiteral("milkQuantity"));
        QCOMPARE(quantity->text(), QStringLiteral("12.5"));
        auto *session = d.findChild<QComboBox *>(QStringLiteral("milkSession"));
        QCOMPARE(session->currentData().toString(), QStringLiteral("EVENING"));
        QCOMPARE(d.findChild<QPlainTextEdit *>(QStringLiteral("milkNotes"))->toPlainText(),
                 QStringLiteral("ok"));
        // The comma form is accepted on edit too and saved as 13.5. Clearing notes makes the table
        // show a dash again.
        quantity->setText(QStringLiteral("13,5"));
        session->setCurrentIndex(session->findData(QStringLiteral("TOTAL")));
        d.findChild<QPlainTextEdit *>(QStringLiteral("milkNotes"))->clear();
        d.submit();
    });
    // The table's action signal is emitted directly, the same path a row's edit button takes.
    Q_EMIT table->actionTriggered(QStringLiteral("edit"), 0);
    QCOMPARE(hook.shown(), QStringList{QStringLiteral("Modifier la production")});
    ui::RecordTableModel *m = table->recordModel();
    QCOMPARE(cell(m, 0, 3), QStringLiteral("13.5 L"));
    QCOMPARE(cell(m, 0, 2), QStringLiteral("Total (24h)"));
    QCOMPARE(cell(m, 0, 4), QStringLiteral("—"));

    // The table refuses the next change: the form stays open with the error, the record as it was.
    h.f.database.db().execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON milk_productions BEGIN "
                                             "SELECT RAISE(ABORT, 'disk is full'); END"));
    QString banner;
    bool stillOpen = false;
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *quantity = d.findChild<QLineEdit *>(QStringLiteral("milkQuantity"));
        quantity->setText(QStringLiteral("99"));
        d.submit();
        // The database's message reaches the dialog's save error, and the typed value is kept for
        // another try.
        banner = d.saveError();
        stillOpen = d.isVisible();
        QCOMPARE(quantity->text(), QStringLiteral("99"));
    });
    Q_EMIT table->actionTriggered(QStringLiteral("edit"), 0);
    QVERIFY2(banner.contains(QStringLiteral("disk is full")), qPrintable(banner));
    QVERIFY(stillOpen);
    // Both the stored quantity and the table row keep the last saved 13.5.
    QCOMPARE(h.f.database.db()
                 .scalar(QStringLiteral("SELECT quantity FROM milk_productions WHERE id = ?1"), {id})
                 .toDouble(),
             13.5);
    QCOMPARE(cell(m, 0, 3), QStringLiteral("13.5 L"));
}

void TestMilkScreen::deleteAsksFirst()
{
    Herd h;
    h.yield(h.lola, daysAgo(1), QStringLiteral("MORNING"), 10.0);
    MilkScreen *screen = h.open();
    showTab(screen, "history");
    FIND(ui::RecordTableView, table, screen, QStringLiteral("milkTable"));
    ui::ConfirmHook confirm;
    // Refused first: the row must survive. The second delete is confirmed.
    confirm.answerNext(false);
    Q_EMIT table->actionTriggered(QStringLiteral("delete"), 0);
    QCOMPARE(confirm.asked().size(), 1);
    QCOMPARE(confirm.asked().first().title, QStringLiteral("Supprimer cet enregistrement ?"));
    QCOMPARE(table->recordModel()->rowCount(), 1);
    confirm.answerNext(true);
    Q_EMIT table->actionTriggered(QStringLiteral("delete"), 0);
    QCOMPARE(table->recordModel()->rowCount(), 0);
    QVERIFY(h.f.store.milk.list().isEmpty());
    FIND(QWidget, empty, screen, QStringLiteral("milkHistoryEmpty"));
    QVERIFY(empty->isVisible());
}

void TestMilkScreen::failingReadShowsEmptyStates()
{
    Herd h;
    // Lola's 10-day calving alone would keep her on the board, so an empty board after the failure
    // shows the failed read cleared it.
    h.calving(h.lola, daysAgo(10));
    h.yield(h.lola, daysAgo(1), QStringLiteral("MORNING"), 10.0);
    MilkScreen *screen = h.open();
    showTab(screen, "history");
    FIND(ui::RecordTableView, table, screen, QStringLiteral("milkTable"));
    QCOMPARE(table->recordModel()->rowCount(), 1);
    QCOMPARE(screen->board()->model()->rowCount(), 1);
    // The yields can no longer be read: both lists show their empty state, not older rows.
    h.f.database.db().execute(QStringLiteral("ALTER TABLE milk_productions RENAME TO milk_away"));
    screen->reload();
    QTRY_VERIFY(!screen->isLoading());
    FIND(QWidget, historyEmpty, screen, QStringLiteral("milkHistoryEmpty"));
    QVERIFY(historyEmpty->isVisible());
    FIND(QPushButton, exportButton, screen, QStringLiteral("milkExport"));
    QVERIFY(!exportButton->isEnabled());
    showTab(screen, "entry");
    QCOMPARE(screen->board()->model()->rowCount(), 0);
    FIND(QWidget, boardEmpty, screen, QStringLiteral("milkBoardEmpty"));
    QVERIFY(boardEmpty->isVisible());
}

void TestMilkScreen::exportSameBytesAsTheCommandLine()
{
    Herd h;
    // Notes with a comma, a line break and a leading "=" exercise the CSV text rules. The expected
    // last line shows "a,b" written as "a;b".
    h.yield(h.lola, QStringLiteral("2024-03-01"), QStringLiteral("MORNING"), 12.26, QStringLiteral("a,b"));
    h.yield(h.bent, QStringLiteral("2024-03-02"), QStringLiteral("soir"), 9.0,
            QStringLiteral("ligne 1\nligne 2"));
    h.yield(h.bent, QStringLiteral("2024-03-03"), QStringLiteral("TOTAL"), 30.0, QStringLiteral("=1+1"));
    MilkScreen *screen = h.open();
    showTab(screen, "history");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.csv"));
    ui::SaveDialogHook save(path);
    // exportFinished carries the row count first and an error text second; an empty error means
    // success.
    QSignalSpy finished(screen, &MilkScreen::exportFinished);
    FIND(QPushButton, exportButton, screen, QStringLiteral("milkExport"));
    QTest::mouseClick(exportButton, Qt::LeftButton);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(1).toString(), QString());
    QCOMPARE(finished.first().first().toLongLong(), 3);
    QVERIFY(exportButton->isEnabled());
    // The suggested name is built from today's date: lait_2024-03-05.csv.
    QCOMPARE(save.suggested(), QStringList{QStringLiteral("lait_2024-03-05.csv")});
    const QByteArray bytes = readAll(path);
    // The file starts with the UTF-8 byte order mark, skipped by mid(3) before splitting.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("Date,Animal,Boucle,Session,Quantité (L),Notes,Synchronisé"));
    // Rows are newest first, so the oldest yield (2024-03-01) is last. 12.26 becomes 12.3, and the
    // raw session code is kept.
    QCOMPARE(lines.last(), QStringLiteral("2024-03-01,Lola,DZ-01,MORNING,12.3,a;b,non"));
    // Arabic names read back as they were written.
    QVERIFY2(lines.at(2).startsWith(QStringLiteral("2024-03-02,بنت الريف,DZ-02,")), qPrintable(lines.at(2)));

    // The command line writes the same bytes for the same records.
    const QString cliPath = dir.filePath(QStringLiteral("cli.csv"));
    QProcess cli;
    // The CLI reads the same data directory and writes to a second file in the same temporary dir.
    cli.start(binPath(QStringLiteral("hestal-cli")),
              {QStringLiteral("--data-dir"), h.f.database.paths().dataDir, QStringLiteral("export"),
               QStringLiteral("milk"), QStringLiteral("--out"), cliPath});
    // Up to 120 seconds for the process before the test fails.
    QVERIFY(cli.waitForFinished(120000));
    QCOMPARE(cli.exitCode(), 0);
    // Byte-for-byte equality covers the BOM, header, quoting, order and line ends together.
    QCOMPARE(readAll(cliPath), bytes);
}

void TestMilkScreen::exportOfAnEmptyFilter()
{
    Herd h;
    h.yield(h.lola, QStringLiteral("2024-03-01"), QStringLiteral("MORNING"), 12.0);
    MilkScreen *screen = h.open();
    showTab(screen, "history");
    // Only a morning yield exists, so the evening filter matches nothing.
    FIND(QPushButton, evening, screen->history(), QStringLiteral("choiceChip_evening"));
    QTest::mouseClick(evening, Qt::LeftButton);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    ui::SaveDialogHook save(path);
    QSignalSpy finished(screen, &MilkScreen::exportFinished);
    // exportCsv is called directly; the save hook answers with path.
    screen->exportCsv();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toLongLong(), 0);
    // An empty export is the BOM and the header, with no line end after it.
    QCOMPARE(readAll(path),
             QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("Date,Animal,Boucle,Session,Quantité (L),Notes,Synchronisé").toUtf8());
}

void TestMilkScreen::exportReadsEveryPage()
{
    Herd h;
    // More yields than a page of the export, most of them on the same day and created at the same
    // instant: each one is written once.
    const int n = 1203;
    h.f.database.db().transaction([&] {
        for (int i = 0; i < n; ++i)
            h.yield(i % 3 ? h.lola : h.bent, daysAgo(i % 4 == 0 ? 1 : 2), QStringLiteral("MORNING"), 10.0,
                    QStringLiteral("n%1").arg(i));
    });
    MilkScreen *screen = h.open();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("all.csv"));
    ui::SaveDialogHook save(path);
    QSignalSpy finished(screen, &MilkScreen::exportFinished);
    // Exported straight from the entry tab; the history tab is never opened.
    screen->exportCsv();
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toLongLong(), n);
    QStringList lines = QString::fromUtf8(readAll(path).mid(3)).split(QLatin1Char('\n'));
    // Drops the header line.
    lines.removeFirst();
    QSet<QString> notes;
    for (const QString &line : std::as_const(lines))
        notes.insert(line.section(QLatin1Char(','), 5, 5));
    // The line count rules out extra rows and the set size rules out repeats, so each yield
    // appears exactly once.
    QCOMPARE(lines.size(), n);
    QCOMPARE(notes.size(), n);
}

void TestMilkScreen::enteredYieldsReachTheServer()
{
    // A reference server process is started for this test; login returns the token the sync cycle
    // sends.
    RefServerProcess server;
    Herd h;
    QtHttpTransport http;
    // The engine syncs the same database the screen writes to, using the fixture clock and a real
    // HTTP transport.
    SyncEngine engine(h.f.database.db(), h.f.clock, &http);
    const QString token = server.login();
    MilkScreen *screen = h.open();
    ui::EditorHook hook;
    auto enter = [&](const QString &session, const QString &quantity) {
        // session and quantity are copied because the answer runs only on a later click, after
        // this call's reference parameters are gone.
        hook.answerNext([&, session, quantity](ui::EditorDialog &d) {
            d.findChild<ui::SearchableChoice *>(QStringLiteral("milkAnimal"))->setCurrentId(h.lola);
            auto *box = d.findChild<QComboBox *>(QStringLiteral("milkSession"));
            box->setCurrentIndex(box->findData(session));
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("milkQuantity")), quantity);
            d.submit();
        });
    };
    enter(QStringLiteral("MORNING"), QStringLiteral("14,5"));
    enter(QStringLiteral("EVENING"), QStringLiteral("11"));
    FIND(QPushButton, add, screen, QStringLiteral("milkAdd"));
    QTest::mouseClick(add, Qt::LeftButton);
    // Each click consumes the next queued answer: first MORNING 14,5, then EVENING 11.
    QTest::mouseClick(add, Qt::LeftButton);
    QHash<QString, QString> ids; // session → id
    for (const Row &r : h.f.store.milk.list())
        ids.insert(r.value(QStringLiteral("session")).toString(), r.value(QStringLiteral("id")).toString());
    // Two distinct sessions show that both forms were saved.
    QCOMPARE(ids.size(), 2);

    const SyncResult result = engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test"));
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QStringLiteral("; "))));
    const QJsonObject morning =
        server.record(QStringLiteral("milk_production"), ids.value(QStringLiteral("MORNING")));
    QCOMPARE(morning.value(QStringLiteral("animalId")).toString(), h.lola);
    // The local session codes reach the server as "matin" and "soir". The comma entry arrives as
    // 14.5 litres.
    QCOMPARE(morning.value(QStringLiteral("milkingSlot")).toString(), QStringLiteral("matin"));
    QCOMPARE(morning.value(QStringLiteral("quantity")).toDouble(), 14.5);
    QCOMPARE(morning.value(QStringLiteral("quantityType")).toString(), QStringLiteral("liter"));
    // Only the date part is compared, and it must be the fixture's today.
    QCOMPARE(morning.value(QStringLiteral("productionDate")).toString().left(10),
             QStringLiteral("2024-03-05"));
    const QJsonObject evening =
        server.record(QStringLiteral("milk_production"), ids.value(QStringLiteral("EVENING")));
    QCOMPARE(evening.value(QStringLiteral("milkingSlot")).toString(), QStringLiteral("soir"));
    QCOMPARE(evening.value(QStringLiteral("quantity")).toDouble(), 11.0);
    QCOMPARE(evening.value(QStringLiteral("quantityType")).toString(), QStringLiteral("liter"));
    // After a successful cycle, both local rows are marked synced.
    QCOMPARE(h.f.database.db()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM milk_productions WHERE is_synced = 1"))
                 .toInt(),
             2);
}

QTEST_MAIN(TestMilkScreen)
#include "tst_milk_screen.moc"
