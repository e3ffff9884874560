#include "core/collar/PollingRegistry.h"

#include <future>

namespace hestal {

PollingRegistry::PollingRegistry(HostEvents &events, const Clock &clock, PollerTimings timings)
    : m_events(events), m_clock(clock), m_timings(timings)
{
}

PollingRegistry::~PollingRegistry()
{
    stopAll();
    std::lock_guard lock(m_sessionsMutex);
    for (auto &session : m_sessions)
        session->stopHandle()->stop();
    m_sessions.clear(); // joins each thread
}

void PollingRegistry::start(SessionConfig config)
{
    auto handle = std::make_shared<StopHandle>();
    std::shared_ptr<StopHandle> previous;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(config.comPort);
        if (it != m_entries.end()) {
            previous = std::move(it->second);
            m_entries.erase(it);
        }
        m_entries.emplace(config.comPort, handle);
    }
    if (previous)
        previous->stop();

    auto poller =
        std::make_unique<CollarPoller>(std::move(config), handle, m_events, m_clock, m_timings, previous);
    poller->start();
    std::lock_guard lock(m_sessionsMutex);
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
        handle = std::move(it->second);
        m_entries.erase(it);
    }
    handle->stop();
}

void PollingRegistry::stopAll()
{
    std::map<QString, std::shared_ptr<StopHandle>> taken;
    {
        std::lock_guard lock(m_mutex);
        taken.swap(m_entries);
    }
    for (auto &entry : taken)
        entry.second->stop();
}

QStringList PollingRegistry::activePorts() const
{
    std::lock_guard lock(m_mutex);
    QStringList ports;
    for (const auto &entry : m_entries)
        ports << entry.first;
    return ports;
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
            handle = it->second;
    }
    if (!handle)
        return TextResult::failure(comPort + QStringLiteral(" is not an active polling session"));

    auto reply = std::make_shared<std::promise<std::optional<TextResult>>>();
    std::future<std::optional<TextResult>> answer = reply->get_future();
    const bool queued = handle->post([reply, comPort, command](CollarPort *port) {
        if (port)
            reply->set_value(sendLineOnPort(*port, comPort, command));
        else
            reply->set_value(std::nullopt);
    });
    if (queued) {
        if (std::optional<TextResult> r = answer.get())
            return *r;
    }
    return sendLineToPort(comPort, command);
}

void PollingRegistry::reapFinished()
{
    // Called with m_sessionsMutex held; joining a finished session returns at once.
    std::erase_if(m_sessions,
                  [](const std::unique_ptr<CollarPoller> &s) { return s->stopHandle()->isFinished(); });
}

} // namespace hestal
