// sensor_data through the store's own short-lived connections: insert, latest-first reads,
// retention purge, conversion and open errors, and the data-folder rule.
#include "core/collar/SensorStore.h"
#include "core/util/Error.h"

#include "TestSupport.h"

#include <QtTest>
#include <cmath>

using namespace hestal;

namespace {

// Every reading is fixed, so a test varies only the animal, the time and the port. The reception
// time goes through SensorFrame::receptionTime; for 08:05:09 UTC on 7 March 2025 the table ends up
// holding the text 2025-03-07T08:05:09Z.
SensorFrame frameAt(const QString &animal, const QDateTime &t, const QString &port = QStringLiteral("COM3"))
{
    SensorFrame f;
    f.com_port = port;
    f.animal_number = animal;
    f.timestamp_reception = SensorFrame::receptionTime(t);
    f.longitude = 3.05;
    f.latitude = 36.7;
    f.year = 2025;
    f.ax = 0.1;
    f.ay = -0.2;
    f.az = 9.81;
    f.gx = 1;
    f.gy = 2;
    f.gz = 3;
    f.anx = 10;
    f.any = 20;
    f.anz = -30;
    f.temperature = 38.6;
    f.charge = 77.5;
    f.pv = 12.25;
    return f;
}

// Unwraps the store's variant result. A QString alternative is an error and stops the whole run
// through qFatal, so callers get the list directly. An empty limit is passed on as is;
// readsNewestFirstWithLimits shows the store then returns at most 50 rows.
QList<SensorFrame> read(const SensorStore &store, const QString &animal, std::optional<quint32> limit = {})
{
    auto r = store.sensorFrames(animal, limit);
    if (const auto *e = std::get_if<QString>(&r))
        qFatal("read failed: %s", qPrintable(*e));
    return std::get<QList<SensorFrame>>(r);
}

} // namespace

class SensorStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void insertKeepsTheFrameAsItIs();
    void readsNewestFirstWithLimits();
    void nonFiniteReadingsComeBack();
    void textInANumberColumnFailsTheRead();
    void purgeKeepsNinetyDays();
    void errorTexts();
    void dataFolderRule();
};

// Looks at the raw row first, then at the round trip, which must give back a frame equal to the
// one inserted, field by field.
void SensorStoreTest::insertKeepsTheFrameAsItIs()
{
    test::TempDatabase tdb;
    const SensorStore store(tdb.path());
    const SensorFrame f =
        frameAt(QStringLiteral("12"), QDateTime(QDate(2025, 3, 7), QTime(8, 5, 9), Qt::UTC));
    // insertFrame yields an empty optional on success and the error text otherwise, so comparing
    // with std::nullopt also prints the message when the insert fails.
    QCOMPARE(store.insertFrame(f), std::nullopt);

    const auto row = tdb.db().selectOne(QStringLiteral("SELECT * FROM sensor_data"));
    QVERIFY(row);
    QCOMPARE(row->value(QLatin1String("timestamp_reception")).toString(),
             QStringLiteral("2025-03-07T08:05:09Z"));
    // A fresh frame is stored as not yet synced.
    QCOMPARE(row->value(QLatin1String("is_synced")).toInt(), 0);
    QCOMPARE(row->value(QLatin1String("year")).toInt(), 2025);

    const QList<SensorFrame> back = read(store, QStringLiteral("12"));
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first(), f);
    // The writer's connection left the file in WAL mode.
    QCOMPARE(tdb.db().scalar(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
}

void SensorStoreTest::readsNewestFirstWithLimits()
{
    test::TempDatabase tdb;
    const SensorStore store(tdb.path());
    const QDateTime base(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
    // Inserted out of order, on two ports.
    for (int i = 0; i < 60; ++i) {
        // 37 and 60 share no factor, so the 60 values of i give each minute 0..59 exactly once, in
        // scattered order: i=0 gives 0, i=1 gives 37, i=2 gives 14. Insertion order is therefore
        // not time order.
        const int minute = (i * 37) % 60;
        // Odd minutes go to COM3 and even ones to COM4, so the newest row (minute 59) is COM3 and
        // the next (58) is COM4.
        QCOMPARE(store.insertFrame(frameAt(QStringLiteral("7"), base.addSecs(minute * 60),
                                           minute % 2 ? QStringLiteral("COM3") : QStringLiteral("COM4"))),
                 std::nullopt);
    }
    // A frame for another animal at the same base time must not show up in animal 7's reads.
    QCOMPARE(store.insertFrame(frameAt(QStringLiteral("8"), base)), std::nullopt);

    const QList<SensorFrame> latest = read(store, QStringLiteral("7"));
    // With no limit, 50 of the 60 rows come back: minutes 59 down to 10, with 0 to 9 dropped.
    QCOMPARE(latest.size(), 50);
    QCOMPARE(latest.first().timestamp_reception, QStringLiteral("2025-01-01T00:59:00Z"));
    QCOMPARE(latest.last().timestamp_reception, QStringLiteral("2025-01-01T00:10:00Z"));
    for (int i = 1; i < latest.size(); ++i)
        QVERIFY(latest.at(i - 1).timestamp_reception > latest.at(i).timestamp_reception);
    QCOMPARE(latest.at(0).com_port, QStringLiteral("COM3"));
    QCOMPARE(latest.at(1).com_port, QStringLiteral("COM4"));

    // An explicit limit of 3 caps the list. A limit of 1000, above the row count, returns all 60,
    // so the cap of 50 applies only when no limit is given.
    QCOMPARE(read(store, QStringLiteral("7"), 3).size(), 3);
    QCOMPARE(read(store, QStringLiteral("7"), 1000).size(), 60);
    QCOMPARE(read(store, QStringLiteral("8")).size(), 1);
    // An animal with no rows gives an empty list, not an error.
    QVERIFY(read(store, QStringLiteral("9")).isEmpty());
}

void SensorStoreTest::nonFiniteReadingsComeBack()
{
    // SQLite keeps NaN as NULL; that row must not make the animal's history unreadable.
    test::TempDatabase tdb;
    const SensorStore store(tdb.path());
    SensorFrame f = frameAt(QStringLiteral("5"), QDateTime(QDate(2025, 2, 2), QTime(2, 2), Qt::UTC));
    f.ax = std::nan("");
    f.gy = -std::numeric_limits<double>::infinity();
    QCOMPARE(store.insertFrame(f), std::nullopt);
    const QList<SensorFrame> back = read(store, QStringLiteral("5"));
    QCOMPARE(back.size(), 1);
    // A stored NaN reads back as NaN instead of failing the read. Negative infinity survives as
    // itself, and an untouched reading such as temperature keeps 38.6.
    QVERIFY(std::isnan(back.first().ax));
    QCOMPARE(back.first().gy, -std::numeric_limits<double>::infinity());
    QCOMPARE(back.first().temperature, 38.6);
}

void SensorStoreTest::textInANumberColumnFailsTheRead()
{
    test::TempDatabase tdb;
    // Raw SQL bypasses the store, so the temperature column holds the text 'warm' and the other
    // reading columns are left out.
    tdb.db().execute(
        QStringLiteral("INSERT INTO sensor_data (com_port, animal_number, timestamp_reception, "
                       "temperature, year, is_synced) VALUES ('COM1', '4', '2025-01-01T00:00:00Z', "
                       "'warm', 2025, 0)"));
    auto r = SensorStore(tdb.path()).sensorFrames(QStringLiteral("4"));
    // The bad row is neither skipped nor coerced: the whole read fails with a message naming the
    // column and its index.
    QVERIFY(std::holds_alternative<QString>(r));
    QCOMPARE(std::get<QString>(r),
             QStringLiteral("Invalid column type Text at index: 15, name: temperature"));
}

void SensorStoreTest::purgeKeepsNinetyDays()
{
    test::TempDatabase tdb;
    const SensorStore store(tdb.path());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each frame's animal number is its age in days, so the rows left after the purge show which
    // ages survived.
    for (int days : {400, 120, 91, 89, 10, 0})
        QCOMPARE(store.insertFrame(frameAt(QString::number(days), now.addDays(-days))), std::nullopt);

    auto first = store.purgeOldSensorData();
    // Only rows older than 90 days go: ages 400, 120 and 91, a count of 3. Age 89 stays.
    QCOMPARE(std::get<quint64>(first), quint64(3));
    QStringList left;
    // ORDER BY id keeps insertion order, which is why the expected list reads 89, 10, 0.
    for (const Row &r : tdb.db().select(QStringLiteral("SELECT animal_number FROM sensor_data ORDER BY id")))
        left << r.value(QLatin1String("animal_number")).toString();
    QCOMPARE(left, QStringList({QStringLiteral("89"), QStringLiteral("10"), QStringLiteral("0")}));
    // A second purge finds nothing and reports 0 rather than an error.
    QCOMPARE(std::get<quint64>(store.purgeOldSensorData()), quint64(0));
}

void SensorStoreTest::errorTexts()
{
    test::TempDataDir dir;
    // The parent folders of this path do not exist, so every open fails.
    const SensorStore nowhere(dir.file(QStringLiteral("missing/dir/hestal.db")));
    const auto insert = nowhere.insertFrame(frameAt(QStringLiteral("1"), QDateTime::currentDateTimeUtc()));
    QVERIFY(insert);
    // Each method wraps the same SQLite text differently: the insert with "sensor_data DB open
    // error:", the purge with "DB open error:", and the read with no prefix at all.
    QCOMPARE(*insert, QStringLiteral("sensor_data DB open error: unable to open database file"));
    QCOMPARE(std::get<QString>(nowhere.purgeOldSensorData()),
             QStringLiteral("DB open error: unable to open database file"));
    QCOMPARE(std::get<QString>(nowhere.sensorFrames(QStringLiteral("1"))),
             QStringLiteral("unable to open database file"));

    // A file without the table: the statements fail with SQLite's text behind their prefix.
    const SensorStore bare(dir.file(QStringLiteral("bare.db")));
    QCOMPARE(*bare.insertFrame(frameAt(QStringLiteral("1"), QDateTime::currentDateTimeUtc())),
             QStringLiteral("sensor_data INSERT error: no such table: sensor_data"));
    QCOMPARE(std::get<QString>(bare.purgeOldSensorData()),
             QStringLiteral("purge error: no such table: sensor_data"));
    QCOMPARE(std::get<QString>(bare.sensorFrames(QStringLiteral("1"))),
             QStringLiteral("no such table: sensor_data"));
}

void SensorStoreTest::dataFolderRule()
{
    // databasePathFor appends hestal.db to the data folder.
    QCOMPARE(SensorStore::databasePathFor(AppPaths{QStringLiteral("/data/x")}),
             QStringLiteral("/data/x/hestal.db"));
    try {
        // An AppPaths with no folder must throw Error instead of returning a path; QFAIL runs only
        // if nothing was thrown.
        SensorStore::databasePathFor(AppPaths{});
        QFAIL("no error");
    } catch (const Error &e) {
        QCOMPARE(e.message(), QStringLiteral("app data dir unavailable"));
    }
}

QTEST_GUILESS_MAIN(SensorStoreTest)
#include "tst_sensor_store.moc"
