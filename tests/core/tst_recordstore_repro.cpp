// Inseminations, cycles, notifications, heat data and settings through the record store.
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;

namespace {

// Gives each test a fresh temporary database, a clock fixed at the shared test instant, a record
// store over both, and one farm. Members are built in declaration order, so t and clock must stay
// above store, and store must stay above farm, which calls into it during construction.
struct Fixture {
    test::TempDatabase t;
    FixedClock clock{test::defaultTestNow()};
    RecordStore store{t.db(), clock};
    // The farm's id is read back from the created row, and every animal made through animal()
    // belongs to this farm.
    QString farm = store.elevages.create({{QStringLiteral("name"), QStringLiteral("Ferme")}})
                       .value(QStringLiteral("id"))
                       .toString();
    Database &db() { return t.db(); }
    // Creates an animal in the fixture's farm and returns its id. The status defaults to ACTIVE,
    // so a test that needs a different starting status passes it explicitly, as the cycle-list
    // test does with a pregnant cow.
    QString animal(const QString &name, const QString &status = QStringLiteral("ACTIVE"))
    {
        return store.animals
            .create({{QStringLiteral("elevage_id"), farm},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("status"), status}})
            .value(QStringLiteral("id"))
            .toString();
    }
    // Flattens one column of a result to strings in row order, so a QCOMPARE against a QStringList
    // checks both which rows came back and their order.
    QStringList column(const Rows &rows, const char *name)
    {
        QStringList out;
        for (const Row &r : rows)
            out << r.value(QLatin1String(name)).toString();
        return out;
    }
};

} // namespace

// Each slot builds its own Fixture, so no test sees another's rows. Each data-driven slot pairs
// with the _data slot of the same name, which QtTest runs first to fill the rows that QFETCH
// reads.
class RecordStoreReproTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Unless the record gives one, each expected calving date is the date part plus 280 days.
    // Trace of the first row: 2024-01-10 plus 31 days is 2024-02-10, plus 29 for the leap February
    // is 2024-03-10, and so on until 274 days reach 2024-10-10; six more days give 2024-10-16.
    void inseminationDefaults_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << QJsonObject{{QStringLiteral("date"), QStringLiteral("2024-01-10")}}
                                  << "artificielle"
                                  << "en_attente"
                                  << "2024-10-16";
        // 2023-06-01 plus 274 days reaches 2024-03-01 only because February 2024 has 29 days, and
        // six more days give 2024-03-07. Counting February as 28 days would land on 2024-03-08,
        // one day late.
        QTest::newRow("leap day within the 280 days")
            << QJsonObject{{QStringLiteral("date"), QStringLiteral("2023-06-01")}} << "artificielle"
            << "en_attente"
            << "2024-03-07";
        // Crosses into 2025, a non-leap year: 2024-12-31 plus 280 days is 2025-10-07.
        QTest::newRow("year end") << QJsonObject{{QStringLiteral("date"), QStringLiteral("2024-12-31")}}
                                  << "artificielle"
                                  << "en_attente"
                                  << "2025-10-07";
        // When type, status and expected date are all given, they are stored as sent and no date
        // is computed; 2024-10-01 is not 280 days after 2024-01-10.
        QTest::newRow("given values")
            << QJsonObject{{QStringLiteral("date"), QStringLiteral("2024-01-10")},
                           {QStringLiteral("type"), QStringLiteral("naturelle")},
                           {QStringLiteral("status"), QStringLiteral("réussie")},
                           {QStringLiteral("expected_calving_date"), QStringLiteral("2024-10-01")}}
            << "naturelle"
            << "réussie"
            << "2024-10-01";
        // Only the date part of a timestamp counts: 2024-02-29 plus 280 days is 2024-12-05,
        // whatever the time of day.
        QTest::newRow("timestamp date")
            << QJsonObject{{QStringLiteral("date"), QStringLiteral("2024-02-29T10:00:00.000Z")}}
            << "artificielle"
            << "en_attente"
            << "2024-12-05";
    }
    // Adds an animal to each row's record, because an insemination needs one, then checks the
    // values filled on create. is_synced starts at 0, so the new row waits for sync; method is a
    // separate column left at its default and is not derived from type.
    void inseminationDefaults()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        Fixture f;
        record.insert(QStringLiteral("animal_id"), f.animal(QStringLiteral("Lola")));
        const Row r = f.store.inseminations.create(record);
        QCOMPARE(r.value(QStringLiteral("type")).toString(), type);
        QCOMPARE(r.value(QStringLiteral("status")).toString(), status);
        QCOMPARE(r.value(QStringLiteral("expected_calving_date")).toString(), expected);
        QCOMPARE(r.value(QStringLiteral("is_synced")).toInt(), 0);
        QCOMPARE(r.value(QStringLiteral("method")).toString(),
                 QStringLiteral("ARTIFICIAL")); // column default, untouched
    }

    // Maps each result to the animal's new status and the diagnosis date. réussie gives pregnant,
    // while échouée and en_attente both give breeding. Only a decided result stamps a diagnosis
    // date, which is the calendar date in the clock's own time zone.
    void inseminationResultMovesTheAnimal_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDateTime>("now"); // invalid: the fixture's 2024-03-05T08:15:30.123Z (UTC)
        QTest::addColumn<QString>("animalStatus");
        QTest::addColumn<QString>("diagnosisDate"); // empty: NULL
        // An invalid QDateTime leaves the clock at its fixed instant, so the decided results are
        // diagnosed on 2024-03-05.
        QTest::newRow("success") << "réussie" << QDateTime() << "pregnant"
                                 << "2024-03-05";
        QTest::newRow("failure") << "échouée" << QDateTime() << "breeding"
                                 << "2024-03-05";
        QTest::newRow("pending") << "en_attente" << QDateTime() << "breeding"
                                 << "";
        // 00:30 on 2024-03-06 in Algiers, still 2024-03-05 in UTC: the diagnosis is of the 6th.
        QTest::newRow("success at 00:30, UTC+1")
            << "réussie" << QDateTime(QDate(2024, 3, 6), QTime(0, 30), QTimeZone(3600)) << "pregnant"
            << "2024-03-06";
    }
    // Creates a pending insemination and optionally moves the clock and its zone. It then marks
    // everything synced and pushed, so the only pending change_log rows afterwards are the ones
    // updateResult writes.
    void inseminationResultMovesTheAnimal()
    {
        QFETCH(QString, status);
        QFETCH(QDateTime, now);
        QFETCH(QString, animalStatus);
        QFETCH(QString, diagnosisDate);
        Fixture f;
        const QString cow = f.animal(QStringLiteral("Lola"));
        const QString ins = f.store.inseminations
                                .create({{QStringLiteral("animal_id"), cow},
                                         {QStringLiteral("date"), QStringLiteral("2024-01-10")},
                                         {QStringLiteral("notes"), QStringLiteral("n1")}})
                                .value(QStringLiteral("id"))
                                .toString();
        // Both the instant and the zone are set, because the expected date is the local calendar
        // date. 00:30 at UTC+1 is 23:30 UTC on the 5th, yet the diagnosis is expected on the 6th.
        if (now.isValid()) {
            f.clock.set(now);
            f.clock.setTimeZone(now.timeZone());
        }
        // Clearing the sync state first lets the later is_synced == 0 check and the pending list
        // prove that updateResult itself marked the animal unsynced and logged both changes.
        f.db().execute(QStringLiteral("UPDATE animals SET is_synced = 1"));
        f.db().execute(QStringLiteral("UPDATE change_log SET status = 'pushed'"));
        f.store.inseminations.updateResult(ins, status);
        const Row i = *f.db().selectOne(QStringLiteral("SELECT * FROM inseminations WHERE id = ?1"), {ins});
        QCOMPARE(i.value(QStringLiteral("status")).toString(), status);
        // notes stays n1 because this call passes no notes. updated_at must equal the clock's
        // current ISO string, which after a clock change is that row's instant.
        QCOMPARE(i.value(QStringLiteral("notes")).toString(), QStringLiteral("n1"));
        QCOMPARE(i.value(QStringLiteral("updated_at")).toString(), f.clock.nowIso());
        QCOMPARE(i.value(QStringLiteral("diagnosis_date")).toString(), diagnosisDate);
        const Row a = *f.store.animals.get(cow);
        QCOMPARE(a.value(QStringLiteral("status")).toString(), animalStatus);
        QCOMPARE(a.value(QStringLiteral("is_synced")).toInt(), 0);
        // The animal's new status is a change of its own, pushed like any other.
        QStringList pending;
        for (const Row &e :
             f.db().select(QStringLiteral("SELECT entity_type, entity_id, operation FROM change_log "
                                          "WHERE status = 'pending' ORDER BY id")))
            pending << e.value(QStringLiteral("entity_type")).toString() + QStringLiteral(":") +
                           e.value(QStringLiteral("operation")).toString() + QStringLiteral(":") +
                           e.value(QStringLiteral("entity_id")).toString();
        // Order matters: ORDER BY id shows the insemination's UPDATE is logged before the
        // animal's.
        QCOMPARE(pending, (QStringList{QStringLiteral("insemination:UPDATE:") + ins,
                                       QStringLiteral("animal:UPDATE:") + cow}));
        // A third argument replaces the notes. The scalar query needs no WHERE because this
        // fixture holds only one insemination.
        f.store.inseminations.updateResult(ins, status, QStringLiteral("confirmé"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT notes FROM inseminations")).toString(),
                 QStringLiteral("confirmé"));
    }

    // An unknown id must be a no-op: no change_log entry is added and no animal's status changes.
    void inseminationResultOfAnUnknownIdWritesNothing()
    {
        Fixture f;
        const QString cow = f.animal(QStringLiteral("Lola"));
        const int entries = f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt();
        f.store.inseminations.updateResult(QStringLiteral("missing"), QStringLiteral("réussie"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt(), entries);
        QCOMPARE(f.store.animals.get(cow)->value(QStringLiteral("status")).toString(),
                 QStringLiteral("ACTIVE"));
    }

    // Soft deletion is written straight into deleted_at with SQL. Three kinds of rows must be left
    // out: an insemination with deleted_at, a cycle with deleted_at, and any row whose animal has
    // deleted_at, even when the row itself has none.
    void serverDeletedRowsAreLeftOut()
    {
        Fixture f;
        const QString lola = f.animal(QStringLiteral("Lola")), gone = f.animal(QStringLiteral("Supprimée"));
        const QString kept = f.store.inseminations
                                 .create({{QStringLiteral("animal_id"), lola},
                                          {QStringLiteral("date"), QStringLiteral("2024-01-10")}})
                                 .value(QStringLiteral("id"))
                                 .toString();
        const QString goneIns = f.store.inseminations
                                    .create({{QStringLiteral("animal_id"), lola},
                                             {QStringLiteral("date"), QStringLiteral("2024-02-10")}})
                                    .value(QStringLiteral("id"))
                                    .toString();
        f.store.inseminations.create(
            {{QStringLiteral("animal_id"), gone}, {QStringLiteral("date"), QStringLiteral("2024-01-20")}});
        const QString keptCycle =
            f.store.cycles
                .create({{QStringLiteral("animal_id"), lola},
                         {QStringLiteral("calving_date"), QStringLiteral("2023-05-01")}})
                .value(QStringLiteral("id"))
                .toString();
        // One second apart, so Lola's two cycles carry different creation times.
        f.clock.advanceMs(1000);
        const QString goneCycle =
            f.store.cycles
                .create({{QStringLiteral("animal_id"), lola},
                         {QStringLiteral("calving_date"), QStringLiteral("2024-01-01")}})
                .value(QStringLiteral("id"))
                .toString();
        f.store.cycles.create({{QStringLiteral("animal_id"), gone},
                               {QStringLiteral("calving_date"), QStringLiteral("2023-11-01")}});
        f.db().execute(QStringLiteral("UPDATE inseminations SET deleted_at = '2024-03-04' WHERE id = ?1"),
                       {goneIns});
        f.db().execute(
            QStringLiteral("UPDATE reproduction_cycles SET deleted_at = '2024-03-04' WHERE id = ?1"),
            {goneCycle});
        // Deleting the animal must also hide its insemination and cycle, which carry no deleted_at
        // of their own.
        f.db().execute(QStringLiteral("UPDATE animals SET deleted_at = '2024-03-04' WHERE id = ?1"), {gone});

        // Only kept survives: goneIns is soft-deleted, and the third insemination belongs to the
        // deleted animal.
        QCOMPARE(f.column(f.store.inseminations.list(), "id"), QStringList{kept});
        InseminationListOptions byAnimal;
        byAnimal.animalId = lola;
        QCOMPARE(f.column(f.store.inseminations.list(byAnimal), "id"), QStringList{kept});
        const Rows cycles = f.store.cycles.list();
        QCOMPARE(f.column(cycles, "id"), QStringList{keptCycle});
        // The kept cycle's inseminations array holds one entry. goneIns is also Lola's but is
        // excluded because it is soft-deleted.
        QCOMPARE(cycles.first().value(QStringLiteral("inseminations")).toArray().size(), 1);
        const Rows mine = f.store.cycles.listByAnimal(lola);
        QCOMPARE(f.column(mine, "id"), QStringList{keptCycle});
        QCOMPARE(mine.first()
                     .value(QStringLiteral("inseminations"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toString(),
                 kept);
        // listByAnimal on a deleted animal returns nothing, even though that animal's cycle has no
        // deleted_at.
        QVERIFY(f.store.cycles.listByAnimal(gone).isEmpty());
    }

    // Three inseminations across two cows check the default order, the animal filter combined with
    // a limit, the joined animal_name, and removal.
    void inseminationListAndDelete()
    {
        Fixture f;
        const QString lola = f.animal(QStringLiteral("Lola")), mia = f.animal(QStringLiteral("Mia"));
        f.store.inseminations.create(
            {{QStringLiteral("animal_id"), lola}, {QStringLiteral("date"), QStringLiteral("2024-01-10")}});
        const QString last = f.store.inseminations
                                 .create({{QStringLiteral("animal_id"), lola},
                                          {QStringLiteral("date"), QStringLiteral("2024-02-10")}})
                                 .value(QStringLiteral("id"))
                                 .toString();
        f.store.inseminations.create(
            {{QStringLiteral("animal_id"), mia}, {QStringLiteral("date"), QStringLiteral("2024-01-20")}});
        // The default order is date descending across all animals, so Mia's 2024-01-20 sits
        // between Lola's two.
        QCOMPARE(f.column(f.store.inseminations.list(), "date"),
                 (QStringList{QStringLiteral("2024-02-10"), QStringLiteral("2024-01-20"),
                              QStringLiteral("2024-01-10")}));
        // The filter and the limit combine: of Lola's two inseminations, only the latest,
        // 2024-02-10, comes back.
        InseminationListOptions o;
        o.animalId = lola;
        o.limit = 1;
        const Rows one = f.store.inseminations.list(o);
        QCOMPARE(f.column(one, "id"), QStringList{last});
        QCOMPARE(one.first().value(QStringLiteral("animal_name")).toString(), QStringLiteral("Lola"));
        // remove logs a DELETE as the newest change_log entry and takes the row out of the table.
        // The count covers every row with no deleted_at filter, and it drops from 3 to 2.
        f.store.inseminations.remove(last);
        QCOMPARE(
            f.db().scalar(QStringLiteral("SELECT operation FROM change_log ORDER BY id DESC")).toString(),
            QStringLiteral("DELETE"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM inseminations")).toInt(), 2);
    }

    // Each row checks only the keys in expected; the test body also requires status ACTIVE and
    // is_synced 0 for every row. The flags, whether false, 1 or the string "true", are stored as 0
    // or 1, and lactation_start copies calving_date when it is absent.
    void cycleCreateRules_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("lactation starts at calving")
            << QJsonObject{{QStringLiteral("calving_date"), QStringLiteral("2024-01-05")},
                           {QStringLiteral("is_twins"), 1},
                           {QStringLiteral("abortion"), false}}
            << QJsonObject{{QStringLiteral("calving_date"), QStringLiteral("2024-01-05")},
                           {QStringLiteral("lactation_start"), QStringLiteral("2024-01-05")},
                           {QStringLiteral("is_twins"), 1},
                           {QStringLiteral("abortion"), 0},
                           {QStringLiteral("is_initial_without_calving"), 0}};
        QTest::newRow("explicit lactation start")
            << QJsonObject{{QStringLiteral("calving_date"), QStringLiteral("2024-01-05")},
                           {QStringLiteral("lactation_start"), QStringLiteral("2024-01-07")}}
            << QJsonObject{{QStringLiteral("calving_date"), QStringLiteral("2024-01-05")},
                           {QStringLiteral("lactation_start"), QStringLiteral("2024-01-07")}};
        // The initial-cycle flag wins over the given dates: both are stored as null even though
        // both were sent.
        QTest::newRow("initial cycle drops both dates")
            << QJsonObject{{QStringLiteral("calving_date"), QStringLiteral("2024-01-05")},
                           {QStringLiteral("lactation_start"), QStringLiteral("2024-01-07")},
                           {QStringLiteral("is_initial_without_calving"), QStringLiteral("true")}}
            << QJsonObject{{QStringLiteral("calving_date"), QJsonValue::Null},
                           {QStringLiteral("lactation_start"), QJsonValue::Null},
                           {QStringLiteral("is_initial_without_calving"), 1}};
        // With no calving date there is nothing to copy into lactation_start, so both stay null.
        QTest::newRow("no dates") << QJsonObject{{QStringLiteral("notes"), QStringLiteral("x")}}
                                  << QJsonObject{{QStringLiteral("calving_date"), QJsonValue::Null},
                                                 {QStringLiteral("lactation_start"), QJsonValue::Null},
                                                 {QStringLiteral("status"), QStringLiteral("ACTIVE")}};
    }
    // Each expected key is compared with == against the created row's value, and QVERIFY2 prints
    // that key's name on failure.
    void cycleCreateRules()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, expected);
        Fixture f;
        record.insert(QStringLiteral("animal_id"), f.animal(QStringLiteral("Lola")));
        const Row r = f.store.cycles.create(record);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(r.value(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(r.value(QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
        QCOMPARE(r.value(QStringLiteral("is_synced")).toInt(), 0);
    }

    // Expected notes list the cycles newest first. Each filter is a comma-separated list whose
    // pieces are trimmed, empty pieces are ignored, and separate filters must all match.
    void cycleListFilters_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("calvingType");
        QTest::addColumn<QString>("calfSex");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("no filter") << ""
                                   << ""
                                   << ""
                                   << QStringList{QStringLiteral("c4"), QStringLiteral("c3"),
                                                  QStringLiteral("c2"), QStringLiteral("c1")};
        // Spaces around each status are trimmed. actif and ACTIVE are distinct values that both
        // match, giving c4, c3 and c2.
        QTest::newRow("two statuses with spaces")
            << " actif , ACTIVE "
            << ""
            << "" << QStringList{QStringLiteral("c4"), QStringLiteral("c3"), QStringLiteral("c2")};
        // A lone comma splits into empty pieces, which are dropped, leaving no status filter, so
        // all four cycles come back.
        QTest::newRow("only a comma") << ","
                                      << ""
                                      << ""
                                      << QStringList{QStringLiteral("c4"), QStringLiteral("c3"),
                                                     QStringLiteral("c2"), QStringLiteral("c1")};
        // CLOSED is set only on c1.
        QTest::newRow("single status") << "CLOSED"
                                       << ""
                                       << "" << QStringList{QStringLiteral("c1")};
        QTest::newRow("calving types") << ""
                                       << "dystocie,césarienne"
                                       << "" << QStringList{QStringLiteral("c3"), QStringLiteral("c2")};
        // All three filters must hold at once: only c2 is ACTIVE, dystocie and mâle together.
        QTest::newRow("combined") << "ACTIVE"
                                  << "dystocie"
                                  << "mâle" << QStringList{QStringLiteral("c2")};
    }
    // Creates four cycles for one cow, labelled c1 to c4 in their notes in creation order, then
    // checks which ones each filter combination returns.
    void cycleListFilters()
    {
        QFETCH(QString, status);
        QFETCH(QString, calvingType);
        QFETCH(QString, calfSex);
        QFETCH(QStringList, notes);
        Fixture f;
        const QString cow = f.animal(QStringLiteral("Lola"));
        const struct {
            const char *status, *type, *sex;
        } cycles[] = {{"CLOSED", "eutocique", "femelle"},
                      {"ACTIVE", "dystocie", "mâle"},
                      {"ACTIVE", "césarienne", "femelle"},
                      {"actif", "eutocique", "mâle"}};
        int n = 0;
        for (const auto &c : cycles) {
            const QString id = f.store.cycles
                                   .create({{QStringLiteral("animal_id"), cow},
                                            {QStringLiteral("calving_type"), QString::fromUtf8(c.type)},
                                            {QStringLiteral("calf_sex"), QString::fromUtf8(c.sex)},
                                            {QStringLiteral("notes"), QStringLiteral("c%1").arg(++n)}})
                                   .value(QStringLiteral("id"))
                                   .toString();
            // The status is overwritten with SQL after create, because the create path stores
            // ACTIVE itself, as the create-rule tests show.
            f.db().execute(QStringLiteral("UPDATE reproduction_cycles SET status = ?1 WHERE id = ?2"),
                           {QString::fromUtf8(c.status), id});
            // One second per cycle gives strictly increasing creation times, which the
            // newest-first expectations depend on.
            f.clock.advanceMs(1000);
        }
        CycleListOptions o;
        o.status = status;
        o.calvingType = calvingType;
        o.calfSex = calfSex;
        QCOMPARE(f.column(f.store.cycles.list(o), "notes"), notes);
    }

    // Lola is created pregnant so that the joined animal_status can be told apart from the default
    // ACTIVE.
    void cycleListCarriesTheAnimalsInseminations()
    {
        Fixture f;
        const QString lola = f.animal(QStringLiteral("Lola"), QStringLiteral("pregnant")),
                      mia = f.animal(QStringLiteral("Mia"));
        f.store.cycles.create({{QStringLiteral("animal_id"), lola},
                               {QStringLiteral("calving_date"), QStringLiteral("2023-05-01")}});
        f.clock.advanceMs(1000);
        f.store.cycles.create({{QStringLiteral("animal_id"), lola},
                               {QStringLiteral("calving_date"), QStringLiteral("2024-01-01")}});
        f.clock.advanceMs(1000);
        f.store.cycles.create({{QStringLiteral("animal_id"), mia},
                               {QStringLiteral("calving_date"), QStringLiteral("2023-11-01")}});
        f.store.inseminations.create(
            {{QStringLiteral("animal_id"), lola}, {QStringLiteral("date"), QStringLiteral("2024-02-20")}});
        f.store.inseminations.create(
            {{QStringLiteral("animal_id"), lola}, {QStringLiteral("date"), QStringLiteral("2023-08-01")}});

        // The sort key is given as calvingDate, and asc turns the order into oldest calving first.
        CycleListOptions o;
        o.sortBy = QStringLiteral("calvingDate");
        o.sortOrder = QStringLiteral("asc");
        const Rows rows = f.store.cycles.list(o);
        QCOMPARE(f.column(rows, "calving_date"),
                 (QStringList{QStringLiteral("2023-05-01"), QStringLiteral("2023-11-01"),
                              QStringLiteral("2024-01-01")}));
        // rows.first() is Lola's 2023-05-01 cycle, which carries the animal's current status and
        // name.
        QCOMPARE(rows.first().value(QStringLiteral("animal_status")).toString(), QStringLiteral("pregnant"));
        QCOMPARE(rows.first().value(QStringLiteral("animal_name")).toString(), QStringLiteral("Lola"));
        // The list belongs to the animal, not the cycle: both of Lola's cycles carry both, oldest first.
        for (int i : {0, 2}) {
            // Rows 0 and 2 are Lola's two cycles, and each carries both inseminations. That
            // includes 2024-02-20, which is later than both calving dates, so the array is not
            // limited to any date window.
            const QJsonArray ins = rows.at(i).value(QStringLiteral("inseminations")).toArray();
            QCOMPARE(ins.size(), 2);
            QCOMPARE(ins.at(0).toObject().value(QStringLiteral("date")).toString(),
                     QStringLiteral("2023-08-01"));
        }
        // Mia has no inseminations, so her cycle's array is empty.
        QCOMPARE(rows.at(1).value(QStringLiteral("inseminations")).toArray().size(), 0);

        // listByAnimal returns only Lola's cycles, latest calving first.
        const Rows mine = f.store.cycles.listByAnimal(lola);
        QCOMPARE(f.column(mine, "calving_date"),
                 (QStringList{QStringLiteral("2024-01-01"), QStringLiteral("2023-05-01")}));
        QCOMPARE(mine.first().value(QStringLiteral("inseminations")).toArray().size(), 2);
        // Resets every option, including the sort, before testing search.
        o = {};
        o.search = QStringLiteral("mi");
        // Exactly one of the three cycles matches "mi". Of the animal names, only Mia contains it,
        // and only when case is ignored.
        QCOMPARE(f.store.cycles.list(o).size(), 1);
        // Removes Lola's 2024-01-01 cycle, the first row of listByAnimal, which leaves one cycle.
        f.store.cycles.remove(mine.first().value(QStringLiteral("id")).toString());
        QCOMPARE(f.store.cycles.listByAnimal(lola).size(), 1);
    }

    // Notifications are inserted with SQL using fixed ids and times. list puts unread before read
    // and newest first within each group, so new-read sorts last even though it is the newest.
    void notifications()
    {
        Fixture f;
        const QString cow = f.animal(QStringLiteral("Lola"));
        f.db().execute(
            QStringLiteral("INSERT INTO notifications (id, title, animal_id, read, created_at) VALUES "
                           "('old-unread', 't', ?1, 0, '2024-03-01T00:00:00.000Z'), "
                           "('new-read', 't', ?1, 1, '2024-03-04T00:00:00.000Z'), "
                           "('new-unread', 't', ?1, 0, '2024-03-03T00:00:00.000Z')"),
            {cow});
        QCOMPARE(f.column(f.store.notifications.list(), "id"),
                 (QStringList{QStringLiteral("new-unread"), QStringLiteral("old-unread"),
                              QStringLiteral("new-read")}));
        // list(1) caps the result at one row, the first in that order.
        QCOMPARE(f.column(f.store.notifications.list(1), "id"), QStringList{QStringLiteral("new-unread")});
        QCOMPARE(f.store.notifications.unreadCount(), 2);
        // markRead lowers the unread count by one, and markAllRead then clears the rest.
        f.store.notifications.markRead(QStringLiteral("old-unread"));
        QCOMPARE(f.store.notifications.unreadCount(), 1);
        f.store.notifications.markAllRead();
        QCOMPARE(f.store.notifications.unreadCount(), 0);
        // Reading and marking notifications adds nothing to change_log; the only entries come from
        // creating the farm and the animal.
        QCOMPARE(f.db()
                     .scalar(QStringLiteral(
                         "SELECT COUNT(*) FROM change_log WHERE entity_type NOT IN ('elevage', 'animal')"))
                     .toInt(),
                 0);
    }

    // With the config row deleted, configGet recreates it with default values and stamps
    // updated_at with the fixed clock time.
    void heatConfiguration()
    {
        Fixture f;
        f.db().execute(QStringLiteral("DELETE FROM heat_config"));
        const Row created = f.store.heat.configGet();
        QCOMPARE(created.value(QStringLiteral("alert_threshold")).toDouble(), 0.65);
        QCOMPARE(created.value(QStringLiteral("beta_coefficient")).toDouble(), 0.08);
        QCOMPARE(created.value(QStringLiteral("ambient_temp")).toDouble(), 22.0);
        QCOMPARE(created.value(QStringLiteral("baseline_days")).toInt(), 14);
        QCOMPARE(created.value(QStringLiteral("window_hours")).toDouble(), 2.0);
        QCOMPARE(created.value(QStringLiteral("updated_at")).toString(),
                 QStringLiteral("2024-03-05T08:15:30.123Z"));
        // One second later, configUpdate changes only the given keys: ambient_temp keeps 22, and
        // updated_at moves to 08:15:31.123.
        f.clock.advanceMs(1000);
        const Row updated = f.store.heat.configUpdate(
            {{QStringLiteral("alert_threshold"), 0.7}, {QStringLiteral("baseline_days"), 10}});
        QCOMPARE(updated.value(QStringLiteral("alert_threshold")).toDouble(), 0.7);
        QCOMPARE(updated.value(QStringLiteral("baseline_days")).toInt(), 10);
        QCOMPARE(updated.value(QStringLiteral("ambient_temp")).toDouble(), 22.0);
        QCOMPARE(updated.value(QStringLiteral("updated_at")).toString(),
                 QStringLiteral("2024-03-05T08:15:31.123Z"));
    }

    // baselinesGet returns an empty optional until a baseline exists. After two upserts for the
    // same animal, the second one's values are the ones read back.
    void heatBaselinesAndEvents()
    {
        Fixture f;
        const QString cow = f.animal(QStringLiteral("Lola"));
        QVERIFY(!f.store.heat.baselinesGet(cow));
        f.store.heat.baselinesUpsert({{QStringLiteral("animal_id"), cow},
                                      {QStringLiteral("baseline_temp"), 38.4},
                                      {QStringLiteral("sample_count"), 3},
                                      {QStringLiteral("last_updated"), QStringLiteral("2024-03-01")}});
        f.store.heat.baselinesUpsert({{QStringLiteral("animal_id"), cow},
                                      {QStringLiteral("baseline_temp"), 38.6},
                                      {QStringLiteral("sample_count"), 4},
                                      {QStringLiteral("last_updated"), QStringLiteral("2024-03-02")}});
        const Row b = *f.store.heat.baselinesGet(cow);
        QCOMPARE(b.value(QStringLiteral("baseline_temp")).toDouble(), 38.6);
        QCOMPARE(b.value(QStringLiteral("sample_count")).toInt(), 4);

        // Each heat-event write must emit this exact warning and write nothing to change_log. One
        // ignoreMessage covers one message, so it is repeated before each call, and the test fails
        // if an expected warning never arrives.
        const int entries = f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt();
        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        const auto e1 = f.store.heat.eventsCreate(
            {{QStringLiteral("id"), QStringLiteral("h1")},
             {QStringLiteral("animal_id"), cow},
             {QStringLiteral("heat_score"), 0.81},
             {QStringLiteral("delta_t"), 0.4},
             {QStringLiteral("confidence"), QStringLiteral("HIGH")},
             {QStringLiteral("status"), QStringLiteral("DETECTED")},
             {QStringLiteral("detected_at"), QStringLiteral("2024-03-04T10:00:00.000Z")}});
        // eventsCreate returns the created row as an optional. The given ids are kept as row ids,
        // which the later WHERE id = 'h1' relies on.
        QVERIFY(e1);
        QCOMPARE(e1->value(QStringLiteral("is_synced")).toInt(), 0);
        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        f.store.heat.eventsCreate(
            {{QStringLiteral("id"), QStringLiteral("h2")},
             {QStringLiteral("animal_id"), cow},
             {QStringLiteral("heat_score"), 0.55},
             {QStringLiteral("status"), QStringLiteral("DETECTED")},
             {QStringLiteral("detected_at"), QStringLiteral("2024-03-05T10:00:00.000Z")}});
        // Both DETECTED events count as active.
        QCOMPARE(f.store.heat.eventsActiveCount(), 2);

        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        // CONFIRMED stamps confirmed_at with the clock time and stores the notes. DISMISSED leaves
        // confirmed_at null, and afterwards neither status counts as active.
        f.store.heat.eventsUpdateStatus(QStringLiteral("h1"), QStringLiteral("CONFIRMED"),
                                        QStringLiteral("saillie observée"));
        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        f.store.heat.eventsUpdateStatus(QStringLiteral("h2"), QStringLiteral("DISMISSED"));
        const Row h1 = *f.db().selectOne(QStringLiteral("SELECT * FROM heat_events WHERE id = 'h1'"));
        QCOMPARE(h1.value(QStringLiteral("confirmed_at")).toString(),
                 QStringLiteral("2024-03-05T08:15:30.123Z"));
        QCOMPARE(h1.value(QStringLiteral("notes")).toString(), QStringLiteral("saillie observée"));
        QVERIFY(
            f.db().scalar(QStringLiteral("SELECT confirmed_at FROM heat_events WHERE id = 'h2'")).isNull());
        QCOMPARE(f.store.heat.eventsActiveCount(), 0);
        // Scores come back newest detected_at first: h2 from 03-05 with 0.55, then h1 from 03-04
        // with 0.81.
        QCOMPARE(f.store.heat.eventsRecentScores(cow), (QList<double>{0.55, 0.81}));
        // Four heat-event writes were made, yet the change_log count taken before them is
        // unchanged.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM change_log")).toInt(), entries);

        // The status filter returns only h1 with the joined animal name. After the reset, the
        // animal filter returns both events, newest detection first.
        HeatEventListOptions o;
        o.status = QStringLiteral("CONFIRMED");
        const Rows confirmed = f.store.heat.eventsList(o);
        QCOMPARE(f.column(confirmed, "id"), QStringList{QStringLiteral("h1")});
        QCOMPARE(confirmed.first().value(QStringLiteral("animal_name")).toString(), QStringLiteral("Lola"));
        o = {};
        o.animalId = cow;
        QCOMPARE(f.column(f.store.heat.eventsList(o), "id"),
                 (QStringList{QStringLiteral("h2"), QStringLiteral("h1")}));
    }

    // A fresh database already has sensor_collars set to "[]". A missing key gives an empty
    // optional, and a second set on the same key overwrites the first.
    void settings()
    {
        Fixture f;
        QCOMPARE(f.store.settings.get(QStringLiteral("sensor_collars")),
                 std::optional<QString>(QStringLiteral("[]")));
        QVERIFY(!f.store.settings.get(QStringLiteral("missing")));
        f.store.settings.set(QStringLiteral("k"), QStringLiteral("v1"));
        f.store.settings.set(QStringLiteral("k"), QStringLiteral("v2"));
        QCOMPARE(f.store.settings.get(QStringLiteral("k")), std::optional<QString>(QStringLiteral("v2")));
    }
};

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(RecordStoreReproTest)
#include "tst_recordstore_repro.moc"
