#pragma once
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

namespace hestal {

// Region-id lookups by French label (case-insensitive), each giving an id or an empty text.
// Injected so the mapping can be exercised without the built-in region table.
struct RegionLookup {
    std::function<QString(const QString &labelFr)> wilaya;
    std::function<QString(const QString &labelFr, const QString &wilayaId)> daira;
    std::function<QString(const QString &labelFr, const QString &dairaId)> baladiya;
    bool isSet() const { return bool(wilaya); }
};

// The lookup used when none is given: the built-in region table once it is linked in.
RegionLookup defaultRegionLookup();

// The French labels of region ids in the built-in table; an unknown id gives an empty label.
struct RegionLabels {
    QString wilaya, daira, baladiya;
};
RegionLabels regionLabelsOf(const QString &wilayaId, const QString &dairaId, const QString &baladiyaId);

struct PayloadContext {
    QString userId; // mevra_user_id, empty when absent
    RegionLookup regions = defaultRegionLookup();
};

// A local row (or a delete payload, which may carry either naming) as the `data` of a pushed
// change. Entity types without a mapping are returned unchanged.
QJsonObject transformPayloadForApi(const QString &entityType, const QJsonObject &row,
                                   const PayloadContext &context = {});

// Columns of a local row, in write order. Column names are literals of the mapping, never
// taken from the server's record.
using LocalRow = QList<QPair<QLatin1String, QVariant>>;

// A pulled server record as the columns written to the local table; empty for a type without
// a table. `nowIso` fills created_at/updated_at when the record has none.
LocalRow toLocalRow(const QString &entityType, const QJsonObject &record, const QString &nowIso);

namespace mapping {
// Absent, null, "", 0 or false.
bool isEmpty(const QJsonValue &v);
// Absent or null stays absent (Undefined); otherwise true for true, "true", a non-zero number or
// numeric text.
QJsonValue toBoolean(const QJsonValue &v);
} // namespace mapping

} // namespace hestal
