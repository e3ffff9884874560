/*
 * Checks the calendar that computeCalendarEvents builds from inseminations, reproduction cycles
 * and notifications, and the JSON record, date bounds and errors of getCalendarEvents. It also
 * covers the iCalendar export with its escaping and line folding. init gives each test a fresh
 * temporary database, a fixed clock and a FarmFixture built on both, plus one farm and a cow named
 * Bella. Tests add rows through the fixture, sometimes edit columns with direct SQL, then compare
 * events. Each event id is a kind prefix ("ins-", "pred-heat-", "calving-", "alert-" and so on)
 * followed by the id of the source row, so tests find events by prefix plus id.
 */
#include "FarmFixture.h"
#include "TestSupport.h"

#include "core/reproduction/CalendarEngine.h"
#include "core/reproduction/ICalendar.h"
#include "core/util/DayMath.h"
#include "core/util/Error.h"

#include <QJsonArray>
#include <QtTest>

using namespace hestal;

namespace {

// Keys events by id, dropping their order, so tests using it check which events exist, not their
// sequence; an id seen twice would keep only the last event.
QHash<QString, CalendarEvent> byId(const QList<CalendarEvent> &events)
{
    QHash<QString, CalendarEvent> map;
    for (const CalendarEvent &e : events)
        map.insert(e.id, e);
    return map;
}

// Keeps the engine's order, for tests where the sequence itself is checked.
QStringList idsOf(const QList<CalendarEvent> &events)
{
    QStringList ids;
    for (const CalendarEvent &e : events)
        ids << e.id;
    return ids;
}

// Turns a stored timestamp into milliseconds for range bounds and export stamps; the optional is
// used unchecked, so callers pass only well-formed literals.
qint64 ms(const QString &iso)
{
    return *days::parseStored(iso);
}

} // namespace

// Each slot is one Qt Test case; a slot ending in _data supplies the rows that its same-named test
// runs once per row.
class TestCalendarEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void inseminationEvents_data();
    void inseminationEvents();
    void eventFields();
    void rangeKeepsPredictions_data();
    void rangeKeepsPredictions();
    void boundsAreLocalMidnightForDates();
    void cycleEvents_data();
    void cycleEvents();
    void predictedAndRecordedCalvingBothShow();
    void predictedCalvingIsTheExpectedDate_data();
    void predictedCalvingIsTheExpectedDate();
    void onboardedCowShowsNoCalving();
    void serverDeletedRowsGiveNoEvents();
    void notificationsPlacedFromToday_data();
    void notificationsPlacedFromToday();
    void leftAnimalsKeepOnlyNotifications();
    void unreadableDatesAreSkipped();
    void orderIsInseminationsCyclesNotifications();
    void getEventsRecord();
    void icalendarExport();
    void icalendarFolding_data();
    void icalendarFolding();

private:
    // Rebuilt in init for every test, so no rows leak between cases.
    std::unique_ptr<test::TempDatabase> m_db;
    std::unique_ptr<FixedClock> m_clock;
    // Built on the database and clock, and reset before the database in cleanup.
    std::unique_ptr<test::FarmFixture> m_f;
    // Ids of the farm and the cow named Bella, set in init; titles below end in ": Bella" because
    // of this name.
    QString m_farm, m_cow;

    // Asks for the range from 0 to the largest instant, so no recorded event dated on or after the
    // epoch is cut by the range.
    QList<CalendarEvent> all()
    {
        return computeCalendarEvents(m_db->db(), m_farm, 0, days::kMaxInstantMs, *m_clock);
    }
};

void TestCalendarEngine::init()
{
    m_db = std::make_unique<test::TempDatabase>();
    // A fixed "now" makes today, and so the placement of old notifications, the same on every run.
    m_clock = std::make_unique<FixedClock>(test::defaultTestNow()); // 2024-03-05T08:15:30.123Z
    m_f = std::make_unique<test::FarmFixture>(m_db->db(), *m_clock);
    m_farm = m_f->farm();
    m_cow = m_f->animal(m_farm, QStringLiteral("Bella"));
}

void TestCalendarEngine::cleanup()
{
    m_f.reset();
    m_db.reset();
}

void TestCalendarEngine::inseminationEvents_data()
{
    // Each row is one insemination of Bella with this date and status; every event it yields is
    // checked.
    QTest::addColumn<QString>("date");
    QTest::addColumn<QVariant>("status");      // invalid: NULL
    QTest::addColumn<QStringList>("expected"); // "prefix@day" of every event, in order
    // The predicted calving is the stored expected date, here the store's 280 days.
    const QStringList success{QStringLiteral("ins-@2025-01-10"), QStringLiteral("pred-dry-@2025-08-18"),
                              QStringLiteral("pred-calving-@2025-10-17")};
    // Pending adds a heat check 21 days later and a pregnancy check 45 days later: 2025-01-10 + 21
    // = 01-31 and + 45 = 02-24. The success row places dry-off 60 days before the 280-day calving
    // (10-17 − 60 = 08-18).
    const QStringList pending{QStringLiteral("ins-@2025-01-10"), QStringLiteral("pred-heat-@2025-01-31"),
                              QStringLiteral("pred-check-@2025-02-24")};
    // A failed insemination yields only its own event, with no predictions.
    const QStringList failed{QStringLiteral("ins-@2025-01-10")};
    QTest::newRow("réussie") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("réussie"))
                             << success;
    QTest::newRow("SUCCESS") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("SUCCESS"))
                             << success;
    // Capitals with an accented É still count as success, so matching folds case beyond ASCII.
    QTest::newRow("RÉUSSIE in capitals")
        << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("RÉUSSIE")) << success;
    QTest::newRow("en_attente") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("en_attente"))
                                << pending;
    QTest::newRow("PENDING") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("PENDING"))
                             << pending;
    QTest::newRow("EN_ATTENTE") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("EN_ATTENTE"))
                                << pending;
    // An empty status and a NULL one both fall back to the pending predictions.
    QTest::newRow("empty status") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("")) << pending;
    QTest::newRow("NULL status") << "2025-01-10" << QVariant() << pending;
    QTest::newRow("échouée") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("échouée")) << failed;
    QTest::newRow("FAILURE") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("FAILURE")) << failed;
    // 2024 is a leap year: 02-08 + 21 lands on 02-29, and + 45 lands on 03-24.
    QTest::newRow("pending across leap day")
        << QStringLiteral("2024-02-08") << QVariant(QStringLiteral("en_attente"))
        << QStringList{QStringLiteral("ins-@2024-02-08"), QStringLiteral("pred-heat-@2024-02-29"),
                       QStringLiteral("pred-check-@2024-03-24")};
    // 2023-05-25 + 280 days is 2024-02-29, and 60 days before is 2023-12-31, so both the year end
    // and the leap day are crossed.
    QTest::newRow("success across year end")
        << QStringLiteral("2023-05-25") << QVariant(QStringLiteral("réussie"))
        << QStringList{QStringLiteral("ins-@2023-05-25"), QStringLiteral("pred-dry-@2023-12-31"),
                       QStringLiteral("pred-calving-@2024-02-29")};
}

void TestCalendarEngine::inseminationEvents()
{
    QFETCH(QString, date);
    QFETCH(QVariant, status);
    QFETCH(QStringList, expected);
    // An invalid QVariant becomes nullopt, so the status column is stored as NULL.
    const QString id =
        m_f->insemination(m_cow, date, status.isValid() ? std::optional(status.toString()) : std::nullopt);
    QStringList got;
    for (const CalendarEvent &e : all()) {
        // Every event this row makes must come from the one insemination, so each id ends with its
        // id.
        QVERIFY2(e.id.endsWith(id), qPrintable(e.id));
        // Strips the row id and keeps the kind prefix plus the day, e.g. "pred-heat-@2025-01-31".
        got << e.id.chopped(id.size()) + QStringLiteral("@") + e.start.left(10);
        // All-day events start at midnight UTC, written with milliseconds and a Z.
        QCOMPARE(e.start, e.start.left(10) + QStringLiteral("T00:00:00.000Z"));
    }
    QCOMPARE(got, expected);
}

void TestCalendarEngine::eventFields()
{
    const QString ok =
        m_f->insemination(m_cow, QStringLiteral("2025-01-10"), QString(QStringLiteral("réussie")));
    // A second animal with an empty name, to check the "Animal Inconnu" fallback in names and
    // titles.
    const QString pending =
        m_f->insemination(m_f->animal(m_farm, QStringLiteral("")), QStringLiteral("2025-01-10"),
                          QString(QStringLiteral("en_attente")));
    const auto events = byId(all());

    const CalendarEvent done = events.value(QStringLiteral("ins-") + ok);
    QCOMPARE(done.title, QString(QStringLiteral("IA: Bella")));
    QCOMPARE(done.type, QString(QStringLiteral("INSEMINATION")));
    QCOMPARE(done.kind, CalendarEventKind::Insemination);
    QCOMPARE(done.animalId, m_cow);
    QCOMPARE(done.animalName, QString(QStringLiteral("Bella")));
    // All-day events end where they start; the one-day span is added only in the iCalendar export.
    QCOMPARE(done.end, done.start);
    QVERIFY(done.allDay);
    // The legacy method column keeps its schema default.
    QCOMPARE(done.meta,
             (QList<QPair<QString, QJsonValue>>{{QStringLiteral("type"), QStringLiteral("ARTIFICIAL")},
                                                {QStringLiteral("status"), QStringLiteral("réussie")}}));

    const CalendarEvent dry = events.value(QStringLiteral("pred-dry-") + ok);
    QCOMPARE(dry.title, QString(QStringLiteral("Tarissement: Bella")));
    QCOMPARE(dry.kind, CalendarEventKind::PredictedDryOff);
    // Predictions point back to the insemination they come from and mark themselves as
    // predictions.
    QCOMPARE(dry.meta, (QList<QPair<QString, QJsonValue>>{{QStringLiteral("predictedFrom"), ok},
                                                          {QStringLiteral("isPrediction"), true}}));
    QCOMPARE(events.value(QStringLiteral("pred-calving-") + ok).title,
             QString(QStringLiteral("Vêlage Prévu: Bella")));
    QCOMPARE(events.value(QStringLiteral("pred-calving-") + ok).kind, CalendarEventKind::PredictedCalving);

    const CalendarEvent heat = events.value(QStringLiteral("pred-heat-") + pending);
    // Pending predictions use the fallback name, since this insemination belongs to the unnamed
    // animal.
    QCOMPARE(heat.title, QString(QStringLiteral("Retour Chaleur?: Animal Inconnu")));
    QCOMPARE(heat.animalName, QString(QStringLiteral("Animal Inconnu")));
    QCOMPARE(heat.kind, CalendarEventKind::PredictedHeat);
    QCOMPARE(heat.type, QString(QStringLiteral("HEAT")));
    QCOMPARE(events.value(QStringLiteral("pred-check-") + pending).title,
             QString(QStringLiteral("Diag. Gestation: Animal Inconnu")));
    QCOMPARE(events.value(QStringLiteral("pred-check-") + pending).kind,
             CalendarEventKind::PredictedPregnancyCheck);
    QCOMPARE(events.value(QStringLiteral("pred-check-") + pending).type,
             QString(QStringLiteral("PREGNANCY_CHECK")));

    // The JSON form turns meta into a nested object and keeps the allDay flag.
    const QJsonObject json = done.toJson();
    QCOMPARE(json.value(QStringLiteral("meta")).toObject().value(QStringLiteral("status")).toString(),
             QString(QStringLiteral("réussie")));
    QCOMPARE(json.value(QStringLiteral("allDay")).toBool(), true);
}

void TestCalendarEngine::rangeKeepsPredictions_data()
{
    // Each row is a requested range around an insemination and a recorded calving, both dated
    // 2025-01-10.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("doneShown");
    // Both bounds are inclusive: a range that starts or ends exactly on the day keeps the day's
    // events.
    QTest::newRow("start on the day") << "2025-01-10T00:00:00.000Z"
                                      << "2025-01-31T00:00:00.000Z" << true;
    QTest::newRow("end on the day") << "2024-12-01T00:00:00.000Z"
                                    << "2025-01-10T00:00:00.000Z" << true;
    // One millisecond past either side of midnight is enough to drop the recorded events.
    QTest::newRow("range after") << "2025-01-10T00:00:00.001Z"
                                 << "2026-01-01T00:00:00.000Z" << false;
    QTest::newRow("range before") << "2024-01-01T00:00:00.000Z"
                                  << "2025-01-09T23:59:59.999Z" << false;
}

void TestCalendarEngine::rangeKeepsPredictions()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, doneShown);
    const QString ins =
        m_f->insemination(m_cow, QStringLiteral("2025-01-10"), QString(QStringLiteral("réussie")));
    // A cycle whose calving is on the same day as the insemination, so recorded calvings are
    // filtered like inseminations.
    const QString cycle = m_f->cycle(m_cow, QStringLiteral("2025-01-10"));
    // Unlike all(), this call passes the row's bounds, read through ms().
    const auto events = byId(computeCalendarEvents(m_db->db(), m_farm, ms(start), ms(end), *m_clock));
    QCOMPARE(events.contains(QStringLiteral("ins-") + ins), doneShown);
    QCOMPARE(events.contains(QStringLiteral("calving-") + cycle), doneShown);
    // Predictions ignore the range.
    QVERIFY(events.contains(QStringLiteral("pred-dry-") + ins));
    QVERIFY(events.contains(QStringLiteral("pred-calving-") + ins));
}

void TestCalendarEngine::boundsAreLocalMidnightForDates()
{
    // The insemination day is midnight UTC. A bare date as start is local midnight: an hour
    // earlier in Algiers (still in range), an hour later at UTC−1 (out of range).
    const QString ins =
        m_f->insemination(m_cow, QStringLiteral("2025-01-10"), QString(QStringLiteral("échouée")));
    // Sets the clock's zone and then asks with a bare date as start and an empty end, returning
    // how many events came back.
    const auto count = [&](const QTimeZone &zone) {
        m_clock->setTimeZone(zone);
        const QJsonObject r = getCalendarEvents(m_db->db(), *m_clock,
                                                {m_farm, QStringLiteral("2025-01-10"), QStringLiteral("")});
        return r.value(QStringLiteral("events")).toArray().size();
    };
    // QTimeZone(3600) is UTC+1: local midnight is 2025-01-09T23:00Z, before the event, so the
    // event counts.
    QCOMPARE(count(QTimeZone(3600)), 1);
    QCOMPARE(count(QTimeZone::utc()), 1);
    // At UTC−1 local midnight is 01:00Z on the 10th, after the event at 00:00Z, so nothing is
    // returned.
    QCOMPARE(count(QTimeZone(-3600)), 0);
    // A zone designator makes the bound exact whatever the local zone.
    m_clock->setTimeZone(QTimeZone(-3600));
    // 00:30 at +01:00 is 2025-01-09T23:30Z, before the event, so it is kept although the clock's
    // zone is UTC−1.
    const QJsonObject exact = getCalendarEvents(
        m_db->db(), *m_clock, {m_farm, QStringLiteral("2025-01-10T00:30:00+01:00"), QStringLiteral("")});
    QCOMPARE(exact.value(QStringLiteral("events")).toArray().size(), 1);
    QCOMPARE(exact.value(QStringLiteral("events"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("id"))
                 .toString(),
             QStringLiteral("ins-") + ins);
}

void TestCalendarEngine::cycleEvents_data()
{
    // Each row makes one cycle of Bella calving on 2024-01-31, with this status and initial flag,
    // and may add a failed insemination.
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<QString>("inseminationDate"); // empty: none
    QTest::addColumn<QStringList>("expected");
    // An active cycle with no later insemination gives the recorded calving and a predicted heat
    // after it.
    QTest::newRow("ACTIVE, no insemination")
        << QStringLiteral("ACTIVE") << false << QStringLiteral("")
        << QStringList{QStringLiteral("calving-"), QStringLiteral("pred-heat-cyc-")};
    // The French "actif" is read the same as ACTIVE.
    QTest::newRow("actif counts as active")
        << QStringLiteral("actif") << false << QStringLiteral("")
        << QStringList{QStringLiteral("calving-"), QStringLiteral("pred-heat-cyc-")};
    // A closed cycle gives nothing, not even its recorded calving.
    QTest::newRow("closed cycle") << "CLOSED" << false << "" << QStringList{};
    // An insemination before the calving does not stop the heat prediction.
    QTest::newRow("inseminated only before calving")
        << QStringLiteral("ACTIVE") << false << QStringLiteral("2023-06-01")
        << QStringList{QStringLiteral("calving-"), QStringLiteral("pred-heat-cyc-")};
    // An insemination on the calving day already counts as following it and removes the heat
    // prediction.
    QTest::newRow("inseminated on the calving day")
        << QStringLiteral("ACTIVE") << false << QStringLiteral("2024-01-31")
        << QStringList{QStringLiteral("calving-")};
    QTest::newRow("inseminated after calving")
        << QStringLiteral("ACTIVE") << false << QStringLiteral("2024-03-01")
        << QStringList{QStringLiteral("calving-")};
    // Onboarding keeps a pregnant cow's insemination date in calving_date: no calving happened.
    QTest::newRow("initial cycle from onboarding") << "actif" << true << "" << QStringList{};
}

void TestCalendarEngine::cycleEvents()
{
    QFETCH(QString, status);
    QFETCH(bool, initial);
    QFETCH(QString, inseminationDate);
    QFETCH(QStringList, expected);
    // The fourth argument is the cycle's status and the third marks it as the onboarding cycle.
    const QString cycle = m_f->cycle(m_cow, QStringLiteral("2024-01-31"), initial, status);
    if (!inseminationDate.isEmpty())
        m_f->insemination(m_cow, inseminationDate, QString(QStringLiteral("échouée")));
    QStringList got;
    for (const CalendarEvent &e : all()) {
        // Keeps only events made from this cycle, by the id suffix.
        if (!e.id.endsWith(cycle))
            continue;
        got << e.id.chopped(cycle.size());
        if (e.type == QStringLiteral("CALVING")) {
            QCOMPARE(e.start, QString(QStringLiteral("2024-01-31T00:00:00.000Z")));
            QCOMPARE(e.title, QString(QStringLiteral("Vêlage: Bella")));
            QCOMPARE(e.kind, CalendarEventKind::RecordedCalving);
            QCOMPARE(e.meta,
                     (QList<QPair<QString, QJsonValue>>{{QStringLiteral("calfId"), QJsonValue::Null}}));
        } else {
            QCOMPARE(e.start,
                     QString(QStringLiteral("2024-03-13T00:00:00.000Z"))); // 42 days, across February 29
            QCOMPARE(e.title, QString(QStringLiteral("Chaleur Prévue: Bella")));
            QCOMPARE(e.type, QStringLiteral("HEAT"));
            QCOMPARE(e.kind, CalendarEventKind::PredictedHeatAfterCalving);
            QCOMPARE(e.meta,
                     (QList<QPair<QString, QJsonValue>>{{QStringLiteral("predictedFromCalving"), true},
                                                        {QStringLiteral("isPrediction"), true}}));
        }
    }
    QCOMPARE(got, expected);
}

void TestCalendarEngine::predictedAndRecordedCalvingBothShow()
{
    // 2024-01-10 + 280 days is 2024-10-16 in the leap year, one day after the recorded calving
    // below.
    const QString ins =
        m_f->insemination(m_cow, QStringLiteral("2024-01-10"), QString(QStringLiteral("réussie")));
    const QString cycle = m_f->cycle(m_cow, QStringLiteral("2024-10-15"));
    const auto events = byId(all());
    // The predicted and the recorded calving are kept apart even a day apart, each under its own
    // id.
    QCOMPARE(events.value(QStringLiteral("pred-calving-") + ins).start,
             QString(QStringLiteral("2024-10-16T00:00:00.000Z")));
    QCOMPARE(events.value(QStringLiteral("calving-") + cycle).start,
             QString(QStringLiteral("2024-10-15T00:00:00.000Z")));
    // No insemination since that calving: the first heat after it is predicted too.
    QVERIFY(events.contains(QStringLiteral("pred-heat-cyc-") + cycle));
}

void TestCalendarEngine::predictedCalvingIsTheExpectedDate_data()
{
    QTest::addColumn<QString>("date");
    // An invalid QVariant binds NULL to the expected-date column.
    QTest::addColumn<QVariant>("expected"); // invalid: NULL
    QTest::addColumn<QString>("calving");
    // A readable stored date wins over the 280-day count: 10-08 rather than 10-17.
    QTest::newRow("stored date") << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("2025-10-08"))
                                 << QStringLiteral("2025-10-08");
    QTest::newRow("nothing stored: 280 days") << "2025-01-10" << QVariant() << "2025-10-17";
    // A stored value that is not a date falls back to 280 days instead of dropping the prediction.
    QTest::newRow("unreadable stored date: 280 days")
        << QStringLiteral("2025-01-10") << QVariant(QStringLiteral("bientôt"))
        << QStringLiteral("2025-10-17");
}

void TestCalendarEngine::predictedCalvingIsTheExpectedDate()
{
    QFETCH(QString, date);
    QFETCH(QVariant, expected);
    QFETCH(QString, calving);
    const QString ins = m_f->insemination(m_cow, date, QString(QStringLiteral("réussie")));
    // Writes the column directly, replacing whatever the fixture stored for this insemination.
    m_db->db().execute(QStringLiteral("UPDATE inseminations SET expected_calving_date = ?1 WHERE id = ?2"),
                       {expected, ins});
    QCOMPARE(byId(all()).value(QStringLiteral("pred-calving-") + ins).start,
             calving + QStringLiteral("T00:00:00.000Z"));
}

void TestCalendarEngine::onboardedCowShowsNoCalving()
{
    // A pregnant cow onboarded with only her due date: IA 2025-01-01 stored in both the initial
    // cycle's calving_date and the insemination.
    const QString cow = m_f->store.animals
                            .onboard({{QStringLiteral("elevage_id"), m_farm},
                                      {QStringLiteral("name"), QStringLiteral("Nouvelle")},
                                      {QStringLiteral("sex"), QStringLiteral("femelle")},
                                      {QStringLiteral("onboarding_status"), QStringLiteral("pregnant")},
                                      {QStringLiteral("estimated_due_date"), QStringLiteral("2025-10-08")}})
                            .value(QStringLiteral("id"))
                            .toString();
    // Gathers only the onboarded cow's events as "TYPE@day".
    QStringList got;
    for (const CalendarEvent &e : all())
        if (e.animalId == cow)
            got << e.type + QStringLiteral("@") + e.start.left(10);
    // 2025-01-01 + 280 days is 10-08 and 60 days before that is 08-09. The single CALVING is the
    // prediction from the insemination; the onboarding cycle adds no recorded calving.
    QCOMPARE(got, (QStringList{QStringLiteral("INSEMINATION@2025-01-01"),
                               QStringLiteral("DRY_OFF@2025-08-09"), QStringLiteral("CALVING@2025-10-08")}));
}

void TestCalendarEngine::serverDeletedRowsGiveNoEvents()
{
    // The only row that stays; it is failed, so it yields a single event.
    const QString kept =
        m_f->insemination(m_cow, QStringLiteral("2025-01-10"), QString(QStringLiteral("échouée")));
    const QString gone =
        m_f->insemination(m_cow, QStringLiteral("2025-02-10"), QString(QStringLiteral("en_attente")));
    const QString goneCycle = m_f->cycle(m_cow, QStringLiteral("2024-12-01"));
    // A whole animal with its insemination, cycle and notification, all hidden once the animal row
    // is marked deleted.
    const QString goneCow = m_f->animal(m_farm, QStringLiteral("Supprimée"));
    m_f->insemination(goneCow, QStringLiteral("2025-01-10"), QString(QStringLiteral("réussie")));
    m_f->cycle(goneCow, QStringLiteral("2024-11-01"));
    m_f->notification(QStringLiteral("n-gone"), goneCow, QStringLiteral("2024-03-06T10:00:00.000Z"));
    // Rows count as deleted once deleted_at is set; they stay in the tables but give no events.
    m_db->db().execute(
        QStringLiteral("UPDATE inseminations SET deleted_at = '2025-03-01T00:00:00.000Z' WHERE id = ?1"),
        {gone});
    m_db->db().execute(
        QStringLiteral(
            "UPDATE reproduction_cycles SET deleted_at = '2025-03-01T00:00:00.000Z' WHERE id = ?1"),
        {goneCycle});
    m_db->db().execute(
        QStringLiteral("UPDATE animals SET deleted_at = '2025-03-01T00:00:00.000Z' WHERE id = ?1"),
        {goneCow});
    // Deleted inseminations, cycles and animals give nothing, and neither do the records of a
    // deleted animal.
    QCOMPARE(idsOf(all()), QStringList{QStringLiteral("ins-") + kept});
}

void TestCalendarEngine::notificationsPlacedFromToday_data()
{
    // Each row places a notification created at this time, seen with the clock in the given zone;
    // the clock's now is 2024-03-05T08:15:30.123Z.
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<int>("zoneOffset");
    QTest::addColumn<QString>("start");
    // A notification from an earlier day moves to today's local midnight.
    QTest::newRow("three days ago → today (UTC)")
        << "2024-03-02T10:00:00.000Z" << 0 << "2024-03-05T00:00:00.000Z";
    // Local midnight of 03-05 at UTC+1 is 2024-03-04T23:00Z.
    QTest::newRow("three days ago → local midnight in Algiers")
        << "2024-03-02T10:00:00.000Z" << 3600 << "2024-03-04T23:00:00.000Z";
    // A time earlier today keeps its time, because it is not before today.
    QTest::newRow("earlier today keeps its time")
        << "2024-03-05T07:00:00.000Z" << 0 << "2024-03-05T07:00:00.000Z";
    QTest::newRow("tomorrow stays tomorrow") << "2024-03-06T09:30:00.000Z" << 0 << "2024-03-06T09:30:00.000Z";
    // A space-separated database time without a zone is read as UTC and returned in the ISO form
    // with Z.
    QTest::newRow("database time without zone") << "2024-03-06 09:30:00" << 0 << "2024-03-06T09:30:00.000Z";
}

void TestCalendarEngine::notificationsPlacedFromToday()
{
    QFETCH(QString, createdAt);
    QFETCH(int, zoneOffset);
    QFETCH(QString, start);
    m_f->notification(QStringLiteral("n1"), m_cow, createdAt, true, QStringLiteral("IA prévue pour Bella"));
    // Offset 0 uses the UTC zone itself rather than a fixed zero offset.
    m_clock->setTimeZone(zoneOffset == 0 ? QTimeZone::utc() : QTimeZone(zoneOffset));
    const auto events = all();
    QCOMPARE(events.size(), 1);
    const CalendarEvent &e = events.first();
    // Notification events take their id from the notification id with the "alert-" prefix.
    QCOMPARE(e.id, QString(QStringLiteral("alert-n1")));
    QCOMPARE(e.type, QString(QStringLiteral("ALERT")));
    // The title is the notification's message, not a title built from the animal name.
    QCOMPARE(e.title, QString(QStringLiteral("IA prévue pour Bella")));
    QCOMPARE(e.kind, CalendarEventKind::Alert);
    QCOMPARE(e.start, start);
    QCOMPARE(e.meta, (QList<QPair<QString, QJsonValue>>{
                         {QStringLiteral("type"), QStringLiteral("reproduction_alert")},
                         {QStringLiteral("notes"), QStringLiteral("Message")}}));
}

void TestCalendarEngine::leftAnimalsKeepOnlyNotifications()
{
    // An animal that leaves the herd after getting an insemination, a cycle and a notification.
    const QString gone = m_f->animal(m_farm, QStringLiteral("Partie"));
    m_f->insemination(gone, QStringLiteral("2024-01-10"), QString(QStringLiteral("réussie")));
    m_f->cycle(gone, QStringLiteral("2023-12-01"));
    m_f->notification(QStringLiteral("gone-alert"), gone, QStringLiteral("2024-03-05T09:00:00.000Z"));
    // Leaving the herd removes her insemination and cycle events but keeps her notification.
    m_f->leaveHerd(gone);
    // Not of this farm, or without an animal: never shown.
    m_f->notification(QStringLiteral("other-farm"),
                      m_f->animal(m_f->farm(QStringLiteral("Autre")), QStringLiteral("Voisine")),
                      QStringLiteral("2024-03-05T09:00:00.000Z"));
    // A notification without an animal, which is never shown.
    m_f->notification(QStringLiteral("no-animal"), QString(), QStringLiteral("2024-03-05T09:00:00.000Z"));
    // Only the departed animal's alert remains; the other farm's alert and the one without an
    // animal are left out.
    QCOMPARE(idsOf(all()), QStringList{QStringLiteral("alert-gone-alert")});
}

void TestCalendarEngine::unreadableDatesAreSkipped()
{
    // A date in words, a day/month/year date and a word as creation time are all unreadable.
    m_f->insemination(m_cow, QStringLiteral("le 10 janvier"), QString(QStringLiteral("réussie")));
    m_f->cycle(m_cow, QStringLiteral("31/01/2024"));
    m_f->notification(QStringLiteral("bad"), m_cow, QStringLiteral("hier"));
    // Has the shape of a stored date but names no real month, so it is skipped too.
    m_f->insemination(m_cow, QStringLiteral("2024-13-01"),
                      QString(QStringLiteral("réussie"))); // no 13th month
    m_f->notification(QStringLiteral("ok"), m_cow, QStringLiteral("2024-03-06T10:00:00.000Z"));
    // Unreadable rows are dropped one by one and do not stop the readable notification from
    // showing.
    QCOMPARE(idsOf(all()), QStringList{QStringLiteral("alert-ok")});
}

void TestCalendarEngine::orderIsInseminationsCyclesNotifications()
{
    // The notification is added first and has the earliest date, yet it comes last.
    m_f->notification(QStringLiteral("n"), m_cow, QStringLiteral("2024-03-06T10:00:00.000Z"));
    // The cycle's calving is later than the insemination, but order depends on the source, not the
    // date.
    const QString cycle = m_f->cycle(m_cow, QStringLiteral("2025-05-01"));
    const QString ins =
        m_f->insemination(m_cow, QStringLiteral("2025-01-10"), QString(QStringLiteral("en_attente")));
    // Events are grouped by source: inseminations, then cycles, then notifications; within a
    // source the recorded event comes before its predictions.
    QCOMPARE(idsOf(all()),
             (QStringList{QStringLiteral("ins-") + ins, QStringLiteral("pred-heat-") + ins,
                          QStringLiteral("pred-check-") + ins, QStringLiteral("calving-") + cycle,
                          QStringLiteral("pred-heat-cyc-") + cycle, QStringLiteral("alert-n")}));
}

void TestCalendarEngine::getEventsRecord()
{
    // Dates at both ends of the calendar, 1970-01-01 and 9999-12-31, to show that empty bounds cut
    // nothing.
    const QString early =
        m_f->insemination(m_cow, QStringLiteral("1970-01-01"), QString(QStringLiteral("échouée")));
    const QString late =
        m_f->insemination(m_cow, QStringLiteral("9999-12-31"), QString(QStringLiteral("échouée")));
    // The request holds the farm and empty start and end; the reply carries success and an events
    // array.
    const QJsonObject ok = getCalendarEvents(m_f->store.db(), m_f->store.clock(), {m_farm, {}, {}});
    QCOMPARE(ok.value(QStringLiteral("success")).toBool(), true);
    QStringList ids;
    for (const QJsonValue &v : ok.value(QStringLiteral("events")).toArray())
        ids << v.toObject().value(QStringLiteral("id")).toString();
    QCOMPARE(ids, (QStringList{QStringLiteral("ins-") + early, QStringLiteral("ins-") + late}));
    // The colour is the caller's to give: none without a table, the table's for each kind with one.
    QVERIFY(!ok.value(QLatin1String("events")).toArray().at(0).toObject().contains(QLatin1String("color")));
    const QJsonObject coloured =
        getCalendarEvents(m_f->store.db(), m_f->store.clock(), {m_farm, {}, {}}, [](CalendarEventKind kind) {
            return kind == CalendarEventKind::Insemination ? QStringLiteral("blue") : QStringLiteral("other");
        });
    for (const QJsonValue &v : coloured.value(QLatin1String("events")).toArray())
        QCOMPARE(v.toObject().value(QLatin1String("color")).toString(), QStringLiteral("blue"));

    // An unreadable start throws Error instead of returning a failure record.
    QVERIFY_THROWS_EXCEPTION(Error, getCalendarEvents(m_f->store.db(), m_f->store.clock(),
                                                      {m_farm, QStringLiteral("yesterday"), {}}));

    // Without a farm nothing is read: even a broken database answers with the record.
    m_db->db().execute(QStringLiteral("DROP TABLE notifications"));
    // An empty request returns a failure record without touching the database, so the missing
    // table causes no error.
    const QJsonObject missing = getCalendarEvents(m_f->store.db(), m_f->store.clock(), {});
    QCOMPARE(missing, (QJsonObject{{QStringLiteral("success"), false},
                                   {QStringLiteral("message"), QStringLiteral("elevageId is required")}}));
    // With a farm the tables are read, so the dropped notifications table makes the call throw.
    QVERIFY_THROWS_EXCEPTION(Error, getCalendarEvents(m_f->store.db(), m_f->store.clock(), {m_farm, {}, {}}));
}

void TestCalendarEngine::icalendarExport()
{
    const QString ins =
        m_f->insemination(m_cow, QStringLiteral("2025-01-10"), QString(QStringLiteral("réussie")));
    const auto events = all();
    // The arguments are the events, the stamp time in milliseconds, the calendar name and the zone
    // for local dates.
    const QByteArray ics = ical::exportEvents(events, ms(QStringLiteral("2024-03-05T08:15:30.123Z")),
                                              QStringLiteral("Hestal — Ferme, Nord"), QTimeZone(3600));
    QVERIFY(ics.startsWith("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"));
    QVERIFY(ics.endsWith("END:VCALENDAR\r\n"));
    // Removing every CRLF must leave no bare line feed, so each line ends in CRLF.
    QVERIFY(!QByteArray(ics).replace("\r\n", "").contains('\n')); // CRLF only
    const QString text =
        QString::fromUtf8(ical::exportEvents(events, ms(QStringLiteral("2024-03-05T08:15:30.123Z")),
                                             QStringLiteral("Hestal — Ferme, Nord"), QTimeZone(3600)));
    // The comma in the calendar name is escaped with a backslash, as in property values.
    QVERIFY(text.contains(QStringLiteral("X-WR-CALNAME:Hestal — Ferme\\, Nord\r\n")));
    // A successful insemination gives three events: the insemination, the dry-off and the
    // predicted calving.
    QCOMPARE(text.count(QStringLiteral("BEGIN:VEVENT")), 3);
    // Each UID is the event id with a fixed domain suffix, so the same event keeps the same UID on
    // every export.
    QVERIFY(text.contains(QStringLiteral("UID:ins-") + ins + QStringLiteral("@hestal.mevra\r\n")));
    QVERIFY(text.contains(QStringLiteral("UID:pred-calving-") + ins + QStringLiteral("@hestal.mevra\r\n")));
    // The stamp is written in UTC to the second; the milliseconds of the given time are dropped.
    QVERIFY(text.contains(QStringLiteral("DTSTAMP:20240305T081530Z\r\n")));
    // All-day events use DATE values, and the end is the next day, 2025-01-11, so one whole day is
    // covered.
    QVERIFY(text.contains(
        QStringLiteral("DTSTART;VALUE=DATE:20250110\r\nDTEND;VALUE=DATE:20250111\r\nSUMMARY:IA: Bella\r\n")));
    // The description lists the animal and then each meta pair, with escaped line breaks between
    // them.
    QVERIFY(
        text.contains(QStringLiteral("DESCRIPTION:Animal: Bella\\ntype: ARTIFICIAL\\nstatus: réussie\r\n")));
    // The same records give the same file: a re-import updates instead of duplicating.
    QCOMPARE(ical::exportEvents(all(), 0, QStringLiteral("x"), QTimeZone::utc()),
             ical::exportEvents(all(), 0, QStringLiteral("x"), QTimeZone::utc()));
}

void TestCalendarEngine::icalendarFolding_data()
{
    // Each row gives a value and the text escapeText must return; the same value then goes through
    // folding.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "Vêlage: Bella"
                           << "Vêlage: Bella";
    // Semicolons, commas and backslashes each get a backslash before them.
    QTest::newRow("specials") << "a;b,c\\d"
                              << "a\\;b\\,c\\\\d";
    // A bare LF and a CRLF both become one escaped \n.
    QTest::newRow("line breaks") << "l1\nl2\r\nl3"
                                 << "l1\\nl2\\nl3";
    // Values too long for one line: 200 one-byte characters, 120 two-byte é, and 90 two-byte
    // Arabic letters followed by an Arabic semicolon, which escaping leaves alone.
    QTest::newRow("long ascii") << QString(200, QLatin1Char('x')) << QString(200, QLatin1Char('x'));
    QTest::newRow("long accented") << QString(120, QChar(0xe9)) << QString(120, QChar(0xe9));
    QTest::newRow("long arabic") << QString(90, QChar(0x0628)) + QStringLiteral("؛")
                                 << QString(90, QChar(0x0628)) + QStringLiteral("؛");
}

void TestCalendarEngine::icalendarFolding()
{
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(ical::escapeText(value), escaped);
    const QString line = QStringLiteral("SUMMARY:") + ical::escapeText(value);
    // Folds the property line into bytes ending in CRLF, splitting where a physical line would
    // pass 75 octets.
    const QByteArray folded = ical::foldLine(line);
    QVERIFY(folded.endsWith("\r\n"));
    // Splitting on LF after dropping the final CRLF gives the physical lines, each still ending in
    // CR except the last.
    const QList<QByteArray> physical = folded.chopped(2).split('\n');
    QByteArray unfolded;
    for (int i = 0; i < physical.size(); ++i) {
        QByteArray part = physical.at(i);
        if (part.endsWith('\r'))
            part.chop(1);
        // Every physical line, not counting its CRLF, stays within 75 octets.
        QVERIFY2(part.size() <= 75, part.constData());
        // Every physical line is whole UTF-8 on its own.
        QCOMPARE(QString::fromUtf8(part).toUtf8(), part);
        if (i > 0) {
            // Every line after the first starts with one space, which unfolding removes before
            // joining.
            QVERIFY(part.startsWith(' '));
            part.remove(0, 1);
        }
        unfolded += part;
    }
    // Joining the lines again must give back the exact line that was folded.
    QCOMPARE(QString::fromUtf8(unfolded), line);
}

QTEST_GUILESS_MAIN(TestCalendarEngine)
#include "tst_calendar_engine.moc"
