#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace hestal {

// One parsed collar reading. A value the collar did not send is 0.
struct SensorFrame {
    QString com_port;
    QString animal_number;
    QString timestamp_reception; // UTC, seconds precision, e.g. 2025-03-07T08:05:09Z
    double longitude = 0.0;
    double latitude = 0.0;
    qint32 year = 0;
    double ax = 0.0, ay = 0.0, az = 0.0;
    double gx = 0.0, gy = 0.0, gz = 0.0;
    double anx = 0.0, any = 0.0, anz = 0.0;
    double temperature = 0.0;
    double charge = 0.0;
    double pv = 0.0;
    bool is_synced = false;

    // Event payload / command result form; a non-finite float becomes null.
    QJsonObject toJson() const;
    // Reads the form above back (null floats come back as NaN); nullopt when a member is missing or mistyped.
    static std::optional<SensorFrame> fromJson(const QJsonObject &o);

    // The JSON text with the members in field order and every float written with a fraction
    // (38.0, not 38), as the screens and the command line show it.
    QByteArray toJsonText() const;
    static QByteArray listToJsonText(const QList<SensorFrame> &frames);

    // Reception time text of a frame built at `t`.
    static QString receptionTime(const QDateTime &t);

    bool operator==(const SensorFrame &) const = default;
};

// A JSON number for a float: shortest text that reads back to the same value, with ".0" when
// it would otherwise look like an integer; "null" for NaN and infinities.
QByteArray jsonFloatText(double v);

} // namespace hestal
