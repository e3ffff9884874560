/*
 * Maps each event kind to its colour, filter and label dictionary keys and icon name through one
 * table, and derives the dates the calendar screen groups and lists events by. Every lookup goes
 * through kindOf, so all the accessors agree on one row per type. byDay, upcoming and shown each
 * drop APPOINTMENT events. Day boundaries come from the zone passed in.
 */
#include "ui/calendar/CalendarRules.h"

#include <QDateTime>
#include <algorithm>

namespace hestal::ui::calendar {

namespace {
struct Kind {
    const char *type, *color, *filter, *label, *icon;
};
// The screen's own colours per type, not the events' colours.
const Kind kKinds[] = {
    {"ALL", "#6b7280", "filter_all", "filter_all", "calendar"},
    {"INSEMINATION", "#3b82f6", "cal_filter_insemination", "cal_type_insemination", "syringe"},
    {"CALVING", "#22c55e", "cal_filter_calving", "cal_type_calving", "cow"},
    {"HEAT", "#ec4899", "cal_filter_heat", "cal_type_heat", "flame"},
    {"PREGNANCY_CHECK", "#f97316", "cal_filter_pregnancy_check", "cal_type_pregnancy_check", "heart"},
    {"DRY_OFF", "#6b7280", "cal_filter_dry_off", "cal_type_dry_off", "milk"},
    {"ALERT", "#ef4444", "cal_filter_alert", "cal_type_alert", "alert"},
};

const Kind &kindOf(const QString &type)
{
    for (const Kind &k : kKinds)
        if (type == QLatin1String(k.type))
            return k;
    // An unknown type gets the ALL row: its grey, the filter_all keys and the calendar icon, never
    // a null pointer.
    return kKinds[0];
}
} // namespace

const QStringList &filterKinds()
{
    // Built once, on the first call, in table order, so the chip order follows kKinds with ALL
    // first.
    static const QStringList kinds = [] {
        QStringList out;
        for (const Kind &k : kKinds)
            out << QLatin1String(k.type);
        return out;
    }();
    return kinds;
}

QColor kindColor(const QString &type)
{
    return QColor(QLatin1String(kindOf(type).color));
}

const char *filterKey(const QString &type)
{
    return kindOf(type).filter;
}

const char *typeKey(const QString &type)
{
    return kindOf(type).label;
}

QString kindIcon(const QString &type)
{
    return QLatin1String(kindOf(type).icon);
}

QDate eventDay(const CalendarEvent &event, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(event.startMs, zone).date();
}

QDate mondayOf(const QDate &day)
{
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Thursday (4) steps back 3 days and a
    // Monday stays put.
    return day.addDays(1 - day.dayOfWeek());
}

MonthSpan monthSpan(int year, int month)
{
    MonthSpan s;
    const QDate first(year, month, 1);
    s.offset = first.dayOfWeek() - 1;
    s.first = first.addDays(-s.offset);
    // Rounds up to whole weeks: a 31-day month starting on a Wednesday has offset 2, (2 + 31 + 6)
    // / 7 = 5 weeks, and last is first + 34, a Sunday; a 28-day February starting on a Monday
    // gives 34 / 7 = 4 weeks.
    s.weeks = (s.offset + first.daysInMonth() + 6) / 7;
    s.last = s.first.addDays(qint64(s.weeks) * 7 - 1);
    return s;
}

DayEvents byDay(const QList<CalendarEvent> &events, const QString &kind, const QTimeZone &zone)
{
    DayEvents out;
    // An empty kind or ALL turns the type filter off; any other string must equal the type
    // exactly, so an unknown kind yields an empty map.
    const bool all = kind.isEmpty() || kind == QLatin1String("ALL");
    for (const CalendarEvent &e : events)
        if (e.type != QLatin1String("APPOINTMENT") && (all || e.type == kind))
            out[eventDay(e, zone)].append(e);
    return out;
}

QList<CalendarEvent> upcoming(const QList<CalendarEvent> &events, const QDate &today, const QTimeZone &zone)
{
    // Both bounds are local midnights in the zone, and the test includes the upper one, so an
    // event starting exactly at midnight of day 60 still counts.
    const qint64 from = QDateTime(today, QTime(0, 0), zone).toMSecsSinceEpoch();
    const qint64 to = QDateTime(today.addDays(60), QTime(0, 0), zone).toMSecsSinceEpoch();
    QList<CalendarEvent> out;
    for (const CalendarEvent &e : events)
        if (e.type != QLatin1String("APPOINTMENT") && e.startMs >= from && e.startMs <= to)
            out.append(e);
    // The stable sort keeps list order among equal starts before the cut to the first 15.
    std::stable_sort(out.begin(), out.end(),
                     [](const CalendarEvent &a, const CalendarEvent &b) { return a.startMs < b.startMs; });
    if (out.size() > 15)
        out.resize(15);
    return out;
}

QList<CalendarEvent> shown(QList<CalendarEvent> events)
{
    events.removeIf([](const CalendarEvent &e) { return e.type == QLatin1String("APPOINTMENT"); });
    return events;
}

} // namespace hestal::ui::calendar
