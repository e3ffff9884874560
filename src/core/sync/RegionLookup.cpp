#include "core/regions/RegionTable.h"
#include "core/sync/PayloadMapping.h"

namespace hestal {

namespace {

QString idOf(const std::optional<QJsonObject> &row)
{
    return row ? row->value(QLatin1String("id")).toString() : QString();
}

} // namespace

// The farm mapping turns stored wilaya/daïra/commune labels into ids through the built-in
// region table.
RegionLookup defaultRegionLookup()
{
    RegionLookup lookup;
    lookup.wilaya = [](const QString &label) {
        return idOf(RegionTable::instance().findWilayaByLabel(label));
    };
    lookup.daira = [](const QString &label, const QString &wilayaId) {
        return idOf(RegionTable::instance().findDairaByLabel(label, wilayaId));
    };
    lookup.baladiya = [](const QString &label, const QString &dairaId) {
        return idOf(RegionTable::instance().findBaladiyaByLabel(label, dairaId));
    };
    return lookup;
}

} // namespace hestal
