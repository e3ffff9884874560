/*
 * Drives periodic synchronisation and turns each run's outcome into the sync state of AppState. A
 * repeating QTimer calls tick, which starts a run through SyncRunner only when online, signed in
 * and not already syncing; the runner's callback reaches finish, which sets status, errors, last
 * sync time and the pending count. The timer interval is the backoff delay for the current failure
 * count, and the wait starts over whenever online state, token, API URL or sync status changes.
 * After "success" or "error", a delayed settle step returns the status to "idle", guarded by a
 * generation counter so an outdated settle does nothing.
 */
#include "core/sync/AutoSyncController.h"

#include "core/net/NetworkStatus.h"
#include "core/state/AppState.h"
#include "core/sync/SyncRunner.h"
#include "core/util/Clock.h"

#include <QPointer>
#include <QtDebug>
#include <algorithm>

namespace hestal {

AutoSyncController::AutoSyncController(AppState &state, SyncRunner &runner, std::function<int()> countItems,
                                       const Clock &clock, QObject *parent)
    : QObject(parent), m_state(state), m_runner(runner), m_countItems(std::move(countItems)), m_clock(clock)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &AutoSyncController::tick);
    // The wait starts again from zero whenever one of these changes.
    connect(&m_state, &AppState::onlineChanged, this, &AutoSyncController::restartTimer);
    connect(&m_state, &AppState::tokenChanged, this, &AutoSyncController::restartTimer);
    connect(&m_state, &AppState::apiUrlChanged, this, &AutoSyncController::restartTimer);
    connect(&m_state, &AppState::syncStatusChanged, this, &AutoSyncController::restartTimer);
}

// Doubles the base delay once per failure and stops doubling at the cap: 0 failures gives 300000
// ms, 1 gives 600000, 2 gives 1200000, and 3 would give 2400000, which is capped to 1800000.
int AutoSyncController::delayForFailures(int failures)
{
    qint64 delay = kBaseDelayMs;
    for (int i = 0; i < failures && delay < kMaxDelayMs; ++i)
        delay *= 2;
    return int(std::min<qint64>(delay, kMaxDelayMs));
}

void AutoSyncController::setSettleDelays(int afterResultMs, int afterErrorMs)
{
    m_afterResultMs = afterResultMs;
    m_afterErrorMs = afterErrorMs;
}

void AutoSyncController::start(NetworkStatus *network)
{
    m_state.ensureDeviceId();
    if (network) {
        m_state.setOnline(network->isOnline());
        connect(network, &NetworkStatus::onlineChanged, &m_state, &AppState::setOnline);
    }
    refreshCount();
    restartTimer();
}

// QTimer::start restarts an active timer, so the full interval counts again from now, and the
// interval follows the current failure count.
void AutoSyncController::restartTimer()
{
    m_timer.start(delayForFailures(m_failures));
}

void AutoSyncController::tick()
{
    // Skipping while the status is "syncing" keeps timer ticks from stacking runs; runNow also
    // refuses while m_running is set.
    if (m_state.isOnline() && m_state.isSignedIn() && m_state.syncStatus() != QLatin1String("syncing"))
        runNow();
}

void AutoSyncController::refreshCount()
{
    if (!m_countItems)
        return;
    try {
        m_state.setPendingSyncCount(m_countItems());
    } catch (...) {
        // A failed count leaves the shown number as it was.
    }
}

void AutoSyncController::runNow()
{
    // m_running is cleared only in finish, so a second call made before the callback arrives is
    // ignored.
    if (!m_state.isSignedIn() || m_running)
        return;
    m_running = true;
    m_state.setSyncStatus(QStringLiteral("syncing"));
    PayloadContext context;
    context.userId = m_state.userId();
    // The run may outlive this controller (the window closes mid-run): then its result is dropped.
    QPointer<AutoSyncController> self(this);
    m_runner.start(m_state.apiUrl(), m_state.token(), m_state.ensureDeviceId(), context,
                   [self](const Result<SyncResult> &outcome) {
                       if (self)
                           self->finish(outcome);
                   });
}

// Capping at kMaxFailures keeps the count small; the delay reaches its cap before that anyway.
void AutoSyncController::countFailure()
{
    m_failures = std::min(m_failures + 1, kMaxFailures);
}

void AutoSyncController::settleToIdle(int delayMs)
{
    // Each call takes a new generation, which invalidates any settle still waiting. For example,
    // an error schedules generation 5; if another run finishes first and moves the counter to 6,
    // the old callback sees 5 != 6 and leaves the status alone.
    const quint64 generation = ++m_settleGeneration;
    QTimer::singleShot(delayMs, this, [this, generation] {
        // A run started meanwhile owns the status now.
        if (generation == m_settleGeneration && m_state.syncStatus() != QLatin1String("syncing"))
            m_state.setSyncStatus(QStringLiteral("idle"));
    });
}

void AutoSyncController::finish(const Result<SyncResult> &outcome)
{
    m_running = false;
    // Invalidates any settle still pending from the previous run, so it cannot reset this run's
    // status.
    ++m_settleGeneration;
    if (!outcome.ok()) {
        const Error &error = outcome.error();
        // A network failure is not counted, shows no error and leaves the backoff unchanged; the
        // status goes straight to idle.
        if (error.isNetworkFailure()) {
            m_state.setLastSyncErrors({});
            m_state.setSyncStatus(QStringLiteral("idle"));
        } else {
            qWarning().noquote() << "Sync run failed:" << error.message();
            // Other run errors raise the backoff, are shown to the user and settle back to idle
            // after m_afterErrorMs.
            countFailure();
            m_state.setLastSyncErrors({error.message()});
            m_state.setSyncStatus(QStringLiteral("error"));
            settleToIdle(m_afterErrorMs);
        }
        Q_EMIT runFinished();
        return;
    }

    const SyncResult &result = outcome.value();
    const bool refused = std::any_of(result.failures.cbegin(), result.failures.cend(),
                                     [](const Error &e) { return e.isAuthRefusal(); });
    // One auth refusal among the failures is enough to sign the user out. No failure is counted
    // and no settle is scheduled, so "error" stays until the next status change.
    if (refused) {
        m_state.setLastSyncErrors({QString::fromUtf8(kSessionExpired)});
        m_state.setSyncStatus(QStringLiteral("error"));
        m_state.logout();
        Q_EMIT sessionExpired();
        Q_EMIT runFinished();
        return;
    }

    // Network failures are not the breeder's concern: the next run tries again. Only a run
    // whose pulls and push all went through is a synchronisation: it alone moves the last-sync
    // time, so that time never claims changes were sent while they still wait.
    QStringList remaining;
    for (const Error &e : result.failures)
        if (!e.isNetworkFailure())
            remaining << e.message();
    // There are three cases: no failures at all gives "success" with a new last-sync time; only
    // network failures gives a quiet "idle" with the backoff reset; any other failure gives
    // "error" with those messages.
    if (result.failures.isEmpty()) {
        m_failures = 0;
        m_state.setLastSyncErrors({});
        m_state.setSyncStatus(QStringLiteral("success"));
        m_state.setLastSyncedAt(m_clock.nowIso());
    } else if (remaining.isEmpty()) {
        m_failures = 0;
        m_state.setLastSyncErrors({});
        m_state.setSyncStatus(QStringLiteral("idle"));
    } else {
        countFailure();
        m_state.setLastSyncErrors(remaining);
        m_state.setSyncStatus(QStringLiteral("error"));
    }
    refreshCount();
    // Only "success" and "error" need the delayed return to idle.
    if (m_state.syncStatus() != QLatin1String("idle"))
        settleToIdle(m_afterResultMs);
    Q_EMIT runFinished();
}

} // namespace hestal
