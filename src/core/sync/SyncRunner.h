#pragma once
#include "core/sync/PayloadMapping.h"
#include "core/sync/SyncEngine.h"
#include "core/util/Result.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QThread;

namespace hestal {

class Clock;

// Starts synchronisation runs away from the caller's thread and reports back on it.
class SyncRunner {
public:
    // The result of a run, or the error it raised.
    using Done = std::function<void(const Result<SyncResult> &outcome)>;
    virtual ~SyncRunner() = default;
    virtual void start(const QString &apiUrl, const QString &token, const QString &deviceId,
                       const PayloadContext &context, Done done) = 0;
};

// Runs runSyncCycle on a worker thread with its own connection to the database file and its
// own blocking transport; `done` is called through the event loop of the thread that owns
// this object.
class ThreadedSyncRunner final : public QObject, public SyncRunner {
    Q_OBJECT
public:
    ThreadedSyncRunner(QString databasePath, const Clock &clock, QObject *parent = nullptr);
    ~ThreadedSyncRunner() override;
    void start(const QString &apiUrl, const QString &token, const QString &deviceId,
               const PayloadContext &context, Done done) override;
    bool busy() const;
    // Per-request time-out of the worker's transport (30 s unless told).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    QString m_path;
    const Clock &m_clock;
    std::unique_ptr<QThread> m_thread;
    int m_timeoutMs = 0;
};

} // namespace hestal
