#pragma once
#include "core/db/RecordStore.h"

#include <functional>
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

// Every yield `options` selects (its limit, offset and `after` are ignored), in the order of
// MilkSection::list, with only the columns an export writes: date, session, quantity, notes,
// is_synced, animal_name and boucle_number. One statement reads them all and sorts them once;
// each call hands on its next rows, at most `limit` of them (the offset is not used).
std::function<Rows(int offset, int limit)> milkExportReader(Database &db, const MilkListOptions &options);

} // namespace hestal::store
