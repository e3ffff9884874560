// Polling sessions over real pseudo-terminals against the collar simulator: the events of a
// round, parse errors, reconnection, stops during every kind of wait, replacing a session,
// and two ports writing readings while another connection writes records.
#include "core/collar/CollarPoller.h"
#include "core/collar/PollingRegistry.h"
#include "core/collar/SensorStore.h"
#include "core/util/Error.h"

#include "CollarTestKit.h"
#include "TestSupport.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace hestal;
using namespace std::chrono_literals;
using test::EventLog;

namespace {

// Builds a session config. pollIntervalSecs is fixed at 5, and the answer window defaults to one
// second so silent collars fail quickly.
SessionConfig sessionOn(const QString &port, const QStringList &animals, const QString &databasePath,
                        quint64 answerWindowSecs = 1)
{
    SessionConfig c;
    c.comPort = port;
    c.animalNumbers = animals;
    c.pollIntervalSecs = 5;
    c.readTimeoutSecs = answerWindowSecs;
    c.databasePath = databasePath;
    return c;
}

// One poller run directly, with its events recorded.
struct Session {
    // Members are built in declaration order: events, log, stop, then poller. The poller starts
    // with an event sink and stop handle that already exist, and it is destroyed first.
    Session(SessionConfig config, PollerTimings timings, std::shared_ptr<StopHandle> predecessor = {})
        : stop(std::make_shared<StopHandle>()),
          poller(std::move(config), stop, events, SystemClock::instance(), timings, std::move(predecessor))
    {
        // start runs the session in the background. Every test stops the handle and joins the
        // poller before it reads the log.
        poller.start();
    }
    HostEvents events;
    EventLog log{events};
    std::shared_ptr<StopHandle> stop;
    CollarPoller poller;
};

// Returns the index of the first event at or after from that matches, or -1. Chained calls pass
// the previous index, so each step must come after the one before.
int indexOf(const QList<test::RecordedEvent> &events, const EventLog::Match &match, int from = 0)
{
    for (int i = from; i < events.size(); ++i)
        if (match(events.at(i)))
            return i;
    return -1;
}

} // namespace

class CollarPollingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundsEmitFramesAndStoreThem();
    void parseErrorsAreReportedNotCounted();
    void oversizeAnswersStoreNothing();
    void reconnectsAfterThreeFailures();
    void aSuccessResetsTheFailureCount();
    void failedReconnectionRetries();
    void stopDuringEachWait_data();
    void stopDuringEachWait();
    void replacingASessionReusesThePort();
    void manualCommandsUseTheSessionsPort();
    void aManualCommandLosingItsSessionOpensNothing();
    void shutdownClosesEveryPortAndStartsNoMore();
    void twoPortsInsertWhileRecordsAreWritten();
};

void CollarPollingTest::roundsEmitFramesAndStoreThem()
{
    test::TempDatabase tdb;
    // Three collars in mixed formats with noise. The test waits for six frames, two full rounds.
    test::CollarSimulator sim({QStringLiteral("--collars"), QStringLiteral("3"), QStringLiteral("--format"),
                               QStringLiteral("mixed"), QStringLiteral("--noise")});
    Session s(
        sessionOn(sim.port(), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, tdb.path()),
        test::fastPollerTimings(150ms));
    QVERIFY(s.log.waitFor(EventLog::frame(), 6));
    s.stop->stop();
    s.poller.join();

    const QList<test::RecordedEvent> events = s.log.all();
    // The first three events are the open attempt at the default 115200 baud, the open success,
    // then sensor:connecting with the port.
    QCOMPARE(events.at(0).text("data"),
             QStringLiteral("Attempting to open port %1 at 115200 baud...").arg(sim.port()));
    QCOMPARE(events.at(1).text("data"),
             QStringLiteral("Port opened successfully. Waiting 5s for device initialization..."));
    QCOMPARE(events.at(2).name, QStringLiteral("sensor:connecting"));
    QCOMPARE(events.at(2).text("com_port"), sim.port());
    // The threshold is far above any seconds-based count, so the timestamp must be epoch
    // milliseconds.
    QVERIFY(events.at(0).payload.value(QLatin1String("timestamp")).toInteger() > 1700000000000LL);
    // The first collar's dialogue, in order.
    int at = indexOf(events, EventLog::log("TX", QStringLiteral("bovin_n")));
    at = indexOf(events, EventLog::log("RX", QStringLiteral("give bovin number")), at);
    at = indexOf(
        events,
        [](const test::RecordedEvent &e) {
            return e.text("direction") == QStringLiteral("TX") && e.text("data") == QStringLiteral("1");
        },
        at);
    at = indexOf(events, EventLog::log("RX", QStringLiteral("end")), at);
    // The first frame comes only after the collar's answer containing "end" has been received.
    const int firstFrame = indexOf(events, EventLog::frame(), at);
    QVERIFY(at > 0 && firstFrame > at);

    QStringList order;
    for (const auto &e : events)
        if (e.name == QLatin1String("sensor:frame")) {
            order << e.text("animal_number");
            QCOMPARE(e.text("com_port"), sim.port());
        }
    // Frames arrive in collar order, round after round, each tagged with the session's port.
    QCOMPARE(order.mid(0, 6), QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                           QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(s.log.count(EventLog::error()), 0);

    // Every emitted frame is stored, as emitted.
    const SensorStore store(tdb.path());
    for (const QString &animal : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}) {
        // std::get throws if sensorFrames returned its error alternative instead of a list, and
        // that fails the test.
        const auto stored = std::get<QList<SensorFrame>>(store.sensorFrames(animal));
        QCOMPARE(stored.size(), int(order.count(animal)));
        QJsonObject lastEmitted;
        for (const auto &e : events)
            if (EventLog::frame(animal)(e))
                lastEmitted = e.payload;
        // The first stored frame matches the last one emitted, so sensorFrames lists the newest
        // first.
        QCOMPARE(stored.first().toJson(), lastEmitted);
    }
}

void CollarPollingTest::parseErrorsAreReportedNotCounted()
{
    test::TempDatabase tdb;
    // Collar 2 answers garbage while collar 1 answers normally.
    test::CollarSimulator sim({QStringLiteral("--garbage"), QStringLiteral("2")});
    Session s(sessionOn(sim.port(), {QStringLiteral("1"), QStringLiteral("2")}, tdb.path()),
              test::fastPollerTimings(150ms));
    QVERIFY(s.log.waitFor(EventLog::named("sensor:raw"), 3));
    s.stop->stop();
    s.poller.join();

    const QList<test::RecordedEvent> events = s.log.all();
    const int raw = indexOf(events, EventLog::named("sensor:raw"));
    const test::RecordedEvent &r = events.at(raw);
    QCOMPARE(r.text("com_port"), sim.port());
    QCOMPARE(r.text("animal_number"), QStringLiteral("2"));
    // The raw answer is kept exactly as received, line end included.
    QCOMPARE(r.text("raw"), QStringLiteral("?? :: ##\r\nend"));
    QCOMPARE(
        r.text("parse_error"),
        QStringLiteral("Could not parse sensor response from %1. Raw data: ?? :: ##\r\nend").arg(sim.port()));
    // Each sensor:raw is followed at once by a sensor:error carrying the same parse error prefixed
    // with "Parse error: ".
    QCOMPARE(events.at(raw + 1).name, QStringLiteral("sensor:error"));
    QCOMPARE(events.at(raw + 1).text("message"), QStringLiteral("Parse error: ") + r.text("parse_error"));
    QCOMPARE(s.log.count(EventLog::frame(QStringLiteral("2"))), 0);
    // Collar 1 keeps being read while collar 2 keeps failing.
    QVERIFY(s.log.count(EventLog::frame(QStringLiteral("1"))) >= 2);
    // Three parse errors in a row are no reason to reconnect.
    QCOMPARE(s.log.count(EventLog::log("SYS", QStringLiteral("Reconnecting"))), 0);
}

// A collar that talks past the size cap: what arrived before the cut may look like a reading,
// but it is not a complete one, so it is neither emitted nor stored.
void CollarPollingTest::oversizeAnswersStoreNothing()
{
    test::TempDatabase tdb;
    test::CollarSimulator sim({QStringLiteral("--collars"), QStringLiteral("2"), QStringLiteral("--oversize"),
                               QStringLiteral("2")});
    Session s(sessionOn(sim.port(), {QStringLiteral("1"), QStringLiteral("2")}, tdb.path()),
              test::fastPollerTimings(150ms));
    // Collar 2 is asked between every two readings of collar 1.
    QVERIFY(s.log.waitFor(EventLog::frame(QStringLiteral("1")), 3));
    s.stop->stop();
    s.poller.join();

    QCOMPARE(s.log.count(EventLog::frame(QStringLiteral("2"))), 0);
    const SensorStore store(tdb.path());
    QVERIFY(std::get<QList<SensorFrame>>(store.sensorFrames(QStringLiteral("2"))).isEmpty());
    // The quoted raw text starts with the simulator's first answer line. At least two rounds hit
    // the cap.
    QVERIFY(
        s.log.count(EventLog::error(QStringLiteral("Device on %1 sent more than 8192 bytes without ending "
                                                   "its answer; reading dropped. Raw: appel au bovin 2")
                                        .arg(sim.port()))) >= 2);
    // The other collar of the line is read and stored as usual.
    QCOMPARE(std::get<QList<SensorFrame>>(store.sensorFrames(QStringLiteral("1"))).size(),
             s.log.count(EventLog::frame(QStringLiteral("1"))));
}

void CollarPollingTest::reconnectsAfterThreeFailures()
{
    test::TempDatabase tdb;
    // Collar 1 never answers, so every exchange ends in a no-response error.
    test::CollarSimulator sim({QStringLiteral("--silent"), QStringLiteral("1")});
    Session s(sessionOn(sim.port(), {QStringLiteral("1")}, tdb.path()), test::fastPollerTimings(150ms));
    QVERIFY(s.log.waitFor(EventLog::log("SYS", QStringLiteral("Reconnected successfully"))));
    const QString noResponse = QStringLiteral("No response from device on ") + sim.port();
    // The session goes on after reconnecting: the next exchange runs on the new port.
    QVERIFY(s.log.waitFor(EventLog::error(noResponse), 4));
    s.stop->stop();
    s.poller.join();

    const QList<test::RecordedEvent> events = s.log.all();
    const int reconnecting =
        indexOf(events, EventLog::log("SYS", QStringLiteral("Reconnecting after consecutive failures...")));
    QVERIFY(reconnecting > 0);
    int errorsBefore = 0;
    for (int i = 0; i < reconnecting; ++i)
        errorsBefore += EventLog::error(noResponse)(events.at(i)) ? 1 : 0;
    // Exactly three no-response errors come before the reconnect message, so the third consecutive
    // failure triggers it.
    QCOMPARE(errorsBefore, 3);
    // Reconnecting reopens the port at once, announced by sensor:connecting right after the log
    // line.
    QCOMPARE(events.at(reconnecting + 1).name, QStringLiteral("sensor:connecting"));
    QVERIFY(indexOf(events, EventLog::log("SYS", QStringLiteral("Reconnected successfully")), reconnecting) >
            reconnecting);
    // The reopen succeeded, so no "Reconnect failed" error appears.
    QCOMPARE(s.log.count(EventLog::error(QStringLiteral("Reconnect failed"))), 0);
}

void CollarPollingTest::aSuccessResetsTheFailureCount()
{
    test::TempDatabase tdb;
    // Collar 1 is silent but collar 2 answers. Each success between two silent rounds resets the
    // count, so four errors never make three in a row.
    test::CollarSimulator sim({QStringLiteral("--silent"), QStringLiteral("1")});
    Session s(sessionOn(sim.port(), {QStringLiteral("1"), QStringLiteral("2")}, tdb.path()),
              test::fastPollerTimings(150ms));
    QVERIFY(s.log.waitFor(EventLog::error(QStringLiteral("No response from device on ")), 4));
    QVERIFY(s.log.waitFor(EventLog::frame(QStringLiteral("2")), 4));
    s.stop->stop();
    s.poller.join();
    QCOMPARE(s.log.count(EventLog::log("SYS", QStringLiteral("Reconnecting"))), 0);
}

void CollarPollingTest::failedReconnectionRetries()
{
    test::TempDatabase tdb;
    auto sim = std::make_unique<test::CollarSimulator>(
        QStringList{QStringLiteral("--collars"), QStringLiteral("1")});
    const QString port = sim->port();
    Session s(sessionOn(port, {QStringLiteral("1")}, tdb.path()), test::fastPollerTimings(150ms));
    QVERIFY(s.log.waitFor(EventLog::frame(QStringLiteral("1"))));
    sim->kill(); // the device goes away, and its link with it
    // Two failed reopens show the session keeps retrying rather than giving up.
    QVERIFY(s.log.waitFor(EventLog::error(QStringLiteral("Reconnect failed — retrying in 10s")), 2));
    s.stop->stop();
    s.poller.join();
    const QList<test::RecordedEvent> events = s.log.all();
    const int first = indexOf(events, EventLog::error(QStringLiteral("Reconnect failed")));
    // The first failure follows the reconnect log line and the sensor:connecting event in that
    // order.
    QCOMPARE(events.at(first - 1).name, QStringLiteral("sensor:connecting"));
    QCOMPARE(events.at(first - 2).text("data"), QStringLiteral("Reconnecting after consecutive failures..."));
    QCOMPARE(s.log.count(EventLog::log("SYS", QStringLiteral("Reconnected successfully"))), 0);
}

void CollarPollingTest::stopDuringEachWait_data()
{
    QTest::addColumn<QString>("wait");
    // One row for each wait the session can sit in. The row name selects which wait is stretched
    // to a minute.
    for (const char *w :
         {"after opening", "between collars", "between rounds", "prompt window", "pause after the number",
          "answer window", "after reconnecting", "after a failed reconnection", "previous session"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

// Each row makes one wait a minute long, lets the session reach it, and stops: the session
// must end long before the minute is over.
void CollarPollingTest::stopDuringEachWait()
{
    QFETCH(QString, wait);
    test::TempDatabase tdb;
    // All other waits stay at the short test timings, so only the stretched one can delay the
    // stop.
    PollerTimings t = test::fastPollerTimings(150ms);
    QStringList simArgs{QStringLiteral("--collars"), QStringLiteral("2")};
    QStringList animals{QStringLiteral("1")};
    EventLog::Match reached;
    std::shared_ptr<StopHandle> predecessor;
    bool killSimulator = false;

    if (wait == QLatin1String("after opening")) {
        t.afterOpen = 60s;
        reached = EventLog::named("sensor:connecting");
    } else if (wait == QLatin1String("between collars")) {
        t.afterCollar = 60s;
        reached = EventLog::frame(QStringLiteral("1"));
    } else if (wait == QLatin1String("between rounds")) {
        // With no collars, the session goes straight from connecting into the wait between rounds.
        t.intervalUnit = 12s;
        animals = {};
        reached = EventLog::named("sensor:connecting");
    } else if (wait == QLatin1String("prompt window")) {
        t.exchange.promptWindow = 60s;
        // The device never prompts, so after the wake-up word the session sits in the 60-second
        // prompt window.
        simArgs << QStringLiteral("--prompt") << QStringLiteral("never");
        reached = EventLog::log("TX", QStringLiteral("bovin_n"));
    } else if (wait == QLatin1String("pause after the number")) {
        t.exchange.pauseAfterNumber = 60s;
        // The number goes out right after the prompt, and then the 60-second pause begins.
        reached = EventLog::log("RX", QStringLiteral("give bovin number"));
    } else if (wait == QLatin1String("answer window")) {
        simArgs << QStringLiteral("--silent") << QStringLiteral("1");
        reached = EventLog::log("RX", QStringLiteral("give bovin number"));
    } else if (wait == QLatin1String("after reconnecting")) {
        t.afterReconnect = 60s;
        // The silent collar brings three failures and a reconnect, and then the minute-long wait
        // after it.
        simArgs << QStringLiteral("--silent") << QStringLiteral("1");
        reached = EventLog::log("SYS", QStringLiteral("Reconnected successfully"));
    } else if (wait == QLatin1String("after a failed reconnection")) {
        t.afterFailedReconnect = 60s;
        // Killing the simulator after the first frame makes the later reconnection fail, and the
        // minute-long wait after that failure begins.
        killSimulator = true;
        reached = EventLog::error(QStringLiteral("Reconnect failed"));
    } else {
        // The session it replaces never lets go of the port.
        predecessor = std::make_shared<StopHandle>();
        t.predecessorRelease = 60s;
        reached = EventLog::log("SYS", QStringLiteral("Attempting to open port"));
    }

    auto sim = std::make_unique<test::CollarSimulator>(simArgs);
    // Only the answer-window row gets 60 s. The others keep one second so the silent collar fails
    // fast.
    const quint64 answerWindow = wait == QLatin1String("answer window") ? 60 : 1;
    Session s(sessionOn(sim->port(), animals, tdb.path(), answerWindow), t, predecessor);
    if (killSimulator) {
        // The first frame is awaited before the kill so the session is fully running when the
        // device vanishes.
        QVERIFY(s.log.waitFor(EventLog::frame(QStringLiteral("1"))));
        sim->kill();
    }
    QVERIFY(s.log.waitFor(reached));
    std::this_thread::sleep_for(300ms); // well inside the minute-long wait
    s.stop->stop();
    // The bounded wait turns a session stuck in its minute-long wait into a failure message
    // instead of a hang in join.
    QVERIFY2(s.stop->waitFinished(10s), "the session sat out its wait");
    s.poller.join();
}

void CollarPollingTest::replacingASessionReusesThePort()
{
    test::TempDatabase tdb;
    test::CollarSimulator sim({QStringLiteral("--collars"), QStringLiteral("2")});
    HostEvents events;
    EventLog log(events);
    {
        // The registry sits in its own scope. Leaving the scope destroys it and ends its sessions
        // before the counts below are read.
        PollingRegistry registry(events, SystemClock::instance(), test::fastPollerTimings(150ms));
        registry.start(sessionOn(sim.port(), {QStringLiteral("1")}, tdb.path()));
        QVERIFY(log.waitFor(EventLog::frame(QStringLiteral("1"))));
        // The monitor restarts the port's session with the new collar list.
        registry.start(sessionOn(sim.port(), {QStringLiteral("2")}, tdb.path()));
        QCOMPARE(registry.activePorts(), QStringList{sim.port()});
        QVERIFY(log.waitFor(EventLog::frame(QStringLiteral("2")), 2));
    }
    // Two successful opens show the replaced session released the port before the new one opened
    // it.
    QCOMPARE(log.count(EventLog::log("SYS", QStringLiteral("Port opened successfully"))), 2);
    QCOMPARE(log.count(EventLog::error()), 0);
}

// A running session holds its port exclusively (a second open is refused), so a manual command
// must go out on the session's own port, between two interrogations.
void CollarPollingTest::manualCommandsUseTheSessionsPort()
{
    test::TempDatabase tdb;
    test::CollarSimulator sim({QStringLiteral("--collars"), QStringLiteral("1"), QStringLiteral("--echo")});
    HostEvents events;
    EventLog log(events);
    PollingRegistry registry(events, SystemClock::instance(), test::fastPollerTimings(150ms));

    // Before any session runs on the port, the manual command is refused instead of opening the
    // port itself.
    QCOMPARE(registry.sendManualCommand(sim.port(), QStringLiteral("1")).text,
             sim.port() + QStringLiteral(" is not an active polling session"));

    registry.start(sessionOn(sim.port(), {QStringLiteral("1")}, tdb.path()));
    QVERIFY(log.waitFor(EventLog::frame(QStringLiteral("1"))));
    const int eventsBefore = log.all().size();
    // The command goes out on the running session's own port, so the echo of the wake-up word
    // comes back.
    const TextResult r = registry.sendManualCommand(sim.port(), QStringLiteral("bovin_n"));
    QVERIFY2(r.ok, qPrintable(r.text));
    QVERIFY2(r.text.contains(QLatin1String("received 9 bytes: bovin_n")), qPrintable(r.text));
    QVERIFY(r.text.contains(QLatin1String("give bovin number")));
    // The manual line emits no events of its own, and polling carries on afterwards.
    QCOMPARE(log.count(EventLog::log("TX", QStringLiteral("bovin_n\r\n"))), 0);
    const int framesBefore = log.count(EventLog::frame(QStringLiteral("1")));
    QVERIFY(log.waitFor(EventLog::frame(QStringLiteral("1")), framesBefore + 1));
    QVERIFY(log.all().size() > eventsBefore);
    QCOMPARE(log.count(EventLog::error()), 0);

    // A session that never got its port: the command opens the port itself.
    test::TempDataDir dir;
    const QString missing = dir.file(QStringLiteral("no-tty"));
    // The session on a missing path fails to open. The manual command then opens the path itself
    // and reports its own open error.
    registry.start(sessionOn(missing, {QStringLiteral("1")}, tdb.path()));
    QVERIFY(log.waitFor(EventLog::error(QStringLiteral("Cannot open ") + missing)));
    const TextResult direct = registry.sendManualCommand(missing, QStringLiteral("2"));
    QVERIFY(!direct.ok);
    QVERIFY2(direct.text.startsWith(QStringLiteral("Cannot open %1: ").arg(missing)),
             qPrintable(direct.text));
}

// The session is stopped while the command waits for its next pause: the command must not go
// and open the port itself, which the ending session may still hold or a new one may want.
void CollarPollingTest::aManualCommandLosingItsSessionOpensNothing()
{
    test::TempDatabase tdb;
    test::CollarSimulator sim(
        {QStringLiteral("--prompt"), QStringLiteral("never"), QStringLiteral("--echo")});
    HostEvents events;
    EventLog log(events);
    PollerTimings t = test::fastPollerTimings(150ms);
    // The session waits a minute for a prompt that never comes, so it never reaches the pause the
    // command is waiting for.
    t.exchange.promptWindow = 60s; // the session sits in its exchange, never in a pause
    PollingRegistry registry(events, SystemClock::instance(), t);
    registry.start(sessionOn(sim.port(), {QStringLiteral("1")}, tdb.path()));
    QVERIFY(log.waitFor(EventLog::log("TX", QStringLiteral("bovin_n"))));

    TextResult result;
    // sendManualCommand blocks until the session's next pause, so it runs on another thread.
    std::thread command([&] { result = registry.sendManualCommand(sim.port(), QStringLiteral("bovin_n")); });
    std::this_thread::sleep_for(200ms); // the command is queued for the session's next pause
    // Stopping the session must wake the queued command and refuse it, not leave it waiting or let
    // it open the port.
    registry.stop(sim.port());
    command.join();
    QCOMPARE(result.ok, false);
    QCOMPARE(result.text, sim.port() + QStringLiteral(" is not an active polling session"));
}

void CollarPollingTest::shutdownClosesEveryPortAndStartsNoMore()
{
    test::TempDatabase tdb;
    test::CollarSimulator simA({QStringLiteral("--collars"), QStringLiteral("1")});
    test::CollarSimulator simB({QStringLiteral("--silent"), QStringLiteral("1")}); // in its answer window
    HostEvents events;
    EventLog log(events);
    PollingRegistry registry(events, SystemClock::instance(), test::fastPollerTimings(150ms));
    registry.start(sessionOn(simA.port(), {QStringLiteral("1")}, tdb.path()));
    // Port B gets a 60-second answer window, and its collar is silent.
    registry.start(sessionOn(simB.port(), {QStringLiteral("1")}, tdb.path(), 60));
    QVERIFY(log.waitFor(EventLog::frame()));
    // Both sessions are confirmed busy: A has read a frame, and B has sent the number and sits in
    // its answer window.
    QVERIFY(log.waitFor([&](const test::RecordedEvent &e) {
        return EventLog::log("TX", QStringLiteral("1"))(e) && e.text("com_port") == simB.port();
    }));
    // A session holds its port exclusively, so a second open succeeds only once that session has
    // let go.
    const auto canOpen = [](const QString &port) { return openCollarPort(port, {}).port != nullptr; };
    QVERIFY(!canOpen(simA.port()));
    QVERIFY(!canOpen(simB.port()));

    // shutdown must cut B's 60-second window short and release both ports before it returns.
    registry.shutdown();
    QVERIFY(canOpen(simA.port()));
    QVERIFY(canOpen(simB.port()));
    QVERIFY(registry.activePorts().isEmpty());

    // A start that comes in after the shutdown (a command racing the quit) starts nothing.
    QVERIFY_THROWS_EXCEPTION(Error,
                             registry.start(sessionOn(simA.port(), {QStringLiteral("1")}, tdb.path())));
    QVERIFY(registry.activePorts().isEmpty());
    QVERIFY(canOpen(simA.port()));
    registry.shutdown(); // again: nothing left to do
}

void CollarPollingTest::twoPortsInsertWhileRecordsAreWritten()
{
    test::TempDatabase tdb;
    test::CollarSimulator simA(
        {QStringLiteral("--collars"), QStringLiteral("3"), QStringLiteral("--format"), QStringLiteral("kv")});
    test::CollarSimulator simB({QStringLiteral("--collars"), QStringLiteral("3"), QStringLiteral("--format"),
                                QStringLiteral("csv")});
    HostEvents events;
    EventLog log(events);
    PollerTimings t = test::fastPollerTimings(150ms);
    // There is no pause between collars, so both ports insert readings as fast as their devices
    // answer.
    t.afterCollar = 0ms;

    // The flag is atomic because the writer thread reads it while the main thread clears it. The
    // counter is read only after join, which orders the writer's increments before that read.
    std::atomic<bool> writing{true};
    int written = 0;
    std::thread writer([&] {
        // The writer uses its own connection to the same database file, competing with the
        // sessions' inserts.
        auto db = tdb.openAnother();
        while (writing) {
            // Each transaction inserts 20 rows of 200 characters, holding the write lock for the
            // whole batch.
            db->transaction([&] {
                for (int i = 0; i < 20; ++i, ++written)
                    db->execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?1, ?2)"),
                                {QStringLiteral("load-%1").arg(written), QStringLiteral("x").repeated(200)});
            });
            std::this_thread::sleep_for(2ms); // the screens write in bursts, not in one unbroken stream
        }
    });
    {
        PollingRegistry registry(events, SystemClock::instance(), t);
        registry.start(sessionOn(simA.port(), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                                 tdb.path()));
        registry.start(sessionOn(simB.port(), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
                                 tdb.path()));
        // The test waits for 40 frames from either port, for at most 60 s.
        const bool enough = log.waitFor(EventLog::frame(), 40, 60s);
        // The sessions are stopped before the writer so the writer keeps competing until the last
        // insert.
        registry.stopAll();
        writing = false;
        writer.join();
        // The check comes after join. A failing QVERIFY returns early, and leaving the writer
        // joinable would call std::terminate.
        QVERIFY(enough);
    } // the registry joins its sessions here

    // Every frame is stored unless its insert reported an error.
    const int frames = log.count(EventLog::frame());
    // Every failed sensor_data insert is reported as an error event naming the table.
    const int insertErrors = log.count(EventLog::error(QStringLiteral("sensor_data")));
    // The only way to lose one: another writer held the file past the 5 s busy time-out.
    QCOMPARE(insertErrors,
             log.count(EventLog::error(QStringLiteral("sensor_data INSERT error: database is locked"))));
    // The stored count equals the frames emitted minus the inserts that failed.
    QCOMPARE(tdb.db().scalar(QStringLiteral("SELECT COUNT(*) FROM sensor_data")).toInt(),
             frames - insertErrors);
    // The same balance must hold for each port on its own, so neither session's inserts crowd out
    // the other's.
    for (const auto &port : {simA.port(), simB.port()}) {
        const int fromPort = log.count([&](const test::RecordedEvent &e) {
            return e.name == QLatin1String("sensor:frame") && e.text("com_port") == port;
        });
        QVERIFY(fromPort > 5);
        const int lostHere = log.count([&](const test::RecordedEvent &e) {
            return EventLog::error(QStringLiteral("sensor_data"))(e) && e.text("com_port") == port;
        });
        QCOMPARE(tdb.db()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM sensor_data WHERE com_port = ?1"), {port})
                     .toInt(),
                 fromPort - lostHere);
    }
    // Every row the writer counted is present, so the readings never cost the other connection a
    // write.
    QCOMPARE(
        tdb.db().scalar(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key LIKE 'load-%'")).toInt(),
        written);
    // integrity_check returns the single row "ok" when the file is intact after the concurrent
    // writes.
    QCOMPARE(tdb.db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(CollarPollingTest)
#include "tst_collar_polling.moc"
