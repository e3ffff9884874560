#pragma once
#include "core/db/Database.h"
#include "core/sync/PayloadMapping.h"
#include "core/util/Result.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <optional>

namespace hestal {

class ApiClient;
class Clock;
class HttpTransport;

// What one synchronisation run did.
struct SyncResult {
    int pulled = 0;
    int pushed = 0;
    int conflicts = 0;
    int failed = 0;
    QStringList errors;
    // Server records the database refused that wait to be tried again (missing parent,
    // required column left empty), counted after the run.
    int setAside = 0;
    // The errors above with their kinds and HTTP statuses, in the same order: callers decide
    // on these, the texts are for people and for the command line's JSON.
    QList<Error> failures;

    void addError(const Error &error)
    {
        errors << error.message();
        failures << error;
    }
    QJsonObject toJson() const;
    bool operator==(const SyncResult &) const = default;
};

// Pull, push and conflict handling on one connection. The run blocks on the network, so it
// belongs on a worker thread with its own connection and transport.
class SyncEngine {
public:
    SyncEngine(Database &db, const Clock &clock, HttpTransport *http, PayloadContext context = {});

    // Pulls every entity type in dependency order, then pushes one batch. Never throws for a
    // failed pull or push: failures become texts in `errors`. A run started while another one is
    // going anywhere in the process returns an empty result at once.
    SyncResult runSyncCycle(const QString &apiUrl, const QString &token, const QString &deviceId);
    static bool runInProgress();

    struct PullCounts {
        int applied = 0;
        int conflicts = 0;
    };
    // Bounds of one type's pull in one run: a server that keeps saying "more" cannot hold the
    // run for ever. What arrived is kept; the next run continues from the stored cursor.
    struct PullLimits {
        int maxPages = 2000;
        qint64 maxMs = 10 * 60 * 1000;
    };
    void setPullLimits(PullLimits limits) { m_limits = limits; }
    // One entity type from its stored cursor; each page is written with its cursor, pages are
    // committed in groups of about kRecordsPerCommit records.
    PullCounts pullEntity(ApiClient &api, const QString &entityType);
    // "applied", "conflict", "skipped", or "set_aside" when the database refuses the record: it
    // then waits in sync_set_aside and is tried again at each pull of its type.
    QString applyServerRecord(const QString &entityType, const QJsonObject &record);
    // Tries the records of a type that wait aside; returns how many could be stored.
    int retrySetAside(const QString &entityType);

    struct PushOutcome {
        int pushed = 0;
        int failed = 0;
        int conflicts = 0;
        QList<Error> errors; // the records the server rejected
    };
    // One batch of up to 100 pushable entries, folded per record. Throws on a failed request.
    PushOutcome push(ApiClient &api, const QString &deviceId);

    QJsonArray getConflicts();
    int getConflictCount();
    // "accept_server" takes the server's version (read from the pull pages when apiUrl and
    // token are given); anything else keeps the local one on top of the server's version.
    // Throws when the server's version cannot be read or stored here; the conflict, its
    // change-log entries and the local content then stay as they were.
    void resolveConflict(const QString &entityType, const QString &entityId, const QString &resolution,
                         const QString &apiUrl = {}, const QString &token = {});
    Rows getSyncStatus();

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

    static constexpr int kPushBatch = 100;
    static constexpr int kRecordsPerCommit = 5000;
    // How long an open group waits for the next page before it commits first.
    static constexpr int kGroupWaitMs = 100;
    static constexpr const char *kEpoch = "1970-01-01T00:00:00.000Z";

private:
    enum class Outcome { Applied, Conflict, Skipped, Refused };
    // Stores one server record; a record the database refuses gives Refused and the reason.
    Outcome storeServerRecord(const QString &entityType, const QJsonObject &record, qint64 version,
                              QString *reason);
    // Verdicts of the push on one record (representing entry, and the entries folded into it).
    void recordAccepted(const QString &entityType, const QString &entityId, qint64 representing,
                        const QList<qint64> &entryIds, std::optional<qint64> newVersion, const QString &now);
    // False when the conflict cannot be shown (the row is gone here).
    bool recordConflict(const QString &entityType, const QString &entityId, qint64 representing,
                        std::optional<qint64> newVersion);
    void setAside(const QString &entityType, const QString &id, qint64 version, const QJsonObject &record,
                  const QString &reason);
    // One page and its cursor, in one savepoint.
    PullCounts applyPage(const QString &entityType, const QJsonArray &data, const QString &mark);
    bool updateFromServer(const QString &table, const LocalRow &row);
    // A pulled farm's empty region labels filled from its region ids.
    void fillRegionLabels(const QString &entityType, const QString &id);
    bool hasUnresolved(const QString &entityType, const QString &id, bool deletesOnly);
    // The server's record of one id, read from its pull pages from the start: NotFound when
    // the pages end without it, Protocol when they do not move on or do not end.
    Result<QJsonObject> findServerRecord(ApiClient &api, const QString &entityType, const QString &entityId);

    Database &m_db;
    const Clock &m_clock;
    // Set while a page is applied and the type has no open change-log entry at all: then no
    // record of the page needs its own look-up in the change log.
    bool m_noOpenEntries = false;
    // Set while a type with records waiting aside is pulled: a stored newer version then
    // takes the waiting one's place.
    bool m_hasSetAside = false;
    PullLimits m_limits;
    // "Now" of the page being applied: taken once per page, not once per record.
    QString m_pageNow;
    QHash<QString, QString> m_insertSql;
    HttpTransport *m_http;
    PayloadContext m_context;
    int m_timeoutMs = 0;
};

} // namespace hestal
