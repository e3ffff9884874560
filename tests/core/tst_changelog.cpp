// The outbox: entry keys, the pushable selection and the atomicity of a write with its entry.
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;

// Each test slot builds its own Fixture. Every test therefore starts from a fresh temporary
// database that holds one farm and the single change-log entry its creation wrote.
class ChangeLogTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Members are built in declaration order, so the temporary database exists before the
        // RecordStore that takes it, and it is destroyed after that store.
        test::TempDatabase t;
        // The clock is pinned to defaultTestNow and never advances. Every timestamp and key suffix
        // written during a test falls in that one millisecond, and the key tests rely on this.
        FixedClock clock{test::defaultTestNow()};
        RecordStore store{t.db(), clock};
        QString farmId;
        Fixture()
        {
            // Creating the farm through the store also writes its outbox entry, a pending CREATE.
            // Every test below reads or rewrites that entry.
            farmId = store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme des Pins")}})
                         .value(QStringLiteral("id"))
                         .toString();
        }
        Database &db() { return t.db(); }
    };

private Q_SLOTS:
    // Checks each column of the entry that the farm's creation wrote.
    void keyIsIdVersionAndMilliseconds()
    {
        Fixture f;
        const Row entry =
            *f.db().selectOne(QStringLiteral("SELECT * FROM change_log WHERE entity_id = ?1"), {f.farmId});
        // The key joins the entity id, the version and the clock's epoch milliseconds with dashes.
        // For the first version it reads "<farm id>-1-<ms>".
        QCOMPARE(entry.value(QStringLiteral("idempotency_key")).toString(),
                 f.farmId + QStringLiteral("-1-") +
                     QString::number(test::defaultTestNow().toMSecsSinceEpoch()));
        QCOMPARE(entry.value(QStringLiteral("entity_type")).toString(), QStringLiteral("elevage"));
        QCOMPARE(entry.value(QStringLiteral("operation")).toString(), QStringLiteral("CREATE"));
        QCOMPARE(entry.value(QStringLiteral("base_version")).toInt(), 1);
        QCOMPARE(entry.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
        QCOMPARE(entry.value(QStringLiteral("attempts")).toInt(), 0);
        // A CREATE entry leaves changed_fields NULL.
        QVERIFY(entry.value(QStringLiteral("changed_fields")).isNull());
        // created_at is stored as text in "yyyy-MM-dd HH:mm:ss" form, so it must parse back with
        // that exact pattern.
        QVERIFY(QDateTime::fromString(entry.value(QStringLiteral("created_at")).toString(),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid());
    }

    void changesWithinOneMillisecondGetDistinctKeys()
    {
        Fixture f;
        // The clock does not move: create and two updates land in the same millisecond.
        f.store.elevages.update(f.farmId, {{QStringLiteral("name"), QStringLiteral("A")}});
        f.store.elevages.update(f.farmId, {{QStringLiteral("name"), QStringLiteral("B")}});
        // The prefix is the key of the CREATE entry. The two updates reuse it with "-1" and "-2"
        // appended, because the id, version and millisecond parts all collide.
        const QString base =
            f.farmId + QLatin1String("-1-") + QString::number(test::defaultTestNow().toMSecsSinceEpoch());
        // The keys are read in insertion order (ORDER BY id), so the list matches the order of the
        // writes.
        QStringList keys;
        for (const Row &r :
             f.db().select(QStringLiteral("SELECT idempotency_key FROM change_log ORDER BY id")))
            keys << r.value(QStringLiteral("idempotency_key")).toString();
        QCOMPARE(keys, (QStringList{base, base + QLatin1String("-1"), base + QLatin1String("-2")}));
    }

    // recordChange on a type that is not synced only warns and writes nothing.
    void unsyncedTypesOnlyWarn()
    {
        Fixture f;
        // ignoreMessage keeps the expected warning from counting as a failure, and the test fails
        // if the warning is never emitted.
        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        f.store.changeLog().recordChange(QStringLiteral("heat_event"), QStringLiteral("h1"),
                                         QStringLiteral("CREATE"));
        // The count stays at one: the farm's own CREATE entry.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt(), 1);
    }

    // Which entries the count, the queue and the clearing see.
    void pushableSelection_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("pushable");
        // Each row gives the status and attempts forced onto the entry, and whether count, queue
        // and clear should then see it.
        QTest::newRow("pending") << "pending" << 0 << true;
        QTest::newRow("failed once") << "failed" << 1 << true;
        // The rows at four and five attempts pin the retry limit. A failed entry with four
        // attempts still pushes; with five it no longer does.
        QTest::newRow("failed four times") << "failed" << 4 << true;
        QTest::newRow("failed five times") << "failed" << 5 << false;
        QTest::newRow("conflict") << "conflict" << 0 << false;
        QTest::newRow("pushed") << "pushed" << 0 << false;
    }
    void pushableSelection()
    {
        QFETCH(QString, status);
        QFETCH(int, attempts);
        QFETCH(bool, pushable);
        Fixture f;
        // The UPDATE has no WHERE clause, but the table holds only the farm's entry, so exactly
        // that entry takes the row's status, attempts and error text.
        f.db().execute(
            QStringLiteral("UPDATE change_log SET status = ?1, attempts = ?2, error_message = 'boom'"),
            {status, attempts});
        // count, queue and clear must all agree on the same pushable set.
        QCOMPARE(f.store.sync.count(), pushable ? 1 : 0);
        const QJsonArray queue = f.store.sync.queue();
        QCOMPARE(queue.size(), pushable ? 1 : 0);
        if (pushable) {
            const QJsonObject e = queue.first().toObject();
            QCOMPARE(e.value(QStringLiteral("entity")).toString(), QStringLiteral("elevage"));
            QCOMPARE(e.value(QStringLiteral("entity_id")).toString(), f.farmId);
            QCOMPARE(e.value(QStringLiteral("operation")).toString(), QStringLiteral("CREATE"));
            // The entry's NULL changed_fields comes out as a null payload.
            QVERIFY(e.value(QStringLiteral("payload")).isNull());
            QCOMPARE(e.value(QStringLiteral("attempts")).toInt(), attempts);
            // The stored error_message is exposed under the name last_error.
            QCOMPARE(e.value(QStringLiteral("last_error")).toString(), QStringLiteral("boom"));
            QVERIFY(e.contains(QStringLiteral("created_at")) && e.contains(QStringLiteral("id")));
        }
        // clear returns how many entries it removed. A non-pushable entry stays in the table, as
        // the count on the next line shows.
        QCOMPARE(f.store.sync.clear(), pushable ? 1 : 0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt(), pushable ? 0 : 1);
        // Clearing the outbox never touches the record itself.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT is_synced FROM elevages")).toInt(), 0);
    }

    // The queue must list the farm's CREATE, then the animal's CREATE, then its UPDATE, in the
    // order they were written.
    void queueIsOldestFirst()
    {
        Fixture f;
        const QString animal = f.store.animals
                                   .create({{QStringLiteral("name"), QStringLiteral("Lola")},
                                            {QStringLiteral("elevage_id"), f.farmId}})
                                   .value(QStringLiteral("id"))
                                   .toString();
        // animals.update takes the id inside the object, whereas elevages.update takes it as a
        // separate argument.
        f.store.animals.update(
            {{QStringLiteral("id"), animal}, {QStringLiteral("race"), QStringLiteral("Holstein")}});
        QStringList ops;
        for (const QJsonValue &v : f.store.sync.queue())
            ops << v.toObject().value(QStringLiteral("entity")).toString() + QLatin1String(":") +
                       v.toObject().value(QStringLiteral("operation")).toString();
        QCOMPARE(ops, (QStringList{QStringLiteral("elevage:CREATE"), QStringLiteral("animal:CREATE"),
                                   QStringLiteral("animal:UPDATE")}));
    }

    // A write and its entry commit together: when the entry cannot be written, the write is undone.
    void writeWithoutItsEntryIsImpossible_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("animals.create") << "animal-create";
        QTest::newRow("animals.onboard") << "onboard";
        QTest::newRow("animals.update") << "animal-update";
        QTest::newRow("animals.delete") << "animal-delete";
        QTest::newRow("elevages.update") << "farm-update";
        QTest::newRow("elevages.delete") << "farm-delete";
        QTest::newRow("milk.create") << "milk-create";
        QTest::newRow("inseminations.updateResult") << "insemination-result";
    }
    // Each row runs one write while every insert into change_log is forced to fail, and then
    // checks that the data tables are byte-for-byte as before.
    void writeWithoutItsEntryIsImpossible()
    {
        QFETCH(QString, operation);
        Fixture f;
        // The animal and the insemination are created before the snapshot, so the update, delete
        // and result rows have existing records to act on.
        const QString animal = f.store.animals
                                   .create({{QStringLiteral("name"), QStringLiteral("Lola")},
                                            {QStringLiteral("elevage_id"), f.farmId}})
                                   .value(QStringLiteral("id"))
                                   .toString();
        const QString ins = f.store.inseminations
                                .create({{QStringLiteral("animal_id"), animal},
                                         {QStringLiteral("date"), QStringLiteral("2024-01-10")}})
                                .value(QStringLiteral("id"))
                                .toString();
        // The snapshot is taken before the trigger exists, while every write still succeeds.
        const QByteArray before = dump(f.db());
        // The trigger aborts any insert into change_log with the message "disk full". This stands
        // in for an entry that cannot be written.
        f.db().executeScript(QStringLiteral(
            "CREATE TRIGGER no_log BEFORE INSERT ON change_log BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        try {
            if (operation == QStringLiteral("animal-create"))
                f.store.animals.create({{QStringLiteral("name"), QStringLiteral("Mia")},
                                        {QStringLiteral("elevage_id"), f.farmId}});
            else if (operation == QStringLiteral("onboard"))
                f.store.animals.onboard(
                    {{QStringLiteral("name"), QStringLiteral("Mia")},
                     {QStringLiteral("elevage_id"), f.farmId},
                     {QStringLiteral("onboarding_status"), QStringLiteral("pregnant")},
                     {QStringLiteral("estimated_due_date"), QStringLiteral("2024-06-01")}});
            else if (operation == QStringLiteral("animal-update"))
                f.store.animals.update(
                    {{QStringLiteral("id"), animal}, {QStringLiteral("name"), QStringLiteral("Lulu")}});
            else if (operation == QStringLiteral("animal-delete"))
                f.store.animals.remove(animal);
            else if (operation == QStringLiteral("farm-update"))
                f.store.elevages.update(f.farmId, {{QStringLiteral("name"), QStringLiteral("Autre")}});
            else if (operation == QStringLiteral("farm-delete"))
                f.store.elevages.remove(f.farmId);
            else if (operation == QStringLiteral("milk-create"))
                f.store.milk.create({{QStringLiteral("animal_id"), animal},
                                     {QStringLiteral("quantity"), 10},
                                     {QStringLiteral("date"), QStringLiteral("2024-03-01")}});
            else if (operation == QStringLiteral("insemination-result"))
                f.store.inseminations.updateResult(ins, QStringLiteral("réussie"));
            // Reached only if the write returned normally despite the failing entry insert.
            QFAIL("the write succeeded without its change-log entry");
        } catch (const Error &e) {
            // The Error carries the trigger's own message, so the failure came from the entry
            // insert and from nothing else.
            QCOMPARE(e.message(), QStringLiteral("disk full"));
        }
        // The trigger is dropped so the database's schema ends as it began. The dump reads only
        // data tables, so the trigger would not show up in it either way.
        f.db().executeScript(QStringLiteral("DROP TRIGGER no_log"));
        // Equal dumps show that every table, change_log included, holds exactly the rows it had
        // before the failed write.
        QCOMPARE(dump(f.db()), before);
    }

private:
    // Serialises every row of the covered tables as one compact JSON line. Rows are taken in rowid
    // order, so two dumps compare equal only when both the content and the row order match.
    static QByteArray dump(Database &db)
    {
        QByteArray out;
        for (const char *table : {"elevages", "animals", "reproduction_cycles", "inseminations",
                                  "milk_productions", "change_log"})
            for (const Row &r :
                 db.select(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(table))))
                out += QJsonDocument(r).toJson(QJsonDocument::Compact) + '\n';
        return out;
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, so the tests run without a GUI and the moc include
// supplies the slot metadata.
QTEST_GUILESS_MAIN(ChangeLogTest)
#include "tst_changelog.moc"
