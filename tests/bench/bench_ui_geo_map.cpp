// The map with 2,000 markers spread over northern Algeria: time to paint one 1280×800 frame while
// panning, at a zoom where every marker is in view and at one where most are culled, over tiles
// already in memory. Then a tile kept on disk drawn by a fresh cache: the requests it sent.
#include "core/net/HttpTransport.h"
#include "ui/kit/Theme.h"
#include "ui/kit/map/GeoMap.h"
#include "ui/kit/map/TileCache.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace hestal;
using namespace hestal::ui::map;

namespace {

// Every tile at hand in memory, as a warm cache gives them.
class MemoryTiles final : public TileProvider {
public:
    MemoryTiles()
    {
        m_tile = QImage(kTileSize, kTileSize, QImage::Format_RGB32);
        m_tile.fill(QColor(0xe9, 0xe5, 0xd6));
    }
    QImage tile(const TileKey &) override { return m_tile; }

private:
    QImage m_tile;
};

// Counts what would go to the network, and answers nothing.
class CountingTransport final : public HttpTransport {
public:
    static inline std::atomic_int requests{0};
    Result<HttpResponse> send(const HttpRequest &) override
    {
        ++requests;
        return Error(ErrorKind::Network, QStringLiteral("Failed to fetch (offline)"));
    }
};

QList<MapMarker> herdOfMarkers(int n)
{
    QRandomGenerator rng(20260317);
    QList<MapMarker> markers;
    for (int i = 0; i < n; ++i) {
        MapMarker m;
        m.id = QString::number(i);
        m.pos = {34.0 + rng.generateDouble() * 3.0, -1.5 + rng.generateDouble() * 9.5};
        m.label = QStringLiteral("Ferme %1").arg(i);
        switch (i % 3) {
        case 0:
            m.style = MarkerStyle::Image;
            m.image = QStringLiteral("/icons/farrm-icon.svg");
            break;
        case 1:
            m.style = MarkerStyle::Badge;
            m.color = i % 2 ? QColor(0x10, 0xb9, 0x81) : QColor(0xef, 0x44, 0x44);
            m.symbol = QStringLiteral("🐄");
            m.pulse = !(i % 2);
            break;
        default:
            break;
        }
        markers.append(m);
    }
    return markers;
}

struct Figures {
    double median = 0, p95 = 0, worst = 0;
    int drawn = 0;
};

Figures panFrames(GeoMap &map, int zoom, int frames)
{
    map.setView({35.5, 3.2}, zoom);
    QImage frame(map.size(), QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ms;
    int drawn = 0;
    for (int i = 0; i < frames + 5; ++i) {
        // Pans east then back, 12 pixels a frame.
        const QPointF c =
            mercator::toWorld(map.center(), zoom) + QPointF((i / 40) % 2 ? -12 : 12, (i / 20) % 2 ? -3 : 3);
        map.setView(mercator::fromWorld(c, zoom), zoom);
        QElapsedTimer t;
        t.start();
        QPainter p(&frame);
        map.render(&p);
        p.end();
        if (i >= 5) // the first frames draw the marker looks once
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    for (const MapMarker &m : map.markers())
        drawn += QRectF(QPointF(0, 0), QSizeF(map.size())).contains(map.toScreen(m.pos));
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), drawn};
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ui::Theme::apply(QStringLiteral("light"));
    MemoryTiles tiles;
    GeoMap map;
    map.setTileProvider(&tiles);
    map.resize(1280, 800);
    map.setMarkers(herdOfMarkers(2000));

    for (const int zoom : {6, 7, 10}) {
        const Figures f = panFrames(map, zoom, 200);
        std::printf(
            "pan frame, 2,000 markers, zoom %2d (%4d in view): median %.2f ms, p95 %.2f ms, worst %.2f ms "
            "(target < 16 ms)\n",
            zoom, f.drawn, f.median, f.p95, f.worst);
    }

    // A tile kept on disk and still fresh: drawn by a new cache without a request.
    QTemporaryDir dir;
    const TileKey key{7, 63, 50};
    const QString path = dir.filePath(QStringLiteral("7/63/50.png"));
    QDir().mkpath(dir.filePath(QStringLiteral("7/63")));
    QImage stored(kTileSize, kTileSize, QImage::Format_RGB32);
    stored.fill(Qt::darkGreen);
    stored.save(path, "PNG");
    QFile meta(path + QStringLiteral(".meta"));
    meta.open(QIODevice::WriteOnly);
    meta.write("{\"expires\":" + QByteArray::number(QDateTime::currentMSecsSinceEpoch() + 3600000) + "}");
    meta.close();

    TileCacheConfig config;
    config.urlTemplate = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
    config.directory = dir.path();
    config.transport = [] { return std::make_unique<CountingTransport>(); };
    TileCache cache(config);
    GeoMap cached;
    cached.setTileProvider(&cache);
    cached.resize(256, 256);
    cached.setView(mercator::fromWorld(QPointF((key.x + 0.5) * kTileSize, (key.y + 0.5) * kTileSize), key.z),
                   key.z);
    QSignalSpy arrived(&cache, &TileProvider::tileArrived);
    QElapsedTimer t;
    t.start();
    (void)cached.grab();
    while (cache.tile(key).isNull() && t.elapsed() < 5000)
        arrived.wait(20);
    const double diskMs = double(t.nsecsElapsed()) / 1e6;
    const QImage frame = cached.grab().toImage();
    std::printf("cached tile from disk: drawn=%s after %.2f ms, network requests=%d (expected 0)\n",
                frame.pixelColor(128, 128) == QColor(Qt::darkGreen) ? "yes" : "no", diskMs,
                CountingTransport::requests.load());
    return CountingTransport::requests.load() == 0 ? 0 : 1;
}
