/*
 * Builds the CSV definitions of milk yields and health events and writes them through
 * CsvExport::write. Each pairs a file-name prefix with columns, each a header plus a function
 * turning one Row into cell text, and with a source returning one page of rows for an offset and
 * limit. The health source refers to the store itself, so that store must outlive the export.
 */
#include "core/db/RecordExports.h"

#include "core/db/RecordStoreInternal.h"
#include "core/util/DisplayFormat.h"

#include <memory>

namespace hestal {

namespace {
// A text column's value; empty for anything that is not a text (as a null column).
QString text(const Row &row, const char *column)
{
    // Non-string values, numbers included, give an empty cell rather than their printed form.
    const QJsonValue v = row.value(QLatin1String(column));
    return v.isString() ? v.toString() : QString();
}

QString synced(const Row &row)
{
    // A missing or null flag reads as 0 and so prints non.
    return row.value(QStringLiteral("is_synced")).toInt() != 0 ? QStringLiteral("oui")
                                                               : QStringLiteral("non");
}

// A stored code as the screens show it; empty when there is none.
QString displayed(const Row &row, const char *column)
{
    const QString value = text(row, column);
    return value.isEmpty() ? QString() : formatDisplayValue(value);
}
} // namespace

RecordExport milkExport(RecordStore &store, const MilkListOptions &filter)
{
    RecordExport e;
    e.format.filePrefix = QStringLiteral("lait");
    e.columns = {
        {QStringLiteral("Date"), [](const Row &r) { return text(r, "date"); }},
        {QStringLiteral("Animal"), [](const Row &r) { return text(r, "animal_name"); }},
        {QStringLiteral("Boucle"), [](const Row &r) { return text(r, "boucle_number"); }},
        {QStringLiteral("Session"), [](const Row &r) { return displayed(r, "session"); }},
        {QStringLiteral("Quantité (L)"),
         [](const Row &r) {
             const QVariant q = r.value(QStringLiteral("quantity"));
             // One decimal place: a stored 12.34 prints 12.3; a null quantity leaves the cell
             // empty.
             return q.isNull() ? QString() : QString::number(q.toDouble(), 'f', 1);
         },
         true},
        {QStringLiteral("Notes"), [](const Row &r) { return text(r, "notes"); }},
        {QStringLiteral("Synchronisé"), synced},
    };
    // The reader is built once here; each page call only forwards its offset and limit.
    e.rows = [read = store::milkExportReader(store.db(), filter)](int offset, int limit) -> Result<Rows> {
        return read(offset, limit);
    };
    return e;
}

RecordExport santeExport(RecordStore &store, const SanteListOptions &filter)
{
    RecordExport e;
    e.format.filePrefix = QStringLiteral("sante");
    // Unlike the milk file, the date in this file's name is taken in UTC.
    e.format.utcDate = true;
    e.columns = {
        {QStringLiteral("Date"), [](const Row &r) { return text(r, "date"); }},
        {QStringLiteral("Animal"), [](const Row &r) { return text(r, "animal_name"); }},
        {QStringLiteral("Boucle"), [](const Row &r) { return text(r, "boucle_number"); }},
        {QStringLiteral("Type"), [](const Row &r) { return displayed(r, "type"); }},
        {QStringLiteral("Vétérinaire"), [](const Row &r) { return text(r, "vet_name"); }},
        {QStringLiteral("Description"), [](const Row &r) { return text(r, "description"); }},
        {QStringLiteral("Synchronisé"), synced},
    };
    // The filter is copied, so later changes by the caller do not alter the export; each page
    // overwrites the copy's offset and limit, which is why the filter's own paging is ignored.
    e.rows = [&store, filter](int offset, int limit) -> Result<Rows> {
        SanteListOptions page = filter;
        page.offset = offset;
        page.limit = limit;
        return store.sante.list(page);
    };
    return e;
}

Result<qint64> writeExport(const RecordExport &e, const QString &path)
{
    return CsvExport::write(path, e.format, e.columns, e.rows);
}

} // namespace hestal
