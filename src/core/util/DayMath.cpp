/*
 * Converts date texts into millisecond instants since the epoch, and instants back into calendar
 * dates and text. Stored texts go through parseStored, which tries the fixed-width reader before
 * the general ISO reader; caller bounds go through parseBound, which reads zone-less times in a
 * given zone. Output goes through utcDate and isoUtc, both built on floorDiv and the Julian-day
 * offset, so instants before 1970 still land on the right day. ageInMonths builds on storedDay and
 * counts whole months with QDate::addMonths.
 */
#include "core/util/DayMath.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cstdio>

namespace hestal::days {

namespace {

constexpr qint64 kEpochJulianDay = 2440588; // 1970-01-01

// One ISO text split into parts: the date, milliseconds since that date's midnight, and the offset
// only when the text names one, so callers can tell "no zone" from "+00:00".
struct Parsed {
    QDate date;
    qint64 timeMs = 0;
    bool hasTime = false;
    std::optional<int> offsetSeconds; // set when the text names a zone
};

std::optional<Parsed> parseIso(const QString &raw)
{
    // Accepts a four-digit year or a signed six-digit one, an optional time after T, t or a space,
    // optional seconds and fraction, and Z or an offset written as +HH, +HHMM or +HH:MM.
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]\d{6}|\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?)"
        R"(\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QString text = raw.trimmed();
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    Parsed p;
    p.date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!p.date.isValid())
        return std::nullopt;
    if (m.capturedLength(4) > 0) {
        const int h = m.captured(4).toInt();
        const int mi = m.captured(5).toInt();
        const int s = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
        if (h > 23 || mi > 59 || s > 59)
            return std::nullopt;
        // Pads or cuts the fraction to exactly three digits: ".5" gives 500 ms and ".123456" gives
        // 123 ms; with no fraction, "000" gives 0.
        const QString frac = QString(m.captured(7) + QStringLiteral("000")).left(3);
        p.timeMs = ((h * 60LL + mi) * 60 + s) * 1000 + frac.toInt();
        p.hasTime = true;
        const QString zone = m.captured(8);
        if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
            p.offsetSeconds = 0;
        } else if (!zone.isEmpty()) {
            const int sign = zone.at(0) == QLatin1Char('-') ? -1 : 1;
            // "+01", "+0100" and "+01:00" all reduce to digits "01" or "0100", so each one gives
            // 3600 seconds.
            const QString digits = zone.mid(1).remove(QLatin1Char(':'));
            const int oh = digits.left(2).toInt();
            const int om = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
            if (oh > 23 || om > 59)
                return std::nullopt;
            p.offsetSeconds = sign * (oh * 3600 + om * 60);
        }
    }
    return p;
}

// Treats the wall time as if it were UTC; callers subtract the offset themselves.
qint64 utcMs(const Parsed &p)
{
    return utcMidnight(p.date) + p.timeMs;
}

bool readDigits(const QChar *p, int n, int &out)
{
    out = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        out = out * 10 + (c - u'0');
    }
    return true;
}

// The two shapes nearly every stored value has, "YYYY-MM-DD" and "YYYY-MM-DDTHH:MM:SS.sssZ",
// read without the general parser: the engines read thousands of them per run.
std::optional<qint64> parseCommon(const QString &text)
{
    const qsizetype n = text.size();
    // Only lengths 10 and 24 can be the two common shapes; anything else, including lower-case t
    // or z, falls through to parseIso.
    if (n != 10 && n != 24)
        return std::nullopt;
    const QChar *p = text.constData();
    int y, m, d;
    if (p[4] != u'-' || p[7] != u'-' || !readDigits(p, 4, y) || !readDigits(p + 5, 2, m) ||
        !readDigits(p + 8, 2, d))
        return std::nullopt;
    const QDate date(y, m, d);
    if (!date.isValid())
        return std::nullopt;
    if (n == 10)
        return utcMidnight(date);
    int h, mi, sec, ms;
    if (p[10] != u'T' || p[13] != u':' || p[16] != u':' || p[19] != u'.' || p[23] != u'Z' ||
        !readDigits(p + 11, 2, h) || !readDigits(p + 14, 2, mi) || !readDigits(p + 17, 2, sec) ||
        !readDigits(p + 20, 3, ms) || h > 23 || mi > 59 || sec > 59)
        return std::nullopt;
    // For example, "1970-01-02T00:00:01.500Z" gives 86,400,000 + 1,500 = 86,401,500.
    return utcMidnight(date) + ((h * 60LL + mi) * 60 + sec) * 1000 + ms;
}

} // namespace

// C++ division truncates towards zero. For example, floorDiv(-1, 86,400,000) first gives 0; the
// remainder is nonzero and the signs differ, so the result is -1, the day before the epoch.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

qint64 utcMidnight(const QDate &date)
{
    // For example, 1970-01-02 is Julian day 2440589, which gives 1 × kDayMs = 86,400,000.
    return (date.toJulianDay() - kEpochJulianDay) * kDayMs;
}

std::optional<qint64> parseStored(const QString &text)
{
    if (const auto fast = parseCommon(text))
        return fast;
    const auto p = parseIso(text);
    if (!p)
        return std::nullopt;
    // A zone-less timestamp has no offset and is therefore read as UTC.
    // "2024-03-05T10:00:00+01:00" gives 10:00 minus 3600 s, that is 09:00Z.
    return utcMs(*p) - qint64(p->offsetSeconds.value_or(0)) * 1000;
}

std::optional<qint64> parseBound(const QString &text, const QTimeZone &zone)
{
    const auto p = parseIso(text);
    if (!p)
        return std::nullopt;
    if (p->offsetSeconds)
        return utcMs(*p) - qint64(*p->offsetSeconds) * 1000;
    // A date without a time has timeMs 0, so it becomes local midnight in `zone`.
    const QDateTime local(p->date, QTime::fromMSecsSinceStartOfDay(int(p->timeMs)), zone);
    if (local.isValid())
        return local.toMSecsSinceEpoch();
    // Far outside the zone database's range: its standard offset is the best answer.
    const int offset = zone.standardTimeOffset(QDateTime::currentDateTimeUtc());
    return utcMs(*p) - qint64(offset) * 1000;
}

QDate utcDate(qint64 ms)
{
    return QDate::fromJulianDay(floorDiv(ms, kDayMs) + kEpochJulianDay);
}

QString isoUtc(qint64 ms)
{
    const QDate d = utcDate(ms);
    // Milliseconds since that UTC midnight, always in [0, kDayMs) because of floorDiv. For ms = -1
    // the day is 1969-12-31 and t = 86,399,999, which prints as 23:59:59.999.
    const qint64 t = ms - floorDiv(ms, kDayMs) * kDayMs;
    const int y = d.year();
    char buf[40];
    // Years beyond four digits take a sign and six digits, as in "+275760-09-13T00:00:00.000Z".
    std::snprintf(buf, sizeof buf,
                  (y >= 0 && y <= 9999) ? "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ"
                                        : "%+07d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                  y, d.month(), d.day(), int(t / 3'600'000), int(t / 60'000 % 60), int(t / 1000 % 60),
                  int(t % 1000));
    return QString::fromLatin1(buf);
}

QDate localDate(qint64 ms, const QTimeZone &zone)
{
    return QDateTime::fromMSecsSinceEpoch(ms, zone).date();
}

qint64 localMidnight(qint64 ms, const QTimeZone &zone)
{
    const QDateTime midnight(localDate(ms, zone), QTime(0, 0), zone);
    // A zone that skips midnight (a DST change at 00:00) starts its day at the first valid time.
    return midnight.isValid() ? midnight.toMSecsSinceEpoch()
                              : QDateTime(localDate(ms, zone), QTime(1, 0), zone).toMSecsSinceEpoch();
}

QString frenchDate(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<QDate> storedDay(const QString &text)
{
    const auto ms = parseStored(text);
    if (!ms)
        return std::nullopt;
    // The day is taken in UTC, so "2024-03-05T00:30:00+01:00" names 2024-03-04.
    return utcDate(*ms);
}

int ageInMonths(const QDate &birth, const QDate &today)
{
    if (!birth.isValid() || !today.isValid() || today <= birth)
        return 0;
    // A first guess from the year and month difference only; the day of the month is checked next.
    int months = (today.year() - birth.year()) * 12 + (today.month() - birth.month());
    // addMonths stops at the end of a shorter month, which completes the month there.
    if (birth.addMonths(months) > today)
        --months;
    return months;
}

std::optional<int> ageInMonths(const QString &birthDate, const QDate &today)
{
    const auto birth = storedDay(birthDate);
    if (!birth)
        return std::nullopt;
    return ageInMonths(*birth, today);
}

} // namespace hestal::days
