/*
 * Formats dates and times with fixed patterns in a locale chosen from the language, giving an em
 * dash for anything invalid or unreadable. The overloads that take stored text all go through
 * parse, which turns the text into a local QDateTime, and then format its date or time part.
 */
#include "ui/kit/DateFormats.h"

#include <QTimeZone>

namespace hestal::ui {

namespace {
const QString kEmpty = QStringLiteral("\u2014");

QLocale localeFor(const QString &language, DateFormats::English english)
{
    if (language == QLatin1String("ar"))
        return QLocale(QLocale::Arabic, QLocale::Algeria);
    // English gets en_GB only when British is asked; otherwise it falls through to the French
    // locale.
    if (language == QLatin1String("en") && english == DateFormats::English::British)
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    return QLocale(QLocale::French, QLocale::France);
}
} // namespace

DateFormats::DateFormats(const QString &language, English english) : m_locale(localeFor(language, english)) {}

QString DateFormats::shortDate(const QDate &date) const
{
    return date.isValid() ? m_locale.toString(date, QStringLiteral("dd MMM yyyy")) : kEmpty;
}

QString DateFormats::longDate(const QDate &date) const
{
    return date.isValid() ? m_locale.toString(date, QStringLiteral("dd MMMM yyyy")) : kEmpty;
}

QString DateFormats::time(const QTime &time) const
{
    return time.isValid() ? m_locale.toString(time, QStringLiteral("HH:mm")) : kEmpty;
}

std::optional<QDateTime> DateFormats::parse(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Exactly ten characters is read as a bare date at midnight, returned without any zone
    // conversion, so the day never shifts.
    if (text.size() == 10) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        return QDateTime(d, QTime(0, 0));
    }
    // "YYYY-MM-DD HH:MM:SS" from a database default is UTC without a zone; ISO text names its own.
    QString iso = text;
    // Example: "2025-01-05 08:05:00" becomes "2025-01-05T08:05:00" so the ISO parser reads it.
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    // The form with milliseconds is tried first, then plain ISO.
    if (!dt.isValid())
        dt = QDateTime::fromString(iso, Qt::ISODate);
    if (!dt.isValid())
        return std::nullopt;
    // Text with no zone parses as local time; it is relabelled UTC at the same clock time before
    // converting, so a stored 08:05 is shown shifted by the local offset.
    if (dt.timeSpec() == Qt::LocalTime)
        dt.setTimeZone(QTimeZone::utc());
    return dt.toLocalTime();
}

QString DateFormats::shortDate(const QString &stored) const
{
    const auto dt = parse(stored);
    return dt ? shortDate(dt->date()) : kEmpty;
}

QString DateFormats::longDate(const QString &stored) const
{
    const auto dt = parse(stored);
    return dt ? longDate(dt->date()) : kEmpty;
}

QString DateFormats::time(const QString &stored) const
{
    const auto dt = parse(stored);
    return dt ? time(dt->time()) : kEmpty;
}

} // namespace hestal::ui
