/*
 * Fills an existing application database with a simulated herd's readings and can also write the
 * herd's ground truth to a file. runHerdMode opens the database and inserts every reading of every
 * cow through one prepared statement inside one transaction. It then commits or rolls back, writes
 * the truth file and prints a one-line JSON summary. It returns 0 on success and 1 after printing
 * a message for any failure.
 */
#include "HerdMode.h"

#include <QDateTime>
#include <QSaveFile>
#include <cstdio>
#include <sqlite3.h>

namespace {

// Runs SQL that returns no rows; on failure it prints SQLite's message, or a generic one if none
// was given, and frees it.
bool exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s\n", error ? error : "sqlite error");
    sqlite3_free(error);
    return false;
}

} // namespace

int runHerdMode(const HerdConfig &config, const QString &database, const QString &truthFile)
{
    sqlite3 *db = nullptr;
    // The file must exist: the simulator fills a database the application made, never a new one.
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(database), db ? sqlite3_errmsg(db) : "");
        // The handle is closed even after a failed open, because SQLite may still have allocated
        // it.
        sqlite3_close(db);
        return 1;
    }
    // Waits up to five seconds for locks held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    const HerdModel herd(config);
    sqlite3_stmt *insert = nullptr;
    // com_port, charge, pv and is_synced are fixed to 'SIM', 80, 0 and 0; parameters ?1 to ?15 are
    // bound for each reading.
    const char *sql = "INSERT INTO sensor_data(com_port, animal_number, timestamp_reception, longitude, "
                      "latitude, year, ax, "
                      "ay, az, gx, gy, gz, anx, \"any\", anz, temperature, charge, pv, is_synced) VALUES "
                      "('SIM', ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, 80, 0, 0)";
    // All inserts share one transaction, so a failure leaves no partial herd behind.
    if (!exec(db, "BEGIN") || sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    qint64 rows = 0;
    bool ok = true;
    for (int cow = 0; cow < config.cows && ok; ++cow) {
        const QByteArray number = QByteArray::number(cow + 1);
        for (const hestal::HeatReading &r : herd.readings(cow)) {
            // Times are written as UTC ISO 8601, and the year column comes from the same UTC date.
            const QDateTime at = QDateTime::fromSecsSinceEpoch(r.time, Qt::UTC);
            const QByteArray stamp = at.toString(Qt::ISODate).toLatin1();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since number and stamp go out of scope
            // before the statement runs again.
            sqlite3_bind_text(insert, 1, number.constData(), int(number.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, stamp.constData(), int(stamp.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, r.longitude);
            sqlite3_bind_double(insert, 4, r.latitude);
            sqlite3_bind_int(insert, 5, at.date().year());
            const double values[] = {r.ax, r.ay, r.az, r.gx, r.gy, r.gz, r.anx, r.any, r.anz, r.temperature};
            // values fills ?6 to ?15 in column order, from ax to temperature.
            for (int i = 0; i < 10; ++i)
                sqlite3_bind_double(insert, 6 + i, values[i]);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
                ok = false;
                break;
            }
            // Reset lets the same prepared statement run for the next row; every parameter is
            // bound again anyway.
            sqlite3_reset(insert);
            ++rows;
        }
    }
    sqlite3_finalize(insert);
    // COMMIT is tried only if every insert succeeded; otherwise, or if COMMIT fails, the
    // transaction is rolled back.
    ok = ok && exec(db, "COMMIT");
    if (!ok)
        exec(db, "ROLLBACK");
    sqlite3_close(db);
    if (!ok)
        return 1;
    if (!truthFile.isEmpty()) {
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier file in place.
        QSaveFile f(truthFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(herd.truthJsonLines()) < 0 || !f.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(truthFile));
            return 1;
        }
    }
    // The summary counts the inserted rows, the cows and the model's heats.
    std::printf("{\"readings\":%lld,\"cows\":%d,\"heats\":%lld}\n", static_cast<long long>(rows), config.cows,
                static_cast<long long>(herd.heats().size()));
    return 0;
}
