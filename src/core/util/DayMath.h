#pragma once
// Day arithmetic shared by the reproduction rules. Stored record dates ("YYYY-MM-DD") stand for
// midnight UTC; a day is 86,400,000 ms; adding N days to a date adds N calendar days.
#include <QDate>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>
#include <optional>

namespace hestal::days {

inline constexpr qint64 kDayMs = 86'400'000;
// The latest instant a JavaScript-style time value can hold: 8.64e15 ms after the epoch.
inline constexpr qint64 kMaxInstantMs = 8'640'000'000'000'000;

// Rounds towards minus infinity, as floor() of the real quotient.
qint64 floorDiv(qint64 a, qint64 b);

// A stored date or timestamp as an instant: "YYYY-MM-DD" is midnight UTC; a timestamp with a
// zone is that instant; one without a zone ("YYYY-MM-DD HH:MM:SS", as SQLite writes them) is
// UTC. Nothing for an empty or unreadable text.
std::optional<qint64> parseStored(const QString &text);

// A bound given by a caller: a date alone is local midnight in `zone`; a timestamp with a zone
// is exact; one without a zone is local time in `zone`. Years may carry six digits and a sign
// ("+275760-09-13T00:00:00.000Z").
std::optional<qint64> parseBound(const QString &text, const QTimeZone &zone);

// ISO-8601 UTC text with milliseconds and Z.
QString isoUtc(qint64 ms);

// The calendar date (UTC) holding the instant.
QDate utcDate(qint64 ms);
// The calendar date in `zone` holding the instant.
QDate localDate(qint64 ms, const QTimeZone &zone);
// Midnight of the calendar day holding `ms` in `zone`, as an instant.
qint64 localMidnight(qint64 ms, const QTimeZone &zone);
// Midnight UTC of a calendar date.
qint64 utcMidnight(const QDate &date);

// dd/mm/yyyy, as the French–Algerian locale writes a date.
QString frenchDate(const QDate &date);

// A stored date (or timestamp) as the calendar day it names; nothing when empty or unreadable.
std::optional<QDate> storedDay(const QString &text);

// Age in whole calendar months, the one count the cards, the detail and the creation wizard
// show: a month is complete on the same day of a later month, or on that month's last day when
// it is shorter. Born 2023-06-15: 23 months on 2025-06-14, 24 on 2025-06-15. Born 31 January:
// one month on the last day of February. Years are months / 12. 0 for a birth still to come.
int ageInMonths(const QDate &birth, const QDate &today);
// The same from a stored birth date; nothing without a readable one.
std::optional<int> ageInMonths(const QString &birthDate, const QDate &today);

} // namespace hestal::days
