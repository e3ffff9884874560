/*
 * Keeps the schema of hestal.db current through a numbered list of SQL scripts. migrations() holds
 * them in ascending version order, and applyMigrations() runs each one that is not yet recorded.
 * Each script runs in its own transaction, together with a bookkeeping row that stores its SHA-256
 * checksum and run time. Before anything runs, a file whose highest successful version is above
 * this build's last is refused. So is any recorded migration whose stored checksum no longer
 * matches its text. The checksum covers every byte of a script, SQL comments and blank lines
 * included, so a shipped script must stay as it is, and any change goes into a new migration
 * appended at the end.
 */
#include "core/db/Migrations.h"

#include "core/db/Database.h"
#include "core/util/Error.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>

namespace hestal {

namespace {

// Version 1 creates every base table and index with IF NOT EXISTS, the two reproduction tables
// included. The foreign keys cascade, so deleting a farm removes its animals and, through them,
// their milk, health, insemination and cycle rows, as long as the connection enforces foreign
// keys. The sync_queue table created here is copied into change_log and dropped by version 11.
const char *const kInitialSchema = R"SQL(
-- MEVRA Hestal Desktop — SQLite Schema
-- Mirrors the server API's data model (the subset a breeder uses); the payload
-- mapping converts between the two. A few columns are desktop-only.

CREATE TABLE IF NOT EXISTS elevages (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    wilaya TEXT,
    daira TEXT,
    baladiya TEXT,
    owner_name TEXT,
    owner_phone TEXT,
    latitude REAL,
    longitude REAL,
    animals_count INTEGER DEFAULT 0,
    archived_animals_count INTEGER DEFAULT 0,
    synced_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS animals (
    id TEXT PRIMARY KEY,
    name TEXT,
    boucle_number TEXT,
    birth_date TEXT,
    is_birth_year_estimated INTEGER DEFAULT 0,
    race TEXT,
    sex TEXT,
    status TEXT,
    sortie TEXT,
    elevage_id TEXT NOT NULL,
    father_id TEXT,
    mother_id TEXT,
    is_synced INTEGER DEFAULT 1,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (elevage_id) REFERENCES elevages(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS milk_productions (
    id TEXT PRIMARY KEY,
    animal_id TEXT NOT NULL,
    quantity REAL NOT NULL,
    date TEXT NOT NULL,
    session TEXT,
    notes TEXT,
    is_synced INTEGER DEFAULT 1,
    created_at TEXT NOT NULL,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS sante_records (
    id TEXT PRIMARY KEY,
    animal_id TEXT NOT NULL,
    type TEXT NOT NULL,
    description TEXT,
    date TEXT NOT NULL,
    vet_name TEXT,
    is_synced INTEGER DEFAULT 1,
    created_at TEXT NOT NULL,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS sync_queue (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    entity TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    operation TEXT NOT NULL,
    payload TEXT NOT NULL,
    created_at TEXT DEFAULT (datetime('now')),
    attempts INTEGER DEFAULT 0,
    last_error TEXT
);

CREATE TABLE IF NOT EXISTS app_settings (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS inseminations (
    id TEXT PRIMARY KEY,
    animal_id TEXT NOT NULL,
    date TEXT NOT NULL,
    method TEXT DEFAULT 'ARTIFICIAL',
    bull_reference TEXT,
    technician TEXT,
    result TEXT DEFAULT 'PENDING',
    notes TEXT,
    expected_calving_date TEXT,
    is_synced INTEGER DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS reproduction_cycles (
    id TEXT PRIMARY KEY,
    animal_id TEXT NOT NULL,
    calving_date TEXT,
    calving_type TEXT,
    calf_id TEXT,
    lactation_start TEXT,
    dry_date TEXT,
    next_ia_date TEXT,
    status TEXT DEFAULT 'ACTIVE',
    notes TEXT,
    is_synced INTEGER DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_animals_elevage ON animals(elevage_id);
CREATE INDEX IF NOT EXISTS idx_milk_animal ON milk_productions(animal_id);
CREATE INDEX IF NOT EXISTS idx_sante_animal ON sante_records(animal_id);
CREATE INDEX IF NOT EXISTS idx_sync_queue_entity ON sync_queue(entity, entity_id);
CREATE INDEX IF NOT EXISTS idx_insem_animal ON inseminations(animal_id);
CREATE INDEX IF NOT EXISTS idx_cycle_animal ON reproduction_cycles(animal_id);
)SQL";

// Version 2 repeats the two reproduction tables and their indexes from version 1. On a file built
// by version 1, each of its statements is a no-op, and only the bookkeeping row is added.
const char *const kReproductionModule = R"SQL(
CREATE TABLE IF NOT EXISTS inseminations (
    id TEXT PRIMARY KEY,
    animal_id TEXT NOT NULL,
    date TEXT NOT NULL,
    method TEXT DEFAULT 'ARTIFICIAL',
    bull_reference TEXT,
    technician TEXT,
    result TEXT DEFAULT 'PENDING',
    notes TEXT,
    expected_calving_date TEXT,
    is_synced INTEGER DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS reproduction_cycles (
    id TEXT PRIMARY KEY,
    animal_id TEXT NOT NULL,
    calving_date TEXT,
    calving_type TEXT,
    calf_id TEXT,
    lactation_start TEXT,
    dry_date TEXT,
    next_ia_date TEXT,
    status TEXT DEFAULT 'ACTIVE',
    notes TEXT,
    is_synced INTEGER DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_insem_animal ON inseminations(animal_id);
CREATE INDEX IF NOT EXISTS idx_cycle_animal ON reproduction_cycles(animal_id);
)SQL";

// ALTER TABLE ADD COLUMN has no IF NOT EXISTS form, so running this script twice fails with a
// duplicate column, and only the bookkeeping row keeps it to a single run. Because SQLite's DDL is
// transactional, a failure in the third statement also undoes the first two.
const char *const kElevageCodeOwnerEmail = R"SQL(
ALTER TABLE elevages ADD COLUMN code TEXT;
ALTER TABLE elevages ADD COLUMN owner_email TEXT;
ALTER TABLE elevages ADD COLUMN purchased_animals_count INTEGER DEFAULT 0;
)SQL";

// Existing rows receive each new column's default, or NULL where the column has none. updated_at
// is added without NOT NULL because SQLite refuses to add a NOT NULL column whose default is NULL.
const char *const kHarmonizeWithApi = R"SQL(
-- milk_productions: align with API (26-field schema)
ALTER TABLE milk_productions ADD COLUMN milking_slot TEXT;
ALTER TABLE milk_productions ADD COLUMN quantity_type TEXT DEFAULT 'liter';
ALTER TABLE milk_productions ADD COLUMN production_date TEXT;
ALTER TABLE milk_productions ADD COLUMN delivery INTEGER DEFAULT 0;
ALTER TABLE milk_productions ADD COLUMN dairy TEXT;
ALTER TABLE milk_productions ADD COLUMN milking_type TEXT DEFAULT 'AM';
ALTER TABLE milk_productions ADD COLUMN quarter_volume_fl REAL;
ALTER TABLE milk_productions ADD COLUMN quarter_volume_fr REAL;
ALTER TABLE milk_productions ADD COLUMN quarter_volume_bl REAL;
ALTER TABLE milk_productions ADD COLUMN quarter_volume_br REAL;
ALTER TABLE milk_productions ADD COLUMN measure_mode TEXT DEFAULT 'MANUAL';
ALTER TABLE milk_productions ADD COLUMN author_type TEXT DEFAULT 'BREEDER';
ALTER TABLE milk_productions ADD COLUMN fat_percentage REAL;
ALTER TABLE milk_productions ADD COLUMN protein_percentage REAL;
ALTER TABLE milk_productions ADD COLUMN lactose_percentage REAL;
ALTER TABLE milk_productions ADD COLUMN conductivity REAL;
ALTER TABLE milk_productions ADD COLUMN somatic_cell_count INTEGER;
ALTER TABLE milk_productions ADD COLUMN analysis_source TEXT;
ALTER TABLE milk_productions ADD COLUMN is_validated INTEGER DEFAULT 0;
ALTER TABLE milk_productions ADD COLUMN validated_at TEXT;
ALTER TABLE milk_productions ADD COLUMN updated_at TEXT;

-- sante_records: align with API (18-field schema + vet workflow)
ALTER TABLE sante_records ADD COLUMN rumination TEXT;
ALTER TABLE sante_records ADD COLUMN temperature TEXT;
ALTER TABLE sante_records ADD COLUMN behavior TEXT;
ALTER TABLE sante_records ADD COLUMN disease_type TEXT;
ALTER TABLE sante_records ADD COLUMN consultation_date TEXT;
ALTER TABLE sante_records ADD COLUMN treatment TEXT;
ALTER TABLE sante_records ADD COLUMN treatment_result TEXT;
ALTER TABLE sante_records ADD COLUMN status TEXT DEFAULT 'draft';
ALTER TABLE sante_records ADD COLUMN veterinarian_id TEXT;
ALTER TABLE sante_records ADD COLUMN diagnosis TEXT;
ALTER TABLE sante_records ADD COLUMN diagnosis_date TEXT;
ALTER TABLE sante_records ADD COLUMN prescription TEXT;
ALTER TABLE sante_records ADD COLUMN veterinarian_notes TEXT;
ALTER TABLE sante_records ADD COLUMN updated_at TEXT;

-- inseminations: add API-aligned fields (keep desktop-only ones)
ALTER TABLE inseminations ADD COLUMN cycle_id TEXT;
ALTER TABLE inseminations ADD COLUMN number TEXT;
ALTER TABLE inseminations ADD COLUMN diagnosis_date TEXT;
ALTER TABLE inseminations ADD COLUMN performed_by_id TEXT;
ALTER TABLE inseminations ADD COLUMN updated_at TEXT;

-- reproduction_cycles: add API-aligned fields (keep desktop-only ones)
ALTER TABLE reproduction_cycles ADD COLUMN mother_id TEXT;
ALTER TABLE reproduction_cycles ADD COLUMN calf_sex TEXT;
ALTER TABLE reproduction_cycles ADD COLUMN abortion INTEGER DEFAULT 0;
ALTER TABLE reproduction_cycles ADD COLUMN abortion_reason TEXT;
ALTER TABLE reproduction_cycles ADD COLUMN is_initial_without_calving INTEGER DEFAULT 0;
ALTER TABLE reproduction_cycles ADD COLUMN updated_at TEXT;
)SQL";

// Adds the second-calf and twin columns to cycles and a type column to inseminations. Cycles
// already stored read is_twins as 0.
const char *const kCalfName = R"SQL(
ALTER TABLE reproduction_cycles ADD COLUMN calf_name TEXT;
ALTER TABLE reproduction_cycles ADD COLUMN calf2_sex TEXT;
ALTER TABLE reproduction_cycles ADD COLUMN calf2_name TEXT;
ALTER TABLE reproduction_cycles ADD COLUMN is_twins INTEGER DEFAULT 0;
ALTER TABLE inseminations ADD COLUMN type TEXT;
)SQL";

// animal_id may be NULL, and a NULL foreign key is never checked, so a notification need not
// belong to an animal. A notification that does belong to one is deleted together with it.
const char *const kNotifications = R"SQL(
CREATE TABLE IF NOT EXISTS notifications (
    id TEXT PRIMARY KEY,
    type TEXT NOT NULL DEFAULT 'reproduction_alert',
    title TEXT NOT NULL,
    message TEXT,
    animal_id TEXT,
    animal_name TEXT,
    link TEXT,
    read INTEGER DEFAULT 0,
    created_at TEXT NOT NULL,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_notif_read ON notifications(read);
CREATE INDEX IF NOT EXISTS idx_notif_animal ON notifications(animal_id);
)SQL";

// Readings name their animal by a text number, with no foreign key to animals. timestamp_reception
// defaults to the UTC time with milliseconds and a trailing Z. INSERT OR IGNORE seeds the
// sensor_collars setting with an empty JSON array but keeps any value already stored under that
// key.
const char *const kSensorData = R"SQL(
CREATE TABLE IF NOT EXISTS sensor_data (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    com_port TEXT NOT NULL,
    animal_number TEXT NOT NULL,
    timestamp_reception TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    longitude REAL,
    latitude REAL,
    year INTEGER,
    ax REAL,
    ay REAL,
    az REAL,
    gx REAL,
    gy REAL,
    gz REAL,
    anx REAL,
    any REAL,
    anz REAL,
    temperature REAL,
    charge REAL,
    pv REAL,
    is_synced INTEGER DEFAULT 0
);

CREATE INDEX IF NOT EXISTS idx_sensor_animal ON sensor_data(animal_number);
CREATE INDEX IF NOT EXISTS idx_sensor_ts ON sensor_data(timestamp_reception DESC);
CREATE INDEX IF NOT EXISTS idx_sensor_sync ON sensor_data(is_synced);
CREATE INDEX IF NOT EXISTS idx_sensor_animal_ts ON sensor_data(animal_number, timestamp_reception DESC);

-- Collar-to-animal mapping
INSERT OR IGNORE INTO app_settings (key, value) VALUES ('sensor_collars', '[]');
)SQL";

// Fills the new status column from result. SUCCESS, FAILURE and PENDING become their French status
// words, any other value is copied unchanged, and a NULL result leaves status NULL. Rows inserted
// after this script ran get no status from it.
const char *const kInseminationStatus = R"SQL(
ALTER TABLE inseminations ADD COLUMN status TEXT;

UPDATE inseminations SET status = CASE result
    WHEN 'SUCCESS' THEN 'réussie'
    WHEN 'FAILURE' THEN 'échouée'
    WHEN 'PENDING' THEN 'en_attente'
    ELSE result
END;
)SQL";

// Farms already stored take the default is_synced of 1, so each of them reads as synced.
const char *const kRegionIdsAndElevageSync = R"SQL(
ALTER TABLE elevages ADD COLUMN wilaya_id TEXT;
ALTER TABLE elevages ADD COLUMN daira_id TEXT;
ALTER TABLE elevages ADD COLUMN baladiya_id TEXT;
ALTER TABLE elevages ADD COLUMN is_synced INTEGER DEFAULT 1;
)SQL";

// Version 10 adds a version, a server version, a conflict state and a deleted_at mark to the six
// tables listed in kEntityTypes. The version columns may be NOT NULL because their default is 1,
// which every existing row receives. idempotency_key is UNIQUE, so a second change-log row with
// the same key is refused. sync_metadata gets one row per entity type name, each with its
// high-water mark at the Unix epoch, and INSERT OR IGNORE keeps rows already present.
const char *const kSyncV2 = R"SQL(
-- Per-record versioning on all synced tables
ALTER TABLE elevages ADD COLUMN _version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE elevages ADD COLUMN _server_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE elevages ADD COLUMN _conflict_state TEXT DEFAULT NULL;
ALTER TABLE elevages ADD COLUMN deleted_at TEXT DEFAULT NULL;

ALTER TABLE animals ADD COLUMN _version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE animals ADD COLUMN _server_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE animals ADD COLUMN _conflict_state TEXT DEFAULT NULL;
ALTER TABLE animals ADD COLUMN deleted_at TEXT DEFAULT NULL;

ALTER TABLE reproduction_cycles ADD COLUMN _version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE reproduction_cycles ADD COLUMN _server_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE reproduction_cycles ADD COLUMN _conflict_state TEXT DEFAULT NULL;
ALTER TABLE reproduction_cycles ADD COLUMN deleted_at TEXT DEFAULT NULL;

ALTER TABLE inseminations ADD COLUMN _version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE inseminations ADD COLUMN _server_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE inseminations ADD COLUMN _conflict_state TEXT DEFAULT NULL;
ALTER TABLE inseminations ADD COLUMN deleted_at TEXT DEFAULT NULL;

ALTER TABLE milk_productions ADD COLUMN _version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE milk_productions ADD COLUMN _server_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE milk_productions ADD COLUMN _conflict_state TEXT DEFAULT NULL;
ALTER TABLE milk_productions ADD COLUMN deleted_at TEXT DEFAULT NULL;

ALTER TABLE sante_records ADD COLUMN _version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE sante_records ADD COLUMN _server_version INTEGER NOT NULL DEFAULT 1;
ALTER TABLE sante_records ADD COLUMN _conflict_state TEXT DEFAULT NULL;
ALTER TABLE sante_records ADD COLUMN deleted_at TEXT DEFAULT NULL;

-- Change log replaces sync_queue with field-level diffs
CREATE TABLE IF NOT EXISTS change_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    idempotency_key TEXT NOT NULL UNIQUE,
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    operation TEXT NOT NULL,
    changed_fields TEXT,
    base_version INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    status TEXT NOT NULL DEFAULT 'pending',
    error_message TEXT,
    attempts INTEGER DEFAULT 0,
    pushed_at TEXT
);

CREATE INDEX IF NOT EXISTS idx_changelog_status ON change_log(status);
CREATE INDEX IF NOT EXISTS idx_changelog_entity ON change_log(entity_type, entity_id);

-- Sync metadata for HWM tracking per entity type
CREATE TABLE IF NOT EXISTS sync_metadata (
    entity_type TEXT PRIMARY KEY,
    high_water_mark TEXT NOT NULL DEFAULT '1970-01-01T00:00:00.000Z',
    last_pull_at TEXT,
    last_push_at TEXT,
    last_full_sync TEXT,
    pull_count INTEGER DEFAULT 0,
    push_count INTEGER DEFAULT 0,
    conflict_count INTEGER DEFAULT 0
);

INSERT OR IGNORE INTO sync_metadata (entity_type) VALUES ('elevage');
INSERT OR IGNORE INTO sync_metadata (entity_type) VALUES ('animal');
INSERT OR IGNORE INTO sync_metadata (entity_type) VALUES ('cycle');
INSERT OR IGNORE INTO sync_metadata (entity_type) VALUES ('insemination');
INSERT OR IGNORE INTO sync_metadata (entity_type) VALUES ('milk_production');
INSERT OR IGNORE INTO sync_metadata (entity_type) VALUES ('sante');
)SQL";

// Version 11 has to follow version 10 because it writes into change_log. Each queued row becomes a
// pending change with base version 0, its payload as changed_fields and its attempts kept. The key
// joins the entity id, '-0-' and the queue id, so entity abc queued as row 7 gets the key abc-0-7.
// Queue rows whose entity type, id and operation already appear in change_log are not copied, and
// OR IGNORE skips any key already present. Dropping sync_queue also drops its index.
const char *const kQueueToChangeLog = R"SQL(
INSERT OR IGNORE INTO change_log
    (idempotency_key, entity_type, entity_id, operation, changed_fields, base_version, status, attempts)
SELECT
    q.entity_id || '-0-' || CAST(q.id AS TEXT),
    q.entity,
    q.entity_id,
    q.operation,
    q.payload,
    0,
    'pending',
    q.attempts
FROM sync_queue q
WHERE NOT EXISTS (
    SELECT 1 FROM change_log c
    WHERE c.entity_id = q.entity_id AND c.entity_type = q.entity AND c.operation = q.operation
)
ORDER BY q.id;

DROP TABLE IF EXISTS sync_queue;
)SQL";

// Both heat tables cascade with their animal. The heat_config row with id 'default' is inserted
// only when missing, so values already stored in it survive the migration.
const char *const kHeatDetection = R"SQL(
-- Per-animal thermal baseline (EMA rolling 14-day)
CREATE TABLE IF NOT EXISTS heat_baselines (
    animal_id TEXT PRIMARY KEY,
    baseline_temp REAL NOT NULL DEFAULT 38.5,
    sample_count INTEGER NOT NULL DEFAULT 0,
    last_updated TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

-- Heat event log
CREATE TABLE IF NOT EXISTS heat_events (
    id TEXT PRIMARY KEY,
    animal_id TEXT NOT NULL,
    heat_score REAL NOT NULL,
    delta_t REAL,
    dt_dt REAL,
    activity_index REAL,
    mount_count REAL,
    posture_ratio REAL,
    gps_distance REAL,
    entropy REAL,
    confidence TEXT DEFAULT 'MEDIUM',
    status TEXT DEFAULT 'DETECTED',
    detected_at TEXT NOT NULL DEFAULT (datetime('now')),
    confirmed_at TEXT,
    notes TEXT,
    is_synced INTEGER DEFAULT 0,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_heat_events_animal ON heat_events(animal_id);
CREATE INDEX IF NOT EXISTS idx_heat_events_status ON heat_events(status);
CREATE INDEX IF NOT EXISTS idx_heat_events_date ON heat_events(detected_at);

-- Heat detection configuration (singleton per farm)
CREATE TABLE IF NOT EXISTS heat_config (
    id TEXT PRIMARY KEY DEFAULT 'default',
    alert_threshold REAL NOT NULL DEFAULT 0.65,
    beta_coefficient REAL NOT NULL DEFAULT 0.08,
    ambient_temp REAL NOT NULL DEFAULT 22.0,
    baseline_days INTEGER NOT NULL DEFAULT 14,
    window_hours REAL NOT NULL DEFAULT 2.0,
    updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

INSERT OR IGNORE INTO heat_config (id, updated_at) VALUES ('default', datetime('now'));
)SQL";

// The lists of the screens read newest-first pages of large tables; without these indexes
// every page sorts the whole table (100,000 milk records take a fifth of a second).
const char *const kListIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_animals_updated ON animals(updated_at);
CREATE INDEX IF NOT EXISTS idx_milk_date ON milk_productions(date, created_at);
CREATE INDEX IF NOT EXISTS idx_sante_date ON sante_records(date);
CREATE INDEX IF NOT EXISTS idx_insem_date ON inseminations(date);
CREATE INDEX IF NOT EXISTS idx_cycle_created ON reproduction_cycles(created_at);
)SQL";

// The milk board reads each cow's latest yield, and the milk screens its calvings, by seeking.
const char *const kMilkBoardIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS idx_milk_animal_date ON milk_productions(animal_id, date, created_at);
CREATE INDEX IF NOT EXISTS idx_cycle_animal_calving ON reproduction_cycles(animal_id, calving_date);
)SQL";

// Server records the database refuses (a parent that never arrived, a required column left
// empty) wait here instead of blocking their type: each pull of the type tries them again,
// and a newer version of the record replaces the one waiting.
const char *const kPullSetAside = R"SQL(
CREATE TABLE IF NOT EXISTS sync_set_aside (
    entity_type TEXT NOT NULL,
    entity_id TEXT NOT NULL,
    version INTEGER NOT NULL,
    record TEXT NOT NULL,
    reason TEXT NOT NULL,
    first_seen_at TEXT NOT NULL,
    last_tried_at TEXT NOT NULL,
    attempts INTEGER NOT NULL DEFAULT 1,
    PRIMARY KEY (entity_type, entity_id)
);
)SQL";

// Which cow wears which collar (the collar's number on the wire), where live heat detection
// stopped for each collar (so a run resumes without reading history again), and when a heat
// ended.
const char *const kCollarsAndHeatState = R"SQL(
CREATE TABLE IF NOT EXISTS collar_assignments (
    animal_number TEXT PRIMARY KEY,
    animal_id TEXT NOT NULL,
    assigned_at TEXT NOT NULL,
    FOREIGN KEY (animal_id) REFERENCES animals(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_collar_assignments_animal ON collar_assignments(animal_id);

CREATE TABLE IF NOT EXISTS heat_pipeline_state (
    animal_number TEXT PRIMARY KEY,
    state TEXT NOT NULL,
    open_event_id TEXT,
    last_reading TEXT,
    updated_at TEXT NOT NULL
);

-- When a detected heat's episode ended (its length is ended_at - detected_at).
ALTER TABLE heat_events ADD COLUMN ended_at TEXT;
)SQL";

// The milk figures and counts over every yield read only these columns of the live yields,
// animal by animal, without visiting the table.
const char *const kMilkFiguresIndex = R"SQL(
CREATE INDEX IF NOT EXISTS idx_milk_figures ON milk_productions(animal_id, session, quantity)
    WHERE deleted_at IS NULL;
)SQL";

// A farm's animals with and without exit are counted from the live rows of the farm alone.
const char *const kHeldAnimalsIndex = R"SQL(
CREATE INDEX IF NOT EXISTS idx_animals_held ON animals(elevage_id, sortie) WHERE deleted_at IS NULL;
)SQL";

// Each animal's live yields summed as they are written: the herd's figures and counts add up
// one row per animal instead of reading every yield. A row goes when its last yield goes, so
// the sums start again from zero.
const char *const kMilkFiguresTable = R"SQL(
-- The week's daily sums read the live yields of those days alone.
CREATE INDEX IF NOT EXISTS idx_milk_days ON milk_productions(date, animal_id, quantity)
    WHERE deleted_at IS NULL;

CREATE TABLE IF NOT EXISTS milk_figures (
    animal_id TEXT PRIMARY KEY,
    yields INTEGER NOT NULL,
    total REAL NOT NULL,
    morning REAL NOT NULL,
    evening REAL NOT NULL
) WITHOUT ROWID;

INSERT INTO milk_figures (animal_id, yields, total, morning, evening)
SELECT animal_id, COUNT(*), TOTAL(quantity),
       TOTAL(CASE WHEN COALESCE(session, '') IN ('MORNING', 'matin') THEN quantity END),
       TOTAL(CASE WHEN COALESCE(session, '') IN ('EVENING', 'soir') THEN quantity END)
FROM milk_productions WHERE deleted_at IS NULL GROUP BY animal_id;

CREATE TRIGGER IF NOT EXISTS milk_figures_add AFTER INSERT ON milk_productions
WHEN new.deleted_at IS NULL
BEGIN
    INSERT INTO milk_figures (animal_id, yields, total, morning, evening)
    SELECT new.animal_id, 1, TOTAL(new.quantity),
           TOTAL(CASE WHEN COALESCE(new.session, '') IN ('MORNING', 'matin') THEN new.quantity END),
           TOTAL(CASE WHEN COALESCE(new.session, '') IN ('EVENING', 'soir') THEN new.quantity END)
    WHERE 1
    ON CONFLICT (animal_id) DO UPDATE SET yields = yields + 1, total = total + excluded.total,
        morning = morning + excluded.morning, evening = evening + excluded.evening;
END;

CREATE TRIGGER IF NOT EXISTS milk_figures_remove AFTER DELETE ON milk_productions
WHEN old.deleted_at IS NULL
BEGIN
    UPDATE milk_figures SET yields = yields - 1,
        total = total - (SELECT TOTAL(old.quantity)),
        morning = morning - (SELECT TOTAL(CASE WHEN COALESCE(old.session, '') IN ('MORNING', 'matin')
                                          THEN old.quantity END)),
        evening = evening - (SELECT TOTAL(CASE WHEN COALESCE(old.session, '') IN ('EVENING', 'soir')
                                          THEN old.quantity END))
    WHERE animal_id = old.animal_id;
    DELETE FROM milk_figures WHERE animal_id = old.animal_id AND yields <= 0;
END;

CREATE TRIGGER IF NOT EXISTS milk_figures_move_out
AFTER UPDATE OF animal_id, quantity, session, deleted_at ON milk_productions
WHEN old.deleted_at IS NULL
BEGIN
    UPDATE milk_figures SET yields = yields - 1,
        total = total - (SELECT TOTAL(old.quantity)),
        morning = morning - (SELECT TOTAL(CASE WHEN COALESCE(old.session, '') IN ('MORNING', 'matin')
                                          THEN old.quantity END)),
        evening = evening - (SELECT TOTAL(CASE WHEN COALESCE(old.session, '') IN ('EVENING', 'soir')
                                          THEN old.quantity END))
    WHERE animal_id = old.animal_id;
    DELETE FROM milk_figures WHERE animal_id = old.animal_id AND yields <= 0;
END;

CREATE TRIGGER IF NOT EXISTS milk_figures_move_in
AFTER UPDATE OF animal_id, quantity, session, deleted_at ON milk_productions
WHEN new.deleted_at IS NULL
BEGIN
    INSERT INTO milk_figures (animal_id, yields, total, morning, evening)
    SELECT new.animal_id, 1, TOTAL(new.quantity),
           TOTAL(CASE WHEN COALESCE(new.session, '') IN ('MORNING', 'matin') THEN new.quantity END),
           TOTAL(CASE WHEN COALESCE(new.session, '') IN ('EVENING', 'soir') THEN new.quantity END)
    WHERE 1
    ON CONFLICT (animal_id) DO UPDATE SET yields = yields + 1, total = total + excluded.total,
        morning = morning + excluded.morning, evening = evening + excluded.evening;
END;
)SQL";

// Lowercase hex of SHA-256 over the exact bytes of the script, 64 characters long. applyMigrations
// compares it with the stored text read back as Latin-1, and the match is exact because hex digits
// are ASCII.
QByteArray checksum(const char *sql)
{
    return QCryptographicHash::hash(QByteArray(sql), QCryptographicHash::Sha256).toHex();
}

// Creates the bookkeeping table outside any transaction. version is the primary key, so each
// version has at most one row, and a later INSERT OR REPLACE for that version overwrites it.
void ensureBookkeeping(Database &db)
{
    db.executeScript(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                                    "version INTEGER PRIMARY KEY, "
                                    "description TEXT NOT NULL, "
                                    "installed_on TEXT NOT NULL DEFAULT (datetime('now')), "
                                    "success INTEGER NOT NULL, "
                                    "checksum TEXT NOT NULL, "
                                    "execution_time INTEGER NOT NULL)")
                         .arg(QLatin1String(migrationTable)));
}

} // namespace

// The list is built once, on the first call, as a function-local static. Versions must stay
// ascending, because applyMigrations stops at the first version above upTo and
// latestSchemaVersion() reads the last entry.
const std::vector<Migration> &migrations()
{
    static const std::vector<Migration> list = {
        {1, "initial_schema", kInitialSchema},
        {2, "add_reproduction_module", kReproductionModule},
        {3, "add_elevage_code_and_owner_email", kElevageCodeOwnerEmail},
        {4, "harmonize_schema_with_api", kHarmonizeWithApi},
        {5, "add_calf_name_column", kCalfName},
        {6, "add_notifications_table", kNotifications},
        {7, "add_sensor_data_table", kSensorData},
        {8, "add_insemination_status_column", kInseminationStatus},
        {9, "add_region_ids_and_elevage_sync_flag", kRegionIdsAndElevageSync},
        {10, "sync_v2_infrastructure", kSyncV2},
        {11, "migrate_sync_queue_to_change_log", kQueueToChangeLog},
        {12, "add_heat_detection_tables", kHeatDetection},
        {13, "add_list_indexes", kListIndexes},
        {14, "add_sync_set_aside", kPullSetAside},
        {15, "add_milk_board_indexes", kMilkBoardIndexes},
        {16, "add_collar_assignments_and_heat_state", kCollarsAndHeatState},
        {17, "add_milk_figures_index", kMilkFiguresIndex},
        {18, "add_held_animals_index", kHeldAnimalsIndex},
        {19, "add_milk_figures_table", kMilkFiguresTable},
    };
    return list;
}

// Returns the last entry's version, 19 for the list above, and relies on the list being non-empty
// and ascending.
int latestSchemaVersion()
{
    return migrations().back().version;
}

// The existence check comes first because selecting from a missing table would fail. MAX over zero
// successful rows returns one NULL row rather than no row, hence the isNull test. A new file gives
// 0, and a file with versions 1 to 19 recorded gives 19. Only the highest success is read, so a
// gap below it does not show here.
int schemaVersion(Database &db)
{
    const QVariant exists =
        db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"),
                  {QString::fromLatin1(migrationTable)});
    if (!exists.isValid())
        return 0;
    const QVariant v = db.scalar(
        QStringLiteral("SELECT MAX(version) FROM %1 WHERE success = 1").arg(QLatin1String(migrationTable)));
    return v.isValid() && !v.isNull() ? v.toInt() : 0;
}

// A file at version 20, opened by a build whose last version is 19, throws with the path and both
// numbers. An equal or lower version passes.
void refuseNewerSchema(Database &db)
{
    const int version = schemaVersion(db);
    if (version > latestSchemaVersion())
        throw Error(
            QStringLiteral("%1 was written by a newer Hestal Desktop (schema version %2; this version "
                           "knows up to %3)")
                .arg(QDir::toNativeSeparators(db.path()))
                .arg(version)
                .arg(latestSchemaVersion()));
}

// An upTo of 0 or below applies everything, and a positive value stops after that version. The
// result is the highest version run or found recorded within that limit, so a file at 19 asked for
// upTo 5 returns 5. Refusal runs before the bookkeeping table is created, so a refused file is not
// written.
int applyMigrations(Database &db, int upTo)
{
    refuseNewerSchema(db);
    ensureBookkeeping(db);
    const QString table = QLatin1String(migrationTable);

    // Only rows with success 1 count as applied. A version recorded with any other success value
    // runs again, and its row is replaced through INSERT OR REPLACE.
    QHash<int, QByteArray> applied;
    for (const Row &r :
         db.select(QStringLiteral("SELECT version, checksum FROM %1 WHERE success = 1").arg(table)))
        applied.insert(r.value(QLatin1String("version")).toInt(),
                       r.value(QLatin1String("checksum")).toString().toLatin1());

    // Every checksum is compared before any migration runs, so a mismatch stops start-up with
    // nothing new applied.
    for (const Migration &m : migrations()) {
        auto it = applied.find(m.version);
        if (it != applied.end() && *it != checksum(m.sql))
            throw Error(
                QStringLiteral("migration %1 (%2) was applied with a different text; refusing to start")
                    .arg(m.version)
                    .arg(QLatin1String(m.description)));
    }

    int version = 0;
    for (const Migration &m : migrations()) {
        // The list is ascending, so the first version above upTo ends the walk.
        if (upTo > 0 && m.version > upTo)
            break;
        // A recorded version is not run again, but it still counts toward the returned version.
        if (applied.contains(m.version)) {
            version = m.version;
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        try {
            // The script and its bookkeeping row commit together or not at all. A failure in
            // either rolls both back and leaves the version unrecorded, so it runs again at the
            // next start.
            db.transaction([&] {
                db.executeScript(QString::fromUtf8(m.sql));
                // installed_on is given explicitly in UTC with milliseconds rather than taken from
                // the column default. execution_time is in nanoseconds, measured from before the
                // transaction began until this insert's parameters are built, so it does not
                // include the commit.
                db.execute(
                    QStringLiteral("INSERT OR REPLACE INTO %1 (version, description, installed_on, success, "
                                   "checksum, execution_time) VALUES (?1, ?2, ?3, 1, ?4, ?5)")
                        .arg(table),
                    {m.version, QString::fromLatin1(m.description),
                     QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                     QString::fromLatin1(checksum(m.sql)), qint64(timer.nsecsElapsed())});
            });
        } catch (const Error &e) {
            // The failure is thrown again with the version and description placed before the
            // original message. Migrations that completed earlier in this run stay committed.
            throw Error(QStringLiteral("migration %1 (%2) failed: %3")
                            .arg(m.version)
                            .arg(QLatin1String(m.description), e.message()));
        }
        version = m.version;
    }
    return version;
}

} // namespace hestal
