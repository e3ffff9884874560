/*
 * Shared write paths for the record store: each wraps its SQL and its change-log entry in a single
 * c.db.transaction call. The table name and column names are spliced into the SQL text, while
 * values go through numbered placeholders. patchUpdate and insertAndLog finish by re-reading the
 * row by id and throwing Error with the caller's message if it is not found. hardDelete reads the
 * row first so the logged DELETE can carry it.
 */
#include "core/db/RecordStoreInternal.h"

#include "core/util/Error.h"

namespace hestal::store {

void hardDelete(StoreContext &c, const char *entityType, const char *table, const QString &id)
{
    c.db.transaction([&] {
        const QString t = QLatin1String(table);
        // The row is read before the delete so the DELETE entry can carry its contents; with no
        // such row nothing is logged, yet the DELETE still runs and removes nothing.
        if (auto row = c.db.selectOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?1").arg(t), {id}))
            c.log.recordChange(QLatin1String(entityType), id, QStringLiteral("DELETE"), *row);
        c.db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?1").arg(t), {id});
    });
}

Row patchUpdate(StoreContext &c, const char *entityType, const char *table, const QString &id,
                const QJsonObject &patch, std::initializer_list<const char *> fields,
                const char *missingMessage)
{
    const QString t = QLatin1String(table);
    // Every patch takes updated_at as ?1 and resets is_synced to 0, even when no listed field is
    // present; the UPDATE then touches only those two columns.
    QString sql = QStringLiteral("UPDATE %1 SET updated_at = ?1, is_synced = 0").arg(t);
    Params params{c.now()};
    for (const char *f : fields) {
        if (!patch.contains(QLatin1String(f)))
            continue;
        params << field(patch, f);
        // The placeholder number is params.size() after the append, so numbers follow the order of
        // the values: a patch holding only notes gives ?1 now, ?2 notes, and the id then becomes
        // ?3.
        sql += QStringLiteral(", %1 = ?%2").arg(QLatin1String(f)).arg(params.size());
    }
    params << id;
    sql += QStringLiteral(" WHERE id = ?%1").arg(params.size());
    return c.db.transaction([&] {
        c.db.execute(sql, params);
        c.log.recordChange(QLatin1String(entityType), id, QStringLiteral("UPDATE"));
        auto row = c.db.selectOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?1").arg(t), {id});
        if (!row)
            throw Error(QString::fromUtf8(missingMessage));
        return *row;
    });
}

Row insertAndLog(StoreContext &c, const char *entityType, const char *table, const QString &id,
                 const QStringList &columns, const Params &values, const char *missingMessage)
{
    const QString t = QLatin1String(table);
    QStringList placeholders;
    // Placeholders are ?1..?n by position, so values must match columns in count and order; three
    // columns give "?1, ?2, ?3".
    for (int i = 1; i <= columns.size(); ++i)
        placeholders << QStringLiteral("?%1").arg(i);
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(t, columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    return c.db.transaction([&] {
        c.db.execute(sql, values);
        c.log.recordChange(QLatin1String(entityType), id, QStringLiteral("CREATE"));
        auto row = c.db.selectOne(QStringLiteral("SELECT * FROM %1 WHERE id = ?1").arg(t), {id});
        if (!row)
            throw Error(QString::fromUtf8(missingMessage));
        return *row;
    });
}

} // namespace hestal::store
