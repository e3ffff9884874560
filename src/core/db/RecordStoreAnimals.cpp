/*
 * Reads and writes the animals table for the screens. list() and count() share one WHERE builder,
 * so a count always matches the list it pages, and counts() gives totals over the whole register.
 * Every write runs inside c.db.transaction, where it writes the rows, queues change-log entries
 * and then rereads the row through kSelectAnimal, so callers get the row as stored. onboard()
 * builds on insertAnimal: it checks dates first, inserts the animal as ACTIVE, may add a cycle and
 * an insemination, and then overwrites the status. remove() marks an exit in sortie rather than
 * deleting the row.
 */
#include "core/db/RecordStore.h"

#include "core/util/Clock.h"
#include "core/util/DayMath.h"
#include "core/util/Error.h"
#include "core/util/Ids.h"

namespace hestal {

using store::field;
using store::text;

namespace {
// The reread after a write has no deleted_at filter, unlike get(), so a write to a row the server
// deleted still returns that row.
const QString kSelectAnimal = QStringLiteral("SELECT * FROM animals WHERE id = ?1");
// These columns keep updated_at and id, so the last row of a shownOnly page can still feed
// AnimalListOptions::after.
const QString kShownColumns = QStringLiteral(
    "id, name, boucle_number, birth_date, race, sex, status, elevage_id, is_synced, updated_at");

// Accepts the exact French form or "MALE" in any case. Any other value, empty included, counts as
// not male.
bool isMale(const QString &sex)
{
    return sex == QStringLiteral("mâle") || sex.compare(QLatin1String("MALE"), Qt::CaseInsensitive) == 0;
}
} // namespace

namespace {
// The WHERE clause of a list and its count, with its values appended to `params`.
QString animalFilter(const AnimalListOptions &o, Params &params)
{
    // Animals out of the register (sortie) and rows the server deleted are never listed.
    QStringList where{QStringLiteral("sortie IS NULL"), QStringLiteral("deleted_at IS NULL")};
    if (!o.elevageId.isEmpty()) {
        // Each placeholder number is the size of params right after its value is appended. With a
        // farm and a search, the farm is ?1 and the pattern is ?2, which both sides of the OR
        // reuse.
        params << o.elevageId;
        where << QStringLiteral("elevage_id = ?%1").arg(params.size());
    }
    // Only a search text asks for a name or tag: animals with neither are listed too.
    if (!o.search.isEmpty()) {
        params << store::likePattern(o.search);
        where << QStringLiteral("(name LIKE ?%1 OR boucle_number LIKE ?%1)").arg(params.size());
    }
    // Race, sex and status each add an equality test only when non-empty. Their numbers continue
    // from the values already appended: with a search and a sex only, the search is ?1 and the sex
    // is ?2.
    const std::pair<const QString *, QString> equal[] = {{&o.race, QStringLiteral("race")},
                                                         {&o.sex, QStringLiteral("sex")},
                                                         {&o.status, QStringLiteral("status")}};
    for (const auto &[value, column] : equal) {
        if (value->isEmpty())
            continue;
        params << *value;
        where << QStringLiteral("%1 = ?%2").arg(column).arg(params.size());
    }
    return where.join(QStringLiteral(" AND "));
}
} // namespace

Rows AnimalsSection::list(const AnimalListOptions &o)
{
    Params params;
    QString where = animalFilter(o, params);
    // The row-value comparison keeps only the rows strictly after the given one in the descending
    // (updated_at, id) order. This matches the ORDER BY, so the index is walked from that point
    // on.
    if (o.after) {
        params << o.after->first << o.after->second;
        where +=
            QStringLiteral(" AND (updated_at, id) < (?%1, ?%2)").arg(params.size() - 1).arg(params.size());
    }
    // Limit and offset are appended last, so they take the two highest numbers. With `after` set
    // the offset is forced to 0, because the tuple test already skips the rows read. SQLite reads
    // a negative LIMIT as no limit.
    params << o.limit << (o.after ? 0 : o.offset);
    // The id breaks ties of one update time, so pages read one after another neither repeat nor
    // skip a row.
    const QString sql = QStringLiteral("SELECT %1 FROM animals WHERE %2 ORDER BY updated_at DESC, id DESC "
                                       "LIMIT ?%3 OFFSET ?%4")
                            .arg(o.shownOnly ? kShownColumns : QStringLiteral("*"), where)
                            .arg(params.size() - 1)
                            .arg(params.size());
    return c.db.select(sql, params);
}

qint64 AnimalsSection::count(const AnimalListOptions &o)
{
    Params params;
    const QString where = animalFilter(o, params);
    // Same filter as list() but without `after`, limit or offset. A missing row reads as 0.
    const auto row =
        c.db.selectOne(QStringLiteral("SELECT COUNT(*) AS n FROM animals WHERE %1").arg(where), params);
    return row ? row->value(QLatin1String("n")).toInteger() : 0;
}

AnimalCounts AnimalsSection::counts()
{
    // SUM(is_synced = 0) counts the rows not yet pushed. COALESCE turns the NULL sum of an empty
    // table into 0.
    const auto row =
        c.db.selectOne(QStringLiteral("SELECT COUNT(*) AS total, COALESCE(SUM(is_synced = 0), 0) AS unsynced "
                                      "FROM animals WHERE sortie IS NULL AND deleted_at IS NULL"));
    if (!row)
        return {};
    return {row->value(QLatin1String("total")).toInt(), row->value(QLatin1String("unsynced")).toInt()};
}

std::optional<Row> AnimalsSection::get(const QString &id)
{
    // An animal the server deleted is gone for the screens, as if it had never been pulled.
    return c.db.selectOne(QStringLiteral("SELECT * FROM animals WHERE id = ?1 AND deleted_at IS NULL"), {id});
}

// Runs only inside a caller's transaction. created_at and updated_at both bind ?12, so a new
// animal starts with equal times and is_synced 0. The estimated-year flag is stored as 1 or 0
// through truthy. The CREATE entry carries no payload.
QString AnimalsSection::insertAnimal(const QJsonObject &r, const QString &status, const QString &now)
{
    const QString id = newUuid();
    c.db.execute(
        QStringLiteral("INSERT INTO animals (id, name, boucle_number, birth_date, is_birth_year_estimated, "
                       "race, sex, status, elevage_id, father_id, mother_id, is_synced, created_at, "
                       "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, ?12, ?12)"),
        {id, field(r, "name"), field(r, "boucle_number"), field(r, "birth_date"),
         store::truthy(r.value(QLatin1String("is_birth_year_estimated"))) ? 1 : 0, field(r, "race"),
         field(r, "sex"), status, field(r, "elevage_id"), field(r, "father_id"), field(r, "mother_id"), now});
    c.log.recordChange(QStringLiteral("animal"), id, QStringLiteral("CREATE"));
    return id;
}

Row AnimalsSection::create(const QJsonObject &r)
{
    const QString now = c.now();
    // An empty or absent status becomes ACTIVE.
    const QString status = text(r, "status").isEmpty() ? QStringLiteral("ACTIVE") : text(r, "status");
    return c.db.transaction([&] {
        const QString id = insertAnimal(r, status, now);
        auto row = c.db.selectOne(kSelectAnimal, {id});
        // A missing reread throws from inside the transaction callback.
        if (!row)
            throw Error(QStringLiteral("Animal insert failed"));
        return *row;
    });
}

Row AnimalsSection::onboard(const QJsonObject &r)
{
    const bool male = isMale(text(r, "sex"));
    // A bull has no reproductive situation: whatever the form sent, he starts as "virgin", with
    // neither cycle nor insemination.
    const QString onboarding = male ? QStringLiteral("virgin") : text(r, "onboarding_status");
    const QString lastCalving = text(r, "last_calving_date");
    const QString lastInsemination = text(r, "last_insemination_date");
    const QString dueDate = text(r, "estimated_due_date");

    // Dates are checked before anything is written.
    if (onboarding == QLatin1String("lactating") && lastCalving.isEmpty())
        throw Error(QStringLiteral("Date de vêlage requise pour une animale en lactation."));
    // Pregnant and dry are both handled as carrying. They need an insemination date or a due date;
    // a lactating animal needs a calving date.
    const bool carrying = onboarding == QLatin1String("pregnant") || onboarding == QLatin1String("dry");
    if (carrying && lastInsemination.isEmpty() && dueDate.isEmpty())
        throw Error(QStringLiteral("Date d'insémination ou date prévue requise."));

    const QString now = c.now();
    return c.db.transaction([&] {
        const QString id = insertAnimal(r, QStringLiteral("ACTIVE"), now);
        const QString setStatus =
            QStringLiteral("UPDATE animals SET status = ?1, is_synced = 0, updated_at = ?2 WHERE id = ?3");

        // The cycle's calving_date and lactation_start both bind ?3, the calving date. The animal
        // then becomes postpartum.
        if (onboarding == QLatin1String("lactating")) {
            const QString cycleId = newUuid();
            c.db.execute(
                QStringLiteral("INSERT INTO reproduction_cycles (id, animal_id, calving_date, "
                               "is_initial_without_calving, lactation_start, status, is_synced, created_at) "
                               "VALUES (?1, ?2, ?3, 0, ?3, 'actif', 0, ?4)"),
                {cycleId, id, lastCalving, now});
            c.log.recordChange(QStringLiteral("cycle"), cycleId, QStringLiteral("CREATE"));
            // setStatus queues no change-log entry of its own; the animal's CREATE entry is the
            // only one for it.
            c.db.execute(setStatus, {QStringLiteral("postpartum"), now, id});
        } else if (carrying) {
            // A 280-day span links the two dates. With only a due date, the insemination is placed
            // 280 days before it; with only an insemination date, the due date is 280 days after
            // it. If the given date is unreadable, addDays yields an empty string.
            const QString inseminationDate =
                !lastInsemination.isEmpty() ? lastInsemination : store::addDays(dueDate, -280);
            const QString due = !dueDate.isEmpty() ? dueDate : store::addDays(inseminationDate, 280);
            const QString cycleId = newUuid();
            // The carrying cycle is flagged initial without calving and stores the insemination
            // date in calving_date. Its CREATE entry carries these fields as a payload.
            c.db.execute(QStringLiteral("INSERT INTO reproduction_cycles (id, animal_id, calving_date, "
                                        "is_initial_without_calving, status, is_synced, created_at) "
                                        "VALUES (?1, ?2, ?3, 1, 'actif', 0, ?4)"),
                         {cycleId, id, inseminationDate, now});
            c.log.recordChange(QStringLiteral("cycle"), cycleId, QStringLiteral("CREATE"),
                               QJsonObject{{QStringLiteral("id"), cycleId},
                                           {QStringLiteral("animal_id"), id},
                                           {QStringLiteral("calving_date"), inseminationDate},
                                           {QStringLiteral("is_initial_without_calving"), true}});
            const QString inseminationId = newUuid();
            // The insemination is recorded as number '1', artificial and 'réussie', so
            // InseminationStats counts it as a success.
            c.db.execute(QStringLiteral(
                             "INSERT INTO inseminations (id, animal_id, cycle_id, date, number, type, "
                             "status, expected_calving_date, is_synced, created_at) VALUES (?1, ?2, ?3, ?4, "
                             "'1', 'artificielle', 'réussie', ?5, 0, ?6)"),
                         {inseminationId, id, cycleId, inseminationDate, due, now});
            c.log.recordChange(QStringLiteral("insemination"), inseminationId, QStringLiteral("CREATE"),
                               QJsonObject{{QStringLiteral("id"), inseminationId},
                                           {QStringLiteral("animal_id"), id},
                                           {QStringLiteral("cycle_id"), cycleId},
                                           {QStringLiteral("date"), inseminationDate},
                                           {QStringLiteral("number"), QStringLiteral("1")},
                                           {QStringLiteral("status"), QStringLiteral("réussie")},
                                           {QStringLiteral("expected_calving_date"), due}});
            // The status becomes the onboarding value itself: pregnant or dry.
            c.db.execute(setStatus, {onboarding, now, id});
        } else {
            // The age the wizard shows, in whole calendar months up to the local today.
            const int months = days::ageInMonths(text(r, "birth_date"), c.clock.today()).value_or(0);
            const QString status =
                months < 15 ? QStringLiteral("calf")
                            : (male ? QStringLiteral("other") : QStringLiteral("ready_for_breeding"));
            c.db.execute(setStatus, {status, now, id});
        }

        auto row = c.db.selectOne(kSelectAnimal, {id});
        if (!row)
            throw Error(QStringLiteral("Animal onboard insert failed"));
        return *row;
    });
}

Row AnimalsSection::update(const QJsonObject &r)
{
    const QString id = text(r, "id");
    const QString now = c.now();
    return c.db.transaction([&] {
        // field binds NULL for absent or null keys, and COALESCE then keeps the stored value, so
        // this update can change a column but never clear it. sex and elevage_id are not touched
        // here.
        c.db.execute(
            QStringLiteral("UPDATE animals SET name = COALESCE(?1, name), "
                           "boucle_number = COALESCE(?2, boucle_number), race = COALESCE(?3, race), "
                           "sortie = COALESCE(?4, sortie), birth_date = COALESCE(?5, birth_date), "
                           "status = COALESCE(?6, status), is_synced = 0, updated_at = ?7 WHERE id = ?8"),
            {field(r, "name"), field(r, "boucle_number"), field(r, "race"), field(r, "sortie"),
             field(r, "birth_date"), field(r, "status"), now, id});
        // The entry is queued even when no row matched. The reread then finds nothing and the call
        // throws.
        c.log.recordChange(QStringLiteral("animal"), id, QStringLiteral("UPDATE"));
        auto row = c.db.selectOne(kSelectAnimal, {id});
        if (!row)
            throw Error(QStringLiteral("Animal update failed"));
        return *row;
    });
}

void AnimalsSection::remove(const QString &id)
{
    const QString now = c.now();
    // The row stays and sortie is set to 'DELETED'. list(), count() and counts() drop it through
    // `sortie IS NULL`, while get(), which filters only deleted_at, still returns it.
    c.db.transaction([&] {
        const auto result = c.db.execute(
            QStringLiteral(
                "UPDATE animals SET sortie = 'DELETED', is_synced = 0, updated_at = ?1 WHERE id = ?2"),
            {now, id});
        // Deleting an unknown id does nothing, so it must not send a delete either.
        if (result.rowsAffected > 0)
            c.log.recordChange(QStringLiteral("animal"), id, QStringLiteral("DELETE"));
    });
}

} // namespace hestal
