// hestal-cli heat-scan: heat detection over the collar readings already stored, one JSON line per
// judged window.
#include "app/cli/Cli.h"

#include "core/db/RecordStore.h"
#include "core/heat/HeatScan.h"
#include "core/host/Startup.h"
#include "core/util/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace hestal::cli {
namespace {

// The same trick as in the export command: the string becomes a one-element compact JSON array,
// and the brackets are cut off to leave a quoted, escaped string.
QByteArray jsonText(const QString &s)
{
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

QByteArray number(double v)
{
    // Always fixed notation with three decimals. For example, 0.5 gives "0.500" and 12 gives
    // "12.000".
    return QByteArray::number(v, 'f', 3);
}

// {"animal_number":…,"window_end":…,"features":{…},"hs":…,"is_alert":…,"confidence":…,"ready":…}
// in that order (a JSON object would sort its keys).
QByteArray windowLine(const QString &animal, const HeatWindow &w)
{
    QByteArray line = "{\"animal_number\":" + jsonText(animal) +
                      ",\"window_end\":" + jsonText(heatTimeText(w.end)) + ",\"features\":{";
    const auto &specs = HeatScoreModel::features();
    for (size_t i = 0; i < specs.size(); ++i)
        line += (i ? ",\"" : "\"") + QByteArray(specs[i].key) + "\":" + number(w.features.*specs[i].value);
    line += "},\"hs\":" + number(w.score.heatScore) +
            ",\"is_alert\":" + (w.score.isAlert ? "true" : "false") +
            ",\"confidence\":" + jsonText(heatConfidenceName(w.score.confidence)) +
            ",\"ready\":" + (w.ready ? "true" : "false") + "}\n";
    return line;
}

int heatScan(Context &ctx)
{
    HeatScanOptions options;
    options.animalNumber = ctx.args.option(QStringLiteral("--animal")).value_or(QString()).trimmed();
    if (const auto since = ctx.args.option(QStringLiteral("--since"))) {
        // A plain date must be ten characters and a real day, and it is kept as given. Otherwise
        // the text must parse as an ISO date-time, which is converted to UTC and rewritten. For
        // example, "2024-05-01T10:00:00+02:00" becomes "2024-05-01T08:00:00Z".
        const bool day = since->size() == 10 && QDate::fromString(*since, Qt::ISODate).isValid();
        const QDateTime at = QDateTime::fromString(*since, Qt::ISODate);
        if (!day && !at.isValid())
            throw Failure{
                QStringLiteral("--since must be a date YYYY-MM-DD or a UTC time YYYY-MM-DDThh:mm:ssZ, "
                               "not \"%1\"")
                    .arg(*since),
                64};
        options.since = day ? *since : at.toUTC().toString(Qt::ISODate);
    }
    refuseFileAsDataDir(ctx.paths);
    if (!QFileInfo::exists(ctx.paths.database()))
        throw Failure{QStringLiteral("no database at %1; run hestal-cli init").arg(ctx.paths.database())};
    auto db = openLocalDatabase(ctx.paths);
    // The farm's own threshold and window length.
    RecordStore store(*db, SystemClock::instance());
    const Row config = store.heat.configGet();
    // A missing or non-numeric value keeps the default already held in options.config.
    options.config.alertThreshold =
        config.value(QLatin1String("alert_threshold")).toDouble(options.config.alertThreshold);
    options.config.windowHours =
        config.value(QLatin1String("window_hours")).toDouble(options.config.windowHours);
    // The offset is taken once, at the current instant, and converted from seconds to minutes. For
    // example, 7200 gives 120.
    options.config.utcOffsetMinutes =
        SystemClock::instance().timeZone().offsetFromUtc(QDateTime::currentDateTimeUtc()) / 60;
    // Each judged window is written as one line as soon as the scan reports it. stdout is flushed
    // once, after the whole scan.
    scanStoredReadings(*db, options, [](const QString &animal, const HeatWindow &w) {
        const QByteArray line = windowLine(animal, w);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    });
    std::fflush(stdout);
    return 0;
}

const Registrar heatScanCommand{{"heat-scan", "heat-scan [--animal N] [--since DATE]", heatScan}};

} // namespace
} // namespace hestal::cli
