#pragma once
// The reproduction calendar of one farm: recorded inseminations and calvings, the dates
// predicted from them, and the stored notifications. It only reads; nothing is stored.
#include "core/db/Database.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace hestal {

class Clock;

// What an event stands for. Its type text follows from it; the front ends give it its colour.
enum class CalendarEventKind {
    Insemination,              // an insemination done
    PredictedDryOff,           // from a successful insemination
    PredictedCalving,          // from a successful insemination
    PredictedHeat,             // return to heat after a pending insemination
    PredictedPregnancyCheck,   // after a pending insemination
    RecordedCalving,           // the calving of an active cycle
    PredictedHeatAfterCalving, // first heat after a calving without insemination since
    Alert,                     // a stored notification
};

// "INSEMINATION", "CALVING", "HEAT", "PREGNANCY_CHECK", "DRY_OFF" or "ALERT".
QString calendarEventType(CalendarEventKind kind);

struct CalendarEvent {
    QString id;
    QString title;
    QString start; // ISO UTC timestamp of the event day
    QString end;   // equal to start
    bool allDay = true;
    CalendarEventKind kind = CalendarEventKind::Alert;
    QString type; // calendarEventType(kind)
    QString animalId;
    QString animalName;
    // Extra fields in the order the event detail shows them.
    QList<QPair<QString, QJsonValue>> meta;

    qint64 startMs = 0;

    QJsonObject metaJson() const;
    // Every field but the colour, which is the caller's to add.
    QJsonObject toJson() const;
};

namespace calendar {
// Offsets in calendar days, from the insemination day or the calving day.
inline constexpr int kReturnToHeatDays = 21;
inline constexpr int kPregnancyCheckDays = 45;
inline constexpr int kDryOffDays = 220;
// The predicted calving is the insemination's expected calving date (cycles::expectedCalvingDate).
inline constexpr int kFirstHeatAfterCalvingDays = 42;

inline constexpr const char *kUnknownAnimal = "Animal Inconnu";

// Status classes of an insemination as the calendar reads them.
bool isPendingStatus(const QJsonValue &status);
bool isSuccessfulStatus(const QJsonValue &status);
} // namespace calendar

// Events of the farm's animals that have not left the herd (notifications: all of the farm's
// animals); rows the server deleted are left out. Inseminations and calvings outside
// [startMs, endMs] are left out; predictions and notifications are kept whatever the range.
// "Today" (where an older notification is placed) is local midnight in the clock's zone.
QList<CalendarEvent> computeCalendarEvents(Database &db, const QString &elevageId, qint64 startMs,
                                           qint64 endMs, const Clock &clock);

struct CalendarRequest {
    QString elevageId; // required
    QString start;     // ISO-8601; empty: the epoch
    QString end;       // ISO-8601; empty: the latest representable instant
};

// {success: true, events} or {success: false, message: "elevageId is required"} (no SQL then).
// A start or end given as a bare date is local midnight in the clock's zone. An unreadable start
// or end fails with "Invalid date: <text>". Each event carries the `color` that `colorOf` gives
// its kind; without `colorOf` the events have no colour.
using CalendarColor = std::function<QString(CalendarEventKind)>;
QJsonObject getCalendarEvents(Database &db, const Clock &clock, const CalendarRequest &request,
                              const CalendarColor &colorOf = {});

} // namespace hestal
