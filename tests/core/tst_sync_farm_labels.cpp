// A pulled farm carries region ids only: a level left without a label gets the French label of
// its id from the built-in table, and a label already stored here is never replaced.
#include "TestSupport.h"
#include "core/sync/SyncEngine.h"
#include "core/util/Clock.h"

#include <QtTest>

using namespace hestal;
using namespace hestal::test;

class TestSyncFarmLabels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty stored list means no local row before the pull. The expected labels come back with
    // NULL read as an empty string, through COALESCE in the query below.
    void pulledFarmGetsRegionLabels_data()
    {
        QTest::addColumn<QStringList>("stored"); // labels stored before the pull; empty: no row
        QTest::addColumn<QStringList>("ids");    // wilayaId, dairaId, baladiyaId of the pulled record
        QTest::addColumn<QStringList>("expected");
        const QStringList none{QString(), QString(), QString()};
        // All three ids are known: wilaya 16 gives Alger, daira "16-Bab El Oued" gives Bab El
        // Oued, and baladiya 560 gives Casbah.
        QTest::newRow("new farm, three known ids")
            << QStringList()
            << QStringList{QStringLiteral("16"), QStringLiteral("16-Bab El Oued"), QStringLiteral("560")}
            << QStringList{QStringLiteral("Alger"), QStringLiteral("Bab El Oued"), QStringLiteral("Casbah")};
        QTest::newRow("new farm, wilaya 58 only")
            << QStringList() << QStringList{QStringLiteral("58"), QString(), QString()}
            << QStringList{QStringLiteral("El Menia"), QString(), QString()};
        // Unknown ids leave the labels empty; the id text is not copied in as a label.
        QTest::newRow("unknown ids") << QStringList()
                                     << QStringList{QStringLiteral("99"), QStringLiteral("99-Nulle"),
                                                    QStringLiteral("9999")}
                                     << none;
        // The stored labels for wilaya and baladiya stay. Only the daira, which had no label, is
        // filled from its id.
        QTest::newRow("stored labels kept")
            << QStringList{QStringLiteral("Ma Wilaya"), QString(), QStringLiteral("Ma Commune")}
            << QStringList{QStringLiteral("16"), QStringLiteral("16-Bab El Oued"), QStringLiteral("560")}
            << QStringList{QStringLiteral("Ma Wilaya"), QStringLiteral("Bab El Oued"),
                           QStringLiteral("Ma Commune")};
        // A stored row with three empty labels counts as having none, so the wilaya is filled with
        // Oran.
        QTest::newRow("stored empty farm updated")
            << none << QStringList{QStringLiteral("31"), QString(), QString()}
            << QStringList{QStringLiteral("Oran"), QString(), QString()};
    }
    void pulledFarmGetsRegionLabels()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, expected);
        TempDatabase local;
        // The stored row has _server_version 1, below the _version 2 of the pulled record.
        if (!stored.isEmpty())
            local.db().execute(
                QStringLiteral("INSERT INTO elevages(id, name, wilaya, daira, baladiya, created_at, "
                               "updated_at, _server_version) VALUES ('f1', 'Ferme', ?1, ?2, ?3, "
                               "'2024-01-01', '2024-01-01', 1)"),
                {stored.at(0), stored.at(1), stored.at(2)});
        SyncEngine engine(local.db(), SystemClock::instance(), nullptr);
        const QJsonObject record{{QStringLiteral("id"), QStringLiteral("f1")},
                                 {QStringLiteral("_version"), 2},
                                 {QStringLiteral("name"), QStringLiteral("Ferme du Serveur")},
                                 {QStringLiteral("wilayaId"), ids.at(0)},
                                 {QStringLiteral("dairaId"), ids.at(1)},
                                 {QStringLiteral("baladiyaId"), ids.at(2)},
                                 {QStringLiteral("createdAt"), QStringLiteral("2024-01-01T00:00:00.000Z")},
                                 {QStringLiteral("updatedAt"), QStringLiteral("2024-01-02T00:00:00.000Z")}};
        // applyServerRecord returns a status string. "applied" here also means the server's name
        // replaced the local one in every row, as checked below.
        QCOMPARE(engine.applyServerRecord(QStringLiteral("elevage"), record), QStringLiteral("applied"));
        // COALESCE makes a NULL label and an empty one compare the same against expected.
        const auto row =
            local.db().selectOne(QStringLiteral("SELECT COALESCE(wilaya, '') AS w, COALESCE(daira, '') AS d, "
                                                "COALESCE(baladiya, '') AS b, name FROM "
                                                "elevages WHERE id = 'f1'"));
        QVERIFY(row);
        QCOMPARE(row->value(QLatin1String("name")).toString(), QStringLiteral("Ferme du Serveur"));
        QCOMPARE(
            (QStringList{row->value(QLatin1String("w")).toString(), row->value(QLatin1String("d")).toString(),
                         row->value(QLatin1String("b")).toString()}),
            expected);
    }
};

QTEST_GUILESS_MAIN(TestSyncFarmLabels)
#include "tst_sync_farm_labels.moc"
