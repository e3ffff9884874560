/*
 * Inseminations and reproduction cycles are listed, counted, summarised, read, created, updated
 * and removed here. Filters are built as SQL fragments appended after a shared FROM/WHERE base,
 * each placeholder numbered from params.size(), so list and count, or list and stats, apply the
 * same conditions. Writes go through the store helpers, which log each change; updateResult also
 * moves the animal's status and logs that as its own change. Cycle lists then get each animal's
 * inseminations attached as an array, read by one extra query.
 */
#include "core/db/RecordStoreInternal.h"

#include "core/util/Clock.h"
#include "core/util/Ids.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace hestal {

using store::field;
using store::text;

namespace {
// Neither the insemination nor its animal deleted by the server.
const QString kInseminationFrom = QStringLiteral(" FROM inseminations i JOIN animals a ON a.id = i.animal_id "
                                                 "WHERE i.deleted_at IS NULL AND a.deleted_at IS NULL");

// Each condition starts with AND because kInseminationFrom already opens the WHERE clause. The
// search reuses one placeholder three times, so it adds a single value.
QString inseminationConditions(const InseminationListOptions &o, Params &params)
{
    QString sql;
    if (!o.animalId.isEmpty()) {
        params << o.animalId;
        // Numbering from the current size lets any mix of filters compose; animalId and status
        // together give ?1 and ?2.
        sql += QStringLiteral(" AND i.animal_id = ?%1").arg(params.size());
    }
    if (!o.status.isEmpty()) {
        params << o.status;
        sql += QStringLiteral(" AND i.status = ?%1").arg(params.size());
    }
    // A search of only spaces adds no condition; any other search is trimmed before the pattern is
    // built.
    if (!o.search.trimmed().isEmpty()) {
        params << store::likePattern(o.search.trimmed());
        sql +=
            QStringLiteral(" AND (a.name LIKE ?%1 OR a.boucle_number LIKE ?%1 OR i.bull_reference LIKE ?%1)")
                .arg(params.size());
    }
    return sql;
}
} // namespace

Rows InseminationsSection::list(const InseminationListOptions &o)
{
    Params params;
    QString sql = QStringLiteral("SELECT i.*, a.name AS animal_name, a.boucle_number") + kInseminationFrom +
                  inseminationConditions(o, params) + QStringLiteral(" ORDER BY i.date DESC, i.id");
    // LIMIT and OFFSET are numbered after the filter values; with animalId and status set they
    // become ?3 and ?4. A negative offset is clamped to 0.
    params << o.limit;
    sql += QStringLiteral(" LIMIT ?%1").arg(params.size());
    params << std::max(0, o.offset);
    sql += QStringLiteral(" OFFSET ?%1").arg(params.size());
    return c.db.select(sql, params);
}

qint64 InseminationsSection::count(const InseminationListOptions &o)
{
    Params params;
    const QString sql =
        QStringLiteral("SELECT COUNT(*) AS n") + kInseminationFrom + inseminationConditions(o, params);
    const auto row = c.db.selectOne(sql, params);
    // With no result row the count is 0.
    return row ? row->value(QLatin1String("n")).toInteger() : 0;
}

InseminationStats InseminationsSection::stats()
{
    // SUM over a comparison counts the rows where it holds, and COALESCE turns the NULL that SUM
    // gives over no rows into 0. Both the French status and the upper-case code are counted.
    const auto row = c.db.selectOne(
        QStringLiteral("SELECT COUNT(*) AS total, "
                       "COALESCE(SUM(lower(i.status) = 'réussie' OR i.status = 'SUCCESS'), 0) AS success, "
                       "COALESCE(SUM(lower(i.status) = 'échouée' OR i.status = 'FAILURE'), 0) AS failed") +
        kInseminationFrom);
    InseminationStats out;
    if (row) {
        out.total = row->value(QLatin1String("total")).toInteger();
        out.success = row->value(QLatin1String("success")).toInteger();
        out.failed = row->value(QLatin1String("failed")).toInteger();
    }
    return out;
}

std::optional<Row> InseminationsSection::get(const QString &id)
{
    // Only the insemination's deleted_at is checked here, so, unlike list, a row whose animal is
    // deleted is still returned.
    return c.db.selectOne(
        QStringLiteral("SELECT i.*, a.name AS animal_name, a.boucle_number FROM inseminations i "
                       "JOIN animals a ON a.id = i.animal_id WHERE i.id = ?1 AND i.deleted_at IS NULL"),
        {id});
}

Row InseminationsSection::create(const QJsonObject &r)
{
    const QString id = newUuid();
    // A missing or empty type defaults to artificielle, and a missing or empty status defaults to
    // en_attente.
    const QString type = text(r, "type").isEmpty() ? QStringLiteral("artificielle") : text(r, "type");
    const QString status = text(r, "status").isEmpty() ? QStringLiteral("en_attente") : text(r, "status");
    QVariant expected = field(r, "expected_calving_date");
    // A falsy expected_calving_date is replaced by the insemination date plus 280 days; if addDays
    // gives an empty string, for instance with no date, NULL is stored.
    if (!store::truthy(r.value(QLatin1String("expected_calving_date")))) {
        const QString computed = store::addDays(text(r, "date"), 280);
        expected = computed.isEmpty() ? QVariant() : QVariant(computed);
    }
    // Columns and values pair up by position; is_synced 0 marks the new row as not yet synced.
    return store::insertAndLog(
        c, "insemination", "inseminations", id,
        {QStringLiteral("id"), QStringLiteral("animal_id"), QStringLiteral("cycle_id"),
         QStringLiteral("date"), QStringLiteral("type"), QStringLiteral("bull_reference"),
         QStringLiteral("technician"), QStringLiteral("status"), QStringLiteral("notes"),
         QStringLiteral("expected_calving_date"), QStringLiteral("is_synced"), QStringLiteral("created_at")},
        {id, field(r, "animal_id"), field(r, "cycle_id"), field(r, "date"), type, field(r, "bull_reference"),
         field(r, "technician"), status, field(r, "notes"), expected, 0, c.now()},
        "Insemination insert failed");
}

void InseminationsSection::updateResult(const QString &id, const QString &status,
                                        const std::optional<QString> &notes)
{
    const QString now = c.now();
    // A result (anything but pending) is dated today, the local day the breeder entered it;
    // back to pending, the insemination has no diagnosis.
    const QVariant diagnosisDate =
        status == QLatin1String("en_attente") ? QVariant() : QVariant(c.clock.today().toString(Qt::ISODate));
    c.db.transaction([&] {
        // COALESCE(?2, notes) keeps the stored notes when none are passed, but an empty string
        // replaces them.
        c.db.execute(QStringLiteral("UPDATE inseminations SET status = ?1, notes = COALESCE(?2, notes), "
                                    "diagnosis_date = ?3, is_synced = 0, updated_at = ?4 WHERE id = ?5"),
                     {status, notes ? QVariant(*notes) : QVariant(), diagnosisDate, now, id});
        // The re-read supplies animal_id; for an unknown id the UPDATE changes nothing, and
        // nothing is logged or moved.
        if (auto row = c.db.selectOne(QStringLiteral("SELECT * FROM inseminations WHERE id = ?1"), {id})) {
            // Only réussie makes the animal pregnant; every other status, including en_attente,
            // échouée and SUCCESS, sets it to breeding.
            const QString animalStatus =
                status == QStringLiteral("réussie") ? QStringLiteral("pregnant") : QStringLiteral("breeding");
            const QString animalId = row->value(QLatin1String("animal_id")).toString();
            c.log.recordChange(QStringLiteral("insemination"), id, QStringLiteral("UPDATE"));
            // The animal's new status is a change of its own: logged, it is pushed, and a pull
            // meets an open change instead of silently writing the server's status over it.
            const auto moved = c.db.execute(
                QStringLiteral(
                    "UPDATE animals SET status = ?1, is_synced = 0, updated_at = ?2 WHERE id = ?3"),
                {animalStatus, now, animalId});
            // The animal change is logged only when a row was actually updated, so an animal_id
            // pointing at no row adds no log entry.
            if (moved.rowsAffected > 0)
                c.log.recordChange(QStringLiteral("animal"), animalId, QStringLiteral("UPDATE"));
        }
    });
}

void InseminationsSection::remove(const QString &id)
{
    store::hardDelete(c, "insemination", "inseminations", id);
}

// ---- cycles ----------------------------------------------------------------------------------

namespace {

// Attaches each animal's whole insemination list (oldest first) to its cycles.
void attachInseminations(Rows &cycles, const Rows &inseminations)
{
    // Grouping keeps the order of the input, so each array follows the query's date order. Cycles
    // of the same animal get the same array, and an animal with no inseminations gets an empty
    // one.
    QHash<QString, QJsonArray> byAnimal;
    for (const Row &i : inseminations)
        byAnimal[i.value(QLatin1String("animal_id")).toString()].append(i);
    for (Row &cycle : cycles)
        cycle.insert(QStringLiteral("inseminations"),
                     byAnimal.value(cycle.value(QLatin1String("animal_id")).toString()));
}

void addListFilter(const QString &value, const char *column, QStringList &where, Params &params)
{
    QStringList pieces;
    // "a, b," yields the pieces a and b and gives "column IN (?n, ?n+1)"; a single piece gives
    // "column = ?n"; a value that is empty or only commas adds nothing.
    for (const QString &p : value.split(QLatin1Char(','))) {
        const QString t = p.trimmed();
        if (!t.isEmpty())
            pieces << t;
    }
    if (pieces.isEmpty())
        return;
    if (pieces.size() == 1) {
        params << pieces.first();
        where << QStringLiteral("%1 = ?%2").arg(QLatin1String(column)).arg(params.size());
        return;
    }
    QStringList placeholders;
    for (const QString &p : pieces) {
        params << p;
        placeholders << QStringLiteral("?%1").arg(params.size());
    }
    where << QStringLiteral("%1 IN (%2)").arg(QLatin1String(column), placeholders.join(QStringLiteral(", ")));
}

// Neither the cycle nor its animal deleted by the server.
const QString kCycleSelect = QStringLiteral("SELECT rc.*, a.name AS animal_name, a.boucle_number, "
                                            "a.status AS animal_status FROM reproduction_cycles rc "
                                            "JOIN animals a ON a.id = rc.animal_id "
                                            "WHERE rc.deleted_at IS NULL AND a.deleted_at IS NULL");

// What the reproduction views read of the inseminations attached to a cycle; the sync columns
// stay out, so a page of cycles converts half as many values.
const QString kAttachedInseminations =
    QStringLiteral("SELECT id, animal_id, cycle_id, date, type, bull_reference, technician, status, notes, "
                   "diagnosis_date, expected_calving_date FROM inseminations");

// The conditions of a cycle list, after kCycleSelect; values appended to `params`.
QString cycleConditions(const CycleListOptions &o, Params &params)
{
    QStringList where;
    if (!o.animalId.isEmpty()) {
        params << o.animalId;
        where << QStringLiteral("rc.animal_id = ?%1").arg(params.size());
    }
    addListFilter(o.status, "rc.status", where, params);
    addListFilter(o.calvingType, "rc.calving_type", where, params);
    addListFilter(o.calfSex, "rc.calf_sex", where, params);
    // Unlike the insemination search, this search is not trimmed, so surrounding spaces become
    // part of the LIKE pattern.
    if (!o.search.isEmpty()) {
        params << store::likePattern(o.search);
        where << QStringLiteral("(a.name LIKE ?%1 OR a.boucle_number LIKE ?%1)").arg(params.size());
    }
    QString sql;
    for (const QString &condition : std::as_const(where))
        sql += QStringLiteral(" AND ") + condition;
    return sql;
}

} // namespace

Rows CyclesSection::list(const CycleListOptions &o)
{
    Params params;
    QString sql = kCycleSelect + cycleConditions(o, params);
    // Ascending order needs exactly "asc"; any other sortOrder sorts calving dates descending, and
    // any other sortBy falls back to newest created first.
    if (o.sortBy == QLatin1String("calvingDate"))
        sql += o.sortOrder == QLatin1String("asc") ? QStringLiteral(" ORDER BY rc.calving_date ASC")
                                                   : QStringLiteral(" ORDER BY rc.calving_date DESC");
    else
        sql += QStringLiteral(" ORDER BY rc.created_at DESC");
    // The id breaks ties, so pages read one after the other neither skip nor repeat a cycle.
    sql += QStringLiteral(", rc.id");
    params << o.limit;
    sql += QStringLiteral(" LIMIT ?%1").arg(params.size());
    params << std::max(0, o.offset);
    sql += QStringLiteral(" OFFSET ?%1").arg(params.size());

    Rows cycles = c.db.select(sql, params);
    // Only the listed animals' inseminations are read: the same lists as grouping the whole
    // table, without converting thousands of rows nobody shows.
    QJsonArray animalIds;
    // The set drops repeats while the array keeps the order of first appearance; the whole list
    // goes in as one JSON parameter for json_each, however many animals there are.
    QSet<QString> seen;
    for (const Row &cycle : std::as_const(cycles)) {
        const QString animal = cycle.value(QLatin1String("animal_id")).toString();
        if (!seen.contains(animal)) {
            seen.insert(animal);
            animalIds.append(animal);
        }
    }
    // An empty page sends an empty array, so the query matches nothing and the result is an empty
    // list.
    attachInseminations(
        cycles, c.db.select(kAttachedInseminations +
                                QStringLiteral(" WHERE animal_id IN (SELECT value FROM json_each(?1)) "
                                               "AND deleted_at IS NULL ORDER BY date ASC"),
                            {QVariant(animalIds)}));
    return cycles;
}

CycleStats CyclesSection::stats(const CycleListOptions &o)
{
    // Today as the cycle rules count it: the local calendar date.
    const QDate today = c.clock.today();
    // Today and today+7 take ?1 and ?2, so the conditions from cycleConditions are numbered from
    // ?3. The first ten characters of next_ia_date are compared as ISO text, and the range
    // includes both ends.
    Params params{today.toString(Qt::ISODate), today.addDays(7).toString(Qt::ISODate)};
    const QString sql =
        QStringLiteral("SELECT COUNT(*) AS total, "
                       "COALESCE(SUM(rc.status IN ('ACTIVE', 'actif')), 0) AS active, "
                       "COALESCE(SUM(EXISTS (SELECT 1 FROM inseminations i WHERE i.animal_id = rc.animal_id "
                       "AND i.status = 'réussie' AND i.deleted_at IS NULL)), 0) AS pregnant, "
                       "COALESCE(SUM(substr(rc.next_ia_date, 1, 10) BETWEEN ?1 AND ?2), 0) AS ia_due "
                       "FROM reproduction_cycles rc JOIN animals a ON a.id = rc.animal_id "
                       "WHERE rc.deleted_at IS NULL AND a.deleted_at IS NULL") +
        cycleConditions(o, params);
    CycleStats out;
    if (const auto row = c.db.selectOne(sql, params)) {
        out.total = row->value(QLatin1String("total")).toInt();
        out.active = row->value(QLatin1String("active")).toInt();
        out.pregnant = row->value(QLatin1String("pregnant")).toInt();
        out.iaDue = row->value(QLatin1String("ia_due")).toInt();
    }
    return out;
}

Rows CyclesSection::motherChoices()
{
    // Only animals with no sortie, not deleted, and female or of unknown or empty sex are offered.
    // Unnamed ones sort last because the false test sorts before the true one; then come name
    // ignoring case, then boucle_number.
    return c.db.select(
        QStringLiteral("SELECT id, name, boucle_number FROM animals "
                       "WHERE sortie IS NULL AND deleted_at IS NULL "
                       "AND (sex IS NULL OR sex IN ('', 'femelle', 'FEMALE')) "
                       "ORDER BY name IS NULL OR name = '', name COLLATE NOCASE, boucle_number"));
}

Rows CyclesSection::listByAnimal(const QString &animalId)
{
    Rows cycles = c.db.select(
        kCycleSelect + QStringLiteral(" AND rc.animal_id = ?1 ORDER BY rc.created_at DESC"), {animalId});
    // Unlike list, every insemination column is read here, for this one animal only.
    attachInseminations(cycles, c.db.select(QStringLiteral("SELECT * FROM inseminations WHERE animal_id = ?1 "
                                                           "AND deleted_at IS NULL ORDER BY date ASC"),
                                            {animalId}));
    return cycles;
}

Row CyclesSection::create(const QJsonObject &r)
{
    const QString id = newUuid();
    // A cycle flagged as initial without calving stores NULL for both calving_date and
    // lactation_start. Otherwise lactation_start comes from lactation_start, then from
    // calving_date, then NULL.
    const bool initial = store::truthy(r.value(QLatin1String("is_initial_without_calving")));
    QVariant calvingDate = initial ? QVariant() : field(r, "calving_date");
    QVariant lactationStart;
    if (!initial) {
        if (!text(r, "lactation_start").isEmpty())
            lactationStart = text(r, "lactation_start");
        else if (!text(r, "calving_date").isEmpty())
            lactationStart = text(r, "calving_date");
    }
    // Each flag is stored as 1 or 0, depending on whether its JSON value is truthy.
    auto flag = [&](const char *name) { return store::truthy(r.value(QLatin1String(name))) ? 1 : 0; };
    // A new cycle always starts as ACTIVE and unsynced, whatever status the input holds.
    return store::insertAndLog(
        c, "cycle", "reproduction_cycles", id,
        {QStringLiteral("id"), QStringLiteral("animal_id"), QStringLiteral("calving_date"),
         QStringLiteral("calving_type"), QStringLiteral("calf_name"), QStringLiteral("calf_sex"),
         QStringLiteral("calf2_name"), QStringLiteral("calf2_sex"), QStringLiteral("is_twins"),
         QStringLiteral("abortion"), QStringLiteral("abortion_reason"),
         QStringLiteral("is_initial_without_calving"), QStringLiteral("lactation_start"),
         QStringLiteral("next_ia_date"), QStringLiteral("notes"), QStringLiteral("status"),
         QStringLiteral("is_synced"), QStringLiteral("created_at")},
        {id, field(r, "animal_id"), calvingDate, field(r, "calving_type"), field(r, "calf_name"),
         field(r, "calf_sex"), field(r, "calf2_name"), field(r, "calf2_sex"), flag("is_twins"),
         flag("abortion"), field(r, "abortion_reason"), initial ? 1 : 0, lactationStart,
         field(r, "next_ia_date"), field(r, "notes"), QStringLiteral("ACTIVE"), 0, c.now()},
        "Cycle insert failed");
}

void CyclesSection::remove(const QString &id)
{
    // The cycle row is read, logged and deleted by id; its inseminations are left untouched here.
    store::hardDelete(c, "cycle", "reproduction_cycles", id);
}

} // namespace hestal
