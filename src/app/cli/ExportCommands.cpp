// hestal-cli export milk|sante: the milk or health CSV of the screens, written without the window.
#include "app/cli/Cli.h"

#include "core/db/Database.h"
#include "core/db/RecordExports.h"
#include "core/db/RecordStore.h"
#include "core/host/Startup.h"
#include "core/util/Clock.h"

#include <QDate>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace hestal::cli {
namespace {

// A --from/--to date: YYYY-MM-DD and a real day.
QString dateOption(const Context &ctx, const QString &name)
{
    const auto value = ctx.args.option(name);
    // An absent option returns an empty string, which the filters take as no bound on that side.
    if (!value)
        return {};
    const QDate day = QDate::fromString(*value, Qt::ISODate);
    // The length check accepts only the ten-character YYYY-MM-DD form, and isValid rejects days
    // that do not exist. For example, "2024-02-30" fails.
    if (value->size() != 10 || !day.isValid())
        throw Failure{QStringLiteral("%1 must be a date written YYYY-MM-DD, not \"%2\"").arg(name, *value),
                      64};
    return *value;
}

int exportRecords(Context &ctx)
{
    // The options that take values are declared so their values are not mistaken for the kind.
    const QStringList what = ctx.args.positional({QStringLiteral("--farm"), QStringLiteral("--from"),
                                                  QStringLiteral("--to"), QStringLiteral("--out")});
    const QString kind = what.value(0);
    // Exactly one positional word, and it must be either milk or sante.
    if (what.size() != 1 || (kind != QLatin1String("milk") && kind != QLatin1String("sante")))
        throw Failure{
            QStringLiteral("usage: hestal-cli export milk|sante [--farm ID] [--from DATE] [--to DATE] "
                           "--out FILE"),
            64};
    const auto out = ctx.args.option(QStringLiteral("--out"));
    if (!out || out->isEmpty())
        throw Failure{QStringLiteral("--out FILE is required"), 64};
    const QString farm = ctx.args.option(QStringLiteral("--farm")).value_or(QString());
    const QString from = dateOption(ctx, QStringLiteral("--from"));
    const QString to = dateOption(ctx, QStringLiteral("--to"));
    // Both dates are fixed-width YYYY-MM-DD, so comparing them as strings orders them as dates:
    // "2024-03-01" > "2024-02-28" fails.
    if (!from.isEmpty() && !to.isEmpty() && from > to)
        throw Failure{QStringLiteral("--from %1 is after --to %2").arg(from, to), 64};

    // An export reads what is there: it never creates a database in an empty folder.
    refuseFileAsDataDir(ctx.paths);
    if (!QFileInfo::exists(ctx.paths.database()))
        throw Failure{QStringLiteral("no database at %1; run hestal-cli init").arg(ctx.paths.database())};
    auto db = openLocalDatabase(ctx.paths);
    RecordStore store(*db, SystemClock::instance());
    RecordExport e;
    if (kind == QLatin1String("milk")) {
        MilkListOptions filter;
        filter.elevageId = farm;
        filter.from = from;
        filter.to = to;
        e = milkExport(store, filter);
    } else {
        SanteListOptions filter;
        filter.elevageId = farm;
        filter.from = from;
        filter.to = to;
        e = santeExport(store, filter);
    }
    // This one absolute path is used both for writing and in the output.
    const QString path = QFileInfo(*out).absoluteFilePath();
    const Result<qint64> written = writeExport(e, path);
    if (!written.ok())
        throw Failure{QStringLiteral("cannot write %1: %2").arg(path, written.error().message())};
    // {"rows":N,"file":"…"} in that order (a JSON object would sort its keys).
    const QByteArray file = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
    // The path is JSON-escaped by writing it as a one-element array and dropping the first and
    // last bytes, which are the brackets. This way quotes and backslashes inside it come out
    // escaped.
    std::printf("{\"rows\":%lld,\"file\":%s}\n", static_cast<long long>(written.value()),
                file.mid(1, file.size() - 2).constData());
    return 0;
}

const Registrar exportCommand{
    {"export", "export milk|sante [--farm ID] [--from DATE] [--to DATE] --out FILE", exportRecords}};

} // namespace
} // namespace hestal::cli
