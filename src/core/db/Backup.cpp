/*
 * Takes, lists, rotates and restores point-in-time copies of the SQLite database, each named
 * hestal-, then the UTC time and Z, then an optional reason, then .db. Side files are copied
 * beside each one under the same stem. take picks a free name and calls copyDatabase, which copies
 * pages from one read snapshot into a .part file, checks its integrity and renames it into place;
 * side files follow through copyFileOver. list and newest read the folder through backupNames,
 * rotate deletes what keptByRotation does not keep, and restore inspects a copy, saves the live
 * database first, copies the pages back and migrates.
 */
#include "core/db/Backup.h"

#include "core/db/ChangeLog.h"
#include "core/db/Database.h"
#include "core/db/Migrations.h"
#include "core/util/Clock.h"
#include "core/util/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <filesystem>
#include <sqlite3.h>

namespace hestal::backup {
namespace {

const QLatin1String kPrefix("hestal-");
const QLatin1String kTimeFormat("yyyyMMdd-HHmmss");

const QRegularExpression &namePattern()
{
    // Group 1 is the yyyyMMdd-HHmmss time and group 2 the optional reason, made of lowercase
    // letters and dashes; any other file name is not treated as a backup.
    static const QRegularExpression re(QStringLiteral("^hestal-(\\d{8}-\\d{6})Z(?:-([a-z-]+))?\\.db$"));
    return re;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// As any database error, except that a file that cannot be opened or created where the copy
// goes is a folder the copy may not write to.
ErrorKind kindOfCode(int rc)
{
    // Masking keeps the primary result code, so an extended code such as SQLITE_CANTOPEN_ISDIR
    // counts as SQLITE_CANTOPEN.
    switch (rc & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        return ErrorKind::ReadOnly;
    default:
        return sqliteErrorKind(rc);
    }
}

Error codeError(int rc, const QString &file)
{
    const ErrorKind kind = kindOfCode(rc);
    if (kind == ErrorKind::DiskFull)
        return Error(kind, QStringLiteral("the disk is full: %1").arg(shown(file)));
    return Error(kind, QStringLiteral("%1: %2").arg(shown(file), QString::fromUtf8(sqlite3_errstr(rc))));
}

Database::Options readOnlyOptions()
{
    Database::Options o = localDatabaseOptions();
    o.readOnly = true;
    o.create = false;
    o.wal = false;
    return o;
}

// Copies every page of `from` into `to`, `pages` at a time. `between` runs after each step
// that left pages to copy. A destination another connection holds is waited for.
int copyPages(sqlite3 *to, sqlite3 *from, int pages, const std::function<void()> &between)
{
    // When init fails, the reason is recorded on the destination connection.
    sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
    if (!b)
        return sqlite3_errcode(to);
    int rc = SQLITE_OK;
    int busyWaits = 0;
    for (;;) {
        rc = sqlite3_backup_step(b, pages);
        if (rc == SQLITE_DONE)
            break;
        // A busy or locked database is retried every 5 ms, up to 1000 times or about five seconds,
        // before the busy code is returned.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busyWaits > 1000)
                break;
            QThread::msleep(5);
            continue;
        }
        if (rc != SQLITE_OK)
            break;
        // This is not called after the final step, so a copy that finishes in one step never runs
        // it.
        between();
    }
    const int finish = sqlite3_backup_finish(b);
    // When every page was copied, the finish code reports any late failure; otherwise the failing
    // step's code is the reason.
    return rc == SQLITE_DONE ? finish : rc;
}

// Replaces `to` by `from` in one step (an existing file is replaced).
bool moveOver(const QString &from, const QString &to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

// Copies a small file beside its destination then moves it in place.
Result<void> copyFileOver(const QString &from, const QString &to)
{
    // Writing to .part and then renaming means `to` never holds a half-written file; a .part left
    // from an earlier run is removed first.
    const QString part = to + QStringLiteral(".part");
    QFile::remove(part);
    if (!createPrivateFile(part))
        return Error(ErrorKind::Io, QStringLiteral("cannot write %1").arg(shown(part)));
    QFile in(from);
    QFile out(part);
    bool ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (ok) {
        // The whole file is read into memory at once, so this is only suited to small side files.
        const QByteArray bytes = in.readAll();
        ok = out.write(bytes) == bytes.size() && out.flush();
        out.close();
    }
    if (!ok || !moveOver(part, to)) {
        // The write side's error is preferred; otherwise the read side's error is given.
        const QString why = out.error() != QFileDevice::NoError ? out.errorString() : in.errorString();
        QFile::remove(part);
        return Error(ErrorKind::Io,
                     QStringLiteral("cannot copy %1 to %2: %3").arg(shown(from), shown(to), why));
    }
    return {};
}

qint64 countOrZero(Database &db, const QString &sql)
{
    try {
        return db.scalar(sql).toLongLong();
    } catch (const Error &) {
        return 0; // a copy from before the table existed
    }
}

} // namespace

QString fileName(const QDateTime &takenAt, const QString &reason)
{
    // The time is UTC with a trailing Z, and an empty reason adds no suffix. timeOfName reads back
    // only reasons made of lowercase letters and dashes, so any other reason gives a file that the
    // listing skips.
    QString name = kPrefix + takenAt.toUTC().toString(kTimeFormat) + QLatin1Char('Z');
    if (!reason.isEmpty())
        name += QLatin1Char('-') + reason;
    return name + QStringLiteral(".db");
}

QDateTime timeOfName(const QString &name, QString *reason)
{
    const auto m = namePattern().match(QFileInfo(name).fileName());
    if (!m.hasMatch())
        return {};
    // fromString reads the digits as local time; setTimeZone then relabels the same wall time as
    // UTC without shifting it, which matches how fileName wrote it.
    QDateTime t = QDateTime::fromString(m.captured(1), kTimeFormat);
    t.setTimeZone(QTimeZone::utc());
    if (reason)
        *reason = m.captured(2);
    return t;
}

QString sideFileOf(const QString &backupFile, const QString &liveFile)
{
    QString stem = backupFile;
    if (stem.endsWith(QStringLiteral(".db")))
        stem.chop(3);
    // Example: the backup hestal-T.db and the live file prefs.ini give hestal-T.prefs.ini in the
    // backup's folder. rotate finds it by the stem, and restore finds it through this same call.
    return stem + QLatin1Char('.') + QFileInfo(liveFile).fileName();
}

Result<void> copyDatabase(const QString &database, const QString &target, const BackupOptions &options)
{
    if (!QFileInfo(database).isFile())
        return Error(ErrorKind::NotFound, QStringLiteral("no database at %1").arg(shown(database)));
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    // By default the copy yields the thread between steps so other threads keep running during a
    // long copy.
    const auto between = options.betweenSteps ? options.betweenSteps : [] { QThread::yieldCurrentThread(); };
    try {
        // The source is opened read-only so taking a copy cannot change it. A deferred BEGIN holds
        // no snapshot by itself; the SELECT after it starts the read that fixes one.
        auto source = Database::open(database, readOnlyOptions());
        // One snapshot for the whole copy: writers on other connections go on (WAL) and the copy
        // never sees half of a later transaction, nor restarts because of one.
        source->executeScript(QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_master;"));
        if (!createPrivateFile(part))
            return Error(ErrorKind::ReadOnly,
                         QStringLiteral("cannot write in %1").arg(shown(QFileInfo(part).path())));
        {
            Database::Options o = localDatabaseOptions();
            o.wal = false;
            o.foreignKeys = false;
            auto dest = Database::open(part, o);
            // A pagesPerStep below 1 becomes 1, so a zero or negative setting copies page by page
            // instead of all at once, with between running after each page.
            const int rc =
                copyPages(dest->handle(), source->handle(), qMax(1, options.pagesPerStep), between);
            if (rc != SQLITE_OK) {
                // The destination is closed before its file is removed.
                dest.reset();
                QFile::remove(part);
                return codeError(rc, part);
            }
            // The copied header says WAL; the copy is a plain file a read-only connection opens.
            dest->executeScript(QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // The read snapshot ends only after every page has been copied.
        source->executeScript(QStringLiteral("COMMIT"));
        source.reset();
        auto check = Database::open(part, readOnlyOptions());
        // integrity_check(1) answers ok or the first problem it finds, and that answer becomes the
        // error text.
        const QString verdict = check->scalar(QStringLiteral("PRAGMA integrity_check(1)")).toString();
        check.reset();
        if (verdict != QLatin1String("ok")) {
            QFile::remove(part);
            return Error(ErrorKind::Corrupt, QStringLiteral("the copy of %1 failed its integrity check: %2")
                                                 .arg(shown(database), verdict));
        }
    } catch (const Error &e) {
        QFile::remove(part);
        // The copy was opened without WAL, so a failure can leave a rollback journal beside it.
        QFile::remove(part + QStringLiteral("-journal"));
        return e;
    }
    // The rename happens only after the check, so target is either untouched or a verified copy.
    if (!moveOver(part, target)) {
        QFile::remove(part);
        return Error(ErrorKind::Io, QStringLiteral("cannot write %1").arg(shown(target)));
    }
    return {};
}

Result<QString> take(const BackupSources &sources, const QString &folder, const Clock &clock,
                     const QString &reason, const BackupOptions &options)
{
    if (!makePrivateDir(folder))
        return Error(ErrorKind::ReadOnly,
                     QStringLiteral("cannot create the backup folder %1").arg(shown(folder)));
    QDateTime at = clock.now();
    QString path = QDir(folder).filePath(fileName(at, reason));
    // Two copies within a second (one before a migration, then the day's) get the next second.
    while (QFileInfo::exists(path)) {
        at = at.addSecs(1);
        path = QDir(folder).filePath(fileName(at, reason));
    }
    const Result<void> copied = copyDatabase(sources.database, path, options);
    if (!copied.ok())
        return copied.error();
    // A listed side file that does not exist is skipped, and no copy is made for it.
    for (const QString &side : sources.sideFiles) {
        if (!QFileInfo(side).isFile())
            continue;
        const Result<void> sideCopied = copyFileOver(side, sideFileOf(path, side));
        if (!sideCopied.ok()) {
            // A failed side file undoes the whole backup: the database copy and every side copy
            // made so far are removed, so no backup stands without its side files.
            QFile::remove(path);
            for (const QString &other : sources.sideFiles)
                QFile::remove(sideFileOf(path, other));
            return sideCopied.error();
        }
    }
    return path;
}

BackupInfo inspect(const QString &file)
{
    BackupInfo info;
    const QFileInfo fi(file);
    info.file = fi.absoluteFilePath();
    // The time comes from the name; a file whose name does not parse falls back to its
    // modification time.
    info.takenAt = timeOfName(fi.fileName(), &info.reason);
    if (!info.takenAt.isValid())
        info.takenAt = fi.lastModified().toUTC();
    info.size = fi.size();
    try {
        auto db = Database::open(file, readOnlyOptions());
        // quick_check(1) is the lighter check; a copy that fails it is returned as damaged, with
        // the answer as the problem and no counts.
        const QString verdict = db->scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
        if (verdict != QLatin1String("ok")) {
            info.damaged = true;
            info.problem = verdict;
            return info;
        }
        info.schemaVersion = schemaVersion(*db);
        // Animals are counted only when neither deleted_at nor sortie marks them deleted.
        info.animals = countOrZero(*db, QStringLiteral("SELECT count(*) FROM animals WHERE deleted_at IS "
                                                       "NULL AND coalesce(sortie, '') <> 'DELETED'"));
        info.pendingChanges = countOrZero(*db, QStringLiteral("SELECT count(*) FROM change_log WHERE ") +
                                                   QLatin1String(ChangeLog::kPushable));
    } catch (const Error &e) {
        // Any failure to open or read marks the copy damaged, with the error's message as the
        // problem.
        info.damaged = true;
        info.problem = e.message();
    }
    return info;
}

namespace {

QStringList backupNames(const QString &folder)
{
    QStringList names;
    // The glob is loose, so each name is filtered again by the exact pattern through timeOfName.
    const QStringList files = QDir(folder).entryList({QStringLiteral("hestal-*.db")}, QDir::Files);
    for (const QString &name : files)
        if (timeOfName(name).isValid())
            names << name;
    // Newest first; the name's time sorts as text.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const QDateTime ta = timeOfName(a), tb = timeOfName(b);
        // Equal times fall back to descending name order, so the order is total and the same on
        // every call.
        return ta != tb ? ta > tb : a > b;
    });
    return names;
}

} // namespace

QList<BackupInfo> list(const QString &folder)
{
    QList<BackupInfo> out;
    for (const QString &name : backupNames(folder))
        out << inspect(QDir(folder).filePath(name));
    return out;
}

QDateTime newest(const QString &folder)
{
    const QStringList names = backupNames(folder);
    return names.isEmpty() ? QDateTime() : timeOfName(names.first());
}

QStringList keptByRotation(const QStringList &names, const Clock &clock)
{
    QStringList sorted;
    for (const QString &n : names)
        if (timeOfName(n).isValid())
            sorted << n;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return timeOfName(a) > timeOfName(b); });
    QStringList kept;
    QSet<QDate> days;
    QStringList older;
    for (const QString &n : std::as_const(sorted)) {
        // Days are taken in the clock's zone, not UTC, so a backup just after local midnight
        // belongs to the new day.
        const QDate day = timeOfName(n).toTimeZone(clock.timeZone()).date();
        if (days.contains(day))
            continue; // an older copy of a kept day
        // Going newest first, the first copy of each day is kept until kKeepDaily days are held.
        // Names after that go on to the weekly pass, but a second copy of a kept day never reaches
        // it.
        if (days.size() < kKeepDaily) {
            days.insert(day);
            kept << n;
        } else {
            older << n;
        }
    }
    QSet<QPair<int, int>> weeks;
    for (const QString &n : std::as_const(older)) {
        int year = 0;
        // weekNumber sets year to the ISO week's year, so a week that spans New Year forms a
        // single key.
        const int week = timeOfName(n).toTimeZone(clock.timeZone()).date().weekNumber(&year);
        const QPair<int, int> key{year, week};
        // Among the older names, the newest in each week is kept until kKeepWeekly weeks are held;
        // everything else is left for rotate to delete.
        if (weeks.contains(key) || weeks.size() >= kKeepWeekly)
            continue;
        weeks.insert(key);
        kept << n;
    }
    return kept;
}

QString lockPath(const QString &database)
{
    return database + QStringLiteral(".lock");
}

QStringList rotate(const QString &folder, const Clock &clock)
{
    const QStringList names = backupNames(folder);
    const QStringList kept = keptByRotation(names, clock);
    QStringList deleted;
    QDir dir(folder);
    for (const QString &name : names) {
        if (kept.contains(name))
            continue;
        const QString stem = name.chopped(3);
        // Every file that shares the stem followed by a dot is removed, so the side copies made
        // under sideFileOf's naming go with their database.
        for (const QString &f : dir.entryList({stem + QStringLiteral(".*")}, QDir::Files))
            dir.remove(f);
        deleted << name;
    }
    return deleted;
}

Result<QString> restore(const QString &file, const BackupSources &live, const QString &folder,
                        const Clock &clock)
{
    const BackupInfo info = inspect(file);
    // A copy that fails quick_check or cannot be opened is refused before anything is touched.
    if (info.damaged)
        return Error(ErrorKind::Corrupt, QStringLiteral("%1 is damaged and cannot be restored (%2)")
                                             .arg(shown(file), info.problem.simplified()));
    // Copies from older schemas pass this check and are brought up to date by applyMigrations
    // after the page copy.
    if (info.schemaVersion > latestSchemaVersion())
        return Error(
            ErrorKind::InvalidInput,
            QStringLiteral("%1 was written by a newer Hestal Desktop (schema version %2; this version "
                           "knows up to %3): it cannot be restored")
                .arg(shown(file))
                .arg(info.schemaVersion)
                .arg(latestSchemaVersion()));
    QString before;
    // When a live database exists, a before-restore copy is taken first, and if that fails the
    // live file is left unchanged. With no live database, before stays empty, and the empty string
    // is what the call returns.
    if (QFileInfo(live.database).isFile()) {
        const Result<QString> saved = take(live, folder, clock, QStringLiteral("before-restore"));
        if (!saved.ok())
            return Error(saved.error().kind(),
                         QStringLiteral("the current database could not be backed up first, nothing was "
                                        "restored: %1")
                             .arg(saved.error().message()));
        before = saved.value();
    }
    try {
        auto source = Database::open(file, readOnlyOptions());
        if (!QFileInfo::exists(live.database))
            createPrivateFile(live.database);
        auto dest = Database::open(live.database, localDatabaseOptions());
        // -1 copies every page in one step, so the empty callback never runs, though busy retries
        // still apply.
        const int rc = copyPages(dest->handle(), source->handle(), -1, [] {});
        if (rc != SQLITE_OK)
            return codeError(rc, live.database);
        source.reset();
        // Brings a copy with an older schema up to the current one in the live file.
        applyMigrations(*dest);
    } catch (const Error &e) {
        // Errors raised after the safety copy was taken say where that copy is, so the previous
        // database can be brought back by hand.
        return Error(e.kind(), before.isEmpty()
                                   ? e.message()
                                   : QStringLiteral("%1 (the database before the restore is kept in %2)")
                                         .arg(e.message(), shown(before)));
    }
    for (const QString &side : live.sideFiles) {
        const QString saved = sideFileOf(file, side);
        // A side file is put back only where the backup holds a copy of it; a live side file
        // without one is left as it is.
        if (QFileInfo(saved).isFile()) {
            const Result<void> put = copyFileOver(saved, side);
            if (!put.ok())
                return put.error();
        }
    }
    // Returns the safety copy's path, or an empty string when there was no live database to save.
    return before;
}

} // namespace hestal::backup
