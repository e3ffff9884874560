/*
 * Builds one farm's reproduction calendar from three read-only queries run in a fixed order:
 * inseminations, then active cycles with a calving date, then stored notifications. The
 * insemination pass records each animal's latest readable insemination day in a local hash. The
 * cycle pass then reads that hash to decide whether to predict a first heat after calving, so the
 * two passes cannot be swapped. getCalendarEvents checks the request, turns the optional bounds
 * into milliseconds, and serialises each event, adding a colour when a colour function is given.
 */
#include "core/reproduction/CalendarEngine.h"

#include "core/db/SqlRows.h"
#include "core/reproduction/CycleRules.h"
#include "core/util/Clock.h"
#include "core/util/DayMath.h"
#include "core/util/Error.h"

#include <QHash>
#include <QJsonArray>

namespace hestal {

namespace {

// An empty name falls back to kUnknownAnimal, so titles such as "IA: " never end with a blank
// name.
QString displayName(const QString &name)
{
    return name.isEmpty() ? QString::fromUtf8(calendar::kUnknownAnimal) : name;
}

// Every event covers a single all-day day. `end` copies `start`, `startMs` keeps the raw instant,
// and `type` is derived from `kind`, so the type text and the kind cannot disagree.
CalendarEvent makeEvent(const QString &id, CalendarEventKind kind, const QString &title, qint64 dayMs,
                        const QString &animalId, const QString &animalName)
{
    CalendarEvent e;
    e.id = id;
    e.kind = kind;
    e.type = calendarEventType(kind);
    e.title = title;
    e.startMs = dayMs;
    e.start = days::isoUtc(dayMs);
    e.end = e.start;
    e.animalId = animalId;
    e.animalName = animalName;
    return e;
}

// Adds whole days of fixed length kDayMs, multiplied in 64 bits. For example, day D plus 21 gives
// D + 21 × kDayMs.
qint64 plusDays(qint64 ms, int n)
{
    return ms + qint64(n) * days::kDayMs;
}

} // namespace

// Several kinds share one type text: both calving kinds give "CALVING" and both heat kinds give
// "HEAT", so only `kind` tells a recorded event from a predicted one. Alert breaks out of the
// switch to the fallback after it, which also covers any value outside the enum.
QString calendarEventType(CalendarEventKind kind)
{
    switch (kind) {
    case CalendarEventKind::Insemination:
        return QStringLiteral("INSEMINATION");
    case CalendarEventKind::PredictedDryOff:
        return QStringLiteral("DRY_OFF");
    case CalendarEventKind::PredictedCalving:
    case CalendarEventKind::RecordedCalving:
        return QStringLiteral("CALVING");
    case CalendarEventKind::PredictedHeat:
    case CalendarEventKind::PredictedHeatAfterCalving:
        return QStringLiteral("HEAT");
    case CalendarEventKind::PredictedPregnancyCheck:
        return QStringLiteral("PREGNANCY_CHECK");
    case CalendarEventKind::Alert:
        break;
    }
    return QStringLiteral("ALERT");
}

// The pairs are inserted in list order, so if a key appears twice the later value replaces the
// earlier one.
QJsonObject CalendarEvent::metaJson() const
{
    QJsonObject o;
    for (const auto &[key, value] : meta)
        o.insert(key, value);
    return o;
}

QJsonObject CalendarEvent::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("start"), start},
                       {QStringLiteral("end"), end},
                       {QStringLiteral("allDay"), allDay},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("animalId"), animalId},
                       {QStringLiteral("animalName"), animalName},
                       {QStringLiteral("meta"), metaJson()}};
}

namespace calendar {

// A status that is not a string, or is empty, counts as pending. "en_attente" is compared
// case-insensitively, but "PENDING" must match exactly.
bool isPendingStatus(const QJsonValue &status)
{
    const QString s = status.isString() ? status.toString() : QString();
    return s.isEmpty() || s.toLower() == QLatin1String("en_attente") || s == QLatin1String("PENDING");
}

// "réussie" is compared case-insensitively and "SUCCESS" exactly. An empty status is pending,
// never successful, so no status belongs to both classes. A status in neither class gets no
// predictions.
bool isSuccessfulStatus(const QJsonValue &status)
{
    const QString s = status.isString() ? status.toString() : QString();
    return s.toLower() == QStringLiteral("réussie") || s == QLatin1String("SUCCESS");
}

} // namespace calendar

QList<CalendarEvent> computeCalendarEvents(Database &db, const QString &elevageId, qint64 startMs,
                                           qint64 endMs, const Clock &clock)
{
    using namespace sqlrows;
    QList<CalendarEvent> events;
    events.reserve(4096);
    // Both bounds are inclusive, so an event at exactly endMs is kept.
    const auto inRange = [&](qint64 ms) { return startMs <= ms && ms <= endMs; };

    // 1–2. Inseminations of animals still in the herd.
    // Latest readable insemination day per animal, for the first-heat prediction after calving.
    QHash<QString, qint64> latestInsemination;
    forEach(
        db,
        QStringLiteral(
            "SELECT i.id, i.animal_id, a.name, i.status, i.date, i.method, i.expected_calving_date "
            "FROM inseminations i JOIN animals a ON a.id = i.animal_id "
            "WHERE a.elevage_id = ?1 AND (a.sortie IS NULL OR a.sortie = '') "
            "AND i.deleted_at IS NULL AND a.deleted_at IS NULL"),
        {elevageId}, [&](const Statement &row) {
            // The date is parsed before anything else. An unreadable date skips both the event and
            // the latest-insemination tracking.
            const auto day = days::parseStored(text(row, 4));
            if (!day)
                return; // an unreadable date gives no event rather than failing the calendar
            const QString id = text(row, 0);
            const QString animal = text(row, 1);
            const QString name = displayName(text(row, 2));
            const QJsonValue status = json(row, 3);
            // Every readable insemination counts here, whatever its status and whether or not it
            // is in range. For example, days D1 < D2 for one animal leave D2 in the hash.
            auto latest = latestInsemination.find(animal);
            if (latest == latestInsemination.end())
                latestInsemination.insert(animal, *day);
            else if (*latest < *day)
                *latest = *day;

            // Only the recorded insemination is range-checked. The predictions below are appended
            // whatever the range.
            if (inRange(*day)) {
                CalendarEvent e = makeEvent(QStringLiteral("ins-") + id, CalendarEventKind::Insemination,
                                            QStringLiteral("IA: ") + name, *day, animal, name);
                const QString method = text(row, 5);
                const QString statusText = status.isString() ? status.toString() : QString();
                // A missing method is shown as "ARTIFICIAL", and a missing status as "en_attente",
                // which matches isPendingStatus treating an empty status as pending.
                e.meta = {{QStringLiteral("type"), method.isEmpty() ? QStringLiteral("ARTIFICIAL") : method},
                          {QStringLiteral("status"),
                           statusText.isEmpty() ? QStringLiteral("en_attente") : statusText}};
                events.append(std::move(e));
            }
            // Each prediction carries its source insemination id. Prediction ids are a per-kind
            // prefix plus that id, so they stay distinct for each insemination and kind.
            const QList<QPair<QString, QJsonValue>> predictionMeta{{QStringLiteral("predictedFrom"), id},
                                                                   {QStringLiteral("isPrediction"), true}};
            const auto predict = [&](const QString &prefix, CalendarEventKind kind, const QString &title,
                                     qint64 dayMs) {
                CalendarEvent e = makeEvent(prefix + id, kind, title + name, dayMs, animal, name);
                e.meta = predictionMeta;
                events.append(std::move(e));
            };
            // A successful insemination on day D predicts dry-off at D+220 and a calving. A
            // pending one predicts a return to heat at D+21 and a pregnancy check at D+45.
            if (calendar::isSuccessfulStatus(status)) {
                predict(QStringLiteral("pred-dry-"), CalendarEventKind::PredictedDryOff,
                        QStringLiteral("Tarissement: "), plusDays(*day, calendar::kDryOffDays));
                // The same expected calving as the insemination's cards: the stored date, else +280.
                const auto calving = cycles::expectedCalvingDate(text(row, 6), text(row, 4));
                // A stored expected calving date is placed at its UTC midnight. Only when
                // expectedCalvingDate yields nothing does the prediction fall back to D +
                // kGestationDays.
                predict(QStringLiteral("pred-calving-"), CalendarEventKind::PredictedCalving,
                        QStringLiteral("Vêlage Prévu: "),
                        calving ? days::utcMidnight(*calving) : plusDays(*day, cycles::kGestationDays));
            } else if (calendar::isPendingStatus(status)) {
                predict(QStringLiteral("pred-heat-"), CalendarEventKind::PredictedHeat,
                        QStringLiteral("Retour Chaleur?: "), plusDays(*day, calendar::kReturnToHeatDays));
                predict(QStringLiteral("pred-check-"), CalendarEventKind::PredictedPregnancyCheck,
                        QStringLiteral("Diag. Gestation: "), plusDays(*day, calendar::kPregnancyCheckDays));
            }
        });

    // 3–4. Active cycles with a calving date.
    forEach(
        db,
        QStringLiteral("SELECT rc.id, rc.animal_id, a.name, rc.calving_date, rc.is_initial_without_calving, "
                       "rc.calf_id FROM reproduction_cycles rc JOIN animals a ON a.id = rc.animal_id "
                       "WHERE rc.status IN ('ACTIVE', 'actif') AND a.elevage_id = ?1 "
                       "AND (a.sortie IS NULL OR a.sortie = '') AND rc.deleted_at IS NULL "
                       "AND a.deleted_at IS NULL"),
        {elevageId}, [&](const Statement &row) {
            // An initial cycle records no calving: onboarding keeps an insemination date in its
            // calving_date, which the insemination's own events already show.
            if (truthy(row, 4))
                return;
            // An unreadable calving date skips both the calving event and the heat prediction.
            const auto calvingDay = days::parseStored(text(row, 3));
            if (!calvingDay)
                return;
            const QString id = text(row, 0);
            const QString animal = text(row, 1);
            const QString name = displayName(text(row, 2));
            // Only the recorded calving is range-checked; the heat prediction below is not.
            if (inRange(*calvingDay)) {
                CalendarEvent e =
                    makeEvent(QStringLiteral("calving-") + id, CalendarEventKind::RecordedCalving,
                              QStringLiteral("Vêlage: ") + name, *calvingDay, animal, name);
                // The calf column's JSON value is passed through as it is.
                e.meta = {{QStringLiteral("calfId"), json(row, 5)}};
                events.append(std::move(e));
            }
            const auto latest = latestInsemination.constFind(animal);
            // The comparison is >=, so an insemination on the calving day itself suppresses the
            // heat prediction. Because the hash ignores the range, inseminations outside the
            // window still count. For example, a calving on day C with no later insemination
            // predicts a heat at C+42.
            const bool inseminatedSince = latest != latestInsemination.cend() && *latest >= *calvingDay;
            if (!inseminatedSince) {
                CalendarEvent e = makeEvent(
                    QStringLiteral("pred-heat-cyc-") + id, CalendarEventKind::PredictedHeatAfterCalving,
                    QStringLiteral("Chaleur Prévue: ") + name,
                    plusDays(*calvingDay, calendar::kFirstHeatAfterCalvingDays), animal, name);
                e.meta = {{QStringLiteral("predictedFromCalving"), true},
                          {QStringLiteral("isPrediction"), true}};
                events.append(std::move(e));
            }
        });

    // 5. Stored notifications of the farm's animals; an older one is shown today.
    const qint64 today = days::localMidnight(clock.nowMs(), clock.timeZone());
    forEach(db,
            QStringLiteral("SELECT n.id, n.type, n.title, n.message, n.created_at, n.animal_id, a.name "
                           "FROM notifications n JOIN animals a ON a.id = n.animal_id "
                           "WHERE a.elevage_id = ?1 AND a.deleted_at IS NULL"),
            {elevageId}, [&](const Statement &row) {
                const auto created = days::parseStored(text(row, 4));
                if (!created)
                    return;
                // Notifications are not range-checked. One created before today is shown today,
                // and one created today or later keeps its own day; for example, one created three
                // days ago appears today.
                CalendarEvent e =
                    makeEvent(QStringLiteral("alert-") + text(row, 0), CalendarEventKind::Alert, text(row, 2),
                              *created < today ? today : *created, text(row, 5), displayName(text(row, 6)));
                e.meta = {{QStringLiteral("type"), json(row, 1)}, {QStringLiteral("notes"), json(row, 3)}};
                events.append(std::move(e));
            });
    return events;
}

QJsonObject getCalendarEvents(Database &db, const Clock &clock, const CalendarRequest &request,
                              const CalendarColor &colorOf)
{
    // An empty farm id returns this failure object before any query runs.
    if (request.elevageId.isEmpty())
        return QJsonObject{{QStringLiteral("success"), false},
                           {QStringLiteral("message"), QStringLiteral("elevageId is required")}};
    // An empty bound takes the fallback. An unreadable bound throws Error, which propagates out of
    // getCalendarEvents instead of producing a success:false object.
    const auto bound = [&](const QString &text, qint64 fallback) {
        if (text.isEmpty())
            return fallback;
        const auto ms = days::parseBound(text, clock.timeZone());
        if (!ms)
            throw Error(QStringLiteral("Invalid date: ") + text);
        return *ms;
    };
    // With neither bound given, the range runs from 0 to kMaxInstantMs, so every recorded event is
    // in range.
    const qint64 start = bound(request.start, 0);
    const qint64 end = bound(request.end, days::kMaxInstantMs);
    QJsonArray events;
    for (const CalendarEvent &e : computeCalendarEvents(db, request.elevageId, start, end, clock)) {
        QJsonObject json = e.toJson();
        // Without colorOf, the "color" key is absent rather than empty.
        if (colorOf)
            json.insert(QStringLiteral("color"), colorOf(e.kind));
        events.append(json);
    }
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("events"), events}};
}

} // namespace hestal
