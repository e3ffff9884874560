// What counts as "equal on both sides" for the fault runs: deletions on either side, values the
// payload mapping spells differently, records the client cannot hold, rejected changes.
#include "SyncCompare.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QtTest>

using namespace hestal;
using namespace hestal::test;

namespace {

// A farm, a cow and a milk record, in step on both sides.
const char *const kLocalRows[] = {
    "INSERT INTO elevages (id, name, created_at, updated_at, _version, _server_version) "
    "VALUES ('f1', 'Ferme', 't', 't', 1, 1)",
    "INSERT INTO animals (id, elevage_id, name, sex, status, created_at, updated_at, _version, "
    "_server_version) "
    "VALUES ('a1', 'f1', 'Zina', 'femelle', 'lactating', 't', 't', 1, 1)",
    // "TOTAL" is sent as the slot "matin"; the quantity is a REAL here, an integer there.
    "INSERT INTO milk_productions (id, animal_id, quantity, date, session, created_at, _version, "
    "_server_version) VALUES ('m1', 'a1', 12.0, '2024-03-01', 'TOTAL', 't', 1, 1)",
};

// The server's view of the three kLocalRows, keyed by entity type and then id. The fields are
// spelled differently from the local columns: elevageId for elevage_id, productionDate for date,
// milkingSlot "matin" for session TOTAL, and 12 for 12.0. The records also carry fields with no
// local counterpart, such as ownerId, empty region ids, quantityType, measureMode, authorType and
// isBirthYearEstimated. The first data row expects no difference, so compareThroughMapping has to
// treat all of this as equal.
QHash<QString, QHash<QString, QJsonObject>> serverInStep()
{
    return {
        {QStringLiteral("elevage"),
         {{QStringLiteral("f1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("f1")},
                                             {QStringLiteral("name"), QStringLiteral("Ferme")},
                                             {QStringLiteral("ownerId"), QStringLiteral("DESKTOP_USER")},
                                             {QStringLiteral("wilayaId"), QStringLiteral("")},
                                             {QStringLiteral("dairaId"), QStringLiteral("")},
                                             {QStringLiteral("baladiyaId"), QStringLiteral("")},
                                             {QStringLiteral("_version"), 1}}}}},
        {QStringLiteral("animal"),
         {{QStringLiteral("a1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("a1")},
                                             {QStringLiteral("elevageId"), QStringLiteral("f1")},
                                             {QStringLiteral("name"), QStringLiteral("Zina")},
                                             {QStringLiteral("sex"), QStringLiteral("femelle")},
                                             {QStringLiteral("isBirthYearEstimated"), false},
                                             {QStringLiteral("status"), QStringLiteral("lactating")},
                                             {QStringLiteral("_version"), 1}}}}},
        {QStringLiteral("milk_production"),
         {{QStringLiteral("m1"), QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")},
                                             {QStringLiteral("animalId"), QStringLiteral("a1")},
                                             {QStringLiteral("quantity"), 12},
                                             {QStringLiteral("productionDate"), QStringLiteral("2024-03-01")},
                                             {QStringLiteral("milkingSlot"), QStringLiteral("matin")},
                                             {QStringLiteral("quantityType"), QStringLiteral("liter")},
                                             {QStringLiteral("measureMode"), QStringLiteral("MANUAL")},
                                             {QStringLiteral("authorType"), QStringLiteral("BREEDER")},
                                             {QStringLiteral("_version"), 1}}}}},
    };
}

} // namespace

class TestSyncCompare : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // localSql runs after the base rows. Each serverChanges entry is an array of partial records
    // that differences() merges field by field into serverInStep. expected holds sorted strings of
    // the form "kind entityType/id".
    void differences_data()
    {
        QTest::addColumn<QStringList>("localSql");
        // Per entity type, records merged into the server's (a new id adds one).
        QTest::addColumn<QJsonObject>("serverChanges");
        QTest::addColumn<QStringList>("expected");

        // With nothing changed on either side, the spelling differences alone must yield no
        // difference.
        QTest::newRow("in step, spelled differently") << QStringList() << QJsonObject() << QStringList();
        // A quantity of 13 there against 12.0 here is a real difference in a mapped field.
        QTest::newRow("a mapped field differs")
            << QStringList()
            << QJsonObject{{QStringLiteral("milk_production"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")},
                                                   {QStringLiteral("quantity"), 13}}}}}
            << QStringList{QStringLiteral("fields differ milk_production/m1")};
        // Per the row name, the client does not send sortie, so a change to it on this side alone
        // is not reported.
        QTest::newRow("a field the client does not send differs")
            << QStringList{QStringLiteral("UPDATE animals SET sortie = 'vendue' WHERE id = 'a1'")}
            << QJsonObject() << QStringList();
        // The record's fields match but its _version of 2 is above the local 1, reported as
        // "version differs".
        QTest::newRow("the client is a version behind")
            << QStringList()
            << QJsonObject{{QStringLiteral("animal"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a1")},
                                                   {QStringLiteral("_version"), 2}}}}}
            << QStringList{QStringLiteral("version differs animal/a1")};
        // The local row is soft-deleted with the same server version as the server's deletion, so
        // both sides agree and nothing is reported.
        QTest::newRow("deleted by the server, marked by the pull")
            << QStringList{QStringLiteral(
                   "UPDATE animals SET deleted_at = 'x', _server_version = 2 WHERE id = 'a1'")}
            << QJsonObject{{QStringLiteral("animal"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a1")},
                                                   {QStringLiteral("deletedAt"), QStringLiteral("x")},
                                                   {QStringLiteral("_version"), 2}}}}}
            << QStringList();
        // sortie = 'DELETED' counts as deleted here, matching the server's deletedAt, so this is
        // no difference.
        QTest::newRow("animal marked gone here and deleted there")
            << QStringList{QStringLiteral("UPDATE animals SET sortie = 'DELETED' WHERE id = 'a1'")}
            << QJsonObject{{QStringLiteral("animal"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a1")},
                                                   {QStringLiteral("deletedAt"), QStringLiteral("x")}}}}}
            << QStringList();
        // The same local marker with the server record still live is reported as deleted on one
        // side only.
        QTest::newRow("animal marked gone here only")
            << QStringList{QStringLiteral("UPDATE animals SET sortie = 'DELETED' WHERE id = 'a1'")}
            << QJsonObject() << QStringList{QStringLiteral("deleted on one side only animal/a1")};
        // The reverse case: the server deleted m1 while the local row is live.
        QTest::newRow("deleted there, live here")
            << QStringList()
            << QJsonObject{{QStringLiteral("milk_production"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")},
                                                   {QStringLiteral("deletedAt"), QStringLiteral("x")}}}}}
            << QStringList{QStringLiteral("deleted on one side only milk_production/m1")};
        // A row that is gone locally counts as deleted, so it agrees with the server's deletion.
        QTest::newRow("hard-deleted here, deleted there")
            << QStringList{QStringLiteral("DELETE FROM milk_productions WHERE id = 'm1'")}
            << QJsonObject{{QStringLiteral("milk_production"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("m1")},
                                                   {QStringLiteral("deletedAt"), QStringLiteral("x")}}}}}
            << QStringList();
        // The merge creates m2 with only these fields. It is live on the server and absent here,
        // so it is "missing locally".
        QTest::newRow("a new server record never arrived")
            << QStringList()
            << QJsonObject{{QStringLiteral("milk_production"),
                            QJsonArray{QJsonObject{
                                {QStringLiteral("id"), QStringLiteral("m2")},
                                {QStringLiteral("animalId"), QStringLiteral("a1")},
                                {QStringLiteral("quantity"), 9},
                                {QStringLiteral("productionDate"), QStringLiteral("2024-03-02")}}}}}
            << QStringList{QStringLiteral("missing locally milk_production/m2")};
        // Farm f2 is deleted on the server, and its animal a2 has no deletedAt and no local row.
        // Neither is reported: the farm's absence here agrees with its deletion, and a2's absence
        // is not counted.
        QTest::newRow("the cow of a farm deleted there cannot be held here")
            << QStringList()
            << QJsonObject{{QStringLiteral("elevage"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("f2")},
                                                   {QStringLiteral("name"), QStringLiteral("Autre")},
                                                   {QStringLiteral("deletedAt"), QStringLiteral("x")}}}},
                           {QStringLiteral("animal"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("a2")},
                                                   {QStringLiteral("elevageId"), QStringLiteral("f2")}}}}}
            << QStringList();
        // Local farm f1 is hard-deleted and deleted on the server. No difference is expected,
        // either for f1 or for a1 and m1 beneath it, even though the server still has those two
        // live.
        QTest::newRow("children of a farm deleted here")
            << QStringList{QStringLiteral("DELETE FROM elevages WHERE id = 'f1'")}
            << QJsonObject{{QStringLiteral("elevage"),
                            QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("f1")},
                                                   {QStringLiteral("deletedAt"), QStringLiteral("x")}}}}}
            << QStringList();
        // m3 exists only here and has no change_log entry, so it is reported as unknown to the
        // server.
        QTest::newRow("a local record the server never got")
            << QStringList{QStringLiteral(
                   "INSERT INTO milk_productions (id, animal_id, quantity, date, created_at) "
                   "VALUES ('m3', 'a1', 4, '2024-03-03', 't')")}
            << QJsonObject() << QStringList{QStringLiteral("unknown to the server milk_production/m3")};
        // The same m3, but with a failed CREATE in change_log carrying the server's error message.
        // A rejected change is not reported as a difference.
        QTest::newRow("a local record the server rejected")
            << QStringList{QStringLiteral(
                               "INSERT INTO milk_productions (id, animal_id, quantity, date, created_at) "
                               "VALUES ('m3', 'a1', 4, '2024-03-03', 't')"),
                           QStringLiteral(
                               "INSERT INTO change_log (idempotency_key, entity_type, entity_id, operation, "
                               "status, error_message, attempts) VALUES ('m3-1-1', 'milk_production', "
                               "'m3', 'CREATE', 'failed', 'quantity is required', 5)")}
            << QJsonObject() << QStringList();
    }

    // Builds the local database from the base rows plus this row's SQL, merges the changes into
    // the server records, and flattens them into one JSON array per type. It then renders each
    // difference as "kind entityType/id" and sorts them, so the result does not depend on the
    // order they come back in.
    void differences()
    {
        QFETCH(QStringList, localSql);
        QFETCH(QJsonObject, serverChanges);
        QFETCH(QStringList, expected);

        TempDatabase local;
        for (const char *sql : kLocalRows)
            local.db().execute(QString::fromLatin1(sql));
        for (const QString &sql : localSql)
            local.db().execute(sql);

        auto server = serverInStep();
        for (auto it = serverChanges.begin(); it != serverChanges.end(); ++it)
            for (const QJsonValue &v : it.value().toArray()) {
                const QJsonObject change = v.toObject();
                // operator[] creates an empty record for an id not yet present, so the merge both
                // adds new records and overwrites fields. Fields not named in the change keep
                // their serverInStep values.
                QJsonObject &record = server[it.key()][change.value(QLatin1String("id")).toString()];
                for (auto f = change.begin(); f != change.end(); ++f)
                    record.insert(f.key(), f.value());
            }
        QJsonObject records;
        for (auto t = server.cbegin(); t != server.cend(); ++t) {
            QJsonArray list;
            for (const QJsonObject &r : t.value())
                list.append(r);
            records.insert(t.key(), list);
        }

        QStringList found;
        for (const SyncDifference &d : compareThroughMapping(local.db(), records).differences)
            found << d.kind + QLatin1Char(' ') + d.entityType + QLatin1Char('/') + d.id;
        found.sort();
        QCOMPARE(found, expected);
    }

    // The server lists m1 twice. compareThroughMapping must report a single "duplicate on the
    // server" and still count 3 records compared: f1, a1 and m1 once each.
    void duplicateIdOnTheServer()
    {
        TempDatabase local;
        for (const char *sql : kLocalRows)
            local.db().execute(QString::fromLatin1(sql));
        QJsonObject records;
        const auto server = serverInStep();
        for (auto t = server.cbegin(); t != server.cend(); ++t) {
            QJsonArray list;
            for (const QJsonObject &r : t.value())
                list.append(r);
            records.insert(t.key(), list);
        }
        QJsonArray milk = records.value(QLatin1String("milk_production")).toArray();
        // Appends a copy of m1, so the same id appears twice in the milk_production array.
        milk.append(milk.first());
        records.insert(QStringLiteral("milk_production"), milk);
        const MappedComparison c = compareThroughMapping(local.db(), records);
        QCOMPARE(c.differences.size(), 1);
        QCOMPARE(c.differences.first().kind, QStringLiteral("duplicate on the server"));
        QCOMPARE(c.compared, 3);
    }
};

QTEST_GUILESS_MAIN(TestSyncCompare)
#include "tst_sync_compare.moc"
