#pragma once
#include "core/util/Result.h"

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hestal::ui {

// Everything the screens ask of the network. Implementations run the blocking work on a worker
// thread and call back on the GUI thread, so no screen ever waits on a socket.
// The texts of what a run could not do: its listed failures, or the error that stopped it; empty
// when it went through.
inline QStringList runFailureTexts(const Result<QList<Error>> &outcome)
{
    if (!outcome.ok())
        return {outcome.error().message()};
    QStringList texts;
    for (const Error &e : outcome.value())
        texts << e.message();
    return texts;
}

class Backend {
public:
    // Success, or the error that stood in the way (its kind says what kind of failure it was).
    using Done = std::function<void(const Result<void> &outcome)>;
    // A full run that returned: the failures it listed (an entity type that could not be pulled,
    // a push that did not go through), empty when every pull and the push went through. A run
    // that raised gives its error instead.
    using RunDone = std::function<void(const Result<QList<Error>> &outcome)>;
    // The entity type being pulled and the records received so far.
    using Progress = std::function<void(const QString &entityType, int records)>;

    virtual ~Backend() = default;

    // Signs in and stores URL, token, user name and profile in AppState (on the GUI thread).
    virtual void signIn(const QString &baseUrl, const QString &phone, const QString &password, Done done) = 0;
    // One full synchronisation run on the record store (first download, "Pull ↓", refresh).
    virtual void pull(const QString &baseUrl, const QString &token, Progress progress, RunDone done) = 0;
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
