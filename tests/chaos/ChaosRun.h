#pragma once
// hestal-chaos: rounds of local edits, server edits and faults around sync runs against a
// hestal-refserver subprocess, with the change-log invariant checked after every round and both
// sides compared once everything has settled.
#include "RefServerProcess.h"
#include "TestSupport.h"
#include "core/db/RecordStore.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <random>

namespace hestal::chaos {

struct Options {
    int runs = 20;
    quint64 seed = 1;
    bool verbose = false;
};

// The choice sequence of a run: the same seed gives the same choices.
class Random {
public:
    explicit Random(quint64 seed) : m_engine(seed) {}
    int below(int n) { return n <= 1 ? 0 : int(m_engine() % quint64(n)); }
    bool chance(int percent) { return below(100) < percent; }
    // An index drawn with the given weights.
    int weighted(std::initializer_list<int> weights);
    template <typename T> const T &pick(const QList<T> &list) { return list.at(below(int(list.size()))); }
    quint64 next() { return m_engine(); }

private:
    std::mt19937_64 m_engine;
};

// What one sync run (in this process or a hestal-cli) reported.
struct RunOutcome {
    bool finished = false; // false when killed
    int pulled = 0, pushed = 0, conflicts = 0, failed = 0;
    QStringList errors;
};

// The faults set for one sync run.
struct FaultPlan {
    QJsonArray rules;
    bool pushAnswerMayBeLost = false; // the server may apply a push the client never hears of
    QStringList churned;              // entity types whose records a second device rewrites
    int longestDelayMs = 0;
    int killAfterMs = -1; // hestal-cli only
};

// A conflict resolution whose effect is watched: with nothing else changing the record, the
// conflict must not come back.
struct Resolution {
    QString how;
    int step = 0;
    int round = 0;
};

class ChaosRun {
public:
    explicit ChaosRun(const Options &options);
    ~ChaosRun();
    // Runs every round and the final checks; 0 when nothing was violated.
    int exec();

private:
    // ---- rounds (ChaosRun.cpp)
    void round();
    bool settle(int maxRuns, const char *phase);
    void finalChecks();
    void printSummary();

    // ---- syncs, faults and resolutions (ChaosSync.cpp)
    FaultPlan chooseFaults(bool cli);
    RunOutcome sync(bool cli, const FaultPlan &plan, int timeoutMs);
    RunOutcome syncInProcess(const FaultPlan &plan, int timeoutMs);
    RunOutcome syncWithCli(const FaultPlan &plan, int timeoutMs);
    void watchRun(const FaultPlan &plan, int pullsBefore, qint64 elapsedMs, bool *stopped);
    void stopRun(const QString &kind, const QString &detail);
    int pullRequests();
    void resolveConflicts(int percent);
    void resolve(const QString &type, const QString &id, const QString &how);

    // ---- local and server edits (ChaosActions.cpp)
    void localAction();
    bool updateLocal(const QString &type, const QString &id);
    void serverAction();
    void serverEdit(const QString &type, const QString &id);
    void serverCreate();
    void serverDelete();
    void absurdVersion();
    void restoreVersion(const QString &key);
    QStringList localCandidates(const QString &type, const QString &where = {});
    QStringList serverCandidates(const QString &type, bool liveOnly);
    QJsonObject serverRecord(const QString &type, const QString &id);
    QJsonObject editFields(const QString &type);
    bool visibleLocally(const QString &type, const QString &id);
    QString token(const QString &prefix);
    QString newId();
    QString randomDate(int maxDaysBack);
    void remember(const QString &type, const QString &id, const QJsonObject &serverRecord = {});
    void noteServerWrite(const QString &type, const QString &id);

    // ---- checks (ChaosChecks.cpp)
    void checkInvariant();
    bool removedWithParent(const QString &type, const QString &id);
    void checkResolutions(const FaultPlan &plan, const RunOutcome &outcome);
    void checkIntegrity();
    void checkCreatedRecords(const QJsonObject &server);
    void checkDuplicateTokens(const QJsonObject &server);
    void violation(const QString &kind, const QString &type, const QString &id, const QString &detail,
                   const QString &dedupeKey = {});
    QString describeRecord(const QString &type, const QString &id);
    // The local row of a record and its change-log entries, as one comparable text.
    QString localState(const QString &type, const QString &id);
    void log(const QString &text);

    Options m_options;
    Random m_rng;
    test::RefServerProcess m_server;
    QString m_token;
    test::TempDataDir m_dir;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<RecordStore> m_store;

    int m_round = 0; // 0 once the rounds are over
    int m_roundsDone = 0;
    int m_step = 0;                        // every edit and resolution, in order
    QHash<QString, QStringList> m_known;   // type -> ids in the order first seen
    QSet<QString> m_knownKeys;             // "type/id"
    QStringList m_createdLocally;          // "type/id"
    QHash<QString, QString> m_parent;      // "type/id" -> its parent's "type/id"
    QSet<QString> m_deleted;               // "type/id" deleted here or on the server by this run
    QHash<QString, int> m_serverWriteStep; // "type/id" -> step of the last server write
    QHash<QString, qint64> m_absurd;       // "type/id" -> the sane version before the odd one
    QHash<QString, QString> m_oddVersions; // "type/id" -> when the server gave it an odd version
    QHash<QString, Resolution> m_resolved; // "type/id" -> watched resolution
    QPair<QString, QString> m_hot;         // the record edited last, edited again now and then
    int m_tokens = 0;

    // Figures of the summary line.
    int m_inProcessSyncs = 0, m_cliSyncs = 0, m_kills = 0;
    QMap<QString, int> m_faults;
    int m_localEdits = 0, m_serverEdits = 0, m_conflictsResolved = 0, m_recordsCompared = 0;
    int m_violations = 0;
    QSet<QString> m_reported;
    QString m_firstViolation;
};

} // namespace hestal::chaos
