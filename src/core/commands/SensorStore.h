#pragma once
#include <QString>
#include <variant>

namespace hestal {

// Collar readings in sensor_data, through short-lived connections of its own (WAL, busy
// time-out 5000 ms) so pollers can write while the screens use the main connection.
class SensorStore {
public:
    static constexpr int kRetentionDays = 90;

    explicit SensorStore(QString databasePath) : m_path(std::move(databasePath)) {}
    const QString &databasePath() const { return m_path; }

    // Deletes readings older than the retention; the number deleted, or the error text.
    std::variant<quint64, QString> purgeOldSensorData() const;

private:
    QString m_path;
};

} // namespace hestal
