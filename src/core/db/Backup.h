#pragma once
// Local copies of hestal.db, taken with SQLite's online backup API (a file copy of a live WAL
// database can miss committed pages), each with the farm boundary and the local storage file
// beside it:
//   backups/hestal-20241217-034500Z.db
//   backups/hestal-20241217-034500Z.ruvana.json
//   backups/hestal-20241217-034500Z.localstorage.json
// The name carries the UTC time of the copy and, for a copy taken before risky work, why
// ("-before-migration", "-before-restore"). A copy is written under a temporary name, checked
// with PRAGMA integrity_check and only then given its name: a failed copy leaves nothing behind.
#include "core/util/Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hestal {

class Clock;

// The live files a backup copies: the database, and the small files kept beside it (copied as
// "<stem>.<file name>").
struct BackupSources {
    QString database;
    QStringList sideFiles;
};

struct BackupOptions {
    // Pages copied per step; the source is read inside one snapshot, so a writer on another
    // connection never waits for the copy and the copy never restarts.
    int pagesPerStep = 64;
    // Runs between steps (by default the thread yields).
    std::function<void()> betweenSteps;
};

struct BackupInfo {
    QString file;              // absolute path of the .db file
    QDateTime takenAt;         // UTC, from the name
    QString reason;            // empty for a daily copy, else what it was taken before
    qint64 size = 0;           // bytes of the .db file
    qint64 animals = 0;        // animals not deleted
    qint64 pendingChanges = 0; // change-log entries the push may still send
    int schemaVersion = 0;
    bool damaged = false;
    QString problem; // why it is damaged
};

namespace backup {

inline constexpr int kKeepDaily = 7;
inline constexpr int kKeepWeekly = 4;

// "hestal-20241217-034500Z[-reason].db"
[[nodiscard]] QString fileName(const QDateTime &takenAt, const QString &reason = {});
// The time and reason a backup file name carries; invalid time when the name is not one.
[[nodiscard]] QDateTime timeOfName(const QString &fileName, QString *reason = nullptr);
// A side file of a backup: "<backup without .db>.<name of the live file>".
[[nodiscard]] QString sideFileOf(const QString &backupFile, const QString &liveFile);

// Copies `database` into `target` (replaced only when the copy is whole and checked). Throws
// nothing: a full disk, a read-only folder or a damaged copy come back as the Error.
[[nodiscard]] Result<void> copyDatabase(const QString &database, const QString &target,
                                        const BackupOptions &options = {});

// A new backup in `folder` (created when missing) named from the clock, its side files beside
// it. Returns the backup's path. On failure nothing new is left in the folder.
[[nodiscard]] Result<QString> take(const BackupSources &sources, const QString &folder, const Clock &clock,
                                   const QString &reason = {}, const BackupOptions &options = {});

// Backups of the folder, newest first, each opened read-only to count animals and pending
// changes and checked (a quick check: a damaged file is listed, flagged, never thrown).
[[nodiscard]] QList<BackupInfo> list(const QString &folder);
[[nodiscard]] BackupInfo inspect(const QString &file);
// Time of the newest backup in the folder; invalid when there is none (no file is opened).
[[nodiscard]] QDateTime newest(const QString &folder);

// The backups rotation keeps, by name: the newest of each of the last kKeepDaily days that
// have one, then, of the older ones, the newest of each of the last kKeepWeekly weeks that have
// one. Days and weeks are counted in the clock's time zone; weeks start on Monday.
[[nodiscard]] QStringList keptByRotation(const QStringList &names, const Clock &clock);
// Deletes the backups (with their side files) rotation does not keep; returns the deleted names.
QStringList rotate(const QString &folder, const Clock &clock);

// The lock file the window holds (QLockFile) while it has the database open; a restore from
// the command line refuses to run while it is held.
[[nodiscard]] QString lockPath(const QString &database);

// Puts the copy `file` in place of the live database: refuses a damaged copy and a copy from a
// newer schema, backs the live database up first (reason "before-restore"), copies the backup
// into the live file with the backup API (open connections see the new content), migrates it
// to this version's schema and puts its side files back. Returns the backup of the old state.
[[nodiscard]] Result<QString> restore(const QString &file, const BackupSources &live, const QString &folder,
                                      const Clock &clock);

} // namespace backup
} // namespace hestal
