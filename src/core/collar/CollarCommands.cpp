/*
 * Exposes the collar subsystem as named host commands, each taking a JSON object of arguments and
 * returning a JSON value. Each handler reads its arguments through CommandArgs, which is told the
 * command's name. A handler then either acts on the PollingRegistry holding the live serial
 * sessions, or opens a SensorStore on the sensor database found from the app paths. Failures are
 * thrown as Error. registerIn binds the handlers to this object, so the object must outlive any
 * use of that registry.
 */
#include "core/collar/CollarCommands.h"

#include "core/collar/PortNames.h"
#include "core/collar/SensorStore.h"
#include "core/util/Error.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace hestal {

namespace {

// Each limit passed to optionalUnsigned is the largest value of the type its result is cast to:
// 0xff for quint8, 0xffffffff for quint32, and all bits set for quint64.
constexpr quint64 kU8 = 0xff;
constexpr quint64 kU32 = 0xffffffffu;
constexpr quint64 kU64 = ~quint64(0);

// Accepts exactly "bovin_n" or one to eight ASCII digits. \A and \z anchor the whole string, so
// "12 34" and "123456789" are rejected. The caller trims the command first.
bool isAllowedManualCommand(const QString &command)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,8}\\z"));
    return command == QLatin1String("bovin_n") || digits.match(command).hasMatch();
}

} // namespace

CollarCommands::CollarCommands(AppPaths paths, HostEvents &events, const Clock &clock, PollerTimings timings)
    : m_paths(std::move(paths)), m_pollers(events, clock, timings)
{
}

// System-reported ports come first. Configured names are appended only when they are not already
// listed, so a configured port the system also reports appears once.
QStringList CollarCommands::availablePorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    for (const QString &configured : configuredSerialPorts())
        if (!names.contains(configured))
            names << configured;
    return names;
}

QString CollarCommands::startPolling(const QJsonObject &json)
{
    const CommandArgs args(QStringLiteral("start_collar_polling"), json);
    SessionConfig config;
    config.comPort = args.text("comPort");
    config.animalNumbers = args.textList("animalNumbers");
    // The interval may be absent; resolveInterval receives the optional as given.
    config.pollIntervalSecs = SessionConfig::resolveInterval(args.optionalUnsigned("pollIntervalSecs", kU64));
    if (const auto v = args.optionalUnsigned("baudRate", kU32))
        config.serial.baudRate = quint32(*v);
    if (const auto v = args.optionalUnsigned("dataBits", kU8))
        config.serial.dataBits = quint8(*v);
    config.serial.parity = args.optionalText("parity");
    if (const auto v = args.optionalUnsigned("stopBits", kU8))
        config.serial.stopBits = quint8(*v);
    config.readTimeoutSecs = args.optionalUnsigned("readTimeoutSecs", kU64);
    config.databasePath = SensorStore::databasePathFor(m_paths);
    // The port is copied out because config is moved into the registry on the next line.
    const QString port = config.comPort;
    m_pollers.start(std::move(config));
    return QStringLiteral("Polling started on ") + port;
}

QString CollarCommands::stopPolling(const QJsonObject &json)
{
    const QString port = CommandArgs(QStringLiteral("stop_collar_polling"), json).text("comPort");
    m_pollers.stop(port);
    return QStringLiteral("Polling stopped on ") + port;
}

QJsonArray CollarCommands::listActive() const
{
    return QJsonArray::fromStringList(m_pollers.activePorts());
}

QJsonObject CollarCommands::polledCollars() const
{
    QJsonObject out;
    for (const auto &[port, numbers] : m_pollers.polledCollars())
        out.insert(port, QJsonArray::fromStringList(numbers));
    return out;
}

// Checks run in order: valid port name, active session, allowed command, then the send. Because of
// the trim, " 42 " is sent as "42".
QString CollarCommands::sendSerialCommand(const QJsonObject &json)
{
    const CommandArgs args(QStringLiteral("send_serial_command"), json);
    const QString port = args.text("comPort");
    const QString command = args.text("command").trimmed();
    if (!isValidManualPortName(port))
        throw Error(QStringLiteral("Invalid COM port name: ") + port);
    if (!m_pollers.isActive(port))
        throw Error(port + QStringLiteral(" is not an active polling session"));
    if (!isAllowedManualCommand(command))
        throw Error(QStringLiteral("Command not allowed: only 'bovin_n' or numeric animal ID accepted"));
    const TextResult sent = m_pollers.sendManualCommand(port, command);
    if (!sent.ok)
        throw Error(sent.text);
    return sent.text;
}

QJsonArray CollarCommands::sensorFrames(const QJsonObject &json) const
{
    const CommandArgs args(QStringLiteral("get_sensor_frames"), json);
    const QString animal = args.text("animalNumber");
    std::optional<quint32> limit;
    if (const auto v = args.optionalUnsigned("limit", kU32))
        limit = quint32(*v);
    // A SensorStore is opened for each call. Its result holds either a failure message, which is
    // thrown, or the frame list.
    auto result = SensorStore(SensorStore::databasePathFor(m_paths)).sensorFrames(animal, limit);
    if (const auto *failure = std::get_if<QString>(&result))
        throw Error(*failure);
    QJsonArray out;
    for (const SensorFrame &f : std::get<QList<SensorFrame>>(result))
        out.append(f.toJson());
    return out;
}

quint64 CollarCommands::purge() const
{
    // Returns the count from purgeOldSensorData; its failure message becomes an Error.
    auto result = SensorStore(SensorStore::databasePathFor(m_paths)).purgeOldSensorData();
    if (const auto *failure = std::get_if<QString>(&result))
        throw Error(*failure);
    return std::get<quint64>(result);
}

void CollarCommands::registerIn(HostCommandRegistry &registry)
{
    registry.add(QStringLiteral("start_collar_polling"),
                 [this](const QJsonObject &a) { return QJsonValue(startPolling(a)); });
    registry.add(QStringLiteral("stop_collar_polling"),
                 [this](const QJsonObject &a) { return QJsonValue(stopPolling(a)); });
    // Stops every session and returns null to the caller.
    registry.add(QStringLiteral("stop_all_collar_polling"), [this](const QJsonObject &) {
        m_pollers.stopAll();
        return QJsonValue(QJsonValue::Null);
    });
    registry.add(QStringLiteral("list_active_collars"),
                 [this](const QJsonObject &) { return QJsonValue(listActive()); });
    registry.add(QStringLiteral("list_polled_collars"),
                 [this](const QJsonObject &) { return QJsonValue(polledCollars()); });
    // availablePorts is static, so this handler captures nothing.
    registry.add(QStringLiteral("list_available_com_ports"), [](const QJsonObject &) {
        return QJsonValue(QJsonArray::fromStringList(availablePorts()));
    });
    registry.add(QStringLiteral("send_serial_command"),
                 [this](const QJsonObject &a) { return QJsonValue(sendSerialCommand(a)); });
    registry.add(QStringLiteral("get_sensor_frames"),
                 [this](const QJsonObject &a) { return QJsonValue(sensorFrames(a)); });
    // The count is converted to qint64 for QJsonValue.
    registry.add(QStringLiteral("purge_old_sensor_data"),
                 [this](const QJsonObject &) { return QJsonValue(qint64(purge())); });
}

} // namespace hestal
