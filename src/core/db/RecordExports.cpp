#include "core/db/RecordExports.h"

#include "core/util/DisplayFormat.h"

#include <memory>

namespace hestal {

namespace {
QString text(const Row &row, const char *column)
{
    const QVariant v = row.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

QString synced(const Row &row)
{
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
             return q.isNull() ? QString() : QString::number(q.toDouble(), 'f', 1);
         },
         true},
        {QStringLiteral("Notes"), [](const Row &r) { return text(r, "notes"); }},
        {QStringLiteral("Synchronisé"), synced},
    };
    // Each page reads on from the last row of the one before: the cost of a page does not grow
    // with the rows already written.
    auto last = std::make_shared<std::optional<std::tuple<QString, QString, qint64>>>();
    e.rows = [&store, filter, last](int offset, int limit) -> Result<Rows> {
        MilkListOptions page = filter;
        page.offset = offset;
        page.limit = limit;
        page.after = offset > 0 ? *last : std::nullopt;
        Rows rows = store.milk.list(page);
        if (!rows.isEmpty()) {
            const Row &r = rows.last();
            *last = std::tuple{text(r, "date"), text(r, "created_at"),
                               qint64(r.value(QLatin1String("row_key")).toDouble())};
        }
        return rows;
    };
    return e;
}

RecordExport santeExport(RecordStore &store, const SanteListOptions &filter)
{
    RecordExport e;
    e.format.filePrefix = QStringLiteral("sante");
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
