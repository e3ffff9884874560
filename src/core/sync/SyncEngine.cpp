#include "core/sync/SyncEngine.h"

#include "core/db/ChangeLog.h"
#include "core/db/EntityTypes.h"
#include "core/sync/ApiClient.h"
#include "core/util/Clock.h"
#include "core/util/Error.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QSet>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <cmath>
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

// Versions are positive integers a JSON number holds exactly. Anything else (a fraction, a
// negative, a value past 2^53) is refused: stored, it would make every later version look old.
qint64 versionOf(const QJsonValue &v, bool *ok)
{
    constexpr qint64 kMaxVersion = (qint64(1) << 53) - 1;
    *ok = false;
    qint64 n = 0;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > double(kMaxVersion))
            return 0;
        n = qint64(d);
    } else if (v.isString()) {
        const QString t = v.toString();
        if (t.isEmpty() || t.size() > 16 ||
            !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return 0;
        n = t.toLongLong();
    } else {
        return 0;
    }
    if (n < 1 || n > kMaxVersion)
        return 0;
    *ok = true;
    return n;
}

QString tableOrThrow(const QString &entityType)
{
    const QString table = tableForEntity(entityType);
    if (table.isEmpty())
        throw Error(ErrorKind::InvalidInput, QStringLiteral("unknown entity type: %1").arg(entityType));
    return table;
}

} // namespace

QJsonObject SyncResult::toJson() const
{
    return {{QStringLiteral("pulled"), pulled},
            {QStringLiteral("pushed"), pushed},
            {QStringLiteral("conflicts"), conflicts},
            {QStringLiteral("failed"), failed},
            {QStringLiteral("errors"), QJsonArray::fromStringList(errors)},
            {QStringLiteral("setAside"), setAside}};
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
        throw Error(ErrorKind::InvalidInput, QStringLiteral("no HTTP transport for the sync run"));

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
            const Error failure =
                e.withMessage(QStringLiteral("Pull %1 failed: %2").arg(name, errorText(e.message())));
            result.addError(failure);
            qWarning().noquote() << failure.message();
        }
    }
    try {
        const PushOutcome pushed = push(api, deviceId);
        result.pushed = pushed.pushed;
        result.failed += pushed.failed;
        result.conflicts += pushed.conflicts;
        for (const Error &rejected : pushed.errors)
            result.addError(rejected);
    } catch (const Error &e) {
        const Error failure = e.withMessage(QStringLiteral("Push failed: %1").arg(errorText(e.message())));
        result.addError(failure);
        qWarning().noquote() << failure.message();
    }
    result.setAside = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_set_aside")).toInt();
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
    const auto request = [&] { next.emplace(api.startPullPage(entityType, since, sinceId)); };
    std::optional<Database::Transaction> group;
    qsizetype inGroup = 0;
    const auto resetGroupState = qScopeGuard([this] {
        m_noOpenEntries = false;
        m_hasSetAside = false;
    });
    const auto closeGroup = [&] {
        if (!group)
            return;
        inGroup = 0;
        group->commit();
        group.reset();
        // Known only under the group's write lock.
        m_noOpenEntries = false;
    };

    PullCounts total;
    // Records that waited aside first: their parents may have arrived with the types before.
    total.applied += retrySetAside(entityType);
    m_hasSetAside = m_db.scalar(QStringLiteral("SELECT 1 FROM sync_set_aside WHERE entity_type = ?1 LIMIT 1"),
                                {entityType})
                        .isValid();
    QSet<QString> cursorsSeen;
    QDateTime runStart;
    int pages = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    request();
    try {
        while (next) {
            if (group && !next->ready(kGroupWaitMs))
                closeGroup();
            const QJsonObject page = next->take().value();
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
            // A server that says "more" without moving the cursor, or that leads it in a circle,
            // would keep us here for ever; so would one that never stops saying "more".
            cursorsSeen.insert(before);
            ++pages;
            // Records stamped after the first page's server time were changed after this pull
            // began: the next run takes them. A server whose records change as fast as they are
            // read (another device rewriting them) cannot keep the run here.
            if (!runStart.isValid())
                runStart = QDateTime::fromString(serverTime, Qt::ISODateWithMs);
            const QDateTime cursorTime = QDateTime::fromString(since, Qt::ISODateWithMs);
            const bool caughtUp = more && runStart.isValid() && cursorTime.isValid() && cursorTime > runStart;
            QString stuck;
            if (more && pageMark != before && cursorsSeen.contains(pageMark))
                // Storing that cursor would move the mark backwards.
                throw Error(ErrorKind::Protocol,
                            QStringLiteral("the server led the pull cursor back to an earlier page"));
            if (more && pageMark == before)
                stuck = QStringLiteral("the server did not advance the pull cursor");
            else if (more && pages >= m_limits.maxPages)
                stuck = QStringLiteral("the pull stopped after %1 pages; it continues at the next run")
                            .arg(pages);
            else if (more && elapsed.elapsed() >= m_limits.maxMs)
                stuck = QStringLiteral("the pull stopped after %1 s; it continues at the next run")
                            .arg(elapsed.elapsed() / 1000);
            if (more && stuck.isEmpty() && !caughtUp)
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
            if (!stuck.isEmpty())
                throw Error(ErrorKind::Protocol, stuck);
            if (caughtUp)
                break;
        }
        closeGroup();
    } catch (const Error &) {
        // The pages written before the failure stay, with their cursor.
        next.reset();
        closeGroup();
        throw;
    }
    // Records set aside by this pull whose parent came in a later page of the same type.
    if (m_hasSetAside)
        total.applied += retrySetAside(entityType);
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

void SyncEngine::fillRegionLabels(const QString &entityType, const QString &id)
{
    // The server sends a farm's region ids only: a level without a label gets the French label
    // of its id from the built-in table, and a label already stored (chosen here) stays.
    if (entityType != QLatin1String("elevage"))
        return;
    const auto ids =
        m_db.selectOne(QStringLiteral("SELECT COALESCE(wilaya_id, '') AS w, COALESCE(daira_id, '') AS d, "
                                      "COALESCE(baladiya_id, '') AS b FROM elevages WHERE id = ?1"),
                       {id});
    if (!ids)
        return;
    const RegionLabels labels =
        regionLabelsOf(ids->value(QLatin1String("w")).toString(), ids->value(QLatin1String("d")).toString(),
                       ids->value(QLatin1String("b")).toString());
    if (labels.wilaya.isEmpty() && labels.daira.isEmpty() && labels.baladiya.isEmpty())
        return;
    m_db.execute(
        QStringLiteral(
            "UPDATE elevages SET "
            "wilaya = CASE WHEN COALESCE(wilaya, '') = '' AND ?1 != '' THEN ?1 ELSE wilaya END, "
            "daira = CASE WHEN COALESCE(daira, '') = '' AND ?2 != '' THEN ?2 ELSE daira END, "
            "baladiya = CASE WHEN COALESCE(baladiya, '') = '' AND ?3 != '' THEN ?3 ELSE baladiya END "
            "WHERE id = ?4"),
        {labels.wilaya, labels.daira, labels.baladiya, id});
}

QString SyncEngine::applyServerRecord(const QString &entityType, const QJsonObject &record)
{
    static const QString applied = QStringLiteral("applied");
    static const QString conflict = QStringLiteral("conflict");
    static const QString skipped = QStringLiteral("skipped");
    static const QString setAsideText = QStringLiteral("set_aside");

    tableOrThrow(entityType);
    const QString id = record.value(QLatin1String("id")).toString();
    bool versionOk = false;
    const qint64 version = versionOf(record.value(QLatin1String("_version")), &versionOk);
    // Without an id or a sound version a record can be neither stored nor ordered against ours.
    if (id.isEmpty() || !versionOk) {
        qWarning().noquote()
            << QStringLiteral("Pull %1: record %2 without id or with an unusable _version (%3) skipped")
                   .arg(entityType, id.isEmpty() ? QStringLiteral("(no id)") : id,
                        QString::fromUtf8(QJsonDocument(QJsonArray{record.value(QLatin1String("_version"))})
                                              .toJson(QJsonDocument::Compact)));
        return skipped;
    }
    QString reason;
    const Outcome outcome = storeServerRecord(entityType, record, version, &reason);
    switch (outcome) {
    case Outcome::Refused:
        setAside(entityType, id, version, record, reason);
        return setAsideText;
    case Outcome::Applied:
    case Outcome::Conflict:
    case Outcome::Skipped:
        // A version that could be stored (or is older than the stored one) replaces any older
        // one waiting aside.
        if (m_hasSetAside && outcome != Outcome::Skipped)
            m_db.execute(
                QStringLiteral("DELETE FROM sync_set_aside WHERE entity_type = ?1 AND entity_id = ?2 AND "
                               "version <= ?3"),
                {entityType, id, version});
        break;
    }
    return outcome == Outcome::Applied ? applied : outcome == Outcome::Conflict ? conflict : skipped;
}

void SyncEngine::setAside(const QString &entityType, const QString &id, qint64 version,
                          const QJsonObject &record, const QString &reason)
{
    const QString now = m_pageNow.isEmpty() ? m_clock.nowIso() : m_pageNow;
    const QVariant waiting = m_db.scalar(
        QStringLiteral("SELECT version FROM sync_set_aside WHERE entity_type = ?1 AND entity_id = ?2"),
        {entityType, id});
    if (waiting.isValid() && waiting.toLongLong() > version)
        return; // a newer version already waits
    if (!waiting.isValid())
        qWarning().noquote() << QStringLiteral(
                                    "Pull %1: record %2 (version %3) cannot be stored yet (%4); it is "
                                    "kept aside and tried again at the next pull")
                                    .arg(entityType, id)
                                    .arg(version)
                                    .arg(reason);
    m_db.execute(
        QStringLiteral("INSERT INTO sync_set_aside (entity_type, entity_id, version, record, reason, "
                       "first_seen_at, last_tried_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6) "
                       "ON CONFLICT (entity_type, entity_id) DO UPDATE SET version = excluded.version, "
                       "record = excluded.record, reason = excluded.reason, last_tried_at = "
                       "excluded.last_tried_at, attempts = attempts + 1"),
        {entityType, id, version, QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)),
         reason, now});
    m_hasSetAside = true;
}

int SyncEngine::retrySetAside(const QString &entityType)
{
    tableOrThrow(entityType);
    const Rows waiting = m_db.select(
        QStringLiteral("SELECT entity_id, version, record FROM sync_set_aside WHERE entity_type = ?1 "
                       "ORDER BY first_seen_at, entity_id"),
        {entityType});
    if (waiting.isEmpty())
        return 0;
    int stored = 0;
    m_pageNow = m_clock.nowIso();
    const auto clearNow = qScopeGuard([this] { m_pageNow.clear(); });
    m_db.transaction([&] {
        for (const Row &w : waiting) {
            const QString id = w.value(QLatin1String("entity_id")).toString();
            const qint64 version = qint64(w.value(QLatin1String("version")).toDouble());
            const QJsonObject record =
                QJsonDocument::fromJson(w.value(QLatin1String("record")).toString().toUtf8()).object();
            QString reason;
            const Outcome outcome = storeServerRecord(entityType, record, version, &reason);
            if (outcome == Outcome::Refused) {
                m_db.execute(
                    QStringLiteral("UPDATE sync_set_aside SET reason = ?1, last_tried_at = ?2, attempts = "
                                   "attempts + 1 WHERE entity_type = ?3 AND entity_id = ?4"),
                    {reason, m_pageNow, entityType, id});
                continue;
            }
            if (outcome != Outcome::Skipped)
                ++stored;
            m_db.execute(
                QStringLiteral("DELETE FROM sync_set_aside WHERE entity_type = ?1 AND entity_id = ?2"),
                {entityType, id});
        }
    });
    if (stored > 0)
        qInfo().noquote()
            << QStringLiteral("Pull %1: %2 record(s) kept aside are now stored").arg(entityType).arg(stored);
    return stored;
}

SyncEngine::Outcome SyncEngine::storeServerRecord(const QString &entityType, const QJsonObject &record,
                                                  qint64 version, QString *reason)
{
    const QString table = tableOrThrow(entityType);
    const QString id = record.value(QLatin1String("id")).toString();
    const QString deletedAt = record.value(QLatin1String("deletedAt")).toString();

    Statement &find = m_db.prepare(QStringLiteral("SELECT _server_version FROM ") + table +
                                   QStringLiteral(" WHERE id = ?1"));
    find.bind(1, id);
    const bool exists = find.step();
    const QVariant sv = exists ? find.value(0) : QVariant();
    find.reset();
    // The database refuses a row whose parent is missing (a constraint error undoes just that
    // statement) or ignores one that leaves a required column empty: both wait aside.
    const auto refused = [&](const QString &why) {
        *reason = why;
        return Outcome::Refused;
    };
    try {
        if (!exists) {
            if (!deletedAt.isEmpty() || hasUnresolved(entityType, id, true))
                return Outcome::Skipped;
            const LocalRow row =
                toLocalRow(entityType, record, m_pageNow.isEmpty() ? m_clock.nowIso() : m_pageNow);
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
                sql = m_insertSql.insert(
                    entityType, QStringLiteral("INSERT OR IGNORE INTO ") + table + QStringLiteral(" (") +
                                    columns + QStringLiteral(") VALUES (") + marks + QLatin1Char(')'));
            }
            if (m_db.execute(*sql, params).rowsAffected == 0)
                return refused(QStringLiteral("required fields missing"));
            fillRegionLabels(entityType, id);
            return Outcome::Applied;
        }

        const qint64 serverVersion = sv.isNull() ? 0 : sv.toLongLong();
        if (version <= serverVersion)
            return Outcome::Skipped;

        if (hasUnresolved(entityType, id, false)) {
            m_db.execute(
                QStringLiteral("UPDATE ") + table +
                    QStringLiteral(" SET _conflict_state = 'pending', _server_version = ?1 WHERE id = ?2"),
                {version, id});
            return Outcome::Conflict;
        }
        if (!deletedAt.isEmpty()) {
            m_db.execute(QStringLiteral("UPDATE ") + table +
                             QStringLiteral(" SET deleted_at = ?1, _version = ?2, _server_version = ?2, "
                                            "updated_at = ?3 WHERE id = ?4"),
                         {deletedAt, version, jsonToBind(record.value(QLatin1String("updatedAt"))), id});
            return Outcome::Applied;
        }
        if (!updateFromServer(
                table, toLocalRow(entityType, record, m_pageNow.isEmpty() ? m_clock.nowIso() : m_pageNow)))
            return refused(QStringLiteral("required fields missing"));
        fillRegionLabels(entityType, id);
        return Outcome::Applied;
    } catch (const Error &e) {
        if (e.kind() != ErrorKind::Constraint)
            throw;
        return refused(e.message());
    }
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

void SyncEngine::recordAccepted(const QString &entityType, const QString &entityId, qint64 representing,
                                const QList<qint64> &entryIds, std::optional<qint64> newVersion,
                                const QString &now)
{
    const QString table = tableForEntity(entityType);
    for (const qint64 id : entryIds)
        m_db.execute(QStringLiteral("UPDATE change_log SET status = 'pushed', pushed_at = ?1 WHERE id = ?2"),
                     {now, id});
    // Without the server's version nothing is known about where the record stands.
    if (!newVersion)
        return;
    const qint64 n = *newVersion;
    const QVariant stored =
        m_db.scalar(QStringLiteral("SELECT _server_version FROM ") + table + QStringLiteral(" WHERE id = ?1"),
                    {entityId});
    // An earlier entry still waiting in conflict is contained in the row the server just took.
    m_db.execute(
        QStringLiteral("UPDATE change_log SET status = 'pushed', pushed_at = ?1 WHERE entity_type = ?2 "
                       "AND entity_id = ?3 AND id < ?4 AND status = 'conflict'"),
        {now, entityType, entityId, representing});
    if (!stored.isValid())
        return; // the row is gone locally; its delete is in the log
    const qint64 known = stored.isNull() ? 0 : stored.toLongLong();
    // Later entries were made on top of the change the server took: they move onto its version
    // instead of colliding with our own change. A conflict they met was with ourselves, unless a
    // pull has already shown a newer server version from someone else.
    const bool newerElsewhere = known > n;
    static const QString later = QStringLiteral("entity_type = ?2 AND entity_id = ?3 AND id > ?4 AND ") +
                                 QLatin1String(ChangeLog::kUnresolved);
    if (newerElsewhere)
        m_db.execute(
            QStringLiteral("UPDATE change_log SET base_version = ?1 WHERE status <> 'conflict' AND ") + later,
            {n, entityType, entityId, representing});
    else
        m_db.execute(
            QStringLiteral("UPDATE change_log SET base_version = ?1, attempts = CASE status WHEN "
                           "'conflict' THEN 0 ELSE attempts END, status = CASE status WHEN 'conflict' "
                           "THEN 'pending' ELSE status END WHERE ") +
                later,
            {n, entityType, entityId, representing});
    const bool open =
        m_db.scalar(
                QStringLiteral("SELECT 1 FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 AND ") +
                    QLatin1String(ChangeLog::kUnresolved) + QStringLiteral(" LIMIT 1"),
                {entityType, entityId})
            .isValid();
    if (newerElsewhere)
        // Our content is at n on the server, someone else's is newer: the breeder decides.
        m_db.execute(QStringLiteral("UPDATE ") + table +
                         QStringLiteral(" SET _version = ?1, _conflict_state = 'pending' WHERE id = ?2"),
                     {n, entityId});
    else
        m_db.execute(QStringLiteral("UPDATE ") + table +
                         QStringLiteral(" SET _version = ?1, _server_version = ?1, _conflict_state = NULL, "
                                        "is_synced = ?2 WHERE id = ?3"),
                     {n, open ? 0 : 1, entityId});
}

bool SyncEngine::recordConflict(const QString &entityType, const QString &entityId, qint64 representing,
                                std::optional<qint64> newVersion)
{
    const QString table = tableForEntity(entityType);
    const QVariant stored =
        m_db.scalar(QStringLiteral("SELECT _server_version FROM ") + table + QStringLiteral(" WHERE id = ?1"),
                    {entityId});
    if (!stored.isValid()) {
        // Deleted here, changed there: no row is left to show as a conflict, and the breeder's
        // delete stands. It goes again on top of the server's version; without that version the
        // entry fails with the reason, visible in the queue.
        if (newVersion)
            m_db.execute(QStringLiteral("UPDATE change_log SET base_version = ?1 WHERE id = ?2"),
                         {*newVersion, representing});
        else
            m_db.execute(
                QStringLiteral("UPDATE change_log SET status = 'failed', attempts = attempts + 1, "
                               "error_message = ?1 WHERE id = ?2"),
                {QStringLiteral("the record changed on the server after it was deleted here"), representing});
        return false;
    }
    const qint64 known = stored.isNull() ? 0 : stored.toLongLong();
    m_db.execute(QStringLiteral("UPDATE ") + table +
                     QStringLiteral(" SET _conflict_state = 'pending', _server_version = ?1 WHERE id = ?2"),
                 {newVersion ? std::max(known, *newVersion) : known, entityId});
    m_db.execute(QStringLiteral("UPDATE change_log SET status = 'conflict' WHERE id = ?1"), {representing});
    return true;
}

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
        Change &c = changes[i];
        const QString table = tableForEntity(c.entityType);
        if (table.isEmpty())
            continue;
        auto row = m_db.selectOne(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?1"),
                                  {c.entityId});
        // A record deleted here goes as a delete whatever was edited after: an update of it
        // would bring it back to life on the server.
        if (row && c.operation != QLatin1String("DELETE") &&
            ((row->contains(QLatin1String("deleted_at")) &&
              !row->value(QLatin1String("deleted_at")).isNull()) ||
             row->value(QLatin1String("sortie")).toString() == QLatin1String("DELETED")))
            c.operation = QStringLiteral("DELETE");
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

    const QJsonObject answer = api.push(deviceId, payload).value();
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
                recordAccepted(c.entityType, c.entityId, entryId.toLongLong(), c.entryIds,
                               hasVersion ? std::optional<qint64>(newVersion) : std::nullopt, now);
                ++outcome.pushed;
            } else if (status == QLatin1String("conflict")) {
                if (recordConflict(c.entityType, c.entityId, entryId.toLongLong(),
                                   hasVersion ? std::optional<qint64>(newVersion) : std::nullopt))
                    ++outcome.conflicts;
            } else if (status == QLatin1String("rejected")) {
                QString error = result.value(QLatin1String("error")).toString();
                if (error.isEmpty())
                    error = QStringLiteral("Rejected by server");
                m_db.execute(QStringLiteral("UPDATE change_log SET status = 'failed', error_message = ?1, "
                                            "attempts = attempts + 1 WHERE id = ?2"),
                             {error, entryId});
                outcome.errors << Error(ErrorKind::Rejected,
                                        QStringLiteral("%1/%2: %3").arg(c.entityType, c.entityId, error));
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
    static const QString openEntries =
        QStringLiteral("entity_type = ?2 AND entity_id = ?3 AND ") + QLatin1String(ChangeLog::kUnresolved);
    if (resolution == QLatin1String("accept_server")) {
        std::optional<QJsonObject> found;
        if (!apiUrl.isEmpty() && !token.isEmpty() && m_http) {
            ApiClient api(*m_http, apiUrl, token);
            if (m_timeoutMs > 0)
                api.setTimeoutMs(m_timeoutMs);
            // When the server's version cannot be read, or the server has none, the breeder's
            // choice cannot be carried out: nothing changes and he is told, rather than keeping
            // a local version he chose to drop without its changes.
            Result<QJsonObject> server = findServerRecord(api, entityType, entityId);
            if (!server.ok())
                throw server.error().withMessage(
                    QStringLiteral("The server's version of %1 %2 could not be read: %3")
                        .arg(entityType, entityId, server.error().message()));
            found = std::move(server).value();
        }
        m_db.transaction([&] {
            // Every open local change of the record goes, rejected ones included: the breeder
            // chose the server's version.
            m_db.execute(
                QStringLiteral("DELETE FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 AND ") +
                    QLatin1String(ChangeLog::kUnresolved),
                {entityType, entityId});
            m_db.execute(QStringLiteral("UPDATE ") + table +
                             QStringLiteral(" SET _conflict_state = NULL WHERE id = ?1"),
                         {entityId});
            if (!found)
                return;
            bool ok = false;
            const qint64 version = versionOf(found->value(QLatin1String("_version")), &ok);
            if (!ok)
                throw Error(
                    ErrorKind::Protocol,
                    QStringLiteral("The server's version of %1 %2 is unusable").arg(entityType, entityId));
            // Taken whatever version we saw last, like a pull that finds no local change.
            m_db.execute(QStringLiteral("UPDATE ") + table +
                             QStringLiteral(" SET _server_version = 0 WHERE id = ?1"),
                         {entityId});
            QString reason;
            // A server version the database refuses would leave the dropped local content in
            // place, unsynchronised: the choice fails as a whole instead.
            if (storeServerRecord(entityType, *found, version, &reason) == Outcome::Refused)
                throw Error(ErrorKind::Constraint,
                            QStringLiteral("The server's version of %1 %2 cannot be stored here: %3")
                                .arg(entityType, entityId, reason));
        });
        return;
    }
    m_db.transaction([&] {
        const QVariant sv = m_db.scalar(QStringLiteral("SELECT _server_version FROM ") + table +
                                            QStringLiteral(" WHERE id = ?1"),
                                        {entityId});
        const qint64 serverVersion = sv.isValid() && !sv.isNull() ? sv.toLongLong() : 0;
        // Every open entry of the record now stands on the server's version, not only the one
        // the server answered: an older entry sent later would otherwise collide again.
        const auto moved =
            m_db.execute(QStringLiteral("UPDATE change_log SET base_version = ?1, attempts = CASE "
                                        "status WHEN 'conflict' THEN 0 ELSE attempts END, status = "
                                        "CASE status WHEN 'conflict' THEN 'pending' ELSE status END "
                                        "WHERE ") +
                             openEntries,
                         {serverVersion, entityType, entityId});
        if (!sv.isValid())
            return;
        // Later edits are made on top of the server's version too.
        m_db.execute(
            QStringLiteral("UPDATE ") + table +
                QStringLiteral(" SET _conflict_state = NULL, _version = ?1, is_synced = 0 WHERE id = ?2"),
            {serverVersion, entityId});
        // Nothing left to send (the change that collided was taken, or the queue was cleared):
        // the local content goes as a new change, or it would silently stay different from the
        // server's.
        if (moved.rowsAffected == 0)
            ChangeLog(m_db, m_clock).recordChange(entityType, entityId, QStringLiteral("UPDATE"));
    });
}

Result<QJsonObject> SyncEngine::findServerRecord(ApiClient &api, const QString &entityType,
                                                 const QString &entityId)
{
    // The server cannot be asked for one record: its pages are read from the start, like a
    // first pull, and with the same guards against a server whose pages do not end.
    QString since = QLatin1String(kEpoch), sinceId;
    QSet<QString> cursorsSeen;
    for (int pages = 1;; ++pages) {
        const Result<QJsonObject> page = api.pullPage(entityType, since, sinceId);
        if (!page.ok())
            return page.error();
        const QJsonArray data = page.value().value(QLatin1String("data")).toArray();
        for (const QJsonValue &v : data)
            if (v.toObject().value(QLatin1String("id")).toString() == entityId)
                return v.toObject();
        const bool more =
            page.value().value(QLatin1String("meta")).toObject().value(QLatin1String("hasMore")).toBool();
        if (data.isEmpty() || !more)
            return Error(ErrorKind::NotFound, QStringLiteral("the server has no such record"));
        const QString before = since + QLatin1Char('|') + sinceId;
        cursorsSeen.insert(before);
        const QJsonObject last = data.last().toObject();
        since = last.value(QLatin1String("updatedAt")).toString();
        sinceId = last.value(QLatin1String("id")).toString();
        const QString after = since + QLatin1Char('|') + sinceId;
        if (after == before)
            return Error(ErrorKind::Protocol, QStringLiteral("the server did not advance the pull cursor"));
        if (cursorsSeen.contains(after))
            return Error(ErrorKind::Protocol,
                         QStringLiteral("the server led the pull cursor back to an earlier page"));
        if (pages >= m_limits.maxPages)
            return Error(ErrorKind::Protocol, QStringLiteral("the server's pages do not end"));
    }
}

Rows SyncEngine::getSyncStatus()
{
    return m_db.select(QStringLiteral("SELECT * FROM sync_metadata ORDER BY entity_type"));
}

} // namespace hestal
