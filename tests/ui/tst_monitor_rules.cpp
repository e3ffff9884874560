// The collar monitor's rules without its widgets: the colour thresholds, the farm boundary's
// inside test and stored form, the collar entries fed by the sensor events (with the boundary test
// on every reading) and the terminal's 500 lines.
#include "core/collar/SensorFrame.h"
#include "core/state/KeyValueFile.h"
#include "ui/monitor/CollarEntries.h"
#include "ui/monitor/CollarRules.h"
#include "ui/monitor/Geofence.h"
#include "ui/monitor/TerminalLog.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>
#include <ctime>

using namespace hestal;
using namespace hestal::ui::monitor;
using namespace Qt::StringLiterals;
using hestal::ui::map::GeoPoint;

namespace {

// Builds a complete frame with temperature 38.6, charge 80 and pv 12. The default position 36.05,
// 3.05 lies inside kSquare.
SensorFrame frameOf(const QString &port, const QString &animal, double lat = 36.05, double lng = 3.05)
{
    SensorFrame f;
    f.com_port = port;
    f.animal_number = animal;
    f.timestamp_reception = u"2025-03-07T08:05:09Z"_s;
    f.latitude = lat;
    f.longitude = lng;
    f.temperature = 38.6;
    f.charge = 80;
    f.pv = 12;
    f.year = 2025;
    return f;
}

// Gives the JSON form the frame takes when it reaches CollarEntries and TerminalLog.
QJsonObject payload(const SensorFrame &f)
{
    return f.toJson();
}

// The same 0.1-degree square as the map tests, with 36.05, 3.05 inside and 36.2, 3.05 north of it.
const QVector<GeoPoint> kSquare{{36.0, 3.0}, {36.0, 3.1}, {36.1, 3.1}, {36.1, 3.0}};

} // namespace

// Needed so that QVector<GeoPoint> can be used as a QTest data column in insideTest_data.
Q_DECLARE_METATYPE(QVector<GeoPoint>)

class TestMonitorRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void temperatureThresholds_data();
    void temperatureThresholds();
    void batteryThresholds_data();
    void batteryThresholds();
    void insideTest_data();
    void insideTest();
    void storedBoundary_data();
    void storedBoundary();
    void boundaryFileRoundTrip();
    void payloadView();
    void framesCreateAndUpdateEntries();
    void errorsAndConnectingFollowThePort();
    void boundaryTestOnEveryReading();
    void terminalKeepsTheLast500Lines();
    void terminalFilterAndMarks();
};

void TestMonitorRules::initTestCase()
{
    // Terminal times are local: read them in UTC.
    qputenv("TZ", "UTC");
    // tzset makes the C library read the TZ value that was just set. Without it, the terminal's
    // local times could follow the machine's zone and no longer match 08:05:09.042.
    tzset();
}

// Each row sits on one side of a threshold. 38.5 is the last green value and 38.6 the first amber.
// 39.5 is the last amber value and 39.6 is red. A low temperature such as 20 stays green, so there
// is no cold alarm.
void TestMonitorRules::temperatureThresholds_data()
{
    QTest::addColumn<double>("celsius");
    QTest::addColumn<int>("level");
    QTest::newRow("38.5 green") << 38.5 << int(Level::Good);
    QTest::newRow("38.6 amber") << 38.6 << int(Level::Warning);
    QTest::newRow("39.5 amber") << 39.5 << int(Level::Warning);
    QTest::newRow("39.6 red") << 39.6 << int(Level::Alarm);
    QTest::newRow("cold") << 20.0 << int(Level::Good);
}

void TestMonitorRules::temperatureThresholds()
{
    QFETCH(double, celsius);
    QFETCH(int, level);
    QCOMPARE(int(temperatureLevel(celsius)), level);
}

// Battery levels below 15 are red, including 14.9. Levels from 15 up to just under 30 are amber,
// and 30 and above are green. The colour column checks the hex name that levelColor gives for each
// level.
void TestMonitorRules::batteryThresholds_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("color");
    QTest::newRow("14 red") << 14.0 << int(Level::Alarm) << u"#ef4444"_s;
    QTest::newRow("14.9 red") << 14.9 << int(Level::Alarm) << u"#ef4444"_s;
    QTest::newRow("15 amber") << 15.0 << int(Level::Warning) << u"#f59e0b"_s;
    QTest::newRow("29 amber") << 29.0 << int(Level::Warning) << u"#f59e0b"_s;
    QTest::newRow("30 green") << 30.0 << int(Level::Good) << u"#10b981"_s;
}

void TestMonitorRules::batteryThresholds()
{
    QFETCH(double, percent);
    QFETCH(int, level);
    QFETCH(QString, color);
    QCOMPARE(int(batteryLevel(percent)), level);
    QCOMPARE(levelColor(batteryLevel(percent)).name(), color);
}

void TestMonitorRules::insideTest_data()
{
    QTest::addColumn<QVector<GeoPoint>>("boundary");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lng");
    QTest::addColumn<bool>("inside");
    // These are plain cases around the square: its middle, a point north of it and a point west of
    // it.
    QTest::newRow("square, middle") << kSquare << 36.05 << 3.05 << true;
    QTest::newRow("square, north of it") << kSquare << 36.2 << 3.05 << false;
    QTest::newRow("square, west of it") << kSquare << 36.05 << 2.9 << false;
    // A U open to the north: the notch between the arms is outside, the arms inside.
    const QVector<GeoPoint> u{{0, 0}, {0, 3}, {3, 3}, {3, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}};
    // The cases in the U test a concave shape, where a convex-hull test would wrongly put the
    // notch inside.
    QTest::newRow("concave, left arm") << u << 2.0 << 0.5 << true;
    QTest::newRow("concave, notch") << u << 2.0 << 1.5 << false;
    QTest::newRow("concave, right arm") << u << 2.0 << 2.5 << true;
    QTest::newRow("concave, base") << u << 0.5 << 1.5 << true;
    // On the south-west vertex: the edge rule counts it as inside (lat > 36.0 is false for the
    // vertex, the crossing of the west edge is to its east).
    QTest::newRow("square, on a vertex") << kSquare << 36.0 << 3.0 << true;
    // The opposite corner is outside, so points on the boundary do not all count the same way.
    QTest::newRow("square, on the north-east vertex") << kSquare << 36.1 << 3.1 << false;
    // With fewer than 3 vertices there is no polygon, so every point counts as inside, even the
    // far-off 50, 50.
    QTest::newRow("two vertices: inside")
        << QVector<GeoPoint>{{36.0, 3.0}, {36.1, 3.1}} << 50.0 << 50.0 << true;
    QTest::newRow("no boundary: inside") << QVector<GeoPoint>{} << 36.2 << 3.05 << true;
}

void TestMonitorRules::insideTest()
{
    QFETCH(QVector<GeoPoint>, boundary);
    QFETCH(double, lat);
    QFETCH(double, lng);
    QFETCH(bool, inside);
    QCOMPARE(isInside(boundary, lat, lng), inside);
}

// v builds a {"lat":...,"lng":...} object from raw JSON text, so a row can put a quoted or null
// value where a number belongs. Each bad row adds one faulty vertex to the valid triangle "ok",
// and expects 0 vertices. A single bad vertex rejects the whole boundary rather than being
// skipped.
void TestMonitorRules::storedBoundary_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("vertices");
    const auto v = [](const char *lat, const char *lng) -> QByteArray {
        return QByteArray("{\"lat\":") + lat + ",\"lng\":" + lng + '}';
    };
    const QByteArray ok = v("36.0", "3.0") + ',' + v("36.0", "3.1") + ',' + v("36.1", "3.1");
    QTest::newRow("a triangle") << QByteArray('[' + ok + ']') << 3;
    QTest::newRow("empty list") << QByteArray("[]") << 0;
    QTest::newRow("an object") << QByteArray("{\"lat\":1,\"lng\":2}") << 0;
    QTest::newRow("a text") << QByteArray("\"[1,2]\"") << 0;
    QTest::newRow("a number") << QByteArray("12") << 0;
    QTest::newRow("a vertex not an object") << QByteArray('[' + ok + ",[36.2,3.2]]") << 0;
    QTest::newRow("a latitude in text") << QByteArray('[' + ok + ',' + v("\"36.2\"", "3.2") + ']') << 0;
    QTest::newRow("a longitude null") << QByteArray('[' + ok + ',' + v("36.2", "null") + ']') << 0;
    QTest::newRow("a member missing") << QByteArray('[' + ok + ",{\"lat\":36.2}]") << 0;
    QTest::newRow("latitude beyond 90") << QByteArray('[' + ok + ',' + v("90.5", "3.2") + ']') << 0;
    QTest::newRow("longitude beyond -180") << QByteArray('[' + ok + ',' + v("36.2", "-180.01") + ']') << 0;
    // -90 and 180 are accepted, so the latitude and longitude ranges include their limits. 90.5
    // and -180.01 are refused.
    QTest::newRow("on the limits") << QByteArray('[' + ok + ',' + v("-90", "180") + ']') << 4;
}

// Each row gets a fresh data directory, writes {"farm_boundary": json} directly to the ruvana
// store and counts the vertices BoundaryFile loads.
void TestMonitorRules::storedBoundary()
{
    QFETCH(QByteArray, json);
    QFETCH(int, vertices);
    test::TempDataDir dir;
    QFile file(dir.paths().ruvanaStore());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\"farm_boundary\":" + json + '}');
    file.close();
    QCOMPARE(BoundaryFile(dir.paths().ruvanaStore()).load().size(), vertices);
}

// What validating writes is what the next opening reads; an unreadable file is no boundary.
void TestMonitorRules::boundaryFileRoundTrip()
{
    test::TempDataDir dir;
    const BoundaryFile file(dir.paths().ruvanaStore());
    // A store that does not exist yet loads as no boundary.
    QVERIFY(file.load().isEmpty());
    QVERIFY(file.save(kSquare));
    QCOMPARE(file.load(), kSquare);
    KeyValueFile raw(dir.paths().ruvanaStore());
    // Each vertex is stored as an object with numeric "lat" and "lng" members, in the order given.
    QCOMPARE(raw.get(u"farm_boundary"_s).toArray().first().toObject(),
             (QJsonObject{{u"lat"_s, 36.0}, {u"lng"_s, 3.0}}));
    // Saving an empty boundary succeeds and loads back as empty.
    QVERIFY(file.save({}));
    QVERIFY(file.load().isEmpty());

    QFile broken(dir.paths().ruvanaStore());
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The JSON is cut off inside the array, so load cannot parse it and returns an empty boundary.
    broken.write("{\"farm_boundary\": [");
    broken.close();
    QVERIFY(file.load().isEmpty());
}

void TestMonitorRules::payloadView()
{
    // No frame gives a fixed NULL text.
    QCOMPARE(payloadText(std::nullopt), u"RAW PAYLOAD: NULL"_s);
    const QString text = payloadText(frameOf(u"COM3"_s, u"12"_s));
    // A frame is shown as "key: value" lines, with no quotes or braces. Every line except the last
    // ends in a comma, and lines after the first are indented by two spaces.
    QVERIFY2(!text.contains(u'"') && !text.contains(u'{') && !text.contains(u'}'), qPrintable(text));
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.first(), u"com_port: COM3,"_s);
    QVERIFY2(lines.contains(u"  temperature: 38.6,"_s), qPrintable(text));
    QCOMPARE(lines.last().trimmed(), u"is_synced: false"_s);
}

void TestMonitorRules::framesCreateAndUpdateEntries()
{
    // The collar key of a frame is its animal_number. Here the frame "4" finds the entry whose
    // hardwareId is "4".
    CollarEntries entries;
    QSignalSpy added(&entries, &CollarEntries::added);
    CollarEntry attached;
    attached.hardwareId = u"4"_s;
    attached.comPort = u"COM3"_s;
    attached.animalNumber = u"cow-4"_s;
    attached.animalName = u"Blanchette"_s;
    attached.pollIntervalSecs = 30;
    entries.add(attached);

    // A frame for a collar without an entry makes one, with no cow.
    entries.onFrame(payload(frameOf(u"COM5"_s, u"9"_s)));
    // add() emits added for the attached collar, and the unknown collar's frame emits it a second
    // time.
    QCOMPARE(added.count(), 2);
    const CollarEntry *unknown = entries.find(u"9"_s);
    QVERIFY(unknown);
    QVERIFY(unknown->animalName.isEmpty());
    QVERIFY(unknown->animalNumber.isEmpty());
    QCOMPARE(unknown->comPort, u"COM5"_s);
    // An entry made from a frame gets a 10-second poll interval and is active.
    QCOMPARE(unknown->pollIntervalSecs, quint64(10));
    QVERIFY(unknown->active());

    // A frame for a known collar keeps its cow and interval; the history keeps the last 20.
    for (int i = 0; i < 25; ++i) {
        SensorFrame f = frameOf(u"COM3"_s, u"4"_s);
        f.temperature = 30 + i;
        entries.onFrame(payload(f));
    }
    const CollarEntry *known = entries.find(u"4"_s);
    QCOMPARE(known->animalName, u"Blanchette"_s);
    QCOMPARE(known->pollIntervalSecs, quint64(30));
    QCOMPARE(known->history.size(), 20);
    QCOMPARE(known->history.first().temperature, 35.0);
    QCOMPARE(known->latest->temperature, 54.0);
    // ports() lists each port once: COM3 and COM5.
    QCOMPARE(entries.ports(), (QStringList{u"COM3"_s, u"COM5"_s}));

    // A payload that is not a frame changes nothing.
    entries.onFrame(QJsonObject{{u"animal_number"_s, u"77"_s}});
    QVERIFY(!entries.find(u"77"_s));
}

void TestMonitorRules::errorsAndConnectingFollowThePort()
{
    CollarEntries entries;
    entries.onFrame(payload(frameOf(u"COM3"_s, u"1"_s)));
    entries.onFrame(payload(frameOf(u"COM3"_s, u"2"_s)));
    entries.onFrame(payload(frameOf(u"COM4"_s, u"3"_s)));

    // An error names a port, not a collar. Every entry on COM3 takes the Error status and the
    // message, and the COM4 entry stays active.
    entries.onError(QJsonObject{{u"com_port"_s, u"COM3"_s}, {u"message"_s, u"Timeout"_s}});
    for (const char *key : {"1", "2"}) {
        QCOMPARE(int(entries.find(QString::fromLatin1(key))->status), int(CollarEntry::Status::Error));
        QCOMPARE(entries.find(QString::fromLatin1(key))->error, u"Timeout"_s);
    }
    QVERIFY(entries.find(u"3"_s)->active());

    // The next frame of a card turns it back; the other card of the port stays in error.
    entries.onFrame(payload(frameOf(u"COM3"_s, u"1"_s)));
    QVERIFY(entries.find(u"1"_s)->active());
    QVERIFY(entries.find(u"1"_s)->error.isEmpty());
    QCOMPARE(int(entries.find(u"2"_s)->status), int(CollarEntry::Status::Error));

    // Connecting applies to all entries on the port. It clears their error, and Connecting does
    // not count as active.
    entries.onConnecting(QJsonObject{{u"com_port"_s, u"COM3"_s}});
    QCOMPARE(int(entries.find(u"2"_s)->status), int(CollarEntry::Status::Connecting));
    QVERIFY(entries.find(u"2"_s)->error.isEmpty());
    QVERIFY(!entries.find(u"2"_s)->active());
}

void TestMonitorRules::boundaryTestOnEveryReading()
{
    CollarEntries entries;
    QSignalSpy breached(&entries, &CollarEntries::breached);
    // Collar 1 starts north of the square, but with no boundary it is not counted as a breach.
    entries.onFrame(payload(frameOf(u"COM3"_s, u"1"_s, 36.2, 3.05)));
    // No boundary: inside.
    QCOMPARE(entries.breachCount(), 0);

    // Setting the boundary re-tests the existing positions. Collar 1 turns out to be outside, and
    // breached is emitted once.
    entries.setBoundary(kSquare);
    QVERIFY(entries.find(u"1"_s)->breach);
    QCOMPARE(breached.count(), 1);
    // Still out: no second alert.
    entries.onFrame(payload(frameOf(u"COM3"_s, u"1"_s, 36.3, 3.05)));
    QCOMPARE(breached.count(), 1);
    // A reading without a position keeps the state.
    entries.onFrame(payload(frameOf(u"COM3"_s, u"1"_s, 0, 0)));
    QVERIFY(entries.find(u"1"_s)->breach);
    // Back inside: no longer out.
    entries.onFrame(payload(frameOf(u"COM3"_s, u"1"_s, 36.05, 3.05)));
    QVERIFY(!entries.find(u"1"_s)->breach);
    QCOMPARE(entries.breachCount(), 0);
    // Out again: a new alert.
    entries.onFrame(payload(frameOf(u"COM3"_s, u"1"_s, 36.2, 3.05)));
    QCOMPARE(breached.count(), 2);
    QCOMPARE(entries.breachCount(), 1);
    // Clearing the boundary brings everyone inside.
    entries.setBoundary({});
    QCOMPARE(entries.breachCount(), 0);
}

void TestMonitorRules::terminalKeepsTheLast500Lines()
{
    TerminalLog log;
    for (int i = 1; i <= 501; ++i)
        log.append(i % 2 ? u"COM3"_s : u"COM4"_s, u"RX"_s, QString::number(i), 1741334709000LL + i);
    QCOMPARE(log.totalLines(), 500);
    QCOMPARE(log.rowCount(), 500);
    QCOMPARE(log.index(0).data(TerminalLog::DataRole).toString(), u"2"_s);
    QCOMPARE(log.index(499).data(TerminalLog::DataRole).toString(), u"501"_s);

    // Filtered on one port, the oldest dropped line leaves that view too.
    log.setPortFilter(u"COM3"_s);
    QCOMPARE(log.rowCount(), 250);
    QCOMPARE(log.index(0).data(TerminalLog::DataRole).toString(), u"3"_s);
    log.append(u"COM4"_s, u"RX"_s, u"502"_s, 0); // drops line 2 (COM4)
    QCOMPARE(log.rowCount(), 250);
    log.append(u"COM4"_s, u"RX"_s, u"503"_s, 0); // drops line 3 (COM3)
    QCOMPARE(log.rowCount(), 249);
    QCOMPARE(log.index(0).data(TerminalLog::DataRole).toString(), u"5"_s);

    // clear() empties both the stored lines and the filtered view.
    log.clear();
    QCOMPARE(log.rowCount(), 0);
    QCOMPARE(log.totalLines(), 0);
}

void TestMonitorRules::terminalFilterAndMarks()
{
    TerminalLog log;
    // 08:05:09 and 42 ms in UTC, which is shown as 08:05:09.042 because the suite runs with
    // TZ=UTC.
    const qint64 t = QDateTime(QDate(2025, 3, 7), QTime(8, 5, 9, 42), Qt::UTC).toMSecsSinceEpoch();
    // The JSON overload reads com_port, direction, data and timestamp from an event object.
    log.append(QJsonObject{{u"com_port"_s, u"COM3"_s},
                           {u"direction"_s, u"TX"_s},
                           {u"data"_s, u"bovin_n"_s},
                           {u"timestamp"_s, t}});
    log.append(u"COM3"_s, u"RX"_s, u"line 1\nline 2"_s, t);
    log.append(u"COM4"_s, u"SYS"_s, u"Port opened"_s, t);
    log.append(u"COM4"_s, u"??"_s, u"x"_s, t);
    QCOMPARE(log.rowCount(), 4);
    QStringList marks;
    for (int r = 0; r < 4; ++r)
        marks << log.index(r).data(TerminalLog::MarkRole).toString();
    QCOMPARE(marks, (QStringList{u"→"_s, u"←"_s, u"●"_s, u"·"_s}));
    // The suites run in UTC: local time is the UTC time here.
    QCOMPARE(log.index(0).data(TerminalLog::TimeRole).toString(), u"08:05:09.042"_s);
    // Data containing a newline stays on one row rather than being split.
    QCOMPARE(log.index(1).data(TerminalLog::DataRole).toString(), u"line 1\nline 2"_s);
    log.setPortFilter(u"COM4"_s);
    QCOMPARE(log.rowCount(), 2);
    QCOMPARE(log.index(0).data(TerminalLog::DirectionRole).toString(), u"SYS"_s);
    log.setPortFilter({});
    QCOMPARE(log.rowCount(), 4);
}

QTEST_MAIN(TestMonitorRules)
#include "tst_monitor_rules.moc"
