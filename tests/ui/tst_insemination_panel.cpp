// The inseminations tab of the cycle dialog: recording an insemination on the cycle (with its
// calving preview and a refused empty date), both diagnosis outcomes with their hints and their
// effect on the animal, and a diagnosis refused on an insemination that already has a result.
#include "FarmFixture.h"
#include "UiFixture.h"
#include "ui/kit/ChoiceChips.h"
#include "ui/kit/DateField.h"
#include "ui/kit/StatusChip.h"
#include "ui/kit/TabStrip.h"
#include "ui/reproduction/CycleDetailDialog.h"
#include "ui/reproduction/DiagnosisForm.h"
#include "ui/reproduction/InseminationAddForm.h"
#include "ui/reproduction/InseminationPanel.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using namespace hestal;
using namespace hestal::test;
using ui::CycleDetailDialog;

// Each private slot is a Qt Test case; a slot ending in _data fills the rows that its namesake
// runs once per row.
class TestInseminationPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addLinksToCycleAndRefreshes_data();
    void addLinksToCycleAndRefreshes();
    void addRefusesEmptyDate();
    void diagnosisOutcomes_data();
    void diagnosisOutcomes();
    void diagnosisRefusedWhenNoLongerPending();
};

namespace {
// Now: 2024-03-05 08:15 UTC.
struct Scene {
    // Members are built in the order they are declared, and that order matters: farm needs f's
    // database and clock, animal needs farm, and cycleId needs animal. Moving a field above the
    // ones it uses would read them before they are built.
    UiFixture f;
    FarmFixture farm{f.database.db(), f.clock};
    QString animal = farm.animal(farm.farm(), QStringLiteral("Alma"), QStringLiteral("DZ-7"));
    QString cycleId = farm.cycle(animal, QStringLiteral("2024-01-05"));

    // Finds this scene's cycle among the animal's cycles by id. It returns an empty Row if none
    // matches, which would give the dialog no cycle to show.
    Row cycle()
    {
        for (const Row &r : f.store.cycles.listByAnimal(animal))
            if (r.value(QLatin1String("id")).toString() == cycleId)
                return r;
        return {};
    }
    // On screen, on the inseminations tab, as the breeder sees it.
    void showOnInseminations(CycleDetailDialog &d)
    {
        // The qualified call reaches QWidget::show itself, not any show that CycleDetailDialog
        // declares.
        d.QWidget::show();
        // If the tab button is not found, nothing is clicked and the dialog stays on its first
        // tab. The later FIND lookups then fail instead of this helper.
        if (auto *tab = d.findChild<QPushButton *>(QStringLiteral("tab_inseminations")))
            QTest::mouseClick(tab, Qt::LeftButton);
    }
    // Lists only this scene's animal's inseminations, with every other list option left at its
    // default.
    Rows inseminations()
    {
        InseminationListOptions o;
        o.animalId = animal;
        return f.store.inseminations.list(o);
    }
    QString animalStatus() { return f.store.animals.get(animal)->value(QLatin1String("status")).toString(); }
};

// A missing label yields a text naming it, so a QCOMPARE failure shows which label was absent
// instead of dereferencing null.
QString labelText(QWidget *root, const QString &name)
{
    auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}
} // namespace

// Each expected date is the insemination date plus 280 days. For example, 2024-03-01 plus 30 days
// to March 31, then 245 more to December 1, then 5 more gives 2024-12-06. The leap-day row lands
// one day earlier, on 2024-12-05. The 2023-06-01 row crosses 29 February 2024 and reaches
// 2024-03-07.
void TestInseminationPanel::addLinksToCycleAndRefreshes_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("stored");
    QTest::newRow("ordinary day") << QStringLiteral("2024-03-01")
                                  << QStringLiteral("🐣 Vêlage prévu le : 06 déc. 2024 (+280 jours)")
                                  << QStringLiteral("2024-12-06");
    QTest::newRow("leap day") << QStringLiteral("2024-02-29")
                              << QStringLiteral("🐣 Vêlage prévu le : 05 déc. 2024 (+280 jours)")
                              << QStringLiteral("2024-12-05");
    QTest::newRow("across the year") << QStringLiteral("2023-06-01")
                                     << QStringLiteral("🐣 Vêlage prévu le : 07 mars 2024 (+280 jours)")
                                     << QStringLiteral("2024-03-07");
}

void TestInseminationPanel::addLinksToCycleAndRefreshes()
{
    QFETCH(QString, date);
    QFETCH(QString, preview);
    QFETCH(QString, stored);
    Scene s;
    CycleDetailDialog d(s.f.store, s.f.clock, s.cycle());
    s.showOnInseminations(d);
    // The spy starts after the dialog is shown, so it counts only the change caused by the save
    // below.
    QSignalSpy changed(&d, &CycleDetailDialog::inseminationsChanged);
    FIND(QPushButton, add, &d, QStringLiteral("panelAdd"));
    // With no insemination on the cycle yet, the empty placeholder must be visible before the form
    // opens.
    FIND(QWidget, empty, &d, QStringLiteral("panelEmpty"));
    QVERIFY(!empty->isHidden());
    QTest::mouseClick(add, Qt::LeftButton);
    FIND(ui::DateField, dateField, &d, QStringLiteral("addDate"));
    // The default comes from the fixture clock, not from the wall clock.
    QCOMPARE(dateField->value(), QStringLiteral("2024-03-05")); // today by default
    // The add button hides while the form is open and comes back once the save closes the form.
    QVERIFY(add->isHidden());
    // setValue returns whether the field accepted the value. The preview below must already follow
    // the new date without any save.
    QVERIFY(dateField->setValue(date));
    QCOMPARE(labelText(&d, QStringLiteral("addPreview")), preview);
    FIND(QLineEdit, bull, &d, QStringLiteral("addBull"));
    QTest::keyClicks(bull, QStringLiteral("FR5432-A2"));
    FIND(QPushButton, save, &d, QStringLiteral("addSave"));
    QTest::mouseClick(save, Qt::LeftButton);

    const Rows rows = s.inseminations();
    QCOMPARE(rows.size(), 1);
    const Row ins = rows.first();
    // The new insemination is tied to the dialog's cycle, not only to the animal.
    QCOMPARE(ins.value(QLatin1String("cycle_id")).toString(), s.cycleId);
    QCOMPARE(ins.value(QLatin1String("date")).toString(), date);
    // No type is chosen in the form, so this checks the value stored by default.
    QCOMPARE(ins.value(QLatin1String("type")).toString(), QStringLiteral("artificielle"));
    QCOMPARE(ins.value(QLatin1String("bull_reference")).toString(), QStringLiteral("FR5432-A2"));
    QCOMPARE(ins.value(QLatin1String("expected_calving_date")).toString(), stored);
    // The dialog read its cycle again: tab count, header, the card, the form closed.
    QCOMPARE(changed.count(), 1);
    // d.cycle() now holds one insemination, which shows the dialog replaced its cycle with a fresh
    // read rather than keeping the one passed to it.
    QCOMPARE(d.cycle().value(QLatin1String("inseminations")).toArray().size(), 1);
    FIND(QPushButton, tab, &d, QStringLiteral("tab_inseminations"));
    QCOMPARE(tab->text(), QStringLiteral("Inséminations (1)"));
    QCOMPARE(labelText(&d, QStringLiteral("panelCount")), QStringLiteral("1 insémination enregistrée"));
    // The card name carries the number 1 for the only insemination.
    FIND(QWidget, card, &d, QStringLiteral("inseminationCard_1"));
    QCOMPARE(labelText(card, QStringLiteral("cardBull")), QStringLiteral("🐂 FR5432-A2"));
    QVERIFY(d.inseminationPanel()->addForm()->isHidden());
    QVERIFY(empty->isHidden());
    QVERIFY(!add->isHidden());
}

// The empty date is accepted by the field itself. It is refused only when saving, so the form
// stays open with an error and nothing is stored.
void TestInseminationPanel::addRefusesEmptyDate()
{
    Scene s;
    CycleDetailDialog d(s.f.store, s.f.clock, s.cycle());
    s.showOnInseminations(d);
    d.inseminationPanel()->openAddForm();
    FIND(ui::DateField, dateField, &d, QStringLiteral("addDate"));
    QVERIFY(dateField->setValue(QString()));
    // With no date there is nothing to preview. The check accepts either an empty label or a
    // hidden one.
    QVERIFY(labelText(&d, QStringLiteral("addPreview")).isEmpty() ||
            d.findChild<QLabel *>(QStringLiteral("addPreview"))->isHidden());
    FIND(QPushButton, save, &d, QStringLiteral("addSave"));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(labelText(&d, QStringLiteral("addError")),
             QStringLiteral("La date de l'insémination est requise."));
    QVERIFY(s.inseminations().isEmpty());
    QVERIFY(!d.inseminationPanel()->addForm()->isHidden());
}

void TestInseminationPanel::diagnosisOutcomes_data()
{
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<QString>("animalStatus");
    QTest::newRow("positive scan") << QStringLiteral("réussie")
                                   << QStringLiteral("→ Statut animal sera mis à jour vers « Gestante »")
                                   << QStringLiteral("Réussie") << QStringLiteral("pregnant");
    QTest::newRow("negative scan")
        << QStringLiteral("échouée")
        << QStringLiteral("→ Statut animal sera remis à « En reproduction » (prête pour une nouvelle IA)")
        << QStringLiteral("Échouée") << QStringLiteral("breeding");
}

// The insemination is created pending, so its card offers a diagnose button.
void TestInseminationPanel::diagnosisOutcomes()
{
    QFETCH(QString, result);
    QFETCH(QString, hint);
    QFETCH(QString, pill);
    QFETCH(QString, animalStatus);
    Scene s;
    const QString insId =
        s.farm.insemination(s.animal, QStringLiteral("2024-02-01"), QStringLiteral("en_attente"));
    CycleDetailDialog d(s.f.store, s.f.clock, s.cycle());
    s.showOnInseminations(d);
    FIND(QWidget, card, &d, QStringLiteral("inseminationCard_1"));
    FIND(QPushButton, diagnose, card, QStringLiteral("cardDiagnose"));
    QTest::mouseClick(diagnose, Qt::LeftButton);
    ui::DiagnosisForm *form = d.inseminationPanel()->diagnosisForm();
    QVERIFY(form);
    // The form is bound to the insemination of the clicked card.
    QCOMPARE(form->inseminationId(), insId);
    // Positive is preset; the chip chosen decides the hint.
    QCOMPARE(labelText(form, QStringLiteral("diagnosisHint")),
             QStringLiteral("→ Statut animal sera mis à jour vers « Gestante »"));
    // Chips are named after the stored status value. In the positive row the chip clicked is
    // already selected, so the hint must stay the same.
    FIND(QPushButton, chip, form, QStringLiteral("choiceChip_") + result);
    QTest::mouseClick(chip, Qt::LeftButton);
    QCOMPARE(labelText(form, QStringLiteral("diagnosisHint")), hint);
    FIND(QLineEdit, notes, form, QStringLiteral("diagnosisNotes"));
    QTest::keyClicks(notes, QStringLiteral("Écho J35"));
    FIND(QPushButton, confirm, form, QStringLiteral("diagnosisConfirm"));
    QTest::mouseClick(confirm, Qt::LeftButton);

    // The Row is dereferenced without a check, so the record must still exist.
    const Row stored = *s.f.store.inseminations.get(insId);
    QCOMPARE(stored.value(QLatin1String("status")).toString(), result);
    QCOMPARE(stored.value(QLatin1String("notes")).toString(), QStringLiteral("Écho J35"));
    // The chosen result also moves the animal: réussie gives "pregnant" and échouée gives
    // "breeding".
    QCOMPARE(s.animalStatus(), animalStatus);
    // The refreshed card shows the result and offers no second diagnosis.
    QVERIFY(!d.inseminationPanel()->diagnosisForm());
    // The card is looked up again because the panel rebuilt its cards after the refresh.
    FIND(QWidget, after, &d, QStringLiteral("inseminationCard_1"));
    FIND(ui::StatusChip, status, after, QStringLiteral("cardStatus"));
    QCOMPARE(status->text(), pill);
    QVERIFY(!after->findChild<QPushButton *>(QStringLiteral("cardDiagnose")));
}

// The form is opened on a pending insemination. The store then changes underneath it, so the
// confirm must check the current status rather than the one shown.
void TestInseminationPanel::diagnosisRefusedWhenNoLongerPending()
{
    Scene s;
    const QString insId =
        s.farm.insemination(s.animal, QStringLiteral("2024-02-01"), QStringLiteral("en_attente"));
    CycleDetailDialog d(s.f.store, s.f.clock, s.cycle());
    s.showOnInseminations(d);
    // The argument is the card number used in the inseminationCard_1 name.
    QVERIFY(d.inseminationPanel()->openDiagnosis(1));
    // Meanwhile the result was entered elsewhere (another window, or a pull).
    s.f.store.inseminations.updateResult(insId, QStringLiteral("échouée"));
    // The form's preset outcome, réussie, is confirmed without touching any chip.
    FIND(QPushButton, confirm, d.inseminationPanel()->diagnosisForm(), QStringLiteral("diagnosisConfirm"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ui::DiagnosisForm *form = d.inseminationPanel()->diagnosisForm();
    QVERIFY2(form, "the form stays open with its reason");
    QCOMPARE(labelText(form, QStringLiteral("diagnosisError")),
             QStringLiteral("Diagnostic refusé : cette insémination a déjà un résultat."));
    // The outside échouée result stays in place, and the animal is not made pregnant by the
    // refused réussie.
    QCOMPARE(s.f.store.inseminations.get(insId)->value(QLatin1String("status")).toString(),
             QStringLiteral("échouée"));
    QCOMPARE(s.animalStatus(), QStringLiteral("breeding"));
}

QTEST_MAIN(TestInseminationPanel)
#include "tst_insemination_panel.moc"
