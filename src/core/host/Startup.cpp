#include "host/Startup.h"

#include "BuildConfig.h"
#include "commands/SensorStore.h"
#include "db/Migrations.h"
#include "util/Error.h"

#include <QDir>
#include <QFileInfo>

namespace hestal {

Database::Options localDatabaseOptions()
{
    Database::Options o;
    o.synchronous = Database::Synchronous::Full;
    o.foreignKeys = true;
    o.wal = true;
    o.busyTimeoutMs = 5000;
    return o;
}

std::unique_ptr<Database> openLocalDatabase(const AppPaths &paths, int upToVersion)
{
    if (paths.dataDir.isEmpty())
        throw Error(QStringLiteral("app data dir unavailable"));
    if (!QDir().mkpath(paths.dataDir))
        throw Error(QStringLiteral("cannot create the data folder %1").arg(QDir::toNativeSeparators(paths.dataDir)));
    const QString file = paths.database();
    if (QFileInfo(file).isDir())
        throw Error(QStringLiteral("%1 is a folder, not a database file").arg(QDir::toNativeSeparators(file)));
    auto db = Database::open(file, localDatabaseOptions());
    try {
        applyMigrations(*db, upToVersion);
    } catch (const Error &e) {
        throw Error(QDir::toNativeSeparators(file) + QStringLiteral(": ") + e.message());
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
