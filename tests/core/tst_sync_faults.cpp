// Bad input and faults of the server, over real loopback HTTP: each scenario runs a cycle
// against the fault, checks what was kept, then lets a clean cycle finish and compares the
// local tables with the server's records.
#include "SyncCompare.h"
#include "SyncFixture.h"

#include "core/host/Startup.h"

#include <QThread>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

QJsonObject rule(const QString &path, const QString &action, const QString &entity = {}, int skip = 0,
                 int count = 1)
{
    QJsonObject r{{QStringLiteral("path"), path},
                  {QStringLiteral("action"), action},
                  {QStringLiteral("skip"), skip},
                  {QStringLiteral("count"), count}};
    if (!entity.isEmpty())
        r.insert(QStringLiteral("entity"), entity);
    return r;
}

// Clears the faults, lets one clean cycle run and checks both sides agree.
void recoverAndCompare(SyncFixture &f)
{
    f.server.setFaults({});
    const SyncResult clean = f.run();
    QVERIFY2(clean.errors.isEmpty(), qPrintable(clean.errors.join(QLatin1Char('\n'))));
    QCOMPARE(f.store.sync.count(), 0);
    const QStringList diffs = compareWithServer(f.db(), f.server.allRecords());
    QVERIFY2(diffs.isEmpty(), qPrintable(diffs.join(QLatin1Char('\n'))));
}

} // namespace

class TestSyncFaults : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void serverErrorInTheMiddleOfPages()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("200"), QStringLiteral("--milk-per-animal"),
                       QStringLiteral("6")});
        f.createFarmAndCow();
        // The second milk page fails.
        QJsonObject fail = rule(QStringLiteral("/sync/pull"), QStringLiteral("status"),
                                QStringLiteral("milk_production"), 1);
        fail.insert(QStringLiteral("status"), 500);
        f.server.setFaults({fail});
        const SyncResult r = f.run();
        QCOMPARE(r.errors, QStringList{QStringLiteral("Pull milk_production failed: Error: Pull HTTP 500")});
        // The first page stays with its cursor; later types and the push went on.
        QCOMPARE(f.pullCount(QStringLiteral("milk_production")), 1);
        const QJsonObject fifth = f.server.records(QStringLiteral("milk_production")).at(499).toObject();
        QCOMPARE(f.mark(QStringLiteral("milk_production")),
                 fifth.value(QLatin1String("updatedAt")).toString() + QLatin1Char('|') +
                     fifth.value(QLatin1String("id")).toString());
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM milk_productions")).toInt(), 500);
        QVERIFY(f.pullCount(QStringLiteral("sante")) > 0);
        QCOMPARE(r.pushed, 2);
        recoverAndCompare(f);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM milk_productions")).toInt(), 1200);
    }

    void databaseFailureKeepsEarlierPagesOfTheGroup()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("200"), QStringLiteral("--milk-per-animal"),
                       QStringLiteral("6")});
        // Three milk pages arrive together; writing a record of the second one fails (not a
        // refused row, which would wait aside, but a failure of the database itself).
        const QJsonArray milk = f.server.records(QStringLiteral("milk_production"));
        const QString poisoned = milk.at(700).toObject().value(QLatin1String("id")).toString();
        f.db().execute(QStringLiteral("CREATE TEMP TRIGGER refuse_one BEFORE INSERT ON milk_productions "
                                      "WHEN NEW.id = '") +
                       poisoned + QStringLiteral("' BEGIN SELECT abs(-9223372036854775808); END"));
        const SyncResult r = f.run();
        QCOMPARE(r.errors.size(), 1);
        QVERIFY2(r.errors.first().startsWith(QLatin1String("Pull milk_production failed: Error: ")) &&
                     r.errors.first().contains(QLatin1String("integer overflow")),
                 qPrintable(r.errors.first()));
        // The first page stays with its cursor; nothing of the failing page was kept.
        QCOMPARE(f.pullCount(QStringLiteral("milk_production")), 1);
        const QJsonObject last = milk.at(499).toObject();
        QCOMPARE(f.mark(QStringLiteral("milk_production")),
                 last.value(QLatin1String("updatedAt")).toString() + QLatin1Char('|') +
                     last.value(QLatin1String("id")).toString());
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM milk_productions")).toInt(), 500);
        QVERIFY(f.pullCount(QStringLiteral("sante")) > 0);
        f.db().execute(QStringLiteral("DROP TRIGGER temp.refuse_one"));
        recoverAndCompare(f);
    }

    void slowServerLeavesTheDatabaseWritable()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("200"), QStringLiteral("--milk-per-animal"),
                       QStringLiteral("6")});
        // The second milk page takes three seconds to come.
        QJsonObject slow =
            rule(QStringLiteral("/sync/pull"), QStringLiteral("delay"), QStringLiteral("milk_production"), 1);
        slow.insert(QStringLiteral("delayMs"), 3000);
        f.server.setFaults({slow});

        // The run has its own connection and transport on a worker, as in the app.
        SyncResult result;
        const QString path = f.local.path();
        std::unique_ptr<QThread> worker(QThread::create([&] {
            auto db = Database::open(path, localDatabaseOptions());
            QtHttpTransport http;
            SyncEngine engine(*db, SystemClock::instance(), &http);
            result = engine.runSyncCycle(f.server.apiUrl(), f.token, QStringLiteral("desktop-test"));
        }));
        worker->start();

        // The first page is committed while the second is awaited...
        QTRY_VERIFY_WITH_TIMEOUT(
            f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM milk_productions")).toInt() >= 500, 20000);
        // ...and a screen's write goes through at once, not after the server's delay.
        Database::Options impatient = localDatabaseOptions();
        impatient.busyTimeoutMs = 1000;
        auto other = Database::open(path, impatient);
        RecordStore store(*other, SystemClock::instance());
        store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme du Col")}});
        QVERIFY2(worker->isRunning(), "the pull should still be waiting for its second milk page");
        QVERIFY(worker->wait(30000));
        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join(QLatin1Char('\n'))));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM milk_productions")).toInt(), 1200);
        recoverAndCompare(f);
    }

    void brokenAnswers_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<ErrorKind>("kind");
        QTest::newRow("dropped connection")
            << "drop"
            << "Pull animal failed: Error: Failed to fetch" << ErrorKind::Network;
        QTest::newRow("truncated JSON")
            << "corrupt"
            << "Pull animal failed: Error: Pull: unreadable JSON" << ErrorKind::Protocol;
    }
    void brokenAnswers()
    {
        QFETCH(QString, action);
        QFETCH(QString, expected);
        QFETCH(ErrorKind, kind);
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("30")});
        f.server.setFaults({rule(QStringLiteral("/sync/pull"), action, QStringLiteral("animal"))});
        const SyncResult r = f.run();
        QVERIFY2(r.errors.first().startsWith(expected), qPrintable(r.errors.first()));
        // Each text comes with its kind, which is what the automatic sync goes by.
        QCOMPARE(r.failures.size(), r.errors.size());
        QCOMPARE(r.failures.first().kind(), kind);
        QCOMPARE(r.failures.first().message(), r.errors.first());
        // The types that need animals fail on their foreign key and wait for the next run.
        for (const QString &e : r.errors.mid(1))
            QVERIFY2(e.contains(QLatin1String("FOREIGN KEY constraint failed")), qPrintable(e));
        // Nothing of the broken page was kept, and types after it were still tried.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM animals")).toInt(), 0);
        QCOMPARE(f.pullCount(QStringLiteral("animal")), 0);
        QVERIFY(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM elevages")).toInt() > 0);
        recoverAndCompare(f);
    }

    void hangingServerTimesOut()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("5")});
        QJsonObject hang =
            rule(QStringLiteral("/sync/pull"), QStringLiteral("delay"), QStringLiteral("elevage"));
        hang.insert(QStringLiteral("delayMs"), 60000);
        f.server.setFaults({hang});
        f.engine.setTimeoutMs(1000);
        const SyncResult r = f.run();
        QCOMPARE(r.errors.first(),
                 QStringLiteral("Pull elevage failed: Error: Failed to fetch (no answer within 1000 ms)"));
        QCOMPARE(r.failures.first().kind(), ErrorKind::Timeout);
        // Animals need their farms: the whole herd arrives once the farms do.
        f.engine.setTimeoutMs(0);
        recoverAndCompare(f);
    }

    void recordsMissingRequiredFieldsAreSkipped()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("10")});
        f.run();
        const QJsonObject sante = f.server.records(QStringLiteral("sante")).first().toObject();
        const QString animalId = sante.value(QLatin1String("animalId")).toString();
        // An update that empties a required column, a new record without quantity and date, and
        // a record without an id.
        f.server.upsert(QStringLiteral("sante"), {{QStringLiteral("id"), sante.value(QLatin1String("id"))},
                                                  {QStringLiteral("type"), QJsonValue::Null}});
        f.server.upsert(QStringLiteral("milk_production"),
                        {{QStringLiteral("id"), QStringLiteral("milk-without-quantity")},
                         {QStringLiteral("animalId"), animalId}});
        const QJsonObject good =
            f.server.upsert(QStringLiteral("milk_production"),
                            {{QStringLiteral("id"), QStringLiteral("milk-ok")},
                             {QStringLiteral("animalId"), animalId},
                             {QStringLiteral("quantity"), 11},
                             {QStringLiteral("productionDate"), QStringLiteral("2024-03-02")}});
        const SyncResult r = f.run();
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
        QCOMPARE(r.pulled, 1);
        QVERIFY(
            f.db().scalar(QStringLiteral("SELECT 1 FROM milk_productions WHERE id = 'milk-ok'")).isValid());
        QVERIFY(
            !f.db()
                 .scalar(QStringLiteral("SELECT 1 FROM milk_productions WHERE id = 'milk-without-quantity'"))
                 .isValid());
        QCOMPARE(f.db()
                     .scalar(QStringLiteral("SELECT type FROM sante_records WHERE id = ?1"),
                             {sante.value(QLatin1String("id"))})
                     .toString(),
                 sante.value(QLatin1String("type")).toString());
        // The cursor moved past them: the type is not stuck on the bad records.
        QVERIFY(f.mark(QStringLiteral("milk_production")) >
                good.value(QLatin1String("updatedAt")).toString());
        const QStringList diffs = compareWithServer(f.db(), f.server.allRecords());
        QCOMPARE(diffs.size(), 3);
        QVERIFY(diffs.contains(
            QStringLiteral("milk_production/milk-without-quantity: on the server, missing locally")));
    }

    void acceptedAnswerLostIsNotAppliedTwice_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("connection dropped after applying") << "drop_after";
        QTest::newRow("answer truncated after applying") << "corrupt";
    }
    void acceptedAnswerLostIsNotAppliedTwice()
    {
        QFETCH(QString, action);
        SyncFixture f;
        f.createFarmAndCow();
        f.server.setFaults({rule(QStringLiteral("/sync/push"), action)});
        const SyncResult r = f.run();
        QCOMPARE(r.pushed, 0);
        QCOMPARE(r.errors.size(), 1);
        QVERIFY(r.errors.first().startsWith(QLatin1String("Push failed: Error: ")));
        QCOMPARE(f.entries(QStringLiteral("pending")), 2);
        QCOMPARE(f.server.stats().value(QLatin1String("appliedChanges")).toInt(), 2);
        recoverAndCompare(f);
        // The resent batch was answered from the keys, not applied again.
        QCOMPARE(f.server.stats().value(QLatin1String("appliedChanges")).toInt(), 2);
        QCOMPARE(f.entries(QStringLiteral("pushed")), 2);
        QCOMPARE(f.server.records(QStringLiteral("animal"))
                     .first()
                     .toObject()
                     .value(QLatin1String("_version"))
                     .toInt(),
                 1);
    }

    void refusedToken_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expectedPrefix");
        QTest::addColumn<int>("stillPending");
        QTest::newRow("pull") << "/sync/pull"
                              << "Pull elevage failed: Error: Pull HTTP 401" << 0;
        QTest::newRow("push") << "/sync/push"
                              << "Push failed: Error: Push HTTP 401: " << 2;
    }
    void refusedToken()
    {
        QFETCH(QString, path);
        QFETCH(QString, expectedPrefix);
        QFETCH(int, stillPending);
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("5")});
        f.createFarmAndCow();
        f.server.setFaults({rule(path, QStringLiteral("unauthorized"), {}, 0, -1)});
        const SyncResult r = f.run();
        QVERIFY(!r.errors.isEmpty());
        QVERIFY2(r.errors.first().startsWith(expectedPrefix), qPrintable(r.errors.first()));
        QCOMPARE(r.failures.first().kind(), ErrorKind::Unauthorised);
        QCOMPARE(r.failures.first().httpStatus(), std::optional<int>(401));
        QCOMPARE(f.entries(QStringLiteral("pending")), stillPending);
        recoverAndCompare(f);
    }

    void unauthorizedAfterSomeCalls()
    {
        // The server's own knob: every authenticated call after the third is refused.
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--unauthorized-after"),
                       QStringLiteral("3")});
        const SyncResult r = f.run();
        QCOMPARE(r.errors.size(), 3);
        QCOMPARE(r.errors.first(), QStringLiteral("Pull insemination failed: Error: Pull HTTP 401"));
        QCOMPARE(f.pullCount(QStringLiteral("cycle")), 1);
    }
};

QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"
