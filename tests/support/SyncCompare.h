#pragma once
#include "core/db/Database.h"
#include "core/sync/PayloadMapping.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace hestal::test {

// Differences between the local tables and the server's records (records keyed by entity
// type, as RefServerProcess::allRecords gives them); empty when both sides agree:
// - every live server record exists locally with its version as _server_version and the same
//   identifying fields, unless the record has an open local change;
// - every local record without an open change exists on the server, deleted on one side
//   only when deleted on the other.
QStringList compareWithServer(Database &db, const QJsonObject &serverRecords);

// One disagreement found by compareThroughMapping.
struct SyncDifference {
    QString kind;
    QString entityType;
    QString id;
    QString detail;
};

struct MappedComparison {
    QList<SyncDifference> differences;
    int compared = 0; // records present on both sides
    int rejected = 0; // records left out because the server rejected one of their changes
};

// Both sides compared as the sync sees them, after every change has been exchanged:
// - A record is deleted on the server when it has deletedAt; locally when it has deleted_at or,
//   for an animal, sortie 'DELETED'. An absent record counts as deleted.
// - Present on both sides, a record deleted on one side must be deleted on the other. Two live
//   copies are equal when transformPayloadForApi gives the same payload for the local row and for
//   that row with the server record written over it by toLocalRow (as a pull writes it): only
//   what the mapping carries counts, each side with its own defaults and value translations.
//   The row's _server_version must also be the server's _version.
// - A live record absent from the other side is a difference, unless its parent chain (the
//   farm of an animal, the animal of the other records) is deleted or absent on either side:
//   the client may be unable to store it, and a local hard delete takes the children along
//   without a change of their own.
// - A record with a change the server rejected (a failed change-log entry) is left out: the
//   sync queue shows the rejection.
// - An id listed twice by the server is a difference.
MappedComparison compareThroughMapping(Database &db, const QJsonObject &serverRecords,
                                       const PayloadContext &context = {});

} // namespace hestal::test
