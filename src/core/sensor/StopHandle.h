#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace hestal {

// Stop flag of one polling session. Every wait of the session goes through waitFor(), so a
// stop ends it at once instead of after the rest of a sleep. Also records when the session
// has finished, so a successor on the same port can wait until the port is released.
class StopHandle {
public:
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_cv.notify_all();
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
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_cv.notify_all();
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
};

} // namespace hestal
