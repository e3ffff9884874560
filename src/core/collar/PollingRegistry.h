#pragma once
#include "core/collar/CollarPoller.h"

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
    ~PollingRegistry();
    PollingRegistry(const PollingRegistry &) = delete;
    PollingRegistry &operator=(const PollingRegistry &) = delete;

    // Replaces any session of the same port (the old one ends on its own) and starts a new one.
    void start(SessionConfig config);
    // Signals the session of the port, if any, and forgets it.
    void stop(const QString &comPort);
    void stopAll();
    // Ports with an entry, including sessions that have ended on an open failure.
    QStringList activePorts() const;
    bool isActive(const QString &comPort) const;

    // Writes `command` + CR LF on the port and returns what comes back within 3 s. A running
    // session holds the port exclusively, so the line goes out on the session's own port
    // during its next pause; a session that holds no port (it ended on an open failure) lets
    // the port be opened directly. Fails with "{comPort} is not an active polling session".
    TextResult sendManualCommand(const QString &comPort, const QString &command);

private:
    void reapFinished();

    HostEvents &m_events;
    const Clock &m_clock;
    PollerTimings m_timings;

    mutable std::mutex m_mutex;
    std::map<QString, std::shared_ptr<StopHandle>> m_entries;

    std::mutex m_sessionsMutex;
    std::vector<std::unique_ptr<CollarPoller>> m_sessions;
};

} // namespace hestal
