/*
 * Serves the farm, milk and health sections of the record store. Each read builds its WHERE clause
 * from its options and numbers every placeholder by the size of params at the moment of appending,
 * so one builder serves both a list and its count. Writes go through the shared store helpers
 * insertAndLog, patchUpdate and hardDelete, which take the entity name for the change log and the
 * table name. Farm reads replace the stored animal counters with counts computed from the animals
 * table. Milk reads either join the animals or filter by a set of animal ids; counts and stats
 * read the per-animal sums of milk_figures when only animal filters apply, and exports stream
 * through a reusable statement.
 */
#include "core/db/RecordStoreInternal.h"

#include "core/util/Ids.h"

#include <memory>

namespace hestal {

using store::field;

Rows ElevagesSection::list(const QString &search)
{
    // Only the search is set, so the result takes the default order: updated_at, descending.
    ElevageListOptions o;
    o.search = search;
    return list(o);
}

namespace {
// A farm row with its animal figures as the local database holds them: the farm's animals
// without exit and with exit (rows the server deleted left out). The stored counters come from
// the server and lag behind, or stay 0 for a pulled farm; the purchased counter stays stored.
const QString kFarmSelect = QStringLiteral(
    "SELECT e.*, (SELECT COUNT(*) FROM animals a WHERE a.elevage_id = e.id AND a.deleted_at IS NULL AND "
    "a.sortie IS NULL) AS held_animals, (SELECT COUNT(*) FROM animals a WHERE a.elevage_id = e.id AND "
    "a.deleted_at IS NULL AND a.sortie IS NOT NULL) AS held_archived FROM elevages e WHERE ");

// take() removes each helper column as its value is moved into the public counter name. This way
// the stored, lagging counters never reach the screens.
Row withHeldCounts(Row row)
{
    row.insert(QStringLiteral("animals_count"), row.take(QLatin1String("held_animals")));
    row.insert(QStringLiteral("archived_animals_count"), row.take(QLatin1String("held_archived")));
    return row;
}
} // namespace

Rows ElevagesSection::list(const ElevageListOptions &o)
{
    // The deleted_at condition is always present, so the WHERE that kFarmSelect ends with is never
    // empty. Every filter, including wilaya, daira and baladiya, is a contains match through
    // likePattern, not an equality.
    QStringList where{QStringLiteral("e.deleted_at IS NULL")};
    Params params;
    const std::pair<const char *, const QString *> filters[] = {
        {"e.name", &o.search}, {"e.wilaya", &o.wilaya}, {"e.daira", &o.daira}, {"e.baladiya", &o.baladiya}};
    for (const auto &[column, value] : filters) {
        if (value->isEmpty())
            continue;
        params << store::likePattern(*value);
        where << QStringLiteral("%1 LIKE ?%2").arg(QLatin1String(column)).arg(params.size());
    }
    QString sql = kFarmSelect + where.join(QStringLiteral(" AND "));
    // The column and direction come only from fixed literals, never from the caller's text. Any
    // sortBy other than "name" or "created_at" sorts by updated_at, and any sortOrder other than
    // exactly "asc" sorts DESC.
    const QString column = o.sortBy == QLatin1String("name")         ? QStringLiteral("e.name")
                           : o.sortBy == QLatin1String("created_at") ? QStringLiteral("e.created_at")
                                                                     : QStringLiteral("e.updated_at");
    sql += QStringLiteral(" ORDER BY %1 %2")
               .arg(column,
                    o.sortOrder == QLatin1String("asc") ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    Rows rows = c.db.select(sql, params);
    for (Row &row : rows)
        row = withHeldCounts(std::move(row));
    return rows;
}

int ElevagesSection::count()
{
    // Counts the stored farms that are not deleted, ignoring every list filter.
    return c.db.scalar(QStringLiteral("SELECT COUNT(*) FROM elevages WHERE deleted_at IS NULL")).toInt();
}

std::optional<Row> ElevagesSection::get(const QString &id)
{
    // The statement text is built once, on the first call, from kFarmSelect and the id condition.
    static const QString sql = kFarmSelect + QStringLiteral("e.id = ?1 AND e.deleted_at IS NULL");
    const std::optional<Row> row = c.db.selectOne(sql, {id});
    if (!row)
        return std::nullopt;
    return withHeldCounts(*row);
}

Row ElevagesSection::create(const QJsonObject &r)
{
    // A new farm starts with both stored counters at 0, is_synced 0 and a NULL synced_at, with
    // created_at equal to updated_at.
    const QString id = newUuid();
    const QString now = c.now();
    return store::insertAndLog(
        c, "elevage", "elevages", id,
        {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("wilaya"), QStringLiteral("wilaya_id"),
         QStringLiteral("daira"), QStringLiteral("daira_id"), QStringLiteral("baladiya"),
         QStringLiteral("baladiya_id"), QStringLiteral("owner_name"), QStringLiteral("owner_phone"),
         QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("animals_count"),
         QStringLiteral("archived_animals_count"), QStringLiteral("is_synced"), QStringLiteral("synced_at"),
         QStringLiteral("created_at"), QStringLiteral("updated_at")},
        {id, field(r, "name"), field(r, "wilaya"), field(r, "wilaya_id"), field(r, "daira"),
         field(r, "daira_id"), field(r, "baladiya"), field(r, "baladiya_id"), field(r, "owner_name"),
         field(r, "owner_phone"), field(r, "latitude"), field(r, "longitude"), 0, 0, 0, QVariant(), now, now},
        "Elevage insert failed");
}

Row ElevagesSection::update(const QString &id, const QJsonObject &patch)
{
    // Only these six column names are passed to patchUpdate.
    const Row stored = store::patchUpdate(c, "elevage", "elevages", id, patch,
                                          {"name", "wilaya", "daira", "baladiya", "latitude", "longitude"},
                                          "Elevage update failed");
    // The screens show the row as get() gives it, with the held animal figures.
    return get(id).value_or(stored);
}

void ElevagesSection::remove(const QString &id)
{
    store::hardDelete(c, "elevage", "elevages", id);
}

QStringList ElevagesSection::distinctDairas(const QString &wilaya)
{
    QStringList out;
    for (const Row &r : c.db.select(
             QStringLiteral("SELECT DISTINCT daira FROM elevages WHERE wilaya LIKE ?1 AND "
                            "deleted_at IS NULL AND daira IS NOT NULL AND daira != '' ORDER BY daira ASC"),
             {store::likePattern(wilaya)})) {
        const QString v = r.value(QLatin1String("daira")).toString();
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

QStringList ElevagesSection::distinctBaladiyas(const QString &daira)
{
    QStringList out;
    for (const Row &r : c.db.select(
             QStringLiteral(
                 "SELECT DISTINCT baladiya FROM elevages WHERE daira LIKE ?1 AND "
                 "deleted_at IS NULL AND baladiya IS NOT NULL AND baladiya != '' ORDER BY baladiya ASC"),
             {store::likePattern(daira)})) {
        const QString v = r.value(QLatin1String("baladiya")).toString();
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

// ---- milk ------------------------------------------------------------------------------------

namespace {
// The animals a milk read keeps (the server did not delete them; of the farm; their name or tag
// holds the search), their values appended to `params`.
QString milkAnimalWhere(const MilkListOptions &o, Params &params)
{
    // Every milk read keeps only animals the server did not delete. The alias a works both in the
    // join and inside the IN subquery of milkWhere.
    QStringList where{QStringLiteral("a.deleted_at IS NULL")};
    if (!o.elevageId.isEmpty()) {
        params << o.elevageId;
        where << QStringLiteral("a.elevage_id = ?%1").arg(params.size());
    }
    if (!o.search.isEmpty()) {
        params << store::likePattern(o.search);
        where << QStringLiteral("(a.name LIKE ?%1 OR a.boucle_number LIKE ?%1)").arg(params.size());
    }
    return where.join(QStringLiteral(" AND "));
}

// The WHERE clause of a milk read (yields and animals the server did not delete), its values
// appended to `params`. The animals are joined as `a`, or, with `animalsAsSet`, taken as the set
// of their ids: the read then seeks each kept animal's yields instead of looking up the animal of
// each yield.
QString milkWhere(const MilkListOptions &o, Params &params, bool animalsAsSet = false)
{
    QStringList where{QStringLiteral("mp.deleted_at IS NULL")};
    // With animalsAsSet, the animal conditions are numbered inside the subquery, but they still
    // share the one params list, so numbering stays in order.
    if (animalsAsSet)
        where << QStringLiteral("mp.animal_id IN (SELECT a.id FROM animals a WHERE %1)")
                     .arg(milkAnimalWhere(o, params));
    else
        where << milkAnimalWhere(o, params);
    if (!o.animalId.isEmpty()) {
        params << o.animalId;
        where << QStringLiteral("mp.animal_id = ?%1").arg(params.size());
    }
    if (!o.session.isEmpty()) {
        // One session value matches either the session column or the milking_slot column.
        params << o.session;
        where << QStringLiteral("(mp.session = ?%1 OR mp.milking_slot = ?%1)").arg(params.size());
    }
    // COALESCE puts a NULL session in the total class. A sessionClass other than the three known
    // words adds no condition.
    if (o.sessionClass == QLatin1String("morning"))
        where << QStringLiteral("COALESCE(mp.session, '') IN ('MORNING', 'matin')");
    else if (o.sessionClass == QLatin1String("evening"))
        where << QStringLiteral("COALESCE(mp.session, '') IN ('EVENING', 'soir')");
    else if (o.sessionClass == QLatin1String("total"))
        where << QStringLiteral("COALESCE(mp.session, '') NOT IN ('MORNING', 'matin', 'EVENING', 'soir')");
    // Dates compare as text, so the YYYY-MM-DD form orders correctly.
    if (!o.from.isEmpty()) {
        params << o.from;
        where << QStringLiteral("mp.date >= ?%1").arg(params.size());
    }
    if (!o.to.isEmpty()) {
        params << o.to;
        where << QStringLiteral("mp.date <= ?%1").arg(params.size());
    }
    return where.join(QStringLiteral(" AND "));
}

const QString kMilkFrom =
    QStringLiteral(" FROM milk_productions mp JOIN animals a ON a.id = mp.animal_id WHERE ");
// This form has no join. It is used only with animalsAsSet, where the alias a appears only inside
// the subquery.
const QString kMilkOnlyFrom = QStringLiteral(" FROM milk_productions mp WHERE ");

// A search that keeps few animals reads their yields and sorts them; one that keeps many walks
// the yields newest first until the page is full (a few rows per match).
bool searchKeepsFewAnimals(Database &db, const MilkListOptions &o)
{
    // Without a search, the join form is always used.
    if (o.search.isEmpty())
        return false;
    // The count uses only the farm filter, so "live" counts every kept animal of the farm. The
    // search pattern is appended last and used only inside the SUM. animalId is ignored here.
    MilkListOptions herd;
    herd.elevageId = o.elevageId;
    Params params;
    const QString where = milkAnimalWhere(herd, params);
    params << store::likePattern(o.search);
    const auto row =
        db.selectOne(QStringLiteral("SELECT COUNT(*) AS live, COALESCE(SUM(a.name LIKE ?%1 OR "
                                    "a.boucle_number LIKE ?%1), 0) AS kept FROM animals a WHERE ")
                             .arg(params.size()) +
                         where,
                     params);
    // A search counts as few when at most a tenth of the live animals match. Example: 500 live
    // animals and 40 matches gives 400 ≤ 500, so the set form is used; 60 matches gives 600 > 500,
    // so the join is used. With no live animals, 0 ≤ 0 also picks the set form.
    return row && row->value(QLatin1String("kept")).toInteger() * 10 <=
                      row->value(QLatin1String("live")).toInteger();
}
} // namespace

namespace {
Rows milkRows(Database &db, const MilkListOptions &o, const QString &columns)
{
    Params params;
    const QString where = milkWhere(o, params, searchKeepsFewAnimals(db, o));
    QString sql = QStringLiteral("SELECT ") + columns + kMilkFrom + where;
    // The tuple test follows the three-key descending order. list() exposes mp.rowid as row_key
    // for this third value.
    if (o.after) {
        const auto &[date, created, key] = *o.after;
        params << date << created << key;
        sql += QStringLiteral(" AND (mp.date, mp.created_at, mp.rowid) < (?%1, ?%2, ?%3)")
                   .arg(params.size() - 2)
                   .arg(params.size() - 1)
                   .arg(params.size());
    }
    // As in the animal list, `after` replaces the offset with 0.
    params << o.limit << (o.after ? 0 : o.offset);
    // The row key settles ties of date and creation, so pages never overlap.
    sql += QStringLiteral(" ORDER BY mp.date DESC, mp.created_at DESC, mp.rowid DESC LIMIT ?%1 OFFSET ?%2")
               .arg(params.size() - 1)
               .arg(params.size());
    return db.select(sql, params);
}
} // namespace

Rows MilkSection::list(const MilkListOptions &o)
{
    return milkRows(c.db, o,
                    QStringLiteral("mp.*, mp.rowid AS row_key, a.name AS animal_name, a.boucle_number"));
}

// The reader ignores its first argument and returns up to `limit` rows per call, continuing where
// the last call stopped. `db` is captured by reference, so it must outlive the reader.
std::function<Rows(int, int)> store::milkExportReader(Database &db, const MilkListOptions &o)
{
    // Sorting every selected row once costs less than walking the date index, which visits the
    // table in no order; the unary + keeps the planner from walking it.
    Params params;
    const QString sql =
        QStringLiteral(
            "SELECT mp.date, mp.session, mp.quantity, mp.notes, mp.is_synced, a.name AS animal_name, "
            "a.boucle_number") +
        kMilkFrom + milkWhere(o, params) +
        QStringLiteral(" ORDER BY +mp.date DESC, +mp.created_at DESC, +mp.rowid DESC");
    // The statement runs from the first read on, and is released when the reader is dropped,
    // read to its end or not.
    struct Cursor {
        Statement *st = nullptr;
        Statement::Layout layout{};
        bool done = false;
        Cursor() = default;
        Cursor(const Cursor &) = delete;
        Cursor &operator=(const Cursor &) = delete;
        // The statement comes from db.prepare and is only reset here, never deleted. This runs
        // when the last copy of the lambda drops the shared Cursor.
        ~Cursor()
        {
            if (st)
                st->reset();
        }
    };
    auto cursor = std::make_shared<Cursor>();
    return [&db, sql, params, cursor](int, int limit) {
        Rows rows;
        // Preparing and binding wait until the first call.
        if (!cursor->st) {
            cursor->st = &db.prepare(sql);
            cursor->st->bindAll(params);
        }
        // A limit of 0 or less returns an empty page without stepping. Once step() reports the
        // end, every later call returns empty.
        while (!cursor->done && rows.size() < limit) {
            if (!cursor->st->step()) {
                cursor->done = true;
                break;
            }
            // The column layout is read once, from the first row ever stepped, and reused for
            // every later row.
            if (rows.isEmpty() && cursor->layout.names.isEmpty())
                cursor->layout = cursor->st->layout();
            rows.append(cursor->st->row(cursor->layout));
        }
        return rows;
    };
}

namespace {
// Whether a milk read filters by animal only, so its count and sums come from each animal's
// summed yields.
bool byAnimalOnly(const MilkListOptions &o)
{
    // Animal id, farm and search can still apply; they are all handled by milkFiguresWhere.
    return o.session.isEmpty() && o.sessionClass.isEmpty() && o.from.isEmpty() && o.to.isEmpty();
}

// The summed yields of the animals a milk read keeps, its values appended to `params`.
QString milkFiguresWhere(const MilkListOptions &o, Params &params)
{
    // Applies the same animal conditions as the row reads, so figures leave out animals the server
    // deleted.
    QString where = QStringLiteral(" FROM milk_figures f JOIN animals a ON a.id = f.animal_id WHERE ") +
                    milkAnimalWhere(o, params);
    if (!o.animalId.isEmpty()) {
        params << o.animalId;
        where += QStringLiteral(" AND f.animal_id = ?%1").arg(params.size());
    }
    return where;
}
} // namespace

qint64 MilkSection::count(const MilkListOptions &o)
{
    Params params;
    // With only animal filters, the count is the sum of each kept animal's stored yield count,
    // without visiting the yields.
    if (byAnimalOnly(o))
        return c.db
            .scalar(QStringLiteral("SELECT COALESCE(SUM(f.yields), 0)") + milkFiguresWhere(o, params), params)
            .toLongLong();
    // Otherwise the yields are counted in the set form, with no join on animals.
    const QString where = milkWhere(o, params, true);
    return c.db.scalar(QStringLiteral("SELECT COUNT(*)") + kMilkOnlyFrom + where, params).toLongLong();
}

MilkStats MilkSection::stats(const QString &fromDay, const QString &toDay)
{
    MilkStats out;
    Params figures;
    // Empty options keep every animal the server did not delete. TOTAL returns 0.0 over no rows,
    // so the sums never come back NULL.
    if (const auto row =
            c.db.selectOne(QStringLiteral("SELECT COALESCE(SUM(f.yields), 0) AS n, TOTAL(f.total) AS total, "
                                          "TOTAL(f.morning) AS morning, TOTAL(f.evening) AS evening") +
                               milkFiguresWhere({}, figures),
                           figures)) {
        out.records = row->value(QLatin1String("n")).toInteger();
        // The mean is the summed quantity over the summed yield count. Example: 3 yields totalling
        // 30 give 10. With no yields it is 0, avoiding a division by zero.
        out.average =
            out.records > 0 ? row->value(QLatin1String("total")).toDouble() / double(out.records) : 0;
        out.morning = row->value(QLatin1String("morning")).toDouble();
        out.evening = row->value(QLatin1String("evening")).toDouble();
    }
    // Dates may carry a time: the last day runs up to the next one.
    Params params;
    const QString where = milkWhere({}, params);
    // The upper bound is the day after toDay, exclusive, so a timestamp late on toDay still
    // counts. If toDay is unreadable, addDays gives an empty string, no date sorts below it, and
    // byDay stays empty.
    params << fromDay << store::addDays(toDay, 1);
    const Rows days =
        c.db.select(QStringLiteral("SELECT substr(mp.date, 1, 10) AS day, SUM(mp.quantity) AS total") +
                        kMilkFrom + where +
                        QStringLiteral(" AND mp.date >= ?%1 AND mp.date < ?%2 GROUP BY day")
                            .arg(params.size() - 1)
                            .arg(params.size()),
                    params);
    // Only days with yields get a key. The screens must treat a missing day as no yield.
    for (const Row &d : days)
        out.byDay.insert(d.value(QLatin1String("day")).toString(),
                         d.value(QLatin1String("total")).toDouble());
    return out;
}

Rows MilkSection::boardCandidates(const QString &calvedSince, const QString &yieldSince)
{
    // The latest calving of every cow is grouped once; the latest yield of each cow comes from its
    // own rows (index on animal_id, date, created_at): greatest date, then the last created. Ties of
    // the list's order fall to the last inserted animal.
    static const QString sql = QStringLiteral(
        "SELECT a.id, a.name, a.boucle_number, a.status, a.updated_at, c.latest_calving, "
        "lp.date AS last_date, lp.quantity AS last_quantity FROM animals a "
        "LEFT JOIN (SELECT rc.animal_id, MAX(substr(rc.calving_date, 1, 10)) AS latest_calving "
        "FROM reproduction_cycles rc WHERE rc.deleted_at IS NULL AND COALESCE(rc.calving_date, '') != '' "
        "AND COALESCE(rc.is_initial_without_calving, 0) IN (0, '0', '', 'false') GROUP BY rc.animal_id) c "
        "ON c.animal_id = a.id "
        "LEFT JOIN milk_productions lp ON lp.rowid = (SELECT mp.rowid FROM milk_productions mp "
        "WHERE mp.animal_id = a.id AND mp.deleted_at IS NULL ORDER BY mp.date DESC, mp.created_at DESC "
        "LIMIT 1) "
        "WHERE a.sortie IS NULL AND a.deleted_at IS NULL AND a.sex = 'femelle' "
        "AND (a.status = 'postpartum' OR c.latest_calving >= ?1 OR lp.date >= ?2) "
        "ORDER BY a.updated_at DESC, a.rowid DESC");
    // The sex must be exactly 'femelle'. The initial flag counts as false when it is NULL, 0, '0',
    // '' or 'false'. Both bounds compare as text against the first ten characters of the calving
    // date and against the raw yield date.
    return c.db.select(sql, {calvedSince, yieldSince});
}

Row MilkSection::create(const QJsonObject &r)
{
    const QString id = newUuid();
    // The session falls back to milking_slot and then to "TOTAL", which milkWhere puts in the
    // total class. Only the session column is written.
    QString session = store::text(r, "session");
    if (session.isEmpty())
        session = store::text(r, "milking_slot");
    if (session.isEmpty())
        session = QStringLiteral("TOTAL");
    return store::insertAndLog(c, "milk_production", "milk_productions", id,
                               {QStringLiteral("id"), QStringLiteral("animal_id"), QStringLiteral("quantity"),
                                QStringLiteral("date"), QStringLiteral("session"), QStringLiteral("notes"),
                                QStringLiteral("is_synced"), QStringLiteral("created_at")},
                               {id, field(r, "animal_id"), field(r, "quantity"), field(r, "date"), session,
                                field(r, "notes"), 0, c.now()},
                               "Milk production insert failed");
}

Row MilkSection::update(const QString &id, const QJsonObject &patch)
{
    // Only these four columns can be patched, and a patched session gets no fallback.
    return store::patchUpdate(c, "milk_production", "milk_productions", id, patch,
                              {"quantity", "date", "session", "notes"}, "Milk production update failed");
}

void MilkSection::remove(const QString &id)
{
    store::hardDelete(c, "milk_production", "milk_productions", id);
}

// ---- sante -----------------------------------------------------------------------------------

namespace {
// The WHERE clause of a health read (events and animals the server did not delete), its values
// appended to `params`.
QString santeWhere(const SanteListOptions &o, Params &params)
{
    // Events whose animal row is missing are dropped by the inner join, as are events of deleted
    // animals.
    QStringList where{QStringLiteral("sr.deleted_at IS NULL"), QStringLiteral("a.deleted_at IS NULL")};
    if (!o.animalId.isEmpty()) {
        params << o.animalId;
        where << QStringLiteral("sr.animal_id = ?%1").arg(params.size());
    }
    if (!o.type.isEmpty()) {
        params << o.type;
        where << QStringLiteral("sr.type = ?%1").arg(params.size());
    }
    // search and text can both be set; their conditions are joined with AND.
    if (!o.search.isEmpty()) {
        params << store::likePattern(o.search);
        where << QStringLiteral("(a.name LIKE ?%1 OR a.boucle_number LIKE ?%1)").arg(params.size());
    }
    if (!o.elevageId.isEmpty()) {
        params << o.elevageId;
        where << QStringLiteral("a.elevage_id = ?%1").arg(params.size());
    }
    if (!o.text.isEmpty()) {
        params << store::likePattern(o.text);
        where << QStringLiteral("(a.name LIKE ?%1 OR a.boucle_number LIKE ?%1 OR sr.vet_name LIKE ?%1 OR "
                                "sr.description LIKE ?%1)")
                     .arg(params.size());
    }
    if (!o.from.isEmpty()) {
        params << o.from;
        where << QStringLiteral("sr.date >= ?%1").arg(params.size());
    }
    if (!o.to.isEmpty()) {
        params << o.to;
        where << QStringLiteral("sr.date <= ?%1").arg(params.size());
    }
    return where.join(QStringLiteral(" AND "));
}
} // namespace

Rows SanteSection::list(const SanteListOptions &o)
{
    Params params;
    const QString where = santeWhere(o, params);
    QString sql = QStringLiteral("SELECT sr.*, a.name AS animal_name, a.boucle_number FROM sante_records sr "
                                 "JOIN animals a ON a.id = sr.animal_id WHERE ") +
                  where;
    // This list pages by offset only, with no `after` key.
    params << o.limit << o.offset;
    // The row key settles ties of date, so pages never overlap.
    sql += QStringLiteral(" ORDER BY sr.date DESC, sr.rowid DESC LIMIT ?%1 OFFSET ?%2")
               .arg(params.size() - 1)
               .arg(params.size());
    return c.db.select(sql, params);
}

qint64 SanteSection::count(const SanteListOptions &o)
{
    Params params;
    const QString where = santeWhere(o, params);
    return c.db
        .scalar(QStringLiteral(
                    "SELECT COUNT(*) FROM sante_records sr JOIN animals a ON a.id = sr.animal_id WHERE ") +
                    where,
                params)
        .toLongLong();
}

SanteCounts SanteSection::counts()
{
    SanteCounts out;
    Params params;
    // With empty options, only the deleted_at conditions apply, so the counters cover every event
    // still shown.
    const QString where = santeWhere({}, params);
    const Rows rows = c.db.select(
        QStringLiteral(
            "SELECT COALESCE(sr.type, '') AS type, COUNT(*) AS n, COALESCE(SUM(sr.is_synced = 0), 0) "
            "AS unsynced FROM sante_records sr JOIN animals a ON a.id = sr.animal_id WHERE ") +
            where + QStringLiteral(" GROUP BY COALESCE(sr.type, '')"),
        params);
    // The total is the sum of the per-type groups. A NULL type is grouped under "" in the same key
    // as an empty type.
    for (const Row &r : rows) {
        const int n = r.value(QLatin1String("n")).toInt();
        out.total += n;
        out.unsynced += r.value(QLatin1String("unsynced")).toInt();
        out.byType[r.value(QLatin1String("type")).toString()] += n;
    }
    return out;
}

Row SanteSection::create(const QJsonObject &r)
{
    const QString id = newUuid();
    return store::insertAndLog(c, "sante", "sante_records", id,
                               {QStringLiteral("id"), QStringLiteral("animal_id"), QStringLiteral("type"),
                                QStringLiteral("description"), QStringLiteral("date"),
                                QStringLiteral("vet_name"), QStringLiteral("is_synced"),
                                QStringLiteral("created_at")},
                               {id, field(r, "animal_id"), field(r, "type"), field(r, "description"),
                                field(r, "date"), field(r, "vet_name"), 0, c.now()},
                               "Sante record insert failed");
}

Row SanteSection::update(const QString &id, const QJsonObject &patch)
{
    // Pulled records also carry consultation_date, which the screens and the push read before
    // date: a new date goes into both, or the old one would come back.
    QJsonObject fields = patch;
    // consultation_date is mirrored only when the patch carries date. A patch that carries
    // consultation_date on its own also passes, since it is in the allowed list.
    if (patch.contains(QLatin1String("date")))
        fields.insert(QStringLiteral("consultation_date"), patch.value(QLatin1String("date")));
    return store::patchUpdate(c, "sante", "sante_records", id, fields,
                              {"type", "description", "date", "consultation_date", "vet_name"},
                              "Sante record update failed");
}

void SanteSection::remove(const QString &id)
{
    store::hardDelete(c, "sante", "sante_records", id);
}

} // namespace hestal
