#pragma once
#include "core/db/RecordStore.h"

#include <initializer_list>

namespace hestal::store {

// Reads the row, logs a DELETE carrying it (and its current _version), then deletes by id.
void hardDelete(StoreContext &c, const char *entityType, const char *table, const QString &id);

// UPDATE <table> SET updated_at, is_synced = 0, then each patch field present (explicit null
// writes NULL) in the given order; logs an UPDATE and returns the re-read row.
Row patchUpdate(StoreContext &c, const char *entityType, const char *table, const QString &id,
                const QJsonObject &patch, std::initializer_list<const char *> fields,
                const char *missingMessage);

// Inserts a row and logs a CREATE; returns the re-read row or fails with the insert message.
Row insertAndLog(StoreContext &c, const char *entityType, const char *table, const QString &id,
                 const QStringList &columns, const Params &values, const char *missingMessage);

} // namespace hestal::store
