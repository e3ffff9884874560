/*
 * Writes, reads and purges collar readings in the sensor_data table of one SQLite file through the
 * SQLite C API. Each public method opens its own Connection and Query, whose destructors close and
 * finalize on every return path, so no handle outlives the call and nothing is shared between
 * calls. The insert and the select bind and read values by position, in the order of their column
 * lists. RowReader turns each selected row back into a SensorFrame and keeps the first type
 * mismatch as the error text.
 */
#include "core/collar/SensorStore.h"

#include "core/util/Error.h"

#include <limits>
#include <sqlite3.h>

namespace hestal {

namespace {

// Owns one connection for the length of one operation.
struct Connection {
    sqlite3 *db = nullptr;
    // sqlite3_open_v2 can leave a handle even when it fails, so the destructor closes it on every
    // path; closing a null handle does nothing.
    ~Connection() { sqlite3_close_v2(db); }
    QString error() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

// Finalizes the statement on every path.
struct Query {
    sqlite3_stmt *stmt = nullptr;
    ~Query() { sqlite3_finalize(stmt); }
};

// is_synced is the literal 0, so every stored reading starts unsynced. The 18 parameters follow
// the column list, with the floats at ?7 to ?18 in member order.
constexpr const char *kInsert =
    "INSERT INTO sensor_data (com_port, animal_number, timestamp_reception, longitude, latitude, year, ax, "
    "ay, az, "
    "gx, gy, gz, anx, any, anz, temperature, charge, pv, is_synced) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, 0)";

// timestamp_reception is fixed-width UTC text, so descending text order is newest first.
constexpr const char *kSelect =
    "SELECT com_port, animal_number, timestamp_reception, longitude, latitude, year, ax, ay, az, gx, gy, gz, "
    "anx, any, anz, temperature, charge, pv, is_synced FROM sensor_data WHERE animal_number = ?1 "
    "ORDER BY timestamp_reception DESC LIMIT ?2";

void bindText(sqlite3_stmt *stmt, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because utf8 is destroyed
    // when this function returns.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Names the storage class for the error text; SQLITE_NULL and any unknown code fall to the
// default.
const char *typeName(int type)
{
    switch (type) {
    case SQLITE_INTEGER:
        return "Integer";
    case SQLITE_FLOAT:
        return "Real";
    case SQLITE_TEXT:
        return "Text";
    case SQLITE_BLOB:
        return "Blob";
    default:
        return "Null";
    }
}

// Column conversions of the read; a text where a number belongs fails the read. SQLite stores a
// NaN reading (a collar may send "nan") as NULL, so NULL in a float column reads back as NaN:
// failing there would make one odd reading hide the animal's whole history.
class RowReader {
public:
    explicit RowReader(sqlite3_stmt *stmt) : m_stmt(stmt) {}
    const QString &error() const { return m_error; }

    QString text(int col)
    {
        if (sqlite3_column_type(m_stmt, col) != SQLITE_TEXT) {
            fail(col);
            return {};
        }
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col)),
                                 sqlite3_column_bytes(m_stmt, col));
    }
    // An INTEGER is accepted and converted, so a whole number stored as an integer still reads as
    // a float; only text or a blob fails.
    double real(int col)
    {
        const int type = sqlite3_column_type(m_stmt, col);
        if (type == SQLITE_NULL)
            return std::numeric_limits<double>::quiet_NaN();
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
            fail(col);
            return 0.0;
        }
        return sqlite3_column_double(m_stmt, col);
    }
    qint64 integer(int col)
    {
        if (sqlite3_column_type(m_stmt, col) != SQLITE_INTEGER) {
            fail(col);
            return 0;
        }
        return sqlite3_column_int64(m_stmt, col);
    }

private:
    // Only the first mismatch is kept, so the message names the column that failed first, for
    // example "Invalid column type Text at index: 5, name: year". Later reads of the row still run
    // and return 0 or empty.
    void fail(int col)
    {
        if (!m_error.isEmpty())
            return;
        m_error = QStringLiteral("Invalid column type %1 at index: %2, name: %3")
                      .arg(QLatin1String(typeName(sqlite3_column_type(m_stmt, col))))
                      .arg(col)
                      .arg(QString::fromUtf8(sqlite3_column_name(m_stmt, col)));
    }

    sqlite3_stmt *m_stmt;
    QString m_error;
};

bool openFile(Connection &c, const QString &path)
{
    // The 5000 ms busy time-out makes a locked file wait and retry instead of failing at once with
    // SQLITE_BUSY.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &c.db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_busy_timeout(c.db, 5000);
    return rc == SQLITE_OK;
}

// Text of a failed open: SQLite's message, or the code's text when no handle was made.
QString openError(const Connection &c, int fallbackCode = SQLITE_CANTOPEN)
{
    // With no handle there is no connection to ask for a message, so the generic text of the
    // fallback code is used.
    return c.db ? c.error() : QString::fromUtf8(sqlite3_errstr(fallbackCode));
}

} // namespace

QString SensorStore::databasePathFor(const AppPaths &paths)
{
    if (paths.dataDir.isEmpty())
        throw Error(QStringLiteral("app data dir unavailable"));
    return paths.database();
}

std::optional<QString> SensorStore::insertFrame(const SensorFrame &f) const
{
    Connection c;
    if (!openFile(c, m_path))
        return QStringLiteral("sensor_data DB open error: ") + openError(c);
    // WAL lets this writer and readers on other connections work at the same time;
    // synchronous=NORMAL applies to this connection only.
    if (sqlite3_exec(c.db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr) != SQLITE_OK)
        return QStringLiteral("WAL pragma error: ") + c.error();
    Query q;
    if (sqlite3_prepare_v2(c.db, kInsert, -1, &q.stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("sensor_data INSERT error: ") + c.error();
    bindText(q.stmt, 1, f.com_port);
    bindText(q.stmt, 2, f.animal_number);
    bindText(q.stmt, 3, f.timestamp_reception);
    sqlite3_bind_double(q.stmt, 4, f.longitude);
    sqlite3_bind_double(q.stmt, 5, f.latitude);
    sqlite3_bind_int(q.stmt, 6, f.year);
    // The order matches ?7 to ?18 in kInsert; the loop binds rest[i] at 7 + i.
    const double rest[] = {f.ax,  f.ay,  f.az,  f.gx,          f.gy,     f.gz,
                           f.anx, f.any, f.anz, f.temperature, f.charge, f.pv};
    for (int i = 0; i < 12; ++i)
        sqlite3_bind_double(q.stmt, 7 + i, rest[i]);
    // One step completes an INSERT, so any result other than SQLITE_DONE, such as a constraint
    // failure or a busy time-out, is reported with SQLite's message.
    if (sqlite3_step(q.stmt) != SQLITE_DONE)
        return QStringLiteral("sensor_data INSERT error: ") + c.error();
    return std::nullopt;
}

std::variant<QList<SensorFrame>, QString> SensorStore::sensorFrames(const QString &animalNumber,
                                                                    std::optional<quint32> limit) const
{
    Connection c;
    if (!openFile(c, m_path))
        return openError(c);
    if (sqlite3_exec(c.db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return c.error();
    Query q;
    if (sqlite3_prepare_v2(c.db, kSelect, -1, &q.stmt, nullptr) != SQLITE_OK)
        return c.error();
    bindText(q.stmt, 1, animalNumber);
    // With no limit given, kDefaultReadLimit rows at most are returned.
    sqlite3_bind_int64(q.stmt, 2, sqlite3_int64(limit.value_or(kDefaultReadLimit)));
    QList<SensorFrame> frames;
    int rc;
    while ((rc = sqlite3_step(q.stmt)) == SQLITE_ROW) {
        // A fresh reader for each row keeps its error to that row; the first bad row ends the
        // read, and no partial list is returned.
        RowReader r(q.stmt);
        SensorFrame f;
        f.com_port = r.text(0);
        f.animal_number = r.text(1);
        f.timestamp_reception = r.text(2);
        f.longitude = r.real(3);
        f.latitude = r.real(4);
        const qint64 year = r.integer(5);
        // The range is checked only while the row has no error yet, so the first problem is the
        // one reported. A stored 3000000000 is caught here instead of wrapping in the cast below.
        if (r.error().isEmpty() &&
            (year < std::numeric_limits<qint32>::min() || year > std::numeric_limits<qint32>::max()))
            return QStringLiteral("Integral value out of range at index 5: %1").arg(year);
        f.year = qint32(year);
        double *rest[] = {&f.ax,  &f.ay,  &f.az,  &f.gx,          &f.gy,     &f.gz,
                          &f.anx, &f.any, &f.anz, &f.temperature, &f.charge, &f.pv};
        for (int i = 0; i < 12; ++i)
            *rest[i] = r.real(6 + i);
        f.is_synced = r.integer(18) != 0;
        if (!r.error().isEmpty())
            return r.error();
        frames.append(std::move(f));
    }
    // The loop ends normally on SQLITE_DONE; any other code, such as SQLITE_BUSY after the
    // time-out, is returned as the error.
    if (rc != SQLITE_DONE)
        return c.error();
    return frames;
}

std::variant<quint64, QString> SensorStore::purgeOldSensorData() const
{
    Connection c;
    // The file is opened directly rather than through openFile, so the busy time-out is set only
    // after a successful open.
    if (sqlite3_open_v2(m_path.toUtf8().constData(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK)
        return QStringLiteral("DB open error: ") + c.error();
    sqlite3_busy_timeout(c.db, 5000);
    if (sqlite3_exec(c.db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr) != SQLITE_OK)
        return c.error();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(c.db, "DELETE FROM sensor_data WHERE timestamp_reception < datetime('now', ?1)",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return QStringLiteral("purge error: ") + c.error();
    // With 90 days the bound modifier is -90 days, so rows whose timestamp text sorts before now
    // minus 90 days are deleted.
    const QByteArray modifier = "-" + QByteArray::number(kRetentionDays) + " days";
    sqlite3_bind_text(stmt, 1, modifier.constData(), int(modifier.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    // Nothing owns stmt here, so it is finalized by hand before the result is checked; the step's
    // code is kept in rc.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return QStringLiteral("purge error: ") + c.error();
    // sqlite3_changes64 counts the rows changed by the last statement on this connection, which is
    // the DELETE.
    return quint64(sqlite3_changes64(c.db));
}

} // namespace hestal
