#pragma once
#include "core/net/HttpTransport.h"
#include "core/util/Clock.h"
#include "ui/kit/map/TileProvider.h"

#include <QHash>
#include <QUrl>
#include <functional>
#include <memory>

class QThread;

namespace hestal::ui::map {

struct TileCacheConfig {
    // "…/{z}/{x}/{y}.png"
    QString urlTemplate;
    // Tiles are kept as <directory>/<z>/<x>/<y>.png, each with a small <y>.png.meta beside it.
    QString directory;
    // Made once on each download thread and used only there (a QtHttpTransport in the program).
    std::function<std::unique_ptr<HttpTransport>()> transport;
    const Clock *clock = &SystemClock::instance();
    int downloads = 2;          // threads, hence downloads at a time
    int retryAfterMs = 30000;   // a tile that failed is asked for again after this
    int recheckAfterMs = 60000; // a tile just revalidated is not checked again sooner
    int timeoutMs = 15000;
    QString attribution = QStringLiteral("© OpenStreetMap contributors");
};

// Tiles from a tile server through the app's HTTP layer, kept on disk. tile() answers from
// memory; a tile not in memory is read from disk, and fetched when the disk has none, has one
// that is not an image (it is thrown away) or has one past its freshness (Cache-Control max-age,
// else Expires). A stale tile is still drawn while it is revalidated (If-None-Match /
// If-Modified-Since). Only tiles a map shows are fetched, nearest the middle first, and a server
// that fails is left alone for a while: the maps draw their grid there.
class TileCache final : public TileProvider {
    Q_OBJECT
public:
    explicit TileCache(TileCacheConfig config, QObject *parent = nullptr);
    ~TileCache() override;

    [[nodiscard]] QImage tile(const TileKey &key) override;
    void setVisible(const QObject *viewer, const QList<TileKey> &keys) override;
    [[nodiscard]] QString attribution() const override { return m_config.attribution; }

    [[nodiscard]] QString pathOf(const TileKey &key) const;
    [[nodiscard]] QUrl urlOf(const TileKey &key) const;
    // When an answer stops being fresh, in ms since the epoch.
    [[nodiscard]] static qint64 expiryOf(const HttpResponse &response, qint64 nowMs);
    // "hestal-desktop/1.4.0 (Hestal Desktop)"
    [[nodiscard]] static QByteArray userAgent();
    // The environment's HESTAL_TILE_URL when set (the demo's loopback tiles), else the build's.
    [[nodiscard]] static QString configuredUrlTemplate();

    // What a download thread hands back (public for the threads' sake).
    struct Outcome {
        TileKey key;
        QImage image; // null: unchanged or none
        qint64 expires = 0;
        QByteArray etag, lastModified;
        bool failed = false;
        bool final = true; // false: a stale tile from disk, its revalidation follows
    };
    struct Job {
        TileKey key;
        bool fromDisk = true;
        QByteArray etag, lastModified;
    };
    struct Shared;

private:
    struct Entry {
        QImage image;
        qint64 expires = 0;
        qint64 failedAt = -1;
        QByteArray etag, lastModified;
        bool pending = false;
    };
    void enqueue(const Job &job);
    void deliver(const Outcome &outcome);

    TileCacheConfig m_config;
    std::shared_ptr<Shared> m_shared;
    QList<QThread *> m_threads;
    QHash<TileKey, Entry> m_entries;
    QHash<const QObject *, QList<TileKey>> m_visible;
};

} // namespace hestal::ui::map
