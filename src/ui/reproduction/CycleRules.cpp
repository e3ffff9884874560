/*
 * Maps cycle records and stored calving-type codes to what the reproduction screens display: a
 * theme colour for a days-in-milk count, whether any insemination of a cycle succeeded, and a
 * short or long calving label. Each function is stateless and reads only its argument, plus the
 * current theme for the colour.
 */
#include "ui/reproduction/CycleRules.h"

#include "ui/kit/SemanticPalette.h"
#include "ui/kit/Theme.h"

#include <QJsonArray>

namespace hestal::ui {

QColor daysInMilkColor(qint64 days)
{
    // The core rules pick the band and the palette of the current theme's name turns it into a
    // colour, so the same count can give a different colour after a theme change.
    return SemanticPalette::forTheme(Theme::current().name).daysInMilk(cycles::daysInMilkBand(days));
}

bool hasSuccessfulInsemination(const Row &cycle)
{
    // A missing or non-array "inseminations" value reads as an empty array, so such a cycle gives
    // false; each status is trimmed, so surrounding spaces still match.
    for (const QJsonValue &v : cycle.value(QLatin1String("inseminations")).toArray())
        if (v.toObject().value(QLatin1String("status")).toString().trimmed() == QStringLiteral("réussie"))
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
