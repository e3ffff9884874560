#pragma once
// Starting and stopping the host's polling per port on behalf of the monitor. The host keeps each
// port's collar list; adding or removing a collar merges with that list and with the entries on
// screen, so no collar the host polls is dropped from a restarted port.
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>

namespace hestal::ui {
class CollarBridge;
}

namespace hestal::ui::monitor {

class CollarEntries;
struct CollarEntry;

class CollarSessions : public QObject {
    Q_OBJECT
public:
    // Null bridge: every start fails and nothing is polled.
    CollarSessions(CollarBridge *bridge, CollarEntries &entries, QObject *parent = nullptr);

    // Creates an entry for every collar the host polls that has none yet.
    void loadPolled(std::function<void()> done = {});
    // Restarts `entry.comPort` with every collar polled there plus this one, then adds the entry.
    // `serial` holds baudRate, dataBits, parity and stopBits. `done` gets the failure text (empty
    // on success).
    void add(const CollarEntry &entry, const QJsonObject &serial,
             std::function<void(const QString &error)> done);
    // Restarts the entry's port with the other collars polled there (with the entry's interval
    // and `serial`) or stops it when none is left, then deletes the entry.
    void remove(const QString &key, const QJsonObject &serial, std::function<void()> done = {});

private:
    // The host's collar list of every port, or an empty object when it cannot be read.
    void polled(std::function<void(const QJsonObject &byPort)> then);
    // Host collars of `port` first, in the host's order, then the screen's.
    QStringList merged(const QJsonObject &byPort, const QString &port) const;

    CollarBridge *m_bridge;
    CollarEntries &m_entries;
};

} // namespace hestal::ui::monitor
