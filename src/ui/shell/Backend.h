#pragma once
#include "core/util/Result.h"

#include <QJsonArray>
#include <QString>
#include <functional>

namespace hestal::ui {

// Everything the screens ask of the network. Implementations run the blocking work on a worker
// thread and call back on the GUI thread, so no screen ever waits on a socket.
class Backend {
public:
    // Success, or the error that stood in the way (its kind says what kind of failure it was).
    using Done = std::function<void(const Result<void> &outcome)>;
    // The entity type being pulled and the records received so far.
    using Progress = std::function<void(const QString &entityType, int records)>;

    virtual ~Backend() = default;

    // Signs in and stores URL, token, user name and profile in AppState (on the GUI thread).
    virtual void signIn(const QString &baseUrl, const QString &phone, const QString &password, Done done) = 0;
    // One full synchronisation run on the record store (first download, "Pull ↓", refresh).
    virtual void pull(const QString &baseUrl, const QString &token, Progress progress, Done done) = 0;
    // GET <url>/health, abandoned after timeoutMs; true for a 2xx answer.
    virtual void checkHealth(const QString &baseUrl, int timeoutMs, std::function<void(bool ok)> done) = 0;

    // The automatic-sync controller of the window.
    virtual void syncNow() = 0;
    virtual void refreshSyncCount() = 0;
    virtual bool syncRunning() const = 0;
    // Records in conflict: {entityType, entityId} each.
    virtual QJsonArray conflicts() = 0;
    virtual int conflictCount() = 0;
    virtual void resolveConflict(const QString &entityType, const QString &entityId,
                                 const QString &resolution, Done done) = 0;
};

} // namespace hestal::ui
