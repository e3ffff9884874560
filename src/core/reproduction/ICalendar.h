#pragma once
// iCalendar (RFC 5545) export of calendar events, for import into a phone or desktop calendar.
#include "core/reproduction/CalendarEngine.h"

#include <QByteArray>
#include <QTimeZone>

namespace hestal::ical {

// TEXT value escaping: backslash, semicolon, comma and line breaks.
QString escapeText(const QString &text);
// Folds one content line to at most 75 octets per physical line (CRLF + space), never inside a
// UTF-8 sequence; the result ends with CRLF.
QByteArray foldLine(const QString &line);

// One all-day VEVENT per event on its day in `zone` (the day the calendar screen shows it on),
// with a UID derived from the event id so that a new export updates, not duplicates, an import.
QByteArray exportEvents(const QList<CalendarEvent> &events, qint64 stampMs, const QString &calendarName,
                        const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace hestal::ical
