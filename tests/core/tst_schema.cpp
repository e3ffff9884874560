// The schema a fresh database reaches, and the path older files take to it.
#include "DamagedFiles.h"
#include "TestSupport.h"
#include "core/db/Migrations.h"
#include "core/host/Startup.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;

namespace {

// name|type|notnull|default|pk, in physical column order.
const QHash<QString, QStringList> &expectedColumns()
{
    static const QHash<QString, QStringList> tables = {
        {"elevages",
         {"id|TEXT|0||1", "name|TEXT|1||0", "wilaya|TEXT|0||0", "daira|TEXT|0||0", "baladiya|TEXT|0||0",
          "owner_name|TEXT|0||0", "owner_phone|TEXT|0||0", "latitude|REAL|0||0", "longitude|REAL|0||0",
          "animals_count|INTEGER|0|0|0", "archived_animals_count|INTEGER|0|0|0", "synced_at|TEXT|0||0",
          "created_at|TEXT|1||0", "updated_at|TEXT|1||0", "code|TEXT|0||0", "owner_email|TEXT|0||0",
          "purchased_animals_count|INTEGER|0|0|0", "wilaya_id|TEXT|0||0", "daira_id|TEXT|0||0",
          "baladiya_id|TEXT|0||0", "is_synced|INTEGER|0|1|0", "_version|INTEGER|1|1|0",
          "_server_version|INTEGER|1|1|0", "_conflict_state|TEXT|0|NULL|0", "deleted_at|TEXT|0|NULL|0"}},
        {"animals",
         {"id|TEXT|0||1", "name|TEXT|0||0", "boucle_number|TEXT|0||0", "birth_date|TEXT|0||0",
          "is_birth_year_estimated|INTEGER|0|0|0", "race|TEXT|0||0", "sex|TEXT|0||0", "status|TEXT|0||0",
          "sortie|TEXT|0||0", "elevage_id|TEXT|1||0", "father_id|TEXT|0||0", "mother_id|TEXT|0||0",
          "is_synced|INTEGER|0|1|0", "created_at|TEXT|1||0", "updated_at|TEXT|1||0", "_version|INTEGER|1|1|0",
          "_server_version|INTEGER|1|1|0", "_conflict_state|TEXT|0|NULL|0", "deleted_at|TEXT|0|NULL|0"}},
        {"milk_productions",
         {"id|TEXT|0||1", "animal_id|TEXT|1||0", "quantity|REAL|1||0", "date|TEXT|1||0", "session|TEXT|0||0",
          "notes|TEXT|0||0", "is_synced|INTEGER|0|1|0", "created_at|TEXT|1||0", "milking_slot|TEXT|0||0",
          "quantity_type|TEXT|0|'liter'|0", "production_date|TEXT|0||0", "delivery|INTEGER|0|0|0",
          "dairy|TEXT|0||0", "milking_type|TEXT|0|'AM'|0", "quarter_volume_fl|REAL|0||0",
          "quarter_volume_fr|REAL|0||0", "quarter_volume_bl|REAL|0||0", "quarter_volume_br|REAL|0||0",
          "measure_mode|TEXT|0|'MANUAL'|0", "author_type|TEXT|0|'BREEDER'|0", "fat_percentage|REAL|0||0",
          "protein_percentage|REAL|0||0", "lactose_percentage|REAL|0||0", "conductivity|REAL|0||0",
          "somatic_cell_count|INTEGER|0||0", "analysis_source|TEXT|0||0", "is_validated|INTEGER|0|0|0",
          "validated_at|TEXT|0||0", "updated_at|TEXT|0||0", "_version|INTEGER|1|1|0",
          "_server_version|INTEGER|1|1|0", "_conflict_state|TEXT|0|NULL|0", "deleted_at|TEXT|0|NULL|0"}},
        {"sante_records",
         {"id|TEXT|0||1", "animal_id|TEXT|1||0", "type|TEXT|1||0", "description|TEXT|0||0", "date|TEXT|1||0",
          "vet_name|TEXT|0||0", "is_synced|INTEGER|0|1|0", "created_at|TEXT|1||0", "rumination|TEXT|0||0",
          "temperature|TEXT|0||0", "behavior|TEXT|0||0", "disease_type|TEXT|0||0",
          "consultation_date|TEXT|0||0", "treatment|TEXT|0||0", "treatment_result|TEXT|0||0",
          "status|TEXT|0|'draft'|0", "veterinarian_id|TEXT|0||0", "diagnosis|TEXT|0||0",
          "diagnosis_date|TEXT|0||0", "prescription|TEXT|0||0", "veterinarian_notes|TEXT|0||0",
          "updated_at|TEXT|0||0", "_version|INTEGER|1|1|0", "_server_version|INTEGER|1|1|0",
          "_conflict_state|TEXT|0|NULL|0", "deleted_at|TEXT|0|NULL|0"}},
        {"inseminations",
         {"id|TEXT|0||1", "animal_id|TEXT|1||0", "date|TEXT|1||0", "method|TEXT|0|'ARTIFICIAL'|0",
          "bull_reference|TEXT|0||0", "technician|TEXT|0||0", "result|TEXT|0|'PENDING'|0", "notes|TEXT|0||0",
          "expected_calving_date|TEXT|0||0", "is_synced|INTEGER|0|0|0", "created_at|TEXT|1||0",
          "cycle_id|TEXT|0||0", "number|TEXT|0||0", "diagnosis_date|TEXT|0||0", "performed_by_id|TEXT|0||0",
          "updated_at|TEXT|0||0", "type|TEXT|0||0", "status|TEXT|0||0", "_version|INTEGER|1|1|0",
          "_server_version|INTEGER|1|1|0", "_conflict_state|TEXT|0|NULL|0", "deleted_at|TEXT|0|NULL|0"}},
        {"reproduction_cycles",
         {"id|TEXT|0||1", "animal_id|TEXT|1||0", "calving_date|TEXT|0||0", "calving_type|TEXT|0||0",
          "calf_id|TEXT|0||0", "lactation_start|TEXT|0||0", "dry_date|TEXT|0||0", "next_ia_date|TEXT|0||0",
          "status|TEXT|0|'ACTIVE'|0", "notes|TEXT|0||0", "is_synced|INTEGER|0|0|0", "created_at|TEXT|1||0",
          "mother_id|TEXT|0||0", "calf_sex|TEXT|0||0", "abortion|INTEGER|0|0|0", "abortion_reason|TEXT|0||0",
          "is_initial_without_calving|INTEGER|0|0|0", "updated_at|TEXT|0||0", "calf_name|TEXT|0||0",
          "calf2_sex|TEXT|0||0", "calf2_name|TEXT|0||0", "is_twins|INTEGER|0|0|0", "_version|INTEGER|1|1|0",
          "_server_version|INTEGER|1|1|0", "_conflict_state|TEXT|0|NULL|0", "deleted_at|TEXT|0|NULL|0"}},
        {"app_settings", {"key|TEXT|0||1", "value|TEXT|1||0"}},
        {"notifications",
         {"id|TEXT|0||1", "type|TEXT|1|'reproduction_alert'|0", "title|TEXT|1||0", "message|TEXT|0||0",
          "animal_id|TEXT|0||0", "animal_name|TEXT|0||0", "link|TEXT|0||0", "read|INTEGER|0|0|0",
          "created_at|TEXT|1||0"}},
        {"sensor_data",
         {"id|INTEGER|0||1", "com_port|TEXT|1||0", "animal_number|TEXT|1||0",
          "timestamp_reception|TEXT|1|strftime('%Y-%m-%dT%H:%M:%fZ', 'now')|0", "longitude|REAL|0||0",
          "latitude|REAL|0||0", "year|INTEGER|0||0", "ax|REAL|0||0", "ay|REAL|0||0", "az|REAL|0||0",
          "gx|REAL|0||0", "gy|REAL|0||0", "gz|REAL|0||0", "anx|REAL|0||0", "any|REAL|0||0", "anz|REAL|0||0",
          "temperature|REAL|0||0", "charge|REAL|0||0", "pv|REAL|0||0", "is_synced|INTEGER|0|0|0"}},
        {"change_log",
         {"id|INTEGER|0||1", "idempotency_key|TEXT|1||0", "entity_type|TEXT|1||0", "entity_id|TEXT|1||0",
          "operation|TEXT|1||0", "changed_fields|TEXT|0||0", "base_version|INTEGER|1|0|0",
          "created_at|TEXT|1|datetime('now')|0", "status|TEXT|1|'pending'|0", "error_message|TEXT|0||0",
          "attempts|INTEGER|0|0|0", "pushed_at|TEXT|0||0"}},
        {"sync_metadata",
         {"entity_type|TEXT|0||1", "high_water_mark|TEXT|1|'1970-01-01T00:00:00.000Z'|0",
          "last_pull_at|TEXT|0||0", "last_push_at|TEXT|0||0", "last_full_sync|TEXT|0||0",
          "pull_count|INTEGER|0|0|0", "push_count|INTEGER|0|0|0", "conflict_count|INTEGER|0|0|0"}},
        {"sync_set_aside",
         {"entity_type|TEXT|1||1", "entity_id|TEXT|1||2", "version|INTEGER|1||0", "record|TEXT|1||0",
          "reason|TEXT|1||0", "first_seen_at|TEXT|1||0", "last_tried_at|TEXT|1||0", "attempts|INTEGER|1|1|0"}},
        {"heat_baselines",
         {"animal_id|TEXT|0||1", "baseline_temp|REAL|1|38.5|0", "sample_count|INTEGER|1|0|0",
          "last_updated|TEXT|1|datetime('now')|0"}},
        {"heat_events",
         {"id|TEXT|0||1", "animal_id|TEXT|1||0", "heat_score|REAL|1||0", "delta_t|REAL|0||0", "dt_dt|REAL|0||0",
          "activity_index|REAL|0||0", "mount_count|REAL|0||0", "posture_ratio|REAL|0||0",
          "gps_distance|REAL|0||0", "entropy|REAL|0||0", "confidence|TEXT|0|'MEDIUM'|0",
          "status|TEXT|0|'DETECTED'|0", "detected_at|TEXT|1|datetime('now')|0", "confirmed_at|TEXT|0||0",
          "notes|TEXT|0||0", "is_synced|INTEGER|0|0|0"}},
        {"heat_config",
         {"id|TEXT|0|'default'|1", "alert_threshold|REAL|1|0.65|0", "beta_coefficient|REAL|1|0.08|0",
          "ambient_temp|REAL|1|22.0|0", "baseline_days|INTEGER|1|14|0", "window_hours|REAL|1|2.0|0",
          "updated_at|TEXT|1|datetime('now')|0"}},
    };
    return tables;
}

// index name -> "table(col, col)"
const QMap<QString, QString> &expectedIndexes()
{
    static const QMap<QString, QString> indexes = {
        {"idx_animals_elevage", "animals(elevage_id)"},
        {"idx_milk_animal", "milk_productions(animal_id)"},
        {"idx_sante_animal", "sante_records(animal_id)"},
        {"idx_insem_animal", "inseminations(animal_id)"},
        {"idx_cycle_animal", "reproduction_cycles(animal_id)"},
        {"idx_notif_read", "notifications(read)"},
        {"idx_notif_animal", "notifications(animal_id)"},
        {"idx_sensor_animal", "sensor_data(animal_number)"},
        {"idx_sensor_ts", "sensor_data(timestamp_reception DESC)"},
        {"idx_sensor_sync", "sensor_data(is_synced)"},
        {"idx_sensor_animal_ts", "sensor_data(animal_number, timestamp_reception DESC)"},
        {"idx_changelog_status", "change_log(status)"},
        {"idx_changelog_entity", "change_log(entity_type, entity_id)"},
        {"idx_heat_events_animal", "heat_events(animal_id)"},
        {"idx_heat_events_status", "heat_events(status)"},
        {"idx_heat_events_date", "heat_events(detected_at)"},
        // Newest-first pages of the lists.
        {"idx_animals_updated", "animals(updated_at)"},
        {"idx_milk_date", "milk_productions(date, created_at)"},
        {"idx_sante_date", "sante_records(date)"},
        {"idx_insem_date", "inseminations(date)"},
        {"idx_cycle_created", "reproduction_cycles(created_at)"},
    };
    return indexes;
}

QStringList userTables(Database &db)
{
    QStringList names;
    for (const Row &r : db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                  "AND name != ?1 ORDER BY name",
                                  {QString::fromLatin1(migrationTable)}))
        names << r.value("name").toString();
    return names;
}

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList cols;
    for (const Row &r : db.select("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)", {table}))
        cols << QStringList{r.value("name").toString(), r.value("type").toString(),
                            QString::number(r.value("notnull").toInt()), r.value("dflt_value").toString(),
                            QString::number(r.value("pk").toInt())}
                    .join('|');
    return cols;
}

void insertFarmAndAnimal(Database &db, const QString &farm, const QString &animal)
{
    db.execute("INSERT INTO elevages (id, name, created_at, updated_at) VALUES (?1, 'Ferme', 'now', 'now')", {farm});
    db.execute("INSERT INTO animals (id, elevage_id, name, created_at, updated_at) VALUES (?1, ?2, 'Lola', 'now', "
               "'now')",
               {animal, farm});
}

} // namespace

class SchemaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshDatabaseMatchesFinalSchema()
    {
        test::TempDatabase t;
        Database &db = t.db();
        QCOMPARE(schemaVersion(db), latestSchemaVersion());

        QStringList expectedTables = expectedColumns().keys();
        expectedTables.sort();
        QCOMPARE(userTables(db), expectedTables);
        for (auto it = expectedColumns().begin(); it != expectedColumns().end(); ++it)
            QCOMPARE(columnsOf(db, it.key()), it.value());

        QMap<QString, QString> indexes;
        for (const Row &r : db.select("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL")) {
            QStringList cols;
            for (const Row &c : db.select("SELECT name, desc FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno",
                                          {r.value("name").toString()}))
                cols << c.value("name").toString() + (c.value("desc").toInt() ? " DESC" : "");
            indexes.insert(r.value("name").toString(), r.value("tbl_name").toString() + "(" + cols.join(", ") + ")");
        }
        QCOMPARE(indexes, expectedIndexes());
    }

    void foreignKeysCascadeFromTheirParents_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("parent");
        QTest::newRow("animals") << "animals" << "elevages";
        QTest::newRow("milk") << "milk_productions" << "animals";
        QTest::newRow("sante") << "sante_records" << "animals";
        QTest::newRow("inseminations") << "inseminations" << "animals";
        QTest::newRow("cycles") << "reproduction_cycles" << "animals";
        QTest::newRow("notifications") << "notifications" << "animals";
        QTest::newRow("heat baselines") << "heat_baselines" << "animals";
        QTest::newRow("heat events") << "heat_events" << "animals";
    }
    void foreignKeysCascadeFromTheirParents()
    {
        QFETCH(QString, table);
        QFETCH(QString, parent);
        test::TempDatabase t;
        const Rows fks = t.db().select("SELECT \"table\", on_delete FROM pragma_foreign_key_list(?1)", {table});
        QCOMPARE(fks.size(), 1);
        QCOMPARE(fks.first().value("table").toString(), parent);
        QCOMPARE(fks.first().value("on_delete").toString(), QString("CASCADE"));
    }

    void seedRows()
    {
        test::TempDatabase t;
        Database &db = t.db();
        QCOMPARE(db.select("SELECT entity_type, high_water_mark, pull_count FROM sync_metadata ORDER BY rowid"),
                 (Rows{{{"entity_type", "elevage"}, {"high_water_mark", "1970-01-01T00:00:00.000Z"}, {"pull_count", 0}},
                       {{"entity_type", "animal"}, {"high_water_mark", "1970-01-01T00:00:00.000Z"}, {"pull_count", 0}},
                       {{"entity_type", "cycle"}, {"high_water_mark", "1970-01-01T00:00:00.000Z"}, {"pull_count", 0}},
                       {{"entity_type", "insemination"}, {"high_water_mark", "1970-01-01T00:00:00.000Z"}, {"pull_count", 0}},
                       {{"entity_type", "milk_production"}, {"high_water_mark", "1970-01-01T00:00:00.000Z"}, {"pull_count", 0}},
                       {{"entity_type", "sante"}, {"high_water_mark", "1970-01-01T00:00:00.000Z"}, {"pull_count", 0}}}));
        const Row config = *db.selectOne("SELECT * FROM heat_config");
        QCOMPARE(config.value("id").toString(), QString("default"));
        QCOMPARE(config.value("alert_threshold").toDouble(), 0.65);
        QCOMPARE(config.value("baseline_days").toInt(), 14);
        QVERIFY(QDateTime::fromString(config.value("updated_at").toString(), "yyyy-MM-dd HH:mm:ss").isValid());
        QCOMPARE(db.select("SELECT * FROM app_settings"), (Rows{{{"key", "sensor_collars"}, {"value", "[]"}}}));
    }

    void sensorReadingDefaultsToUtcMillisecondTimestamp()
    {
        test::TempDatabase t;
        t.db().execute("INSERT INTO sensor_data (com_port, animal_number) VALUES ('COM3', '7')");
        const QString ts = t.db().scalar("SELECT timestamp_reception FROM sensor_data").toString();
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$").match(ts).hasMatch(),
                 qPrintable(ts));
    }

    void secondStartRunsNothingAgain()
    {
        test::TempDataDir dir;
        openLocalDatabase(dir.paths());
        auto db = openLocalDatabase(dir.paths());
        QCOMPARE(db->scalar(QString("SELECT COUNT(*) FROM %1").arg(migrationTable)).toInt(), latestSchemaVersion());
        const Rows book = db->select(QString("SELECT version, description, success, checksum, execution_time FROM %1 "
                                             "ORDER BY version").arg(migrationTable));
        QCOMPARE(book.first().value("description").toString(), QString("initial_schema"));
        QCOMPARE(book.at(11).value("description").toString(), QString("add_heat_detection_tables"));
        QCOMPARE(book.at(12).value("description").toString(), QString("add_list_indexes"));
        QCOMPARE(book.last().value("description").toString(), QString("add_sync_set_aside"));
        for (const Row &r : book) {
            QCOMPARE(r.value("success").toInt(), 1);
            QCOMPARE(r.value("checksum").toString().size(), 64);
        }
    }

    // A file at each older version, with data in it, reaches the latest version keeping that data.
    void migratesFromEveryOlderVersion_data()
    {
        QTest::addColumn<int>("from");
        for (int v = 1; v < latestSchemaVersion(); ++v)
            QTest::newRow(qPrintable(QString("v%1").arg(v))) << v;
    }
    void migratesFromEveryOlderVersion()
    {
        QFETCH(int, from);
        test::TempDataDir dir;
        {
            auto db = openLocalDatabase(dir.paths(), from);
            QCOMPARE(schemaVersion(*db), from);
            insertFarmAndAnimal(*db, "farm-1", "cow-1");
            db->execute("INSERT INTO milk_productions (id, animal_id, quantity, date, created_at) VALUES "
                        "('milk-1', 'cow-1', 12.5, '2024-01-02', 'now')");
            db->execute("INSERT INTO inseminations (id, animal_id, date, result, created_at) VALUES "
                        "('ins-ok', 'cow-1', '2024-01-03', 'SUCCESS', 'now'), "
                        "('ins-null', 'cow-1', '2024-01-04', NULL, 'now'), "
                        "('ins-other', 'cow-1', '2024-01-05', 'UNKNOWN', 'now')");
            if (from <= 10) {
                db->execute("INSERT INTO sync_queue (id, entity, entity_id, operation, payload, attempts) VALUES "
                            "(7, 'animal', 'abc', 'UPDATE', '{\"name\":\"Lola\"}', 2), "
                            "(8, 'legacy_thing', 'xyz', 'CREATE', '{}', 0)");
            }
            if (from == 10) {
                // A change already logged for abc/UPDATE keeps the queue row out.
                db->execute("INSERT INTO sync_queue (id, entity, entity_id, operation, payload) VALUES "
                            "(9, 'elevage', 'farm-1', 'DELETE', '{}')");
                db->execute("INSERT INTO change_log (idempotency_key, entity_type, entity_id, operation) VALUES "
                            "('farm-1-1-5', 'elevage', 'farm-1', 'DELETE')");
            }
        }
        auto db = openLocalDatabase(dir.paths());
        QCOMPARE(schemaVersion(*db), latestSchemaVersion());
        QCOMPARE(db->scalar("SELECT quantity FROM milk_productions WHERE id = 'milk-1'").toDouble(), 12.5);
        QCOMPARE(db->scalar("SELECT name FROM animals WHERE id = 'cow-1'").toString(), QString("Lola"));
        QCOMPARE(db->scalar("SELECT _version FROM animals WHERE id = 'cow-1'").toInt(), 1);

        if (from < 8) {
            QCOMPARE(db->scalar("SELECT status FROM inseminations WHERE id = 'ins-ok'").toString(), QString("réussie"));
            QVERIFY(db->scalar("SELECT status FROM inseminations WHERE id = 'ins-null'").isNull());
            QCOMPARE(db->scalar("SELECT status FROM inseminations WHERE id = 'ins-other'").toString(), QString("UNKNOWN"));
        }
        QVERIFY(!db->scalar("SELECT 1 FROM sqlite_master WHERE name = 'sync_queue'").isValid());
        if (from <= 10) {
            const auto abc = db->selectOne("SELECT * FROM change_log WHERE entity_id = 'abc'");
            QVERIFY(abc);
            QCOMPARE(abc->value("idempotency_key").toString(), QString("abc-0-7"));
            QCOMPARE(abc->value("entity_type").toString(), QString("animal"));
            QCOMPARE(abc->value("operation").toString(), QString("UPDATE"));
            QCOMPARE(abc->value("status").toString(), QString("pending"));
            QCOMPARE(abc->value("base_version").toInt(), 0);
            QCOMPARE(abc->value("attempts").toInt(), 2);
            QCOMPARE(abc->value("changed_fields").toString(), QString("{\"name\":\"Lola\"}"));
            QVERIFY(abc->value("error_message").isNull());
            QVERIFY(abc->value("pushed_at").isNull());
            // Unknown entity names are copied unchanged.
            QCOMPARE(db->scalar("SELECT entity_type FROM change_log WHERE entity_id = 'xyz'").toString(),
                     QString("legacy_thing"));
        }
        if (from == 10)
            QCOMPARE(db->scalar("SELECT COUNT(*) FROM change_log WHERE entity_id = 'farm-1'").toInt(), 1);
    }

    void queueRowAlreadyLoggedIsNotCopied()
    {
        test::TempDataDir dir;
        {
            auto db = openLocalDatabase(dir.paths(), 10);
            db->execute("INSERT INTO sync_queue (id, entity, entity_id, operation, payload) VALUES "
                        "(7, 'animal', 'abc', 'UPDATE', '{}'), (8, 'animal', 'abc', 'DELETE', '{}')");
            db->execute("INSERT INTO change_log (idempotency_key, entity_type, entity_id, operation) VALUES "
                        "('abc-1-99', 'animal', 'abc', 'UPDATE')");
        }
        auto db = openLocalDatabase(dir.paths());
        QCOMPARE(db->select("SELECT idempotency_key, operation FROM change_log ORDER BY id"),
                 (Rows{{{"idempotency_key", "abc-1-99"}, {"operation", "UPDATE"}},
                       {{"idempotency_key", "abc-0-8"}, {"operation", "DELETE"}}}));
    }

    void changedMigrationTextRefusesStart()
    {
        test::TempDataDir dir;
        openLocalDatabase(dir.paths());
        {
            auto db = Database::open(dir.paths().database(), localDatabaseOptions());
            db->execute(QString("UPDATE %1 SET checksum = 'tampered' WHERE version = 4").arg(migrationTable));
        }
        try {
            openLocalDatabase(dir.paths());
            QFAIL("start-up accepted a changed migration");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains("migration 4"), qPrintable(e.message()));
            QVERIFY(e.message().contains(dir.paths().database()));
        }
    }

    void failingMigrationStopsAndIsRetried()
    {
        test::TempDataDir dir;
        {
            auto db = openLocalDatabase(dir.paths(), 2);
            // The file was changed by hand: version 3's ALTER now collides.
            db->execute("ALTER TABLE elevages ADD COLUMN code TEXT");
        }
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                openLocalDatabase(dir.paths());
                QFAIL("a failing migration did not stop start-up");
            } catch (const Error &e) {
                QVERIFY2(e.message().contains("duplicate column name: code"), qPrintable(e.message()));
            }
            auto db = Database::open(dir.paths().database(), localDatabaseOptions());
            QCOMPARE(schemaVersion(*db), 2);
            // Nothing of version 3 stayed behind.
            QCOMPARE(db->scalar("SELECT COUNT(*) FROM pragma_table_info('elevages') WHERE name = 'owner_email'").toInt(),
                     0);
        }
    }

    void unusableFilesGiveAClearErrorAndStayUntouched_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("not a database") << "garbage"
                                        << "file is not a database";
        QTest::newRow("read-only database") << "readonly"
                                            << "the database file is read-only";
        QTest::newRow("folder cannot be created") << "blocked"
                                                  << "cannot create the data folder";
        QTest::newRow("written by a newer version")
            << "newer"
            << QString(
                   " was written by a newer Hestal Desktop (schema version 99; this version knows up to %1)")
                   .arg(latestSchemaVersion());
        QTest::newRow("pages overwritten in the middle") << "damaged"
                                                         << " is damaged (integrity check: ";
        QTest::newRow("data folder is a file") << "folder is a file"
                                               << " is a file, not a folder";
        QTest::newRow("folder without write permission") << "unwritable folder"
                                                         << " cannot be written";
    }
    void unusableFilesGiveAClearErrorAndStayUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        test::TempDataDir dir;
        AppPaths paths = dir.paths();
        // The file that must come out of the refusal byte for byte, and the path the error names.
        QString watched = paths.database();
        QString named = paths.database();
        if (kind == "garbage") {
            QFile f(paths.database());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("this is a breeder's spreadsheet, not SQLite\n").repeated(200));
        } else if (kind == "readonly") {
            openLocalDatabase(paths, 5);
            QFile::remove(paths.database() + "-wal");
            QFile::remove(paths.database() + "-shm");
            QFile::setPermissions(paths.database(), QFileDevice::ReadOwner);
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(paths.database()).isWritable())
                QSKIP("running with privileges that ignore file permissions");
        } else if (kind == "blocked") {
            QFile f(dir.file("plain-file"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            paths.dataDir = dir.file("plain-file/sub");
            watched.clear();
            named = paths.dataDir;
        } else if (kind == "newer") {
            test::writeNewerDatabase(paths);
        } else if (kind == "damaged") {
            QVERIFY(test::writeDamagedDatabase(paths));
        } else if (kind == "folder is a file") {
            paths.dataDir = dir.file("data");
            QFile f(paths.dataDir);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("notes of the breeder\n");
            watched = named = paths.dataDir;
        } else {
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(dir.path()).isWritable())
                QSKIP("running with privileges that ignore file permissions");
            watched.clear();
            named = paths.dataDir;
        }
        const QByteArray before = test::fileBytes(watched);
        try {
            openLocalDatabase(paths);
            QFAIL("start-up accepted an unusable data folder");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(named)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!watched.isEmpty())
            QCOMPARE(test::fileBytes(watched), before);
    }
};

QTEST_GUILESS_MAIN(SchemaTest)
#include "tst_schema.moc"
