/*
 * Compares a local database with the reference server's records in two ways. compareWithServer
 * loads each table and the server list into id-keyed hashes. It checks presence, deletion, version
 * and a few identifying fields per type, and skips ids with unresolved change-log entries.
 * compareThroughMapping loads every table first so it can follow parent links across types. It
 * then runs each live pair through the sync's own mapping, toLocalRow followed by
 * transformPayloadForApi, and reports each disagreement with counts of compared and rejected
 * records.
 */
#include "SyncCompare.h"

#include "core/db/ChangeLog.h"
#include "core/db/EntityTypes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <optional>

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
    // Any type not named above falls here, pairing the local date column with consultationDate.
    return {{"animal_id", "animalId"}, {"date", "consultationDate"}, {"type", "type"}};
}

// Null and absent are equal. If either side is a number both are compared as doubles, so the
// string "12" matches 12. Otherwise the string forms are compared, so true matches "true".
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
        // Ids with an unresolved change-log entry. They are skipped in both passes because their
        // local copy may differ until the change is sent.
        QSet<QString> open;
        for (const Row &r :
             db.select(QStringLiteral("SELECT DISTINCT entity_id FROM change_log WHERE entity_type = ?1 "
                                      "AND ") +
                           QLatin1String(ChangeLog::kUnresolved),
                       {type}))
            open.insert(r.value(QLatin1String("entity_id")).toString());

        QHash<QString, QJsonObject> server;
        // If the server lists an id twice, the later record replaces the earlier one here.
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
            // A server record missing locally is only reported while the server still has it live.
            if (l == local.cend()) {
                if (!serverDeleted)
                    diffs << QStringLiteral("%1/%2: on the server, missing locally").arg(type, id);
                continue;
            }
            // Deletion state and version are checked even for deleted pairs, as are the key fields
            // below.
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
        // Reverse pass: a local row the server never had is reported whether or not it is deleted.
        for (auto it = local.cbegin(); it != local.cend(); ++it)
            if (!open.contains(it.key()) && !server.contains(it.key()))
                diffs << QStringLiteral("%1/%2: local record unknown to the server").arg(type, it.key());
    }
    return diffs;
}

namespace {

// The record a row or server record hangs from: its type, local column and server field.
struct ParentLink {
    // The parent's entity type name.
    const char *type;
    // The foreign-key column in the local row.
    const char *column;
    // The matching field in the server record.
    const char *field;
};

// elevage has no parent, which ends the upward walk. Every type other than animal and cycle hangs
// from an animal through animalId.
std::optional<ParentLink> parentOf(const QString &type)
{
    if (type == QLatin1String("elevage"))
        return std::nullopt;
    if (type == QLatin1String("animal"))
        return ParentLink{"elevage", "elevage_id", "elevageId"};
    if (type == QLatin1String("cycle"))
        return ParentLink{"animal", "animal_id", "motherId"};
    return ParentLink{"animal", "animal_id", "animalId"};
}

bool deletedLocally(const QString &type, const QJsonObject &row)
{
    // An animal whose sortie is DELETED counts as deleted even without deleted_at.
    return !row.value(QLatin1String("deleted_at")).toString().isEmpty() ||
           (type == QLatin1String("animal") &&
            row.value(QLatin1String("sortie")).toString() == QLatin1String("DELETED"));
}

bool deletedOnServer(const QJsonObject &record)
{
    return !record.value(QLatin1String("deletedAt")).toString().isEmpty();
}

// Null and absent are the same; numbers compare by value, objects field by field.
bool sameJson(const QJsonValue &a, const QJsonValue &b)
{
    const bool aNone = a.isNull() || a.isUndefined();
    const bool bNone = b.isNull() || b.isUndefined();
    // One side absent and the other present is a difference here, so null against "" is unequal,
    // unlike in sameValue.
    if (aNone || bNone)
        return aNone && bNone;
    if (a.isObject() && b.isObject()) {
        const QJsonObject x = a.toObject(), y = b.toObject();
        // Takes the keys of both objects, so a key present on one side only compares against
        // absent and differs unless its value is null.
        for (const QString &k : x.keys() + y.keys())
            if (!sameJson(x.value(k), y.value(k)))
                return false;
        return true;
    }
    return sameValue(a, b);
}

// Strings are quoted so "12" and 12 read differently in messages. Numbers use 16 significant
// digits, and absent is told apart from null.
QString shown(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Undefined:
        return QStringLiteral("(absent)");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', 16);
    case QJsonValue::String:
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

using Side = QHash<QString, QHash<QString, QJsonObject>>; // type -> id -> row or record

// Returns nullptr when the type or id is missing, otherwise a pointer into the hash that stays
// valid while the hash is not modified.
const QJsonObject *find(const Side &side, const QString &type, const QString &id)
{
    const auto t = side.constFind(type);
    if (t == side.cend())
        return nullptr;
    const auto r = t->constFind(id);
    return r == t->cend() ? nullptr : &*r;
}

// chainLive and detached call each other to walk up the parents, cycle to animal to elevage. For
// example, an insemination whose cow is deleted locally is detached because chainLive fails for
// that animal.
struct Sides {
    Side local, server;

    // Present and not deleted on both sides, and so are its parents.
    bool chainLive(const QString &type, const QString &id) const
    {
        const QJsonObject *l = find(local, type, id);
        const QJsonObject *s = find(server, type, id);
        if (!l || !s || deletedLocally(type, *l) || deletedOnServer(*s))
            return false;
        return !detached(type, l, s);
    }

    // A parent named by either copy is not live on both sides.
    bool detached(const QString &type, const QJsonObject *localRow, const QJsonObject *serverRecord) const
    {
        const auto link = parentOf(type);
        if (!link)
            return false;
        const QString parentType = QLatin1String(link->type);
        // Checks the parent named by the local row and the one named by the server record, which
        // may differ; either one being dead detaches the child.
        if (localRow && !chainLive(parentType, localRow->value(QLatin1String(link->column)).toString()))
            return true;
        return serverRecord &&
               !chainLive(parentType, serverRecord->value(QLatin1String(link->field)).toString());
    }
};

} // namespace

MappedComparison compareThroughMapping(Database &db, const QJsonObject &serverRecords,
                                       const PayloadContext &context)
{
    MappedComparison out;
    Sides sides;
    // Loads every type before any comparison, since detached() looks up parents of other types.
    for (const EntityType &e : kEntityTypes) {
        const QString type = QString::fromLatin1(e.name);
        for (const Row &r : db.select(QStringLiteral("SELECT * FROM ") + QLatin1String(e.table)))
            sides.local[type].insert(r.value(QLatin1String("id")).toString(), r);
        for (const QJsonValue &v : serverRecords.value(type).toArray()) {
            const QString id = v.toObject().value(QLatin1String("id")).toString();
            // The duplicate is reported, then the later record replaces the earlier one.
            if (sides.server[type].contains(id))
                out.differences.append({QStringLiteral("duplicate on the server"), type, id,
                                        QStringLiteral("the server lists this id more than once")});
            sides.server[type].insert(id, v.toObject());
        }
    }
    // Only the mapped columns matter: the times toLocalRow fills in are never compared.
    const QString anyTime = QStringLiteral("1970-01-01T00:00:00.000Z");

    for (const EntityType &e : kEntityTypes) {
        const QString type = QString::fromLatin1(e.name);
        // Only failed entries count here, unlike compareWithServer, which skips every unresolved
        // entry.
        QSet<QString> rejected;
        for (const Row &r : db.select(QStringLiteral("SELECT DISTINCT entity_id FROM change_log WHERE "
                                                     "entity_type = ?1 AND status = 'failed'"),
                                      {type}))
            rejected.insert(r.value(QLatin1String("entity_id")).toString());

        // The union of both sides' ids, sorted so differences come out in id order within a type.
        QStringList ids = sides.local.value(type).keys() + sides.server.value(type).keys();
        ids.sort();
        ids.removeDuplicates();
        for (const QString &id : std::as_const(ids)) {
            if (rejected.contains(id)) {
                // Counted whether the record is on one side or both.
                ++out.rejected;
                continue;
            }
            const QJsonObject *row = find(sides.local, type, id);
            const QJsonObject *record = find(sides.server, type, id);
            const bool localLive = row && !deletedLocally(type, *row);
            const bool serverLive = record && !deletedOnServer(*record);
            if (!row || !record) {
                // Reported only if the existing copy is live and its parents are live on both
                // sides. A local row that is deleted and absent from the server reports nothing.
                if ((localLive || serverLive) && !sides.detached(type, row, record))
                    out.differences.append({localLive ? QStringLiteral("unknown to the server")
                                                      : QStringLiteral("missing locally"),
                                            type, id,
                                            localLive
                                                ? QStringLiteral("live locally, the server never had it")
                                                : QStringLiteral("live on the server, no local row")});
                continue;
            }
            // Counts every pair present on both sides, including pairs deleted on both.
            ++out.compared;
            if (localLive != serverLive) {
                out.differences.append({QStringLiteral("deleted on one side only"), type, id,
                                        localLive ? QStringLiteral("deleted on the server, live locally")
                                                  : QStringLiteral("deleted locally, live on the server")});
                continue;
            }
            if (!localLive)
                continue;

            // Starts from the local row so the columns toLocalRow does not write stay the same on
            // both sides; only the mapped columns can differ.
            QJsonObject written = *row;
            for (const auto &[column, value] : toLocalRow(type, *record, anyTime))
                written.insert(column, QJsonValue::fromVariant(value));
            const QJsonObject mine = transformPayloadForApi(type, *row, context);
            const QJsonObject theirs = transformPayloadForApi(type, written, context);
            // The union of payload keys, so a key produced for one side only still gets compared.
            QStringList keys = mine.keys() + theirs.keys();
            keys.sort();
            keys.removeDuplicates();
            QStringList fields;
            for (const QString &k : std::as_const(keys))
                if (!sameJson(mine.value(k), theirs.value(k)))
                    fields << QStringLiteral("%1: local %2, server %3")
                                  .arg(k, shown(mine.value(k)), shown(theirs.value(k)));
            if (!fields.isEmpty())
                out.differences.append(
                    {QStringLiteral("fields differ"), type, id, fields.join(QStringLiteral("; "))});
            // Checked independently of the fields, so a pair can yield both a fields and a version
            // difference.
            const QJsonValue sv = row->value(QLatin1String("_server_version"));
            const QJsonValue version = record->value(QLatin1String("_version"));
            if (!sameJson(sv, version))
                out.differences.append({QStringLiteral("version differs"), type, id,
                                        QStringLiteral("local _server_version %1, server _version %2")
                                            .arg(shown(sv), shown(version))});
        }
    }
    return out;
}

} // namespace hestal::test
