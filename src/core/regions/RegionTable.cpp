/*
 * Reads the region JSON resource once into three row arrays and builds, for daïras and communes, a
 * map from parent id to row positions. The constructor throws Error when the resource cannot be
 * opened or parsed, so no half-built table is ever handed out. Child lists and label lookups go
 * through these position maps instead of scanning every row. Wilaya lookup has no parent and scans
 * the whole array.
 */
#include "core/regions/RegionTable.h"

#include "core/util/Error.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace hestal {

namespace {

// Rows without the parent field are grouped under the empty string. Example: daïras at 0 and 1
// with wilayaId "16" and at 2 with "31" give {"16":[0,1], "31":[2]}.
QHash<QString, QList<qsizetype>> indexBy(const QJsonArray &rows, const QString &parentField)
{
    QHash<QString, QList<qsizetype>> index;
    for (qsizetype i = 0; i < rows.size(); ++i)
        index[rows.at(i).toObject().value(parentField).toString()].append(i);
    return index;
}

QJsonArray rowsAt(const QJsonArray &rows, const QList<qsizetype> &positions)
{
    QJsonArray result;
    // Positions come from the same array they index, so they are always in range.
    for (qsizetype i : positions)
        result.append(rows.at(i));
    return result;
}

bool sameLabel(const QJsonObject &row, const QString &labelFr)
{
    // Only letter case is ignored; accented and unaccented letters still differ.
    return row.value(QLatin1String("labelFr")).toString().compare(labelFr, Qt::CaseInsensitive) == 0;
}

} // namespace

const RegionTable &RegionTable::instance()
{
    // Thread-safe first use; a failed load throws and is retried on the next call.
    static const RegionTable table;
    return table;
}

RegionTable::RegionTable()
{
    QFile file(QString::fromLatin1(kResourcePath));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Region table unavailable: %1").arg(file.errorString()));
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A readable file whose top level is not an object is refused as well.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        throw Error(QStringLiteral("Region table unreadable: %1").arg(parseError.errorString()));
    const QJsonObject root = doc.object();
    // A missing key gives an empty array, and so empty lists, rather than an error.
    m_wilayas = root.value(QLatin1String("wilayas")).toArray();
    m_dairas = root.value(QLatin1String("dairas")).toArray();
    m_baladiyas = root.value(QLatin1String("baladiyas")).toArray();
    m_dairaRowsByWilaya = indexBy(m_dairas, QStringLiteral("wilayaId"));
    m_baladiyaRowsByDaira = indexBy(m_baladiyas, QStringLiteral("dairaId"));
}

std::optional<QJsonObject> RegionTable::findWilayaByLabel(const QString &labelFr) const
{
    // Returns the first match in table order.
    for (const QJsonValue &value : m_wilayas) {
        const QJsonObject row = value.toObject();
        if (sameLabel(row, labelFr))
            return row;
    }
    return std::nullopt;
}

std::optional<QJsonObject> RegionTable::findDairaByLabel(const QString &labelFr,
                                                         const QString &wilayaId) const
{
    // An unknown wilaya id gives an empty position list, so the result is nullopt.
    for (qsizetype i : m_dairaRowsByWilaya.value(wilayaId)) {
        const QJsonObject row = m_dairas.at(i).toObject();
        if (sameLabel(row, labelFr))
            return row;
    }
    return std::nullopt;
}

std::optional<QJsonObject> RegionTable::findBaladiyaByLabel(const QString &labelFr,
                                                            const QString &dairaId) const
{
    for (qsizetype i : m_baladiyaRowsByDaira.value(dairaId)) {
        const QJsonObject row = m_baladiyas.at(i).toObject();
        if (sameLabel(row, labelFr))
            return row;
    }
    return std::nullopt;
}

QJsonArray RegionTable::dairasOf(const QString &wilayaId) const
{
    // An unknown id gives an empty array.
    return rowsAt(m_dairas, m_dairaRowsByWilaya.value(wilayaId));
}

QJsonArray RegionTable::baladiyasOf(const QString &dairaId) const
{
    return rowsAt(m_baladiyas, m_baladiyaRowsByDaira.value(dairaId));
}

} // namespace hestal
