#pragma once
// The network side of the window, on the sync engine: sign-in, downloads, the connection test and
// conflict resolution each run on a thread of their own with their own connection and transport;
// synchronisation runs go through the automatic-sync controller. Results come back to the GUI
// thread as queued calls, so the window never waits on the network.
#include "ui/kit/Async.h"
#include "ui/shell/Backend.h"

#include <QObject>
#include <memory>

namespace hestal {
class AppState;
class AutoSyncController;
class Clock;
class NetworkStatus;
class RecordStore;
class ThreadedSyncRunner;
} // namespace hestal

namespace hestal::ui {

class SyncBackend final : public QObject, public Backend {
    Q_OBJECT
public:
    SyncBackend(AppState &state, RecordStore &store, const Clock &clock, QString databasePath,
                QObject *parent = nullptr);
    ~SyncBackend() override;

    // Starts the automatic sync: device id, online state, the count, the timer.
    void start();
    AutoSyncController &controller() { return *m_controller; }

    void signIn(const QString &baseUrl, const QString &phone, const QString &password, Done done) override;
    void pull(const QString &baseUrl, const QString &token, Progress progress, RunDone done) override;
    void checkHealth(const QString &baseUrl, int timeoutMs, std::function<void(bool ok)> done) override;
    void syncNow() override;
    void refreshSyncCount() override;
    bool syncRunning() const override;
    QJsonArray conflicts() override;
    int conflictCount() override;
    void resolveConflict(const QString &entityType, const QString &entityId, const QString &resolution,
                         Done done) override;

private:
    AppState &m_state;
    RecordStore &m_store;
    const Clock &m_clock;
    QString m_path;
    std::unique_ptr<NetworkStatus> m_network;
    std::unique_ptr<ThreadedSyncRunner> m_runner;
    std::unique_ptr<AutoSyncController> m_controller;
    // Last member: destroyed first, it waits for the work that refers to the members above.
    Async m_async;
};

} // namespace hestal::ui
