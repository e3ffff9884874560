// Edits of the local data folder through the record store, as the screens make them, and of the
// server's records through its admin API, as a second device would.
#include "ChaosRun.h"

#include "core/db/EntityTypes.h"
#include "core/util/Error.h"

#include <QDate>
#include <algorithm>

namespace hestal::chaos {

namespace {

// Value pools the run's generator picks from, so the same seed writes the same values.
const QStringList kBreeds{QStringLiteral("Holstein"), QStringLiteral("Montbéliarde"),
                          QStringLiteral("Fleckvieh"), QStringLiteral("Brune des Alpes")};
const QStringList kSanteTypes{QStringLiteral("vaccination"), QStringLiteral("traitement"),
                              QStringLiteral("visite"), QStringLiteral("vermifuge")};
const QStringList kVets{QStringLiteral("Dr Benali"), QStringLiteral("Dr Haddad"),
                        QStringLiteral("Dr Mansouri")};
const QStringList kSexes{QStringLiteral("femelle"), QStringLiteral("mâle")};
const QStringList kCalvingTypes{QStringLiteral("eutocique"), QStringLiteral("dystocie")};
const QStringList kMethods{QStringLiteral("artificielle"), QStringLiteral("naturelle")};

// Keys take the form "type/id", for example "animal/a1"; restoreVersion splits them back at the
// first slash.
QString keyOf(const QString &type, const QString &id)
{
    return type + QLatin1Char('/') + id;
}

// Only animals the lists show take new records.
QString visibleWhere(const QString &type)
{
    // Animals count only while sortie is NULL. Every other type gets an empty clause, which
    // callers leave out of their SQL.
    return type == QLatin1String("animal") ? QStringLiteral("sortie IS NULL") : QString();
}

} // namespace

// Each call takes the next value of a run-wide counter, so the third call with "Vache" yields
// "Vache chaos-3". No written value ever repeats an earlier one.
QString ChaosRun::token(const QString &prefix)
{
    return prefix + QStringLiteral(" chaos-") + QString::number(++m_tokens);
}

// Builds a UUID-shaped string from two 64-bit draws, so server ids repeat with the seed. The third
// group starts with a fixed 4. The fourth starts with 8 plus the top two bits of b, which is a hex
// digit from 8 to b, as in version-4 UUIDs.
QString ChaosRun::newId()
{
    const quint64 a = m_rng.next();
    const quint64 b = m_rng.next();
    return QString::asprintf("%08x-%04x-4%03x-%x%03x-%012llx", unsigned(a >> 32),
                             unsigned((a >> 16) & 0xffff), unsigned(a & 0xfff), unsigned(8 + (b >> 62)),
                             unsigned((b >> 48) & 0xfff),
                             static_cast<unsigned long long>(b & 0xffffffffffffULL));
}

// Counts back from today's date, so the same seed gives other dates when run on another day.
QString ChaosRun::randomDate(int maxDaysBack)
{
    return QDate::currentDate().addDays(-m_rng.below(maxDaysBack)).toString(Qt::ISODate);
}

// Each key is recorded once, and m_known keeps ids in first-seen order. The parent comes from
// elevageId for animals, motherId for cycles, and animalId otherwise; farms get none. An empty
// field records nothing, which is why localAction adds the parent itself.
void ChaosRun::remember(const QString &type, const QString &id, const QJsonObject &serverRecord)
{
    if (m_knownKeys.contains(keyOf(type, id)))
        return;
    m_knownKeys.insert(keyOf(type, id));
    m_known[type].append(id);
    const QString parentField = type == QLatin1String("animal")  ? QStringLiteral("elevageId")
                                : type == QLatin1String("cycle") ? QStringLiteral("motherId")
                                                                 : QStringLiteral("animalId");
    const QString parent = serverRecord.value(parentField).toString();
    if (type != QLatin1String("elevage") && !parent.isEmpty())
        m_parent.insert(keyOf(type, id), keyOf(type == QLatin1String("animal") ? QStringLiteral("elevage")
                                                                               : QStringLiteral("animal"),
                                               parent));
}

// Each server write takes a new step number from the counter shared with local actions, so the map
// keeps the step of the latest write per record.
void ChaosRun::noteServerWrite(const QString &type, const QString &id)
{
    m_serverWriteStep.insert(keyOf(type, id), ++m_step);
    ++m_serverEdits;
}

// Ids in the order first seen, so that the same seed picks the same records although local ids
// are random.
QStringList ChaosRun::localCandidates(const QString &type, const QString &where)
{
    // Ids present in the table, not soft-deleted and passing the extra clause, are intersected
    // with the known ids in m_known order. Rows the run never recorded are never picked.
    QSet<QString> present;
    const QString sql = QStringLiteral("SELECT id FROM ") + tableForEntity(type) +
                        QStringLiteral(" WHERE deleted_at IS NULL") +
                        (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where);
    for (const Row &r : m_db->select(sql))
        present.insert(r.value(QLatin1String("id")).toString());
    QStringList out;
    for (const QString &id : m_known.value(type))
        if (present.contains(id))
            out << id;
    return out;
}

// True only when the row exists, is not soft-deleted and, for animals, has no sortie. The scalar
// is invalid when no row matches.
bool ChaosRun::visibleLocally(const QString &type, const QString &id)
{
    const QString where = visibleWhere(type);
    return m_db
        ->scalar(QStringLiteral("SELECT 1 FROM ") + tableForEntity(type) +
                     QStringLiteral(" WHERE id = ?1 AND deleted_at IS NULL") +
                     (where.isEmpty() ? QString() : QStringLiteral(" AND ") + where),
                 {id})
        .isValid();
}

// With liveOnly false, records carrying a deletedAt stay candidates, so server edits can reach
// deleted records too. The result keeps m_known order for reproducible picks.
QStringList ChaosRun::serverCandidates(const QString &type, bool liveOnly)
{
    QSet<QString> present;
    for (const QJsonValue &v : m_server.records(type)) {
        const QJsonObject r = v.toObject();
        if (!liveOnly || r.value(QLatin1String("deletedAt")).toString().isEmpty())
            present.insert(r.value(QLatin1String("id")).toString());
    }
    QStringList out;
    for (const QString &id : m_known.value(type))
        if (present.contains(id))
            out << id;
    return out;
}

// Linear scan of the server's records. It returns an empty object when none matches, so a missing
// record's _version reads as 0.
QJsonObject ChaosRun::serverRecord(const QString &type, const QString &id)
{
    for (const QJsonValue &v : m_server.records(type))
        if (v.toObject().value(QLatin1String("id")).toString() == id)
            return v.toObject();
    return {};
}

// ---- local -----------------------------------------------------------------------------------

void ChaosRun::localAction()
{
    // Every local action takes a step, even one that ends up changing nothing.
    ++m_step;
    // The same record edited several times between two runs.
    if (!m_hot.first.isEmpty() && m_rng.chance(35) && updateLocal(m_hot.first, m_hot.second))
        return;
    static const QStringList types{QStringLiteral("elevage"),         QStringLiteral("animal"),
                                   QStringLiteral("milk_production"), QStringLiteral("sante"),
                                   QStringLiteral("insemination"),    QStringLiteral("cycle")};
    // The weights give update (1), delete (2) and create (anything else) in the ratio 7:3:10, that
    // is 35 %, 15 % and 50 %.
    const int what = m_rng.weighted({10, 7, 3});
    if (what == 1) {
        // Cycles have no update.
        const QString type = types.at(m_rng.weighted({2, 4, 4, 2, 2, 0}));
        // When no record of the chosen type is visible, the step ends without an edit.
        const QStringList ids = localCandidates(type, visibleWhere(type));
        if (!ids.isEmpty())
            updateLocal(type, m_rng.pick(ids));
        return;
    }
    if (what == 2) {
        const QString type = types.at(m_rng.weighted({2, 2, 3, 1, 1, 1}));
        const QStringList ids = localCandidates(type, visibleWhere(type));
        if (ids.isEmpty())
            return;
        const QString id = m_rng.pick(ids);
        log(QStringLiteral("local delete %1/%2").arg(type, id));
        // Farms and the other records are deleted for good (a farm takes its animals along);
        // an animal is only marked as gone.
        if (type == QLatin1String("elevage"))
            m_store->elevages.remove(id);
        else if (type == QLatin1String("animal"))
            m_store->animals.remove(id);
        else if (type == QLatin1String("milk_production"))
            m_store->milk.remove(id);
        else if (type == QLatin1String("sante"))
            m_store->sante.remove(id);
        else if (type == QLatin1String("insemination"))
            m_store->inseminations.remove(id);
        else
            m_store->cycles.remove(id);
        // m_deleted collects keys deleted on both sides; server deletions add to it as well.
        m_deleted.insert(keyOf(type, id));
        ++m_localEdits;
        return;
    }

    // The chosen type decides the parent: farms need none, animals need a visible farm, and
    // everything else needs a visible animal. With no visible parent, nothing is created.
    const QString type = types.at(m_rng.weighted({2, 3, 4, 2, 2, 2}));
    QString parentType = QStringLiteral("animal");
    if (type == QLatin1String("animal"))
        parentType = QStringLiteral("elevage");
    QString parent;
    if (type != QLatin1String("elevage")) {
        const QStringList parents = localCandidates(parentType, visibleWhere(parentType));
        if (parents.isEmpty())
            return;
        parent = m_rng.pick(parents);
    }
    QJsonObject r;
    Row row;
    if (type == QLatin1String("elevage")) {
        r = {{QStringLiteral("name"), token(QStringLiteral("Ferme"))}};
        // 60 % of new farms get coordinates. Latitude is 35.0 plus a draw over 1000; a draw of
        // 1234 gives 36.234.
        if (m_rng.chance(60)) {
            r.insert(QStringLiteral("latitude"), 35.0 + m_rng.below(3000) / 1000.0);
            r.insert(QStringLiteral("longitude"), 1.0 + m_rng.below(5000) / 1000.0);
        }
        if (m_rng.chance(30)) {
            static const QStringList wilayas{QStringLiteral("Blida"), QStringLiteral("Alger"),
                                             QStringLiteral("Oran")};
            r.insert(QStringLiteral("wilaya"), m_rng.pick(wilayas));
        }
        row = m_store->elevages.create(r);
    } else if (type == QLatin1String("animal")) {
        r = {{QStringLiteral("elevage_id"), parent},
             {QStringLiteral("name"), token(QStringLiteral("Vache"))},
             {QStringLiteral("boucle_number"), token(QStringLiteral("DZ"))},
             {QStringLiteral("sex"), m_rng.chance(80) ? kSexes.first() : kSexes.last()},
             {QStringLiteral("birth_date"), randomDate(3000)},
             {QStringLiteral("race"), m_rng.pick(kBreeds)}};
        row = m_store->animals.create(r);
    } else if (type == QLatin1String("milk_production")) {
        static const QStringList sessions{QStringLiteral("matin"), QStringLiteral("soir"),
                                          QStringLiteral("TOTAL"), QStringLiteral("Evening")};
        r = {{QStringLiteral("animal_id"), parent},
             {QStringLiteral("quantity"), 5 + m_rng.below(250) / 10.0},
             {QStringLiteral("date"), randomDate(60)},
             {QStringLiteral("session"), m_rng.pick(sessions)},
             {QStringLiteral("notes"), token(QStringLiteral("lait"))}};
        row = m_store->milk.create(r);
    } else if (type == QLatin1String("sante")) {
        r = {{QStringLiteral("animal_id"), parent},
             {QStringLiteral("type"), m_rng.pick(kSanteTypes)},
             {QStringLiteral("description"), token(QStringLiteral("soin"))},
             {QStringLiteral("date"), randomDate(90)},
             {QStringLiteral("vet_name"), m_rng.pick(kVets)}};
        row = m_store->sante.create(r);
    } else if (type == QLatin1String("insemination")) {
        r = {{QStringLiteral("animal_id"), parent},
             {QStringLiteral("date"), randomDate(120)},
             {QStringLiteral("type"), m_rng.pick(kMethods)},
             {QStringLiteral("notes"), token(QStringLiteral("ia"))}};
        // Cycles eligible for linking belong to this animal in the database and are known to the
        // run, taken in known order so the pick is reproducible. Half the time one of them is
        // attached.
        QSet<QString> ofAnimal;
        for (const Row &c : m_db->select(
                 QStringLiteral(
                     "SELECT id FROM reproduction_cycles WHERE animal_id = ?1 AND deleted_at IS NULL"),
                 {parent}))
            ofAnimal.insert(c.value(QLatin1String("id")).toString());
        QStringList cycles;
        for (const QString &c : m_known.value(QStringLiteral("cycle")))
            if (ofAnimal.contains(c))
                cycles << c;
        if (!cycles.isEmpty() && m_rng.chance(50))
            r.insert(QStringLiteral("cycle_id"), m_rng.pick(cycles));
        row = m_store->inseminations.create(r);
    } else {
        r = {{QStringLiteral("animal_id"), parent},
             {QStringLiteral("calving_date"), randomDate(400)},
             {QStringLiteral("calving_type"), m_rng.pick(kCalvingTypes)},
             {QStringLiteral("calf_sex"), m_rng.pick(kSexes)}};
        row = m_store->cycles.create(r);
    }
    // The id comes from the row the store returns, since local ids are not drawn from the run's
    // generator.
    const QString id = row.value(QLatin1String("id")).toString();
    remember(type, id);
    m_createdLocally << keyOf(type, id);
    m_hot = {type, id};
    if (!parent.isEmpty())
        m_parent.insert(keyOf(type, id), keyOf(parentType, parent));
    ++m_localEdits;
    log(QStringLiteral("local create %1/%2").arg(type, id));
}

// Returns false for cycles and for records no longer visible, so localAction can fall back to
// another action. Otherwise it changes one field: for farms, a name (60 %) or coordinates; for
// animals, milk and health records, one of four fields by below(4); for inseminations, a result
// and a note.
bool ChaosRun::updateLocal(const QString &type, const QString &id)
{
    if (type == QLatin1String("cycle") || !visibleLocally(type, id))
        return false;
    if (type == QLatin1String("elevage")) {
        if (m_rng.chance(60))
            m_store->elevages.update(id, {{QStringLiteral("name"), token(QStringLiteral("Ferme"))}});
        else
            m_store->elevages.update(id, {{QStringLiteral("latitude"), 35.0 + m_rng.below(3000) / 1000.0},
                                          {QStringLiteral("longitude"), 1.0 + m_rng.below(5000) / 1000.0}});
    } else if (type == QLatin1String("animal")) {
        // The animal update carries its id inside the object, unlike the other stores' update(id,
        // patch) calls.
        QJsonObject r{{QStringLiteral("id"), id}};
        switch (m_rng.below(4)) {
        case 0:
            r.insert(QStringLiteral("name"), token(QStringLiteral("Vache")));
            break;
        case 1:
            r.insert(QStringLiteral("race"), m_rng.pick(kBreeds));
            break;
        case 2:
            r.insert(QStringLiteral("boucle_number"), token(QStringLiteral("DZ")));
            break;
        default:
            r.insert(QStringLiteral("birth_date"), randomDate(3000));
        }
        m_store->animals.update(r);
    } else if (type == QLatin1String("milk_production")) {
        static const QStringList sessions{QStringLiteral("matin"), QStringLiteral("soir"),
                                          QStringLiteral("Evening")};
        QJsonObject patch;
        switch (m_rng.below(4)) {
        case 0:
            patch.insert(QStringLiteral("quantity"), 5 + m_rng.below(250) / 10.0);
            break;
        case 1:
            patch.insert(QStringLiteral("notes"), token(QStringLiteral("lait")));
            break;
        case 2:
            patch.insert(QStringLiteral("session"), m_rng.pick(sessions));
            break;
        default:
            patch.insert(QStringLiteral("date"), randomDate(60));
        }
        m_store->milk.update(id, patch);
    } else if (type == QLatin1String("sante")) {
        QJsonObject patch;
        switch (m_rng.below(4)) {
        case 0:
            patch.insert(QStringLiteral("description"), token(QStringLiteral("soin")));
            break;
        case 1:
            patch.insert(QStringLiteral("vet_name"), m_rng.pick(kVets));
            break;
        case 2:
            patch.insert(QStringLiteral("type"), m_rng.pick(kSanteTypes));
            break;
        default:
            patch.insert(QStringLiteral("date"), randomDate(90));
        }
        m_store->sante.update(id, patch);
    } else {
        static const QStringList results{QStringLiteral("réussie"), QStringLiteral("échouée"),
                                         QStringLiteral("en_attente")};
        m_store->inseminations.updateResult(id, m_rng.pick(results), token(QStringLiteral("ia")));
    }
    m_hot = {type, id};
    ++m_localEdits;
    log(QStringLiteral("local update %1/%2").arg(type, id));
    return true;
}

// ---- server ----------------------------------------------------------------------------------

QJsonObject ChaosRun::editFields(const QString &type)
{
    // Server-side field names are camelCase, and a farm's coordinates are nested under position. A
    // which value below 2 gives the first choice half the time for farms, cycles and
    // inseminations.
    QJsonObject f;
    const int which = m_rng.below(4);
    if (type == QLatin1String("elevage")) {
        if (which < 2)
            f.insert(QStringLiteral("name"), token(QStringLiteral("Ferme")));
        else
            f.insert(QStringLiteral("position"),
                     QJsonObject{{QStringLiteral("latitude"), 35.0 + m_rng.below(3000) / 1000.0},
                                 {QStringLiteral("longitude"), 1.0 + m_rng.below(5000) / 1000.0}});
    } else if (type == QLatin1String("animal")) {
        if (which == 0)
            f.insert(QStringLiteral("name"), token(QStringLiteral("Vache")));
        else if (which == 1)
            f.insert(QStringLiteral("race"), m_rng.pick(kBreeds));
        else if (which == 2)
            f.insert(QStringLiteral("boucleNumber"), token(QStringLiteral("DZ")));
        else
            f.insert(QStringLiteral("birthDate"), randomDate(3000));
    } else if (type == QLatin1String("cycle")) {
        if (which < 2)
            f.insert(QStringLiteral("calvingType"), m_rng.pick(kCalvingTypes));
        else if (which == 2)
            f.insert(QStringLiteral("calvingDate"), randomDate(400));
        else
            f.insert(QStringLiteral("calfSex"), m_rng.pick(kSexes));
    } else if (type == QLatin1String("insemination")) {
        if (which < 2)
            f.insert(QStringLiteral("comments"), token(QStringLiteral("ia")));
        else if (which == 2)
            f.insert(QStringLiteral("date"), randomDate(120));
        else
            f.insert(QStringLiteral("type"), m_rng.pick(kMethods));
    } else if (type == QLatin1String("milk_production")) {
        if (which == 0)
            f.insert(QStringLiteral("quantity"), 5 + m_rng.below(250) / 10.0);
        else if (which == 1)
            f.insert(QStringLiteral("observations"), token(QStringLiteral("lait")));
        else if (which == 2)
            f.insert(QStringLiteral("milkingSlot"),
                     m_rng.chance(50) ? QStringLiteral("matin") : QStringLiteral("soir"));
        else
            f.insert(QStringLiteral("productionDate"), randomDate(60));
    } else {
        if (which == 0)
            f.insert(QStringLiteral("description"), token(QStringLiteral("soin")));
        else if (which == 1)
            f.insert(QStringLiteral("vetName"), m_rng.pick(kVets));
        else if (which == 2)
            f.insert(QStringLiteral("type"), m_rng.pick(kSanteTypes));
        else
            f.insert(QStringLiteral("consultationDate"), randomDate(90));
    }
    return f;
}

void ChaosRun::serverAction()
{
    ++m_step;
    // Weights 5, 3, 1 and 1 choose edit, create, delete and odd version. The restore branch (index
    // 4) gets weight 2 only while some record holds an odd version, so restoreVersion never gets
    // an empty key list.
    switch (m_rng.weighted({5, 3, 1, 1, m_absurd.isEmpty() ? 0 : 2})) {
    case 0: {
        static const QStringList types = entityTypeNames();
        const QString type = types.at(m_rng.weighted({1, 3, 1, 1, 3, 2}));
        // liveOnly is false, so records deleted on the server can still be edited there.
        const QStringList ids = serverCandidates(type, false);
        if (!ids.isEmpty())
            serverEdit(type, m_rng.pick(ids));
        break;
    }
    case 1:
        serverCreate();
        break;
    case 2:
        serverDelete();
        break;
    case 3:
        absurdVersion();
        break;
    default: {
        QStringList keys = m_absurd.keys();
        // Keys are sorted before the pick because the map's own order need not repeat from run to
        // run with the same seed.
        keys.sort();
        restoreVersion(m_rng.pick(keys));
    }
    }
}

void ChaosRun::serverEdit(const QString &type, const QString &id)
{
    QJsonObject fields = editFields(type);
    fields.insert(QStringLiteral("id"), id);
    m_server.upsert(type, fields);
    noteServerWrite(type, id);
    log(QStringLiteral("server edit %1/%2").arg(type, id));
}

void ChaosRun::serverCreate()
{
    static const QStringList types = entityTypeNames();
    const QString type = types.at(m_rng.weighted({1, 2, 1, 1, 3, 1}));
    // The parent: a farm, or an animal of a live farm, as the server lists them.
    QString parent;
    // Animals need a live farm. Other records need a live animal whose farm is also live, taken in
    // m_known order. With no such parent, the create is skipped and only the step counts.
    if (type != QLatin1String("elevage")) {
        const QStringList farms = serverCandidates(QStringLiteral("elevage"), true);
        if (type == QLatin1String("animal")) {
            if (farms.isEmpty())
                return;
            parent = m_rng.pick(farms);
        } else {
            const QSet<QString> liveFarms(farms.cbegin(), farms.cend());
            QSet<QString> ok;
            for (const QJsonValue &v : m_server.records(QStringLiteral("animal"))) {
                const QJsonObject a = v.toObject();
                if (a.value(QLatin1String("deletedAt")).toString().isEmpty() &&
                    liveFarms.contains(a.value(QLatin1String("elevageId")).toString()))
                    ok.insert(a.value(QLatin1String("id")).toString());
            }
            QStringList animals;
            for (const QString &id : m_known.value(QStringLiteral("animal")))
                if (ok.contains(id))
                    animals << id;
            if (animals.isEmpty())
                return;
            parent = m_rng.pick(animals);
        }
    }
    // The id comes from the seeded generator, so the same seed creates the same server ids.
    const QString id = newId();
    QJsonObject r{{QStringLiteral("id"), id}};
    if (type == QLatin1String("elevage")) {
        r.insert(QStringLiteral("name"), token(QStringLiteral("Ferme")));
        r.insert(QStringLiteral("ownerId"), QStringLiteral("user-1"));
        r.insert(QStringLiteral("wilayaId"), QStringLiteral("16"));
        r.insert(QStringLiteral("dairaId"), QString());
        r.insert(QStringLiteral("baladiyaId"), QString());
        r.insert(QStringLiteral("position"),
                 QJsonObject{{QStringLiteral("latitude"), 36.7},
                             {QStringLiteral("longitude"), 3.05 + m_rng.below(100) / 1000.0}});
    } else if (type == QLatin1String("animal")) {
        r.insert(QStringLiteral("elevageId"), parent);
        r.insert(QStringLiteral("name"), token(QStringLiteral("Vache")));
        r.insert(QStringLiteral("boucleNumber"), token(QStringLiteral("DZ")));
        r.insert(QStringLiteral("birthDate"), randomDate(3000));
        r.insert(QStringLiteral("sex"), kSexes.first());
        r.insert(QStringLiteral("race"), m_rng.pick(kBreeds));
        r.insert(QStringLiteral("isBirthYearEstimated"), false);
        r.insert(QStringLiteral("status"), QStringLiteral("ACTIVE"));
    } else if (type == QLatin1String("cycle")) {
        r.insert(QStringLiteral("motherId"), parent);
        r.insert(QStringLiteral("calvingDate"), randomDate(400));
        r.insert(QStringLiteral("calvingType"), m_rng.pick(kCalvingTypes));
        r.insert(QStringLiteral("calfSex"), m_rng.pick(kSexes));
        r.insert(QStringLiteral("abortion"), false);
        r.insert(QStringLiteral("isInitialWithoutCalving"), false);
        r.insert(QStringLiteral("status"), QStringLiteral("actif"));
    } else if (type == QLatin1String("insemination")) {
        r.insert(QStringLiteral("animalId"), parent);
        r.insert(QStringLiteral("date"), randomDate(120));
        r.insert(QStringLiteral("type"), m_rng.pick(kMethods));
        r.insert(QStringLiteral("comments"), token(QStringLiteral("ia")));
        r.insert(QStringLiteral("number"), QStringLiteral("1"));
        r.insert(QStringLiteral("status"), QStringLiteral("en_attente"));
    } else if (type == QLatin1String("milk_production")) {
        r.insert(QStringLiteral("animalId"), parent);
        r.insert(QStringLiteral("productionDate"), randomDate(60));
        r.insert(QStringLiteral("milkingSlot"),
                 m_rng.chance(50) ? QStringLiteral("matin") : QStringLiteral("soir"));
        r.insert(QStringLiteral("quantity"), 5 + m_rng.below(250) / 10.0);
        r.insert(QStringLiteral("quantityType"), QStringLiteral("liter"));
        r.insert(QStringLiteral("measureMode"), QStringLiteral("MANUAL"));
        r.insert(QStringLiteral("authorType"), QStringLiteral("BREEDER"));
        r.insert(QStringLiteral("observations"), token(QStringLiteral("lait")));
    } else {
        r.insert(QStringLiteral("animalId"), parent);
        r.insert(QStringLiteral("type"), m_rng.pick(kSanteTypes));
        r.insert(QStringLiteral("consultationDate"), randomDate(90));
        r.insert(QStringLiteral("description"), token(QStringLiteral("soin")));
        r.insert(QStringLiteral("vetName"), m_rng.pick(kVets));
        r.insert(QStringLiteral("status"), QStringLiteral("draft"));
    }
    m_server.upsert(type, r);
    // The full record is passed so remember derives the parent link from elevageId, motherId or
    // animalId.
    remember(type, id, r);
    noteServerWrite(type, id);
    log(QStringLiteral("server create %1/%2").arg(type, id));
}

void ChaosRun::serverDelete()
{
    static const QStringList types = entityTypeNames();
    const QString type = types.at(m_rng.weighted({1, 2, 2, 2, 4, 3}));
    const QStringList ids = serverCandidates(type, true);
    if (ids.isEmpty())
        return;
    const QString id = m_rng.pick(ids);
    // The delete goes through upsert with only the id and the flag set; the key also joins
    // m_deleted.
    m_server.upsert(type, {{QStringLiteral("id"), id}}, true);
    m_deleted.insert(keyOf(type, id));
    noteServerWrite(type, id);
    log(QStringLiteral("server delete %1/%2").arg(type, id));
}

// The server once gives a record a version no counter reaches (or none at all), and later
// numbers it sanely again.
void ChaosRun::absurdVersion()
{
    static const QStringList types = entityTypeNames();
    const QString type = m_rng.pick(types);
    QStringList ids;
    // Only live records that don't already hold an odd version qualify; with none, nothing is
    // written.
    for (const QString &id : serverCandidates(type, true))
        if (!m_absurd.contains(keyOf(type, id)))
            ids << id;
    if (ids.isEmpty())
        return;
    const QString id = m_rng.pick(ids);
    // The sane version is read before the overwrite; a record without _version gives 0.
    const qint64 sane = qint64(serverRecord(type, id).value(QLatin1String("_version")).toDouble());
    // Far beyond any counter (and beyond what a JSON number holds exactly), or below the first
    // version.
    static const QList<double> odd{9.0e18, 1.0e17, 1.0e16, -3.0, 0.0};
    const double version = m_rng.pick(odd);
    QJsonObject fields = editFields(type);
    fields.insert(QStringLiteral("id"), id);
    m_server.upsert(type, fields, false, version);
    // m_absurd maps the key to its sane version. While the map is non-empty, serverAction can
    // choose restoreVersion.
    m_absurd.insert(keyOf(type, id), sane);
    m_oddVersions.insert(
        keyOf(type, id),
        QStringLiteral("round %1 gave it the version %2").arg(m_round).arg(version, 0, 'g', 17));
    noteServerWrite(type, id);
    ++m_faults[QStringLiteral("odd_version")];
    log(QStringLiteral("server gives %1/%2 the version %3").arg(type, id).arg(version, 0, 'g', 17));
}

void ChaosRun::restoreVersion(const QString &key)
{
    // Type names hold no slash, so the first slash divides the key into type and id.
    const qsizetype slash = key.indexOf(QLatin1Char('/'));
    const QString type = key.left(slash);
    const QString id = key.mid(slash + 1);
    // Above every version handed out meanwhile: edits during the odd spell count on from the odd
    // value, and a version must never be given twice.
    const double current = serverRecord(type, id).value(QLatin1String("_version")).toDouble();
    // take removes the entry, so the record can receive an odd version again later, and the
    // restore branch closes once the map is empty.
    qint64 version = m_absurd.take(key);
    // current is trusted only between 1 and 2^53 − 1, the range in which a double holds every
    // integer exactly. Odd values such as 9e18, -3 or 0 are ignored. For example, with a sane
    // version of 7, an odd version of 0 and two edits since, current is 2; max(7, 2) = 7, so the
    // record gets 8.
    if (current >= 1 && current <= 9007199254740991.0)
        version = std::max(version, qint64(current));
    ++version;
    QJsonObject fields = editFields(type);
    fields.insert(QStringLiteral("id"), id);
    m_server.upsert(type, fields, false, double(version));
    noteServerWrite(type, id);
    log(QStringLiteral("server numbers %1 sanely again: %2").arg(key).arg(version));
}

} // namespace hestal::chaos
