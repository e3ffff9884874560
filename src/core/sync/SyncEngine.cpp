#include "sync/SyncEngine.h"

#include "sync/ApiClient.h"
#include "sync/ChangeLog.h"
#include "sync/EntityTypes.h"
#include "util/Clock.h"
#include "util/Error.h"

#include <QHash>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <optional>

namespace hestal {

namespace {

// One process-wide mark: runs never overlap, whichever connection or thread starts them.
std::atomic_bool g_runInProgress{false};

class RunMark {
public:
    RunMark() : m_owned(!g_runInProgress.exchange(true)) {}
    ~RunMark()
    {
        if (m_owned)
            g_runInProgress.store(false);
    }
    bool owned() const { return m_owned; }

private:
    bool m_owned;
};

QString errorText(const QString &message)
{
    return QStringLiteral("Error: ") + message;
}

qint64 versionOf(const QJsonValue &v, bool *ok)
{
    if (v.isDouble()) {
        *ok = true;
        return qint64(v.toDouble());
    }
    if (v.isString())
        return v.toString().toLongLong(ok);
    *ok = false;
    return 0;
}

QString tableOrThrow(const QString &entityType)
{
    const QString table = tableForEntity(entityType);
    if (table.isEmpty())
        throw Error(QStringLiteral("unknown entity type: %1").arg(entityType));
    return table;
}

} // namespace

QJsonObject SyncResult::toJson() const
{
    return {{QStringLiteral("pulled"), pulled},
            {QStringLiteral("pushed"), pushed},
            {QStringLiteral("conflicts"), conflicts},
            {QStringLiteral("failed"), failed},
            {QStringLiteral("errors"), QJsonArray::fromStringList(errors)}};
}

SyncEngine::SyncEngine(Database &db, const Clock &clock, HttpTransport *http, PayloadContext context)
    : m_db(db), m_clock(clock), m_http(http), m_context(std::move(context))
{
}

bool SyncEngine::runInProgress()
{
    return g_runInProgress.load();
}

SyncResult SyncEngine::runSyncCycle(const QString &apiUrl, const QString &token, const QString &deviceId)
{
    RunMark mark;
    if (!mark.owned())
        return {};
    if (!m_http)
        throw Error(QStringLiteral("no HTTP transport for the sync run"));

    ApiClient api(*m_http, apiUrl, token);
    if (m_timeoutMs > 0)
        api.setTimeoutMs(m_timeoutMs);

    SyncResult result;
    for (const EntityType &type : kEntityTypes) {
        const QString name = QString::fromLatin1(type.name);
        try {
            const PullCounts counts = pullEntity(api, name);
            result.pulled += counts.applied;
            result.conflicts += counts.conflicts;
        } catch (const Error &e) {
            const QString text = QStringLiteral("Pull %1 failed: %2").arg(name, errorText(e.message()));
            result.errors << text;
            qWarning().noquote() << text;
        }
    }
    try {
        const PushOutcome pushed = push(api, deviceId);
        result.pushed = pushed.pushed;
        result.failed += pushed.failed;
        result.conflicts += pushed.conflicts;
        result.errors << pushed.errors;
    } catch (const Error &e) {
        const QString text = QStringLiteral("Push failed: %1").arg(errorText(e.message()));
        result.errors << text;
        qWarning().noquote() << text;
    }
    return result;
}

// ---- pull ------------------------------------------------------------------------------------

SyncEngine::PullCounts SyncEngine::pullEntity(ApiClient &api, const QString &entityType)
{
    const QVariant stored = m_db.scalar(
        QStringLiteral("SELECT high_water_mark FROM sync_metadata WHERE entity_type = ?1"), {entityType});
    QString mark = stored.isValid() && !stored.isNull() ? stored.toString() : QString();
    if (mark.isEmpty())
        mark = QLatin1String(kEpoch);
    const qsizetype bar = mark.indexOf(QLatin1Char('|'));
    QString since = bar < 0 ? mark : mark.left(bar);
    QString sinceId = bar < 0 ? QString() : mark.mid(bar + 1);

    // The next page is requested before the received one is written, so the server prepares
    // it while we write. Pages are written each with its cursor, and committed in groups: a
    // commit costs more than a page. The write lock is never held through a long wait for the
    // server, and an interrupted group is simply pulled again.
    std::optional<PendingPage> next;
    const auto request = [&] {
        try {
            next.emplace(api.startPullPage(entityType, since, sinceId));
        } catch (const Error &) {
            next.emplace(std::make_unique<SettledResponse>(std::current_exception()));
        }
    };
    std::optional<Database::Transaction> group;
    qsizetype inGroup = 0;
    const auto resetGroupState = qScopeGuard([this] { m_noOpenEntries = false; });
    const auto closeGroup = [&] {
        if (!group)
            return;
        inGroup = 0;
        group->commit();
        group.reset();
    };

    PullCounts total;
    request();
    try {
        while (next) {
            if (group && !next->ready(kGroupWaitMs))
                closeGroup();
            const QJsonObject page = next->take();
            next.reset();
            const QJsonObject meta = page.value(QLatin1String("meta")).toObject();
            const bool more = meta.value(QLatin1String("hasMore")).toBool();
            const QJsonArray data = page.value(QLatin1String("data")).toArray();
            if (data.isEmpty())
                break;

            const QString before = since + QLatin1Char('|') + sinceId;
            const QJsonObject last = data.last().toObject();
            since = last.value(QLatin1String("updatedAt")).toString();
            sinceId = last.value(QLatin1String("id")).toString();
            QString pageMark = since + QLatin1Char('|') + sinceId;
            const QString serverTime = meta.value(QLatin1String("serverTime")).toString();
            // Without a server time the last record is the only safe cursor.
            if (!more && !serverTime.isEmpty())
                pageMark = serverTime + QLatin1Char('|');
            // A server that says "more" without moving the cursor would keep us here for ever.
            const bool stuck = more && pageMark == before;
            if (more && !stuck)
                request();

            if (!group) {
                group.emplace(m_db);
                // BEGIN IMMEDIATE holds the write lock: no entry can appear while the group
                // is written.
                m_noOpenEntries =
                    !m_db.scalar(QStringLiteral("SELECT 1 FROM change_log WHERE entity_type = ?1 AND ") +
                                     QLatin1String(ChangeLog::kUnresolved) + QStringLiteral(" LIMIT 1"),
                                 {entityType})
                         .isValid();
            }
            const PullCounts counts = applyPage(entityType, data, pageMark);
            total.applied += counts.applied;
            total.conflicts += counts.conflicts;
            inGroup += data.size();
            if (inGroup >= kRecordsPerCommit)
                closeGroup();
            if (stuck)
                throw Error(QStringLiteral("the server did not advance the pull cursor"));
        }
        closeGroup();
    } catch (const Error &) {
        // The pages written before the failure stay, with their cursor.
        next.reset();
        closeGroup();
        throw;
    }
    return total;
}

SyncEngine::PullCounts SyncEngine::applyPage(const QString &entityType, const QJsonArray &data,
                                            const QString &mark)
{
    PullCounts counts;
    m_pageNow = m_clock.nowIso();
    const auto clearNow = qScopeGuard([this] { m_pageNow.clear(); });
    // A page and its cursor stand or fall together.
    m_db.transaction([&] {
        for (const QJsonValue &v : data) {
            const QString outcome = applyServerRecord(entityType, v.toObject());
            if (outcome == QLatin1String("applied"))
                ++counts.applied;
            else if (outcome == QLatin1String("conflict"))
                ++counts.conflicts;
        }
        m_db.execute(QStringLiteral("UPDATE sync_metadata SET high_water_mark = ?1, last_pull_at = ?2, "
                                    "pull_count = pull_count + 1 WHERE entity_type = ?3"),
                     {mark, m_pageNow, entityType});
    });
    return counts;
}

bool SyncEngine::hasUnresolved(const QString &entityType, const QString &id, bool deletesOnly)
{
    if (m_noOpenEntries)
        return false;
    static const QString any =
        QStringLiteral("SELECT 1 FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 "
                       "AND ") +
        QLatin1String(ChangeLog::kUnresolved) + QStringLiteral(" LIMIT 1");
    static const QString deletes =
        QStringLiteral("SELECT 1 FROM change_log WHERE entity_type = ?1 AND entity_id = "
                       "?2 AND operation = 'DELETE' AND ") +
        QLatin1String(ChangeLog::kUnresolved) + QStringLiteral(" LIMIT 1");
    return m_db.scalar(deletesOnly ? deletes : any, {entityType, id}).isValid();
}

bool SyncEngine::updateFromServer(const QString &table, const LocalRow &row)
{
    // Column names come from the fixed mapping, never from the server's record.
    QString sql = QStringLiteral("UPDATE OR IGNORE ") + table + QStringLiteral(" SET ");
    Params params;
    int n = 0;
    QVariant id;
    for (const auto &[column, value] : row) {
        if (column == QLatin1String("id")) {
            id = value;
            continue;
        }
        if (n > 0)
            sql += QStringLiteral(", ");
        sql += column + QStringLiteral(" = ?") + QString::number(++n);
        params << value;
    }
    sql += QStringLiteral(" WHERE id = ?") + QString::number(n + 1);
    params << id;
    // OR IGNORE: a record that would leave a required column empty changes nothing.
    return m_db.execute(sql, params).rowsAffected > 0;
}

QString SyncEngine::applyServerRecord(const QString &entityType, const QJsonObject &record)
{
    static const QString applied = QStringLiteral("applied");
    static const QString conflict = QStringLiteral("conflict");
    static const QString skipped = QStringLiteral("skipped");

    const QString table = tableOrThrow(entityType);
    const QString id = record.value(QLatin1String("id")).toString();
    bool versionOk = false;
    const qint64 version = versionOf(record.value(QLatin1String("_version")), &versionOk);
    // Without an id or a version a record can be neither stored nor ordered against ours.
    if (id.isEmpty() || !versionOk) {
        qWarning().noquote()
            << QStringLiteral("Pull %1: record without id or _version skipped").arg(entityType);
        return skipped;
    }
    const QString deletedAt = record.value(QLatin1String("deletedAt")).toString();

    Statement &find = m_db.prepare(QStringLiteral("SELECT _server_version FROM ") + table +
                                   QStringLiteral(" WHERE id = ?1"));
    find.bind(1, id);
    const bool exists = find.step();
    const QVariant sv = exists ? find.value(0) : QVariant();
    find.reset();
    if (!exists) {
        if (!deletedAt.isEmpty() || hasUnresolved(entityType, id, true))
            return skipped;
        const LocalRow row = toLocalRow(entityType, record, m_pageNow.isEmpty() ? m_clock.nowIso() : m_pageNow);
        Params params;
        params.reserve(row.size());
        for (const auto &[column, value] : row)
            params << value;
        // The column list is fixed per type, so the statement text is built once.
        auto sql = m_insertSql.find(entityType);
        if (sql == m_insertSql.end()) {
            QString columns, marks;
            for (qsizetype i = 0; i < row.size(); ++i) {
                columns += (i ? QStringLiteral(",") : QString()) + row.at(i).first;
                marks += (i ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(i + 1);
            }
            sql = m_insertSql.insert(entityType, QStringLiteral("INSERT OR IGNORE INTO ") + table +
                                                     QStringLiteral(" (") + columns +
                                                     QStringLiteral(") VALUES (") + marks + QLatin1Char(')'));
        }
        const auto r = m_db.execute(*sql, params);
        if (r.rowsAffected == 0) {
            // A record that leaves a required column empty is dropped.
            qWarning().noquote()
                << QStringLiteral("Pull %1: record %2 lacks required fields; dropped").arg(entityType, id);
            return skipped;
        }
        return applied;
    }

    const qint64 serverVersion = sv.isNull() ? 0 : sv.toLongLong();
    if (version <= serverVersion)
        return skipped;

    if (hasUnresolved(entityType, id, false)) {
        m_db.execute(
            QStringLiteral("UPDATE ") + table +
                QStringLiteral(" SET _conflict_state = 'pending', _server_version = ?1 WHERE id = ?2"),
            {version, id});
        return conflict;
    }
    if (!deletedAt.isEmpty()) {
        m_db.execute(
            QStringLiteral("UPDATE ") + table +
                QStringLiteral(" SET deleted_at = ?1, _version = ?2, _server_version = ?2, updated_at = ?3 "
                               "WHERE id = ?4"),
            {deletedAt, version, jsonToBind(record.value(QLatin1String("updatedAt"))), id});
        return applied;
    }
    if (!updateFromServer(table,
                          toLocalRow(entityType, record, m_pageNow.isEmpty() ? m_clock.nowIso() : m_pageNow))) {
        qWarning().noquote()
            << QStringLiteral("Pull %1: record %2 lacks required fields; skipped").arg(entityType, id);
        return skipped;
    }
    return applied;
}

// ---- push ------------------------------------------------------------------------------------

namespace {

struct Change {
    QString entityType;
    QString entityId;
    Row representing;
    QList<qint64> entryIds; // every entry of the record in this batch, representing one included
    QString operation;
};

} // namespace

SyncEngine::PushOutcome SyncEngine::push(ApiClient &api, const QString &deviceId)
{
    const Rows batch = m_db.select(
        QStringLiteral("SELECT * FROM change_log WHERE ") + QLatin1String(ChangeLog::kPushable) +
            QStringLiteral(
                " ORDER BY CASE entity_type WHEN 'elevage' THEN 1 WHEN 'animal' THEN 2 WHEN 'cycle' THEN 3 "
                "WHEN 'insemination' THEN 4 WHEN 'milk_production' THEN 5 WHEN 'sante' THEN 6 ELSE 7 END, "
                "id ASC LIMIT ?1"),
        {kPushBatch});
    PushOutcome outcome;
    if (batch.isEmpty())
        return outcome;

    // Fold the entries of one record: the newest entry represents it.
    QList<Change> changes;
    QHash<QString, qsizetype> byRecord;
    for (const Row &entry : batch) {
        const QString type = entry.value(QLatin1String("entity_type")).toString();
        const QString id = entry.value(QLatin1String("entity_id")).toString();
        const QString key = type + QLatin1Char('\n') + id;
        auto it = byRecord.find(key);
        if (it == byRecord.end()) {
            it = byRecord.insert(key, changes.size());
            changes.append(Change{type, id, entry, {}, {}});
        }
        Change &c = changes[*it];
        const qint64 entryId = qint64(entry.value(QLatin1String("id")).toDouble());
        if (entryId >= qint64(c.representing.value(QLatin1String("id")).toDouble()))
            c.representing = entry;
        c.entryIds.append(entryId);
        if (entry.value(QLatin1String("operation")).toString() == QLatin1String("CREATE"))
            c.operation = QStringLiteral("CREATE");
    }
    for (Change &c : changes) {
        const QString op = c.representing.value(QLatin1String("operation")).toString();
        if (op == QLatin1String("DELETE") || c.operation.isEmpty())
            c.operation = op;
    }
    std::sort(changes.begin(), changes.end(), [](const Change &a, const Change &b) {
        return a.representing.value(QLatin1String("id")).toDouble() <
               b.representing.value(QLatin1String("id")).toDouble();
    });

    QJsonArray payload;
    QHash<QString, qsizetype> byKey;
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const Change &c = changes.at(i);
        const QString table = tableForEntity(c.entityType);
        if (table.isEmpty())
            continue;
        auto row = m_db.selectOne(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?1"),
                                  {c.entityId});
        if (!row) {
            const QJsonValue fields = c.representing.value(QLatin1String("changed_fields"));
            row = fields.isString() ? QJsonDocument::fromJson(fields.toString().toUtf8()).object()
                                    : QJsonObject();
        }
        const QString key = c.representing.value(QLatin1String("idempotency_key")).toString();
        byKey.insert(key, i);
        payload.append(QJsonObject{
            {QStringLiteral("idempotencyKey"), key},
            {QStringLiteral("entityType"), c.entityType},
            {QStringLiteral("entityId"), c.entityId},
            {QStringLiteral("operation"), c.operation},
            {QStringLiteral("baseVersion"), c.representing.value(QLatin1String("base_version"))},
            {QStringLiteral("data"), transformPayloadForApi(c.entityType, *row, m_context)},
        });
    }
    if (payload.isEmpty())
        return outcome;

    const QJsonObject answer = api.push(deviceId, payload);
    const QJsonArray results = answer.value(QLatin1String("results")).toArray();
    const QString now = m_clock.nowIso();

    // All verdicts of the batch land together.
    m_db.transaction([&] {
        QSet<QString> handled;
        for (const QJsonValue &v : results) {
            const QJsonObject result = v.toObject();
            const QString key = result.value(QLatin1String("idempotencyKey")).toString();
            const auto it = byKey.constFind(key);
            // A key answered twice is recorded once.
            if (it == byKey.cend() || handled.contains(key))
                continue;
            handled.insert(key);
            const Change &c = changes.at(*it);
            const QString table = tableForEntity(c.entityType);
            const QVariant entryId = c.representing.value(QLatin1String("id")).toVariant();
            const QString status = result.value(QLatin1String("status")).toString();
            bool hasVersion = false;
            const qint64 newVersion = versionOf(result.value(QLatin1String("newVersion")), &hasVersion);
            if (status == QLatin1String("accepted")) {
                if (hasVersion && newVersion > 0)
                    m_db.execute(QStringLiteral("UPDATE ") + table +
                                     QStringLiteral(
                                         " SET _version = ?1, _server_version = ?1, _conflict_state = NULL, "
                                         "is_synced = 1 WHERE id = ?2"),
                                 {newVersion, c.entityId});
                for (const qint64 id : c.entryIds)
                    m_db.execute(QStringLiteral(
                                     "UPDATE change_log SET status = 'pushed', pushed_at = ?1 WHERE id = ?2"),
                                 {now, id});
                ++outcome.pushed;
            } else if (status == QLatin1String("conflict")) {
                m_db.execute(QStringLiteral("UPDATE ") + table +
                                 QStringLiteral(" SET _conflict_state = 'pending' WHERE id = ?1"),
                             {c.entityId});
                if (hasVersion && newVersion > 0)
                    m_db.execute(QStringLiteral("UPDATE ") + table +
                                     QStringLiteral(" SET _server_version = ?1 WHERE id = ?2"),
                                 {newVersion, c.entityId});
                m_db.execute(QStringLiteral("UPDATE change_log SET status = 'conflict' WHERE id = ?1"),
                             {entryId});
                ++outcome.conflicts;
            } else if (status == QLatin1String("rejected")) {
                QString error = result.value(QLatin1String("error")).toString();
                if (error.isEmpty())
                    error = QStringLiteral("Rejected by server");
                m_db.execute(QStringLiteral("UPDATE change_log SET status = 'failed', error_message = ?1, "
                                            "attempts = attempts + 1 WHERE id = ?2"),
                             {error, entryId});
                outcome.errors << QStringLiteral("%1/%2: %3").arg(c.entityType, c.entityId, error);
                ++outcome.failed;
            }
        }
        for (const EntityType &type : kEntityTypes)
            m_db.execute(
                QStringLiteral("UPDATE sync_metadata SET last_push_at = ?1, push_count = push_count + 1 "
                               "WHERE entity_type = ?2"),
                {now, QString::fromLatin1(type.name)});
    });
    return outcome;
}

// ---- conflicts and status ----------------------------------------------------------------------

QJsonArray SyncEngine::getConflicts()
{
    QJsonArray out;
    for (const EntityType &type : kEntityTypes) {
        const QString table = QString::fromLatin1(type.table);
        for (const Row &r : m_db.select(QStringLiteral("SELECT id FROM ") + table +
                                        QStringLiteral(" WHERE _conflict_state = 'pending'")))
            out.append(QJsonObject{{QStringLiteral("entityType"), QString::fromLatin1(type.name)},
                                   {QStringLiteral("entityId"), r.value(QLatin1String("id"))},
                                   {QStringLiteral("table"), table}});
    }
    return out;
}

int SyncEngine::getConflictCount()
{
    int total = 0;
    for (const EntityType &type : kEntityTypes)
        total += m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(type.table) +
                             QStringLiteral(" WHERE _conflict_state = 'pending'"))
                     .toInt();
    return total;
}

void SyncEngine::resolveConflict(const QString &entityType, const QString &entityId,
                                 const QString &resolution, const QString &apiUrl, const QString &token)
{
    const QString table = tableOrThrow(entityType);
    if (resolution == QLatin1String("accept_server")) {
        std::optional<QJsonObject> found;
        if (!apiUrl.isEmpty() && !token.isEmpty() && m_http) {
            ApiClient api(*m_http, apiUrl, token);
            if (m_timeoutMs > 0)
                api.setTimeoutMs(m_timeoutMs);
            QString since = QLatin1String(kEpoch), sinceId;
            // The server cannot be asked for one record: read its pages from the start.
            try {
                for (;;) {
                    const QJsonObject page = api.pullPage(entityType, since, sinceId);
                    const QJsonArray data = page.value(QLatin1String("data")).toArray();
                    if (data.isEmpty())
                        break;
                    for (const QJsonValue &v : data)
                        if (v.toObject().value(QLatin1String("id")).toString() == entityId) {
                            found = v.toObject();
                            break;
                        }
                    if (found || !page.value(QLatin1String("meta"))
                                      .toObject()
                                      .value(QLatin1String("hasMore"))
                                      .toBool())
                        break;
                    const QJsonObject last = data.last().toObject();
                    since = last.value(QLatin1String("updatedAt")).toString();
                    sinceId = last.value(QLatin1String("id")).toString();
                }
            } catch (const Error &e) {
                // Unreachable server: the local entries and the flag are still cleared below.
                qWarning().noquote() << QStringLiteral("resolveConflict: server version unavailable:")
                                     << e.message();
            }
        }
        m_db.transaction([&] {
            if (found)
                updateFromServer(table, toLocalRow(entityType, *found, m_clock.nowIso()));
            m_db.execute(
                QStringLiteral("DELETE FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 AND status "
                               "IN ('pending','conflict')"),
                {entityType, entityId});
            m_db.execute(QStringLiteral("UPDATE ") + table +
                             QStringLiteral(" SET _conflict_state = NULL WHERE id = ?1"),
                         {entityId});
        });
        return;
    }
    m_db.transaction([&] {
        const QVariant sv = m_db.scalar(QStringLiteral("SELECT _server_version FROM ") + table +
                                            QStringLiteral(" WHERE id = ?1"),
                                        {entityId});
        const qint64 serverVersion = sv.isValid() && !sv.isNull() ? sv.toLongLong() : 0;
        m_db.execute(
            QStringLiteral("UPDATE change_log SET status = 'pending', attempts = 0, base_version = ?1 WHERE "
                           "entity_type = ?2 AND entity_id = ?3 AND status = 'conflict'"),
            {serverVersion, entityType, entityId});
        m_db.execute(QStringLiteral("UPDATE ") + table +
                         QStringLiteral(" SET _conflict_state = NULL WHERE id = ?1"),
                     {entityId});
    });
}

Rows SyncEngine::getSyncStatus()
{
    return m_db.select(QStringLiteral("SELECT * FROM sync_metadata ORDER BY entity_type"));
}

} // namespace hestal
