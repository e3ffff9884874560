/*
 * Runs one polling session on a thread of its own. It waits for a replaced session to let go of
 * the port, opens the port, and then asks each configured animal number in turn, round after
 * round, through exchangeWithCollar. Each answer is parsed into a frame that is emitted and
 * stored. Every step is reported as a host event. Every pause goes through the stop handle, which
 * ends the wait early and also serves manual commands against the shared CollarPort. After three
 * consecutive failed exchanges the port is closed and reopened. Whichever way run returns, its
 * Finish guard closes the port and marks the handle finished.
 */
#include "core/collar/CollarPoller.h"

#include "core/collar/FrameParser.h"
#include "core/collar/SensorStore.h"

#include <QElapsedTimer>

namespace hestal {

quint64 SessionConfig::resolveInterval(std::optional<quint64> requested)
{
    // Example: no value gives 10; 2 is raised to 5; 1000 is lowered to 300.
    if (!requested)
        return kDefaultIntervalSecs;
    return std::clamp(*requested, kMinIntervalSecs, kMaxIntervalSecs);
}

CollarPoller::CollarPoller(SessionConfig config, std::shared_ptr<StopHandle> stop, HostEvents &events,
                           const Clock &clock, PollerTimings timings, std::shared_ptr<StopHandle> predecessor,
                           quint64 maxRounds)
    : m_config(std::move(config)), m_stop(std::move(stop)), m_events(events), m_clock(clock),
      m_timings(timings), m_predecessor(std::move(predecessor)), m_maxRounds(maxRounds)
{
}

CollarPoller::~CollarPoller()
{
    // Stopping first makes the running thread leave its current wait, so the join below does not
    // block until the pause ends or maxRounds is reached.
    m_stop->stop();
    join();
}

void CollarPoller::start()
{
    // The lambda captures this, so the poller must outlive the thread; the destructor's join keeps
    // that true.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start();
}

void CollarPoller::join()
{
    if (m_thread)
        m_thread->wait();
}

void CollarPoller::log(const QString &direction, const QString &data)
{
    m_events.emitEvent(QLatin1String(events::kLog),
                       QJsonObject{{QStringLiteral("com_port"), m_config.comPort},
                                   {QStringLiteral("direction"), direction},
                                   {QStringLiteral("data"), data},
                                   {QStringLiteral("timestamp"), m_clock.nowMs()}});
}

void CollarPoller::error(const QString &message)
{
    m_events.emitEvent(
        QLatin1String(events::kError),
        QJsonObject{{QStringLiteral("com_port"), m_config.comPort}, {QStringLiteral("message"), message}});
}

void CollarPoller::connecting()
{
    m_events.emitEvent(QLatin1String(events::kConnecting),
                       QJsonObject{{QStringLiteral("com_port"), m_config.comPort}});
}

OpenedPort CollarPoller::openPort()
{
    try {
        return openCollarPort(m_config.comPort, m_config.serial);
    } catch (const std::exception &e) {
        return {nullptr, QStringLiteral("Port open worker failed: ") + QString::fromUtf8(e.what())};
    }
}

void CollarPoller::run()
{
    struct Finish {
        CollarPoller *p;
        // Runs on every return from run, including stop returns and a failed open. Resetting under
        // the lock keeps an exchange or manual command from using a port that is being destroyed.
        // markFinished is what lets a successor's waitFinished return.
        ~Finish()
        {
            {
                std::lock_guard lock(p->m_port.lock);
                p->m_port.serial.reset(); // closes the port on the thread that opened it
            }
            p->m_stop->markFinished();
        }
    } finish{this};

    log(QStringLiteral("SYS"), QStringLiteral("Attempting to open port %1 at %2 baud...")
                                   .arg(m_config.comPort)
                                   .arg(m_config.serial.baud()));

    // A session that replaces another on the same port opens it only once the old one let go.
    if (m_predecessor) {
        QElapsedTimer waited;
        waited.start();
        // Checks in 50 ms steps so a stop is noticed quickly. Once predecessorRelease has passed
        // (15 s by default), it tries the open anyway.
        while (!m_predecessor->waitFinished(milliseconds(50))) {
            if (m_stop->isStopped())
                return;
            if (waited.elapsed() >= m_timings.predecessorRelease.count())
                break;
        }
    }
    if (m_stop->isStopped())
        return;

    OpenedPort opened = openPort();
    if (!opened.port) {
        // Set only here, so it stays empty when the open succeeded or when the session was stopped
        // before opening.
        m_openFailure = opened.error;
        error(opened.error);
        return;
    }
    {
        std::lock_guard lock(m_port.lock);
        m_port.serial = std::move(opened.port);
    }
    log(QStringLiteral("SYS"),
        QStringLiteral("Port opened successfully. Waiting 5s for device initialization..."));
    connecting();
    // pause returns true once the stop fired; returning then leaves through Finish.
    if (pause(m_timings.afterOpen))
        return;

    quint64 rounds = 0;
    while (!m_stop->isStopped()) {
        // m_failures counts only consecutive failed exchanges; any answer that arrives resets it
        // to zero.
        if (m_failures >= PollerTimings::kFailuresBeforeReconnect) {
            log(QStringLiteral("SYS"), QStringLiteral("Reconnecting after consecutive failures..."));
            connecting();
            // The old handle is closed first: serial ports are opened exclusively, so a second
            // open of the same device while it is still held would always fail.
            {
                std::lock_guard lock(m_port.lock);
                m_port.serial.reset();
            }
            OpenedPort again = openPort();
            // Reset before the outcome is known, so the next reconnect needs three more failed
            // exchanges, whether or not this reopen worked.
            m_failures = 0;
            if (again.port) {
                {
                    std::lock_guard lock(m_port.lock);
                    m_port.serial = std::move(again.port);
                }
                log(QStringLiteral("SYS"), QStringLiteral("Reconnected successfully"));
                if (pause(m_timings.afterReconnect))
                    return;
            } else {
                error(QStringLiteral("Reconnect failed — retrying in 10s"));
                if (pause(m_timings.afterFailedReconnect))
                    return;
            }
            continue;
        }

        bool abortRound = false;
        for (const QString &animal : std::as_const(m_config.animalNumbers)) {
            if (m_stop->isStopped())
                return;
            // abortRound is set only when exchangeWithCollar throws. The remaining animals are
            // skipped, and the round still counts and is followed by the interval pause.
            pollOne(animal, abortRound);
            if (m_stop->isStopped())
                return;
            if (abortRound)
                break;
        }
        ++rounds;
        // A maxRounds of 0 means no limit.
        if (m_maxRounds > 0 && rounds >= m_maxRounds)
            return;
        const auto interval =
            m_timings.intervalUnit * qint64(qMin<quint64>(m_config.pollIntervalSecs, 1u << 30));
        if (pause(interval))
            return;
    }
}

void CollarPoller::pollOne(const QString &animal, bool &abortRound)
{
    TextResult result;
    try {
        result = exchangeWithCollar(
            m_port, m_config.comPort, animal, m_config.answerWindowSecs(),
            [this](const QString &direction, const QString &data) { log(direction, data); }, *m_stop,
            m_timings.exchange);
    } catch (const std::exception &e) {
        error(QStringLiteral("join error: ") + QString::fromUtf8(e.what()));
        abortRound = true;
        return;
    }
    if (m_stop->isStopped())
        return; // an exchange cut short by the stop is not a failure of the collar
    if (!result.ok) {
        // Only a failed exchange counts toward a reconnect. The pause result is ignored here
        // because run checks isStopped right after pollOne returns.
        ++m_failures;
        error(result.text);
        pause(m_timings.afterCollar);
        return;
    }
    // Reset before parsing, so an answer that later fails to parse still clears the failure count.
    m_failures = 0;
    auto parsed = parseSensorResponse(result.text, m_config.comPort, animal, m_clock);
    if (const auto *parseError = std::get_if<QString>(&parsed)) {
        // The raw text goes out with the parse error so the host can show what the collar actually
        // sent.
        m_events.emitEvent(QLatin1String(events::kRaw),
                           QJsonObject{{QStringLiteral("com_port"), m_config.comPort},
                                       {QStringLiteral("animal_number"), animal},
                                       {QStringLiteral("raw"), result.text},
                                       {QStringLiteral("parse_error"), *parseError}});
        error(QStringLiteral("Parse error: ") + *parseError);
        pause(m_timings.afterCollar);
        return;
    }
    const SensorFrame &frame = std::get<SensorFrame>(parsed);
    m_events.emitEvent(QLatin1String(events::kFrame), frame.toJson());
    // A new store is opened on databasePath for each frame. A storage error is reported, but the
    // frame event has already been emitted and polling goes on.
    if (const auto storeError = SensorStore(m_config.databasePath).insertFrame(frame))
        error(*storeError);
    pause(m_timings.afterCollar);
}

} // namespace hestal
