#pragma once
#include <QDateTime>
#include <QString>

namespace hestal {

// Source of "now" for every rule that depends on the date; tests inject a fixed clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    // ISO-8601 UTC with milliseconds and Z, e.g. 2024-03-05T08:15:30.123Z.
    QString nowIso() const { return toIsoMs(now()); }

    static QString toIsoMs(const QDateTime &t);
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    static const SystemClock &instance();
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime t) : m_now(t.toUTC()) {}
    QDateTime now() const override { return m_now; }
    void set(QDateTime t) { m_now = t.toUTC(); }
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

} // namespace hestal
