#pragma once
#include "core/collar/CollarExchange.h"
#include "core/collar/HostEvents.h"
#include "core/collar/SerialSettings.h"
#include "core/collar/StopHandle.h"
#include "core/util/Clock.h"

#include <QStringList>
#include <QThread>
#include <memory>
#include <optional>

namespace hestal {

// What one polling session was started with.
struct SessionConfig {
    static constexpr quint64 kDefaultIntervalSecs = 10;
    static constexpr quint64 kMinIntervalSecs = 5;
    static constexpr quint64 kMaxIntervalSecs = 300;
    static constexpr quint64 kDefaultAnswerWindowSecs = 45;

    QString comPort;
    QStringList animalNumbers;
    quint64 pollIntervalSecs = kDefaultIntervalSecs;
    SerialSettings serial;
    std::optional<quint64> readTimeoutSecs;
    QString databasePath;

    quint64 answerWindowSecs() const { return readTimeoutSecs.value_or(kDefaultAnswerWindowSecs); }
    // Absent gives 10 s; a given value is held within 5 … 300 s.
    static quint64 resolveInterval(std::optional<quint64> requested);
};

// Pauses of a polling session. Production uses the defaults; tests pass shorter ones.
struct PollerTimings {
    static constexpr quint32 kFailuresBeforeReconnect = 3;

    milliseconds afterOpen{5000};
    milliseconds afterCollar{3000};
    milliseconds afterReconnect{3000};
    milliseconds afterFailedReconnect{10000};
    // Length of one second of the session's poll interval.
    milliseconds intervalUnit{1000};
    // How long a new session waits for the one it replaces to release the port.
    milliseconds predecessorRelease{15000};
    ExchangeTimings exchange;
};

// Interrogates the collars of one port in turn, round after round, on a thread of its own,
// and reports every step as host events. Every pause ends at once when the stop handle fires.
class CollarPoller {
public:
    CollarPoller(SessionConfig config, std::shared_ptr<StopHandle> stop, HostEvents &events,
                 const Clock &clock, PollerTimings timings = {}, std::shared_ptr<StopHandle> predecessor = {},
                 quint64 maxRounds = 0);
    ~CollarPoller(); // stops and joins
    CollarPoller(const CollarPoller &) = delete;
    CollarPoller &operator=(const CollarPoller &) = delete;

    void start();
    void join();
    const std::shared_ptr<StopHandle> &stopHandle() const { return m_stop; }
    // The error that ended the session because its port could not be opened at all; empty when
    // the port opened (or the session was stopped first). Read it once the session has ended.
    [[nodiscard]] const std::optional<QString> &openFailure() const { return m_openFailure; }

    // The session itself, on the calling thread; start() runs it on the poller's thread.
    void run();

private:
    void log(const QString &direction, const QString &data);
    void error(const QString &message);
    void connecting();
    // Opens the port, turning a failure of the open itself into the worker-failure text.
    OpenedPort openPort();
    // Every pause also serves manual commands posted to the session (they need its port).
    bool pause(milliseconds d) { return m_stop->waitRunningJobs(d, &m_port); }
    void pollOne(const QString &animalNumber, bool &abortRound);

    SessionConfig m_config;
    std::shared_ptr<StopHandle> m_stop;
    HostEvents &m_events;
    const Clock &m_clock;
    PollerTimings m_timings;
    std::shared_ptr<StopHandle> m_predecessor;
    quint64 m_maxRounds;
    CollarPort m_port;
    quint32 m_failures = 0;
    std::optional<QString> m_openFailure;
    // A QThread, not a std::thread: the serial port needs Qt's per-thread data for its notifiers.
    std::unique_ptr<QThread> m_thread;
};

} // namespace hestal
