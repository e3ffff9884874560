/*
 * Tests the live heat detection path against a temporary database. Collar readings from a
 * simulated cow are stored round by round, runHeatDetection scores them and writes heat_events,
 * and syncNotificationsToDb turns an open event into a heat_alert notification. Each case gets a
 * fresh database and a fixed clock from init, and the clock has to be moved to the end of the
 * stored readings before each detection round. assignCollar links a collar number to an animal. A
 * collar with no animal is still scored and listed by collarHeatStatuses, but it creates no event.
 */
#include "CowStory.h"
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/host/HeatLive.h"
#include "core/reproduction/AlertGenerator.h"

#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// UTC makes a count of seconds give the same instant whatever the machine's time zone is.
QDateTime atSeconds(qint64 s)
{
    return QDateTime::fromSecsSinceEpoch(s, Qt::UTC);
}

// Reads every heat event with no filter or order, so the cases can only index the result safely
// because they expect at most one row.
QList<Row> events(Database &db)
{
    return db.select(QStringLiteral(
        "SELECT animal_id, status, heat_score, confidence, detected_at, ended_at FROM heat_events"));
}

} // namespace

class TestHeatLive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function, so no case sees another's rows or clock. The fixed clock's
    // zone is one hour ahead of UTC.
    void init()
    {
        m_db = std::make_unique<TempDatabase>();
        m_clock = std::make_unique<FixedClock>(atSeconds(kStart), QTimeZone(3600));
        // These two female animals on one farm are the only ones that assignCollar can link. The
        // assignments case shows that an unknown animal id throws.
        m_db->db().executeScript(QStringLiteral(
            "INSERT INTO elevages(id, name, created_at, updated_at) VALUES ('farm', 'Ferme', '2024-01-01', "
            "'2024-01-01');"
            "INSERT INTO animals(id, name, boucle_number, sex, elevage_id, created_at, updated_at) VALUES "
            "('cow-a', 'Blanchette', 'DZ01', 'femelle', 'farm', '2024-01-01', '2024-01-01'), "
            "('cow-b', 'Noiraude', 'DZ02', 'femelle', 'farm', '2024-01-01', '2024-01-01')"));
    }

    // Polling rounds every three hours: one heat gives one event, shown as an alert while the
    // heat lasts, and ended on its own once the heat is over.
    void oneEventPerHeatAcrossRounds()
    {
        Database &db = m_db->db();
        // Collar "7" must be on cow-a before detection, or no event can be tied to her (compare
        // collarWithoutCow).
        assignCollar(db, QStringLiteral("7"), QStringLiteral("cow-a"), *m_clock);
        // Five days with one heat starting at hour 3·24+17 = 89 and lasting twelve hours.
        const CowStory story{5, {{3 * 24 + 17, 12}}, {}, {}};
        const std::vector<HeatReading> readings = story.readings();
        QString statusDuringHeat;
        // Forty three-hour rounds over five days. Each round stores only the readings of its own
        // span and moves the clock to the end of that span before detecting, as a live poll would.
        for (qint64 t = kStart; t < kStart + 5 * kDay; t += 3 * kHour) {
            storeReadings(db, QStringLiteral("7"), readings, t, t + 3 * kHour);
            m_clock->set(atSeconds(t + 3 * kHour));
            runHeatDetection(db, *m_clock, heatConfigOf(db, *m_clock));
            // For t = start + 3·24+21 h, the round ends at hour 96, which is seven hours after the
            // onset at hour 89.
            if (t == kStart + 3 * kDay + 24 * kHour - 3 * kHour) { // round ending at the heat's 7th hour
                const QList<Row> during = events(db);
                QCOMPARE(during.size(), 1);
                statusDuringHeat = during[0].value(QLatin1String("status")).toString();
                // A sync at this point must leave exactly one heat_alert row for the single open
                // event.
                syncNotificationsToDb(db, *m_clock, nullptr);
                QCOMPARE(
                    db.scalar(QStringLiteral("SELECT COUNT(*) FROM notifications WHERE type = 'heat_alert'"))
                        .toInt(),
                    1);
            }
        }
        // The event was DETECTED while the heat lasted and is expired once later rounds pass its
        // end.
        QCOMPARE(statusDuringHeat, QStringLiteral("DETECTED"));
        const QList<Row> after = events(db);
        QCOMPARE(after.size(), 1);
        QCOMPARE(after[0].value(QLatin1String("animal_id")).toString(), QStringLiteral("cow-a"));
        QCOMPARE(after[0].value(QLatin1String("status")).toString(), QLatin1String(kHeatExpired));
        // The stored score must be at least 0.65, the same alert threshold that tst_heat_score
        // checks.
        QVERIFY(after[0].value(QLatin1String("heat_score")).toDouble() >= 0.65);
        const QDateTime onset =
            QDateTime::fromString(after[0].value(QLatin1String("detected_at")).toString(), Qt::ISODate);
        // The onset must fall between one hour before and six hours after the true onset at hour
        // 89, so between hours 88 and 95.
        QVERIFY(onset.toSecsSinceEpoch() >= kStart + (3 * 24 + 16) * kHour);
        QVERIFY(onset.toSecsSinceEpoch() <= kStart + (3 * 24 + 23) * kHour);
        // It lasted about as long as the heat (twelve hours).
        const QDateTime ended =
            QDateTime::fromString(after[0].value(QLatin1String("ended_at")).toString(), Qt::ISODate);
        // Seconds from onset to ended_at, turned into hours. A twelve-hour heat must give between
        // 8 and 14.
        const double hours = double(onset.secsTo(ended)) / 3600.0;
        QVERIFY2(hours >= 8 && hours <= 14, qPrintable(QString::number(hours)));
    }

    // A heat the breeder confirmed stays confirmed when the episode ends.
    void confirmedHeatIsKept()
    {
        Database &db = m_db->db();
        assignCollar(db, QStringLiteral("7"), QStringLiteral("cow-a"), *m_clock);
        const std::vector<HeatReading> readings = CowStory{5, {{3 * 24 + 17, 12}}, {}, {}}.readings();
        // Hour 95, six hours into the heat, so the event is open when the breeder confirms it.
        const qint64 midHeat = kStart + (3 * 24 + 23) * kHour;
        storeReadings(db, QStringLiteral("7"), readings, kStart, midHeat);
        m_clock->set(atSeconds(midHeat));
        runHeatDetection(db, *m_clock, heatConfigOf(db, *m_clock));
        RecordStore store(db, *m_clock);
        // An empty id here would mean the first round created no event.
        const QString id = db.scalar(QStringLiteral("SELECT id FROM heat_events")).toString();
        QVERIFY(!id.isEmpty());
        store.heat.eventsUpdateStatus(id, QStringLiteral("CONFIRMED"));
        storeReadings(db, QStringLiteral("7"), readings, midHeat, kStart + 5 * kDay);
        m_clock->set(atSeconds(kStart + 5 * kDay));
        // This second round runs past the end of the heat. The confirmed status must survive it,
        // and no second event may appear.
        runHeatDetection(db, *m_clock, heatConfigOf(db, *m_clock));
        QCOMPARE(db.scalar(QStringLiteral("SELECT status FROM heat_events")).toString(),
                 QStringLiteral("CONFIRMED"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM heat_events")).toInt(), 1);
    }

    // A collar on no cow is scored (the screen shows it) but raises nothing.
    void collarWithoutCow()
    {
        Database &db = m_db->db();
        // Four days with a heat starting at hour 2·24+17. midHeat is five hours into it.
        const std::vector<HeatReading> readings = CowStory{4, {{2 * 24 + 17, 12}}, {}, {}}.readings();
        const qint64 midHeat = kStart + (2 * 24 + 22) * kHour;
        // Collar "9" is never assigned, so its readings belong to no animal.
        storeReadings(db, QStringLiteral("9"), readings, kStart, midHeat);
        m_clock->set(atSeconds(midHeat));
        const HeatLiveReport report = runHeatDetection(db, *m_clock, heatConfigOf(db, *m_clock));
        QCOMPARE(report.collars, 1);
        QCOMPARE(report.eventsCreated, 0);
        QVERIFY(events(db).isEmpty());
        // The collar is listed by its number with an empty animal id. It is ready because more
        // than a day of readings lies behind it.
        const QList<CollarHeatStatus> statuses = collarHeatStatuses(db);
        QCOMPARE(statuses.size(), 1);
        QCOMPARE(statuses[0].animalNumber, QStringLiteral("9"));
        QVERIFY(statuses[0].animalId.isEmpty());
        QVERIFY(statuses[0].ready);
        QVERIFY(statuses[0].inHeat);
        QVERIFY(statuses[0].score >= 0.65);
        QVERIFY(!statuses[0].trend.isEmpty());
        // A round with nothing new reads nothing.
        QCOMPARE(runHeatDetection(db, *m_clock, heatConfigOf(db, *m_clock)).readings, 0);
    }

    // Collar links stay one-to-one. Moving a collar drops its old cow, giving a cow a new collar
    // drops the old collar, and an empty animal id clears the collar.
    void assignments()
    {
        Database &db = m_db->db();
        assignCollar(db, QStringLiteral("7"), QStringLiteral("cow-a"), *m_clock);
        assignCollar(db, QStringLiteral("7"), QStringLiteral("cow-b"), *m_clock); // the collar moves
        QCOMPARE(collarAssignments(db),
                 (QHash<QString, QString>{{QStringLiteral("7"), QStringLiteral("cow-b")}}));
        assignCollar(db, QStringLiteral("8"), QStringLiteral("cow-b"), *m_clock); // the cow changes collar
        QCOMPARE(collarAssignments(db),
                 (QHash<QString, QString>{{QStringLiteral("8"), QStringLiteral("cow-b")}}));
        // Clearing collar 8, the only remaining link, leaves no assignments at all.
        assignCollar(db, QStringLiteral("8"), QString(), *m_clock);
        QVERIFY(collarAssignments(db).isEmpty());
        // An animal id missing from the animals table is refused with Error.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 assignCollar(db, QStringLiteral("5"), QStringLiteral("nobody"), *m_clock));
        // A collar number made only of a space is refused too.
        QVERIFY_THROWS_EXCEPTION(Error,
                                 assignCollar(db, QStringLiteral(" "), QStringLiteral("cow-a"), *m_clock));
    }

private:
    // Held by unique_ptr so init can replace both before every case.
    std::unique_ptr<TempDatabase> m_db;
    std::unique_ptr<FixedClock> m_clock;
};

// Runs the cases under a console application without a GUI.
QTEST_GUILESS_MAIN(TestHeatLive)
#include "tst_heat_live.moc"
