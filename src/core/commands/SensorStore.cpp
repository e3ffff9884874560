/*
 * Deletes collar readings older than kRetentionDays from the sensor_data table of one SQLite file.
 * The connection is opened for the call and closed by Connection's destructor on every return.
 */
#include "commands/SensorStore.h"

#include <sqlite3.h>

namespace hestal {

namespace {

// Owns one connection for the length of one operation.
struct Connection {
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

} // namespace

std::variant<quint64, QString> SensorStore::purgeOldSensorData() const
{
    Connection c;
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK)
        return QStringLiteral("DB open error: ") + c.error();
    sqlite3_busy_timeout(c.db, 5000);
    if (sqlite3_exec(c.db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return c.error();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, "DELETE FROM sensor_data WHERE timestamp_reception < datetime('now', ?1)", -1, &stmt,
                           nullptr) != SQLITE_OK)
        return QStringLiteral("purge error: ") + c.error();
    // For 90 days the bound modifier is -90 days, so datetime('now', ?1) gives a cut-off ninety
    // days back, in UTC.
    const QByteArray modifier = "-" + QByteArray::number(kRetentionDays) + " days";
    sqlite3_bind_text(stmt, 1, modifier.constData(), int(modifier.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return QStringLiteral("purge error: ") + c.error();
    // The count is the number of rows the DELETE removed on this connection.
    return quint64(sqlite3_changes64(c.db));
}

} // namespace hestal
