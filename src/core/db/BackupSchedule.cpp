/*
 * Runs the automatic backups: a QTimer calls check(), which starts runNow() only when no copy is
 * being written and isDue() finds the newest backup missing or older than kMaxAgeMs. runNow() runs
 * the copy on a low-priority QThread, followed by the rotation when the copy succeeded. The
 * thread's finished signal frees the thread and hands the outcome to finish(), which keeps
 * m_lastFailure and emits the signals.
 */
#include "core/db/BackupSchedule.h"

#include "core/util/Clock.h"

#include <QDebug>

namespace hestal {

BackupSchedule::BackupSchedule(BackupSources sources, QString folder, const Clock &clock, QObject *parent)
    : QObject(parent), m_sources(std::move(sources)), m_folder(std::move(folder)), m_clock(clock)
{
    connect(&m_timer, &QTimer::timeout, this, &BackupSchedule::check);
}

BackupSchedule::~BackupSchedule()
{
    wait();
}

void BackupSchedule::start(int checkEveryMs)
{
    m_timer.start(checkEveryMs);
    // The first check runs at once rather than one interval later.
    check();
}

bool BackupSchedule::isDue() const
{
    const QDateTime newest = backup::newest(m_folder);
    return !newest.isValid() || newest.msecsTo(m_clock.now()) >= kMaxAgeMs;
}

void BackupSchedule::check()
{
    if (!isRunning() && isDue())
        runNow();
}

void BackupSchedule::runNow(const QString &reason)
{
    if (isRunning())
        return;
    // Shared with the worker: when the thread stores nothing, finish() gets the "did not run"
    // error instead.
    auto outcome = std::make_shared<std::optional<Result<QString>>>();
    m_thread.reset(
        QThread::create([outcome, sources = m_sources, folder = m_folder, &clock = m_clock, reason] {
            Result<QString> taken = backup::take(sources, folder, clock, reason);
            if (taken.ok())
                backup::rotate(folder, clock);
            *outcome = std::move(taken);
        }));
    // Lower than the window's thread: the copy takes what the window leaves.
    connect(m_thread.get(), &QThread::finished, this, [this, outcome] {
        // The thread is allowed to end fully before it is freed, and it is freed before finish(),
        // so isRunning() is already false in the signal handlers.
        m_thread->wait();
        m_thread.reset();
        finish(outcome->value_or(Result<QString>(Error(QStringLiteral("the backup did not run")))));
    });
    m_thread->start(QThread::LowPriority);
    Q_EMIT started();
}

void BackupSchedule::finish(const Result<QString> &outcome)
{
    if (outcome.ok()) {
        m_lastFailure.clear();
        Q_EMIT succeeded(outcome.value());
        return;
    }
    // Only the first failure of a run is logged and signalled; later ones only replace the
    // message.
    const bool first = m_lastFailure.isEmpty();
    m_lastFailure = outcome.error().message();
    if (first) {
        qWarning().noquote() << QStringLiteral("backup failed: %1").arg(m_lastFailure);
        Q_EMIT failed(m_lastFailure);
    }
}

void BackupSchedule::wait()
{
    if (m_thread)
        m_thread->wait();
}

} // namespace hestal
