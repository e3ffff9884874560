#pragma once
#include "core/collar/CollarCommands.h"
#include "core/collar/HostCommands.h"
#include "core/collar/HostEvents.h"

#include <QJsonObject>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <functional>

namespace hestal::ui {

// The window's way to the collars. It holds the nine host commands of the collar subsystem,
// runs them off the GUI thread and answers on the GUI thread; and it hands every sensor:* event
// of the polling threads to the GUI thread as a queued signal, so no widget is ever touched from
// a polling thread. When the application quits (or the bridge goes away) every polling session
// is stopped and joined: each port is closed by the time shutdown() returns.
class CollarBridge : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(const CommandResult &result)>;

    explicit CollarBridge(const AppPaths &paths, QObject *parent = nullptr);
    // Tests shorten the sessions' pauses.
    CollarBridge(const AppPaths &paths, const Clock &clock, PollerTimings timings, QObject *parent = nullptr);
    ~CollarBridge() override; // shutdown()
    CollarBridge(const CollarBridge &) = delete;
    CollarBridge &operator=(const CollarBridge &) = delete;

    // Runs the command `name` with `args` on a worker thread, then `reply` on the GUI thread
    // unless `context` is gone by then (null: the bridge is the context). Names match exactly.
    // After shutdown every call fails. Called on the GUI thread, as shutdown() is.
    void call(const QString &name, const QJsonObject &args, QObject *context, Reply reply);
    [[nodiscard]] QStringList commandNames() const { return m_registry.names(); }

    // Stops every polling session and waits for the sessions and the commands in flight. Runs
    // when the application is about to quit; later calls return at once.
    void shutdown();

    // Where the sessions report; tests emit on it from threads of their own.
    [[nodiscard]] HostEvents &events() { return m_events; }

Q_SIGNALS:
    // Every event, with its name ("sensor:frame", …) and JSON payload.
    void sensorEvent(const QString &name, const QJsonObject &payload);
    // The same events by kind.
    void sensorLog(const QJsonObject &payload);
    void sensorConnecting(const QJsonObject &payload);
    void sensorRaw(const QJsonObject &payload);
    void sensorFrame(const QJsonObject &payload);
    void sensorError(const QJsonObject &payload);

private:
    void relay(const QString &name, const QJsonObject &payload);

    // Declared first so it outlives the sessions that emit into it.
    HostEvents m_events;
    CollarCommands m_commands;
    HostCommandRegistry m_registry;
    // The commands' own workers, so shutdown can wait for exactly those.
    QThreadPool m_pool;
    std::atomic<bool> m_closed{false};
};

} // namespace hestal::ui
