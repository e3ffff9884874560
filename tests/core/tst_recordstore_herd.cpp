// Farms, animals (with onboarding), milk and health records through the record store.
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/sync/PayloadMapping.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;

namespace {

// Each test builds its own fixture on a temporary database. Members are built in declaration
// order: the store needs the database and clock above it.
struct Fixture {
    test::TempDatabase t;
    // Rows created without moving the clock carry kNow as created_at and updated_at, so
    // defaultTestNow() is that instant.
    FixedClock clock{test::defaultTestNow()};
    RecordStore store{t.db(), clock};
    Database &db() { return t.db(); }

    // The extra fields are copied first and the name is set last, so a "name" in extra is
    // overridden. Returns the new farm's id.
    QString farm(const QString &name = QStringLiteral("Ferme"), const QJsonObject &extra = {})
    {
        QJsonObject r = extra;
        r.insert(QStringLiteral("name"), name);
        return store.elevages.create(r).value(QStringLiteral("id")).toString();
    }
    // Creates an animal on farmId and returns its id. The ear tag defaults to JSON null.
    QString animal(const QString &farmId, const QJsonValue &name, const QJsonValue &boucle = QJsonValue::Null)
    {
        return store.animals
            .create({{QStringLiteral("elevage_id"), farmId},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("boucle_number"), boucle}})
            .value(QStringLiteral("id"))
            .toString();
    }
    // entity_type:operation of every entry, oldest first.
    QStringList entries()
    {
        QStringList out;
        for (const Row &r :
             db().select(QStringLiteral("SELECT entity_type, operation FROM change_log ORDER BY id")))
            out << r.value(QStringLiteral("entity_type")).toString() + QStringLiteral(":") +
                       r.value(QStringLiteral("operation")).toString();
        return out;
    }
    // Dereferences the result without a check: call it only once change_log holds at least one
    // row.
    Row lastEntry()
    {
        return *db().selectOne(QStringLiteral("SELECT * FROM change_log ORDER BY id DESC LIMIT 1"));
    }
    // Reads one column of each row as text. Tests also use it for dates, types and vet names.
    QStringList names(const Rows &rows, const char *column = "name")
    {
        QStringList out;
        for (const Row &r : rows)
            out << r.value(QLatin1String(column)).toString();
        return out;
    }
    // The names of every page of `o`, each read on after the last row of the page before; with
    // `withOffset` the offset is moved on as well, as the herd table does. Stops past `most`
    // names: a read that ignored the row it was handed would never end.
    QStringList readOn(AnimalListOptions o, bool withOffset, qsizetype most)
    {
        QStringList out;
        o.offset = 0;
        o.after.reset();
        // The loop stops on the first empty page, or once more than `most` names were read. The
        // limit is checked before each page is added, so the list can pass `most` by up to one
        // page.
        for (Rows page = store.animals.list(o); !page.isEmpty() && out.size() <= most;
             page = store.animals.list(o)) {
            out << names(page);
            // The offset becomes the number of names read so far: the same offset the caller would
            // move on to alongside the row it reads after.
            if (withOffset)
                o.offset = int(out.size());
            // The next page reads on after the last row's (updated_at, id) pair.
            o.after = std::pair(page.last().value(QStringLiteral("updated_at")).toString(),
                                page.last().value(QStringLiteral("id")).toString());
        }
        return out;
    }
};

// Five seconds after this instant, updated_at reads 2024-03-05T08:15:35.123Z, as
// animalUpdateKeepsOmittedFieldsAndWritesEmptyText expects.
const QString kNow = QStringLiteral("2024-03-05T08:15:30.123Z");

} // namespace

class RecordStoreHerdTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks what create stores besides the given fields. Status defaults to ACTIVE. The text
    // "yes" for the estimated-birth-year flag becomes 1, and a row starts unsynced. Both
    // timestamps are the clock's instant, an explicit null father stays null, and the id is a
    // lower-case random UUID. The log holds the farm's CREATE, then the animal's.
    void animalCreateStoresDefaultsAndLogs()
    {
        Fixture f;
        const QString farm = f.farm();
        const Row a =
            f.store.animals.create({{QStringLiteral("elevage_id"), farm},
                                    {QStringLiteral("name"), QStringLiteral("Lola")},
                                    {QStringLiteral("boucle_number"), QStringLiteral("DZ-042")},
                                    {QStringLiteral("is_birth_year_estimated"), QStringLiteral("yes")},
                                    {QStringLiteral("sex"), QStringLiteral("femelle")},
                                    {QStringLiteral("father_id"), QJsonValue::Null}});
        QCOMPARE(a.value(QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
        QCOMPARE(a.value(QStringLiteral("is_birth_year_estimated")).toInt(), 1);
        QCOMPARE(a.value(QStringLiteral("is_synced")).toInt(), 0);
        QCOMPARE(a.value(QStringLiteral("created_at")).toString(), kNow);
        QCOMPARE(a.value(QStringLiteral("updated_at")).toString(), kNow);
        QVERIFY(a.value(QStringLiteral("father_id")).isNull());
        QVERIFY(QUuid(a.value(QStringLiteral("id")).toString()).version() == QUuid::Random);
        QCOMPARE(a.value(QStringLiteral("id")).toString(),
                 a.value(QStringLiteral("id")).toString().toLower());
        QCOMPARE(f.entries(),
                 (QStringList{QStringLiteral("elevage:CREATE"), QStringLiteral("animal:CREATE")}));
    }

    // The expected texts are the database's own constraint messages, passed through unchanged: a
    // missing farm breaks NOT NULL, and an unknown farm id breaks the foreign key.
    void constraintViolationsSurfaceTheDatabaseMessage_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("message");
        QTest::newRow("no farm") << QJsonObject{{QStringLiteral("name"), QStringLiteral("Lola")}}
                                 << "NOT NULL constraint failed: animals.elevage_id";
        QTest::newRow("unknown farm") << QJsonObject{{QStringLiteral("name"), QStringLiteral("Lola")},
                                                     {QStringLiteral("elevage_id"), QStringLiteral("nope")}}
                                      << "FOREIGN KEY constraint failed";
    }
    // No farm is created here, so after the failed create both the animals table and change_log
    // must still be empty.
    void constraintViolationsSurfaceTheDatabaseMessage()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, message);
        Fixture f;
        try {
            f.store.animals.create(record);
            QFAIL("invalid animal accepted");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM animals")).toInt(), 0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt(), 0);
    }

    // Animals are created one second apart in the order Lola, Lola_2, 100% Holstein, d'Artagnan,
    // then one with no name, and are listed newest first. A null name is read back as an empty
    // string.
    void animalListSearchIsBoundAndKeepsLikeWildcards_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // Without a search text the animal with neither name nor tag is listed too.
        QTest::newRow("empty") << ""
                               << QStringList{QStringLiteral(""), QStringLiteral("d'Artagnan"),
                                              QStringLiteral("100% Holstein"), QStringLiteral("Lola_2"),
                                              QStringLiteral("Lola")};
        QTest::newRow("case-insensitive")
            << "LOLA" << QStringList{QStringLiteral("Lola_2"), QStringLiteral("Lola")};
        QTest::newRow("quote") << "d'Ar" << QStringList{QStringLiteral("d'Artagnan")};
        // "%" matches any text, so every animal with a name or tag is listed. The nameless,
        // untagged one still is not.
        QTest::newRow("percent acts as wildcard")
            << "%"
            << QStringList{QStringLiteral("d'Artagnan"), QStringLiteral("100% Holstein"),
                           QStringLiteral("Lola_2"), QStringLiteral("Lola")};
        // '_' matches any one character, so "a_2" finds only "Lola_2".
        QTest::newRow("underscore acts as wildcard") << "a_2" << QStringList{QStringLiteral("Lola_2")};
        // The SQL text is taken as a plain search string. It matches nothing, and the table keeps
        // all five animals.
        QTest::newRow("injection attempt") << "'; DROP TABLE animals; --" << QStringList{};
        // The search also reaches the ear tag: DZ-7 belongs to Lola alone.
        QTest::newRow("ear tag") << "DZ-7" << QStringList{QStringLiteral("Lola")};
    }
    void animalListSearchIsBoundAndKeepsLikeWildcards()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        Fixture f;
        const QString farm = f.farm();
        for (const char *name : {"Lola", "Lola_2", "100% Holstein", "d'Artagnan"}) {
            f.animal(farm, QLatin1String(name),
                     QLatin1String(name) == QLatin1String("Lola") ? QJsonValue(QStringLiteral("DZ-7"))
                                                                  : QJsonValue::Null);
            // Each animal gets its own updated_at second, which fixes the newest-first order the
            // data rows expect.
            f.clock.advanceMs(1000);
        }
        f.animal(farm, QJsonValue::Null); // no name, no ear tag: matches no search text
        AnimalListOptions o;
        o.search = search;
        QCOMPARE(f.names(f.store.animals.list(o)), expected);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM animals")).toInt(), 5);
    }

    // Kept is created 10 ms before the others so it is the oldest row. Deleted is removed, Sold
    // leaves with the exit VENTE, and a fourth animal sits on farm B.
    void animalListHidesLeftAnimalsAndFilters()
    {
        Fixture f;
        const QString farmA = f.farm(QStringLiteral("A")), farmB = f.farm(QStringLiteral("B"));
        const QString kept = f.animal(farmA, QStringLiteral("Kept"));
        f.clock.advanceMs(10);
        const QString deleted = f.animal(farmA, QStringLiteral("Deleted"));
        const QString sold = f.animal(farmA, QStringLiteral("Sold"));
        f.animal(farmB, QStringLiteral("Other farm"));
        // Removing an animal keeps its row and sets its exit to DELETED, as the check below shows.
        f.store.animals.remove(deleted);
        f.store.animals.update(
            {{QStringLiteral("id"), sold}, {QStringLiteral("sortie"), QStringLiteral("VENTE")}});

        AnimalListOptions o;
        o.elevageId = farmA;
        QCOMPARE(f.names(f.store.animals.list(o)), QStringList{QStringLiteral("Kept")});
        QCOMPARE(f.store.animals.get(deleted)->value(QStringLiteral("sortie")).toString(),
                 QStringLiteral("DELETED"));
        // The sold animal is hidden from the list, yet get() still returns it.
        QVERIFY(f.store.animals.get(sold));
        o = {};
        // Over both farms the visible rows are "Other farm" (newer), then Kept. Offset 1 with
        // limit 1 therefore gives Kept.
        o.limit = 1;
        o.offset = 1;
        QCOMPARE(f.names(f.store.animals.list(o)), QStringList{QStringLiteral("Kept")});
        // The last write was the update of Sold, so the last log entry is an UPDATE.
        QCOMPARE(f.lastEntry().value(QStringLiteral("operation")).toString(), QStringLiteral("UPDATE"));
    }

    // Breed, sex and status select over the whole register, not over the first page; the count
    // follows the same filters and ignores the page; the default page stays 100 rows.
    void animalListFiltersTheWholeRegister_data()
    {
        QTest::addColumn<QString>("race");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("none") << QString() << QString() << QString() << qint64(150);
        QTest::newRow("breed") << QStringLiteral("Normande") << QString() << QString() << qint64(50);
        QTest::newRow("sex") << QString() << QStringLiteral("mâle") << QString() << qint64(30);
        QTest::newRow("status") << QString() << QString() << QStringLiteral("pregnant") << qint64(75);
        QTest::newRow("all three") << QStringLiteral("Normande") << QStringLiteral("mâle")
                                   << QStringLiteral("pregnant") << qint64(5);
    }
    // The expected counts come from the loop below. i < 50 gives 50 Normandes, i % 5 == 0 gives 30
    // males, and even i gives 75 pregnant. All three hold for i = 0, 10, 20, 30 and 40: five
    // animals.
    void animalListFiltersTheWholeRegister()
    {
        QFETCH(QString, race);
        QFETCH(QString, sex);
        QFETCH(QString, status);
        QFETCH(qint64, expected);
        Fixture f;
        const QString farm = f.farm();
        // The oldest updates hold the Normandes: the 100 newest rows have none.
        for (int i = 0; i < 150; ++i) {
            f.clock.advanceMs(1000);
            f.store.animals.create(
                {{QStringLiteral("elevage_id"), farm},
                 {QStringLiteral("name"), QStringLiteral("A%1").arg(i)},
                 {QStringLiteral("race"), i < 50 ? QStringLiteral("Normande") : QStringLiteral("Holstein")},
                 {QStringLiteral("sex"), i % 5 == 0 ? QStringLiteral("mâle") : QStringLiteral("femelle")},
                 {QStringLiteral("status"),
                  i % 2 == 0 ? QStringLiteral("pregnant") : QStringLiteral("dry")}});
        }
        // A removed animal matches no filter row's figures, so it must be left out of counts and
        // lists.
        f.store.animals.remove(f.animal(farm, QStringLiteral("Sortie")));

        AnimalListOptions o;
        o.race = race;
        o.sex = sex;
        o.status = status;
        QCOMPARE(f.store.animals.count(o), expected);
        // The page is the default 100 rows, or fewer when fewer match.
        QCOMPARE(f.store.animals.list(o).size(), qMin<qint64>(expected, 100));
        // A limit of -1 lists every matching row.
        o.limit = -1;
        const Rows all = f.store.animals.list(o);
        QCOMPARE(all.size(), expected);
        for (const Row &r : all) {
            if (!race.isEmpty())
                QCOMPARE(r.value(QStringLiteral("race")).toString(), race);
            if (!sex.isEmpty())
                QCOMPARE(r.value(QStringLiteral("sex")).toString(), sex);
            if (!status.isEmpty())
                QCOMPARE(r.value(QStringLiteral("status")).toString(), status);
        }
        // Pages read one after another give every row once, newest update first.
        o.limit = 40;
        QStringList paged;
        // Offset pages of 40 must join into exactly the unpaged list.
        for (o.offset = 0; o.offset < expected; o.offset += o.limit)
            paged << f.names(f.store.animals.list(o));
        QCOMPARE(paged, f.names(all));
        // And so do pages read on after the last row read, under the same filters.
        QCOMPARE(f.readOn(o, true, expected), f.names(all));
    }

    // Animals updated at one instant are told apart by their id: reading on after a row inside
    // such a group gives the rest of the group, then the older rows, each row once; the offset
    // the caller moves on alongside is not applied a second time.
    void animalListReadsOnAfterARow_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("withOffset");
        QTest::newRow("one row a page") << 1 << false;
        QTest::newRow("pages split the groups") << 2 << false;
        QTest::newRow("pages split the groups, offset moved on") << 2 << true;
        QTest::newRow("three rows, offset moved on") << 3 << true;
        QTest::newRow("one page") << 100 << true;
    }
    // Three groups of 3, 1 and 4 animals. Animals within a group share one updated_at, and the
    // groups are one second apart, so only the id orders rows inside a group. Eight rows in all.
    void animalListReadsOnAfterARow()
    {
        QFETCH(int, pageSize);
        QFETCH(bool, withOffset);
        Fixture f;
        const QString farm = f.farm();
        int n = 0;
        for (int group : {3, 1, 4}) {
            f.clock.advanceMs(1000);
            for (int i = 0; i < group; ++i)
                f.animal(farm, QStringLiteral("A%1").arg(n++));
        }
        AnimalListOptions o;
        o.limit = -1;
        const QStringList all = f.names(f.store.animals.list(o));
        QCOMPARE(all.size(), 8);
        o.limit = pageSize;
        // With `most` set to 8, a read that kept returning the same rows stops after at most one
        // extra page, and the comparison fails instead of looping.
        QCOMPARE(f.readOn(o, withOffset, all.size()), all);
    }

    // Rows the server deleted carry deleted_at, written here by raw SQL. Every list, get, count
    // and distinct lookup must skip them. Rows that belong to a deleted animal are skipped too,
    // even though their own deleted_at is unset.
    void serverDeletedRowsAreLeftOut()
    {
        Fixture f;
        const QString farm =
            f.farm(QStringLiteral("Ferme"), {{QStringLiteral("wilaya"), QStringLiteral("Blida")},
                                             {QStringLiteral("daira"), QStringLiteral("Boufarik")},
                                             {QStringLiteral("baladiya"), QStringLiteral("Chebli")}});
        const QString goneFarm =
            f.farm(QStringLiteral("Partie"), {{QStringLiteral("wilaya"), QStringLiteral("Blida")},
                                              {QStringLiteral("daira"), QStringLiteral("Mouzaia")},
                                              {QStringLiteral("baladiya"), QStringLiteral("Chiffa")}});
        const QString lola = f.animal(farm, QStringLiteral("Lola")),
                      gone = f.animal(farm, QStringLiteral("Supprimée"));
        // Lola is marked synced, and the other visible animal is deleted, so the unsynced count
        // below must be 0.
        f.db().execute(QStringLiteral("UPDATE animals SET is_synced = 1 WHERE id = ?1"), {lola});
        const QString milk = f.store.milk
                                 .create({{QStringLiteral("animal_id"), lola},
                                          {QStringLiteral("quantity"), 9},
                                          {QStringLiteral("date"), QStringLiteral("2024-03-01")}})
                                 .value(QStringLiteral("id"))
                                 .toString();
        f.store.milk.create({{QStringLiteral("animal_id"), lola},
                             {QStringLiteral("quantity"), 8},
                             {QStringLiteral("date"), QStringLiteral("2024-03-02")}});
        f.store.milk.create({{QStringLiteral("animal_id"), gone},
                             {QStringLiteral("quantity"), 7},
                             {QStringLiteral("date"), QStringLiteral("2024-03-03")}});
        const QString care = f.store.sante
                                 .create({{QStringLiteral("animal_id"), lola},
                                          {QStringLiteral("type"), QStringLiteral("VACCINATION")},
                                          {QStringLiteral("date"), QStringLiteral("2024-02-01")}})
                                 .value(QStringLiteral("id"))
                                 .toString();
        f.store.sante.create({{QStringLiteral("animal_id"), lola},
                              {QStringLiteral("type"), QStringLiteral("TREATMENT")},
                              {QStringLiteral("date"), QStringLiteral("2024-02-02")}});
        f.store.sante.create({{QStringLiteral("animal_id"), gone},
                              {QStringLiteral("type"), QStringLiteral("OTHER")},
                              {QStringLiteral("date"), QStringLiteral("2024-02-03")}});
        // What a pull writes for records the server deleted.
        const std::pair<const char *, QString> deleted[] = {
            {"elevages", goneFarm}, {"animals", gone}, {"milk_productions", milk}, {"sante_records", care}};
        // The table names come from the fixed array above and are formatted into the SQL; the id
        // is bound.
        for (const auto &[table, id] : deleted)
            f.db().execute(
                QStringLiteral("UPDATE %1 SET deleted_at = '2024-03-04T10:00:00.000Z' WHERE id = ?1")
                    .arg(QLatin1String(table)),
                {id});

        QCOMPARE(f.names(f.store.animals.list()), QStringList{QStringLiteral("Lola")});
        QVERIFY(f.store.animals.get(lola));
        QVERIFY(!f.store.animals.get(gone));
        QCOMPARE(f.store.animals.counts().total, 1);
        QCOMPARE(f.store.animals.counts().unsynced, 0);
        QCOMPARE(f.names(f.store.elevages.list()), QStringList{QStringLiteral("Ferme")});
        QCOMPARE(f.store.elevages.count(), 1);
        QVERIFY(!f.store.elevages.get(goneFarm));
        // Only Boufarik is left for Blida, because the Mouzaia farm is deleted.
        QCOMPARE(f.store.elevages.distinctDairas(QStringLiteral("Blida")),
                 QStringList{QStringLiteral("Boufarik")});
        // With an empty daira text, the deleted farm's Chiffa is still left out.
        QCOMPARE(f.store.elevages.distinctBaladiyas(QStringLiteral("")),
                 QStringList{QStringLiteral("Chebli")});
        // The 1 March yield is deleted, and the 3 March yield belongs to the deleted animal, so
        // only 2 March remains. Health records follow the same rule, leaving TREATMENT.
        QCOMPARE(f.names(f.store.milk.list(), "date"), QStringList{QStringLiteral("2024-03-02")});
        QCOMPARE(f.names(f.store.sante.list(), "type"), QStringList{QStringLiteral("TREATMENT")});
    }

    // Of three animals, one is removed and is not counted. One of the two left is synced, so the
    // total is 2 and one is unsynced.
    void animalCounts()
    {
        Fixture f;
        const QString farm = f.farm();
        const QString synced = f.animal(farm, QStringLiteral("Synchronisée"));
        f.animal(farm, QStringLiteral("Modifiée"));
        f.store.animals.remove(f.animal(farm, QStringLiteral("Sortie")));
        f.db().execute(QStringLiteral("UPDATE animals SET is_synced = 1 WHERE id = ?1"), {synced});
        const AnimalCounts counts = f.store.animals.counts();
        QCOMPARE(counts.total, 2);
        QCOMPARE(counts.unsynced, 1);
    }

    // Rules of an animal update: an empty text is written, while a null value leaves the field as
    // it was. Sex never changes, omitted fields stay, and status is written. The row turns
    // unsynced again and takes the clock's time.
    void animalUpdateKeepsOmittedFieldsAndWritesEmptyText()
    {
        Fixture f;
        const QString farm = f.farm();
        const QString id = f.store.animals
                               .create({{QStringLiteral("elevage_id"), farm},
                                        {QStringLiteral("name"), QStringLiteral("Lola")},
                                        {QStringLiteral("race"), QStringLiteral("Holstein")},
                                        {QStringLiteral("sex"), QStringLiteral("femelle")},
                                        {QStringLiteral("birth_date"), QStringLiteral("2021-04-01")}})
                               .value(QStringLiteral("id"))
                               .toString();
        // The row is marked synced first, so the check on is_synced shows the update clearing the
        // flag.
        f.db().execute(QStringLiteral("UPDATE animals SET is_synced = 1"));
        f.clock.advanceMs(5000);
        const Row r = f.store.animals.update({{QStringLiteral("id"), id},
                                              {QStringLiteral("name"), QStringLiteral("")},
                                              {QStringLiteral("race"), QJsonValue::Null},
                                              {QStringLiteral("sex"), QStringLiteral("mâle")},
                                              {QStringLiteral("status"), QStringLiteral("pregnant")}});
        QCOMPARE(r.value(QStringLiteral("name")).toString(), QStringLiteral(""));
        QCOMPARE(r.value(QStringLiteral("race")).toString(), QStringLiteral("Holstein"));
        QCOMPARE(r.value(QStringLiteral("sex")).toString(),
                 QStringLiteral("femelle")); // never changed by an update
        QCOMPARE(r.value(QStringLiteral("birth_date")).toString(), QStringLiteral("2021-04-01"));
        QCOMPARE(r.value(QStringLiteral("status")).toString(), QStringLiteral("pregnant"));
        QCOMPARE(r.value(QStringLiteral("is_synced")).toInt(), 0);
        QCOMPARE(r.value(QStringLiteral("updated_at")).toString(),
                 QStringLiteral("2024-03-05T08:15:35.123Z"));
        QCOMPARE(f.entries().last(), QStringLiteral("animal:UPDATE"));
    }

    // Each section has its own failure message. Animal updates carry the id inside the record; the
    // other sections take it as a separate argument.
    void updatesOfUnknownIdsFailAndLeaveNoEntry_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("message");
        QTest::newRow("animals") << "animals"
                                 << "Animal update failed";
        QTest::newRow("elevages") << "elevages"
                                  << "Elevage update failed";
        QTest::newRow("milk") << "milk"
                              << "Milk production update failed";
        QTest::newRow("sante") << "sante"
                               << "Sante record update failed";
    }
    // No farm is created, so any log entry here would come from the failed update itself.
    void updatesOfUnknownIdsFailAndLeaveNoEntry()
    {
        QFETCH(QString, section);
        QFETCH(QString, message);
        Fixture f;
        try {
            if (section == QStringLiteral("animals"))
                f.store.animals.update({{QStringLiteral("id"), QStringLiteral("missing")},
                                        {QStringLiteral("name"), QStringLiteral("x")}});
            else if (section == QStringLiteral("elevages"))
                f.store.elevages.update(QStringLiteral("missing"),
                                        {{QStringLiteral("name"), QStringLiteral("x")}});
            else if (section == QStringLiteral("milk"))
                f.store.milk.update(QStringLiteral("missing"),
                                    {{QStringLiteral("notes"), QStringLiteral("x")}});
            else
                f.store.sante.update(QStringLiteral("missing"),
                                     {{QStringLiteral("notes"), QStringLiteral("x")}});
            QFAIL("update of a missing id succeeded");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt(), 0);
    }

    // Removing unknown ids in all six sections neither throws nor writes a log entry.
    void deletesOfUnknownIdsDoNothing()
    {
        Fixture f;
        f.store.animals.remove(QStringLiteral("missing"));
        f.store.elevages.remove(QStringLiteral("missing"));
        f.store.milk.remove(QStringLiteral("missing"));
        f.store.sante.remove(QStringLiteral("missing"));
        f.store.inseminations.remove(QStringLiteral("missing"));
        f.store.cycles.remove(QStringLiteral("missing"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt(), 0);
    }

    // cycleCalving is the calving date expected on the created cycle. When an insemination is
    // expected, it equals that insemination's date. The due date lies 280 days after the
    // insemination date in both rows that have one.
    void onboarding_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("cycleCalving"); // empty: no cycle
        QTest::addColumn<QString>("inseminationDate");
        QTest::addColumn<QString>("dueDate");
        // The record's own "status" is overridden: a lactating onboarding gives postpartum, with a
        // cycle and no insemination.
        QTest::newRow("lactating")
            << QJsonObject{{QStringLiteral("onboarding_status"), QStringLiteral("lactating")},
                           {QStringLiteral("last_calving_date"), QStringLiteral("2024-01-20")},
                           {QStringLiteral("status"), QStringLiteral("ignored")}}
            << "postpartum" << QStringList{QStringLiteral("animal:CREATE"), QStringLiteral("cycle:CREATE")}
            << "2024-01-20"
            << ""
            << "";
        // Only a due date is given. 2025-01-01 plus 280 days is 2025-10-08, which is the
        // insemination date expected back.
        QTest::newRow("pregnant, due date only")
            << QJsonObject{{QStringLiteral("onboarding_status"), QStringLiteral("pregnant")},
                           {QStringLiteral("estimated_due_date"), QStringLiteral("2025-10-08")}}
            << "pregnant"
            << QStringList{QStringLiteral("animal:CREATE"), QStringLiteral("cycle:CREATE"),
                           QStringLiteral("insemination:CREATE")}
            << "2025-01-01"
            << "2025-01-01"
            << "2025-10-08";
        // 2023-06-01 plus 280 days crosses 29 February 2024 and lands on 2024-03-07. Without that
        // leap day it would be 8 March.
        QTest::newRow("dry, insemination date only, across a leap day")
            << QJsonObject{{QStringLiteral("onboarding_status"), QStringLiteral("dry")},
                           {QStringLiteral("last_insemination_date"), QStringLiteral("2023-06-01")}}
            << "dry"
            << QStringList{QStringLiteral("animal:CREATE"), QStringLiteral("cycle:CREATE"),
                           QStringLiteral("insemination:CREATE")}
            << "2023-06-01"
            << "2023-06-01"
            << "2024-03-07";
    }
    void onboarding()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, status);
        QFETCH(QStringList, entries);
        QFETCH(QString, cycleCalving);
        QFETCH(QString, inseminationDate);
        QFETCH(QString, dueDate);
        Fixture f;
        record.insert(QStringLiteral("elevage_id"), f.farm());
        record.insert(QStringLiteral("name"), QStringLiteral("Lola"));
        const Row a = f.store.animals.onboard(record);
        QCOMPARE(a.value(QStringLiteral("status")).toString(), status);
        QCOMPARE(a.value(QStringLiteral("is_synced")).toInt(), 0);
        // mid(1) skips the farm's CREATE, which the fixture wrote first.
        QCOMPARE(f.entries().mid(1), entries);

        const auto cycle =
            f.db().selectOne(QStringLiteral("SELECT * FROM reproduction_cycles WHERE animal_id = ?1"),
                             {a.value(QStringLiteral("id"))});
        QCOMPARE(bool(cycle), !cycleCalving.isEmpty());
        if (!cycle)
            return;
        QCOMPARE(cycle->value(QStringLiteral("status")).toString(), QStringLiteral("actif"));
        QCOMPARE(cycle->value(QStringLiteral("calving_date")).toString(), cycleCalving);
        const auto ins = f.db().selectOne(QStringLiteral("SELECT * FROM inseminations WHERE animal_id = ?1"),
                                          {a.value(QStringLiteral("id"))});
        if (inseminationDate.isEmpty()) {
            QVERIFY(!ins);
            QCOMPARE(cycle->value(QStringLiteral("is_initial_without_calving")).toInt(), 0);
            QCOMPARE(cycle->value(QStringLiteral("lactation_start")).toString(), cycleCalving);
            // With no insemination the last entry is the cycle's CREATE, and its changed_fields
            // column is null.
            QVERIFY(f.lastEntry().value(QStringLiteral("changed_fields")).isNull());
            return;
        }
        QCOMPARE(cycle->value(QStringLiteral("is_initial_without_calving")).toInt(), 1);
        QVERIFY(cycle->value(QStringLiteral("lactation_start")).isNull());
        QCOMPARE(ins->value(QStringLiteral("date")).toString(), inseminationDate);
        QCOMPARE(ins->value(QStringLiteral("expected_calving_date")).toString(), dueDate);
        QCOMPARE(ins->value(QStringLiteral("cycle_id")).toString(),
                 cycle->value(QStringLiteral("id")).toString());
        QCOMPARE(ins->value(QStringLiteral("status")).toString(), QStringLiteral("réussie"));
        // The insemination number is stored and sent as the text "1", not as a number.
        QCOMPARE(ins->value(QStringLiteral("number")).toString(), QStringLiteral("1"));
        QCOMPARE(ins->value(QStringLiteral("type")).toString(), QStringLiteral("artificielle"));
        const QJsonObject insPayload =
            QJsonDocument::fromJson(f.lastEntry().value(QStringLiteral("changed_fields")).toString().toUtf8())
                .object();
        // The logged insemination payload is compared whole: it carries the fields listed here and
        // no others.
        QCOMPARE(insPayload, (QJsonObject{{QStringLiteral("id"), ins->value(QStringLiteral("id"))},
                                          {QStringLiteral("animal_id"), a.value(QStringLiteral("id"))},
                                          {QStringLiteral("cycle_id"), cycle->value(QStringLiteral("id"))},
                                          {QStringLiteral("date"), inseminationDate},
                                          {QStringLiteral("number"), QStringLiteral("1")},
                                          {QStringLiteral("status"), QStringLiteral("réussie")},
                                          {QStringLiteral("expected_calving_date"), dueDate}}));
        const QJsonObject cyclePayload =
            QJsonDocument::fromJson(
                f.db()
                    .scalar(
                        QStringLiteral("SELECT changed_fields FROM change_log WHERE entity_type = 'cycle'"))
                    .toString()
                    .toUtf8())
                .object();
        // is_initial_without_calving is sent as a JSON true, although the row stores the integer
        // 1.
        QCOMPARE(cyclePayload, (QJsonObject{{QStringLiteral("id"), cycle->value(QStringLiteral("id"))},
                                            {QStringLiteral("animal_id"), a.value(QStringLiteral("id"))},
                                            {QStringLiteral("calving_date"), cycleCalving},
                                            {QStringLiteral("is_initial_without_calving"), true}}));
    }

    // Every row here must create the animal alone, with no cycle and no insemination. A heifer
    // counts as ready for breeding from 15 whole calendar months of age.
    void onboardingWithoutCycle_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QDateTime>("now"); // invalid: the fixture's 2024-03-05T08:15:30.123Z (UTC)
        QTest::addColumn<QString>("status");
        const QJsonObject virgin{{QStringLiteral("onboarding_status"), QStringLiteral("virgin")},
                                 {QStringLiteral("sex"), QStringLiteral("femelle")}};
        const auto with = [](QJsonObject r, const QJsonObject &more) {
            for (auto it = more.begin(); it != more.end(); ++it)
                r.insert(it.key(), it.value());
            return r;
        };
        // The age is counted in whole calendar months, as the wizard shows it.
        QTest::newRow("heifer, 15 months to the day")
            << with(virgin, {{QStringLiteral("birth_date"), QStringLiteral("2022-12-05")}}) << QDateTime()
            << "ready_for_breeding";
        QTest::newRow("heifer, a day short of 15 months")
            << with(virgin, {{QStringLiteral("birth_date"), QStringLiteral("2022-12-06")}}) << QDateTime()
            << "calf";
        QTest::newRow("heifer of 13 months")
            << with(virgin, {{QStringLiteral("birth_date"), QStringLiteral("2023-01-31")}}) << QDateTime()
            << "calf";
        QTest::newRow("no birth date") << virgin << QDateTime() << "calf";
        // 00:30 on 2024-03-01 in Algiers is still 29 February in UTC.
        QTest::newRow("UTC+1 at 00:30: 15 months on the local day")
            << with(virgin, {{QStringLiteral("birth_date"), QStringLiteral("2022-12-01")}})
            << QDateTime(QDate(2024, 3, 1), QTime(0, 30), QTimeZone(3600)) << "ready_for_breeding";
        const QJsonObject bull{{QStringLiteral("onboarding_status"), QStringLiteral("virgin")},
                               {QStringLiteral("sex"), QStringLiteral("mâle")},
                               {QStringLiteral("birth_date"), QStringLiteral("2022-12-01")}};
        QTest::newRow("bull of 15 months") << bull << QDateTime() << "other";
        // A bull has no reproductive situation, whatever the form sent.
        QTest::newRow("bull sent as lactating")
            << with(bull, {{QStringLiteral("onboarding_status"), QStringLiteral("lactating")},
                           {QStringLiteral("last_calving_date"), QStringLiteral("2024-01-20")}})
            << QDateTime() << "other";
        // A male sent as pregnant without dates is accepted, unlike the female in
        // onboardingChecksDatesBeforeWriting. Having no birth date, he is a calf.
        QTest::newRow("bull sent as pregnant, without dates")
            << QJsonObject{{QStringLiteral("onboarding_status"), QStringLiteral("pregnant")},
                           {QStringLiteral("sex"), QStringLiteral("mâle")}}
            << QDateTime() << "calf";
        // The server's "MALE" is treated as male too. With no birth date he is a calf, and the
        // insemination date makes no cycle.
        QTest::newRow("bull in server vocabulary sent as dry")
            << QJsonObject{{QStringLiteral("onboarding_status"), QStringLiteral("dry")},
                           {QStringLiteral("sex"), QStringLiteral("MALE")},
                           {QStringLiteral("last_insemination_date"), QStringLiteral("2023-06-01")}}
            << QDateTime() << "calf";
    }
    void onboardingWithoutCycle()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QDateTime, now);
        QFETCH(QString, status);
        Fixture f;
        // An invalid value keeps the fixture's clock and time zone. Otherwise the clock takes both
        // the instant and the zone of the given time.
        if (now.isValid()) {
            f.clock.set(now);
            f.clock.setTimeZone(now.timeZone());
        }
        record.insert(QStringLiteral("elevage_id"), f.farm());
        const Row a = f.store.animals.onboard(record);
        QCOMPARE(a.value(QStringLiteral("status")).toString(), status);
        QCOMPARE(f.entries(),
                 (QStringList{QStringLiteral("elevage:CREATE"), QStringLiteral("animal:CREATE")}));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM reproduction_cycles")).toInt(), 0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM inseminations")).toInt(), 0);
    }

    // An empty date text counts as missing. The messages are the French texts the store throws.
    void onboardingChecksDatesBeforeWriting_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("message");
        QTest::newRow("lactating without calving")
            << QJsonObject{{QStringLiteral("onboarding_status"), QStringLiteral("lactating")},
                           {QStringLiteral("last_calving_date"), QStringLiteral("")}}
            << "Date de vêlage requise pour une animale en lactation.";
        QTest::newRow("pregnant without dates")
            << QJsonObject{{QStringLiteral("onboarding_status"), QStringLiteral("pregnant")}}
            << "Date d'insémination ou date prévue requise.";
        QTest::newRow("dry without dates")
            << QJsonObject{{QStringLiteral("onboarding_status"), QStringLiteral("dry")},
                           {QStringLiteral("estimated_due_date"), QStringLiteral("")}}
            << "Date d'insémination ou date prévue requise.";
    }
    void onboardingChecksDatesBeforeWriting()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, message);
        Fixture f;
        record.insert(QStringLiteral("elevage_id"), f.farm());
        try {
            f.store.animals.onboard(record);
            QFAIL("onboarding without its date succeeded");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        // Only the farm's CREATE is logged: the dates are checked before any animal or log row is
        // written.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM animals")).toInt(), 0);
        QCOMPARE(f.entries(), QStringList{QStringLiteral("elevage:CREATE")});
    }

    // A new farm starts with no animals, unsynced and never synced. An update writes a null
    // latitude as null, unlike an animal update, which keeps its old value. The update leaves
    // owner_name and wilaya_id alone and moves updated_at one second on.
    void farmCreateUpdateAndList()
    {
        Fixture f;
        const Row created = f.store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme Bouzid")},
                                                     {QStringLiteral("wilaya"), QStringLiteral("Blida")},
                                                     {QStringLiteral("wilaya_id"), QStringLiteral("09")},
                                                     {QStringLiteral("owner_name"), QStringLiteral("Ali")},
                                                     {QStringLiteral("latitude"), 36.47},
                                                     {QStringLiteral("longitude"), 2.83}});
        QCOMPARE(created.value(QStringLiteral("animals_count")).toInt(), 0);
        QCOMPARE(created.value(QStringLiteral("is_synced")).toInt(), 0);
        QVERIFY(created.value(QStringLiteral("synced_at")).isNull());
        QCOMPARE(created.value(QStringLiteral("latitude")).toDouble(), 36.47);
        const QString id = created.value(QStringLiteral("id")).toString();

        f.clock.advanceMs(1000);
        const Row updated =
            f.store.elevages.update(id, {{QStringLiteral("name"), QStringLiteral("Ferme B.")},
                                         {QStringLiteral("latitude"), QJsonValue::Null},
                                         {QStringLiteral("owner_name"), QStringLiteral("ignored")},
                                         {QStringLiteral("wilaya_id"), QStringLiteral("16")}});
        QCOMPARE(updated.value(QStringLiteral("name")).toString(), QStringLiteral("Ferme B."));
        QVERIFY(updated.value(QStringLiteral("latitude")).isNull());
        QCOMPARE(updated.value(QStringLiteral("longitude")).toDouble(), 2.83);
        QCOMPARE(updated.value(QStringLiteral("owner_name")).toString(), QStringLiteral("Ali"));
        QCOMPARE(updated.value(QStringLiteral("wilaya_id")).toString(), QStringLiteral("09"));
        QCOMPARE(updated.value(QStringLiteral("updated_at")).toString(),
                 QStringLiteral("2024-03-05T08:15:31.123Z"));

        f.clock.advanceMs(1000);
        f.farm(QStringLiteral("Alpha"), {{QStringLiteral("wilaya"), QStringLiteral("Alger")},
                                         {QStringLiteral("daira"), QStringLiteral("Bab El Oued")},
                                         {QStringLiteral("baladiya"), QStringLiteral("Casbah")}});
        f.clock.advanceMs(1000);
        f.farm(QStringLiteral("Zeta"), {{QStringLiteral("wilaya"), QStringLiteral("Alger")},
                                        {QStringLiteral("daira"), QStringLiteral("Zeralda")},
                                        {QStringLiteral("baladiya"), QStringLiteral("Staoueli")}});
        // The search "E" matches Zeta and "Ferme B." regardless of case, but not Alpha. Zeta is
        // listed first because it was updated last.
        QCOMPARE(f.names(f.store.elevages.list(QStringLiteral("E"))),
                 (QStringList{QStringLiteral("Zeta"), QStringLiteral("Ferme B.")}));
        ElevageListOptions o;
        // "alg" matches the wilaya Alger by part and regardless of case. The name sort puts Alpha
        // before Zeta.
        o.wilaya = QStringLiteral("alg");
        o.sortBy = QStringLiteral("name");
        o.sortOrder = QStringLiteral("asc");
        QCOMPARE(f.names(f.store.elevages.list(o)),
                 (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zeta")}));
        o.daira = QStringLiteral("zer");
        QCOMPARE(f.names(f.store.elevages.list(o)), QStringList{QStringLiteral("Zeta")});
        QCOMPARE(f.store.elevages.distinctDairas(QStringLiteral("Alger")),
                 (QStringList{QStringLiteral("Bab El Oued"), QStringLiteral("Zeralda")}));
        // "Bab" matches the daira Bab El Oued by part, giving its one baladiya.
        QCOMPARE(f.store.elevages.distinctBaladiyas(QStringLiteral("Bab")),
                 QStringList{QStringLiteral("Casbah")});
    }

    // Removing a farm deletes the row outright, together with everything hanging off its animal in
    // nine tables. The single log entry is a DELETE at base_version 1, and its changed_fields is
    // the farm row exactly as stored.
    void farmHardDeleteLogsTheRowAndCascades()
    {
        Fixture f;
        const QString farm = f.farm();
        const QString cow = f.animal(farm, QStringLiteral("Lola"));
        f.store.milk.create({{QStringLiteral("animal_id"), cow},
                             {QStringLiteral("quantity"), 9.5},
                             {QStringLiteral("date"), QStringLiteral("2024-03-01")}});
        f.store.sante.create({{QStringLiteral("animal_id"), cow},
                              {QStringLiteral("type"), QStringLiteral("vaccination")},
                              {QStringLiteral("date"), QStringLiteral("2024-03-01")}});
        f.store.inseminations.create(
            {{QStringLiteral("animal_id"), cow}, {QStringLiteral("date"), QStringLiteral("2024-02-01")}});
        f.store.cycles.create({{QStringLiteral("animal_id"), cow},
                               {QStringLiteral("calving_date"), QStringLiteral("2023-12-01")}});
        f.db().execute(
            QStringLiteral(
                "INSERT INTO notifications (id, title, animal_id, created_at) VALUES ('n1', 't', ?1, 'x')"),
            {cow});
        f.db().execute(QStringLiteral("INSERT INTO heat_baselines (animal_id) VALUES (?1)"), {cow});
        f.db().execute(
            QStringLiteral("INSERT INTO heat_events (id, animal_id, heat_score) VALUES ('h1', ?1, 0.7)"),
            {cow});
        // The row as stored (get() shows the animal figures counted from the animals table).
        const Row before = *f.db().selectOne(QStringLiteral("SELECT * FROM elevages WHERE id = ?1"), {farm});
        // The entry count is taken before the remove, so exactly one new entry can be checked
        // afterwards.
        const int entries = f.entries().size();

        f.store.elevages.remove(farm);
        QCOMPARE(f.entries().size(), entries + 1);
        const Row e = f.lastEntry();
        QCOMPARE(e.value(QStringLiteral("operation")).toString(), QStringLiteral("DELETE"));
        QCOMPARE(e.value(QStringLiteral("base_version")).toInt(), 1);
        QCOMPARE(
            QJsonDocument::fromJson(e.value(QStringLiteral("changed_fields")).toString().toUtf8()).object(),
            before);
        for (const char *table : {"elevages", "animals", "milk_productions", "sante_records", "inseminations",
                                  "reproduction_cycles", "notifications", "heat_baselines", "heat_events"})
            QCOMPARE(
                f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(),
                0);
    }

    // On create, milking_slot "PM" is stored as the session and the slot itself stays null.
    // updated_at stays null, and the quantity and milking types take liter and AM. An empty
    // session becomes TOTAL.
    void milkRecords()
    {
        Fixture f;
        const QString farmA = f.farm(QStringLiteral("A")), farmB = f.farm(QStringLiteral("B"));
        const QString lola = f.animal(farmA, QStringLiteral("Lola"), QStringLiteral("DZ-1")),
                      mia = f.animal(farmB, QStringLiteral("Mia"));
        const Row m1 = f.store.milk.create({{QStringLiteral("animal_id"), lola},
                                            {QStringLiteral("quantity"), 11.5},
                                            {QStringLiteral("date"), QStringLiteral("2024-03-01")},
                                            {QStringLiteral("milking_slot"), QStringLiteral("PM")}});
        QCOMPARE(m1.value(QStringLiteral("session")).toString(), QStringLiteral("PM"));
        QVERIFY(m1.value(QStringLiteral("milking_slot")).isNull());
        QVERIFY(m1.value(QStringLiteral("updated_at")).isNull());
        QCOMPARE(m1.value(QStringLiteral("quantity_type")).toString(), QStringLiteral("liter"));
        QCOMPARE(m1.value(QStringLiteral("milking_type")).toString(), QStringLiteral("AM"));
        QCOMPARE(f.store.milk
                     .create({{QStringLiteral("animal_id"), lola},
                              {QStringLiteral("quantity"), 3},
                              {QStringLiteral("date"), QStringLiteral("2024-03-02")},
                              {QStringLiteral("session"), QStringLiteral("")}})
                     .value(QStringLiteral("session"))
                     .toString(),
                 QStringLiteral("TOTAL"));
        f.store.milk.create({{QStringLiteral("animal_id"), mia},
                             {QStringLiteral("quantity"), 7},
                             {QStringLiteral("date"), QStringLiteral("2024-03-03")},
                             {QStringLiteral("session"), QStringLiteral("AM")}});
        // Planting the slot AM on Lola's PM yield shows that the AM session filter also matches
        // milking_slot: both Mia and Lola are listed.
        f.db().execute(QStringLiteral("UPDATE milk_productions SET milking_slot = 'AM' WHERE id = ?1"),
                       {m1.value(QStringLiteral("id"))});

        MilkListOptions o;
        QCOMPARE(f.names(f.store.milk.list(o), "date"),
                 (QStringList{QStringLiteral("2024-03-03"), QStringLiteral("2024-03-02"),
                              QStringLiteral("2024-03-01")}));
        o.session = QStringLiteral("AM");
        QCOMPARE(f.names(f.store.milk.list(o), "animal_name"),
                 (QStringList{QStringLiteral("Mia"), QStringLiteral("Lola")}));
        o = {};
        o.elevageId = farmA;
        // Farm A's yields are all Lola's, and "dz-" finds both through her tag DZ-1 regardless of
        // case.
        o.search = QStringLiteral("dz-");
        const Rows rows = f.store.milk.list(o);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().value(QStringLiteral("boucle_number")).toString(), QStringLiteral("DZ-1"));

        const Row u = f.store.milk.update(
            m1.value(QStringLiteral("id")).toString(),
            {{QStringLiteral("quantity"), 12}, {QStringLiteral("notes"), QJsonValue::Null}});
        QCOMPARE(u.value(QStringLiteral("quantity")).toDouble(), 12.0);
        // The clock has not moved, so the update stamps kNow.
        QCOMPARE(u.value(QStringLiteral("updated_at")).toString(), kNow);
        f.store.milk.remove(m1.value(QStringLiteral("id")).toString());
        // Removing a yield deletes its row outright, and the removal is logged after the update.
        QVERIFY(!f.db()
                     .scalar(QStringLiteral("SELECT 1 FROM milk_productions WHERE id = ?1"),
                             {m1.value(QStringLiteral("id"))})
                     .isValid());
        QCOMPARE(f.entries().mid(f.entries().size() - 2),
                 (QStringList{QStringLiteral("milk_production:UPDATE"),
                              QStringLiteral("milk_production:DELETE")}));
    }

    // The herd's milk figures and counts follow every kind of write, including those a pull makes
    // straight in the table (a yield moved to another animal, a yield or an animal the server
    // deleted), and agree with a count and sums over the yields themselves.
    void milkFiguresFollowEveryWrite()
    {
        // After each kind of write, check() compares the store's stats and counts with a direct
        // query over the yields. That query skips rows deleted on the yield or on its animal. It
        // counts "MORNING" and "matin" as morning, and "EVENING" and "soir" as evening.
        Fixture f;
        const QString farmA = f.farm(QStringLiteral("A")), farmB = f.farm(QStringLiteral("B"));
        const QString lola = f.animal(farmA, QStringLiteral("Lola")),
                      mia = f.animal(farmB, QStringLiteral("Mia"));
        const auto yield = [&](const QString &animal, double quantity, const char *session) {
            return f.store.milk
                .create({{QStringLiteral("animal_id"), animal},
                         {QStringLiteral("quantity"), quantity},
                         {QStringLiteral("date"), QStringLiteral("2024-03-01")},
                         {QStringLiteral("session"), QString::fromLatin1(session)}})
                .value(QStringLiteral("id"))
                .toString();
        };
        const auto check = [&](const char *step) {
            // TOTAL() returns 0.0 over no rows, so the expected sums are zero rather than null
            // when nothing matches.
            const Row expected = *f.db().selectOne(QStringLiteral(
                "SELECT COUNT(*) AS n, TOTAL(mp.quantity) AS total, "
                "TOTAL(CASE WHEN mp.session IN ('MORNING', 'matin') THEN mp.quantity END) AS morning, "
                "TOTAL(CASE WHEN mp.session IN ('EVENING', 'soir') THEN mp.quantity END) AS evening "
                "FROM milk_productions mp JOIN animals a ON a.id = mp.animal_id "
                "WHERE mp.deleted_at IS NULL AND a.deleted_at IS NULL"));
            const MilkStats got =
                f.store.milk.stats(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01"));
            const qint64 n = expected.value(QStringLiteral("n")).toInteger();
            QVERIFY2(got.records == n, step);
            // The average is total/n, or 0 with no yields. 1 is added to both sides because
            // qFuzzyCompare cannot compare values at or near zero.
            QVERIFY2(qFuzzyCompare(1 + got.average,
                                   1 + (n ? expected.value(QStringLiteral("total")).toDouble() / n : 0)),
                     step);
            QVERIFY2(qFuzzyCompare(1 + got.morning, 1 + expected.value(QStringLiteral("morning")).toDouble()),
                     step);
            QVERIFY2(qFuzzyCompare(1 + got.evening, 1 + expected.value(QStringLiteral("evening")).toDouble()),
                     step);
            QVERIFY2(f.store.milk.count({}) == n, step);
            for (const QString &animal : {lola, mia}) {
                MilkListOptions o;
                o.animalId = animal;
                o.limit = 1000;
                // For each animal and for farm A, the count must equal the listed rows. The limit
                // of 1000 keeps the listing from being cut short.
                QVERIFY2(f.store.milk.count(o) == f.store.milk.list(o).size(), step);
            }
            MilkListOptions farm;
            farm.elevageId = farmA;
            farm.limit = 1000;
            QVERIFY2(f.store.milk.count(farm) == f.store.milk.list(farm).size(), step);
        };
        check("no yield");
        const QString m1 = yield(lola, 11.5, "MORNING");
        const QString m2 = yield(lola, 8.25, "soir");
        const QString m3 = yield(mia, 7, "TOTAL");
        check("created");
        f.store.milk.update(
            m1, {{QStringLiteral("quantity"), 12.5}, {QStringLiteral("session"), QStringLiteral("EVENING")}});
        check("quantity and session edited");
        // The yield moves to Mia by raw SQL, as a pull would write it. Per-animal counts must
        // follow the move.
        f.db().execute(QStringLiteral("UPDATE milk_productions SET animal_id = ?1 WHERE id = ?2"), {mia, m2});
        check("yield moved to another animal");
        f.db().execute(QStringLiteral("UPDATE milk_productions SET deleted_at = ?1 WHERE id = ?2"),
                       {kNow, m3});
        check("yield deleted by the server");
        f.db().execute(QStringLiteral("UPDATE milk_productions SET deleted_at = NULL WHERE id = ?1"), {m3});
        check("yield brought back");
        // Deleting Mia on the server hides her yields from stats and counts, though the yields
        // themselves are untouched.
        f.db().execute(QStringLiteral("UPDATE animals SET deleted_at = ?1 WHERE id = ?2"), {kNow, mia});
        check("animal deleted by the server");
        f.db().execute(QStringLiteral("UPDATE animals SET deleted_at = NULL WHERE id = ?1"), {mia});
        f.store.milk.remove(m1);
        f.store.milk.remove(m2);
        f.store.milk.remove(m3);
        check("every yield removed");
        // Once every yield is gone, the milk_figures table holds no rows.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM milk_figures")).toInt(), 0);
        yield(lola, 0.1, "matin");
        yield(lola, 0.2, "matin");
        // 0.1 and 0.2 make fresh morning sums after the table was emptied; qFuzzyCompare absorbs
        // the floating-point rounding.
        check("sums start again after the last yield went");
    }

    // Covers three stored forms of consultation_date: a plain date, a timestamp, and null.
    void healthRecordDateEdit_data()
    {
        QTest::addColumn<QVariant>("consultationDate"); // as stored before the edit; invalid: NULL
        QTest::newRow("pulled record") << QVariant(QStringLiteral("2024-02-01"));
        QTest::newRow("pulled record with a timestamp")
            << QVariant(QStringLiteral("2024-02-01T09:00:00.000Z"));
        QTest::newRow("created here") << QVariant();
    }
    void healthRecordDateEdit()
    {
        QFETCH(QVariant, consultationDate);
        Fixture f;
        const QString cow = f.animal(f.farm(), QStringLiteral("Lola"));
        const QString id = f.store.sante
                               .create({{QStringLiteral("animal_id"), cow},
                                        {QStringLiteral("type"), QStringLiteral("TREATMENT")},
                                        {QStringLiteral("date"), QStringLiteral("2024-02-01")}})
                               .value(QStringLiteral("id"))
                               .toString();
        // The stored consultation_date is overwritten before the edit, so each data row starts
        // from its own form.
        f.db().execute(QStringLiteral("UPDATE sante_records SET consultation_date = ?1 WHERE id = ?2"),
                       {consultationDate, id});
        const Row u = f.store.sante.update(id, {{QStringLiteral("date"), QStringLiteral("2024-02-10")},
                                                {QStringLiteral("vet_name"), QStringLiteral("Dr K")}});
        QCOMPARE(u.value(QStringLiteral("date")).toString(), QStringLiteral("2024-02-10"));
        // Whatever was stored before, editing the date writes the same day into consultation_date.
        QCOMPARE(u.value(QStringLiteral("consultation_date")).toString(), QStringLiteral("2024-02-10"));
        // What the push sends and the history shows read consultation_date first.
        QCOMPARE(transformPayloadForApi(QStringLiteral("sante"), u)
                     .value(QStringLiteral("consultationDate"))
                     .toString(),
                 QStringLiteral("2024-02-10"));
        QCOMPARE(f.store.sante.list().first().value(QStringLiteral("consultation_date")).toString(),
                 QStringLiteral("2024-02-10"));
        QCOMPARE(f.entries().last(), QStringLiteral("sante:UPDATE"));
    }

    // A new health record is a draft. Listing by animal puts the newest date first.
    void healthRecords()
    {
        Fixture f;
        const QString cow = f.animal(f.farm(), QStringLiteral("Lola"));
        const Row s = f.store.sante.create({{QStringLiteral("animal_id"), cow},
                                            {QStringLiteral("type"), QStringLiteral("vaccination")},
                                            {QStringLiteral("date"), QStringLiteral("2024-02-01")},
                                            {QStringLiteral("vet_name"), QStringLiteral("Dr Amrani")}});
        QCOMPARE(s.value(QStringLiteral("status")).toString(), QStringLiteral("draft"));
        f.store.sante.create({{QStringLiteral("animal_id"), cow},
                              {QStringLiteral("type"), QStringLiteral("maladie")},
                              {QStringLiteral("date"), QStringLiteral("2024-02-05")}});
        SanteListOptions o;
        o.type = QStringLiteral("vaccination");
        QCOMPARE(f.names(f.store.sante.list(o), "vet_name"), QStringList{QStringLiteral("Dr Amrani")});
        o = {};
        o.animalId = cow;
        QCOMPARE(f.names(f.store.sante.list(o), "date"),
                 (QStringList{QStringLiteral("2024-02-05"), QStringLiteral("2024-02-01")}));
        const Row u = f.store.sante.update(s.value(QStringLiteral("id")).toString(),
                                           {{QStringLiteral("description"), QStringLiteral("rappel")}});
        QCOMPARE(u.value(QStringLiteral("description")).toString(), QStringLiteral("rappel"));
        // The patch has no date, so consultation_date stays null.
        QVERIFY(u.value(QStringLiteral("consultation_date")).isNull()); // no date in the patch, none written
        f.store.sante.remove(s.value(QStringLiteral("id")).toString());
        const Row e = f.lastEntry();
        QCOMPARE(e.value(QStringLiteral("entity_type")).toString(), QStringLiteral("sante"));
        // The DELETE entry's payload carries the record as it stood, including the description
        // written by the update.
        QCOMPARE(QJsonDocument::fromJson(e.value(QStringLiteral("changed_fields")).toString().toUtf8())
                     .object()
                     .value(QStringLiteral("description")),
                 QJsonValue(QStringLiteral("rappel")));
    }
};

QTEST_GUILESS_MAIN(RecordStoreHerdTest)
#include "tst_recordstore_herd.moc"
