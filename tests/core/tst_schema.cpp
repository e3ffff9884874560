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
    // Built once on first call and shared by every test. Each entry is a table name mapped to its
    // columns, written the way columnsOf renders them. For example,
    // "quantity_type|TEXT|0|'liter'|0" is a nullable TEXT column whose stored default text is
    // 'liter' and which is not part of the key. An empty default field means no default. The text
    // NULL means a declared DEFAULT NULL. A pk above 1 marks a later column of a composite key.
    static const QHash<QString, QStringList> tables = {
        {QStringLiteral("elevages"),
         {QStringLiteral("id|TEXT|0||1"),
          QStringLiteral("name|TEXT|1||0"),
          QStringLiteral("wilaya|TEXT|0||0"),
          QStringLiteral("daira|TEXT|0||0"),
          QStringLiteral("baladiya|TEXT|0||0"),
          QStringLiteral("owner_name|TEXT|0||0"),
          QStringLiteral("owner_phone|TEXT|0||0"),
          QStringLiteral("latitude|REAL|0||0"),
          QStringLiteral("longitude|REAL|0||0"),
          QStringLiteral("animals_count|INTEGER|0|0|0"),
          QStringLiteral("archived_animals_count|INTEGER|0|0|0"),
          QStringLiteral("synced_at|TEXT|0||0"),
          QStringLiteral("created_at|TEXT|1||0"),
          QStringLiteral("updated_at|TEXT|1||0"),
          QStringLiteral("code|TEXT|0||0"),
          QStringLiteral("owner_email|TEXT|0||0"),
          QStringLiteral("purchased_animals_count|INTEGER|0|0|0"),
          QStringLiteral("wilaya_id|TEXT|0||0"),
          QStringLiteral("daira_id|TEXT|0||0"),
          QStringLiteral("baladiya_id|TEXT|0||0"),
          QStringLiteral("is_synced|INTEGER|0|1|0"),
          QStringLiteral("_version|INTEGER|1|1|0"),
          QStringLiteral("_server_version|INTEGER|1|1|0"),
          QStringLiteral("_conflict_state|TEXT|0|NULL|0"),
          QStringLiteral("deleted_at|TEXT|0|NULL|0")}},
        {QStringLiteral("animals"),
         {QStringLiteral("id|TEXT|0||1"), QStringLiteral("name|TEXT|0||0"),
          QStringLiteral("boucle_number|TEXT|0||0"), QStringLiteral("birth_date|TEXT|0||0"),
          QStringLiteral("is_birth_year_estimated|INTEGER|0|0|0"), QStringLiteral("race|TEXT|0||0"),
          QStringLiteral("sex|TEXT|0||0"), QStringLiteral("status|TEXT|0||0"),
          QStringLiteral("sortie|TEXT|0||0"), QStringLiteral("elevage_id|TEXT|1||0"),
          QStringLiteral("father_id|TEXT|0||0"), QStringLiteral("mother_id|TEXT|0||0"),
          QStringLiteral("is_synced|INTEGER|0|1|0"), QStringLiteral("created_at|TEXT|1||0"),
          QStringLiteral("updated_at|TEXT|1||0"), QStringLiteral("_version|INTEGER|1|1|0"),
          QStringLiteral("_server_version|INTEGER|1|1|0"), QStringLiteral("_conflict_state|TEXT|0|NULL|0"),
          QStringLiteral("deleted_at|TEXT|0|NULL|0")}},
        {QStringLiteral("milk_productions"),
         {QStringLiteral("id|TEXT|0||1"),
          QStringLiteral("animal_id|TEXT|1||0"),
          QStringLiteral("quantity|REAL|1||0"),
          QStringLiteral("date|TEXT|1||0"),
          QStringLiteral("session|TEXT|0||0"),
          QStringLiteral("notes|TEXT|0||0"),
          QStringLiteral("is_synced|INTEGER|0|1|0"),
          QStringLiteral("created_at|TEXT|1||0"),
          QStringLiteral("milking_slot|TEXT|0||0"),
          QStringLiteral("quantity_type|TEXT|0|'liter'|0"),
          QStringLiteral("production_date|TEXT|0||0"),
          QStringLiteral("delivery|INTEGER|0|0|0"),
          QStringLiteral("dairy|TEXT|0||0"),
          QStringLiteral("milking_type|TEXT|0|'AM'|0"),
          QStringLiteral("quarter_volume_fl|REAL|0||0"),
          QStringLiteral("quarter_volume_fr|REAL|0||0"),
          QStringLiteral("quarter_volume_bl|REAL|0||0"),
          QStringLiteral("quarter_volume_br|REAL|0||0"),
          QStringLiteral("measure_mode|TEXT|0|'MANUAL'|0"),
          QStringLiteral("author_type|TEXT|0|'BREEDER'|0"),
          QStringLiteral("fat_percentage|REAL|0||0"),
          QStringLiteral("protein_percentage|REAL|0||0"),
          QStringLiteral("lactose_percentage|REAL|0||0"),
          QStringLiteral("conductivity|REAL|0||0"),
          QStringLiteral("somatic_cell_count|INTEGER|0||0"),
          QStringLiteral("analysis_source|TEXT|0||0"),
          QStringLiteral("is_validated|INTEGER|0|0|0"),
          QStringLiteral("validated_at|TEXT|0||0"),
          QStringLiteral("updated_at|TEXT|0||0"),
          QStringLiteral("_version|INTEGER|1|1|0"),
          QStringLiteral("_server_version|INTEGER|1|1|0"),
          QStringLiteral("_conflict_state|TEXT|0|NULL|0"),
          QStringLiteral("deleted_at|TEXT|0|NULL|0")}},
        // Each animal's live yields, summed as they are written.
        {QStringLiteral("milk_figures"),
         {QStringLiteral("animal_id|TEXT|1||1"), QStringLiteral("yields|INTEGER|1||0"),
          QStringLiteral("total|REAL|1||0"), QStringLiteral("morning|REAL|1||0"),
          QStringLiteral("evening|REAL|1||0")}},
        {QStringLiteral("sante_records"),
         {QStringLiteral("id|TEXT|0||1"),
          QStringLiteral("animal_id|TEXT|1||0"),
          QStringLiteral("type|TEXT|1||0"),
          QStringLiteral("description|TEXT|0||0"),
          QStringLiteral("date|TEXT|1||0"),
          QStringLiteral("vet_name|TEXT|0||0"),
          QStringLiteral("is_synced|INTEGER|0|1|0"),
          QStringLiteral("created_at|TEXT|1||0"),
          QStringLiteral("rumination|TEXT|0||0"),
          QStringLiteral("temperature|TEXT|0||0"),
          QStringLiteral("behavior|TEXT|0||0"),
          QStringLiteral("disease_type|TEXT|0||0"),
          QStringLiteral("consultation_date|TEXT|0||0"),
          QStringLiteral("treatment|TEXT|0||0"),
          QStringLiteral("treatment_result|TEXT|0||0"),
          QStringLiteral("status|TEXT|0|'draft'|0"),
          QStringLiteral("veterinarian_id|TEXT|0||0"),
          QStringLiteral("diagnosis|TEXT|0||0"),
          QStringLiteral("diagnosis_date|TEXT|0||0"),
          QStringLiteral("prescription|TEXT|0||0"),
          QStringLiteral("veterinarian_notes|TEXT|0||0"),
          QStringLiteral("updated_at|TEXT|0||0"),
          QStringLiteral("_version|INTEGER|1|1|0"),
          QStringLiteral("_server_version|INTEGER|1|1|0"),
          QStringLiteral("_conflict_state|TEXT|0|NULL|0"),
          QStringLiteral("deleted_at|TEXT|0|NULL|0")}},
        {QStringLiteral("inseminations"),
         {QStringLiteral("id|TEXT|0||1"),
          QStringLiteral("animal_id|TEXT|1||0"),
          QStringLiteral("date|TEXT|1||0"),
          QStringLiteral("method|TEXT|0|'ARTIFICIAL'|0"),
          QStringLiteral("bull_reference|TEXT|0||0"),
          QStringLiteral("technician|TEXT|0||0"),
          QStringLiteral("result|TEXT|0|'PENDING'|0"),
          QStringLiteral("notes|TEXT|0||0"),
          QStringLiteral("expected_calving_date|TEXT|0||0"),
          QStringLiteral("is_synced|INTEGER|0|0|0"),
          QStringLiteral("created_at|TEXT|1||0"),
          QStringLiteral("cycle_id|TEXT|0||0"),
          QStringLiteral("number|TEXT|0||0"),
          QStringLiteral("diagnosis_date|TEXT|0||0"),
          QStringLiteral("performed_by_id|TEXT|0||0"),
          QStringLiteral("updated_at|TEXT|0||0"),
          QStringLiteral("type|TEXT|0||0"),
          QStringLiteral("status|TEXT|0||0"),
          QStringLiteral("_version|INTEGER|1|1|0"),
          QStringLiteral("_server_version|INTEGER|1|1|0"),
          QStringLiteral("_conflict_state|TEXT|0|NULL|0"),
          QStringLiteral("deleted_at|TEXT|0|NULL|0")}},
        {QStringLiteral("reproduction_cycles"),
         {QStringLiteral("id|TEXT|0||1"),
          QStringLiteral("animal_id|TEXT|1||0"),
          QStringLiteral("calving_date|TEXT|0||0"),
          QStringLiteral("calving_type|TEXT|0||0"),
          QStringLiteral("calf_id|TEXT|0||0"),
          QStringLiteral("lactation_start|TEXT|0||0"),
          QStringLiteral("dry_date|TEXT|0||0"),
          QStringLiteral("next_ia_date|TEXT|0||0"),
          QStringLiteral("status|TEXT|0|'ACTIVE'|0"),
          QStringLiteral("notes|TEXT|0||0"),
          QStringLiteral("is_synced|INTEGER|0|0|0"),
          QStringLiteral("created_at|TEXT|1||0"),
          QStringLiteral("mother_id|TEXT|0||0"),
          QStringLiteral("calf_sex|TEXT|0||0"),
          QStringLiteral("abortion|INTEGER|0|0|0"),
          QStringLiteral("abortion_reason|TEXT|0||0"),
          QStringLiteral("is_initial_without_calving|INTEGER|0|0|0"),
          QStringLiteral("updated_at|TEXT|0||0"),
          QStringLiteral("calf_name|TEXT|0||0"),
          QStringLiteral("calf2_sex|TEXT|0||0"),
          QStringLiteral("calf2_name|TEXT|0||0"),
          QStringLiteral("is_twins|INTEGER|0|0|0"),
          QStringLiteral("_version|INTEGER|1|1|0"),
          QStringLiteral("_server_version|INTEGER|1|1|0"),
          QStringLiteral("_conflict_state|TEXT|0|NULL|0"),
          QStringLiteral("deleted_at|TEXT|0|NULL|0")}},
        {QStringLiteral("app_settings"),
         {QStringLiteral("key|TEXT|0||1"), QStringLiteral("value|TEXT|1||0")}},
        {QStringLiteral("notifications"),
         {QStringLiteral("id|TEXT|0||1"), QStringLiteral("type|TEXT|1|'reproduction_alert'|0"),
          QStringLiteral("title|TEXT|1||0"), QStringLiteral("message|TEXT|0||0"),
          QStringLiteral("animal_id|TEXT|0||0"), QStringLiteral("animal_name|TEXT|0||0"),
          QStringLiteral("link|TEXT|0||0"), QStringLiteral("read|INTEGER|0|0|0"),
          QStringLiteral("created_at|TEXT|1||0")}},
        {QStringLiteral("sensor_data"),
         {QStringLiteral("id|INTEGER|0||1"),
          QStringLiteral("com_port|TEXT|1||0"),
          QStringLiteral("animal_number|TEXT|1||0"),
          QStringLiteral("timestamp_reception|TEXT|1|strftime('%Y-%m-%dT%H:%M:%fZ', 'now')|0"),
          QStringLiteral("longitude|REAL|0||0"),
          QStringLiteral("latitude|REAL|0||0"),
          QStringLiteral("year|INTEGER|0||0"),
          QStringLiteral("ax|REAL|0||0"),
          QStringLiteral("ay|REAL|0||0"),
          QStringLiteral("az|REAL|0||0"),
          QStringLiteral("gx|REAL|0||0"),
          QStringLiteral("gy|REAL|0||0"),
          QStringLiteral("gz|REAL|0||0"),
          QStringLiteral("anx|REAL|0||0"),
          QStringLiteral("any|REAL|0||0"),
          QStringLiteral("anz|REAL|0||0"),
          QStringLiteral("temperature|REAL|0||0"),
          QStringLiteral("charge|REAL|0||0"),
          QStringLiteral("pv|REAL|0||0"),
          QStringLiteral("is_synced|INTEGER|0|0|0")}},
        {QStringLiteral("change_log"),
         {QStringLiteral("id|INTEGER|0||1"), QStringLiteral("idempotency_key|TEXT|1||0"),
          QStringLiteral("entity_type|TEXT|1||0"), QStringLiteral("entity_id|TEXT|1||0"),
          QStringLiteral("operation|TEXT|1||0"), QStringLiteral("changed_fields|TEXT|0||0"),
          QStringLiteral("base_version|INTEGER|1|0|0"), QStringLiteral("created_at|TEXT|1|datetime('now')|0"),
          QStringLiteral("status|TEXT|1|'pending'|0"), QStringLiteral("error_message|TEXT|0||0"),
          QStringLiteral("attempts|INTEGER|0|0|0"), QStringLiteral("pushed_at|TEXT|0||0")}},
        {QStringLiteral("sync_metadata"),
         {QStringLiteral("entity_type|TEXT|0||1"),
          QStringLiteral("high_water_mark|TEXT|1|'1970-01-01T00:00:00.000Z'|0"),
          QStringLiteral("last_pull_at|TEXT|0||0"), QStringLiteral("last_push_at|TEXT|0||0"),
          QStringLiteral("last_full_sync|TEXT|0||0"), QStringLiteral("pull_count|INTEGER|0|0|0"),
          QStringLiteral("push_count|INTEGER|0|0|0"), QStringLiteral("conflict_count|INTEGER|0|0|0")}},
        {QStringLiteral("sync_set_aside"),
         {QStringLiteral("entity_type|TEXT|1||1"), QStringLiteral("entity_id|TEXT|1||2"),
          QStringLiteral("version|INTEGER|1||0"), QStringLiteral("record|TEXT|1||0"),
          QStringLiteral("reason|TEXT|1||0"), QStringLiteral("first_seen_at|TEXT|1||0"),
          QStringLiteral("last_tried_at|TEXT|1||0"), QStringLiteral("attempts|INTEGER|1|1|0")}},
        {QStringLiteral("heat_baselines"),
         {QStringLiteral("animal_id|TEXT|0||1"), QStringLiteral("baseline_temp|REAL|1|38.5|0"),
          QStringLiteral("sample_count|INTEGER|1|0|0"),
          QStringLiteral("last_updated|TEXT|1|datetime('now')|0")}},
        {QStringLiteral("heat_events"),
         {QStringLiteral("id|TEXT|0||1"), QStringLiteral("animal_id|TEXT|1||0"),
          QStringLiteral("heat_score|REAL|1||0"), QStringLiteral("delta_t|REAL|0||0"),
          QStringLiteral("dt_dt|REAL|0||0"), QStringLiteral("activity_index|REAL|0||0"),
          QStringLiteral("mount_count|REAL|0||0"), QStringLiteral("posture_ratio|REAL|0||0"),
          QStringLiteral("gps_distance|REAL|0||0"), QStringLiteral("entropy|REAL|0||0"),
          QStringLiteral("confidence|TEXT|0|'MEDIUM'|0"), QStringLiteral("status|TEXT|0|'DETECTED'|0"),
          QStringLiteral("detected_at|TEXT|1|datetime('now')|0"), QStringLiteral("confirmed_at|TEXT|0||0"),
          QStringLiteral("notes|TEXT|0||0"), QStringLiteral("is_synced|INTEGER|0|0|0"),
          QStringLiteral("ended_at|TEXT|0||0")}},
        {QStringLiteral("heat_config"),
         {QStringLiteral("id|TEXT|0|'default'|1"), QStringLiteral("alert_threshold|REAL|1|0.65|0"),
          QStringLiteral("beta_coefficient|REAL|1|0.08|0"), QStringLiteral("ambient_temp|REAL|1|22.0|0"),
          QStringLiteral("baseline_days|INTEGER|1|14|0"), QStringLiteral("window_hours|REAL|1|2.0|0"),
          QStringLiteral("updated_at|TEXT|1|datetime('now')|0")}},
        {QStringLiteral("collar_assignments"),
         {QStringLiteral("animal_number|TEXT|0||1"), QStringLiteral("animal_id|TEXT|1||0"),
          QStringLiteral("assigned_at|TEXT|1||0")}},
        {QStringLiteral("heat_pipeline_state"),
         {QStringLiteral("animal_number|TEXT|0||1"), QStringLiteral("state|TEXT|1||0"),
          QStringLiteral("open_event_id|TEXT|0||0"), QStringLiteral("last_reading|TEXT|0||0"),
          QStringLiteral("updated_at|TEXT|1||0")}},
    };
    // The QHash has no fixed iteration order. Callers compare it table by table, or sort its keys,
    // so order never matters.
    return tables;
}

// index name -> "table(col, col)"
const QMap<QString, QString> &expectedIndexes()
{
    // The QMap keeps keys sorted by index name. It can be compared directly with the map built
    // from the database, and both names and column lists must then match exactly. Column order
    // inside the parentheses is the index key order, and " DESC" marks a descending key column.
    static const QMap<QString, QString> indexes = {
        {QStringLiteral("idx_animals_elevage"), QStringLiteral("animals(elevage_id)")},
        {QStringLiteral("idx_milk_animal"), QStringLiteral("milk_productions(animal_id)")},
        {QStringLiteral("idx_sante_animal"), QStringLiteral("sante_records(animal_id)")},
        {QStringLiteral("idx_insem_animal"), QStringLiteral("inseminations(animal_id)")},
        {QStringLiteral("idx_cycle_animal"), QStringLiteral("reproduction_cycles(animal_id)")},
        {QStringLiteral("idx_cycle_animal_calving"),
         QStringLiteral("reproduction_cycles(animal_id, calving_date)")},
        {QStringLiteral("idx_notif_read"), QStringLiteral("notifications(read)")},
        {QStringLiteral("idx_notif_animal"), QStringLiteral("notifications(animal_id)")},
        {QStringLiteral("idx_sensor_animal"), QStringLiteral("sensor_data(animal_number)")},
        {QStringLiteral("idx_sensor_ts"), QStringLiteral("sensor_data(timestamp_reception DESC)")},
        {QStringLiteral("idx_sensor_sync"), QStringLiteral("sensor_data(is_synced)")},
        {QStringLiteral("idx_sensor_animal_ts"),
         QStringLiteral("sensor_data(animal_number, timestamp_reception DESC)")},
        {QStringLiteral("idx_changelog_status"), QStringLiteral("change_log(status)")},
        {QStringLiteral("idx_changelog_entity"), QStringLiteral("change_log(entity_type, entity_id)")},
        {QStringLiteral("idx_heat_events_animal"), QStringLiteral("heat_events(animal_id)")},
        {QStringLiteral("idx_heat_events_status"), QStringLiteral("heat_events(status)")},
        {QStringLiteral("idx_heat_events_date"), QStringLiteral("heat_events(detected_at)")},
        // Newest-first pages of the lists.
        {QStringLiteral("idx_animals_updated"), QStringLiteral("animals(updated_at)")},
        {QStringLiteral("idx_milk_date"), QStringLiteral("milk_productions(date, created_at)")},
        {QStringLiteral("idx_milk_animal_date"),
         QStringLiteral("milk_productions(animal_id, date, created_at)")},
        {QStringLiteral("idx_milk_figures"),
         QStringLiteral("milk_productions(animal_id, session, quantity)")},
        {QStringLiteral("idx_animals_held"), QStringLiteral("animals(elevage_id, sortie)")},
        {QStringLiteral("idx_milk_days"), QStringLiteral("milk_productions(date, animal_id, quantity)")},
        {QStringLiteral("idx_sante_date"), QStringLiteral("sante_records(date)")},
        {QStringLiteral("idx_insem_date"), QStringLiteral("inseminations(date)")},
        {QStringLiteral("idx_cycle_created"), QStringLiteral("reproduction_cycles(created_at)")},
        {QStringLiteral("idx_collar_assignments_animal"), QStringLiteral("collar_assignments(animal_id)")},
    };
    // The same static instance is returned on every call, so callers must treat it as read-only.
    return indexes;
}

// Lists the application's own tables, sorted by name so the result lines up with the sorted
// expected keys. Tables named sqlite_% are skipped because SQLite creates some of them itself, for
// example sqlite_sequence for AUTOINCREMENT keys. The migration bookkeeping table is also skipped,
// because the schema comparison covers only the data tables.
QStringList userTables(Database &db)
{
    // Stays empty if the database holds no user tables. The comparison then fails against the
    // non-empty expected list.
    QStringList names;
    for (const Row &r :
         db.select(QStringLiteral(
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                       "AND name != ?1 ORDER BY name"),
                   {QString::fromLatin1(migrationTable)}))
        names << r.value(QStringLiteral("name")).toString();
    // Ordered by SQL, not sorted again here.
    return names;
}

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList cols;
    for (const Row &r : db.select(
             QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)"),
             {table}))
        cols << QStringList{r.value(QStringLiteral("name")).toString(),
                            r.value(QStringLiteral("type")).toString(),
                            QString::number(r.value(QStringLiteral("notnull")).toInt()),
                            r.value(QStringLiteral("dflt_value")).toString(),
                            QString::number(r.value(QStringLiteral("pk")).toInt())}
                    .join(QLatin1Char('|'));
    // The result is compared element by element, so a renamed, reordered, retyped or re-defaulted
    // column makes the comparison fail.
    return cols;
}

// Inserts one farm and one animal, filling only the columns this helper names. The migration test
// calls it on files at every version it starts from, so those columns must exist from the first
// version on. The 'now' values are plain text, not SQL date functions.
void insertFarmAndAnimal(Database &db, const QString &farm, const QString &animal)
{
    // The farm goes in first so the animal's elevage_id points at an existing elevages row, which
    // satisfies the foreign key when it is enforced.
    db.execute(
        QStringLiteral(
            "INSERT INTO elevages (id, name, created_at, updated_at) VALUES (?1, 'Ferme', 'now', 'now')"),
        {farm});
    // The animal is named 'Lola'. migratesFromEveryOlderVersion reads that name back after the
    // upgrade to prove the row survived.
    db.execute(QStringLiteral("INSERT INTO animals (id, elevage_id, name, created_at, updated_at) VALUES "
                              "(?1, ?2, 'Lola', 'now', "
                              "'now')"),
               {animal, farm});
}

} // namespace

// Each slot opens its own temporary database or data folder. The tests share no database state and
// can run in any order.
class SchemaTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks that a newly created database is at the latest version. It also checks the exact set
    // of tables, every column of each table, and every explicitly created index with its key
    // columns and sort direction.
    void freshDatabaseMatchesFinalSchema()
    {
        // TempDatabase is expected to hand back a database that has already been brought to the
        // latest schema, as the first comparison asserts.
        test::TempDatabase t;
        Database &db = t.db();
        QCOMPARE(schemaVersion(db), latestSchemaVersion());

        // keys() comes back in hash order, so the list is sorted to match userTables' ORDER BY
        // name.
        QStringList expectedTables = expectedColumns().keys();
        expectedTables.sort();
        QCOMPARE(userTables(db), expectedTables);
        // Compared per table, so a failure names the table whose columns differ.
        for (auto it = expectedColumns().begin(); it != expectedColumns().end(); ++it)
            QCOMPARE(columnsOf(db, it.key()), it.value());

        QMap<QString, QString> indexes;
        // Indexes with NULL sql are those SQLite creates by itself for PRIMARY KEY or UNIQUE
        // constraints. Leaving them out keeps the expected map limited to CREATE INDEX statements.
        for (const Row &r : db.select(QStringLiteral(
                 "SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))) {
            QStringList cols;
            for (const Row &c :
                 db.select(QStringLiteral(
                               "SELECT name, desc FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno"),
                           {r.value(QStringLiteral("name")).toString()}))
                cols << c.value(QStringLiteral("name")).toString() + (c.value(QStringLiteral("desc")).toInt()
                                                                          ? QLatin1String(" DESC")
                                                                          : QLatin1String(""));
            // Builds strings such as "sensor_data(animal_number, timestamp_reception DESC)" from
            // the table name and the ordered key columns. The result is directly comparable with
            // expectedIndexes.
            indexes.insert(r.value(QStringLiteral("name")).toString(),
                           r.value(QStringLiteral("tbl_name")).toString() + QStringLiteral("(") +
                               cols.join(QStringLiteral(", ")) + QStringLiteral(")"));
        }
        QCOMPARE(indexes, expectedIndexes());
    }

    // One row per child table, paired with the single table it must reference.
    void foreignKeysCascadeFromTheirParents_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("parent");
        QTest::newRow("animals") << "animals"
                                 << "elevages";
        QTest::newRow("milk") << "milk_productions"
                              << "animals";
        QTest::newRow("sante") << "sante_records"
                               << "animals";
        QTest::newRow("inseminations") << "inseminations"
                                       << "animals";
        QTest::newRow("cycles") << "reproduction_cycles"
                                << "animals";
        QTest::newRow("notifications") << "notifications"
                                       << "animals";
        QTest::newRow("heat baselines") << "heat_baselines"
                                        << "animals";
        QTest::newRow("heat events") << "heat_events"
                                     << "animals";
    }
    // For each listed table, requires exactly one foreign key, pointing at the expected parent
    // with ON DELETE CASCADE. Deleting a farm or animal then removes the dependent rows.
    void foreignKeysCascadeFromTheirParents()
    {
        QFETCH(QString, table);
        QFETCH(QString, parent);
        test::TempDatabase t;
        const Rows fks = t.db().select(
            QStringLiteral("SELECT \"table\", on_delete FROM pragma_foreign_key_list(?1)"), {table});
        // A second foreign key on any of these tables fails here, even if the first one is
        // correct.
        QCOMPARE(fks.size(), 1);
        QCOMPARE(fks.first().value(QStringLiteral("table")).toString(), parent);
        QCOMPARE(fks.first().value(QStringLiteral("on_delete")).toString(), QStringLiteral("CASCADE"));
    }

    // Checks the rows a fresh database starts with. sync_metadata gets one row per entity type, in
    // insertion (rowid) order, each with the epoch high-water mark and zero pulls. heat_config
    // gets one 'default' row carrying its column defaults. app_settings gets a single
    // sensor_collars entry holding an empty JSON array.
    void seedRows()
    {
        test::TempDatabase t;
        Database &db = t.db();
        // Rows compares the whole result. Extra seed rows, a different order, or a changed
        // pull_count all fail.
        QCOMPARE(db.select(QStringLiteral(
                     "SELECT entity_type, high_water_mark, pull_count FROM sync_metadata ORDER BY rowid")),
                 (Rows{{{QStringLiteral("entity_type"), QStringLiteral("elevage")},
                        {QStringLiteral("high_water_mark"), QStringLiteral("1970-01-01T00:00:00.000Z")},
                        {QStringLiteral("pull_count"), 0}},
                       {{QStringLiteral("entity_type"), QStringLiteral("animal")},
                        {QStringLiteral("high_water_mark"), QStringLiteral("1970-01-01T00:00:00.000Z")},
                        {QStringLiteral("pull_count"), 0}},
                       {{QStringLiteral("entity_type"), QStringLiteral("cycle")},
                        {QStringLiteral("high_water_mark"), QStringLiteral("1970-01-01T00:00:00.000Z")},
                        {QStringLiteral("pull_count"), 0}},
                       {{QStringLiteral("entity_type"), QStringLiteral("insemination")},
                        {QStringLiteral("high_water_mark"), QStringLiteral("1970-01-01T00:00:00.000Z")},
                        {QStringLiteral("pull_count"), 0}},
                       {{QStringLiteral("entity_type"), QStringLiteral("milk_production")},
                        {QStringLiteral("high_water_mark"), QStringLiteral("1970-01-01T00:00:00.000Z")},
                        {QStringLiteral("pull_count"), 0}},
                       {{QStringLiteral("entity_type"), QStringLiteral("sante")},
                        {QStringLiteral("high_water_mark"), QStringLiteral("1970-01-01T00:00:00.000Z")},
                        {QStringLiteral("pull_count"), 0}}}));
        // Dereferenced without a check, so the test relies on the seeded heat_config row being
        // present.
        const Row config = *db.selectOne(QStringLiteral("SELECT * FROM heat_config"));
        QCOMPARE(config.value(QStringLiteral("id")).toString(), QStringLiteral("default"));
        QCOMPARE(config.value(QStringLiteral("alert_threshold")).toDouble(), 0.65);
        QCOMPARE(config.value(QStringLiteral("baseline_days")).toInt(), 14);
        // The default datetime('now') produces "yyyy-MM-dd HH:mm:ss" text with no T and no zone.
        // Only the format is checked, because the value depends on when the test runs.
        QVERIFY(QDateTime::fromString(config.value(QStringLiteral("updated_at")).toString(),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid());
        // The comparison covers every app_settings row, so any other seeded key would fail it.
        QCOMPARE(db.select(QStringLiteral("SELECT * FROM app_settings")),
                 (Rows{{{QStringLiteral("key"), QStringLiteral("sensor_collars")},
                        {QStringLiteral("value"), QStringLiteral("[]")}}}));
    }

    // Inserts a reading with only the two required text columns. It then checks that
    // timestamp_reception was filled from its strftime default.
    void sensorReadingDefaultsToUtcMillisecondTimestamp()
    {
        test::TempDatabase t;
        // The column list leaves timestamp_reception out, so the column default supplies it.
        t.db().execute(
            QStringLiteral("INSERT INTO sensor_data (com_port, animal_number) VALUES ('COM3', '7')"));
        const QString ts =
            t.db().scalar(QStringLiteral("SELECT timestamp_reception FROM sensor_data")).toString();
        // The pattern requires four year digits, two-digit month, day, hours, minutes and seconds,
        // a literal T, exactly three fractional digits from %f, and a trailing Z. On failure the
        // actual value is printed.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                     .match(ts)
                     .hasMatch(),
                 qPrintable(ts));
    }

    // Opens the same data folder twice. The bookkeeping table must then hold exactly one row per
    // schema version, which shows the second start applied nothing again. It also checks the
    // description of selected versions, and that every recorded migration succeeded with a
    // 64-character checksum.
    void secondStartRunsNothingAgain()
    {
        test::TempDataDir dir;
        // The first call creates the file and applies every migration. Its return value is
        // dropped.
        openLocalDatabase(dir.paths());
        auto db = openLocalDatabase(dir.paths());
        // A second start that re-ran any migration would push this count past
        // latestSchemaVersion().
        QCOMPARE(
            db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(migrationTable))).toInt(),
            latestSchemaVersion());
        // Rows are ordered by version, so book.at(i) is the row for version i + 1 when versions
        // start at 1 with no gaps.
        const Rows book = db->select(
            QStringLiteral("SELECT version, description, success, checksum, execution_time FROM %1 "
                           "ORDER BY version")
                .arg(QLatin1String(migrationTable)));
        // The first row must be the initial schema. The indexes that follow pin versions 12 to 18
        // to their descriptions.
        QCOMPARE(book.first().value(QStringLiteral("description")).toString(),
                 QStringLiteral("initial_schema"));
        QCOMPARE(book.at(11).value(QStringLiteral("description")).toString(),
                 QStringLiteral("add_heat_detection_tables"));
        QCOMPARE(book.at(12).value(QStringLiteral("description")).toString(),
                 QStringLiteral("add_list_indexes"));
        QCOMPARE(book.at(13).value(QStringLiteral("description")).toString(),
                 QStringLiteral("add_sync_set_aside"));
        QCOMPARE(book.at(14).value(QStringLiteral("description")).toString(),
                 QStringLiteral("add_milk_board_indexes"));
        QCOMPARE(book.at(15).value(QStringLiteral("description")).toString(),
                 QStringLiteral("add_collar_assignments_and_heat_state"));
        QCOMPARE(book.at(16).value(QStringLiteral("description")).toString(),
                 QStringLiteral("add_milk_figures_index"));
        QCOMPARE(book.at(17).value(QStringLiteral("description")).toString(),
                 QStringLiteral("add_held_animals_index"));
        // The newest migration must be the one that creates milk_figures. Adding a later one means
        // updating this expectation.
        QCOMPARE(book.last().value(QStringLiteral("description")).toString(),
                 QStringLiteral("add_milk_figures_table"));
        // Every bookkeeping row must report success, and each checksum must have 64 characters.
        for (const Row &r : book) {
            QCOMPARE(r.value(QStringLiteral("success")).toInt(), 1);
            QCOMPARE(r.value(QStringLiteral("checksum")).toString().size(), 64);
        }
    }

    // A file at each older version, with data in it, reaches the latest version keeping that data.
    void migratesFromEveryOlderVersion_data()
    {
        // One data row per version from 1 up to, but not including, the latest one. Adding a
        // migration therefore adds a case automatically.
        QTest::addColumn<int>("from");
        for (int v = 1; v < latestSchemaVersion(); ++v)
            QTest::newRow(qPrintable(QStringLiteral("v%1").arg(v))) << v;
    }
    // Builds a file at version from and fills it with a farm, a cow, a milk record and three
    // inseminations, plus sync_queue and change_log rows at versions that have those tables. It
    // then reopens the file at the latest version. The checks confirm the data survived and the
    // conversions ran as described in the comments below.
    void migratesFromEveryOlderVersion()
    {
        QFETCH(int, from);
        test::TempDataDir dir;
        {
            // The extra argument stops migration at the given version, as the following comparison
            // checks.
            auto db = openLocalDatabase(dir.paths(), from);
            QCOMPARE(schemaVersion(*db), from);
            insertFarmAndAnimal(*db, QStringLiteral("farm-1"), QStringLiteral("cow-1"));
            db->execute(QStringLiteral(
                "INSERT INTO milk_productions (id, animal_id, quantity, date, created_at) VALUES "
                "('milk-1', 'cow-1', 12.5, '2024-01-02', 'now')"));
            db->execute(
                QStringLiteral("INSERT INTO inseminations (id, animal_id, date, result, created_at) VALUES "
                               "('ins-ok', 'cow-1', '2024-01-03', 'SUCCESS', 'now'), "
                               "('ins-null', 'cow-1', '2024-01-04', NULL, 'now'), "
                               "('ins-other', 'cow-1', '2024-01-05', 'UNKNOWN', 'now')"));
            // sync_queue exists in files up to version 10. Row 7 is a known entity with two
            // attempts and a JSON payload. Row 8 has an entity name the upgrade does not
            // recognise.
            if (from <= 10) {
                db->execute(QStringLiteral(
                    "INSERT INTO sync_queue (id, entity, entity_id, operation, payload, attempts) VALUES "
                    "(7, 'animal', 'abc', 'UPDATE', '{\"name\":\"Lola\"}', 2), "
                    "(8, 'legacy_thing', 'xyz', 'CREATE', '{}', 0)"));
            }
            // At version 10, change_log already exists beside sync_queue. Queue row 9, for
            // farm-1/DELETE, matches the change already logged for farm-1/DELETE, so the upgrade
            // must not copy it.
            if (from == 10) {
                // A change already logged for abc/UPDATE keeps the queue row out.
                db->execute(QStringLiteral(
                    "INSERT INTO sync_queue (id, entity, entity_id, operation, payload) VALUES "
                    "(9, 'elevage', 'farm-1', 'DELETE', '{}')"));
                db->execute(QStringLiteral(
                    "INSERT INTO change_log (idempotency_key, entity_type, entity_id, operation) VALUES "
                    "('farm-1-1-5', 'elevage', 'farm-1', 'DELETE')"));
            }
        }
        // The block above has ended, releasing the first handle before the file is reopened and
        // upgraded to the latest version.
        auto db = openLocalDatabase(dir.paths());
        QCOMPARE(schemaVersion(*db), latestSchemaVersion());
        QCOMPARE(db->scalar(QStringLiteral("SELECT quantity FROM milk_productions WHERE id = 'milk-1'"))
                     .toDouble(),
                 12.5);
        QCOMPARE(db->scalar(QStringLiteral("SELECT name FROM animals WHERE id = 'cow-1'")).toString(),
                 QStringLiteral("Lola"));
        // cow-1 was inserted without _version, often before the column existed. Its NOT NULL
        // default of 1 must be in place after the upgrade.
        QCOMPARE(db->scalar(QStringLiteral("SELECT _version FROM animals WHERE id = 'cow-1'")).toInt(), 1);

        // For files older than version 8, the upgrade fills status from result. SUCCESS becomes
        // réussie, a NULL result leaves status NULL, and any other value such as UNKNOWN is copied
        // unchanged.
        if (from < 8) {
            QCOMPARE(
                db->scalar(QStringLiteral("SELECT status FROM inseminations WHERE id = 'ins-ok'")).toString(),
                QStringLiteral("réussie"));
            QVERIFY(db->scalar(QStringLiteral("SELECT status FROM inseminations WHERE id = 'ins-null'"))
                        .isNull());
            QCOMPARE(db->scalar(QStringLiteral("SELECT status FROM inseminations WHERE id = 'ins-other'"))
                         .toString(),
                     QStringLiteral("UNKNOWN"));
        }
        // The upgrade drops sync_queue from every version. When no row matches, scalar yields an
        // invalid value.
        QVERIFY(
            !db->scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sync_queue'")).isValid());
        // Queue rows become change_log entries. Row 7 for abc gets the key "abc-0-7", built from
        // the entity id, base version 0 and the queue id. It keeps its entity and operation,
        // starts pending, carries its two attempts over, and keeps the payload as changed_fields.
        // error_message and pushed_at stay NULL.
        if (from <= 10) {
            const auto abc =
                db->selectOne(QStringLiteral("SELECT * FROM change_log WHERE entity_id = 'abc'"));
            QVERIFY(abc);
            QCOMPARE(abc->value(QStringLiteral("idempotency_key")).toString(), QStringLiteral("abc-0-7"));
            QCOMPARE(abc->value(QStringLiteral("entity_type")).toString(), QStringLiteral("animal"));
            QCOMPARE(abc->value(QStringLiteral("operation")).toString(), QStringLiteral("UPDATE"));
            QCOMPARE(abc->value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
            QCOMPARE(abc->value(QStringLiteral("base_version")).toInt(), 0);
            QCOMPARE(abc->value(QStringLiteral("attempts")).toInt(), 2);
            QCOMPARE(abc->value(QStringLiteral("changed_fields")).toString(),
                     QStringLiteral("{\"name\":\"Lola\"}"));
            QVERIFY(abc->value(QStringLiteral("error_message")).isNull());
            QVERIFY(abc->value(QStringLiteral("pushed_at")).isNull());
            // Unknown entity names are copied unchanged.
            QCOMPARE(db->scalar(QStringLiteral("SELECT entity_type FROM change_log WHERE entity_id = 'xyz'"))
                         .toString(),
                     QStringLiteral("legacy_thing"));
        }
        // Only the change_log row inserted by hand exists for farm-1. Copying queue row 9 would
        // have made the count 2.
        if (from == 10)
            QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE entity_id = 'farm-1'"))
                         .toInt(),
                     1);
    }

    // Runs at version 10 with two queue rows for abc. The UPDATE already has a change_log entry
    // with a different key, "abc-1-99", so it is left out. The DELETE has none, so it is copied as
    // "abc-0-8". The result lists the existing row first, then the copied one, in id order.
    void queueRowAlreadyLoggedIsNotCopied()
    {
        test::TempDataDir dir;
        {
            // Version 10 is the one case where sync_queue and change_log exist side by side.
            auto db = openLocalDatabase(dir.paths(), 10);
            db->execute(
                QStringLiteral("INSERT INTO sync_queue (id, entity, entity_id, operation, payload) VALUES "
                               "(7, 'animal', 'abc', 'UPDATE', '{}'), (8, 'animal', 'abc', 'DELETE', '{}')"));
            // The match is made on entity and operation, not on the key, since "abc-1-99" differs
            // from the "abc-0-7" a copy would get.
            db->execute(QStringLiteral(
                "INSERT INTO change_log (idempotency_key, entity_type, entity_id, operation) VALUES "
                "('abc-1-99', 'animal', 'abc', 'UPDATE')"));
        }
        auto db = openLocalDatabase(dir.paths());
        QCOMPARE(db->select(QStringLiteral("SELECT idempotency_key, operation FROM change_log ORDER BY id")),
                 (Rows{{{QStringLiteral("idempotency_key"), QStringLiteral("abc-1-99")},
                        {QStringLiteral("operation"), QStringLiteral("UPDATE")}},
                       {{QStringLiteral("idempotency_key"), QStringLiteral("abc-0-8")},
                        {QStringLiteral("operation"), QStringLiteral("DELETE")}}}));
    }

    // Replaces the stored checksum of migration 4 in a fully migrated file. The next start must
    // refuse with an Error naming both the migration number and the database path.
    void changedMigrationTextRefusesStart()
    {
        test::TempDataDir dir;
        // Brings the file to the latest version, so the bookkeeping table holds a checksum for
        // version 4.
        openLocalDatabase(dir.paths());
        {
            // The file is opened with Database::open and the local options to edit the bookkeeping
            // row directly. The handle is released when the block ends.
            auto db = Database::open(dir.paths().database(), localDatabaseOptions());
            db->execute(QStringLiteral("UPDATE %1 SET checksum = 'tampered' WHERE version = 4")
                            .arg(QLatin1String(migrationTable)));
        }
        // The test expects openLocalDatabase to throw. If it returns normally, QFAIL ends the
        // test.
        try {
            openLocalDatabase(dir.paths());
            QFAIL("start-up accepted a changed migration");
        } catch (const Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("migration 4")), qPrintable(e.message()));
            // The path is matched as returned by dir.paths().database(). The unusable-files test
            // matches through toNativeSeparators instead.
            QVERIFY(e.message().contains(dir.paths().database()));
        }
    }

    // Builds a version 2 file and then adds the code column by hand. Version 3's ALTER adding the
    // same column then fails. Two attempts in a row must both stop start-up with SQLite's
    // duplicate-column error and leave the file at version 2 with none of version 3's changes.
    // This shows a failed migration is undone as a whole and can be tried again.
    void failingMigrationStopsAndIsRetried()
    {
        test::TempDataDir dir;
        {
            // Stopping at version 2 leaves version 3 pending for the next start.
            auto db = openLocalDatabase(dir.paths(), 2);
            // The file was changed by hand: version 3's ALTER now collides.
            db->execute(QStringLiteral("ALTER TABLE elevages ADD COLUMN code TEXT"));
        }
        // A second attempt proves the first failure left nothing behind that changes the outcome,
        // such as a bookkeeping row or a half-applied ALTER.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                openLocalDatabase(dir.paths());
                QFAIL("a failing migration did not stop start-up");
            } catch (const Error &e) {
                QVERIFY2(e.message().contains(QStringLiteral("duplicate column name: code")),
                         qPrintable(e.message()));
            }
            // Reopened with Database::open to inspect the file after the refused start.
            auto db = Database::open(dir.paths().database(), localDatabaseOptions());
            // The version stays 2 after each failed attempt.
            QCOMPARE(schemaVersion(*db), 2);
            // Nothing of version 3 stayed behind.
            QCOMPARE(db
                         ->scalar(QStringLiteral(
                             "SELECT COUNT(*) FROM pragma_table_info('elevages') WHERE name = 'owner_email'"))
                         .toInt(),
                     0);
        }
    }

    // Each row names a way to make the data folder or its file unusable. It also gives text the
    // start-up error must contain.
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
        // The expected text carries 99 as the file's version and the latest known version from
        // latestSchemaVersion(). A change to the wording or to the known version is caught here.
        QTest::newRow("written by a newer version")
            << "newer"
            << QStringLiteral(
                   " was written by a newer Hestal Desktop (schema version 99; this version knows up to %1)")
                   .arg(latestSchemaVersion());
        QTest::newRow("pages overwritten in the middle") << "damaged"
                                                         << " is damaged (integrity check: ";
        QTest::newRow("data folder is a file") << "folder is a file"
                                               << " is a file, not a folder";
        QTest::newRow("folder without write permission") << "unwritable folder"
                                                         << " cannot be written";
    }
    // Sets up one broken case, records the bytes of the file that must not change, and expects
    // openLocalDatabase to throw. The error must name the right path in native separators and
    // contain the expected text. Write permission on the temporary folder is then restored, and
    // the watched file is compared byte for byte with its earlier content.
    void unusableFilesGiveAClearErrorAndStayUntouched()
    {
        QFETCH(QString, kind);
        QFETCH(QString, says);
        test::TempDataDir dir;
        // Copied, so the "blocked" and "folder is a file" cases can point dataDir somewhere else
        // without touching dir.
        AppPaths paths = dir.paths();
        // The file that must come out of the refusal byte for byte, and the path the error names.
        QString watched = paths.database();
        // The two paths start as the database file. Cases where no file exists clear watched.
        // Cases where the error concerns a folder point named at the folder.
        QString named = paths.database();
        // Writes 200 copies of a text line so the file has content but is not an SQLite database.
        if (kind == QStringLiteral("garbage")) {
            QFile f(paths.database());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("this is a breeder's spreadsheet, not SQLite\n").repeated(200));
        } else if (kind == QStringLiteral("readonly")) {
            // Builds a real version 5 file. Removing the -wal and -shm files leaves only the main
            // file, which is then made owner-read-only. The folder loses write permission so no
            // new files can be created beside it.
            openLocalDatabase(paths, 5);
            QFile::remove(paths.database() + QStringLiteral("-wal"));
            QFile::remove(paths.database() + QStringLiteral("-shm"));
            QFile::setPermissions(paths.database(), QFileDevice::ReadOwner);
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            // A process that can still write to a read-only file, such as one running as root,
            // cannot exercise this case, so the case is skipped.
            if (QFileInfo(paths.database()).isWritable())
                QSKIP("running with privileges that ignore file permissions");
        } else if (kind == QStringLiteral("blocked")) {
            // An ordinary file named plain-file sits where a folder would be needed, so the data
            // folder plain-file/sub cannot be created. No database file exists, so nothing is
            // watched and the error must name the data folder.
            QFile f(dir.file(QStringLiteral("plain-file")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            paths.dataDir = dir.file(QStringLiteral("plain-file/sub"));
            watched.clear();
            named = paths.dataDir;
        } else if (kind == QStringLiteral("newer")) {
            // The helper writes a database that claims a newer schema version than this build
            // knows.
            test::writeNewerDatabase(paths);
        } else if (kind == QStringLiteral("damaged")) {
            // The helper returns false if it could not produce the damaged file. The case then
            // fails here instead of at the error check.
            QVERIFY(test::writeDamagedDatabase(paths));
        } else if (kind == QStringLiteral("folder is a file")) {
            // The data folder path is an ordinary file with text in it. That file must come back
            // unchanged, and the error must name it.
            paths.dataDir = dir.file(QStringLiteral("data"));
            QFile f(paths.dataDir);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("notes of the breeder\n");
            watched = named = paths.dataDir;
        } else {
            // The remaining case takes write permission from the temporary folder itself. No
            // database file is created there, so nothing is watched and the error must name the
            // data folder.
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFileInfo(dir.path()).isWritable())
                QSKIP("running with privileges that ignore file permissions");
            watched.clear();
            named = paths.dataDir;
        }
        // Read before the start attempt, so any write during the refused start shows up in the
        // comparison below.
        const QByteArray before = test::fileBytes(watched);
        try {
            openLocalDatabase(paths);
            QFAIL("start-up accepted an unusable data folder");
        } catch (const Error &e) {
            // Paths are converted to native separators because the error shows them that way, for
            // example with backslashes on Windows.
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(named)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
        // Write permission is restored so the temporary folder can be cleaned up. Removing entries
        // from a folder needs write permission on it.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Only cases that had an existing file to protect compare bytes. The folder cases cleared
        // watched.
        if (!watched.isEmpty())
            QCOMPARE(test::fileBytes(watched), before);
    }
};

// Runs the tests without a GUI application. The moc include supplies the meta-object code that
// Q_OBJECT needs for a class defined in this source file.
QTEST_GUILESS_MAIN(SchemaTest)
#include "tst_schema.moc"
