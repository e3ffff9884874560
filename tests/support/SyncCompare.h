#pragma once
#include "db/Database.h"

#include <QJsonObject>
#include <QStringList>

namespace hestal::test {

// Differences between the local tables and the server's records (records keyed by entity
// type, as RefServerProcess::allRecords gives them); empty when both sides agree:
// - every live server record exists locally with its version as _server_version and the same
//   identifying fields, unless the record has an open local change;
// - every local record without an open change exists on the server, deleted on one side
//   only when deleted on the other.
QStringList compareWithServer(Database &db, const QJsonObject &serverRecords);

} // namespace hestal::test
