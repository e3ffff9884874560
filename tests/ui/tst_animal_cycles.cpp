// The cycles tab of an animal's detail: the active cycle's card as the cycle rules place it, the
// header and the box of a female without active cycle, the history of finished cycles opening
// their detail, a failing read, and the new-cycle wizard with what it stores.
#include "FarmFixture.h"
#include "UiFixture.h"
#include "ui/animals/AnimalCyclesHistoryDelegate.h"
#include "ui/animals/AnimalCyclesTab.h"
#include "ui/animals/CycleWizard.h"
#include "ui/kit/DateField.h"
#include "ui/kit/RingGauge.h"
#include "ui/kit/StatusChip.h"
#include "ui/reproduction/CycleDetailDialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace hestal;
using namespace hestal::test;
using ui::AnimalCyclesTab;
using ui::CycleWizard;

// Each slot builds its own Cow on a fresh temporary database, so no state passes from one test to
// the next. QtTest runs the slots in declaration order and runs the slot of the same name once per
// row of each _data table.
class TestAnimalCycles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void activeCycle_data();
    void activeCycle();
    void activeCardOfCalving();
    void initialCycleCard();
    void noActiveCycle();
    void historyRowsOpenDetail();
    void failingReadShowsEmptyBox();
    void maleSeesNoCycles();
    void wizardSteps();
    void wizardSubtitleNamesAnimal_data();
    void wizardSubtitleNamesAnimal();
    void wizardSaves_data();
    void wizardSaves();
    void wizardFailureStaysOpen();
    void wizardStartsAfresh();
};

namespace {
// Now: 2024-03-05 08:15 UTC.
const QDate kToday(2024, 3, 5);

// The fixed today moved back n days, as ISO yyyy-MM-dd text, the form the stored cycle rows below
// hold their dates in.
QString daysAgo(int n)
{
    return kToday.addDays(-n).toString(Qt::ISODate);
}

// When no label has the name, this returns a placeholder naming it, so a failing QCOMPARE prints
// which label was missing instead of an empty text.
QString labelText(QWidget *root, const QString &name)
{
    auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

// False both when no widget has the name and when it is hidden; isVisibleTo judges visibility
// relative to root rather than to the screen.
bool shown(QWidget *root, const QString &name)
{
    auto *w = root->findChild<QWidget *>(name);
    return w && w->isVisibleTo(root);
}

// Members are built in declaration order: the fixture before the farm that uses its database and
// clock, and the farm before farmId. tab comes last, so it is destroyed first, while the store and
// clock it was given still exist.
struct Cow {
    UiFixture f;
    FarmFixture farm{f.database.db(), f.clock};
    QString farmId = farm.farm();
    Row animal;
    std::unique_ptr<AnimalCyclesTab> tab;

    // An empty name or tag is left out of the record entirely, which is how the subtitle tests get
    // an animal without them.
    explicit Cow(const QString &sex = QStringLiteral("femelle"), const QString &name = QStringLiteral("Zina"),
                 const QString &tag = QStringLiteral("DZ-0007"))
    {
        QJsonObject r{{QStringLiteral("elevage_id"), farmId}, {QStringLiteral("sex"), sex}};
        if (!name.isEmpty())
            r.insert(QStringLiteral("name"), name);
        if (!tag.isEmpty())
            r.insert(QStringLiteral("boucle_number"), tag);
        animal = f.store.animals.create(r);
    }
    QString id() const { return animal.value(QStringLiteral("id")).toString(); }

    // A cycle of the cow stored with `status`; each one is created a second after the previous,
    // so the list (newest first) has a fixed order.
    QString cycle(QJsonObject record, const QString &status = QStringLiteral("ACTIVE"))
    {
        f.clock.advanceMs(1000);
        record.insert(QStringLiteral("animal_id"), id());
        const QString cycleId = f.store.cycles.create(record).value(QStringLiteral("id")).toString();
        // The status is written straight to the table after creation, overwriting whatever create
        // stored, so tests can use values such as INACTIVE, CLOSED, TERMINATED or the lowercase
        // actif.
        f.database.db().execute(QStringLiteral("UPDATE reproduction_cycles SET status = ?1 WHERE id = ?2"),
                                {status, cycleId});
        return cycleId;
    }
    QString calving(int ago, const QString &status = QStringLiteral("ACTIVE"))
    {
        return cycle({{QStringLiteral("calving_date"), daysAgo(ago)},
                      {QStringLiteral("calving_type"), QStringLiteral("eutocique")}},
                     status);
    }

    // Builds a new tab on each call, replacing any earlier one, and waits for its read to finish.
    // On a qWaitFor timeout (five seconds by default) it only warns and still returns the tab, so
    // the test's own checks then report what is missing.
    AnimalCyclesTab *open()
    {
        tab = std::make_unique<AnimalCyclesTab>(f.store, f.clock);
        tab->resize(960, 800);
        tab->setAnimal(animal);
        tab->show();
        if (!QTest::qWaitFor([this] { return !tab->isLoading(); }))
            qWarning("the cycles did not load");
        return tab.get();
    }
};
} // namespace

// progress is checked against both the ring and the bar; nextValue and nextLabel describe the
// third counter, which must be hidden whenever nextValue is empty.
void TestAnimalCycles::activeCycle_data()
{
    QTest::addColumn<int>("calvingAgo");
    QTest::addColumn<QStringList>("inseminations"); // "<days ago>:<status>"
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("phase");
    QTest::addColumn<QString>("barPhase");
    QTest::addColumn<QString>("nextValue"); // empty: no third counter
    QTest::addColumn<QString>("nextLabel");

    // The expected counters add up to 50 + 170 = 220 days after the insemination in this row, and
    // 221 + 59 = 280 days in the next row, where the phase has already moved on to the dry-off.
    QTest::newRow("pregnant 50 days")
        << 100 << QStringList{QStringLiteral("50:réussie")} << 65 << "Gestation confirmée"
        << "pregnancyConfirmed"
        << "170"
        << "Tarissement";
    QTest::newRow("pregnant 221 days")
        << 300 << QStringList{QStringLiteral("221:réussie")} << 80 << "Tarissement"
        << "dryOff"
        << "59"
        << "Vêlage Attendu";
    // Without any insemination, 10 days after calving gives the post-partum phase at 20%, and 42
    // days gives the breeding phase at 40%; neither shows a next event.
    QTest::newRow("10 days after calving") << 10 << QStringList{} << 20 << "Post-partum (Fresh)"
                                           << "postPartum"
                                           << ""
                                           << "";
    QTest::newRow("42 days after calving") << 42 << QStringList{} << 40 << "Période de Reproduction"
                                           << "breeding"
                                           << ""
                                           << "";
    // An insemination still pending 21 days back puts the next heat on today, so the counter shows
    // Auj. rather than a number of days.
    QTest::newRow("inseminated 21 days ago: heat today")
        << 60 << QStringList{QStringLiteral("21:en_attente")} << 40 << "Période de Reproduction"
        << "breeding"
        << "Auj."
        << "Chaleurs";
    // An earlier pending insemination and a later failed one: the expected card shows the breeding
    // phase at 40% with no next-event counter.
    QTest::newRow("latest insemination failed")
        << 100 << QStringList{QStringLiteral("50:en_attente"), QStringLiteral("21:échouée")} << 40
        << "Période de Reproduction"
        << "breeding"
        << ""
        << "";
}

void TestAnimalCycles::activeCycle()
{
    QFETCH(int, calvingAgo);
    QFETCH(QStringList, inseminations);
    QFETCH(int, progress);
    QFETCH(QString, phase);
    QFETCH(QString, barPhase);
    QFETCH(QString, nextValue);
    QFETCH(QString, nextLabel);
    Cow cow;
    cow.calving(calvingAgo);
    // Each entry is split at its first colon: the part before it is the number of days back, and
    // the rest is the insemination status; both go to the farm fixture.
    for (const QString &i : std::as_const(inseminations))
        cow.farm.insemination(cow.id(), daysAgo(i.section(QLatin1Char(':'), 0, 0).toInt()),
                              i.section(QLatin1Char(':'), 1));
    AnimalCyclesTab *tab = cow.open();

    FIND(ui::RingGauge, ring, tab, QStringLiteral("activeCycleRing"));
    QCOMPARE(ring->value(), double(progress));
    QCOMPARE(ring->centreText(), QStringLiteral("%1%").arg(progress));
    FIND(ui::StatusChip, chip, tab, QStringLiteral("activeCyclePhase"));
    QCOMPARE(chip->text(), phase);
    FIND(QProgressBar, bar, tab, QStringLiteral("activeCycleBar"));
    QCOMPARE(bar->value(), progress);
    QCOMPARE(bar->property("phase").toString(), barPhase);
    // Every entry of the row counts, failed ones included, so the latest-failed row expects 2.
    QCOMPARE(labelText(tab, QStringLiteral("counterInseminationsValue")),
             QString::number(inseminations.size()));
    // Whether the third counter shows must match whether the row expects one; its value and label
    // are compared only in that case.
    QCOMPARE(shown(tab, QStringLiteral("counterNextEvent")), !nextValue.isEmpty());
    if (!nextValue.isEmpty()) {
        QCOMPARE(labelText(tab, QStringLiteral("counterNextEventValue")), nextValue);
        QCOMPARE(labelText(tab, QStringLiteral("counterNextEventLabel")), nextLabel);
    }
}

void TestAnimalCycles::activeCardOfCalving()
{
    Cow cow;
    cow.calving(400, QStringLiteral("INACTIVE"));
    const QString active = cow.calving(10);
    const QString diagnosed = cow.farm.insemination(cow.id(), daysAgo(5), QStringLiteral("en_attente"));
    cow.farm.insemination(cow.id(), daysAgo(2), QStringLiteral("en_attente"));
    // Of the two pending inseminations, only the one given a diagnosis date, a day back, counts as
    // a diagnostic, so that counter expects 1 while the inseminations counter expects 2.
    cow.f.database.db().execute(QStringLiteral("UPDATE inseminations SET diagnosis_date = ?1 WHERE id = ?2"),
                                {daysAgo(1), diagnosed});

    // The tab is built by hand rather than through open(), which would wait out the read, so the
    // loading state can be seen right after show().
    cow.tab = std::make_unique<AnimalCyclesTab>(cow.f.store, cow.f.clock);
    AnimalCyclesTab *tab = cow.tab.get();
    tab->setAnimal(cow.animal);
    tab->show();
    // While reading: the count says so, two grey blocks stand in, no button yet.
    QVERIFY(tab->isLoading());
    QCOMPARE(labelText(tab, QStringLiteral("cyclesCount")), QStringLiteral("Chargement…"));
    QVERIFY(shown(tab, QStringLiteral("cyclesLoading")));
    // The loading box must hold exactly two child widgets; findChildren searches recursively, so
    // any widget nested inside the two blocks would also change this count.
    QCOMPARE(tab->findChild<QWidget *>(QStringLiteral("cyclesLoading"))->findChildren<QWidget *>().size(), 2);
    QVERIFY(!shown(tab, QStringLiteral("cyclesNewButton")));
    QVERIFY(!shown(tab, QStringLiteral("cyclesEmpty")));
    QVERIFY(QTest::qWaitFor([tab] { return !tab->isLoading(); }));

    // The count includes the inactive cycle stored first.
    QCOMPARE(labelText(tab, QStringLiteral("cyclesCount")), QStringLiteral("2 cycles au total"));
    QVERIFY(!shown(tab, QStringLiteral("cyclesLoading")));
    // With an active cycle present, the new-cycle button stays hidden after loading as well as
    // during it.
    QVERIFY(!shown(tab, QStringLiteral("cyclesNewButton")));
    QVERIFY(!shown(tab, QStringLiteral("cyclesEmpty")));
    QCOMPARE(labelText(tab, QStringLiteral("activeCycleTitle")), QStringLiteral("Cycle Actif #1"));
    // The calving label and the start of the bar both show the active cycle's calving date, ten
    // days before the fixed today.
    QCOMPARE(labelText(tab, QStringLiteral("activeCycleCalving")), QStringLiteral("Vêlage : 24 févr. 2024"));
    QCOMPARE(labelText(tab, QStringLiteral("activeCycleBarStart")), QStringLiteral("Vêlage (24 févr. 2024)"));
    QVERIFY(shown(tab, QStringLiteral("activeCycleBarStart")));
    QCOMPARE(labelText(tab, QStringLiteral("activeCycleBarEnd")), QStringLiteral("Prochain Vêlage"));
    QCOMPARE(labelText(tab, QStringLiteral("counterInseminationsValue")), QStringLiteral("2"));
    QCOMPARE(labelText(tab, QStringLiteral("counterDiagnosticsValue")), QStringLiteral("1"));
    // 19 = 21 − 2: the expected next event counts from the latest pending insemination, two days
    // back.
    QCOMPARE(labelText(tab, QStringLiteral("counterNextEventValue")), QStringLiteral("19"));
    QVERIFY(!shown(tab, QStringLiteral("activeCycleInitialNote")));
    QVERIFY(tab->findChild<QWidget *>(QStringLiteral("cycleTimeline")));
    // Only the inactive cycle counts as finished, hence the singular wording.
    QCOMPARE(labelText(tab, QStringLiteral("cycleHistoryCount")), QStringLiteral("1 cycle terminé"));

    // The details button must open the detail on the active cycle, carrying both of its
    // inseminations.
    FIND(QPushButton, details, tab, QStringLiteral("activeCycleDetails"));
    QTest::mouseClick(details, Qt::LeftButton);
    QVERIFY(tab->detail());
    QCOMPARE(tab->detail()->cycle().value(QStringLiteral("id")).toString(), active);
    QCOMPARE(tab->detail()->cycle().value(QStringLiteral("inseminations")).toArray().size(), 2);
}

void TestAnimalCycles::initialCycleCard()
{
    Cow cow;
    cow.calving(400, QStringLiteral("TERMINATED"));
    // TERMINATED is not active, but the lowercase actif is. The initial cycle has no calving, so
    // the card must hide the calving label and the bar's start, keep the bar's end, and show the
    // initial-cycle note.
    cow.cycle({{QStringLiteral("is_initial_without_calving"), true}}, QStringLiteral("actif"));
    AnimalCyclesTab *tab = cow.open();
    // The onboarding's "actif" is active as well; the newest cycle is the first of the list.
    QCOMPARE(labelText(tab, QStringLiteral("activeCycleTitle")), QStringLiteral("Cycle Actif #1"));
    FIND(ui::StatusChip, chip, tab, QStringLiteral("activeCyclePhase"));
    QCOMPARE(chip->text(), QStringLiteral("Prête à l'IA"));
    QCOMPARE(tab->findChild<ui::RingGauge *>(QStringLiteral("activeCycleRing"))->centreText(),
             QStringLiteral("40%"));
    QVERIFY(!shown(tab, QStringLiteral("activeCycleCalving")));
    QVERIFY(!shown(tab, QStringLiteral("activeCycleBarStart")));
    QVERIFY(shown(tab, QStringLiteral("activeCycleBarEnd")));
    QVERIFY(shown(tab, QStringLiteral("activeCycleInitialNote")));
    QCOMPARE(labelText(tab, QStringLiteral("activeCycleInitialNote")),
             QStringLiteral("Cycle initial — cette femelle n'a pas encore vêlé. Elle est en phase de "
                            "préparation à l'insémination."));
}

void TestAnimalCycles::noActiveCycle()
{
    Cow cow;
    // The only cycle is inactive: the card gives way to the empty box, and the history still lists
    // that cycle.
    cow.calving(400, QStringLiteral("INACTIVE"));
    AnimalCyclesTab *tab = cow.open();
    QCOMPARE(labelText(tab, QStringLiteral("cyclesCount")), QStringLiteral("1 cycle au total"));
    QVERIFY(!shown(tab, QStringLiteral("activeCycleCard")));
    QVERIFY(shown(tab, QStringLiteral("cyclesEmpty")));
    QCOMPARE(labelText(tab, QStringLiteral("cyclesEmptyHeading")), QStringLiteral("Aucun cycle actif"));
    QVERIFY(shown(tab, QStringLiteral("cycleHistory")));

    // Both buttons open the wizard.
    for (const QString &button : {QStringLiteral("cyclesNewButton"), QStringLiteral("cyclesStartButton")}) {
        // On a missing button, FIND returns from the whole test function, not only from this
        // iteration of the loop.
        FIND(QPushButton, b, tab, button);
        QVERIFY(b->isVisibleTo(tab));
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY2(tab->wizard() && tab->wizard()->isVisible(), qPrintable(button));
        tab->wizard()->reject();
        // The loop waits until the tab no longer reports a wizard, so the second button is tried
        // from the same closed state as the first.
        QVERIFY(QTest::qWaitFor([tab] { return !tab->wizard(); }));
    }
}

void TestAnimalCycles::historyRowsOpenDetail()
{
    Cow cow;
    // Three finished cycles are created oldest first, each a second apart; the list shows them
    // newest first, so the oldest, marked #1, is row 2.
    const QString oldest = cow.cycle({{QStringLiteral("calving_date"), QStringLiteral("2022-01-05")},
                                      {QStringLiteral("calving_type"), QStringLiteral("dystocie")},
                                      {QStringLiteral("calf_sex"), QStringLiteral("femelle")},
                                      {QStringLiteral("calf_name"), QStringLiteral("Bella")}},
                                     QStringLiteral("INACTIVE"));
    cow.cycle(
        {{QStringLiteral("calving_date"), QStringLiteral("2023-01-05")}, {QStringLiteral("abortion"), true}},
        QStringLiteral("INACTIVE"));
    cow.cycle({{QStringLiteral("calving_date"), QStringLiteral("2023-09-01")},
               {QStringLiteral("calving_type"), QStringLiteral("césarienne")},
               {QStringLiteral("calf_sex"), QStringLiteral("mâle")}},
              QStringLiteral("CLOSED"));
    AnimalCyclesTab *tab = cow.open();

    // INACTIVE and CLOSED both count as finished, and with no active cycle the new-cycle button is
    // shown.
    QCOMPARE(labelText(tab, QStringLiteral("cycleHistoryCount")), QStringLiteral("3 cycles terminés"));
    QVERIFY(shown(tab, QStringLiteral("cyclesNewButton")));
    FIND(QListView, list, tab, QStringLiteral("cycleHistoryList"));
    QAbstractItemModel *m = list->model();
    QCOMPARE(m->rowCount(), 3);
    using D = ui::AnimalCyclesHistoryDelegate;
    // Expected per row, newest first: the mark, the calving date in long form as display text, the
    // detail line joining calving type, calf sex and calf name with bullets, and the abortion
    // flag. The abortion row has no type or calf, so its detail line is a dash.
    const struct {
        QString mark, date, details;
        bool abortion;
    } expected[] = {
        {QStringLiteral("#3"), QStringLiteral("01 septembre 2023"), QStringLiteral("Césarienne • ♂ Mâle"),
         false},
        {QStringLiteral("#2"), QStringLiteral("05 janvier 2023"), QStringLiteral("—"), true},
        {QStringLiteral("#1"), QStringLiteral("05 janvier 2022"),
         QStringLiteral("Dystocie • ♀ Femelle • Bella"), false},
    };
    for (int r = 0; r < 3; ++r) {
        const QModelIndex i = m->index(r, 0);
        QCOMPARE(i.data(D::MarkRole).toString(), expected[r].mark);
        QCOMPARE(i.data(Qt::DisplayRole).toString(), expected[r].date);
        QCOMPARE(i.data(D::DetailRole).toString(), expected[r].details);
        QCOMPARE(i.data(D::AbortionRole).toBool(), expected[r].abortion);
    }

    // A click opens the row's cycle.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(m->index(2, 0)).center());
    QVERIFY(tab->detail());
    QCOMPARE(tab->detail()->cycle().value(QStringLiteral("id")).toString(), oldest);
    tab->detail()->close();
    // The detail must be closed and gone before the keyboard check, so that check cannot pass on
    // the dialog the click opened.
    QVERIFY(QTest::qWaitFor([tab] { return !tab->detail(); }));

    // So does Enter on the focused row.
    list->setFocus();
    // Row 0 is the newest cycle; its id was not kept, so it is recognised by its calving date.
    list->setCurrentIndex(m->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(tab->detail());
    QCOMPARE(tab->detail()->cycle().value(QStringLiteral("calving_date")).toString(),
             QStringLiteral("2023-09-01"));
}

void TestAnimalCycles::failingReadShowsEmptyBox()
{
    Cow cow;
    cow.calving(10);
    // Renaming the table after the cycle is stored makes the tab's read fail. The tab must then
    // show zero cycles, the empty box and the new-cycle button, with neither the card nor the
    // history.
    cow.f.database.db().execute(QStringLiteral("ALTER TABLE reproduction_cycles RENAME TO cycles_gone"));
    AnimalCyclesTab *tab = cow.open();
    QCOMPARE(labelText(tab, QStringLiteral("cyclesCount")), QStringLiteral("0 cycles au total"));
    QVERIFY(shown(tab, QStringLiteral("cyclesEmpty")));
    QVERIFY(shown(tab, QStringLiteral("cyclesNewButton")));
    QVERIFY(!shown(tab, QStringLiteral("activeCycleCard")));
    QVERIFY(!shown(tab, QStringLiteral("cycleHistory")));
}

void TestAnimalCycles::maleSeesNoCycles()
{
    Cow bull(QStringLiteral("mâle"), QStringLiteral("Taureau"));
    // A cycle is stored for the bull too, yet the tab shows only the not-female notice, hides its
    // scroll area, and cycles() stays empty.
    bull.calving(10);
    AnimalCyclesTab *tab = bull.open();
    QVERIFY(shown(tab, QStringLiteral("cyclesNotFemale")));
    QCOMPARE(labelText(tab, QStringLiteral("cyclesNotFemaleText")),
             QStringLiteral("Les cycles reproducteurs ne s'appliquent qu'aux femelles."));
    QVERIFY(!shown(tab, QStringLiteral("cyclesScroll")));
    QVERIFY(tab->cycles().isEmpty());
}

void TestAnimalCycles::wizardSteps()
{
    Cow cow;
    AnimalCyclesTab *tab = cow.open();
    // openWizard hands back the wizard the tab opened, so the checks below drive it directly.
    CycleWizard *w = tab->openWizard();
    FIND(QLabel, subtitle, w, QStringLiteral("cycleWizardSubtitle"));
    FIND(QPushButton, back, w, QStringLiteral("cycleWizardBack"));
    FIND(QPushButton, next, w, QStringLiteral("cycleWizardNext"));
    FIND(ui::DateField, date, w, QStringLiteral("cycleWizardDate"));
    // Turns the visible segments into a string, # for a filled one and - for an empty one. One
    // comparison then checks both the number of steps and the current position. Hidden segments
    // are skipped, so the string shrinks when a path has fewer steps.
    const auto segments = [w] {
        QString s;
        for (QWidget *seg : w->findChildren<QWidget *>(QStringLiteral("wizardSegment")))
            if (seg->isVisibleTo(w))
                s += seg->property("filled").toBool() ? QLatin1Char('#') : QLatin1Char('-');
        return s;
    };

    QCOMPARE(subtitle->text(), QStringLiteral("Zina — Étape 1 / 3"));
    QCOMPARE(segments(), QStringLiteral("#--"));
    QCOMPARE((QStringList{back->text(), next->text()}),
             (QStringList{QStringLiteral("Annuler"), QStringLiteral("Suivant →")}));
    QCOMPARE(date->value(), QStringLiteral("2024-03-05"));
    // The date starts on today, and setValue returns false for a later day and refuses it.
    QVERIFY2(!date->setValue(QStringLiteral("2024-03-06")), "a calving tomorrow is refused");
    QVERIFY(shown(w, QStringLiteral("cycleWizardCalvingTypes")));

    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(subtitle->text(), QStringLiteral("Zina — Étape 2 / 3"));
    QCOMPARE(back->text(), QStringLiteral("← Retour"));
    QVERIFY(!shown(w, QStringLiteral("cycleWizardNoCalfNote")));
    // Picking the initial-cycle event on step 2 shortens the path to two steps. The subtitle, the
    // segments and the create text on Next all follow, and the no-calf note appears.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("event_initial")), Qt::LeftButton);
    QCOMPARE(subtitle->text(), QStringLiteral("Zina — Étape 2 / 2"));
    QCOMPARE(segments(), QStringLiteral("##"));
    QCOMPARE(next->text(), QStringLiteral("Créer le Cycle"));
    QVERIFY(shown(w, QStringLiteral("cycleWizardNoCalfNote")));

    // Back on step 1 an initial cycle has no calving date nor type to give.
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(w->step(), 1);
    QVERIFY(!date->isEnabled());
    QVERIFY(!shown(w, QStringLiteral("cycleWizardCalvingTypes")));

    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("event_normal")), Qt::LeftButton);
    // Going back to the normal event restores the three-step path, so this second Next reaches the
    // calves step.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(w->step(), 3);
    QCOMPARE(subtitle->text(), QStringLiteral("Zina — Étape 3 / 3"));
    QCOMPARE(segments(), QStringLiteral("###"));
    QVERIFY(!shown(w, QStringLiteral("calf2Block")));
    QCOMPARE(labelText(w, QStringLiteral("calf1Title")), QStringLiteral("Veau"));
    // Twins show the second calf block and number both titles; the first calf defaults to female
    // and the second to male.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("birthTwins")), Qt::LeftButton);
    QVERIFY(shown(w, QStringLiteral("calf2Block")));
    QCOMPARE(labelText(w, QStringLiteral("calf1Title")), QStringLiteral("Veau 1"));
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("calf1Female"))->isChecked());
    QVERIFY(w->findChild<QPushButton *>(QStringLiteral("calf2Male"))->isChecked());

    // "Annuler" on step 1 closes without saving.
    QTest::mouseClick(back, Qt::LeftButton);
    // Three clicks go from step 3 to step 2, from step 2 to step 1, and then cancel.
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([tab] { return !tab->wizard(); }));
    // The count is read from the store rather than from the tab, so it proves the cancelled wizard
    // wrote nothing.
    QCOMPARE(cow.f.store.cycles.listByAnimal(cow.id()).size(), 0);
}

void TestAnimalCycles::wizardSubtitleNamesAnimal_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("subtitle");
    // The subtitle names the animal by its name, else by its tag, else with the generic wording;
    // the Cow constructor leaves empty fields out of the record.
    QTest::newRow("name") << "Zina"
                          << "DZ-1"
                          << "Zina — Étape 1 / 3";
    QTest::newRow("tag without name") << ""
                                      << "DZ-1"
                                      << "DZ-1 — Étape 1 / 3";
    QTest::newRow("neither") << ""
                             << ""
                             << "Cet animal — Étape 1 / 3";
}

void TestAnimalCycles::wizardSubtitleNamesAnimal()
{
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QFETCH(QString, subtitle);
    Cow cow(QStringLiteral("femelle"), name, tag);
    // The wizard is built on its own, without a tab, because only its first subtitle is checked.
    CycleWizard w(cow.f.store, cow.f.clock, cow.animal);
    QCOMPARE(labelText(&w, QStringLiteral("cycleWizardSubtitle")), subtitle);
}

void TestAnimalCycles::wizardSaves_data()
{
    QTest::addColumn<QString>("event"); // the card chosen on step 2
    QTest::addColumn<bool>("twins");
    QTest::addColumn<QStringList>("calfNames");
    QTest::addColumn<QString>("keys");      // of the record handed to the store, sorted
    QTest::addColumn<QByteArray>("stored"); // columns of the stored cycle (null: NULL)
    // The typed name has surrounding spaces and is stored trimmed, and the empty second name sends
    // no calf2 key. The stored lactation_start equals the calving date, although it is not among
    // the keys sent.
    QTest::newRow("calving, one calf named")
        << "event_normal" << false << QStringList{QStringLiteral(" Bella "), QString()}
        << "abortion animal_id calf_name calf_sex calving_date calving_type is_initial_without_calving "
           "is_twins"
        << QByteArray(R"({"calving_date":"2024-03-05","calving_type":"dystocie","abortion":0,
                      "is_initial_without_calving":0,"is_twins":0,"calf_name":"Bella","calf_sex":"femelle",
                      "calf2_name":null,"calf2_sex":null,"lactation_start":"2024-03-05"})");
    // The unnamed second calf still sends its sex but no name, and the name is stored as NULL.
    QTest::newRow("twins, second unnamed")
        << "event_normal" << true << QStringList{QStringLiteral("Bella"), QString()}
        << "abortion animal_id calf2_sex calf_name calf_sex calving_date calving_type "
           "is_initial_without_calving is_twins"
        << QByteArray(R"({"calving_type":"dystocie","is_twins":1,"calf_name":"Bella","calf_sex":"femelle",
                      "calf2_name":null,"calf2_sex":"mâle"})");
    // Calves filled on step 3 are dropped when the event then changes to an abortion. No calf keys
    // and no calving type are sent, and is_twins is stored as 0 despite the twins choice. The
    // calving date is still sent.
    QTest::newRow("abortion after choosing twins")
        << "event_abortion" << true << QStringList{QStringLiteral("Bella"), QStringLiteral("Bob")}
        << "abortion animal_id calving_date is_initial_without_calving is_twins"
        << QByteArray(R"({"calving_date":"2024-03-05","calving_type":null,"abortion":1,
                      "is_initial_without_calving":0,"is_twins":0,"calf_name":null,"calf_sex":null,
                      "calf2_name":null,"calf2_sex":null})");
    // The initial cycle sends neither a date nor a type, and its stored calving date and lactation
    // start are NULL.
    QTest::newRow("initial cycle")
        << "event_initial" << false << QStringList{QString(), QString()}
        << "abortion animal_id is_initial_without_calving is_twins"
        << QByteArray(R"({"calving_date":null,"calving_type":null,"abortion":0,"is_initial_without_calving":1,
                      "calf_sex":null,"lactation_start":null})");
}

void TestAnimalCycles::wizardSaves()
{
    QFETCH(QString, event);
    QFETCH(bool, twins);
    QFETCH(QStringList, calfNames);
    QFETCH(QString, keys);
    QFETCH(QByteArray, stored);
    Cow cow;
    // One inactive cycle exists beforehand, so after the save the tab must list two, the new one
    // active.
    cow.calving(400, QStringLiteral("INACTIVE"));
    cow.f.clock.advanceMs(1000); // the new cycle is the newest
    AnimalCyclesTab *tab = cow.open();
    QSignalSpy changed(tab, &AnimalCyclesTab::cyclesChanged);
    CycleWizard *w = tab->openWizard();
    FIND(QPushButton, next, w, QStringLiteral("cycleWizardNext"));
    FIND(QPushButton, back, w, QStringLiteral("cycleWizardBack"));

    // Step 1, then the calves of a normal calving on step 3 (filled even when the event then
    // changes), then the event itself.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("calvingType_dystocie")), Qt::LeftButton);
    // Two clicks on Next pass step 2 with the default normal event to reach the calves.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(w->step(), 3);
    if (twins)
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("birthTwins")), Qt::LeftButton);
    // Both name fields get typed into; an empty name types nothing.
    QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("calf1Name")), calfNames.at(0));
    QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("calf2Name")), calfNames.at(1));
    // Back returns to step 2, where the row's event is picked. Only the normal event needs Next
    // again to reach its last step; the other events make step 2 the last.
    QTest::mouseClick(back, Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(event), Qt::LeftButton);
    if (event == QLatin1String("event_normal"))
        QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(next->text(), QStringLiteral("Créer le Cycle"));

    // The keys are read from the payload before saving and sorted, to match the fixed order of the
    // keys column.
    QStringList sent = w->payload().keys();
    sent.sort();
    QCOMPARE(sent.join(QLatin1Char(' ')), keys);
    QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([tab] { return !tab->wizard(); }));
    // The wizard closes only after a successful save, and cyclesChanged fires exactly once for it.
    QCOMPARE(changed.size(), 1);

    // The tab reads again: the new cycle is the active one and "Nouveau Cycle" is gone.
    QVERIFY(QTest::qWaitFor([tab] { return !tab->isLoading() && tab->cycles().size() == 2; }));
    QVERIFY(shown(tab, QStringLiteral("activeCycleCard")));
    QVERIFY(!shown(tab, QStringLiteral("cyclesNewButton")));
    QCOMPARE(labelText(tab, QStringLiteral("cyclesCount")), QStringLiteral("2 cycles au total"));

    // cycles() lists the newest cycle first, so first() is the one just saved.
    const Row cycle = tab->cycles().first();
    QCOMPARE(cycle.value(QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
    QCOMPARE(cycle.value(QStringLiteral("animal_id")).toString(), cow.id());
    const QJsonObject columns = QJsonDocument::fromJson(stored).object();
    QVERIFY(!columns.isEmpty());
    // Each column of the row's JSON is compared with the stored value, and the failure message
    // shows the key with the value actually stored.
    for (auto it = columns.begin(); it != columns.end(); ++it)
        QVERIFY2(
            cycle.value(it.key()) == it.value(),
            qPrintable(QStringLiteral("%1: %2").arg(it.key(), cycle.value(it.key()).toVariant().toString())));
    // Saving also wrote exactly one CREATE entry for this cycle to the change log.
    QCOMPARE(cow.f.database.db()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE entity_type = 'cycle' AND "
                                        "entity_id = ?1 AND operation = 'CREATE'"),
                         {cycle.value(QStringLiteral("id")).toString()})
                 .toInt(),
             1);
}

void TestAnimalCycles::wizardFailureStaysOpen()
{
    Cow cow;
    AnimalCyclesTab *tab = cow.open();
    // The trigger aborts every insert into the cycles table with a message, the way a full disk
    // would.
    cow.f.database.db().execute(
        QStringLiteral("CREATE TRIGGER refuse_cycles BEFORE INSERT ON reproduction_cycles "
                       "BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));
    QSignalSpy changed(tab, &AnimalCyclesTab::cyclesChanged);
    CycleWizard *w = tab->openWizard();
    FIND(QPushButton, next, w, QStringLiteral("cycleWizardNext"));
    FIND(QToolButton, close, w, QStringLiteral("cycleWizardClose"));
    // Next from step 1, then the abortion event, which makes step 2 the last one, so the second
    // Next starts the save.
    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("event_abortion")), Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);

    // Saving: busy label, nothing closes the wizard.
    QVERIFY(w->isSaving());
    QCOMPARE(next->text(), QStringLiteral("Enregistrement…"));
    QVERIFY(!next->isEnabled());
    QVERIFY(!close->isEnabled());
    // A direct reject() call, and not only the disabled close button, must leave the wizard open
    // while saving.
    w->reject();
    QVERIFY(w->isVisible());

    // isSaving was already true right after the click, so the outcome of the save arrives later
    // and is waited for here.
    QVERIFY(QTest::qWaitFor([w] { return !w->isSaving(); }));
    QVERIFY(w->isVisible());
    FIND(QLabel, error, w, QStringLiteral("cycleWizardError"));
    QVERIFY(error->isVisible());
    // The error text must start with a warning sign and carry the database's own message from the
    // trigger.
    QVERIFY2(error->text().startsWith(QStringLiteral("⚠")) &&
                 error->text().contains(QStringLiteral("disque plein")),
             qPrintable(error->text()));
    // After the failure the step and the chosen event are kept, both buttons are enabled again,
    // and cyclesChanged never fired.
    QCOMPARE(w->step(), 2);
    QCOMPARE(w->event(), CycleWizard::Event::Abortion);
    QCOMPARE(next->text(), QStringLiteral("Créer le Cycle"));
    QVERIFY(next->isEnabled() && close->isEnabled());
    QCOMPARE(changed.size(), 0);

    // With the save over, the close button works again and closes the wizard.
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([tab] { return !tab->wizard(); }));
}

void TestAnimalCycles::wizardStartsAfresh()
{
    Cow cow;
    AnimalCyclesTab *tab = cow.open();
    CycleWizard *w = tab->openWizard();
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cycleWizardNext")), Qt::LeftButton);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("event_abortion")), Qt::LeftButton);
    // click() on the close button closes the wizard, and the tab then drops it.
    w->findChild<QToolButton *>(QStringLiteral("cycleWizardClose"))->click();
    QVERIFY(QTest::qWaitFor([tab] { return !tab->wizard(); }));
    // w is taken again from openWizard, because the first pointer was for a wizard the tab has
    // closed. The new wizard must start on step 1 with the Normal event and the usual subtitle.
    w = tab->openWizard();
    QCOMPARE(w->step(), 1);
    QCOMPARE(w->event(), CycleWizard::Event::Normal);
    QCOMPARE(labelText(w, QStringLiteral("cycleWizardSubtitle")), QStringLiteral("Zina — Étape 1 / 3"));
}

// QTEST_MAIN creates the application object and runs the slots; the .moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAnimalCycles)
#include "tst_animal_cycles.moc"
