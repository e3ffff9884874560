// hestal-cli backup / backups / restore / export-all: the local backups and the full export.
#include "app/cli/Cli.h"

#include "core/db/Backup.h"
#include "core/db/FullExport.h"
#include "core/host/Startup.h"
#include "core/util/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLockFile>

namespace hestal::cli {
namespace {

// The same folder is used by backup, backups and restore. For example, a dataDir of
// "/home/x/hestal" gives "/home/x/hestal/backups".
QString backupFolder(const AppPaths &paths)
{
    return paths.dataDir + QStringLiteral("/backups");
}

// The live set that a backup takes and a restore puts back: the database plus the two side files.
// export-all names the same two side files, in the other order.
BackupSources liveFiles(const AppPaths &paths)
{
    return BackupSources{paths.database(), {paths.ruvanaStore(), paths.localStorage()}};
}

// First refuses a data dir that is a file, then fails with exit code 1 when there is no database
// file. This means backup and export-all never create an empty database just to copy it.
void requireDatabase(const AppPaths &paths)
{
    refuseFileAsDataDir(paths);
    if (!QFileInfo::exists(paths.database()))
        throw Failure{QStringLiteral("no database at %1; run hestal-cli init").arg(paths.database())};
}

// An "--out" given with an empty value is a usage error (64) even when the option is optional.
// When it is absent and not required, the result is an empty string, which backupNow reads as a
// request for a rotated copy in the backups folder. A relative name is resolved against the
// current directory.
QString outOption(const Context &ctx, bool required)
{
    const auto out = ctx.args.option(QStringLiteral("--out"));
    if (out && out->isEmpty())
        throw Failure{QStringLiteral("--out needs a file name"), 64};
    if (!out && required)
        throw Failure{QStringLiteral("--out FILE is required"), 64};
    return out ? QFileInfo(*out).absoluteFilePath() : QString();
}

// {"file":…,"size":…} of a copy just written; "rotated" lists the copies rotation removed.
int backupNow(Context &ctx)
{
    requireDatabase(ctx.paths);
    const QString out = outOption(ctx, false);
    QString file;
    QJsonArray rotated;
    // An explicit --out copies the database file alone and never rotates, so "rotated" stays an
    // empty array.
    if (!out.isEmpty()) {
        const Result<void> copied = backup::copyDatabase(ctx.paths.database(), out);
        if (!copied.ok())
            throw Failure{copied.error().message()};
        file = out;
    } else {
        // take writes into the backups folder and returns the new copy's path. rotate only runs
        // after a successful take, so a failed copy never deletes older ones.
        const Result<QString> taken =
            backup::take(liveFiles(ctx.paths), backupFolder(ctx.paths), SystemClock::instance());
        if (!taken.ok())
            throw Failure{taken.error().message()};
        file = taken.value();
        for (const QString &name : backup::rotate(backupFolder(ctx.paths), SystemClock::instance()))
            rotated.append(name);
    }
    // The size is read back from the file on disk after it was written.
    printJson(QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(file)},
                          {QStringLiteral("size"), QFileInfo(file).size()},
                          {QStringLiteral("rotated"), rotated}});
    return 0;
}

// [{"file","date","reason","size","animals","pending_changes","schema_version","damaged"}…],
// newest first.
int listBackups(Context &ctx)
{
    refuseFileAsDataDir(ctx.paths);
    QJsonArray out;
    // Entries keep the order backup::list returns. takenAt is turned into ISO text with
    // milliseconds.
    for (const BackupInfo &b : backup::list(backupFolder(ctx.paths))) {
        out.append(QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(b.file)},
                               {QStringLiteral("date"), Clock::toIsoMs(b.takenAt)},
                               {QStringLiteral("reason"), b.reason},
                               {QStringLiteral("size"), b.size},
                               {QStringLiteral("animals"), b.animals},
                               {QStringLiteral("pending_changes"), b.pendingChanges},
                               {QStringLiteral("schema_version"), b.schemaVersion},
                               {QStringLiteral("damaged"), b.damaged}});
    }
    printJson(out, true);
    return 0;
}

// {"restored":…,"previous":…}: the copy put in place and the copy of what was there before.
int restore(Context &ctx)
{
    const QStringList files = ctx.args.positional();
    // No option is declared as taking a value here, so any extra word makes the count wrong and is
    // a usage error.
    if (files.size() != 1)
        throw Failure{QStringLiteral("usage: hestal-cli restore FILE"), 64};
    // The path is made absolute before any check, so the path that was tested is the one that is
    // reported and restored.
    const QString file = QFileInfo(files.first()).absoluteFilePath();
    if (!QFileInfo(file).isFile())
        throw Failure{QStringLiteral("no backup at %1").arg(QDir::toNativeSeparators(file))};
    // The data dir is prepared before the lock file, whose path comes from the database path, is
    // created.
    prepareDataDir(ctx.paths);
    // Held for the whole restore, so the window cannot start on a half-restored file either.
    QLockFile lock(backup::lockPath(ctx.paths.database()));
    // tryLock(0) does not wait. If another process holds the lock, the command fails at once with
    // exit code 1 and nothing is touched.
    if (!lock.tryLock(0))
        throw Failure{QStringLiteral("Hestal Desktop is running and holds %1: close it, then restore again")
                          .arg(QDir::toNativeSeparators(ctx.paths.database()))};
    // The same live set as backupNow is passed. The returned path is the copy made of the previous
    // state, and an empty path is printed as JSON null.
    const Result<QString> restored =
        backup::restore(file, liveFiles(ctx.paths), backupFolder(ctx.paths), SystemClock::instance());
    if (!restored.ok())
        throw Failure{restored.error().message()};
    printJson(
        QJsonObject{{QStringLiteral("restored"), QDir::toNativeSeparators(file)},
                    {QStringLiteral("previous"),
                     restored.value().isEmpty() ? QJsonValue()
                                                : QJsonValue(QDir::toNativeSeparators(restored.value()))}});
    return 0;
}

// {"file":…,"tables":N,"rows":N}
int exportAll(Context &ctx)
{
    requireDatabase(ctx.paths);
    const QString out = outOption(ctx, true);
    const Result<FullExportSummary> written =
        fullexport::write(ctx.paths.database(), {ctx.paths.localStorage(), ctx.paths.ruvanaStore()}, out);
    // The message names the target path ahead of the library's error text.
    if (!written.ok())
        throw Failure{QStringLiteral("cannot write %1: %2").arg(out, written.error().message())};
    printJson(QJsonObject{{QStringLiteral("file"), QDir::toNativeSeparators(written.value().file)},
                          {QStringLiteral("tables"), written.value().tables},
                          {QStringLiteral("rows"), written.value().rows}});
    return 0;
}

// These namespace-scope objects register their commands during static initialisation. Each handler
// returns the process exit code, and a thrown Failure carries its own code.
const Registrar backupCommand{{"backup", "backup [--out FILE]", backupNow}};
const Registrar backupsCommand{{"backups", "backups", listBackups}};
const Registrar restoreCommand{{"restore", "restore FILE", restore}};
const Registrar exportAllCommand{{"export-all", "export-all --out FILE.zip", exportAll}};

} // namespace
} // namespace hestal::cli
