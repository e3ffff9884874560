// Farms, animals (with onboarding), milk and health records through the record store.
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/sync/PayloadMapping.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;

namespace {

struct Fixture {
    test::TempDatabase t;
    FixedClock clock{test::defaultTestNow()};
    RecordStore store{t.db(), clock};
    Database &db() { return t.db(); }

    QString farm(const QString &name = "Ferme", const QJsonObject &extra = {})
    {
        QJsonObject r = extra;
        r.insert("name", name);
        return store.elevages.create(r).value("id").toString();
    }
    QString animal(const QString &farmId, const QJsonValue &name, const QJsonValue &boucle = QJsonValue::Null)
    {
        return store.animals.create({{"elevage_id", farmId}, {"name", name}, {"boucle_number", boucle}})
            .value("id")
            .toString();
    }
    // entity_type:operation of every entry, oldest first.
    QStringList entries()
    {
        QStringList out;
        for (const Row &r : db().select("SELECT entity_type, operation FROM change_log ORDER BY id"))
            out << r.value("entity_type").toString() + ":" + r.value("operation").toString();
        return out;
    }
    Row lastEntry() { return *db().selectOne("SELECT * FROM change_log ORDER BY id DESC LIMIT 1"); }
    QStringList names(const Rows &rows, const char *column = "name")
    {
        QStringList out;
        for (const Row &r : rows)
            out << r.value(column).toString();
        return out;
    }
};

const QString kNow = "2024-03-05T08:15:30.123Z";

} // namespace

class RecordStoreHerdTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void animalCreateStoresDefaultsAndLogs()
    {
        Fixture f;
        const QString farm = f.farm();
        const Row a = f.store.animals.create({{"elevage_id", farm},
                                              {"name", "Lola"},
                                              {"boucle_number", "DZ-042"},
                                              {"is_birth_year_estimated", "yes"},
                                              {"sex", "femelle"},
                                              {"father_id", QJsonValue::Null}});
        QCOMPARE(a.value("status").toString(), QString("ACTIVE"));
        QCOMPARE(a.value("is_birth_year_estimated").toInt(), 1);
        QCOMPARE(a.value("is_synced").toInt(), 0);
        QCOMPARE(a.value("created_at").toString(), kNow);
        QCOMPARE(a.value("updated_at").toString(), kNow);
        QVERIFY(a.value("father_id").isNull());
        QVERIFY(QUuid(a.value("id").toString()).version() == QUuid::Random);
        QCOMPARE(a.value("id").toString(), a.value("id").toString().toLower());
        QCOMPARE(f.entries(), (QStringList{"elevage:CREATE", "animal:CREATE"}));
    }

    void constraintViolationsSurfaceTheDatabaseMessage_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("message");
        QTest::newRow("no farm") << QJsonObject{{"name", "Lola"}}
                                 << "NOT NULL constraint failed: animals.elevage_id";
        QTest::newRow("unknown farm")
            << QJsonObject{{"name", "Lola"}, {"elevage_id", "nope"}} << "FOREIGN KEY constraint failed";
    }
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
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM animals").toInt(), 0);
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM change_log").toInt(), 0);
    }

    void animalListSearchIsBoundAndKeepsLikeWildcards_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // Without a search text the animal with neither name nor tag is listed too.
        QTest::newRow("empty") << "" << QStringList{"", "d'Artagnan", "100% Holstein", "Lola_2", "Lola"};
        QTest::newRow("case-insensitive") << "LOLA" << QStringList{"Lola_2", "Lola"};
        QTest::newRow("quote") << "d'Ar" << QStringList{"d'Artagnan"};
        QTest::newRow("percent acts as wildcard")
            << "%" << QStringList{"d'Artagnan", "100% Holstein", "Lola_2", "Lola"};
        QTest::newRow("underscore acts as wildcard") << "a_2" << QStringList{"Lola_2"};
        QTest::newRow("injection attempt") << "'; DROP TABLE animals; --" << QStringList{};
        QTest::newRow("ear tag") << "DZ-7" << QStringList{"Lola"};
    }
    void animalListSearchIsBoundAndKeepsLikeWildcards()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        Fixture f;
        const QString farm = f.farm();
        for (const char *name : {"Lola", "Lola_2", "100% Holstein", "d'Artagnan"}) {
            f.animal(farm, name, QString(name) == "Lola" ? QJsonValue("DZ-7") : QJsonValue::Null);
            f.clock.advanceMs(1000);
        }
        f.animal(farm, QJsonValue::Null); // no name, no ear tag: matches no search text
        AnimalListOptions o;
        o.search = search;
        QCOMPARE(f.names(f.store.animals.list(o)), expected);
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM animals").toInt(), 5);
    }

    void animalListHidesLeftAnimalsAndFilters()
    {
        Fixture f;
        const QString farmA = f.farm("A"), farmB = f.farm("B");
        const QString kept = f.animal(farmA, "Kept");
        f.clock.advanceMs(10);
        const QString deleted = f.animal(farmA, "Deleted");
        const QString sold = f.animal(farmA, "Sold");
        f.animal(farmB, "Other farm");
        f.store.animals.remove(deleted);
        f.store.animals.update({{"id", sold}, {"sortie", "VENTE"}});

        AnimalListOptions o;
        o.elevageId = farmA;
        QCOMPARE(f.names(f.store.animals.list(o)), QStringList{"Kept"});
        QCOMPARE(f.store.animals.get(deleted)->value("sortie").toString(), QString("DELETED"));
        QVERIFY(f.store.animals.get(sold));
        o = {};
        o.limit = 1;
        o.offset = 1;
        QCOMPARE(f.names(f.store.animals.list(o)), QStringList{"Kept"});
        QCOMPARE(f.lastEntry().value("operation").toString(), QString("UPDATE"));
    }

    void serverDeletedRowsAreLeftOut()
    {
        Fixture f;
        const QString farm =
            f.farm("Ferme", {{"wilaya", "Blida"}, {"daira", "Boufarik"}, {"baladiya", "Chebli"}});
        const QString goneFarm =
            f.farm("Partie", {{"wilaya", "Blida"}, {"daira", "Mouzaia"}, {"baladiya", "Chiffa"}});
        const QString lola = f.animal(farm, "Lola"), gone = f.animal(farm, "Supprimée");
        f.db().execute("UPDATE animals SET is_synced = 1 WHERE id = ?1", {lola});
        const QString milk =
            f.store.milk.create({{"animal_id", lola}, {"quantity", 9}, {"date", "2024-03-01"}})
                .value("id")
                .toString();
        f.store.milk.create({{"animal_id", lola}, {"quantity", 8}, {"date", "2024-03-02"}});
        f.store.milk.create({{"animal_id", gone}, {"quantity", 7}, {"date", "2024-03-03"}});
        const QString care =
            f.store.sante.create({{"animal_id", lola}, {"type", "VACCINATION"}, {"date", "2024-02-01"}})
                .value("id")
                .toString();
        f.store.sante.create({{"animal_id", lola}, {"type", "TREATMENT"}, {"date", "2024-02-02"}});
        f.store.sante.create({{"animal_id", gone}, {"type", "OTHER"}, {"date", "2024-02-03"}});
        // What a pull writes for records the server deleted.
        const std::pair<const char *, QString> deleted[] = {
            {"elevages", goneFarm}, {"animals", gone}, {"milk_productions", milk}, {"sante_records", care}};
        for (const auto &[table, id] : deleted)
            f.db().execute(
                QString("UPDATE %1 SET deleted_at = '2024-03-04T10:00:00.000Z' WHERE id = ?1").arg(table),
                {id});

        QCOMPARE(f.names(f.store.animals.list()), QStringList{"Lola"});
        QVERIFY(f.store.animals.get(lola));
        QVERIFY(!f.store.animals.get(gone));
        QCOMPARE(f.store.animals.counts().total, 1);
        QCOMPARE(f.store.animals.counts().unsynced, 0);
        QCOMPARE(f.names(f.store.elevages.list()), QStringList{"Ferme"});
        QCOMPARE(f.store.elevages.count(), 1);
        QVERIFY(!f.store.elevages.get(goneFarm));
        QCOMPARE(f.store.elevages.distinctDairas("Blida"), QStringList{"Boufarik"});
        QCOMPARE(f.store.elevages.distinctBaladiyas(""), QStringList{"Chebli"});
        QCOMPARE(f.names(f.store.milk.list(), "date"), QStringList{"2024-03-02"});
        QCOMPARE(f.names(f.store.sante.list(), "type"), QStringList{"TREATMENT"});
    }

    void animalCounts()
    {
        Fixture f;
        const QString farm = f.farm();
        const QString synced = f.animal(farm, "Synchronisée");
        f.animal(farm, "Modifiée");
        f.store.animals.remove(f.animal(farm, "Sortie"));
        f.db().execute("UPDATE animals SET is_synced = 1 WHERE id = ?1", {synced});
        const AnimalCounts counts = f.store.animals.counts();
        QCOMPARE(counts.total, 2);
        QCOMPARE(counts.unsynced, 1);
    }

    void animalUpdateKeepsOmittedFieldsAndWritesEmptyText()
    {
        Fixture f;
        const QString farm = f.farm();
        const QString id = f.store.animals
                               .create({{"elevage_id", farm},
                                        {"name", "Lola"},
                                        {"race", "Holstein"},
                                        {"sex", "femelle"},
                                        {"birth_date", "2021-04-01"}})
                               .value("id")
                               .toString();
        f.db().execute("UPDATE animals SET is_synced = 1");
        f.clock.advanceMs(5000);
        const Row r = f.store.animals.update(
            {{"id", id}, {"name", ""}, {"race", QJsonValue::Null}, {"sex", "mâle"}, {"status", "pregnant"}});
        QCOMPARE(r.value("name").toString(), QString(""));
        QCOMPARE(r.value("race").toString(), QString("Holstein"));
        QCOMPARE(r.value("sex").toString(), QString("femelle")); // never changed by an update
        QCOMPARE(r.value("birth_date").toString(), QString("2021-04-01"));
        QCOMPARE(r.value("status").toString(), QString("pregnant"));
        QCOMPARE(r.value("is_synced").toInt(), 0);
        QCOMPARE(r.value("updated_at").toString(), QString("2024-03-05T08:15:35.123Z"));
        QCOMPARE(f.entries().last(), QString("animal:UPDATE"));
    }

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
    void updatesOfUnknownIdsFailAndLeaveNoEntry()
    {
        QFETCH(QString, section);
        QFETCH(QString, message);
        Fixture f;
        try {
            if (section == "animals")
                f.store.animals.update({{"id", "missing"}, {"name", "x"}});
            else if (section == "elevages")
                f.store.elevages.update("missing", {{"name", "x"}});
            else if (section == "milk")
                f.store.milk.update("missing", {{"notes", "x"}});
            else
                f.store.sante.update("missing", {{"notes", "x"}});
            QFAIL("update of a missing id succeeded");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM change_log").toInt(), 0);
    }

    void deletesOfUnknownIdsDoNothing()
    {
        Fixture f;
        f.store.animals.remove("missing");
        f.store.elevages.remove("missing");
        f.store.milk.remove("missing");
        f.store.sante.remove("missing");
        f.store.inseminations.remove("missing");
        f.store.cycles.remove("missing");
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM change_log").toInt(), 0);
    }

    void onboarding_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("cycleCalving"); // empty: no cycle
        QTest::addColumn<QString>("inseminationDate");
        QTest::addColumn<QString>("dueDate");
        QTest::newRow("lactating") << QJsonObject{{"onboarding_status", "lactating"},
                                                  {"last_calving_date", "2024-01-20"},
                                                  {"status", "ignored"}}
                                   << "postpartum" << QStringList{"animal:CREATE", "cycle:CREATE"}
                                   << "2024-01-20"
                                   << ""
                                   << "";
        QTest::newRow("pregnant, due date only")
            << QJsonObject{{"onboarding_status", "pregnant"}, {"estimated_due_date", "2025-10-08"}}
            << "pregnant" << QStringList{"animal:CREATE", "cycle:CREATE", "insemination:CREATE"}
            << "2025-01-01"
            << "2025-01-01"
            << "2025-10-08";
        QTest::newRow("dry, insemination date only, across a leap day")
            << QJsonObject{{"onboarding_status", "dry"}, {"last_insemination_date", "2023-06-01"}} << "dry"
            << QStringList{"animal:CREATE", "cycle:CREATE", "insemination:CREATE"} << "2023-06-01"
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
        record.insert("elevage_id", f.farm());
        record.insert("name", "Lola");
        const Row a = f.store.animals.onboard(record);
        QCOMPARE(a.value("status").toString(), status);
        QCOMPARE(a.value("is_synced").toInt(), 0);
        QCOMPARE(f.entries().mid(1), entries);

        const auto cycle =
            f.db().selectOne("SELECT * FROM reproduction_cycles WHERE animal_id = ?1", {a.value("id")});
        QCOMPARE(bool(cycle), !cycleCalving.isEmpty());
        if (!cycle)
            return;
        QCOMPARE(cycle->value("status").toString(), QString("actif"));
        QCOMPARE(cycle->value("calving_date").toString(), cycleCalving);
        const auto ins =
            f.db().selectOne("SELECT * FROM inseminations WHERE animal_id = ?1", {a.value("id")});
        if (inseminationDate.isEmpty()) {
            QVERIFY(!ins);
            QCOMPARE(cycle->value("is_initial_without_calving").toInt(), 0);
            QCOMPARE(cycle->value("lactation_start").toString(), cycleCalving);
            QVERIFY(f.lastEntry().value("changed_fields").isNull());
            return;
        }
        QCOMPARE(cycle->value("is_initial_without_calving").toInt(), 1);
        QVERIFY(cycle->value("lactation_start").isNull());
        QCOMPARE(ins->value("date").toString(), inseminationDate);
        QCOMPARE(ins->value("expected_calving_date").toString(), dueDate);
        QCOMPARE(ins->value("cycle_id").toString(), cycle->value("id").toString());
        QCOMPARE(ins->value("status").toString(), QString("réussie"));
        QCOMPARE(ins->value("number").toString(), QString("1"));
        QCOMPARE(ins->value("type").toString(), QString("artificielle"));
        const QJsonObject insPayload =
            QJsonDocument::fromJson(f.lastEntry().value("changed_fields").toString().toUtf8()).object();
        QCOMPARE(insPayload, (QJsonObject{{"id", ins->value("id")},
                                          {"animal_id", a.value("id")},
                                          {"cycle_id", cycle->value("id")},
                                          {"date", inseminationDate},
                                          {"number", "1"},
                                          {"status", "réussie"},
                                          {"expected_calving_date", dueDate}}));
        const QJsonObject cyclePayload =
            QJsonDocument::fromJson(
                f.db()
                    .scalar("SELECT changed_fields FROM change_log WHERE entity_type = 'cycle'")
                    .toString()
                    .toUtf8())
                .object();
        QCOMPARE(cyclePayload, (QJsonObject{{"id", cycle->value("id")},
                                            {"animal_id", a.value("id")},
                                            {"calving_date", cycleCalving},
                                            {"is_initial_without_calving", true}}));
    }

    void onboardingWithoutCycle_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QDateTime>("now"); // invalid: the fixture's 2024-03-05T08:15:30.123Z (UTC)
        QTest::addColumn<QString>("status");
        const QJsonObject virgin{{"onboarding_status", "virgin"}, {"sex", "femelle"}};
        const auto with = [](QJsonObject r, const QJsonObject &more) {
            for (auto it = more.begin(); it != more.end(); ++it)
                r.insert(it.key(), it.value());
            return r;
        };
        // The age is counted in whole calendar months, as the wizard shows it.
        QTest::newRow("heifer, 15 months to the day")
            << with(virgin, {{"birth_date", "2022-12-05"}}) << QDateTime() << "ready_for_breeding";
        QTest::newRow("heifer, a day short of 15 months")
            << with(virgin, {{"birth_date", "2022-12-06"}}) << QDateTime() << "calf";
        QTest::newRow("heifer of 13 months")
            << with(virgin, {{"birth_date", "2023-01-31"}}) << QDateTime() << "calf";
        QTest::newRow("no birth date") << virgin << QDateTime() << "calf";
        // 00:30 on 2024-03-01 in Algiers is still 29 February in UTC.
        QTest::newRow("UTC+1 at 00:30: 15 months on the local day")
            << with(virgin, {{"birth_date", "2022-12-01"}})
            << QDateTime(QDate(2024, 3, 1), QTime(0, 30), QTimeZone(3600)) << "ready_for_breeding";
        const QJsonObject bull{
            {"onboarding_status", "virgin"}, {"sex", "mâle"}, {"birth_date", "2022-12-01"}};
        QTest::newRow("bull of 15 months") << bull << QDateTime() << "other";
        // A bull has no reproductive situation, whatever the form sent.
        QTest::newRow("bull sent as lactating")
            << with(bull, {{"onboarding_status", "lactating"}, {"last_calving_date", "2024-01-20"}})
            << QDateTime() << "other";
        QTest::newRow("bull sent as pregnant, without dates")
            << QJsonObject{{"onboarding_status", "pregnant"}, {"sex", "mâle"}} << QDateTime() << "calf";
        QTest::newRow("bull in server vocabulary sent as dry")
            << QJsonObject{{"onboarding_status", "dry"},
                           {"sex", "MALE"},
                           {"last_insemination_date", "2023-06-01"}}
            << QDateTime() << "calf";
    }
    void onboardingWithoutCycle()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QDateTime, now);
        QFETCH(QString, status);
        Fixture f;
        if (now.isValid()) {
            f.clock.set(now);
            f.clock.setTimeZone(now.timeZone());
        }
        record.insert("elevage_id", f.farm());
        const Row a = f.store.animals.onboard(record);
        QCOMPARE(a.value("status").toString(), status);
        QCOMPARE(f.entries(), (QStringList{"elevage:CREATE", "animal:CREATE"}));
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM reproduction_cycles").toInt(), 0);
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM inseminations").toInt(), 0);
    }

    void onboardingChecksDatesBeforeWriting_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("message");
        QTest::newRow("lactating without calving")
            << QJsonObject{{"onboarding_status", "lactating"}, {"last_calving_date", ""}}
            << "Date de vêlage requise pour une animale en lactation.";
        QTest::newRow("pregnant without dates") << QJsonObject{{"onboarding_status", "pregnant"}}
                                                << "Date d'insémination ou date prévue requise.";
        QTest::newRow("dry without dates")
            << QJsonObject{{"onboarding_status", "dry"}, {"estimated_due_date", ""}}
            << "Date d'insémination ou date prévue requise.";
    }
    void onboardingChecksDatesBeforeWriting()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, message);
        Fixture f;
        record.insert("elevage_id", f.farm());
        try {
            f.store.animals.onboard(record);
            QFAIL("onboarding without its date succeeded");
        } catch (const Error &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM animals").toInt(), 0);
        QCOMPARE(f.entries(), QStringList{"elevage:CREATE"});
    }

    void farmCreateUpdateAndList()
    {
        Fixture f;
        const Row created = f.store.elevages.create({{"name", "Ferme Bouzid"},
                                                     {"wilaya", "Blida"},
                                                     {"wilaya_id", "09"},
                                                     {"owner_name", "Ali"},
                                                     {"latitude", 36.47},
                                                     {"longitude", 2.83}});
        QCOMPARE(created.value("animals_count").toInt(), 0);
        QCOMPARE(created.value("is_synced").toInt(), 0);
        QVERIFY(created.value("synced_at").isNull());
        QCOMPARE(created.value("latitude").toDouble(), 36.47);
        const QString id = created.value("id").toString();

        f.clock.advanceMs(1000);
        const Row updated = f.store.elevages.update(id, {{"name", "Ferme B."},
                                                         {"latitude", QJsonValue::Null},
                                                         {"owner_name", "ignored"},
                                                         {"wilaya_id", "16"}});
        QCOMPARE(updated.value("name").toString(), QString("Ferme B."));
        QVERIFY(updated.value("latitude").isNull());
        QCOMPARE(updated.value("longitude").toDouble(), 2.83);
        QCOMPARE(updated.value("owner_name").toString(), QString("Ali"));
        QCOMPARE(updated.value("wilaya_id").toString(), QString("09"));
        QCOMPARE(updated.value("updated_at").toString(), QString("2024-03-05T08:15:31.123Z"));

        f.clock.advanceMs(1000);
        f.farm("Alpha", {{"wilaya", "Alger"}, {"daira", "Bab El Oued"}, {"baladiya", "Casbah"}});
        f.clock.advanceMs(1000);
        f.farm("Zeta", {{"wilaya", "Alger"}, {"daira", "Zeralda"}, {"baladiya", "Staoueli"}});
        QCOMPARE(f.names(f.store.elevages.list(QString("E"))), (QStringList{"Zeta", "Ferme B."}));
        ElevageListOptions o;
        o.wilaya = "alg";
        o.sortBy = "name";
        o.sortOrder = "asc";
        QCOMPARE(f.names(f.store.elevages.list(o)), (QStringList{"Alpha", "Zeta"}));
        o.daira = "zer";
        QCOMPARE(f.names(f.store.elevages.list(o)), QStringList{"Zeta"});
        QCOMPARE(f.store.elevages.distinctDairas("Alger"), (QStringList{"Bab El Oued", "Zeralda"}));
        QCOMPARE(f.store.elevages.distinctBaladiyas("Bab"), QStringList{"Casbah"});
    }

    void farmHardDeleteLogsTheRowAndCascades()
    {
        Fixture f;
        const QString farm = f.farm();
        const QString cow = f.animal(farm, "Lola");
        f.store.milk.create({{"animal_id", cow}, {"quantity", 9.5}, {"date", "2024-03-01"}});
        f.store.sante.create({{"animal_id", cow}, {"type", "vaccination"}, {"date", "2024-03-01"}});
        f.store.inseminations.create({{"animal_id", cow}, {"date", "2024-02-01"}});
        f.store.cycles.create({{"animal_id", cow}, {"calving_date", "2023-12-01"}});
        f.db().execute(
            "INSERT INTO notifications (id, title, animal_id, created_at) VALUES ('n1', 't', ?1, 'x')",
            {cow});
        f.db().execute("INSERT INTO heat_baselines (animal_id) VALUES (?1)", {cow});
        f.db().execute("INSERT INTO heat_events (id, animal_id, heat_score) VALUES ('h1', ?1, 0.7)", {cow});
        const Row before = *f.store.elevages.get(farm);
        const int entries = f.entries().size();

        f.store.elevages.remove(farm);
        QCOMPARE(f.entries().size(), entries + 1);
        const Row e = f.lastEntry();
        QCOMPARE(e.value("operation").toString(), QString("DELETE"));
        QCOMPARE(e.value("base_version").toInt(), 1);
        QCOMPARE(QJsonDocument::fromJson(e.value("changed_fields").toString().toUtf8()).object(), before);
        for (const char *table : {"elevages", "animals", "milk_productions", "sante_records", "inseminations",
                                  "reproduction_cycles", "notifications", "heat_baselines", "heat_events"})
            QCOMPARE(f.db().scalar(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
    }

    void milkRecords()
    {
        Fixture f;
        const QString farmA = f.farm("A"), farmB = f.farm("B");
        const QString lola = f.animal(farmA, "Lola", "DZ-1"), mia = f.animal(farmB, "Mia");
        const Row m1 = f.store.milk.create(
            {{"animal_id", lola}, {"quantity", 11.5}, {"date", "2024-03-01"}, {"milking_slot", "PM"}});
        QCOMPARE(m1.value("session").toString(), QString("PM"));
        QVERIFY(m1.value("milking_slot").isNull());
        QVERIFY(m1.value("updated_at").isNull());
        QCOMPARE(m1.value("quantity_type").toString(), QString("liter"));
        QCOMPARE(m1.value("milking_type").toString(), QString("AM"));
        QCOMPARE(f.store.milk
                     .create({{"animal_id", lola}, {"quantity", 3}, {"date", "2024-03-02"}, {"session", ""}})
                     .value("session")
                     .toString(),
                 QString("TOTAL"));
        f.store.milk.create({{"animal_id", mia}, {"quantity", 7}, {"date", "2024-03-03"}, {"session", "AM"}});
        f.db().execute("UPDATE milk_productions SET milking_slot = 'AM' WHERE id = ?1", {m1.value("id")});

        MilkListOptions o;
        QCOMPARE(f.names(f.store.milk.list(o), "date"),
                 (QStringList{"2024-03-03", "2024-03-02", "2024-03-01"}));
        o.session = "AM";
        QCOMPARE(f.names(f.store.milk.list(o), "animal_name"), (QStringList{"Mia", "Lola"}));
        o = {};
        o.elevageId = farmA;
        o.search = "dz-";
        const Rows rows = f.store.milk.list(o);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.first().value("boucle_number").toString(), QString("DZ-1"));

        const Row u =
            f.store.milk.update(m1.value("id").toString(), {{"quantity", 12}, {"notes", QJsonValue::Null}});
        QCOMPARE(u.value("quantity").toDouble(), 12.0);
        QCOMPARE(u.value("updated_at").toString(), kNow);
        f.store.milk.remove(m1.value("id").toString());
        QVERIFY(!f.db().scalar("SELECT 1 FROM milk_productions WHERE id = ?1", {m1.value("id")}).isValid());
        QCOMPARE(f.entries().mid(f.entries().size() - 2),
                 (QStringList{"milk_production:UPDATE", "milk_production:DELETE"}));
    }

    void healthRecordDateEdit_data()
    {
        QTest::addColumn<QVariant>("consultationDate"); // as stored before the edit; invalid: NULL
        QTest::newRow("pulled record") << QVariant("2024-02-01");
        QTest::newRow("pulled record with a timestamp") << QVariant("2024-02-01T09:00:00.000Z");
        QTest::newRow("created here") << QVariant();
    }
    void healthRecordDateEdit()
    {
        QFETCH(QVariant, consultationDate);
        Fixture f;
        const QString cow = f.animal(f.farm(), "Lola");
        const QString id =
            f.store.sante.create({{"animal_id", cow}, {"type", "TREATMENT"}, {"date", "2024-02-01"}})
                .value("id")
                .toString();
        f.db().execute("UPDATE sante_records SET consultation_date = ?1 WHERE id = ?2",
                       {consultationDate, id});
        const Row u = f.store.sante.update(id, {{"date", "2024-02-10"}, {"vet_name", "Dr K"}});
        QCOMPARE(u.value("date").toString(), QString("2024-02-10"));
        QCOMPARE(u.value("consultation_date").toString(), QString("2024-02-10"));
        // What the push sends and the history shows read consultation_date first.
        QCOMPARE(transformPayloadForApi("sante", u).value("consultationDate").toString(),
                 QString("2024-02-10"));
        QCOMPARE(f.store.sante.list().first().value("consultation_date").toString(), QString("2024-02-10"));
        QCOMPARE(f.entries().last(), QString("sante:UPDATE"));
    }

    void healthRecords()
    {
        Fixture f;
        const QString cow = f.animal(f.farm(), "Lola");
        const Row s = f.store.sante.create(
            {{"animal_id", cow}, {"type", "vaccination"}, {"date", "2024-02-01"}, {"vet_name", "Dr Amrani"}});
        QCOMPARE(s.value("status").toString(), QString("draft"));
        f.store.sante.create({{"animal_id", cow}, {"type", "maladie"}, {"date", "2024-02-05"}});
        SanteListOptions o;
        o.type = "vaccination";
        QCOMPARE(f.names(f.store.sante.list(o), "vet_name"), QStringList{"Dr Amrani"});
        o = {};
        o.animalId = cow;
        QCOMPARE(f.names(f.store.sante.list(o), "date"), (QStringList{"2024-02-05", "2024-02-01"}));
        const Row u = f.store.sante.update(s.value("id").toString(), {{"description", "rappel"}});
        QCOMPARE(u.value("description").toString(), QString("rappel"));
        QVERIFY(u.value("consultation_date").isNull()); // no date in the patch, none written
        f.store.sante.remove(s.value("id").toString());
        const Row e = f.lastEntry();
        QCOMPARE(e.value("entity_type").toString(), QString("sante"));
        QCOMPARE(QJsonDocument::fromJson(e.value("changed_fields").toString().toUtf8())
                     .object()
                     .value("description"),
                 QJsonValue("rappel"));
    }
};

QTEST_GUILESS_MAIN(RecordStoreHerdTest)
#include "tst_recordstore_herd.moc"
