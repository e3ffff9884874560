// The outbox: entry keys, the pushable selection and the atomicity of a write with its entry.
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;

class ChangeLogTest : public QObject {
    Q_OBJECT

    struct Fixture {
        test::TempDatabase t;
        FixedClock clock{test::defaultTestNow()};
        RecordStore store{t.db(), clock};
        QString farmId;
        Fixture() { farmId = store.elevages.create({{"name", "Ferme des Pins"}}).value("id").toString(); }
        Database &db() { return t.db(); }
    };

private Q_SLOTS:
    void keyIsIdVersionAndMilliseconds()
    {
        Fixture f;
        const Row entry = *f.db().selectOne("SELECT * FROM change_log WHERE entity_id = ?1", {f.farmId});
        QCOMPARE(entry.value("idempotency_key").toString(),
                 f.farmId + "-1-" + QString::number(test::defaultTestNow().toMSecsSinceEpoch()));
        QCOMPARE(entry.value("entity_type").toString(), QString("elevage"));
        QCOMPARE(entry.value("operation").toString(), QString("CREATE"));
        QCOMPARE(entry.value("base_version").toInt(), 1);
        QCOMPARE(entry.value("status").toString(), QString("pending"));
        QCOMPARE(entry.value("attempts").toInt(), 0);
        QVERIFY(entry.value("changed_fields").isNull());
        QVERIFY(QDateTime::fromString(entry.value("created_at").toString(), "yyyy-MM-dd HH:mm:ss").isValid());
    }

    void changesWithinOneMillisecondGetDistinctKeys()
    {
        Fixture f;
        // The clock does not move: create and two updates land in the same millisecond.
        f.store.elevages.update(f.farmId, {{"name", "A"}});
        f.store.elevages.update(f.farmId, {{"name", "B"}});
        const QString base = f.farmId + "-1-" + QString::number(test::defaultTestNow().toMSecsSinceEpoch());
        QStringList keys;
        for (const Row &r : f.db().select("SELECT idempotency_key FROM change_log ORDER BY id"))
            keys << r.value("idempotency_key").toString();
        QCOMPARE(keys, (QStringList{base, base + "-1", base + "-2"}));
    }

    void unsyncedTypesOnlyWarn()
    {
        Fixture f;
        QTest::ignoreMessage(QtWarningMsg, "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        f.store.changeLog().recordChange("heat_event", "h1", "CREATE");
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM change_log").toInt(), 1);
    }

    // Which entries the count, the queue and the clearing see.
    void pushableSelection_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("pushable");
        QTest::newRow("pending") << "pending" << 0 << true;
        QTest::newRow("failed once") << "failed" << 1 << true;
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
        f.db().execute("UPDATE change_log SET status = ?1, attempts = ?2, error_message = 'boom'", {status, attempts});
        QCOMPARE(f.store.sync.count(), pushable ? 1 : 0);
        const QJsonArray queue = f.store.sync.queue();
        QCOMPARE(queue.size(), pushable ? 1 : 0);
        if (pushable) {
            const QJsonObject e = queue.first().toObject();
            QCOMPARE(e.value("entity").toString(), QString("elevage"));
            QCOMPARE(e.value("entity_id").toString(), f.farmId);
            QCOMPARE(e.value("operation").toString(), QString("CREATE"));
            QVERIFY(e.value("payload").isNull());
            QCOMPARE(e.value("attempts").toInt(), attempts);
            QCOMPARE(e.value("last_error").toString(), QString("boom"));
            QVERIFY(e.contains("created_at") && e.contains("id"));
        }
        QCOMPARE(f.store.sync.clear(), pushable ? 1 : 0);
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM change_log").toInt(), pushable ? 0 : 1);
        // Clearing the outbox never touches the record itself.
        QCOMPARE(f.db().scalar("SELECT is_synced FROM elevages").toInt(), 0);
    }

    void queueIsOldestFirst()
    {
        Fixture f;
        const QString animal =
            f.store.animals.create({{"name", "Lola"}, {"elevage_id", f.farmId}}).value("id").toString();
        f.store.animals.update({{"id", animal}, {"race", "Holstein"}});
        QStringList ops;
        for (const QJsonValue &v : f.store.sync.queue())
            ops << v.toObject().value("entity").toString() + ":" + v.toObject().value("operation").toString();
        QCOMPARE(ops, (QStringList{"elevage:CREATE", "animal:CREATE", "animal:UPDATE"}));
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
    void writeWithoutItsEntryIsImpossible()
    {
        QFETCH(QString, operation);
        Fixture f;
        const QString animal = f.store.animals.create({{"name", "Lola"}, {"elevage_id", f.farmId}}).value("id").toString();
        const QString ins =
            f.store.inseminations.create({{"animal_id", animal}, {"date", "2024-01-10"}}).value("id").toString();
        const QByteArray before = dump(f.db());
        f.db().executeScript("CREATE TRIGGER no_log BEFORE INSERT ON change_log BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        try {
            if (operation == "animal-create")
                f.store.animals.create({{"name", "Mia"}, {"elevage_id", f.farmId}});
            else if (operation == "onboard")
                f.store.animals.onboard({{"name", "Mia"}, {"elevage_id", f.farmId}, {"onboarding_status", "pregnant"},
                                         {"estimated_due_date", "2024-06-01"}});
            else if (operation == "animal-update")
                f.store.animals.update({{"id", animal}, {"name", "Lulu"}});
            else if (operation == "animal-delete")
                f.store.animals.remove(animal);
            else if (operation == "farm-update")
                f.store.elevages.update(f.farmId, {{"name", "Autre"}});
            else if (operation == "farm-delete")
                f.store.elevages.remove(f.farmId);
            else if (operation == "milk-create")
                f.store.milk.create({{"animal_id", animal}, {"quantity", 10}, {"date", "2024-03-01"}});
            else if (operation == "insemination-result")
                f.store.inseminations.updateResult(ins, "réussie");
            QFAIL("the write succeeded without its change-log entry");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QString("disk full"));
        }
        f.db().executeScript("DROP TRIGGER no_log");
        QCOMPARE(dump(f.db()), before);
    }

private:
    static QByteArray dump(Database &db)
    {
        QByteArray out;
        for (const char *table : {"elevages", "animals", "reproduction_cycles", "inseminations", "milk_productions",
                                  "change_log"})
            for (const Row &r : db.select(QString("SELECT * FROM %1 ORDER BY rowid").arg(table)))
                out += QJsonDocument(r).toJson(QJsonDocument::Compact) + '\n';
        return out;
    }
};

QTEST_GUILESS_MAIN(ChangeLogTest)
#include "tst_changelog.moc"
