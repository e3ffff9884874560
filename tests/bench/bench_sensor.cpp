// Collar figures: parser throughput per answer format, sensor_data insert rate with one
// connection per insert, CPU time of a poller idling between rounds, and how fast a stop ends it.
#include "core/collar/CollarPoller.h"
#include "core/collar/SensorStore.h"
#include "core/collar/FrameParser.h"

#include "CollarTestKit.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

using namespace hestal;
using namespace std::chrono_literals;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void parserThroughput()
{
    const QString chatter =
        QStringLiteral("appel au bovin 12\r\nlistning to bovin 12 ....\r\nsuccess listning\r\n");
    const struct {
        const char *name;
        QString raw;
    } samples[] = {
        {"json",
         chatter +
             QLatin1String(R"({"lat":36.752817,"lng":3.042133,"year":2025,"ax":0.125,"ay":-0.031,"az":9.812,"gx":0.251,)"
             R"("gy":0.573,"gz":0.152,"anx":-2.33,"any":-1.76,"anz":55.06,"temp":38.59,"battery":83.8,"pv":11.23})"
             "\r\nend")},
        {"kv",
         chatter +
             QLatin1String("LAT:36.752817 LNG=3.042133 YEAR:2025 AX:0.125 AY:-0.031 AZ:9.812 GX:0.251 GY:0.573 GZ:0.152 "
             "ANX:-2.33 ANY:-1.76 ANZ:55.06 TEMP:38.59 CHG:83.8 PV:11.23\r\nend")},
        {"csv",
         chatter +
             QLatin1String("3.042133,36.752817,2025,0.125,-0.031,9.812,0.251,0.573,0.152,-2.33,-1.76,55.06,38.59,83.8,11.23"
             "\r\nend")},
    };
    const FixedClock fixed(QDateTime::currentDateTimeUtc());
    for (const auto &s : samples) {
        for (const Clock *clock :
             {static_cast<const Clock *>(&SystemClock::instance()), static_cast<const Clock *>(&fixed)}) {
            qint64 frames = 0;
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 1000) {
                for (int i = 0; i < 1000; ++i) {
                    const auto r =
                        parseSensorResponse(s.raw, QStringLiteral("COM3"), QStringLiteral("12"), *clock);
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

void insertRate()
{
    test::TempDatabase tdb;
    const SensorStore store(tdb.path());
    SensorFrame f;
    f.com_port = QStringLiteral("COM3");
    f.animal_number = QStringLiteral("12");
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

void idlePoller()
{
    test::TempDatabase tdb;
    test::CollarSimulator sim({QStringLiteral("--collars"), QStringLiteral("1")});
    HostEvents events;
    PollerTimings timings; // production pauses, but skip the 5 s settle
    timings.afterOpen = 100ms;
    SessionConfig c;
    c.comPort = sim.port();
    c.pollIntervalSecs = 300;
    c.databasePath = tdb.path();
    auto stop = std::make_shared<StopHandle>();
    CollarPoller poller(c, stop, events, SystemClock::instance(), timings);
    poller.start();
    std::this_thread::sleep_for(500ms); // opened, settled, now waiting for the next round
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    std::this_thread::sleep_for(3s);
    const double cpu = cpuSeconds() - cpu0;
    std::printf("idle poller between rounds: %.3f ms CPU over %.1f s wall (whole process)\n", cpu * 1000.0,
                double(wall.elapsed()) / 1000.0);
    QElapsedTimer t;
    t.start();
    stop->stop();
    stop->waitFinished(60s);
    std::printf("stop during the wait between rounds: session ended in %.2f ms\n",
                double(t.nsecsElapsed()) / 1e6);
    poller.join();
}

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
    log.waitFor(test::EventLog::log("TX", QStringLiteral("1")));
    std::this_thread::sleep_for(2500ms); // inside the 45 s answer window
    QElapsedTimer t;
    t.start();
    stop->stop();
    stop->waitFinished(60s);
    std::printf("stop during the answer window: session ended in %.2f ms\n", double(t.nsecsElapsed()) / 1e6);
    poller.join();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    parserThroughput();
    insertRate();
    idlePoller();
    stopDuringExchange();
    return 0;
}
