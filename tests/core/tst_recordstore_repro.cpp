// Inseminations, cycles, notifications, heat data and settings through the record store.
#include "TestSupport.h"
#include "core/db/RecordStore.h"
#include "core/util/Error.h"

#include <QtTest>

using namespace hestal;

namespace {

struct Fixture {
    test::TempDatabase t;
    FixedClock clock{test::defaultTestNow()};
    RecordStore store{t.db(), clock};
    QString farm = store.elevages.create({{"name", "Ferme"}}).value("id").toString();
    Database &db() { return t.db(); }
    QString animal(const QString &name, const QString &status = "ACTIVE")
    {
        return store.animals.create({{"elevage_id", farm}, {"name", name}, {"status", status}})
            .value("id")
            .toString();
    }
    QStringList column(const Rows &rows, const char *name)
    {
        QStringList out;
        for (const Row &r : rows)
            out << r.value(name).toString();
        return out;
    }
};

} // namespace

class RecordStoreReproTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void inseminationDefaults_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults") << QJsonObject{{"date", "2024-01-10"}} << "artificielle"
                                  << "en_attente"
                                  << "2024-10-16";
        QTest::newRow("leap day within the 280 days") << QJsonObject{{"date", "2023-06-01"}} << "artificielle"
                                                      << "en_attente"
                                                      << "2024-03-07";
        QTest::newRow("year end") << QJsonObject{{"date", "2024-12-31"}} << "artificielle"
                                  << "en_attente"
                                  << "2025-10-07";
        QTest::newRow("given values") << QJsonObject{{"date", "2024-01-10"},
                                                     {"type", "naturelle"},
                                                     {"status", "réussie"},
                                                     {"expected_calving_date", "2024-10-01"}}
                                      << "naturelle"
                                      << "réussie"
                                      << "2024-10-01";
        QTest::newRow("timestamp date") << QJsonObject{{"date", "2024-02-29T10:00:00.000Z"}} << "artificielle"
                                        << "en_attente"
                                        << "2024-12-05";
    }
    void inseminationDefaults()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QString, type);
        QFETCH(QString, status);
        QFETCH(QString, expected);
        Fixture f;
        record.insert("animal_id", f.animal("Lola"));
        const Row r = f.store.inseminations.create(record);
        QCOMPARE(r.value("type").toString(), type);
        QCOMPARE(r.value("status").toString(), status);
        QCOMPARE(r.value("expected_calving_date").toString(), expected);
        QCOMPARE(r.value("is_synced").toInt(), 0);
        QCOMPARE(r.value("method").toString(), QString("ARTIFICIAL")); // column default, untouched
    }

    void inseminationResultMovesTheAnimal_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDateTime>("now"); // invalid: the fixture's 2024-03-05T08:15:30.123Z (UTC)
        QTest::addColumn<QString>("animalStatus");
        QTest::addColumn<QString>("diagnosisDate"); // empty: NULL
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
    void inseminationResultMovesTheAnimal()
    {
        QFETCH(QString, status);
        QFETCH(QDateTime, now);
        QFETCH(QString, animalStatus);
        QFETCH(QString, diagnosisDate);
        Fixture f;
        const QString cow = f.animal("Lola");
        const QString ins =
            f.store.inseminations.create({{"animal_id", cow}, {"date", "2024-01-10"}, {"notes", "n1"}})
                .value("id")
                .toString();
        if (now.isValid()) {
            f.clock.set(now);
            f.clock.setTimeZone(now.timeZone());
        }
        f.db().execute("UPDATE animals SET is_synced = 1");
        f.db().execute("UPDATE change_log SET status = 'pushed'");
        f.store.inseminations.updateResult(ins, status);
        const Row i = *f.db().selectOne("SELECT * FROM inseminations WHERE id = ?1", {ins});
        QCOMPARE(i.value("status").toString(), status);
        QCOMPARE(i.value("notes").toString(), QString("n1"));
        QCOMPARE(i.value("updated_at").toString(), f.clock.nowIso());
        QCOMPARE(i.value("diagnosis_date").toString(), diagnosisDate);
        const Row a = *f.store.animals.get(cow);
        QCOMPARE(a.value("status").toString(), animalStatus);
        QCOMPARE(a.value("is_synced").toInt(), 0);
        // The animal's new status is a change of its own, pushed like any other.
        QStringList pending;
        for (const Row &e : f.db().select("SELECT entity_type, entity_id, operation FROM change_log "
                                          "WHERE status = 'pending' ORDER BY id"))
            pending << e.value("entity_type").toString() + ":" + e.value("operation").toString() + ":" +
                           e.value("entity_id").toString();
        QCOMPARE(pending, (QStringList{"insemination:UPDATE:" + ins, "animal:UPDATE:" + cow}));
        f.store.inseminations.updateResult(ins, status, QString("confirmé"));
        QCOMPARE(f.db().scalar("SELECT notes FROM inseminations").toString(), QString("confirmé"));
    }

    void inseminationResultOfAnUnknownIdWritesNothing()
    {
        Fixture f;
        const QString cow = f.animal("Lola");
        const int entries = f.db().scalar("SELECT COUNT(*) FROM change_log").toInt();
        f.store.inseminations.updateResult("missing", "réussie");
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM change_log").toInt(), entries);
        QCOMPARE(f.store.animals.get(cow)->value("status").toString(), QString("ACTIVE"));
    }

    void serverDeletedRowsAreLeftOut()
    {
        Fixture f;
        const QString lola = f.animal("Lola"), gone = f.animal("Supprimée");
        const QString kept = f.store.inseminations.create({{"animal_id", lola}, {"date", "2024-01-10"}})
                                 .value("id")
                                 .toString();
        const QString goneIns = f.store.inseminations.create({{"animal_id", lola}, {"date", "2024-02-10"}})
                                    .value("id")
                                    .toString();
        f.store.inseminations.create({{"animal_id", gone}, {"date", "2024-01-20"}});
        const QString keptCycle = f.store.cycles.create({{"animal_id", lola}, {"calving_date", "2023-05-01"}})
                                      .value("id")
                                      .toString();
        f.clock.advanceMs(1000);
        const QString goneCycle = f.store.cycles.create({{"animal_id", lola}, {"calving_date", "2024-01-01"}})
                                      .value("id")
                                      .toString();
        f.store.cycles.create({{"animal_id", gone}, {"calving_date", "2023-11-01"}});
        f.db().execute("UPDATE inseminations SET deleted_at = '2024-03-04' WHERE id = ?1", {goneIns});
        f.db().execute("UPDATE reproduction_cycles SET deleted_at = '2024-03-04' WHERE id = ?1", {goneCycle});
        f.db().execute("UPDATE animals SET deleted_at = '2024-03-04' WHERE id = ?1", {gone});

        QCOMPARE(f.column(f.store.inseminations.list(), "id"), QStringList{kept});
        InseminationListOptions byAnimal;
        byAnimal.animalId = lola;
        QCOMPARE(f.column(f.store.inseminations.list(byAnimal), "id"), QStringList{kept});
        const Rows cycles = f.store.cycles.list();
        QCOMPARE(f.column(cycles, "id"), QStringList{keptCycle});
        QCOMPARE(cycles.first().value("inseminations").toArray().size(), 1);
        const Rows mine = f.store.cycles.listByAnimal(lola);
        QCOMPARE(f.column(mine, "id"), QStringList{keptCycle});
        QCOMPARE(mine.first().value("inseminations").toArray().at(0).toObject().value("id").toString(), kept);
        QVERIFY(f.store.cycles.listByAnimal(gone).isEmpty());
    }

    void inseminationListAndDelete()
    {
        Fixture f;
        const QString lola = f.animal("Lola"), mia = f.animal("Mia");
        f.store.inseminations.create({{"animal_id", lola}, {"date", "2024-01-10"}});
        const QString last = f.store.inseminations.create({{"animal_id", lola}, {"date", "2024-02-10"}})
                                 .value("id")
                                 .toString();
        f.store.inseminations.create({{"animal_id", mia}, {"date", "2024-01-20"}});
        QCOMPARE(f.column(f.store.inseminations.list(), "date"),
                 (QStringList{"2024-02-10", "2024-01-20", "2024-01-10"}));
        InseminationListOptions o;
        o.animalId = lola;
        o.limit = 1;
        const Rows one = f.store.inseminations.list(o);
        QCOMPARE(f.column(one, "id"), QStringList{last});
        QCOMPARE(one.first().value("animal_name").toString(), QString("Lola"));
        f.store.inseminations.remove(last);
        QCOMPARE(f.db().scalar("SELECT operation FROM change_log ORDER BY id DESC").toString(),
                 QString("DELETE"));
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM inseminations").toInt(), 2);
    }

    void cycleCreateRules_data()
    {
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("expected");
        QTest::newRow("lactation starts at calving")
            << QJsonObject{{"calving_date", "2024-01-05"}, {"is_twins", 1}, {"abortion", false}}
            << QJsonObject{{"calving_date", "2024-01-05"},
                           {"lactation_start", "2024-01-05"},
                           {"is_twins", 1},
                           {"abortion", 0},
                           {"is_initial_without_calving", 0}};
        QTest::newRow("explicit lactation start")
            << QJsonObject{{"calving_date", "2024-01-05"}, {"lactation_start", "2024-01-07"}}
            << QJsonObject{{"calving_date", "2024-01-05"}, {"lactation_start", "2024-01-07"}};
        QTest::newRow("initial cycle drops both dates") << QJsonObject{{"calving_date", "2024-01-05"},
                                                                       {"lactation_start", "2024-01-07"},
                                                                       {"is_initial_without_calving", "true"}}
                                                        << QJsonObject{{"calving_date", QJsonValue::Null},
                                                                       {"lactation_start", QJsonValue::Null},
                                                                       {"is_initial_without_calving", 1}};
        QTest::newRow("no dates") << QJsonObject{{"notes", "x"}}
                                  << QJsonObject{{"calving_date", QJsonValue::Null},
                                                 {"lactation_start", QJsonValue::Null},
                                                 {"status", "ACTIVE"}};
    }
    void cycleCreateRules()
    {
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, expected);
        Fixture f;
        record.insert("animal_id", f.animal("Lola"));
        const Row r = f.store.cycles.create(record);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(r.value(it.key()) == it.value(), qPrintable(it.key()));
        QCOMPARE(r.value("status").toString(), QString("ACTIVE"));
        QCOMPARE(r.value("is_synced").toInt(), 0);
    }

    void cycleListFilters_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("calvingType");
        QTest::addColumn<QString>("calfSex");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("no filter") << ""
                                   << ""
                                   << "" << QStringList{"c4", "c3", "c2", "c1"};
        QTest::newRow("two statuses with spaces") << " actif , ACTIVE "
                                                  << ""
                                                  << "" << QStringList{"c4", "c3", "c2"};
        QTest::newRow("only a comma") << ","
                                      << ""
                                      << "" << QStringList{"c4", "c3", "c2", "c1"};
        QTest::newRow("single status") << "CLOSED"
                                       << ""
                                       << "" << QStringList{"c1"};
        QTest::newRow("calving types") << ""
                                       << "dystocie,césarienne"
                                       << "" << QStringList{"c3", "c2"};
        QTest::newRow("combined") << "ACTIVE"
                                  << "dystocie"
                                  << "mâle" << QStringList{"c2"};
    }
    void cycleListFilters()
    {
        QFETCH(QString, status);
        QFETCH(QString, calvingType);
        QFETCH(QString, calfSex);
        QFETCH(QStringList, notes);
        Fixture f;
        const QString cow = f.animal("Lola");
        const struct {
            const char *status, *type, *sex;
        } cycles[] = {{"CLOSED", "eutocique", "femelle"},
                      {"ACTIVE", "dystocie", "mâle"},
                      {"ACTIVE", "césarienne", "femelle"},
                      {"actif", "eutocique", "mâle"}};
        int n = 0;
        for (const auto &c : cycles) {
            const QString id = f.store.cycles
                                   .create({{"animal_id", cow},
                                            {"calving_type", c.type},
                                            {"calf_sex", c.sex},
                                            {"notes", QString("c%1").arg(++n)}})
                                   .value("id")
                                   .toString();
            f.db().execute("UPDATE reproduction_cycles SET status = ?1 WHERE id = ?2", {c.status, id});
            f.clock.advanceMs(1000);
        }
        CycleListOptions o;
        o.status = status;
        o.calvingType = calvingType;
        o.calfSex = calfSex;
        QCOMPARE(f.column(f.store.cycles.list(o), "notes"), notes);
    }

    void cycleListCarriesTheAnimalsInseminations()
    {
        Fixture f;
        const QString lola = f.animal("Lola", "pregnant"), mia = f.animal("Mia");
        f.store.cycles.create({{"animal_id", lola}, {"calving_date", "2023-05-01"}});
        f.clock.advanceMs(1000);
        f.store.cycles.create({{"animal_id", lola}, {"calving_date", "2024-01-01"}});
        f.clock.advanceMs(1000);
        f.store.cycles.create({{"animal_id", mia}, {"calving_date", "2023-11-01"}});
        f.store.inseminations.create({{"animal_id", lola}, {"date", "2024-02-20"}});
        f.store.inseminations.create({{"animal_id", lola}, {"date", "2023-08-01"}});

        CycleListOptions o;
        o.sortBy = "calvingDate";
        o.sortOrder = "asc";
        const Rows rows = f.store.cycles.list(o);
        QCOMPARE(f.column(rows, "calving_date"), (QStringList{"2023-05-01", "2023-11-01", "2024-01-01"}));
        QCOMPARE(rows.first().value("animal_status").toString(), QString("pregnant"));
        QCOMPARE(rows.first().value("animal_name").toString(), QString("Lola"));
        // The list belongs to the animal, not the cycle: both of Lola's cycles carry both, oldest first.
        for (int i : {0, 2}) {
            const QJsonArray ins = rows.at(i).value("inseminations").toArray();
            QCOMPARE(ins.size(), 2);
            QCOMPARE(ins.at(0).toObject().value("date").toString(), QString("2023-08-01"));
        }
        QCOMPARE(rows.at(1).value("inseminations").toArray().size(), 0);

        const Rows mine = f.store.cycles.listByAnimal(lola);
        QCOMPARE(f.column(mine, "calving_date"), (QStringList{"2024-01-01", "2023-05-01"}));
        QCOMPARE(mine.first().value("inseminations").toArray().size(), 2);
        o = {};
        o.search = "mi";
        QCOMPARE(f.store.cycles.list(o).size(), 1);
        f.store.cycles.remove(mine.first().value("id").toString());
        QCOMPARE(f.store.cycles.listByAnimal(lola).size(), 1);
    }

    void notifications()
    {
        Fixture f;
        const QString cow = f.animal("Lola");
        f.db().execute("INSERT INTO notifications (id, title, animal_id, read, created_at) VALUES "
                       "('old-unread', 't', ?1, 0, '2024-03-01T00:00:00.000Z'), "
                       "('new-read', 't', ?1, 1, '2024-03-04T00:00:00.000Z'), "
                       "('new-unread', 't', ?1, 0, '2024-03-03T00:00:00.000Z')",
                       {cow});
        QCOMPARE(f.column(f.store.notifications.list(), "id"),
                 (QStringList{"new-unread", "old-unread", "new-read"}));
        QCOMPARE(f.column(f.store.notifications.list(1), "id"), QStringList{"new-unread"});
        QCOMPARE(f.store.notifications.unreadCount(), 2);
        f.store.notifications.markRead("old-unread");
        QCOMPARE(f.store.notifications.unreadCount(), 1);
        f.store.notifications.markAllRead();
        QCOMPARE(f.store.notifications.unreadCount(), 0);
        QCOMPARE(f.db()
                     .scalar("SELECT COUNT(*) FROM change_log WHERE entity_type NOT IN ('elevage', 'animal')")
                     .toInt(),
                 0);
    }

    void heatConfiguration()
    {
        Fixture f;
        f.db().execute("DELETE FROM heat_config");
        const Row created = f.store.heat.configGet();
        QCOMPARE(created.value("alert_threshold").toDouble(), 0.65);
        QCOMPARE(created.value("beta_coefficient").toDouble(), 0.08);
        QCOMPARE(created.value("ambient_temp").toDouble(), 22.0);
        QCOMPARE(created.value("baseline_days").toInt(), 14);
        QCOMPARE(created.value("window_hours").toDouble(), 2.0);
        QCOMPARE(created.value("updated_at").toString(), QString("2024-03-05T08:15:30.123Z"));
        f.clock.advanceMs(1000);
        const Row updated = f.store.heat.configUpdate({{"alert_threshold", 0.7}, {"baseline_days", 10}});
        QCOMPARE(updated.value("alert_threshold").toDouble(), 0.7);
        QCOMPARE(updated.value("baseline_days").toInt(), 10);
        QCOMPARE(updated.value("ambient_temp").toDouble(), 22.0);
        QCOMPARE(updated.value("updated_at").toString(), QString("2024-03-05T08:15:31.123Z"));
    }

    void heatBaselinesAndEvents()
    {
        Fixture f;
        const QString cow = f.animal("Lola");
        QVERIFY(!f.store.heat.baselinesGet(cow));
        f.store.heat.baselinesUpsert({{"animal_id", cow},
                                      {"baseline_temp", 38.4},
                                      {"sample_count", 3},
                                      {"last_updated", "2024-03-01"}});
        f.store.heat.baselinesUpsert({{"animal_id", cow},
                                      {"baseline_temp", 38.6},
                                      {"sample_count", 4},
                                      {"last_updated", "2024-03-02"}});
        const Row b = *f.store.heat.baselinesGet(cow);
        QCOMPARE(b.value("baseline_temp").toDouble(), 38.6);
        QCOMPARE(b.value("sample_count").toInt(), 4);

        const int entries = f.db().scalar("SELECT COUNT(*) FROM change_log").toInt();
        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        const auto e1 = f.store.heat.eventsCreate({{"id", "h1"},
                                                   {"animal_id", cow},
                                                   {"heat_score", 0.81},
                                                   {"delta_t", 0.4},
                                                   {"confidence", "HIGH"},
                                                   {"status", "DETECTED"},
                                                   {"detected_at", "2024-03-04T10:00:00.000Z"}});
        QVERIFY(e1);
        QCOMPARE(e1->value("is_synced").toInt(), 0);
        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        f.store.heat.eventsCreate({{"id", "h2"},
                                   {"animal_id", cow},
                                   {"heat_score", 0.55},
                                   {"status", "DETECTED"},
                                   {"detected_at", "2024-03-05T10:00:00.000Z"}});
        QCOMPARE(f.store.heat.eventsActiveCount(), 2);

        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        f.store.heat.eventsUpdateStatus("h1", "CONFIRMED", QString("saillie observée"));
        QTest::ignoreMessage(QtWarningMsg,
                             "recordChange: 'heat_event' is not a syncable entity; skipping change log");
        f.store.heat.eventsUpdateStatus("h2", "DISMISSED");
        const Row h1 = *f.db().selectOne("SELECT * FROM heat_events WHERE id = 'h1'");
        QCOMPARE(h1.value("confirmed_at").toString(), QString("2024-03-05T08:15:30.123Z"));
        QCOMPARE(h1.value("notes").toString(), QString("saillie observée"));
        QVERIFY(f.db().scalar("SELECT confirmed_at FROM heat_events WHERE id = 'h2'").isNull());
        QCOMPARE(f.store.heat.eventsActiveCount(), 0);
        QCOMPARE(f.store.heat.eventsRecentScores(cow), (QList<double>{0.55, 0.81}));
        QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM change_log").toInt(), entries);

        HeatEventListOptions o;
        o.status = "CONFIRMED";
        const Rows confirmed = f.store.heat.eventsList(o);
        QCOMPARE(f.column(confirmed, "id"), QStringList{"h1"});
        QCOMPARE(confirmed.first().value("animal_name").toString(), QString("Lola"));
        o = {};
        o.animalId = cow;
        QCOMPARE(f.column(f.store.heat.eventsList(o), "id"), (QStringList{"h2", "h1"}));
    }

    void settings()
    {
        Fixture f;
        QCOMPARE(f.store.settings.get("sensor_collars"), std::optional<QString>("[]"));
        QVERIFY(!f.store.settings.get("missing"));
        f.store.settings.set("k", "v1");
        f.store.settings.set("k", "v2");
        QCOMPARE(f.store.settings.get("k"), std::optional<QString>("v2"));
    }
};

QTEST_GUILESS_MAIN(RecordStoreReproTest)
#include "tst_recordstore_repro.moc"
