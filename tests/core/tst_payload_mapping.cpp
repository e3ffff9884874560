// Local rows to server payloads and back, field by field.
#include "core/sync/PayloadMapping.h"

#include <QJsonDocument>
#include <QtTest>

using namespace hestal;

namespace {

// A parse error aborts the whole test process, rather than yielding an empty object that could
// match an empty expected result.
QJsonObject obj(const char *json)
{
    QJsonParseError e;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray(json), &e).object();
    if (e.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", json);
    return o;
}

// A small stand-in for the built-in region table: Alger, and the daïra Mansourah in two wilayas.
PayloadContext fakeRegions(const QString &userId = {})
{
    // Wilaya labels match in any case (Alger to 16, Bordj Bou Arreridj to 34). Mansourah resolves
    // only under wilaya 34 or 13, as "<wilaya>-Mansourah". Casbah matches only in exact case and
    // only within daira "16-Bab El Oued", giving 560. Anything else yields an empty string.
    PayloadContext c;
    c.userId = userId;
    c.regions.wilaya = [](const QString &l) {
        if (l.toLower() == QLatin1String("alger"))
            return QStringLiteral("16");
        if (l.toLower() == QLatin1String("bordj bou arreridj"))
            return QStringLiteral("34");
        return QString();
    };
    c.regions.daira = [](const QString &l, const QString &w) -> QString {
        if (l.toLower() == QLatin1String("mansourah") &&
            (w == QLatin1String("34") || w == QLatin1String("13")))
            return w + QStringLiteral("-Mansourah");
        if (l.toLower() == QLatin1String("bab el oued") && w == QLatin1String("16"))
            return QStringLiteral("16-Bab El Oued");
        return QString();
    };
    c.regions.baladiya = [](const QString &l, const QString &d) {
        return l == QLatin1String("Casbah") && d == QLatin1String("16-Bab El Oued") ? QStringLiteral("560")
                                                                                    : QString();
    };
    return c;
}

} // namespace

class TestPayloadMapping : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outgoing_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QJsonObject>("expected");

        // "ALGER" matches after lower-casing, and the baladiya is found through the daira id just
        // resolved. An empty userId gives ownerId "DESKTOP_USER". Labels and coordinates are not
        // sent, and with longitude 0 no position appears in the expected payload.
        QTest::newRow("farm label in capitals, no ids, no owner")
            << "elevage"
            << ""
            << obj(R"({"name":"F","wilaya":"ALGER","daira":"Bab El Oued","baladiya":"Casbah","latitude":36.7,"longitude":0})")
            << obj(R"({"name":"F","ownerId":"DESKTOP_USER","wilayaId":"16","dairaId":"16-Bab El Oued","baladiyaId":"560"})");
        // Mansourah resolves only through wilaya 34. With no baladiya label, baladiyaId is an
        // empty string. The non-zero coordinate pair is nested under position.
        QTest::newRow("farm daira found only with its wilaya")
            << "elevage"
            << "u-7"
            << obj(R"({"name":"F","wilaya":"Bordj Bou Arreridj","daira":"Mansourah","latitude":36.1,"longitude":4.7})")
            << obj(R"({"name":"F","ownerId":"u-7","wilayaId":"34","dairaId":"34-Mansourah","baladiyaId":"",
                       "position":{"latitude":36.1,"longitude":4.7}})");
        // The stored wilaya_id "09" is sent as is, and owner_id "o1" takes the place of the
        // default owner.
        QTest::newRow("farm with a known wilaya id looks nothing up")
            << "elevage"
            << ""
            << obj(R"({"name":"F","wilaya_id":"09","wilaya":"Alger","daira":"Bab El Oued","owner_id":"o1"})")
            << obj(R"({"name":"F","ownerId":"o1","wilayaId":"09","dairaId":"","baladiyaId":""})");
        // An unknown label still yields all three id keys, as empty strings rather than missing
        // keys.
        QTest::newRow("farm unknown label")
            << "elevage"
            << "" << obj(R"({"name":"F","wilaya":"Atlantis"})")
            << obj(R"({"name":"F","ownerId":"DESKTOP_USER","wilayaId":"","dairaId":"","baladiyaId":""})");
        // A column that is empty and has no server-named twin is left out of the payload.
        // The status travels (a diagnosis or an onboarding sets it here); the exit does not.
        QTest::newRow("animal: empty fields left out, flags converted, status sent")
            << "animal"
            << ""
            << obj(R"({"id":"a","name":"","boucle_number":"DZ-1","elevage_id":"e","birth_date":null,"race":"Holstein",
                       "sex":"femelle","father_id":null,"mother_id":"m","is_birth_year_estimated":1,"status":"pregnant",
                       "sortie":"x"})")
            << obj(R"({"boucleNumber":"DZ-1","elevageId":"e","race":"Holstein","sex":"femelle",
                       "motherId":"m","isBirthYearEstimated":true,"status":"pregnant"})");
        // A null status is left out entirely.
        QTest::newRow("animal without status")
            << "animal"
            << "" << obj(R"({"elevage_id":"e","status":null})") << obj(R"({"elevageId":"e"})");
        // Keys already in server naming pass through, and the string "0" becomes false.
        QTest::newRow("animal from a delete payload in server naming")
            << "animal"
            << ""
            << obj(R"({"boucleNumber":"DZ-2","elevageId":"e","birthDate":"2020-01-01","isBirthYearEstimated":"0"})")
            << obj(R"({"boucleNumber":"DZ-2","elevageId":"e","birthDate":"2020-01-01","isBirthYearEstimated":false})");
        // animal_id becomes motherId. The empty calving_type and null calf_id are left out, 0 and
        // "true" become booleans, and status and notes are not sent.
        QTest::newRow("cycle")
            << "cycle"
            << ""
            << obj(R"({"animal_id":"a","calving_date":"2024-01-02","calving_type":"","calf_sex":"mâle","abortion":0,
                       "is_initial_without_calving":"true","calf_id":null,"status":"actif","notes":"n"})")
            << obj(R"({"motherId":"a","calvingDate":"2024-01-02","calfSex":"mâle","abortion":false,
                       "isInitialWithoutCalving":true})");
        // A missing type is sent as "naturelle" and notes travels as comments. Neither
        // expected_calving_date nor the null cycle_id is sent.
        QTest::newRow("insemination without type, diagnosed")
            << "insemination"
            << ""
            << obj(R"({"animal_id":"a","cycle_id":null,"date":"2024-02-01","notes":"paillette","status":"réussie",
                       "diagnosis_date":"2024-03-20","expected_calving_date":"2024-11-07"})")
            << obj(R"({"animalId":"a","date":"2024-02-01","type":"naturelle","comments":"paillette","status":"réussie",
                       "diagnosisDate":"2024-03-20"})");
        // A null diagnosis_date is left out rather than sent as null.
        QTest::newRow("insemination pending, no diagnosis")
            << "insemination"
            << "" << obj(R"({"animal_id":"a","date":"2024-02-01","type":"artificielle","status":"en_attente",
                       "diagnosis_date":null})")
            << obj(R"({"animalId":"a","date":"2024-02-01","type":"artificielle","status":"en_attente"})");
        // Session TOTAL maps to slot "matin", the string "12.5" becomes the number 12.5, and
        // "Litre" becomes "liter". The empty notes are dropped, and measure mode and author type
        // get MANUAL and BREEDER.
        QTest::newRow("milk TOTAL session, Litre")
            << "milk_production"
            << ""
            << obj(R"({"animal_id":"a","date":"2024-03-01","session":"TOTAL","quantity":"12.5","quantity_type":"Litre",
                       "notes":""})")
            << obj(R"({"animalId":"a","productionDate":"2024-03-01","milkingSlot":"matin","quantity":12.5,
                       "quantityType":"liter","measureMode":"MANUAL","authorType":"BREEDER"})");
        // Evening maps to "soir" and notes travels as observations. The given AUTO and VET are
        // kept, while the missing quantity type is still sent as "liter".
        QTest::newRow("milk Evening, observations")
            << "milk_production"
            << ""
            << obj(R"({"animal_id":"a","date":"2024-03-01","session":"Evening","quantity":8,"notes":"mammite",
                       "measure_mode":"AUTO","author_type":"VET"})")
            << obj(R"({"animalId":"a","productionDate":"2024-03-01","milkingSlot":"soir","quantity":8,
                       "quantityType":"liter","observations":"mammite","measureMode":"AUTO","authorType":"VET"})");
        // An unrecognised slot falls back to "matin".
        QTest::newRow("milk unknown slot")
            << "milk_production"
            << "" << obj(R"({"animal_id":"a","date":"2024-03-01","milking_slot":"midi","quantity":1})")
            << obj(R"({"animalId":"a","productionDate":"2024-03-01","milkingSlot":"matin","quantity":1,
                       "quantityType":"liter","measureMode":"MANUAL","authorType":"BREEDER"})");
        // date becomes consultationDate, and the empty description is dropped. temperature stays
        // the string "39.1", unlike the milk quantity, and status and diagnosis are not sent.
        QTest::newRow("health record")
            << "sante"
            << ""
            << obj(R"({"animal_id":"a","date":"2024-03-04","type":"VACCINATION","description":"","vet_name":"Dr K",
                       "temperature":"39.1","status":"draft","diagnosis":"x"})")
            << obj(R"({"animalId":"a","consultationDate":"2024-03-04","type":"VACCINATION","vetName":"Dr K",
                       "temperature":"39.1"})");
        // A type with no mapping returns the row untouched.
        QTest::newRow("other types unchanged") << "heat_event"
                                               << "" << obj(R"({"a":1})") << obj(R"({"a":1})");
    }
    void outgoing()
    {
        QFETCH(QString, type);
        QFETCH(QString, userId);
        QFETCH(QJsonObject, row);
        QFETCH(QJsonObject, expected);
        // Each row gets a fresh context carrying that row's user id.
        QCOMPARE(transformPayloadForApi(type, row, fakeRegions(userId)), expected);
    }

    void builtInRegionTable_data()
    {
        QTest::addColumn<QJsonObject>("farm");
        QTest::addColumn<QString>("wilayaId");
        QTest::addColumn<QString>("dairaId");
        QTest::addColumn<QString>("baladiyaId");
        QTest::newRow("Alger in capitals") << obj(R"({"name":"F","wilaya":"ALGER"})") << "16"
                                           << ""
                                           << "";
        QTest::newRow("Mansourah needs its wilaya")
            << obj(R"({"name":"F","wilaya":"Bordj Bou Arreridj","daira":"Mansourah"})") << "34"
            << "34-Mansourah"
            << "";
        QTest::newRow("commune within its daira")
            << obj(R"({"name":"F","wilaya":"Alger","daira":"Bab El Oued","baladiya":"Casbah"})") << "16"
            << "16-Bab El Oued"
            << "560";
    }
    // The two-argument call uses the default context and so the built-in region table. The rows
    // repeat the labels used by fakeRegions, and each expects the same ids the fake gives.
    void builtInRegionTable()
    {
        QFETCH(QJsonObject, farm);
        const QJsonObject out = transformPayloadForApi(QStringLiteral("elevage"), farm);
        QTEST(out.value(QLatin1String("wilayaId")).toString(), "wilayaId");
        QTEST(out.value(QLatin1String("dairaId")).toString(), "dairaId");
        QTEST(out.value(QLatin1String("baladiyaId")).toString(), "baladiyaId");
    }

    // Only the wilaya lookup is set, and it throws. The call must still return normally with an
    // empty wilayaId; an escaping exception would end this test with an error.
    void failingLookupLeavesIds()
    {
        PayloadContext c;
        c.regions.wilaya = [](const QString &) -> QString { throw std::runtime_error("table unavailable"); };
        const QJsonObject out =
            transformPayloadForApi(QStringLiteral("elevage"), obj(R"({"name":"F","wilaya":"Alger"})"), c);
        QCOMPARE(out.value(QLatin1String("wilayaId")).toString(), QString());
    }

    // expected lists only the columns checked; other columns in the row are not compared.
    void incoming_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("record");
        QTest::addColumn<QJsonObject>("expected"); // columns to check

        // Camel-case keys become snake_case, and position is split into latitude and longitude.
        // daira_id is present as null although absent from the record. _version fills both
        // _version and _server_version, and is_synced is 1.
        QTest::newRow("farm")
            << "elevage"
            << obj(R"({"id":"e","_version":3,"name":"F","wilayaId":"16","position":{"latitude":36.7,"longitude":3.1},
                       "createdAt":"2024-01-01T00:00:00.000Z","updatedAt":"2024-02-01T00:00:00.000Z"})")
            << obj(R"({"id":"e","name":"F","wilaya_id":"16","daira_id":null,"latitude":36.7,"longitude":3.1,
                       "is_synced":1,"_version":3,"_server_version":3,"created_at":"2024-01-01T00:00:00.000Z",
                       "updated_at":"2024-02-01T00:00:00.000Z"})");
        // A missing name becomes "", and both timestamps take the "now" string passed to
        // toLocalRow.
        QTest::newRow("farm without name or times")
            << "elevage" << obj(R"({"id":"e","_version":1})")
            << obj(R"({"name":"","created_at":"2024-03-05T08:15:30.123Z","updated_at":"2024-03-05T08:15:30.123Z"})");
        // true is stored as 1, and a father that is absent still gets a father_id column holding
        // null.
        QTest::newRow("animal flags")
            << "animal"
            << obj(R"({"id":"a","_version":2,"isBirthYearEstimated":true,"elevageId":"e","sex":"femelle"})")
            << obj(R"({"is_birth_year_estimated":1,"elevage_id":"e","sex":"femelle","father_id":null})");
        // motherId fills both animal_id and mother_id. A missing status becomes "actif", false
        // becomes 0, and the absent flag becomes 0.
        QTest::newRow("cycle without status")
            << "cycle" << obj(R"({"id":"c","_version":1,"motherId":"a","abortion":false})")
            << obj(R"({"animal_id":"a","mother_id":"a","status":"actif","abortion":0,"is_initial_without_calving":0})");
        // comments is stored as notes, and a missing status becomes "en_attente".
        QTest::newRow("insemination comments")
            << "insemination"
            << obj(R"({"id":"i","_version":1,"animalId":"a","date":"2024-01-01","comments":"x"})")
            << obj(R"({"notes":"x","status":"en_attente","animal_id":"a"})");
        // A missing slot becomes "matin" with a null session, and productionDate fills both date
        // and production_date. observations is stored as notes, and the absent fields take liter,
        // MANUAL, BREEDER and delivery 0.
        QTest::newRow("milk without slot, with observations")
            << "milk_production"
            << obj(R"({"id":"m","_version":1,"animalId":"a","quantity":9.5,"productionDate":"2024-03-01",
                       "observations":"o","isValidated":1})")
            << obj(R"({"milking_slot":"matin","session":null,"date":"2024-03-01","production_date":"2024-03-01",
                       "notes":"o","quantity_type":"liter","measure_mode":"MANUAL","author_type":"BREEDER",
                       "is_validated":1,"delivery":0})");
        // consultationDate fills both date and consultation_date, and a missing status becomes
        // "draft".
        QTest::newRow("health record")
            << "sante"
            << obj(R"({"id":"s","_version":1,"animalId":"a","consultationDate":"2024-03-02","type":"TREATMENT",
                       "veterinarianNotes":"v"})")
            << obj(R"({"date":"2024-03-02","consultation_date":"2024-03-02","status":"draft","type":"TREATMENT",
                       "veterinarian_notes":"v"})");
    }
    void incoming()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, record);
        QFETCH(QJsonObject, expected);
        const LocalRow row = toLocalRow(type, record, QStringLiteral("2024-03-05T08:15:30.123Z"));
        // The row's column and value pairs go into a hash; a repeated column keeps its last value.
        QHash<QString, QVariant> columns;
        for (const auto &[column, value] : row)
            columns.insert(column, value);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QVERIFY2(columns.contains(it.key()), qPrintable(it.key()));
            const QVariant actual = columns.value(it.key());
            // A null expected value means the column must exist and hold a null QVariant. Other
            // values are compared as strings, so 1 matches 1 and 36.7 matches 36.7 whatever their
            // stored types.
            if (it.value().isNull())
                QVERIFY2(actual.isNull(), qPrintable(it.key()));
            else
                QCOMPARE(actual.toString(), it.value().toVariant().toString());
        }
        // The same record under a type with no mapping yields no columns at all.
        QVERIFY(toLocalRow(QStringLiteral("heat_event"), record, {}).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPayloadMapping)
#include "tst_payload_mapping.moc"
