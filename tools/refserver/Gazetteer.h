#pragma once
#include <QJsonArray>
#include <QString>

namespace refserver {

// A place search in the shape of an OpenStreetMap Nominatim /search answer, over the 58 wilaya
// seats and every daïra and commune of the region table, each commune and daïra answered at
// its wilaya's seat. `query` is the typed text ("Bab Ezzouar, Alger, Algeria"): its first part
// names the place, later parts that name a wilaya narrow the answer to that wilaya.
class Gazetteer {
public:
    static const Gazetteer &instance();
    [[nodiscard]] QJsonArray search(const QString &query, int limit, bool addressDetails) const;

    struct Place {
        int id = 0;
        QString name;     // French label
        QString kind;     // "wilaya", "daira", "commune"
        QString wilayaId; // "16"
        QString wilaya;   // French label of its wilaya
        QString daira;    // French label of its daïra (communes)
        QString key;      // name without accents, lower case
    };

private:
    Gazetteer();
    QList<Place> m_places;
};

// Lower case without accents or apostrophes, spaces and dashes folded to one space.
[[nodiscard]] QString foldPlaceName(const QString &text);

} // namespace refserver
