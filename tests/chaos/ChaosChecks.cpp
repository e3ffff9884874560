// What must hold after every round and at the end, and how a violation is reported.
#include "ChaosRun.h"

#include "core/db/ChangeLog.h"
#include "core/db/EntityTypes.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>

namespace hestal::chaos {

namespace {

// Renders a JSON object (rows are passed here too) as one line of UTF-8 text, for violation
// details and dedupe keys.
QString compact(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Splits a "type/id" key at its first slash, so an id that holds slashes stays whole. A key with
// no slash yields the whole key on both sides, since indexOf gives -1, left(-1) keeps everything
// and mid(0) does too.
QPair<QString, QString> splitKey(const QString &key)
{
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    return {key.left(slash), key.mid(slash + 1)};
}

} // namespace

// A local row gone without a delete of its own: a farm's hard delete took it along. Its open
// changes are moot; the farm's delete is what reaches the server.
bool ChaosRun::removedWithParent(const QString &type, const QString &id)
{
    // Climbs the recorded parent chain one key at a time and stops when a key has no parent entry,
    // because value() then returns an empty string. The chain is expected to end; a record with no
    // parent entry returns false at once.
    for (QString key = m_parent.value(type + QLatin1Char('/') + id); !key.isEmpty();
         key = m_parent.value(key)) {
        const auto [parentType, parentId] = splitKey(key);
        // scalar() gives an invalid QVariant when no row matches, so the first ancestor missing
        // from its own table ends the walk with true.
        if (!m_db->scalar(QStringLiteral("SELECT 1 FROM ") + tableForEntity(parentType) +
                              QStringLiteral(" WHERE id = ?1"),
                          {parentId})
                 .isValid())
            return true;
    }
    // Every recorded ancestor still has its local row, so the record did not go with a parent.
    return false;
}

// Every change that is not pushed stays in sight of the user: pending (it will be sent), in
// conflict on a record listed as a conflict until resolved, or failed with the server's reason
// (shown in the sync queue as rejected). Changes of a record removed along with its parent are
// moot and left out.
void ChaosRun::checkInvariant()
{
    // Pushed changes need no check. Ordering by id makes the reports follow log order.
    const Rows entries =
        m_db->select(QStringLiteral("SELECT * FROM change_log WHERE status != 'pushed' ORDER BY id"));
    for (const Row &e : entries) {
        const QString status = e.value(QLatin1String("status")).toString();
        const QString type = e.value(QLatin1String("entity_type")).toString();
        const QString id = e.value(QLatin1String("entity_id")).toString();
        // Label used in messages, for example "#12 UPDATE" for entry 12.
        const QString entry =
            QStringLiteral("#%1 %2").arg(e.value(QLatin1String("id")).toVariant().toString(),
                                         e.value(QLatin1String("operation")).toString());
        // A pending change will still be sent, so it already satisfies the rule.
        if (status == QLatin1String("pending"))
            continue;
        if (status == QLatin1String("failed")) {
            if (e.value(QLatin1String("error_message")).toString().isEmpty())
                violation(QStringLiteral("failed change without the server's reason"), type, id,
                          QStringLiteral("entry %1 is failed with no error message").arg(entry));
            continue;
        }
        // A change in conflict is only visible if its record carries the pending conflict flag, so
        // the row's flag is looked up.
        if (status == QLatin1String("conflict")) {
            // '' for a row without a flag; nothing at all without a row.
            const QVariant flag = m_db->scalar(QStringLiteral("SELECT COALESCE(_conflict_state, '') FROM ") +
                                                   tableForEntity(type) + QStringLiteral(" WHERE id = ?1"),
                                               {id});
            // An invalid result means the record has no local row at all. This is why the query
            // coalesces a missing flag to '' rather than returning NULL for a row that exists.
            if (!flag.isValid()) {
                // Looks for any DELETE entry for this record, whatever its status.
                const bool deletedHere =
                    m_db->scalar(QStringLiteral(
                                     "SELECT 1 FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 "
                                     "AND operation = 'DELETE'"),
                                 {type, id})
                        .isValid();
                // A delete meeting the server's own delete reached its goal all the same.
                const QJsonObject server = deletedHere ? serverRecord(type, id) : QJsonObject();
                // The server record counts as gone when it is absent or carries a non-empty
                // deletedAt.
                const bool goneThere =
                    server.isEmpty() || !server.value(QLatin1String("deletedAt")).toString().isEmpty();
                // There are three outcomes: deleted here while the server still holds it is a
                // violation; deleted on both sides is fine; never deleted here is excused only
                // when a parent's delete took the row.
                if (deletedHere && !goneThere)
                    violation(QStringLiteral("local delete lost in a conflict"), type, id,
                              QStringLiteral(
                                  "entry %1 is in conflict, but the record was deleted here: no conflict "
                                  "is listed and the delete is never sent")
                                  .arg(entry));
                else if (!deletedHere && !removedWithParent(type, id))
                    violation(QStringLiteral("change in conflict on a record without a row"), type, id,
                              QStringLiteral("entry %1 is in conflict, but the record has no local row: no "
                                             "conflict is listed and the change is never sent")
                                  .arg(entry));
            } else if (flag.toString() != QLatin1String("pending"))
                violation(QStringLiteral("change in conflict on a record not listed as a conflict"), type, id,
                          QStringLiteral("entry %1 is in conflict, but the record is not flagged: the "
                                         "change is neither sent nor shown")
                              .arg(entry));
            // A conflict entry is judged once, by the branch above, and never reaches the
            // unknown-state report below.
            continue;
        }
        // Any status other than pending, failed, conflict or pushed lands here.
        violation(QStringLiteral("change-log entry in an unknown state"), type, id,
                  QStringLiteral("entry %1 has status %2").arg(entry, status));
    }
}

// A resolved conflict must not come back while nothing else changes the record: no server write
// since, and no push whose answer may have been lost (the server then holds a change the
// client still sends with its old base).
void ChaosRun::checkResolutions(const FaultPlan &plan, const RunOutcome &outcome)
{
    // A lost push answer or an unfinished run can make a conflict return legitimately. In that
    // case no resolution is judged, and all tracked resolutions are dropped.
    if (plan.pushAnswerMayBeLost || !outcome.finished) {
        m_resolved.clear();
        return;
    }
    // erase() returns the next iterator, so an entry is either erased or stepped past, never both.
    for (auto it = m_resolved.begin(); it != m_resolved.end();) {
        const auto [type, id] = splitKey(it.key());
        // A record with no server write counts as step 0. Resolved at step 5 with a server write
        // at step 7 (7 > 5): the record changed since, so the entry is dropped unjudged.
        if (m_serverWriteStep.value(it.key(), 0) > it->step) {
            it = m_resolved.erase(it);
            continue;
        }
        const QString table = tableForEntity(type);
        // A missing row gives an invalid value, whose string is empty, so only a row flagged
        // "pending" counts as the conflict coming back.
        if (m_db->scalar(QStringLiteral("SELECT _conflict_state FROM ") + table +
                             QStringLiteral(" WHERE id = ?1"),
                         {id})
                .toString() == QLatin1String("pending")) {
            // Names the resolution and where it happened. Round 0 stands for the final phase.
            violation(QStringLiteral("conflict came back after ") + it->how, type, id,
                      QStringLiteral("resolved with %1 in %2; since then no server write of the record "
                                     "and no lost push answer, yet the next run flagged it again")
                          .arg(it->how, it->round ? QStringLiteral("round %1").arg(it->round)
                                                  : QStringLiteral("the final phase")));
            // Each returning conflict is reported once and then stops being tracked.
            it = m_resolved.erase(it);
            continue;
        }
        // Keeps watching the record only while it still has an unresolved change, tested with the
        // condition held in ChangeLog::kUnresolved. Once none remains, the entry is dropped.
        const bool open =
            m_db->scalar(QStringLiteral(
                             "SELECT 1 FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 AND ") +
                             QLatin1String(ChangeLog::kUnresolved),
                         {type, id})
                .isValid();
        if (open)
            ++it;
        else
            it = m_resolved.erase(it);
    }
}

// Checks that the database file is sound, that foreign keys hold, and that the milk totals agree.
void ChaosRun::checkIntegrity()
{
    // Only the first result row is read. It is "ok" when the database is sound.
    const QString integrity = m_db->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
    if (integrity != QLatin1String("ok"))
        violation(QStringLiteral("integrity check"), {}, {}, integrity, QStringLiteral("integrity"));
    // Each row returned by foreign_key_check is one broken reference and is reported separately,
    // keyed by its own content.
    for (const Row &r : m_db->select(QStringLiteral("PRAGMA foreign_key_check")))
        violation(QStringLiteral("foreign key check"), {}, {}, compact(r),
                  QStringLiteral("fk/") + compact(r));
    // Each animal's summed yields agree with its live yields, whatever wrote them.
    for (const Row &r : m_db->select(QStringLiteral(
             "SELECT COALESCE(g.animal_id, f.animal_id) AS animal_id, g.n, f.yields, g.total, f.total AS "
             "summed "
             "FROM (SELECT animal_id, COUNT(*) AS n, TOTAL(quantity) AS total FROM milk_productions "
             "WHERE deleted_at IS NULL GROUP BY animal_id) g FULL JOIN milk_figures f USING (animal_id) "
             "WHERE g.n IS NOT f.yields OR ABS(g.total - f.total) > 1e-6")))
        violation(QStringLiteral("milk figures"), QStringLiteral("animal"),
                  r.value(QLatin1String("animal_id")).toString(), compact(r), QStringLiteral("milk-figures"));
}

// Every record created here reached the server exactly once, unless it (or a parent) was
// deleted along the way or the server rejected it (the queue shows that).
void ChaosRun::checkCreatedRecords(const QJsonObject &server)
{
    // Counts how often each "type/id" appears across the server's arrays, one array per entity
    // type name.
    QHash<QString, int> onServer;
    for (const QString &type : entityTypeNames())
        for (const QJsonValue &v : server.value(type).toArray())
            ++onServer[type + QLatin1Char('/') + v.toObject().value(QLatin1String("id")).toString()];
    for (const QString &key : std::as_const(m_createdLocally)) {
        // A key absent from the server counts as 0.
        const int n = onServer.value(key);
        const auto [type, id] = splitKey(key);
        if (n == 1)
            continue;
        if (n > 1) {
            violation(QStringLiteral("created here, more than once on the server"), type, id,
                      QStringLiteral("%1 copies").arg(n));
            continue;
        }
        bool excused = false;
        // Walks the record itself and then each ancestor, and stops at the first one found in
        // m_deleted.
        for (QString k = key; !k.isEmpty() && !excused; k = m_parent.value(k))
            excused = m_deleted.contains(k);
        // A failed entry for the record also excuses it, since the sync queue already shows that
        // rejection.
        if (excused || m_db->scalar(QStringLiteral("SELECT 1 FROM change_log WHERE entity_type = ?1 AND "
                                                   "entity_id = ?2 AND status = 'failed'"),
                                    {type, id})
                           .isValid())
            continue;
        violation(
            QStringLiteral("created here, never reached the server"), type, id,
            QStringLiteral("neither the record nor a parent was deleted and no change of it was rejected"));
    }
}

// Names, ear tags and notes written by this run carry a unique token: two records with one token
// mean a record was created twice.
void ChaosRun::checkDuplicateTokens(const QJsonObject &server)
{
    // Matches the first token in a field. For example, "Bella chaos-42" gives "chaos-42"; a second
    // token in the same field is ignored.
    static const QRegularExpression tokenPattern(QStringLiteral("chaos-\\d+"));
    // Maps each entity type to the one field that carries its token.
    const QHash<QString, QString> fields{{QStringLiteral("elevage"), QStringLiteral("name")},
                                         {QStringLiteral("animal"), QStringLiteral("boucleNumber")},
                                         {QStringLiteral("insemination"), QStringLiteral("comments")},
                                         {QStringLiteral("milk_production"), QStringLiteral("observations")},
                                         {QStringLiteral("sante"), QStringLiteral("description")}};
    for (auto f = fields.cbegin(); f != fields.cend(); ++f) {
        // Holders are collected per type, so the same token in two different types is not a
        // duplicate.
        QHash<QString, QStringList> holders;
        for (const QJsonValue &v : server.value(f.key()).toArray()) {
            const QJsonObject r = v.toObject();
            const auto match = tokenPattern.match(r.value(f.value()).toString());
            if (match.hasMatch())
                holders[match.captured()] << r.value(QLatin1String("id")).toString();
        }
        // The report is filed under the first holder's id, and the detail lists every id that
        // holds the token.
        for (auto h = holders.cbegin(); h != holders.cend(); ++h)
            if (h->size() > 1)
                violation(QStringLiteral("duplicate record on the server"), f.key(), h->first(),
                          QStringLiteral("%1 %2 is held by %3")
                              .arg(f.value(), h.key(), h->join(QStringLiteral(", "))));
    }
}

// Builds the multi-line record dump printed under a violation: local row, server record, then the
// change log in id order. It returns nothing when the type has no table or the id is empty, as for
// integrity reports.
QString ChaosRun::describeRecord(const QString &type, const QString &id)
{
    const QString table = tableForEntity(type);
    if (table.isEmpty() || id.isEmpty())
        return {};
    QString out;
    const auto row =
        m_db->selectOne(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?1"), {id});
    out += QStringLiteral("  local row: ") + (row ? compact(*row) : QStringLiteral("(none)")) +
           QLatin1Char('\n');
    const QJsonObject server = serverRecord(type, id);
    out += QStringLiteral("  server record: ") +
           (server.isEmpty() ? QStringLiteral("(none)") : compact(server)) + QLatin1Char('\n');
    out += QStringLiteral("  change log:\n");
    for (const Row &e : m_db->select(
             QStringLiteral("SELECT * FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 ORDER BY id"),
             {type, id}))
        out += QStringLiteral("    #%1 %2 status=%3 base=%4 attempts=%5 key=%6 error=%7 created=%8\n")
                   .arg(e.value(QLatin1String("id")).toVariant().toString(),
                        e.value(QLatin1String("operation")).toString(),
                        e.value(QLatin1String("status")).toString(),
                        e.value(QLatin1String("base_version")).toVariant().toString(),
                        e.value(QLatin1String("attempts")).toVariant().toString(),
                        e.value(QLatin1String("idempotency_key")).toString(),
                        e.value(QLatin1String("error_message")).toString(),
                        e.value(QLatin1String("created_at")).toString());
    return out;
}

// Returns a compact snapshot of one record: its local row, or "(none)", followed by each of its
// change-log entries as one JSON line.
QString ChaosRun::localState(const QString &type, const QString &id)
{
    const QString table = tableForEntity(type);
    const auto row =
        m_db->selectOne(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?1"), {id});
    QString out = row ? compact(*row) : QStringLiteral("(none)");
    for (const Row &e : m_db->select(
             QStringLiteral("SELECT * FROM change_log WHERE entity_type = ?1 AND entity_id = ?2 ORDER BY id"),
             {type, id}))
        out += QLatin1Char('\n') + compact(e);
    return out;
}

// Reports a violation once per dedupe key. The default key is kind|type/id, for example "milk
// figures|animal/a1".
void ChaosRun::violation(const QString &kind, const QString &type, const QString &id, const QString &detail,
                         const QString &dedupeKey)
{
    const QString key =
        dedupeKey.isEmpty() ? kind + QLatin1Char('|') + type + QLatin1Char('/') + id : dedupeKey;
    // Repeated reports under the same key neither print again nor raise the count.
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    ++m_violations;
    // Round 0 means the final checks.
    const QString where = m_round ? QStringLiteral("round %1").arg(m_round) : QStringLiteral("final checks");
    const QString record = type.isEmpty() ? QString() : QStringLiteral(" %1/%2").arg(type, id);
    // Only the first violation is kept as the summary.
    if (m_firstViolation.isEmpty())
        m_firstViolation = QStringLiteral("%1: %2%3").arg(where, kind, record);
    // Prints the seed and the run count in a ready-made command line, so the failing run can be
    // replayed.
    std::printf("VIOLATION seed=%llu %s: %s%s\n  %s\n%s  reproduce: hestal-chaos --runs %d --seed %llu\n",
                static_cast<unsigned long long>(m_options.seed), qPrintable(where), qPrintable(kind),
                qPrintable(record), qPrintable(detail), qPrintable(describeRecord(type, id)), m_options.runs,
                static_cast<unsigned long long>(m_options.seed));
    // Flushes at once so each report reaches stdout right away.
    std::fflush(stdout);
}

// Prints progress text only in verbose mode, prefixed with the round, or "final" when the round is
// 0.
void ChaosRun::log(const QString &text)
{
    if (!m_options.verbose)
        return;
    std::printf("[%s] %s\n", m_round ? qPrintable(QStringLiteral("round %1").arg(m_round)) : "final",
                qPrintable(text));
    std::fflush(stdout);
}

} // namespace hestal::chaos
