// The inseminations screen: figures and success rate over every insemination, paging past the
// first page with numbering from the oldest shown, search and status filter (numbering restarts),
// the date, age and calving cells, the new-insemination dialog over every eligible animal, the
// diagnosis dialog (both outcomes, and a refusal when the result is already in), delete, and a
// failing read.
#include "FarmFixture.h"
#include "UiFixture.h"
#include "ui/inseminations/InseminationColumns.h"
#include "ui/inseminations/InseminationsScreen.h"
#include "ui/kit/Confirm.h"
#include "ui/kit/DateField.h"
#include "ui/kit/EditorDialog.h"
#include "ui/kit/FigureCard.h"
#include "ui/kit/FilterSelect.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/RecordTableView.h"
#include "ui/kit/SearchBox.h"
#include "ui/kit/SearchableChoice.h"
#include "ui/reproduction/DiagnosisChoice.h"
#include "ui/reproduction/DiagnosisDialog.h"
#include "ui/reproduction/NewInseminationDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

using namespace hestal;
using namespace hestal::test;
using ui::InseminationsScreen;

// Each private slot is a Qt Test case; a slot ending in _data feeds its namesake one run per row.
class TestInseminationsScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figures_data();
    void figures();
    void pagesAndNumbersEveryRecord();
    void filtersRestartNumbering();
    void dateAndCalvingCells_data();
    void dateAndCalvingCells();
    void newInseminationOverWholeHerd();
    void newInseminationRefusesMissingEntries();
    void diagnosisDialog_data();
    void diagnosisDialog();
    void diagnosisRefusedWhenResultAlreadyIn();
    void deleteAsksThenRemoves();
    void failingReadShowsEmptyList();
};

namespace {
// Now: 2024-03-05 08:15 UTC.
struct Herd {
    UiFixture f;
    FarmFixture farm{f.database.db(), f.clock};
    QString farmId = farm.farm();
    // Holds the main window opened by open(), so the window and the screen inside it live as long
    // as the Herd.
    std::unique_ptr<ui::MainWindow> window;

    // Opens the main window at the inseminations route and waits for the screen's first load. The
    // wait's timeout result is discarded, so an unfinished load shows up in the test's own checks.
    // It returns null if no screen with that object name exists, which every test guards with
    // QVERIFY.
    InseminationsScreen *open()
    {
        window = f.window(QStringLiteral("/inseminations"));
        auto *screen = window->findChild<InseminationsScreen *>(QStringLiteral("inseminationsScreen"));
        if (screen)
            (void)QTest::qWaitFor([screen] { return screen->isLoaded(); });
        return screen;
    }
};

// A missing card yields "<missing>", which fails the comparison visibly instead of crashing.
QString figure(QWidget *screen, const char *name)
{
    auto *card = screen->findChild<ui::FigureCard *>(QLatin1String(name));
    return card ? card->value() : QStringLiteral("<missing>");
}

QString label(QWidget *root, const char *name)
{
    auto *l = root->findChild<QLabel *>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<missing>");
}

// Reads the display text of one model cell, addressed by a column constant from
// InseminationColumns.
QString cell(InseminationsScreen *screen, int row, int column)
{
    return screen->model()->index(row, column).data().toString();
}

// Keeps asking for the next page at the root index until the model reports none left, so every row
// is loaded.
void fetchAll(ui::RecordTableModel *model)
{
    while (model->canFetchMore({}))
        model->fetchMore({});
}
} // namespace

// The rate is successes over all inseminations, pending ones included. The second row gives 59 /
// (59 + 30 + 11) = 59%; dividing by decided results only would give 66%. The tone turns green at
// 60% and is red below it. With nothing recorded the rate is 0% and red, so an empty herd does not
// divide by zero.
void TestInseminationsScreen::figures_data()
{
    QTest::addColumn<int>("successes");
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("pending");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("tone");
    QTest::newRow("exactly 60 %") << 3 << 2 << 0 << QStringLiteral("60%") << int(ui::Tone::Green);
    QTest::newRow("59 % is red") << 59 << 30 << 11 << QStringLiteral("59%") << int(ui::Tone::Red);
    QTest::newRow("no insemination") << 0 << 0 << 0 << QStringLiteral("0%") << int(ui::Tone::Red);
}

void TestInseminationsScreen::figures()
{
    QFETCH(int, successes);
    QFETCH(int, failures);
    QFETCH(int, pending);
    QFETCH(QString, rate);
    QFETCH(int, tone);
    Herd h;
    // All inseminations go on one animal and share one date, since only their statuses affect the
    // figures.
    const QString cow = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    for (int i = 0; i < successes; ++i)
        h.farm.insemination(cow, QStringLiteral("2023-05-01"), QStringLiteral("réussie"));
    for (int i = 0; i < failures; ++i)
        h.farm.insemination(cow, QStringLiteral("2023-05-01"), QStringLiteral("échouée"));
    for (int i = 0; i < pending; ++i)
        h.farm.insemination(cow, QStringLiteral("2023-05-01"), QStringLiteral("en_attente"));
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    const int total = successes + failures + pending;
    QCOMPARE(figure(screen, "figureTotal"), QString::number(total));
    QCOMPARE(figure(screen, "figureSuccess"), QString::number(successes));
    QCOMPARE(figure(screen, "figurePending"), QString::number(pending));
    QCOMPARE(figure(screen, "figureRate"), rate);
    FIND(ui::FigureCard, rateCard, screen, QStringLiteral("figureRate"));
    QCOMPARE(int(rateCard->tone()), tone);
    // The singular "enregistrement" is used only for exactly one record; zero takes the plural.
    QCOMPARE(label(screen, "insemSubtitle"),
             QStringLiteral("%1 %2").arg(total).arg(total == 1 ? QStringLiteral("enregistrement")
                                                               : QStringLiteral("enregistrements")));
}

void TestInseminationsScreen::pagesAndNumbersEveryRecord()
{
    // More than the first page of 300: every insemination is reachable and counted.
    Herd h;
    const QString cow = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    const QDate first(2022, 1, 1);
    // Consecutive days from 2022-01-01 give 305 distinct dates, so the newest-first order is
    // unambiguous.
    for (int i = 0; i < 305; ++i)
        h.farm.insemination(cow, first.addDays(i).toString(Qt::ISODate), QStringLiteral("en_attente"));
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    ui::RecordTableModel *model = screen->model();
    // Only the first page is loaded, yet the total, the result count and the figures already
    // report all 305.
    QCOMPARE(model->rowCount(), 300);
    QCOMPARE(model->totalCount(), 305);
    QCOMPARE(label(screen, "insemResultCount"), QStringLiteral("305 résultats"));
    QCOMPARE(figure(screen, "figureTotal"), QStringLiteral("305"));
    // Newest first, numbered so that the oldest is #1.
    QCOMPARE(cell(screen, 0, ui::NumberColumn), QStringLiteral("#305"));
    fetchAll(model);
    QCOMPARE(model->rowCount(), 305);
    // After all pages are loaded, the last row is the oldest insemination and carries #1. The
    // numbers count up from the oldest shown, not down from the top row.
    QCOMPARE(cell(screen, 304, ui::NumberColumn), QStringLiteral("#1"));
    QCOMPARE(model->rowAt(304).value(QLatin1String("date")).toString(), QStringLiteral("2022-01-01"));
}

void TestInseminationsScreen::filtersRestartNumbering()
{
    Herd h;
    const QString alma = h.farm.animal(h.farmId, QStringLiteral("Alma"), QStringLiteral("DZ-1"));
    const QString bella = h.farm.animal(h.farmId, QStringLiteral("Bella"), QStringLiteral("DZ-2"));
    h.farm.insemination(alma, QStringLiteral("2024-01-01"), QStringLiteral("réussie"));
    h.farm.insemination(bella, QStringLiteral("2024-01-10"), QStringLiteral("en_attente"));
    h.farm.insemination(alma, QStringLiteral("2024-02-01"), QStringLiteral("en_attente"));
    h.farm.insemination(bella, QStringLiteral("2024-02-10"), QStringLiteral("échouée"));
    // The fixture helper takes no bull, so one record gets a bull reference through SQL. Its date
    // identifies Bella's pending insemination.
    h.f.database.db().execute(
        QStringLiteral("UPDATE inseminations SET bull_reference = 'FR77' WHERE date = '2024-01-10'"));
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    FIND(ui::FilterSelect, status, screen, QStringLiteral("insemStatusFilter"));
    FIND(ui::SearchBox, search, screen, QStringLiteral("insemSearch"));
    FIND(QPushButton, reset, screen, QStringLiteral("insemReset"));
    // The reset button shows only while a filter or search is active.
    QVERIFY(reset->isHidden());
    QCOMPARE(status->values(), (QStringList{QStringLiteral("en_attente"), QStringLiteral("réussie"),
                                            QStringLiteral("échouée")}));

    // Two pending records remain, Alma on 2024-02-01 and Bella on 2024-01-10. Newest first, Alma
    // is #2 and Bella, the oldest shown, is #1.
    status->setValue(QStringLiteral("en_attente"));
    QCOMPARE(screen->model()->rowCount(), 2);
    QCOMPARE(label(screen, "insemResultCount"), QStringLiteral("2 résultats"));
    QCOMPARE(cell(screen, 0, ui::NumberColumn), QStringLiteral("#2"));
    QCOMPARE(cell(screen, 1, ui::NumberColumn), QStringLiteral("#1"));
    QCOMPARE(cell(screen, 1, ui::AnimalColumn), QStringLiteral("Bella"));
    QVERIFY(!reset->isHidden());
    // The figures stay over the whole herd.
    QCOMPARE(figure(screen, "figureTotal"), QStringLiteral("4"));

    // The search finds the bull reference too, in any letter case.
    search->setText(QStringLiteral("fr77"));
    // The search box applies its text only after it has caught up, so the test waits until it
    // reports it is no longer lagging.
    QVERIFY(QTest::qWaitFor([search] { return !search->isLagging(); }));
    QCOMPARE(screen->model()->rowCount(), 1);
    QCOMPARE(label(screen, "insemResultCount"), QStringLiteral("1 résultat"));
    QCOMPARE(cell(screen, 0, ui::NumberColumn), QStringLiteral("#1"));

    // When filters hide every record, the empty page asks to change the filters. The text differs
    // from the one shown when nothing is recorded at all.
    search->setText(QStringLiteral("nobody"));
    QVERIFY(QTest::qWaitFor([search] { return !search->isLagging(); }));
    FIND(QStackedWidget, stack, screen, QStringLiteral("insemStack"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("insemEmpty"));
    QCOMPARE(label(stack->currentWidget(), "emptyText"), QStringLiteral("Modifiez vos filtres."));

    // Reset clears both the status filter and the search, restores all four rows, and hides itself
    // again.
    QTest::mouseClick(reset, Qt::LeftButton);
    QCOMPARE(status->value(), QString());
    QCOMPARE(search->text(), QString());
    QCOMPARE(screen->model()->rowCount(), 4);
    QVERIFY(reset->isHidden());
}

// The date cells are measured from 2024-03-05. A later date shows as today rather than as a
// negative count, 29 February is 5 days back, and 2024-01-05 is 31 + 29 = 60 days back. The
// calving date is the insemination date plus 280 days, even for a future date. For example,
// 2024-03-08 gives 13 December. A failed insemination shows no calving.
void TestInseminationsScreen::dateAndCalvingCells_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("dateCell");
    QTest::addColumn<QString>("calvingCell");
    QTest::newRow("future date counts as today")
        << QStringLiteral("2024-03-08") << QStringLiteral("en_attente")
        << QStringLiteral("08 mars 2024 (Aujourd'hui)") << QStringLiteral("🐣 Vëlage prévu : 13 déc. 2024");
    QTest::newRow("yesterday") << QStringLiteral("2024-03-04") << QStringLiteral("réussie")
                               << QStringLiteral("04 mars 2024 (Hier)")
                               << QStringLiteral("🐣 Vëlage prévu : 09 déc. 2024");
    QTest::newRow("days ago, leap day")
        << QStringLiteral("2024-02-29") << QStringLiteral("en_attente")
        << QStringLiteral("29 févr. 2024 (il y a 5 j)") << QStringLiteral("🐣 Vëlage prévu : 05 déc. 2024");
    QTest::newRow("a failure shows no calving") << QStringLiteral("2024-01-05") << QStringLiteral("échouée")
                                                << QStringLiteral("05 janv. 2024 (il y a 60 j)") << QString();
}

void TestInseminationsScreen::dateAndCalvingCells()
{
    QFETCH(QString, date);
    QFETCH(QString, status);
    QFETCH(QString, dateCell);
    QFETCH(QString, calvingCell);
    Herd h;
    h.farm.insemination(h.farm.animal(h.farmId, QStringLiteral("Alma")), date, status);
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    QCOMPARE(cell(screen, 0, ui::DateColumn), dateCell);
    QCOMPARE(cell(screen, 0, ui::CalvingColumn), calvingCell);
    // Only a pending insemination offers its result.
    QCOMPARE(cell(screen, 0, ui::ResultColumn).isEmpty(), status != QStringLiteral("en_attente"));
}

void TestInseminationsScreen::newInseminationOverWholeHerd()
{
    Herd h;
    // More animals than the 500 a capped list would offer; the last by name is the one chosen.
    for (int i = 0; i < 505; ++i)
        h.farm.animal(h.farmId, QStringLiteral("Vache %1").arg(i, 3, 10, QLatin1Char('0')));
    const QString last = h.farm.animal(h.farmId, QStringLiteral("Zoé"), QStringLiteral("DZ-9"));
    const QString bull = h.farm.animal(h.farmId, QStringLiteral("Taurus"));
    // Male animals are left out of the choice, so this one must not be counted below.
    h.f.database.db().execute(QStringLiteral("UPDATE animals SET sex = 'mâle' WHERE id = ?1"), {bull});
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    ui::EditorHook hook;
    QString preview;
    int offered = 0;
    // The answer runs while openNewDialog shows the dialog, so the values it captures are ready
    // once that call returns.
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *dialog = qobject_cast<ui::NewInseminationDialog *>(&d);
        QVERIFY(dialog);
        // The choice holds one entry besides the animals, hence the minus one. The 506 expected
        // are the 505 numbered cows plus Zoé.
        offered = dialog->animalChoice()->count() - 1;
        QVERIFY(dialog->animalChoice()->setCurrentId(last));
        QCOMPARE(dialog->animalChoice()->currentText(), QStringLiteral("Zoé (DZ-9)"));
        auto *date = d.findChild<ui::DateField *>(QStringLiteral("insemDate"));
        QCOMPARE(date->value(), QStringLiteral("2024-03-05"));
        QVERIFY(date->setValue(QStringLiteral("2024-03-01")));
        preview = d.findChild<QLabel *>(QStringLiteral("insemPreview"))->text();
        d.findChild<QLineEdit *>(QStringLiteral("insemBull"))->setText(QStringLiteral("FR5432-A2"));
        d.submit();
    });
    screen->openNewDialog();
    QCOMPARE(offered, 506); // every female, the bull left out
    QCOMPARE(preview, QStringLiteral("🐣 Vëlage prévu : 06 déc. 2024 (+280 jours)"));
    const Rows rows = h.f.store.inseminations.list();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QLatin1String("animal_id")).toString(), last);
    // An insemination entered from this screen belongs to no cycle.
    QVERIFY(rows.first().value(QLatin1String("cycle_id")).isNull());
    QCOMPARE(rows.first().value(QLatin1String("status")).toString(), QStringLiteral("en_attente"));
    QCOMPARE(rows.first().value(QLatin1String("expected_calving_date")).toString(),
             QStringLiteral("2024-12-06"));
    // The list reloads after the save and now shows the new record.
    QCOMPARE(screen->model()->rowCount(), 1);

    // The next entry starts from the same animal, date and method, without the bull.
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *dialog = qobject_cast<ui::NewInseminationDialog *>(&d);
        QCOMPARE(dialog->animalChoice()->currentId(), last);
        QCOMPARE(d.findChild<ui::DateField *>(QStringLiteral("insemDate"))->value(),
                 QStringLiteral("2024-03-01"));
        QCOMPARE(d.findChild<QLineEdit *>(QStringLiteral("insemBull"))->text(), QString());
    });
    screen->openNewDialog();
}

// Even with Alma in the herd, no animal is preselected. Clearing the date as well makes both
// fields report an error on submit.
void TestInseminationsScreen::newInseminationRefusesMissingEntries()
{
    Herd h;
    h.farm.animal(h.farmId, QStringLiteral("Alma"));
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    ui::EditorHook hook;
    QString animalError, dateError;
    hook.answerNext([&](ui::EditorDialog &d) {
        QVERIFY(d.findChild<ui::DateField *>(QStringLiteral("insemDate"))->setValue(QString()));
        d.submit();
        animalError = d.fieldError(QStringLiteral("insemAnimal"));
        dateError = d.fieldError(QStringLiteral("insemDate"));
    });
    screen->openNewDialog();
    QCOMPARE(animalError, QStringLiteral("Sélectionnez un animal."));
    QCOMPARE(dateError, QStringLiteral("Date de l'insémination requise."));
    // Neither error lets anything be stored.
    QVERIFY(h.f.store.inseminations.list().isEmpty());
}

void TestInseminationsScreen::diagnosisDialog_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("animalStatus");
    QTest::newRow("positive") << QStringLiteral("réussie")
                              << QStringLiteral("→ Statut animal sera mis à jour vers « Gestante »")
                              << QStringLiteral("pregnant");
    QTest::newRow("negative")
        << QStringLiteral("échouée")
        << QStringLiteral("→ Statut animal sera remis à « En reproduction » (prête pour une nouvelle IA)")
        << QStringLiteral("breeding");
}

// Clicking the result cell of the pending row is what opens the diagnosis dialog. The click goes
// to the centre of that cell in the table's viewport.
void TestInseminationsScreen::diagnosisDialog()
{
    QFETCH(QString, result);
    QFETCH(QString, hint);
    QFETCH(QString, animalStatus);
    Herd h;
    const QString cow = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    const QString id = h.farm.insemination(cow, QStringLiteral("2024-02-01"), QStringLiteral("en_attente"));
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    ui::EditorHook hook;
    QString subject, shownHint;
    hook.answerNext([&](ui::EditorDialog &d) {
        auto *choice = d.findChild<ui::DiagnosisChoice *>();
        QCOMPARE(choice->status(), QStringLiteral("réussie")); // preset
        subject = d.findChild<QLabel *>(QStringLiteral("diagnosisSubject"))->text();
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("choiceChip_") + result), Qt::LeftButton);
        shownHint = choice->hint();
        d.submit();
    });
    FIND(ui::RecordTableView, table, screen, QStringLiteral("insemTable"));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(screen->model()->index(0, ui::ResultColumn)).center());
    // Exactly one editor dialog was shown by the click.
    QCOMPARE(hook.shown().size(), 1);
    QCOMPARE(subject, QStringLiteral("Animal : Alma — IA du 01 févr. 2024"));
    QCOMPARE(shownHint, hint);
    QCOMPARE(h.f.store.inseminations.get(id)->value(QLatin1String("status")).toString(), result);
    QCOMPARE(h.f.store.animals.get(cow)->value(QLatin1String("status")).toString(), animalStatus);
    // The result cell empties because the reloaded row is no longer pending.
    QVERIFY(cell(screen, 0, ui::ResultColumn).isEmpty());
}

void TestInseminationsScreen::diagnosisRefusedWhenResultAlreadyIn()
{
    Herd h;
    const QString cow = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    const QString id = h.farm.insemination(cow, QStringLiteral("2024-02-01"), QStringLiteral("en_attente"));
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    // The row is captured while still pending. It is passed to openDiagnosis after the store has
    // moved on, so the dialog works from stale data.
    const Row shown = screen->model()->rowAt(0);
    // The result arrives from elsewhere while the list still shows the insemination pending.
    h.f.store.inseminations.updateResult(id, QStringLiteral("réussie"));
    ui::EditorHook hook;
    QString error;
    hook.answerNext([&](ui::EditorDialog &d) {
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("choiceChip_échouée")), Qt::LeftButton);
        d.submit();
        error = d.saveError();
    });
    screen->openDiagnosis(shown);
    // The refusal appears as the dialog's save error, not as a field error.
    QCOMPARE(error, QStringLiteral("Diagnostic refusé : cette insémination a déjà un résultat."));
    // Neither the insemination nor the animal takes the refused échouée outcome.
    QCOMPARE(h.f.store.inseminations.get(id)->value(QLatin1String("status")).toString(),
             QStringLiteral("réussie"));
    QCOMPARE(h.f.store.animals.get(cow)->value(QLatin1String("status")).toString(),
             QStringLiteral("pregnant"));
}

void TestInseminationsScreen::deleteAsksThenRemoves()
{
    Herd h;
    const QString cow = h.farm.animal(h.farmId, QStringLiteral("Alma"));
    h.farm.insemination(cow, QStringLiteral("2024-02-01"), QStringLiteral("en_attente"));
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    // Each answerNext answers only the next confirmation. Refusing the first leaves the record,
    // and accepting the second removes it.
    ui::ConfirmHook confirm;
    confirm.answerNext(false);
    screen->deleteInsemination(screen->model()->rowAt(0));
    QCOMPARE(h.f.store.inseminations.list().size(), 1);
    confirm.answerNext(true);
    screen->deleteInsemination(screen->model()->rowAt(0));
    // Both delete calls asked before acting.
    QCOMPARE(confirm.asked().size(), 2);
    QCOMPARE(confirm.asked().last().text, QStringLiteral("Supprimer cette insémination ?"));
    QVERIFY(h.f.store.inseminations.list().isEmpty());
    FIND(QStackedWidget, stack, screen, QStringLiteral("insemStack"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("insemEmpty"));
    // With no record at all, the empty page invites a first entry rather than a change of filters.
    QCOMPARE(label(stack->currentWidget(), "emptyText"),
             QStringLiteral("Commencez par enregistrer une insémination."));
}

void TestInseminationsScreen::failingReadShowsEmptyList()
{
    Herd h;
    h.farm.insemination(h.farm.animal(h.farmId, QStringLiteral("Alma")), QStringLiteral("2024-02-01"),
                        QStringLiteral("en_attente"));
    InseminationsScreen *screen = h.open();
    QVERIFY(screen);
    QCOMPARE(screen->model()->rowCount(), 1);
    // Renaming the table makes every later read of inseminations fail.
    h.f.database.db().execute(QStringLiteral("ALTER TABLE inseminations RENAME TO inseminations_away"));
    // After the failed read the list, the figures and the result count all fall back to zero. Zero
    // takes the plural "résultats".
    screen->reload();
    FIND(QStackedWidget, stack, screen, QStringLiteral("insemStack"));
    QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("insemEmpty"));
    QCOMPARE(figure(screen, "figureTotal"), QStringLiteral("0"));
    QCOMPARE(label(screen, "insemResultCount"), QStringLiteral("0 résultats"));
}

QTEST_MAIN(TestInseminationsScreen)
#include "tst_inseminations_screen.moc"
