// The collar monitor under load: twenty collars on two simulator ports, each read about once a
// second, the monitor open for a minute. Figures: time from a frame leaving the poller to its card
// painted again, the GUI thread's share of one core, and the memory growth over the minute. Then
// the boundary map with twenty collar badges and a 50-vertex boundary: one pan frame.
#include "ui/collars/CollarBridge.h"
#include "ui/kit/Theme.h"
#include "ui/kit/map/GeoMap.h"
#include "ui/kit/map/TileProvider.h"
#include "ui/monitor/CollarCard.h"
#include "ui/monitor/CollarsTab.h"
#include "ui/monitor/MonitorScreen.h"

#include "../ui/UiFixture.h"
#include "CollarTestKit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

using namespace hestal;
using namespace hestal::test;
using namespace hestal::ui::monitor;
using namespace std::chrono_literals;

namespace {

// Ten collars per simulator port; with two simulators the warm-up waits for 2 × 10 = 20 card
// entries, and the printed collar count comes from the same entries.
constexpr int kCollarsPerPort = 10;
// Length of the measured run in seconds; the wait loop compares the elapsed milliseconds against
// 60 × 1000.
constexpr int kRunSeconds = 60;

// Returns the CPU time used by the calling thread alone, in seconds. Called from main, it measures
// the GUI thread and leaves out the poller threads. For example, tv_sec 3 and tv_nsec 500000000
// give 3.5.
double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Reads the resident set size from the Linux /proc/self/status file and converts it from kB to MB.
// It returns 0 when the file can't be opened or has no VmRSS line, so two failed readings show as
// zero growth.
double residentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A line such as "VmRSS:   123456 kB" loses its six-character label, is trimmed, and keeps its
    // first space-separated field, 123456; dividing by 1024 gives about 120.6 MB.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Frames leave the pollers on their threads; the first paint of the collar's card after that
// closes the measure.
class Latency : public QObject {
public:
    // The connection is direct, so the lambda runs on whichever thread emits the frame, and the
    // mutex guards m_sent against the GUI thread's paint filter. Each frame stamps its animal
    // number. A second frame for the same animal before a paint overwrites the older stamp, so
    // only the latest frame is measured.
    explicit Latency(HostEvents &events)
    {
        m_clock.start();
        connect(
            &events, &HostEvents::emitted, this,
            [this](const QString &name, const QJsonObject &payload) {
                if (name != QLatin1String(events::kFrame))
                    return;
                std::lock_guard lock(m_mutex);
                m_sent[payload.value(QLatin1String("animal_number")).toString()] = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
    }
    // Filters the card and every child widget it has now, because a repaint may reach only a
    // child. A second call for the same card does nothing, and children created later are not
    // filtered.
    void watch(CollarCard *card)
    {
        if (m_watched.contains(card))
            return;
        m_watched << card;
        card->installEventFilter(this);
        for (QWidget *w : card->findChildren<QWidget *>())
            w->installEventFilter(this);
    }
    // Latencies in milliseconds, one for each frame matched by a paint; main clears them after the
    // warm-up.
    std::vector<double> samples;

protected:
    // On a paint of any filtered widget, walks up the parent chain to the enclosing CollarCard. If
    // a frame for that card's key is pending, it records the elapsed milliseconds and erases the
    // entry, so later paints don't count the same frame twice. It returns false so painting goes
    // on.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QObject *o = watched;
            while (o && !qobject_cast<CollarCard *>(o))
                o = o->parent();
            if (auto *card = qobject_cast<CollarCard *>(o)) {
                std::lock_guard lock(m_mutex);
                const auto it = m_sent.find(card->key());
                if (it != m_sent.end()) {
                    samples.push_back(double(m_clock.nsecsElapsed() - it->second) / 1e6);
                    m_sent.erase(it);
                }
            }
        }
        return false;
    }

private:
    // One monotonic clock read on both threads, so stamps taken by the pollers and by the paint
    // filter can be subtracted.
    QElapsedTimer m_clock;
    std::mutex m_mutex;
    // Pending frames as animal number → nanosecond stamp; a match needs card->key() to equal the
    // frame's animal_number string.
    std::map<QString, qint64> m_sent;
    QList<CollarCard *> m_watched;
};

// Returns the same plain-coloured image for every tile key, so the pan timing measures map
// painting without loading or decoding tiles.
class FlatTiles final : public ui::map::TileProvider {
public:
    FlatTiles()
    {
        m_tile = QImage(ui::map::kTileSize, ui::map::kTileSize, QImage::Format_RGB32);
        m_tile.fill(QColor(0xe9, 0xe5, 0xd6));
    }
    QImage tile(const ui::map::TileKey &) override { return m_tile; }

private:
    QImage m_tile;
};

void mapPan()
{
    using namespace ui::map;
    FlatTiles tiles;
    GeoMap map;
    map.setTileProvider(&tiles);
    map.resize(1280, 800);
    QList<MapMarker> markers;
    // Twenty markers on a small ring around the view centre. Every fourth one (i = 0, 4, 8, 12,
    // 16) is red, pulsing and carries the alarm symbol, which makes 5 alarm badges and 15 normal
    // ones.
    for (int i = 0; i < 20; ++i) {
        MapMarker m;
        m.id = QString::number(i);
        m.pos = {36.75 + 0.004 * std::sin(i), 3.04 + 0.004 * std::cos(i * 1.3)};
        m.style = MarkerStyle::Badge;
        m.color = i % 4 ? QColor(0x10, 0xb9, 0x81) : QColor(0xef, 0x44, 0x44);
        m.symbol = i % 4 ? QStringLiteral("🐄") : QStringLiteral("🚨");
        m.pulse = !(i % 4);
        markers << m;
    }
    map.setMarkers(markers);
    MapPolygon boundary;
    // Fifty vertices on an ellipse around the centre with angle a = 2π·i/50. For i = 25, a = π,
    // which gives the point (36.75, 3.034).
    for (int i = 0; i < 50; ++i) {
        const double a = 2 * M_PI * i / 50;
        boundary.vertices << GeoPoint{36.75 + 0.005 * std::sin(a), 3.04 + 0.006 * std::cos(a)};
    }
    boundary.color = QColor(0x10, 0xb9, 0x81);
    map.setPolygons({boundary});
    const int zoom = 16;
    map.setView({36.75, 3.04}, zoom);
    QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    // Each frame moves the centre 12 world pixels sideways and 3 down at zoom 16. The term (i /
    // 40) % 2 flips the direction every 40 frames, so the view swings instead of drifting away.
    // The first five frames warm up and are not sampled, which leaves 200 samples.
    for (int i = 0; i < 205; ++i) {
        const QPointF c = mercator::toWorld(map.center(), zoom) + QPointF((i / 40) % 2 ? -12 : 12, 3);
        map.setView(mercator::fromWorld(c, zoom), zoom);
        QElapsedTimer t;
        t.start();
        QPainter p(&frame);
        map.render(&p);
        p.end();
        if (i >= 5)
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // With 200 sorted samples the median is ms[100], p95 is ms[190], and the worst is the last
    // element.
    std::sort(ms.begin(), ms.end());
    std::printf(
        "map pan frame, 20 collars and a 50-vertex boundary: median %.2f ms, p95 %.2f ms, worst %.2f ms "
        "(target < 16 ms)\n",
        ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::Theme::apply(QStringLiteral("light"));

    // Port A simulates animals 1 to 10 and port B animals 11 to 20, so no animal number is shared
    // and the latency keys stay distinct.
    QStringList first, second;
    for (int i = 1; i <= kCollarsPerPort; ++i) {
        first << QString::number(i);
        second << QString::number(i + kCollarsPerPort);
    }
    CollarSimulator simA({QStringLiteral("--animals"), first.join(u','), QStringLiteral("--answer-delay-ms"),
                          QStringLiteral("0")});
    CollarSimulator simB({QStringLiteral("--animals"), second.join(u','), QStringLiteral("--answer-delay-ms"),
                          QStringLiteral("0")});
    // Rounds about a second apart, with the exchanges' own waits shortened to match.
    PollerTimings timings = fastPollerTimings(100ms);
    timings.afterCollar = 10ms;
    timings.intervalUnit = 100ms;
    timings.exchange.promptWindow = 300ms;
    timings.exchange.pauseAfterNumber = 20ms;

    UiFixture f;
    ui::CollarBridge bridge(f.database.paths(), SystemClock::instance(), timings);
    f.ctx.collars = &bridge;
    Latency latency(bridge.events());
    auto window = f.window(QStringLiteral("/iot-monitor"));
    window->resize(1280, 800);
    auto *screen = window->findChild<MonitorScreen *>();
    // Starts one poller per simulated port, with that port's own list of animal numbers.
    for (const auto &[sim, numbers] : {std::pair{&simA, first}, std::pair{&simB, second}}) {
        QJsonObject args{{QStringLiteral("comPort"), sim->port()},
                         {QStringLiteral("animalNumbers"), QJsonArray::fromStringList(numbers)},
                         {QStringLiteral("pollIntervalSecs"), 5},
                         {QStringLiteral("readTimeoutSecs"), 2}};
        bridge.call(QStringLiteral("start_collar_polling"), args, nullptr, {});
    }
    // Warm-up: every card made once.
    QElapsedTimer warm;
    warm.start();
    // Waits up to 60 s for all 20 cards. If fewer appear, the run goes on and watches only those.
    while (screen->entries().size() < 2 * kCollarsPerPort && warm.elapsed() < 60000)
        QTest::qWait(50);
    for (const QString &key : screen->entries().keys())
        if (CollarCard *card = screen->collarsTab()->card(key))
            latency.watch(card);
    // Drops the latencies gathered during warm-up, so the figures cover only the timed minute.
    latency.samples.clear();

    const double rssStart = residentMb();
    const double cpuStart = threadCpuSeconds();
    QElapsedTimer run;
    run.start();
    // QTest::qWait keeps the event loop running, so queued frames and paints are handled during
    // each 100 ms slice.
    while (run.elapsed() < kRunSeconds * 1000)
        QTest::qWait(100);
    const double cpu = threadCpuSeconds() - cpuStart;
    // Measured wall time is used rather than kRunSeconds, because the last wait can overrun the
    // minute.
    const double wall = double(run.elapsed()) / 1000.0;
    const double rssEnd = residentMb();

    std::vector<double> s = latency.samples;
    std::sort(s.begin(), s.end());
    if (s.empty()) {
        std::printf("no card painted after a frame (cards: %d)\n", screen->entries().size());
    } else {
        // The p95 index is size × 95 / 100; with 1,000 samples that is s[950].
        std::printf(
            "frame to card painted, %d collars on 2 ports, %zu frames in %.0f s: median %.2f ms, p95 %.2f ms "
            "(target median < 20 ms)\n",
            screen->entries().size(), s.size(), wall, s[s.size() / 2], s[s.size() * 95 / 100]);
    }
    // The GUI thread's share is its CPU time over wall time; for example, 3 s of CPU in 60 s
    // prints 5.0 %.
    std::printf("GUI thread: %.1f %% of one core (target < 10 %%)\n", 100.0 * cpu / wall);
    std::printf("memory growth over the run: %.1f MB (target < 5 MB)\n", rssEnd - rssStart);
    // The monitor is torn down before the map timing starts, so the pan frames don't share the GUI
    // thread with card updates.
    window.reset();
    bridge.shutdown();

    mapPan();
    return 0;
}
