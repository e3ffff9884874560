#pragma once
// The CSV exports of milk yields and health events: one definition of each file (header, columns,
// name, pages of records read over the whole table) that the screens' buttons and the command
// line both write, so they give the same bytes for the same records.
#include "core/db/CsvExport.h"
#include "core/db/RecordStore.h"

namespace hestal {

struct RecordExport {
    CsvFormat format;
    QList<CsvColumn> columns;
    CsvRowSource rows;
};

// Yields in the history's order (date, then creation, newest first), narrowed as `filter` says
// (its limit and offset are ignored: every matching record is written). File lait_<local date>.csv.
[[nodiscard]] RecordExport milkExport(RecordStore &store, const MilkListOptions &filter);
// Health events newest first, narrowed as `filter` says. File sante_<UTC date>.csv.
[[nodiscard]] RecordExport santeExport(RecordStore &store, const SanteListOptions &filter);

// Writes the export to `path` atomically; the number of records written.
Result<qint64> writeExport(const RecordExport &e, const QString &path);

} // namespace hestal
