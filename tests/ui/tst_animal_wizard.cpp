// The creation wizard of the herd screen: steps and counter by sex, age and situation, the
// assistant's messages, validation of step 1 and step 3, the parents over the whole register, the
// stored record (tag trimmed, situation cleared for a male) and a failed onboarding that keeps
// every entered value.
#include "RefServerProcess.h"
#include "SyncCompare.h"
#include "UiFixture.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "ui/animals/AnimalWizard.h"
#include "ui/animals/AnimalsScreen.h"
#include "ui/kit/DateField.h"
#include "ui/kit/RecordTableModel.h"
#include "ui/kit/SearchableChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace hestal;
using namespace hestal::test;
using ui::AnimalWizard;

namespace {

// Counts months back from 2024-03-05. The identity table treats 2024-03-06 as a future date, so
// this anchor is the wizard's today. For example, monthsAgo(3) gives 2023-12-05.
QString monthsAgo(int months)
{
    return QDate(2024, 3, 5).addMonths(-months).toString(Qt::ISODate);
}

// Holds one UiFixture with one farm already created, so the wizard's farm box has a real choice.
// open() creates the window, which the fields keep alive for the test.
struct Wizard {
    UiFixture f;
    QString farm;
    std::unique_ptr<ui::MainWindow> window;
    ui::AnimalsScreen *screen = nullptr;

    Wizard()
    {
        farm = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme du Lac")}})
                   .value(QStringLiteral("id"))
                   .toString();
    }
    // Returns null if the herd screen or the wizard cannot be found, and each test checks for that
    // with QVERIFY. The wizard is reached by clicking the screen's add button, as a user would.
    AnimalWizard *open()
    {
        window = f.window(QStringLiteral("/animals"));
        screen = window->findChild<ui::AnimalsScreen *>(QStringLiteral("animalsScreen"));
        if (!screen)
            return nullptr;
        auto *add = screen->findChild<QPushButton *>(QStringLiteral("animalsAdd"));
        QTest::mouseClick(add, Qt::LeftButton);
        return screen->findChild<AnimalWizard *>(QStringLiteral("animalWizard"));
    }
    // Counts rows in the animals table directly, so a failed save can be checked as zero rows.
    int animals() { return f.database.db().scalar(QStringLiteral("SELECT COUNT(*) FROM animals")).toInt(); }
};

// Returns null when no child has that name, so a misspelt name makes the caller crash on use
// instead of failing cleanly.
template <typename T> T *child(AnimalWizard *w, const char *name)
{
    return w->findChild<T *>(QString::fromLatin1(name));
}

// Turns "1:1/3 4:3/3" into {"1:1/3", "4:3/3"}, the step and counter pairs that the steps table
// describes.
QStringList steps(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

QString progress(AnimalWizard *w)
{
    return child<QLabel>(w, "wizardProgress")->text();
}
QString message(AnimalWizard *w)
{
    return child<QLabel>(w, "wizardMessage")->text();
}
void click(AnimalWizard *w, const char *button)
{
    QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton);
}
// Fills only what step 1 needs to pass: name, birth date and sex. The tag and the breed are left
// at their defaults.
void identity(AnimalWizard *w, const QString &name, const QString &birth, bool male = false)
{
    child<QLineEdit>(w, "wizardName")->setText(name);
    child<ui::DateField>(w, "wizardBirth")->setValue(birth);
    click(w, male ? "wizardMale" : "wizardFemale");
}

} // namespace

class TestAnimalWizard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stepsAndCounter_data();
    void stepsAndCounter();
    void identityIsValidated_data();
    void identityIsValidated();
    void situationDatesAreRequired_data();
    void situationDatesAreRequired();
    void maleLosesTheFemaleSituation();
    void savedRecordIsTrimmedAndListed();
    void pregnantCowGetsHerCycle();
    void parentsComeFromTheWholeRegister();
    void failedOnboardingKeepsTheForm();
    void pregnantCowReachesTheServer();
};

void TestAnimalWizard::stepsAndCounter_data()
{
    QTest::addColumn<int>("months");
    QTest::addColumn<bool>("male");
    QTest::addColumn<QString>("situation"); // chosen on step 2, when shown
    // The counter and the message on each step visited, "step:counter".
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("step2Message");
    // A 3-month-old female skips steps 2 and 3. The counter runs 1/3 then 3/3, so it jumps from 1
    // to 3.
    QTest::newRow("female of 3 months") << 3 << false << QString() << steps("1:1/3 4:3/3") << QString();
    // A male has no reproductive situation to ask about, so the counter counts only two screens.
    QTest::newRow("male") << 30 << true << QString() << steps("1:1/2 4:2/2") << QString();
    QTest::newRow("female of 8 months, maiden")
        << 8 << false << QStringLiteral("virgin") << steps("1:1/3 2:2/3 4:3/3")
        << "Elle a entre 6 et 14 mois. Observez-vous déjà des chaleurs ?";
    // Choosing an adult situation adds the dates step, so the total grows from 3 to 4 once step 2
    // is answered.
    QTest::newRow("adult, pregnant") << 30 << false << QStringLiteral("pregnant")
                                     << steps("1:1/3 2:2/4 3:3/4 4:4/4")
                                     << "C'est une adulte. Quel est son statut reproducteur actuel ?";
    // 14 months is already treated as adult, although the maiden message speaks of 6 to 14 months.
    QTest::newRow("14 months is an adult")
        << 14 << false << QStringLiteral("lactating") << steps("1:1/3 2:2/4 3:3/4 4:4/4")
        << "C'est une adulte. Quel est son statut reproducteur actuel ?";
}

void TestAnimalWizard::stepsAndCounter()
{
    QFETCH(int, months);
    QFETCH(bool, male);
    QFETCH(QString, situation);
    QFETCH(QStringList, path);
    QFETCH(QString, step2Message);
    Wizard t;
    AnimalWizard *w = t.open();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(message(w), QStringLiteral("Commençons par l'identité. Qui est ce nouvel animal ?"));
    identity(w, QStringLiteral("Lola"), monthsAgo(months), male);
    // Only the start of the label is checked, so text after the month count may vary.
    QCOMPARE(
        child<QLabel>(w, "wizardAge")->text().startsWith(QStringLiteral("Âge calculé : %1 mois").arg(months)),
        true);
    QStringList visited;
    // Each pass records the step and its counter, then clicks Next unless step 4 is reached. The
    // loop runs once per expected entry, so a skipped or extra step shows up as a mismatch with
    // path.
    for (int i = 0; i < path.size(); ++i) {
        if (w->step() == 2) {
            QCOMPARE(message(w), step2Message);
            click(w, qPrintable(QStringLiteral("wizardSituation_") + situation));
        }
        if (w->step() == 3) {
            // Both dates are filled on step 3 so the step passes whichever one the chosen
            // situation requires.
            child<ui::DateField>(w, "wizardCalving")->setValue(monthsAgo(1));
            child<ui::DateField>(w, "wizardInsemination")->setValue(monthsAgo(2));
        }
        visited << QStringLiteral("%1:%2").arg(w->step()).arg(progress(w));
        if (w->step() < 4)
            click(w, "wizardNext");
    }
    QCOMPARE(visited, path);
    QCOMPARE(message(w), QStringLiteral("Dernière étape : connaissez-vous ses parents ?"));
    // The summary's status line is shown for females only.
    QCOMPARE(child<QLabel>(w, "wizardSummary_status")->isVisible(), !male);
    // Back retraces the same steps.
    QStringList forward, back{QString::number(w->step())};
    for (const QString &p : path)
        forward << p.section(QLatin1Char(':'), 0, 0);
    while (w->step() > 1) {
        click(w, "wizardBack");
        back.prepend(QString::number(w->step()));
    }
    QCOMPARE(back, forward);
}

void TestAnimalWizard::identityIsValidated_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<bool>("farm");
    QTest::addColumn<QString>("errorField");
    QTest::addColumn<QString>("error");
    // A name or a tag is enough, so both must be blank for this error. Whitespace-only counts as
    // blank.
    QTest::newRow("name and tag blank") << "  "
                                        << " " << monthsAgo(30) << true << "wizardNameError"
                                        << "Nom ou numéro de boucle requis.";
    QTest::newRow("no birth date") << "Lola"
                                   << ""
                                   << "" << true << "wizardBirthError"
                                   << "Date de naissance requise.";
    // A tag alone satisfies identity, so the only failure left is the date one day after today.
    QTest::newRow("birth in the future")
        << ""
        << "DZ-1" << QStringLiteral("2024-03-06") << true << "wizardBirthError"
        << "La date de naissance ne peut pas être dans le futur.";
    // Index 0 of the farm box is the "Sélectionner…" placeholder. By default the box starts on the
    // one farm created by Wizard.
    QTest::newRow("no farm") << "Lola"
                             << "" << monthsAgo(30) << false << "wizardFarmError"
                             << "Sélectionnez un élevage.";
}

void TestAnimalWizard::identityIsValidated()
{
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QFETCH(QString, birth);
    QFETCH(bool, farm);
    QFETCH(QString, errorField);
    Wizard t;
    AnimalWizard *w = t.open();
    QVERIFY(w);
    child<QLineEdit>(w, "wizardName")->setText(name);
    child<QLineEdit>(w, "wizardTag")->setText(tag);
    child<ui::DateField>(w, "wizardBirth")->setValue(birth);
    if (!farm)
        child<QComboBox>(w, "wizardFarm")->setCurrentIndex(0);
    QCOMPARE(child<QComboBox>(w, "wizardFarm")->currentText(),
             farm ? QStringLiteral("Ferme du Lac") : QStringLiteral("Sélectionner…"));
    click(w, "wizardNext");
    // A failed validation keeps the wizard on step 1 and shows the error under the field that
    // caused it.
    QCOMPARE(w->step(), 1);
    FIND(QLabel, error, w, errorField);
    QVERIFY(error->isVisible());
    // QTEST compares with the row's "error" column directly, so that column is not fetched.
    QTEST(error->text(), "error");
}

void TestAnimalWizard::situationDatesAreRequired_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("errorField");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("lactating") << "lactating"
                               << "wizardCalvingError"
                               << "Date de vëlage requise pour une animale en lactation."
                               << "Depuis quand est-elle en lactation ? Indiquez la date de vëlage.";
    QTest::newRow("pregnant")
        << "pregnant"
        << "wizardInseminationError"
        << "Date d'insémination ou date prévue requise."
        << "Félicitations ! De quand date l'insémination ou quelle est la date prévue ?";
    QTest::newRow("dry")
        << "dry"
        << "wizardInseminationError"
        << "Date d'insémination ou date prévue requise."
        << "Depuis quand est-elle tarie ? Indiquez la date d'insémination ou la date prévue.";
}

void TestAnimalWizard::situationDatesAreRequired()
{
    QFETCH(QString, situation);
    QFETCH(QString, errorField);
    Wizard t;
    AnimalWizard *w = t.open();
    QVERIFY(w);
    // A 40-month-old female is adult, so step 2 offers the lactating, pregnant and dry situations.
    identity(w, QStringLiteral("Lola"), monthsAgo(40));
    click(w, "wizardNext");
    click(w, qPrintable(QStringLiteral("wizardSituation_") + situation));
    click(w, "wizardNext");
    QCOMPARE(w->step(), 3);
    QTEST(message(w), "message");
    click(w, "wizardNext");
    // Next with no date set leaves the wizard on step 3.
    QCOMPARE(w->step(), 3);
    FIND(QLabel, error, w, errorField);
    QVERIFY(error->isVisible());
    QTEST(error->text(), "error");
    // For a cow in calf either date will do.
    child<ui::DateField>(w, situation == QLatin1String("lactating") ? "wizardCalving" : "wizardDue")
        ->setValue(QStringLiteral("2024-02-01"));
    click(w, "wizardNext");
    // Once a required date is set, Next reaches step 4 and the error label is hidden again.
    QCOMPARE(w->step(), 4);
    QVERIFY(!error->isVisible());
}

void TestAnimalWizard::maleLosesTheFemaleSituation()
{
    Wizard t;
    AnimalWizard *w = t.open();
    QVERIFY(w);
    // identity defaults to female, so the name plays no part. The female situation and its
    // insemination date are set first, then sex is switched.
    identity(w, QStringLiteral("Taureau"), monthsAgo(30));
    click(w, "wizardNext");
    click(w, "wizardSituation_pregnant");
    click(w, "wizardNext");
    child<ui::DateField>(w, "wizardInsemination")->setValue(QStringLiteral("2024-01-10"));
    click(w, "wizardBack");
    click(w, "wizardBack");
    QCOMPARE(w->step(), 1);
    click(w, "wizardMale");
    // Switching to male resets the situation to virgin and clears the insemination date. No
    // female-only field reaches the payload.
    QCOMPARE(w->situation(), QStringLiteral("virgin"));
    QCOMPARE(child<ui::DateField>(w, "wizardInsemination")->value(), QString());
    QVERIFY(!w->payload().contains(QStringLiteral("last_insemination_date")));
    // Back to a female: she starts again from a maiden situation.
    click(w, "wizardFemale");
    click(w, "wizardNext");
    QCOMPARE(w->step(), 2);
    // Coming back to female does not restore the pregnant choice. Step 2 starts from virgin.
    QVERIFY(child<QPushButton>(w, "wizardSituation_virgin")->isChecked());
    QVERIFY(!child<QPushButton>(w, "wizardSituation_pregnant")->isChecked());
}

void TestAnimalWizard::savedRecordIsTrimmedAndListed()
{
    Wizard t;
    AnimalWizard *w = t.open();
    QVERIFY(w);
    child<QLineEdit>(w, "wizardTag")->setText(QStringLiteral("  DZ-0012-2024  "));
    // With no name and a 3-month birth date, the wizard skips steps 2 and 3. One Next reaches the
    // summary.
    child<ui::DateField>(w, "wizardBirth")->setValue(monthsAgo(3));
    child<QComboBox>(w, "wizardBreed")->setCurrentText(QStringLiteral("Normande"));
    child<QCheckBox>(w, "wizardEstimated")->setChecked(true);
    click(w, "wizardNext");
    QCOMPARE(child<QLabel>(w, "wizardSummary_name")->text(), QStringLiteral("—"));
    QCOMPARE(child<QLabel>(w, "wizardSummary_boucle")->text(), QStringLiteral("DZ-0012-2024"));
    // The summary shows the maiden situation, while the record below is stored with status "calf"
    // because of the animal's age.
    QCOMPARE(child<QLabel>(w, "wizardSummary_status")->text(), QStringLiteral("Vierge"));
    // The wizard may be deleted once it closes. The QPointer turns null then, so the wait below
    // never touches a deleted object.
    QPointer<AnimalWizard> alive(w);
    click(w, "wizardSave");
    QCoreApplication::processEvents();
    QTRY_VERIFY(!alive || !alive->isVisible());
    const auto row = t.f.database.db().selectOne(QStringLiteral("SELECT * FROM animals"));
    QVERIFY(row);
    QCOMPARE(row->value(QStringLiteral("boucle_number")).toString(), QStringLiteral("DZ-0012-2024"));
    // An empty name is stored as NULL, not as an empty string.
    QVERIFY(row->value(QStringLiteral("name")).isNull());
    QCOMPARE(row->value(QStringLiteral("race")).toString(), QStringLiteral("Normande"));
    QCOMPARE(row->value(QStringLiteral("status")).toString(), QStringLiteral("calf"));
    QCOMPARE(row->value(QStringLiteral("is_birth_year_estimated")).toInt(), 1);
    QCOMPARE(row->value(QStringLiteral("elevage_id")).toString(), t.farm);
    // The herd list shows the new animal right away, and exactly one change_log entry queues it
    // for sync.
    QCOMPARE(t.screen->model()->rowCount(), 1);
    QCOMPARE(t.f.database.db()
                 .scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE entity_type = 'animal'"))
                 .toInt(),
             1);
}

void TestAnimalWizard::pregnantCowGetsHerCycle()
{
    Wizard t;
    AnimalWizard *w = t.open();
    QVERIFY(w);
    identity(w, QStringLiteral("Lola"), monthsAgo(40));
    click(w, "wizardNext");
    click(w, "wizardSituation_pregnant");
    click(w, "wizardNext");
    child<ui::DateField>(w, "wizardInsemination")->setValue(QStringLiteral("2024-01-10"));
    click(w, "wizardNext");
    click(w, "wizardSave");
    Database &db = t.f.database.db();
    QCOMPARE(db.scalar(QStringLiteral("SELECT status FROM animals")).toString(), QStringLiteral("pregnant"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM reproduction_cycles")).toInt(), 1);
    // A pregnant situation creates one reproduction cycle and one insemination marked "réussie" on
    // the entered date, besides the animal.
    QCOMPARE(db.scalar(QStringLiteral("SELECT date || ' ' || status FROM inseminations")).toString(),
             QStringLiteral("2024-01-10 réussie"));
}

void TestAnimalWizard::parentsComeFromTheWholeRegister()
{
    Wizard t;
    // 120 cows touched after the bull: a first page of 100 would hide him.
    const QString bull = t.f.store.animals
                             .create({{QStringLiteral("name"), QStringLiteral("Taureau")},
                                      {QStringLiteral("sex"), QStringLiteral("mâle")},
                                      {QStringLiteral("elevage_id"), t.farm}})
                             .value(QStringLiteral("id"))
                             .toString();
    // This male is created and then removed, so it exists in the register but must not be offered
    // as a father.
    const QString gone = t.f.store.animals
                             .create({{QStringLiteral("name"), QStringLiteral("Vendu")},
                                      {QStringLiteral("sex"), QStringLiteral("mâle")},
                                      {QStringLiteral("elevage_id"), t.farm}})
                             .value(QStringLiteral("id"))
                             .toString();
    t.f.store.animals.remove(gone);
    for (int i = 0; i < 120; ++i) {
        // Advancing the clock by one second gives each cow a later timestamp than the bull, so any
        // list sorted by recency puts the bull last.
        t.f.clock.advanceMs(1000);
        t.f.store.animals.create({{QStringLiteral("name"), QStringLiteral("Vache %1").arg(i)},
                                  {QStringLiteral("sex"), QStringLiteral("femelle")},
                                  {QStringLiteral("elevage_id"), t.farm}});
    }
    AnimalWizard *w = t.open();
    QVERIFY(w);
    FIND(ui::SearchableChoice, father, w, QStringLiteral("wizardFather"));
    FIND(ui::SearchableChoice, mother, w, QStringLiteral("wizardMother"));
    QCOMPARE(father->count(), 2); // "— Non renseigné —" and the bull
    QCOMPARE(father->itemText(0), QStringLiteral("— Non renseigné —"));
    QCOMPARE(mother->itemText(0), QStringLiteral("— Non renseignée —"));
    // 120 cows plus the "Non renseignée" placeholder. None of them is cut off by a page limit.
    QCOMPARE(mother->count(), 121);
    QVERIFY(father->setCurrentId(bull));
    // setCurrentId returns false for the removed male, so removed animals are not in the choice.
    QVERIFY(!father->setCurrentId(gone));
    father->setCurrentId(bull);
    identity(w, QStringLiteral("Veau"), monthsAgo(1));
    click(w, "wizardNext");
    QCOMPARE(w->payload().value(QStringLiteral("father_id")).toString(), bull);
    // Leaving the mother on the placeholder leaves mother_id out of the payload, instead of
    // storing an empty id.
    QVERIFY(!w->payload().contains(QStringLiteral("mother_id")));
}

void TestAnimalWizard::failedOnboardingKeepsTheForm()
{
    Wizard t;
    AnimalWizard *w = t.open();
    QVERIFY(w);
    identity(w, QStringLiteral("Lola"), monthsAgo(40));
    child<QLineEdit>(w, "wizardTag")->setText(QStringLiteral("DZ-9"));
    click(w, "wizardNext");
    click(w, "wizardSituation_lactating");
    click(w, "wizardNext");
    child<ui::DateField>(w, "wizardCalving")->setValue(QStringLiteral("2024-02-01"));
    click(w, "wizardNext");
    // Taken on step 4 before the failing save, so the payload after the failure can be compared
    // field by field.
    const QJsonObject entered = w->payload();
    Database &db = t.f.database.db();
    // This temporary trigger aborts every insert into animals with the message "disque plein". The
    // save fails the way a real write error would.
    db.execute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON animals "
                              "BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));
    click(w, "wizardSave");
    FIND(QLabel, banner, w, QStringLiteral("wizardError"));
    QVERIFY(w->isVisible());
    QVERIFY(banner->isVisible());
    QVERIFY2(banner->text().contains(QStringLiteral("disque plein")), qPrintable(banner->text()));
    // The failure keeps the wizard on the last step with every entered value. The save button is
    // enabled again and shows its idle label, ready for a retry.
    QCOMPARE(w->step(), 4);
    QCOMPARE(w->payload(), entered);
    QCOMPARE(t.animals(), 0);
    FIND(QPushButton, save, w, QStringLiteral("wizardSave"));
    QVERIFY(save->isEnabled());
    QCOMPARE(save->text(), QStringLiteral("Enregistrer l'animal"));
    // Once the trigger is dropped, a second save succeeds. Exactly one cycle proves the failed
    // attempt left no cycle row behind.
    db.execute(QStringLiteral("DROP TRIGGER refuse"));
    click(w, "wizardSave");
    QCOMPARE(t.animals(), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM reproduction_cycles")).toInt(), 1);
}

void TestAnimalWizard::pregnantCowReachesTheServer()
{
    RefServerProcess server;
    Wizard t;
    QtHttpTransport http;
    SyncEngine engine(t.f.database.db(), t.f.clock, &http);
    const QString token = server.login();
    AnimalWizard *w = t.open();
    QVERIFY(w);
    identity(w, QStringLiteral("Lola"), monthsAgo(40));
    child<QLineEdit>(w, "wizardTag")->setText(QStringLiteral("DZ-0012-2024"));
    click(w, "wizardNext");
    click(w, "wizardSituation_pregnant");
    click(w, "wizardNext");
    child<ui::DateField>(w, "wizardInsemination")->setValue(QStringLiteral("2024-01-10"));
    click(w, "wizardNext");
    click(w, "wizardSave");
    Database &db = t.f.database.db();
    // The local ids are read before syncing, because the server must store the records under these
    // same ids.
    const QString animal = db.scalar(QStringLiteral("SELECT id FROM animals")).toString();
    const QString cycle = db.scalar(QStringLiteral("SELECT id FROM reproduction_cycles")).toString();
    const QString insemination = db.scalar(QStringLiteral("SELECT id FROM inseminations")).toString();
    QVERIFY(!animal.isEmpty() && !cycle.isEmpty() && !insemination.isEmpty());

    const SyncResult result = engine.runSyncCycle(server.apiUrl(), token, QStringLiteral("desktop-test"));
    QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QStringLiteral("; "))));
    const QJsonObject cow = server.record(QStringLiteral("animal"), animal);
    QCOMPARE(cow.value(QStringLiteral("boucleNumber")).toString(), QStringLiteral("DZ-0012-2024"));
    QCOMPARE(cow.value(QStringLiteral("name")).toString(), QStringLiteral("Lola"));
    const QJsonObject onServerCycle = server.record(QStringLiteral("cycle"), cycle);
    QCOMPARE(onServerCycle.value(QStringLiteral("motherId")).toString(), animal);
    // The cycle is marked as initial without calving: it starts from an insemination, not from a
    // recorded birth.
    QCOMPARE(onServerCycle.value(QStringLiteral("isInitialWithoutCalving")).toBool(), true);
    const QJsonObject onServerInsemination = server.record(QStringLiteral("insemination"), insemination);
    QCOMPARE(onServerInsemination.value(QStringLiteral("cycleId")).toString(), cycle);
    QCOMPARE(onServerInsemination.value(QStringLiteral("status")).toString(), QStringLiteral("réussie"));
    // Only the first 10 characters are compared, so a time part added by the server does not
    // matter.
    QCOMPARE(onServerInsemination.value(QStringLiteral("date")).toString().left(10),
             QStringLiteral("2024-01-10"));
    // Every local record is compared with its server counterpart through the field mapping. Each
    // difference is written as one line, so a failure lists them all.
    const MappedComparison mapped = compareThroughMapping(db, server.allRecords());
    QStringList differences;
    for (const SyncDifference &d : mapped.differences)
        differences << QStringLiteral("%1 %2 %3: %4").arg(d.kind, d.entityType, d.id, d.detail);
    QCOMPARE(differences, QStringList());
}

QTEST_MAIN(TestAnimalWizard)
#include "tst_animal_wizard.moc"
