// hestal-cli calendar / alerts / heat-score: the reproduction calendar, one alert-generator run
// and the heat score, checked from outside the window.
#include "app/cli/Cli.h"
#include "app/cli/Colors.h"

#include "core/db/RecordStore.h"
#include "core/heat/HeatScoreModel.h"
#include "core/host/Startup.h"
#include "core/platform/Notifier.h"
#include "core/reproduction/AlertGenerator.h"
#include "core/reproduction/CalendarEngine.h"
#include "core/reproduction/ICalendar.h"
#include "core/util/Clock.h"
#include "core/util/DayMath.h"
#include "core/util/Error.h"

#include <QJsonArray>
#include <QSaveFile>
#include <cmath>

namespace hestal::cli {
namespace {

// The exit code used for every usage error in this file.
constexpr int kUsage = 64;

// Empty text means no bound and returns the fallback. Anything else must parse in the system
// clock's time zone, or the command fails with a usage error naming the text.
qint64 bound(const QString &text, qint64 fallback)
{
    if (text.isEmpty())
        return fallback;
    const auto ms = days::parseBound(text, SystemClock::instance().timeZone());
    if (!ms)
        throw Failure{QStringLiteral("Invalid date: ") + text, kUsage};
    return *ms;
}

int calendar(Context &ctx)
{
    CalendarRequest request;
    // Absent options become empty strings in the request.
    request.elevageId = ctx.args.option(QStringLiteral("--farm")).value_or(QString());
    request.start = ctx.args.option(QStringLiteral("--start")).value_or(QString());
    request.end = ctx.args.option(QStringLiteral("--end")).value_or(QString());
    const auto icsPath = ctx.args.option(QStringLiteral("--ics"));
    // Without a farm there is no calendar: that is what gets reported, whatever the dates say.
    const bool farmGiven = !request.elevageId.isEmpty();
    // --ics without --farm is refused before the database is opened.
    if (!farmGiven && icsPath)
        throw Failure{QStringLiteral("elevageId is required"), kUsage};
    // Without a farm the dates are never parsed, so a bad --start cannot fail. Start 0 and end
    // kMaxInstantMs then cover the whole range. These bounds feed only the ICS path; the JSON path
    // hands the raw strings in request to getCalendarEvents.
    const qint64 start = farmGiven ? bound(request.start, 0) : 0;
    const qint64 end = farmGiven ? bound(request.end, days::kMaxInstantMs) : days::kMaxInstantMs;

    auto db = openLocalDatabase(ctx.paths);
    const Clock &clock = SystemClock::instance();
    RecordStore store(*db, clock);
    if (!icsPath) {
        printJson(getCalendarEvents(*db, clock, request, calendarEventColor));
        return 0;
    }

    // The file keeps each event's details in their display order, which JSON objects lose.
    const QList<CalendarEvent> events = computeCalendarEvents(*db, request.elevageId, start, end, clock);
    QString farmName = request.elevageId;
    // If no farm record has that id, the calendar title falls back to the id itself.
    if (const auto farm = store.elevages.get(request.elevageId))
        farmName = farm->value(QLatin1String("name")).toString();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile file(*icsPath);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure{QStringLiteral("cannot write %1: %2").arg(*icsPath, file.errorString())};
    file.write(
        ical::exportEvents(events, clock.nowMs(), QStringLiteral("Hestal — ") + farmName, clock.timeZone()));
    if (!file.commit())
        throw Failure{QStringLiteral("cannot write %1: %2").arg(*icsPath, file.errorString())};
    printJson(QJsonObject{{QStringLiteral("file"), *icsPath}, {QStringLiteral("events"), events.size()}});
    return 0;
}

int alerts(Context &ctx)
{
    auto db = openLocalDatabase(ctx.paths);
    RecordStore store(*db, SystemClock::instance());
    const auto notifier = createPlatformNotifier();
    // One generator pass with the platform notifier; afterwards every stored notification is
    // printed, not only the new ones.
    syncNotificationsToDb(*db, store.clock(), notifier.get());
    QJsonArray rows;
    for (const Row &r : store.notifications.list(-1)) // SQLite reads a negative limit as none
        rows.append(r);
    printJson(rows);
    return 0;
}

double number(const QString &text, const QString &what)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    // Rejects text that does not parse as a number and also non-finite values. For example, "inf"
    // converts with ok set but is refused by isfinite.
    if (!ok || !std::isfinite(v))
        throw Failure{QStringLiteral("%1 must be a number, got \"%2\"").arg(what, text), kUsage};
    return v;
}

int heatScore(Context &ctx)
{
    // --threshold is declared as taking a value, so "--threshold 0.7" does not count its 0.7 as
    // one of the seven values.
    const QStringList values = ctx.args.positional({QStringLiteral("--threshold")});
    if (values.size() != 7)
        throw Failure{
            QStringLiteral("heat-score needs seven values: activity mounts posture delta_t distance "
                           "gradient entropy"),
            kUsage};
    HeatFeatures f;
    const auto &specs = HeatScoreModel::features();
    // Each value is written, in spec order, into the HeatFeatures member that spec points to. A
    // bad value's error names that spec's input.
    for (size_t i = 0; i < specs.size(); ++i)
        f.*specs[i].value = number(values.at(qsizetype(i)), QLatin1String(specs[i].input));
    // The model's default threshold applies unless --threshold is given.
    double threshold = HeatScoreModel::kDefaultAlertThreshold;
    if (const auto t = ctx.args.option(QStringLiteral("--threshold")))
        threshold = number(*t, QStringLiteral("--threshold"));
    printJson(HeatScoreModel::compute(f, threshold).toJson());
    return 0;
}

const Registrar calendarCommand{
    {"calendar", "calendar [--farm ID] [--start ISO] [--end ISO] [--ics FILE]", calendar}};
const Registrar alertsCommand{{"alerts", "alerts", alerts}};
const Registrar heatScoreCommand{{"heat-score", "heat-score A M P D G R E [--threshold T]", heatScore}};

} // namespace
} // namespace hestal::cli
