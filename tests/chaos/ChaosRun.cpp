/*
 * Drives the chaos test: the constructor seeds the server and remembers every server record, exec
 * runs the rounds and then the final checks, and printSummary reports the totals. Each round makes
 * local and server edits, sometimes resolves conflicts, picks faults for one sync run, runs it,
 * then checks the invariant and any watched resolutions. Settling repeats fault-free runs,
 * resolving conflicts, until a run moves nothing and nothing waits. The final checks clear faults,
 * restore odd versions, settle, push one last server edit per type, settle again and compare both
 * sides record by record.
 */
#include "ChaosRun.h"

#include "SyncCompare.h"
#include "core/db/EntityTypes.h"
#include "core/host/Startup.h"
#include "core/sync/SyncEngine.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"

#include <cstdio>

namespace hestal::chaos {

namespace {

// The in-round runs give up on a silent server quickly; settling runs have time.
constexpr int kRoundTimeoutMs = 1000;
constexpr int kSettleTimeoutMs = 10000;
// Runs allowed to reach a quiet state: failed changes are retried five times before they stop.
constexpr int kSettleRuns = 12;

} // namespace

// The draw is walked down the weights until it falls inside one; for {3, 2, 3} the total is 8, and
// a draw of 4 passes 3 (leaving 1), then 1 < 2 gives index 1.
int Random::weighted(std::initializer_list<int> weights)
{
    int total = 0;
    for (int w : weights)
        total += w;
    // below() returns 0 for a total of 0 or 1, so zero weights still draw.
    int drawn = below(total);
    int index = 0;
    for (int w : weights) {
        if (drawn < w)
            return index;
        drawn -= w;
        ++index;
    }
    // Reached only when no weight exceeded the remaining draw, as with all weights zero: the last
    // index then, or -1 for an empty list.
    return index - 1;
}

// Members are built in declaration order, so the server subprocess is running before login() takes
// the token and before the data directory exists.
ChaosRun::ChaosRun(const Options &options)
    : m_options(options), m_rng(options.seed),
      m_server({QStringLiteral("--seed"), QStringLiteral("6"), QStringLiteral("--milk-per-animal"),
                QStringLiteral("2")}),
      m_token(m_server.login())
{
    // The local database lives in the temporary data directory that the CLI runs are pointed at as
    // well.
    m_db = openLocalDatabase(m_dir.paths());
    m_store = std::make_unique<RecordStore>(*m_db, SystemClock::instance());
    // The seeded herd lives on one farm; two more with a few animals each, so that deleting a
    // farm does not take the whole herd along.
    for (int f = 0; f < 2; ++f) {
        // Two farms with two animals each, so six extra records on top of the seeded herd.
        const QString farm = newId();
        m_server.upsert(QStringLiteral("elevage"), {{QStringLiteral("id"), farm},
                                                    {QStringLiteral("name"), token(QStringLiteral("Ferme"))},
                                                    {QStringLiteral("ownerId"), QStringLiteral("user-1")},
                                                    {QStringLiteral("wilayaId"), QStringLiteral("09")}});
        for (int a = 0; a < 2; ++a)
            m_server.upsert(QStringLiteral("animal"),
                            {{QStringLiteral("id"), newId()},
                             {QStringLiteral("elevageId"), farm},
                             {QStringLiteral("name"), token(QStringLiteral("Vache"))},
                             {QStringLiteral("boucleNumber"), token(QStringLiteral("DZ"))},
                             {QStringLiteral("sex"), QStringLiteral("femelle")},
                             {QStringLiteral("birthDate"), QStringLiteral("2021-03-01")}});
    }
    // Reading everything back after seeding makes both the seeded and the added records known,
    // together with their server copies, before the first round.
    const QJsonObject all = m_server.allRecords();
    for (const QString &type : entityTypeNames())
        for (const QJsonValue &v : all.value(type).toArray())
            remember(type, v.toObject().value(QLatin1String("id")).toString(), v.toObject());
}

ChaosRun::~ChaosRun() = default;

int ChaosRun::exec()
{
    // The repeat command is printed and flushed first, so it survives even if the process dies
    // during a round.
    std::printf("chaos: seed %llu, %d runs (again: hestal-chaos --runs %d --seed %llu)\n",
                static_cast<unsigned long long>(m_options.seed), m_options.runs, m_options.runs,
                static_cast<unsigned long long>(m_options.seed));
    std::fflush(stdout);
    try {
        for (m_round = 1; m_round <= m_options.runs; ++m_round) {
            round();
            // Counted only after the round returns, so a thrown Error leaves the number of
            // completed rounds.
            m_roundsDone = m_round;
        }
        // Zero marks the final checks, for both the catch message and the round recorded with
        // resolutions.
        m_round = 0;
        finalChecks();
    } catch (const Error &e) {
        // The harness itself could not go on (the server's admin API failed, say).
        std::printf("chaos: stopped in %s: %s\n",
                    m_round ? qPrintable(QStringLiteral("round %1").arg(m_round)) : "the final checks",
                    qPrintable(e.message()));
        printSummary();
        // Exit codes: 0 when nothing was violated, 1 for violations, 3 when the harness itself
        // stopped.
        return 3;
    }
    printSummary();
    return m_violations == 0 ? 0 : 1;
}

void ChaosRun::round()
{
    // Zero to four local edits and zero to two server edits per round.
    const int localEdits = m_rng.below(5);
    for (int i = 0; i < localEdits; ++i) {
        try {
            localAction();
        } catch (const Error &e) {
            // The record store refused a write a screen would make: the sync left the data in
            // a state the screens cannot work with.
            violation(QStringLiteral("local write failed"), {}, {}, e.message());
        }
    }
    const int serverEdits = m_rng.below(3);
    for (int i = 0; i < serverEdits; ++i)
        serverAction();
    // One round in four resolves conflicts, each listed conflict with a 70% chance.
    if (m_rng.chance(25))
        resolveConflicts(70);
    const bool cli = m_rng.chance(40);
    // Faults are chosen knowing whether the run is a hestal-cli process, since only those runs can
    // be killed.
    const FaultPlan plan = chooseFaults(cli);
    const RunOutcome outcome = sync(cli, plan, kRoundTimeoutMs);
    // An unfinished run (killed, failed to start or exited with an error) may have stopped midway,
    // so the database is checked for integrity.
    if (!outcome.finished)
        checkIntegrity();
    checkInvariant();
    checkResolutions(plan, outcome);
}

// Runs clean syncs, resolving what they list, until one run pulls and pushes nothing (nothing
// accepted, rejected or in conflict) and nothing is waiting or in conflict.
bool ChaosRun::settle(int maxRuns, const char *phase)
{
    RunOutcome last;
    for (int i = 0; i < maxRuns; ++i) {
        // Settling uses no faults and the long timeout; one run in four goes through hestal-cli.
        last = sync(m_rng.chance(25), FaultPlan{}, kSettleTimeoutMs);
        checkInvariant();
        checkResolutions(FaultPlan{}, last);
        // The engine is built without a transport just to count conflicts; while any remain, all
        // are resolved and this run cannot count as quiet.
        if (SyncEngine(m_store->db(), m_store->clock(), nullptr).getConflictCount() > 0) {
            resolveConflicts(100);
            continue;
        }
        // Quiet means the run finished, every counter is zero and the sync queue is empty.
        if (last.finished && last.pulled == 0 && last.pushed == 0 && last.failed == 0 &&
            last.conflicts == 0 && m_store->sync.count() == 0) {
            // Against a server without faults every pull and push must succeed: an error here
            // comes back on every run (a type whose pull is stuck on one record, say).
            if (!last.errors.isEmpty())
                violation(
                    QStringLiteral("errors on a clean run"), {}, {},
                    QStringLiteral("a run without faults that pulled and pushed nothing still reports: ") +
                        last.errors.join(QStringLiteral(" | ")),
                    QStringLiteral("errors on a clean run"));
            return true;
        }
    }
    // The run limit is used up: each waiting queue entry is described so the violation shows what
    // kept it busy.
    QStringList waiting;
    for (const QJsonValue &v : m_store->sync.queue()) {
        const QJsonObject e = v.toObject();
        waiting << QStringLiteral("#%1 %2 %3/%4 attempts %5 %6")
                       .arg(e.value(QLatin1String("id")).toVariant().toString(),
                            e.value(QLatin1String("operation")).toString(),
                            e.value(QLatin1String("entity")).toString(),
                            e.value(QLatin1String("entity_id")).toString(),
                            e.value(QLatin1String("attempts")).toVariant().toString(),
                            e.value(QLatin1String("last_error")).toString());
    }
    violation(QStringLiteral("never quiet"), {}, {},
              QStringLiteral("%1 clean runs (%2) did not reach a run that pulls and pushes nothing with "
                             "nothing waiting; last run pulled %3, pushed %4, conflicts %5, errors [%6]; "
                             "waiting: [%7]")
                  .arg(maxRuns)
                  .arg(QLatin1String(phase))
                  .arg(last.pulled)
                  .arg(last.pushed)
                  .arg(last.conflicts)
                  .arg(last.errors.join(QStringLiteral(" | ")), waiting.join(QStringLiteral(" | "))));
    // A false result makes finalChecks skip the last server edits.
    return false;
}

void ChaosRun::finalChecks()
{
    m_server.setFaults({});
    // QHash order is not fixed between processes; sorting keeps the restores in the same order for
    // a given seed.
    QStringList odd = m_absurd.keys();
    odd.sort();
    for (const QString &key : std::as_const(odd))
        restoreVersion(key);
    log(QStringLiteral("final: settling"));
    // The last server edits are only meaningful against a quiet client.
    if (settle(kSettleRuns, "final")) {
        // One more server edit per entity type must reach the client: a type whose pull is
        // stuck on a record would keep it out.
        for (const QString &type : entityTypeNames()) {
            const QString table = tableForEntity(type);
            QStringList ids;
            // Only records that are live locally and have no unpushed change-log entry qualify, so
            // the server edit cannot meet a pending local change and raise a conflict instead.
            for (const QString &id : serverCandidates(type, true)) {
                // Animals with a sortie are left out as well.
                const QString where =
                    type == QLatin1String("animal") ? QStringLiteral(" AND sortie IS NULL") : QString();
                const bool live =
                    m_db->scalar(QStringLiteral("SELECT 1 FROM ") + table +
                                     QStringLiteral(" WHERE id = ?1 AND deleted_at IS NULL") + where,
                                 {id})
                        .isValid();
                const bool open =
                    m_db->scalar(QStringLiteral("SELECT 1 FROM change_log WHERE entity_type = ?1 "
                                                "AND entity_id = ?2 AND status != 'pushed'"),
                                 {type, id})
                        .isValid();
                if (live && !open)
                    ids << id;
            }
            if (!ids.isEmpty())
                serverEdit(type, m_rng.pick(ids));
        }
        log(QStringLiteral("final: settling after one server edit per type"));
        // Its result is not needed: failing to settle already reports a violation.
        settle(kSettleRuns, "after the last server edits");
    }
    // These checks run even when settling failed, so differences are still listed.
    checkIntegrity();
    checkInvariant();
    const QJsonObject server = m_server.allRecords();
    const test::MappedComparison comparison = test::compareThroughMapping(*m_db, server);
    m_recordsCompared = comparison.compared;
    for (const test::SyncDifference &d : comparison.differences) {
        // Records that once had an odd server version get that history appended to the difference.
        const QString odd = m_oddVersions.value(d.entityType + QLatin1Char('/') + d.id);
        violation(d.kind, d.entityType, d.id,
                  odd.isEmpty()
                      ? d.detail
                      : d.detail + QStringLiteral(" (the server once numbered this record oddly: ") + odd +
                            QStringLiteral(", then sanely again)"));
    }
    checkCreatedRecords(server);
    checkDuplicateTokens(server);
}

void ChaosRun::printSummary()
{
    QStringList faults;
    int total = 0;
    // m_faults is a QMap, so the kinds are listed in key order.
    for (auto it = m_faults.cbegin(); it != m_faults.cend(); ++it) {
        faults << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        total += it.value();
    }
    // The runs figure is the number of rounds completed, not the number asked for.
    std::printf("chaos: seed=%llu runs=%d in-process-syncs=%d subprocess-syncs=%d kills=%d faults=%d (%s) "
                "local-edits=%d server-edits=%d conflicts-resolved=%d records-compared=%d violations=%d\n",
                static_cast<unsigned long long>(m_options.seed), m_roundsDone, m_inProcessSyncs, m_cliSyncs,
                m_kills, total, qPrintable(faults.join(QLatin1Char(' '))), m_localEdits, m_serverEdits,
                m_conflictsResolved, m_recordsCompared, m_violations);
    if (!m_firstViolation.isEmpty())
        std::printf("chaos: first violation: %s\n", qPrintable(m_firstViolation));
    std::fflush(stdout);
}

} // namespace hestal::chaos
