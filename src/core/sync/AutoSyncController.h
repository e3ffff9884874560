#pragma once
#include "core/sync/SyncEngine.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace hestal {

class AppState;
class Clock;
class NetworkStatus;
class SyncRunner;

// Decides when to synchronise and turns each run's result into the sync state of AppState:
// status, errors, last sync time, items waiting; backs off after failures and signs the user
// out when the server refuses the token.
class AutoSyncController : public QObject {
    Q_OBJECT
public:
    static constexpr int kBaseDelayMs = 300000;
    static constexpr int kMaxDelayMs = 1800000;
    static constexpr int kMaxFailures = 4;
    static constexpr const char *kSessionExpired = "Session expirée — veuillez vous reconnecter.";

    // `countItems` gives the pending entries plus the records in conflict (read on the
    // caller's connection).
    AutoSyncController(AppState &state, SyncRunner &runner, std::function<int()> countItems,
                       const Clock &clock, QObject *parent = nullptr);

    // Makes sure the device id exists, follows the platform's online state when given one,
    // refreshes the count and arms the timer. No run is made here.
    void start(NetworkStatus *network = nullptr);
    void runNow();
    void refreshCount();
    // What the timer does when it fires: run now when online, signed in and not syncing.
    void tick();

    int failureCount() const { return m_failures; }
    static int delayForFailures(int failures);
    int timerIntervalMs() const { return m_timer.interval(); }
    bool timerActive() const { return m_timer.isActive(); }
    // How long "success"/"error" stay before returning to "idle" (3 s / 5 s).
    void setSettleDelays(int afterResultMs, int afterErrorMs);

Q_SIGNALS:
    // The server refused the token and the user was signed out: open the setup screen.
    void sessionExpired();
    void runFinished();

private:
    void restartTimer();
    void finish(const Result<SyncResult> &outcome);
    void settleToIdle(int delayMs);
    void countFailure();

    AppState &m_state;
    SyncRunner &m_runner;
    std::function<int()> m_countItems;
    const Clock &m_clock;
    QTimer m_timer;
    int m_failures = 0;
    bool m_running = false;
    int m_afterResultMs = 3000;
    int m_afterErrorMs = 5000;
    quint64 m_settleGeneration = 0;
};

} // namespace hestal
