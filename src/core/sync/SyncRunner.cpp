/*
 * Runs one sync cycle on a dedicated QThread that opens its own database connection and HTTP
 * transport, then hands the outcome to the done callback, queued back onto this object's thread.
 * Only one worker exists per runner, and the destructor waits for it.
 */
#include "core/sync/SyncRunner.h"

#include "core/db/Database.h"
#include "core/net/QtHttpTransport.h"
#include "core/util/Error.h"

#include <QThread>

namespace hestal {

ThreadedSyncRunner::ThreadedSyncRunner(QString databasePath, const Clock &clock, QObject *parent)
    : QObject(parent), m_path(std::move(databasePath)), m_clock(clock)
{
}

ThreadedSyncRunner::~ThreadedSyncRunner()
{
    // The worker holds references to this object's clock; it must end first.
    if (m_thread)
        m_thread->wait();
}

bool ThreadedSyncRunner::busy() const
{
    return m_thread && m_thread->isRunning();
}

void ThreadedSyncRunner::start(const QString &apiUrl, const QString &token, const QString &deviceId,
                               const PayloadContext &context, Done done)
{
    if (busy()) {
        // Runs never overlap: a second request gets the empty result at once.
        QMetaObject::invokeMethod(
            this, [done] { done(SyncResult{}); }, Qt::QueuedConnection);
        return;
    }
    // A finished thread is waited on before reset destroys it, so a QThread that is still winding
    // down is never deleted.
    if (m_thread)
        m_thread->wait();
    // Copied here so the worker reads none of these members while it runs.
    const QString path = m_path;
    const int timeoutMs = m_timeoutMs;
    const Clock &clock = m_clock;
    m_thread.reset(QThread::create([this, path, timeoutMs, &clock, apiUrl, token, deviceId, context, done] {
        // Errors thrown while opening the database or syncing become a failed Result instead of
        // escaping the thread.
        const auto run = [&]() -> Result<SyncResult> {
            try {
                auto db = Database::open(path, localDatabaseOptions());
                QtHttpTransport http;
                SyncEngine engine(*db, clock, &http, context);
                engine.setTimeoutMs(timeoutMs);
                return engine.runSyncCycle(apiUrl, token, deviceId);
            } catch (const Error &e) {
                return e;
            } catch (const std::exception &e) {
                return Error(QString::fromUtf8(e.what()));
            }
        };
        const Result<SyncResult> outcome = run();
        // Queued so done runs on the runner's thread, not on the worker.
        QMetaObject::invokeMethod(
            this, [done, outcome] { done(outcome); }, Qt::QueuedConnection);
    }));
    m_thread->start();
}

} // namespace hestal
