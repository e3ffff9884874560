#pragma once
#include <QString>
#include <QStringList>
#include <array>

namespace hestal {

struct EntityType {
    const char *name;  // wire and change-log name
    const char *table; // local table
};

// Dependency order: each table comes after the tables its foreign keys name.
inline constexpr std::array<EntityType, 6> kEntityTypes{{
    {"elevage", "elevages"},
    {"animal", "animals"},
    {"cycle", "reproduction_cycles"},
    {"insemination", "inseminations"},
    {"milk_production", "milk_productions"},
    {"sante", "sante_records"},
}};

// Local table of a synchronised entity type, or an empty string for any other name.
inline QString tableForEntity(const QString &type)
{
    for (const EntityType &e : kEntityTypes)
        if (type == QLatin1String(e.name))
            return QString::fromLatin1(e.table);
    return {};
}

inline QStringList entityTypeNames()
{
    QStringList names;
    for (const EntityType &e : kEntityTypes)
        names << QString::fromLatin1(e.name);
    return names;
}

} // namespace hestal
