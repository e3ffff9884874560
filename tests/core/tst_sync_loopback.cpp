// Pull, push and conflict resolution against hestal-refserver over real loopback HTTP. Every
// scenario ends by comparing the local tables with the server's records.
#include "SyncChecks.h"
#include "core/sync/SyncRunner.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// Reads one column of one row as text for single-field checks. Table and column names are
// concatenated into the SQL and must come from the test itself; only the id is bound as ?1. When
// no row matches, the invalid QVariant converts to an empty string, so a check like !isEmpty() on
// deleted_at passes only when the row exists and the column is set.
QString column(Database &db, const QString &table, const QString &col, const QString &id)
{
    return db
        .scalar(QStringLiteral("SELECT ") + col + QStringLiteral(" FROM ") + table +
                    QStringLiteral(" WHERE id = ?1"),
                {id})
        .toString();
}

// After a first sync, renames one animal locally ("Locale") and on the server ("Serveur");
// returns its id.
QString editOnBothSides(SyncFixture &f)
{
    // The first run brings the seeded records down, so the animal exists locally with a server
    // version before either side edits it.
    f.run();
    // Takes the first animal the server lists; both renames below target this one id, so the next
    // run sees the same record changed on both sides.
    const QString id =
        f.server.records(QStringLiteral("animal")).first().toObject().value(QLatin1String("id")).toString();
    // The local rename goes through the record store, so it leaves a change-log entry for this id
    // that the next push will try to send.
    f.store.animals.update({{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Locale")}});
    // The server-side rename raises that record's version (the conflict test later finds 2 in
    // _server_version), so the local entry is now based on an older version.
    f.server.upsert(QStringLiteral("animal"),
                    {{QStringLiteral("id"), id}, {QStringLiteral("name"), QStringLiteral("Serveur")}});
    return id;
}

} // namespace

// Each slot builds its own SyncFixture, so scenarios share no database or server state; several
// end with expectInSync comparing both sides.
class TestSyncLoopback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With nothing on the server, the run returns an all-default SyncResult, the animal mark reads
    // as the epoch timestamp with no "|id" part, and the pull counter stays at zero.
    void firstPullOfEmptyServerLeavesCursor()
    {
        SyncFixture f;
        QCOMPARE(f.run(), SyncResult{});
        QCOMPARE(f.mark(QStringLiteral("animal")), QStringLiteral("1970-01-01T00:00:00.000Z"));
        QCOMPARE(f.pullCount(QStringLiteral("animal")), 0);
    }

    void pullWalksPagesAndStoresCursor()
    {
        // 200 animals with 6 milk records each: 1,200 milk records, three pages.
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("200"), QStringLiteral("--milk-per-animal"),
                       QStringLiteral("6")});
        const SyncResult first = f.run();
        QVERIFY2(first.errors.isEmpty(), qPrintable(first.errors.join(QLatin1Char('\n'))));
        // Pages of 500 rows (the fault tests find the first page ending at record index 499) split
        // the 1,200 milk records into 500, 500 and 200, hence three pulls.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM milk_productions")).toInt(), 1200);
        QCOMPARE(f.pullCount(QStringLiteral("milk_production")), 3);
        // The last page stores the server time with an empty id.
        QVERIFY(f.mark(QStringLiteral("milk_production")).endsWith(QLatin1Char('|')));
        // pulled counts records of every type, so the 1,200 milk records plus the 200 animals and
        // at least one farm take it past 1,400.
        QVERIFY(first.pulled > 1400);
        expectInSync(f);

        // Nothing new: nothing pulled, and a server change arrives by itself.
        QCOMPARE(f.run().pulled, 0);
        // Renames an existing animal with non-ASCII text to check that the change travels back
        // intact.
        const QJsonObject any = f.server.records(QStringLiteral("animal")).first().toObject();
        f.server.upsert(QStringLiteral("animal"), {{QStringLiteral("id"), any.value(QLatin1String("id"))},
                                                   {QStringLiteral("name"), QStringLiteral("Renommée")}});
        // Only the renamed animal has an updatedAt past the stored cursor, so exactly one record
        // is pulled.
        QCOMPARE(f.run().pulled, 1);
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("name"),
                        any.value(QLatin1String("id")).toString()),
                 QStringLiteral("Renommée"));
        expectInSync(f);
    }

    void serverDeletionsAreApplied()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("10")});
        f.run();
        const QString id = f.server.records(QStringLiteral("sante"))
                               .first()
                               .toObject()
                               .value(QLatin1String("id"))
                               .toString();
        // The third argument marks the upsert as a deletion on the server.
        f.server.upsert(QStringLiteral("sante"), {{QStringLiteral("id"), id}}, true);
        // A record deleted on the server before we ever saw it is not created.
        f.server.upsert(QStringLiteral("sante"),
                        {{QStringLiteral("id"), QStringLiteral("never-seen")},
                         {QStringLiteral("animalId"), QStringLiteral("x")}},
                        true);
        // Two deletions are on the server, yet pulled is 1: only the record already known here
        // counts, while the never-seen deletion creates nothing.
        QCOMPARE(f.run().pulled, 1);
        // The deletion is soft: the row stays and deleted_at is filled in, which is what makes
        // column() return non-empty text.
        QVERIFY(!column(f.db(), QStringLiteral("sante_records"), QStringLiteral("deleted_at"), id).isEmpty());
        QVERIFY(
            !f.db().scalar(QStringLiteral("SELECT 1 FROM sante_records WHERE id = 'never-seen'")).isValid());
        expectInSync(f);
    }

    void pushFoldsEntriesPerRecord()
    {
        SyncFixture f;
        const auto [farmId, cowId] = f.createFarmAndCow();
        f.store.animals.update(
            {{QStringLiteral("id"), cowId}, {QStringLiteral("name"), QStringLiteral("Zina II")}});
        f.store.animals.update(
            {{QStringLiteral("id"), cowId}, {QStringLiteral("race"), QStringLiteral("Holstein")}});
        // Created and removed before any push, so its CREATE and DELETE fold into one DELETE.
        const Row milk = f.store.milk.create({{QStringLiteral("animal_id"), cowId},
                                              {QStringLiteral("quantity"), 12.5},
                                              {QStringLiteral("date"), QStringLiteral("2024-03-01")}});
        f.store.milk.remove(milk.value(QLatin1String("id")).toString());

        const SyncResult r = f.run();
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(QLatin1Char('\n'))));
        // Farm CREATE, animal CREATE+UPDATE+UPDATE as one CREATE, milk CREATE+DELETE as one DELETE.
        QCOMPARE(r.pushed, 3);
        // All six change-log entries are marked pushed even though only three folded changes were
        // sent.
        QCOMPARE(f.entries(QStringLiteral("pushed")), 6);
        // Of the three changes sent, the server counts two as applied; the folded milk DELETE
        // concerns a record it never received.
        QCOMPARE(f.server.stats().value(QLatin1String("appliedChanges")).toInt(), 2);
        const QJsonObject cow = f.server.records(QStringLiteral("animal")).first().toObject();
        QCOMPARE(cow.value(QLatin1String("name")).toString(), QStringLiteral("Zina II"));
        QCOMPARE(cow.value(QLatin1String("race")).toString(), QStringLiteral("Holstein"));
        // After the server accepts the folded CREATE, the row is flagged synced and carries
        // version 1.
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("is_synced"), cowId),
                 QStringLiteral("1"));
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("_version"), cowId),
                 QStringLiteral("1"));
        // The next run brings our own records back only to skip them.
        QCOMPARE(f.run().pulled, 0);
        expectInSync(f);
    }

    void rejectedChangeCountsAnAttempt()
    {
        SyncFixture f;
        // An UPDATE of a record that is gone, without a payload: the server gets no name.
        f.store.changeLog().recordChange(QStringLiteral("elevage"), QStringLiteral("gone"),
                                         QStringLiteral("UPDATE"));
        // failed counts entries the server refused; errors prefixes the reason with type/id, while
        // the entry keeps the bare message.
        const SyncResult r = f.run();
        QCOMPARE(r.failed, 1);
        QCOMPARE(r.errors, QStringList{QStringLiteral("elevage/gone: name is required")});
        // selectOne returns an optional, dereferenced here because the one recorded entry must
        // exist.
        const Row entry = *f.db().selectOne(QStringLiteral("SELECT * FROM change_log"));
        QCOMPARE(entry.value(QLatin1String("status")).toString(), QStringLiteral("failed"));
        // The refusal counts exactly one attempt and leaves the entry in the failed state rather
        // than removing it.
        QCOMPARE(entry.value(QLatin1String("attempts")).toInt(), 1);
        QCOMPARE(entry.value(QLatin1String("error_message")).toString(), QStringLiteral("name is required"));
    }

    void hundredFiftyEntriesNeedTwoRuns()
    {
        SyncFixture f;
        const auto [farmId, cowId] = f.createFarmAndCow();
        // This first run sends the farm and the cow, so the counts below cover only the 150 milk
        // entries.
        QCOMPARE(f.run().pushed, 2);
        for (int i = 0; i < 150; ++i)
            f.store.milk.create({{QStringLiteral("animal_id"), cowId},
                                 {QStringLiteral("quantity"), 10 + i},
                                 {QStringLiteral("date"), QStringLiteral("2024-03-01")}});
        const SyncResult first = f.run();
        // A run sends at most 100 entries: 150 milk creates leave 50 waiting, which is what
        // sync.count() reports.
        QCOMPARE(first.pushed, 100);
        QCOMPARE(f.store.sync.count(), 50);
        // The oldest hundred went first.
        QCOMPARE(
            f.db().scalar(QStringLiteral("SELECT MAX(id) FROM change_log WHERE status = 'pushed'")).toInt() +
                50,
            f.db().scalar(QStringLiteral("SELECT MAX(id) FROM change_log")).toInt());
        // The second run sends the remaining 50 and empties the queue, leaving 150 milk records on
        // the server.
        QCOMPARE(f.run().pushed, 50);
        QCOMPARE(f.store.sync.count(), 0);
        QCOMPARE(f.server.records(QStringLiteral("milk_production")).size(), 150);
        expectInSync(f);
    }

    void conflictFromPullAndPush_data()
    {
        // Each row pairs a resolution with the name the animal must end up with on both sides.
        QTest::addColumn<QString>("resolution");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("keep_local") << "keep_local"
                                    << "Locale";
        QTest::newRow("accept_server") << "accept_server"
                                       << "Serveur";
    }
    void conflictFromPullAndPush()
    {
        QFETCH(QString, resolution);
        QFETCH(QString, expectedName);
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("5")});
        const QString id = editOnBothSides(f);

        const SyncResult r = f.run();
        // Flagged by the pull, then answered "conflict" to the push of the stale change.
        QCOMPARE(r.conflicts, 2);
        QCOMPARE(r.pushed, 0);
        // While the conflict is pending, the local name is not overwritten; the server's version
        // number is kept alongside in _server_version.
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("name"), id),
                 QStringLiteral("Locale"));
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("_conflict_state"), id),
                 QStringLiteral("pending"));
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("_server_version"), id),
                 QStringLiteral("2"));
        // getConflictCount counts records, not entries, so one animal gives 1.
        QCOMPARE(f.engine.getConflictCount(), 1);
        QCOMPARE(f.engine.getConflicts().first().toObject().value(QLatin1String("entityId")).toString(), id);

        // resolveConflict takes the URL and token because accept_server needs the server; the
        // offline test shows it throws when the server is gone.
        f.engine.resolveConflict(QStringLiteral("animal"), id, resolution, f.server.apiUrl(), f.token);
        QCOMPARE(f.engine.getConflictCount(), 0);
        // keep_local rebases the remaining entry on server version 2 and resets attempts to 0, so
        // the next push is accepted as one change.
        if (resolution == QLatin1String("keep_local")) {
            const Row entry =
                *f.db().selectOne(QStringLiteral("SELECT * FROM change_log WHERE entity_id = ?1"), {id});
            QCOMPARE(entry.value(QLatin1String("status")).toString(), QStringLiteral("pending"));
            QCOMPARE(entry.value(QLatin1String("base_version")).toInt(), 2);
            QCOMPARE(entry.value(QLatin1String("attempts")).toInt(), 0);
            QCOMPARE(f.run().pushed, 1);
        } else {
            // accept_server removes every change-log entry of the record along with the local
            // edit.
            QCOMPARE(f.db()
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE entity_id = ?1"), {id})
                         .toInt(),
                     0);
        }
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("name"), id), expectedName);
        QCOMPARE(f.server.records(QStringLiteral("animal"))
                     .last()
                     .toObject()
                     .value(QLatin1String("name"))
                     .toString(),
                 expectedName);
        expectInSync(f);
    }

    // Accepting the server's version while the server is gone cannot be carried out: the
    // conflict, its entries and the local content stay as they were, and the caller is told.
    void acceptServerOfflineKeepsTheConflict()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("5")});
        const QString id = editOnBothSides(f);
        f.run();
        const QString url = f.server.apiUrl();
        // Counts entries not yet pushed before the server is killed, to show the failed resolution
        // removes none of them.
        const int entries =
            f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE status <> 'pushed'")).toInt();
        f.server.kill();
        QVERIFY_THROWS_EXCEPTION(hestal::Error,
                                 f.engine.resolveConflict(QStringLiteral("animal"), id,
                                                          QStringLiteral("accept_server"), url, f.token));
        QCOMPARE(f.engine.getConflictCount(), 1);
        QCOMPARE(
            f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE status <> 'pushed'")).toInt(),
            entries);
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("name"), id),
                 QStringLiteral("Locale"));
    }

    // Accepting the server's version when it cannot be taken here fails as a whole: the row,
    // its conflict flag and its change-log entries stay exactly as they were.
    void acceptServerThatCannotBeTaken_data()
    {
        // Each row names one way the server's version cannot be taken and the ErrorKind the thrown
        // Error must carry.
        QTest::addColumn<QString>("server");
        QTest::addColumn<ErrorKind>("kind");
        QTest::newRow("server's record lacks a required column") << "no farm" << ErrorKind::Constraint;
        QTest::newRow("server has no such record") << "never sent" << ErrorKind::NotFound;
        QTest::newRow("server repeats a page") << "repeat" << ErrorKind::Protocol;
    }
    void acceptServerThatCannotBeTaken()
    {
        QFETCH(QString, server);
        QFETCH(ErrorKind, kind);
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("5")});
        QString id;
        // Here the record was only created locally and never pushed, so the conflict is forced by
        // hand on both the row and its change-log entries.
        if (server == QLatin1String("never sent")) {
            // A record the server lost or never kept, yet in conflict here.
            id = f.createFarmAndCow().second;
            f.db().execute(QStringLiteral("UPDATE animals SET _conflict_state = 'pending' WHERE id = ?1"),
                           {id});
            f.db().execute(QStringLiteral("UPDATE change_log SET status = 'conflict' WHERE entity_id = ?1"),
                           {id});
        } else {
            // Otherwise a real conflict is built: edits on both sides, then one run flags it.
            id = editOnBothSides(f);
            f.run();
        }
        // Nulling elevageId on the server gives a version that cannot be stored locally, expected
        // to fail as a Constraint error.
        if (server == QLatin1String("no farm"))
            f.server.upsert(QStringLiteral("animal"),
                            {{QStringLiteral("id"), id}, {QStringLiteral("elevageId"), QJsonValue::Null}});
        // A page repeated whatever the cursor never reaches the changed record, expected to
        // surface as a Protocol error.
        if (server == QLatin1String("repeat"))
            // Pages of two records, then the first page again whatever the cursor; the record
            // changed last is not on it.
            f.server.setFaults({QJsonObject{{QStringLiteral("path"), QStringLiteral("/sync/pull")},
                                            {QStringLiteral("entity"), QStringLiteral("animal")},
                                            {QStringLiteral("action"), QStringLiteral("repeat")},
                                            {QStringLiteral("limit"), 2},
                                            {QStringLiteral("count"), -1}}});
        // Lambdas re-read the row and its entries so snapshots before and after the attempt can be
        // compared whole.
        const auto row = [&] {
            return f.db().selectOne(QStringLiteral("SELECT * FROM animals WHERE id = ?1"), {id});
        };
        const auto entries = [&] {
            return f.db().select(QStringLiteral("SELECT * FROM change_log WHERE entity_id = ?1 ORDER BY id"),
                                 {id});
        };
        const auto rowBefore = row();
        const Rows entriesBefore = entries();
        QVERIFY(rowBefore);
        QCOMPARE(rowBefore->value(QLatin1String("_conflict_state")).toString(), QStringLiteral("pending"));
        QVERIFY(!entriesBefore.isEmpty());

        // The error is caught into an optional rather than checked by QVERIFY_THROWS_EXCEPTION, so
        // its kind and message can be inspected.
        std::optional<Error> failure;
        try {
            f.engine.resolveConflict(QStringLiteral("animal"), id, QStringLiteral("accept_server"),
                                     f.server.apiUrl(), f.token);
        } catch (const Error &e) {
            failure = e;
        }
        QVERIFY2(failure, "accepting a server version that cannot be taken must fail");
        QCOMPARE(failure->kind(), kind);
        QVERIFY2(failure->message().startsWith(QStringLiteral("The server's version of animal ") + id),
                 qPrintable(failure->message()));
        // Equal rows and entry lists show the failed attempt changed nothing, not even the
        // conflict flag.
        QCOMPARE(row(), rowBefore);
        QCOMPARE(entries(), entriesBefore);
        QCOMPARE(f.engine.getConflictCount(), 1);
    }

    void conflictDetectedByPushAlone()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("5")});
        const QString id = editOnBothSides(f);
        // The animal pull fails, so only the push can see the newer server version.
        f.server.setFaults({QJsonObject{{QStringLiteral("path"), QStringLiteral("/sync/pull")},
                                        {QStringLiteral("entity"), QStringLiteral("animal")},
                                        {QStringLiteral("status"), 503}}});
        // The animal pull failed, so nothing flagged the record before the push; conflicts is 1,
        // from the push's answer alone.
        const SyncResult r = f.run();
        QCOMPARE(r.errors, QStringList{QStringLiteral("Pull animal failed: Error: Pull HTTP 503")});
        QCOMPARE(r.conflicts, 1);
        QCOMPARE(f.entries(QStringLiteral("conflict")), 1);
        // The push's conflict answer still gives the server's version, stored here as 2.
        QCOMPARE(column(f.db(), QStringLiteral("animals"), QStringLiteral("_server_version"), id),
                 QStringLiteral("2"));
    }

    void overlappingRunReturnsEmptyResult()
    {
        SyncFixture f({QStringLiteral("--seed"), QStringLiteral("5")});
        // Pull calls are held for 1.5 seconds, keeping the background run busy long enough for the
        // second run to overlap it.
        f.server.setFaults({QJsonObject{{QStringLiteral("path"), QStringLiteral("/sync/pull")},
                                        {QStringLiteral("action"), QStringLiteral("delay")},
                                        {QStringLiteral("delayMs"), 1500}}});
        // The runner gets the database path rather than the fixture's connection and reports
        // through the callback below.
        ThreadedSyncRunner runner(f.local.path(), SystemClock::instance());
        std::optional<SyncResult> background;
        // The result is kept only when the run succeeded; a failed background run leaves
        // background empty, and the wait further down then times out.
        runner.start(f.server.apiUrl(), f.token, QStringLiteral("desktop-test"), {},
                     [&](const Result<SyncResult> &r) {
                         if (r.ok())
                             background = r.value();
                     });
        // runInProgress is static on SyncEngine, so it sees the background run even though the
        // fixture's engine started nothing.
        QTRY_VERIFY(SyncEngine::runInProgress());
        // A run started while another is in progress returns an all-default SyncResult instead of
        // waiting or running.
        QCOMPARE(f.run(), SyncResult{});
        QTRY_VERIFY_WITH_TIMEOUT(background.has_value(), 20000);
        QVERIFY(background->pulled > 0);
        // Once the background run has reported, the in-progress flag is cleared again.
        QVERIFY(!SyncEngine::runInProgress());
        expectInSync(f);
    }
};

// QTEST_GUILESS_MAIN builds a main without a GUI application; the moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSyncLoopback)
#include "tst_sync_loopback.moc"
