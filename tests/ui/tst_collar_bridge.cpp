// The window's bridge to the collars: its commands reach the polling registry and answer on the
// GUI thread, every sensor:* event crosses to the GUI thread with its payload, and quitting the
// application with pollers running closes every port and loses no reported reading.
#include "core/collar/CollarExchange.h"
#include "core/collar/SensorStore.h"
#include "ui/collars/CollarBridge.h"

#include "CollarTestKit.h"
#include "TestSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <thread>

using namespace hestal;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// What one command call answered, and on which thread.
struct Answer {
    bool arrived = false;
    CommandResult result;
    QThread *thread = nullptr;
};

// Calls `name` through the bridge and waits for the reply (the event loop runs meanwhile).
Answer callAndWait(ui::CollarBridge &bridge, const QString &name, const QJsonObject &args = {})
{
    auto answer = std::make_shared<Answer>();
    bridge.call(name, args, nullptr, [answer](const CommandResult &r) {
        answer->arrived = true;
        answer->result = r;
        answer->thread = QThread::currentThread();
    });
    if (!QTest::qWaitFor([&] { return answer->arrived; }, 20000))
        answer->result.error = u"no reply"_s;
    return *answer;
}

QJsonObject startArgs(const QString &port, const QStringList &animals)
{
    return QJsonObject{{u"comPort"_s, port},
                       {u"animalNumbers"_s, QJsonArray::fromStringList(animals)},
                       {u"pollIntervalSecs"_s, 5},
                       {u"readTimeoutSecs"_s, 1}};
}

QByteArray compact(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// True when the port can be opened now (and closes it again).
bool canOpen(const QString &port)
{
    OpenedPort opened = openCollarPort(port, SerialSettings{});
    return opened.port != nullptr;
}

} // namespace

class TestCollarBridge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registersTheNineCommands();
    void commandsReachTheRegistry_data();
    void commandsReachTheRegistry();
    void pollingThroughTheBridge();
    void eventsCrossToTheGuiThread_data();
    void eventsCrossToTheGuiThread();
    void noReplyToAContextThatIsGone();
    // Last: it runs the application's event loop and quits it.
    void quittingWithThreePollersRunning();
};

void TestCollarBridge::registersTheNineCommands()
{
    test::TempDatabase tdb;
    ui::CollarBridge bridge(tdb.paths());
    QCOMPARE(
        bridge.commandNames(),
        (QStringList{u"get_sensor_frames"_s, u"list_active_collars"_s, u"list_available_com_ports"_s,
                     u"list_polled_collars"_s, u"purge_old_sensor_data"_s, u"send_serial_command"_s,
                     u"start_collar_polling"_s, u"stop_all_collar_polling"_s, u"stop_collar_polling"_s}));
    QVERIFY(callAndWait(bridge, u"list_available_com_ports"_s).result.value.isArray());
}

void TestCollarBridge::commandsReachTheRegistry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("args");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QJsonValue>("value"); // when ok
    QTest::addColumn<QString>("error");    // when not: the start of the text

    QTest::newRow("list_active_collars")
        << u"list_active_collars"_s << QJsonObject{} << true << QJsonValue(QJsonArray{}) << QString();
    QTest::newRow("stop_collar_polling, nothing running")
        << u"stop_collar_polling"_s << QJsonObject{{u"comPort"_s, u"COM7"_s}} << true
        << QJsonValue(u"Polling stopped on COM7"_s) << QString();
    QTest::newRow("stop_all_collar_polling")
        << u"stop_all_collar_polling"_s << QJsonObject{} << true << QJsonValue(QJsonValue::Null) << QString();
    QTest::newRow("get_sensor_frames, no readings")
        << u"get_sensor_frames"_s << QJsonObject{{u"animalNumber"_s, u"12"_s}} << true
        << QJsonValue(QJsonArray{}) << QString();
    QTest::newRow("purge_old_sensor_data")
        << u"purge_old_sensor_data"_s << QJsonObject{} << true << QJsonValue(0) << QString();
    QTest::newRow("send_serial_command, lower-case port")
        << u"send_serial_command"_s << QJsonObject{{u"comPort"_s, u"com3"_s}, {u"command"_s, u"1"_s}} << false
        << QJsonValue() << u"Invalid COM port name: com3"_s;
    // A name this system's serial ports may have, but no session on it.
#ifdef Q_OS_WIN
    const QString port = u"COM3"_s;
#else
    const QString port = u"ttyS3"_s;
#endif
    QTest::newRow("send_serial_command, no session")
        << u"send_serial_command"_s << QJsonObject{{u"comPort"_s, port}, {u"command"_s, u"1"_s}} << false
        << QJsonValue() << port + u" is not an active polling session"_s;
    QTest::newRow("start_collar_polling without a port")
        << u"start_collar_polling"_s << QJsonObject{} << false << QJsonValue()
        << u"invalid args `comPort` for command `start_collar_polling`"_s;
    QTest::newRow("a name in other letter case")
        << u"Start_Collar_Polling"_s << QJsonObject{} << false << QJsonValue()
        << u"command Start_Collar_Polling not found"_s;
}

void TestCollarBridge::commandsReachTheRegistry()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, args);
    QFETCH(bool, ok);
    QFETCH(QJsonValue, value);
    QFETCH(QString, error);
    test::TempDatabase tdb;
    ui::CollarBridge bridge(tdb.paths());
    const Answer a = callAndWait(bridge, name, args);
    QCOMPARE(a.thread, qApp->thread());
    QCOMPARE(a.result.ok, ok);
    if (ok)
        QCOMPARE(a.result.value, value);
    else
        QVERIFY2(a.result.error.startsWith(error), qPrintable(a.result.error));
}

// Start, list, read back and stop a real session through the bridge; its events reach the GUI
// thread as signals.
void TestCollarBridge::pollingThroughTheBridge()
{
    test::TempDatabase tdb;
    test::CollarSimulator sim({u"--collars"_s, u"2"_s});
    ui::CollarBridge bridge(tdb.paths(), SystemClock::instance(), test::fastPollerTimings(100ms));
    QList<QPair<QJsonObject, QThread *>> frames;
    connect(
        &bridge, &ui::CollarBridge::sensorFrame, this,
        [&](const QJsonObject &payload) {
            frames.append({payload, QThread::currentThread()});
        },
        Qt::DirectConnection);

    const Answer started = callAndWait(bridge, u"start_collar_polling"_s, startArgs(sim.port(), {u"2"_s}));
    QVERIFY2(started.result.ok, qPrintable(started.result.error));
    QCOMPARE(started.result.value.toString(), u"Polling started on "_s + sim.port());
    QCOMPARE(callAndWait(bridge, u"list_active_collars"_s).result.value, QJsonValue(QJsonArray{sim.port()}));

    QTRY_VERIFY_WITH_TIMEOUT(!frames.isEmpty(), 20000);
    QCOMPARE(frames.first().second, qApp->thread());
    QCOMPARE(frames.first().first.value("com_port"_L1).toString(), sim.port());
    QCOMPARE(frames.first().first.value("animal_number"_L1).toString(), u"2"_s);

    // The reading the window was shown is the one the store gives back.
    const Answer stored =
        callAndWait(bridge, u"get_sensor_frames"_s, QJsonObject{{u"animalNumber"_s, u"2"_s}});
    QVERIFY(stored.result.ok);
    QVERIFY(stored.result.value.toArray().contains(frames.first().first));

    QCOMPARE(callAndWait(bridge, u"stop_collar_polling"_s, QJsonObject{{u"comPort"_s, sim.port()}})
                 .result.value.toString(),
             u"Polling stopped on "_s + sim.port());
    QCOMPARE(callAndWait(bridge, u"list_active_collars"_s).result.value, QJsonValue(QJsonArray{}));
}

void TestCollarBridge::eventsCrossToTheGuiThread_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("payload");
    QTest::newRow("sensor:log") << u"sensor:log"_s
                                << QJsonObject{{u"com_port"_s, u"COM3"_s},
                                               {u"direction"_s, u"TX"_s},
                                               {u"data"_s, u"bovin_n"_s},
                                               {u"timestamp"_s, 1741334709000LL}};
    QTest::newRow("sensor:connecting") << u"sensor:connecting"_s << QJsonObject{{u"com_port"_s, u"COM3"_s}};
    QTest::newRow("sensor:raw") << u"sensor:raw"_s
                                << QJsonObject{{u"com_port"_s, u"COM3"_s},
                                               {u"animal_number"_s, u"12"_s},
                                               {u"raw"_s, u"?? :: ##"_s},
                                               {u"parse_error"_s, u"Could not parse"_s}};
    QTest::newRow("sensor:frame") << u"sensor:frame"_s
                                  << QJsonObject{{u"com_port"_s, u"COM3"_s},
                                                 {u"animal_number"_s, u"12"_s},
                                                 {u"temperature"_s, 38.9}};
    QTest::newRow("sensor:error") << u"sensor:error"_s
                                  << QJsonObject{{u"com_port"_s, u"COM3"_s},
                                                 {u"message"_s, u"No response from device on COM3"_s}};
}

// Events emitted on a thread of their own arrive on the GUI thread, once, by name and by kind.
// The signals themselves are emitted there: even a receiver connected directly (a widget's
// lambda without a context object) runs on the GUI thread.
void TestCollarBridge::eventsCrossToTheGuiThread()
{
    QFETCH(QString, name);
    QFETCH(QJsonObject, payload);
    test::TempDatabase tdb;
    ui::CollarBridge bridge(tdb.paths());

    struct Received {
        QString signal;
        QString name;
        QJsonObject payload;
        QThread *thread;
    };
    QList<Received> received;
    connect(
        &bridge, &ui::CollarBridge::sensorEvent, this,
        [&](const QString &n, const QJsonObject &p) {
            received.append({u"sensorEvent"_s, n, p, QThread::currentThread()});
        },
        Qt::DirectConnection);
    const auto byKind = [&](void (ui::CollarBridge::*signal)(const QJsonObject &), const QString &kind) {
        connect(
            &bridge, signal, this,
            [&received, kind](const QJsonObject &p) {
                received.append({kind, kind, p, QThread::currentThread()});
            },
            Qt::DirectConnection);
    };
    byKind(&ui::CollarBridge::sensorLog, u"sensor:log"_s);
    byKind(&ui::CollarBridge::sensorConnecting, u"sensor:connecting"_s);
    byKind(&ui::CollarBridge::sensorRaw, u"sensor:raw"_s);
    byKind(&ui::CollarBridge::sensorFrame, u"sensor:frame"_s);
    byKind(&ui::CollarBridge::sensorError, u"sensor:error"_s);

    std::thread poller([&] { bridge.events().emitEvent(name, payload); });
    poller.join();
    QVERIFY(received.isEmpty()); // queued, not run on the emitting thread
    QTRY_COMPARE(received.size(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(0).signal, u"sensorEvent"_s);
    QCOMPARE(received.at(1).signal, name);
    for (const Received &r : received) {
        QCOMPARE(r.name, name);
        QCOMPARE(r.payload, payload);
        QCOMPARE(r.thread, qApp->thread());
    }
}

// A screen that asked and was closed before the answer came gets no call on a dead object.
void TestCollarBridge::noReplyToAContextThatIsGone()
{
    test::TempDatabase tdb;
    ui::CollarBridge bridge(tdb.paths());
    auto context = std::make_unique<QObject>();
    bool called = false;
    bool answered = false;
    bridge.call(u"list_active_collars"_s, {}, context.get(), [&](const CommandResult &) { called = true; });
    bridge.call(u"list_active_collars"_s, {}, this, [&](const CommandResult &) { answered = true; });
    context.reset();
    // Once the commands in flight are done, both answers wait in the queue; only the living
    // receiver gets its own.
    bridge.shutdown();
    QCoreApplication::processEvents();
    QVERIFY(answered);
    QVERIFY(!called);
}

void TestCollarBridge::quittingWithThreePollersRunning()
{
    test::TempDatabase tdb;
    test::CollarSimulator simA({u"--collars"_s, u"2"_s, u"--format"_s, u"json"_s});
    test::CollarSimulator simB({u"--collars"_s, u"2"_s, u"--format"_s, u"kv"_s});
    test::CollarSimulator simC({u"--collars"_s, u"2"_s, u"--format"_s, u"csv"_s});
    const QStringList ports{simA.port(), simB.port(), simC.port()};
    ui::CollarBridge bridge(tdb.paths(), SystemClock::instance(), test::fastPollerTimings(100ms));
    QList<QJsonObject> frames;
    int storeErrors = 0;
    connect(&bridge, &ui::CollarBridge::sensorFrame, this, [&](const QJsonObject &p) { frames.append(p); });
    connect(&bridge, &ui::CollarBridge::sensorError, this, [&](const QJsonObject &p) {
        storeErrors += p.value("message"_L1).toString().contains("sensor_data"_L1) ? 1 : 0;
    });

    for (const QString &port : ports)
        QVERIFY(callAndWait(bridge, u"start_collar_polling"_s, startArgs(port, {u"1"_s, u"2"_s})).result.ok);
    const auto framesFrom = [&](const QString &port) {
        return std::count_if(frames.cbegin(), frames.cend(),
                             [&](const QJsonObject &f) { return f.value("com_port"_L1).toString() == port; });
    };
    for (const QString &port : ports)
        QTRY_VERIFY_WITH_TIMEOUT(framesFrom(port) >= 2, 30000);
    // Each session holds its port: nobody else can open it while it runs.
    for (const QString &port : ports)
        QVERIFY2(!canOpen(port), qPrintable(port));

    // The user closes the window: the application's loop ends and it is about to quit.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();

    // Every port is free again at once.
    for (const QString &port : ports)
        QVERIFY2(canOpen(port), qPrintable(port));
    // The readings reported before the threads ended reach the window now; each one reported is
    // stored, and nothing is stored that was not reported.
    QCoreApplication::processEvents();
    QCOMPARE(storeErrors, 0);
    QList<QByteArray> reported, stored;
    for (const QJsonObject &f : std::as_const(frames))
        reported << compact(f);
    const SensorStore store(tdb.path());
    for (const QString &animal : {u"1"_s, u"2"_s}) {
        const auto rows = store.sensorFrames(animal, 1000000);
        for (const SensorFrame &f : std::get<QList<SensorFrame>>(rows))
            stored << compact(f.toJson());
    }
    std::sort(reported.begin(), reported.end());
    std::sort(stored.begin(), stored.end());
    QVERIFY(reported.size() >= 6);
    QCOMPARE(stored, reported);

    // Nothing starts again once the sessions are gone.
    const Answer late = callAndWait(bridge, u"start_collar_polling"_s, startArgs(simA.port(), {u"1"_s}));
    QVERIFY(!late.result.ok);
    QVERIFY(canOpen(simA.port()));
}

QTEST_MAIN(TestCollarBridge)
#include "tst_collar_bridge.moc"
