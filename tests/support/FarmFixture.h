/*
 * Creates farms, animals, inseminations, cycles, notifications and heat events in a test database.
 * Most builders call the RecordStore's create and then run an UPDATE through the same Database to
 * force the values a test needs. notification() writes its row with SQL alone. Each builder
 * returns the row's id so calls chain: farm() feeds animal(), and animal() feeds the reproduction
 * records. The fixture keeps a reference to the Database, so that database must outlive it.
 */
#pragma once
// Builds reproduction records for the engine tests through the record store, with plain SQL
// only for what the store never writes (a left animal, an onboarding cycle, raw statuses).
#include "core/db/RecordStore.h"

#include <QJsonObject>
#include <optional>

namespace hestal::test {

class FarmFixture {
public:
    // The store is built over the same db that the raw SQL uses, so both write to one set of
    // tables.
    FarmFixture(Database &db, const Clock &clock) : db(db), store(db, clock) {}

    QString farm(const QString &name = QStringLiteral("Ferme"))
    {
        return store.elevages.create(QJsonObject{{QStringLiteral("name"), name}})
            .value(QStringLiteral("id"))
            .toString();
    }

    // Every animal is created female. An empty name or boucle leaves that field out of the record
    // instead of storing an empty string.
    QString animal(const QString &farmId, const QString &name, const QString &boucle = {})
    {
        QJsonObject r{{QStringLiteral("elevage_id"), farmId},
                      {QStringLiteral("sex"), QStringLiteral("femelle")}};
        if (!name.isEmpty())
            r.insert(QStringLiteral("name"), name);
        if (!boucle.isEmpty())
            r.insert(QStringLiteral("boucle_number"), boucle);
        return store.animals.create(r).value(QStringLiteral("id")).toString();
    }

    void leaveHerd(const QString &animalId, const QString &sortie = QStringLiteral("2024-01-01"))
    {
        // Writes sortie directly, with 2024-01-01 unless a date is given.
        db.execute(QStringLiteral("UPDATE animals SET sortie = ?1 WHERE id = ?2"), {sortie, animalId});
    }

    // status: nullopt stores NULL; any text is stored as given (the store would default "").
    QString insemination(const QString &animalId, const QString &date, const std::optional<QString> &status,
                         const QString &expectedCalving = {})
    {
        QJsonObject r{{QStringLiteral("animal_id"), animalId}, {QStringLiteral("date"), date}};
        // An empty expectedCalving leaves the field unset, so the store decides that column.
        if (!expectedCalving.isEmpty())
            r.insert(QStringLiteral("expected_calving_date"), expectedCalving);
        const QString id = store.inseminations.create(r).value(QStringLiteral("id")).toString();
        // Runs after create and targets the id it returned, so it replaces whatever status create
        // stored.
        db.execute(QStringLiteral("UPDATE inseminations SET status = ?1 WHERE id = ?2"),
                   {status ? QVariant(*status) : QVariant(), id});
        return id;
    }

    // A cycle as the screens create it, or (initial with a calving date) as onboarding stores it.
    QString cycle(const QString &animalId, const QString &calvingDate, bool initial = false,
                  const QString &status = QStringLiteral("ACTIVE"), const QString &nextIa = {})
    {
        // An empty calvingDate or nextIa is left out of the create record. The UPDATE below then
        // writes NULL for an empty calvingDate.
        QJsonObject r{{QStringLiteral("animal_id"), animalId},
                      {QStringLiteral("is_initial_without_calving"), initial}};
        if (!calvingDate.isEmpty())
            r.insert(QStringLiteral("calving_date"), calvingDate);
        if (!nextIa.isEmpty())
            r.insert(QStringLiteral("next_ia_date"), nextIa);
        const QString id = store.cycles.create(r).value(QStringLiteral("id")).toString();
        // Forces status and calving_date after create, so a test can store any status and an
        // initial cycle can keep its calving date.
        db.execute(
            QStringLiteral("UPDATE reproduction_cycles SET status = ?1, calving_date = ?2 WHERE id = ?3"),
            {status, calvingDate.isEmpty() ? QVariant() : QVariant(calvingDate), id});
        return id;
    }

    void notification(const QString &id, const QString &animalId, const QString &createdAt, bool read = false,
                      const QString &title = QStringLiteral("Alerte"))
    {
        // The type and message are fixed. An empty animalId stores NULL, and read is stored as 1
        // or 0.
        db.execute(
            QStringLiteral(
                "INSERT INTO notifications (id, type, title, message, animal_id, read, created_at) "
                "VALUES (?1, 'reproduction_alert', ?2, 'Message', ?3, ?4, ?5)"),
            {id, title, animalId.isEmpty() ? QVariant() : QVariant(animalId), read ? 1 : 0, createdAt});
    }

    QString heatEvent(const QString &id, const QString &animalId, double score, std::optional<double> deltaT,
                      const QString &confidence = QStringLiteral("HIGH"),
                      const QString &status = QStringLiteral("DETECTED"))
    {
        // The caller picks the id and detected_at is fixed. The function returns the given id
        // rather than one read back from the store.
        QJsonObject r{{QStringLiteral("id"), id},
                      {QStringLiteral("animal_id"), animalId},
                      {QStringLiteral("heat_score"), score},
                      {QStringLiteral("confidence"), confidence},
                      {QStringLiteral("status"), status},
                      {QStringLiteral("detected_at"), QStringLiteral("2024-03-05T08:00:00.000Z")}};
        // With deltaT as nullopt, the record carries no delta_t field at all.
        if (deltaT)
            r.insert(QStringLiteral("delta_t"), *deltaT);
        store.heat.eventsCreate(r);
        return id;
    }

    Database &db;
    RecordStore store;
};

} // namespace hestal::test
