#pragma once
#include "core/collar/CollarPoller.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace hestal {

// The process's polling sessions, at most one per port name. The map of port name to stop
// handle is guarded by one mutex, held only to look up, insert, remove or copy, never across a
// wait. The registry also owns the poller threads so they are joined, never left running
// behind it.
class PollingRegistry {
public:
    explicit PollingRegistry(HostEvents &events, const Clock &clock = SystemClock::instance(),
                             PollerTimings timings = {});
    ~PollingRegistry(); // shutdown()
    PollingRegistry(const PollingRegistry &) = delete;
    PollingRegistry &operator=(const PollingRegistry &) = delete;

    // Replaces any session of the same port (the old one ends on its own) and starts a new one.
    // Throws Error once the registry has shut down: no session may outlive it.
    void start(SessionConfig config);
    // Signals the session of the port, if any, and forgets it.
    void stop(const QString &comPort);
    void stopAll();
    // Stops every session, those replaced included, and joins their threads: when it returns,
    // every port the sessions held is closed. Later starts are refused. Safe to call again.
    void shutdown();
    // Ports with an entry, including sessions that have ended on an open failure.
    QStringList activePorts() const;
    bool isActive(const QString &comPort) const;
    // The collar numbers each listed port's session was started with, in the order given, so a
    // window that adds or removes one collar can restart the port without losing the others.
    std::map<QString, QStringList> polledCollars() const;

    // Writes `command` + CR LF on the port and returns what comes back within 3 s. A running
    // session holds the port exclusively, so the line goes out on the session's own port
    // during its next pause; a session that holds no port (it ended on an open failure) lets
    // the port be opened directly. Fails with "{comPort} is not an active polling session", also
    // when the session is stopped before the line went out. A stop ends the listening early.
    TextResult sendManualCommand(const QString &comPort, const QString &command);

private:
    void reapFinished();

    HostEvents &m_events;
    const Clock &m_clock;
    PollerTimings m_timings;

    mutable std::mutex m_mutex;
    struct Entry {
        std::shared_ptr<StopHandle> handle;
        QStringList animalNumbers;
    };
    std::map<QString, Entry> m_entries;

    // Held while a session is started or the registry shuts down, so none slips past a shutdown.
    std::mutex m_sessionsMutex;
    std::vector<std::unique_ptr<CollarPoller>> m_sessions;
    std::atomic<bool> m_closed{false};
};

} // namespace hestal
