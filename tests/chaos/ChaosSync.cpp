// Sync runs in this process or through hestal-cli, the faults set around them, and conflict
// resolutions.
#include "ChaosRun.h"

#include "core/db/EntityTypes.h"
#include "core/host/Startup.h"
#include "core/net/QtHttpTransport.h"
#include "core/sync/SyncEngine.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

namespace hestal::chaos {

namespace {

// A run still going after this long is stuck whatever the faults (a last-resort guard).
constexpr int kRunGuardMs = 120000;
// How long a run stopped by failing answers may take to notice.
constexpr int kStopGraceMs = 60000;

QJsonObject rule(const QString &path, const QString &action)
{
    return {{QStringLiteral("path"), path}, {QStringLiteral("action"), action}};
}

QProcessEnvironment cliEnvironment(const QString &token)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HESTAL_TOKEN"), token);
    return env;
}

} // namespace

FaultPlan ChaosRun::chooseFaults(bool cli)
{
    FaultPlan plan;
    const QStringList types = entityTypeNames();
    const auto add = [&](const QJsonObject &r, const QString &kind) {
        plan.rules.append(r);
        ++m_faults[kind];
    };
    const auto pullEntity = [&](QJsonObject &r) {
        if (m_rng.chance(70))
            r.insert(QStringLiteral("entity"), m_rng.pick(types));
    };

    if (cli && m_rng.chance(35)) {
        // A slow server makes the kill land inside a pull or a push.
        const bool push = m_rng.chance(40);
        QJsonObject slow =
            rule(push ? QStringLiteral("/sync/push") : QStringLiteral("/sync/pull"), QStringLiteral("delay"));
        if (!push)
            pullEntity(slow);
        const int delay = 150 + m_rng.below(450);
        slow.insert(QStringLiteral("delayMs"), delay);
        slow.insert(QStringLiteral("count"), m_rng.chance(50) ? -1 : 1);
        plan.longestDelayMs = delay;
        plan.killAfterMs = 30 + m_rng.below(700);
        plan.pushAnswerMayBeLost = true;
        add(slow, QStringLiteral("delay"));
    }
    if (m_rng.chance(40))
        return plan;

    const int count = 1 + m_rng.below(2);
    for (int i = 0; i < count; ++i) {
        static const QStringList actions{QStringLiteral("status"),     QStringLiteral("drop"),
                                         QStringLiteral("drop_after"), QStringLiteral("corrupt"),
                                         QStringLiteral("delay"),      QStringLiteral("unauthorized"),
                                         QStringLiteral("churn")};
        const QString action = actions.at(m_rng.weighted({3, 2, 3, 2, 2, 1, 1}));
        if (action == QLatin1String("churn")) {
            // A second device rewrites every record of a type as soon as it is read.
            QStringList busy;
            for (const QString &t : types)
                if (serverCandidates(t, false).size() >= 3)
                    busy << t;
            if (busy.isEmpty())
                continue;
            const QString type = m_rng.pick(busy);
            // It has just saved the whole type again, so the reader has pages to go through.
            for (const QString &id : serverCandidates(type, false)) {
                m_server.upsert(type, {{QStringLiteral("id"), id}});
                noteServerWrite(type, id);
            }
            QJsonObject r = rule(QStringLiteral("/sync/pull"), action);
            r.insert(QStringLiteral("entity"), type);
            r.insert(QStringLiteral("limit"), 2);
            r.insert(QStringLiteral("count"), -1);
            plan.churned << type;
            add(r, action);
            continue;
        }
        // drop_after on a push is the lost answer: the server applied the batch.
        const bool push = m_rng.chance(action == QLatin1String("drop_after") ? 75 : 40);
        QJsonObject r = rule(push ? QStringLiteral("/sync/push") : QStringLiteral("/sync/pull"), action);
        if (action == QLatin1String("status")) {
            static const QList<int> statuses{500, 502, 503};
            r.insert(QStringLiteral("status"), m_rng.pick(statuses));
        } else if (action == QLatin1String("delay")) {
            // Sometimes slower than the client waits: a pushed batch is then applied unheard.
            const int delay = m_rng.chance(40) ? 1600 : 80 + m_rng.below(250);
            r.insert(QStringLiteral("delayMs"), delay);
            plan.longestDelayMs = std::max(plan.longestDelayMs, delay);
            if (push && delay > 1000)
                plan.pushAnswerMayBeLost = true;
        }
        if (push && (action == QLatin1String("drop_after") || action == QLatin1String("corrupt")))
            plan.pushAnswerMayBeLost = true;
        if (!push) {
            pullEntity(r);
            r.insert(QStringLiteral("skip"), m_rng.below(3));
        }
        if (m_rng.chance(20))
            r.insert(QStringLiteral("count"), 2);
        add(r, action);
    }
    return plan;
}

RunOutcome ChaosRun::sync(bool cli, const FaultPlan &plan, int timeoutMs)
{
    m_server.setFaults(plan.rules);
    if (m_options.verbose && !plan.rules.isEmpty())
        log(QStringLiteral("faults %1")
                .arg(QString::fromUtf8(QJsonDocument(plan.rules).toJson(QJsonDocument::Compact))));
    const RunOutcome outcome = cli ? syncWithCli(plan, timeoutMs) : syncInProcess(plan, timeoutMs);
    m_server.setFaults({});
    // A delayed request is still handled once the client has given up or died: let it land
    // before anything else happens, so that every run starts from a settled server.
    if (plan.longestDelayMs > 0)
        QThread::msleep(ulong(plan.longestDelayMs + 150));
    for (const QString &type : plan.churned)
        for (const QString &id : serverCandidates(type, false))
            m_serverWriteStep.insert(type + QLatin1Char('/') + id, ++m_step);
    log(QStringLiteral("%1 sync: %2")
            .arg(cli ? QStringLiteral("hestal-cli") : QStringLiteral("in-process"),
                 outcome.finished ? QStringLiteral("pulled %1, pushed %2, conflicts %3, errors [%4]")
                                        .arg(outcome.pulled)
                                        .arg(outcome.pushed)
                                        .arg(outcome.conflicts)
                                        .arg(outcome.errors.join(QStringLiteral(" | ")))
                                  : QStringLiteral("killed")));
    return outcome;
}

int ChaosRun::pullRequests()
{
    return m_server.stats()
        .value(QLatin1String("requests"))
        .toObject()
        .value(QLatin1String("/sync/pull"))
        .toInt();
}

// Ends a run that goes on for ever by failing every further answer.
void ChaosRun::stopRun(const QString &kind, const QString &detail)
{
    violation(kind, {}, {}, detail);
    QJsonArray rules;
    for (const char *path : {"/sync/pull", "/sync/push"}) {
        QJsonObject stop = rule(QLatin1String(path), QStringLiteral("status"));
        stop.insert(QStringLiteral("status"), 503);
        stop.insert(QStringLiteral("count"), -1);
        rules.append(stop);
    }
    m_server.setFaults(rules);
}

// Called while a run goes on: a pull that keeps asking for pages while a second device rewrites
// what it reads never ends by itself; nor should any run last for minutes.
void ChaosRun::watchRun(const FaultPlan &plan, int pullsBefore, qint64 elapsedMs, bool *stopped)
{
    if (*stopped)
        return;
    if (!plan.churned.isEmpty()) {
        int bound = 50;
        for (const QString &type : plan.churned)
            bound += 3 * int(serverCandidates(type, false).size());
        const int pulls = pullRequests() - pullsBefore;
        if (pulls > bound) {
            *stopped = true;
            stopRun(QStringLiteral("pull never ends"),
                    QStringLiteral("one run asked for %1 pull pages (more than %2) while a second device "
                                   "kept rewriting every %3 record it read; it only stopped once the "
                                   "server failed its answers")
                        .arg(pulls)
                        .arg(bound)
                        .arg(plan.churned.join(QStringLiteral(", "))));
            return;
        }
    }
    if (elapsedMs > kRunGuardMs) {
        *stopped = true;
        stopRun(QStringLiteral("sync run did not end"),
                QStringLiteral("still running after %1 s; stopped by failing the server's answers")
                    .arg(kRunGuardMs / 1000));
    }
}

RunOutcome ChaosRun::syncInProcess(const FaultPlan &plan, int timeoutMs)
{
    ++m_inProcessSyncs;
    SyncResult result;
    QString thrown;
    const QString path = m_dir.paths().database();
    const QString apiUrl = m_server.apiUrl();
    const QString token = m_token;
    // As in the app: the run has its own connection and transport on a worker thread.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            auto db = Database::open(path, localDatabaseOptions());
            QtHttpTransport http;
            SyncEngine engine(*db, SystemClock::instance(), &http);
            engine.setTimeoutMs(timeoutMs);
            result = engine.runSyncCycle(apiUrl, token, QStringLiteral("chaos-desktop"));
        } catch (const Error &e) {
            thrown = e.message();
        }
    }));
    const int before = plan.churned.isEmpty() ? 0 : pullRequests();
    QElapsedTimer clock;
    clock.start();
    worker->start();
    bool stopped = false;
    while (!worker->wait(100)) {
        watchRun(plan, before, clock.elapsed(), &stopped);
        if (stopped && clock.elapsed() > kRunGuardMs + kStopGraceMs) {
            // Not even failed answers ended it, and a thread cannot be stopped from outside:
            // leave it and end here.
            worker.release();
            throw Error(QStringLiteral("an in-process sync run is stuck"));
        }
    }
    if (!thrown.isEmpty())
        violation(QStringLiteral("sync run threw"), {}, {}, thrown);
    RunOutcome out;
    out.finished = true;
    out.pulled = result.pulled;
    out.pushed = result.pushed;
    out.conflicts = result.conflicts;
    out.failed = result.failed;
    out.errors = result.errors;
    return out;
}

RunOutcome ChaosRun::syncWithCli(const FaultPlan &plan, int timeoutMs)
{
    ++m_cliSyncs;
    RunOutcome out;
    QProcess p;
    p.setProcessEnvironment(cliEnvironment(m_token));
    const int before = plan.churned.isEmpty() ? 0 : pullRequests();
    p.start(test::binPath(QStringLiteral("hestal-cli")),
            {QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("sync"), QStringLiteral("--api-url"),
             m_server.apiUrl(), QStringLiteral("--timeout-ms"), QString::number(timeoutMs)});
    if (!p.waitForStarted(10000)) {
        violation(QStringLiteral("hestal-cli did not start"), {}, {}, p.errorString());
        return out;
    }
    QElapsedTimer clock;
    clock.start();
    bool stopped = false;
    // The admin calls of the watch run nested event loops, where the process may be seen to end:
    // its state, not waitForFinished(), tells when it is over.
    while (p.state() != QProcess::NotRunning) {
        p.waitForFinished(plan.killAfterMs >= 0 ? 5 : 100);
        if (p.state() == QProcess::NotRunning)
            break;
        if (plan.killAfterMs >= 0 && clock.elapsed() >= plan.killAfterMs) {
            p.kill();
            p.waitForFinished(10000);
            ++m_kills;
            log(QStringLiteral("hestal-cli killed after %1 ms").arg(clock.elapsed()));
            return out;
        }
        watchRun(plan, before, clock.elapsed(), &stopped);
        if (stopped && clock.elapsed() > kRunGuardMs + kStopGraceMs) {
            // Not even failed answers ended it.
            p.kill();
            p.waitForFinished(10000);
            return out;
        }
    }
    const QByteArray stdoutText = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        violation(
            QStringLiteral("hestal-cli sync failed"), {}, {},
            QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(QString::fromUtf8(p.readAllStandardError())));
        return out;
    }
    const QJsonObject result = QJsonDocument::fromJson(stdoutText).object();
    out.finished = true;
    out.pulled = result.value(QLatin1String("pulled")).toInt();
    out.pushed = result.value(QLatin1String("pushed")).toInt();
    out.conflicts = result.value(QLatin1String("conflicts")).toInt();
    out.failed = result.value(QLatin1String("failed")).toInt();
    for (const QJsonValue &e : result.value(QLatin1String("errors")).toArray())
        out.errors << e.toString();
    return out;
}

void ChaosRun::resolveConflicts(int percent)
{
    const QJsonArray conflicts = SyncEngine(m_store->db(), m_store->clock(), nullptr).getConflicts();
    for (const QJsonValue &v : conflicts) {
        if (!m_rng.chance(percent))
            continue;
        const QJsonObject c = v.toObject();
        resolve(c.value(QLatin1String("entityType")).toString(),
                c.value(QLatin1String("entityId")).toString(),
                m_rng.chance(50) ? QStringLiteral("keep_local") : QStringLiteral("accept_server"));
    }
}

void ChaosRun::resolve(const QString &type, const QString &id, const QString &how)
{
    const QString key = type + QLatin1Char('/') + id;
    // Watched only when the client already knows the server's version of the record: then
    // nothing but a later write can bring the conflict back.
    const QVariant known = m_db->scalar(QStringLiteral("SELECT _server_version FROM ") +
                                            tableForEntity(type) + QStringLiteral(" WHERE id = ?1"),
                                        {id});
    const QJsonObject server = serverRecord(type, id);
    const bool watch = known.isValid() && !server.isEmpty() && !m_absurd.contains(key) &&
                       known.toDouble() == server.value(QLatin1String("_version")).toDouble();
    // While the server gives the record a version no counter reaches, its version cannot be
    // taken: the breeder's choice is refused, and the refusal must leave the record and its
    // queue exactly as they were, still in conflict, to be resolved once the server numbers it
    // sanely again.
    const bool mayRefuse = how == QLatin1String("accept_server") && m_absurd.contains(key);
    const QString before = mayRefuse ? localState(type, id) : QString();
    const auto refused = [&](const QString &kind, const QString &detail) {
        if (!mayRefuse)
            violation(kind, type, id, detail);
        else if (localState(type, id) != before)
            violation(QStringLiteral("refused resolve changed the record"), type, id, detail);
        else
            log(QStringLiteral("resolve %1 refused while the server's version is odd").arg(key));
    };
    const bool cli = m_rng.chance(30);
    log(QStringLiteral("resolve %1 %2 (%3)")
            .arg(key, how, cli ? QStringLiteral("hestal-cli") : QStringLiteral("in-process")));
    if (cli) {
        QProcess p;
        p.setProcessEnvironment(cliEnvironment(m_token));
        p.start(test::binPath(QStringLiteral("hestal-cli")),
                {QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("resolve"), type, id, how,
                 QStringLiteral("--api-url"), m_server.apiUrl()});
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            violation(QStringLiteral("hestal-cli resolve failed"), type, id,
                      QStringLiteral("did not end normally"));
        else if (p.exitCode() != 0)
            refused(QStringLiteral("hestal-cli resolve failed"),
                    QStringLiteral("exit %1: %2")
                        .arg(p.exitCode())
                        .arg(QString::fromUtf8(p.readAllStandardError())));
    } else {
        QtHttpTransport http;
        SyncEngine engine(*m_db, SystemClock::instance(), &http);
        engine.setTimeoutMs(10000);
        try {
            engine.resolveConflict(type, id, how, m_server.apiUrl(), m_token);
        } catch (const Error &e) {
            if (e.kind() == ErrorKind::Protocol)
                refused(QStringLiteral("resolve failed"), e.message());
            else
                violation(QStringLiteral("resolve failed"), type, id, e.message());
        }
    }
    ++m_conflictsResolved;
    if (watch)
        m_resolved.insert(key, Resolution{how, ++m_step, m_round});
    else
        m_resolved.remove(key);
}

} // namespace hestal::chaos
