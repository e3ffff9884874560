#include "core/host/Startup.h"

#include "core/collar/SensorStore.h"
#include "core/db/Backup.h"
#include "core/db/Migrations.h"
#include "core/util/BuildConfig.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"
#include "core/util/PrivateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace hestal {

void refuseFileAsDataDir(const AppPaths &paths)
{
    const QFileInfo info(paths.dataDir);
    if (info.exists() && !info.isDir())
        throw Error(QStringLiteral("the data folder %1 is a file, not a folder")
                        .arg(QDir::toNativeSeparators(paths.dataDir)));
}

void prepareDataDir(const AppPaths &paths)
{
    if (paths.dataDir.isEmpty())
        throw Error(QStringLiteral("app data dir unavailable"));
    refuseFileAsDataDir(paths);
    const QString shown = QDir::toNativeSeparators(paths.dataDir);
    if (!QFileInfo::exists(paths.dataDir)) {
        if (!makePrivateDir(paths.dataDir))
            throw Error(QStringLiteral("cannot create the data folder %1").arg(shown));
    } else if (QDir::cleanPath(paths.dataDir) == QDir::cleanPath(AppPaths::defaultDataDir())) {
        // Versions before this one left the per-user folder readable by every user.
        restrictToOwner(paths.dataDir);
    }
    const QFileInfo file(paths.database());
    if (file.exists() && !file.isDir() && !file.isWritable())
        throw Error(ErrorKind::ReadOnly, QStringLiteral("%1: the database file is read-only")
                                             .arg(QDir::toNativeSeparators(paths.database())));
    if (!QFileInfo(paths.dataDir).isWritable())
        throw Error(
            ErrorKind::ReadOnly,
            QStringLiteral("the data folder %1 cannot be written: no permission to write in it").arg(shown));
}

namespace {

// A connection that never writes: the checks run before a refused file could be touched.
std::unique_ptr<Database> openForReading(const QString &file)
{
    Database::Options options = localDatabaseOptions();
    options.readOnly = true;
    options.create = false;
    options.wal = false;
    return Database::open(file, options);
}

void quickCheck(Database &db)
{
    QString problem;
    try {
        // The first problem is enough to refuse the file; the quick check leaves out the slow
        // comparison of every index with its table.
        problem = db.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString();
    } catch (const Error &e) {
        problem = e.message();
    }
    if (problem != QLatin1String("ok"))
        throw Error(ErrorKind::Corrupt, QStringLiteral("%1 is damaged (integrity check: %2)")
                                            .arg(QDir::toNativeSeparators(db.path()), problem.simplified()));
}

// Runs one step of the start; its failure carries that step.
template <class Step> decltype(auto) during(StartupProblem problem, Step &&step)
{
    try {
        return step();
    } catch (const StartupError &) {
        throw;
    } catch (const Error &e) {
        throw StartupError(problem, e);
    }
}

} // namespace

void checkDatabaseIntegrity(const QString &file)
{
    quickCheck(*openForReading(file));
}

std::unique_ptr<QThread> startIntegrityCheck(const QString &file, QObject *context,
                                             std::function<void(const QString &failure)> done)
{
    auto failure = std::make_shared<QString>();
    std::unique_ptr<QThread> thread(QThread::create([file, failure] {
        try {
            checkDatabaseIntegrity(file);
        } catch (const Error &e) {
            *failure = e.message();
        }
    }));
    // Queued to the context's thread; the text is complete once the thread has finished.
    QObject::connect(thread.get(), &QThread::finished, context,
                     [failure, done = std::move(done)] { done(*failure); });
    thread->start();
    return thread;
}

std::unique_ptr<Database> inspectLocalDatabase(const QString &file, bool integrity)
{
    // A file SQLite cannot read as a database fails here, before its version is known.
    auto db = during(StartupProblem::Damaged, [&] {
        auto reading = openForReading(file);
        schemaVersion(*reading);
        return reading;
    });
    during(StartupProblem::NewerVersion, [&] { refuseNewerSchema(*db); });
    if (integrity)
        during(StartupProblem::Damaged, [&] { quickCheck(*db); });
    return db;
}

std::unique_ptr<Database> openLocalDatabase(const AppPaths &paths, int upToVersion, IntegrityCheck integrity)
{
    during(StartupProblem::DataFolder, [&] { prepareDataDir(paths); });
    const QString file = paths.database();
    const QFileInfo info(file);
    if (info.isDir())
        throw StartupError(
            StartupProblem::DataFolder,
            Error(QStringLiteral("%1 is a folder, not a database file").arg(QDir::toNativeSeparators(file))));
    if (info.exists()) {
        auto existing = inspectLocalDatabase(file, false);
        // A migration writes to the file: a damaged one is refused before that.
        const int target = upToVersion > 0 ? upToVersion : latestSchemaVersion();
        const int version = schemaVersion(*existing);
        if (integrity == IntegrityCheck::Now || version < target)
            during(StartupProblem::Damaged, [&] { quickCheck(*existing); });
        // A migration rewrites the tables: the file as it was is kept first, and a copy that
        // cannot be made stops the start before anything is changed.
        if (version > 0 && version < target) {
            existing.reset();
            const Result<QString> saved =
                backup::take(BackupSources{file, {paths.ruvanaStore(), paths.localStorage()}},
                             paths.dataDir + QStringLiteral("/backups"), SystemClock::instance(),
                             QStringLiteral("before-migration"));
            if (!saved.ok())
                throw StartupError(
                    StartupProblem::Update,
                    Error(saved.error().kind(),
                          QStringLiteral("no backup could be made before updating the database: %1")
                              .arg(saved.error().message())));
        }
        // Files of older versions were readable by every user.
        const QStringList own{file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                              paths.localStorage(), paths.ruvanaStore()};
        for (const QString &path : own)
            restrictToOwner(path);
    } else {
        // SQLite gives its -wal and -shm files the permissions of the database file.
        createPrivateFile(file);
    }
    auto db =
        during(StartupProblem::DataFolder, [&] { return Database::open(file, localDatabaseOptions()); });
    try {
        applyMigrations(*db, upToVersion);
    } catch (const Error &e) {
        throw StartupError(StartupProblem::Update, Error(e.kind(), QDir::toNativeSeparators(file) +
                                                                       QStringLiteral(": ") + e.message()));
    }
    return db;
}

QString defaultApiUrl()
{
    QString url = qEnvironmentVariable("HESTAL_DEFAULT_API_URL");
    if (url.isEmpty())
        url = QString::fromLatin1(build::defaultApiUrl);
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

void runStartupPurge(const AppPaths &paths)
{
    if (paths.dataDir.isEmpty())
        return;
    // The result is deliberately dropped: an old reading left behind is harmless.
    (void)SensorStore(paths.database()).purgeOldSensorData();
}

} // namespace hestal
