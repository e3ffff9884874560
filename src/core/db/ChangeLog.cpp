/*
 * Keeps the change_log table that serves as the push outbox. recordChange() appends one entry per
 * local change, with an idempotency key no other entry holds. count(), queue() and clear() all
 * work on the same pushable subset named by kPushable.
 */
#include "core/db/ChangeLog.h"

#include "core/db/EntityTypes.h"
#include "core/util/Clock.h"

#include <QJsonDocument>
#include <QtDebug>

namespace hestal {

void ChangeLog::recordChange(const QString &entityType, const QString &entityId, const QString &operation,
                             const std::optional<QJsonObject> &payload)
{
    const QString table = tableForEntity(entityType);
    if (table.isEmpty()) {
        qWarning().noquote() << QStringLiteral(
                                    "recordChange: '%1' is not a syncable entity; skipping change log")
                                    .arg(entityType);
        return;
    }
    const QVariant v =
        m_db.scalar(QStringLiteral("SELECT _version FROM %1 WHERE id = ?1").arg(table), {entityId});
    // A record with no row, or with a NULL _version, gets base version 0.
    const qint64 version = v.isValid() && !v.isNull() ? v.toLongLong() : 0;

    // Two changes of one record within the same millisecond get a sequence suffix.
    const QString base = entityId + QLatin1Char('-') + QString::number(version) + QLatin1Char('-') +
                         QString::number(m_clock.nowMs());
    // The key is id, base version and clock milliseconds. While it is taken, a suffix counted from
    // 1 is tried, each built on the base: with id a1, version 3 and time 1000, one clash gives
    // a1-3-1000-1 and a second gives a1-3-1000-2.
    QString key = base;
    for (int seq = 1;
         m_db.scalar(QStringLiteral("SELECT 1 FROM change_log WHERE idempotency_key = ?1"), {key}).isValid();
         ++seq)
        key = base + QLatin1Char('-') + QString::number(seq);

    // Without a payload, changed_fields is bound as NULL (an invalid QVariant); otherwise it holds
    // the object as compact JSON text.
    QVariant fields;
    if (payload)
        fields = QString::fromUtf8(QJsonDocument(*payload).toJson(QJsonDocument::Compact));
    m_db.execute(QStringLiteral("INSERT INTO change_log (idempotency_key, entity_type, entity_id, operation, "
                                "changed_fields, base_version) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
                 {key, entityType, entityId, operation, fields, version});
    // A delete is the breeder's last word on the record: edits of it still waiting in conflict
    // go with the delete instead of waiting on a row that is about to disappear.
    if (operation == QLatin1String("DELETE"))
        m_db.execute(
            QStringLiteral("UPDATE change_log SET status = 'pending', attempts = 0 WHERE entity_type = ?1 "
                           "AND entity_id = ?2 AND status = 'conflict'"),
            {entityType, entityId});
}

int ChangeLog::count()
{
    return m_db
        .scalar(QStringLiteral("SELECT COUNT(*) as count FROM change_log WHERE ") + QLatin1String(kPushable))
        .toInt();
}

QJsonArray ChangeLog::queue()
{
    QJsonArray out;
    // Oldest entry first by id, with columns renamed to entity, payload and last_error in each row
    // object.
    const Rows rows = m_db.select(QStringLiteral("SELECT id, entity_type AS entity, entity_id, operation, "
                                                 "changed_fields AS payload, created_at, attempts, "
                                                 "error_message AS last_error FROM change_log WHERE ") +
                                  QLatin1String(kPushable) + QStringLiteral(" ORDER BY id ASC"));
    for (const Row &r : rows)
        out.append(r);
    return out;
}

int ChangeLog::clear()
{
    // Removes only the pushable entries, so conflicts and failures past the attempt limit stay;
    // the number of deleted rows is returned.
    return int(m_db.execute(QStringLiteral("DELETE FROM change_log WHERE ") + QLatin1String(kPushable))
                   .rowsAffected);
}

} // namespace hestal
