/*
 * Serializes calendar events as iCalendar text. escapeText makes each TEXT value literal, and
 * foldLine turns one logical content line into CRLF-terminated UTF-8 bytes. exportEvents builds
 * the VCALENDAR wrapper and one all-day VEVENT per event, passing every property through foldLine.
 * The helpers keep no state, and properties come out in the order of the calls.
 */
#include "core/reproduction/ICalendar.h"

#include "core/util/DayMath.h"

#include <QDateTime>

namespace hestal::ical {

namespace {

// Octets per physical line, not counting the CRLF; continuation lines get one fewer because their
// leading space counts.
constexpr int kMaxOctets = 75;

// Renders one meta value for DESCRIPTION: numbers use QString::number's default of six significant
// digits (1234567 gives "1.23457e+06"), and arrays, objects and null all read as "null".
QString valueText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toDouble());
    case QJsonValue::String:
        return v.toString();
    default:
        return QStringLiteral("null");
    }
}

QString basicDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Works one input character at a time, so an escape just written is never escaped again; a tab
    // is in the control category and is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char(';'))
            out += QLatin1String("\\;");
        else if (c == QLatin1Char(','))
            out += QLatin1String("\\,");
        else if (c == QLatin1Char('\r')) {
            // A CR, alone or as the first half of CRLF, becomes one literal backslash-n; the LF
            // after it is skipped so a CRLF pair gives one escaped break, not two.
            out += QLatin1String("\\n");
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c.category() == QChar::Other_Control)
            continue; // control characters are not allowed in TEXT
        else
            out += c;
    }
    return out;
}

QByteArray foldLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + utf8.size() / kMaxOctets * 3 + 2);
    qsizetype pos = 0;
    int budget = kMaxOctets;
    // Example: a 160-byte ASCII line gives 75 bytes, then a space plus 74, then a space plus the
    // last 11, so no physical line exceeds 75 octets before its CRLF.
    while (utf8.size() - pos > budget) {
        qsizetype cut = pos + budget;
        // Step back to the start of a UTF-8 sequence (continuation bytes are 10xxxxxx).
        while (cut > pos && (uchar(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        out += utf8.mid(pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        budget = kMaxOctets - 1; // the leading space counts
    }
    out += utf8.mid(pos);
    out += "\r\n";
    return out;
}

QByteArray exportEvents(const QList<CalendarEvent> &events, qint64 stampMs, const QString &calendarName,
                        const QTimeZone &zone)
{
    const QString stamp = QDateTime::fromMSecsSinceEpoch(stampMs, QTimeZone::utc())
                              .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QByteArray out;
    const auto line = [&out](const QString &text) { out += foldLine(text); };
    line(QStringLiteral("BEGIN:VCALENDAR"));
    line(QStringLiteral("VERSION:2.0"));
    line(QStringLiteral("PRODID:-//MEVRA//Hestal Desktop//FR"));
    line(QStringLiteral("CALSCALE:GREGORIAN"));
    line(QStringLiteral("METHOD:PUBLISH"));
    line(QStringLiteral("X-WR-CALNAME:") + escapeText(calendarName));
    for (const CalendarEvent &e : events) {
        // The day is taken from the start time in zone, and DTSTART/DTEND carry only that date,
        // with no time or zone attached.
        const QDate day = days::localDate(e.startMs, zone);
        QStringList description{QStringLiteral("Animal: ") + e.animalName};
        for (const auto &[key, value] : e.meta)
            description << key + QStringLiteral(": ") + valueText(value);
        line(QStringLiteral("BEGIN:VEVENT"));
        line(QStringLiteral("UID:") + escapeText(e.id) + QStringLiteral("@hestal.mevra"));
        line(QStringLiteral("DTSTAMP:") + stamp);
        line(QStringLiteral("DTSTART;VALUE=DATE:") + basicDate(day));
        // An all-day event ends (exclusively) on the next day.
        line(QStringLiteral("DTEND;VALUE=DATE:") + basicDate(day.addDays(1)));
        line(QStringLiteral("SUMMARY:") + escapeText(e.title));
        // The Animal line and the meta lines are joined with LF before escaping, so the value
        // holds literal backslash-n separators.
        line(QStringLiteral("DESCRIPTION:") + escapeText(description.join(QLatin1Char('\n'))));
        line(QStringLiteral("CATEGORIES:") + escapeText(e.type));
        line(QStringLiteral("TRANSP:TRANSPARENT"));
        line(QStringLiteral("END:VEVENT"));
    }
    line(QStringLiteral("END:VCALENDAR"));
    return out;
}

} // namespace hestal::ical
