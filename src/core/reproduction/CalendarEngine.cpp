#include "reproduction/CalendarEngine.h"

#include "db/RecordStore.h"
#include "reproduction/DayMath.h"
#include "util/Clock.h"
#include "util/Error.h"

#include <QHash>
#include <QJsonArray>

namespace hestal {

namespace {

const QString kInseminationColor = QStringLiteral("#3b82f6");
const QString kDryOffColor = QStringLiteral("#6b7280");
const QString kPredictedCalvingColor = QStringLiteral("#22c55e");
const QString kHeatColor = QStringLiteral("#ec4899");
const QString kCheckColor = QStringLiteral("#f97316");
const QString kCalvingColor = QStringLiteral("#166534");
const QString kAlertColor = QStringLiteral("#ef4444");

QString str(const Row &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

QString animalName(const Row &row)
{
    const QString name = str(row, "animal_name");
    return name.isEmpty() ? QString::fromUtf8(calendar::kUnknownAnimal) : name;
}

CalendarEvent makeEvent(const QString &id, const QString &type, const QString &title, const QString &color,
                        qint64 dayMs, const Row &source)
{
    CalendarEvent e;
    e.id = id;
    e.type = type;
    e.title = title;
    e.color = color;
    e.startMs = dayMs;
    e.start = days::isoUtc(dayMs);
    e.end = e.start;
    e.animalId = str(source, "animal_id");
    e.animalName = animalName(source);
    return e;
}

qint64 plusDays(qint64 ms, int n)
{
    return ms + qint64(n) * days::kDayMs;
}

} // namespace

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
                       {QStringLiteral("color"), color},
                       {QStringLiteral("animalId"), animalId},
                       {QStringLiteral("animalName"), animalName},
                       {QStringLiteral("meta"), metaJson()}};
}

namespace calendar {

bool isPendingStatus(const QJsonValue &status)
{
    const QString s = status.isString() ? status.toString() : QString();
    return s.isEmpty() || s.toLower() == QLatin1String("en_attente") || s == QLatin1String("PENDING");
}

bool isSuccessfulStatus(const QJsonValue &status)
{
    const QString s = status.isString() ? status.toString() : QString();
    return s.toLower() == QStringLiteral("réussie") || s == QLatin1String("SUCCESS");
}

} // namespace calendar

QList<CalendarEvent> computeCalendarEvents(Database &db, const QString &elevageId, qint64 startMs, qint64 endMs,
                                           const Clock &clock, const QTimeZone &zone)
{
    QList<CalendarEvent> events;
    const auto inRange = [&](qint64 ms) { return startMs <= ms && ms <= endMs; };

    // 1–2. Inseminations of animals still in the herd.
    const Rows inseminations = db.select(
        QStringLiteral("SELECT i.id, i.animal_id, a.name AS animal_name, i.status, i.date, i.expected_calving_date, "
                       "i.method FROM inseminations i JOIN animals a ON a.id = i.animal_id "
                       "WHERE a.elevage_id = ?1 AND (a.sortie IS NULL OR a.sortie = '')"),
        {elevageId});
    events.reserve(inseminations.size() * 3);
    // Latest readable insemination day per animal, for the first-heat prediction after calving.
    QHash<QString, qint64> latestInsemination;
    for (const Row &ins : inseminations) {
        const auto day = days::parseStored(str(ins, "date"));
        if (!day)
            continue; // an unreadable date gives no event rather than failing the calendar
        const QString id = str(ins, "id");
        const QString name = animalName(ins);
        const QString animal = str(ins, "animal_id");
        auto latest = latestInsemination.find(animal);
        if (latest == latestInsemination.end())
            latestInsemination.insert(animal, *day);
        else if (*latest < *day)
            *latest = *day;

        const QJsonValue status = ins.value(QLatin1String("status"));
        if (inRange(*day)) {
            CalendarEvent e = makeEvent(QStringLiteral("ins-") + id, QStringLiteral("INSEMINATION"),
                                        QStringLiteral("IA: ") + name, kInseminationColor, *day, ins);
            const QString method = str(ins, "method");
            const QString statusText = status.isString() ? status.toString() : QString();
            e.meta = {{QStringLiteral("type"), method.isEmpty() ? QStringLiteral("ARTIFICIAL") : method},
                      {QStringLiteral("status"), statusText.isEmpty() ? QStringLiteral("en_attente") : statusText}};
            events << e;
        }
        const QList<QPair<QString, QJsonValue>> predictionMeta{{QStringLiteral("predictedFrom"), id},
                                                                {QStringLiteral("isPrediction"), true}};
        if (calendar::isSuccessfulStatus(status)) {
            CalendarEvent dry = makeEvent(QStringLiteral("pred-dry-") + id, QStringLiteral("DRY_OFF"),
                                          QStringLiteral("Tarissement: ") + name, kDryOffColor,
                                          plusDays(*day, calendar::kDryOffDays), ins);
            dry.meta = predictionMeta;
            CalendarEvent calving = makeEvent(QStringLiteral("pred-calving-") + id, QStringLiteral("CALVING"),
                                              QStringLiteral("Vêlage Prévu: ") + name, kPredictedCalvingColor,
                                              plusDays(*day, calendar::kPredictedCalvingDays), ins);
            calving.meta = predictionMeta;
            events << dry << calving;
        } else if (calendar::isPendingStatus(status)) {
            CalendarEvent heat = makeEvent(QStringLiteral("pred-heat-") + id, QStringLiteral("HEAT"),
                                           QStringLiteral("Retour Chaleur?: ") + name, kHeatColor,
                                           plusDays(*day, calendar::kReturnToHeatDays), ins);
            heat.meta = predictionMeta;
            CalendarEvent check = makeEvent(QStringLiteral("pred-check-") + id, QStringLiteral("PREGNANCY_CHECK"),
                                            QStringLiteral("Diag. Gestation: ") + name, kCheckColor,
                                            plusDays(*day, calendar::kPregnancyCheckDays), ins);
            check.meta = predictionMeta;
            events << heat << check;
        }
    }

    // 3–4. Active cycles with a calving date.
    const Rows cycles = db.select(
        QStringLiteral("SELECT rc.id, rc.animal_id, a.name AS animal_name, rc.calving_date, "
                       "rc.is_initial_without_calving, rc.status, rc.calf_id FROM reproduction_cycles rc "
                       "JOIN animals a ON a.id = rc.animal_id WHERE rc.status IN ('ACTIVE', 'actif') "
                       "AND a.elevage_id = ?1 AND (a.sortie IS NULL OR a.sortie = '')"),
        {elevageId});
    for (const Row &cycle : cycles) {
        const auto calvingDay = days::parseStored(str(cycle, "calving_date"));
        if (!calvingDay)
            continue;
        const QString id = str(cycle, "id");
        const QString name = animalName(cycle);
        if (inRange(*calvingDay)) {
            CalendarEvent e = makeEvent(QStringLiteral("calving-") + id, QStringLiteral("CALVING"),
                                        QStringLiteral("Vêlage: ") + name, kCalvingColor, *calvingDay, cycle);
            e.meta = {{QStringLiteral("calfId"), cycle.value(QLatin1String("calf_id"))}};
            events << e;
        }
        const bool initial = store::truthy(cycle.value(QLatin1String("is_initial_without_calving")));
        const auto latest = latestInsemination.constFind(str(cycle, "animal_id"));
        const bool inseminatedSince = latest != latestInsemination.cend() && *latest >= *calvingDay;
        if (!initial && !inseminatedSince) {
            CalendarEvent e = makeEvent(QStringLiteral("pred-heat-cyc-") + id, QStringLiteral("HEAT"),
                                        QStringLiteral("Chaleur Prévue: ") + name, kHeatColor,
                                        plusDays(*calvingDay, calendar::kFirstHeatAfterCalvingDays), cycle);
            e.meta = {{QStringLiteral("predictedFromCalving"), true}, {QStringLiteral("isPrediction"), true}};
            events << e;
        }
    }

    // 5. Stored notifications of the farm's animals; an older one is shown today.
    const Rows notifications = db.select(
        QStringLiteral("SELECT n.id, n.type, n.title, n.message, n.created_at, n.animal_id, a.name AS animal_name "
                       "FROM notifications n JOIN animals a ON a.id = n.animal_id WHERE a.elevage_id = ?1"),
        {elevageId});
    const qint64 today = days::localMidnight(clock.nowMs(), zone);
    for (const Row &n : notifications) {
        const auto created = days::parseStored(str(n, "created_at"));
        if (!created)
            continue;
        CalendarEvent e = makeEvent(QStringLiteral("alert-") + str(n, "id"), QStringLiteral("ALERT"),
                                    str(n, "title"), kAlertColor, *created < today ? today : *created, n);
        e.meta = {{QStringLiteral("type"), n.value(QLatin1String("type"))},
                  {QStringLiteral("notes"), n.value(QLatin1String("message"))}};
        events << e;
    }
    return events;
}

QJsonObject getCalendarEvents(Database &db, const Clock &clock, const CalendarRequest &request, const QTimeZone &zone)
{
    if (request.elevageId.isEmpty())
        return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), QStringLiteral("elevageId is required")}};
    const auto bound = [&](const QString &text, qint64 fallback) {
        if (text.isEmpty())
            return fallback;
        const auto ms = days::parseBound(text, zone);
        if (!ms)
            throw Error(QStringLiteral("Invalid date: ") + text);
        return *ms;
    };
    const qint64 start = bound(request.start, 0);
    const qint64 end = bound(request.end, days::kMaxInstantMs);
    QJsonArray events;
    for (const CalendarEvent &e : computeCalendarEvents(db, request.elevageId, start, end, clock, zone))
        events.append(e.toJson());
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("events"), events}};
}

} // namespace hestal
