/*
 * Fixtures for the collar tests. The simulator constructor starts hestal-collar-sim, waits for the
 * first line it prints (its terminal device) and checks that the link it was asked to create
 * exists; kill and the destructor end the process. EventLog records every HostEvents emission
 * under a mutex and wakes threads blocked in waitFor through a condition variable. The static
 * Match builders return predicates that count and waitFor run over the recorded events.
 */
#include "CollarTestKit.h"

#include "TestSupport.h"

#include <QFileInfo>
#include <QThread>

namespace hestal::test {

PollerTimings fastPollerTimings(std::chrono::milliseconds afterOpen)
{
    using namespace std::chrono_literals;
    PollerTimings t;
    t.afterOpen = afterOpen;
    // Fixed short waits; only the wait after a port opens is chosen by the caller.
    t.afterCollar = 50ms;
    t.afterReconnect = 100ms;
    t.afterFailedReconnect = 150ms;
    t.intervalUnit = 20ms;
    t.exchange.promptWindow = 500ms;
    t.exchange.pauseAfterNumber = 100ms;
    return t;
}

// The link path lies inside the simulator's own temporary directory, so each simulator gets a
// fresh path.
CollarSimulator::CollarSimulator(const QStringList &args)
    : m_link(m_dir.filePath(QStringLiteral("collar-port")))
{
    m_process.setProgram(binPath(QStringLiteral("hestal-collar-sim")));
    m_process.setArguments(QStringList{QStringLiteral("--link"), m_link} + args);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    // Each step allows 10 s and ends the test run with qFatal on failure, because no test can go
    // on without a simulator.
    if (!m_process.waitForStarted(10000))
        qFatal("cannot start hestal-collar-sim: %s", qPrintable(m_process.errorString()));
    // Waits for a whole line, since waitForReadyRead may return with only part of it.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000))
            qFatal("hestal-collar-sim printed no terminal: %s", m_process.readAllStandardError().constData());
    }
    m_device = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    // The printed line alone is not enough; the link must also exist before a poller can open
    // port().
    if (!QFileInfo(m_link).exists())
        qFatal("hestal-collar-sim made no link at %s", qPrintable(m_link));
}

CollarSimulator::~CollarSimulator()
{
    kill();
}

void CollarSimulator::kill()
{
    // A process that never started or has already ended is left alone, so calling kill twice does
    // nothing.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // A polite stop first, with SIGKILL only if it is still running 5 s later.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

EventLog::EventLog(HostEvents &events)
{
    // DirectConnection runs the lambda on the emitting thread, which may be a poller's thread;
    // hence the mutex around the list.
    m_connection = QObject::connect(
        &events, &HostEvents::emitted, &events,
        [this](const QString &name, const QJsonObject &payload) {
            {
                std::lock_guard lock(m_mutex);
                m_events.append({name, payload});
            }
            // Waiters are woken after the lock is released, and each rechecks its own predicate.
            m_cv.notify_all();
        },
        Qt::DirectConnection);
}

EventLog::~EventLog()
{
    QObject::disconnect(m_connection);
}

QList<RecordedEvent> EventLog::all() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

int EventLog::count(const Match &match) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_events.cbegin(), m_events.cend(), match));
}

bool EventLog::waitFor(const Match &match, int n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The predicate is checked under the lock before waiting and on every wake-up, so events
    // recorded before the call count too.
    return m_cv.wait_for(lock, timeout,
                         [&] { return std::count_if(m_events.cbegin(), m_events.cend(), match) >= n; });
}

EventLog::Match EventLog::named(const char *name)
{
    const QString n = QString::fromLatin1(name);
    return [n](const RecordedEvent &e) { return e.name == n; };
}

EventLog::Match EventLog::log(const char *direction, const QString &dataContains)
{
    const QString d = QString::fromLatin1(direction);
    return [d, dataContains](const RecordedEvent &e) {
        return e.name == QLatin1String(events::kLog) && e.text("direction") == d &&
               e.text("data").contains(dataContains);
    };
}

EventLog::Match EventLog::error(const QString &messageContains)
{
    return [messageContains](const RecordedEvent &e) {
        return e.name == QLatin1String(events::kError) && e.text("message").contains(messageContains);
    };
}

EventLog::Match EventLog::frame(const QString &animal)
{
    return [animal](const RecordedEvent &e) {
        // An empty `animal` matches a frame from any collar.
        return e.name == QLatin1String(events::kFrame) &&
               (animal.isEmpty() || e.text("animal_number") == animal);
    };
}

} // namespace hestal::test
