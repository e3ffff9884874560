#pragma once
// Fixtures of the collar tests: the collar simulator on a real pseudo-terminal, and a
// thread-safe record of the host events a poller emits.
#include "core/collar/CollarPoller.h"
#include "core/collar/HostEvents.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace hestal::test {

// hestal-collar-sim started with `args`; port() is a link to its terminal.
class CollarSimulator {
public:
    explicit CollarSimulator(const QStringList &args = {});
    ~CollarSimulator();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    QString port() const { return m_link; }
    QString device() const { return m_device; }
    // Ends the simulator (its link disappears with it).
    void kill();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_link;
    QString m_device;
};

// The poller's waits shortened for tests: the shortest interval, 5 s, becomes 100 ms.
// `afterOpen` is the wait after a port opens.
PollerTimings fastPollerTimings(std::chrono::milliseconds afterOpen);

struct RecordedEvent {
    QString name;
    QJsonObject payload;
    QString text(const char *member) const { return payload.value(QLatin1String(member)).toString(); }
};

// Collects every event of a HostEvents from whatever thread emits it.
class EventLog {
public:
    explicit EventLog(HostEvents &events);
    ~EventLog();
    using Match = std::function<bool(const RecordedEvent &)>;

    QList<RecordedEvent> all() const;
    int count(const Match &match) const;
    // Waits until `n` events match; false after `timeout`.
    bool waitFor(const Match &match, int n = 1,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

    static Match named(const char *name);
    static Match log(const char *direction, const QString &dataContains = {});
    static Match error(const QString &messageContains = {});
    static Match frame(const QString &animal = {});

private:
    QMetaObject::Connection m_connection;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    QList<RecordedEvent> m_events;
};

} // namespace hestal::test
