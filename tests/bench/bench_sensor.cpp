// Collar figures: parser throughput per answer format, sensor_data insert rate with one
// connection per insert, CPU time of a poller idling between rounds, how fast a stop ends it, and
// how long quitting takes with three ports polled (what the window waits for before it exits).
#include "core/collar/CollarPoller.h"
#include "core/collar/FrameParser.h"
#include "core/collar/PollingRegistry.h"
#include "core/collar/SensorStore.h"

#include "CollarTestKit.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

using namespace hestal;
using namespace std::chrono_literals;

namespace {

// Process-wide CPU time in seconds, counting every thread. This makes the idle measurement include
// the poller's own threads.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Parses each sample format for at least one second per clock and prints frames per second.
void parserThroughput()
{
    // Every sample starts with these chatter lines and ends with "\r\nend", so the parser must
    // skip past them.
    const QString chatter =
        QStringLiteral("appel au bovin 12\r\nlistning to bovin 12 ....\r\nsuccess listning\r\n");
    const struct {
        const char *name;
        QString raw;
    } samples[] = {
        {"json",
         chatter +
             QLatin1String(
                 R"({"lat":36.752817,"lng":3.042133,"year":2025,"ax":0.125,"ay":-0.031,"az":9.812,"gx":0.251,)"
                 R"("gy":0.573,"gz":0.152,"anx":-2.33,"any":-1.76,"anz":55.06,"temp":38.59,"battery":83.8,"pv":11.23})"
                 "\r\nend")},
        {"kv", chatter + QLatin1String("LAT:36.752817 LNG=3.042133 YEAR:2025 AX:0.125 AY:-0.031 AZ:9.812 "
                                       "GX:0.251 GY:0.573 GZ:0.152 "
                                       "ANX:-2.33 ANY:-1.76 ANZ:55.06 TEMP:38.59 CHG:83.8 PV:11.23\r\nend")},
        {"csv", chatter + QLatin1String("3.042133,36.752817,2025,0.125,-0.031,9.812,0.251,0.573,0.152,-2.33,-"
                                        "1.76,55.06,38.59,83.8,11.23"
                                        "\r\nend")},
    };
    // The fixed clock is built once, so every parse reads the same time. Running each sample under
    // both clocks shows what reading the system clock costs.
    const FixedClock fixed(QDateTime::currentDateTimeUtc());
    for (const auto &s : samples) {
        // The casts give the initializer list a single element type, const Clock *.
        for (const Clock *clock :
             {static_cast<const Clock *>(&SystemClock::instance()), static_cast<const Clock *>(&fixed)}) {
            qint64 frames = 0;
            QElapsedTimer t;
            t.start();
            // The timer is checked only between batches of 1,000 parses, so a pass runs slightly
            // past 1 s. The rate divides by the real elapsed time: 5,000,000 frames in 1,002 ms
            // print about 4,990,020 frames/s.
            while (t.elapsed() < 1000) {
                for (int i = 0; i < 1000; ++i) {
                    const auto r =
                        parseSensorResponse(s.raw, QStringLiteral("COM3"), QStringLiteral("12"), *clock);
                    // A sample that does not parse aborts the run instead of silently inflating
                    // the rate.
                    if (!std::holds_alternative<SensorFrame>(r))
                        qFatal("sample does not parse");
                }
                frames += 1000;
            }
            std::printf("parser %-4s (%s clock): %10.0f frames/s\n", s.name,
                        clock == &fixed ? "fixed " : "system", double(frames) * 1000.0 / double(t.elapsed()));
        }
    }
}

// Inserts the same frame 2,000 times through SensorStore. insertFrame returns optional error text,
// and any error is fatal.
void insertRate()
{
    test::TempDatabase tdb;
    const SensorStore store(tdb.path());
    SensorFrame f;
    f.com_port = QStringLiteral("COM3");
    f.animal_number = QStringLiteral("12");
    // The reception time is taken once, so every inserted row is identical.
    f.timestamp_reception = SensorFrame::receptionTime(QDateTime::currentDateTimeUtc());
    f.temperature = 38.6;
    const int n = 2000;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < n; ++i)
        if (const auto e = store.insertFrame(f))
            qFatal("%s", qPrintable(*e));
    std::printf("sensor insert (one connection each, WAL, synchronous=NORMAL): %8.0f rows/s\n",
                double(n) * 1000.0 / double(t.elapsed()));
}

// Polls a one-collar simulator with a 300 s interval, so after its first round the poller sits
// waiting. It measures CPU use over 3 s of that wait, then how fast a stop ends the session.
void idlePoller()
{
    test::TempDatabase tdb;
    test::CollarSimulator sim({QStringLiteral("--collars"), QStringLiteral("1")});
    HostEvents events;
    PollerTimings timings; // production pauses, but skip the 5 s settle
    // Shortens only the pause after opening the port; every other pause keeps its production
    // value.
    timings.afterOpen = 100ms;
    SessionConfig c;
    c.comPort = sim.port();
    c.pollIntervalSecs = 300;
    c.databasePath = tdb.path();
    auto stop = std::make_shared<StopHandle>();
    CollarPoller poller(c, stop, events, SystemClock::instance(), timings);
    poller.start();
    std::this_thread::sleep_for(500ms); // opened, settled, now waiting for the next round
    // The CPU baseline is taken after the first round. The figure covers the whole process,
    // including this sleeping thread.
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::this_thread::sleep_for(3s);
    const double cpu = cpuSeconds() - cpu0;
    std::printf("idle poller between rounds: %.3f ms CPU over %.1f s wall (whole process)\n", cpu * 1000.0,
                double(wall.elapsed()) / 1000.0);
    QElapsedTimer t;
    t.start();
    // The time runs from the stop signal until waitFinished returns, bounded at 60 s. join
    // afterwards reclaims the poller's thread and is not timed.
    stop->stop();
    stop->waitFinished(60s);
    std::printf("stop during the wait between rounds: session ended in %.2f ms\n",
                double(t.nsecsElapsed()) / 1e6);
    poller.join();
}

// The --silent simulator never answers collar 1, so the session sits in its answer window when the
// stop arrives.
void stopDuringExchange()
{
    test::TempDatabase tdb;
    test::CollarSimulator sim({QStringLiteral("--silent"), QStringLiteral("1")});
    HostEvents events;
    test::EventLog log(events);
    PollerTimings timings;
    timings.afterOpen = 100ms;
    SessionConfig c;
    c.comPort = sim.port();
    c.animalNumbers = {QStringLiteral("1")};
    c.databasePath = tdb.path();
    auto stop = std::make_shared<StopHandle>();
    CollarPoller poller(c, stop, events, SystemClock::instance(), timings);
    poller.start();
    // Blocks until the log shows the number "1" was transmitted, which anchors the 2.5 s delay
    // that follows.
    log.waitFor(test::EventLog::log("TX", QStringLiteral("1")));
    std::this_thread::sleep_for(2500ms); // inside the 45 s answer window
    QElapsedTimer t;
    t.start();
    stop->stop();
    stop->waitFinished(60s);
    std::printf("stop during the answer window: session ended in %.2f ms\n", double(t.nsecsElapsed()) / 1e6);
    poller.join();
}

// The shutdown the window runs on quit, with production pauses, three simulators and each
// session caught in a different place: reading answers, sitting in a silent collar's answer
// window, or serving a manual command.
void quitWithThreePollers()
{
    using test::EventLog;
    // Each case gives the simulator arguments and whether a manual command is sent on each port
    // before quitting.
    const struct {
        const char *when;
        QStringList simArgs;
        bool manualCommand;
    } cases[] = {
        {"while readings come in", {QStringLiteral("--collars"), QStringLiteral("2")}, false},
        {"in silent answer windows", {QStringLiteral("--silent"), QStringLiteral("1,2")}, false},
        {"with a manual command on each port",
         {QStringLiteral("--collars"), QStringLiteral("2"), QStringLiteral("--echo")},
         true},
    };
    for (const auto &c : cases) {
        QList<double> times;
        // Five runs per case. Each run builds a fresh database, three simulators and a new
        // registry.
        for (int run = 0; run < 5; ++run) {
            test::TempDatabase tdb;
            std::vector<std::unique_ptr<test::CollarSimulator>> sims;
            for (int i = 0; i < 3; ++i)
                sims.push_back(std::make_unique<test::CollarSimulator>(c.simArgs));
            HostEvents events;
            EventLog log(events);
            PollerTimings timings; // production pauses, but skip the 5 s settle
            timings.afterOpen = 100ms;
            auto registry = std::make_unique<PollingRegistry>(events, SystemClock::instance(), timings);
            for (const auto &sim : sims) {
                SessionConfig config;
                config.comPort = sim->port();
                config.animalNumbers = {QStringLiteral("1"), QStringLiteral("2")};
                config.databasePath = tdb.path();
                // Every session polls animals 1 and 2 on its own simulator port, and all three
                // write to the same database.
                registry->start(config);
            }
            std::vector<std::thread> manual;
            if (c.manualCommand) {
                // Each command goes out in its session's 3 s pause after the first reading and
                // listens for 3 s.
                log.waitFor(EventLog::frame(), 3, 30s);
                // One thread per port, so three manual commands are in flight at once. Their
                // results are discarded. The 500 ms sleep gives them time to go out before
                // shutdown.
                for (const auto &sim : sims)
                    manual.emplace_back([&registry, port = sim->port()] {
                        (void)registry->sendManualCommand(port, QStringLiteral("bovin_n"));
                    });
                std::this_thread::sleep_for(500ms);
            } else if (c.simArgs.contains(QStringLiteral("--silent"))) {
                // Past the 2 s pause after the number: inside the 45 s answer window.
                log.waitFor(EventLog::log("TX", QStringLiteral("1")), 3, 30s);
                std::this_thread::sleep_for(3000ms);
            } else {
                // Waits for six frames, then delays shutdown by 137 ms times the run number: 0,
                // 137, 274, 411 and 548 ms. This catches the exchanges at different points.
                log.waitFor(EventLog::frame(), 6, 60s);
                std::this_thread::sleep_for(std::chrono::milliseconds(137 * run));
            }
            QElapsedTimer t;
            t.start();
            // Only the shutdown is timed. The manual-command threads are joined afterwards,
            // outside the measurement.
            registry->shutdown();
            times << double(t.nsecsElapsed()) / 1e6;
            for (auto &m : manual)
                m.join();
        }
        // With five runs, index 2 is the median and the last element is the maximum.
        std::sort(times.begin(), times.end());
        std::printf("quit with three ports polled, %s: median %.1f ms, max %.1f ms (5 runs)\n", c.when,
                    times.at(times.size() / 2), times.last());
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    parserThroughput();
    insertRate();
    idlePoller();
    stopDuringExchange();
    quitWithThreePollers();
    return 0;
}
