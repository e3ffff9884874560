#pragma once
#include "core/collar/SensorFrame.h"
#include "core/state/AppPaths.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace hestal {

// Collar readings in sensor_data, through short-lived connections of its own (WAL, busy
// time-out 5000 ms) so pollers can write while the screens use the main connection.
class SensorStore {
public:
    static constexpr int kRetentionDays = 90;
    static constexpr quint32 kDefaultReadLimit = 50;

    explicit SensorStore(QString databasePath) : m_path(std::move(databasePath)) {}
    const QString &databasePath() const { return m_path; }

    // hestal.db in the data folder; throws Error("app data dir unavailable") when there is none.
    static QString databasePathFor(const AppPaths &paths);

    // Stores one reading with its own reception time and is_synced 0; the error text on failure.
    std::optional<QString> insertFrame(const SensorFrame &frame) const;

    // The latest readings of one animal on every port, newest first.
    std::variant<QList<SensorFrame>, QString> sensorFrames(const QString &animalNumber,
                                                           std::optional<quint32> limit = std::nullopt) const;

    // Deletes readings older than the retention; the number deleted, or the error text.
    std::variant<quint64, QString> purgeOldSensorData() const;

private:
    QString m_path;
};

} // namespace hestal
