#include "SyncCompare.h"

#include "sync/ChangeLog.h"
#include "sync/EntityTypes.h"

#include <QJsonArray>
#include <QSet>

namespace hestal::test {

namespace {

// Local column and server field of each identifying field that survives both conversions.
QList<QPair<const char *, const char *>> keyFields(const QString &type)
{
    if (type == QLatin1String("elevage"))
        return {{"name", "name"}};
    if (type == QLatin1String("animal"))
        return {{"elevage_id", "elevageId"}, {"boucle_number", "boucleNumber"}, {"name", "name"}};
    if (type == QLatin1String("cycle"))
        return {{"animal_id", "motherId"}, {"calving_date", "calvingDate"}};
    if (type == QLatin1String("insemination"))
        return {{"animal_id", "animalId"}, {"date", "date"}};
    if (type == QLatin1String("milk_production"))
        return {{"animal_id", "animalId"}, {"quantity", "quantity"}, {"date", "productionDate"}};
    return {{"animal_id", "animalId"}, {"date", "consultationDate"}, {"type", "type"}};
}

bool sameValue(const QJsonValue &local, const QJsonValue &server)
{
    if ((local.isNull() || local.isUndefined()) && (server.isNull() || server.isUndefined()))
        return true;
    if (local.isDouble() || server.isDouble())
        return local.toVariant().toDouble() == server.toVariant().toDouble();
    return local.toVariant().toString() == server.toVariant().toString();
}

} // namespace

QStringList compareWithServer(Database &db, const QJsonObject &serverRecords)
{
    QStringList diffs;
    for (const EntityType &e : kEntityTypes) {
        const QString type = QString::fromLatin1(e.name);
        const QString table = QString::fromLatin1(e.table);
        QSet<QString> open;
        for (const Row &r :
             db.select(QStringLiteral("SELECT DISTINCT entity_id FROM change_log WHERE entity_type = ?1 "
                                      "AND ") +
                           QLatin1String(ChangeLog::kUnresolved),
                       {type}))
            open.insert(r.value(QLatin1String("entity_id")).toString());

        QHash<QString, QJsonObject> server;
        for (const QJsonValue &v : serverRecords.value(type).toArray())
            server.insert(v.toObject().value(QLatin1String("id")).toString(), v.toObject());
        QHash<QString, Row> local;
        for (const Row &r : db.select(QStringLiteral("SELECT * FROM ") + table))
            local.insert(r.value(QLatin1String("id")).toString(), r);

        for (auto it = server.cbegin(); it != server.cend(); ++it) {
            const QString &id = it.key();
            const QJsonObject &s = *it;
            const bool serverDeleted = !s.value(QLatin1String("deletedAt")).toString().isEmpty();
            if (open.contains(id))
                continue;
            const auto l = local.constFind(id);
            if (l == local.cend()) {
                if (!serverDeleted)
                    diffs << QStringLiteral("%1/%2: on the server, missing locally").arg(type, id);
                continue;
            }
            if (serverDeleted != !l->value(QLatin1String("deleted_at")).toString().isEmpty())
                diffs << QStringLiteral("%1/%2: deleted on one side only").arg(type, id);
            if (!sameValue(l->value(QLatin1String("_server_version")), s.value(QLatin1String("_version"))))
                diffs << QStringLiteral("%1/%2: local _server_version %3, server _version %4")
                             .arg(type, id, l->value(QLatin1String("_server_version")).toVariant().toString(),
                                  s.value(QLatin1String("_version")).toVariant().toString());
            for (const auto &[column, field] : keyFields(type))
                if (!sameValue(l->value(QLatin1String(column)), s.value(QLatin1String(field))))
                    diffs << QStringLiteral("%1/%2: %3 is %4 locally, %5 on the server")
                                 .arg(type, id, QLatin1String(column),
                                      l->value(QLatin1String(column)).toVariant().toString(),
                                      s.value(QLatin1String(field)).toVariant().toString());
        }
        for (auto it = local.cbegin(); it != local.cend(); ++it)
            if (!open.contains(it.key()) && !server.contains(it.key()))
                diffs << QStringLiteral("%1/%2: local record unknown to the server").arg(type, it.key());
    }
    return diffs;
}

} // namespace hestal::test
