#pragma once
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace hestal {

// The built-in table of Algeria's 58 wilayas, their daïras and communes, shipped as a Qt
// resource. Read-only, loaded once on first use and shared.
class RegionTable {
public:
    // Where the table lives inside the application.
    static constexpr const char *kResourcePath = ":/regions/data/regions.json";

    // Throws hestal::Error when the resource is missing or unreadable (a broken build).
    static const RegionTable &instance();

    const QJsonArray &wilayas() const { return m_wilayas; }
    const QJsonArray &dairas() const { return m_dairas; }
    const QJsonArray &baladiyas() const { return m_baladiyas; }

    // Label lookups compare labelFr without regard to case; each gives the row or nothing.
    std::optional<QJsonObject> findWilayaByLabel(const QString &labelFr) const;
    std::optional<QJsonObject> findDairaByLabel(const QString &labelFr, const QString &wilayaId) const;
    std::optional<QJsonObject> findBaladiyaByLabel(const QString &labelFr, const QString &dairaId) const;

    // Rows of one parent, in table order.
    QJsonArray dairasOf(const QString &wilayaId) const;
    QJsonArray baladiyasOf(const QString &dairaId) const;

private:
    RegionTable();
    QJsonArray m_wilayas;
    QJsonArray m_dairas;
    QJsonArray m_baladiyas;
    // Row positions per parent id, in table order, so the cascading lists skip full scans.
    QHash<QString, QList<qsizetype>> m_dairaRowsByWilaya;
    QHash<QString, QList<qsizetype>> m_baladiyaRowsByDaira;
};

} // namespace hestal
