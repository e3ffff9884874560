// What the server receives from the reproduction rules of the record store: a pregnancy
// diagnosis moves the animal, and an onboarded pregnant cow arrives with her initial cycle.
// Real loopback HTTP against hestal-refserver; each scenario ends with both sides compared.
#include "SyncChecks.h"
#include "core/reproduction/CalendarEngine.h"
#include "core/reproduction/CycleRules.h"
#include "core/util/DayMath.h"

#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// An insemination of 2024-01-10, its result still open; returns its id.
QString inseminate(SyncFixture &f, const QString &cowId)
{
    return f.store.inseminations
        .create(
            {{QStringLiteral("animal_id"), cowId}, {QStringLiteral("date"), QStringLiteral("2024-01-10")}})
        .value(QLatin1String("id"))
        .toString();
}

QString animalStatus(Database &db, const QString &id)
{
    return db.scalar(QStringLiteral("SELECT status FROM animals WHERE id = ?1"), {id}).toString();
}

// "TYPE@YYYY-MM-DD" of the farm's calendar events for one animal, in the engine's order.
QStringList calendarOf(Database &db, const QString &farmId, const QString &animalId)
{
    QStringList out;
    for (const CalendarEvent &e :
         computeCalendarEvents(db, farmId, 0, days::kMaxInstantMs, SystemClock::instance()))
        if (e.animalId == animalId)
            out << e.type + QLatin1Char('@') + e.start.left(10);
    return out;
}

} // namespace

class TestSyncRecordRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void diagnosisReachesTheServer_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("status");
        QTest::newRow("positive") << QStringLiteral("réussie") << QStringLiteral("pregnant");
        QTest::newRow("negative") << QStringLiteral("échouée") << QStringLiteral("breeding");
    }
    void diagnosisReachesTheServer()
    {
        QFETCH(QString, result);
        QFETCH(QString, status);
        SyncFixture f;
        const auto [farmId, cowId] = f.createFarmAndCow();
        const QString ins = inseminate(f, cowId);
        expectNoErrors(f.run());

        f.store.inseminations.updateResult(ins, result);
        const SyncResult r = f.run();
        expectNoErrors(r);
        QCOMPARE(r.pushed, 2); // the insemination and the animal
        QCOMPARE(f.server.record(QStringLiteral("animal"), cowId).value(QLatin1String("status")).toString(),
                 status);
        const QJsonObject diagnosed = f.server.record(QStringLiteral("insemination"), ins);
        QCOMPARE(diagnosed.value(QLatin1String("status")).toString(), result);
        QCOMPARE(diagnosed.value(QLatin1String("diagnosisDate")).toString(),
                 SystemClock::instance().today().toString(Qt::ISODate));
        expectInSync(f);

        // A later change on the server keeps the status the breeder set.
        f.server.upsert(
            QStringLiteral("animal"),
            {{QStringLiteral("id"), cowId}, {QStringLiteral("name"), QStringLiteral("Zina (serveur)")}});
        expectNoErrors(f.run());
        QCOMPARE(animalStatus(f.db(), cowId), status);
        expectInSync(f);
    }

    void serverChangeBeforeThePushDoesNotOverwriteTheDiagnosis()
    {
        SyncFixture f;
        const auto [farmId, cowId] = f.createFarmAndCow();
        const QString ins = inseminate(f, cowId);
        expectNoErrors(f.run());
        f.store.inseminations.updateResult(ins, QStringLiteral("réussie"));
        // Another device renames the cow before this one synchronises.
        f.server.upsert(
            QStringLiteral("animal"),
            {{QStringLiteral("id"), cowId}, {QStringLiteral("name"), QStringLiteral("Zina (serveur)")}});
        f.run();
        QCOMPARE(animalStatus(f.db(), cowId), QStringLiteral("pregnant"));
    }

    void onboardedPregnantCowAsPushed()
    {
        SyncFixture f;
        const QString farmId = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme")}})
                                   .value(QLatin1String("id"))
                                   .toString();
        // Only the due date is known: the insemination is dated 280 days before it.
        const QString cowId =
            f.store.animals
                .onboard({{QStringLiteral("elevage_id"), farmId},
                          {QStringLiteral("name"), QStringLiteral("Nouvelle")},
                          {QStringLiteral("sex"), QStringLiteral("femelle")},
                          {QStringLiteral("onboarding_status"), QStringLiteral("pregnant")},
                          {QStringLiteral("estimated_due_date"), QStringLiteral("2025-10-08")}})
                .value(QLatin1String("id"))
                .toString();
        const SyncResult r = f.run();
        expectNoErrors(r);
        QCOMPARE(r.pushed, 4);

        // The initial cycle is stored and sent with the insemination date in its calving date.
        const Row cycle = *f.db().selectOne(
            QStringLiteral("SELECT * FROM reproduction_cycles WHERE animal_id = ?1"), {cowId});
        const QString cycleId = cycle.value(QLatin1String("id")).toString();
        QCOMPARE(cycle.value(QLatin1String("calving_date")).toString(), QStringLiteral("2025-01-01"));
        QCOMPARE(cycle.value(QLatin1String("is_initial_without_calving")).toInt(), 1);
        const QJsonObject serverCycle = f.server.record(QStringLiteral("cycle"), cycleId);
        QCOMPARE(serverCycle.value(QLatin1String("motherId")).toString(), cowId);
        QCOMPARE(serverCycle.value(QLatin1String("calvingDate")).toString(), QStringLiteral("2025-01-01"));
        QCOMPARE(serverCycle.value(QLatin1String("isInitialWithoutCalving")), QJsonValue(true));
        const QJsonObject serverIns = f.server.records(QStringLiteral("insemination")).first().toObject();
        QCOMPARE(serverIns.value(QLatin1String("cycleId")).toString(), cycleId);
        QCOMPARE(serverIns.value(QLatin1String("date")).toString(), QStringLiteral("2025-01-01"));
        QCOMPARE(serverIns.value(QLatin1String("status")).toString(), QStringLiteral("réussie"));
        QCOMPARE(f.server.record(QStringLiteral("animal"), cowId).value(QLatin1String("status")).toString(),
                 QStringLiteral("pregnant"));
        expectInSync(f);

        // This device and a second one that pulls the herd show no calving on 2025-01-01, and the
        // calving expected on the due date.
        const QStringList expected{QStringLiteral("INSEMINATION@2025-01-01"),
                                   QStringLiteral("DRY_OFF@2025-08-09"),
                                   QStringLiteral("CALVING@2025-10-08")};
        QCOMPARE(calendarOf(f.db(), farmId, cowId), expected);
        TempDatabase second;
        SyncEngine other(second.db(), SystemClock::instance(), &f.http);
        expectNoErrors(other.runSyncCycle(f.server.apiUrl(), f.token, QStringLiteral("desktop-two")));
        QCOMPARE(calendarOf(second.db(), farmId, cowId), expected);
        RecordStore store(second.db(), SystemClock::instance());
        const Rows cycles = store.cycles.listByAnimal(cowId);
        QCOMPARE(cycles.size(), 1);
        QVERIFY(!cycles::recordedCalvingDate(cycles.first()));
        QVERIFY(!cycles::daysInMilk(cycles.first(), SystemClock::instance().today()));
        QCOMPARE(animalStatus(second.db(), cowId), QStringLiteral("pregnant"));
    }
};

QTEST_GUILESS_MAIN(TestSyncRecordRules)
#include "tst_sync_record_rules.moc"
