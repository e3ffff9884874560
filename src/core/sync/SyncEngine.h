#pragma once
#include "db/Database.h"
#include "sync/PayloadMapping.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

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
    // One entity type from its stored cursor; each page is written with its cursor, pages are
    // committed in groups of about kRecordsPerCommit records.
    PullCounts pullEntity(ApiClient &api, const QString &entityType);
    // "applied", "conflict" or "skipped".
    QString applyServerRecord(const QString &entityType, const QJsonObject &record);

    struct PushOutcome {
        int pushed = 0;
        int failed = 0;
        int conflicts = 0;
        QStringList errors;
    };
    // One batch of up to 100 pushable entries, folded per record. Throws on a failed request.
    PushOutcome push(ApiClient &api, const QString &deviceId);

    QJsonArray getConflicts();
    int getConflictCount();
    // "accept_server" takes the server's version (read from the pull pages when apiUrl and
    // token are given); anything else keeps the local one on top of the server's version.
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
    // One page and its cursor, in one savepoint.
    PullCounts applyPage(const QString &entityType, const QJsonArray &data, const QString &mark);
    bool updateFromServer(const QString &table, const LocalRow &row);
    bool hasUnresolved(const QString &entityType, const QString &id, bool deletesOnly);

    Database &m_db;
    const Clock &m_clock;
    // Set while a page is applied and the type has no open change-log entry at all: then no
    // record of the page needs its own look-up in the change log.
    bool m_noOpenEntries = false;
    // "Now" of the page being applied: taken once per page, not once per record.
    QString m_pageNow;
    QHash<QString, QString> m_insertSql;
    HttpTransport *m_http;
    PayloadContext m_context;
    int m_timeoutMs = 0;
};

} // namespace hestal
