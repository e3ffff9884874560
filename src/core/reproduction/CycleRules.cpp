#include "reproduction/CycleRules.h"

#include "db/RecordStore.h"
#include "reproduction/DayMath.h"

#include <QJsonArray>

namespace hestal::cycles {

namespace {

QString str(const QJsonObject &row, const char *key)
{
    return row.value(QLatin1String(key)).toString();
}

std::optional<qint64> storedDate(const QJsonObject &row, const char *key)
{
    return days::parseStored(str(row, key));
}

QJsonArray inseminationsOf(const QJsonObject &cycle)
{
    return cycle.value(QLatin1String("inseminations")).toArray();
}

constexpr int kFreshDays = 42;
constexpr qint64 kMaxLactationDays = 305;

} // namespace

bool isActive(const QJsonObject &cycle)
{
    const QString s = str(cycle, "status");
    return s == QLatin1String("actif") || s == QLatin1String("ACTIVE");
}

Phase activeCyclePhase(const QJsonObject &cycle, qint64 nowMs)
{
    for (const QJsonValue &v : inseminationsOf(cycle)) {
        const QJsonObject ins = v.toObject();
        if (str(ins, "status") != QStringLiteral("réussie"))
            continue;
        // Only the first successful insemination decides.
        if (const auto date = storedDate(ins, "date")) {
            const qint64 d = days::daysSince(*date, nowMs);
            if (d >= 280)
                return {95, QStringLiteral("Parturition imminente"), QStringLiteral("#16a34a")};
            if (d >= 220)
                return {80, QStringLiteral("Tarissement"), QStringLiteral("#0891b2")};
            if (d >= 45)
                return {65, QStringLiteral("Gestation confirmée"), QStringLiteral("#7c3aed")};
            if (d >= 0)
                return {60, QStringLiteral("Diagnostic de gestation"), QStringLiteral("#9333ea")};
        }
        break;
    }
    if (store::truthy(cycle.value(QLatin1String("is_initial_without_calving"))))
        return {40, QStringLiteral("Prête à l'IA"), QStringLiteral("#ea580c")};
    const qint64 sinceCalving = days::daysSince(storedDate(cycle, "calving_date").value_or(nowMs), nowMs);
    if (sinceCalving < kFreshDays)
        return {20, QStringLiteral("Post-partum (Fresh)"), QStringLiteral("#ca8a04")};
    return {40, QStringLiteral("Période de Reproduction"), QStringLiteral("#2563eb")};
}

std::optional<ExpectedEvent> nextExpectedEvent(const QJsonObject &cycle, qint64 nowMs, const QTimeZone &zone)
{
    std::optional<qint64> latestDate;
    QJsonObject latest;
    for (const QJsonValue &v : inseminationsOf(cycle)) {
        const QJsonObject ins = v.toObject();
        const auto date = storedDate(ins, "date");
        if (date && (!latestDate || *date > *latestDate)) {
            latestDate = date;
            latest = ins;
        }
    }
    if (!latestDate || str(latest, "status") == QStringLiteral("échouée"))
        return std::nullopt;

    struct Candidate {
        const char *type;
        const char *label;
        int offset;
    };
    static const Candidate candidates[] = {
        {"HEAT", "Chaleurs", 21},
        {"PREGNANCY_CHECK", "Diagnostic de Gestation", 45},
        {"DRY_OFF", "Tarissement", 220},
        {"CALVING", "Vêlage Attendu", 283},
    };
    const QDate base = days::utcDate(*latestDate);
    const QDate today = days::localDate(nowMs, zone);
    for (const Candidate &c : candidates) {
        const QDate date = base.addDays(c.offset);
        if (date >= today)
            return ExpectedEvent{QLatin1String(c.type), QString::fromUtf8(c.label), date, today.daysTo(date)};
    }
    return std::nullopt;
}

std::optional<qint64> daysInMilk(const QJsonObject &cycle, qint64 nowMs)
{
    const QString lactationStart = str(cycle, "lactation_start");
    const auto from =
        days::parseStored(lactationStart.isEmpty() ? str(cycle, "calving_date") : lactationStart);
    if (!from)
        return std::nullopt;
    return days::daysSince(*from, nowMs);
}

QString daysInMilkColor(qint64 dim)
{
    if (dim > 305)
        return QStringLiteral("#dc2626");
    if (dim > 200)
        return QStringLiteral("#d97706");
    return QStringLiteral("#16a34a");
}

std::optional<qint64> daysUntilPlannedIa(const QJsonObject &cycle, qint64 nowMs)
{
    const auto planned = storedDate(cycle, "next_ia_date");
    if (!planned)
        return std::nullopt;
    return days::ceilDiv(*planned - nowMs, days::kDayMs);
}

bool isPlannedIaDue(const QJsonObject &cycle, qint64 nowMs)
{
    const auto until = daysUntilPlannedIa(cycle, nowMs);
    return until && *until >= 0 && *until <= 7;
}

std::optional<qint64> lactationDaysInMilk(const Rows &cyclesOfAnimal, qint64 nowMs)
{
    std::optional<qint64> latestCalving;
    for (const QJsonObject &cycle : cyclesOfAnimal) {
        if (store::truthy(cycle.value(QLatin1String("is_initial_without_calving"))))
            continue;
        const auto calving = storedDate(cycle, "calving_date");
        if (calving && (!latestCalving || *calving > *latestCalving))
            latestCalving = calving;
    }
    if (!latestCalving)
        return std::nullopt;
    const qint64 dim = days::daysSince(*latestCalving, nowMs);
    if (dim < 0 || dim > kMaxLactationDays)
        return std::nullopt;
    return dim;
}

LactationStage lactationStage(std::optional<qint64> dim)
{
    if (!dim)
        return LactationStage::Unknown;
    if (*dim < 100)
        return LactationStage::Early;
    if (*dim < 200)
        return LactationStage::Mid;
    return LactationStage::Late;
}

QString lactationStageName(LactationStage stage)
{
    switch (stage) {
    case LactationStage::Early:
        return QStringLiteral("early");
    case LactationStage::Mid:
        return QStringLiteral("mid");
    case LactationStage::Late:
        return QStringLiteral("late");
    case LactationStage::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString lactationStageColor(LactationStage stage)
{
    switch (stage) {
    case LactationStage::Early:
        return QStringLiteral("#10b981");
    case LactationStage::Mid:
        return QStringLiteral("#3b82f6");
    case LactationStage::Late:
        return QStringLiteral("#f59e0b");
    case LactationStage::Unknown:
        break;
    }
    return QStringLiteral("#9ca3af");
}

} // namespace hestal::cycles
