#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace hestal {

struct CollarPort;

// Stop flag of one polling session. Every wait of the session goes through waitFor(), so a
// stop ends it at once instead of after the rest of a sleep. Also records when the session
// has finished, so a successor on the same port can wait until the port is released, and
// carries work for the session's thread (a manual command on the session's own port).
class StopHandle {
public:
    // Runs on the session's thread with its port, or with nullptr when the session ends first.
    using PortJob = std::function<void(CollarPort *)>;

    void stop()
    {
        std::deque<PortJob> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
            dropped.swap(m_jobs);
        }
        m_cv.notify_all();
        for (auto &job : dropped)
            job(nullptr);
    }

    // Queues `job` for the session's next pause; false (job not taken) once stopped or finished.
    bool post(PortJob job)
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopped || m_finished)
                return false;
            m_jobs.push_back(std::move(job));
        }
        m_cv.notify_all();
        return true;
    }

    // The session's pauses: waits up to `duration`, running posted jobs with `port` as they
    // come; true when stopped.
    bool waitRunningJobs(std::chrono::milliseconds duration, CollarPort *port)
    {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        std::unique_lock lock(m_mutex);
        while (true) {
            if (m_stopped)
                return true;
            if (!m_jobs.empty()) {
                PortJob job = std::move(m_jobs.front());
                m_jobs.pop_front();
                lock.unlock();
                job(port);
                lock.lock();
                continue;
            }
            if (!m_cv.wait_until(lock, deadline, [this] { return m_stopped || !m_jobs.empty(); }))
                return false;
        }
    }

    bool isStopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

    // Sleeps up to `duration`; true when the handle was (or becomes) stopped.
    bool waitFor(std::chrono::milliseconds duration) const
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, duration, [this] { return m_stopped; });
    }

    void markFinished()
    {
        std::deque<PortJob> dropped;
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
            dropped.swap(m_jobs);
        }
        m_cv.notify_all();
        for (auto &job : dropped)
            job(nullptr);
    }

    bool isFinished() const
    {
        std::lock_guard lock(m_mutex);
        return m_finished;
    }

    // Waits up to `duration` for the session to finish; true once it has.
    bool waitFinished(std::chrono::milliseconds duration) const
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, duration, [this] { return m_finished; });
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_stopped = false;
    bool m_finished = false;
    std::deque<PortJob> m_jobs;
};

} // namespace hestal
