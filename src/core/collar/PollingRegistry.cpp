/*
 * Keeps the process's collar polling sessions: a map from port name to the session's stop handle
 * and animal numbers, and the list of pollers whose threads it owns. m_sessionsMutex covers
 * starting sessions and shutdown; m_mutex covers only the map and is taken inside the first when
 * both are needed, so lookups and stops never wait for a start. A replaced or stopped session
 * leaves the map at once but stays in m_sessions until it has finished or the registry shuts down.
 */
#include "core/collar/PollingRegistry.h"

#include "core/util/Error.h"

#include <future>

namespace hestal {

PollingRegistry::PollingRegistry(HostEvents &events, const Clock &clock, PollerTimings timings)
    : m_events(events), m_clock(clock), m_timings(timings)
{
}

PollingRegistry::~PollingRegistry()
{
    shutdown();
}

void PollingRegistry::shutdown()
{
    std::lock_guard sessions(m_sessionsMutex);
    m_closed = true;
    stopAll();
    // stopAll() reaches only handles still in the map; this loop also signals sessions replaced or
    // stopped earlier, so every owned session has been told to stop before the vector is cleared.
    for (auto &session : m_sessions)
        session->stopHandle()->stop();
    m_sessions.clear(); // joins each thread; each closes its port before it ends
}

void PollingRegistry::start(SessionConfig config)
{
    std::lock_guard sessions(m_sessionsMutex);
    // Read under m_sessionsMutex, which shutdown() holds while setting the flag, so a start either
    // completes before the shutdown and is joined by it, or sees the flag and throws.
    if (m_closed)
        throw Error(QStringLiteral("Collar polling has shut down; %1 was not started").arg(config.comPort));
    auto handle = std::make_shared<StopHandle>();
    std::shared_ptr<StopHandle> previous;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(config.comPort);
        if (it != m_entries.end()) {
            previous = std::move(it->second.handle);
            m_entries.erase(it);
        }
        m_entries.emplace(config.comPort, Entry{handle, config.animalNumbers});
    }
    // The old handle is stopped only after m_mutex is released, which keeps that lock short; the
    // new poller is also given it.
    if (previous)
        previous->stop();

    auto poller =
        std::make_unique<CollarPoller>(std::move(config), handle, m_events, m_clock, m_timings, previous);
    poller->start();
    // Pruning on each start keeps m_sessions from growing with every restart of a port.
    reapFinished();
    m_sessions.push_back(std::move(poller));
}

void PollingRegistry::stop(const QString &comPort)
{
    std::shared_ptr<StopHandle> handle;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(comPort);
        if (it == m_entries.end())
            return;
        handle = std::move(it->second.handle);
        m_entries.erase(it);
    }
    handle->stop();
}

void PollingRegistry::stopAll()
{
    std::map<QString, Entry> taken;
    {
        std::lock_guard lock(m_mutex);
        taken.swap(m_entries);
    }
    for (auto &entry : taken)
        entry.second.handle->stop();
}

QStringList PollingRegistry::activePorts() const
{
    std::lock_guard lock(m_mutex);
    QStringList ports;
    for (const auto &entry : m_entries)
        ports << entry.first;
    return ports;
}

std::map<QString, QStringList> PollingRegistry::polledCollars() const
{
    std::lock_guard lock(m_mutex);
    std::map<QString, QStringList> collars;
    for (const auto &entry : m_entries)
        collars.emplace(entry.first, entry.second.animalNumbers);
    return collars;
}

bool PollingRegistry::isActive(const QString &comPort) const
{
    std::lock_guard lock(m_mutex);
    return m_entries.count(comPort) > 0;
}

TextResult PollingRegistry::sendManualCommand(const QString &comPort, const QString &command)
{
    std::shared_ptr<StopHandle> handle;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(comPort);
        if (it != m_entries.end())
            handle = it->second.handle;
    }
    const auto notActive = [&] {
        return TextResult::failure(comPort + QStringLiteral(" is not an active polling session"));
    };
    if (!handle)
        return notActive();

    // A stop (or a shutdown) ends the listening at once instead of holding the session's thread
    // for the rest of the window.
    auto reply = std::make_shared<std::promise<std::optional<TextResult>>>();
    std::future<std::optional<TextResult>> answer = reply->get_future();
    const StopHandle *stop = handle.get(); // the session keeps it alive while it runs its jobs
    // The job runs on the session's thread with its port, or with null when the session holds
    // none, which answers nullopt. The promise is shared so it lives as long as the queued job,
    // and answer.get() blocks this thread until the job has run.
    const bool queued = handle->post([reply, comPort, command, stop](CollarPort *port) {
        if (port)
            reply->set_value(
                sendLineOnPort(*port, comPort, command, milliseconds(3000), milliseconds(3000), stop));
        else
            reply->set_value(std::nullopt);
    });
    if (queued) {
        if (std::optional<TextResult> r = answer.get())
            return *r;
    }
    // A stopped session may still hold the port for a moment, and after a shutdown no port may
    // be opened again.
    if (handle->isStopped() || m_closed)
        return notActive();
    return sendLineToPort(comPort, command, milliseconds(3000), milliseconds(3000), handle.get());
}

void PollingRegistry::reapFinished()
{
    // Called with m_sessionsMutex held; joining a finished session returns at once.
    std::erase_if(m_sessions,
                  [](const std::unique_ptr<CollarPoller> &s) { return s->stopHandle()->isFinished(); });
}

} // namespace hestal
