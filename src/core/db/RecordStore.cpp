/*
 * Implements the record store's context and its notifications, heat and settings sections, which
 * all run parametrised SQL on one Database through the context `c`. Helpers in `store` turn JSON
 * record fields into bind values, test truthiness, build LIKE patterns and shift dates. Heat event
 * writes run in a transaction with a ChangeLog entry, so the row change and its log record commit
 * or fail together. Queries built from optional parts number each placeholder by the parameter
 * count just after appending its value.
 */
#include "core/db/RecordStore.h"

#include "core/util/Clock.h"

#include <QDate>

namespace hestal {

QString StoreContext::now() const
{
    return clock.nowIso();
}

// The change log is built on the same database and clock as the sections.
RecordStore::RecordStore(Database &db, const Clock &clock) : m_ctx{db, clock, ChangeLog(db, clock)} {}

namespace store {

QVariant field(const QJsonObject &record, const char *name)
{
    return jsonToBind(record.value(QLatin1String(name)));
}

bool truthy(const QJsonValue &v)
{
    // Null and undefined are false, a number only when nonzero, a string only when non-empty;
    // arrays and objects are true even when empty.
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0.0;
    case QJsonValue::String:
        return !v.toString().isEmpty();
    case QJsonValue::Array:
    case QJsonValue::Object:
        return true;
    default:
        return false;
    }
}

QString text(const QJsonObject &record, const char *name)
{
    const QJsonValue v = record.value(QLatin1String(name));
    return v.isString() ? v.toString() : QString();
}

QString likePattern(const QString &text)
{
    // Wraps the text for a contains match: Rex becomes %Rex%. A percent sign or underscore inside
    // the text still acts as a wildcard.
    return QLatin1Char('%') + text + QLatin1Char('%');
}

QString addDays(const QString &date, int days)
{
    // Only the first ten characters are parsed, so a full timestamp is cut to its date; an
    // unparseable start returns an empty string.
    const QDate d = QDate::fromString(date.left(10), Qt::ISODate);
    if (!d.isValid())
        return {};
    return d.addDays(days).toString(Qt::ISODate);
}

} // namespace store

// ---- notifications ---------------------------------------------------------------------------

Rows NotificationsSection::list(int limit)
{
    // Unread rows (read = 0) come first, newest first within each group.
    return c.db.select(
        QStringLiteral("SELECT * FROM notifications ORDER BY read ASC, created_at DESC LIMIT ?1"), {limit});
}

Rows NotificationsSection::listOfType(const QString &type, int limit)
{
    return c.db.select(QStringLiteral("SELECT * FROM notifications WHERE type = ?1 "
                                      "ORDER BY read ASC, created_at DESC LIMIT ?2"),
                       {type, limit});
}

int NotificationsSection::unreadCount()
{
    const QVariant v = c.db.scalar(QStringLiteral("SELECT COUNT(*) AS c FROM notifications WHERE read = 0"));
    // Falls back to 0 when the query yields no value.
    return v.isValid() ? v.toInt() : 0;
}

void NotificationsSection::markRead(const QString &id)
{
    c.db.execute(QStringLiteral("UPDATE notifications SET read = 1 WHERE id = ?1"), {id});
}

void NotificationsSection::markAllRead()
{
    c.db.execute(QStringLiteral("UPDATE notifications SET read = 1"));
}

// ---- heat ------------------------------------------------------------------------------------

Row HeatSection::configGet()
{
    const QString select = QStringLiteral("SELECT * FROM heat_config WHERE id = 'default'");
    // The single config row has id 'default'; when absent it is created on first read with
    // built-in defaults.
    if (auto row = c.db.selectOne(select))
        return *row;
    // OR IGNORE keeps the insert from failing if the row appeared after the select.
    c.db.execute(QStringLiteral("INSERT OR IGNORE INTO heat_config (id, alert_threshold, beta_coefficient, "
                                "ambient_temp, baseline_days, window_hours, updated_at) "
                                "VALUES ('default', 0.65, 0.08, 22.0, 14, 2.0, ?1)"),
                 {c.now()});
    return c.db.selectOne(select).value_or(Row());
}

Row HeatSection::configUpdate(const QJsonObject &patch)
{
    static const char *const fields[] = {"alert_threshold", "beta_coefficient", "ambient_temp",
                                         "baseline_days", "window_hours"};
    // updated_at is always ?1, so even an empty patch refreshes the timestamp.
    QString sql = QStringLiteral("UPDATE heat_config SET updated_at = ?1");
    Params params{c.now()};
    for (const char *f : fields) {
        if (!patch.contains(QLatin1String(f)))
            continue;
        params << store::field(patch, f);
        // The placeholder number is the parameter count after appending: a patch with
        // beta_coefficient and window_hours gives SET updated_at = ?1, beta_coefficient = ?2,
        // window_hours = ?3. Keys outside the list are ignored.
        sql += QStringLiteral(", %1 = ?%2").arg(QLatin1String(f)).arg(params.size());
    }
    sql += QStringLiteral(" WHERE id = 'default'");
    c.db.transaction([&] { c.db.execute(sql, params); });
    // The result is re-read, so it shows stored values rather than the patch.
    return configGet();
}

std::optional<Row> HeatSection::baselinesGet(const QString &animalId)
{
    return c.db.selectOne(QStringLiteral("SELECT * FROM heat_baselines WHERE animal_id = ?1"), {animalId});
}

void HeatSection::baselinesUpsert(const QJsonObject &r)
{
    // Keyed on animal_id: an existing baseline has all three values replaced, not merged.
    c.db.execute(
        QStringLiteral("INSERT INTO heat_baselines (animal_id, baseline_temp, sample_count, last_updated) "
                       "VALUES (?1, ?2, ?3, ?4) ON CONFLICT(animal_id) DO UPDATE SET "
                       "baseline_temp = excluded.baseline_temp, sample_count = excluded.sample_count, "
                       "last_updated = excluded.last_updated"),
        {store::field(r, "animal_id"), store::field(r, "baseline_temp"), store::field(r, "sample_count"),
         store::field(r, "last_updated")});
}

Rows HeatSection::eventsList(const HeatEventListOptions &o)
{
    QStringList where;
    Params params;
    // An empty animalId or status means no filter on that column.
    if (!o.animalId.isEmpty()) {
        params << o.animalId;
        where << QStringLiteral("he.animal_id = ?%1").arg(params.size());
    }
    if (!o.status.isEmpty()) {
        params << o.status;
        where << QStringLiteral("he.status = ?%1").arg(params.size());
    }
    QString sql = QStringLiteral("SELECT he.*, a.name AS animal_name, a.boucle_number FROM heat_events he "
                                 "JOIN animals a ON a.id = he.animal_id");
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Limit and offset go last and take the two highest numbers: with only a status filter, status
    // is ?1, LIMIT ?2 and OFFSET ?3.
    params << o.limit << o.offset;
    sql += QStringLiteral(" ORDER BY he.detected_at DESC LIMIT ?%1 OFFSET ?%2")
               .arg(params.size() - 1)
               .arg(params.size());
    return c.db.select(sql, params);
}

std::optional<Row> HeatSection::eventsCreate(const QJsonObject &r)
{
    // The id comes from the caller's record; none is generated here.
    const QString id = store::text(r, "id");
    c.db.transaction([&] {
        // New events always start unsynced, and the insert shares one transaction with its CREATE
        // log entry.
        c.db.execute(
            QStringLiteral(
                "INSERT INTO heat_events (id, animal_id, heat_score, delta_t, dt_dt, activity_index, "
                "mount_count, posture_ratio, gps_distance, entropy, confidence, status, detected_at, notes, "
                "is_synced) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 0)"),
            {store::field(r, "id"), store::field(r, "animal_id"), store::field(r, "heat_score"),
             store::field(r, "delta_t"), store::field(r, "dt_dt"), store::field(r, "activity_index"),
             store::field(r, "mount_count"), store::field(r, "posture_ratio"),
             store::field(r, "gps_distance"), store::field(r, "entropy"), store::field(r, "confidence"),
             store::field(r, "status"), store::field(r, "detected_at"), store::field(r, "notes")});
        c.log.recordChange(QStringLiteral("heat_event"), id, QStringLiteral("CREATE"));
    });
    // Re-read after commit; nullopt when no row has that id.
    return c.db.selectOne(QStringLiteral("SELECT * FROM heat_events WHERE id = ?1"), {id});
}

void HeatSection::eventsUpdateStatus(const QString &id, const QString &status,
                                     const std::optional<QString> &notes)
{
    // Absent notes bind null, so COALESCE keeps the stored notes; any given string, even an empty
    // one, replaces them.
    const QVariant notesValue = notes ? QVariant(*notes) : QVariant();
    c.db.transaction([&] {
        // Only a move to CONFIRMED stamps confirmed_at; both branches mark the event unsynced.
        if (status == QLatin1String("CONFIRMED"))
            c.db.execute(QStringLiteral("UPDATE heat_events SET status = ?1, confirmed_at = ?2, "
                                        "notes = COALESCE(?3, notes), is_synced = 0 WHERE id = ?4"),
                         {status, c.now(), notesValue, id});
        else
            c.db.execute(QStringLiteral("UPDATE heat_events SET status = ?1, notes = COALESCE(?2, notes), "
                                        "is_synced = 0 WHERE id = ?3"),
                         {status, notesValue, id});
        c.log.recordChange(QStringLiteral("heat_event"), id, QStringLiteral("UPDATE"));
    });
}

int HeatSection::eventsActiveCount()
{
    return c.db.scalar(QStringLiteral("SELECT COUNT(*) as count FROM heat_events WHERE status = 'DETECTED'"))
        .toInt();
}

QList<double> HeatSection::eventsRecentScores(const QString &animalId, int limit)
{
    QList<double> scores;
    // Scores of events whose status is no longer DETECTED, newest first, at most limit of them; a
    // null score reads as 0.
    for (const Row &r :
         c.db.select(QStringLiteral("SELECT heat_score FROM heat_events WHERE animal_id = ?1 AND "
                                    "status != 'DETECTED' ORDER BY detected_at DESC LIMIT ?2"),
                     {animalId, limit}))
        scores << r.value(QLatin1String("heat_score")).toDouble();
    return scores;
}

// ---- settings --------------------------------------------------------------------------------

std::optional<QString> SettingsSection::get(const QString &key)
{
    const QVariant v = c.db.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = ?1"), {key});
    // A key with no row gives an invalid value, reported as nullopt.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void SettingsSection::set(const QString &key, const QString &value)
{
    // Setting an existing key overwrites its value.
    c.db.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
                 {key, value});
}

} // namespace hestal
