#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace hestal {

// Source of "now" for every rule that depends on the date; tests inject a fixed clock.
// "Today" is the calendar date where the breeder is: the local date in the clock's zone, never
// the UTC date (at 00:30 in Algiers it is already tomorrow there, still today in UTC).
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The zone the breeder's calendar days are counted in.
    virtual QTimeZone timeZone() const = 0;

    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    // ISO-8601 UTC with milliseconds and Z, e.g. 2024-03-05T08:15:30.123Z.
    QString nowIso() const { return toIsoMs(now()); }
    // Today's local calendar date.
    QDate today() const { return now().toTimeZone(timeZone()).date(); }

    static QString toIsoMs(const QDateTime &t);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
    static const SystemClock &instance();
};

// A clock standing still at a given instant, in UTC unless told otherwise.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime t, QTimeZone zone = QTimeZone::utc()) : m_now(t.toUTC()), m_zone(zone) {}
    QDateTime now() const override { return m_now; }
    QTimeZone timeZone() const override { return m_zone; }
    void set(QDateTime t) { m_now = t.toUTC(); }
    void setTimeZone(QTimeZone zone) { m_zone = zone; }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
    QTimeZone m_zone;
};

} // namespace hestal
