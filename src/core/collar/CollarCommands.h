#pragma once
#include "core/collar/HostCommands.h"
#include "core/collar/PollingRegistry.h"
#include "core/state/AppPaths.h"

#include <functional>

namespace hestal {

// The nine host commands of the collar subsystem and the state behind them.
class CollarCommands {
public:
    CollarCommands(AppPaths paths, HostEvents &events, const Clock &clock = SystemClock::instance(),
                   PollerTimings timings = {});

    // Adds start_collar_polling, stop_collar_polling, stop_all_collar_polling,
    // list_active_collars, list_polled_collars, list_available_com_ports, send_serial_command,
    // get_sensor_frames and purge_old_sensor_data. `this` must outlive the registry's use.
    void registerIn(HostCommandRegistry &registry);

    PollingRegistry &pollers() { return m_pollers; }

    // Serial port names the system reports, in its order (empty when enumeration fails), then the
    // paths configured in HESTAL_SERIAL_PORTS.
    static QStringList availablePorts();

    QString startPolling(const QJsonObject &args);
    QString stopPolling(const QJsonObject &args);
    QJsonArray listActive() const;
    // {port: [collar numbers]} for every listed port: what each session was started with.
    QJsonObject polledCollars() const;
    QString sendSerialCommand(const QJsonObject &args);
    QJsonArray sensorFrames(const QJsonObject &args) const;
    quint64 purge() const;

private:
    AppPaths m_paths;
    PollingRegistry m_pollers;
};

} // namespace hestal
