#include "ui/reproduction/CycleRules.h"

#include "ui/reproduction/CycleMilestones.h"

#include <QJsonArray>
#include <QTimeZone>
#include <cmath>

namespace hestal::ui {

namespace {
constexpr qint64 kDayMs = 86'400'000;

QString str(const Row &o, const char *name)
{
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isString() ? v.toString().trimmed() : QString();
}

qint64 midnightUtcMs(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
}
} // namespace

bool isActiveCycle(const Row &cycle)
{
    const QString status = cycle.value(QLatin1String("status")).toString();
    return status == QLatin1String(kActiveStatus) || status == QLatin1String(kOnboardingActiveStatus);
}

std::optional<int> daysInMilk(const Row &cycle, const QDateTime &now)
{
    QDate start = recordDate(cycle.value(QLatin1String("lactation_start")));
    if (!start.isValid())
        start = recordDate(cycle.value(QLatin1String("calving_date")));
    if (!start.isValid())
        return std::nullopt;
    const double days = double(now.toMSecsSinceEpoch() - midnightUtcMs(start)) / double(kDayMs);
    return int(std::floor(days));
}

std::optional<int> daysUntilPlannedIa(const Row &cycle, const QDateTime &now)
{
    const QDate planned = recordDate(cycle.value(QLatin1String("next_ia_date")));
    if (!planned.isValid())
        return std::nullopt;
    const double days = double(midnightUtcMs(planned) - now.toMSecsSinceEpoch()) / double(kDayMs);
    return int(std::ceil(days));
}

bool plannedIaDue(const Row &cycle, const QDateTime &now)
{
    const std::optional<int> days = daysUntilPlannedIa(cycle, now);
    return days && *days >= 0 && *days <= 7;
}

QColor daysInMilkColor(int days)
{
    if (days > 305)
        return QColor(QStringLiteral("#dc2626"));
    if (days > 200)
        return QColor(QStringLiteral("#d97706"));
    return QColor(QStringLiteral("#16a34a"));
}

bool hasSuccessfulInsemination(const Row &cycle)
{
    for (const QJsonValue &v : cycle.value(QLatin1String("inseminations")).toArray())
        if (str(v.toObject(), "status") == QStringLiteral("réussie"))
            return true;
    return false;
}

QString shortCalvingType(const QString &stored)
{
    if (stored == QLatin1String("eutocique"))
        return QStringLiteral("Normal");
    if (stored == QLatin1String("dystocie"))
        return QStringLiteral("Assisté");
    if (stored == QStringLiteral("césarienne"))
        return QStringLiteral("Césarienne");
    return {};
}

QString calvingTypeLabel(const QString &stored)
{
    if (stored == QLatin1String("eutocique"))
        return QStringLiteral("Eutocique (Normal)");
    if (stored == QLatin1String("dystocie"))
        return QStringLiteral("Dystocie (Assisté)");
    if (stored == QStringLiteral("césarienne"))
        return QStringLiteral("Césarienne");
    return {};
}

} // namespace hestal::ui
