#pragma once
// What the calendar screen computes around the engine's events: the day an event belongs to (its
// start as a local date), the month grid's shape (weeks from Monday in every language), the
// coming events of the side list, and each kind's colour and dictionary keys.
#include "core/reproduction/CalendarEngine.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QTimeZone>

namespace hestal::ui::calendar {

// Kinds of the filter, in chip order; "ALL" first.
[[nodiscard]] const QStringList &filterKinds();
[[nodiscard]] QColor kindColor(const QString &type);
[[nodiscard]] const char *filterKey(const QString &type); // "filter_all", "cal_filter_heat", …
[[nodiscard]] const char *typeKey(const QString &type);   // "cal_type_heat", …
[[nodiscard]] QString kindIcon(const QString &type);

// The local calendar day of an event's start in `zone`.
[[nodiscard]] QDate eventDay(const CalendarEvent &event, const QTimeZone &zone);
// The Monday of the week holding `day`.
[[nodiscard]] QDate mondayOf(const QDate &day);

// The days a month grid shows: from the Monday on or before the 1st to the Sunday on or after
// the last day, whole weeks only (leading and trailing days of the neighbouring months
// included).
struct MonthSpan {
    QDate first, last;
    int offset = 0; // days of the previous month before the 1st (Monday 0 … Sunday 6)
    int weeks = 0;
};
[[nodiscard]] MonthSpan monthSpan(int year, int month);

// Events by day, in event-list order, with APPOINTMENT left out and `kind` ("ALL" or a type)
// applied.
using DayEvents = QHash<QDate, QList<CalendarEvent>>;
[[nodiscard]] DayEvents byDay(const QList<CalendarEvent> &events, const QString &kind, const QTimeZone &zone);

// The side list: events starting from today 00:00 local to today + 60 days 00:00 local, both
// included, by start, the first 15. Every kind.
[[nodiscard]] QList<CalendarEvent> upcoming(const QList<CalendarEvent> &events, const QDate &today,
                                            const QTimeZone &zone);

// The engine's events for the screen: APPOINTMENT never shows.
[[nodiscard]] QList<CalendarEvent> shown(QList<CalendarEvent> events);

} // namespace hestal::ui::calendar
