// hestal-cli init / status: create or migrate the local database and report on it.
#include "app/cli/Cli.h"

#include "core/db/ChangeLog.h"
#include "core/db/Database.h"
#include "core/db/Migrations.h"
#include "core/host/Startup.h"

#include <QFileInfo>
#include <QJsonObject>

namespace hestal::cli {
namespace {

int init(Context &ctx)
{
    // A value of 0 is what is passed on when --to-version is absent.
    int upTo = 0;
    if (const auto v = ctx.args.option(QStringLiteral("--to-version"))) {
        bool ok = false;
        upTo = v->toInt(&ok);
        // The value must parse as an integer from 1 to latestSchemaVersion(). For example, with a
        // latest version of 7, "3" passes, while "0", "8" or "3a" fail with exit code 64.
        if (!ok || upTo < 1 || upTo > latestSchemaVersion())
            throw Failure{
                QStringLiteral("--to-version must be a number from 1 to %1").arg(latestSchemaVersion()), 64};
    }
    // The database is created or migrated up to upTo. The version printed is read back from the
    // opened database rather than taken from the request.
    auto db = openLocalDatabase(ctx.paths, upTo);
    printJson(QJsonObject{{QStringLiteral("schema_version"), schemaVersion(*db)}});
    return 0;
}

int status(Context &ctx)
{
    // Reports on the file as it is, on a read-only connection: nothing is migrated or written.
    refuseFileAsDataDir(ctx.paths);
    if (!QFileInfo::exists(ctx.paths.database()))
        throw Failure{QStringLiteral("no database at %1; run hestal-cli init").arg(ctx.paths.database())};
    auto db = inspectLocalDatabase(ctx.paths.database());
    QJsonObject tables;
    // Lists user tables only, leaving out SQLite's internal "sqlite_" tables and the migration
    // bookkeeping table bound as ?1, sorted by name.
    for (const Row &r :
         db->select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                   "LIKE 'sqlite_%' AND name != ?1 ORDER BY name"),
                    {QString::fromLatin1(migrationTable)})) {
        const QString name = r.value(QLatin1String("name")).toString();
        // Names come from sqlite_master, quoted as identifiers.
        QString quoted = name;
        // Doubling each quote keeps the name a single identifier: a table named a"b is counted
        // with SELECT COUNT(*) FROM "a""b".
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        tables.insert(name,
                      db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted)).toLongLong());
    }
    // A file without a change_log table reports 0 pending changes instead of failing the query.
    const QVariant pending = tables.contains(QStringLiteral("change_log"))
                                 ? db->scalar(QStringLiteral("SELECT COUNT(*) FROM change_log WHERE ") +
                                              QLatin1String(ChangeLog::kPushable))
                                 : QVariant(0);
    printJson(QJsonObject{{QStringLiteral("schema_version"), schemaVersion(*db)},
                          {QStringLiteral("tables"), tables},
                          {QStringLiteral("pending_changes"), pending.toLongLong()}});
    return 0;
}

const Registrar initCommand{{"init", "init [--to-version N]", init}};
const Registrar statusCommand{{"status", "status", status}};

} // namespace
} // namespace hestal::cli
