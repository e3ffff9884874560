/*
 * Connects the sync mapping to the built-in RegionTable. defaultRegionLookup turns label searches
 * into id lookups. regionLabelsOf does the reverse, from id to French label, using hash indexes
 * built on the first call.
 */
#include "core/regions/RegionTable.h"
#include "core/sync/PayloadMapping.h"

#include <QHash>
#include <QJsonArray>

namespace hestal {

namespace {

QString idOf(const std::optional<QJsonObject> &row)
{
    // A search that finds no row gives an empty id.
    return row ? row->value(QLatin1String("id")).toString() : QString();
}

// French labels by id over the three arrays of the built-in table, built once.
struct LabelIndex {
    QHash<QString, QString> wilayas, dairas, baladiyas;
    LabelIndex()
    {
        const RegionTable &t = RegionTable::instance();
        const auto index = [](const QJsonArray &rows, QHash<QString, QString> &into) {
            for (const QJsonValue &v : rows) {
                const QJsonObject row = v.toObject();
                // For a repeated id, the later row's label replaces the earlier one.
                into.insert(row.value(QLatin1String("id")).toString(),
                            row.value(QLatin1String("labelFr")).toString());
            }
        };
        index(t.wilayas(), wilayas);
        index(t.dairas(), dairas);
        index(t.baladiyas(), baladiyas);
    }
};

} // namespace

RegionLabels regionLabelsOf(const QString &wilayaId, const QString &dairaId, const QString &baladiyaId)
{
    // This is a function-local static, so the three indexes are built once, on the first call.
    static const LabelIndex index;
    // An unknown or empty id gives an empty label at that level only.
    return {index.wilayas.value(wilayaId), index.dairas.value(dairaId), index.baladiyas.value(baladiyaId)};
}

// The farm mapping turns stored wilaya/daïra/commune labels into ids through the built-in
// region table.
RegionLookup defaultRegionLookup()
{
    RegionLookup lookup;
    lookup.wilaya = [](const QString &label) {
        return idOf(RegionTable::instance().findWilayaByLabel(label));
    };
    // The daïra search is narrowed to the wilaya id found at the level before.
    lookup.daira = [](const QString &label, const QString &wilayaId) {
        return idOf(RegionTable::instance().findDairaByLabel(label, wilayaId));
    };
    lookup.baladiya = [](const QString &label, const QString &dairaId) {
        return idOf(RegionTable::instance().findBaladiyaByLabel(label, dairaId));
    };
    return lookup;
}

} // namespace hestal
