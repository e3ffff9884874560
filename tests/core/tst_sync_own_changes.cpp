// Our own changes against our own changes, over real loopback HTTP: a push whose answer was
// lost, several local edits of one record, conflicts resolved while more edits wait, a delete
// that meets a server edit, and server records the local database cannot store yet. Every
// scenario checks that no local change is left where it will neither be sent nor be shown.
#include "SyncChecks.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

QJsonObject rule(const QString &path, const QString &action)
{
    return {{QStringLiteral("path"), path}, {QStringLiteral("action"), action}, {QStringLiteral("count"), 1}};
}

QString firstId(SyncFixture &f, const QString &entity)
{
    return f.server.records(entity).first().toObject().value(QLatin1String("id")).toString();
}

void rename(SyncFixture &f, const QString &id, const QString &name)
{
    f.store.animals.update({{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
}

int count(SyncFixture &f, const QString &sql)
{
    return f.db().scalar(sql).toInt();
}

} // namespace

class TestSyncOwnChanges : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The server applied our edit but its answer was lost; a second edit made meanwhile meets
    // our own first edit on the server. It must still reach the server, and nothing may be
    // left in conflict on a record that is not flagged.
    void editAfterALostAnswerReachesTheServer()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("4")});
        f.run();
        const QString id = firstId(f, QStringLiteral("animal"));
        rename(f, id, QStringLiteral("L1"));
        f.server.setFaults({rule(QStringLiteral("/sync/push"), QStringLiteral("drop_after"))});
        QCOMPARE(f.run().pushed, 0);
        QCOMPARE(f.server.record(QStringLiteral("animal"), id).value(QLatin1String("name")).toString(),
                 QStringLiteral("L1"));
        rename(f, id, QStringLiteral("L2"));
        for (int i = 0; i < 3; ++i) {
            const SyncResult r = f.run();
            expectNoErrors(r);
            expectNothingStranded(f);
        }
        QCOMPARE(f.server.record(QStringLiteral("animal"), id).value(QLatin1String("name")).toString(),
                 QStringLiteral("L2"));
        QCOMPARE(f.store.sync.count(), 0);
        QCOMPARE(f.engine.getConflictCount(), 0);
        QCOMPARE(count(f, QStringLiteral("SELECT COUNT(*) FROM change_log WHERE status <> 'pushed'")), 0);
        QCOMPARE(
            count(f, QStringLiteral("SELECT is_synced FROM animals WHERE id = '") + id + QLatin1Char('\'')),
            1);
        expectInSync(f);
    }

    // A record edited here several times and once on the server; "keep local" must make the
    // local content win at the next sync, however the entries were split.
    void keepLocalSticks_data()
    {
        QTest::addColumn<bool>("pushMeetsConflict"); // else the push fails and only the pull flags it
        QTest::addColumn<bool>("editAfterConflict");
        QTest::addColumn<bool>("editAfterResolving");
        QTest::newRow("push met the conflict") << true << false << false;
        QTest::newRow("only the pull saw it") << false << false << false;
        QTest::newRow("edited again after the conflict") << true << true << false;
        QTest::newRow("edited again after resolving") << false << false << true;
    }
    void keepLocalSticks()
    {
        QFETCH(bool, pushMeetsConflict);
        QFETCH(bool, editAfterConflict);
        QFETCH(bool, editAfterResolving);
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("4")});
        f.run();
        const QString id = firstId(f, QStringLiteral("animal"));
        rename(f, id, QStringLiteral("A1"));
        rename(f, id, QStringLiteral("A2"));
        f.server.upsert(QStringLiteral("animal"),
                        {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Serveur")}});
        if (!pushMeetsConflict)
            f.server.setFaults({QJsonObject{{QStringLiteral("path"), QStringLiteral("/sync/push")},
                                            {QStringLiteral("action"), QStringLiteral("status")},
                                            {QStringLiteral("status"), 500}}});
        QVERIFY(f.run().conflicts >= 1);
        f.server.setFaults({});
        expectNothingStranded(f);
        QCOMPARE(f.engine.getConflicts().size(), 1);
        QString expected = QStringLiteral("A2");
        if (editAfterConflict)
            rename(f, id, expected = QStringLiteral("A3"));
        f.engine.resolveConflict(QStringLiteral("animal"), id, QStringLiteral("keep_local"));
        if (editAfterResolving)
            rename(f, id, expected = QStringLiteral("A4"));
        expectNothingStranded(f);

        const SyncResult r = f.run();
        expectNoErrors(r);
        QCOMPARE(r.conflicts, 0);
        QCOMPARE(f.server.record(QStringLiteral("animal"), id).value(QLatin1String("name")).toString(),
                 expected);
        QCOMPARE(f.run().conflicts, 0);
        QCOMPARE(f.store.sync.count(), 0);
        expectNothingStranded(f);
        expectInSync(f);
    }

    // Our edit was taken (answer lost) and someone else changed the record after it: the
    // record stays a conflict for the breeder, and either choice ends with both sides equal.
    void acceptedChangeUnderANewerServerChange_data()
    {
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("expected");
        QTest::newRow("accept the server's") << "accept_server"
                                             << "Autre";
        QTest::newRow("keep ours") << "keep_local"
                                   << "L1";
    }
    void acceptedChangeUnderANewerServerChange()
    {
        QFETCH(QString, resolution);
        QFETCH(QString, expected);
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("4")});
        f.run();
        const QString id = firstId(f, QStringLiteral("animal"));
        rename(f, id, QStringLiteral("L1"));
        f.server.setFaults({rule(QStringLiteral("/sync/push"), QStringLiteral("drop_after"))});
        f.run();
        f.server.upsert(QStringLiteral("animal"),
                        {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Autre")}});
        f.run();
        expectNothingStranded(f);
        QCOMPARE(f.engine.getConflicts().size(), 1);

        f.engine.resolveConflict(QStringLiteral("animal"), id, resolution, f.server.apiUrl(), f.token);
        const SyncResult r = f.run();
        expectNoErrors(r);
        QCOMPARE(f.engine.getConflictCount(), 0);
        QCOMPARE(f.store.animals.get(id)->value(QLatin1String("name")).toString(), expected);
        QCOMPARE(f.server.record(QStringLiteral("animal"), id).value(QLatin1String("name")).toString(),
                 expected);
        expectInSync(f);
    }

    // A milk record deleted here while the server changed it: no row is left to flag, so the
    // delete goes again on top of the server's version, also when an edit of the record was
    // already waiting in conflict.
    void deleteMeetsAServerEdit_data()
    {
        QTest::addColumn<bool>("editInConflictFirst");
        QTest::newRow("deleted before any sync") << false;
        QTest::newRow("deleted while an edit waits in conflict") << true;
    }
    void deleteMeetsAServerEdit()
    {
        QFETCH(bool, editInConflictFirst);
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("4")});
        f.run();
        const QString id = firstId(f, QStringLiteral("milk_production"));
        f.server.upsert(QStringLiteral("milk_production"),
                        {{QStringLiteral("id"), id}, {QStringLiteral("quantity"), 3}});
        if (editInConflictFirst) {
            f.store.milk.update(id, {{QStringLiteral("quantity"), 9}});
            QVERIFY(f.run().conflicts >= 1);
            QCOMPARE(f.entries(QStringLiteral("conflict")), 1);
        }
        f.store.milk.remove(id);
        expectNothingStranded(f);
        for (int i = 0; i < 2; ++i) {
            f.server.setFaults({});
            const SyncResult r = f.run();
            expectNoErrors(r);
            expectNothingStranded(f);
        }
        QVERIFY(f.server.record(QStringLiteral("milk_production"), id).contains(QLatin1String("deletedAt")));
        QCOMPARE(f.store.sync.count(), 0);
        expectInSync(f);
    }

    // An animal taken out of the herd here stays out on the server when something of it is
    // edited afterwards (a late diagnosis, a rename).
    void editAfterRemovalDoesNotRevive()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("4")});
        f.run();
        const QString id = firstId(f, QStringLiteral("animal"));
        f.store.animals.remove(id);
        f.run();
        QVERIFY(f.server.record(QStringLiteral("animal"), id).contains(QLatin1String("deletedAt")));
        rename(f, id, QStringLiteral("Revenue"));
        const SyncResult r = f.run();
        expectNoErrors(r);
        QCOMPARE(f.store.sync.count(), 0);
        QVERIFY(f.server.record(QStringLiteral("animal"), id).contains(QLatin1String("deletedAt")));
    }

    // Animals whose farm the server deleted cannot be stored: they wait aside, every other
    // record arrives, and they are stored once their farm comes back.
    void recordsWithoutTheirParentWaitAside()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("60"), QStringLiteral("--seed-minimal")});
        const QJsonArray farms = f.server.records(QStringLiteral("elevage"));
        QCOMPARE(farms.size(), 2);
        const QString gone = farms.first().toObject().value(QLatin1String("id")).toString();
        int orphans = 0, orphanMilk = 0;
        QSet<QString> orphanIds;
        for (const QJsonValue &a : f.server.records(QStringLiteral("animal")))
            if (a.toObject().value(QLatin1String("elevageId")).toString() == gone) {
                ++orphans;
                orphanIds.insert(a.toObject().value(QLatin1String("id")).toString());
            }
        const QJsonArray milk = f.server.records(QStringLiteral("milk_production"));
        for (const QJsonValue &m : milk)
            orphanMilk += orphanIds.contains(m.toObject().value(QLatin1String("animalId")).toString());
        QVERIFY(orphans > 0 && orphans < 60);
        f.server.upsert(QStringLiteral("elevage"), {{QStringLiteral("id"), gone}}, true);

        for (int run = 0; run < 2; ++run) {
            const SyncResult r = f.run();
            expectNoErrors(r);
            QCOMPARE(r.setAside, orphans + orphanMilk);
            QCOMPARE(count(f, QStringLiteral("SELECT COUNT(*) FROM elevages")), 1);
            QCOMPARE(count(f, QStringLiteral("SELECT COUNT(*) FROM animals")), 60 - orphans);
            QCOMPARE(count(f, QStringLiteral("SELECT COUNT(*) FROM milk_productions")),
                     int(milk.size()) - orphanMilk);
        }
        // The cursor went past them: the next pulls ask only for what is new.
        QVERIFY(f.mark(QStringLiteral("animal")).endsWith(QLatin1Char('|')));

        f.server.upsert(QStringLiteral("elevage"),
                        {{QStringLiteral("id"), gone}, {QStringLiteral("deletedAt"), QJsonValue::Null}});
        const SyncResult back = f.run();
        expectNoErrors(back);
        QCOMPARE(back.setAside, 0);
        QCOMPARE(count(f, QStringLiteral("SELECT COUNT(*) FROM animals")), 60);
        QCOMPARE(count(f, QStringLiteral("SELECT COUNT(*) FROM milk_productions")), int(milk.size()));
        expectInSync(f);
    }
};

QTEST_GUILESS_MAIN(TestSyncOwnChanges)
#include "tst_sync_own_changes.moc"
