/*
 * Maps stored health event types and workflow statuses to what the health screen shows. A fixed,
 * ordered table gives each type its emoji, badge tone and bar colour, and a lookup falls back to
 * its last entry. Translation keys are built from the stored strings, and an empty status counts
 * as draft.
 */
#include "ui/health/HealthTypes.h"

namespace hestal::ui {

const QList<HealthType> &healthTypes()
{
    static const QList<HealthType> types = {
        {"VACCINATION", "💉", Tone::Green, QColor(0x10, 0xb9, 0x81)},
        {"TREATMENT", "💊", Tone::Blue, QColor(0x3b, 0x82, 0xf6)},
        {"DIAGNOSIS", "🔍", Tone::Gold, QColor(0xf5, 0x9e, 0x0b)},
        {"DEWORMING", "🐛", Tone::Green, QColor(0x10, 0xb9, 0x81)},
        {"OTHER", "📋", Tone::Muted, QColor(0x6b, 0x72, 0x80)},
    };
    return types;
}

const HealthType &healthTypeOf(const QString &stored)
{
    // The match is exact and case-sensitive. Anything unmatched, such as "" or "vaccination", gets
    // the last entry, OTHER, so the returned reference is always valid.
    for (const HealthType &t : healthTypes())
        if (stored == QLatin1String(t.value))
            return t;
    return healthTypes().last();
}

QString healthTypeKey(const QString &stored)
{
    // Goes through healthTypeOf, so an unknown stored type yields "sante_other".
    return QStringLiteral("sante_") + QString::fromLatin1(healthTypeOf(stored).value).toLower();
}

Tone healthStatusTone(const QString &status)
{
    if (status.isEmpty() || status == QLatin1String("draft"))
        return Tone::Muted;
    if (status == QLatin1String("pending_review"))
        return Tone::Gold;
    if (status == QLatin1String("diagnosed"))
        return Tone::Blue;
    if (status == QLatin1String("treated"))
        return Tone::Teal;
    if (status == QLatin1String("closed"))
        return Tone::Green;
    return Tone::Muted;
}

QString healthStatusKey(const QString &status)
{
    return QStringLiteral("sante_status_") + (status.isEmpty() ? QStringLiteral("draft") : status);
}

} // namespace hestal::ui
