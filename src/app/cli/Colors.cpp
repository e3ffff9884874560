/*
 * Maps each calendar event kind to a fixed "#rrggbb" string for command-line output; no colour is
 * computed. Both heat predictions share one value, and Alert falls through to the default returned
 * after the switch, as does any value outside the listed cases.
 */
#include "app/cli/Colors.h"

namespace hestal::cli {

QString calendarEventColor(CalendarEventKind kind)
{
    switch (kind) {
    case CalendarEventKind::Insemination:
        return QStringLiteral("#3b82f6");
    case CalendarEventKind::PredictedDryOff:
        return QStringLiteral("#6b7280");
    case CalendarEventKind::PredictedCalving:
        return QStringLiteral("#22c55e");
    case CalendarEventKind::PredictedHeat:
    case CalendarEventKind::PredictedHeatAfterCalving:
        return QStringLiteral("#ec4899");
    case CalendarEventKind::PredictedPregnancyCheck:
        return QStringLiteral("#f97316");
    case CalendarEventKind::RecordedCalving:
        return QStringLiteral("#166534");
    case CalendarEventKind::Alert:
        break;
    }
    return QStringLiteral("#ef4444");
}

} // namespace hestal::cli
