/*
 * Builds once, from a JSON table in the Qt resources, a flat list of wilayas, dairas and communes,
 * each keyed by its folded name, and answers free-text place searches over it with JSON objects
 * shaped like geocoder results. Each comma part of a query is folded the same way as the stored
 * keys, so accents, apostrophes, hyphens and case do not matter. Every hit is placed at its
 * wilaya's seat from kWilayaSeats, so places of the same wilaya share coordinates, and a place
 * whose wilaya has no seat is never returned.
 */
#include "Gazetteer.h"

#include "WilayaSeats.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace refserver {

// Decomposes letters so their accents become separate marks, drops those marks and apostrophes
// (straight or typographic), turns hyphens into spaces and lowercases the rest, then collapses
// spaces. Example: "Aïn-Témouchent" folds to "ain temouchent".
QString foldPlaceName(const QString &text)
{
    QString out;
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.isMark() || c == QLatin1Char('\'') || c == QChar(0x2019))
            continue;
        out.append(c == QLatin1Char('-') ? QLatin1Char(' ') : c.toLower());
    }
    return out.simplified();
}

const Gazetteer &Gazetteer::instance()
{
    // A function-local static, so the table is read on first use and the language makes that first
    // construction run only once even across threads.
    static const Gazetteer g;
    return g;
}

Gazetteer::Gazetteer()
{
    QFile f(QStringLiteral(":/refserver/regions.json"));
    f.open(QIODevice::ReadOnly);
    const QJsonObject table = QJsonDocument::fromJson(f.readAll()).object();
    QHash<QString, QString> wilayaLabel, dairaLabel;
    const auto add = [this](int id, const QString &name, const char *kind, const QString &wilayaId,
                            const QString &wilaya, const QString &daira) {
        m_places.append({id, name, QString::fromLatin1(kind), wilayaId, wilaya, daira, foldPlaceName(name)});
    };
    // Ids are 100000, 200000 and 300000 plus a count from 1 in the table's order for wilayas,
    // dairas and communes, so they stay distinct while each kind has fewer than 100000 entries,
    // and they change if the table's order does.
    int n = 0;
    for (const QJsonValue &v : table.value(QLatin1String("wilayas")).toArray()) {
        const QJsonObject w = v.toObject();
        const QString id = w.value(QLatin1String("id")).toString();
        const QString fr = w.value(QLatin1String("labelFr")).toString();
        wilayaLabel.insert(id, fr);
        add(100000 + ++n, fr, "wilaya", id, fr, {});
        // "Algiers", "Bejaia" … are found too, under the French label.
        const QString en = w.value(QLatin1String("labelEn")).toString();
        // The English alias is a second entry with the same id and the French name, so searches
        // for either label find the wilaya, and the seen set in search lets only one of the two
        // into an answer.
        if (foldPlaceName(en) != foldPlaceName(fr))
            m_places.append({100000 + n, fr, QStringLiteral("wilaya"), id, fr, {}, foldPlaceName(en)});
    }
    n = 0;
    for (const QJsonValue &v : table.value(QLatin1String("dairas")).toArray()) {
        const QJsonObject d = v.toObject();
        const QString wid = d.value(QLatin1String("wilayaId")).toString();
        const QString fr = d.value(QLatin1String("labelFr")).toString();
        dairaLabel.insert(d.value(QLatin1String("id")).toString(), fr);
        // Dairas are read after all wilayas so their wilaya labels can be looked up; an unknown
        // wilayaId gives an empty label.
        add(200000 + ++n, fr, "daira", wid, wilayaLabel.value(wid), fr);
    }
    n = 0;
    for (const QJsonValue &v : table.value(QLatin1String("baladiyas")).toArray()) {
        const QJsonObject c = v.toObject();
        const QString wid = c.value(QLatin1String("wilayaId")).toString();
        add(300000 + ++n, c.value(QLatin1String("labelFr")).toString(), "commune", wid,
            wilayaLabel.value(wid), dairaLabel.value(c.value(QLatin1String("dairaId")).toString()));
    }
}

// The first comma part is the name searched for; later parts count only when they fold to a
// wilaya's key, and parts that fold to a country name are dropped. Example: "Oran, Algeria"
// searches for "oran" with no narrowing.
QJsonArray Gazetteer::search(const QString &query, int limit, bool addressDetails) const
{
    static const QSet<QString> countryNames{QStringLiteral("algeria"), QStringLiteral("algerie"),
                                            QStringLiteral("dz"), QStringLiteral("الجزائر")};
    QStringList parts;
    for (const QString &part : query.split(QLatin1Char(',')))
        if (const QString folded = foldPlaceName(part); !folded.isEmpty() && !countryNames.contains(folded))
            parts.append(folded);
    // An empty query, one holding only country names, or a limit of 0 or less gives an empty
    // array.
    if (parts.isEmpty() || limit <= 0)
        return {};
    const QString name = parts.takeFirst();
    // Later parts that name a wilaya narrow the answer to it.
    QSet<QString> within;
    // A later part that is not a wilaya's key adds nothing here, so it narrows nothing; a daira
    // named as the second part is ignored.
    for (const QString &part : std::as_const(parts))
        for (const Place &p : m_places)
            if (p.kind == QLatin1String("wilaya") && p.key == part)
                within.insert(p.wilayaId);

    struct Hit {
        int score;
        const Place *place;
    };
    QList<Hit> hits;
    for (const Place &p : m_places) {
        if (!within.isEmpty() && !within.contains(p.wilayaId))
            continue;
        // 0 for an exact match, 1 for a prefix, 2 for a match anywhere inside the key, -1 for no
        // match.
        const int score = p.key == name ? 0 : p.key.startsWith(name) ? 1 : p.key.contains(name) ? 2 : -1;
        if (score >= 0)
            hits.append({score, &p});
    }
    static const QStringList kinds{QStringLiteral("wilaya"), QStringLiteral("daira"),
                                   QStringLiteral("commune")};
    // Stable, so places of equal score and kind keep the table's order after being put in order by
    // score and then by wilaya, daira, commune.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
        if (a.score != b.score)
            return a.score < b.score;
        return kinds.indexOf(a.place->kind) < kinds.indexOf(b.place->kind);
    });

    QHash<QString, const WilayaSeat *> seats;
    for (const WilayaSeat &s : kWilayaSeats)
        seats.insert(QString::fromLatin1(s.wilayaId), &s);
    QJsonArray out;
    QSet<int> seen;
    for (const Hit &h : std::as_const(hits)) {
        const Place &p = *h.place;
        const WilayaSeat *seat = seats.value(p.wilayaId);
        // The seen set drops a wilaya's English-alias entry whenever its French entry came first,
        // since both share one id.
        if (!seat || seen.contains(p.id))
            continue;
        seen.insert(p.id);
        QStringList display{p.name};
        // A commune adds its daira only when the names differ, so a commune named like its daira
        // shows that name once.
        if (p.kind == QLatin1String("commune") && p.daira != p.name)
            display.append(p.daira);
        if (p.kind != QLatin1String("wilaya"))
            display.append(p.wilaya);
        display.append(QStringLiteral("Algérie"));
        QJsonObject place{{QStringLiteral("place_id"), p.id},
                          {QStringLiteral("lat"), QString::number(seat->lat, 'f', 7)},
                          {QStringLiteral("lon"), QString::number(seat->lng, 'f', 7)},
                          {QStringLiteral("display_name"), display.join(QStringLiteral(", "))},
                          {QStringLiteral("class"), QStringLiteral("boundary")},
                          {QStringLiteral("type"), QStringLiteral("administrative")},
                          {QStringLiteral("addresstype"),
                           p.kind == QLatin1String("wilaya")  ? QStringLiteral("state")
                           : p.kind == QLatin1String("daira") ? QStringLiteral("county")
                                                              : QStringLiteral("municipality")}};
        // The address holds municipality only for communes and county only when a daira is known,
        // so a wilaya's address has just state and country.
        if (addressDetails) {
            QJsonObject address;
            if (p.kind == QLatin1String("commune"))
                address.insert(QStringLiteral("municipality"), p.name);
            if (!p.daira.isEmpty())
                address.insert(QStringLiteral("county"), p.daira);
            address.insert(QStringLiteral("state"), p.wilaya);
            address.insert(QStringLiteral("country"), QStringLiteral("Algérie"));
            address.insert(QStringLiteral("country_code"), QStringLiteral("dz"));
            place.insert(QStringLiteral("address"), address);
        }
        out.append(place);
        // The limit counts results actually written, after seatless and repeated places were
        // skipped.
        if (out.size() >= limit)
            break;
    }
    return out;
}

} // namespace refserver
