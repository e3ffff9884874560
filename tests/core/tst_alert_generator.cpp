/*
 * Tests the reproduction and heat alert rules (computeAlertCandidates) and the notification sync
 * (syncNotificationsToDb) against a temporary database with a fixed clock. Before every test slot,
 * init builds a fresh database, clock and FarmFixture, plus one farm and the cow "Bella" with ear
 * tag 042. Some tests read the candidates directly to check their ids, types, titles, messages and
 * links. Others run the sync and check which rows are inserted, removed or kept, the read flags,
 * and what a RecordingNotifier was asked to show. Each alert id is a rule prefix followed by the
 * id of its source row, so tests strip the source id to compare prefixes.
 */
#include "FarmFixture.h"
#include "RecordingNotifier.h"
#include "TestSupport.h"

#include "core/reproduction/AlertGenerator.h"
#include "core/util/DayMath.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;

namespace {

// Every relative date in this file is counted from this day, as are the dd/MM/yyyy dates in the
// expected messages: day(2) is 2024-03-07, which gives "(07/03/2024)".
const QDate kToday = test::defaultTestNow().date(); // 2024-03-05, now is 08:15:30.123Z

// Returns the ISO yyyy-MM-dd date shifted from kToday, with negative values in the past: day(-10)
// is "2024-02-24" (2024 is a leap year), the form the fixture stores.
QString day(int fromToday)
{
    return kToday.addDays(fromToday).toString(Qt::ISODate);
}

} // namespace

// Each slot runs on its own database, because init and cleanup wrap every test function and every
// data row.
class TestAlertGenerator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void rules_data();
    void rules();
    void heatAlerts();
    void displayNames_data();
    void displayNames();
    void leftAnimalsRaiseOnlyHeatAlerts();
    void serverDeletedRowsRaiseNothing();
    void daysCountFromTheLocalToday_data();
    void daysCountFromTheLocalToday();
    void eachCycleHasItsOwnAlerts();
    void duplicateIdsKeepTheFirst();
    void generatorRun();
    void staleAlertComesBackAsNew();
    void heatQueryFailureOnlyDropsHeatAlerts();
    void desktopPermission();

private:
    // Runs the pure rule computation for the clock's current day and writes nothing, so these
    // tests see the rules without the sync's insert and remove logic.
    QList<AlertCandidate> candidates() { return computeAlertCandidates(m_db->db(), m_clock->today()); }
    // A missing notification yields an empty Row, so value() lookups on it give empty values and
    // the QCOMPARE fails instead of the test crashing.
    Row notification(const QString &id)
    {
        return m_db->db()
            .selectOne(QStringLiteral("SELECT * FROM notifications WHERE id = ?1"), {id})
            .value_or(Row());
    }
    // Sorted by id so that comparisons do not depend on the order in which rows were inserted.
    QStringList notificationIds()
    {
        QStringList ids;
        for (const Row &r : m_db->db().select(QStringLiteral("SELECT id FROM notifications ORDER BY id")))
            ids << r.value(QStringLiteral("id")).toString();
        return ids;
    }

    // The owners are replaced in init before each slot; m_clock is not reset in cleanup, and the
    // next init replaces it.
    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<test::FarmFixture> m_f;
    // Ids of the fixture's farm and of Bella, filled in by init.
    QString m_farm, m_cow;
};

// The order matters: the fixture is built from the database and the clock, so both must exist
// first.
void TestAlertGenerator::init()
{
    m_db = std::make_unique<test::TempDatabase>();
    m_clock = std::make_unique<FixedClock>(test::defaultTestNow());
    m_f = std::make_unique<test::FarmFixture>(m_db->db(), *m_clock);
    m_farm = m_f->farm();
    m_cow = m_f->animal(m_farm, QStringLiteral("Bella"), QStringLiteral("042"));
}

// The fixture is released before the database it was built on.
void TestAlertGenerator::cleanup()
{
    m_f.reset();
    m_db.reset();
}

// Each row builds one source of the given kind from a day count. expected lists the alert id
// prefixes in the order the generator yields them, and title, message and link are checked only on
// the last alert.
void TestAlertGenerator::rules_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("expected"); // id prefixes in rule order
    QTest::addColumn<QString>("title");        // of the last expected alert
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("link");

    // Planned IA in `days` days (the cycle calved 10 days ago, too recent for any other rule).
    QTest::newRow("IA planned yesterday") << "planned" << -1 << QStringList{} << ""
                                          << ""
                                          << "";
    // At 0 and 1 days the planned message says "jour"; from 2 days it says "jours".
    QTest::newRow("IA planned today")
        << "planned" << 0 << QStringList{QStringLiteral("next-ia-")} << "IA prévue pour Bella"
        << "Insémination planifiée dans 0 jour (05/03/2024)"
        << "/inseminations";
    QTest::newRow("IA planned tomorrow")
        << "planned" << 1 << QStringList{QStringLiteral("next-ia-")} << "IA prévue pour Bella"
        << "Insémination planifiée dans 1 jour (06/03/2024)"
        << "/inseminations";
    QTest::newRow("IA planned in 2 days")
        << "planned" << 2 << QStringList{QStringLiteral("next-ia-")} << "IA prévue pour Bella"
        << "Insémination planifiée dans 2 jours (07/03/2024)"
        << "/inseminations";
    // The planned window covers 0 to 7 days inclusive; at -1 and 8 days nothing is raised.
    QTest::newRow("IA planned in 7 days")
        << "planned" << 7 << QStringList{QStringLiteral("next-ia-")} << "IA prévue pour Bella"
        << "Insémination planifiée dans 7 jours (12/03/2024)"
        << "/inseminations";
    QTest::newRow("IA planned in 8 days") << "planned" << 8 << QStringList{} << ""
                                          << ""
                                          << "";

    // Calved `days` days ago.
    const QString fresh = QStringLiteral("Bella — Fenêtre d'IA ouverte");
    const QString check = QStringLiteral("Bella — Vérification de gestation");
    // Day 41 raises nothing, since fresh-over begins at day 42.
    QTest::newRow("day 41") << "calved" << 41 << QStringList{} << ""
                            << ""
                            << "";
    QTest::newRow("day 42")
        << "calved" << 42 << QStringList{QStringLiteral("fresh-over-")} << fresh
        << "42 jours post-vêlage. La période fresh est terminée, planifiez l'insémination."
        << "/inseminations";
    QTest::newRow("day 44")
        << "calved" << 44 << QStringList{QStringLiteral("fresh-over-")} << fresh
        << "44 jours post-vêlage. La période fresh est terminée, planifiez l'insémination."
        << "/inseminations";
    // From day 45 to 75 both fresh-over and diag hold. diag comes second, so the last alert's
    // title is the pregnancy check.
    QTest::newRow("day 45") << "calved" << 45
                            << QStringList{QStringLiteral("fresh-over-"), QStringLiteral("diag-")} << check
                            << "45 jours post-vêlage. Contrôle de la gestation recommandé (fenêtre 45–75 j)."
                            << "/cycles";
    QTest::newRow("day 75") << "calved" << 75
                            << QStringList{QStringLiteral("fresh-over-"), QStringLiteral("diag-")} << check
                            << "75 jours post-vêlage. Contrôle de la gestation recommandé (fenêtre 45–75 j)."
                            << "/cycles";
    // At day 76 the diag window has closed and only fresh-over remains, which lasts up to day 119.
    QTest::newRow("day 76")
        << "calved" << 76 << QStringList{QStringLiteral("fresh-over-")} << fresh
        << "76 jours post-vêlage. La période fresh est terminée, planifiez l'insémination."
        << "/inseminations";
    QTest::newRow("day 119")
        << "calved" << 119 << QStringList{QStringLiteral("fresh-over-")} << fresh
        << "119 jours post-vêlage. La période fresh est terminée, planifiez l'insémination."
        << "/inseminations";
    // Days 120 to 219 raise nothing; from day 220 on, dry holds and never ends (still at day 500).
    QTest::newRow("day 120") << "calved" << 120 << QStringList{} << ""
                             << ""
                             << "";
    QTest::newRow("day 219") << "calved" << 219 << QStringList{} << ""
                             << ""
                             << "";
    QTest::newRow("day 220") << "calved" << 220 << QStringList{QStringLiteral("dry-")}
                             << "Bella — Tarissement recommandé"
                             << "220 jours post-vêlage. La vache devrait passer au tarissement."
                             << "/cycles";
    QTest::newRow("day 500") << "calved" << 500 << QStringList{QStringLiteral("dry-")}
                             << "Bella — Tarissement recommandé"
                             << "500 jours post-vêlage. La vache devrait passer au tarissement."
                             << "/cycles";

    // Onboarded pregnant cow: calving expected 280 days after the stored date, in `days` days.
    const QString imminent = QStringLiteral("Bella — Vêlage imminent");
    // The calving date is stored 280 days before it falls due, so it lands `days` days from today;
    // the window runs from 0 to 30 days.
    QTest::newRow("onboarded, due yesterday") << "onboarded" << -1 << QStringList{} << ""
                                              << ""
                                              << "";
    // Unlike the planned IA rule, this message keeps "jours" at 0 days; it switches to "jour" only
    // at 1.
    QTest::newRow("onboarded, due today") << "onboarded" << 0 << QStringList{QStringLiteral("calving-")}
                                          << imminent << "Vêlage prévu dans 0 jours (05/03/2024)"
                                          << "/cycles";
    QTest::newRow("onboarded, due tomorrow") << "onboarded" << 1 << QStringList{QStringLiteral("calving-")}
                                             << imminent << "Vêlage prévu dans 1 jour (06/03/2024)"
                                             << "/cycles";
    // 30 days after 2024-03-05 is 2024-04-04, the last day that still raises the alert; 31 days
    // raises nothing.
    QTest::newRow("onboarded, due in 30") << "onboarded" << 30 << QStringList{QStringLiteral("calving-")}
                                          << imminent << "Vêlage prévu dans 30 jours (04/04/2024)"
                                          << "/cycles";
    QTest::newRow("onboarded, due in 31") << "onboarded" << 31 << QStringList{} << ""
                                          << ""
                                          << "";

    // Pending insemination done `days` days ago (expected calving 280 days after it).
    const QString diagnosis = QStringLiteral("Bella — Diagnostic de gestation requis");
    // A pending insemination needs a diagnosis from 45 days on; at 44 days nothing is raised.
    QTest::newRow("IA 44 days ago") << "pending" << 44 << QStringList{} << ""
                                    << ""
                                    << "";
    QTest::newRow("IA 45 days ago")
        << "pending" << 45 << QStringList{QStringLiteral("diag-insem-")} << diagnosis
        << "IA réalisée il y a 45 jours. Effectuez une échographie pour confirmer la "
           "gestation."
        << "/cycles";
    // At 270 days, 280 − 270 = 10 days remain before calving, which gives 15/03/2024; the calving
    // alert follows the diagnosis one.
    QTest::newRow("IA 270 days ago") << "pending" << 270
                                     << QStringList{QStringLiteral("diag-insem-"),
                                                    QStringLiteral("calving-insem-")}
                                     << imminent << "Vêlage prévu dans 10 jours (15/03/2024)"
                                     << "/cycles";
    // Inseminations marked successful or failed raise no insemination alert, even at 60 days.
    QTest::newRow("successful IA 60 days ago") << "successful" << 60 << QStringList{} << ""
                                               << ""
                                               << "";
    QTest::newRow("failed IA 60 days ago") << "failed" << 60 << QStringList{} << ""
                                           << ""
                                           << "";

    // Pending insemination of 10 days with a stored expected calving in `days` days.
    QTest::newRow("expected calving tomorrow")
        << "expected" << 1 << QStringList{QStringLiteral("calving-insem-")} << imminent
        << "Vêlage prévu dans 1 jour (06/03/2024)"
        << "/cycles";
    // A stored expected calving date takes over: an insemination 10 days old alerts when that date
    // is 1 day away, but not at -1 or 31 days.
    QTest::newRow("expected calving yesterday") << "expected" << -1 << QStringList{} << ""
                                                << ""
                                                << "";
    QTest::newRow("expected calving in 31") << "expected" << 31 << QStringList{} << ""
                                            << ""
                                            << "";
}

// Builds the single source row that the kind names, with its dates placed from `days`, then checks
// every candidate the rules yield for it.
void TestAlertGenerator::rules()
{
    QFETCH(QString, kind);
    QFETCH(int, days);
    QFETCH(QStringList, expected);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, link);

    // All kinds in rules_data are covered, so source is never left empty.
    QString source;
    if (kind == QStringLiteral("planned"))
        source = m_f->cycle(m_cow, day(-10), false, QStringLiteral("ACTIVE"), day(days));
    else if (kind == QStringLiteral("calved"))
        source = m_f->cycle(m_cow, day(-days));
    else if (kind == QStringLiteral("onboarded"))
        source = m_f->cycle(m_cow, day(days - 280), true, QStringLiteral("actif"));
    else if (kind == QStringLiteral("pending"))
        source = m_f->insemination(m_cow, day(-days), QStringLiteral("en_attente"));
    else if (kind == QStringLiteral("successful"))
        source = m_f->insemination(m_cow, day(-days), QStringLiteral("réussie"));
    else if (kind == QStringLiteral("failed"))
        source = m_f->insemination(m_cow, day(-days), QStringLiteral("échouée"));
    else if (kind == QStringLiteral("expected"))
        source = m_f->insemination(m_cow, day(-10), QStringLiteral("en_attente"), day(days));

    const QList<AlertCandidate> alerts = candidates();
    QStringList prefixes;
    for (const AlertCandidate &a : alerts) {
        // Each alert must belong to this source. Stripping the source id leaves the rule prefix,
        // e.g. "diag-".
        QVERIFY2(a.id.endsWith(source), qPrintable(a.id));
        prefixes << a.id.chopped(source.size());
        QCOMPARE(a.type, QStringLiteral("reproduction_alert"));
        QCOMPARE(a.animalId, m_cow);
        QCOMPARE(a.animalName, QStringLiteral("Bella"));
    }
    // QStringList equality also checks order, so the rule order is part of what is tested.
    QCOMPARE(prefixes, expected);
    // With no alerts there is no last one to check.
    if (alerts.isEmpty())
        return;
    QCOMPARE(alerts.last().title, title);
    QCOMPARE(alerts.last().message, message);
    QCOMPARE(alerts.last().link, link);
}

// Three heat events for Bella. h3, given "CONFIRMED" as an extra argument, raises nothing, so only
// h1 and h2 appear, in that order.
void TestAlertGenerator::heatAlerts()
{
    m_f->heatEvent(QStringLiteral("h1"), m_cow, 0.703, 0.6, QStringLiteral("HIGH"));
    m_f->heatEvent(QStringLiteral("h2"), m_cow, 0.655, std::nullopt, QStringLiteral("MEDIUM"));
    m_f->heatEvent(QStringLiteral("h3"), m_cow, 0.9, 0.9, QStringLiteral("HIGH"),
                   QStringLiteral("CONFIRMED"));
    const QList<AlertCandidate> alerts = candidates();
    QCOMPARE(alerts.size(), 2);
    QCOMPARE(alerts.at(0).id, QStringLiteral("heat-h1"));
    QCOMPARE(alerts.at(0).type, QStringLiteral("heat_alert"));
    QCOMPARE(alerts.at(0).link, QStringLiteral("/heat-detection"));
    // The HS percentage is the score rounded: 0.703 gives 70 and 0.655 gives 66.
    QCOMPARE(alerts.at(0).title, QStringLiteral("Bella — Chaleur détectée (HS: 70%)"));
    QCOMPARE(alerts.at(0).message,
             QStringLiteral("Score de chaleur élevé. ΔT: +0.6°C Confiance: HIGH. Vérifiez l'animal."));
    // h2 has no value where h1 has 0.6, so its message has no "ΔT:" part.
    QCOMPARE(alerts.at(1).title, QStringLiteral("Bella — Chaleur détectée (HS: 66%)"));
    QCOMPARE(alerts.at(1).message,
             QStringLiteral("Score de chaleur élevé. Confiance: MEDIUM. Vérifiez l'animal."));
}

// The displayed name falls back from the animal's name to "Boucle " plus its ear tag, then to
// "Animal".
void TestAlertGenerator::displayNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("boucle");
    QTest::addColumn<QString>("title");
    QTest::newRow("name") << "Lola"
                          << "042"
                          << "IA prévue pour Lola";
    QTest::newRow("ear tag only") << ""
                                  << "042"
                                  << "IA prévue pour Boucle 042";
    QTest::newRow("neither") << ""
                             << ""
                             << "IA prévue pour Animal";
}

// A second cow is made for each row, and only it gets a cycle with a planned IA in 3 days. Bella
// has none, so exactly one notification row is written.
void TestAlertGenerator::displayNames()
{
    QFETCH(QString, name);
    QFETCH(QString, boucle);
    QFETCH(QString, title);
    const QString cow = m_f->animal(m_farm, name, boucle);
    m_f->cycle(cow, day(-10), false, QStringLiteral("ACTIVE"), day(3));
    // No notifier is passed, so only the table is written.
    syncNotificationsToDb(m_db->db(), *m_clock, nullptr);
    const Rows rows = m_db->db().select(QStringLiteral("SELECT * FROM notifications"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("title")).toString(), title);
    // The stored animal name is the animal's own, NULL when it has none.
    QCOMPARE(rows.first().value(QStringLiteral("animal_name")),
             name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name));
}

// Without leaveHerd, the 50-day cycle and the 60-day pending insemination would both raise
// reproduction alerts. Once she has left, only her heat event still raises one.
void TestAlertGenerator::leftAnimalsRaiseOnlyHeatAlerts()
{
    m_f->cycle(m_cow, day(-50));
    m_f->insemination(m_cow, day(-60), QStringLiteral("en_attente"));
    m_f->heatEvent(QStringLiteral("h1"), m_cow, 0.8, 0.3);
    m_f->leaveHerd(m_cow);
    const QList<AlertCandidate> alerts = candidates();
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.first().id, QStringLiteral("heat-h1"));
}

// Rows with deleted_at set count as deleted. Deleting the cow drops her cycle and heat event too,
// and Bella's deleted cycle and insemination drop theirs, so only h-kept is left.
void TestAlertGenerator::serverDeletedRowsRaiseNothing()
{
    const QString cycle = m_f->cycle(m_cow, day(-50));
    const QString ins = m_f->insemination(m_cow, day(-60), QStringLiteral("en_attente"));
    const QString goneCow = m_f->animal(m_farm, QStringLiteral("Supprimée"));
    m_f->cycle(goneCow, day(-50));
    m_f->heatEvent(QStringLiteral("h-gone"), goneCow, 0.8, 0.3);
    m_f->heatEvent(QStringLiteral("h-kept"), m_cow, 0.8, 0.3);
    m_db->db().execute(
        QStringLiteral("UPDATE reproduction_cycles SET deleted_at = '2024-03-01' WHERE id = ?1"), {cycle});
    m_db->db().execute(QStringLiteral("UPDATE inseminations SET deleted_at = '2024-03-01' WHERE id = ?1"),
                       {ins});
    m_db->db().execute(QStringLiteral("UPDATE animals SET deleted_at = '2024-03-01' WHERE id = ?1"),
                       {goneCow});
    QStringList ids;
    for (const AlertCandidate &a : candidates())
        ids << a.id;
    QCOMPARE(ids, QStringList{QStringLiteral("heat-h-kept")});
}

// Each date sits on a rule boundary counted from the local day 2024-03-06. Counted from the UTC
// day, 2024-03-05, it would fall one day off the boundary. For example, 2024-01-21 is 45 days
// before 2024-03-06 but only 44 before 2024-03-05.
void TestAlertGenerator::daysCountFromTheLocalToday_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QStringList>("expected"); // id prefixes
    QTest::addColumn<QString>("message");      // of the last one
    // 00:30 on 2024-03-06 in Algiers (UTC+1), still 2024-03-05 in UTC.
    QTest::newRow("IA 45 local days ago")
        << "pending"
        << "2024-01-21" << QStringList{QStringLiteral("diag-insem-")}
        << "IA réalisée il y a 45 jours. Effectuez une échographie pour confirmer la gestation.";
    QTest::newRow("calved 42 local days ago")
        << "calved"
        << "2024-01-24" << QStringList{QStringLiteral("fresh-over-")}
        << "42 jours post-vêlage. La période fresh est terminée, planifiez l'insémination.";
    QTest::newRow("IA planned yesterday, local") << "planned"
                                                 << "2024-03-05" << QStringList{} << "";
    QTest::newRow("IA planned today, local") << "planned"
                                             << "2024-03-06" << QStringList{QStringLiteral("next-ia-")}
                                             << "Insémination planifiée dans 0 jour (06/03/2024)";
    QTest::newRow("onboarded, due today, local") << "onboarded"
                                                 << "2023-05-31" << QStringList{QStringLiteral("calving-")}
                                                 << "Vêlage prévu dans 0 jours (06/03/2024)";
}

void TestAlertGenerator::daysCountFromTheLocalToday()
{
    QFETCH(QString, kind);
    QFETCH(QString, date);
    QFETCH(QStringList, expected);
    QFETCH(QString, message);
    // QTimeZone(3600) is a fixed offset of UTC+1. The clock's time and its zone are both set, so
    // local today is the 6th.
    m_clock->set(QDateTime(QDate(2024, 3, 6), QTime(0, 30), QTimeZone(3600)));
    m_clock->setTimeZone(QTimeZone(3600));
    QString source;
    if (kind == QStringLiteral("pending"))
        source = m_f->insemination(m_cow, date, QStringLiteral("en_attente"), QStringLiteral("2025-01-01"));
    else if (kind == QStringLiteral("calved"))
        source = m_f->cycle(m_cow, date);
    else if (kind == QStringLiteral("planned"))
        source = m_f->cycle(m_cow, QStringLiteral("2024-03-01"), false, QStringLiteral("ACTIVE"), date);
    else
        source = m_f->cycle(m_cow, date, true, QStringLiteral("actif"));
    // Through the generator run, which takes today from the clock.
    QStringList prefixes;
    for (const QString &id : syncNotificationsToDb(m_db->db(), *m_clock, nullptr).insertedIds)
        prefixes << id.chopped(source.size());
    QCOMPARE(prefixes, expected);
    // The stored row is read back to check that the message counts days from the local date too.
    if (!expected.isEmpty())
        QCOMPARE(notification(expected.last() + source).value(QStringLiteral("message")).toString(), message);
}

// Three cycles with the same calving date. The default status and "actif" both raise fresh-over
// and diag, while "CLOSED" raises nothing.
void TestAlertGenerator::eachCycleHasItsOwnAlerts()
{
    const QString c1 = m_f->cycle(m_cow, day(-50));
    const QString c2 = m_f->cycle(m_cow, day(-50), false, QStringLiteral("actif"));
    m_f->cycle(m_cow, day(-50), false, QStringLiteral("CLOSED"));
    QStringList ids;
    for (const AlertCandidate &a : candidates())
        ids << a.id;
    // Both lists are sorted, because only the set of ids is asserted, not the order of cycles.
    ids.sort();
    QStringList expected{QLatin1String("fresh-over-") + c1, QLatin1String("diag-") + c1,
                         QLatin1String("fresh-over-") + c2, QLatin1String("diag-") + c2};
    expected.sort();
    QCOMPARE(ids, expected);
}

// When two sources give the same id, only the first candidate is kept. The cycle's alerts come
// before the insemination's, so the stored diag row is the cycle's pregnancy check and not the
// insemination's diagnosis.
void TestAlertGenerator::duplicateIdsKeepTheFirst()
{
    // A cycle id "insem-abc" and an insemination id "abc" both make "diag-insem-abc".
    const QString cycle = m_f->cycle(m_cow, day(-50));
    m_db->db().execute(QStringLiteral("UPDATE reproduction_cycles SET id = 'insem-abc' WHERE id = ?1"),
                       {cycle});
    const QString ins = m_f->insemination(m_cow, day(-50), QStringLiteral("en_attente"));
    m_db->db().execute(QStringLiteral("UPDATE inseminations SET id = 'abc' WHERE id = ?1"), {ins});
    QStringList ids;
    for (const AlertCandidate &a : candidates())
        ids << a.id;
    QCOMPARE(ids, (QStringList{QStringLiteral("fresh-over-insem-abc"), QStringLiteral("diag-insem-abc")}));
    const auto report = syncNotificationsToDb(m_db->db(), *m_clock, nullptr);
    QCOMPARE(report.insertedIds, ids);
    QCOMPARE(notification(QStringLiteral("diag-insem-abc")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Bella — Vérification de gestation"));
}

// Covers one sync run end to end: insert, skip, removal, notifier calls and reruns.
void TestAlertGenerator::generatorRun()
{
    const QString cycle = m_f->cycle(m_cow, day(-50)); // fresh-over and diag hold
    // A row that is already read and has the diag alert's id blocks that alert, so only fresh-over
    // is inserted.
    m_f->notification(QLatin1String("diag-") + cycle, m_cow, QStringLiteral("2024-01-01T00:00:00.000Z"), true,
                      QStringLiteral("Lue il y a longtemps"));
    // Unread rows that match no current alert are removed (removed = 1), while read ones such as
    // stale-read stay.
    m_f->notification(QStringLiteral("stale-unread"), m_cow, QStringLiteral("2024-01-01T00:00:00.000Z"),
                      false);
    m_f->notification(QStringLiteral("stale-read"), m_cow, QStringLiteral("2024-01-01T00:00:00.000Z"), true);
    test::RecordingNotifier notifier;

    const AlertSyncReport first = syncNotificationsToDb(m_db->db(), *m_clock, &notifier);
    QCOMPARE(first.insertedIds, QStringList{QLatin1String("fresh-over-") + cycle});
    QCOMPARE(first.removed, 1);
    QCOMPARE(notificationIds(),
             (QStringList{QLatin1String("diag-") + cycle, QLatin1String("fresh-over-") + cycle,
                          QStringLiteral("stale-read")}));
    // Shown once, for the inserted row only.
    QCOMPARE(notifier.shown.size(), 1);
    QCOMPARE(notifier.shown.first().first, QStringLiteral("Bella — Fenêtre d'IA ouverte"));
    QCOMPARE(
        notifier.shown.first().second,
        QStringLiteral("50 jours post-vêlage. La période fresh est terminée, planifiez l'insémination."));
    // The inserted row takes its created_at from the clock, starts unread, and carries the rule's
    // type, link and animal.
    const Row inserted = notification(QStringLiteral("fresh-over-") + cycle);
    QCOMPARE(inserted.value(QStringLiteral("created_at")).toString(), m_clock->nowIso());
    QCOMPARE(inserted.value(QStringLiteral("read")).toInt(), 0);
    QCOMPARE(inserted.value(QStringLiteral("type")).toString(), QStringLiteral("reproduction_alert"));
    QCOMPARE(inserted.value(QStringLiteral("link")).toString(), QStringLiteral("/inseminations"));
    QCOMPARE(inserted.value(QStringLiteral("animal_id")).toString(), m_cow);
    // The read row with an alert's id is left as it was.
    QCOMPARE(notification(QStringLiteral("diag-") + cycle).value(QStringLiteral("title")).toString(),
             QStringLiteral("Lue il y a longtemps"));
    QCOMPARE(notification(QStringLiteral("diag-") + cycle).value(QStringLiteral("read")).toInt(), 1);

    // Running again changes nothing and shows nothing.
    m_clock->advanceMs(60'000);
    const AlertSyncReport second = syncNotificationsToDb(m_db->db(), *m_clock, &notifier);
    QVERIFY(second.insertedIds.isEmpty());
    QCOMPARE(second.removed, 0);
    QCOMPARE(notifier.shown.size(), 1);
    QCOMPARE(
        notification(QStringLiteral("fresh-over-") + cycle).value(QStringLiteral("created_at")).toString(),
        inserted.value(QStringLiteral("created_at")).toString());

    // Read while the rule holds: it never comes back unread.
    m_f->store.notifications.markRead(QStringLiteral("fresh-over-") + cycle);
    syncNotificationsToDb(m_db->db(), *m_clock, &notifier);
    QCOMPARE(notification(QStringLiteral("fresh-over-") + cycle).value(QStringLiteral("read")).toInt(), 1);

    // No rule holds any more (day 130): read rows stay, unread ones go.
    m_f->notification(QStringLiteral("unread-other"), m_cow, QStringLiteral("2024-03-01T00:00:00.000Z"),
                      false);
    // 50 + 80 = 130 days after calving: past fresh-over's last day (119) and before dry starts
    // (220), so no rule holds.
    m_clock->advanceMs(80 * days::kDayMs);
    const AlertSyncReport later = syncNotificationsToDb(m_db->db(), *m_clock, &notifier);
    QCOMPARE(later.candidates, 0);
    // The only unread row left, unread-other, is the one removed; the read alert rows and
    // stale-read remain.
    QCOMPARE(later.removed, 1);
    QCOMPARE(notificationIds(),
             (QStringList{QStringLiteral("diag-") + cycle, QStringLiteral("fresh-over-") + cycle,
                          QStringLiteral("stale-read")}));
    QCOMPARE(notifier.shown.size(), 1);
}

// Removal and reinsertion follow the rule: once it stops holding the unread row goes, and when it
// holds again a fresh row is inserted and shown.
void TestAlertGenerator::staleAlertComesBackAsNew()
{
    const QString ins = m_f->insemination(m_cow, day(-45), QStringLiteral("en_attente"));
    test::RecordingNotifier notifier;
    QCOMPARE(syncNotificationsToDb(m_db->db(), *m_clock, &notifier).insertedIds,
             QStringList{QStringLiteral("diag-insem-") + ins});

    // The diagnosis is entered: the unread alert goes at the next run.
    m_f->store.inseminations.updateResult(ins, QStringLiteral("réussie"));
    // Setting the result through the store ends the pending state, so the unread alert is removed.
    QCOMPARE(syncNotificationsToDb(m_db->db(), *m_clock, &notifier).removed, 1);
    QVERIFY(notificationIds().isEmpty());

    // Its rule holds again: a new row, shown anew.
    m_db->db().execute(QStringLiteral("UPDATE inseminations SET status = 'en_attente' WHERE id = ?1"), {ins});
    QCOMPARE(syncNotificationsToDb(m_db->db(), *m_clock, &notifier).insertedIds,
             QStringList{QStringLiteral("diag-insem-") + ins});
    // The second showing proves the reinserted row was treated as new.
    QCOMPARE(notifier.shown.size(), 2);
}

// The cycle is at day 220, so dry holds. With heat_events dropped, the heat query fails and only
// h1's alert is lost; the sync still inserts the dry alert.
void TestAlertGenerator::heatQueryFailureOnlyDropsHeatAlerts()
{
    const QString cycle = m_f->cycle(m_cow, day(-220));
    m_f->heatEvent(QStringLiteral("h1"), m_cow, 0.8, 0.3);
    m_db->db().execute(QStringLiteral("DROP TABLE heat_events"));
    const AlertSyncReport report = syncNotificationsToDb(m_db->db(), *m_clock, nullptr);
    QCOMPARE(report.insertedIds, QStringList{QLatin1String("dry-") + cycle});

    // Other queries are not forgiven.
    m_db->db().execute(QStringLiteral("DROP TABLE inseminations"));
    // A failing insemination query is not caught: the sync throws Error.
    QVERIFY_THROWS_EXCEPTION(Error, syncNotificationsToDb(m_db->db(), *m_clock, nullptr));
}

// The notifier only controls desktop display: rows are inserted whether permission is refused,
// fails or is granted.
void TestAlertGenerator::desktopPermission()
{
    // An IA planned for tomorrow gives exactly one alert on each run.
    m_f->cycle(m_cow, day(-10), false, QStringLiteral("ACTIVE"), day(1));
    test::RecordingNotifier refused(false);
    const AlertSyncReport denied = syncNotificationsToDb(m_db->db(), *m_clock, &refused);
    QCOMPARE(denied.insertedIds.size(), 1);
    QVERIFY(!denied.desktopNotifications);
    QVERIFY(refused.shown.isEmpty());
    QCOMPARE(refused.permissionRequests, 1);

    // The table is cleared between runs so that the same alert is inserted, and offered to the
    // notifier, again.
    m_db->db().execute(QStringLiteral("DELETE FROM notifications"));
    test::RecordingNotifier failing;
    failing.failRequest = true;
    QCOMPARE(syncNotificationsToDb(m_db->db(), *m_clock, &failing).insertedIds.size(), 1);
    QVERIFY(failing.shown.isEmpty());

    // Once granted, later runs do not ask again.
    m_db->db().execute(QStringLiteral("DELETE FROM notifications"));
    test::RecordingNotifier granted;
    // Granted on the first run; the second run does not ask again but still shows its row, giving
    // 1 request and 2 shown.
    QVERIFY(syncNotificationsToDb(m_db->db(), *m_clock, &granted).desktopNotifications);
    m_db->db().execute(QStringLiteral("DELETE FROM notifications"));
    syncNotificationsToDb(m_db->db(), *m_clock, &granted);
    QCOMPARE(granted.permissionRequests, 1);
    QCOMPARE(granted.shown.size(), 2);

    // Through the record store, with no notifier set: the table is still kept.
    m_db->db().execute(QStringLiteral("DELETE FROM notifications"));
    // Passing the store's own database and clock with no notifier still writes the row, which the
    // store counts as unread.
    syncNotificationsToDb(m_f->store.db(), m_f->store.clock(), nullptr);
    QCOMPARE(m_f->store.notifications.unreadCount(), 1);
}

// Runs the test class with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestAlertGenerator)
#include "tst_alert_generator.moc"
